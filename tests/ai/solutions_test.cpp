// Gun solutions, bomb miss distance and the target searches.
#include "ai_fixture.h"
#include "flight/collide.h"
#include "flight/weapons.h"

namespace {

class Solutions : public AITest {
 protected:
  ContactNode* Contact(Aircraft* me, Entity* target) {
    me->ai->enemyAircraft = ContactNodeNew(target, me->ai->enemyAircraft);
    return me->ai->enemyAircraft;
  }
};

TEST_F(Solutions, FixedGunLeadRisesByTheDropOfTheRound) {
  Aircraft* me = Plane("P51", 1, 0, 1000, 0, 0);
  Aircraft* target = Plane("BF109", 2, 0, 1000, 700, 0);
  target->velocity[2] = 0;
  ContactNode* n = Contact(me, target);
  AIGunLeadSolution(me->ai, n);
  EXPECT_NEAR(n->range, 700, 1e-3f);
  EXPECT_NEAR(n->lead[0], 0, 1e-3f);
  EXPECT_NEAR(n->lead[1], 4.9f, 1e-3f);  // one second of flight
  EXPECT_NEAR(n->lead[2], 700, 1e-3f);
  EXPECT_TRUE(n->flags & kContactLead);
  // A moving target is led by its travel in that second.
  target->velocity[0] = 50;
  AIGunLeadSolution(me->ai, n);
  EXPECT_NEAR(n->lead[0], 50, 1e-2f);
}

TEST_F(Solutions, TurretOutOfReachAimsAtTheLastCandidate) {
  Aircraft* me = Plane("B17", 1, 0, 1000, 0, 0);
  Aircraft* target = Plane("BF109", 2, 0, 1000, 2000, 0);
  target->velocity[2] = 100;  // flying away
  target->flags |= kEntityReplica;  // no manoeuvre term
  GunRecord gun{};
  gun.muzzleSpeed = 500;
  ContactNode* n = Contact(me, target);
  AITurretSolution(me->ai, n, &gun);
  // Out of reach within the round's 2 s of flight (its drag holds it to 538 m): the drop is
  // that of the whole flight, and the last candidate (k = 66, 1.98 s) of the target's travel
  // is added.
  EXPECT_NEAR(n->lead[2], 2000 + 1.98f * 100, 0.05f);
  EXPECT_NEAR(n->lead[1], 9.8f / 0.7f * (2 - (1 - std::exp(-1.4f)) / 0.7f), 0.01f);
  EXPECT_TRUE(n->flags & kContactTurret);
  EXPECT_NEAR(n->course, 0, 1e-4f);
  EXPECT_NEAR(n->closing, -100, 1e-3f);  // going away
  EXPECT_NEAR(n->aimAzimuth, 0, 1e-4f);
  // Within reach the first candidate that the rounds reach is taken.
  target->position[2] = 300;
  AITurretSolution(me->ai, n, &gun);
  EXPECT_LT(n->lead[2], 300 + 1.98f * 100 - 1);
  // A gun without muzzle speed leads like the fixed guns (700 m/s) instead of dividing by 0.
  gun.muzzleSpeed = 0;
  AITurretSolution(me->ai, n, &gun);
  EXPECT_TRUE(std::isfinite(n->lead[1]));
  EXPECT_TRUE(std::isfinite(n->aimElevation));
  // A target at the owner's place: elevation 0, not a number.
  target->position[2] = 0, target->velocity[2] = 0;
  AITurretSolution(me->ai, n, &gun);
  EXPECT_TRUE(std::isfinite(n->aimElevation));
}

TEST_F(Solutions, BombFromAThousandMetres) {
  Aircraft* me = Plane("B17", 1, 0, 1000, 0, 100);
  auto* tank = static_cast<GroundVehicle*>(Make("PANZER", 1, 0, 0));
  float t = std::sqrt(19.6f * 1000) / 9.8f;  // 14.29 s
  tank->position[2] = 100 * t;
  EXPECT_NEAR(AIBombMissDistance(me->ai, tank), 0, 0.05f);
  tank->position[2] = 100 * t + 40;
  EXPECT_NEAR(AIBombMissDistance(me->ai, tank), 40, 0.05f);
  // Far below the target: no fall time, no release.
  me->position[1] = -500;
  EXPECT_EQ(AIBombMissDistance(me->ai, tank), 1e9f);
  EXPECT_EQ(AIBombMissDistance(me->ai, nullptr), 1e9f);
}

TEST_F(Solutions, ForwardConesAndTheTail) {
  Aircraft* me = Plane("P51", 1, 0, 1000, 0, 0);
  float h = AITargetHalfSize(me);
  ASSERT_GT(h, 5);
  struct Case {
    const char* what;
    float z, side;
    bool ahead, enemyAhead;
  } cases[] = {
      {"behind, close", -10, 0, false, false},
      {"level with the nose", 0, 0, false, false},
      {"close ahead, 3.9 h off", 10, 3.9f, false, true},  // enemy cone 4 h at z = 0, 2.04 h here
      {"at 750, 0.9 h off", 750, 0.9f, true, true},
      {"at 750, 1.1 h off", 750, 1.1f, true, false},  // the enemy cone is h there, the forward 5 h
      {"at 750, 5.1 h off", 750, 5.1f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lowered by the drop that the lead adds, so that the lead point lies level with the nose.
    float t = std::hypot(c.z, c.side * h) / 700;
    Aircraft* other = Plane("P51", 2, c.side * h, 1000 - 4.9f * t * t, c.z, 0);
    other->velocity[2] = 0;
    ContactNode* list = ContactNodeNew(other, nullptr);
    me->ai->enemyAircraft = list;
    EXPECT_EQ(AIFindTargetAhead(me->ai, 1000, list) == static_cast<int32_t>(other->id), c.ahead);
    list->flags = 0;
    EXPECT_EQ(AIFindEnemyAhead(me->ai, 1000) == static_cast<int32_t>(other->id), c.enemyAhead);
    me->ai->enemyAircraft = nullptr;
    ContactListRemove(list, &list);
    EntityDestroy(other, 1);
  }
  // On the tail: behind within 1000, flying our way, level.
  struct Tail {
    const char* what;
    float z, vz, y;
    bool found;
  } tails[] = {{"on the tail", -500, 100, 1000, true},
               {"too far", -1000, 100, 1000, false},
               {"head-on from behind", -500, -100, 1000, false},
               {"high above", -500, 100, 1600, false}};
  for (const Tail& c : tails) {
    SCOPED_TRACE(c.what);
    Aircraft* other = Plane("BF109", 2, 0, c.y, c.z, 0);
    other->velocity[2] = c.vz;
    ContactNode* n = Contact(me, other);
    AIBearingSolution(me->ai, n);
    int32_t id = -1;
    EXPECT_EQ(AIPilotFindTail(me->ai, &id), c.found ? 1 : 0);
    if (c.found) EXPECT_EQ(id, static_cast<int32_t>(other->id));
    me->ai->enemyAircraft = nullptr;
    EntityDestroy(other, 1);
  }
}

TEST_F(Solutions, ConeSearchOfAGunnerAndNullArguments) {
  Aircraft* me = Plane("B17", 1, 0, 1000, 0, 0);
  Aircraft* other = Plane("BF109", 2, 0, 1000, -400, 0);  // dead astern
  ContactNode* n = Contact(me, other);
  float astern[2] = {3.14159265f, 0}, ahead[2] = {0, 0};
  EXPECT_EQ(AIFindTargetInCone(me->ai, astern, 1000, n), static_cast<int32_t>(other->id));
  n->flags = 0;
  EXPECT_EQ(AIFindTargetInCone(me->ai, ahead, 1000, n), -1);
  EXPECT_EQ(AIFindTargetInCone(me->ai, astern, 300, n), -1);  // beyond the range
  EXPECT_EQ(AIFindTargetInCone(me->ai, nullptr, 1000, n), -1);
  EXPECT_EQ(AIFindTargetInCone(me->ai, astern, 1000, nullptr), -1);
}

TEST_F(Solutions, VehicleClassesByName) {
  struct Case {
    const char* name;
    int cls;
  } cases[] = {{"SHERMANM4", 1}, {"M18", 1},     {"ALLIEDFLAKGUN", 2}, {"US105MM", 3}, {"M40", 3},
               {"GMCSMALL", 4},  {"PANZER", 5},  {"JAGPANZERIV", 5},   {"FLAKTOWER", 6}, {"WESPE", 7},
               {"HORSEWAGON", 8}, {"JEEP", 0},   {"PZKV", 0}};
  for (const Case& c : cases) {
    Entity* v = Make(c.name);
    ASSERT_NE(v, nullptr) << c.name;
    for (int k = 1; k <= 8; k++) EXPECT_EQ(AIVehicleInTargetClass(k, v), k == c.cls ? 1 : 0) << c.name << " " << k;
    EXPECT_EQ(AIVehicleInTargetClass(0, v), 1) << c.name;
    EXPECT_EQ(AIVehicleInTargetClass(9, v), 0);
  }
  Entity* plane = Make("P51");
  EXPECT_EQ(AIVehicleInTargetClass(0, plane), 0);
  EXPECT_EQ(AIVehicleInTargetClass(0, nullptr), 0);
  EXPECT_STREQ(AIVehicleClassLabel(1), "AR (AL ARMOR) %4.3f");
  EXPECT_STREQ(AIVehicleClassLabel(0), "AR (NONE)");
}

TEST_F(Solutions, ClassSearchKeepsToItsClass) {
  Aircraft* me = Plane("P51", 1, 0, 1000, 0, 0);
  Entity* panzer = Make("PANZER", 1, 0, 2000);
  Entity* gun = Make("AXIS105MM", 1, 0, 2500);
  Entity* jeep = Make("JEEP", 1, 0, 3000);
  for (Entity* e : {panzer, gun, jeep}) e->side = 2;
  AIContactsUpdateVehicleClass(me->ai, 7, 5);
  EXPECT_EQ(Find(me->ai->enemyVehicles, panzer), nullptr);
  EXPECT_NE(Find(me->ai->enemyVehicles, gun), nullptr);
  AIContactsUpdateVehicleClass(me->ai, 3, 5);  // Allied artillery: the Axis gun leaves the list
  EXPECT_EQ(Count(me->ai->enemyVehicles), 0);
  AIContactsUpdateVehicleClass(me->ai, 0, 0);  // class 0, range 0: every vehicle
  EXPECT_NE(Find(me->ai->enemyVehicles, jeep), nullptr);
  EXPECT_EQ(Count(me->ai->enemyVehicles), 3);
  // The pilot's refresh leaves the lists alone while its ground target lives within range.
  AIPilot* p = Pilot(me);
  p->targetIds[11] = static_cast<int32_t>(jeep->id);
  p->groundTargetClass = 5;
  p->groundSearchRange = 5;
  AIContactsRefreshVehicleClass(p);
  EXPECT_EQ(Count(me->ai->enemyVehicles), 3);
  static_cast<GroundVehicle*>(jeep)->damagePercent = 90;
  AIContactsRefreshVehicleClass(p);
  EXPECT_EQ(Count(me->ai->enemyVehicles), 1);
  EXPECT_NE(Find(me->ai->enemyVehicles, panzer), nullptr);
}

}  // namespace
