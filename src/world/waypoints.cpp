// Flight waypoint and ground route tables, steering and arrival.
#include "world/waypoints.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "app/clock.h"
#include "app/maths.h"
#include "app/mem.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/upcalls.h"

// Row 48, the extra one, holds the session default that WaypointSteer falls back on. In the other
// rows the first null slot ends the flight, both for appending and for advancing.
FlightWaypoint* FlightWaypointTable[kFlights + 1][kFlightSlots];
RoutePoint* RouteTable[kRoutes][kRouteSlots];

namespace {

constexpr uint32_t kLogColour = 0xFF00AF00;

// WaypointInit wipes the whole record, so the fields set here must come after it. The caller still
// has to give position and speed and put the record in the table.
FlightWaypoint* NewWaypoint() {
  auto* w = static_cast<FlightWaypoint*>(PoolAlloc(PoolSimNoFree, sizeof(FlightWaypoint), 1));
  WaypointInit(w);
  w->slot = 1;
  w->words[0] = 0;
  w->words[1] = 65535;
  w->action = kActionTransit;
  w->condition = 0;
  return w;
}

// The waypoint in a slot of a flight; null for an empty slot and for indices outside the
// table (mission files and the planner hand them in).
FlightWaypoint* WaypointAt(int flight, int slot) {
  // Flight 48 passes on purpose: it is the default row, which the functions that add waypoints
  // never pick.
  if (flight < 0 || flight > kFlights || slot < 0 || slot >= kFlightSlots) return nullptr;
  return FlightWaypointTable[flight][slot];
}

RoutePoint* RouteAt(int route, int slot) {
  if (route < 0 || route >= kRoutes || slot < 0 || slot >= kRouteSlots) return nullptr;
  return RouteTable[route][slot];
}

bool IsPlayer(const Aircraft* a) { return a == PlayerAircraft || (a->flags & kEntityLocalPlayer); }

float Range(const Entity* e, const float point[3]) {
  float h = 0;
  MathAnglesToPoint(e->position, point, nullptr, nullptr, &h);
  return h;
}

}  // namespace

void WaypointTablesClear() {
  // Stops short of row 48, so the default waypoint survives; WaypointTablesForget clears that row
  // itself.
  for (int f = 0; f < kFlights; f++)
    for (auto& slot : FlightWaypointTable[f]) slot = nullptr;
  for (auto& row : RouteTable)
    for (auto& slot : row) slot = nullptr;
}

void WaypointTablesForget() {
  WaypointTablesClear();
  for (auto& slot : FlightWaypointTable[kDefaultFlight]) slot = nullptr;
}

void WaypointsForgetMarker(Entity* marker) {
  if (!marker) return;
  if (marker->ClassWord() == kClassMarker) {
    auto* m = static_cast<WaypointMarker*>(marker);
    // Marker and route point refer to each other, so both ends are cut. A point that has since
    // been given a different marker keeps it.
    if (m->point && m->point->marker == m) m->point->marker = nullptr;
    m->point = nullptr;
  }
  // A marker has no link back to a flight waypoint, so every row is searched, the default one too.
  for (auto& row : FlightWaypointTable)
    for (FlightWaypoint* w : row)
      if (w && w->marker == marker) w->marker = nullptr;
}

void WaypointMakeDefault() {
  // The records of the previous session went with its pool: no row may keep pointing there.
  WaypointTablesForget();
  FlightWaypoint* w = NewWaypoint();
  w->position[0] = 100000, w->position[1] = 3000, w->position[2] = 80000;
  w->speed = 300;
  FlightWaypointTable[kDefaultFlight][0] = w;
}

void WaypointInit(FlightWaypoint* w) {
  std::memset(w, 0, sizeof *w);
  w->position[0] = w->position[1] = w->position[2] = 100;
  w->altitude = 1000.0f;
  w->radius = 10.0f;
}

// Only the marker is destroyed. The record stays allocated, and a table slot that points to it
// stays valid.
void WaypointFree(FlightWaypoint* w) {
  if (!w || !w->marker) return;
  EntityDestroyWaypointMark(w->marker);
  w->marker = nullptr;
}

