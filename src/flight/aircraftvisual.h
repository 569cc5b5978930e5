// Flight services that the renderer reads: the damage routine of each aircraft kind
// (flight/damage.h), the stores carried on model nodes (flight/weapons.h), the flight records
// with the cockpit shake (flight/flightrecords.h), and the ground test.
#pragma once

#include <cstdint>

#include "flight/damage.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "world/classes.h"

// 1 while the aircraft rolls on the ground (its step routine is the ground roll).
int FlightIsOnGround(const Aircraft* aircraft);
