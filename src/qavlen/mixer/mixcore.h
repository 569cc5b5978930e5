// The software mixers' voices and the mixing core that adds them into output frames.
#pragma once

#include <atomic>
#include <cstdint>

#include "qavlen/qavlen.h"

namespace audio {
class Buffer;
}

// Voice state bits.
constexpr uint32_t kMixOpen = 1, kMixPlaying = 2, kMixLooping = 8;

// One mixer voice. The exports own every field under the MIX mutex; the mix tick runs under it
// too (it skips a tick that cannot have it), so only the fields that are read without the
// mutex (state and the three settings) are atomics.
struct MixVoiceRecord {
  std::atomic<uint32_t> state{0};
  WaveFormat format{};
  std::atomic<uint32_t> frequency{0};
  std::atomic<int32_t> pan{0};
  std::atomic<int32_t> volume{0};
  uint32_t filled = 0, padded = 0;
  QAVLEN_MixCallback callback = nullptr;
  uint32_t user = 0;
  audio::Buffer* dsBuffer = nullptr;  // mixer type 1
  uint32_t bufferHandle = 0;          // mixer types 0 and 2
  uint8_t* bufferAddress = nullptr;
  uint32_t bufferBytes = 0;
  uint32_t step = 65536, fraction = 0;
  uint32_t gainLeft = 65536, gainRight = 65536;
  uint32_t readPos = 0, writePos = 0;
  // Bytes written and not yet played: a ring whose write position has come round to the play
  // position is full or empty, and only this count tells which.
  uint32_t level = 0;
  uint32_t lastPlay = 0;  // type 1: the play cursor when the level was last brought up to date
};

// The output format as the core writes it.
struct MixOutput {
  uint16_t channels = 2;  // 1 writes mono frames, anything else stereo frames
  uint16_t bits = 16;     // 8 or 16
  uint32_t rate = 22050;
};

// Bytes of one output frame.
inline uint32_t MixOutputFrameBytes(const MixOutput& out) {
  return (out.bits == 16 ? 2u : 1u) * (out.channels == 1 ? 1u : 2u);
}

// Channel gains (16.16) from a volume (-10000..0) and a pan (-10000..10000).
QAVLEN_EXPORT void MixComputeGains(int32_t volume, int32_t pan, uint32_t* left, uint32_t* right);
// Source frames per output frame (16.16) of a voice of `sourceRate` Hz played at `hz` (0: its
// own rate) into an output of `outputRate` Hz.
QAVLEN_EXPORT uint32_t MixComputeStep(uint32_t hz, uint32_t sourceRate, uint32_t outputRate);

// Adds the playing voices among the first `count` into `bytes` bytes of output frames: each
// frame is the mean of the playing voices' samples, interpolated, with volume and pan applied.
// Advances the voices and stops those that reach the end of their buffer without the loop bit.
QAVLEN_EXPORT void MixVoicesIntoBuffer(MixVoiceRecord* voices, unsigned count, const MixOutput& out, uint8_t* dst,
                                       uint32_t bytes);
