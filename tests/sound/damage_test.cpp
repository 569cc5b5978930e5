// The sounds and radio calls of damage events.
#include <algorithm>
#include <cstring>
#include <string>

#include "sound/sound_fixture.h"
#include "world/events.h"
#include "world/standin_calls.h"

namespace soundtest {
namespace {

TEST_F(SoundTest, DamageEventsToEffectsAndRadioCalls) {
  auto player = Make<Aircraft>(kClassAircraft, 0x1000, 0, 0, 0);
  player->side = kSideAllied;
  struct Case {
    const char* what;
    uint32_t classWord, subtype;
    int side;
    float airspeed;
    int kind;
    float amount;
    std::vector<int> effects;  // ids as counted (group records)
    std::vector<std::string> radio;
  };
  const Case cases[] = {
      {"bullet on a tank", kClassVehicle, 0x3001, kSideAxis, 0, 0, 30, {kSfxHitGun, kSfxExplosionSm}, {"RadioDamageReport"}},
      {"cannon on a tank", kClassVehicle, 0x3001, kSideAxis, 0, 1, 10, {kSfxHitCannon}, {"RadioDamageReport"}},
      {"bullet on a parachute", kClassScenery, 0x4014, kSideAxis, 0, 0, 30, {kSfxHumanDie, kSfxExplosionSm}, {"RadioDamageReport"}},
      {"flak on our bomber", kClassAircraft, 0x100a, kSideAllied, 100, 2, 10, {kSfxHitFlak}, {"RadioSay 9 1"}},
      {"flak on theirs", kClassAircraft, 0x1003, kSideAxis, 100, 2, 10, {kSfxHitFlak}, {}},
      {"mid-air on ours", kClassAircraft, 0x100a, kSideAllied, 100, 3, 60, {kSfxMidairCrash, kSfxExplosionMed}, {"RadioSay 11 1"}},
      {"belly landing at 50", kClassAircraft, 0x1003, kSideAxis, 50, 4, 80, {kSfxBellyHit}, {}},
      {"crash at 120", kClassAircraft, 0x1003, kSideAxis, 120, 4, 80, {kSfxCrash1, kSfxExplosionLg}, {}},
      {"kind 5 is silent", kClassAircraft, 0x1003, kSideAxis, 120, 5, 80, {}, {}},
      {"kind 8 of exactly 90", kClassVehicle, 0x3001, kSideAxis, 0, 8, 90, {kSfxExplosionMed}, {}},
      {"kind 8 above 90", kClassVehicle, 0x3001, kSideAxis, 0, 8, 95, {kSfxExplosionLg}, {"RadioSay 11 1"}},
      {"kind 7 on ours", kClassVehicle, 0x3001, kSideAllied, 0, 7, 0, {}, {"RadioSay 10 1"}},
  };
  PlayerAircraft = player.get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SfxStopAll();
    AdvanceMs(5000);
    std::unique_ptr<Entity> target;
    if (c.classWord == kClassAircraft) target = Make<Aircraft>(c.classWord, c.subtype, 10, 0, 0);
    else if (c.classWord == kClassVehicle) target = Make<GroundVehicle>(c.classWord, c.subtype, 10, 0, 0);
    else target = Make<BehaviourObject>(c.classWord, c.subtype, 10, 0, 0);
    target->side = c.side;
    target->airspeed = c.airspeed;
    uint32_t before[kSfxCount];
    std::memcpy(before, SfxStartCounts, sizeof before);
    StandinCalls().clear();
    DamageEvent d;
    d.attacker = 7;
    d.kind = c.kind;
    d.amount = c.amount;
    SfxDamageEvents(target.get(), &d, 0);
    std::vector<int> played;
    for (int id = 0; id < kSfxCount; id++)
      if (SfxStartCounts[id] != before[id]) played.push_back(id);
    std::vector<int> wanted = c.effects;
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(played, wanted);
    std::vector<std::string> radio;
    for (const std::string& call : StandinCalls())
      if (call.rfind("Radio", 0) == 0 && call.rfind("RadioFlightPosition", 0) != 0)
        radio.push_back(call.rfind("RadioDamageReport", 0) == 0 ? "RadioDamageReport" : call);
    EXPECT_EQ(radio, c.radio);
    SfxStopOwner(target.get());
  }
}

TEST_F(SoundTest, RefusedSoundsDoNotStopTheRadio) {
  auto player = Make<Aircraft>(kClassAircraft, 0x1000);
  player->side = kSideAllied;
  PlayerAircraft = player.get();
  auto ours = Make<Aircraft>(kClassAircraft, 0x100a, 5, 0, 0);
  ours->side = kSideAllied;
  SoundState.effectVolume = 0;
  StandinCalls().clear();
  DamageEvent d;
  d.kind = 2;
  d.amount = 10;
  SfxDamageEvents(ours.get(), &d, 0);
  EXPECT_EQ(ours->soundVoices, 0u);
  ASSERT_FALSE(StandinCalls().empty());
  EXPECT_EQ(StandinCalls().back(), "RadioSay 9 1");
}

}  // namespace
}  // namespace soundtest
