// The flight session: the game states that enter a flight (4), run it (3) and leave it (6),
// the flight frame, and the session values read outside the flight.
#pragma once

#include <cstddef>
#include <cstdint>

// Full name of the mission copy that a flight saved on its first frame; empty before.
extern char PreviousMissionPath[260];
// 1 when no objective trigger was pending at the end of the last flight, else 0.
extern int MissionResult;
// 1 until the first frame of a flight has run (and again after every leave).
extern int FlightFirstFrame;
// 1 when the mission of the flight has objectives (set on its first frame).
extern int MissionHasObjectives;
// The kind of mission the front end launched: 5 the reference viewer's fly-now mission, 6 a
// reference viewer's test flight; no first-frame copy is saved for those two.
extern int MissionKind;

// The name of the first frame's mission copy, "missions\previous.mis" in the folder where the
// folder "missions" was found (ending in a backslash, or empty). False, with nothing written,
// when the name does not fit the buffer.
bool FlightMissionCopyName(const char* folder, char* out, size_t size);

// Handlers of the game states: 4 enter a flight, 3 one pass in flight, 6 leave the flight.
void FlightEnter(uint32_t stateId, uint32_t argument);
void FlightStateRun(uint32_t stateId, uint32_t argument);
void FlightLeave(uint32_t stateId, uint32_t argument);
// One frame in flight: the simulation step (unless paused), then the drawing and the sound.
void FlightFrame();
// A hook called with the frame's number (0 for the first of each flight) just before each
// flight frame is presented, the frame in the back buffer (the screen capture reads it there);
// null calls nothing. Every flight calls it.
using FlightFrameHook = void (*)(int frame);
void FlightSetFrameHook(FlightFrameHook hook);
// Which ground groups are simulated next frame: those within 5000 m of an eye; flights always.
void FlightActivateNearGroups();
// The network motion exchange of a multiplayer session.
void FlightSyncNetMotion();
