// The TIMER service: the service thread that runs a pass every preference 500 ms, and the
// ticker it stamps.
#include "qavlen/timer/tmservice.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "qavlen/mixer/frame_link.h"
#include "qavlen/timer/tmclock.h"

namespace {

struct TimerService {
  std::atomic<bool> active{false};
  std::atomic<uint32_t> ticker{0};
  std::mutex lock;  // guards the thread's start and end, and the run flag's wake-up
  std::mutex pass;  // one pass at a time, with its reading and stamping of the ticker
  std::condition_variable wake;
  bool run = false;
  std::thread thread;
};

TimerService& Service() {
  static TimerService* s = new TimerService;  // outlives every static destructor: the unload closes it
  return *s;
}

// Mended: a pass called on its own (TmServicePass) ran alongside the service thread's pass.
// Both could find the same stream at its end and call its end callback twice (the radio then
// dropped the message that the first call had started, a playlist skipped a title), and both
// took the time since the same ticker stamp, so fades moved twice as fast. Passes now run one
// at a time: the service thread leaves its turn to a pass already running (it comes round
// again within its period, and never waits on a caller that may be closing the service),
// while a caller's pass waits for the thread's pass to finish, so that it always does its work.
// A pass asked for from inside one (by an end callback) is not run: this thread holds the pass.
thread_local bool passing = false;

void RunPass(bool wait) {
  TimerService& s = Service();
  if (passing) return;
  std::unique_lock<std::mutex> one(s.pass, std::defer_lock);
  if (wait) {
    one.lock();
  } else if (!one.try_lock()) {
    return;
  }
  passing = true;
  const uint32_t now = TmNow();
  DoServiceVoices(now - s.ticker.load());
  s.ticker.store(now);
  passing = false;
}

void ServiceThread() {
  TimerService& s = Service();
  std::unique_lock<std::mutex> held(s.lock);
  while (s.run) {
    held.unlock();
    // Mended: the thread ran its passes on the real-time clock while the library's clock was
    // held by hand, at moments that fell between the holder's own steps. A pass there with the
    // clock unmoved still topped up the streams' buffers, so the data kit's captured sound began
    // with chunks pulled at a moment that depended on the thread's timing (its first 10 ms came
    // out one of two ways from run to run), and a pass that caught a newly moved clock could
    // step the fades before the holder mixed that step. Whoever holds the clock drives the
    // passes (TmServicePass after each step), so the thread leaves them to it meanwhile; on the
    // real-time clock, as the program runs, nothing changes.
    if (!TmClockIsManual()) RunPass(false);
    held.lock();
    s.wake.wait_for(held, std::chrono::milliseconds(qav::Pref(500)), [&] { return !s.run; });
  }
}

}  // namespace

bool TmServiceActive() { return Service().active.load(); }

void TmServicePass() { RunPass(true); }

extern "C" {

QAVLEN_Result QAVLEN_OpenTMServices(void) {
  TimerService& s = Service();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.active.load()) return 801;
  // There is no virtual timer driver on this platform: asked for, it cannot be opened.
  if (qav::Pref(501) != 0) return 803;
  s.run = true;
  s.thread = std::thread(ServiceThread);
  s.active.store(true);
  return 0;
}

QAVLEN_Result QAVLEN_CloseTMServices(void) {
  TimerService& s = Service();
  std::thread ending;
  {
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.active.load()) return 800;
    s.run = false;
    ending = std::move(s.thread);
  }
  s.wake.notify_all();
  // The thread is joined (a poll of its handle word spun a core while it finished its pass).
  if (ending.joinable() && ending.get_id() != std::this_thread::get_id()) ending.join();
  else if (ending.joinable()) ending.detach();
  s.active.store(false);
  return 0;
}

QAVLEN_Result QAVLEN_GetTMTicker(uint32_t* ticks) {
  if (!ticks) return 101;
  *ticks = Service().ticker.load();
  return 0;
}

// Virtual timers need the timer driver, which does not exist here: every call answers as when
// the driver is not open.
QAVLEN_Result QAVLEN_StartTMTimer(uint32_t, uint32_t, uint32_t, QAVLEN_TimerCallback, uint32_t, uint32_t*) {
  return 800;
}
QAVLEN_Result QAVLEN_StopTMTimer(uint32_t) { return 800; }
QAVLEN_Result QAVLEN_SetTMRate(uint32_t, uint32_t) { return 800; }
QAVLEN_Result QAVLEN_GetTMRate(uint32_t, uint32_t*) { return 800; }
QAVLEN_Result QAVLEN_SetTMRandom(uint32_t, uint32_t) { return 800; }
QAVLEN_Result QAVLEN_GetTMRandom(uint32_t, uint32_t*) { return 800; }
QAVLEN_Result QAVLEN_SetTMPrivate(uint32_t, uint32_t) { return 800; }
QAVLEN_Result QAVLEN_GetTMPrivate(uint32_t, uint32_t*) { return 800; }

}  // extern "C"
