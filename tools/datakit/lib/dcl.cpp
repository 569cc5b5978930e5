// Seeds for the explode fuzz target: imploded streams of text and binary data in both
// literal modes and all three dictionary sizes.
#include <string>

#include "datakit/lib/datakit.h"
#include "platform/dcl.h"

namespace {

void WriteExplodeSeeds(const datakit::fs::path& dir) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "waypoint " + std::to_string(i * 37) + " altitude 1500\r\n";
  std::string binary;
  for (int i = 0; i < 3000; ++i) binary.push_back(static_cast<char>((i * i) >> 3));
  int n = 0;
  for (const std::string* input : {&text, &binary})
    for (DclMode mode : {DclMode::Binary, DclMode::Ascii})
      for (unsigned dict : {1024u, 2048u, 4096u}) {
        auto packed = DclImplode(reinterpret_cast<const uint8_t*>(input->data()), input->size(), mode, dict);
        datakit::WriteFile(dir / ("imploded" + std::to_string(n++)), packed.data(), packed.size());
      }
}

const datakit::Registrar reg{datakit::Format{
    .name = "imploded",
    .description = "imploded streams (fuzz seeds only)",
    .seeds = {{"explode", WriteExplodeSeeds}},
}};

}  // namespace
