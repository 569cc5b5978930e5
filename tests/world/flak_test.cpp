// Area flak: targets inside a zone, bursts and the damage they do.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>
#include <cstdio>

#include "app/random.h"
#include "render/scenebounds.h"
#include "render/ticks.h"
#include "session_fixture.h"
#include "sky/flak.h"
#include "sky/vfx.h"
#include "sky/vfx/effects.h"
#include "world/events.h"

namespace {

using worldtest::SessionTest;
using Flak = SessionTest;

// Checks which aircraft a flak zone picks as its target, where its bursts go and whom they hurt.
// Aircraft are placed by their offset from the centre of one zone; firing leaves puffs in the
// effect lists and damage events in the game queue, and the burst test compares the two. The
// random sequence is seeded before firing, since a round can pass without a burst.
constexpr int kLiege = 22;  // an Allied zone: radius 8000, floor 1500, ceiling 10300

TEST_F(Flak, TargetsAreEnemyAircraftInsideTheZone) {
  const FlakZone& z = FlakZones[kLiege];
  struct Case {
    int side;
    float dx, y, damage;
    bool target;
  } cases[] = {
      {2, 0, 3000, 0, true},     {2, 7999, 3000, 0, true},  {2, 8000, 3000, 0, false},
      {2, 0, 1500, 0, false},    {2, 0, 1500.1f, 0, true},  {2, 0, 10300, 0, false},
      {1, 0, 3000, 0, false},    {2, 0, 3000, 69.9f, true}, {2, 0, 3000, 70, false},
  };
  for (const Case& c : cases) {
    Aircraft* a = MakeAircraft("FW190", c.side, z.centreX + c.dx, c.y, z.centreZ);
    a->damagePercent = c.damage;
    EXPECT_EQ(FlakZoneFindTarget(&z) == a, c.target) << c.dx << " " << c.y << " " << c.damage;
    // An aircraft left over from an earlier case could be found in place of this one, and a valid
    // target would then fail the comparison.
    EntityDestroy(a, 1);
  }
}

TEST_F(Flak, BurstsDamageAircraftNearThemAndNoneOutside) {
  const FlakZone& z = FlakZones[kLiege];
  Aircraft* inside = MakeAircraft("FW190", 2, z.centreX, 3000, z.centreZ);
  Aircraft* outside = MakeAircraft("BF109", 2, z.centreX + 20000, 3000, z.centreZ);
  SceneBounds = SceneBoundsRecord{-1e9f, 1e9f, -1e9f, 1e9f, {}};
  RandomSeed(2);  // a sequence that bursts near the target within the rounds
  VfxInit();
  // Events left in the queue from the setup would be counted as hits below.
  while (EventNext(EventGameQueue)) {
  }
  // Each burst leaves its first puff at the burst itself (the oldest of the round's puffs).
  std::vector<std::array<float, 3>> bursts;
  for (int round = 0; round < 400; round++) {
    EffectRecord* before = Vfx.flak[0]->first;
    FlakZoneFire(&z, inside, kLiege);
    EffectRecord* oldest = nullptr;
    // New puffs join at the head, so the walk from the head to the former head ends on the round's
    // first puff; a round without a burst leaves oldest null.
    for (EffectRecord* r = Vfx.flak[0]->first; r && r != before; r = r->next) oldest = r;
    if (oldest) bursts.push_back({oldest->position[0], oldest->position[1], oldest->position[2]});
  }
  VfxReset();
  EXPECT_FALSE(bursts.empty());
  // A burst reaches 220. The half unit on either side allows for rounding: one at 219.8 counts
  // only in maybe, so it may have hit or not.
  int near = 0, maybe = 0, hits = 0;
  for (const auto& b : bursts) {
    float x = b[0], y = b[1], zz = b[2];
    EXPECT_GE(y, 1300.0f);
    // The distance is the sum of the three axis offsets: 100, 100 and 30 give 230, out of reach,
    // though the straight line is about 145.
    float d = std::fabs(x - inside->position[0]) + std::fabs(zz - inside->position[2]) + std::fabs(y - inside->position[1]);
    near += d < 219.5f;
    maybe += d < 220.5f;
  }
  while (const GameEvent* e = EventNext(EventGameQueue)) {
    if (e->Type() != kEventDamage) continue;
    DamageEvent d;
    ASSERT_TRUE(DecodeDamage(e->Payload(), e->Size(), &d));
    EXPECT_EQ(d.target, inside->id) << "an aircraft far from every burst is never hit";
    EXPECT_EQ(d.attacker, kNoEntity);
    EXPECT_EQ(d.kind, 2);
    EXPECT_GE(d.location, 1);
    EXPECT_LE(d.location, 6);
    EXPECT_GT(d.amount, 0.0f);
    EXPECT_LE(d.amount, 80.0f);
    hits++;
  }
  EXPECT_GT(near, 0);
  EXPECT_GE(hits, near);
  EXPECT_LE(hits, maybe);
  (void)outside;
}

TEST_F(Flak, AltitudeMemoryStartsAtTheFirstBurstAndClearsWithoutTarget) {
  const FlakZone& z = FlakZones[kLiege];
  Aircraft* a = MakeAircraft("FW190", 2, z.centreX, 2000, z.centreZ);
  RandomSeed(3);
  // Stops at the first burst, which makes the remembered altitude nonzero; the limit of 40 keeps a
  // sequence without bursts from looping forever.
  for (int i = 0; i < 40 && FlakZoneAltitude[kLiege] == 0; i++) FlakZoneFire(&z, a, kLiege);
  EXPECT_GE(FlakZoneAltitude[kLiege], 1300.0f);
  a->position[1] = 20000;  // above every ceiling: no zone has a target
  TickTimers.ticks[4] = 1;  // a quarter-second tick
  FlakZonesUpdate();
  EXPECT_EQ(FlakZoneAltitude[kLiege], 0.0f);
}

}  // namespace
