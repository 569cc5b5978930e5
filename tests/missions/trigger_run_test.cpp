// Triggers at work: the check families, the evaluation with its logics and flags, the actions
// with the cinema and the paratroops, the judging of objectives and the kill tallies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/gameflags.h"
#include "app/random.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "flight/pilot.h"
#include "missions/kills.h"
#include "missions/mission.h"
#include "missions/results.h"
#include "datakit/lib/missionrun.h"
#include "datakit/lib/missions_samples.h"
#include "mission_fixture.h"
#include "views/viewstate.h"
#include "game/events.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/worlddata.h"
#include "support/hud_overlay.h"

using namespace missiontest;

namespace {

// Holds the lines that TriggerTrace reports. The hook set in SetUp captures nothing, so it reaches
// the lines through this function. The vector lives as long as the program and has to be emptied
// before a test counts lines in it.
std::vector<std::string>& Trace() {
  static std::vector<std::string> lines;
  return lines;
}

// Flights of the mission format: squadron and flight by name, members by key.
std::string FlightBlock(int key, bool axis, const char* squad, const char* flight, const std::string& members) {
  // Member texts must stand between .EndInfo and .EndAggregate, which makes those planes part of
  // the flight. The key becomes the tag that ByKey and the .TagIdentifier of an action refer to.
  return ".Aggregate .Type Flight .TagIdentifier " + std::to_string(key) + " .Side = " + (axis ? "Axis" : "Allied") +
         " .Info .SquadName " + squad + " .EndSquadName .FlightName " + flight +
         " .EndFlightName .Spread V Formation .EndSpreadType .EndInfo " + members + ".EndAggregate\n";
}
// Positions are written with one decimal, which is enough to keep 88099.9 apart from 88100 in the
// distance checks. Text beyond the 159 characters that fit is cut off, and the side would be lost
// first.
std::string Member(const char* type, int key, const char* call, float x, float y, float z, bool axis = false) {
  char at[160];
  std::snprintf(at, sizeof at, " .Callsign %s .PositionX %.1f .PositionY %.1f .PositionZ %.1f .Side = %s", call, x, y, z,
                axis ? "Axis" : "Allied");
  return Plane(type, key, at);
}

// The value FixedDraw supplies once a test installs it with RandomSetSource. 32766 makes
// RandomInt(100) give 100 and 0 makes it give 1, so a RANDOM 50 check can be made to fail or hold.
// It is not reset between tests.
int RuntimeDraw = 0;
int FixedDraw() { return RuntimeDraw; }

// Fixture for the trigger tests. Missions come in as text through Read or as triggers built with
// Add; TriggerBindAll then resolves names and targets, and successive At calls play the frames.
// Parameters that binding uses, such as trigger names and those of a cinema at time 0, have to be
// filled in before it.
class Triggers : public MissionTest {
 protected:
  // The base fixture goes first, then the globals that triggers change are put back, since they
  // outlive a single test. exitAllowed starts at 1, the state in which a cinema can be skipped.
  void SetUp() override {
    MissionTest::SetUp();
    Trace().clear();
    TriggerTrace = [](const char* line) { Trace().push_back(line); };
    SimClock.simTime = 0;
    PendingMissionLoad = 0;
    PendingMissionName[0] = 0;
    AutopilotFlag = 0;
    ViewedEntity = nullptr;
    CinemaState.exitAllowed = 1;
    CinemaState.skipCount = 0;
    for (auto& r : CameraRamp) r = {-1, -1, 0, 0};
  }
  void TearDown() override {
    TriggerTrace = nullptr;
    RandomSetSource(nullptr);
    TriggerCinemaFlag = 0;
    AutopilotFlag = 0;
    ViewedEntity = nullptr;
    PendingMissionLoad = 0;
    MissionResultClear();
    MissionTest::TearDown();
  }
  // ASSERT_EQ in a helper returns from the helper alone: a failed read is reported, but the
  // calling test goes on with whatever is loaded.
  void Read(const std::string& blocks) { ASSERT_EQ(MissionRead(Write("m.mis", Mission(blocks)).c_str(), 0), 1); }
  // A trigger of two checks and up to two actions, pushed at the head of the list.
  Trigger* Add(const char* name, int logic, int check0, int check1 = kCheckNone, int action0 = kActionNone,
               int action1 = kActionNone) {
    // The caller fills in parameters through the returned pointer. Both checks and both actions
    // get a type, None for those not used, and point back to their trigger through owner.
    Trigger* t = TriggerNew();
    std::snprintf(t->name, sizeof t->name, "%s", name);
    t->logic = logic;
    TriggerCheckSetType(t->checks[0], check0);
    TriggerCheckSetType(t->checks[1], check1);
    TriggerActionSetType(t->actions[0], action0);
    TriggerActionSetType(t->actions[1], action1);
    for (TriggerCheck* c : t->checks) c->owner = t;
    for (TriggerAction* a : t->actions) a->owner = t;
    TriggerManagerAdd(MissionTriggers, t);
    return t;
  }
  // One call is one frame. A TIME check counts from the first update that evaluates it, so tests
  // call At once to start the count and again to let time pass: after At(1) and At(2.5), 1.5 s
  // have gone by.
  static void At(float t) {
    SimClock.simTime = t;
    TriggerUpdate(MissionTriggers);
  }
  static int Seen(const std::string& line) { return static_cast<int>(std::count(Trace().begin(), Trace().end(), line)); }
  static Aircraft* Air(int key) { return static_cast<Aircraft*>(ByKey(key)); }
  // Runs a check's test directly, without the trigger's logic, its flags or what earlier frames
  // left behind. TriggerCheckSetType must have run first, because it installs the test function.
  static int Holds(TriggerCheck* c) { return c->test(c->p, c->target, c->second, c); }
};

}  // namespace

// ---- Checks ----------------------------------------------------------------------------------

