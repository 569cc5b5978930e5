// Little-endian payloads of the game events and the wire record, field by field.
#include <cmath>
#include <cstring>

#include "platform/bytes.h"
#include "world/events.h"

namespace {

// Turns event structs into flat little-endian payloads and back, and wraps a payload in the record
// that goes over the network. Each encoder walks a Writer over the output and its decoder walks a
// Reader in the same field order, so a field added or moved in one must change in the other and in
// the payload's size. Neither cursor checks bounds: the size test ahead of it does that. EventPost
// wraps payloads with EncodeWireRecord; EventPollNetwork unwraps them with DecodeWireRecord, and
// PeerMayPost then asks EventPayloadSizeValid before it decodes a field.
struct Writer {
  unsigned char* p;
  void U32(uint32_t v) {
    PutLeU32(p, v);
    p += 4;
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float v) {
    PutLeF32(p, v);
    p += 4;
  }
  void Bytes(const void* data, size_t n) {
    std::memcpy(p, data, n);
    p += n;
  }
};

// Each read moves p on by the bytes taken, so the order of the calls is the layout. The caller
// must have checked the length first.
struct Reader {
  const unsigned char* p;
  uint32_t U32() {
    uint32_t v = LeU32(p);
    p += 4;
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32() {
    float v = LeF32(p);
    p += 4;
    return v;
  }
  void Bytes(void* out, size_t n) {
    std::memcpy(out, p, n);
    p += n;
  }
};

// Text fields from outside are cut to their field and always terminated.
void Terminate(char* text, size_t size) { text[size - 1] = 0; }

}  // namespace

void EncodeAnnouncement(const EntityAnnouncement& a, unsigned char out[kAnnouncementSize]) {
  // Clears the reserved bytes too, which the Writer later steps over without writing.
  std::memset(out, 0, kAnnouncementSize);
  Writer w{out};
  w.U32(a.id);
  w.U32(a.parentId);
  w.U32(a.classWord);
  w.U32(a.subtype);
  for (float v : a.position) w.F32(v);
  for (float v : a.velocity) w.F32(v);
  for (float v : a.attitude) w.F32(v);
  w.p += 12;  // reserved
  w.I32(a.loadout);
  w.Bytes(a.callSign, 30);
  w.Bytes(a.mpCallSign, 30);
}

bool DecodeAnnouncement(const unsigned char* data, uint32_t size, EntityAnnouncement* a) {
  // A wrong size returns before the struct is touched, so its contents count only after true.
  if (size != kAnnouncementSize) return false;
  Reader r{data};
  a->id = r.U32();
  a->parentId = r.U32();
  a->classWord = r.U32();
  a->subtype = r.U32();
  for (float& v : a->position) v = r.F32();
  for (float& v : a->velocity) v = r.F32();
  for (float& v : a->attitude) v = r.F32();
  // Skips the 12 reserved bytes, whatever the sender put there; without this step the loadout and
  // both names would be read from the wrong place.
  r.p += 12;
  a->loadout = r.I32();
  r.Bytes(a->callSign, 30);
  r.Bytes(a->mpCallSign, 30);
  // The last of the 30 bytes is overwritten, so at most 29 characters of a name survive.
  Terminate(a->callSign, 30);
  Terminate(a->mpCallSign, 30);
  return true;
}

void EncodeDamage(const DamageEvent& d, unsigned char out[kDamageSize]) {
  Writer w{out};
  w.U32(d.attacker);
  w.U32(d.target);
  w.I32(d.location);
  w.I32(d.kind);
  w.F32(d.amount);
  for (float v : d.kick) w.F32(v);
}

// Values come out as sent; PeerMayPost tests a peer's amount and kicks for range and finiteness.
bool DecodeDamage(const unsigned char* data, uint32_t size, DamageEvent* d) {
  if (size != kDamageSize) return false;
  Reader r{data};
  d->attacker = r.U32();
  d->target = r.U32();
  d->location = r.I32();
  d->kind = r.I32();
  d->amount = r.F32();
  for (float& v : d->kick) v = r.F32();
  return true;
}

void EncodeTypeNeeded(const TypeNeededEvent& t, unsigned char out[kTypeNeededSize]) {
  Writer w{out};
  w.U32(t.classWord);
  w.U32(t.subtype);
  w.Bytes(t.name, 32);
}

bool DecodeTypeNeeded(const unsigned char* data, uint32_t size, TypeNeededEvent* t) {
  if (size != kTypeNeededSize) return false;
  Reader r{data};
  t->classWord = r.U32();
  t->subtype = r.U32();
  r.Bytes(t->name, 32);
  Terminate(t->name, 32);
  return true;
}

void EncodeImpact(const ImpactEvent& i, unsigned char out[kImpactSize]) {
  Writer w{out};
  w.U32(i.source);
  w.U32(i.subtype);
  w.F32(i.size);
  for (float v : i.position) w.F32(v);
  for (float v : i.velocity) w.F32(v);
}

bool DecodeImpact(const unsigned char* data, uint32_t size, ImpactEvent* i) {
  if (size != kImpactSize) return false;
  Reader r{data};
  i->source = r.U32();
  i->subtype = r.U32();
  i->size = r.F32();
  for (float& v : i->position) v = r.F32();
  for (float& v : i->velocity) v = r.F32();
  return true;
}

// PeerMayPost reads this layout directly, the id at offset 0 and seven floats from offset 4, so a
// change of order here must be made there as well.
void EncodeEntityState(const EntityStateEvent& s, unsigned char out[kEntityStateSize]) {
  Writer w{out};
  w.U32(s.id);
  w.F32(s.altitude);
  for (float v : s.velocity) w.F32(v);
  w.F32(s.yaw);
  w.F32(s.pitch);
  w.F32(s.roll);
}

bool DecodeEntityState(const unsigned char* data, uint32_t size, EntityStateEvent* s) {
  if (size != kEntityStateSize) return false;
  Reader r{data};
  s->id = r.U32();
  s->altitude = r.F32();
  for (float& v : s->velocity) v = r.F32();
  s->yaw = r.F32();
  s->pitch = r.F32();
  s->roll = r.F32();
  return true;
}

uint32_t EncodeRadio(const RadioEvent& e, unsigned char* out, uint32_t room) {
  // Tested before the cast, which would turn a negative count into a huge size. With 57 arguments
  // the payload is 12 + 228 = 240 bytes and the wire record 252; 58 would make it 256, too much
  // for the one length byte.
  if (e.count < 0 || e.count > 57) return 0;
  uint32_t size = 12 + 4 * static_cast<uint32_t>(e.count);
  if (size > room) return 0;
  Writer w{out};
  w.I32(e.kind);
  w.I32(e.speaker);
  w.I32(e.count);
  for (int i = 0; i < e.count; i++) w.I32(e.args[i]);
  return size;
}

bool DecodeRadio(const unsigned char* data, uint32_t size, RadioEvent* e) {
  // Only the three fixed words are sure to be there at this point. They are stored before the
  // count is checked, so a refused record can still have changed the struct.
  if (size < 12) return false;
  Reader r{data};
  e->kind = r.I32();
  e->speaker = r.I32();
  e->count = r.I32();
  // The count must match the record: no argument is read past its end.
  if (e->count < 0 || e->count > 57 || size != 12 + 4 * static_cast<uint32_t>(e->count)) return false;
  for (int i = 0; i < e->count; i++) e->args[i] = r.I32();
  return true;
}

// The sender must stay the first word: PeerMayPost reads the owner from there without decoding the
// rest.
void EncodeChat(const ChatEvent& c, unsigned char out[kChatSize]) {
  Writer w{out};
  w.U32(c.sender);
  w.Bytes(c.text, 52);
}

bool DecodeChat(const unsigned char* data, uint32_t size, ChatEvent* c) {
  if (size != kChatSize) return false;
  Reader r{data};
  c->sender = r.U32();
  r.Bytes(c->text, 52);
  // HandleChat prints the text as a C string, so it must end inside its field.
  Terminate(c->text, 52);
  return true;
}

// Zero means an unknown type. For radio the answer is only the minimum, the size without
// arguments.
uint32_t EventPayloadSize(uint32_t type) {
  switch (type) {
    case kEventEntityCreated: return kAnnouncementSize;
    case kEventDamage: return kDamageSize;
    case kEventEntityDestroyed: return 4;
    case kEventTypeNeeded: return kTypeNeededSize;
    case kEventImpact: return kImpactSize;
    case kEventEntityState: return kEntityStateSize;
    case kEventEffectOnEntity: return 8;
    case kEventRadio: return 12;
    case kEventChat: return kChatSize;
    case kEventEffectAt: return 16;
    case kEventFiring: return 8;
    case kEventObjectives: return 4;
    case kEventEntityFlag: return 4;
    case kEventMotionState: return kMotionStateSize;
    default: return 0;
  }
}

bool EventPayloadSizeValid(uint32_t type, uint32_t size) {
  uint32_t want = EventPayloadSize(type);
  if (!want) return false;
  // The lower bound comes first because size is unsigned and size - 12 would wrap. A size of 20
  // (two arguments) passes and 22 does not; whether the count agrees is left to DecodeRadio.
  if (type == kEventRadio) return size >= 12 && (size - 12) % 4 == 0 && size <= kWireMaxPayload;
  return size == want;
}

// Lays out a length byte, type, size, payload and three zero bytes. The length counts the whole
// record, itself included. Zero means the payload is too large, which EventPost reports as -1.
uint32_t EncodeWireRecord(uint32_t type, uint32_t size, const void* payload, unsigned char* out) {
  if (size > kWireMaxPayload) return 0;
  uint32_t length = size + kWireOverhead;
  out[0] = static_cast<unsigned char>(length);
  Writer w{out + 1};
  w.U32(type);
  w.U32(size);
  // An empty payload may come with a null pointer, which memcpy must not be given.
  if (size) w.Bytes(payload, size);
  std::memset(w.p, 0, 3);
  return length;
}

// The payload is not copied: it points into data and holds only until that buffer is reused.
bool DecodeWireRecord(const unsigned char* data, uint32_t length, uint32_t* type, uint32_t* size,
                      const unsigned char** payload) {
  // The first byte must repeat the received length, so a record longer than 255 bytes can't match.
  if (length < kWireOverhead || data[0] != length) return false;
  Reader r{data + 1};
  *type = r.U32();
  *size = r.U32();
  // The stated size must agree with the length, so that later reads bounded by it stay inside the
  // record.
  if (*type == 0 || *size != length - kWireOverhead) return false;
  *payload = data + 9;
  return true;
}
