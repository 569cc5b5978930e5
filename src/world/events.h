// The game event bus: typed records posted to the local queues and, in a session, to the
// other players; dispatched once per frame by the game (game/events.h).
//
// Payloads are little-endian byte records, the same in the local queues and on the wire;
// the structs below are their decoded forms, with Encode/Decode for each.
#pragma once

#include <cstddef>
#include <cstdint>

#include "world/eventqueue.h"

// Event types.
enum : uint32_t {
  kEventEntityCreated = 0x20001,
  kEventDamage = 0x20003,
  kEventEntityDestroyed = 0x20005,
  kEventTypeNeeded = 0x20006,
  kEventImpact = 0x20008,
  kEventEntityState = 0x2000b,
  kEventEffectOnEntity = 0x2000c,
  kEventRadio = 0x2000d,
  kEventChat = 0x2000e,
  kEventEffectAt = 0x2000f,
  kEventFiring = 0x20010,
  kEventObjectives = 0x20011,
  kEventEntityFlag = 0x20012,
  kEventMotionState = 0x100001,
};

// Modes of EventPost; any other value is the number of the one player to send to.
enum : int {
  kEventLocal = 256,  // the local queues only
  kEventAll = 512,    // the local queues and every other player
  kEventPeers = 768,  // every other player only
};

constexpr uint32_t kNoEntity = 0xFFFFFFFFu;  // "no attacker" in damage records

// 0x20001: announcement of a new entity (128 bytes).
struct EntityAnnouncement {
  uint32_t id = 0;
  uint32_t parentId = 0;  // aircraft: the flight that holds it
  uint32_t classWord = 0;
  uint32_t subtype = 0;
  float position[3] = {};
  float velocity[3] = {};
  float attitude[3] = {};
  int32_t loadout = 0;     // load-out index of the weapon record
  char callSign[30] = {};  // aircraft: the two names
  char mpCallSign[30] = {};
};
constexpr uint32_t kAnnouncementSize = 128;

// 0x20003: damage (32 bytes).
struct DamageEvent {
  uint32_t attacker = kNoEntity;
  uint32_t target = 0;
  int32_t location = 0;
  int32_t kind = 0;
  float amount = 0;
  float kick[3] = {};
};
constexpr uint32_t kDamageSize = 32;

// 0x20006: a type record was built (40 bytes).
struct TypeNeededEvent {
  uint32_t classWord = 0;
  uint32_t subtype = 0;
  char name[32] = {};
};
constexpr uint32_t kTypeNeededSize = 40;

// 0x20008: a store or crash hit the ground (36 bytes).
struct ImpactEvent {
  uint32_t source = 0;
  uint32_t subtype = 0;
  float size = 0;
  float position[3] = {};
  float velocity[3] = {};
};
constexpr uint32_t kImpactSize = 36;

// 0x2000b: a revived entity's state (32 bytes).
struct EntityStateEvent {
  uint32_t id = 0;
  float altitude = 0;
  float velocity[3] = {};
  float yaw = 0, pitch = 0, roll = 0;
};
constexpr uint32_t kEntityStateSize = 32;

// 0x2000d: a radio message: kind, speaker, count, count ints.
struct RadioEvent {
  int32_t kind = 0;
  int32_t speaker = 0;
  int32_t count = 0;
  int32_t args[57] = {};  // as many as a networked record can carry
};

// 0x2000e: a chat line (56 bytes).
struct ChatEvent {
  uint32_t sender = 0;
  char text[52] = {};  // zero-terminated
};
constexpr uint32_t kChatSize = 56;

constexpr uint32_t kMotionStateSize = 100;
// A networked record's length is one byte: payload + 12.
constexpr uint32_t kWireOverhead = 12;
constexpr uint32_t kWireMaxPayload = 255 - kWireOverhead;

void EncodeAnnouncement(const EntityAnnouncement& a, unsigned char out[kAnnouncementSize]);
bool DecodeAnnouncement(const unsigned char* data, uint32_t size, EntityAnnouncement* out);
void EncodeDamage(const DamageEvent& d, unsigned char out[kDamageSize]);
bool DecodeDamage(const unsigned char* data, uint32_t size, DamageEvent* out);
void EncodeTypeNeeded(const TypeNeededEvent& t, unsigned char out[kTypeNeededSize]);
bool DecodeTypeNeeded(const unsigned char* data, uint32_t size, TypeNeededEvent* out);
void EncodeImpact(const ImpactEvent& i, unsigned char out[kImpactSize]);
bool DecodeImpact(const unsigned char* data, uint32_t size, ImpactEvent* out);
void EncodeEntityState(const EntityStateEvent& s, unsigned char out[kEntityStateSize]);
bool DecodeEntityState(const unsigned char* data, uint32_t size, EntityStateEvent* out);
uint32_t EncodeRadio(const RadioEvent& r, unsigned char* out, uint32_t room);  // bytes written, 0 when too many
bool DecodeRadio(const unsigned char* data, uint32_t size, RadioEvent* out);
void EncodeChat(const ChatEvent& c, unsigned char out[kChatSize]);
bool DecodeChat(const unsigned char* data, uint32_t size, ChatEvent* out);

// The payload size an event type must have (radio: its least size); 0 for types the bus
// does not know.
uint32_t EventPayloadSize(uint32_t type);
// True when a payload of this size is well formed for the type.
bool EventPayloadSizeValid(uint32_t type, uint32_t size);

// The wire record: {length byte = size + 12, type, size, payload, three pad bytes}. Answers
// the length, or 0 when the payload is too large to send.
uint32_t EncodeWireRecord(uint32_t type, uint32_t size, const void* payload, unsigned char* out);
// Reads a received wire record; false when it is malformed (lengths that disagree, a type 0).
bool DecodeWireRecord(const unsigned char* data, uint32_t length, uint32_t* type, uint32_t* size,
                      const unsigned char** payload);

// The player whose machine simulates the entity of that id (the id's top byte), and this
// machine's own player.
uint32_t EventOwnerOf(uint32_t id);
uint32_t EventLocalOwner();
// True when the n numbers are all finite: a record from a peer carries nothing else.
bool EventFinite(const float* v, int n);

// Queue numbers of the bus and their count.
extern int EventGameQueue, EventMotionQueue, EventQueueCount;

void EventBusInit();
void EventBusShutdown();
// Posts a record: see the modes. Answers the network driver's result, or 0 when nothing is
// sent (and -1 when a record is too large for the wire).
int EventPost(uint32_t size, uint32_t type, const void* payload, int mode);
// The next unread record of a queue, or null.
const GameEvent* EventNext(int queue);
void EventPollNetwork();
void EventPostEffectOnEntity(int effect, uint32_t entityId);
void EventPostEffectAt(int effect, const float position[3]);

// Posting helpers for the common records.
int EventPostDamage(const DamageEvent& damage, int mode);
// Local unless asked otherwise: the owner of an announced store tells the other players of
// its end with kEventAll.
int EventPostDestroyed(uint32_t id, int mode = kEventLocal);
int EventPostImpact(const ImpactEvent& impact);  // always local