TEST_F(Triggers, CheckFamilies) {
  Read(FlightBlock(10, false, "Ambrose", "White",
                   Member("P51", 11, "A11", 80000, 1000, 88000) + Member("P51", 12, "A12", 80100, 1000, 88000)) +
       Member("P51", 20, "Lone", 80000, 1000, 88099.9f) + Member("P51", 21, "Far", 80000, 1000, 148000));
  TriggerBindAll(MissionTriggers);
  Aircraft *a = Air(11), *b = Air(12), *lone = Air(20), *far = Air(21);
  ASSERT_TRUE(a && b && lone && far);
  Aggregate* flight = static_cast<Aggregate*>(ByKey(10));
  ASSERT_NE(flight, nullptr);

  // TIME 10: not at 10.0 s after the first evaluation, in the first frame after it.
  Trigger* time = Add("time", 0, kCheckTime);
  // The first update at 5 s starts the count. At 15 s exactly 10 s have passed and the comparison
  // is strict, so the trigger stays active until the frame at 15.05.
  time->checks[0]->p[0].f = 10;
  At(5);
  At(15);
  EXPECT_TRUE(time->flags & kTriggerActive);
  At(15.05f);
  EXPECT_FALSE(time->flags & kTriggerActive);

  struct Case {
    const char* what;
    int kind;
    int32_t target, second;
    void (*set)(TriggerCheck*);
    bool holds;
  };
  // PLANESREMAINING 0: one member destroyed, the other damaged and leaving the fight.
  ASSERT_NE(AIPilotOf(b), nullptr);
  // A pilot in state kPilotDamaged no longer counts as remaining, and a at 100 percent is
  // destroyed. The flight of two thus has none left, although its entity still exists, which is
  // why at least 0 alive holds and at least 1 does not.
  AIPilotOf(b)->state = kPilotDamaged;
  a->damagePercent = 100;
  // The other tanks are cleared so that the total is exactly 15 + 5 = 20. The fuel check holds
  // strictly below its limit, hence false for 20 and true for 21.
  std::memset(lone->fuelTanks, 0, sizeof lone->fuelTanks);
  lone->fuelTanks[0] = 15, lone->fuelTanks[3] = 5;  // 20 in all
  int32_t fl = int32_t(flight->id), l = int32_t(lone->id), f = int32_t(far->id), aid = int32_t(a->id);
  // Proximity limits are stored squared. 99.9 squared is 9980.01, below 10000 but above 9801.
  // 60000 squared is 3600000000, more than an int32 holds, which is why wide and the LL literals
  // are needed, and a distance equal to the limit does not count as within it.
  const Case cases[] = {
      {"remaining 0, none live", kCheckPlanesRemaining, fl, 0, [](TriggerCheck* c) { c->p[2].i = 0; }, true},
      {"alive 1, none live", kCheckPlanesAliveMo, fl, 0, [](TriggerCheck* c) { c->p[2].i = 1; }, false},
      {"alive 0, flight exists", kCheckPlanesAliveMo, fl, 0, [](TriggerCheck* c) { c->p[2].i = 0; }, true},
      {"fuel 20 of 20", kCheckFuelLevel, l, 0, [](TriggerCheck* c) { c->p[3].i = 20; }, false},
      {"fuel 20 of 21", kCheckFuelLevel, l, 0, [](TriggerCheck* c) { c->p[3].i = 21; }, true},
      {"99.9 within 100", kCheckCloseToTarget, aid, l, [](TriggerCheck* c) { c->p[4].wide = 100 * 100; }, true},
      {"99.9 within 99", kCheckCloseToTarget, aid, l, [](TriggerCheck* c) { c->p[4].wide = 99 * 99; }, false},
      {"60 km within 60,001", kCheckCloseToTarget, aid, f, [](TriggerCheck* c) { c->p[4].wide = 60001LL * 60001; }, true},
      {"60 km within 60,000", kCheckCloseToTarget, aid, f, [](TriggerCheck* c) { c->p[4].wide = 60000LL * 60000; }, false},
      {"random 0", kCheckRandom, 0, 0, [](TriggerCheck* c) { c->p[0].i = 0; }, false},
      {"waypoint 0", kCheckPlaneReached, aid, 0, [](TriggerCheck* c) { c->p[3].i = 0; }, false},
      {"waypoint 21", kCheckPlaneReached, aid, 0, [](TriggerCheck* c) { c->p[3].i = 21; }, false},
      {"missing entity", kCheckPlaneNotDamaged, 123456, 0, [](TriggerCheck* c) { c->p[3].f = 100; }, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TriggerCheck c{};
    TriggerCheckConstruct(&c);
    TriggerCheckSetType(&c, k.kind);
    c.target = k.target, c.second = k.second;
    k.set(&c);
    EXPECT_EQ(Holds(&c) != 0, k.holds);
  }
  // RANDOM 100 always holds.
  TriggerCheck r{};
  TriggerCheckConstruct(&r);
  TriggerCheckSetType(&r, kCheckRandom);
  r.p[0].i = 100;
  for (int i = 0; i < 200; i++) ASSERT_TRUE(Holds(&r));
  // A kind past the table gets a test that never holds, not a null one.
  TriggerCheck odd{};
  TriggerCheckConstruct(&odd);
  TriggerCheckSetType(&odd, 31);
  ASSERT_NE(odd.test, nullptr);
  EXPECT_EQ(Holds(&odd), 0);
  // UNITSDESTROYED "C47": the kill is tallied, the check never counts it.
  MissionCountKill(0x100E, 1.0f);
  EXPECT_EQ(KillTally.planes[13], 1);
  TriggerCheck units{};
  TriggerCheckConstruct(&units);
  TriggerCheckSetType(&units, kCheckUnitsDestroyed);
  uint32_t cls = 0, sub = 0;
  ASSERT_TRUE(EntityTypeLookupCodes("C47", &cls, &sub));
  units.p[2].i = int32_t(sub), units.p[1].i = 1;
  EXPECT_EQ(Holds(&units), 0);
}

TEST_F(Triggers, BridgeByNameAndSquadronWithAFlightGone) {
  Read(FlightBlock(10, true, "1", "First", Member("BF109", 11, "R1", 80000, 1000, 90000, true)) +
       FlightBlock(20, true, "1", "Second", Member("BF109", 21, "R2", 80000, 1000, 91000, true)) +
       ".Trigger .Check .OBJECTDAMAGED .BridgeName Liege_1 .EndString .Amount 50 .EndCheck .EndTrigger\n");
  TriggerBindAll(MissionTriggers);
  TriggerCheck* bridge = MissionTriggers->list->trigger->checks[0];
  // After binding, the target holds the code found from the bridge name, and the same code serves
  // as the entity id of the structure.
  int32_t code = LocationFindByName("Liege_1", -1);
  ASSERT_GE(code, 0);
  EXPECT_EQ(bridge->target, code);
  auto* s = static_cast<Structure*>(EntityFindById(uint32_t(code)));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Holds(bridge), 0);
  s->damage2[1] = 60;  // the largest of its three damage values
  EXPECT_NE(Holds(bridge), 0);

  TriggerCheck squad{};
  TriggerCheckConstruct(&squad);
  TriggerCheckSetType(&squad, kCheckPlanesRemainingInSquad);
  // Squadron 1 has two flights with one aircraft apiece. With an amount of 0 the check holds once
  // no live member is left, so R2 of the second flight keeps it from holding even after R1 and its
  // flight are gone.
  squad.target = 0, squad.second = 2, squad.p[1].i = 0;
  EXPECT_EQ(Holds(&squad), 0);
  EntityDestroy(Air(11), 1);
  EntityDestroy(ByKey(10), 1);  // a flight of the table is gone: it counts no live member
  EXPECT_EQ(Holds(&squad), 0);
  Air(21)->damagePercent = 100;
  EXPECT_NE(Holds(&squad), 0);  // the squadron is destroyed
  TriggerCheckSetType(&squad, kCheckPlanesAliveInSquadMo);
  EXPECT_NE(Holds(&squad), 0);  // at least 0
  squad.p[1].i = 1;
  EXPECT_EQ(Holds(&squad), 0);
}

