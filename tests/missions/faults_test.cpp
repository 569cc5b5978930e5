// One small malformed or hostile file per known fault of mission files: they come from users,
// campaigns and peers, and each must read without harm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "mission_fixture.h"
#include "world/waypoints.h"

using namespace missiontest;

// Most tests turn a string into a mission file and then look at the globals the reader filled: the
// entity list, the way-point tables, the triggers and the tags. These outlive a single read, so a
// loop over several texts calls SessionReset before each one.
class Faults : public MissionTest {
 protected:
  // Answers MissionRead's own result, 1 for a mission read and 0 for a refusal. The text goes
  // under the fixed name f.mis, and tests rely on that name: a pair text naming f.mis names
  // itself, and refusal reasons are searched for it.
  int Read(const std::string& text) { return MissionRead(Write("f.mis", text).c_str(), 0); }
  // Walks the group list and answers the first match, or null. In these tests 0x6000 is a Flight,
  // 0x6001 an ArmyGroup and 0x6002 a Division.
  Aggregate* FirstGroup(uint32_t subtype) {
    for (Entity* e = EntityFirstGroup(); e; e = EntityNextGroup())
      if (e->Subtype() == subtype) return static_cast<Aggregate*>(e);
    return nullptr;
  }
  // MissionSave gets a path without an extension and the result is read from saved.mis, so the
  // save has to add the extension itself. The check is EXPECT because gtest's ASSERT macros cannot
  // be used in a function that returns a value.
  std::string Saved() {
    std::string out = (dir_ / "saved").string();
    EXPECT_EQ(MissionSave(out.c_str()), 1);
    return Slurp(out + ".mis");
  }
  // Counts matches that do not overlap, stepping past each one by its length. The searched text
  // must not be empty, as the position would then stand still and the loop would not end.
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) n++;
    return n;
  }
};

// Members past a group's capacity are dropped while the read still succeeds. Of six planes in a
// flight the first four stay, and planes 5 and 6 must not turn up as loose entities either. Of ten
// flights in an army group eight stay.
TEST_F(Faults, MemberArraysAreBounded) {
  std::string members;
  for (int i = 1; i <= 6; i++) members += Plane("P51", i);
  std::string flights;
  for (int i = 0; i < 10; i++) flights += ".Aggregate .Type Flight " + Plane("P51", 100 + i) + ".EndAggregate\n";
  ASSERT_EQ(Read(Mission(".Aggregate .Type Flight " + members + ".EndAggregate\n.Aggregate .Type ArmyGroup " +
                         flights + ".EndAggregate\n")),
            1);
  // The flights inside the army group share this subtype but hold one plane each, so a count of 4
  // also depends on the list giving the first flight of the file first.
  Aggregate* flight = FirstGroup(0x6000);
  ASSERT_NE(flight, nullptr);
  EXPECT_EQ(flight->count, 4);
  EXPECT_EQ(ByKey(5), nullptr);
  EXPECT_EQ(ByKey(6), nullptr);
  Aggregate* army = FirstGroup(0x6001);
  ASSERT_NE(army, nullptr);
  EXPECT_EQ(army->count, 8);
}

// Set and ID numbers in the file count from 1 and the tables from 0, so 0 is as much outside as 49
// or 21. For the set -2147483648, subtracting 1 before the range check would overflow a 32-bit
// integer. The first .WaypointVeh has numbers in range but no .TagIdentifier, and it must leave no
// point either.
TEST_F(Faults, PointsOutsideTheTablesAreDropped) {
  ASSERT_EQ(Read(Mission(".Waypoint .Set 49 .ID 1 .EndWayPoint .Waypoint .Set 1 .ID 21 .EndWayPoint\n"
                         ".Waypoint .Set 0 .ID 0 .EndWayPoint .Waypoint .Set -2147483648 .ID 5 .EndWayPoint\n"
                         ".WaypointVeh .Set 1 .ID 1 .PosX 1 .PosY 2 .PosZ 3 .Action Stop .EndWayPoint\n"
                         ".WaypointVeh .TagIdentifier 4 .Set 1 .ID 101 .PosX 1 .PosY 2 .PosZ 3 .Action Stop .EndWayPoint\n"
                         ".WaypointVeh .TagIdentifier 4 .Set 49 .ID 1 .PosX 1 .PosY 2 .PosZ 3 .Action Stop .EndWayPoint\n")),
            1);
  // Both tables are searched in full, because a bad number that was clamped or wrapped would put
  // its point into some other slot.
  for (int s = 0; s < kFlights; s++)
    for (int p = 0; p < kFlightSlots; p++) EXPECT_EQ(FlightWaypointTable[s][p], nullptr);
  for (int r = 0; r < kRoutes; r++)
    for (int p = 0; p < kRouteSlots; p++) EXPECT_EQ(RouteTable[r][p], nullptr);
}

