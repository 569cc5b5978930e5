// Flight services that the renderer reads: the damage routine of each aircraft kind
// (flight/damage.h), the stores carried on model nodes (flight/weapons.h), the flight records
// with the cockpit shake (flight/flightrecords.h), and the ground test (flight/flightmodel.h).
#pragma once

#include <cstdint>

#include "flight/damage.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "world/classes.h"