// Steers to the current waypoint, then tests for arrival. On the call that arrives, the steering
// order and range still concern the waypoint just reached, while the returned action and info
// already describe the next one.
int32_t WaypointSteer(Aircraft* a, WaypointActionInfo* info, float* range) {
  FlightWaypoint* w = WaypointAt(a->flightIndex, a->waypointIndex);
  if (!w) {
    char line[96];
    std::snprintf(line, sizeof line, "Error!  Waypoint for %s is not valid.", a->callSign);
    WorldUp.HudTextAddLogLineToCurrent(line, kLogColour);
    w = FlightWaypointTable[kDefaultFlight][0];
  }
  if (info) *info = WaypointActionInfo{-1, 0, {-1.0f, -1.0f, -1.0f}};
  if (!w) return kActionTransit;  // no session default either
  WorldUp.AIPilotSteerTo(a, w->position, w->speed);
  float r = Range(a, w->position);
  if (range) *range = r;
  // The arrival distance grows with the time scale: at scale 4 it is 1200 for an AI aircraft and
  // 2400 for the player.
  if (r < kWaypointArrival * (IsPlayer(a) ? 2.0f : 1.0f) * SimClock.timeScale) {
    a->waypointIndex++;
    // Past the last waypoint (or the last slot of the table) the flight starts again.
    if (!WaypointAt(a->flightIndex, a->waypointIndex)) a->waypointIndex = 0;
    // When slot 0 is empty as well, as for an aircraft flying on the session default, w keeps the
    // waypoint it had.
    if (FlightWaypoint* next = WaypointAt(a->flightIndex, a->waypointIndex)) w = next;
  }
  if (info) switch (w->action) {
      case kActionCap:
      case kActionEscort: info->values[2] = w->radius; break;
      case kActionStrike: info->targetId = w->targetId; break;
      case kActionArmedRecon:
        info->targetClass = w->targetClass;
        info->values[2] = w->radius;
        break;
      default: break;
    }
  return w->action;
}

// Without a current waypoint both outputs are left untouched, so the caller should set them
// beforehand.
void WaypointGetCurrent(Aircraft* a, float position[3], float* speed) {
  FlightWaypoint* w = WaypointAt(a->flightIndex, a->waypointIndex);
  if (!w) return;
  for (int i = 0; i < 3; i++) position[i] = w->position[i];
  if (speed) *speed = w->speed;
}

// Tests the slot it is given, not the current one, and never advances the aircraft. Halving the
// range lets the player arrive within 600 rather than 300, with no regard to the time scale.
int WaypointArrived(Aircraft* a, int slot) {
  FlightWaypoint* w = WaypointAt(a->flightIndex, slot);
  if (!w) return 0;
  float r = Range(a, w->position);
  if (IsPlayer(a)) r *= 0.5f;
  return r < kWaypointArrival;
}

// Unlike WaypointSteer this does not wrap: at the last waypoint the index stays and that
// waypoint's action is returned again.
int32_t WaypointNext(Aircraft* a) {
  if (FlightWaypoint* next = WaypointAt(a->flightIndex, a->waypointIndex + 1)) {
    a->waypointIndex++;
    return next->action;
  }
  FlightWaypoint* w = WaypointAt(a->flightIndex, a->waypointIndex);
  return w ? w->action : kActionTransit;
}

// Starts a new flight in the first row whose slot 0 is empty, and returns -1 when all 48 are
// taken.
int WaypointAddPathPoint(const float point[3]) {
  int flight = 0;
  while (flight < kFlights && FlightWaypointTable[flight][0]) flight++;
  if (flight == kFlights) return -1;
  FlightWaypoint* w = NewWaypoint();
  for (int i = 0; i < 3; i++) w->position[i] = point[i];
  // The given height counts from the ground: 500 over terrain at 200 is stored as 700.
  w->position[1] += TerrainHeightAt(w->position, nullptr);
  w->speed = 300.0f;
  FlightWaypointTable[flight][0] = w;
  return flight;
}

int WaypointAppend(int flight, int flag) {
  if (flight < 0 || flight >= kFlights || flag) return -1;
  FlightWaypoint** row = FlightWaypointTable[flight];
  int slot = 0;
  while (slot < kFlightSlots && row[slot]) slot++;
  // A flight without its first waypoint has nothing to continue from.
  if (slot == kFlightSlots || slot == 0) return -1;
  FlightWaypoint* w = NewWaypoint();
  w->speed = 250.0f;
  const FlightWaypoint* prev = row[slot - 1];
  // A single predecessor gives no direction, so a fixed offset is used. With two, the last leg is
  // repeated: 3000 then 5000 gives 7000.
  if (slot == 1) {
    w->position[0] = prev->position[0] + 2000;
    w->position[2] = prev->position[2] + 2000;
  } else {
    const FlightWaypoint* before = row[slot - 2];
    w->position[0] = 2 * prev->position[0] - before->position[0];
    w->position[2] = 2 * prev->position[2] - before->position[2];
  }
  // About 3053 above the terrain. The lookup reads the position, so both horizontal coordinates
  // must be set first.
  w->position[1] = 10000.0f / 3.275f + TerrainHeightAt(w->position, nullptr);
  row[slot] = w;
  return slot;
}