// ---- Evaluation ------------------------------------------------------------------------------

TEST_F(Triggers, ObjectivesAnnouncedOnceWhenTheLastFires) {
  // Without an objective flag the state is 0 and nothing is announced, however long the updates go
  // on. The state is 1 while an objective is open and 2 once they have fired.
  Add("plain", 0, kCheckTime)->checks[0]->p[0].f = 1;
  TriggerBindAll(MissionTriggers);
  for (float t : {1.0f, 2.5f, 4.0f}) At(t);
  EXPECT_EQ(TriggerObjectiveState(MissionTriggers), 0);
  EXPECT_EQ(Seen("objectives completed"), 0);

  SessionReset();
  Trace().clear();
  Trigger* first = Add("first", 0, kCheckTime);
  Trigger* second = Add("second", 0, kCheckTime);
  first->checks[0]->p[0].f = 1, second->checks[0]->p[0].f = 3;
  first->flags |= kTriggerObjective, second->flags |= kTriggerObjective;
  TriggerBindAll(MissionTriggers);
  EXPECT_EQ(TriggerObjectiveState(MissionTriggers), 1);
  // The update at 1 s starts both counts. At 2.5 s, 1.5 s have passed and first fires; second
  // needs more than 3 s and fires at 4.5, after 3.5 s.
  At(1);
  At(2.5f);
  EXPECT_EQ(Seen("trigger first fired"), 1);
  EXPECT_EQ(Seen("objectives completed"), 0);
  At(4.5f);
  EXPECT_EQ(Seen("objectives completed"), 1);
  At(5);
  EXPECT_EQ(Seen("objectives completed"), 1);
  EXPECT_EQ(TriggerObjectiveState(MissionTriggers), 2);
  EXPECT_EQ(TriggerObjectivesMet(MissionTriggers), 1);
}

// A mission read in flight (LOADNEXTMISSION) starts from its own triggers alone: the last
// one's open objective and running drop do not go on.
TEST_F(Triggers, AMissionReadInFlightCountsOnlyItsOwnObjectives) {
  // The objective waits 1000 s and stays open throughout, while the drop fires in the second
  // update, 0.9 s after the first, and is still running when the next mission is read.
  Read(Member("P51", 11, "A11", 80000, 1000, 88000) +
       ".Trigger .MISSIONOBJECTIVE .Name open .EndString .Check .TIME 1000 .EndCheck .EndTrigger\n"
       ".Trigger .Name drop .EndString .Check .TIME 0.5 .EndCheck .Action .PARACHUTEDROP .TagIdentifier 11"
       " .Number 5 .EndAction .EndTrigger\n");
  TriggerBindAll(MissionTriggers);
  At(0.1f);
  At(1);
  ASSERT_EQ(MissionTriggers->paradropCount, 1);
  // As the main loop loads the pending mission: read, then bind.
  ASSERT_EQ(MissionRead(Write("next.mis", Mission(".Trigger .MISSIONOBJECTIVE .Name goal .EndString .Check .TIME 1"
                                                  " .EndCheck .EndTrigger\n")).c_str(), 0), 1);
  TriggerBindAll(MissionTriggers);
  EXPECT_EQ(MissionTriggers->paradropCount, 0);
  EXPECT_EQ(MissionTriggers->paradrops, nullptr);
  // The new trigger starts its own count at 1.5 s and fires at 3, when 1.5 s have passed. The
  // completion line shows that the old objective is gone, because one still open would hold it
  // back.
  At(1.5f);
  At(3);
  EXPECT_EQ(Seen("trigger goal fired"), 1);
  EXPECT_EQ(Seen("objectives completed"), 1);
}

TEST_F(Triggers, ScheduledDamageFiresTwoFramesOnAndIsFreed) {
  Read(Member("P51", 11, "A11", 80000, 1000, 88000));
  Aircraft* a = Air(11);
  TriggerBindAll(MissionTriggers);
  At(1);  // frame N: the damage is scheduled during its events
  DamageEvent d;
  d.target = a->id, d.amount = 12, d.location = 3, d.kind = 7;
  TriggerScheduleDamage(0, &d);
  EXPECT_EQ(TriggerCount(), 1);
  At(1.1f);  // N + 1: stamped
  EXPECT_EQ(Seen("trigger DAMAGEME fired"), 0);
  At(1.2f);  // N + 2: fired and freed
  EXPECT_EQ(Seen("trigger DAMAGEME fired"), 1);
  EXPECT_EQ(TriggerCount(), 0);
  // The damage travels as an event, so the queue has to be handled before the aircraft shows it.
  EventHandleAll();
  EXPECT_GT(a->damagePercent, 0);
}

