// Radio messages and the sound session, as the world data, the session reset and the AI use them.
#pragma once

#include <cstdint>

class Entity;

// Queues a radio message of a kind, spoken by the flight position `speaker`, without arguments.
void RadioSay(int kind, int speaker);
// The aircraft's place in the player's flight (the speaker number of its messages).
int RadioFlightPosition(Entity* aircraft);
// The clock position of `to` seen from `from`: the hour 1..12 (12 ahead, 3 to the right) plus
// 0 when it is more than 10 degrees below, 24 when more than 20 degrees above, else 12.
int RadioClockPosition(Entity* from, Entity* to);
// The contact report (clock position, distance, altitude band, class) of the first enemy an AI
// aircraft sees.
void RadioContactReport(Entity* reporter, Entity* contact, int a = 0, int b = 0);
// The place 1..4 of a random live aircraft among the first four of the player's flight (out: the
// aircraft), or -1.
int RadioPickFlightMember(void* unused, Entity** out);
void SfxSessionStart();  // at a session reset
void RadioShutdown();    // at a session teardown

// The radio as game sound drives it.
void RadioInit();          // at a session start
void RadioUpdate();        // per frame
void RadioPause();
void RadioResume();
void RadioStopAll();
void RadioTargetUpdate();  // once a second
// The report of a hit on the player's side.
void RadioDamageReport(Entity* target, uint32_t attacker, int location);
// A speaker of the target's flight for a loss report.
int RadioPickFlightMember(Entity* target);
// The kind of an entity as the radio names it (0x12 tracked, 0x13 wheeled, ...).
int RadioEntityKind(Entity* entity);
