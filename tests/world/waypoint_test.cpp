// Flights following their waypoints and ground units following their routes.
#include <array>

#include "ai/controllers.h"
#include "class_support.h"
#include "flight/vehicles.h"
#include "support/hud_overlay.h"

// Builds flights, routes and the units that follow them. The HUD overlay opens after the world and
// closes before it, and it collects the log lines that one test reads.
class Waypoints : public ClassTest {
 protected:
  void SetUp() override {
    ClassTest::SetUp();
    hudtest::Open();
  }
  void TearDown() override {
    hudtest::Close();
    ClassTest::TearDown();
  }
  // An AI aircraft at the first waypoint of the given flight. The index is stored unchecked, which
  // lets a test pass one outside the table; the call sign is the name expected in the error line.
  Aircraft* Plane(int flight) {
    auto* a = static_cast<Aircraft*>(Make("P51"));
    std::strcpy(a->callSign, "Red One");
    AircraftSetAI(a, 0);
    a->flightIndex = flight;
    a->waypointIndex = 0;
    return a;
  }
  // A flight of waypoints at the points, with actions.
  void Flight(int flight, std::initializer_list<std::array<float, 2>> points, int action = kActionTransit) {
    // Waypoints fill the flight's slots from 0 and replace whatever was there; slots past the last
    // point are not touched. Each one carries target 44, class 5 and radius 900 whatever its
    // action, so a test can see which of them an action passes on.
    int slot = 0;
    for (auto p : points) {
      auto* w = static_cast<FlightWaypoint*>(PoolAlloc(PoolSimNoFree, sizeof(FlightWaypoint), 1));
      WaypointInit(w);
      w->position[0] = p[0], w->position[1] = 1000, w->position[2] = p[1];
      w->action = action;
      w->speed = 120;
      w->radius = 900;
      w->targetId = 44;
      w->targetClass = 5;
      FlightWaypointTable[flight][slot++] = w;
    }
  }
  // The route and point are stored unchecked as well, for the tests with bad indices.
  GroundVehicle* Tank(int route) {
    auto* v = static_cast<GroundVehicle*>(Make("KINGTIGER"));
    GroundVehicleSetAI(v, 1);
    v->route = route;
    v->routePoint = 0;
    return v;
  }
};

// The arrival distance is 300, doubled for the player and multiplied by the time scale: 600 for
// the player at scale 1, 1200 at scale 2. At scale 0 it shrinks to nothing, so even a range of 10
// does not advance.
TEST_F(Waypoints, ArrivalDistanceByPlayerAndTimeScale) {
  Flight(3, {{0, 0}, {0, 5000}, {5000, 5000}});
  struct Case {
    bool player;
    float scale;
    float range;
    bool advances;
  } cases[] = {{false, 1, 299, true},  {false, 1, 301, false}, {true, 1, 599, true},   {true, 1, 601, false},
               {false, 2, 599, true},  {false, 2, 601, false}, {true, 2, 1199, true},  {false, 0, 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.player << " " << c.scale << " " << c.range);
    Aircraft* a = Plane(3);
    if (c.player) PlayerAircraft = a;
    SimClock.timeScale = c.scale;
    // The first waypoint is at x 0 and z 0, so the x set here is the range expected back.
    a->position[0] = c.range;
    WaypointActionInfo info;
    float range = 0;
    WaypointSteer(a, &info, &range);
    EXPECT_FLOAT_EQ(range, c.range);
    EXPECT_EQ(a->waypointIndex, c.advances ? 1 : 0);
    AIPilot* pilot = AIPilotOf(a);
    EXPECT_EQ(pilot->steerPoint[2], 0);  // steered to the waypoint it was on
    EXPECT_EQ(pilot->desiredSpeed, 120);
    // The trigger test halves the player's range and ignores the time scale.
    EXPECT_EQ(WaypointArrived(a, 0), c.range * (c.player ? 0.5f : 1) < 300);
    // Cleared so that the next case's aircraft is the player only if the case says so.
    PlayerAircraft = nullptr;
  }
}