TEST_F(Faults, TextFieldsAreCutToSize) {
  std::string longWord(300, 'x');
  std::string words;
  // Ten words of 6 characters and fifty of 7, spaces included, make 410 characters. That overruns
  // the name and display text fields, and three copies (1230) overrun the notes. The summary's
  // 2000 words of 5 make 10000 against 8191 kept.
  for (int i = 0; i < 60; i++) words += " word" + std::to_string(i);
  std::string summary;
  for (int i = 0; i < 2000; i++) summary += " text";
  ASSERT_EQ(Read(Mission(Plane("P51", 1, "\n.CallSign " + longWord + "\n.MPCallSign " + longWord + "\n.NATION " + longWord +
                                             "\n.TAG " + longWord + "\n") +
                         ".Aggregate .Type ArmyGroup .Info .Name" + words + " .EndName .EndInfo .EndAggregate\n"
                         ".Waypoint .Set 1 .ID 1 .Notes" + words + words + words + " .EndNotes .EndWayPoint\n"
                         ".Trigger .Name" + words + " .EndString .Action .DISPLAYTEXT .StartString" + words +
                         " .EndString .EndAction .EndTrigger\n"
                         ".MissionSummary" + summary + " .EndMissionSummary\n")),
            1);
  auto* a = static_cast<Aircraft*>(ByKey(1));
  ASSERT_NE(a, nullptr);
  // The lengths are compared for equality, so a field that was emptied or cut too early fails just
  // as one that ran over.
  EXPECT_EQ(std::strlen(a->callSign), 29u);
  EXPECT_EQ(std::strlen(a->mpCallSign), 29u);
  EXPECT_EQ(std::strlen(a->nation), 31u);
  ASSERT_NE(MissionTags, nullptr);
  EXPECT_EQ(std::strlen(MissionTags->name), 19u);
  auto* army = static_cast<ArmyGroupInfo*>(FirstGroup(0x6001)->extra);
  EXPECT_EQ(std::strlen(army->name), 39u);
  EXPECT_EQ(std::strlen(FlightWaypointTable[0][0]->notes), 255u);
  Trigger* t = MissionTriggers->list->trigger;
  EXPECT_EQ(std::strlen(t->name), 63u);
  EXPECT_EQ(std::strlen(t->actions[0]->p[0].text), 127u);
  EXPECT_EQ(std::strlen(MissionSummary), 8191u);
}

// The end of the file closes whatever is still open, and the mission counts as read. The texts
// stop at different places: inside a list of words, after a finished value, or right after a
// keyword whose value is absent, such as .Hour.
TEST_F(Faults, EndOfFileInsideBlocksEndsThem) {
  const char* cut[] = {
      ".Mission 0.1 .Entity .TypeName P51 .TagIdentifier 1",
      ".Mission 0.1 .Aggregate .Type Flight .Info .SquadName Ambrose",
      ".Mission 0.1 .Aggregate .Type ArmyGroup .Info DOCUMENT a b",
      ".Mission 0.1 .Aggregate .Type Division .Info SUBTYPE a b UNIT x",
      ".Mission 0.1 .Waypoint .Set 1 .ID 1 .Notes a b",
      ".Mission 0.1 .Trigger .Name a b",
      ".Mission 0.1 .Trigger .Check .PLANEDAMAGED .Squad Ambrose .EndString .Flight",
      ".Mission 0.1 .Trigger .Action .AWAKEOBJ .TagIdentifier 5 .Placement",
      ".Mission 0.1 .MissionSummary a b",
      ".Mission 0.1 .TimeNDate .Hour",
  };
  for (const char* text : cut) {
    SessionReset();
    EXPECT_EQ(Read(text), 1) << text;
  }
}

