// Voice requests and sequence lists in their stored form.
#include "qavlen/digout/dorecords.h"

#include <cstring>

#include "platform/bytes.h"

// Turns voice requests and sequence entries into bytes at fixed offsets and back, one field at a
// time, so the stored form does not depend on how the compiler lays out the structs. The put and
// get functions must agree on every offset. For a list, DoGetSequenceCount comes first, because
// DoGetSequenceEntry does no bounds check of its own.
void DoPutVoiceSpec(uint8_t* p, const DoVoiceSpec& s) {
  std::memset(p, 0, kVoiceSpecBytes);
  PutLeU16(p, s.voice);
  PutLeU16(p + 2, s.reserved0);
  PutLeU32(p + 4, s.is3D);
  PutLeU32(p + 8, s.isStatic);
  PutLeU32(p + 12, s.user);
  std::memcpy(p + 16, s.group, sizeof s.group);
  p[16 + sizeof s.group - 1] = 0;
  PutLeU32(p + 48, s.priority);
  PutLeU32(p + 52, s.minimumPriority);
  PutLeU32(p + 56, s.decay);
  PutLeU32(p + 60, s.volumeWeight);
  PutLeU32(p + 64, static_cast<uint32_t>(s.volume));
  PutLeU32(p + 68, s.frequency);
  PutLeU32(p + 72, static_cast<uint32_t>(s.pan));
  PutLeU16(p + 76, s.instanceLimit);
  PutLeU16(p + 78, s.reserved1);
  PutLeU32(p + 80, s.keepOpen);
  PutLeU32(p + 84, s.reuse);
}

bool DoGetVoiceSpec(const uint8_t* p, uint32_t size, DoVoiceSpec* s) {
  // A record that is too short leaves the caller's spec untouched.
  if (!p || size < kVoiceSpecBytes) return false;
  *s = DoVoiceSpec{};
  s->voice = LeU16(p);
  s->reserved0 = LeU16(p + 2);
  s->is3D = LeU32(p + 4);
  s->isStatic = LeU32(p + 8);
  s->user = LeU32(p + 12);
  std::memcpy(s->group, p + 16, sizeof s->group);
  s->group[sizeof s->group - 1] = 0;
  s->priority = LeU32(p + 48);
  s->minimumPriority = LeU32(p + 52);
  s->decay = LeU32(p + 56);
  s->volumeWeight = LeU32(p + 60);
  s->volume = LeI32(p + 64);
  s->frequency = LeU32(p + 68);
  s->pan = LeI32(p + 72);
  s->instanceLimit = LeU16(p + 76);
  s->reserved1 = LeU16(p + 78);
  s->keepOpen = LeU32(p + 80);
  s->reuse = LeU32(p + 84);
  return true;
}

bool DoGetSequenceCount(const uint8_t* p, uint32_t size, uint32_t* count) {
  if (!p || size < 4) return false;
  const uint32_t n = LeU32(p);
  // Dividing the size avoids the overflow that multiplying a huge count could cause. A list of 524
  // bytes has room for (524 - 4) / 260 = 2 entries, so a count of 3 is refused; spare bytes at the
  // end are allowed.
  if (n > (size - 4) / kSequenceEntryBytes) return false;
  *count = n;
  return true;
}

void DoGetSequenceEntry(const uint8_t* p, uint32_t index, uint32_t* pauseMs, NamePair* sound) {
  const uint8_t* e = p + 4 + size_t(index) * kSequenceEntryBytes;
  *pauseMs = LeU32(e);
  std::memcpy(sound, e + 4, sizeof(NamePair));
  sound->file[sizeof sound->file - 1] = sound->record[sizeof sound->record - 1] = 0;
}

// Writes the entry alone: the count at the start of the list is left to the caller, and names are
// terminated on reading.
void DoPutSequenceEntry(uint8_t* p, uint32_t index, uint32_t pauseMs, const NamePair& sound) {
  uint8_t* e = p + 4 + size_t(index) * kSequenceEntryBytes;
  PutLeU32(e, pauseMs);
  std::memcpy(e + 4, &sound, sizeof(NamePair));
}
