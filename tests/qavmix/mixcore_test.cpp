// The mixing core: gains and steps, the mean of the playing voices, interpolation across a
// loop's wrap, voices that stop inside a mix, and 8- and 16-bit output.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "qavlen/mixer/mixcore.h"

namespace {

struct GainCase {
  int32_t volume, pan;
  uint32_t left, right;
};

TEST(MixCore, GainTable) {
  const GainCase cases[] = {
      {-5000, 0, 32768, 32768}, {0, 5000, 32768, 65536},  {0, -10000, 65536, 0},
      {0, 0, 65536, 65536},     {-10000, 0, 0, 0},        {0, 10000, 0, 65536},
      {-5000, -5000, 32768, 16384},
  };
  for (const GainCase& c : cases) {
    uint32_t l = 1, r = 1;
    MixComputeGains(c.volume, c.pan, &l, &r);
    EXPECT_EQ(l, c.left) << c.volume << "/" << c.pan;
    EXPECT_EQ(r, c.right) << c.volume << "/" << c.pan;
  }
}

TEST(MixCore, StepTable) {
  EXPECT_EQ(MixComputeStep(44100, 22050, 22050), 131072u);
  EXPECT_EQ(MixComputeStep(100000, 22050, 22050), 297215u);
  EXPECT_EQ(MixComputeStep(0, 22050, 22050), 65536u);
  // The output's rate counts: a 22050 Hz voice in a 44100 Hz output reads half a frame a frame.
  EXPECT_EQ(MixComputeStep(0, 22050, 44100), 32768u);
  EXPECT_EQ(MixComputeStep(11025, 22050, 44100), 16384u);
}

// A voice over a buffer of its own.
struct TestVoice {
  std::vector<uint8_t> bytes;
  void Set(MixVoiceRecord& v, uint16_t bits, uint16_t channels, uint32_t step, bool loop) {
    v.format = WaveFormat{1, channels, 22050, 0, static_cast<uint16_t>(bits / 8 * channels), bits, 0};
    v.bufferAddress = bytes.data();
    v.bufferBytes = static_cast<uint32_t>(bytes.size());
    v.step = step;
    v.fraction = 0;
    v.readPos = 0;
    v.gainLeft = v.gainRight = 65536;
    v.state.store(kMixOpen | kMixPlaying | (loop ? kMixLooping : 0));
  }
};

std::vector<uint8_t> Pcm16(std::initializer_list<int16_t> s) {
  std::vector<uint8_t> out;
  for (int16_t x : s) {
    out.push_back(static_cast<uint8_t>(x));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8));
  }
  return out;
}

std::vector<int16_t> Mix16(MixVoiceRecord* voices, unsigned count, uint16_t channels, uint32_t frames) {
  MixOutput out{channels, 16, 22050};
  std::vector<uint8_t> bytes(frames * MixOutputFrameBytes(out));
  MixVoicesIntoBuffer(voices, count, out, bytes.data(), static_cast<uint32_t>(bytes.size()));
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), bytes.size());
  return s;
}

TEST(MixCore, MeanOfPlayingVoices) {
  MixVoiceRecord v[3];
  TestVoice a{Pcm16({32767, 32767, 32767, 32767})}, b{Pcm16({32767, 32767, 32767, 32767})},
      silent{Pcm16({0, 0, 0, 0})};
  a.Set(v[0], 16, 1, 65536, true);
  b.Set(v[1], 16, 1, 65536, true);
  // Two full-scale voices give full scale, not twice it.
  std::vector<int16_t> both = Mix16(v, 2, 2, 4);
  for (int16_t s : both) EXPECT_EQ(s, 32767);
  // A voice and a silent one give half of it.
  silent.Set(v[1], 16, 1, 65536, true);
  std::vector<int16_t> half = Mix16(v, 2, 2, 4);
  for (int16_t s : half) EXPECT_EQ(s, 16383);
  // A voice of another depth counts in the mean but adds nothing.
  TestVoice odd{std::vector<uint8_t>(12, 0x7F)};
  odd.Set(v[1], 12, 1, 65536, true);
  EXPECT_EQ(Mix16(v, 2, 2, 1)[0], 16383);
  // Stopped voices do not count; nothing playing gives silence.
  v[1].state.store(kMixOpen);
  EXPECT_EQ(Mix16(v, 2, 2, 1)[0], 32767);
  v[0].state.store(kMixOpen);
  EXPECT_EQ(Mix16(v, 2, 2, 1)[0], 0);
}

