// The library's load and unload, its version and the opening and closing of services by bit
// set.
#include "qavlen/frame/frame.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "app/random.h"
#include "qavlen/digout/dostate.h"
#include "qavlen/frame/services.h"
#include "qavlen/mixer/mixstate.h"
#include "qavlen/timer/tmservice.h"

namespace qavlen {

FrameState& Frame() {
  static FrameState* state = new FrameState;  // outlives every static destructor
  return *state;
}

ServiceLock::ServiceLock(ServiceMutex which) : mutex_(Frame().mutexes[static_cast<int>(which)]) { Retake(); }

ServiceLock::~ServiceLock() {
  if (held_) mutex_.unlock();
}

void ServiceLock::Release() {
  if (held_) mutex_.unlock();
  held_ = false;
}

void ServiceLock::Retake() {
  while (!mutex_.try_lock()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  held_ = true;
}

bool TimerActive() { return TmServiceActive(); }
bool DigoutActive() { return Digout().active; }
bool MixerActive() { return Mixer().active; }

uint32_t ServiceTicker() {
  uint32_t ticks = 0;
  QAVLEN_GetTMTicker(&ticks);
  return ticks;
}

namespace {
// Mended: the library reseeded and drew from the program's generator when linked statically
// (data kit, tests), so a flight with sound on was not the same twice, and its service thread
// raced the game thread on the generator. It keeps its own state, stepped atomically.
std::atomic<uint32_t> LibRandomState{1};
}  // namespace

int LibRandom() {
  uint32_t old = LibRandomState.load(std::memory_order_relaxed), next;
  int value;
  do {
    next = old;
    value = RandomRuntimeStep(&next);
  } while (!LibRandomState.compare_exchange_weak(old, next, std::memory_order_relaxed));
  return value;
}

bool Attach() {
  FrameState& f = Frame();
  if (f.attached) return false;
  ResetPrefs();
  LibRandomState.store(static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(std::time(nullptr)))));
  f.attached = true;
  return true;
}

void Detach() {
  FrameState& f = Frame();
  if (!f.attached) return;
  // Held to every open service, the sound output first: the mixer reads buffers of the
  // memory service, which closes last. A failure does not keep the others open.
  if (DigoutActive()) QAVLEN_CloseDOServices();
  if (TimerActive()) QAVLEN_CloseTMServices();
  if (f.lnkActive) QAVLEN_CloseLNKServices();
  if (f.memActive) QAVLEN_CloseMEMServices();
  f.attached = false;
}

namespace {
__attribute__((constructor)) void OnLoad() { Attach(); }
__attribute__((destructor)) void OnUnload() { Detach(); }
}  // namespace

}  // namespace qavlen

using qavlen::Frame;

extern "C" {

uint32_t QAVLEN_Test(void) { return 0; }

uint32_t QAVLEN_GetVersion(void) { return QAVLEN_VERSION; }

QAVLEN_Result QAVLEN_Open(void* window, uint32_t bits) {
  if (bits & QAVLEN_SERVICE_MEM)
    if (QAVLEN_Result r = QAVLEN_OpenMEMServices()) return r;
  if (bits & QAVLEN_SERVICE_TIMER)
    if (QAVLEN_Result r = QAVLEN_OpenTMServices()) return r;
  if (bits & QAVLEN_SERVICE_LNK)
    if (QAVLEN_Result r = QAVLEN_OpenLNKServices()) return r;
  if (bits & QAVLEN_SERVICE_DIGOUT)
    if (QAVLEN_Result r = QAVLEN_OpenDOServices(window)) return r;
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_Close(uint32_t bits) {
  // Held to closing every requested service, and the sound output before the memory it
  // reads: stopping at the first failure left the rest open, and closing MEM first freed the
  // heaps under a mixer that still played from them. The first failure is still returned.
  QAVLEN_Result first = QAVLEN_OK;
  auto note = [&first](QAVLEN_Result r) {
    if (r && !first) first = r;
  };
  if (bits & QAVLEN_SERVICE_TIMER) note(QAVLEN_CloseTMServices());
  if (bits & QAVLEN_SERVICE_DIGOUT) note(QAVLEN_CloseDOServices());
  if (bits & QAVLEN_SERVICE_LNK) note(QAVLEN_CloseLNKServices());
  if (bits & QAVLEN_SERVICE_MEM) note(QAVLEN_CloseMEMServices());
  return first;
}

}  // extern "C"
