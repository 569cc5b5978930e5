// The mission readers on small files written by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/res.h"
#include "flight/weapons.h"
#include "mission_fixture.h"
#include "world/groups.h"
#include "world/netdriver.h"
#include "world/waypoints.h"

using namespace missiontest;

// Each test writes a mission text into its own folder with Write and Mission, reads it with
// MissionRead or MissionReadMulti, and then checks the session globals the readers fill: the
// entity list, the way point tables, the clock, the summary and the trigger list. Those globals
// are shared by the whole program, so the tests rely on the session reset in SetUp, and a test
// that reads more than once resets in between.
class Reader : public MissionTest {};

TEST_F(Reader, EntityFieldsAndTheirDefaults) {
  // Keywords and type names are written in mixed case on purpose ("p51", ".ENDENTITY"): the reader
  // must match them whatever their case.
  std::string f = Write("e.mis", Mission(
      ".entity .typename p51 .TAGIDENTIFIER 4294967295 .PlaneAI 0 .Skill rookie .Yaw 90 .Speed 100 .FuelPercent 75\n"
      " .side = allied .CallSign Blue1 .WeaponLoadOut P51_AUX_FUEL .ENDENTITY\n"
      ".Entity .TypeName P47 .TagIdentifier -1 .IsPlayer .Skill Ace .WeaponLoadOut P51_FIGHTER .Side = axis .EndEntity\n"
      ".Entity .TypeName P51 .TagIdentifier 7 .IsPlayer .Speed 50 .Yaw 90 .Side = Allied .EndEntity\n"));
  ASSERT_EQ(MissionRead(f.c_str(), 0), 1);
  EXPECT_EQ(SimClock.dayHours, 12u);
  Aircraft* a = nullptr;  // 4294967295 reads as the key whose 32 bits are all set
  // Two planes carry this key, so a lookup by key alone could give the P47. The subtype picks the
  // P51, and !a keeps the first match.
  for (Entity* e = EntityFirstAircraft(); e; e = EntityNextAircraft())
    if (e->Subtype() == 0x1000 && static_cast<uint32_t>(e->missionKey) == 4294967295u && !a) a = static_cast<Aircraft*>(e);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Subtype(), 0x1000u);
  // Yaw is read in degrees: sin 90 = 1 and cos 90 = 0, so speed 100 lies wholly on x.
  EXPECT_NEAR(a->velocity[0], 100, 0.01);  // along the heading: (sin, cos)
  EXPECT_NEAR(a->velocity[2], 0, 0.01);
  EXPECT_FLOAT_EQ(a->fuelLoad, 0.75f);
  EXPECT_EQ(a->side, 1);
  EXPECT_STREQ(a->callSign, "Blue1");
  EXPECT_STREQ(a->mpCallSign, "Blue1");
  ASSERT_NE(a->ai, nullptr);
  EXPECT_EQ(static_cast<AIPilot*>(a->ai)->skill, 4);
  ASSERT_NE(a->GetWeapons(), nullptr);
  EXPECT_EQ(a->GetWeapons()->loadout, 30);
  int p47s = 0;  // its "-1" is the same key
  for (Entity* e = EntityFirst(); e; e = EntityNext())
    if (e->Subtype() == 0x1002) {
      p47s++;
      EXPECT_EQ(e->GetWeapons(), nullptr);  // a P-51 key on a P-47 gives no weapons
      EXPECT_EQ(e->side, 2);
      EXPECT_EQ(static_cast<uint32_t>(e->missionKey), 4294967295u);
    }
  EXPECT_EQ(p47s, 1);
  // The last ".IsPlayer" holds.
  ASSERT_NE(PlayerAircraft, nullptr);
  EXPECT_EQ(PlayerAircraft->missionKey, 7);
  EXPECT_TRUE(PlayerAircraft->flags & kEntityPlayerUnit);
}

