// Flight-session services that the world data and the session reset use.
#pragma once

extern int PlayerReviveCount;
// Starts one of the three cockpit shake channels of the player's aircraft.
void FlightStartShake(int channel, float amplitude, float phase, float rate);
