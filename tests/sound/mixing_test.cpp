// What the ear meets in the game's mix, on the null sink at 16 bits: the looping effects run
// over their seams without a step larger than their own, and effects that sum past full scale
// (engines, guns and explosions at full volume) are held at full scale, never wrapped or
// flattened.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "sound/sound_fixture.h"

namespace soundtest {
namespace {

class MixingTest : public SoundTest {
 protected:
  void SetUp() override {
    QAVLEN_SetPref(303, 16);
    SoundTest::SetUp();
  }
  void TearDown() override {
    SoundTest::TearDown();
    QAVLEN_SetPref(303, 8);
  }
  // The left channel of `frames` output frames, the service passing every 10 ms.
  std::vector<int> Capture(uint32_t frames) {
    std::vector<int> left;
    while (left.size() < frames) {
      libraryMs_ += 10;
      TmSetManualClock(true, libraryMs_);
      audio::Device* d = MixOutputDevice();
      if (!d) break;
      audio::DeviceAdvance(d, 221);
      const std::vector<uint8_t> bytes = audio::DeviceTakeCapture(d);
      for (size_t i = 0; i + 3 < bytes.size(); i += 4) left.push_back(int16_t(bytes[i] | bytes[i + 1] << 8));
      TmServicePass();
    }
    return left;
  }
};

// The largest step between two frames inside a wave (its own seam, from the last frame back to
// the first, left out), on the 16-bit scale of its left channel.
int LargestStepInside(audio::Buffer* b, const audio::Format& f, uint32_t bytes) {
  void *p1 = nullptr, *p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  if (audio::BufferLock(b, 0, bytes, &p1, &n1, &p2, &n2) != audio::kOk) return -1;
  const auto* at = static_cast<const uint8_t*>(p1);
  int largest = 0, previous = 0;
  for (uint32_t i = 0; i + f.blockAlign <= n1; i += f.blockAlign) {
    const int v = f.bits == 16 ? int16_t(at[i] | at[i + 1] << 8) : (int(at[i]) - 128) * 256;
    if (i > 0) largest = std::max(largest, std::abs(v - previous));
    previous = v;
  }
  audio::BufferUnlock(b, p1, n1, p2, n2);
  return largest;
}

TEST_F(MixingTest, LoopingEffectsCrossTheirSeamsWithoutAStep) {
  auto own = Make<Aircraft>(kClassAircraft, 0x1000);
  own->engineCount = 1;
  PlayerAircraft = own.get();
  ViewMain.mode = 2;  // the cockpit: the player's own sounds at full volume
  ASSERT_EQ(audio::DevicePrimaryFormat(MixOutputDevice()).bits, 16);
  int checked = 0;
  for (int id = 0; id < kSfxCount; ++id) {
    const SoundEffect& row = SfxEffects[id];
    if (row.interval != -1 || !row.wave) continue;
    SCOPED_TRACE(row.name);
    if (SfxPlayEffect(id, own.get(), 1) != 1) continue;
    SfxVoiceSlot* slot = SlotOf(uint32_t(id), own.get());
    ASSERT_NE(slot, nullptr);
    void* secondary = nullptr;
    ASSERT_EQ(QAVLEN_GetLPDSSecondary(slot->voice, &secondary), 0u);
    auto* b = static_cast<audio::Buffer*>(secondary);
    audio::Format f;
    audio::BufferCaps caps;
    uint32_t hz = 0;
    ASSERT_EQ(audio::BufferGetFormat(b, &f), audio::kOk);
    ASSERT_EQ(audio::BufferGetCaps(b, &caps), audio::kOk);
    ASSERT_EQ(audio::BufferGetFrequency(b, &hz), audio::kOk);
    const int inside = LargestStepInside(b, f, caps.bytes);
    // Three laps of the wave at the output's rate: the steps between frames are the wave's own,
    // scaled by the rate (the mix interpolates between frames), wherever the seams fall.
    const auto lap = uint32_t(uint64_t(caps.bytes / f.blockAlign) * 22050 / hz);
    const std::vector<int> out = Capture(3 * lap + 2);
    int largest = 0;
    for (size_t i = 1; i < out.size(); ++i) largest = std::max(largest, std::abs(out[i] - out[i - 1]));
    const double scale = std::min(1.0, hz / 22050.0);
    std::fprintf(stderr, "%s (%s): largest step %d in the output, %d inside the wave (x %.2f)\n", row.name, row.wave,
                 largest, inside, scale);
    EXPECT_LE(largest, inside * scale + 64);
    ++checked;
    SfxStopAll();
    Capture(221);
  }
  EXPECT_GE(checked, 8);
}

TEST_F(MixingTest, EnginesGunsAndExplosionsAtFullVolumeAreHeldAtFullScale) {
  auto own = Make<Aircraft>(kClassAircraft, 0x1000);
  own->engineCount = 1;
  PlayerAircraft = own.get();
  ViewMain.mode = 2;
  for (int id : {kSfxFire, kSfxWind, kSfxGuns, kSfxCannon, kSfxEngineTest, kSfxRoadRumble})
    EXPECT_EQ(SfxPlayEffect(id, own.get(), 1), 1) << id;
  for (int id : {kSfxExplosionLg, kSfxExplosionMed, kSfxExplosionSm, kSfxMidairCrash, kSfxCrash1, kSfxExplosionFlak,
                 kSfxHitCannon})
    EXPECT_EQ(SfxPlayEffect(id, nullptr, 0), 1) << id;
  const std::vector<int> out = Capture(22050);
  int peak = 0, wraps = 0, longestAtRail = 0, run = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    peak = std::max(peak, std::abs(out[i]));
    run = std::abs(out[i]) >= 32767 ? run + 1 : 0;
    longestAtRail = std::max(longestAtRail, run);
    // A sum that wrapped steps from one rail to the other between two frames.
    if (i > 0 && std::abs(out[i]) >= 30000 && std::abs(out[i - 1]) >= 30000 && (out[i] < 0) != (out[i - 1] < 0)) ++wraps;
  }
  std::fprintf(stderr, "peak %d, frames wrapped %d, longest run at full scale %d\n", peak, wraps, longestAtRail);
  EXPECT_GT(peak, 16384);  // loud: the sum passes full scale
  EXPECT_EQ(wraps, 0);
  EXPECT_LE(longestAtRail, 2);  // no flat tops
}

}  // namespace
}  // namespace soundtest
