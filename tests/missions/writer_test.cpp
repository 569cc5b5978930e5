// The two writers against golden texts written by hand, the name rule, the clock bounds and
// a flight's members written where its start puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>

#include "app/clock.h"
#include "frontend/planner.h"
#include "mission_fixture.h"
#include "world/terrain.h"

using namespace missiontest;

namespace {

// The flight's leader flies way set 1: it is written turned towards that set's first way
// point (26.565 degrees), where the flight's start turns it; the flight keeps its own heading.
const char* const kWorld =
    ".Mission 0.1\n"
    ".TimeNDate .Hour 25 .Minute 70\n"
    ".Aggregate .Type Flight .TagIdentifier 1 .PositionX 100 .PositionY 1000 .PositionZ 200 .Yaw 90 .Speed 120\n"
    " .Side = Allied .Info .SquadName Baddog .EndSquadName .FlightName Red .EndFlightName"
    " .Spread V Formation .EndSpreadType .EndInfo\n"
    " .Entity .TypeName P51 .TagIdentifier 2 .IsPlayer .Skill Veteran .PlaneWayPoints 1 .CallSign Baddog21\n"
    "  .MPCallSign Ace .FuelPercent 50 .PositionX 100 .PositionY 1000 .PositionZ 200 .Yaw 90 .Speed 120\n"
    "  .WeaponLoadOut P51_AUX_FUEL .EndEntity\n"
    ".EndAggregate\n"
    ".Entity .TypeName COMBOBRIDGE .TagIdentifier 3 .PositionX 5 .PositionY 6 .PositionZ 7 .Side = Axis .EndEntity\n"
    ".Waypoint .Set 1 .ID 1 .PosX 1000 .PosY 500 .PosZ 2000 .Type Location .TargetSpeed 100 .Action Cap\n"
    " .ActionInfo .Radius 3000 .Time 300 .Altitude 1500 .EndActionInfo .EndWayPoint\n"
    ".Waypoint .Set 3 .ID 2 .PosX 1 .EndWayPoint\n"
    ".Trigger .MISSIONOBJECTIVE .Check .TIME 5 .EndCheck .Action .CHANGESIDE .TagIdentifier 3 .EndAction .EndTrigger\n"
    ".MissionSummary Fly well .EndMissionSummary\n"
    ".EndMission\n";

// Puts the run's entity ids into a golden text. Each search starts again from the beginning and
// ends when the placeholder is gone; this terminates because the digits put in can never form a
// name in braces.
std::string Fill(std::string text, const std::map<std::string, uint32_t>& ids) {
  for (const auto& [name, id] : ids)
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), std::to_string(id));
  return text;
}

}  // namespace

class Writers : public MissionTest {};