TEST_F(Waypoints, FlightsLoopAndRoutesStop) {
  Flight(0, {{0, 0}, {0, 5000}, {5000, 5000}});
  Aircraft* a = Plane(0);
  a->waypointIndex = 2;
  a->position[0] = 5000, a->position[2] = 5000;
  // Both outputs are optional; null skips them.
  WaypointSteer(a, nullptr, nullptr);
  EXPECT_EQ(a->waypointIndex, 0);  // past the last waypoint the flight starts again

  // A full flight steps from its slot 19 back to slot 0, never past the table.
  std::initializer_list<std::array<float, 2>> twenty = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0},
                                                        {7, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}, {12, 0}, {13, 0},
                                                        {14, 0}, {15, 0}, {16, 0}, {17, 0}, {18, 0}, {19, 0}};
  Flight(47, twenty);
  Aircraft* b = Plane(47);
  b->waypointIndex = 19;
  WaypointSteer(b, nullptr, nullptr);
  EXPECT_EQ(b->waypointIndex, 0);
  b->waypointIndex = 19;
  // Looking ahead from the last slot gives an action but, unlike steering, leaves the index at 19.
  EXPECT_EQ(WaypointNext(b), kActionTransit);
  EXPECT_EQ(b->waypointIndex, 19);

  const float p0[3] = {0, 0, 0}, p1[3] = {0, 0, 100}, p2[3] = {100, 0, 100};
  // With no slot given, each point goes into the route's next free one.
  for (const float* p : {p0, p1, p2}) RoutePointAdd(4, p, nullptr, -1);
  GroundVehicle* v = Tank(4);
  v->routePoint = 2;
  v->position[0] = 100, v->position[2] = 100;
  EXPECT_EQ(RouteSteer(v), kActionStop);
  EXPECT_EQ(v->routePoint, 2);  // a route stays on its last point
  EXPECT_EQ(RouteArrived(v), 1);
  v->routePoint = 0;
  // Ground units arrive much closer than aircraft: 19 from the point counts, 21 further down does
  // not.
  v->position[0] = 0, v->position[2] = 19;
  EXPECT_EQ(RouteSteer(v), kActionContinue);
  EXPECT_EQ(v->routePoint, 1);
  // The vehicle already heads for point 1, whose z is 100; the point just reached would give 0. An
  // aircraft, by contrast, still steers to its old waypoint in the call that advances it.
  EXPECT_EQ(v->ai->AsVehicle()->MyTargetPos[2], 100);
  v->position[2] = 21;
  v->routePoint = 0;
  EXPECT_EQ(RouteArrived(v), 0);

  // A full route stays on its slot 99.
  for (int i = 0; i < kRouteSlots; i++) RoutePointAdd(6, nullptr, &i, -1);
  EXPECT_EQ(RoutePointAdd(6, nullptr, nullptr, -1), -1);
  GroundVehicle* w = Tank(6);
  w->routePoint = 99;
  // Puts the vehicle exactly on the last point, so that each steer call would step on if it could.
  for (int i = 0; i < 3; i++) w->position[i] = RouteTable[6][99]->position[i];
  EXPECT_EQ(RouteSteer(w), kActionStop);
  EXPECT_EQ(w->routePoint, 99);
}

TEST_F(Waypoints, IndicesOutsideTheTablesFallBack) {
  struct Case {
    // Flights and slots beyond either end of the table, and last a valid flight that holds no
    // waypoints: all are treated alike.
    int flight, slot;
  } cases[] = {{60, 0}, {-1, 0}, {5, 25}, {5, -3}, {7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flight << " " << c.slot);
    Aircraft* a = Plane(c.flight);
    a->waypointIndex = c.slot;
    // Empties the log, so that exactly one error line per steer call can be expected.
    hudtest::Forget();
    WaypointActionInfo info;
    EXPECT_EQ(WaypointSteer(a, &info, nullptr), kActionTransit);
    EXPECT_EQ(hudtest::LogLines(), std::vector<std::string>{"FF00AF00 Error!  Waypoint for Red One is not valid."});
    EXPECT_EQ(AIPilotOf(a)->steerPoint[0], 100000);  // the default waypoint
    EXPECT_EQ(info.targetId, -1);
    EXPECT_EQ(WaypointArrived(a, c.slot), 0);
    float pos[3] = {1, 2, 3}, speed = 9;
    WaypointGetCurrent(a, pos, &speed);
    // With no valid waypoint the caller's position stays as it was passed in.
    EXPECT_EQ(pos[0], 1);
  }
  struct RouteCase {
    int route, point;
  } routes[] = {{70, 0}, {-1, 0}, {2, 100}, {2, -1}, {-1, 0}};
  for (const RouteCase& c : routes) {
    GroundVehicle* v = Tank(c.route);
    v->routePoint = c.point;
    // A bad route has its own return value and no default point, unlike a bad flight, which is
    // sent to a far-off waypoint.
    EXPECT_EQ(RouteSteer(v), kActionNoRoute);
    EXPECT_EQ(RouteArrived(v), 0);
  }
  EXPECT_EQ(RoutePointAdd(48, nullptr, nullptr, -1), -1);
  // Slots end at 99, so 100 is the first one refused.
  int bad = 100;
  EXPECT_EQ(RoutePointAdd(1, nullptr, &bad, -1), -1);
}

