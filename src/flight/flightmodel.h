// The flight model's operations as the rest of the program calls them: attitude, cockpit shake
// and (with the steps) the flight step routines. The records are in flight/flightrecords.h.
#pragma once

class Aircraft;

// Turns the aircraft's attitude by body-axis increments (radians; the callers pass p, q and r
// times the step) and writes its heading, pitch and roll.
void FlightRotate(Aircraft* aircraft, float roll, float pitch, float yaw);
// Rebuilds the attitude quaternion from the aircraft's heading, pitch and roll; every code that
// sets those directly calls it afterwards.
void FlightSetOrientation(Aircraft* aircraft);

// Starts an idle cockpit shake channel (0, 1 or 2); an active one keeps its values. Nothing
// for an aircraft without a shake record.
void FlightStartShake(Aircraft* aircraft, float duration, float amplitude, float frequency, int channel);
// Counts the active channels down by the step; a channel whose time falls below 0 goes idle.
void FlightUpdateShake(Aircraft* aircraft, float step);
