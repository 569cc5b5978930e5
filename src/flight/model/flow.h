// Shared pieces of the flight steps: atmosphere, tail flow, entity rates and angle wrapping.
#pragma once

class Aircraft;

// Density, Mach number and dynamic pressure at the aircraft's altitude and true airspeed, into
// FlightValues.
void FlightAtmosphere(const Aircraft* aircraft);
// The angle of attack and sideslip of the flow at the tail (the body velocity with the propwash
// speed added forward), into FlightValues.
void FlightTailFlow(const Aircraft* aircraft);
// The entity's heading, pitch and roll rates from the body rates.
void FlightEntityRates(Aircraft* aircraft, float p, float q, float r);
// Degrees brought back into -180 .. 180 by one turn.
float FlightWrapDegrees(float angle);
// The drag of slow or stopped propellers (CX, negative): for every piston engine below 1200 RPM,
// at most its value at idle (800 RPM).
float FlightSlowPropellerDrag(const Aircraft* aircraft);
// 1 for the kinds with a nose wheel (P-38, Me 262, B-24, Ar 234, B-26).
bool FlightTricycleKind(unsigned kind);
