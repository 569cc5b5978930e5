// Foot soldiers and infantry groups: states, frames, scatter and motion.
#include <cmath>

#include "ai/controllers.h"
#include "flight/driving.h"
#include "class_support.h"
#include "world/groups.h"
#include "flight/infantry.h"

// Checks foot soldiers, both as single entities and as figures of an infantry group. A single
// soldier keeps its frame counter, frame limit and state in soldierWords, while a group keeps a
// state, limit and position for each figure. Setting a state also sets the limit, speed, sound and
// damage; the frame step then turns state and counter into the node to draw, and a group's update
// moves its figures as its controller's state demands. Sounds are checked through the recorded
// call notes, which are cleared before the call under test.
class Infantry : public ClassTest {
 protected:
  GroundVehicle* Soldier() { return static_cast<GroundVehicle*>(Make("HUMANRUN", 1, 50, 60)); }
  GroundVehicle* Troops(int count) {
    auto* g = static_cast<GroundVehicle*>(Make("HUMANGROUP", 1, 100, 200));
    ScatterInfantry(g, count);
    return g;
  }
  static int32_t State(GroundVehicle* s) { return s->soldierWords[2]; }
};

// The first loop takes a fresh soldier into each state and checks all that changes with it; the
// rest covers requests that must be ignored: a repeat, a number out of range and a change after
// death.
TEST_F(Infantry, StateChangesOfASoldier) {
  struct Case {
    int32_t state;
    int32_t limit;
    float speed;
    const char* sound;  // looped walking or running sound, or the death cry
  } cases[] = {{kFigureWalking, 4, 2, "SfxPlayEffect 94"}, {kFigureRunning, 10, 6, "SfxPlayEffect 98"},
               {kFigureGettingUp, 1, 3, nullptr},          {2, 1, 0, nullptr},
               {kFigureDying, 1, 0, "SfxPlayEffect 80"},   {kFigureDyingOther, 1, 0, "SfxPlayEffect 80"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    GroundVehicle* s = Soldier();
    EXPECT_EQ(State(s), kFigureRunning);  // a new soldier runs
    // Written directly, without the side effects of InfantrySetState. A new soldier already runs,
    // so the running case would otherwise be a repeat and do nothing.
    s->soldierWords[2] = kFigureStanding;
    CallNotes().clear();
    InfantrySetState(s, c.state);
    EXPECT_EQ(State(s), c.state);
    EXPECT_EQ(s->soldierWords[1], c.limit);
    EXPECT_EQ(s->velocity[2], c.speed);
    EXPECT_TRUE(Called("SfxStopOwner"));
    if (c.sound) EXPECT_TRUE(Called(c.sound));
    // Either way of dying marks the soldier as fully damaged; the other states leave the damage at
    // 0.
    EXPECT_EQ(s->damagePercent, c.state == kFigureDying || c.state == kFigureDyingOther ? 100 : 0);
  }

  GroundVehicle* s = Soldier();
  InfantrySetState(s, kFigureRunning);
  int32_t counter = s->soldierWords[0];
  CallNotes().clear();
  InfantrySetState(s, kFigureRunning);  // a repeat changes nothing
  EXPECT_EQ(s->soldierWords[0], counter);
  // No notes at all means that the looped sound was neither stopped nor started again.
  EXPECT_TRUE(CallNotes().empty());
  for (int bad : {10, -1, 1000}) {
    InfantrySetState(s, bad);
    EXPECT_EQ(State(s), kFigureRunning);
  }
  InfantrySetState(s, kFigureDyingOther);
  for (int later : {0, 5, 6, 8, 9}) {  // the dead stay dead
    InfantrySetState(s, later);
    EXPECT_EQ(State(s), kFigureDyingOther);
  }
  InfantrySetState(s, 9);
  EXPECT_EQ(State(s), kFigureDyingOther);
}

// The same states play effects 94 and 98 for a soldier without a parent; inside this division they
// play 96 and 100.
TEST_F(Infantry, SoundsFollowTheDivisionsInfantryShare) {
  auto* division = static_cast<Aggregate*>(Make("Division"));
  GroupAllocMembers(division);
  struct Case {
    int division;  // Allied composition of that number
    const char *walk, *run;
  } cases[] = {{0, "SfxPlayEffect 96", "SfxPlayEffect 100"}};  // infantry share 0.3: n = 12
  for (const Case& c : cases) {
    static_cast<GroupExtra*>(division->extra)->division = c.division;
    GroundVehicle* s = Soldier();
    // The division is reached through the parent, so it has to be set before the state changes.
    s->parent = division;
    CallNotes().clear();
    InfantrySetState(s, kFigureWalking);
    EXPECT_TRUE(Called(c.walk));
    InfantrySetState(s, kFigureRunning);
    EXPECT_TRUE(Called(c.run));
  }
}

// Standing, walking and running loop, both deaths hold their last frame, and getting up ends in
// running. Each list goes at least one step past the last frame to show what follows: running goes
// from 35 back to 26, while dying stays at 19.
TEST_F(Infantry, FramesLoopHoldOrGetUp) {
  struct Case {
    int32_t state;
    std::vector<int> nodes;  // frame nodes drawn on successive ticks
    int32_t after;           // state once its frames are shown
  } cases[] = {
      {kFigureStanding, {11, 11, 11}, kFigureStanding},
      {kFigureWalking, {7, 8, 9, 10, 7, 8}, kFigureWalking},
      {kFigureRunning, {26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 26}, kFigureRunning},
      {kFigureDying, {15, 16, 17, 18, 19, 19, 19}, kFigureDying},
      {kFigureDyingOther, {20, 21, 22, 23, 24, 25, 25}, kFigureDyingOther},
      {kFigureGettingUp, {0, 3, 4, 5, 6, 0}, kFigureRunning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    int32_t state = c.state, counter = 0, limit = 0;
    // Frames per state, indexed by the state number; they match the node lists above, such as 4
    // for walking and 10 for running.
    const int32_t limits[9] = {1, 1, 1, 1, 4, 10, 5, 6, 5};
    limit = limits[state];
    bool gotUp = false;
    for (size_t i = 0; i < c.nodes.size(); i++) {
      EXPECT_EQ(InfantryFrameStep(&state, &counter, &limit, 1, false, &gotUp), c.nodes[i]) << i;
      // The flag may be raised only on the last listed step, so a figure that gets up a frame
      // early fails here.
      if (gotUp) EXPECT_EQ(i, c.nodes.size() - 1);
    }
    // Once the flag is raised, it stands for the change to running and the state variable is not
    // looked at.
    EXPECT_EQ(gotUp ? kFigureRunning : state, c.after);
  }
  // An absent figure has no node to draw, which -1 reports; the flag pointer may be null.
  int32_t absent = kFigureAbsent, counter = 0, limit = 0;
  EXPECT_EQ(InfantryFrameStep(&absent, &counter, &limit, 1, false, nullptr), -1);
  // Without the tick the frame stays.
  int32_t state = kFigureRunning, c2 = 3, l2 = 10;
  // Running starts at node 26, so counter 3 shows node 29. The tick argument of 0 keeps the
  // counter where it is.
  EXPECT_EQ(InfantryFrameStep(&state, &c2, &l2, 0, false, nullptr), 29);
  EXPECT_EQ(c2, 3);
}

// A group has room for eight figures: a request for 12 fills eight, and a smaller one fills the
// first places and leaves the rest absent.
TEST_F(Infantry, ScatterPlacesAtMostEightRunners) {
  struct Case {
    int count, present;
  } cases[] = {{3, 3}, {8, 8}, {12, 8}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    GroundVehicle* g = Troops(c.count);
    InfantryMember* m = InfantryMembers(g);
    int present = 0;
    for (int i = 0; i < kInfantryMembers; i++) {
      if (m[i].state == kFigureAbsent) continue;
      present++;
      EXPECT_EQ(m[i].state, kFigureRunning);
      EXPECT_EQ(m[i].limit, 10);
      // The offset grows with the number placed and not with the number asked for: 3 figures reach
      // 4 at most, and a request for 12 reaches 9.
      float reach = std::min(c.count, 8) + 1.0f;  // 1 .. count, once in a while count + 1
      EXPECT_LE(std::fabs(m[i].position[0] - 100), reach);
      // No figure stands at the group's own x; the offset is at least 1 to either side.
      EXPECT_GE(std::fabs(m[i].position[0] - 100), 1);
      EXPECT_LE(std::fabs(m[i].position[2] - 200), reach);
    }
    EXPECT_EQ(present, c.present);
    for (int i = c.present; i < kInfantryMembers; i++) EXPECT_EQ(m[i].state, kFigureAbsent);
  }
}

TEST_F(Infantry, GroupsStandOrRunWithTheirController) {
  GroundVehicle* g = Troops(3);
  InfantryMember* m = InfantryMembers(g);
  // The controller's state decides what the figures do. They were scattered as runners, so the
  // update has to change them to standing and leave them in place.
  g->ai->state = kVehicleIdle;  // its controller holds it
  float x0 = m[0].position[0];
  g->Update(0.1f);
  for (int i = 0; i < 3; i++) EXPECT_EQ(m[i].state, kFigureStanding);
  EXPECT_EQ(m[0].position[0], x0);
  EXPECT_EQ(m[3].state, kFigureAbsent);

  g->ai->state = kVehicleAdvance;  // now it moves it on
  g->velocity[0] = 4, g->velocity[2] = 3;
  g->Update(0);  // a step of 0 counts as 0.1
  for (int i = 0; i < 3; i++) EXPECT_EQ(m[i].state, kFigureRunning);
  // The state change sets the group's speed; the figures then move with the group.
  EXPECT_EQ(g->velocity[2], 6);
  // The step is 6 * 0.1 = 0.6. The tolerance covers the scatter, up to 4 either way for 3 figures,
  // and a little rounding.
  EXPECT_NEAR(m[0].position[2] - 200, 0.6f, 4.1f);
  EXPECT_FLOAT_EQ(m[0].position[1], 0.2f);
  // The group takes its height from its figures, not the other way round.
  EXPECT_FLOAT_EQ(g->position[1], m[0].position[1]);
  float z = m[1].position[2];
  g->Update(0.5f);
  // Measured from the figure's own last position, so the scatter drops out: 6 * 0.5 = 3.
  EXPECT_FLOAT_EQ(m[1].position[2], z + 3.0f);

  // A dead figure stays down while its group runs on.
  InfantryGroupSetMemberState(g, kFigureDying, 1);
  // The death of one figure marks the whole group as fully damaged.
  EXPECT_EQ(g->damagePercent, 100);
  // A figure in a group gets the full 5 frames of dying, where a single soldier gets a limit of 1.
  EXPECT_EQ(m[1].limit, 5);
  z = m[1].position[2];
  g->Update(0.5f);
  EXPECT_EQ(m[1].state, kFigureDying);
  EXPECT_EQ(m[1].position[2], z);
  InfantryGroupSetMemberState(g, kFigureRunning, 8);  // no such figure
  InfantryGroupSetMemberState(g, kFigureRunning, -1);
}

TEST_F(Infantry, RunningSoldierSpawns) {
  EXPECT_EQ(SoldierSpawnRunning(10, 2, 30, 2), 1);
  Entity* e = nullptr;
  // The spawn returns only a success value, so the soldier is looked up in the vehicle list; the
  // walk keeps the last entry.
  for (Entity* v = EntityFirstVehicle(); v; v = EntityNextVehicle()) e = v;
  ASSERT_NE(e, nullptr);
  auto* s = static_cast<GroundVehicle*>(e);
  EXPECT_STREQ(s->type->name, "HUMANRUN");
  EXPECT_EQ(s->side, 2);
  EXPECT_EQ(s->position[0], 10);
  EXPECT_EQ(s->position[2], 30);
  // A spawned runner starts at 7, not at the 6 that the change to running sets.
  EXPECT_EQ(s->velocity[2], 7);
  ASSERT_NE(s->ai, nullptr);
  EXPECT_EQ(s->ai->owner, s);
  EXPECT_EQ(s->route, -1);  // a foot soldier's defaults
  EXPECT_EQ(s->drive, VehicleStepDrive);
  // The speed of 7 alone does not move the soldier: after a full second z is still 30.
  s->Update(1.0f);  // the drive follows the controller, which has set no throttle yet
  EXPECT_FLOAT_EQ(s->position[2], 30);
}
