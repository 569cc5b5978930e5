// NOT YET BUILT: the frame's mutexes and preferences and the memory service, in their least
// form, until the library frame lands.
#include "qavlen/mixer/frame_link.h"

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
  switch (id) {
    case 300: return 1;
    case 301: return 2;
    case 302: return 22050;
    case 303: return 8;
    case 305: return 16;
    case 500: return 17;
    default: return 0;
  }
}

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
