// Fuzz target: the configuration file reader and its token splitter over arbitrary bytes.
#include <unistd.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConfigSetDefaults();
  std::string problems;
  if (size) {
    if (std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r")) {
      ConfigRead(in, ConfigKeys, &problems);
      std::fclose(in);
    }
    // Short and text rows as well, which the game's own table does not use.
    uint16_t port = 0;
    char name[12] = "";
    const ConfigKey keys[] = {{"Port", kConfigShort, &port, 0}, {"Name", kConfigText, name, sizeof name}, {nullptr, 0, nullptr, 0}};
    if (std::FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "r")) {
      ConfigRead(in, keys, &problems);
      std::fclose(in);
    }
  }
  std::vector<char> line(data, data + size);
  line.push_back(0);
  char* cursor = line.data();
  for (;;) {
    char* token = ConfigNextToken(&cursor);
    if (!token || !*token) break;
  }
  return 0;
}