TEST_F(Writers, FullWriterGolden) {
  ASSERT_EQ(MissionRead(Write("w.mis", kWorld).c_str(), 0), 1);
  // The writer puts out each entity's own id, not the .TagIdentifier it was read with, so the ids
  // can only be looked up after the read. ByKey still finds the entities by the file's numbers 1,
  // 2 and 3.
  std::map<std::string, uint32_t> ids = {{"{F}", ByKey(1)->id}, {"{P}", ByKey(2)->id}, {"{B}", ByKey(3)->id}};
  std::string out = (dir_ / "out").string();
  ASSERT_EQ(MissionSave(out.c_str()), 1);
  // The source gives hour 25 and minute 70; each is held to its own bound, with no carry from
  // minutes into hours.
  EXPECT_EQ(SimClock.dayHours, 24u);
  EXPECT_EQ(SimClock.dayMinutes, 59u);
  // The leader's yaw follows from its place (100, 200) and the first way point of set 1 at (1000,
  // 2000) in x and z: 900 across and 1800 ahead give atan(900 / 1800), about 26.565 degrees. The
  // source's way point of set 3 does not appear here, and fields the source left out, such as
  // pitch, roll and the bridge's load-out, are written with defaults.
  const std::string expected =
      ".Mission\t\t0.1\n\n"
      ".TimeNDate\n.Hour\t24\n.Minute\t59\n\n\n"
      ".Aggregate\n.Type Flight\n.TagIdentifier {F}\n.PositionX 100.00\n.PositionY 1000.00\n.PositionZ 200.00\n"
      ".Yaw 90.00000\n.Speed 120.0000\n.Side = Allied\n.Nation\t American\n.Info\n"
      ".SquadName Baddog \n.EndSquadName \n.FlightName Red \n.EndFlightName \n.Spread\tV Formation \n.EndSpreadType\n"
      ".EndInfo\n"
      ".Entity\n\t.TypeName P51\n\t.TagIdentifier {P}\n\t.IsPlayer\n\t.PlaneWayPoints\t1\n\t.Callsign  Baddog21\n"
      "\t.MPCallsign  Ace\n\t.FuelPercent \t 50.000000\n\t.Skill\tVeteran\n\t.PositionX 100.00\n\t.PositionY 1000.00\n"
      "\t.PositionZ 200.00\n\t.Yaw 26.56504\n\t.Pitch 0.00000\n\t.Roll 0.00000\n\t.Speed 120.000\n\t.Side = Allied\n"
      "\t.WeaponLoadOut  P51_AUX_FUEL\n.EndEntity\n"
      ".EndAggregate\n"
      ".Entity\n\t.TypeName COMBOBRIDGE\n\t.TagIdentifier {B}\n\t.PositionX 5.00\n\t.PositionY 6.00\n\t.PositionZ 7.00\n"
      "\t.Yaw 0.00000\n\t.Pitch 0.00000\n\t.Roll 0.00000\n\t.Speed 0.000\n\t.Side = Axis\n\t.WeaponLoadOut  NONE\n"
      ".EndEntity\n"
      "\n\n"
      ".WayPoint\n.Set  1\n.ID  1\n.Posx  1000\n.Posy  500\n.Posz  2000\n.Type \tLocation\n.TargetSpeed \t100.0\n"
      ".TargetID   0\n.Action \tCAP\n.ActionInfo\n.Radius\t\t3000\n.Time\t\t\t300\n.Altitude\t\t1500\n.EndActionInfo\n"
      ".Notes\n\n.EndNotes\n.EndWayPoint\n"
      "\n\n"
      ".Trigger\n\t.MISSIONOBJECTIVE\n\t.Name Trigger Unnamed .EndString\n\t.Check\n\t\t.TIME 5.000000\n\t.EndCheck\n"
      "\t.Action\n\t\t.CHANGESIDE\n\t\t\t.TagIdentifier {B}\n\t.EndAction\n.EndTrigger\n"
      ".MissionSummary Fly well\n.EndMissionSummary\n.EndMission\n";
  EXPECT_EQ(Slurp(out + ".mis"), Fill(expected, ids));
}

TEST_F(Writers, QuickWriterGolden) {
  ASSERT_EQ(MissionRead(Write("q.mis", kWorld).c_str(), 0), 1);
  std::string out = (dir_ / "quick.MIS").string();
  ASSERT_EQ(QuickMissionSave(out.c_str()), 1);
  // Unlike the full text, this one has no clock, no .TagIdentifier on the flight or entities, and
  // no .TargetID or .Notes on the way point. The trigger's action still names its entity by id, so
  // {B} is the one placeholder to fill. The summary text also starts on a line of its own.
  const std::string expected =
      ".Mission\t\t0.1\n\n"
      ".Aggregate\n.Type Flight\n.PositionX 100.00\n.PositionY 1000.00\n.PositionZ 200.00\n"
      ".Yaw 90.00000\n.Speed 120.0000\n.Side = Allied\n.Nation\t American\n.Info\n"
      ".SquadName Baddog \n.EndSquadName \n.FlightName Red \n.EndFlightName \n.Spread\tV Formation \n.EndSpreadType\n"
      ".EndInfo\n"
      ".Entity\n.TypeName P51\n.IsPlayer\n.PlaneWayPoints\t1\n.Callsign  Baddog21\n"
      "\t.MPCallsign  Ace\n.FuelPercent \t 50.000000\n.Skill\tVeteran\n.PositionX 100.00\n.PositionY 1000.00\n"
      ".PositionZ 200.00\n.Yaw 26.56504\n.Pitch 0.00000\n.Roll 0.00000\n.Speed 120.000\n.Side = Allied\n"
      ".WeaponLoadOut  P51_AUX_FUEL\n.EndEntity\n"
      ".EndAggregate\n"
      ".Entity\n.TypeName COMBOBRIDGE\n.PositionX 5.00\n.PositionY 6.00\n.PositionZ 7.00\n"
      ".Yaw 0.00000\n.Pitch 0.00000\n.Roll 0.00000\n.Speed 0.000\n.Side = Axis\n.WeaponLoadOut  NONE\n"
      ".EndEntity\n"
      "\n\n"
      ".WayPoint\n.Set  1\n.ID  1\n.Posx  1000\n.Posy  500\n.Posz  2000\n.Type \tLocation\n.TargetSpeed \t100.0\n"
      ".Action \tCAP\n.ActionInfo\n.Radius\t\t3000\n.Time\t\t\t300\n.Altitude\t\t1500\n.EndActionInfo\n"
      ".EndWayPoint\n"
      ".Trigger\n\t.MISSIONOBJECTIVE\n\t.Name Trigger Unnamed .EndString\n\t.Check\n\t\t.TIME 5.000000\n\t.EndCheck\n"
      "\t.Action\n\t\t.CHANGESIDE\n\t\t\t.TagIdentifier {B}\n\t.EndAction\n.EndTrigger\n"
      ".MissionSummary\n Fly well\n.EndMissionSummary\n.EndMission\n";
  EXPECT_EQ(Slurp(out), Fill(expected, {{"{B}", ByKey(3)->id}}));
}

