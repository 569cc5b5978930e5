// The preference table: 22 values that size and tune the services, each changeable only while
// its service is closed.
#include <array>

#include "qavlen/frame/frame.h"

namespace qavlen {
namespace {

// Keeps the tunable values in an array of atomics that runs parallel to a constant table of ids,
// defaults and ranges. An id is first turned into a row number, which then indexes both. Reads
// take no lock; a write is first checked against the state of the service that owns the id, and
// some writes also hold that service's mutex.
struct PrefRow {
  uint16_t id;
  uint32_t defaultValue;
  // Consulted only for ids 300 to 308.
  uint32_t low, high;  // accepted range (low > high: any value)
};

// Used as the low bound beside a high bound of 0, which makes the range inverted and so switches
// the check off.
constexpr uint32_t kAny = 1;
constexpr std::array<PrefRow, 22> kTable{{
    {0, 1, kAny, 0},       {100, 512, kAny, 0},    {101, 131072, kAny, 0}, {102, 131072, kAny, 0},
    {200, 64, kAny, 0},    {300, 1, 0, 2},         {301, 2, 0, 8},         {302, 22050, 0, 44100},
    {303, 8, 8, 16},       {304, 0, 0, 1},         {305, 16, 0, 32},       {306, 16384, kAny, 0},
    {307, 8192, kAny, 0},  {308, 5, 1, 20},        {400, 1, kAny, 0},      {401, 1, kAny, 0},
    {402, 22050, kAny, 0}, {403, 16, kAny, 0},     {500, 17, kAny, 0},     {501, 0, kAny, 0},
    {502, 8, kAny, 0},     {503, 5, kAny, 0},
}};

// Allocated once and never freed, so the values can still be read while static destructors run.
std::array<std::atomic<uint32_t>, 22>& Values() {
  static auto* values = new std::array<std::atomic<uint32_t>, 22>;
  return *values;
}

int Row(uint16_t id) {
  for (size_t i = 0; i < kTable.size(); ++i)
    if (kTable[i].id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace

// An unknown id and a stored 0 look alike here; QAVLEN_GetPref tells them apart.
uint32_t Pref(uint16_t id) {
  int row = Row(id);
  return row < 0 ? 0 : Values()[row].load();
}

// Overwrites every value without looking at the active flags.
void ResetPrefs() {
  for (size_t i = 0; i < kTable.size(); ++i) Values()[i] = kTable[i].defaultValue;
}

}  // namespace qavlen

using namespace qavlen;

extern "C" {

QAVLEN_Result QAVLEN_SetPref(uint16_t id, uint32_t value) {
  int row = Row(id);
  if (row < 0) return QAVLEN_ERR_PREF_UNKNOWN;
  FrameState& f = Frame();
  // A null pointer means that the value is stored without a mutex.
  auto store = [&](ServiceMutex* m) {
    if (m) {
      std::lock_guard<std::recursive_mutex> lock(f.mutexes[static_cast<int>(*m)]);  // waits, no polling
      Values()[row] = value;
    } else {
      Values()[row] = value;
    }
    return QAVLEN_OK;
  };
  if (id >= 100 && id <= 102) {  // the heaps and the directory exist while MEM is open
    if (f.memActive) return QAVLEN_ERR_PREF_SERVICE_ACTIVE;
    ServiceMutex m = ServiceMutex::Mem;
    return store(&m);
  }
  if (id == 200) {
    if (f.lnkActive) return QAVLEN_ERR_PREF_SERVICE_ACTIVE;
    ServiceMutex m = ServiceMutex::Lnk;
    return store(&m);
  }
  if (id >= 300 && id <= 308) {
    if (MixerActive()) return QAVLEN_ERR_PREF_SERVICE_ACTIVE;
    const PrefRow& r = kTable[row];
    if (r.low <= r.high && (value < r.low || value > r.high)) return QAVLEN_ERR_PREF_RANGE;
    // The range of 8 to 16 alone would let 12 through; only its two ends are accepted.
    if (id == 303 && value != 8 && value != 16) return QAVLEN_ERR_PREF_RANGE;
    ServiceMutex m = ServiceMutex::Mix;
    return store(&m);
  }
  // Ids 0 and 400 to 403 also arrive here and are stored whatever is open.
  if (id >= 500 && id <= 503 && TimerActive()) return QAVLEN_ERR_PREF_SERVICE_ACTIVE;
  return store(nullptr);
}

QAVLEN_Result QAVLEN_GetPref(uint16_t id, uint32_t* value) {
  int row = Row(id);
  if (row < 0) return QAVLEN_ERR_PREF_UNKNOWN;
  if (!value) return QAVLEN_ERR_INVALID_ARGUMENT;
  *value = Values()[row].load();
  return QAVLEN_OK;
}

}  // extern "C"
