// The dispatch of the game events: what each event type does to the world, the aircraft, the
// missions, the sound and the screen, and the replicas that the other players' announcements
// make here. The bus itself is in the world's core (src/world/eventbus.cpp).
#include "game/events.h"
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
#include "flight/infantry.h"
#include "flight/weapons.h"
#include "missions/kills.h"
#include "multi/netsync.h"
#include "render/visual.h"
#include "sky/hudtext.h"
#include "sky/vfx.h"
#include "sound/sfx.h"
#include "world/bridges.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"

namespace {

constexpr uint32_t kLogColour = 0xFF00AF00;

float Distance(const float a[3], const float b[3]) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// ---- Handlers ----------------------------------------------------------------------------

void HandleCreated(const unsigned char* payload, uint32_t size) {
  // A record that does not decode is dropped. The replica is built before NetSyncAdd is given the
  // id, and an entity owned here gets none, since it already exists on this machine.
  EntityAnnouncement a;
  if (!DecodeAnnouncement(payload, size, &a)) return;
  if (EventOwnerOf(a.id) != EventLocalOwner()) EventCreateRemoteEntity(a);
  switch (a.subtype) {
    // These subtypes are handed to NetSyncAdd whatever their class word; anything else goes there
    // only as an aircraft.
    case 0x3020: case 0x3005: case 0x300b: case 0x300c: case 0x300d: case 0x3021:
      NetSyncAdd(a.id);
      return;
    default:
      if (a.classWord == kClassAircraft) NetSyncAdd(a.id);
  }
}

// The event is taken by value because its amount may be scaled here, and the sound code must see
// the scaled amount. The damage before the hit is kept first, so that SfxDamageEvents can compare
// it with the damage after.
void DamageAircraft(Aircraft* a, Entity* attacker, DamageEvent d) {
  float before = a->damagePercent;
  // The scaling comes before the threshold test: a kind 4 hit of 20 becomes 30 and so passes the
  // 25 below.
  if (d.kind == 4) d.amount *= 1.5f;
  if (d.amount > 25.0f) EmitGunnerFire(a);
  // With the invincible setting the player's hit is still reported to the sound code, but damage,
  // attackers and motion stay as they were.
  if (a == PlayerAircraft && ConfigValues.invincible) {
    SfxDamageEvents(a, &d, before);
    return;
  }
  // Locations below 10 go to the aircraft's own damage routine; those from 10 up go to
  // DmgApplyHit.
  if (d.location < 10) {
    // The two fields hold different attackers: repeated hits by the same aircraft shift nothing.
    // Hits by A, B and then A leave A as last and B as second last. Attackers that are not
    // aircraft leave both fields alone.
    if (attacker && attacker->ClassWord() == kClassAircraft && attacker->id != uint32_t(a->lastAttacker)) {
      a->secondLastAttacker = a->lastAttacker;
      a->lastAttacker = static_cast<int32_t>(attacker->id);
    }
    // An aircraft without a routine takes no damage on this path and cannot be reported destroyed,
    // but its damage is still raised to at least 1 below.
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
  // A replica's motion comes from its owner's machine, so the kick and the loss of speed apply
  // only to aircraft simulated here.
  if ((d.kind == 3 || d.kind == 8) && !(a->flags & kEntityReplica)) {
    FlightStateAddRates(a->flightState, d.kick[0], d.kick[1], d.kick[2]);
    // Locations 5 and 6 slow the aircraft more: an amount of 100 leaves 0.8 of the velocity there
    // and about 0.967 elsewhere. Below an airspeed of 5 the factor is halved, so 0.8 becomes 0.4.
    // The clamp at 0 keeps a huge amount, above 500 at location 5, from reversing the velocity.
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
  // These two subtypes are people on foot: they get no EmitGunnerFire and leave no running
  // soldiers when they die.
  bool soldier = subtype == 0x301d || subtype == 0x3025;
  bool local = !(v->flags & kEntityReplica);
  AIController* division = v->ai ? AIControllerDivision(v->ai) : nullptr;
  if (!soldier && d.amount + before > 10.0f) EmitGunnerFire(v);
  // True only for the hit that crosses 100, such as 90 plus 15. Later hits on the wreck start at
  // 100 or more, so the kill is counted once and the soldiers appear once.
  if (before < 100.0f && d.amount + before >= 100.0f) {
    if (!soldier && local) {
      SoldierSpawnRunning(v->position[0], v->position[1], v->position[2], v->side);
      SoldierSpawnRunning(v->position[0] + 1.0f, v->position[1], v->position[2] + 3.0f, v->side);
      if (division) DivisionCommanderTakeDamage(division, 100.0f - before);
    }
    bool byPlayer = PlayerAircraft && d.attacker == PlayerAircraft->id;
    // Credit is all or nothing here, unlike the share worked out for aircraft: 1 when the
    // attacker's id is that of the player's aircraft, else 0.
    MissionCountKill(subtype, byPlayer ? 1.0f : 0.0f);
  }
  if (local && division && before < 100.0f) DivisionCommanderTakeDamage(division, d.amount);
  // The sum is not capped, so a wreck's damage can go well past 100.
  v->damagePercent += d.amount;
  SfxDamageEvents(v, &d, before);
}

void DamageStructure(Structure* s, const DamageEvent& d) {
  EmitGunnerFire(s);
  uint32_t subtype = s->Subtype();
  // These two subtypes set off an impact of their own while their damage is still below 10. It is
  // posted as an event, so its blast is worked out by HandleImpact later and not inside this call.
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
  // The target may have gone since the event was posted; the damage is then dropped. A missing
  // attacker is allowed, and DamageAircraft tests for it.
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

// The context that HandleImpact passes through EntityForEachOfClass to the three Blast functions.
// The source is named as attacker for aircraft and vehicles, while structures get kNoEntity.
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
  // A size of 80 reaches 17.6. At a distance of 1.6 the amount is 2 * sqrt(16) = 8, so the damage
  // falls slowly near the centre and quickly at the edge.
  float dist = Distance(e->position, b->centre), reach = 0.22f * b->size;
  if (dist < reach) ScheduleDamage(dist, b->source, e->id, RandomInt(6), 2.0f * std::sqrt(reach - dist));
}

void BlastVehicle(Entity* e, void* ctx) {
  auto* b = static_cast<Blast*>(ctx);
  float f;
  uint32_t subtype = e->Subtype();
  // The target class tests come first and win over the subtypes below. The fraction f sets both
  // the reach and the greatest amount: with size 80 and f 0.44 the reach is 35.2, and a vehicle 20
  // away takes 15.2.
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
  // The reach is cut to a whole number, so a size of 81 reaches 32 and not 32.4.
  float reach = std::trunc(0.4f * b->size);
  float dist = Distance(e->position, b->centre);
  if (dist >= reach) return;
  uint32_t subtype = e->Subtype();
  // For these subtypes each of the three sections gets its own amount from its own value in
  // sections, and its index travels as the damage location. The distance to the entity's position
  // still decides the delay and, beyond 25, the cut to a quarter.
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
  // A size of 200 reaches 80: a structure 60 away gets 20, halved to 10 because it lies beyond 50.
  float amount = reach - dist;
  if (dist > 50.0f) amount *= 0.5f;
  ScheduleDamage(dist, kNoEntity, e->id, 0, amount);
}

void HandleImpact(const unsigned char* payload, uint32_t size) {
  ImpactEvent i;
  if (!DecodeImpact(payload, size, &i)) return;
  float g = TerrainHeightAt(i.position, nullptr);
  // The blast is centred 1 above the ground under the impact, whatever height the record gives.
  // The crater and the visual explosion below use the recorded position.
  float centre[3] = {i.position[0], g + 1.0f, i.position[2]};
  static const float up[3] = {0, 1, 0}, still[3] = {0, 0, 0};
  ExplosionSpawn(centre, up, still, 2.0f, 0);
  // The random factor varies only the crater; the explosion's radius is fixed for each subtype.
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
    // The zero radius skips the crater and VfxExplosion for these subtypes, but the sound,
    // ExplosionSpawn and the blast still happen. Subtype 0x5006 has no case and takes the default
    // row.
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
  // Only the height is taken from the record; the horizontal position stays. The guns are refilled
  // for any entity with weapons, while the damage reset is for aircraft only.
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
  // The call sign is a field of Aircraft, hence the class test before the cast. The precision
  // reads at most 29 characters of the 30-byte field, and snprintf cuts the whole line to 127.
  std::snprintf(line, sizeof line, "%.29s: %s", static_cast<Aircraft*>(sender)->mpCallSign, c.text);
  HudTextAddLogLine(HudText, line, kLogColour);
}

// Events with a decoder are checked by it; the plain ones are checked here by their exact payload
// size, and a record of another size is ignored. So are unknown types.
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
          // Only another player's entity takes its firing state from the event, and only if it has
          // a motion state, which replicas of aircraft and vehicles are given.
          if (e->Owner() != EventLocalOwner() && e->motion) e->motion->firing = bits != 0;
          // A cleared bit stops its effect; a set bit starts nothing here. Bits of 0x40000000 mark
          // the entity as firing, leave effect 121 alone and stop 119; bits of 0 stop both.
          if (!(bits & 0x40000000)) SfxStopEffect(121, e);
          if (!(bits & 0x20000000)) SfxStopEffect(119, e);
        }
      break;
    case kEventObjectives:
      if (size == 4) {
        // The event carries the number still open, not a change to it, and 0 brings up the
        // completion message.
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

// Events that handlers post to this queue are handled in the same call, so a handler that keeps
// causing its own event would keep this loop running.
void EventHandleAll() {
  unsigned char payload[256];
  while (const GameEvent* e = EventNext(EventGameQueue)) {
    // Handlers may post to this queue, which can move the ring: the record is copied first.
    uint32_t type = e->Type(), size = e->Size();
    // A payload that does not fit the buffer is skipped whole; the loop goes on with the next
    // record.
    if (size > sizeof payload) continue;
    std::memcpy(payload, e->Payload(), size);
    Dispatch(type, payload, size);
  }
}
// The object is built in steps: checks and type first, then the parts its class needs, then the
// fields common to all. It is registered last, so that the world lists receive a finished entity.
void EventCreateRemoteEntity(const EntityAnnouncement& a) {
  // A replica must not take the id of a live entity (it could not be listed and would be
  // lost), nor come with positions that are not numbers.
  // Mended: nor with a place or speed beyond any theatre, which the replica's extrapolation
  // carried into the float limit within frames.
  if (EntityFindByIdEx(a.id, 1) || !NetMotionPlausible(a.position, a.velocity) || !EventFinite(a.attitude, 3)) return;
  // Without a known type of the announced class nothing is built.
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
      // The test comes before any allocation, so a refused subtype leaves nothing behind.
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
      // A replica gets no flight step routine; a dead reckoning state is attached to it below
      // instead.
      air->flightStep = nullptr;
      EntitySetupVisual(air, 0);
      // A peer's aircraft joins only a flight of that same peer: another player's flight (ours
      // included) is not the peer's to fill.
      Entity* parent = EntityFindById(a.parentId);
      if (parent && parent->ClassWord() == kClassAggregate && parent->Owner() == EventOwnerOf(a.id)) {
        auto* g = static_cast<Aggregate*>(parent);
        // The aircraft takes the first empty slot, and count rises with it. When the flight is
        // full, the replica is still made but has no parent.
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
      // The type's value is held to 0..4, which bounds both engineCount and the loop below: -1
      // gives no engines and 6 gives 4.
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
  // This assigns the flags and does not add to them, so it clears whatever was set before.
  e->flags = kEntityReplica;
  e->id = a.id;
  std::memcpy(e->position, a.position, sizeof a.position);
  std::memcpy(e->velocity, a.velocity, sizeof a.velocity);
  std::memcpy(e->attitude, a.attitude, sizeof a.attitude);
  uint32_t cls = a.classWord;
  if (cls == kClassAircraft) {
    // The record carries no airspeed, so it is the length of the velocity vector: (30, 0, 40)
    // gives 50. The floor keeps it above zero for an aircraft standing still.
    float s = std::sqrt(e->velocity[0] * e->velocity[0] + e->velocity[1] * e->velocity[1] +
                        e->velocity[2] * e->velocity[2]);
    e->airspeed = s < 0.00001f ? 0.00001f : s;
  }
  if (cls == kClassAircraft || cls == kClassVehicle) {
    // This must follow the copies above, so that DeadReckonInit gets an entity with its announced
    // position, velocity and attitude already in place.
    auto* m = static_cast<DeadReckonState*>(PoolAlloc(PoolSimNoFree, sizeof(DeadReckonState), 1));
    DeadReckonInit(m, e);
    e->motion = m;
  }
  EntityAddRemote(e);
}
