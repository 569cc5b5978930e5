// Fuzz target: the IFF layer of the audio library: form identification, chunk searches, the
// walk from chunk to chunk and the field readers.
#include <cstddef>
#include <cstdint>

#include "qavlen_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IffContext ctx;
  if (!fuzzsupport::InputFile(data, size, &ctx, nullptr)) return 0;
  if (IFF_OpenFile(&ctx) != QAVLEN_OK) return 0;
  const uint32_t ids[] = {QAVLEN_FOURCC('f', 'm', 't', ' '), QAVLEN_FOURCC('C', 'O', 'M', 'M'),
                          QAVLEN_FOURCC('Q', 'V', 'L', 'D'), QAVLEN_FOURCC('M', 'A', 'R', 'K')};
  for (uint32_t id : ids) {
    if (IFF_FindChunk(&ctx, id) != QAVLEN_OK) continue;
    char text[256];
    double number;
    uint32_t words[4];
    uint16_t halves[4];
    IFF_ReadPString(&ctx, text);
    IFF_ReadLongDouble(&ctx, 1, &number);
    IFF_Read32(&ctx, 4, words);
    IFF_Read16(&ctx, 4, halves);
  }
  if (IFF_FindChunk(&ctx, ids[0]) == QAVLEN_OK || IFF_FindChunk(&ctx, ids[1]) == QAVLEN_OK)
    for (int i = 0; i < 64 && IFF_NextChunk(&ctx) == QAVLEN_OK; ++i) {
      uint8_t head[16];
      IFF_Read8(&ctx, ctx.chunkSize < sizeof head ? ctx.chunkSize : sizeof head, head);
    }
  IFF_CloseFile(&ctx);
  return 0;
}
