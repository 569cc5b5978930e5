// Radio messages: the queue of spoken messages built by voice scripts, and the reports and
// argument helpers that turn world state into the numbers the scripts speak.
#pragma once

#include <cstdint>

class Entity;

// Asks for a message of a kind (1..39) said by a speaker (1..4 the places of the player's
// flight, 5 air control, 6 ground control, 7 control tower, 8 a bomber, 9 no caption prefix),
// with `count` whole-number arguments following (at most 20; more are refused).
void RadioSay(int kind, int speaker, int count, ...);
// The same with an array of arguments (the network's radio events); refuses only speaker -1
// and more than 20 arguments.
void RadioSayArgs(int kind, int speaker, int count, const int32_t* args);

void SfxSessionStart();  // at a session reset (the effects arm their first pass and start the radio)

// The radio as game sound drives it.
int RadioInit();      // at a mission start: 1, or 0 when the queue cannot be allocated
int RadioShutdown();  // at flight exit and when the mission's world is torn down
void RadioUpdate();   // once per simulation frame
void RadioPause();
void RadioResume();
void RadioStop();     // the playing message; waiting ones stay
void RadioStopAll();  // the playing message and every waiting one

// Reports.
// After a hit: the report of the player's side (location is not used).
void RadioDamageReport(Entity* victim, uint32_t attackerId, int location = 0);
// When an AI aircraft finds a new enemy (force 1 ignores the 4-second spacing).
void RadioContactReport(Entity* reporter, Entity* contact, int unused = 0, int force = 0);
// Once per frame: the wingman's update about the player's selected target.
void RadioTargetUpdate();

// Message arguments.
// The aircraft's place 1..4 in the player's flight (its speaker number), or -1.
int RadioFlightPosition(Entity* aircraft);
// The place of a random live aircraft among the first four of the player's flight (out: the
// aircraft, may be null), or -1.
int RadioPickFlightMember(void* unused, Entity** out = nullptr);
// Live aircraft of the entity's flight, at most 4.
int RadioLiveMemberCount(Entity* entity);
// The kind of an entity as the scripts name it (2 BF109 .. 28 trucks; 0 none).
int RadioEntityKind(Entity* entity);
// The target category of an entity (1 fighters, 9 bombers, 18 armour ...; 0 none).
int RadioTargetCategory(Entity* entity);
float RadioDistance(Entity* a, Entity* b);
// Azimuth of `to` from `from`'s heading and elevation above its horizon (radians).
void RadioBearing(Entity* from, Entity* to, float* azimuth, float* elevation);
// The clock position of `to` seen from `from`: the hour 1..12 (12 ahead, 3 to the right) plus
// 0 when 10 degrees or more below, 24 when more than 20 degrees above, else 12.
int RadioClockPosition(Entity* from, Entity* to);
// The bucket 1..n of an angle (bucket n centred on 0, bucket 1 on 2 pi / n).
int RadioAngleBucket(float angle, int n);
// 3 for a Spitfire, else 1 for an Axis entity and 2 for an Allied one.
int RadioNationality(Entity* entity);
// The callsign (1..10) and number of the entity's flight; with the member flag the number
// names the entity itself.
void RadioFlightNumbers(Entity* entity, int* callsign, int* number, int withMember);