// Logic 0 takes the first check, 1 needs either check and 2 needs both. The triggers show when
// RANDOM is rolled: once for a lone check, again in later updates under OR, and under AND not
// before the other check holds. A failed roll retires the lone and the AND trigger for good.
TEST_F(Triggers, LogicsWithRandomAndAcrossFrames) {
  RandomSetSource(FixedDraw);
  RuntimeDraw = 32766;  // RandomInt(100) = 100: RANDOM 50 fails
  // AND of two ordinary checks held in different frames: PLANEDAMAGED early, TIME later.
  Read(Member("P51", 11, "A11", 80000, 1000, 88000));
  Trigger* andRandom = Add("and", 2, kCheckRandom, kCheckTime);
  andRandom->checks[0]->p[0].i = 50, andRandom->checks[1]->p[0].f = 2;
  Trigger* orRandom = Add("or", 1, kCheckTime, kCheckRandom);
  orRandom->checks[0]->p[0].f = 100, orRandom->checks[1]->p[0].i = 50;
  Trigger* single = Add("single", 0, kCheckRandom);
  single->checks[0]->p[0].i = 50;
  Trigger* sticky = Add("sticky", 2, kCheckPlaneDamaged, kCheckTime);
  sticky->checks[0]->target = int32_t(Air(11)->id);
  sticky->checks[0]->p[3].f = 50;
  sticky->checks[1]->p[0].f = 2;
  TriggerBindAll(MissionTriggers);

  // The damage of 60 passes the limit of 50 in this one update and is then taken back. The sticky
  // AND remembers that its first check held, so TIME alone completes it at 3.5 s.
  Air(11)->damagePercent = 60;
  At(1);
  Air(11)->damagePercent = 0;
  EXPECT_FALSE(single->flags & kTriggerActive);  // one roll, failed: retired
  EXPECT_TRUE(andRandom->flags & kTriggerActive);  // nothing until the other check holds
  EXPECT_TRUE(orRandom->flags & kTriggerActive);   // rolled and failed, still active
  At(2);
  At(3.5f);  // TIME holds: the AND's roll fails once and for all; the sticky AND fires
  EXPECT_FALSE(andRandom->flags & kTriggerActive);
  EXPECT_EQ(Seen("trigger and fired"), 0);
  EXPECT_EQ(Seen("trigger sticky fired"), 1);
  RuntimeDraw = 0;  // RandomInt(100) = 1: holds
  At(4);
  EXPECT_EQ(Seen("trigger or fired"), 1);
  EXPECT_EQ(Seen("trigger and fired"), 0);
}

// Reserve is named by two actions, so binding leaves it waiting instead of active, and it cannot
// fire until one of them arms it. Trigger a fires in the update at 1.0 s and b at 2.0 s; the
// second arming must not make Reserve fire again.
TEST_F(Triggers, TwoTriggersArmOneAndACinemaAtTimeZero) {
  Trigger* armed = Add("Reserve", 0, kCheckTime);
  Trigger* a = Add("a", 0, kCheckTime, kCheckNone, kActionTriggerATrigger);
  Trigger* b = Add("b", 0, kCheckTime, kCheckNone, kActionTriggerATrigger);
  Trigger* none = Add("c", 0, kCheckTime, kCheckNone, kActionTriggerATrigger);
  a->checks[0]->p[0].f = 0.5f, b->checks[0]->p[0].f = 1.5f, armed->checks[0]->p[0].f = 0.1f;
  std::strcpy(a->actions[0]->p[0].text, "reserve");
  std::strcpy(b->actions[0]->p[0].text, "RESERVE");
  std::strcpy(none->actions[0]->p[0].text, "nobody");
  // A TIME 0 check with a STARTCINEMA action is carried out by TriggerBindAll itself, so its
  // parameters have to be set before binding.
  Trigger* cinema = Add("cinema", 0, kCheckTime, kCheckTime, kActionStartCinema);
  std::strcpy(cinema->actions[0]->p[0].text, "CHASEVIEW");
  std::strcpy(cinema->actions[0]->p[1].text, "NOEXIT");
  cinema->actions[0]->p[4].f = 77;
  TriggerBindAll(MissionTriggers);
  EXPECT_EQ(armed->flags & (kTriggerActive | kTriggerWaiting), uint32_t(kTriggerWaiting));
  EXPECT_EQ(none->actions[0]->p[1].trigger, nullptr);
  // The cinema started at binding and never fires in the update.
  EXPECT_EQ(TriggerCinemaFlag, 1);
  EXPECT_EQ(AutopilotFlag, 1);
  EXPECT_EQ(CinemaState.exitAllowed, 0);
  EXPECT_FLOAT_EQ(CameraDistance, 77);
  EXPECT_FALSE(cinema->flags & kTriggerActive);
  for (float t : {0.01f, 1.0f, 2.0f, 3.0f, 4.0f}) At(t);
  EXPECT_EQ(Seen("trigger cinema fired"), 0);
  EXPECT_EQ(Seen("trigger a fired"), 1);
  EXPECT_EQ(Seen("trigger b fired"), 1);
  EXPECT_EQ(Seen("trigger Reserve fired"), 1);  // armed once, fired once
  TriggerCinemaEnd();
}

// ---- Actions ---------------------------------------------------------------------------------

TEST_F(Triggers, CinemaSkipSwallowsItsEndAndFindsTheNextMission) {
  // The cinema starts at time 0 and allows skipping through EXIT. Its regular end comes after 5 s,
  // and the next mission is scheduled for 1000 s, long after the updates of this test stop, so a
  // pending load can come from the skip alone.
  Read(Member("P51", 11, "A11", 80000, 1000, 88000) +
       ".Trigger .Name start .EndString .Check .TIME 0 .EndCheck .Action .STARTCINEMA .CamType TRACKVIEW "
       ".TagIdentifier 11 EXIT .Yaw 10 .Pitch 5 .Dist 80 .EndAction .Action .PLAYEFFECT .EffectID 1 .EndAction "
       ".EndTrigger\n"
       ".Trigger .Name end .EndString .Check .TIME 5 .EndCheck .Action .ENDCINEMA .EndAction .EndTrigger\n"
       ".Trigger .Name later .EndString .Check .TIME 1000 .EndCheck .Action .LOADNEXTMISSION .MissionName sa01.mis "
       ".EndString .EndAction .EndTrigger\n");
  SimClock.simTime = 0;
  TriggerBindAll(MissionTriggers);
  ASSERT_EQ(TriggerCinemaFlag, 1);
  EXPECT_EQ(ViewedEntity, ByKey(11));
  EXPECT_EQ(ViewMain.mode, 7);
  // The input frame's rule: Space or Enter ends it 3 s after its start when exit is allowed.
  auto skip = [](float now) {
    SimClock.simTime = now;
    if (!(TriggerCinemaFlag && TriggerCinemaExitAllowed() && now - TriggerCinemaStartTime() >= 3.0f)) return;
    // The two calls belong together: the first ends the cinema, the second notes that its
    // ENDCINEMA is still to come and looks up the next mission to load.
    TriggerCinemaEnd();
    TriggerCinemaSkipEnd();
  };
  At(0.1f);
  skip(2.9f);
  EXPECT_EQ(TriggerCinemaFlag, 1);
  skip(3.0f);
  EXPECT_EQ(TriggerCinemaFlag, 0);
  EXPECT_EQ(AutopilotFlag, 0);
  EXPECT_EQ(PendingMissionLoad, 1u);  // the LOADNEXTMISSION that never fired
  EXPECT_STREQ(PendingMissionName, "sa01.mis");
  // Cleared so that the check after At(6) sees a new request. By then 5.9 s have passed since the
  // first update, so the end trigger fires, uses up the noted skip and requests nothing.
  PendingMissionLoad = 0;
  At(6);
  EXPECT_EQ(Seen("trigger end fired"), 1);
  EXPECT_EQ(PendingMissionLoad, 0u);  // the cinema's own end was swallowed
  EXPECT_EQ(CinemaState.skipCount, 0);
}

