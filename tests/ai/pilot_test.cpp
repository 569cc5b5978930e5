// The pilot's think: pilot death (past 150 % and by a strike on the ground), the damage states,
// cruise with enemies, waypoint actions, and the bail-outs of a fighter and a heavy bomber.
#include "support/radio_log.h"
#include <cstring>
#include <utility>

#include "ai_fixture.h"
#include "flight/damage.h"
#include "flight/weapons.h"
#include "support/hud_overlay.h"
#include "world/groups.h"

namespace {

// Gives each pilot test the AITest world plus an open HUD overlay, since the player's death is
// checked by the status line. The helpers build the waypoints, bombs and aircraft pairs that the
// pilot's states need.
class PilotThink : public AITest {
 protected:
  void SetUp() override {
    AITest::SetUp();
    hudtest::Open();
  }
  // Undone in the reverse order of SetUp: the overlay closes while the base fixture is still up.
  void TearDown() override {
    hudtest::Close();
    AITest::TearDown();
  }
  // A waypoint row of the aircraft's own with one waypoint of the action ahead of it.
  void OneWaypoint(Aircraft* a, int row, int32_t action) {
    auto* w = static_cast<FlightWaypoint*>(PoolAlloc(PoolSimNoFree, sizeof(FlightWaypoint), 1));
    WaypointInit(w);
    // Straight ahead along z at the aircraft's own height, so flying to it asks for neither turn
    // nor climb.
    w->position[0] = a->position[0], w->position[1] = a->position[1], w->position[2] = a->position[2] + 5000;
    w->action = action;
    w->speed = 250;
    // An arbitrary id that WaypointActions looks for again in targetIds[11] once a strike begins.
    w->targetId = 77;
    FlightWaypointTable[row][0] = w;
    // A second waypoint 20000 ahead gives the aircraft somewhere to go when an action is skipped
    // and waypointIndex moves from 0 to 1.
    auto* next = static_cast<FlightWaypoint*>(PoolAlloc(PoolSimNoFree, sizeof(FlightWaypoint), 1));
    WaypointInit(next);
    next->position[2] = a->position[2] + 20000;
    FlightWaypointTable[row][1] = next;
    // The aircraft finds its waypoints through this row number. Aircraft alive together need
    // different rows, or the later call would replace the earlier one's waypoints.
    a->flightIndex = row;
    a->waypointIndex = 0;
  }
  // Hangs a weapon block with a single store of stock 1 on the aircraft. The block is returned so
  // that the caller can count what is left after a jettison.
  WeaponBlock* Bombs(Aircraft* a) {
    auto* w = WeaponBlockInit(static_cast<WeaponBlock*>(PoolAlloc(PoolSimNoFree, sizeof(WeaponBlock), 1)));
    w->owner = a;
    auto* r = static_cast<StoreRecord*>(PoolAlloc(PoolSimNoFree, sizeof(StoreRecord), 1));
    r->station = 3;
    r->storeType = 0x5000;
    r->stock = 1;
    WeaponPushStore(w, r);
    a->AttachWeapons(w);
    return w;
  }
  // The player's P-51 and another at the height, each on a waypoint row of its own.
  std::pair<Aircraft*, Aircraft*> PlayerAndOther(float height) {
    Aircraft* player = Plane("P51", 1, 0, height, 0);
    Aircraft* other = Plane("P51", 1, 500, height, 0);
    player->flags |= kEntityLocalPlayer;
    PlayerAircraft = player;
    OneWaypoint(player, 0, kActionTransit);
    OneWaypoint(other, 1, kActionTransit);
    return {player, other};
  }
  // Three thinks of both pilots: after how many the status line told of the player's death.
  int ThinkThriceTold(Aircraft* player, Aircraft* other) {
    int said = 0;
    for (int i = 0; i < 3; i++) {
      // Wiped before each round, so a message left over from an earlier round is not counted
      // again.
      hudtest::Forget();
      AIPilotThink(Pilot(player));
      AIPilotThink(Pilot(other));
      // Read after both pilots have thought, so a message wrongly raised by the other aircraft's
      // death would show as well. This counts rounds with the message, at most 3.
      said += hudtest::Status() == "Your Pilot Has Died 3.0";
    }
    return said;
  }
  // Counts the parachutes in the scenery list whose source is the given aircraft id, so jumps from
  // other aircraft do not disturb the result.
  int Parachutes(uint32_t from) {
    int n = 0;
    for (Entity* e = EntityFirstScenery(); e; e = EntityNextScenery())
      if (e->type && std::strcmp(e->type->name, "PARACHUTE") == 0 && static_cast<BehaviourObject*>(e)->source == from) n++;
    return n;
  }
};

// The cases sit on both sides of the limits, which are exclusive: engine damage 30 is still state
// 0 and 30.1 is state 1. The wings also count by their difference: 31 on the right against 0 on
// the left gives 1, while 30 gives 0.
TEST_F(PilotThink, DamageStateByRule) {
  Aircraft* a = Plane("P51", 1, 0, 1000, 0);
  struct Case {
    const char* what;
    void (*set)(Aircraft*);
    int state;
  } cases[] = {
      {"intact", [](Aircraft*) {}, 0},
      {"engine 30.1", [](Aircraft* x) { x->engines[0].damage = 30.1f; }, 1},
      {"engine 30", [](Aircraft* x) { x->engines[0].damage = 30; }, 0},
      {"propeller 31", [](Aircraft* x) { x->engines[0].propDamage = 31; }, 1},
      {"left elevator 76", [](Aircraft* x) { x->damage.leftElevator = 76; }, 2},
      {"right elevator 31", [](Aircraft* x) { x->damage.rightElevator = 31; }, 1},
      {"fin 95", [](Aircraft* x) { x->damage.fin = 95; }, 0},
      {"fin 96", [](Aircraft* x) { x->damage.fin = 96; }, 2},
      {"stabiliser 76", [](Aircraft* x) { x->damage.rightStabiliser = 76; }, 1},
      {"left wing 76", [](Aircraft* x) { x->damage.leftWing = 76; }, 2},
      {"wings 31 apart", [](Aircraft* x) { x->damage.rightWing = 31; }, 1},
      {"wings 30 apart", [](Aircraft* x) { x->damage.rightWing = 30; }, 0},
      {"aileron 76", [](Aircraft* x) { x->damage.leftAileron = 76; }, 1},
      {"fuselage 121", [](Aircraft* x) { x->damage.fuselage = 121; }, 2},
      {"fuselage 120", [](Aircraft* x) { x->damage.fuselage = 120; }, 0},
  };
  for (const Case& c : cases) {
    a->damage = AircraftDamage{};
    // All cases share one aircraft, and the engines lie outside AircraftDamage. Without this the
    // propeller's 31 would last into "fin 95" and turn its expected 0 into 1.
    for (AircraftEngine& e : a->engines) e.damage = e.propDamage = 0;
    c.set(a);
    EXPECT_EQ(AircraftDamageState(a), c.state) << c.what;
  }
  EXPECT_EQ(AircraftDamageState(nullptr), 0);
}

TEST_F(PilotThink, PilotDiesAbove150AndThePlayerIsToldOnce) {
  auto [player, other] = PlayerAndOther(1000);
  // Exactly 150 must leave both pilots at status 3; the step to 150.1 below is what kills them.
  for (Aircraft* a : {player, other}) a->damagePercent = 150;
  AIPilotThink(Pilot(player));
  AIPilotThink(Pilot(other));
  EXPECT_EQ(Pilot(player)->status, 3);
  EXPECT_EQ(Pilot(other)->status, 3);
  for (Aircraft* a : {player, other}) a->damagePercent = 150.1f;
  int said = ThinkThriceTold(player, other);
  EXPECT_EQ(Pilot(player)->status, 2);
  EXPECT_EQ(Pilot(other)->status, 2);
  EXPECT_FALSE(AIPilotIsActive(player->ai));
  // One round out of three: the message comes at the death and is not repeated while the pilot
  // stays dead.
  EXPECT_EQ(said, 1);
}

// An airframe wrecked by striking the ground kills its pilot as any destruction past 150 does:
// the player is told once and can no longer fly.
TEST_F(PilotThink, AStrikeOnTheGroundKillsThePilot) {
  auto [player, other] = PlayerAndOther(1);
  // No damage percentage is set here, so the hit itself has to bring about the death that the
  // other test reaches by setting 150.1.
  for (Aircraft* a : {player, other}) DmgApplyHit(a, kDmgAirframeWrecked, 100);
  EXPECT_EQ(ThinkThriceTold(player, other), 1);
  for (Aircraft* a : {player, other}) {
    EXPECT_EQ(Pilot(a)->status, 2);
    EXPECT_FALSE(AIPilotIsActive(a->ai));
  }
}

// Bailing out is a random draw per frame, so the loop thinks until the state changes or 600 frames
// pass. Height 33 is the edge and must still keep the pilot aboard.
TEST_F(PilotThink, CrippledAircraftBailsOutOnlyAbove33) {
  struct Case {
    float height;
    bool bails;
  } cases[] = {{30, false}, {33, false}, {200, true}};
  for (const Case& c : cases) {
    Aircraft* a = Plane("P51", 1, 0, c.height, 0);
    OneWaypoint(a, 2, kActionTransit);
    // Enough to cripple: DamageStateByRule already rates a left wing at 76 as state 2.
    a->damage.leftWing = 80;
    AIPilot* p = Pilot(a);
    int frames = 0;
    RadioClearLogs();
    while (p->state != kPilotBailOut && frames < 600) {
      a->position[1] = c.height;  // held where it is
      AIPilotThink(p);
      frames++;
    }
    EXPECT_EQ(p->state == kPilotBailOut, c.bails) << c.height;
    if (c.bails) {
      EXPECT_EQ(p->status, 0);
      EXPECT_TRUE(radiolog::Asked("2 "));
      // With a chance of 1 in 30 per frame, about 4 runs in 100,000 would last 300 frames, so the
      // bound is loose but still catches a much rarer draw.
      EXPECT_LT(frames, 300);  // on average once in 30 frames
    }
    EntityDestroy(a, 1);
  }
}

TEST_F(PilotThink, FighterBailOutBreaksUpOnceAndThePilotJumps) {
  Aircraft* a = Plane("P51", 1, 0, 1500, 0, 120);
  AIPilot* p = Pilot(a);
  p->state = kPilotBailOut;
  // Deflected beforehand, so that the zeros checked at the end show that the bail-out centred the
  // stick.
  p->roll = p->pitch = p->rudder = 100;
  int frames = 0;
  int fragments = 0;
  // The timer stands at its creation value of 999 until the first think starts the clock. The
  // frame limit ends the loop if the clock never runs out.
  while (p->bailoutTimer > 0 && frames < 400) {
    AIPilotThink(p);
    frames++;
    // Keeps the first frame at which the canopy reads 999; later frames leave the number alone. At
    // 30 frames a second the expected 2 s is about frame 60.
    if (a->canopyPosition == 999.0f && !fragments) fragments = frames;
  }
  EXPECT_EQ(p->status, 0);
  EXPECT_NEAR(frames / 30.0f, 4.0f, 0.1f);  // the clock runs from 4 to 0
  EXPECT_NEAR(fragments / 30.0f, 2.0f, 0.1f);
  EXPECT_EQ(Parachutes(a->id), 1);
  EXPECT_EQ(p->roll, 0);
  EXPECT_EQ(p->pitch, 0);
  // Once the clock is out, think does nothing any more.
  p->state = kPilotCruise;
  AIPilotThink(p);
  EXPECT_EQ(p->state, kPilotCruise);
  // Still one: the extra think must not send a second pilot out.
  EXPECT_EQ(Parachutes(a->id), 1);
}

TEST_F(PilotThink, HeavyBomberCrewJumpsOverItsJumpTime) {
  Aircraft* a = Plane("B17", 1, 0, 2000, 0, 80);
  AIPilot* p = Pilot(a);
  p->state = kPilotBailOut;
  AIPilotThink(p);
  EXPECT_GE(p->bailoutTimer, 3);  // three draws of 1..3
  EXPECT_LE(p->bailoutTimer, 9);
  int frames = 0;
  // The longest draw, 9 s, takes about 270 frames at 30 a second, so 400 leaves room for it.
  while (p->bailoutTimer > 0 && frames < 400) {
    AIPilotThink(p);
    frames++;
  }
  EXPECT_LE(p->bailoutTimer, 0);
  EXPECT_GE(Parachutes(a->id), 1);
  EXPECT_EQ(p->roll, 0);
}

TEST_F(PilotThink, CruiseWithEnemies) {
  struct Case {
    const char* kind;
    bool bombs;
    int state;
  } cases[] = {{"B17", false, kPilotCruise}, {"P51", true, kPilotCombat}, {"JU88", false, kPilotCruise}};
  // Each case takes a fresh row, here 3 to 5.
  int row = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Aircraft* a = Plane(c.kind, 1, 0, 2000, 0);
    OneWaypoint(a, row++, kActionTransit);
    WeaponBlock* w = c.bombs ? Bombs(a) : nullptr;
    Aircraft* enemy = Plane("BF109", 2, 0, 2000, 3000);
    // The cruise state is called directly, so its own decision is seen before a full think can
    // move the pilot on to another state.
    AIPilotStateCruise(Pilot(a));
    EXPECT_EQ(Pilot(a)->state, c.state);
    // The fighter drops its bombs on turning to combat, so the single store must be gone.
    if (w) EXPECT_EQ(WeaponCountBombs(w), 0);  // jettisoned
    // A fighter keeps fighting while the enemy is listed: a tactic, or one of the attacks.
    AIPilotThink(Pilot(a));
    int s = Pilot(a)->state;
    EXPECT_TRUE(c.state == kPilotCruise ? s == kPilotCruise : (s == kPilotCombat || s == kPilotTurnFight || s == kPilotSlash)) << s;
    EntityDestroy(enemy, 1);
    EntityDestroy(a, 1);
  }
}

