// Radio messages and the sound session, as the world data and the session reset use them.
#pragma once

class Entity;

// Queues a radio message of a kind, spoken by the flight position `speaker`, without arguments.
void RadioSay(int kind, int speaker);
// The aircraft's place in the player's flight (the speaker number of its messages).
int RadioFlightPosition(Entity* aircraft);
void SfxSessionStart();  // at a session reset
void RadioShutdown();    // at a session teardown
