// Controllers and contact lists: creation and binding, the aircraft and vehicle refreshes with
// their range, damage, stale and radio edges, and the division commander's members.
#include "support/radio_log.h"
#include "sound/soundstate.h"
#include "ai_fixture.h"

namespace {

class Controllers : public AITest {};

TEST_F(Controllers, KindsOwnersStatusAndReset) {
  AIController* vehicle = AIControllerCreate(1);
  AIController* pilot = AIControllerCreate(5);
  AIController* plane = AIControllerCreate(0);
  ASSERT_TRUE(vehicle && pilot && plane);
  EXPECT_NE(vehicle->AsVehicle(), nullptr);
  EXPECT_NE(pilot->AsPilot(), nullptr);
  EXPECT_NE(plane->AsPilot(), nullptr);
  EXPECT_EQ(vehicle->AsPilot(), nullptr);
  // Creation values: state 4, throttle 0 (the middle of -255 full .. +255 idle), no targets.
  AIPilot* p = pilot->AsPilot();
  EXPECT_EQ(p->state, 4);
  EXPECT_EQ(p->status, 3);
  EXPECT_EQ(p->steeringMode, 1);
  EXPECT_EQ(p->throttle, 0);
  EXPECT_EQ(p->bailoutTimer, 999.0f);
  for (int id : p->targetIds) EXPECT_EQ(id, -1);

  Entity* tank = Make("SHERMANM4");
  AIControllerAttach(vehicle, tank);  // a vehicle controller keeps its vehicle, not yet the owner
  EXPECT_EQ(vehicle->AsVehicle()->ownerVehicle, tank);
  EXPECT_EQ(vehicle->owner, nullptr);
  AIControllerSetOwner(vehicle, tank);
  EXPECT_EQ(vehicle->owner, tank);
  AIControllerAttach(pilot, tank);  // a pilot's attach does nothing
  EXPECT_EQ(pilot->owner, nullptr);

  struct Case {
    int status;
    int active;
  } cases[] = {{3, 1}, {2, 0}, {0, 0}, {1, 1}};
  for (const Case& c : cases) {
    p->status = c.status;
    EXPECT_EQ(AIPilotIsActive(p), c.active) << c.status;
  }
  EXPECT_EQ(AIPilotIsActive(vehicle), 0);  // not a pilot
  EXPECT_EQ(AIPilotIsActive(nullptr), 0);
  p->status = 0, p->state = 15, p->steeringMode = 4, p->roll = 100, p->throttle = -255, p->targetIds[3] = 7;
  p->bailoutTimer = -1, p->gunnerWords[2] = 9, p->strikeStep = 4;
  AIPilotReset(p);
  EXPECT_EQ(p->status, 3);
  EXPECT_EQ(p->state, 4);
  EXPECT_EQ(p->steeringMode, 1);
  EXPECT_EQ(p->roll, 0);
  EXPECT_EQ(p->throttle, 0);
  EXPECT_EQ(p->targetIds[3], -1);
  EXPECT_EQ(p->gunnerWords[2], 0);
  EXPECT_EQ(p->strikeStep, 0);
  EXPECT_EQ(p->bailoutTimer, 999.0f);

  // An aircraft given controller kind 1 has no pilot: nothing reads it as one.
  auto* odd = static_cast<Aircraft*>(Make("P51"));
  AircraftSetAI(odd, 1);
  EXPECT_EQ(AIPilotOf(odd), nullptr);
  AIControllerThink(odd->ai);
}

TEST_F(Controllers, AircraftRefreshByRangeDamageAndSide) {
  Aircraft* me = Plane("P51", 1, 0, 1000, 0);
  struct Case {
    const char* what;
    float range;
    float damage;
    float leftWing;
    int side;
    bool listed;
  } cases[] = {
      {"enemy in range", 11285.9f, 0, 0, 2, true},
      {"enemy at the edge", 11286.0f, 0, 0, 2, false},
      {"damage 80.0", 5000, 80.0f, 0, 2, true},
      {"damage 80.1", 5000, 80.1f, 0, 2, false},
      {"crippled", 5000, 0, 80, 2, false},
      {"friend", 5000, 0, 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Aircraft* other = Plane("P51", c.side, c.range, 1000, 0);
    other->damagePercent = c.damage;
    other->damage.leftWing = c.leftWing;
    AIContactsUpdateAircraft(me->ai, 1);
    const ContactNode* list = c.side == 1 ? me->ai->friendAircraft : me->ai->enemyAircraft;
    const ContactNode* n = Find(list, other);
    EXPECT_EQ(n != nullptr, c.listed);
    if (n) EXPECT_EQ(n->flags, kContactCurrent);
    EXPECT_EQ(Find(me->ai->friendAircraft, me), nullptr);  // never itself
    EntityDestroy(other, 1);
    AIContactsUpdateAircraft(me->ai, 1);  // the stale sweep drops a vanished contact
    EXPECT_EQ(Count(me->ai->enemyAircraft) + Count(me->ai->friendAircraft), 0);
  }
  // Without friends the friendly list stays as it was.
  Aircraft* mate = Plane("P51", 1, 100, 1000, 0);
  AIContactsUpdateAircraft(me->ai, 0);
  EXPECT_EQ(Count(me->ai->friendAircraft), 0);
  AIContactsUpdateAircraft(me->ai, 1);
  EXPECT_EQ(Count(me->ai->friendAircraft), 1);
  mate->position[0] = 20000;  // out of range: dropped at once
  AIContactsUpdateAircraft(me->ai, 1);
  EXPECT_EQ(Count(me->ai->friendAircraft), 0);
  // A controller without an owner refreshes nothing.
  AIController* loose = AIControllerCreate(0);
  AIContactsUpdateAircraft(loose, 1);
  EXPECT_EQ(loose->enemyAircraft, nullptr);
}

TEST_F(Controllers, OneRadioReportForTheFirstEnemyNoneForThePlayer) {
  Aircraft* me = Plane("P51", 1, 0, 1000, 0);
  Aircraft* player = Plane("P51", 1, 0, 1000, 500);
  PlayerAircraft = player;
  Aggregate flight;
  Entity* members[4] = {};
  radiolog::MakeFlight(&flight, {me, player}, members, 4);
  Plane("BF109", 2, 3000, 1000, 0);
  Radio.lastContactReport = SoundMilliseconds() - 4000;  // the last report long enough ago
  RadioClearLogs();
  AIContactsUpdateAircraft(me->ai, 0);
  AIContactsUpdateAircraft(player->ai, 0);
  // From my place (1) in the player's flight: the far contact's long report.
  EXPECT_EQ(radiolog::Count("14 1 7 "), 1) << radiolog::Requests().size();
  Plane("BF109", 2, 4000, 1000, 0);
  AIContactsUpdateAircraft(me->ai, 0);  // a second enemy while the list holds one: no report
  EXPECT_EQ(radiolog::Requests().size(), 1u);
  EXPECT_EQ(Count(me->ai->enemyAircraft), 2);
  me->parent = player->parent = nullptr;
}

TEST_F(Controllers, VehicleNodesKeepTheirRangeAndLeaveOnlyWhenFoundDestroyed) {
  Aircraft* me = Plane("P51", 1, 0, 1000, 0);
  auto* tank = static_cast<GroundVehicle*>(Make("PANZER", 1, 0, 3000));
  tank->side = 2;
  AIContactsUpdateVehicles(me->ai, 0);
  const ContactNode* n = Find(me->ai->enemyVehicles, tank);
  ASSERT_NE(n, nullptr);
  EXPECT_NEAR(n->range, std::sqrt(1000.0f * 1000 + 3000.0f * 3000), 0.01f);
  tank->damagePercent = 100;  // destroyed but not above 100: kept
  AIContactsUpdateVehicles(me->ai, 0);
  EXPECT_NE(Find(me->ai->enemyVehicles, tank), nullptr);
  tank->damagePercent = 100.5f;
  AIContactsUpdateVehicles(me->ai, 0);
  EXPECT_EQ(Find(me->ai->enemyVehicles, tank), nullptr);
  // A vehicle gone from the world leaves no sweep behind: its node stays until found.
  auto* truck = static_cast<GroundVehicle*>(Make("OPEL", 1, 0, 2000));
  truck->side = 2;
  AIContactsUpdateVehicles(me->ai, 0);
  EntityDestroy(truck, 1);
  AIContactsUpdateVehicles(me->ai, 0);
  EXPECT_EQ(Count(me->ai->enemyVehicles), 1);
  ContactListRemove(me->ai->enemyVehicles, &me->ai->enemyVehicles);
  EXPECT_EQ(me->ai->enemyVehicles, nullptr);
  ContactListRemove(nullptr, &me->ai->enemyVehicles);  // nothing to remove
}

TEST_F(Controllers, DivisionCommanderCountsAndMarksItsMembers) {
  DivisionCommander* d = DivisionCommanderCreate();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->state, kGenIdle);
  EXPECT_EQ(d->memberCount, 0);
  Entity* a = Make("SHERMANM4");
  Entity* b = Make("M5");
  GroundVehicleSetAI(static_cast<GroundVehicle*>(a), 1);
  GroundVehicleSetAI(static_cast<GroundVehicle*>(b), 1);
  DivisionCommanderAddMember(d, a);
  DivisionCommanderAddMember(d, b);
  EXPECT_EQ(d->memberCount, 2);
  ASSERT_NE(d->members, nullptr);
  EXPECT_EQ(d->members->entity, b);  // prepended
  EXPECT_EQ(d->members->next->entity, a);
  EXPECT_TRUE(static_cast<GroundVehicle*>(a)->ai->groupFlags & kGroupInDivision);
  // Not a commander: nothing is counted.
  AIController* pilot = AIControllerCreate(0);
  DivisionCommanderAddMember(pilot, a);
  EXPECT_EQ(pilot->state, 4);
}

}  // namespace
