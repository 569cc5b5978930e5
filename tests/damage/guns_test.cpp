// Gun damage, lost guns and the player's lost-gun lines.
#include <gtest/gtest.h>

#include "ai/controllers.h"
#include "damage_fixture.h"
#include "world/registry.h"

namespace {

using damagetest::DamageTest;

// Checks how an aircraft's guns go from damaged to lost to reported, and the text the player gets
// for it. Player() makes the aircraft the player's own, Arm() gives it guns, the damage calls
// raise the damage of a gun, and Lines() reads the resulting messages back from the overlay log. A
// lost gun stands at 200 until a report names it and moves it to 500, so the order of loss and
// report matters.
class Guns : public DamageTest {
 protected:
  Aircraft* Player(const char* type) {
    Aircraft* a = Plane(type);
    a->ai = AIControllerCreate(2);
    AIControllerSetOwner(a->ai, a);
    PlayerAircraft = a;
    return a;
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> out;
    // The prefix is eight colour digits and a space, so cutting nine characters leaves the bare
    // message.
    for (const std::string& line : hudtest::LogLines())
      if (line.rfind("FF00AF00 ", 0) == 0) out.push_back(line.substr(9));
    return out;
  }
};

TEST_F(Guns, LinesComeOnePerClassInClassOrder) {
  Aircraft* a = Player("SPITFIRE");
  Arm(a, 35);
  DmgLoseGun(a, 4);  // 20 mm
  DmgLoseGun(a, 0);  // .303
  DmgLoseGun(a, 1);
  // The cannon was lost first but is named second, because the report groups guns by class and not
  // by order of loss.
  DmgReportLostGuns(a, 0);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Two .50-cal machine guns destroyed!", "One 20mm cannon destroyed!"}));
  hudtest::Forget();
  DmgReportLostGuns(a, 0);  // reported guns are not named again
  EXPECT_TRUE(Lines().empty());
}

TEST_F(Guns, CountWordsAndStates) {
  Aircraft* a = Player("P47");
  Arm(a, 22);
  for (int id = 0; id < 6; id++) DmgLoseGun(a, id);
  // Six has no count word, so the line starts with UNKNOWN. The second argument picks the ending:
  // 1 for jammed, 7 for disabled.
  DmgReportLostGuns(a, 1);
  DmgLoseGun(a, 6);
  DmgReportLostGuns(a, 7);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"UNKNOWN .50-cal machine guns jammed!", "One .50-cal machine gun disabled!"}));
  char word[8], name[32];
  EXPECT_STREQ(DmgCountWord(word, 0), "UNKNOWN");
  EXPECT_STREQ(DmgCountWord(word, 5), "Five");
  EXPECT_STREQ(DmgGunClassName(name, 0), "machine gun");
  EXPECT_STREQ(DmgGunClassName(name, 9), "unknown gun type");
}

TEST_F(Guns, ClassesByKind) {
  Aircraft* fw = Plane("FW190");
  struct Case {
    int id, cls;
  } cases[] = {{0, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 4}, {7, 0}, {8, 4}, {9, 0}};
  for (const Case& c : cases) EXPECT_EQ(DmgGunClass(fw, c.id), c.cls) << c.id;
  EXPECT_EQ(DmgGunClass(Plane("B17"), 0), 0);
  EXPECT_EQ(DmgGunClass(Plane("BF109"), 1), 2);
}

TEST_F(Guns, AGunIsLostAtExactlyOneHundredAndItsRoundsLeaveTheTotalOnce) {
  Aircraft* a = Player("P51");
  WeaponBlock* w = Arm(a, 29);
  float total = w->groupAmmo[0];
  GunRecord* g = WeaponGunById(w, 2);
  DmgDamageGun(a, 2, 99.9f);
  EXPECT_LT(g->damage, 100);
  EXPECT_EQ(w->groupAmmo[0], total);
  DmgDamageGun(a, 2, 0.1f);
  EXPECT_EQ(g->damage, 500);  // lost and reported at once
  EXPECT_EQ(w->groupAmmo[0], total - 500);
  EXPECT_EQ(Lines(), std::vector<std::string>{"One .50-cal machine gun destroyed!"});
  // Hit or lost again: a lost gun's rounds left the total once already.
  a->ai->AsPilot()->status = 0;  // crew gone: reports are held, so the gun stays at 200
  // Takes gun 1's 270 rounds off the total, on top of the 500 of gun 2; the three damage calls
  // after it must take off nothing more.
  DmgLoseGun(a, 1);
  EXPECT_EQ(WeaponGunById(w, 1)->damage, 200);
  DmgLoseGun(a, 1);
  DmgDamageGun(a, 1, 50);
  DmgDamageGun(a, 2, 50);
  EXPECT_EQ(w->groupAmmo[0], total - 500 - 270);
  EXPECT_EQ(WeaponGunById(w, 1)->damage, 200);
  DmgDamageGun(a, 42, 100);  // no such gun
}

TEST_F(Guns, ReportsOnlyForTheLivingPlayer) {
  Aircraft* ai = Plane("P51");
  Arm(ai, 29);
  DmgLoseGun(ai, 0);
  DmgReportLostGuns(ai, 0);
  EXPECT_EQ(WeaponGunById(ai->weapons, 0)->damage, 200);
  Aircraft* me = Player("P51");
  Arm(me, 29);
  me->ai->AsPilot()->status = 2;  // dead
  DmgLoseGun(me, 0);
  DmgReportLostGuns(me, 0);
  EXPECT_TRUE(Lines().empty());
}

TEST_F(Guns, MessageTimeIsDueAfterThreeSecondsAndAfterAClockRestart) {
  SimClock.simTime = 100;
  DmgStampMessageTime();
  SimClock.simTime = 102.9f;
  EXPECT_EQ(DmgMessageDue(), 0);
  SimClock.simTime = 103;
  EXPECT_EQ(DmgMessageDue(), 1);
  // A new flight restarts the simulation time: a stamp left from the last flight holds nothing off.
  SimClock.simTime = 1;
  EXPECT_EQ(DmgMessageDue(), 1);
  DmgStampMessageTime();
  EXPECT_EQ(DmgMessageDue(), 0);
  DmgResetMessageTime();
  // This is 2 seconds after the stamp at 1, so without the reset the message would still be held.
  SimClock.simTime = 3;
  EXPECT_EQ(DmgMessageDue(), 1);
}

}  // namespace
