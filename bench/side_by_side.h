// Timing of the side-by-side benchmarks: two sides doing the same work, run in turn in one
// process, each timed on the CPU clock of the calling thread (so that neither is charged for
// the time the thread waits for a core on a busy machine), the order swapped every turn (so
// that neither always finds the caches as the other left them).
#pragma once

#include <time.h>

#include <cstdint>

namespace benchsupport {

inline double ThreadSeconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Seconds spent by each side over all turns.
struct SideBySide {
  double first = 0, second = 0;
  uint64_t turns = 0;

  template <class First, class Second>
  void Turn(First runFirst, Second runSecond) {
    bool swapped = (turns++ & 1) != 0;
    double t0 = ThreadSeconds();
    if (swapped) runSecond(); else runFirst();
    double t1 = ThreadSeconds();
    if (swapped) runFirst(); else runSecond();
    double t2 = ThreadSeconds();
    (swapped ? second : first) += t1 - t0;
    (swapped ? first : second) += t2 - t1;
  }
  // Time of the second side over time of the first: above 1.0 when the first is faster.
  double Ratio() const { return first > 0 ? second / first : 0; }
};

}  // namespace benchsupport