// What is no mission is refused, with the file named in the reason: an empty file, random
// bytes, a pair file cut short, and pair files naming a missing file or themselves.
TEST_F(Faults, WhatIsNoMissionIsRefused) {
  // A good file stands beside the pair files, so that a pair naming it and missing.mis can fail
  // only over the missing half, whichever place that half takes.
  Write("good.mis", Mission(Plane("P51", 1)));
  std::string bytes;
  uint32_t x = 12345;
  // A linear congruential generator with a fixed seed gives the same bytes on each run. The top
  // byte is taken because the low bits of such a generator repeat after short periods.
  for (int i = 0; i < 4096; i++) x = x * 1103515245u + 12345u, bytes += static_cast<char>(x >> 24);
  const std::string refused[] = {
      "",
      " \n\t\n",
      bytes,
      "Pair a",
      "Pair a missing.mis b good.mis c None\n",
      "Pair a good.mis b missing.mis c None\n",
      "Pair a f.mis b f.mis c None\n",
  };
  for (const std::string& text : refused) {
    SessionReset();
    // Cleared before each read, so that the reason found below belongs to this text and not to the
    // one before.
    MissionReadFault[0] = 0;
    EXPECT_EQ(Read(text), 0) << text.substr(0, 40);
    EXPECT_NE(std::string(MissionReadFault).find("f.mis"), std::string::npos) << MissionReadFault;
    // This matters most for the pair whose first file is good and whose second is missing: the
    // refusal must not leave a player aircraft from the first.
    EXPECT_EQ(PlayerAircraft, nullptr);
  }
  // The counterpart to the refusals: the same pair form reads once both names can be opened, even
  // when they are the same file. The last refusal's reason is not cleared here, so finding it
  // empty shows that the reset or the good read clears it.
  SessionReset();
  EXPECT_EQ(Read("Pair a good.mis b good.mis c None\n"), 1);
  EXPECT_STREQ(MissionReadFault, "");
  EXPECT_NE(ByKey(1), nullptr);
}

// Absurd numbers are held to ranges far beyond any mission at read: they no longer reach the
// flight model and the sky as infinities.
TEST_F(Faults, AbsurdRealsAreHeldToFiniteRanges) {
  // These values still fit a float, whose largest is about 3.4e38, so a check for finite input
  // alone would let them through. Squaring 1e30, or multiplying 3e38 by 2, already gives infinity.
  ASSERT_EQ(Read(Mission(Plane("P51", 1, ".PositionX 1e30 .PositionY -1e30 .PositionZ 3e38 .Yaw 1e38 .Pitch -1e37"
                                         " .Speed 1e38 .FuelPercent 1e20") +
                         ".Aggregate .Type Flight .PositionX 1e30 .Yaw 1e30 .Speed -1e38 " + Plane("P51", 2) +
                         ".EndAggregate\n.Waypoint .Set 1 .ID 1 .PosX 1e30 .PosY 1e30 .PosZ -1e30 .TargetSpeed 1e38"
                         " .ActionInfo .Radius 1e38 .Time 1e38 .Altitude 1e38 .EndActionInfo .EndWayPoint\n")),
            1);
  auto* a = static_cast<Aircraft*>(ByKey(1));
  ASSERT_NE(a, nullptr);
  // A comparison with NaN is false, so EXPECT_LE rejects a NaN here as well as a value out of
  // range.
  for (float v : {a->position[0], a->position[1], a->position[2]}) EXPECT_LE(std::fabs(v), 1e6f);
  for (float v : {a->attitude[0], a->attitude[1], a->attitude[2]}) EXPECT_LE(std::fabs(v), 63.0f);
  EXPECT_LE(std::fabs(a->airspeed), 1000.0f);
  EXPECT_LE(a->fuelLoad, 1.0f);
  for (float v : {a->velocity[0], a->velocity[1], a->velocity[2]}) EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 1000);
  Aggregate* flight = FirstGroup(0x6000);
  ASSERT_NE(flight, nullptr);
  EXPECT_LE(std::fabs(flight->position[0]), 1e6f);
  for (float v : {flight->velocity[0], flight->velocity[2]}) EXPECT_TRUE(std::isfinite(v) && std::fabs(v) <= 1000);
  FlightWaypoint* w = FlightWaypointTable[0][0];
  ASSERT_NE(w, nullptr);
  for (float v : {w->position[0], w->position[1], w->position[2], w->speed, w->radius, w->time, w->altitude})
    EXPECT_LE(std::fabs(v), 1e6f);
}

