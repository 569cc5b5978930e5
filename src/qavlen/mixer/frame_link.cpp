// The mixer's, digital output's and service thread's view of the library frame and the memory
// service: the frame's polled mutexes, its preferences, and unnamed memory buffers kept locked
// for writing while they live.
#include "qavlen/mixer/frame_link.h"

#include "qavlen/frame/frame.h"
#include "qavlen/qavlen.h"

namespace qav {
namespace {

std::recursive_mutex& M(Mutex m) { return qavlen::Frame().mutexes[static_cast<int>(m)]; }

void Poll(Mutex m) {
  while (!M(m).try_lock()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

Held::Held(Mutex m) : m_(m) { Poll(m); }
Held::~Held() { M(m_).unlock(); }
bool TryTake(Mutex m) { return M(m).try_lock(); }
void Take(Mutex m) { Poll(m); }
void Release(Mutex m) { M(m).unlock(); }

uint32_t Pref(uint16_t id) { return qavlen::Pref(id); }

uint32_t AllocLockedBuffer(uint16_t space, uint32_t bytes, uint32_t* handle, uint8_t** address) {
  if (uint32_t rc = QAVLEN_AllocMEMBuffer(nullptr, space, bytes, nullptr, handle)) return rc;
  void* p = nullptr;
  if (uint32_t rc = QAVLEN_LockMEMBuffer(nullptr, *handle, QAVLEN_LOCK_WRITE, &p)) {
    QAVLEN_FreeMEMBuffer(nullptr, *handle);
    return rc;
  }
  *address = static_cast<uint8_t*>(p);
  return 0;
}

void FreeLockedBuffer(uint32_t handle) {
  QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE);
  QAVLEN_FreeMEMBuffer(nullptr, handle);
}

}  // namespace qav
