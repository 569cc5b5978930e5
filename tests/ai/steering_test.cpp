// Steering, manoeuvres, formation slots, the ground threat, the intercept point and the
// mended faults of the speed matching and the outputs.
#include "ai_fixture.h"
#include "app/maths.h"
#include "world/groups.h"

namespace {

class Steering : public AITest {
 protected:
  // A flight aggregate holding the aircraft in order.
  Aggregate* Flight(std::initializer_list<Aircraft*> members) {
    auto* g = EntityNew<Aggregate>();
    g->type = EntityTypeGetByCodes(kClassAggregate, 0x6000);
    GroupAllocMembers(g);
    for (Aircraft* a : members) {
      g->members[g->count++] = a;
      if (a) a->parent = g;
    }
    return g;
  }
  // A P-51 flying level at 2000 in a turning fight at `speed`, banked `bank` with the roll
  // output `roll`, in hard steering.
  Aircraft* TurningFighter(float speed, float bank, float roll) {
    Aircraft* a = Plane("P51", 1, 0, 2000, 0, speed);
    if (!a) return nullptr;
    FlightTrim trim;
    if (!FlightTrimLevel(a, &trim)) return nullptr;
    a->flightStep = FlightStepAirborne;
    AIPilot* p = Pilot(a);
    p->state = kPilotTurnFight;
    p->desiredSpeed = 290;
    a->attitude[2] = bank;
    FlightSetOrientation(a);
    p->roll = roll;
    p->steeringMode = kSteerHard;
    return a;
  }
};

TEST_F(Steering, GentleJumpsHardMovesAtThreePerSecond) {
  Aircraft* a = Plane("P51", 1, 0, 1000, 0, 110);
  AIPilot* p = Pilot(a);
  p->steerPoint[0] = 300, p->steerPoint[1] = 1000, p->steerPoint[2] = 5000;  // 3.4 degrees right
  AIPilotSteerGentle(p);
  // Bank error 4 e, no roll rate: r is infinite, the roll value twice the bank error.
  float e = std::atan2(300.0f, 5000.0f);
  EXPECT_NEAR(p->roll, std::fmin(2 * 4 * e * 254.65543f, 250.0f), 0.5f);
  EXPECT_EQ(p->steeringMode, kSteerGentle);
  // Hard steering moves the output by 3 per second of the difference.
  p->roll = 0;
  p->steerPoint[0] = 5000, p->steerPoint[2] = 0;  // abeam to the right
  AIPilotSteerHard(p, 8);
  EXPECT_GT(p->roll, 0);
  EXPECT_NEAR(p->roll, 250 * 3 / 30.0f, 1.0f);  // wanted bank beyond 1 rad: the clamp at 250
}

// A fighter in a turning fight whose steer point lies behind it turns round hard. Hard
// steering fell back to gentle steering while its roll output was still small, and the gentle
// step set the output back to its own, holding the bank near 30 degrees: hard and gentle took
// turns frame by frame and the aircraft circled at 2 to 3 degrees a second (a wingman drifted
// kilometres from its fight).
TEST_F(Steering, APointBehindIsTurnedToHardNotCircledGently) {
  // Banked as gentle steering leaves it, with the point 4 km behind and 2 km to the right.
  Aircraft* a = TurningFighter(120, 0.45f, 20);
  ASSERT_NE(a, nullptr);
  AIPilot* p = Pilot(a);
  const float point[3] = {2000, 2000, -4000};
  int hardFrames = 0;
  float turned = 0, heading = std::atan2(a->velocity[0], a->velocity[2]);
  for (int i = 0; i < 30 * 6; i++) {
    for (int k = 0; k < 3; k++) p->steerPoint[k] = point[k];
    hardFrames += p->steeringMode == kSteerHard;
    AIPilotSteer(p, 8);
    a->Update(SimClock.scaledStep);
    const float now = std::atan2(a->velocity[0], a->velocity[2]);
    float d = now - heading;
    if (d > 3.14159f) d -= 6.28318f;
    if (d < -3.14159f) d += 6.28318f;
    turned += d;
    heading = now;
  }
  ASSERT_TRUE(std::isfinite(turned));
  // Six seconds of hard steering at 60 to 75 degrees of bank turn it some 50 degrees towards
  // the point (circling at 30 degrees, 15).
  EXPECT_GT(turned, 0.6f) << "turned " << turned * 57.3f << " degrees";
  EXPECT_GT(hardFrames, 30 * 5);
}

// A fighter in a turning fight keeps to hard steering while its point lies far off the nose.
// Hard steering handed over to gentle steering as soon as little roll was left to want (rolled
// into its turn) or little pull (the point abeam in the plane of the wings), though the point
// still lay behind or beside; the gentle step threw the roll output to the other side and
// pushed, and the turn round after a head-on pass became a wallowing climb that bled the speed
// away (a P-51 took 17 s to turn round, falling from 115 to 80 m/s).
TEST_F(Steering, APointFarOffTheNoseIsTurnedToWithoutGentleSteering) {
  struct Case {
    float bank, roll;   // present bank (rad) and roll output
    float body[3];      // the point in the body frame at the start
  } cases[] = {
      {0.9f, 100, {100, 280, -1400}},  // as the dogfight's P-51 was after its head-on pass
      {1.3f, 80, {-60, 500, -900}},    // steeply banked, the point a little to the left
      {0.3f, 0, {1200, -150, 300}},    // the point abeam in the plane of the wings
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bank);
    Aircraft* a = TurningFighter(115, c.bank, c.roll);
    ASSERT_NE(a, nullptr);
    AIPilot* p = Pilot(a);
    float point[3];
    MathBodyToWorld(a->attitude, c.body, point);
    for (int k = 0; k < 3; k++) point[k] += a->position[k];
    auto angleOff = [&] {
      float d[3], dot = 0, dl = 0, vl = 0;
      for (int k = 0; k < 3; k++) {
        d[k] = point[k] - a->position[k];
        dot += d[k] * a->velocity[k], dl += d[k] * d[k], vl += a->velocity[k] * a->velocity[k];
      }
      return std::acos(std::fmax(-1.0f, std::fmin(1.0f, dot / std::sqrt(dl * vl))));
    };
    const float start = angleOff();
    int gentleFrames = 0;
    for (int i = 0; i < 30 * 8; i++) {
      for (int k = 0; k < 3; k++) p->steerPoint[k] = point[k];
      if (angleOff() > 0.5f) gentleFrames += p->steeringMode <= kSteerGentle;
      AIPilotSteer(p, 8);
      a->Update(SimClock.scaledStep);
    }
    const float end = angleOff(), climb = a->position[1] - 2000;
    ASSERT_TRUE(std::isfinite(end));
    // Eight seconds bring the nose round to within 80 degrees of the point, climbing some
    // 120 m at most (before, the points behind: still 100 to 120 degrees off, 175 to 195 m
    // higher, 20 frames of gentle steering; the point abeam: 15 such frames).
    EXPECT_GT(start, 1.2f);
    EXPECT_LT(end, 1.4f) << "still " << end * 57.3f << " degrees off";
    EXPECT_LT(climb, 150) << "climbed " << climb << " m";
    EXPECT_EQ(gentleFrames, 0);
    EntityDestroy(a, 1);
  }
}

