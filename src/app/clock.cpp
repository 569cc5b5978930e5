/*
 * Turns raw counter readings into frame steps, simulation time, a mission day and elapsed
 * milliseconds, all kept in one shared record. TimerInit must run before TimerTick, which divides
 * by the frequency stored there. A replacement counter goes in before TimerInit, or the stored
 * frequency and start count still belong to the old one.
 */
#include "app/clock.h"

#include <time.h>

#include "app/app.h"

SimClockRecord SimClock;

namespace {

int64_t MonotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Counter {
  TimerCounterFn read = MonotonicNanoseconds;
  int64_t frequency = 1000000000;
};
Counter TimerCounter;

// (counts * 1000) / frequency without overflowing the product.
int64_t CountsToMilliseconds(int64_t counts, int64_t frequency) {
  // Whole seconds and remainder are converted apart: 10 counts at frequency 3 give 3000 + 333 =
  // 3333.
  return counts / frequency * 1000 + counts % frequency * 1000 / frequency;
}

}  // namespace

void TimerSetCounter(TimerCounterFn read, int64_t frequency) {
  TimerCounter = read ? Counter{read, frequency} : Counter{};
}

void TimerInit() {
  int64_t frequency = TimerCounter.frequency;
  if (frequency <= 0) ErrorExit("This program requires the Windows \"QueryPerformanceFrequency\" function!\n");
  SimClock.frequencyReal = static_cast<float>(frequency);
  SimClock.frequency = frequency;
  int64_t now = TimerCounter.read();
  SimClock.startCount = now;
  SimClock.lastCount = now;
  SimClock.simTime = 0;
}

void TimerReset() {
  // The start count stays, so the milliseconds run on across flights.
  SimClock.lastCount = TimerCounter.read();
  SimClock.simTime = 0;
}

uint32_t TimerTick() {
  SimClockRecord& c = SimClock;
  int64_t now = TimerCounter.read();
  c.lastDelta = now - c.lastCount;
  c.lastCount = now;
  c.step = static_cast<float>(c.lastDelta) / c.frequencyReal;
  c.simTime += c.scaledStep;  // the step of the previous frame
  if (c.step > 0.2f) c.step = 0.2f;
  if (c.step < 0.005f) c.step = 0.005f;
  c.scaledStep = c.step * c.timeScale;

  c.daySeconds += c.scaledStep;
  if (c.daySeconds >= 60) {
    c.daySeconds -= 60;
    if (++c.dayMinutes >= 60) {
      c.dayMinutes = 0;
      if (++c.dayHours >= 24) {
        c.dayHours = 0;
        ++c.days;
      }
    }
  }
  // Taken from the raw counts, so neither the clamp nor a time scale of 0 affects it.
  c.milliseconds = static_cast<uint32_t>(CountsToMilliseconds(now - c.startCount, c.frequency));
  return c.milliseconds;
}

int64_t TimerGetMilliseconds() {
  // Before TimerInit the stored frequency is 0; the counter's own avoids dividing by it.
  int64_t frequency = SimClock.frequency > 0 ? SimClock.frequency : TimerCounter.frequency;
  return CountsToMilliseconds(TimerCounter.read() - SimClock.startCount, frequency);
}
