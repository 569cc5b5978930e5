// A flight step held to the finite numbers.
#pragma once

class Aircraft;

// Runs `body` (a flight step) on the aircraft. A step that leaves the finite numbers (position,
// velocity, attitude, airspeed, angles of attack and sideslip, body rates or the attitude
// quaternion) is undone, the aircraft's flight step is cleared so that it moves no further,
// and the type and its flight-model file are named on the error output.
void FlightStepChecked(Aircraft* a, float step, void (*body)(Aircraft*, float));
