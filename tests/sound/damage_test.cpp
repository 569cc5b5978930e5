// The sounds and radio calls of damage events (the radio's requests as it logs them: kind,
// speaker, argument count).
#include <algorithm>
#include <cstring>
#include <string>

#include "ai/controllers.h"
#include "sound/sound_fixture.h"
#include "world/events.h"
#include "support/radio_log.h"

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
      {"bullet on a tank", kClassVehicle, 0x3001, kSideAxis, 0, 0, 30, {kSfxHitGun, kSfxExplosionSm}, {}},
      {"cannon on a tank", kClassVehicle, 0x3001, kSideAxis, 0, 1, 10, {kSfxHitCannon}, {}},
      {"bullet on a parachute", kClassScenery, 0x4014, kSideAxis, 0, 0, 30, {kSfxHumanDie, kSfxExplosionSm}, {}},
      {"flak on our bomber", kClassAircraft, 0x100a, kSideAllied, 100, 2, 10, {kSfxHitFlak}, {"9 2 0"}},
      {"flak on theirs", kClassAircraft, 0x1003, kSideAxis, 100, 2, 10, {kSfxHitFlak}, {}},
      {"mid-air on ours", kClassAircraft, 0x100a, kSideAllied, 100, 3, 60, {kSfxMidairCrash, kSfxExplosionMed}, {"11 2 0"}},
      {"belly landing at 50", kClassAircraft, 0x1003, kSideAxis, 50, 4, 80, {kSfxBellyHit}, {}},
      {"crash at 120", kClassAircraft, 0x1003, kSideAxis, 120, 4, 80, {kSfxCrash1, kSfxExplosionLg}, {}},
      {"kind 5 is silent", kClassAircraft, 0x1003, kSideAxis, 120, 5, 80, {}, {}},
      {"kind 8 of exactly 90", kClassVehicle, 0x3001, kSideAxis, 0, 8, 90, {kSfxExplosionMed}, {}},
      {"kind 8 above 90", kClassVehicle, 0x3001, kSideAxis, 0, 8, 95, {kSfxExplosionLg}, {"11 -1 0"}},
      {"kind 7 on ours", kClassVehicle, 0x3001, kSideAllied, 0, 7, 0, {}, {"10 -1 0"}},
  };
  PlayerAircraft = player.get();
  // Our aircraft fly second in the player's flight: their calls come from place 2. A hit with
  // an attacker the world does not know makes no damage report.
  Aggregate flight;
  Entity* members[4] = {};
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
    if (c.classWord == kClassAircraft) radiolog::MakeFlight(&flight, {player.get(), target.get()}, members, 4);
    uint32_t before[kSfxCount];
    std::memcpy(before, SfxStartCounts, sizeof before);
    RadioClearLogs();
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
    EXPECT_EQ(radiolog::Requests(), c.radio);
    SfxStopOwner(target.get());
    target->parent = nullptr;
  }
  player->parent = nullptr;
}

TEST_F(SoundTest, RefusedSoundsDoNotStopTheRadio) {
  auto player = Make<Aircraft>(kClassAircraft, 0x1000);
  player->side = kSideAllied;
  PlayerAircraft = player.get();
  auto ours = Make<Aircraft>(kClassAircraft, 0x100a, 5, 0, 0);
  ours->side = kSideAllied;
  SoundState.effectVolume = 0;
  RadioClearLogs();
  DamageEvent d;
  d.kind = 2;
  d.amount = 10;
  SfxDamageEvents(ours.get(), &d, 0);
  EXPECT_EQ(ours->soundVoices, 0u);
  EXPECT_EQ(radiolog::Requests(), std::vector<std::string>{"9 -1 0"});
}

// A wingman of the first four places that crashes to destruction is reported lost, with the
// pilot's state, only when he flies on our side: the enemy's losses are no calls of ours.
TEST_F(SoundTest, LossReportsAreOfOurOwnFlightsOnly) {
  auto player = Make<Aircraft>(kClassAircraft, 0x1000);
  player->side = kSideAllied;
  PlayerAircraft = player.get();
  struct Case {
    const char* what;
    int side;
    bool reported;
  } cases[] = {{"our wingman", kSideAllied, true}, {"their wingman", kSideAxis, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto lead = Make<Aircraft>(kClassAircraft, 0x1003, 10, 0, 0);
    auto third = Make<Aircraft>(kClassAircraft, 0x1003, 20, 0, 0);
    AIPilot pilot;
    third->ai = &pilot;
    lead->side = third->side = c.side;
    Aggregate flight;
    Entity* members[4] = {};
    // Ours fly with the player; theirs in a flight of their own, its second place empty.
    Entity* second = c.side == kSideAllied ? player.get() : nullptr;
    radiolog::MakeFlight(&flight, {lead.get(), second, third.get()}, members, 4);
    third->airspeed = 120;
    third->damagePercent = 100;
    RadioClearLogs();
    DamageEvent d;
    d.kind = 4;
    d.amount = 100;
    SfxDamageEvents(third.get(), &d, 40);
    EXPECT_EQ(radiolog::Asked("21 "), c.reported);
    SfxStopOwner(third.get());
    SfxStopOwner(lead.get());
    third->ai = nullptr;
    lead->parent = third->parent = player->parent = nullptr;
  }
}

}  // namespace
}  // namespace soundtest