// The cases show that the last extension decides. One that begins with mis in either case is kept,
// so "lower.mission" stays as it is, while "dots.mis.bak" gains another .mis because its last
// extension is bak.
TEST_F(Writers, NameRule) {
  struct {
    const char* name;
    const char* file;
  } cases[] = {{"plain", "plain.mis"}, {"upper.MIS", "upper.MIS"}, {"other.txt", "other.txt.mis"},
               {"dots.mis.bak", "dots.mis.bak.mis"}, {"lower.mission", "lower.mission"}};
  char out[256];
  for (const auto& c : cases) {
    MissionSaveName(c.name, out, sizeof out);
    EXPECT_STREQ(out, c.file) << c.name;
  }
}

// Call signs that read as one quoted token are written so that they read back the same, by
// both writers, and the second writing equals the first.
TEST_F(Writers, CallSignsReadBackAsOneToken) {
  // Each pair holds the call sign as it stands in the file and as it must be in memory. Inside
  // quotes, tabs, double spaces and // belong to the name; they neither end the token nor start a
  // comment.
  const char* signs[][2] = {{"\"Yorkshire Blue 1\"", "Yorkshire Blue 1"},
                            {"\"\t//tab  and two\"", "\t//tab  and two"},
                            {"Plain", "Plain"},
                            {"\"//slashes\"", "//slashes"}};
  for (const auto& s : signs) {
    SCOPED_TRACE(s[1]);
    SessionReset();
    // The keyword is spelt .CALLSIGN here, .CallSign in the world above and .Callsign by the
    // writers, so reading must ignore its case. The same sign goes into both name fields, which
    // are checked separately after the read back.
    std::string text = std::string(".Mission 0.1\n.Entity .TypeName P51 .TagIdentifier 2 .IsPlayer .CALLSIGN ") + s[0] +
                       " .MPCallSign " + s[0] + " .PositionY 1000 .EndEntity\n.EndMission\n";
    ASSERT_EQ(MissionRead(Write("c.mis", text).c_str(), 0), 1);
    ASSERT_NE(PlayerAircraft, nullptr);
    // Checked before anything is saved, so that a fault in reading the source is not taken for one
    // in writing.
    ASSERT_STREQ(PlayerAircraft->callSign, s[1]);
    // The quick pass does not go back to the source text: it saves the mission that the full pass
    // wrote and read back. A sign spoilt by the full writer would therefore fail in both passes.
    for (bool quick : {false, true}) {
      std::string first = (dir_ / "first.mis").string(), second = (dir_ / "second.mis").string();
      ASSERT_EQ(quick ? QuickMissionSave(first.c_str()) : MissionSave(first.c_str()), 1);
      SessionReset();
      ASSERT_EQ(MissionRead(first.c_str(), 0), 1);
      ASSERT_NE(PlayerAircraft, nullptr);
      EXPECT_STREQ(PlayerAircraft->callSign, s[1]) << quick;
      EXPECT_STREQ(PlayerAircraft->mpCallSign, s[1]) << quick;
      ASSERT_EQ(quick ? QuickMissionSave(second.c_str()) : MissionSave(second.c_str()), 1);
      EXPECT_EQ(Slurp(first), Slurp(second)) << quick;
    }
  }
}

