// The DO and MIX mutexes, preferences read through the frame's export, and unnamed locked
// buffers.
#include "qavlen/mixer/frame_link.h"

#include "qavlen/qavlen.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace qav {
namespace {
std::recursive_mutex& M(Mutex m) {
  static std::recursive_mutex all[4];
  return all[static_cast<int>(m)];
}
std::mutex bufferLock;
std::map<uint32_t, void*>& Buffers() {
  static std::map<uint32_t, void*> b;
  return b;
}
uint32_t nextHandle = 1;
}  // namespace

Held::Held(Mutex m) : m_(m) {
  while (!M(m).try_lock()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
Held::~Held() { M(m_).unlock(); }
bool TryTake(Mutex m) { return M(m).try_lock(); }
void Take(Mutex m) {
  while (!M(m).try_lock()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
void Release(Mutex m) { M(m).unlock(); }

uint32_t Pref(uint16_t id) {
  uint32_t value = 0;
  return QAVLEN_GetPref(id, &value) == 0 ? value : 0;
}

// NOT YET BUILT: unnamed buffers from the C heap until the memory service lands.
uint32_t AllocLockedBuffer(uint16_t space, uint32_t bytes, uint32_t* handle, uint8_t** address) {
  void* p = std::calloc(bytes, 1);
  if (!p) return space == 2 ? 307 : 308;
  std::lock_guard<std::mutex> g(bufferLock);
  *handle = nextHandle++;
  Buffers()[*handle] = p;
  *address = static_cast<uint8_t*>(p);
  return 0;
}
void FreeLockedBuffer(uint32_t handle) {
  std::lock_guard<std::mutex> g(bufferLock);
  auto it = Buffers().find(handle);
  if (it == Buffers().end()) return;
  std::free(it->second);
  Buffers().erase(it);
}

}  // namespace qav

