// Fuzz target: the flight-model and vehicle parameter file readers. The first byte picks the
// reader ('V' the vehicle file, anything else the flight-model file). A vehicle of the type
// the file gives is then driven at full throttle and full lock, and must stay finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/mem.h"
#include "app/res.h"
#include "flight/driving.h"
#include "world/classes.h"
#include "world/types.h"

namespace {

void Drive(const VehicleTypeParams& params) {
  PoolSimNoFree = PoolCreate(PoolFlagSerialize);
  {
    VehicleType type{};
    type.classWord = kClassVehicle;
    type.subtype = 0x3000;
    type.params = params;
    GroundVehicle v;
    v.type = &type;
    VehicleCreatePhysics(&v);
    v.commands[kCmdThrottle] = 100;
    v.commands[kCmdSteering] = 100;
    for (int i = 0; i < 4; i++) VehicleStepDrive(&v, 0.1f);
    for (int i = 0; i < 3; i++)
      if (!std::isfinite(v.position[i]) || !std::isfinite(v.attitude[i]) || !std::isfinite(v.velocity[i])) std::abort();
  }
  PoolDestroy(PoolSimNoFree);
  PoolSimNoFree = nullptr;
}

}  // namespace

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
    Drive(p);
  } else {
    static FlightModelData fm;
    fm = FlightModelData{};
    FlightModelParse(text, n, &fm);
  }
  return 0;
}
