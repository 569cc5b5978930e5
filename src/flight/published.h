// What the flight model publishes for the aircraft that the main view looks at: the developer
// pages read it. Values keep their last figures while another aircraft is stepped.
#pragma once

#include <cstdint>

class Aircraft;

struct FlightPublishedRecord {
  float thrust = 0;         // total engine thrust of the last step, lbf
  float rpm = 0;            // the first engine's speed
  float verticalSpeed = 0;  // m/s, written by the airborne step
  // 1 when a stepped aircraft flies at Mach 0.7 or more, or the player's aircraft has departed
  // from controlled flight; the player's normal airborne step clears it first.
  int32_t warning = 0;
};
extern FlightPublishedRecord FlightPublishedValues;

// The last 500 sub-steps of the viewed aircraft: indicated airspeed (mph), roll rate and yaw
// rate (deg/s), sideslip and angle of attack (degrees), time stamp; three spare floats. Kept for
// the whole run of the program.
constexpr int kFlightHistorySamples = 500;
struct FlightHistoryRecord {
  float samples[kFlightHistorySamples][9];
  int32_t next;     // index of the next sample (wraps from 499 to 0)
  int32_t wrapped;  // set the first time `next` wraps
};
extern FlightHistoryRecord FlightHistory;

// The airborne step's publication for one sub-step of `aircraft` (only the viewed one is kept).
void FlightPublishStep(const Aircraft* aircraft, float step, float thrust);
// One history sample of the viewed aircraft; the time stamp is the simulation time plus the
// sub-step's place in its frame times its length.
void FlightHistoryAdd(const Aircraft* aircraft, float step);
// Empties the ring (tests).
void FlightHistoryClear();
