// The flight tables and coefficient functions that the flight steps call once per sub-step.
// Angles of attack and sideslip are degrees; coefficients are body-axis (CX forward, CY toward
// the right wing, CZ down, CM nose up, Cl right wing down, CN nose right).
#pragma once

class Aircraft;

// The values of the aircraft being stepped, computed by the airborne and ground roll steps
// before any coefficient function runs; they hold the aircraft stepped last.
struct FlightStepValues {
  float density = 0.002377f;  // slug/ft^3
  float mach = 0;
  float qbar = 0;             // dynamic pressure, lbf/ft^2
  float propwashRatio = 1;    // dynamic pressure at the tail over qbar
  float tailAlpha = 0;        // degrees
  float tailBeta = 0;         // degrees
};
extern FlightStepValues FlightValues;

float FlightCoefCX(const Aircraft* aircraft);
float FlightCoefCZ(const Aircraft* aircraft);
float FlightCoefCM(const Aircraft* aircraft);
float FlightCoefCMClean(const Aircraft* aircraft);
float FlightCoefCXFlap(const Aircraft* aircraft, float angle);
float FlightCoefCZFlap(const Aircraft* aircraft, float angle);
float FlightCoefClBeta(const Aircraft* aircraft);
float FlightCoefClAileron(const Aircraft* aircraft);
float FlightCoefClRudder(const Aircraft* aircraft);
float FlightCoefCnBeta(const Aircraft* aircraft);
float FlightCoefCnAileron(const Aircraft* aircraft);
float FlightCoefCnRudder(const Aircraft* aircraft);
// n 1..9: CXq, CYp, CYr, CZq, CLr, CLp, CMq, CNr, CNp by angle of attack; 0 for another n.
float FlightDampingDerivative(const Aircraft* aircraft, int n);
// The pitching moment that trims the aircraft at the angle of attack whose lift carries its
// weight on its present flight path.
float FlightTrimMoment(const Aircraft* aircraft, float mass);
// Wing and fuselage damage acting on the coefficients (CY and CM unchanged).
void FlightDamageCoefficients(const Aircraft* aircraft, float& cx, float& cy, float& cz, float& cm, float& cl,
                              float& cn);

// The fade of a control by indicated airspeed: 1 up to the first speed, falling linearly to 0
// at the second and negative beyond.
float FlightControlFade(float airspeed, const float speeds[2]);

// The two-dimensional interpolation of the coefficient tables. The column coordinate s is
// truncated toward zero and held to [kMin, kMax]; column k + offset and its neighbour toward
// the fraction, which extends the edge segments beyond the table.
struct FlightTableAxis {
  int index;      // column or row
  int neighbour;  // the next one toward the fraction
  float weight;   // |fraction|
};
FlightTableAxis FlightAxis(float s, int kMin, int kMax, int offset);
float FlightInterpolate(const float (*rows)[12], FlightTableAxis column, FlightTableAxis row);
float FlightInterpolateRow(const float* row, FlightTableAxis column);