// A flight whose members still stand where they were first placed (5,000 ft, heading north, at
// rest) while the flight itself was planned at 10,000 ft, east, 300 mph, or on the ground: the
// members are written where the flight's start puts them, by both writers.
TEST_F(Writers, AFlightsMembersAreWrittenWhereTheFlightStartsThem) {
  float at[3] = {50000, 0, 40000};
  // Heights in a mission are absolute, so the ground height at the flight's x and z is added to
  // every planned height below.
  const float ground = TerrainHeightAt(at, nullptr);
  // Feet are divided by 3.275 to give world units: 5,000 ft is about 1,526.7 above the ground.
  const float placed = ground + 5000 / 3.275f;
  for (float above : {10000 / 3.275f, 0.0f}) {
    for (bool quick : {false, true}) {
      SCOPED_TRACE(std::to_string(above) + (quick ? " quick" : " full"));
      SessionReset();
      std::string members;
      // The members get tags 2 to 4 and stand 50 apart in x. Height, yaw and speed all differ from
      // the airborne flight's, so values copied through unchanged would show up in the comparison.
      for (int k = 0; k < 3; k++)
        members += Plane("P51", 2 + k, ".PlaneWayPoints 49 .PositionX " + std::to_string(50000 + 50 * k) +
                                           " .PositionY " + std::to_string(placed) + " .PositionZ 40000 .Yaw 0 .Speed 0");
      // The factor turns miles per hour into the file's speed unit: 300 mph becomes about 134.17.
      std::string text = Mission(".Aggregate .Type Flight .TagIdentifier 1 .PositionX 50000 .PositionY " +
                                 std::to_string(ground + above) + " .PositionZ 40000 .Yaw 90 .Speed " +
                                 std::to_string(300 * 0.44722718) + " .Side = Allied\n" + members + ".EndAggregate\n");
      ASSERT_EQ(MissionRead(Write("members.mis", text).c_str(), 0), 1);
      std::string out = (dir_ / "members-out.mis").string();
      // The save must come before AggregatePlaceMembers below. With the members already moved by
      // the test, a writer that merely copied their current places would pass too.
      ASSERT_EQ(quick ? QuickMissionSave(out.c_str()) : MissionSave(out.c_str()), 1);
      // Where the flight's start puts them.
      auto* flight = static_cast<Aggregate*>(ByKey(1));
      ASSERT_NE(flight, nullptr);
      ASSERT_EQ(flight->count, 3);
      AggregatePlaceMembers(flight);
      // The starts are copied out as plain values because the session is reset before the file is
      // read back and compared.
      struct Start {
        float position[3], yaw, speed;
      } start[3];
      for (int k = 0; k < 3; k++) {
        const Entity* m = flight->members[k];
        start[k] = {{m->position[0], m->position[1], m->position[2]},
                    m->attitude[0],
                    std::hypot(m->velocity[0], m->velocity[2])};
      }
      // Ties the expected values to the plan itself. Without it, the file and the placed members
      // could agree on a wrong height and still pass.
      EXPECT_NEAR(start[0].position[1], ground + above, 0.5f);
      // What the file says.
      SessionReset();
      // The multiplayer reader finds the file by its name through the resource files.
      ASSERT_EQ(quick ? MissionReadMulti("members-out.mis", 8) : MissionRead(out.c_str(), 0), 1);
      // The flight is looked up by class and subtype, not with ByKey(1), because the quick writer
      // leaves its tag out and the full writer replaces it with an id.
      Aggregate* read = nullptr;
      for (Entity* e = EntityFirst(); e; e = EntityNext())
        if (e->ClassWord() == kClassAggregate && e->Subtype() == 0x6000) read = static_cast<Aggregate*>(e);
      ASSERT_NE(read, nullptr);
      ASSERT_EQ(read->count, 3);
      // The tolerances allow for the decimals written: positions have two, so rounding costs up to
      // 0.005, and speed has three. The speed read back is compared with the horizontal part of
      // the placed member's velocity.
      for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        const Entity* m = read->members[k];
        for (int i = 0; i < 3; i++) EXPECT_NEAR(m->position[i], start[k].position[i], 0.01f);
        EXPECT_NEAR(m->attitude[0], start[k].yaw, 1e-4f);
        EXPECT_NEAR(m->airspeed, start[k].speed, 1e-3f);
      }
    }
  }
}