// Two hundred nested groups must neither exhaust the stack nor fail the read. What becomes of the
// plane at the bottom is left open, as only the result is checked.
TEST_F(Faults, NestingIsBounded) {
  std::string deep;
  for (int i = 0; i < 200; i++) deep += ".Aggregate .Type ArmyGroup ";
  deep += Plane("P51", 1);
  for (int i = 0; i < 200; i++) deep += ".EndAggregate ";
  ASSERT_EQ(Read(Mission(deep)), 1);
  // A pair file that names itself reads its parts only a few deep.
  std::string self = Write("self.mis", "Pair a self.mis b self.mis c None\n");
  EXPECT_EQ(MissionRead(self.c_str(), 0), 0);
}

// The unknown entity holds another .Entity but the two share one .EndEntity, so skipping has to
// stop at the first .EndEntity. If nested blocks were counted, the outer one would stay open to
// the end of the file and swallow plane 1. The other two blocks name known types that are no use
// as an entity here, and they must go without a trace.
TEST_F(Faults, UnknownOrWrongClassEntitiesAreSkippedWhole) {
  ASSERT_EQ(Read(Mission(".Entity .TypeName NOSUCHTYPE .Entity .TypeName P51 .TagIdentifier 9 .EndEntity\n"
                         ".Entity .TypeName Flight .TagIdentifier 8 .EndEntity\n"
                         ".Entity .TypeName 20MM .TagIdentifier 7 .EndEntity\n" +
                         Plane("P51", 1))),
            1);
  EXPECT_EQ(ByKey(9), nullptr);
  EXPECT_EQ(ByKey(8), nullptr);
  EXPECT_EQ(ByKey(7), nullptr);
  EXPECT_NE(ByKey(1), nullptr);
}

// A .Skill with no controller to receive it is read over and does not create one, so the plane's
// ai stays null. The tank has one .Skill before its .VehicleAI and one after.
TEST_F(Faults, SkillWithoutControllerAndExtraChecksAreReadOver) {
  ASSERT_EQ(Read(Mission(".Entity .TypeName P51 .TagIdentifier 1 .Skill ACE .EndEntity\n"
                         ".Entity .TypeName PANZER .TagIdentifier 2 .Skill ACE .VehicleAI 1 .Skill Rookie .EndEntity\n"
                         ".Trigger .Check .TIME 1 .EndCheck .Check .TIME 2 .EndCheck .Check .TIME 3 .EndCheck\n"
                         " .Action .ENDSIM .EndAction .Action .DISPLAYLOGO .EndAction .Action .DISPLAYTEXT .StartString"
                         " x .EndString .EndAction\n"
                         " .Check stray 12 .RANDOM 40 junk .EndCheck .EndTrigger\n")),
            1);
  auto* a = static_cast<Aircraft*>(ByKey(1));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->ai, nullptr);
  Trigger* t = MissionTriggers->list->trigger;
  // The third check, and the later .Check block with stray words in it, must not overwrite the
  // first two. The same goes for the third action and the two checked below.
  EXPECT_FLOAT_EQ(t->checks[0]->p[0].f, 1);
  EXPECT_FLOAT_EQ(t->checks[1]->p[0].f, 2);
  EXPECT_EQ(t->actions[0]->type, kActionEndSim);
  EXPECT_EQ(t->actions[1]->type, kActionDisplayLogo);
}

TEST_F(Faults, PairFileNamesStayBesideThePairFile) {
  fs::create_directories(dir_ / "sub");
  // A valid mission, so that "../outside.mis" would succeed if it were opened: plane 1 turning up
  // shows that the reader left the pair file's folder.
  Write("outside.mis", Mission(Plane("P51", 1)));
  const char* names[] = {"../outside.mis", "/etc/passwd", "sub/../outside.mis", "C:\\x.mis", "..\\outside.mis"};
  for (const char* name : names) {
    SessionReset();
    std::string pair = (dir_ / "sub" / "pair.mis").string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before MissionRead opens it.
    std::ofstream(pair) << "Pair a " << name << " b " << name << " c None\n";
    EXPECT_EQ(MissionRead(pair.c_str(), 0), 0);
    EXPECT_EQ(ByKey(1), nullptr) << name;
  }
}

