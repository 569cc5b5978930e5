// NOT YET BUILT: the frame's mutexes and preferences and the memory service, in their least
// form, until the library frame lands.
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

std::atomic<uint32_t>* PrefSlot(uint16_t id) {
  static std::atomic<uint32_t> p300{1}, p301{2}, p302{22050}, p303{8}, p304{0}, p305{16}, p500{17}, p501{0};
  switch (id) {
    case 300: return &p300;
    case 301: return &p301;
    case 302: return &p302;
    case 303: return &p303;
    case 304: return &p304;
    case 305: return &p305;
    case 500: return &p500;
    case 501: return &p501;
    default: return nullptr;
  }
}

uint32_t Pref(uint16_t id) {
  auto* slot = PrefSlot(id);
  return slot ? slot->load() : 0;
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

extern "C" QAVLEN_Result QAVLEN_SetPref(uint16_t id, uint32_t value) {
  auto* slot = qav::PrefSlot(id);
  if (!slot) return 200;
  slot->store(value);
  return 0;
}
extern "C" QAVLEN_Result QAVLEN_GetPref(uint16_t id, uint32_t* value) {
  auto* slot = qav::PrefSlot(id);
  if (!slot) return 200;
  *value = slot->load();
  return 0;
}
