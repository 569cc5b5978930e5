// Fuzz target: the WAVE, AIFF and AIFF-C readers of the audio library: format, loops, the start
// of the samples and the samples themselves.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qavlen_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IffContext ctx;
  if (!fuzzsupport::InputFile(data, size, &ctx, nullptr)) return 0;
  if (IFF_OpenFile(&ctx) != QAVLEN_OK) return 0;
  WaveFormat format{};
  uint32_t frames = 0, bytes = 0;
  if (IFF_Audio_GetSpecs(&ctx, &format, &frames, &bytes) == QAVLEN_OK) {
    uint16_t m0, m1;
    uint32_t a, b, c, d;
    IFF_Audio_GetLoops(&ctx, &m0, &a, &b, &m1, &c, &d);
    if (IFF_Audio_FindStart(&ctx) == QAVLEN_OK) {
      std::vector<uint8_t> samples(1024);
      uint32_t read = 0;
      // In pieces, as a stream pulls them, until the data ends.
      for (int i = 0; i < 256; ++i)
        if (IFF_Audio_LoadSamples(&ctx, &format, static_cast<uint32_t>(samples.size()), samples.data(), &read) !=
            QAVLEN_OK)
          break;
    }
  }
  IFF_CloseFile(&ctx);
  return 0;
}