TEST_F(Steering, LowAircraftBankIsHeldTo0Point94) {
  Aircraft* a = Plane("P51", 1, 0, 300, 0, 110);
  AIPilot* p = Pilot(a);
  p->steerPoint[0] = 5000, p->steerPoint[1] = 300, p->steerPoint[2] = 0;
  AIPilotSteerHard(p, 8);
  // The wanted bank is cut to 300 x 0.0031415 = 0.94 rad; the output moves a tenth of the way.
  EXPECT_NEAR(p->roll, 0.94245f * 254.65543f * 3 / 30.0f, 0.5f);
  // Pitched up beyond 0.5236 the limit does not hold.
  a->attitude[1] = 0.6f;
  FlightSetOrientation(a);
  p->roll = 0;
  AIPilotSteerHard(p, 8);
  EXPECT_GT(p->roll, 0.95f * 254.65543f * 3 / 30.0f);
}

TEST_F(Steering, ExtendRowHalvesTheControlsThenHandsBack) {
  Aircraft* a = Plane("P51", 1, 0, 2000, 0, 110);
  AIPilot* p = Pilot(a);
  AIPilotStartManoeuvre(p, 8);
  EXPECT_EQ(p->steeringMode, kSteerManoeuvre);
  EXPECT_EQ(p->manoeuvre[2], 2.5f);
  p->roll = 200, p->pitch = 100, p->rudder = -80;
  for (int i = 0; i < 30; i++) AIPilotFlyManoeuvre(p);
  EXPECT_NEAR(p->roll, 100, 0.5f);
  EXPECT_NEAR(p->pitch, 50, 0.5f);
  EXPECT_NEAR(p->rudder, -40, 0.5f);
  EXPECT_EQ(p->steeringMode, kSteerManoeuvre);
  for (int i = 0; i < 46 && p->steeringMode == kSteerManoeuvre; i++) AIPilotFlyManoeuvre(p);
  EXPECT_EQ(p->steeringMode, kSteerHard);
  EXPECT_STREQ(AIPilotModeLabel(p), "HARD");
  AIPilotStartManoeuvre(p, 3);
  EXPECT_STREQ(AIPilotModeLabel(p), "C:BREAK_RIGHT");
  AIPilotStartManoeuvre(p, 13);  // no such row: nothing starts
  EXPECT_EQ(p->manoeuvreId, 3);
}

