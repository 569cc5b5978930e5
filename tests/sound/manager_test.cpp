// The effect manager: admission, limits, stealing, ownerless voices, owners going away and
// voices ending on the library's service thread.
#include <atomic>
#include <limits>
#include <thread>

#include "sound/sound_fixture.h"

namespace soundtest {
namespace {

TEST_F(SoundTest, ALimitOfOneRefusesOrStealsByTheRowsStealTime) {
  auto tank = Make<GroundVehicle>(kClassVehicle, 0x3001);
  // HIT_VEHICLE: one in all, stolen after 500 ms; CTRL_SLIDER: one in all, never stolen.
  EXPECT_EQ(SfxPlayEffect(56, tank.get(), 0), 1);
  EXPECT_EQ(SfxPlayEffect(11, tank.get(), 0), 1);
  EXPECT_EQ(SfxPlayEffect(56, tank.get(), 0), 0);  // too young to steal
  AdvanceMs(600);
  EXPECT_EQ(SfxPlayEffect(56, tank.get(), 0), 1);
  EXPECT_EQ(SfxPlayEffect(11, tank.get(), 0), 0);
  EXPECT_EQ(SfxCountVoices(56, tank.get(), false), 1);
  EXPECT_EQ(SfxCountVoices(11, tank.get(), false), 1);
  EXPECT_EQ(tank->soundVoices, 2u);
}

TEST_F(SoundTest, AGroupCountsItsVariantsTogether) {
  auto a = Make<Aircraft>(kClassAircraft, 0x1000);
  for (int i = 0; i < 3; i++) EXPECT_EQ(SfxPlayEffect(kSfxHitFlak, a.get(), 0), 1) << i;
  EXPECT_EQ(SfxCountVoices(kSfxHitFlak, a.get(), false), 3);  // recorded under the group
  EXPECT_EQ(SlotOf(kSfxHitFlak, a.get())->param, 58u);           // the first variant plays
  EXPECT_EQ(SfxPlayEffect(kSfxHitFlak, a.get(), 0), 0);
  AdvanceMs(500);
  EXPECT_EQ(SfxPlayEffect(kSfxHitFlak, a.get(), 0), 0);  // 500 ms is not more than 500 ms
  AdvanceMs(1);
  EXPECT_EQ(SfxPlayEffect(kSfxHitFlak, a.get(), 0), 1);
  EXPECT_EQ(SfxCountVoices(kSfxHitFlak, a.get(), false), 3);
}

TEST_F(SoundTest, BadRequestsAreRefused) {
  const float inf[3] = {0, std::numeric_limits<float>::infinity(), 0};
  const float nan[3] = {std::numeric_limits<float>::quiet_NaN(), 0, 0};
  for (int id : {-1, 143, 100000}) EXPECT_EQ(SfxPlayEffectAt(id, nullptr, 0), 0) << id;
  EXPECT_EQ(SfxPlayEffectAt(kSfxExplosionSm, inf, 0), 0);
  EXPECT_EQ(SfxPlayEffectAt(kSfxExplosionSm, nan, 0), 0);
  SfxStopEffect(-5, nullptr);
  SfxStopEffect(500, nullptr);
  EXPECT_EQ(SfxPlayEffect(0, nullptr, 0), 0);  // NONE has no wave
}

TEST_F(SoundTest, AVolumeOfZeroRefusesBeforeTheBehaviour) {
  SoundState.effectVolume = 0;
  auto a = Make<Aircraft>(kClassAircraft, 0x1000);
  EXPECT_EQ(SfxPlayEffect(kSfxHighGBreath, a.get(), 0), 0);
  EXPECT_EQ(SfxEffects[kSfxHighGBreath].lastStart, 0u);  // the group's behaviour never ran
  SoundState.effectVolume = 127;
  SoundState.engineVolume = 0;
  EXPECT_EQ(SfxCategoryVolume(kSfxEngineWeapon), 127);
  EXPECT_EQ(SfxCategoryVolume(kSfxEngineLoop), 0);
  EXPECT_EQ(SfxPlayEffect(kSfxEngineLoop, a.get(), 1), 0);
}

TEST_F(SoundTest, WithoutOwnerAnEffectPlaysOnceCentred) {
  ASSERT_EQ(SfxPlayEffect(kSfxKeypress, nullptr, 1), 1);
  SfxVoiceSlot* s = SlotOf(kSfxKeypress, nullptr);
  ASSERT_NE(s, nullptr);
  int32_t pan = 1, volume = 1;
  EXPECT_EQ(QAVLEN_GetMIXVoicePan(s->voice, &pan), 0u);
  EXPECT_EQ(QAVLEN_GetMIXVoiceVolume(s->voice, &volume), 0u);
  EXPECT_EQ(MIXPanToMIDIPan(pan), 64);
  EXPECT_EQ(volume, MIDIVolToMIXVol(127));
  PlayOn(600);  // the quarter-second wave ends: it was not a loop
  EXPECT_EQ(SfxCountVoices(kSfxKeypress, nullptr, false), 0);
}

TEST_F(SoundTest, AnOwnerGoingAwayStopsItsVoices) {
  auto a = Make<Aircraft>(kClassAircraft, 0x1000);
  ASSERT_EQ(SfxPlayEffect(kSfxFire, a.get(), 1), 1);
  ASSERT_EQ(SfxPlayEffect(kSfxMetalRip, a.get(), 0), 1);
  EXPECT_EQ(a->soundVoices, 2u);
  EXPECT_EQ(SfxPlayEffect(kSfxFire, a.get(), 1), 0);  // one fire per owner
  Entity* gone = a.get();
  a.reset();  // the destructor stops them
  for (int i = 0; i < SfxManager.slotCount; i++) EXPECT_FALSE(SfxManager.slots[i].inUse && SfxManager.slots[i].owner == gone);
  EXPECT_EQ(SfxCountVoices(kSfxFire, nullptr, true), 0);
}

TEST_F(SoundTest, ShortWavesFreeTheirSlots) {
  auto a = Make<Aircraft>(kClassAircraft, 0x1000);
  // CTRL_SWITCH, one frame: the library refuses to play it (a voice buffer holds the wave less
  // its last byte); the reserved slot is free again at once.
  EXPECT_EQ(SfxPlayEffect(10, a.get(), 0), 0);
  // CTRL_DIAL, 32 frames: it ends within the first service pass.
  ASSERT_EQ(SfxPlayEffect(9, a.get(), 0), 1);
  EXPECT_EQ(a->soundVoices, 1u);
  PlayOn(30);
  EXPECT_EQ(SfxCountVoices(9, a.get(), false), 0);
  EXPECT_EQ(a->soundVoices, 0u);
  for (int i = 0; i < SfxManager.slotCount; i++) EXPECT_FALSE(SfxManager.slots[i].inUse || SfxManager.slots[i].reserved) << i;
}

TEST_F(SoundTest, ShutdownEmptiesTheSlotsAndTheOwnersCounts) {
  auto a = Make<Aircraft>(kClassAircraft, 0x1000);
  ASSERT_EQ(SfxPlayEffect(kSfxFire, a.get(), 1), 1);
  SoundShutdown();
  EXPECT_EQ(a->soundVoices, 0u);
  a.reset();
}

TEST_F(SoundTest, VoicesEndingOnTheServiceThreadWhileTheGameWalksTheSlots) {
  auto a = Make<Aircraft>(kClassAircraft, 0x1000);
  std::atomic<bool> run{true};
  uint32_t ms = 2000;
  std::thread service([&] {
    while (run) {
      ms += 10;
      TmSetManualClock(true, ms);
      if (audio::Device* d = MixOutputDevice()) {
        audio::DeviceAdvance(d, 221);
        audio::DeviceTakeCapture(d);
      }
      TmServicePass();
    }
  });
  for (int i = 0; i < 300; i++) {
    SfxPlayEffect(9, a.get(), 0);           // ends at once
    SfxPlayEffect(kSfxKeypress, nullptr, 0);  // a quarter second
    SfxUpdateFrame();
    if (i % 50 == 0) SfxStopAll();
    AdvanceMs(20);
  }
  run = false;
  service.join();
  libraryMs_ = ms;  // the library's clock goes on from where the thread left it, never back
  // Every voice ends within a quarter second of output; its end may be seen by the library's own
  // service thread, so the test plays on until the slots are empty (a slot left in use for good
  // still fails).
  auto empty = [&] {
    SfxScopedLock lock(SoundState.effectsLock);
    for (int i = 0; i < SfxManager.slotCount; i++)
      if (SfxManager.slots[i].inUse) return false;
    return true;
  };
  PlayOn(600);
  EXPECT_TRUE(PlayOnUntil(empty));
  EXPECT_EQ(SfxCountVoices(9, a.get(), false), 0);
  EXPECT_EQ(SfxCountVoices(kSfxKeypress, nullptr, false), 0);
  EXPECT_EQ(a->soundVoices, 0u);
  for (int i = 0; i < SfxManager.slotCount; i++) EXPECT_FALSE(SfxManager.slots[i].inUse) << i;
}

}  // namespace
}  // namespace soundtest