TEST_F(Triggers, CameraActionsOutsideAndInsideACinema) {
  Read(Member("P51", 11, "A11", 80000, 1000, 88000) + Member("P51", 12, "A12", 80000, 1000, 89000));
  TriggerBindAll(MissionTriggers);
  // Mode, entity and yaw get values that the actions would change, so the first TriggerFire shows
  // that camera actions are ignored outside a cinema.
  ViewMain.mode = 6;
  ViewedEntity = ByKey(12);
  CameraYaw = 0.25f;
  Trigger* cam = Add("cam", 0, kCheckTime, kCheckNone, kActionChangeCam, kActionRotateCamYaw);
  std::strcpy(cam->actions[0]->p[0].text, "CHASEVIEW");
  cam->actions[0]->target = int32_t(ByKey(11)->id);
  cam->actions[1]->p[0].f = 0, cam->actions[1]->p[1].f = 90, cam->actions[1]->p[2].f = 4;
  TriggerFire(cam);
  EXPECT_EQ(ViewMain.mode, 6);
  EXPECT_EQ(ViewedEntity, ByKey(12));
  EXPECT_FLOAT_EQ(CameraYaw, 0.25f);
  TriggerCinemaFlag = 1;
  // The ramp takes its start from the clock: from 10 s it runs from 0 to 90 in 4 s, so at 12 s it
  // is halfway, at 45.
  SimClock.simTime = 10;
  TriggerFire(cam);
  EXPECT_EQ(ViewMain.mode, 1);
  EXPECT_EQ(ViewedEntity, ByKey(11));
  At(12);
  EXPECT_NEAR(CameraYaw, 45, 1e-3);
  // A ramp of 0 s does not move the yaw.
  cam->actions[1]->p[2].f = 0;
  // The new ramp replaces the one that would run until 14 s. Otherwise the update at 12 s would
  // set the yaw back to 45 and not leave the 3.
  TriggerFire(cam);
  CameraYaw = 3;
  At(12);
  EXPECT_FLOAT_EQ(CameraYaw, 3);
  TriggerCinemaFlag = 0;
}

// A cinema left in the middle (a ramp under way, a skip whose end never came, NOEXIT) leaves
// nothing to the next flight: its camera is its own, its cinema ends at its ENDCINEMA.
TEST_F(Triggers, NothingOfACinemaOutlivesItsFlight) {
  Read(Member("P51", 11, "A11", 80000, 1000, 88000));
  TriggerBindAll(MissionTriggers);
  Trigger* cam = Add("cam", 0, kCheckTime, kCheckNone, kActionStartCinema, kActionRotateCamYaw);
  std::strcpy(cam->actions[0]->p[1].text, "NOEXIT");
  cam->actions[1]->p[0].f = 0, cam->actions[1]->p[1].f = 90, cam->actions[1]->p[2].f = 10;
  // Fired at 40 s, the ramp would run until 50. Together with the noted skip and NOEXIT this is
  // the state SessionReset has to clear.
  SimClock.simTime = 40;
  TriggerFire(cam);
  TriggerCinemaSkipEnd();  // skipped, and the flight ends before the cinema's own end
  ASSERT_EQ(TriggerCinemaExitAllowed(), 0);

  SessionReset();
  Read(Member("P51", 11, "A11", 80000, 1000, 88000) +
       ".Trigger .Name end .EndString .Check .TIME 1 .EndCheck .Action .ENDCINEMA .EndAction .EndTrigger\n");
  TriggerBindAll(MissionTriggers);
  EXPECT_EQ(TriggerCinemaExitAllowed(), 1);
  // Set by hand, as this mission has no STARTCINEMA. With the flag on, a leftover ramp could move
  // the yaw at 0.5 s, and a leftover skip would swallow the ENDCINEMA that fires at 2 s.
  TriggerCinemaFlag = AutopilotFlag = 1;  // the next flight's own cinema
  CameraYaw = 0.25f;
  At(0.5f);
  EXPECT_FLOAT_EQ(CameraYaw, 0.25f);
  At(2);
  EXPECT_EQ(TriggerCinemaFlag, 0);
  EXPECT_EQ(AutopilotFlag, 0);
}

// Two far-apart values of a file span more than a float holds: the yaw stays a number.
TEST_F(Triggers, RampBetweenTheFloatLimitsStaysFinite) {
  // The difference of the two yaws is 6e38, beyond the float maximum of about 3.4e38, so computing
  // end minus start in float would give infinity.
  Read(".Trigger .Name r .EndString .Check .TIME 0.5 .EndCheck .Action .ROTATECAMYAW .StartYaw -3e38 .EndYaw 3e38"
       " .Time 4 .EndAction .EndTrigger\n");
  TriggerBindAll(MissionTriggers);
  TriggerCinemaFlag = 1;
  At(0.1f);
  At(1);  // fires: the ramp runs from 1 s to 5 s
  for (float t : {1.5f, 3.0f, 4.9f}) {
    At(t);
    EXPECT_TRUE(std::isfinite(CameraYaw)) << t;
  }
  // At 4.9 s the ramp is at 3.9 / 4 = 0.975 of its way, which makes the yaw -3e38 + 0.975 * 6e38 =
  // 2.85e38.
  EXPECT_GT(CameraYaw, 2e38f);
  TriggerCinemaFlag = 0;
}

