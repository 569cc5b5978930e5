// The resources the built-in functions read from library records: envelopes (.ENV),
// conversion tables (.TBL) and presets (.PRE). Each reader takes the record's bytes and
// answers 505 for one it cannot use. Private to the library (the data kit checks its files
// with them).
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

namespace qavlen {

// An envelope: 1 to 8 points {input, output} (16.16), in ascending order of input.
constexpr uint32_t kLnkEnvelopePoints = 8;
struct LnkEnvelopePoint {
  uint32_t input;
  uint32_t output;
};
struct LnkEnvelope {
  uint32_t pointCount;
  LnkEnvelopePoint points[kLnkEnvelopePoints];
};

// u32 pointCount, then the points.
QAVLEN_Result LnkParseEnvelope(const uint8_t* data, uint32_t size, LnkEnvelope* envelope);
// u32 entryCount (256), then 256 bytes: entry i is the output for input i.
constexpr uint32_t kLnkTableEntries = 256;
QAVLEN_Result LnkParseTable(const uint8_t* data, uint32_t size, uint8_t table[kLnkTableEntries]);
// The constant of a preset: the u32 at byte 8.
QAVLEN_Result LnkParsePreset(const uint8_t* data, uint32_t size, uint32_t* value);

}  // namespace qavlen
