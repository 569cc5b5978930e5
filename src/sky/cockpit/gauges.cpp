// The readings every cockpit's gauges share.
#include "sky/cockpit/gauges.h"

#include <algorithm>

#include "app/maths.h"
#include "flight/flightrecords.h"
#include "gx/gx.h"
#include "world/classes.h"
#include "world/waypoints.h"

namespace cockpit {

// Copies the flight values out of the aircraft without changing their units, passing each through
// Finite so that no needle is given a NaN or an infinity. The aircraft must not be null, but it
// may lack a flight state, and ias then reads 0.
Gauges Read(const Aircraft* a) {
  Gauges g{};
  g.ias = a->flightState ? Finite(a->flightState->indicatedAirspeed) : 0;
  g.altitude = Finite(a->position[1]);
  g.rpm = Finite(a->engines[0].rpm);
  g.verticalSpeed = Finite(a->velocity[1]);
  g.heading = Finite(a->attitude[0]), g.pitch = Finite(a->attitude[1]), g.roll = Finite(a->attitude[2]);
  g.lateral = Finite(a->loads[1]), g.normal = Finite(a->loads[2]);
  return g;
}

void HorizonPitch(const Gauges& g) {
  constexpr float kPi = 3.14159265f, kTwoPi = 6.2831853f;
  float p = MatWrapAngle(g.pitch), y;
  // The bar moves by a sixtieth of the pitch until the cap at 1.4766 radians; 0.6 gives 0.01.
  if (p <= kPi) y = std::min(p / 60.0f, 0.02461f);
  else y = std::max((p - kTwoPi) / 60.0f, -0.02461f);
  GXTranslate(0, -y, 0);
}

bool WaypointBearing(const Aircraft* a, float* bearing) {
  if (a->flightIndex < 0 || a->flightIndex > kFlights || a->waypointIndex < 0 || a->waypointIndex >= kFlightSlots)
    return false;
  const FlightWaypoint* w = FlightWaypointTable[a->flightIndex][a->waypointIndex];
  if (!w) return false;
  *bearing = std::atan2(w->position[0] - a->position[0], w->position[2] - a->position[2]);
  return true;
}

}  // namespace cockpit