TEST_F(Triggers, SideParatroopsAwakeningAndRefusedNames) {
  std::string members;
  // Keys 11 to 14, 50 apart along x. One trigger drops from the whole flight 10 and another from
  // its member 11, which would give five records if duplicates were kept.
  for (int i = 0; i < 4; i++) members += Member("C47", 11 + i, "D", 80000.0f + 50 * i, 600, 88000);
  Read(FlightBlock(10, false, "Baddog", "Red", members) + Member("P51", 20, "Ref", 80000, 0, 95000) +
       Member("P51", 21, "Sleeper", 70000, 1000, 70000) +
       ".Trigger .Check .TIME 1 .EndCheck .Action .PARACHUTEDROP .TagIdentifier 10 .Number 3 .EndAction .EndTrigger\n"
       ".Trigger .Check .TIME 1 .EndCheck .Action .PARACHUTEDROP .TagIdentifier 11 .Number 3 .EndAction .EndTrigger\n"
       ".Trigger .Check .TIME 1 .EndCheck .Action .AWAKEOBJ .TagIdentifier 21 .Placement .TagIdentifier 20 "
       ".Angle 90 .Distance 1000 .EndAction .EndTrigger\n");
  Entity* ref = ByKey(20);
  // With a heading of 0, a bearing of 90 leads along positive x, so the landing point is 1000
  // further on x at the same z. The reference aircraft is put 5 above the ground there, less than
  // the 30 at which the awakened one has to appear.
  const float landing[3] = {ref->position[0] + 1000, 0, ref->position[2]};
  ref->position[1] = TerrainHeightAt(landing, nullptr) + 5;  // near the ground where it lands
  ref->attitude[0] = 0;
  // Binding moves the sleeper among the held entities, so its id is taken before and serves to
  // find it both there and, after AWAKEOBJ, among the live ones.
  uint32_t sleeper = ByKey(21)->id;
  TriggerBindAll(MissionTriggers);
  EXPECT_NE(EntityFindHeld(sleeper), nullptr);
  int records = 0;
  for (ParadropRecord* r = MissionTriggers->paradrops; r; r = r->next) records++;
  EXPECT_EQ(records, 4);  // not duplicated for the aircraft two triggers drop from

  // CHANGESIDE twice gives the side back.
  Trigger* side = Add("side", 0, kCheckTime, kCheckNone, kActionChangeSide, kActionChangeSide);
  side->actions[0]->target = side->actions[1]->target = int32_t(ref->id);
  int before = ref->side;
  TriggerFire(side);
  EXPECT_EQ(ref->side, before);
  TriggerFire(side);
  EXPECT_EQ(ref->side, before);

  At(0.5f);
  At(1.6f);
  EXPECT_EQ(MissionTriggers->paradropCount, 4);
  for (ParadropRecord* r = MissionTriggers->paradrops; r; r = r->next) {
    EXPECT_GE(r->jumpers, 11);
    EXPECT_LE(r->jumpers, 24);
  }
  // Awakened at 1000 on the bearing of 90 degrees, 30 over the ground.
  Entity* awake = EntityFindById(sleeper);
  ASSERT_NE(awake, nullptr);
  EXPECT_NEAR(awake->position[0], ref->position[0] + 1000, 1.0f);
  EXPECT_NEAR(awake->position[2], ref->position[2], 1.0f);
  EXPECT_NEAR(awake->position[1], TerrainHeightAt(awake->position, nullptr) + 30, 0.5f);

  // One aircraft destroyed mid-drop: its drop ends, nobody jumps from it.
  Entity* gone = ByKey(12);
  uint32_t goneId = gone->id;
  At(3);
  EntityDestroy(gone, 1);
  // Runs 240 frames of 0.25 s, from 3.25 s to 63 s, long enough for the remaining three drops to
  // finish.
  for (int i = 0; i < 60 * 4; i++) At(3.25f + 0.25f * float(i));
  EXPECT_EQ(MissionTriggers->paradropCount, 0);
  int chutes = 0, fromGone = 0;
  for (Entity* e = EntityFirstLocalScenery(); e; e = EntityNextLocalScenery())
    if (e->type && std::strcmp(e->type->name, "PARACHUTE") == 0) {
      chutes++;
      if (static_cast<BehaviourObject*>(e)->source == goneId) fromGone++;
    }
  EXPECT_GE(chutes, 3 * 11);
  EXPECT_LE(fromGone, 3);  // only those that jumped before it went

  // Next missions: bare names in the missions folder only.
  struct Name {
    const char* name;
    bool taken;
  } names[] = {{"sa01.mis", true}, {"../sa01.mis", false}, {"/etc/passwd", false}, {"a\\b.mis", false},
               {"c:x.mis", false}, {"", false}};
  Trigger* next = Add("next", 0, kCheckTime, kCheckNone, kActionLoadNextMission);
  for (const Name& n : names) {
    SCOPED_TRACE(n.name);
    PendingMissionLoad = 0;
    std::strcpy(next->actions[0]->p[0].text, n.name);
    TriggerFire(next);
    EXPECT_EQ(PendingMissionLoad != 0, n.taken);
  }
  // DAMAGEPLANE on a missing target posts nothing.
  Trigger* hit = Add("hit", 0, kCheckTime, kCheckNone, kActionDamagePlane);
  hit->actions[0]->target = 123456;
  // Earlier steps may have left events in the queue. They are handled first, so whatever is found
  // afterwards would come from this action.
  EventHandleAll();
  TriggerFire(hit);
  EXPECT_EQ(EventNext(EventGameQueue), nullptr);
}

TEST_F(Triggers, EleventhCinemaEffectIsNeitherRecordedNorPlayed) {
  TriggerCinemaFlag = 1;
  CinemaState.effectCount = 0;
  Trigger* fx = Add("fx", 0, kCheckTime, kCheckNone, kActionPlayEffect);
  fx->actions[0]->p[0].i = 2;
  // Twelve firings are more than there are slots: the count stops at the limit, and slots[9] keeps
  // what the tenth firing wrote.
  for (int i = 0; i < 12; i++) TriggerFire(fx);
  EXPECT_EQ(CinemaState.effectCount, kCinemaEffectSlots);
  EXPECT_EQ(CinemaState.slots[9].effect, 103);
  TriggerCinemaEnd();
  EXPECT_EQ(CinemaState.effectCount, 0);
}

TEST_F(Triggers, TitleLogoAndMessageBoxReachTheTextOverlayAndTheCinemaEndClearsThem) {
  hudtest::Open();
  // The message box takes its text from MissionSummary. That is a global, so the test empties it
  // again at its end.
  std::strcpy(MissionSummary, "Escort the bombers to the bridge and back.");
  Trigger* show = Add("show", 0, kCheckTime, kCheckNone, kActionDisplayFadingText, kActionDisplayLogo);
  std::strcpy(show->actions[0]->p[0].text, "Operation Dawn");
  show->actions[0]->p[1].f = 0.25f, show->actions[0]->p[2].f = 0.5f;
  SimClock.simTime = 4;
  TriggerFire(show);  // outside a cinema: neither
  EXPECT_EQ(HudText->title[0], 0);
  EXPECT_EQ(HudText->logoShown, 0u);
  TriggerCinemaFlag = 1;
  TriggerFire(show);
  EXPECT_STREQ(HudText->title, "Operation Dawn");
  EXPECT_FLOAT_EQ(HudText->titleX, 0.25f);
  EXPECT_FLOAT_EQ(HudText->titleStart, 4);
  EXPECT_EQ(HudText->logoShown, 1u);
  EXPECT_FLOAT_EQ(HudText->logoStart, 4);
  Trigger* box = Add("box", 0, kCheckTime, kCheckNone, kActionDisplayScrollingText);
  box->actions[0]->p[0].f = 12;
  TriggerFire(box);
  EXPECT_EQ(HudText->boxActive, 1u);
  EXPECT_EQ(HudText->boxX, 10);
  EXPECT_STREQ(HudText->boxLine[0], "Escort the bombers to the bridge and back.\n");
  TriggerCinemaEnd();
  EXPECT_EQ(HudText->title[0], 0);
  EXPECT_EQ(HudText->logoShown, 0u);
  EXPECT_EQ(HudText->boxActive, 0u);
  TriggerCinemaFlag = 0;
  MissionSummary[0] = 0;
  hudtest::Close();
}

