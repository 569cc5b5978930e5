// The flight model's operations as the rest of the program calls them: the flight step
// routines, engines, control laws, attitude and cockpit shake. The records are in
// flight/flightrecords.h.
#pragma once

class Aircraft;
struct FlightInput;

// The flight step routines (Aircraft::flightStep), called in sub-steps of at most 1/30.03003 s.
// In the air; it runs the departure step in place of its own while the aircraft has departed
// from controlled flight (|sideslip| > 82 degrees or |yaw rate| > 1 rad/s).
void FlightStepAirborne(Aircraft* aircraft, float step);
// Rolling on the wheels; hands over to the airborne step at lift-off.
void FlightStepOnGround(Aircraft* aircraft, float step);
// Tumbling out of controlled flight: inertial coupling, decay, gravity (inside the airborne step).
void FlightStepDeparture(Aircraft* aircraft, float step);
// A wreck on its airframe: slides to a stop and settles on the ground.
void FlightStepWreck(Aircraft* aircraft, float step);

// The ground contact tells the ground roll which main wheels touched when it installs it.
void FlightSetWheelContacts(int left, int right);
// The next ground roll step of any aircraft records a touchdown (lift-off, a revive).
void FlightSetGroundEntryPending();

// The landing gear: 1 for a tail wheel, 0 for the tricycle kinds (P-38, Me 262, B-24, Ar 234,
// B-26); 1 while the aircraft rolls on the ground (its step routine is FlightStepOnGround).
int FlightHasTailWheel(const Aircraft* aircraft);
int FlightIsOnGround(const Aircraft* aircraft);
// The left, right and third tyre points of the aircraft's model (model units) and its gear
// layout; a missing point stays (0, 0, 0) and is named on the status line.
void FlightCheckWheels(Aircraft* aircraft, float points[9], int* tailWheel);

// One engine's step: fuel feed and burn, engine speed, power and thrust (left in the engine
// block) and, for piston engines, the propwash speed. Index 0 .. engine count - 1.
void FlightPistonEngineStep(Aircraft* aircraft, int index, float step);
void FlightJetEngineStep(Aircraft* aircraft, int index, float step);
// Every engine of the aircraft in use, each by the step of its kind (pistons 1 and 3, jets 2);
// their total thrust (lbf).
float FlightStepEngines(Aircraft* aircraft, float step);
// Emergency boost of a piston engine: its power in hp (0 while the switch is off).
float FlightBoostStep(Aircraft* aircraft, int index, float step);

// Level-flight trim at the aircraft's altitude, airspeed and heading, wings level, with the
// inputs it has (the player's input record or its AI pilot's words; stick centred for a trim):
// the angle of attack whose lift carries the weight and the throttle whose thrust equals the
// drag, solved through the flight model's own functions. Leaves the aircraft in that state
// (attitude, velocity, elevator, throttle and engine speeds). False when no angle below the
// stall carries the weight or the engines cannot hold the speed (then at full or no throttle).
struct FlightTrim {
  float alpha = 0;        // degrees
  float throttle = 0;     // 0 .. 1, as a whole input word gives it
  int throttleWord = 0;   // the input word (-256 full .. +256 closed) that holds that throttle
  float along = 0;        // ft/s^2 left along the flight path (the word's rounding)
  float pitchMoment = 0;  // the pitching moment coefficient left
  bool reachable = false;
};
bool FlightTrimLevel(Aircraft* aircraft, FlightTrim* out);
// The same at the airspeed in [low, high] m/s whose level trim leaves no pitching moment: the
// speed that the aircraft holds by itself with the stick centred (the nearer end when none
// within). The aircraft's airspeed becomes that speed.
bool FlightTrimLevelSpeed(Aircraft* aircraft, float low, float high, FlightTrim* out);

// The control laws: roll, pitch, throttle and rudder words (-256 .. +256), flap and slat targets
// in degrees, into deflections, throttle, flap and slat angles.
void FlightControlsManual(Aircraft* aircraft, int roll, int pitch, int throttle, int rudder, float flapTarget,
                          float slatTarget, float step);
void FlightControlsAssisted(Aircraft* aircraft, int roll, int pitch, int throttle, int rudder, float flapTarget,
                            float slatTarget, float step);
// Chooses the inputs (player, bail-out override, AI pilot or neutral) and the law of a sub-step.
void FlightApplyControls(Aircraft* aircraft, float step);
// Once the player's crew has left: one random stick, rudder and throttle setting, held.
void FlightBailoutControls(FlightInput* input, Aircraft* aircraft);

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

// Linear interpolation of a breakpoint table: 1 propeller efficiency by advance ratio, 2 engine
// power by altitude (ft), 3-5 the assisted-control gains by indicated airspeed (mph), 7 Mach
// drag, 9 boost power by altitude (ft); any other number gives 0. Below the first breakpoint the
// first segment is extended; above the last the last value holds.
float FlightTableLookup(const Aircraft* aircraft, float x, int table);
// y0 + (x - x0) / (x1 - x0) x (y1 - y0); callers pass distinct breakpoints.
float FlightLerp(float x0, float y0, float x1, float y1, float x);
