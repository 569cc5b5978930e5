// The movie's sound decoders: 16-bit PCM, block ADPCM (compression 7) and nibble ADPCM
// (compression 10), each writing 16-bit stereo frames (left, right, little-endian).
#pragma once

#include <cstddef>
#include <cstdint>

struct AdpcmChannel {
  int32_t s1 = 0, s2 = 0;  // the previous sample and the one before
};
struct ImaChannel {
  int32_t sample = 0, index = 0;
};

// One block ADPCM sample: the channel's filter (0..3, others taken as 0), shift (0..15, the
// header's low nibble) and 4-bit code; the channel's state advances.
int32_t AdpcmSample(AdpcmChannel& ch, uint32_t filter, uint32_t shift, uint32_t nibble);
// Mono: `blocks` 15-byte blocks; each sample goes to both channels (112 bytes a block).
void AdpcmMonoDecode(AdpcmChannel& ch, const uint8_t* src, size_t blocks, uint8_t* out);
// Stereo: `blocks` 30-byte blocks {filters, shifts, 28 bytes of left (high) and right (low) nibbles}.
void AdpcmStereoDecode(AdpcmChannel& left, AdpcmChannel& right, const uint8_t* src, size_t blocks, uint8_t* out);
// Nibble ADPCM: one byte per stereo frame, the left code in the high nibble.
void ImaDecodeStereo(const uint8_t* src, size_t bytes, uint8_t* out, ImaChannel& left, ImaChannel& right);
// The sample of one IMA code (the channel's state advances); for the encoder as well.
int32_t ImaStep(ImaChannel& ch, uint32_t code);
extern const int16_t kImaStepSizes[89];
// The block ADPCM filter pairs (in 1/256).
extern const int32_t kAdpcmFilters[4][2];
