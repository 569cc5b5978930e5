// Fuzz target: the key file reader over arbitrary bytes, and the writer over what it read.
#include <cstdint>
#include <string>

#include "app/config.h"
#include "app/mem.h"
#include "platform/heap.h"
#include "views/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader's line buffers come from the "FILM" pool.
  static const bool ready = (MemInit(), PoolFILM = PoolCreate(PoolFlagSerialize), true);
  (void)ready;
  ConfigSetDefaults();
  KeyBindingsDefaults();
  KeyBindingsReadText(reinterpret_cast<const char*>(data), size);
  // Written and read again, the bindings settle at once: a second round gives the same text.
  std::string first = KeyBindingsText();
  KeyBindingsDefaults();
  KeyBindingsReadText(first.data(), first.size());
  std::string second = KeyBindingsText();
  KeyBindingsDefaults();
  KeyBindingsReadText(second.data(), second.size());
  if (KeyBindingsText() != second) __builtin_trap();
  return 0;
}
