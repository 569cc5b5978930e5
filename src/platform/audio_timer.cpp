// Periodic timers: on a device's manual clock they tick as its frames advance; otherwise each
// has a thread of its own that keeps to its period on the steady clock.
#include <algorithm>
#include <chrono>

#include "platform/audio_internal.h"

namespace audio {
namespace {

uint64_t PeriodFrames(const Timer* t, const Device* d) {
  return std::max<uint64_t>(1, uint64_t(d->primary.rate) * t->periodMs / 1000);
}

bool Claim(Timer* t) {
  bool idle = false;
  return t->busy.compare_exchange_strong(idle, true);  // false: the previous tick still runs
}

// Runs a claimed tick.
void Tick(Timer* t) {
  t->tickThread = std::this_thread::get_id();
  t->callback(t->user);
  t->tickThread = std::thread::id{};
  bool stopped = t->stoppedInTick;
  t->busy = false;
  if (stopped && !t->realTime) delete t;  // a manual-clock timer that stopped itself
}

void TimerLoop(Timer* t) {
  using namespace std::chrono;
  std::unique_lock<std::mutex> lock(t->mutex);  // held by TimerStart until the handle is stored
  auto next = steady_clock::now() + milliseconds(t->periodMs);
  while (t->run) {
    if (t->wake.wait_until(lock, next, [t] { return !t->run; })) break;
    lock.unlock();
    if (Claim(t)) Tick(t);
    lock.lock();
    if (!t->run) break;
    next += milliseconds(t->periodMs);
    auto now = steady_clock::now();
    if (next < now) next = now;  // a late tick does not bring a burst of ticks after it
  }
  bool own = t->stoppedInTick;
  lock.unlock();
  if (own) delete t;  // stopped from its own tick: the thread was let go and ends here
}

}  // namespace

Result TimerStart(Device* clock, uint32_t periodMs, TimerCallback callback, void* user, Timer** out) {
  if (!out || !callback || periodMs < 1 || periodMs > 1000) return kErrInvalidParam;
  auto* t = new Timer;
  t->callback = callback;
  t->user = user;
  t->periodMs = periodMs;
  if (clock && clock->desc.clock == Clock::Manual && clock->desc.sink != Sink::Card) {
    std::lock_guard<std::mutex> lock(clock->timerMutex);
    t->device = clock;
    t->dueFrame = clock->framesPlayed + PeriodFrames(t, clock);
    clock->timers.push_back(t);
    *out = t;  // before another thread's advance can tick it
    return kOk;
  } else {
    t->realTime = true;
    t->run = true;
    // The handle is stored (the caller's and the record's thread) before the first tick can
    // run: the loop takes this lock before it reads anything, and a tick that stops its own
    // timer reads both. They were assigned while the thread already ran.
    std::lock_guard<std::mutex> lock(t->mutex);
    t->thread = std::thread(TimerLoop, t);
    *out = t;
    return kOk;
  }
}

void TimerStop(Timer* t) {
  if (!t) return;
  if (t->thread.joinable()) {
    {
      std::lock_guard<std::mutex> lock(t->mutex);
      t->run = false;
    }
    t->wake.notify_all();
    if (t->thread.get_id() == std::this_thread::get_id()) {
      std::lock_guard<std::mutex> lock(t->mutex);
      t->stoppedInTick = true;  // the loop frees the record after this tick
      t->thread.detach();
      return;
    }
    t->thread.join();
    delete t;
    return;
  }
  if (Device* d = t->device) {
    std::lock_guard<std::mutex> lock(d->timerMutex);
    d->timers.erase(std::remove(d->timers.begin(), d->timers.end(), t), d->timers.end());
  }
  if (t->busy && t->tickThread == std::this_thread::get_id()) {
    t->stoppedInTick = true;  // stopped from its own tick: freed when the tick returns
    return;
  }
  while (t->busy) std::this_thread::yield();  // a tick on another thread ends first
  delete t;
}

uint64_t TimersNextDue(Device* d) {
  std::lock_guard<std::mutex> lock(d->timerMutex);
  uint64_t next = UINT64_MAX;
  for (Timer* t : d->timers) next = std::min(next, t->dueFrame);
  return next;
}

void TimersRunDue(Device* d, uint64_t at) {
  // Ticks run outside the lock, so a callback may start or stop timers (even its own).
  for (;;) {
    Timer* due = nullptr;
    {
      std::lock_guard<std::mutex> lock(d->timerMutex);
      for (Timer* t : d->timers)
        if (t->dueFrame <= at) {
          t->dueFrame = at + PeriodFrames(t, d);
          if (Claim(t)) {  // claimed under the lock, so TimerStop waits for this tick
            due = t;
            break;
          }
        }
    }
    if (!due) return;
    Tick(due);
  }
}

void TimersDetach(Device* d) {
  std::lock_guard<std::mutex> lock(d->timerMutex);
  for (Timer* t : d->timers) t->device = nullptr;
  d->timers.clear();
}

}  // namespace audio
