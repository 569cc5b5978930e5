// The records that the flight model keeps for every aircraft: its flight state, its flight-model
// constants with the coefficient rows of its type, its attitude quaternion and its cockpit
// shake; and the operations that create them and load the fuel.
//
// Units: the entity keeps metres, m/s and radians; the flight model works in feet, pounds-force,
// slugs and degrees (3.28 feet to the metre). Tank quantities are US gallons.
#pragma once

#include <cstdint>

class Aircraft;

// The flight state of an aircraft (fifteen 32-bit fields).
struct FlightState {
  float indicatedAirspeed;  // m/s: true airspeed x sqrt(density / 0.002377)
  float airspeedRate;       // m/s^2 in the last step
  float propwashSpeed;      // m/s behind the last piston engine stepped; 0 for jets
  float alpha;              // angle of attack, degrees
  float beta;               // sideslip, degrees
  float p, q, r;            // body rates, rad/s: right wing down, nose up, nose right
  float wheelDepth[3];      // written by the ground contact; no flight step reads them
  int32_t groundFlagA;      // 1 once placed on a runway
  float spare1;
  int32_t groundFlagB;
  float spare2;
};

// The flight-model constants of an aircraft. The rows point into the type record (or the
// built-in tables) and are shared by every aircraft of the type; nothing here owns them.
struct FlightCoefficients {
  float S;      // wing area, ft^2
  float b;      // span, ft
  float cBar;   // mean chord, ft
  float mass;   // slugs
  float propD;  // propeller diameter, ft
  const float (*prop)[11];  // advance-ratio breakpoints, then efficiencies
  int32_t boostSwitch;      // 1 while emergency boost is selected
  float boostTimeLeft;      // 26 at start
  float boostHeat;
  float maxRPM;
  const float (*engine)[6];    // altitude breakpoints (ft), then power (hp)
  const float (*mach)[7];      // Mach breakpoints, then drag increments
  const float (*CX)[12];       // 5 rows by elevator
  const float (*CxFlap)[12];   // 6 rows by flap angle
  const float (*CZ)[12];
  const float (*CzFlap)[12];
  const float (*CM)[12];
  const float (*CLB)[12];      // 7 rows by sideslip magnitude
  const float (*CLda)[12];     // 7 rows by sideslip
  const float (*CLrdr)[12];
  const float (*CNB)[12];
  const float (*CNda)[12];
  const float (*CNrdr)[12];
  const float* damping[9];  // CXq, CYr, CYp, CZq, CLr, CLp, CMq, CNr, CNp
  float C[9];               // inertia coefficients C1 .. C9 of the moment equations
  float Ixx, Iyy, Izz;      // slug ft^2 about the pitch (x), yaw (y) and roll (z) axes
  float ELV[2], AIL[2], RUD[2];  // control fade airspeeds, m/s
};

// The attitude of an aircraft: a quaternion (w, then the roll, pitch and yaw axis parts) and
// the one the next sub-rotation starts from, with the last body-axis increment.
struct FlightAttitude {
  float lastIncrement[3];  // roll, pitch, yaw (radians)
  float quat[4];
  float base[4];
};

// The three cockpit shake channels of an aircraft; the views read channel 1.
struct CockpitShake {
  int32_t active[3];
  float timeLeft[3];
  float amplitude[3];
  float frequency[3];
};

// The built-in damping rows (CXq, CYr, CYp, CZq, CLr, CLp, CMq, CNr, CNp); the CMq row is not
// used (it comes from the type record).
extern const float FlightDampingRows[9][12];

// Builds every flight record of a new aircraft from its type record and fills its fuel. A type
// whose flight-model values are missing or unusable gets no coefficients and no flight step,
// with a line on the error output: such an aircraft does not fly.
void FlightInitAircraft(Aircraft* aircraft);
// Fills the six tanks by the kind code of the type (each capacity x the fuel load).
void FlightFillFuelTanks(Aircraft* aircraft, uint32_t typeCode);
// Fills the drop tanks carried in the store list of the aircraft's weapons.
void FlightFillDropTanks(Aircraft* aircraft);
// Empties the tank of a released drop tank by its store slot.
void FlightDropTankReleased(Aircraft* aircraft, int storeSlot);
// Sets the feed flags of the first group of tanks that holds fuel: 1, or 0 when all are empty.
int FlightSelectTanks(Aircraft* aircraft);