TEST_F(Steering, WingmanSlotsAndSpeedMatching) {
  Aircraft* lead = Plane("P51", 1, 0, 1000, 0, 110);
  Aircraft* one = Plane("P51", 1, -30, 1000, -20, 110);
  Aircraft* two = Plane("P51", 1, 30, 1000, -200, 110);
  Flight({lead, one, two});
  float size = AITargetHalfSize(two);
  AIPilot* p = Pilot(two);
  p->desiredSpeed = 250;
  AIPilotKeepFormation(p);
  // Place 2: twice the slot (3.57, -1.78) plus 50 sizes along the leader's track.
  EXPECT_NEAR(p->steerPoint[0], 2 * 3.57f * size, 0.01f);
  EXPECT_NEAR(p->steerPoint[2], -2 * 1.78f * size + 50 * size, 0.01f);
  EXPECT_NEAR(p->steerPoint[1], 1000, 0.01f);
  // It lags: the slot lies ahead, it flies slower than 250 mph: r < 0, the speed goes up by f.
  EXPECT_GT(p->desiredSpeed, 250 + 100);
  // The leader keeps the waypoint.
  AIPilot* l = Pilot(lead);
  l->steerPoint[0] = 123;
  AIPilotKeepFormation(l);
  EXPECT_EQ(l->steerPoint[0], 123);
  // Exactly at the desired speed the ratio has no value: the speed stays and nothing is NaN.
  p->desiredSpeed = 110 * 2.236f;
  AIPilotKeepFormation(p);
  EXPECT_FLOAT_EQ(p->desiredSpeed, 110 * 2.236f);
}

