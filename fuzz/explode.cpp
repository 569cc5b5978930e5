// Explodes arbitrary bytes into a bounded buffer, then implodes the same bytes and checks
// that they come back unchanged.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dcl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> out(1 << 18);
  size_t capacity = size > 0 ? (size_t{data[size - 1]} << 10) % out.size() : 0;
  size_t written = 0;
  DclResult r = DclExplode(data, size, out.data(), capacity, &written);
  if (written > capacity) std::abort();
  if (r == DclResult::Ok && size < 3) std::abort();

  static const unsigned dicts[3] = {1024, 2048, 4096};
  DclMode mode = size % 2 ? DclMode::Ascii : DclMode::Binary;
  std::vector<uint8_t> packed = DclImplode(data, size, mode, dicts[size % 3]);
  std::vector<uint8_t> back(size);
  written = 0;
  if (DclExplode(packed.data(), packed.size(), back.data(), back.size(), &written) != DclResult::Ok) std::abort();
  if (written != size || (size && std::memcmp(back.data(), data, size) != 0)) std::abort();
  return 0;
}
