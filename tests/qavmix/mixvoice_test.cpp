// Mixer voices on each of the three mixers: setters and their ranges, the ring of a voice
// (room, fill, pad), status, the type-specific exports, and what reaches the output.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "qavlen/mixer/frame_link.h"

#include "qavlen/mixer/mixstate.h"
#include "session.h"

namespace {

using qavmix::Output;
using qavmix::Pcm;
using qavmix::Session;

class EachMixer : public ::testing::TestWithParam<uint32_t> {};

TEST(MixVoice, RefusedWhileClosed) {
  EXPECT_EQ(QAVLEN_SetMIXVoiceVolume(0, 0), 700u);
  EXPECT_EQ(QAVLEN_CloseMIXServices(), 700u);
  uint16_t status = 9;
  EXPECT_EQ(QAVLEN_GetMIXVoiceStatus(0, &status), 700u);
  void* p = nullptr;
  EXPECT_EQ(QAVLEN_MIXGetLPDSound(&p), 700u);
}

TEST_P(EachMixer, SetterRanges) {
  Session s(Output{GetParam()});
  const WaveFormat f = Pcm(1, 22050, 8);
  ASSERT_EQ(QAVLEN_OpenMIXVoice(3, 0x100E0, &f, 1000), 0u);
  struct Case {
    uint32_t (*call)(uint16_t voice);
    uint32_t expected;
  };
  const Case cases[] = {
      {[](uint16_t v) { return QAVLEN_SetMIXVoiceVolume(v, 1); }, 709},
      {[](uint16_t v) { return QAVLEN_SetMIXVoiceVolume(v, -10001); }, 709},
      {[](uint16_t v) { return QAVLEN_SetMIXVoiceVolume(v, -10000); }, 0},
      {[](uint16_t v) { return QAVLEN_SetMIXVoicePan(v, 10001); }, 711},
      {[](uint16_t v) { return QAVLEN_SetMIXVoicePan(v, -10000); }, 0},
      {[](uint16_t v) { return QAVLEN_SetMIXVoiceFreq(v, 100001); }, 710},
      {[](uint16_t v) { return QAVLEN_SetMIXVoiceFreq(v, 100000); }, 0},
      {[](uint16_t v) { return QAVLEN_SetMIXVoiceFreq(v, 0); }, 0},
      {[](uint16_t) { return QAVLEN_SetMIXVoiceVolume(16, 0); }, 708},
      {[](uint16_t) { return QAVLEN_SetMIXVoicePan(31, 0); }, 708},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(3), c.expected);
  int32_t volume = 1, pan = 1;
  uint32_t hz = 1;
  EXPECT_EQ(QAVLEN_GetMIXVoiceVolume(3, &volume), 0u);
  EXPECT_EQ(QAVLEN_GetMIXVoicePan(3, &pan), 0u);
  EXPECT_EQ(QAVLEN_GetMIXVoiceFreq(3, &hz), 0u);
  EXPECT_EQ(volume, -10000);
  EXPECT_EQ(pan, -10000);
  EXPECT_EQ(hz, 0u);
  // A refused setting leaves the stored one.
  EXPECT_EQ(QAVLEN_SetMIXVoiceVolume(3, 5), 709u);
  EXPECT_EQ(QAVLEN_GetMIXVoiceVolume(3, &volume), 0u);
  EXPECT_EQ(volume, -10000);
}

TEST_P(EachMixer, RoomFillAndPad) {
  Session s(Output{GetParam()});
  const WaveFormat f8 = Pcm(1, 22050, 8), f16 = Pcm(1, 22050, 16);
  ASSERT_EQ(QAVLEN_OpenMIXVoice(0, 0x100E0, &f8, 8192), 0u);
  uint32_t size = 0, room = 0, written = 0;
  EXPECT_EQ(QAVLEN_GetMIXBufRoom(0, &size, &room), 0u);
  EXPECT_EQ(size, 8192u);
  EXPECT_EQ(room, 8192u);
  std::vector<uint8_t> data(8192, 0x40);
  EXPECT_EQ(QAVLEN_FillMIXBuffer(0, data.data(), 3000, &written), 0u);
  EXPECT_EQ(written, 3000u);
  EXPECT_EQ(QAVLEN_GetMIXBufRoom(0, &size, &room), 0u);
  EXPECT_EQ(room, 5192u);
  EXPECT_EQ(QAVLEN_PadMIXBuffer(0, 5192, &written), 0u);
  EXPECT_EQ(written, 5192u);
  EXPECT_EQ(QAVLEN_GetMIXBufRoom(0, &size, &room), 0u);
  EXPECT_EQ(room, 0u);
  // A full ring takes nothing more: the unplayed bytes are kept.
  EXPECT_EQ(QAVLEN_FillMIXBuffer(0, data.data(), 100, &written), 0u);
  EXPECT_EQ(written, 0u);
  // The pad is silence of the voice's depth.
  if (GetParam() != 1) {
    const MixVoiceRecord& v = Mixer().voices[0];
    EXPECT_EQ(v.bufferAddress[2999], 0x40);
    EXPECT_EQ(v.bufferAddress[3000], 0x80);
    EXPECT_EQ(v.padded, 5192u);
    EXPECT_EQ(v.filled, 3000u);
  }
  ASSERT_EQ(QAVLEN_OpenMIXVoice(1, 0x100E0, &f16, 64), 0u);
  EXPECT_EQ(QAVLEN_PadMIXBuffer(1, 64, &written), 0u);
  if (GetParam() != 1)
    for (int i = 0; i < 64; ++i) EXPECT_EQ(Mixer().voices[1].bufferAddress[i], 0);
  // Reset empties the ring.
  EXPECT_EQ(QAVLEN_ResetMIXVoice(0), 0u);
  EXPECT_EQ(QAVLEN_GetMIXBufRoom(0, &size, &room), 0u);
  EXPECT_EQ(room, 8192u);
  // A voice that is not open has no room and takes no callback.
  EXPECT_EQ(QAVLEN_GetMIXBufRoom(5, &size, &room), 604u);
  EXPECT_EQ(QAVLEN_SetMIXCallback(5, nullptr, 0), 604u);
}

TEST_P(EachMixer, StatusStartStopClose) {
  Session s(Output{GetParam()});
  const WaveFormat f = Pcm(2, 22050, 16);
  uint16_t status = 9;
  EXPECT_EQ(QAVLEN_GetMIXVoiceStatus(2, &status), 0u);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(QAVLEN_StartMIXVoice(2, 0), 707u);
  ASSERT_EQ(QAVLEN_OpenMIXVoice(2, 0x100E0, &f, 4000), 0u);
  EXPECT_EQ(QAVLEN_GetMIXVoiceStatus(2, &status), 0u);
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(QAVLEN_StopMIXVoice(2), 706u);
  EXPECT_EQ(QAVLEN_StartMIXVoice(2, 1), 0u);
  EXPECT_EQ(QAVLEN_GetMIXVoiceStatus(2, &status), 0u);
  EXPECT_EQ(status, 3u);
  EXPECT_EQ(QAVLEN_StopMIXVoice(2), 0u);
  EXPECT_EQ(QAVLEN_StartMIXVoice(2, 0), 0u);
  EXPECT_EQ(QAVLEN_GetMIXVoiceStatus(2, &status), 0u);
  EXPECT_EQ(status, 2u);
  // A voice that plays once stops by itself at the end of its buffer: 1000 frames.
  s.Play(1500);
  EXPECT_EQ(QAVLEN_GetMIXVoiceStatus(2, &status), 0u);
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(QAVLEN_CloseMIXVoice(2), 0u);
  EXPECT_EQ(QAVLEN_CloseMIXVoice(2), 707u);
  EXPECT_EQ(QAVLEN_GetMIXVoiceStatus(2, &status), 0u);
  EXPECT_EQ(status, 0u);
  // Formats the voices cannot play are refused.
  const WaveFormat noRate = Pcm(1, 0, 8), four = Pcm(4, 22050, 16);
  EXPECT_EQ(QAVLEN_OpenMIXVoice(4, 0x100E0, &noRate, 100), 712u);
  EXPECT_EQ(QAVLEN_OpenMIXVoice(4, 0x100E0, &four, 100), 712u);
  EXPECT_EQ(QAVLEN_OpenMIXVoice(4, 0x100E0, &f, 3), 101u);
}

TEST_P(EachMixer, TypeSpecificExports) {
  Session s(Output{GetParam()});
  MixInfo info;
  std::memset(&info, 0xAB, sizeof info);
  EXPECT_EQ(QAVLEN_GetMIXInfo(&info), 0u);
  if (GetParam() == 1) {
    EXPECT_NE(info.words[2], 0xABABABABu);
  } else {
    EXPECT_EQ(info.words[2], 0xABABABABu);
  }
  void* p = nullptr;
  EXPECT_EQ(QAVLEN_MIXGetLPDSPrimary(&p), GetParam() == 2 ? 0u : 725u);
  EXPECT_EQ(QAVLEN_MIXGetLPDSound(&p), GetParam() == 0 ? 725u : 0u);
  EXPECT_EQ(QAVLEN_MIXGetLPDS3DListener(&p), GetParam() == 1 ? 0u : 725u);
  const WaveFormat f = Pcm(1, 22050, 16);
  EXPECT_EQ(QAVLEN_GetLPDSSecondary(0, &p), GetParam() == 1 ? 707u : 725u);
  ASSERT_EQ(QAVLEN_OpenMIXVoice(0, 0x100E0, &f, 100), 0u);
  EXPECT_EQ(QAVLEN_GetLPDSSecondary(0, &p), GetParam() == 1 ? 0u : 725u);
  EXPECT_EQ(QAVLEN_OpenMIXServices(nullptr), 701u);
}

INSTANTIATE_TEST_SUITE_P(Types, EachMixer, ::testing::Values(0u, 1u, 2u));

TEST(MixVoice, SoftwareGainsAndSteps) {
  Session s(Output{2, 2, 22050, 16});
  const WaveFormat f = Pcm(1, 22050, 16);
  ASSERT_EQ(QAVLEN_OpenMIXVoice(0, 0x100E0, &f, 100), 0u);
  const MixVoiceRecord& v = Mixer().voices[0];
  EXPECT_EQ(QAVLEN_SetMIXVoiceVolume(0, -5000), 0u);
  EXPECT_EQ(v.gainLeft, 32768u);
  EXPECT_EQ(v.gainRight, 32768u);
  EXPECT_EQ(QAVLEN_SetMIXVoiceVolume(0, 0), 0u);
  EXPECT_EQ(QAVLEN_SetMIXVoicePan(0, 5000), 0u);
  EXPECT_EQ(v.gainLeft, 32768u);
  EXPECT_EQ(v.gainRight, 65536u);
  EXPECT_EQ(QAVLEN_SetMIXVoiceFreq(0, 44100), 0u);
  EXPECT_EQ(v.step, 131072u);
  EXPECT_EQ(QAVLEN_SetMIXVoiceFreq(0, 100000), 0u);
  EXPECT_EQ(v.step, 297215u);
}

// The output formats that no mixer can make are refused at the open.
TEST(MixVoice, UnplayableOutputRefused) {
  QAVLEN_SetPref(301, 0);
  EXPECT_EQ(QAVLEN_OpenMIXServices(nullptr), 712u);
  QAVLEN_SetPref(301, 2);
  QAVLEN_SetPref(302, 0);
  EXPECT_EQ(QAVLEN_OpenMIXServices(nullptr), 712u);
  QAVLEN_SetPref(302, 22050);
}

std::vector<uint8_t> Ramp8(uint32_t frames) {
  std::vector<uint8_t> r(frames);
  for (uint32_t i = 0; i < frames; ++i) r[i] = static_cast<uint8_t>(i * 7 + 3);
  return r;
}

// The software mixer writing the primary buffer: a looping 8-bit mono wave at the output's
// rate comes out of the null sink as the mixing core makes it, sample by sample.
TEST(MixVoice, SoftwareMixReachesTheOutputSampleBySample) {
  Session s(Output{2, 2, 22050, 16});
  const std::vector<uint8_t> wave = Ramp8(1000);
  const WaveFormat f = Pcm(1, 22050, 8);
  ASSERT_EQ(QAVLEN_OpenMIXVoice(0, 0x100E0, &f, 1000), 0u);
  uint32_t written = 0;
  ASSERT_EQ(QAVLEN_FillMIXBuffer(0, wave.data(), 1000, &written), 0u);
  ASSERT_EQ(QAVLEN_StartMIXVoice(0, 1), 0u);
  const std::vector<uint8_t> out = s.Play(3000);
  ASSERT_EQ(out.size(), 3000u * 4);
  auto sample = [&](uint32_t frame, int side) {
    return static_cast<int16_t>(out[4 * frame + 2 * side] | out[4 * frame + 2 * side + 1] << 8);
  };
  // The output plays silence until the mixer's first tick has delivered (one timer period).
  uint32_t start = 0;
  while (start < 3000 && sample(start, 0) == 0) ++start;
  EXPECT_LE(start, 221u);
  for (uint32_t i = 0; start + i < 3000; ++i) {
    const auto expected = static_cast<int16_t>((wave[i % 1000] - 128) * 256);
    ASSERT_EQ(sample(start + i, 0), expected) << i;
    ASSERT_EQ(sample(start + i, 1), expected) << i;
  }
}

// The sound output's own buffers (type 1, the game's): a 16-bit wave at full level and centre
// comes out as it went in.
TEST(MixVoice, BufferMixReachesTheOutput) {
  Session s(Output{1, 2, 22050, 16});
  std::vector<uint8_t> wave(2000);
  for (size_t i = 0; i < wave.size(); i += 2) {
    const auto x = static_cast<int16_t>(static_cast<int>(i) * 13 - 9000);
    wave[i] = static_cast<uint8_t>(x);
    wave[i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8);
  }
  const WaveFormat f = Pcm(1, 22050, 16);
  ASSERT_EQ(QAVLEN_OpenMIXVoice(0, 0x100E0, &f, 2000), 0u);
  uint32_t written = 0;
  ASSERT_EQ(QAVLEN_FillMIXBuffer(0, wave.data(), 2000, &written), 0u);
  ASSERT_EQ(QAVLEN_StartMIXVoice(0, 0), 0u);
  const std::vector<uint8_t> out = s.Play(1200);
  ASSERT_EQ(out.size(), 1200u * 4);
  for (uint32_t i = 0; i < 1200; ++i) {
    const auto left = static_cast<int16_t>(out[4 * i] | out[4 * i + 1] << 8);
    const int16_t expected = i < 1000 ? static_cast<int16_t>(wave[2 * i] | wave[2 * i + 1] << 8) : 0;
    ASSERT_NEAR(left, expected, 1) << i;
  }
  uint16_t status = 0;
  EXPECT_EQ(QAVLEN_GetMIXVoiceStatus(0, &status), 0u);
  EXPECT_EQ(status, 1u);
}

// The real sound device path (SDL's dummy driver where there is no card), for the buffer mixer
// and the software mixer: a short voice plays out in real time.
TEST(MixVoice, RealDevicePlaysInRealTime) {
  ASSERT_EQ(QAVLEN_OpenMEMServices(), 0u);  // the software mixer's ring is a memory buffer
  for (uint32_t type : {1u, 2u}) {
    audio::DeviceDesc desc;
    desc.sink = audio::Sink::Card;
    desc.clock = audio::Clock::RealTime;
    MixSetOutputDevice(desc);
    QAVLEN_SetPref(300, type);
    QAVLEN_SetPref(303, 16);
    ASSERT_EQ(QAVLEN_OpenMIXServices(nullptr), 0u) << type;
    const WaveFormat f = Pcm(1, 22050, 16);
    std::vector<uint8_t> wave(2205 * 2, 0x10);  // 100 ms
    uint32_t written = 0;
    ASSERT_EQ(QAVLEN_OpenMIXVoice(0, 0x100E0, &f, static_cast<uint32_t>(wave.size())), 0u);
    ASSERT_EQ(QAVLEN_FillMIXBuffer(0, wave.data(), static_cast<uint32_t>(wave.size()), &written), 0u);
    ASSERT_EQ(QAVLEN_StartMIXVoice(0, 0), 0u);
    uint16_t status = 2;
    for (int i = 0; i < 300 && status == 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_EQ(QAVLEN_GetMIXVoiceStatus(0, &status), 0u);
    }
    EXPECT_EQ(status, 1u) << type;
    EXPECT_EQ(QAVLEN_CloseMIXServices(), 0u);
    QAVLEN_SetPref(300, 1);
    QAVLEN_SetPref(303, 8);
  }
  MixSetOutputDevice(audio::DeviceDesc{});
  QAVLEN_CloseMEMServices();
}

// The card's callback mixes looping voices while the service closes on another thread (as when
// the program ends on a signal in the middle of play): the close stops the callback before it
// frees the voices' buffers and the device that the callback reads, each of several times.
TEST(MixVoice, ClosingWhileTheCardMixesStopsItsCallbackFirst) {
  ASSERT_EQ(QAVLEN_OpenMEMServices(), 0u);
  struct Restore {
    ~Restore() {
      QAVLEN_SetPref(300, 1);
      QAVLEN_SetPref(303, 8);
      MixSetOutputDevice(audio::DeviceDesc{});
      QAVLEN_CloseMEMServices();
    }
  } restore;
  audio::DeviceDesc desc;
  desc.sink = audio::Sink::Card;
  desc.clock = audio::Clock::RealTime;
  desc.periodFrames = 64;  // short pulls: the callback is in the mix most of the time
  MixSetOutputDevice(desc);
  QAVLEN_SetPref(303, 16);
  for (uint32_t type : {1u, 2u})
    for (int round = 0; round < 4; ++round) {
      QAVLEN_SetPref(300, type);
      const QAVLEN_Result opened = QAVLEN_OpenMIXServices(nullptr);
      if (opened == 1 || opened == 2) GTEST_SKIP() << "no SDL audio driver here";
      ASSERT_EQ(opened, 0u) << type;
      const WaveFormat f = Pcm(2, 22050, 16);
      std::vector<uint8_t> wave(441 * 4);
      for (size_t i = 0; i < wave.size(); ++i) wave[i] = static_cast<uint8_t>(i * 37);
      for (uint16_t v = 0; v < 8; ++v) {
        uint32_t written = 0;
        ASSERT_EQ(QAVLEN_OpenMIXVoice(v, 0x100E0, &f, static_cast<uint32_t>(wave.size())), 0u);
        ASSERT_EQ(QAVLEN_FillMIXBuffer(v, wave.data(), static_cast<uint32_t>(wave.size()), &written), 0u);
        ASSERT_EQ(QAVLEN_StartMIXVoice(v, 1), 0u);
      }
      audio::Device* device = MixOutputDevice();
      ASSERT_NE(device, nullptr);
      const uint64_t start = audio::DeviceFramesPlayed(device);
      for (int i = 0; i < 500 && audio::DeviceFramesPlayed(device) < start + 1024; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      EXPECT_GE(audio::DeviceFramesPlayed(device), start + 1024) << "the card did not pull";
      std::thread closer([] { EXPECT_EQ(QAVLEN_CloseMIXServices(), 0u); });
      closer.join();
    }
}

}  // namespace

namespace {

// Frames of 16-bit stereo output that are not silence.
uint32_t SoundingFrames(const std::vector<uint8_t>& out) {
  uint32_t n = 0;
  for (size_t i = 0; i + 4 <= out.size(); i += 4)
    if (out[i] | out[i + 1] | out[i + 2] | out[i + 3]) ++n;
  return n;
}

}  // namespace

// The software mixer starved for 150 ms (its ticks find the MIX mutex held by another thread,
// as on a loaded machine) while the device goes on round its 100 ms primary buffer: a 20 ms
// sound played before is heard once, not again a lap later, and a sound started afterwards
// plays in full.
TEST(MixVoice, StarvedMixerDoesNotReplayALap) {
  Session s(Output{2, 2, 22050, 16});
  const std::vector<uint8_t> burst(441, 0xC0);  // 20 ms of a steady level
  const WaveFormat f = Pcm(1, 22050, 8);
  uint32_t written = 0;
  ASSERT_EQ(QAVLEN_OpenMIXVoice(0, 0x100E0, &f, 441), 0u);
  ASSERT_EQ(QAVLEN_FillMIXBuffer(0, burst.data(), 441, &written), 0u);
  ASSERT_EQ(QAVLEN_StartMIXVoice(0, 0), 0u);
  std::vector<uint8_t> out = s.Play(882);  // 40 ms: the burst is played and delivered past

  std::promise<void> taken, done;
  std::thread starve([&] {
    qav::Held mix(qav::Mutex::Mix);
    taken.set_value();
    done.get_future().wait();
  });
  taken.get_future().wait();
  std::vector<uint8_t> starved = s.Play(3307);  // 150 ms without a tick's work
  done.set_value();
  starve.join();
  out.insert(out.end(), starved.begin(), starved.end());
  std::vector<uint8_t> after = s.Play(2205);
  out.insert(out.end(), after.begin(), after.end());
  EXPECT_EQ(SoundingFrames(out), 441u);
  EXPECT_EQ(SoundingFrames(starved), 0u);

  // Delivery goes on from the device's cursor after the lap.
  ASSERT_EQ(QAVLEN_OpenMIXVoice(1, 0x100E0, &f, 441), 0u);
  ASSERT_EQ(QAVLEN_FillMIXBuffer(1, burst.data(), 441, &written), 0u);
  ASSERT_EQ(QAVLEN_StartMIXVoice(1, 0), 0u);
  EXPECT_EQ(SoundingFrames(s.Play(2205)), 441u);
}