TEST_F(Steering, FlightsBeyondTheTableAndGapsInTheMembers) {
  float slot[3];
  AIFormationSlot(4, slot);  // place 4 repeats place 1 a row further back
  EXPECT_FLOAT_EQ(slot[0], -3.57f);
  EXPECT_FLOAT_EQ(slot[2], -1.78f - 3.57f);
  AIFormationSlot(9, slot);
  EXPECT_FLOAT_EQ(slot[0], 7.14f);
  EXPECT_FLOAT_EQ(slot[2], -3.57f - 2 * 3.57f);
  AIFormationSlot(0, slot);
  EXPECT_FLOAT_EQ(slot[0], 0);

  Aircraft* lead = Plane("P51", 1, 0, 1000, 0, 110);
  Aircraft* wing = Plane("P51", 1, 50, 1000, -50, 110);
  Aggregate* g = Flight({nullptr, lead, nullptr, wing});  // empty slots are skipped
  float size = AITargetHalfSize(wing);
  AIPilot* p = Pilot(wing);
  AIPilotKeepFormation(p);
  EXPECT_NEAR(p->steerPoint[0], 2 * -3.57f * size, 0.01f);  // place 1 of the leader
  // A damaged leader hands over to the first whole member.
  lead->damagePercent = 10;
  AIPilotKeepFormation(p);
  EXPECT_EQ(g->members[1], wing);
  EXPECT_EQ(g->members[3], lead);
  // Without a flight an aircraft flies as its own leader.
  Aircraft* lone = Plane("P51", 1, 0, 1000, 900, 110);
  Pilot(lone)->steerPoint[0] = 77;
  AIPilotKeepFormation(Pilot(lone));
  EXPECT_EQ(Pilot(lone)->steerPoint[0], 77);
  // Unfit for formation: the steer height moves instead.
  Aircraft* hurt = Plane("P51", 1, 100, 1000, -100, 110);
  Flight({Plane("P51", 1, 0, 1000, 3000, 110), hurt});
  hurt->damage.leftWing = 25;
  AIPilot* h = Pilot(hurt);
  h->steerPoint[1] = 2000;
  AIPilotKeepFormation(h);
  EXPECT_EQ(h->steerPoint[1], 1850);
  h->steerPoint[1] = 1000;
  AIPilotKeepFormation(h);
  EXPECT_EQ(h->steerPoint[1], 1050);
}

TEST_F(Steering, GroundThreatPullsUp) {
  Aircraft* a = Plane("P51", 1, 0, 40, 0, 100);
  a->velocity[1] = -10;
  AIPilot* p = Pilot(a);
  EXPECT_EQ(AIPilotGroundThreat(p), 2);
  p->steerPoint[2] = 5000, p->steerPoint[1] = 40;
  AIPilotSteerGentle(p);
  EXPECT_EQ(p->steeringMode, kSteerPullUp);
  EXPECT_GT(p->pitch, 0);  // the pull has begun
  EXPECT_EQ(p->desiredSpeed, 150);
  a->position[1] = 2000, a->velocity[1] = -40;  // above 1700 and still above it after 6 s
  EXPECT_EQ(AIPilotGroundThreat(p), 0);
  a->velocity[1] = -60;  // not after 6 s, but no strike within 5 s
  EXPECT_EQ(AIPilotGroundThreat(p), 0);
  a->position[1] = 200;
  EXPECT_EQ(AIPilotGroundThreat(p), 4);  // 200 - 3 x 60 is below 33: 3 s, plus one
}

TEST_F(Steering, InterceptLooksAtMostSevenSecondsAhead) {
  Aircraft* me = Plane("P51", 1, 0, 1000, 0, 100);
  Aircraft* target = Plane("BF109", 2, 0, 1000, 10000, 100);
  ContactNode* n = ContactNodeNew(target, nullptr);
  AIBearingSolution(me->ai, n);
  n->course = 0;
  n->closing = 0;
  AIPilot* p = Pilot(me);
  AIPilotSetInterceptPoint(p, me, target, n, 0, 50, 300);
  EXPECT_NEAR(p->steerPoint[2], 10000 + 7 * 100, 0.1f);  // 100 s capped at 7
  EXPECT_NEAR(p->steerPoint[1], 1050, 0.01f);
  EXPECT_EQ(p->desiredSpeed, 400);  // the bonus for a contact closing below 45
  // Nothing closes at all: the longest look-ahead, no division by zero.
  me->airspeed = 0;
  AIPilotSetInterceptPoint(p, me, target, n, 0, 0, 300);
  EXPECT_NEAR(p->steerPoint[2], 10000 + 7 * 100, 0.1f);
  // Turned about the owner by minus the angle: a quarter turn puts the point on the left.
  me->airspeed = 100;
  n->range = 100;
  AIPilotSetInterceptPoint(p, me, target, n, 1.5707963f, 0, 300);
  EXPECT_NEAR(p->steerPoint[0], -(10000 + 100), 1.0f);
  EXPECT_NEAR(p->steerPoint[2], 0, 1.0f);
  // Below the ground it is raised above it.
  AIPilotSetInterceptPoint(p, me, target, n, 0, -2000, 300);
  EXPECT_NEAR(p->steerPoint[1], 33, 0.01f);
  ContactListRemove(n, &n);
}

