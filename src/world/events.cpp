// The game event bus: posting to the local queues and the network, polling the network,
// and the dispatch of each event type.
#include "world/events.h"
#include "platform/bytes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/mem.h"
#include "flight/damage.h"
#include "flight/driving.h"
#include "flight/gunround.h"
#include "flight/weapons.h"
#include "missions/kills.h"
#include "world/netdriver.h"
#include "multi/netsync.h"
#include "render/visual.h"
#include "sky/hudtext.h"
#include "sky/vfx.h"
#include "sound/sfx.h"
#include "world/bridges.h"
#include "world/classes.h"
#include "world/infantry.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"

int EventGameQueue, EventMotionQueue, EventQueueCount;

namespace {

constexpr uint32_t kQueueBytes = 300000;
constexpr uint32_t kLogColour = 0xFF00AF00;

struct QueueSlot {
  EventQueue* queue;
  uint32_t mask;
};

struct Bus {
  QueueSlot slots[3];
  unsigned char wire[256];  // the wire record being sent or received
  uint32_t peerLasting[8];  // aircraft, vehicles and flights each peer announced this mission
} B;

// Mended: a peer could announce aircraft, vehicles and flights without end, each a replica
// here that stays until its owner destroys it (its motion record from the mission's pool that
// is never given back): one peer sending announcements filled the memory of every machine. A
// player flies one aircraft in one flight and the host the mission's own; a peer may announce
// at most this many of them a mission.
constexpr uint32_t kPeerLastingMax = 512;

uint32_t LocalOwner() { return EntityIdBase >> 24; }
uint32_t OwnerOf(uint32_t id) { return id >> 24; }

EventQueue* MakeQueue(uint32_t mask, int slot) {
  auto* q = static_cast<EventQueue*>(PoolAlloc(PoolSimNoFree, sizeof(EventQueue), 0));
  EventQueueInit(q, kQueueBytes);
  B.slots[slot] = {q, mask};
  return q;
}


float Distance(const float a[3], const float b[3]) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool Finite(const float* v, int n) {
  for (int i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// ---- Checks of records that peers send --------------------------------------------------
//
// What a peer may do is what its own player could do on its own machine:
// - announce (0x20001), destroy (0x20005), revive (0x2000b), report firing (0x20010) and
//   recoil (0x20012) and send motion states (0x100001) only for entities that the peer itself
//   simulates (owner byte = sender); a revive's numbers must be finite;
// - announce only ids its counter can give (bits 16 to 23 clear) and only kinds that are
//   announced at all (no scenery or cartridge cases, which would each make a new replica
//   under a new local id); gun rounds only of the six round kinds, since each shot of the
//   peer's guns is announced so that it is drawn here;
// - damage (0x20003) only its own entities, or with an attacker of its own, or, without an
//   attacker, structures (blasts); the amount must be a finite number from 0 to 10,000 and the
//   kicks finite;
// - chat (0x2000e) only in the name of one of its own entities;
// - never post the records that a machine keeps to itself (0x20006 type needed, 0x20008 impact).
// Every record must be a known type with the payload size of that type.
bool PeerMayPost(uint32_t peer, uint32_t type, const unsigned char* payload, uint32_t size) {
  if (!EventPayloadSizeValid(type, size)) return false;
  switch (type) {
    case kEventEntityCreated: {
      EntityAnnouncement a;
      DecodeAnnouncement(payload, size, &a);
      if (a.classWord == kClassGunRound && (a.subtype < 0x7000 || a.subtype > 0x7005)) return false;
      if (OwnerOf(a.id) != peer || (a.id & 0x00FF0000) || a.classWord == kClassScenery || a.subtype == 0x5006)
        return false;
      bool lasting = a.classWord == kClassAircraft || a.classWord == kClassVehicle || a.classWord == kClassAggregate;
      if (!lasting || peer >= 8) return true;
      if (B.peerLasting[peer] == kPeerLastingMax) {
        B.peerLasting[peer]++;  // said once
        std::fprintf(stderr, "network: player %u announced more than %u aircraft, vehicles and flights; the rest are refused\n",
                     peer, kPeerLastingMax);
      }
      if (B.peerLasting[peer] >= kPeerLastingMax) return false;
      B.peerLasting[peer]++;
      return true;
    }
    case kEventEntityState: {
      // Mended: a revive's altitude, velocity and attitude went to the replica unchecked, and
      // one that is not a number reached the renderer.
      float v[7];
      for (int i = 0; i < 7; i++) v[i] = LeF32(payload + 4 + 4 * i);
      return OwnerOf(LeU32(payload)) == peer && Finite(v, 7);
    }
    case kEventEntityDestroyed:
    case kEventFiring:
    case kEventEntityFlag:
    case kEventChat:
    // Mended: motion states were taken for any entity, so a peer could steer another player's
    // replica (or a replica of ours on a third machine).
    case kEventMotionState:
      return OwnerOf(LeU32(payload)) == peer;

    case kEventDamage: {
      DamageEvent d;
      DecodeDamage(payload, size, &d);
      if (!std::isfinite(d.amount) || d.amount < 0 || d.amount > 10000.0f || !Finite(d.kick, 3)) return false;
      if (OwnerOf(d.target) == peer) return true;
      if (d.attacker != kNoEntity) return OwnerOf(d.attacker) == peer;
      Entity* target = EntityFindById(d.target);
      return target && target->ClassWord() == kClassStructure;
    }
    case kEventTypeNeeded:
    case kEventImpact:
      return false;
    default:
      return true;
  }
}

// ---- Handlers ----------------------------------------------------------------------------

void HandleCreated(const unsigned char* payload, uint32_t size) {
  EntityAnnouncement a;
  if (!DecodeAnnouncement(payload, size, &a)) return;
  if (OwnerOf(a.id) != LocalOwner()) EventCreateRemoteEntity(a);
  switch (a.subtype) {
    case 0x3020: case 0x3005: case 0x300b: case 0x300c: case 0x300d: case 0x3021:
      NetSyncAdd(a.id);
      return;
    default:
      if (a.classWord == kClassAircraft) NetSyncAdd(a.id);
  }
}

void DamageAircraft(Aircraft* a, Entity* attacker, DamageEvent d) {
  float before = a->damagePercent;
  if (d.kind == 4) d.amount *= 1.5f;
  if (d.amount > 25.0f) EmitGunnerFire(a);
  if (a == PlayerAircraft && ConfigValues.invincible) {
    SfxDamageEvents(a, &d, before);
    return;
  }
  if (d.location < 10) {
    if (attacker && attacker->ClassWord() == kClassAircraft && attacker->id != uint32_t(a->lastAttacker)) {
      a->secondLastAttacker = a->lastAttacker;
      a->lastAttacker = static_cast<int32_t>(attacker->id);
    }
    int destroyed = a->damageRoutine ? a->damageRoutine(a, d.amount, d.location, d.kind) : 0;
    if (a->damagePercent < 1.0f) a->damagePercent = 1.0f;
    if (destroyed && a != PlayerAircraft) {
      float share = DmgKillShare(a, PlayerAircraft ? PlayerAircraft->id : kNoEntity);
      MissionCountKill(a->Subtype(), share);
    }
  } else {
    DmgApplyHit(a, d.location, d.amount);
    // An airframe wrecked on the ground counts as one its routine destroyed.
    if (before < 100 && a->damagePercent >= 100 && a != PlayerAircraft)
      MissionCountKill(a->Subtype(), DmgKillShare(a, PlayerAircraft ? PlayerAircraft->id : kNoEntity));
  }
  if ((d.kind == 3 || d.kind == 8) && !(a->flags & kEntityReplica)) {
    FlightStateAddRates(a->flightState, d.kick[0], d.kick[1], d.kick[2]);
    float factor = d.location == 5 || d.location == 6 ? 1.0f - d.amount * 0.002f : 1.0f - d.amount * 0.00033333f;
    if (factor < 0) factor = 0;
    if (a->airspeed < 5.0f) factor *= 0.5f;
    CollisionScaleVelocity(a, factor);
  }
  SfxDamageEvents(a, &d, before);
}

void DamageVehicle(GroundVehicle* v, const DamageEvent& d) {
  float before = v->damagePercent;
  uint32_t subtype = v->Subtype();
  bool soldier = subtype == 0x301d || subtype == 0x3025;
  bool local = !(v->flags & kEntityReplica);
  AIController* division = v->ai ? AIControllerDivision(v->ai) : nullptr;
  if (!soldier && d.amount + before > 10.0f) EmitGunnerFire(v);
  if (before < 100.0f && d.amount + before >= 100.0f) {
    if (!soldier && local) {
      SoldierSpawnRunning(v->position[0], v->position[1], v->position[2], v->side);
      SoldierSpawnRunning(v->position[0] + 1.0f, v->position[1], v->position[2] + 3.0f, v->side);
      if (division) DivisionCommanderTakeDamage(division, 100.0f - before);
    }
    bool byPlayer = PlayerAircraft && d.attacker == PlayerAircraft->id;
    MissionCountKill(subtype, byPlayer ? 1.0f : 0.0f);
  }
  if (local && division && before < 100.0f) DivisionCommanderTakeDamage(division, d.amount);
  v->damagePercent += d.amount;
  SfxDamageEvents(v, &d, before);
}

void DamageStructure(Structure* s, const DamageEvent& d) {
  EmitGunnerFire(s);
  uint32_t subtype = s->Subtype();
  if ((subtype == 0x2038 || subtype == 0x2039) && s->damagePercent < 10.0f) {
    ImpactEvent i;
    i.source = s->id;
    i.subtype = 0x5002;
    i.size = 80.0f;
    i.position[0] = s->position[0];
    i.position[1] = TerrainHeightAt(s->position, nullptr) + 4.0f;
    i.position[2] = s->position[2];
    EventPostImpact(i);
  }
  float before = s->damagePercent;
  s->damagePercent += d.amount;
  SfxDamageEvents(s, &d, before);
}

void HandleDamage(const unsigned char* payload, uint32_t size) {
  DamageEvent d;
  if (!DecodeDamage(payload, size, &d)) return;
  Entity* target = EntityFindById(d.target);
  if (!target) return;
  Entity* attacker = EntityFindById(d.attacker);
  switch (target->ClassWord()) {
    case kClassAircraft: DamageAircraft(static_cast<Aircraft*>(target), attacker, d); break;
    case kClassVehicle: DamageVehicle(static_cast<GroundVehicle*>(target), d); break;
    case kClassStructure: DamageStructure(static_cast<Structure*>(target), d); break;
    default: break;
  }
}

struct Blast {
  uint32_t source;
  float size;
  float centre[3];
};

void ScheduleDamage(float distance, uint32_t attacker, uint32_t target, int location, float amount) {
  DamageEvent d;
  d.attacker = attacker;
  d.target = target;
  d.location = location;
  d.kind = 7;
  d.amount = amount;
  TriggerScheduleDamage(distance / 300.0f + SimClock.step, &d);
}

void BlastAircraft(Entity* e, void* ctx) {
  auto* b = static_cast<Blast*>(ctx);
  float dist = Distance(e->position, b->centre), reach = 0.22f * b->size;
  if (dist < reach) ScheduleDamage(dist, b->source, e->id, RandomInt(6), 2.0f * std::sqrt(reach - dist));
}

void BlastVehicle(Entity* e, void* ctx) {
  auto* b = static_cast<Blast*>(ctx);
  float f;
  uint32_t subtype = e->Subtype();
  if (AIVehicleInTargetClass(1, e) || AIVehicleInTargetClass(5, e))
    f = 0.23f;
  else if (subtype == 0x300b || subtype == 0x3016 || subtype == 0x3020 || subtype == 0x3021)
    f = 0.33f;
  else if (subtype == 0x301d)
    f = 1.0f;
  else if (subtype == 0x3024)
    f = 0.15f;
  else
    f = 0.44f;
  float dist = Distance(e->position, b->centre);
  if (dist < f * b->size) ScheduleDamage(dist, b->source, e->id, RandomInt(6), f * b->size - dist);
}

void BlastStructure(Entity* e, void* ctx) {
  auto* b = static_cast<Blast*>(ctx);
  float reach = std::trunc(0.4f * b->size);
  float dist = Distance(e->position, b->centre);
  if (dist >= reach) return;
  uint32_t subtype = e->Subtype();
  if (subtype == 0x2000 || subtype == 0x2002 || subtype == 0x2004) {
    float sections[3];
    BridgeSectionGeometry(b->centre, e, sections);
    for (int i = 0; i < 3; i++) {
      float amount = 0.4f * b->size - sections[i];
      if (dist > 25.0f) amount *= 0.25f;
      // A section beyond the blast's reach would get a negative amount, which would repair it:
      // such sections are left out.
      if (amount > 0) ScheduleDamage(dist, kNoEntity, e->id, i, amount);
    }
    return;
  }
  float amount = reach - dist;
  if (dist > 50.0f) amount *= 0.5f;
  ScheduleDamage(dist, kNoEntity, e->id, 0, amount);
}

void HandleImpact(const unsigned char* payload, uint32_t size) {
  ImpactEvent i;
  if (!DecodeImpact(payload, size, &i)) return;
  float g = TerrainHeightAt(i.position, nullptr);
  float centre[3] = {i.position[0], g + 1.0f, i.position[2]};
  static const float up[3] = {0, 1, 0}, still[3] = {0, 0, 0};
  ExplosionSpawn(centre, up, still, 2.0f, 0);
  float r = RandomFloat(0.8f) + 0.6f;
  struct Row {
    float crater;
    float radius;
    int kind;
  } row;
  switch (i.subtype) {
    case 0x5000: row = {r * 4.0f, 150.0f, 6}; break;
    case 0x5001: row = {r * 8.2f, 200.0f, 6}; break;
    case 0x5002: row = {r * 14.0f, 240.0f, 6}; break;
    case 0x5003: row = {r * 4.0f, 200.0f, 4}; break;
    case 0x5004: row = {r * 9.5f, 280.0f, 4}; break;
    case 0x5005: row = {r * 13.0f, 340.0f, 4}; break;
    case 0x5007: case 0x5008: row = {r * 2.0f, 100.0f, 6}; break;
    case 0x5009: case 0x500a: case 0x500b: case 0x500c: row = {0, 0, 0}; break;
    default: row = {r * 1.5f, 160.0f, 4}; break;
  }
  if (row.radius > 0) {
    CraterAdd(i.position, i.velocity, row.crater);
    VfxExplosion(i.position, i.velocity, row.radius, row.kind);
  }
  SfxPlayEffectAt(76, centre, 0);
  Blast blast{i.source, i.size, {centre[0], centre[1], centre[2]}};
  EntityForEachOfClass(kClassAircraft, BlastAircraft, &blast);
  EntityForEachOfClass(kClassVehicle, BlastVehicle, &blast);
  EntityForEachOfClass(kClassStructure, BlastStructure, &blast);
}

void HandleState(const unsigned char* payload, uint32_t size) {
  EntityStateEvent s;
  if (!DecodeEntityState(payload, size, &s)) return;
  Entity* e = EntityFindById(s.id);
  if (!e) return;
  e->position[1] = s.altitude;
  std::memcpy(e->velocity, s.velocity, sizeof s.velocity);
  e->attitude[0] = s.yaw;
  e->attitude[1] = s.pitch;
  e->attitude[2] = s.roll;
  if (WeaponBlock* w = e->GetWeapons()) WeaponRefillGuns(w);
  if (e->ClassWord() == kClassAircraft) DmgResetAll(static_cast<Aircraft*>(e));
}

void HandleChat(const unsigned char* payload, uint32_t size) {
  ChatEvent c;
  if (!DecodeChat(payload, size, &c)) return;
  Entity* sender = EntityFindById(c.sender);
  if (!sender || sender->ClassWord() != kClassAircraft) return;
  char line[128];
  std::snprintf(line, sizeof line, "%.29s: %s", static_cast<Aircraft*>(sender)->mpCallSign, c.text);
  HudTextAddLogLine(HudText, line, kLogColour);
}

void Dispatch(uint32_t type, const unsigned char* p, uint32_t size) {
  switch (type) {
    case kEventEntityCreated: HandleCreated(p, size); break;
    case kEventDamage: HandleDamage(p, size); break;
    case kEventEntityDestroyed:
      if (size == 4)
        if (Entity* e = EntityFindById(LeU32(p))) EntityDestroy(e, 1);
      break;
    case kEventTypeNeeded: {
      TypeNeededEvent t;
      // A name that the type-name table lacks (class 0) builds nothing: looking it up again
      // would post this event again, and the dispatch would never end.
      if (DecodeTypeNeeded(p, size, &t) && t.classWord && !EntityTypeGetByCodes(t.classWord, t.subtype))
        EntityTypeGet(t.name);
      break;
    }
    case kEventImpact: HandleImpact(p, size); break;
    case kEventEntityState: HandleState(p, size); break;
    case kEventEffectOnEntity:
      if (size == 8) SfxPlayEffect(static_cast<int>(LeU32(p)), EntityFindById(LeU32(p + 4)), 0);
      break;
    case kEventRadio: {
      RadioEvent r;
      if (DecodeRadio(p, size, &r)) RadioSayArgs(r.kind, r.speaker, r.count, r.args);
      break;
    }
    case kEventChat: HandleChat(p, size); break;
    case kEventEffectAt:
      if (size == 16) {
        float at[3] = {LeF32(p + 4), LeF32(p + 8), LeF32(p + 12)};
        SfxPlayEffectAt(static_cast<int>(LeU32(p)), at, 0);
      }
      break;
    case kEventFiring:
      if (size == 8)
        if (Entity* e = EntityFindById(LeU32(p))) {
          uint32_t bits = LeU32(p + 4);
          if (e->Owner() != LocalOwner() && e->motion) e->motion->firing = bits != 0;
          if (!(bits & 0x40000000)) SfxStopEffect(121, e);
          if (!(bits & 0x20000000)) SfxStopEffect(119, e);
        }
      break;
    case kEventObjectives:
      if (size == 4) {
        MissionObjectivesOpen = static_cast<int32_t>(LeU32(p));
        if (MissionObjectivesOpen == 0)
          HudTextAddLogLine(HudText, "You have completed all of the mission objectives.", kLogColour);
      }
      break;
    case kEventEntityFlag:
      if (size == 4)
        if (Entity* e = EntityFindById(LeU32(p)); e && e->ClassWord() == kClassVehicle)
          if (auto* v = static_cast<GroundVehicle*>(e); v->dynamics) v->dynamics->blastActive = 1;  // muzzle blast
      break;
    default: break;
  }
}

}  // namespace

void EventBusInit() {
  B = Bus{};
  MakeQueue(0x20000, 0);
  MakeQueue(0x100000, 1);
  EventGameQueue = 0;
  EventMotionQueue = 1;
  EventQueueCount = 2;
}

void EventBusShutdown() {
  for (QueueSlot& s : B.slots)
    if (s.queue) {
      EventQueueFree(s.queue);
      PoolFree(s.queue);
      s = {};
    }
  EventQueueCount = 0;
}

int EventPost(uint32_t size, uint32_t type, const void* payload, int mode) {
  if (mode == kEventLocal || mode == kEventAll)
    for (QueueSlot& s : B.slots) {
      if (!s.queue) break;
      if (type & s.mask) EventQueueWrite(s.queue, size, type, payload);
    }
  if (mode == kEventLocal || !NetDriver.Send) return 0;
  uint32_t length = EncodeWireRecord(type, size, payload, B.wire);
  if (!length) return -1;
  if ((mode == kEventAll || mode == kEventPeers) && NetDriver.Broadcast)
    return NetDriver.Broadcast(B.wire, static_cast<int>(length), 0);
  return NetDriver.Send(mode, B.wire, static_cast<int>(length), 0);
}

const GameEvent* EventNext(int queue) {
  if (queue < 0 || queue >= 3 || !B.slots[queue].queue) return nullptr;
  return EventQueueRead(B.slots[queue].queue);
}

// What one frame takes of one player's records at most: the rest waits for the next frame
// (and the player's link stops reading once its ring is full), so that no sender can hold
// the game loop, however fast it sends.
constexpr int kPollRecordsPerFrame = 128;
constexpr int kPollBytesPerFrame = 8192;

void EventPollNetwork() {
  if (!NetDriver.GetMasks || !NetDriver.PeekSize || !NetDriver.Receive) return;
  uint32_t connected = 0, waiting = 0;
  NetDriver.GetMasks(&connected, &waiting);
  for (int p = 0; p < 8; p++) {
    if (!(waiting >> p & 1)) continue;
    int records = 0, bytes = 0;
    for (int n; records < kPollRecordsPerFrame && bytes < kPollBytesPerFrame && (n = NetDriver.PeekSize(p)) >= 0;) {
      // Mended: a length below the record's head (a stream of zero bytes, say) was taken a byte
      // at a time, for as long as the sender kept sending: the game loop never got past it. No
      // record is that short: the player's stream cannot be read any further, and the player
      // is dropped.
      if (n < static_cast<int>(kWireOverhead) || n > static_cast<int>(sizeof B.wire)) {
        if (NetDriver.DropPlayer) NetDriver.DropPlayer(p);
        break;
      }
      int got = NetDriver.Receive(p, B.wire, n, 1);  // n <= 255 fits the record buffer
      if (got <= 0) break;
      records++;
      bytes += got;
      uint32_t type, size;
      const unsigned char* payload;
      if (got != n || !DecodeWireRecord(B.wire, static_cast<uint32_t>(got), &type, &size, &payload)) continue;
      if (static_cast<uint32_t>(p) == LocalOwner() || !PeerMayPost(static_cast<uint32_t>(p), type, payload, size))
        continue;
      EventPost(size, type, payload, kEventLocal);
    }
  }
}

void EventHandleAll() {
  unsigned char payload[256];
  while (const GameEvent* e = EventNext(EventGameQueue)) {
    // Handlers may post to this queue, which can move the ring: the record is copied first.
    uint32_t type = e->Type(), size = e->Size();
    if (size > sizeof payload) continue;
    std::memcpy(payload, e->Payload(), size);
    Dispatch(type, payload, size);
  }
}

void EventPostEffectOnEntity(int effect, uint32_t entityId) {
  unsigned char p[8];
  for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(uint32_t(effect) >> 8 * i);
  for (int i = 0; i < 4; i++) p[4 + i] = static_cast<unsigned char>(entityId >> 8 * i);
  EventPost(8, kEventEffectOnEntity, p, kEventAll);
}

void EventPostEffectAt(int effect, const float position[3]) {
  unsigned char p[16];
  uint32_t words[4] = {uint32_t(effect)};
  std::memcpy(&words[1], position, 12);
  for (int w = 0; w < 4; w++)
    for (int i = 0; i < 4; i++) p[4 * w + i] = static_cast<unsigned char>(words[w] >> 8 * i);
  EventPost(16, kEventEffectAt, p, kEventAll);
}

int EventPostDamage(const DamageEvent& damage, int mode) {
  unsigned char p[kDamageSize];
  EncodeDamage(damage, p);
  return EventPost(kDamageSize, kEventDamage, p, mode);
}

int EventPostDestroyed(uint32_t id, int mode) {
  unsigned char p[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                        static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
  return EventPost(4, kEventEntityDestroyed, p, mode);
}

int EventPostImpact(const ImpactEvent& impact) {
  unsigned char p[kImpactSize];
  EncodeImpact(impact, p);
  return EventPost(kImpactSize, kEventImpact, p, kEventLocal);
}

void EventCreateRemoteEntity(const EntityAnnouncement& a) {
  // A replica must not take the id of a live entity (it could not be listed and would be
  // lost), nor come with positions that are not numbers.
  // Mended: nor with a place or speed beyond any theatre, which the replica's extrapolation
  // carried into the float limit within frames.
  if (EntityFindByIdEx(a.id, 1) || !NetMotionPlausible(a.position, a.velocity) || !Finite(a.attitude, 3)) return;
  EntityType* type = EntityTypeGetByCodes(a.classWord, a.subtype);
  if (!type || type->classWord != a.classWord) return;
  Entity* e = nullptr;
  switch (a.classWord) {
    case kClassStore:
      e = EntityNew<Ordnance>();
      e->type = type;
      break;
    case kClassGunRound:
      e = EntityNew<GunRound>();
      e->type = type;
      break;
    case kClassAggregate: {
      if (a.subtype != 0x6000) return;
      auto* g = EntityNew<Aggregate>();
      g->type = type;
      g->extra = PoolAlloc(PoolSimNoFree, 16, 1);
      g->members = static_cast<Entity**>(PoolAlloc(PoolSimNoFree, 4 * sizeof(Entity*), 1));
      g->capacity = 4;
      g->count = 0;
      EntitySetupVisual(g, 0);
      e = g;
      break;
    }
    case kClassVehicle: {
      auto* v = EntityNew<GroundVehicle>();
      v->type = type;
      EntitySetupVisual(v, 0);
      if (WeaponBlock* w = WeaponLoadoutBuild(a.loadout, a.subtype, v)) v->AttachWeapons(w);
      e = v;
      break;
    }
    case kClassAircraft: {
      auto* air = EntityNew<Aircraft>();
      air->type = type;
      air->flightStep = nullptr;
      EntitySetupVisual(air, 0);
      // A peer's aircraft joins only a flight of that same peer: another player's flight (ours
      // included) is not the peer's to fill.
      Entity* parent = EntityFindById(a.parentId);
      if (parent && parent->ClassWord() == kClassAggregate && parent->Owner() == OwnerOf(a.id)) {
        auto* g = static_cast<Aggregate*>(parent);
        for (int i = 0; g->members && i < g->capacity; i++)
          if (!g->members[i]) {
            g->members[i] = air;
            g->count++;
            air->parent = g;
            break;
          }
      }
      std::memcpy(air->callSign, a.callSign, 30);
      std::memcpy(air->mpCallSign, a.mpCallSign, 30);
      if (WeaponBlock* w = WeaponLoadoutBuild(a.loadout, a.subtype, air)) air->AttachWeapons(w);
      int engines = type->valueD < 0 ? 0 : type->valueD > 4 ? 4 : type->valueD;
      air->engineCount = static_cast<uint8_t>(engines);
      air->engineKind = static_cast<uint8_t>(type->valueE);
      for (int i = 0; i < engines; i++) {
        air->engines[i] = AircraftEngine{};
        air->engines[i].running = 1;
        air->engines[i].status = 75.0f;
      }
      e = air;
      break;
    }
    default:
      return;
  }
  e->flags = kEntityReplica;
  e->id = a.id;
  std::memcpy(e->position, a.position, sizeof a.position);
  std::memcpy(e->velocity, a.velocity, sizeof a.velocity);
  std::memcpy(e->attitude, a.attitude, sizeof a.attitude);
  uint32_t cls = a.classWord;
  if (cls == kClassAircraft) {
    float s = std::sqrt(e->velocity[0] * e->velocity[0] + e->velocity[1] * e->velocity[1] +
                        e->velocity[2] * e->velocity[2]);
    e->airspeed = s < 0.00001f ? 0.00001f : s;
  }
  if (cls == kClassAircraft || cls == kClassVehicle) {
    auto* m = static_cast<DeadReckonState*>(PoolAlloc(PoolSimNoFree, sizeof(DeadReckonState), 1));
    DeadReckonInit(m, e);
    e->motion = m;
  }
  EntityAddRemote(e);
}
