// Fuzz target: the flight-model and vehicle parameter file readers. The first byte picks the
// reader ('V' the vehicle file, anything else the flight-model file).
#include <cstddef>
#include <cstdint>

#include "app/mem.h"
#include "app/res.h"
#include "world/types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    MemInit();
    ResMount("DATA\\*.kq7-none");
    return true;
  }();
  (void)ready;
  if (size < 1 || size > (1u << 20)) return 0;
  const char* text = reinterpret_cast<const char*>(data + 1);
  uint32_t n = static_cast<uint32_t>(size - 1);
  if (data[0] == 'V') {
    VehicleTypeParams p{};
    VehicleParamsParse(text, n, &p);
  } else {
    static FlightModelData fm;
    fm = FlightModelData{};
    FlightModelParse(text, n, &fm);
  }
  return 0;
}