// The switch to the next point comes before the steering order, so the vehicle heads for it in the
// same call. At the last point it keeps being steered there and gets that point's action.
int32_t RouteSteer(GroundVehicle* v) {
  RoutePoint* p = RouteAt(v->route, v->routePoint);
  if (!p) return kActionNoRoute;
  if (Range(v, p->position) <= kRouteArrival) {
    // Routes stop at their last point (and at the last slot of the table).
    if (RoutePoint* next = RouteAt(v->route, v->routePoint + 1)) {
      v->routePoint++;
      p = next;
    }
  }
  WorldUp.VehicleAISteerTo(v, p->position);
  return p->action;
}

int RouteArrived(GroundVehicle* v) {
  RoutePoint* p = RouteAt(v->route, v->routePoint);
  return p && Range(v, p->position) <= kRouteArrival;
}

void RouteMarkerMoved(WaypointMarker* m) {
  if (!m->point) return;
  for (int i = 0; i < 3; i++) m->point->position[i] = m->position[i];
}

// A given slot is filled or replaced; otherwise the first empty one is taken. Returns the slot, or
// -1 for a bad index or a full route.
int RoutePointAdd(int route, const float* position, const int* slotIn, int32_t missionKey) {
  if (route < 0 || route >= kRoutes) return -1;
  RoutePoint** row = RouteTable[route];
  int slot;
  if (slotIn) {
    slot = *slotIn;
    if (slot < 0 || slot >= kRouteSlots) return -1;
  } else {
    slot = 0;
    while (slot < kRouteSlots && row[slot]) slot++;
    if (slot == kRouteSlots) return -1;
  }
  if (RoutePoint* old = row[slot]) {  // a point given again replaces the old one
    if (old->marker) EntityDestroyWaypointMark(old->marker);
    row[slot] = nullptr;
  }
  auto* p = static_cast<RoutePoint*>(PoolAlloc(PoolSimNoFree, sizeof(RoutePoint), 1));
  *p = RoutePoint{0, 0, {100.0f, 100.0f, 100.0f}, nullptr, kActionTransit};
  // Odd routes get the enemy marker, even ones the friendly. If the type is unknown, the point is
  // still added, without a marker.
  if (EntityType* type = EntityTypeGet(route % 2 ? "WPMARKENEMY" : "WPMARKFRIEND")) {
    auto* m = EntityNew<WaypointMarker>();
    m->type = type;
    m->point = p;
    p->marker = m;
    m->placeRoutine = RouteMarkerMoved;
    m->behaviour = 0;
    WorldUp.EntitySetupVisual(m, 0);
    m->missionKey = missionKey;
  }
  p->number = slot + 1;
  p->action = kActionStop;
  p->route = route;
  const RoutePoint* prev = slot > 0 ? row[slot - 1] : nullptr;
  const RoutePoint* before = slot > 1 ? row[slot - 2] : nullptr;
  // The height passed in is ignored, since the terrain height replaces it below. With neither a
  // position nor a predecessor, the initial 100, 100 stays.
  if (position) {
    p->position[0] = position[0];
    p->position[2] = position[2];
  } else if (prev && before) {
    for (int i = 0; i < 3; i++) p->position[i] = 2 * prev->position[i] - before->position[i];
  } else if (prev) {
    p->position[0] = prev->position[0] + 50;
    p->position[1] = prev->position[1];
    p->position[2] = prev->position[2] + 50;
  }
  p->position[1] = TerrainHeightAt(p->position, nullptr);
  row[slot] = p;
  if (WaypointMarker* m = p->marker) {
    // The marker can only be placed now that the point's final height is known.
    for (int i = 0; i < 3; i++) m->position[i] = p->position[i];
    m->hidden = 0;
    EntityAddWaypointMark(m);
  }
  // The previous point no longer ends the route: three points appended in turn read continue,
  // continue, stop.
  if (slot > 0 && row[slot - 1]) row[slot - 1]->action = kActionContinue;
  return slot;
}

void RoutePointsFreeAll() {
  // Visits every slot rather than stopping at the first null, because explicit slots can leave
  // gaps. The marker goes first, as it still refers to the point.
  for (auto& row : RouteTable)
    for (auto& p : row) {
      if (!p) continue;
      if (p->marker) EntityDestroyWaypointMark(p->marker);
      PoolFree(p);
      p = nullptr;
    }
}
