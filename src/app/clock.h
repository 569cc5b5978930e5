// The frame clock: the game's one source of time.
#pragma once

#include <cstdint>

struct SimClockRecord {
  float step = 0;         // real seconds between the last two ticks, clamped to 0.005 .. 0.2
  float scaledStep = 0;   // step x time scale: the simulation step of this frame
  float timeScale = 1;    // 1.0 normal; 0 pauses the simulation
  float simTime = 0;      // seconds of simulation since the last reset
  int64_t lastCount = 0;  // counter value of the last tick
  int64_t startCount = 0; // counter value at TimerInit
  int64_t lastDelta = 0;  // counts between the last two ticks
  float frequencyReal = 0;
  int64_t frequency = 0;  // counts per second
  uint32_t milliseconds = 0;
  float daySeconds = 0;   // the mission day: seconds 0 .. below 60
  uint32_t dayMinutes = 0;
  uint32_t dayHours = 0;
  uint32_t days = 0;
};

extern SimClockRecord SimClock;

// Reads the high-resolution counter and its frequency (counts per second); ends the program
// when the frequency is 0. Takes the start count; simulation time 0.
void TimerInit();
// At the start of a flight: the next step is measured from now; simulation time 0.
void TimerReset();
// Once per flight frame: measures, clamps and scales the step, advances the simulation time
// and the mission day. Answers the milliseconds since the start count (low 32 bits).
uint32_t TimerTick();
// Milliseconds since the start count; callable from any thread once TimerInit has run.
int64_t TimerGetMilliseconds();

// The counter behind the clock. By default a monotonic counter in nanoseconds. Tests install
// their own (and step it by hand) before TimerInit; null restores the default.
using TimerCounterFn = int64_t (*)();
void TimerSetCounter(TimerCounterFn read, int64_t frequency);