TEST_F(Reader, AggregateSpeedAndMembers) {
  // The planes name no side of their own, and the division's side comes after its vehicle, so the
  // block's words are read in either order.
  std::string f = Write("a.mis", Mission(
      ".Aggregate .Type Flight .Yaw 90 .Speed 100 .Side = Axis .Info .SquadName 3 .EndSquadName"
      " .FlightName Third .EndFlightName .Spread Box Formation .EndSpreadType .EndInfo\n" +
      Plane("BF109", 1) + Plane("BF109", 2) + ".EndAggregate\n"
      ".Aggregate .Type Division .Info .Name 2nd PzD .EndName .Stance 1 .TotalHealth 80 .TotalSize 12 .EndInfo" +
      Plane("PANZER", 3) + ".Side = Axis .EndAggregate\n"));
  ASSERT_EQ(MissionRead(f.c_str(), 0), 1);
  Aggregate* flight = nullptr;
  Aggregate* division = nullptr;
  for (Entity* e = EntityFirstGroup(); e; e = EntityNextGroup()) {
    if (e->Subtype() == 0x6000) flight = static_cast<Aggregate*>(e);
    if (e->Subtype() == 0x6002) division = static_cast<Aggregate*>(e);
  }
  ASSERT_NE(flight, nullptr);
  EXPECT_NEAR(flight->velocity[0], 100, 0.01);
  EXPECT_NEAR(flight->velocity[2], 0, 0.01);
  EXPECT_EQ(flight->count, 2);
  // Side 2 can only come from the flight's ".Side = Axis", which is handed on to its members.
  EXPECT_EQ(flight->members[0]->side, 2);
  // What extra points to depends on the subtype: FlightInfo for a flight (0x6000), GroupExtra for
  // a division (0x6002). The numbers are stored from zero, so squadron 3 and "Third" both become
  // 2.
  auto* info = static_cast<FlightInfo*>(flight->extra);
  EXPECT_EQ(info->squad, 2);
  EXPECT_EQ(info->flight, 2);
  EXPECT_EQ(info->spread, 2);
  ASSERT_NE(division, nullptr);
  EXPECT_EQ(division->count, 0);  // a division's vehicles are made at flight entry
  EXPECT_EQ(ByKey(3), nullptr);
  auto* x = static_cast<GroupExtra*>(division->extra);
  EXPECT_EQ(x->division, 8);
  EXPECT_FLOAT_EQ(x->strength, 80);
  ASSERT_NE(division->commander, nullptr);
  EXPECT_EQ(division->commander->state, kGenAdvance);
}

TEST_F(Reader, WaypointWordsAndTables) {
  std::string f = Write("w.mis", Mission(
      ".Waypoint .Set 2 .ID 3 .PosX 10 .PosY 20 .PosZ 30 .Type Runway .Action Armed Recon .TargetSpeed 55.5\n"
      " .ActionInfo .Radius 100 .TargetClass Allied Armor .EndTargetClass .EndActionInfo"
      " .Notes Go   north\tthen\n  east .EndNotes .EndWayPoint\n"
      ".Waypoint .Set 2 .ID 1 .Action Transit .ActionInfo .TargetClass Big Guns .EndTargetClass .EndActionInfo .EndWayPoint\n"
      ".WaypointVeh .TagIdentifier 9 .Set 1 .ID 2 .PosX 1 .PosY 2 .PosZ 3 .Action Halfspeed .EndWayPoint\n"));
  ASSERT_EQ(MissionRead(f.c_str(), 0), 1);
  // Set and ID count from 1 in the file and from 0 in the table: set 2, ID 3 is [1][2]. Vehicle
  // way points follow the same rule in RouteTable, where set 1, ID 2 is [0][1].
  FlightWaypoint* w = FlightWaypointTable[1][2];
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->action, 5);  // "Armed Recon", both words taken
  EXPECT_EQ(w->targetType, 3);
  EXPECT_EQ(w->targetClass, 1);
  EXPECT_FLOAT_EQ(w->speed, 55.5f);
  // Each word is stored with one space before it, so runs of spaces, the tab and the line feed
  // shrink to one space and the text starts with a space.
  EXPECT_STREQ(w->notes, " Go north then east");
  FlightWaypoint* t = FlightWaypointTable[1][0];
  ASSERT_NE(t, nullptr);
  // An unknown action word leaves the action at 0 but does not drop the way point.
  EXPECT_EQ(t->action, 0);  // "Transit" is no reader word
  EXPECT_EQ(t->targetClass, 0);
  ASSERT_NE(RouteTable[0][1], nullptr);
  EXPECT_EQ(RouteTable[0][1]->action, kActionHalfspeed);
}

TEST_F(Reader, SummaryKeepsLineFeedsInSinglePlayerOnly) {
  std::string f = Write("s.mis", Mission(".MissionSummary One two\nthree\r\nfour\n.EndMissionSummary"));
  ASSERT_EQ(MissionRead(f.c_str(), 0), 1);
  // A line feed is kept as a word of its own, with a space before it. "\r\n" counts as one, and
  // the feed before the end word leaves nothing behind.
  EXPECT_STREQ(MissionSummary, " One two \n three \n four");
}