// A combat tactic ends at its intercept point: within 250 of it, or once the aircraft has
// passed it by less than a turn's width; a point far behind is turned back to.
TEST_F(Steering, TacticEndsAtOrPastItsInterceptPoint) {
  struct Case {
    const char* what;
    float x, z;  // the intercept point from the aircraft (flying +z)
    bool ends;
  } cases[] = {{"200 ahead", 0, 200, true},      {"2000 ahead", 0, 2000, false}, {"120 to the side", 120, 0, true},
               {"600 behind", 300, -500, true}, {"3000 behind", 0, -3000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Aircraft* me = Plane("P51", 1, 0, 1000, 0, 150);
    Aircraft* target = Plane("BF109", 2, 0, 1000, 9000, 100);
    ContactNode* n = ContactNodeNew(target, nullptr);
    AIBearingSolution(me->ai, n);
    AIPilot* p = Pilot(me);
    p->state = kPilotCombat;
    p->combatTactic = 9;
    p->substate = 3;
    p->steerPoint[0] = c.x, p->steerPoint[1] = 1000, p->steerPoint[2] = c.z;
    AIPilotPressAttack(p, n);
    EXPECT_EQ(p->combatTactic == 0, c.ends);
    EXPECT_EQ(p->state, kPilotCombat);  // the target is 9 km off: no attack yet
    ContactListRemove(n, &n);
    EntityDestroy(target, 1);
    EntityDestroy(me, 1);
  }
}

TEST_F(Steering, NonFiniteOutputsStartAgainFromZero) {
  Aircraft* a = Plane("P51", 1, 0, 1000, 0, 110);
  AIPilot* p = Pilot(a);
  p->throttle = std::nanf("");
  p->desiredSpeed = 250;
  AIPilotThrottle(p);
  EXPECT_EQ(p->throttle, 0);
  p->desiredSpeed = INFINITY;
  AIPilotThrottle(p);
  EXPECT_TRUE(std::isfinite(p->throttle));
  // Throttle: slower than wanted opens it (towards -255), faster closes it.
  p->throttle = 0;
  p->desiredSpeed = 400;
  AIPilotThrottle(p);
  EXPECT_LT(p->throttle, 0);
  p->desiredSpeed = 100;
  p->throttle = 0;
  AIPilotThrottle(p);
  EXPECT_GT(p->throttle, 0);
}

TEST_F(Steering, LeadTuningAndTheLeadOfTheSteerPoint) {
  Aircraft* a = Plane("P51", 1, 0, 1000, 0, 110);
  AIPilot* p = Pilot(a);
  p->steerPoint[0] = 1000 * std::sin(0.349f), p->steerPoint[2] = 1000 * std::cos(0.349f);
  AIPilotLeadSteerPoint(p);
  EXPECT_NEAR(std::atan2(p->steerPoint[0], p->steerPoint[2]), 0.698f, 1e-3f);
  ContactNode n{};
  n.range = 500, n.course = 0, n.climb = 0, n.aimAzimuth = 0, n.aimElevation = 0;
  n.lead[0] = 10, n.lead[1] = 10, n.lead[2] = 500;
  AIPilotTuneLead(p, &n);
  EXPECT_EQ(p->substate, 5);
  float s = 1 + 1.5f * std::sin(0.12217f);  // the course is at least 0.12217
  EXPECT_NEAR(n.lead[0], 10 * s * 1.1f, 1e-3f);
  EXPECT_NEAR(n.lead[1], 10 * 0.75f * s * 1.5f, 1e-3f);
  n.range = 0;  // no range: the factor stays 1
  AIPilotTuneLeadSide(p, &n);
  EXPECT_TRUE(std::isfinite(n.lead[0]));
}

}  // namespace
