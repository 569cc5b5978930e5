// The rows' behaviours: group intervals, variants, ricochet, wind, engine loops and their waves.
#include <map>
#include <set>
#include <string>

#include "app/random.h"
#include "flight/flightrecords.h"
#include "sound/sound_fixture.h"

namespace soundtest {
namespace {

std::unique_ptr<Aircraft> Plane(SoundTest*, uint32_t subtype) {
  auto a = std::make_unique<Aircraft>();
  a->type = TypeOf(kClassAircraft, subtype);
  a->engineCount = 1;
  return a;
}

// The clock walk is 0, 1500 and 2100 ms after the first start. The request at 1500 ms is taken
// without a voice, and the one at 2100 ms plays, so the interval counts from the last start that
// played. Had the silent request restarted it, 600 ms more would not be enough.
TEST_F(SoundTest, AGroupInsideItsIntervalAnswersButPlaysNothing) {
  auto a = Plane(this, 0x1000);
  EXPECT_EQ(SfxPlayEffect(kSfxHighGBreath, a.get(), 0), 1);
  EXPECT_EQ(SfxCountVoices(kSfxHighGBreath, a.get(), false), 1);
  // Stopped here so that a later count of 1 can come only from a new voice, not from the first one
  // still sounding.
  SfxStopEffect(kSfxHighGBreath, a.get());
  AdvanceMs(1500);
  EXPECT_EQ(SfxPlayEffect(kSfxHighGBreath, a.get(), 0), 1);  // within 2 s: taken, not played
  EXPECT_EQ(SfxCountVoices(kSfxHighGBreath, a.get(), false), 0);
  AdvanceMs(600);
  EXPECT_EQ(SfxPlayEffect(kSfxHighGBreath, a.get(), 0), 1);
  EXPECT_EQ(SfxCountVoices(kSfxHighGBreath, a.get(), false), 1);
  // HUMAN_DIE plays its first variant; ANIMAL_DIE is only played by its own id.
  EXPECT_EQ(SfxPlayEffect(kSfxHumanDie, a.get(), 0), 1);
  // For an effect with a numbered wave, the slot's param holds the id of the variant that plays,
  // while the slot itself is found under the group's id.
  EXPECT_EQ(SlotOf(kSfxHumanDie, a.get())->param, 81u);
}

// A fixed seed makes the draws repeatable, so the weight checks can't fail by chance from run to
// run. Each of the 60 rounds stops both sounds again, which keeps a voice limit from refusing the
// next request under ASSERT_EQ.
TEST_F(SoundTest, SeededDrawsChooseStepVariantsAndRicochetsByWeight) {
  RandomSeed(1);
  std::map<uintptr_t, int> steps, ricochets;
  for (int i = 0; i < 60; i++) {
    ASSERT_EQ(SfxPlayEffect(kSfxHumanWalk, nullptr, 0), 1);
    SfxVoiceSlot* s = SlotOf(kSfxHumanWalk, nullptr);
    ASSERT_NE(s, nullptr);
    steps[s->param]++;
    SfxStopEffect(kSfxHumanWalk, nullptr);
    ASSERT_EQ(SfxPlayEffect(kSfxRicochet, nullptr, 0), 1);
    s = SlotOf(kSfxRicochet, nullptr);
    ASSERT_NE(s, nullptr);
    ricochets[s->param]++;
    SfxStopEffect(kSfxRicochet, nullptr);
  }
  EXPECT_EQ(steps.size(), 3u);
  for (auto& [id, n] : steps) EXPECT_TRUE(id >= 94 && id <= 96) << id;
  // count() is needed here: operator[] would insert key 50 and the range check at the end would
  // then fail. The sums below do insert any of 51 to 55 that are absent, but those keys lie inside
  // the range.
  EXPECT_EQ(ricochets.count(50), 0u);  // weight 0
  EXPECT_GT(ricochets[51] + ricochets[52], ricochets[53] + ricochets[54] + ricochets[55]);
  for (auto& [id, n] : ricochets) EXPECT_TRUE(id >= 51 && id <= 55) << id;
}

TEST_F(SoundTest, ARicochetSoundsAtHalfItsVolume) {
  ASSERT_EQ(SfxPlayEffect(kSfxRicochet, nullptr, 0), 1);
  SfxUpdateFrame();
  int32_t volume = 0;
  ASSERT_EQ(QAVLEN_GetMIXVoiceVolume(SlotOf(kSfxRicochet, nullptr)->voice, &volume), 0u);
  // 63 is the full MIDI volume of 127 halved in whole numbers, then converted to the mixer's scale
  // as the library reports it.
  EXPECT_EQ(volume, MIDIVolToMIXVol(63));
}

// With view mode 1 the outside wave changes at exactly 60 and again at exactly 75 percent damage:
// 59 still gives the first wave. Modes 2 and 11 choose the inside wave, while mode 7 sounds like
// mode 1.
TEST_F(SoundTest, LoopWavesFollowDamageViewAndEngines) {
  auto a = Plane(this, 0x1000);
  struct Case {
    float damage;
    int mode;
    float engineDamage;
    const char* wave;
  };
  const Case cases[] = {
      {59, 1, 0, "P51EIF.aif"},  {60, 1, 0, "P51ELD.aif"},  {75, 1, 0, "P51EHD.aif"},
      {0, 2, 0, "P51IIF.aif"},   {0, 11, 0, "P51IIF.aif"},  {0, 7, 0, "P51EIF.aif"},
  };
  for (const Case& c : cases) {
    a->damagePercent = c.damage;
    a->engines[0].damage = c.engineDamage;
    SfxLoopPick pick;
    SfxLoopWavePick(a.get(), c.mode, &pick);
    ASSERT_NE(pick.wave, nullptr);
    EXPECT_STREQ(pick.wave, c.wave);
    EXPECT_FLOAT_EQ(pick.range2, 160000.0f);  // 400 m
  }
  // damagePercent is still 0 from the last row, so the change to wind comes from the dead engine
  // alone.
  a->engines[0].damage = 100;  // the last engine dies: wind
  EXPECT_EQ(EngineSoundAnyEngineAlive(a.get()), 0);
  SfxLoopPick pick;
  SfxLoopWavePick(a.get(), 1, &pick);
  ASSERT_NE(pick.wave, nullptr);
  // Either wind wave passes, as this test does not pin which of the two is chosen.
  EXPECT_TRUE(std::string(pick.wave) == "BIGWIND.aif" || std::string(pick.wave) == "FALWIND.aif") << pick.wave;
  auto b17 = Plane(this, 0x100a);
  b17->damagePercent = 80;
  SfxLoopWavePick(b17.get(), 2, &pick);
  EXPECT_STREQ(pick.wave, "B17ILD.aif");  // the table's own entry
  // One rocket serves both checks: with the motor burning it has its own flight wave, and with the
  // motor out it falls back to wind.
  auto rocket = Make<Ordnance>(kClassStore, 0x5007);
  static_cast<Ordnance*>(rocket.get())->motor = 1;
  SfxLoopWavePick(rocket.get(), 1, &pick);
  EXPECT_STREQ(pick.wave, "RcktFly.AIF");
  static_cast<Ordnance*>(rocket.get())->motor = 0;
  SfxLoopWavePick(rocket.get(), 1, &pick);
  EXPECT_STREQ(pick.wave, "FalWind.aif");
  // range2 is a squared distance: 40000 is 200 m, half the reach of the aircraft loops above.
  EXPECT_FLOAT_EQ(pick.range2, 40000.0f);
}

TEST_F(SoundTest, AnEngineLoopSwitchesItsWaveWhenDamagePassesSixtyPercent) {
  auto a = Plane(this, 0x1000);
  ASSERT_EQ(SfxPlayEffect(kSfxEngineLoop, a.get(), 1), 1);
  // For an engine loop the slot's param carries a pointer to the wave's name, not a variant id as
  // with grouped effects, hence the cast. The pick is also written into the effect's shared table
  // row.
  EXPECT_STREQ(reinterpret_cast<const char*>(SlotOf(kSfxEngineLoop, a.get())->param), "P51EIF.aif");
  EXPECT_STREQ(SfxEffects[kSfxEngineLoop].wave, "P51EIF.aif");
  a->damagePercent = 61;
  SfxUpdateFrame();
  ASSERT_NE(SlotOf(kSfxEngineLoop, a.get()), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(SlotOf(kSfxEngineLoop, a.get())->param), "P51ELD.aif");
  // Still one voice in the slots and one in the owner's count: the new wave replaces the old one
  // and is not laid over it.
  EXPECT_EQ(SfxCountVoices(kSfxEngineLoop, a.get(), false), 1);
  EXPECT_EQ(a->soundVoices, 1u);
}

TEST_F(SoundTest, WithOneEngineSoundTheLoopMovesToTheViewedEntity) {
  ConfigValues.singleEngineSound = 1;
  auto tank = Make<GroundVehicle>(kClassVehicle, 0x3001);
  auto a = Plane(this, 0x1000);
  ASSERT_EQ(SfxPlayEffect(kSfxEngineLoop, tank.get(), 1), 1);
  // The view moves after the tank's loop has started, so the frame update has to take the voice
  // from one owner and start it for the other.
  ViewedEntity = a.get();
  SfxUpdateFrame();
  EXPECT_EQ(tank->soundVoices, 0u);
  EXPECT_EQ(a->soundVoices, 1u);
  ASSERT_NE(SlotOf(kSfxEngineLoop, a.get()), nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(SlotOf(kSfxEngineLoop, a.get())->param), "P51EIF.aif");
  // The aircraft dies at the end of this scope, so the global must not keep its address.
  ViewedEntity = nullptr;
}

TEST_F(SoundTest, FlapWindStopsWithTheFlapsUpAndGearWindFollowsTheLegs) {
  auto a = Plane(this, 0x1000);
  a->airspeed = 110;
  a->flapSetting = 20;
  // 100 is a leg fully up, which leaves the gear wind nothing to sound for.
  a->gearPosition[0] = a->gearPosition[1] = 100;
  ASSERT_EQ(SfxPlayEffect(kSfxFlapWind, a.get(), 1), 1);
  ASSERT_EQ(SfxPlayEffect(kSfxGearWind, a.get(), 1), 1);
  SfxUpdateFrame();
  int32_t volume = 0;
  ASSERT_EQ(QAVLEN_GetMIXVoiceVolume(SlotOf(kSfxGearWind, a.get())->voice, &volume), 0u);
  EXPECT_EQ(volume, -10000);  // both legs up
  ASSERT_EQ(QAVLEN_GetMIXVoiceVolume(SlotOf(kSfxFlapWind, a.get())->voice, &volume), 0u);
  // Worked out, 127 * 0.2 * 90 / 180 is 12.7, and the cast cuts it to 12 before the conversion.
  EXPECT_EQ(volume, MIDIVolToMIXVol(static_cast<uint8_t>(127 * 0.2f * 90 / 180)));
  a->flapSetting = 0;
  SfxUpdateFrame();
  EXPECT_EQ(SlotOf(kSfxFlapWind, a.get()), nullptr);
  // The gear wind has been silent since the first frame yet keeps its slot, whereas raised flaps
  // end theirs. A silent voice is therefore not the same as a stopped one.
  EXPECT_NE(SlotOf(kSfxGearWind, a.get()), nullptr);
}

}  // namespace
}  // namespace soundtest