// ---- Objectives and results ------------------------------------------------------------------

TEST_F(Triggers, JudgingReasonsTalliesAndPages) {
  // Binding leaves the objective named waiting unarmed because the last trigger refers to it, and
  // it contributes no reason. The other three are judged in the reverse of file order, so the
  // UNITSDESTROYED one comes first. By the second update its TIME 0.5 has held, leaving the
  // missing kills as its reason.
  Read(FlightBlock(10, true, "2", "Third", Member("BF109", 11, "Rot1", 80000, 1000, 90000, true)) +
       FlightBlock(20, true, "3", "Fourth", Member("BF109", 21, "Rot2", 80000, 1000, 91000, true)) +
       ".Trigger .MISSIONOBJECTIVE .Check .PLANESREMAINING .Squad 2 .EndString .Flight Third .EndString .Amount 0 "
       ".EndCheck .EndTrigger\n"
       ".Trigger .MISSIONOBJECTIVE .Check .PLANESREMAINING .Squad 3 .EndString .Flight Fourth .EndString .Amount 0 "
       ".EndCheck .EndTrigger\n"
       ".Trigger .MISSIONOBJECTIVE .Check .TIME 0.5 .EndCheck AND .Check .UNITSDESTROYED .UnitType BF109 .EndString "
       ".Number 2 .EndCheck .EndTrigger\n"
       ".Trigger .MISSIONOBJECTIVE .Name waiting .EndString .Check .TIME 0 .EndCheck .EndTrigger\n"
       ".Trigger .Check .TIME 1000 .EndCheck .Action .TRIGGERATRIGGER .TriggerName waiting .EndString .EndAction "
       ".EndTrigger\n");
  TriggerBindAll(MissionTriggers);
  At(1);
  At(2);
  EXPECT_EQ(TriggerObjectivesMet(MissionTriggers), 0);
  const auto& T = MissionResultTexts;
  ASSERT_EQ(T.reasonCount, 3);
  EXPECT_STREQ(T.reasons[0], "Not enough units destroyed. You took out 0, but you need to destroy 2.");  // TIME held
  EXPECT_STREQ(T.reasons[1], "You failed to destroy enough planes from 3 Squadron Fourth Flight.");
  EXPECT_STREQ(T.reasons[2], "You failed to destroy enough planes from 2 Squadron Third Flight.");
  // Flights that no longer exist: one line between them.
  MissionResultClear();
  EntityDestroy(ByKey(10), 1);
  EntityDestroy(ByKey(20), 1);
  // With the flights gone their names cannot be given, so both objectives produce the same
  // sentence, which is entered once. Together with the units reason that makes two.
  TriggerObjectivesMet(MissionTriggers);
  EXPECT_EQ(T.reasonCount, 2);
  EXPECT_STREQ(T.reasons[1], "You failed to destroy enough planes.");
  // Bounded: 16 reasons at most.
  MissionResultClear();
  TriggerCheck units{};
  TriggerCheckConstruct(&units);
  TriggerCheckSetType(&units, kCheckUnitsDestroyed);
  units.p[1].i = 5;
  for (int i = 0; i < 20; i++) MissionEvalObjective(&units);
  EXPECT_EQ(T.reasonCount, kResultReasons);

  // Tallies.
  uint32_t cls = 0, bf109 = 0, jeep = 0, wespe = 0;
  ASSERT_TRUE(EntityTypeLookupCodes("BF109", &cls, &bf109) && EntityTypeLookupCodes("JEEP", &cls, &jeep) &&
              EntityTypeLookupCodes("WESPE", &cls, &wespe));
  // A kill adds 1 to the count whatever its credit, and the credit is summed apart: 1.0 and 0.5
  // give 2 planes and a credit of 1.5. The wespe with credit 0 still counts as one vehicle.
  KillTally = {};
  MissionCountKill(bf109, 1.0f);
  MissionCountKill(bf109, 0.5f);
  MissionCountKill(jeep, 1.0f);
  MissionCountKill(wespe, 0.0f);
  EXPECT_EQ(KillTally.planes[7], 2);
  EXPECT_FLOAT_EQ(KillTally.planeCredit[7], 1.5f);
  EXPECT_EQ(KillTally.vehicles[5], 1);  // Axis artillery
  int vehicles = 0;
  for (int n : KillTally.vehicles) vehicles += n;
  EXPECT_EQ(vehicles, 1);  // the jeep is not tallied

  // Pages.
  struct Page {
    int kind, side, objectives, outcome;
    const char *outcomeLine, *allied, *axis;
  } pages[] = {
      {0, 2, 0, 1, "", "Enemy Armor Destroyed: 0", "Friend Armor Destroyed: 0"},
      {2, 2, 1, 0, "Outcome: Failure", "Allied Armor Destroyed: 0", "Axis Armor Destroyed: 0"},
      {1, 1, 1, 1, "Outcome: Success", "Allied Armor Destroyed: 0", "Axis Armor Destroyed: 0"},
  };
  // Kind 0 words the rows as Enemy and Friend, kinds 1 and 2 as Allied and Axis.
  for (const Page& p : pages) {
    MissionResultClear();
    MissionKind = p.kind, MissionPlayerSide = p.side, MissionHasObjectives = p.objectives, MissionResult = p.outcome;
    MissionSummaryText();
    MissionStatsPlanes();
    EXPECT_STREQ(T.summary[0], "MISSION SUMMARY");
    EXPECT_STREQ(T.summary[2], p.outcomeLine);
    static char rows[4][2][kResultLine];
    MissionStatsGroundRows(0, rows);
    EXPECT_STREQ(rows[0][0], p.allied);
    MissionStatsGroundRows(1, rows);
    EXPECT_STREQ(rows[0][0], p.axis);
    // The second call has overwritten rows, so this is the Axis side with the wespe counted above.
    // The pilot's share is 0.00 because that kill had no credit.
    EXPECT_STREQ(rows[1][0], (std::string(p.kind ? "Axis" : "Friend") + " Artillery Destroyed: 1").c_str());
    EXPECT_STREQ(rows[1][1], "By This Pilot: 0.00");
    EXPECT_STREQ(T.planes[0], "Planes Destroyed: 2");
    EXPECT_STREQ(T.planes[1], "By This Pilot: 1.50");
  }
  EXPECT_STREQ(T.summary[1], "Type: Single Mission");
  MissionKind = 0, MissionHasObjectives = 0, MissionResult = 0;
}

