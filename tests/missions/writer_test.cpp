// The two writers against golden texts written by hand, the name rule and the clock bounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "app/clock.h"
#include "mission_fixture.h"

using namespace missiontest;

namespace {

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

std::string Fill(std::string text, const std::map<std::string, uint32_t>& ids) {
  for (const auto& [name, id] : ids)
    for (size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), std::to_string(id));
  return text;
}

}  // namespace

class Writers : public MissionTest {};

TEST_F(Writers, FullWriterGolden) {
  ASSERT_EQ(MissionRead(Write("w.mis", kWorld).c_str(), 0), 1);
  std::map<std::string, uint32_t> ids = {{"{F}", ByKey(1)->id}, {"{P}", ByKey(2)->id}, {"{B}", ByKey(3)->id}};
  std::string out = (dir_ / "out").string();
  ASSERT_EQ(MissionSave(out.c_str()), 1);
  EXPECT_EQ(SimClock.dayHours, 24u);
  EXPECT_EQ(SimClock.dayMinutes, 59u);
  const std::string expected =
      ".Mission\t\t0.1\n\n"
      ".TimeNDate\n.Hour\t24\n.Minute\t59\n\n\n"
      ".Aggregate\n.Type Flight\n.TagIdentifier {F}\n.PositionX 100.00\n.PositionY 1000.00\n.PositionZ 200.00\n"
      ".Yaw 90.00000\n.Speed 120.0000\n.Side = Allied\n.Nation\t American\n.Info\n"
      ".SquadName Baddog \n.EndSquadName \n.FlightName Red \n.EndFlightName \n.Spread\tV Formation \n.EndSpreadType\n"
      ".EndInfo\n"
      ".Entity\n\t.TypeName P51\n\t.TagIdentifier {P}\n\t.IsPlayer\n\t.PlaneWayPoints\t1\n\t.Callsign  Baddog21\n"
      "\t.MPCallsign  Ace\n\t.FuelPercent \t 50.000000\n\t.Skill\tVeteran\n\t.PositionX 100.00\n\t.PositionY 1000.00\n"
      "\t.PositionZ 200.00\n\t.Yaw 90.00000\n\t.Pitch 0.00000\n\t.Roll 0.00000\n\t.Speed 120.000\n\t.Side = Allied\n"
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
  const std::string expected =
      ".Mission\t\t0.1\n\n"
      ".Aggregate\n.Type Flight\n.PositionX 100.00\n.PositionY 1000.00\n.PositionZ 200.00\n"
      ".Yaw 90.00000\n.Speed 120.0000\n.Side = Allied\n.Nation\t American\n.Info\n"
      ".SquadName Baddog \n.EndSquadName \n.FlightName Red \n.EndFlightName \n.Spread\tV Formation \n.EndSpreadType\n"
      ".EndInfo\n"
      ".Entity\n.TypeName P51\n.IsPlayer\n.PlaneWayPoints\t1\n.Callsign  Baddog21\n"
      "\t.MPCallsign  Ace\n.FuelPercent \t 50.000000\n.Skill\tVeteran\n.PositionX 100.00\n.PositionY 1000.00\n"
      ".PositionZ 200.00\n.Yaw 90.00000\n.Pitch 0.00000\n.Roll 0.00000\n.Speed 120.000\n.Side = Allied\n"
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
  const char* signs[][2] = {{"\"Yorkshire Blue 1\"", "Yorkshire Blue 1"},
                            {"\"\t//tab  and two\"", "\t//tab  and two"},
                            {"Plain", "Plain"},
                            {"\"//slashes\"", "//slashes"}};
  for (const auto& s : signs) {
    SCOPED_TRACE(s[1]);
    SessionReset();
    std::string text = std::string(".Mission 0.1\n.Entity .TypeName P51 .TagIdentifier 2 .IsPlayer .CALLSIGN ") + s[0] +
                       " .MPCallSign " + s[0] + " .PositionY 1000 .EndEntity\n.EndMission\n";
    ASSERT_EQ(MissionRead(Write("c.mis", text).c_str(), 0), 1);
    ASSERT_NE(PlayerAircraft, nullptr);
    ASSERT_STREQ(PlayerAircraft->callSign, s[1]);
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