TEST_F(PilotThink, WaypointActions) {
  struct Case {
    const char* what;
    int32_t action;
    bool bombs;
    int state;
    int waypoint;
  } cases[] = {{"land", kActionLand, false, kPilotLanded, 0},
               {"strike without stores", kActionStrike, false, kPilotCruise, 1},
               {"strike with bombs", kActionStrike, true, kPilotStrike, 0},
               {"armed with bombs", kActionArmedRecon, true, kPilotArmed, 0}};
  int row = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Aircraft* a = Plane("P47", 1, 0, 1000, 0);
    OneWaypoint(a, row++, c.action);
    if (c.bombs) Bombs(a);
    AIPilotWaypointAction(Pilot(a));
    EXPECT_EQ(Pilot(a)->state, c.state);
    // Only the strike without stores moves on, from waypoint 0 to 1, because there is nothing to
    // drop; the other actions hold their waypoint.
    EXPECT_EQ(a->waypointIndex, c.waypoint);
    if (c.state == kPilotStrike) EXPECT_EQ(Pilot(a)->targetIds[11], 77);
    EntityDestroy(a, 1);
  }
}

TEST_F(PilotThink, DamagedFlightLevelsOutAndHeadsDown) {
  Aircraft* a = Plane("P51", 1, 0, 3000, 0, 120);
  OneWaypoint(a, 20, kActionTransit);
  // Above the engine limit of 30, so the aircraft rates as damaged but not crippled.
  a->engines[0].damage = 40;
  AIPilot* p = Pilot(a);
  AIPilotThink(p);
  EXPECT_EQ(p->state, kPilotDamaged);
  // High above the ground: 2000 ahead at 300 above it, at 100 mph.
  EXPECT_NEAR(p->steerPoint[2], 2000, 1);
  EXPECT_NEAR(p->steerPoint[1], 300, 1);
  EXPECT_EQ(p->desiredSpeed, 100);
  // Nose high: a levelling turn to the side of the bank.
  a->attitude[1] = 0.9f, a->attitude[2] = 0.3f;
  AIPilotThink(p);
  EXPECT_NEAR(p->steerPoint[0], 500 * std::sin(1.57f), 1);
  // The levelling point lies 2 below the aircraft's height of 3000, and 500 to the positive side
  // because the bank is positive.
  EXPECT_NEAR(p->steerPoint[1], 2998, 0.01f);
}

TEST_F(PilotThink, PlayerFlightStateRunsButOnlyTheAutopilotSteers) {
  Aircraft* a = Plane("P51", 1, 0, 1000, 0);
  a->flags |= kEntityLocalPlayer;
  PlayerAircraft = a;
  OneWaypoint(a, 21, kActionTransit);
  AIPilot* p = Pilot(a);
  // With z still 5000 ahead, the waypoint now bears about 31 degrees to the right, so a steering
  // pilot would have to roll.
  FlightWaypointTable[21][0]->position[0] = 3000;  // off to the right
  AIPilotThink(p);
  EXPECT_EQ(p->roll, 0);  // the player flies
  AutopilotFlag = 1;
  AIPilotThink(p);
  EXPECT_GT(p->roll, 0);  // the autopilot turns right
}

}  // namespace