// ---- Scenario: the sample missions through the flight session --------------------------------

namespace {

// Takes a sample mission and replaces the first occurrence of each given text. A text that is not
// found is reported as a failure and skipped; an unknown mission name leaves the text empty, so
// nothing is found in it.
std::string Shortened(const char* name, std::vector<std::pair<std::string, std::string>> times) {
  std::string text;
  for (const auto& [file, body] : datakit::SampleMissions())
    if (file == name) text = body;
  for (const auto& [from, to] : times) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

TEST_F(Triggers, SampleMissionsThroughTheFlightSession) {
  struct Run {
    const char* name;
    std::vector<std::pair<std::string, std::string>> times;
    std::vector<std::string> expected;
  } runs[] = {
      // The scripted hit on the bridge at 1 s instead of 20, the way home at 3 s instead of 90.
      {"sa01.mis",
       {{".TIME 20.000000", ".TIME 1.000000"}, {".TIME 90.000000", ".TIME 3.000000"}},
       {"trigger Bridge down fired", "log The bridge is down", "objectives completed",
        "log You have completed all of the mission objectives.", "end ENDSIM at", "Outcome: Success"}},
      {"sx01.mis", {{".TIME 60.000000", ".TIME 2.000000"}}, {"end ENDSIM at", "Outcome: Failure", "You failed to destroy your target."}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    SessionReset();
    std::vector<std::string> lines;
    datakit::MissionRunOptions o;
    o.file = Write(run.name, Shortened(run.name, run.times));
    // An upper limit. The shortened missions are expected to end by their own ENDSIM before 4 s,
    // which endsim and endTime confirm.
    o.seconds = 10;
    o.sink = [&](const std::string& line) { lines.push_back(line); };
    datakit::MissionRunReport report;
    std::string error;
    ASSERT_TRUE(datakit::RunMissionInSession(o, &report, &error)) << error;
    std::string all;
    // Joining the lines lets an expected text match part of a line. The order in which the texts
    // appear is not checked.
    for (const auto& l : lines) all += l + "\n";
    for (const auto& want : run.expected) EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
    EXPECT_TRUE(report.endsim);
    EXPECT_LT(report.endTime, 4.0f);
  }
}

// The data kit's run reads the mission a LOADNEXTMISSION schedules, as the main loop does, and
// says so; a next mission that cannot be read is named with the reason. What is no mission is
// refused before the flight.
TEST_F(Triggers, TheDataKitRunLoadsTheNextMissionAndRefusesWhatIsNone) {
  // Beside the mission that schedules it.
  fs::path next = Write("next.mis", Mission(Member("P51", 12, "A12", 81000, 1200, 88000) +
                                            ".Trigger .Name arrived .EndString .Check .TIME 0.5 .EndCheck .Action"
                                            " .ENDSIM .EndAction .EndTrigger\n"));
  struct Case {
    const char* next;
    std::vector<std::string> expected;
  } cases[] = {{"next.mis", {"next mission next.mis read", "trigger arrived fired", "end ENDSIM at"}},
               {"gone.mis", {"next mission gone.mis cannot be read: gone.mis: cannot be opened", "end time at"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    SessionReset();
    std::vector<std::string> lines;
    datakit::MissionRunOptions o;
    o.file = Write("first.mis", Mission(Member("P51", 11, "A11", 80000, 1000, 88000) +
                                        ".Trigger .Name onward .EndString .Check .TIME 1 .EndCheck .Action"
                                        " .LOADNEXTMISSION .MissionName " + c.next + " .EndString .EndAction"
                                        " .EndTrigger\n"));
    // Trigger onward fires shortly after 1 s, and arrived needs another 0.5 s in the new mission,
    // so 3 s are enough. When the next mission cannot be read, the run goes on until this limit
    // and ends by time.
    o.seconds = 3;
    o.sink = [&](const std::string& line) { lines.push_back(line); };
    datakit::MissionRunReport report;
    std::string error;
    ASSERT_TRUE(datakit::RunMissionInSession(o, &report, &error)) << error;
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    for (const auto& want : c.expected) EXPECT_NE(all.find(want), std::string::npos) << want << "\n" << all;
  }
  fs::remove(next);
  SessionReset();
  datakit::MissionRunOptions o;
  // The length is given explicitly because the data is binary; 22 covers the 21 characters and the
  // closing zero byte.
  o.file = Write("noise.mis", std::string("\x8f\x01\xfe garbage \x7f\x02 bytes\x03", 22));
  o.seconds = 1;
  o.sink = [](const std::string&) {};
  std::string error;
  EXPECT_FALSE(datakit::RunMissionInSession(o, nullptr, &error));
  EXPECT_NE(error.find("noise.mis"), std::string::npos) << error;
}

TEST_F(Triggers, ReflyReadsTheFirstFrameCopyAgain) {
  // Where the session's data patterns find missions.
  fs::create_directories(World().dir / "DATA" / "missions");
  fs::path copy = World().dir / "DATA" / "missions" / "previous.mis";
  // The temporary stream is closed at the end of this statement, so the copy is complete on disk
  // before MissionRefly reads it.
  std::ofstream(copy, std::ios::binary) << Mission(Member("P51", 11, "A11", 80000, 1000, 88000) +
                                                   ".Trigger .Name again .EndString .Check .TIME 1 .EndCheck .EndTrigger\n");
  std::snprintf(PreviousMissionPath, sizeof PreviousMissionPath, "C:\\kq7\\missions\\previous.mis");
  StateStackInit(&GameStates);
  // A leftover count, so the 0 checked below shows that the refly started the tallies afresh.
  KillTally.planes[0] = 3;
  MissionRefly();
  EXPECT_EQ(StateStackTop(&GameStates), uint32_t(kStateFlightEnter));
  EXPECT_EQ(MissionLoaded, 1);
  ASSERT_EQ(TriggerCount(), 1);
  EXPECT_STREQ(MissionTriggers->list->trigger->name, "again");
  EXPECT_NE(ByKey(11), nullptr);
  EXPECT_EQ(KillTally.planes[0], 0);  // a new session's tallies
  StateStackClear(&GameStates);
  PreviousMissionPath[0] = 0;
  fs::remove(copy);
}
