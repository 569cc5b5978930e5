// What every service of the library shares: the service mutexes, the active flags, the
// preference table and the service ticker. Private to the library.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <cstdint>
#include <mutex>

#include "qavlen/qavlen.h"

namespace qavlen {

enum class ServiceMutex { Mem = 0, Do = 1, Mix = 2, Lnk = 3 };

struct FrameState {
  bool attached = false;
  // Recursive, taken by polling (ServiceLock); MEM is always the innermost.
  std::recursive_mutex mutexes[4];
  // The active flags of MEM and LNK; TIMER, DIGOUT and MIXER keep theirs with their state.
  std::atomic<bool> memActive{false}, lnkActive{false};
};

FrameState& Frame();

// Takes a service mutex by polling: try, sleep 1 ms, try again. Released at the end of scope.
class ServiceLock {
 public:
  explicit ServiceLock(ServiceMutex which);
  ~ServiceLock();
  ServiceLock(const ServiceLock&) = delete;
  ServiceLock& operator=(const ServiceLock&) = delete;
  // Gives the mutex back while the caller sleeps, then polls for it again.
  void Release();
  void Retake();

 private:
  std::recursive_mutex& mutex_;
  bool held_ = false;
};

// The current value of a preference of the table (0 for an id outside it).
uint32_t Pref(uint16_t id);

// Whether each service is open now.
bool TimerActive();
bool DigoutActive();
bool MixerActive();
// The TIMER service's tick count of its last pass (0 before it first runs).
uint32_t ServiceTicker();

// Load and unload of the library: the mutexes and preferences at their defaults on attach;
// every open service closed on detach. The attach refuses a second attach.
bool Attach();
void Detach();
// Preferences back to their defaults (part of the attach).
void ResetPrefs();

// The library's runtime random numbers, 0 .. 32767: a generator of its own, seeded from the
// clock when the library is opened. Drawn from the caller's threads and the service thread.
int LibRandom();

}  // namespace qavlen
