// The sample flight: the player's P-51 trimmed for level flight over the sample region south of
// Liege, heading north along the road, a B-17 ahead and a little higher, a tank on the road
// ahead and an enemy Bf 109 coming head-on from 9 km, which the AI fights (the B-17's gunners,
// the fighter's own guns); the aircraft carry their guns. kq7 enters it when asked at start (KQ7_PLAYER, KQ7_VIEW, KQ7_SHOT); the data kit's `datakit fly` flies it.
#pragma once

#include <array>
#include <string>
#include <vector>

class Aggregate;
class Aircraft;
class GroundVehicle;

struct SampleFlight {
  Aircraft* player = nullptr;
  Aircraft* bomber = nullptr;
  GroundVehicle* tank = nullptr;
  Aircraft* attacker = nullptr;  // an enemy Bf 109 coming head-on (null when the world lacks it)
};

// Where the player starts: 1000 m over the first row of the sample tiles, 600 m west of the
// road, heading north.
extern const float SampleFlightStart[3];

// Places the flight in the current session's world (the entity types and the terrain read from
// the installation), makes the P-51 the local player's aircraft, sets the pilot input to its
// trim (stick centred, the throttle word that holds the trimmed speed) and pushes the flight's
// entry state (4) on the game-state stack: the next pass of the main loop enters the flight.
// False, with the reason, when the world lacks a kind or the flight model finds no trim; then
// nothing is pushed (what was placed stays in the session).
bool SampleFlightEnter(SampleFlight* out, std::string* error);

// The entity type (entity-table name) of the player's aircraft in the next SampleFlightEnter;
// null or empty: "P51".
void SampleFlightSetPlayerKind(const char* kind);
// The main view's mode that the flight's entry sets (1..12, e.g. 6 the virtual cockpit); any
// other value: the flight's own.
void SampleFlightSetViewMode(int mode);

// An aircraft of the kind (entity-table name) placed at the point heading north, its flight
// model trimmed for level flight at `speed` m/s (0: at the speed it holds by itself), with an AI
// pilot; `player` makes it the local player's aircraft. Null when the world lacks the kind.
struct FlightTrim;
Aircraft* SampleFlightPlaceAircraft(const char* kind, int side, const float at[3], float speed, bool player,
                                    FlightTrim* trim);


// A flight of the side holding the aircraft in order (the first leads), flying the waypoints
// (x, altitude, z) at the speed in mph. Null when the type table has no flight, the flight
// waypoint table is full or there is no aircraft.
Aggregate* SampleFlightMakeFlight(int side, const std::vector<Aircraft*>& members,
                                  const std::vector<std::array<float, 3>>& waypoints, float mph);

// Pushes the sample flight's entry state (4) for a scene set up otherwise: the flight's own entry,
// in the view mode set above. SampleFlightEnter pushes it too.
void SampleFlightPushEntry();
