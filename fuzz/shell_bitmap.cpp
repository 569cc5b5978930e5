// Fuzz target: the shell's BMP loader (24-bit pictures with padded rows), on the headless
// display. A header whose sizes the data does not hold, or another depth, makes no surface.
#include <cstddef>
#include <cstdint>

#include "datakit/lib/guidata.h"
#include "frontend/shell.h"
#include "platform/ddraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool open = datakit::GuiDisplayOpen();
  if (!open) return 0;
  uint16_t w = 0, h = 0;
  if (dd::Surface* s = ShellBitmapFromBytes(data, size, &w, &h)) s->Release();
  return 0;
}