TEST(MixCore, EightBitSourceIntoEachOutput) {
  MixVoiceRecord v[1];
  TestVoice a{std::vector<uint8_t>(8, 0xFF)};
  a.Set(v[0], 8, 1, 65536, true);
  uint8_t out8[4];
  MixVoicesIntoBuffer(v, 1, MixOutput{2, 8, 22050}, out8, 4);
  EXPECT_EQ(out8[0], 0xFF);
  EXPECT_EQ(out8[1], 0xFF);
  EXPECT_EQ(Mix16(v, 1, 1, 1)[0], 32512);
  // 8-bit mono output of a stereo voice: the mean of its two sides.
  TestVoice st{{0xFF, 0x00, 0xFF, 0x00}};
  st.Set(v[0], 8, 2, 65536, true);
  uint8_t mono[2];
  MixVoicesIntoBuffer(v, 1, MixOutput{1, 8, 22050}, mono, 2);
  EXPECT_EQ(mono[0], 0x7F);  // ((32512 - 32768) >> 1) >> 8 = -1, + 128
  EXPECT_EQ(mono[1], 0x7F);
  // A tail shorter than a frame is silence.
  uint8_t odd[5];
  std::memset(odd, 0x11, sizeof odd);
  MixVoicesIntoBuffer(v, 1, MixOutput{2, 16, 22050}, odd, 5);
  EXPECT_EQ(odd[4], 0);
}

TEST(MixCore, GainsWithoutInterpolation) {
  MixVoiceRecord v[1];
  TestVoice a{Pcm16({1000, 2000, 3000})};
  a.Set(v[0], 16, 1, 65536, true);
  MixComputeGains(0, 5000, &v[0].gainLeft, &v[0].gainRight);
  std::vector<int16_t> s = Mix16(v, 1, 2, 3);
  EXPECT_EQ(s, (std::vector<int16_t>{500, 1000, 1000, 2000, 1500, 3000}));
}

TEST(MixCore, LoopsInterpolateAcrossTheWrap) {
  MixVoiceRecord v[1];
  TestVoice a{Pcm16({0, 1000, 2000, 3000})};
  a.Set(v[0], 16, 1, 32768, true);
  std::vector<int16_t> s = Mix16(v, 1, 1, 10);
  EXPECT_EQ(s, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 1500, 0, 500}));
  EXPECT_TRUE(v[0].state.load() & kMixPlaying);
  // Without the loop the last frame is held for the half step, and the voice then stops
  // inside the mix: the frames after it are silence.
  a.Set(v[0], 16, 1, 32768, false);
  s = Mix16(v, 1, 1, 10);
  EXPECT_EQ(s, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3000, 0, 0}));
  EXPECT_FALSE(v[0].state.load() & kMixPlaying);
  EXPECT_EQ(v[0].readPos, 0u);
}

TEST(MixCore, AVoiceThatStopsLeavesTheMeanToTheOthers) {
  MixVoiceRecord v[2];
  TestVoice shortOne{Pcm16({8000, 8000})}, longOne{Pcm16({4000, 4000, 4000, 4000, 4000, 4000})};
  shortOne.Set(v[0], 16, 1, 65536, false);
  longOne.Set(v[1], 16, 1, 65536, true);
  std::vector<int16_t> s = Mix16(v, 2, 1, 4);
  EXPECT_EQ(s, (std::vector<int16_t>{6000, 6000, 4000, 4000}));
}

TEST(MixCore, StereoVoiceAndFastSteps) {
  MixVoiceRecord v[1];
  TestVoice a{Pcm16({100, -100, 200, -200, 300, -300})};
  a.Set(v[0], 16, 2, 131072, true);
  std::vector<int16_t> s = Mix16(v, 1, 2, 3);
  EXPECT_EQ(s, (std::vector<int16_t>{100, -100, 300, -300, 200, -200}));
  // A step longer than the whole buffer keeps the read inside it.
  a.Set(v[0], 16, 2, 10 * 65536 + 1, true);
  s = Mix16(v, 1, 2, 64);
  EXPECT_LT(v[0].readPos, v[0].bufferBytes);
}

TEST(MixCore, FullScaleNegativeInterpolationStaysNegative) {
  MixVoiceRecord v[1];
  TestVoice a{Pcm16({-32768, -32768})};
  a.Set(v[0], 16, 1, 1, true);
  v[0].fraction = 1;
  EXPECT_EQ(Mix16(v, 1, 1, 1)[0], -32768);
}

}  // namespace
