// The records that streams and the link functions keep in memory buffers, in their stored form
// (little-endian, field by field): a voice request (".WCS") and a sequence list (".SLS").
// Private to the library; the data kit checks its files with the readers.
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

constexpr uint32_t kVoiceSpecBytes = 88;
constexpr uint32_t kSequenceEntryBytes = 260;
// The most entries a sequence list of a 32-bit size may hold.
constexpr uint32_t kSequenceMaxEntries = (0xFFFFFFFFu - 264) / kSequenceEntryBytes;

QAVLEN_EXPORT void DoPutVoiceSpec(uint8_t* out, const DoVoiceSpec& spec);
// False when the record is shorter than a voice request. The group name is held to its record.
QAVLEN_EXPORT bool DoGetVoiceSpec(const uint8_t* in, uint32_t size, DoVoiceSpec* spec);

// The count of a sequence list of `size` bytes; false when the list is shorter than its count.
QAVLEN_EXPORT bool DoGetSequenceCount(const uint8_t* in, uint32_t size, uint32_t* count);
// Entry `index` of a list whose count was checked; names are held to their records.
QAVLEN_EXPORT void DoGetSequenceEntry(const uint8_t* in, uint32_t index, uint32_t* pauseMs, NamePair* sound);
QAVLEN_EXPORT void DoPutSequenceEntry(uint8_t* out, uint32_t index, uint32_t pauseMs, const NamePair& sound);