TEST_F(Faults, NonFiniteRealsReadZero) {
  // Capturing has to begin before the read. Gtest allows one capture of a stream at a time, so it
  // is ended straight after.
  testing::internal::CaptureStderr();
  // The literal 1e400 looks finite but exceeds even a double's range, so it counts as infinite
  // like the spelled-out ones.
  ASSERT_EQ(Read(Mission(Plane("P51", 1, ".PositionX nan .PositionY inf .Yaw -inf .Speed nan .FuelPercent 1e400"))), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  Entity* e = ByKey(1);
  ASSERT_NE(e, nullptr);
  for (float v : {e->position[0], e->position[1], e->attitude[0], e->velocity[0], e->velocity[2]}) EXPECT_EQ(v, 0.0f);
  // Each is said with the file and the line it stands in.
  for (const char* value : {"\"nan\"", "\"inf\"", "\"-inf\"", "\"1e400\""}) EXPECT_NE(said.find(value), std::string::npos) << value;
  EXPECT_NE(said.find(".mis: "), std::string::npos) << said;
  EXPECT_NE(said.find(".PositionX nan .PositionY inf"), std::string::npos) << said;
}

// The distance is stored squared: 100000 becomes 10000000000, beyond the 32-bit limit of
// 2147483647. Kept in 32 bits it would wrap to 1410065408 and be saved as a distance of about
// 37551. The writer has to give back the plain 100000.
TEST_F(Faults, SquaredDistancesHold64Bits) {
  ASSERT_EQ(Read(Mission(Plane("P51", 1) + Plane("P51", 2) +
                         ".Trigger .Check .CLOSETOTARGET .TagIdentifier 1 .TagIdentifier 2 .Distance 100000 .EndCheck"
                         " .EndTrigger\n")),
            1);
  EXPECT_EQ(MissionTriggers->list->trigger->checks[0]->p[4].wide, 10000000000LL);
  EXPECT_NE(Saved().find("\t\t\t.Distance 100000\n"), std::string::npos);
}

// The check names its division by text, and the reader must turn that into the id of the group
// with the same name. The .Tank and .Amount that follow must leave the target as it is.
TEST_F(Faults, TankDamagedKeepsTheDivisionsId) {
  ASSERT_EQ(Read(Mission(".Aggregate .Type Division .Info .Name 9th PzD .EndName .EndInfo .EndAggregate\n"
                         ".Trigger .Check .TANKDAMAGED .Division 9th PzD .EndString .Tank T .EndString .Amount 5"
                         " .EndCheck .EndTrigger\n")),
            1);
  EXPECT_EQ(MissionTriggers->list->trigger->checks[0]->target, static_cast<int32_t>(FirstGroup(0x6002)->id));
}

TEST_F(Faults, WriteFailuresAnswerZeroAndKeepTheOldFile) {
  EXPECT_EQ(MissionSave((dir_ / "no" / "such" / "folder" / "x").string().c_str()), 0);
  std::string kept = Write("kept.mis", "old");
  // A directory already holding the temporary file's name makes the save fail before the target is
  // touched, so the old contents must survive.
  fs::create_directories(dir_ / "kept.mis.tmp");  // the temporary file cannot be made
  EXPECT_EQ(MissionSave(kept.c_str()), 0);
  EXPECT_EQ(Slurp(kept), "old");
}

TEST_F(Faults, GroupMembersAreWrittenOnceAndQuickFilesHoldEightFlights) {
  std::string flights;
  for (int i = 0; i < 10; i++) flights += ".Aggregate .Type Flight " + Plane("P51", 100 + i) + ".EndAggregate\n";
  ASSERT_EQ(Read(Mission(".Aggregate .Type ArmyGroup .Info .Name A .EndName .EndInfo .Aggregate .Type Flight " +
                         Plane("P51", 1) + ".EndAggregate .EndAggregate\n" + flights)),
            1);
  // One flight inside the army group and ten outside make 11. A count of 12 would mean the inner
  // flight was written again at the top level.
  EXPECT_EQ(Count(Saved(), ".Type Flight"), 11);
  std::string quick = (dir_ / "quick.mis").string();
  ASSERT_EQ(QuickMissionSave(quick.c_str()), 1);
  std::string q = Slurp(quick);
  EXPECT_EQ(Count(q, ".Type Flight"), 8);
  // The slots are numbered from 0, so eight flights end at .Slave7Aggregate.
  EXPECT_EQ(Count(q, ".Slave7Aggregate"), 1);
  EXPECT_EQ(Count(q, ".Slave8Aggregate"), 0);
}

TEST_F(Faults, TriggersOnHeldEntitiesAndSquadronsAreKept) {
  ASSERT_EQ(Read(Mission(Plane("P51", 1) +
                         ".Trigger .Name Wake .EndString .Check .TIME 1 .EndCheck .Action .AWAKEOBJ .TagIdentifier 1"
                         " .EndAction .EndTrigger\n"
                         ".Trigger .Name Squad .EndString .Check .PLANESREMAININGINSQUAD .Squad 7 .EndString"
                         " .Amount 0 .EndCheck .EndTrigger\n")),
            1);
  // The held plane is found by its key but not by its id. A writer that dropped triggers whose
  // target it could not look up by id would lose the Wake trigger.
  EXPECT_EQ(EntityFindById(ByKey(1)->id), nullptr);  // held at once
  std::string text = Saved();
  EXPECT_NE(text.find(".Name Wake .EndString"), std::string::npos);
  EXPECT_NE(text.find(".Name Squad .EndString"), std::string::npos);
}

// Reads, saves, reads the save and saves again: the two saves must be equal, so nothing may grow
// or shrink with each round. The values are then checked after a third read. One group gives its
// name between .Name and .EndName, the other as "Name = Solo".
TEST_F(Faults, ArmyGroupInfoAndSummaryReadBackAsWritten) {
  ASSERT_EQ(Read(Mission(".Aggregate .Type ArmyGroup .Info .Name Kampfgruppe Peiper .EndName Waypoint = 2"
                         " Next Waypoint = 5 Orders = HOLD POSITION Side = ALLIED .EndInfo .EndAggregate\n"
                         ".Aggregate .Type ArmyGroup .Info Name = Solo .EndInfo .EndAggregate\n"
                         ".MissionSummary Two\nlines\n.EndMissionSummary\n")),
            1);
  std::string first = Saved();
  SessionReset();
  ASSERT_EQ(Read(first), 1);
  std::string second = Saved();
  EXPECT_EQ(first, second);
  SessionReset();
  ASSERT_EQ(Read(second), 1);
  Aggregate* a = FirstGroup(0x6001);
  auto* info = static_cast<ArmyGroupInfo*>(a->extra);
  // Words are joined with a space before each, the first included. A line break inside the summary
  // counts as a word of its own, which gives " Two \n lines", and the one before the end word is
  // dropped.
  EXPECT_STREQ(info->name, " Kampfgruppe Peiper");
  EXPECT_EQ(info->waypoint, 2);
  EXPECT_EQ(info->nextWaypoint, 5);
  EXPECT_EQ(info->orders, 2);
  EXPECT_EQ(a->side, 1);
  EXPECT_STREQ(MissionSummary, " Two \n lines");
  EXPECT_NE(first.find("Name = Solo"), std::string::npos);
}

// The tag list hangs on a global pointer of its own, so the reset has to clear it too, or one
// mission's tags would show up in the next.
TEST_F(Faults, TagListGoesWithTheSession) {
  ASSERT_EQ(Read(Mission(Plane("P51", 1, ".TAG first"))), 1);
  ASSERT_NE(MissionTags, nullptr);
  SessionReset();
  EXPECT_EQ(MissionTags, nullptr);
}

// Way-point set numbers of aircraft and vehicles: the written ones read as their set, every
// other number (the extremes of a 32-bit integer among them) as none, and none is written back
// as none.
TEST_F(Faults, WayPointSetNumbersOutsideTheTablesReadAsNone) {
  // Numbers 1 to 48 become 0 to 47. For none, a plane gets kDefaultFlight and a vehicle -1.
  const struct {
    const char* number;
    int plane, route;  // read
  } cases[] = {{"1", 0, 0},           {"48", 47, 47},         {"49", kDefaultFlight, -1}, {"0", kDefaultFlight, -1},
               {"-1", kDefaultFlight, -1}, {"-2147483648", kDefaultFlight, -1}, {"2147483647", kDefaultFlight, -1},
               {"99999999999", kDefaultFlight, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    SessionReset();
    std::string n = c.number;
    ASSERT_EQ(Read(Mission(Plane("P51", 1, ".PlaneWayPoints " + n) + ".Entity .TypeName PANZER .TagIdentifier 2"
                                                                         " .VehicleAI 1 .VehicleWayPoints " + n +
                           " .EndEntity\n")),
              1);
    auto* plane = static_cast<Aircraft*>(ByKey(1));
    auto* tank = static_cast<GroundVehicle*>(ByKey(2));
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(plane->flightIndex, c.plane);
    EXPECT_EQ(tank->route, c.route);
    // Whatever the world holds, the writer writes a number that reads back the same.
    plane->flightIndex = c.plane == kDefaultFlight ? -2147483647 - 1 : c.plane;
    // Where none is expected, both fields are set to extremes instead of the values the reader
    // gave. Adding 1 to 2147483647 to get the file's number would overflow, so the writer has to
    // check the range first. The plane's value is spelled as a subtraction because 2147483648 does
    // not fit an int.
    tank->route = c.route < 0 ? 2147483647 : c.route;
    std::string saved = Saved();
    SessionReset();
    ASSERT_EQ(MissionRead((dir_ / "saved.mis").string().c_str(), 0), 1) << saved;
    // The reset ended the entities these pointed to. Setting them to null makes an entity that
    // fails to come back show as null and not as a stale pointer.
    plane = nullptr, tank = nullptr;
    // Finds the two by class, as the save holds one plane and one tank. Vehicles flagged
    // kEntityKeep are passed over.
    for (Entity* e = EntityFirst(); e; e = EntityNext()) {
      if (e->ClassWord() == kClassAircraft) plane = static_cast<Aircraft*>(e);
      if (e->ClassWord() == kClassVehicle && !(e->flags & kEntityKeep)) tank = static_cast<GroundVehicle*>(e);
    }
    ASSERT_NE(plane, nullptr);
    ASSERT_NE(tank, nullptr);
    EXPECT_EQ(plane->flightIndex, c.plane);
    EXPECT_EQ(tank->route, c.route);
    // For a vehicle, none is written by leaving the keyword out, not by writing a number that
    // stands for none.
    EXPECT_EQ(Count(saved, ".VehicleWayPoints"), c.route < 0 ? 0 : 1);
  }
}

// A refusal shows what the file holds in printable form only, and the bytes of a file that is
// no text are named as no file: such a file is simply no mission. A number that is not finite
// goes to the log with its line, in printable form too.
TEST_F(Faults, WhatAFileHoldsIsShownPrintableOnly) {
  // Line breaks are allowed because the log consists of lines. The cast matters where char is
  // signed: a byte such as 0x9B would otherwise be negative and miss the upper test.
  auto printable = [](const std::string& s) {
    for (char c : s)
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\n') || static_cast<unsigned char>(c) >= 0x7F) return false;
    return true;
  };
  for (uint32_t seed : {1u, 12345u, 777u}) {
    std::string bytes;
    uint32_t x = seed;
    for (int i = 0; i < 512; i++) x = x * 1103515245u + 12345u, bytes += static_cast<char>(x >> 24);
    const std::string texts[] = {bytes, "Pair a \x1b[2J\x01.mis b good.mis c None\n", "Pair a ok.mis b \xC3\xA9\x9B.mis c\n"};
    for (const std::string& text : texts) {
      SCOPED_TRACE(seed);
      SessionReset();
      EXPECT_EQ(Read(text), 0);
      // The whole reason is compared, so nothing from the file's contents can be in it, not even a
      // replaced form of the names in the pair texts.
      EXPECT_EQ(std::string(MissionReadFault),
                (dir_ / "f.mis").string() + ": not a mission file (nor a pair file naming two beside it)");
    }
  }
  testing::internal::CaptureStderr();
  // The last literal is split because a hex escape takes every hex digit after it, and "\x9b31"
  // would be read as one number.
  ASSERT_EQ(Read(Mission(Plane("P51", 1, ".PositionX inf\x1b]0;owned\x07 .Yaw nan\x9b" "31m"))), 1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(printable(said)) << said;
  // Each control byte becomes one question mark and the printable characters between them stay, so
  // the value can still be recognised in the log.
  EXPECT_NE(said.find("\"inf?]0;owned?\""), std::string::npos) << said;
}