// Only the fields an action uses are passed on: strike gives the target id, armed recon the class
// and radius, cap and escort the radius alone, and land none of them. An unused id or radius reads
// -1, an unused class 0.
TEST_F(Waypoints, ActionsReportTheirTargets) {
  struct Case {
    int action;
    int32_t targetId, targetClass;
    float radius;
  } cases[] = {{kActionCap, -1, 0, 900}, {kActionEscort, -1, 0, 900}, {kActionStrike, 44, 0, -1},
               {kActionArmedRecon, -1, 5, 900}, {kActionLand, -1, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    // The waypoint is 50000 away, far beyond any arrival distance, so the action reported is that
    // of the waypoint itself.
    Flight(9, {{0, 50000}}, c.action);
    Aircraft* a = Plane(9);
    WaypointActionInfo info;
    EXPECT_EQ(WaypointSteer(a, &info, nullptr), c.action);
    EXPECT_EQ(info.targetId, c.targetId);
    EXPECT_EQ(info.targetClass, c.targetClass);
    EXPECT_EQ(info.values[0], -1.0f);
    EXPECT_EQ(info.values[2], c.radius);
  }
}

TEST_F(Waypoints, AddingWaypointsAndRoutePoints) {
  const float start[3] = {1000, 500, 2000};
  EXPECT_EQ(WaypointAppend(0, 0), -1);  // no first waypoint to continue from
  EXPECT_EQ(WaypointAddPathPoint(start), 0);
  EXPECT_EQ(WaypointAppend(0, 1), -1);
  EXPECT_EQ(WaypointAppend(0, 0), 1);
  EXPECT_EQ(WaypointAppend(0, 0), 2);
  const FlightWaypoint* w0 = FlightWaypointTable[0][0];
  const FlightWaypoint* w2 = FlightWaypointTable[0][2];
  EXPECT_EQ(w0->speed, 300);
  EXPECT_EQ(w0->words[1], 65535);
  EXPECT_EQ(w0->altitude, 1000);
  EXPECT_EQ(w2->speed, 250);
  // Slot 2 lies at 1000 + 2 * 2000 on x and 2000 + 2 * 2000 on z.
  EXPECT_EQ(w2->position[0], 5000);  // 2000 on x and z per slot
  EXPECT_EQ(w2->position[2], 6000);
  EXPECT_FLOAT_EQ(w2->position[1], 10000 / 3.275f);
  for (int i = 3; i < kFlightSlots; i++) EXPECT_EQ(WaypointAppend(0, 0), i);
  EXPECT_EQ(WaypointAppend(0, 0), -1);
  // Every call starts the next empty flight and returns its number; once all flights are taken it
  // returns -1.
  for (int f = 1; f < kFlights; f++) EXPECT_EQ(WaypointAddPathPoint(start), f);
  EXPECT_EQ(WaypointAddPathPoint(start), -1);

  const float p0[3] = {10, 99, 20};
  int slot0 = 0;
  EXPECT_EQ(RoutePointAdd(3, p0, &slot0, 12), 0);
  // Without a position the second point is set 50 further on both axes, and the third repeats the
  // step between the two before it: 60 + (60 - 10) = 110.
  EXPECT_EQ(RoutePointAdd(3, nullptr, nullptr, 13), 1);
  EXPECT_EQ(RoutePointAdd(3, nullptr, nullptr, 14), 2);
  RoutePoint** route = RouteTable[3];
  EXPECT_EQ(route[0]->position[1], 0);  // on the ground
  EXPECT_EQ(route[1]->position[0], 60);
  EXPECT_EQ(route[1]->position[2], 70);
  EXPECT_EQ(route[2]->position[0], 110);  // the line continues
  EXPECT_EQ(route[2]->position[2], 120);
  EXPECT_EQ(route[0]->action, kActionContinue);
  // Only the last point of a route says stop; the ones before it say continue.
  EXPECT_EQ(route[2]->action, kActionStop);
  // The number counts from 1, so slot 2 shows 3.
  EXPECT_EQ(route[2]->number, 3);
  WaypointMarker* m = route[2]->marker;
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->type->name, "WPMARKENEMY");  // odd routes
  EXPECT_EQ(m->hidden, 0u);
  // The last argument of RoutePointAdd ends up as the marker's mission key.
  EXPECT_EQ(m->missionKey, 14);
  EXPECT_EQ(EntityFindWaypointMark(m->id), m);
  m->position[0] = 500;
  // Moving a marker takes effect through its place routine, which writes the new position back to
  // the route point.
  m->placeRoutine(m);
  EXPECT_EQ(route[2]->position[0], 500);
  RoutePointAdd(2, p0, nullptr, -1);
  EXPECT_STREQ(RouteTable[2][0]->marker->type->name, "WPMARKFRIEND");

  // A waypoint's editor marker goes with it.
  auto* mark = EntityNew<WaypointMarker>();
  mark->type = EntityTypeGet("WPMARKFRIEND");
  EntityAddWaypointMark(mark);
  FlightWaypointTable[0][0]->marker = mark;
  // The id is saved first, because the marker must not be read once WaypointFree has removed it.
  uint32_t markId = mark->id;
  WaypointFree(FlightWaypointTable[0][0]);
  // The slot still points to its record here, with the marker link cleared.
  EXPECT_EQ(FlightWaypointTable[0][0]->marker, nullptr);
  EXPECT_EQ(EntityFindWaypointMark(markId), nullptr);

  uint32_t markerId = m->id;
  // Freeing the routes empties their slots and removes the markers too, so the id saved above
  // finds nothing.
  RoutePointsFreeAll();
  EXPECT_EQ(RouteTable[3][2], nullptr);
  EXPECT_EQ(EntityFindWaypointMark(markerId), nullptr);
}
