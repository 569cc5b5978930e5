// A DIGOUT session (which opens the mixer) on the null sink with a manual clock, for a chosen
// mixer type and output format; the library's millisecond clock held by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/audio.h"
#include "qavlen/mixer/mixoutput.h"
#include "qavlen/qavlen.h"
#include "qavlen/timer/tmclock.h"

namespace qavmix {

inline WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  const auto align = static_cast<uint16_t>(channels * bits / 8);
  return WaveFormat{1, channels, rate, rate * align, align, bits, 0};
}

struct Output {
  uint32_t type = 1;
  uint16_t channels = 2;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  uint32_t voices = 16;
};

class Session {
 public:
  explicit Session(const Output& o = Output{}) {
    TmSetManualClock(true, 1000);
    EXPECT_EQ(QAVLEN_SetPref(300, o.type), 0u);
    EXPECT_EQ(QAVLEN_SetPref(301, o.channels), 0u);
    EXPECT_EQ(QAVLEN_SetPref(302, o.rate), 0u);
    EXPECT_EQ(QAVLEN_SetPref(303, o.bits), 0u);
    EXPECT_EQ(QAVLEN_SetPref(305, o.voices), 0u);
    audio::DeviceDesc desc;
    desc.sink = audio::Sink::Null;
    desc.clock = audio::Clock::Manual;
    MixSetOutputDevice(desc);
    // The memory service holds the software mixers' buffers; the program opens it first too.
    memOpened = QAVLEN_OpenMEMServices();
    EXPECT_EQ(memOpened, 0u);
    opened = QAVLEN_OpenDOServices(nullptr);
    EXPECT_EQ(opened, 0u);
  }
  ~Session() {
    if (opened == 0) EXPECT_EQ(QAVLEN_CloseDOServices(), 0u);
    if (memOpened == 0) QAVLEN_CloseMEMServices();
    TmSetManualClock(false, 0);
    QAVLEN_SetPref(300, 1);
    QAVLEN_SetPref(301, 2);
    QAVLEN_SetPref(302, 22050);
    QAVLEN_SetPref(303, 8);
    QAVLEN_SetPref(305, 16);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Moves the output's clock on and hands back what it played.
  std::vector<uint8_t> Play(uint32_t frames) {
    audio::Device* d = MixOutputDevice();
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(audio::DeviceAdvance(d, frames), audio::kOk);
    return audio::DeviceTakeCapture(d);
  }

  uint32_t opened = 1;
  uint32_t memOpened = 1;
};

// A request in a group with a priority, for a voice of 1000 bytes of 8-bit mono sound.
inline DoVoiceSpec Request(const char* group, uint32_t priority) {
  DoVoiceSpec s{};
  std::strncpy(s.group, group, sizeof s.group - 1);
  s.priority = priority;
  s.instanceLimit = 32;
  return s;
}

inline NamePair Name(const char* file, const char* record = "") {
  NamePair n{};
  std::strncpy(n.file, file, sizeof n.file - 1);
  std::strncpy(n.record, record, sizeof n.record - 1);
  return n;
}

}  // namespace qavmix
