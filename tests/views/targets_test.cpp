// Target searches and the cycling of the viewed entities.
#include <cstring>

#include "views/targets.h"
#include "views_fixture.h"

namespace {

using viewtest::ViewWorld;

class Targets : public ViewWorld {
 protected:
  // Town cycling groups buildings by the city text, so houses given the same name count as one
  // town.
  Structure* House(const char* town, float x, float z) {
    Structure* s = Enter<Structure>(&house_, kSideAxis, x, 0, z);
    std::snprintf(s->city, sizeof s->city, "%s", town);
    return s;
  }
};

TEST_F(Targets, NearestSearchSkipsAirspeedTenButCyclingTakesIt) {
  // Airspeed is exactly 10, the value the nearest search still rejects. This aircraft is the
  // closer one, so picking the one at 900 later shows that it was skipped and not merely
  // outranked.
  Aircraft* slow = Plane(bf109_, kSideAxis, 0, 1000, 500, 10.0f);
  TargetSelectEnemyAir(0, 0);
  EXPECT_EQ(ViewTarget, nullptr);
  EXPECT_EQ(Said(), std::vector<std::string>{"Enemy Air Target Not Found 3.0"});
  Aircraft* fast = Plane(bf109_, kSideAxis, 0, 1000, 900, 50.0f);
  TargetSelectEnemyAir(0, 0);
  EXPECT_EQ(ViewTarget, fast);
  TargetNextVisible();  // cycling accepts airspeed 10
  EXPECT_EQ(ViewTarget, slow);
}

TEST_F(Targets, TiesGoToTheEarlierAircraftAndASecondPressKeepsSilently) {
  // Both aircraft are 300 from the player, one on each side, so only the order of entry can
  // decide.
  Aircraft* first = Plane(bf109_, kSideAxis, 300, 1000, 0);
  Plane(bf109_, kSideAxis, -300, 1000, 0);
  Forget();
  TargetSelectEnemyAir(0, 0);
  EXPECT_EQ(ViewTarget, first);
  EXPECT_EQ(PopupOpen, 1u);
  EXPECT_EQ(PopupViewedEntity, first);
  EXPECT_EQ(Said(), std::vector<std::string>{"Enemy Air Target Found 3.0"});
  Forget();
  // The search finds the same aircraft again; the target stays, with no message and no sound.
  TargetSelectEnemyAir(0, 0);
  EXPECT_EQ(ViewTarget, first);
  EXPECT_TRUE(Said().empty());
  EXPECT_TRUE(Played().empty());
}

TEST_F(Targets, FriendlyPressDropsAnEnemyTargetAndRangeEndsAt16000) {
  Aircraft* enemy = Plane(bf109_, kSideAxis, 0, 1000, 500);
  // The limit is exclusive: 16000 is out of reach and 15999, tried below, is in.
  Aircraft* far = Plane(b17_, kSideAllied, 0, 1000, 16000);
  TargetSelectEnemyAir(0, 0);
  ASSERT_EQ(ViewTarget, enemy);
  // The search finds nothing, yet it still clears the enemy target and closes the pop-up; a failed
  // press does not leave the old target standing.
  TargetSelectFriendlyAir(0, 0);
  EXPECT_EQ(ViewTarget, nullptr);  // 16000 away: out of reach
  EXPECT_EQ(PopupOpen, 0u);
  far->position[2] = 15999;
  TargetSelectFriendlyAir(0, 0);
  EXPECT_EQ(ViewTarget, far);
}

TEST_F(Targets, GroundKeepFormOpensThePopupWithoutPointingIt) {
  GroundVehicle* tank = Enter<GroundVehicle>(&tank_, kSideAxis, 0, 0, 800);
  // With the setting at 0 the tank becomes the target and the pop-up stays shut. The second press
  // finds the same tank with the setting at 1, which opens the window but leaves its viewed entity
  // alone and says nothing.
  ConfigValues.autoLockCamera = 0;
  TargetSelectEnemyGround(0, 0);
  ASSERT_EQ(ViewTarget, tank);
  EXPECT_EQ(PopupOpen, 0u);
  ConfigValues.autoLockCamera = 1;
  Forget();
  TargetSelectEnemyGround(0, 0);
  EXPECT_EQ(PopupOpen, 1u);
  EXPECT_NE(PopupViewedEntity, tank);
  EXPECT_TRUE(Said().empty());
}

TEST_F(Targets, NextAndPreviousStayInTheCategory) {
  GroundVehicle* a = Enter<GroundVehicle>(&tank_, kSideAllied, 0, 0, 100);
  GroundVehicle* b = Enter<GroundVehicle>(&tank_, kSideAllied, 0, 0, 200);
  GroundVehicle* c = Enter<GroundVehicle>(&tank_, kSideAllied, 0, 0, 300);
  // Entered last, after c, so that stepping on from c meets this enemy before the list wraps round
  // to a.
  Enter<GroundVehicle>(&tank_, kSideAxis, 0, 0, 150);
  ViewTarget = b;
  TargetNextVisible();
  EXPECT_EQ(ViewTarget, c);
  TargetNextVisible();
  EXPECT_EQ(ViewTarget, a);  // wraps, skipping the enemy
  TargetPrevVisible();
  EXPECT_EQ(ViewTarget, c);
  TargetSelectFriendlyGround(1, 0);
  EXPECT_EQ(ViewTarget, a);
}

TEST_F(Targets, CentralTargetIsTheNearestAircraftOfEitherSide) {
  Plane(bf109_, kSideAxis, 0, 1000, 900);
  Aircraft* near = Plane(b17_, kSideAllied, 0, 1000, 400);
  EXPECT_EQ(TargetFindCentral(), near);
  // An aircraft at 100 percent damage drops out of the search even though it is still the nearest.
  near->damagePercent = 100;
  EXPECT_NE(TargetFindCentral(), near);
  EXPECT_EQ(TargetWithinRange(nullptr), 0);
}

TEST_F(Targets, TownsOneStopEachAndLoneBuildingsOneByOne) {
  Structure* a1 = House("Malmedy", 0, 100);
  House("Malmedy", 0, 110);
  Structure* b1 = House("St. Vith", 0, 200);
  // This city text, newline included, marks a building that belongs to no town; such a building is
  // a stop of its own.
  Structure* lone = House("No City\n", 0, 300);
  Structure* far = House("Houffalize", 0, 20000);
  ViewMain.mode = 7;
  ViewedEntity = player_;
  // The function works through the pointer it is given, so the caller decides which view's entity
  // moves. Stops follow the order of entry: first Malmedy house, St. Vith, then the lone building.
  ViewCycleTown(0, &ViewedEntity);
  EXPECT_EQ(ViewedEntity, a1);
  EXPECT_EQ(CameraDistance, 460.0f);
  // 6.07 is 0.21 radians short of a full turn, the same angle as a pitch of about -12 degrees.
  EXPECT_FLOAT_EQ(CameraPitch, 6.07f);
  ViewCycleTown(0, &ViewedEntity);
  EXPECT_EQ(ViewedEntity, b1);  // the rest of Malmedy is skipped
  ViewCycleTown(0, &ViewedEntity);
  EXPECT_EQ(ViewedEntity, lone);
  EXPECT_EQ(CameraDistance, 100.0f);
  // The only town left is 20000 away, beyond the reach of the walk, so it must not be chosen.
  ViewCycleTown(0, &ViewedEntity);
  EXPECT_NE(ViewedEntity, far);
}

TEST_F(Targets, CyclingEndsInWorldsWithoutWhatItLooksFor) {
  // No aircraft but the one the player no longer has: the walks stop after one round.
  PlayerAircraft = nullptr;
  // PlayerAircraft is cleared before the entity goes and player_ right after, so neither is left
  // pointing at a destroyed aircraft.
  EntityDestroy(player_, 1);
  player_ = nullptr;
  GroundVehicle* tank = Enter<GroundVehicle>(&tank_, kSideAllied, 0, 0, 100);
  Enter<Structure>(&house_, kSideAxis, 0, 0, 50);
  ViewMain.mode = 7;
  ViewedEntity = tank;
  ViewCycleAircraft(0, &ViewedEntity);
  EXPECT_EQ(ViewedEntity, tank);
  TargetViewOn = 1;
  ViewTarget = tank;  // not an aircraft
  ViewAfterCycle();
  ViewTarget = nullptr;
  ViewAfterCycle();
  // Returning at all is the result tested: a walk that waited for an aircraft to turn up would
  // hang in the calls above.
  SUCCEED();
}

TEST_F(Targets, GroundCyclingInAWorldWithoutVehicles) {
  ViewMain.mode = 7;
  ViewedEntity = player_;
  PopupOpen = 1;
  // A local slot shows that a failed search writes null through the pointer, besides closing the
  // pop-up and reporting the miss.
  Entity* slot = player_;
  ViewCycleGroundVehicle(0, &slot);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(PopupOpen, 0u);
  EXPECT_EQ(Said(), std::vector<std::string>{"Ground Target Not Found 3.0"});
}

TEST_F(Targets, AfterCycleMovesTheTargetOffTheNewViewedEntity) {
  // The order of entry is player, b, c, which fixes where the step from b leads.
  Aircraft* b = Plane(b17_, kSideAllied, 0, 1000, 300);
  Aircraft* c = Plane(bf109_, kSideAxis, 0, 1000, 600);
  ViewMain.mode = 7;
  TargetViewOn = 1;
  ViewedEntity = c;
  ViewTarget = b;
  ViewAfterCycle();
  EXPECT_EQ(ViewTarget, player_);  // b -> c is the viewed one -> wraps to the player
  EXPECT_EQ(ViewPadlock, 0);
}

}  // namespace
