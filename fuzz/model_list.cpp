// Fuzz target: the model list reader over arbitrary text.
#include <cstdint>
#include <string>

#include "render/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ModelListText list;
  std::string error;
  ModelListParse(reinterpret_cast<const char*>(data), size, &list, &error);
  return 0;
}
