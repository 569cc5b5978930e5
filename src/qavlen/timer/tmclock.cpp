/*
 * Reads milliseconds from the steady clock, or a held value while the manual flag is set.
 */
#include "qavlen/timer/tmclock.h"

#include <atomic>
#include <chrono>

namespace {
std::atomic<bool> manualClock{false};
std::atomic<uint32_t> manualNow{0};
}  // namespace

uint32_t TmNow() {
  if (manualClock.load()) return manualNow.load();
  using namespace std::chrono;
  // The cast keeps the low 32 bits, so the count wraps to 0 about every 49.7 days.
  return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void TmSetManualClock(bool manual, uint32_t now) {
  // Stored before the flag, so a reader that sees the flag newly set gets this time, not an older
  // one.
  manualNow.store(now);
  manualClock.store(manual);
}

bool TmClockIsManual() { return manualClock.load(); }
