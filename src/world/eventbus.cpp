// The game event bus: the local queues, posting to them and to the other players, and the
// reading of the players' records with the checks of what a peer may send. The dispatch of
// each event type stands above the world (src/game/events.cpp).
#include "world/events.h"
#include "platform/bytes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/mem.h"
#include "world/classes.h"
#include "world/netdriver.h"
#include "world/registry.h"

int EventGameQueue, EventMotionQueue, EventQueueCount;

uint32_t EventLocalOwner() { return EntityIdBase >> 24; }
uint32_t EventOwnerOf(uint32_t id) { return id >> 24; }

bool EventFinite(const float* v, int n) {
  for (int i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

namespace {

constexpr uint32_t kQueueBytes = 300000;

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

EventQueue* MakeQueue(uint32_t mask, int slot) {
  auto* q = static_cast<EventQueue*>(PoolAlloc(PoolSimNoFree, sizeof(EventQueue), 0));
  EventQueueInit(q, kQueueBytes);
  B.slots[slot] = {q, mask};
  return q;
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
      if (EventOwnerOf(a.id) != peer || (a.id & 0x00FF0000) || a.classWord == kClassScenery || a.subtype == 0x5006)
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
      return EventOwnerOf(LeU32(payload)) == peer && EventFinite(v, 7);
    }
    case kEventEntityDestroyed:
    case kEventFiring:
    case kEventEntityFlag:
    case kEventChat:
    // Mended: motion states were taken for any entity, so a peer could steer another player's
    // replica (or a replica of ours on a third machine).
    case kEventMotionState:
      return EventOwnerOf(LeU32(payload)) == peer;

    case kEventDamage: {
      DamageEvent d;
      DecodeDamage(payload, size, &d);
      if (!std::isfinite(d.amount) || d.amount < 0 || d.amount > 10000.0f || !EventFinite(d.kick, 3)) return false;
      if (EventOwnerOf(d.target) == peer) return true;
      if (d.attacker != kNoEntity) return EventOwnerOf(d.attacker) == peer;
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
      if (static_cast<uint32_t>(p) == EventLocalOwner() || !PeerMayPost(static_cast<uint32_t>(p), type, payload, size))
        continue;
      EventPost(size, type, payload, kEventLocal);
    }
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
