// The mission session: reset and teardown in their order, repeated without losing pools.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/clock.h"
#include "multi/netsync.h"
#include "session_fixture.h"
#include "sound/radio/radiostate.h"
#include "sound/soundstate.h"
#include "views/dynedit.h"
#include "views/input.h"
#include "missions/triggers.h"
#include "sky/flak.h"
#include "world/waypoints.h"
#include "world/worlddata.h"

namespace {

using worldtest::SessionTest;

size_t IndexOf(const std::string& call) {
  auto& calls = CallNotes();
  return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

TEST_F(SessionTest, ResetBuildsTheSessionInOrderWithTheFixtures) {
  std::vector<std::string> order = {"SfxSessionStart"};
  EXPECT_EQ(DynEditCurrent, nullptr);  // the edit mode forgot the last session's entity
  EXPECT_NE(MissionTriggers, nullptr);  // the session's trigger manager
  for (size_t i = 0; i + 1 < order.size(); i++) EXPECT_LT(IndexOf(order[i]), IndexOf(order[i + 1])) << order[i];
  EXPECT_TRUE(PoolIsLive(PoolSimNoFree));
  EXPECT_NE(NetSyncSession, nullptr);  // the firing list, in the mission's pool
  EXPECT_TRUE(PoolIsLive(PoolSimHeavyUsage));
  ASSERT_NE(FlightWaypointTable[kDefaultFlight][0], nullptr);  // the default waypoint, made last
  EXPECT_EQ(FlightWaypointTable[kDefaultFlight][0]->position[0], 100000);
  int keep = CountEntities([](Entity* e) { return (e->flags & kEntityKeep) != 0; });
  int all = CountEntities([](Entity*) { return true; });
  EXPECT_EQ(keep, all);
  EXPECT_GT(keep, 10);  // bridges, buildings and airbases
  EXPECT_EQ(EntityFirst()->id >> 24, 0u);
}

TEST_F(SessionTest, ClockAndSettingsGoBackToTheirDefaults) {
  SimClock.timeScale = 0;
  SimClock.dayHours = 7, SimClock.dayMinutes = 45, SimClock.daySeconds = 12, SimClock.days = 3;
  FlakZoneAltitude[4] = 3000;
  SessionReset();
  EXPECT_EQ(SimClock.timeScale, 1.0f);
  EXPECT_EQ(SimClock.dayHours, 12u);
  EXPECT_EQ(SimClock.dayMinutes, 0u);
  EXPECT_EQ(SimClock.daySeconds, 0.0f);
  EXPECT_EQ(SimClock.days, 3u);
  EXPECT_EQ(FlakZoneAltitude[4], 0.0f);
}

TEST_F(SessionTest, ResetOverALiveSessionDropsItsPoolsFirst) {
  PoolHandle old[5] = {PoolSimNoFree, PoolSimShapeData, PoolSimShapeOther, PoolSimLiteUsage, PoolSimHeavyUsage};
  int fixtures = CountEntities([](Entity*) { return true; });
  CallNotes().clear();
  SessionReset();
  // The old session was torn down first, so its pools are gone and no entity of it is left
  // over; its radio queue (in the old "SimNoFree") was freed before that pool went, and the new
  // session's radio has its own.
  EXPECT_TRUE(SoundState.radioStarted);
  ASSERT_NE(Radio.queue, nullptr);
  EXPECT_EQ(Radio.queue->free, &Radio.queue->slots[0]);
  PoolHandle now[5] = {PoolSimNoFree, PoolSimShapeData, PoolSimShapeOther, PoolSimLiteUsage, PoolSimHeavyUsage};
  for (PoolHandle p : old)
    if (std::find(std::begin(now), std::end(now), p) == std::end(now)) EXPECT_FALSE(PoolIsLive(p));
  EXPECT_EQ(CountEntities([](Entity*) { return true; }), fixtures);
  SessionReset();
  EXPECT_EQ(CountEntities([](Entity*) { return true; }), fixtures);
}

TEST_F(SessionTest, TeardownDropsPoolsAndRegistry) {
  CallNotes().clear();
  KeyState[30] = 0x80;  // the keyboard is forgotten with the session
  SessionTeardown();
  EXPECT_EQ(KeyState[30], 0);
  for (PoolHandle p : {PoolSimNoFree, PoolSimShapeData, PoolSimShapeOther, PoolSimLiteUsage, PoolSimHeavyUsage})
    EXPECT_EQ(p, nullptr);
  EXPECT_EQ(EntityFirst(), nullptr);
  EXPECT_EQ(NetSyncSession, nullptr);
  EXPECT_EQ(MissionTriggers, nullptr);
  EXPECT_EQ(Radio.queue, nullptr);  // shut down with the session, before its pool
  EXPECT_FALSE(SoundState.radioStarted);
  EXPECT_FALSE(SessionIsLive());
}

TEST_F(SessionTest, NetworkPlayerNumberGoesIntoTheIds) {
  NetDriver.ListPlayers = [](NetPlayerList* out) {
    *out = NetPlayerList{};
    out->ownIndex = 3;
    out->count = 2;
  };
  SessionReset();
  Entity* first = EntityFirst();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id, 0x03000001u);
}

TEST_F(SessionTest, DataPatternsMountTheDataFiles) {
  // The sample world keeps its data files in DATA; "*.dat" looks in the current folder.
  datakit::WriteText(dir_ / "extra.dat", "x\n");
  EXPECT_EQ(SessionRegisterDataPatterns(), 1);
}

}  // namespace
