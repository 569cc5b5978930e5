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
  float daySeconds = 0;
  uint32_t dayMinutes = 0;
  uint32_t dayHours = 0;
  uint32_t days = 0;
};

extern SimClockRecord SimClock;

void TimerInit();
