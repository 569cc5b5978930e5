// Pieces of the control laws that the tests reach.
#pragma once

// The stick shaping of roll, pitch and rudder words: a dead zone of 25, then two slopes; whole
// numbers (256 gives 257).
int FlightShapeStick(int x);
// An AI output on the word scale as an integer, truncated toward zero.
int FlightTruncateWord(float v);
// Clears the bail-out override (a new run of the tests).
void FlightBailoutReset();
