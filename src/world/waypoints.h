// Flight waypoints and ground routes of the current mission: the two tables, the steering and
// arrival tests the AI runs every frame, and the operations that add points.
#pragma once

#include <cstdint>

class Entity;
class Aircraft;
class GroundVehicle;
class WaypointMarker;

// Waypoint actions.
enum : int32_t {
  kActionTransit = 0,
  kActionCap = 1,
  kActionEscort = 2,
  kActionLand = 3,
  kActionStrike = 4,
  kActionArmedRecon = 5,
  kActionContinue = 6,
  kActionHalfspeed = 7,
  kActionQuarterspeed = 8,
  kActionStop = 9,
  kActionNoRoute = 11,  // RouteSteer: the vehicle has no current route point
};

struct FlightWaypoint {
  int32_t slot;
  int32_t word2;
  float position[3];
  Entity* marker;
  int32_t action;
  int32_t words[2];  // 0 and 65535 at creation
  int32_t targetType;
  int32_t targetId;
  int32_t word3;
  float speed;
  int32_t targetClass;
  float time;
  float altitude;
  float radius;
  int32_t iconHidden;
  int32_t condition;
  char notes[256];
};

struct RoutePoint {
  int32_t number;  // slot + 1
  int32_t route;
  float position[3];
  WaypointMarker* marker;
  int32_t action;
};

// The steering output of WaypointSteer.
struct WaypointActionInfo {
  int32_t targetId;     // -1 none
  int32_t targetClass;  // 0 none
  float values[3];      // -1 none; the third takes the waypoint's radius
};

constexpr int kFlights = 48;
constexpr int kFlightSlots = 20;
constexpr int kDefaultFlight = 48;  // its slot 0 holds the default waypoint
constexpr int kRoutes = 48;
constexpr int kRouteSlots = 100;
constexpr float kWaypointArrival = 300.0f;
constexpr float kRouteArrival = 20.0f;

extern FlightWaypoint* FlightWaypointTable[kFlights + 1][kFlightSlots];
extern RoutePoint* RouteTable[kRoutes][kRouteSlots];

// Clears the rows of both tables (the records stay in their pool); the default row stays.
void WaypointTablesClear();
// Clears every row, the default one too: the records go with the session's pool.
void WaypointTablesForget();
// Points and waypoints that name the marker forget it (it is being destroyed, or its pool
// dropped).
void WaypointsForgetMarker(Entity* marker);
// Makes the default waypoint of a new session (slot 0 of flight 48); the other rows, whose
// records went with the previous session's pool, are cleared.
void WaypointMakeDefault();

void WaypointInit(FlightWaypoint* record);
void WaypointFree(FlightWaypoint* record);
int32_t WaypointSteer(Aircraft* aircraft, WaypointActionInfo* info, float* range);
void WaypointGetCurrent(Aircraft* aircraft, float position[3], float* speed);
int WaypointArrived(Aircraft* aircraft, int slot);
int32_t WaypointNext(Aircraft* aircraft);
int WaypointAddPathPoint(const float point[3]);
int WaypointAppend(int flight, int flag);

int32_t RouteSteer(GroundVehicle* vehicle);
int RouteArrived(GroundVehicle* vehicle);
int RoutePointAdd(int route, const float* position, const int* slot, int32_t missionKey);
void RoutePointsFreeAll();
// The marker's position routine: copies the marker's position into its route point.
void RouteMarkerMoved(WaypointMarker* marker);
