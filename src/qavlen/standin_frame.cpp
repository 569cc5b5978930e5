// NOT YET BUILT: the preference exports of the library frame, for the preferences that the
// mixer, digital output and the service thread read, at their defaults.
#include <atomic>

#include "qavlen/qavlen.h"

namespace {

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

}  // namespace

extern "C" QAVLEN_Result QAVLEN_SetPref(uint16_t id, uint32_t value) {
  auto* slot = PrefSlot(id);
  if (!slot) return 200;
  slot->store(value);
  return 0;
}
extern "C" QAVLEN_Result QAVLEN_GetPref(uint16_t id, uint32_t* value) {
  auto* slot = PrefSlot(id);
  if (!slot) return 200;
  *value = slot->load();
  return 0;
}
