// The quick-mission generator: a mission made from the set-up screen's choices (up to four
// friendly and four enemy flights, altitude, time of day, situation, separation and a ground
// target), built in the world and written to "QuickMission.mis" in the missions folder.
#pragma once

#include <cstdint>

#include "app/path.h"

class Entity;

struct QuickFlightChoice {
  int32_t planes = 0;   // 0..4; 0: the flight is not made
  int32_t skill = 1;    // 1 "Ace" .. 4 "Rookie"
  char type[32] = {};   // aircraft type as the screen names it ("P51", "Bf109", ...)
  int32_t loadout = -1; // load-out index (the load-out rows' index)
};

// Target kinds.
enum : int32_t { kQuickTargetNone = 0, kQuickTargetDivision = 1, kQuickTargetCity = 2, kQuickTargetAirbase = 3,
                 kQuickTargetBridge = 4 };

struct QuickSetupRecord {
  QuickFlightChoice flights[2][4];  // side 0 friend, 1 enemy
  float altitude = 0;               // feet
  char weather[32] = {};
  char timeOfDay[32] = {};          // "Dawn", "Noon", "Dusk", "Night"
  char situation[32] = {};          // "None", "Advantage", "Disadvantage"
  float separation = 0;             // miles
  char target[32] = {};             // "None", "Small Division", "City", "Airbase", "Bridge"
  char defense[32] = {};
  // Derived by the generator.
  int32_t hour = 12;
  int32_t targetKind = 0;
  int32_t firstEnemyPending = 0;
  char fileName[kPathMax] = {};
};

// The one set-up record: the screen fills it, it persists between generations.
extern QuickSetupRecord QuickSetup;

struct QuickTarget {
  float x = 0, y = 0, z = 0;
  int32_t id = -1;
};

// Reads the set-up screen's selections into QuickSetup while the screen is up
// (QuickSetupReadControls), generates from QuickSetup and writes the file with MissionSave
// (QuickMissionSave when multiplayer): the writer's result, or 0 after the "Plane Required"
// box when the first friendly flight has no planes (nothing is generated then).
int QuickMissionGenerate(int multiplayer);
// 0, or -1 when the first enemy flight cannot be found again after it was made.
int QuickMissionCreateFlights(QuickSetupRecord* setup, int side, int flight, int multiplayer, const QuickTarget& target);
// The structure to attack for the setup's target kind (bridge, city, airbase); null for the
// other kinds and when the world has none of that kind.
Entity* QuickTargetFind();
// A new division of four enemy vehicles of the type at the place: its id.
int32_t QuickTargetDivisionCreate(const char* vehicleType, float x, float y, float z);
// The nearest airfield structure ("af" city names) within 150000 in x and z; null when none.
Entity* QuickNearestAirfield(const float position[3]);
void QuickTriggersCreate(const QuickTarget& target);
void QuickSquadTriggerCreate(int squadIndex);
// The type code of a screen's aircraft name (without regard to case); -1 for any other.
int QuickAircraftTypeCode(const char* name);
