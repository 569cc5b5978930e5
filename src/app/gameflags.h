// What the command line and the missions ask of the game: the start flags, which the game sets
// from the command line and the flight reads, and the mission a trigger action scheduled, which
// the game's main loop loads.
#pragma once

#include <cstdint>

extern uint8_t StartHostFlag;      // 1 after "-h", 2 after "-s"
extern uint8_t StartMissionFlag;   // 1 after "-m"
extern uint8_t QuitAfterFlight;    // the program ends after the flight instead of returning to the shell
extern uint32_t PendingMissionLoad;     // a mission was scheduled by a trigger action
extern char PendingMissionName[260];    // its file name
