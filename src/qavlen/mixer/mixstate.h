// The MIXER service's state: its voices, the sound output and the software mixers' ring.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/audio.h"
#include "qavlen/mixer/mixcore.h"
#include "qavlen/qavlen_mixer.h"

struct MixerState {
  std::atomic<bool> active{false};
  uint32_t type = 1;  // preference 300 at the service's open
  MixVoiceRecord voices[QAVLEN_MIX_VOICES];
  void* window = nullptr;
  WaveFormat outFormat{};
  MixOutput out{};
  audio::Device* device = nullptr;
  audio::Buffer* primary = nullptr;
  uint32_t primaryBytes = 0;
  // Software mixers: the mix-ahead ring (20 ms of output) and its positions.
  uint32_t ringHandle = 0;
  uint8_t* ring = nullptr;
  uint32_t mixBytes = 0;
  uint32_t ringWrite = 0, ringRead = 0, ringLevel = 0;
  uint32_t outputHandle = 0;  // type 0's output buffer
  uint8_t* output = nullptr;
  audio::Timer* timer = nullptr;
  uint32_t periodMs = 0;
  // Delivery into the device's primary buffer: where the next bytes go, the play cursor last
  // seen and the bytes written ahead of it.
  uint32_t deviceWrite = 0, lastPlay = 0, ahead = 0;
  uint64_t lastFrames = 0;  // the device's play counter at the last tick
  std::atomic<bool> tickBusy{false};
};

MixerState& Mixer();

// Voices in use (preference 305, at most 32).
uint32_t MixVoicesInUse();

// The back-ends (mixer types 0, 1 and 2): start-up after the voices are cleared, and release.
uint32_t MixBackendStart(MixerState& m);
void MixBackendRelease(MixerState& m);

// Maps a sound-output failure to a result code through a table of {failure, code} ending with
// {0, fallback}.
struct MixCodeMap {
  audio::Result failure;
  uint32_t code;
};
uint32_t MixMapResult(audio::Result r, const MixCodeMap* map);