TEST_F(Reader, PairFileReadsGroundThenAir) {
  // The ground file holds one of every kind of block, so the checks show which survive: only the
  // lone plane 1 and the vehicle 3 may remain.
  Write("gnd.mis", Mission(".TimeNDate .Hour 6 .Minute 5 .ZoomInfo .X 1 .Y 2 .Z 3\n" + Plane("P51", 1).substr(0) +
                           ".Aggregate .Type Flight " + Plane("P51", 2) + ".EndAggregate\n" +
                           ".Entity .TypeName PANZER .TagIdentifier 3 .VehicleAI 1 .EndEntity\n"
                           ".Waypoint .Set 1 .ID 1 .EndWayPoint\n"
                           ".Trigger .Name ground .EndString .EndTrigger\n"
                           ".MissionSummary ground .EndMissionSummary\n"));
  Write("air.mis", Mission(".TimeNDate .Hour 7 .Minute 45\n.Aggregate .Type Flight " + Plane("P51", 4) +
                           ".EndAggregate\n.Trigger .Name air .EndString .EndTrigger\n"
                           ".MissionSummary air .EndMissionSummary\n"));
  // The air file is named first in the pair, yet its clock, summary and trigger are the ones that
  // must hold at the end.
  std::string pair = Write("pair.mis", "Pair x air.mis y gnd.mis z None\n");
  ASSERT_EQ(MissionRead(pair.c_str(), 0), 1);
  EXPECT_NE(ByKey(1), nullptr);
  EXPECT_EQ(ByKey(2), nullptr);  // the ground file's flights are left out
  EXPECT_NE(ByKey(3), nullptr);
  EXPECT_NE(ByKey(4), nullptr);
  EXPECT_EQ(FlightWaypointTable[0][0], nullptr);
  EXPECT_EQ(SimClock.dayHours, 7u);
  EXPECT_EQ(SimClock.dayMinutes, 45u);
  EXPECT_EQ(MissionZoom.present, 0);
  EXPECT_STREQ(MissionSummary, " air");
  // This must stop the test on any other count, since the next line follows the list without a
  // null check.
  ASSERT_EQ(TriggerCount(), 1);
  EXPECT_STREQ(MissionTriggers->list->trigger->name, "air");
}

namespace {
// The stub is given only its two output pointers, so the test passes the connected players to it
// through this variable, one bit per player.
uint32_t Mask = 0;
void Masks(uint32_t* connected, uint32_t* waiting) {
  *connected = Mask;
  *waiting = 0;
}
}  // namespace

TEST_F(Reader, MultiplayerSlotsFollowTheConnectedPlayers) {
  std::string blocks;
  for (int slot = 0; slot < 3; slot++)
    blocks += ".Slave" + std::to_string(slot) + "Aggregate .Type Flight " + Plane("P51", 10 + slot) + ".EndAggregate\n";
  std::string f = Write("m.mis", Mission(".TimeNDate .a 1 .b 2 .Day 3 .Hour 4 .Minute 5 .Second 6.5\n"
                                         ".Aggregate .Type Flight " + Plane("P51", 1) + ".EndAggregate\n" +
                                         Plane("P47", 2) + blocks + ".MissionSummary a\nb .EndMissionSummary\n"));
  // MissionReadMulti is given a bare name, not a path, so the file is mounted as a resource first.
  ResMountPattern(f.c_str());
  auto saved = NetDriver.GetMasks;
  NetDriver.GetMasks = Masks;
  // A player's slot is the number of connected players below him. With bits 0, 2 and 5 set, player
  // 5 has two below him, takes slot 2 and so gets key 12.
  Mask = (1u << 0) | (1u << 2) | (1u << 5);
  struct {
    int player;
    int key;
  } cases[] = {{0, 10}, {2, 11}, {5, 12}};
  for (const auto& c : cases) {
    // Without the reset, planes of the case before would still be found by their keys.
    SessionReset();
    ASSERT_EQ(MissionReadMulti("m.mis", c.player), 1);
    EXPECT_NE(ByKey(c.key), nullptr) << c.player;
    EXPECT_EQ(ByKey(1), nullptr);
    EXPECT_EQ(ByKey(2), nullptr);
  }
  SessionReset();
  // Player 8 takes the plain blocks and none of the slot blocks, the reverse of the cases above.
  ASSERT_EQ(MissionReadMulti("m.mis", 8), 1);
  EXPECT_NE(ByKey(1), nullptr);
  EXPECT_NE(ByKey(2), nullptr);
  EXPECT_EQ(ByKey(10), nullptr);
  EXPECT_EQ(SimClock.dayHours, 4u);
  EXPECT_FLOAT_EQ(SimClock.daySeconds, 6.5f);
  // The same kind of line feed that a single-player read keeps becomes a plain space here.
  EXPECT_STREQ(MissionSummary, " a b");
  // 8 is the highest number accepted, so 9 tests the edge.
  for (int bad : {-1, 9, 1000}) EXPECT_EQ(MissionReadMulti("m.mis", bad), 0) << bad;
  NetDriver.GetMasks = saved;
}

TEST_F(Reader, UnreadableFileAnswersZero) {
  EXPECT_EQ(MissionRead((dir_ / "missing.mis").string().c_str(), 0), 0);
  // 8 is a valid player, so the zero comes from the absent file and not from the range check.
  EXPECT_EQ(MissionReadMulti("missing-here.mis", 8), 0);
}
