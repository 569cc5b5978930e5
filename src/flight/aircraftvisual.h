// Flight services that the renderer reads: the re-initialisation of an aircraft's flight
// records, the ground test and the cockpit shake channels.
#pragma once

#include <cstdint>

#include "world/classes.h"

// Builds the aircraft's attitude record and flight state again for its (new) type, freeing
// the old ones.
void FlightInitAircraft(Aircraft* aircraft);
// 1 while the aircraft rolls on the ground (its step routine is the ground roll).
int FlightIsOnGround(const Aircraft* aircraft);

// One cockpit shake channel of an aircraft.
struct CockpitShakeChannel {
  int32_t active;
  float amplitude;
  float frequency;
  float timeLeft;
};
// The aircraft's three cockpit shake channels, or null when it has none.
CockpitShakeChannel* FlightCockpitShake(Aircraft* aircraft);
