// The header of loaded waves and the opening of sounds, shared by the wave loader and the
// wavesample servers.
#include "qavlen/digout/dosound.h"

#include <cstring>

#include "platform/bytes.h"

namespace {

// Moves sound headers between DoSoundHeader and the bytes at the front of a wave buffer, and fills
// them from sound files. DoOpenSound must succeed before DoReadSoundSpecs, which works on the
// context it leaves open. DoPutWaveHeader and DoGetWaveHeader share the kWave offsets, with the
// samples following at kWaveSamplesAt.
void PutFormat(uint8_t* p, const WaveFormat& f) {
  PutLeU16(p, f.formatTag);
  PutLeU16(p + 2, f.channels);
  PutLeU32(p + 4, f.samplesPerSec);
  PutLeU32(p + 8, f.avgBytesPerSec);
  PutLeU16(p + 12, f.blockAlign);
  PutLeU16(p + 14, f.bitsPerSample);
  PutLeU16(p + 16, f.extraSize);
}

WaveFormat GetFormat(const uint8_t* p) {
  return WaveFormat{LeU16(p), LeU16(p + 2), LeU32(p + 4), LeU32(p + 8), LeU16(p + 12), LeU16(p + 14), LeU16(p + 16)};
}

void Upper(char* s) {
  for (; *s; ++s)
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
}

}  // namespace

void DoPutWaveHeader(uint8_t* p, const DoSoundHeader& h) {
  std::memset(p, 0, kWaveSamplesAt);
  std::memcpy(p + kWaveNameAt, &h.name, sizeof(NamePair));
  // Both names must end before Upper runs, as it stops only at a zero byte. The file name is
  // raised to capitals; the record name keeps its case.
  p[kWaveNameAt + 127] = p[kWaveNameAt + 255] = 0;
  Upper(reinterpret_cast<char*>(p + kWaveNameAt));
  PutLeU32(p + kWaveFramesAt, h.frames);
  PutLeU32(p + kWaveBytesAt, h.dataBytes);
  for (int i = 0; i < 6; ++i) PutLeU32(p + kWaveLoopsAt + 4 * i, h.loops[i]);
  PutFormat(p + kWaveFormatAt, h.format);
}

bool DoGetWaveHeader(const uint8_t* p, uint32_t size, DoSoundHeader* h) {
  // The first test keeps size - kWaveSamplesAt from wrapping below zero for the second, which
  // checks that all the samples fit in the buffer.
  if (size < kWaveSamplesAt || LeU32(p + kWaveBytesAt) > size - kWaveSamplesAt) return false;
  std::memcpy(&h->name, p + kWaveNameAt, sizeof(NamePair));
  h->name.file[127] = h->name.record[127] = 0;
  h->frames = LeU32(p + kWaveFramesAt);
  h->dataBytes = LeU32(p + kWaveBytesAt);
  for (int i = 0; i < 6; ++i) h->loops[i] = LeU32(p + kWaveLoopsAt + 4 * i);
  h->format = GetFormat(p + kWaveFormatAt);
  return true;
}

// On success the file stays open and the caller must close it; on an error nothing is left open.
uint32_t DoOpenSound(const NamePair* name, IffContext* ctx) {
  if (strnlen(name->file, sizeof name->file) > 127) return 108;
  std::memset(ctx, 0, sizeof *ctx);
  std::memcpy(ctx->name, name->file, 127);
  ctx->name[127] = 0;
  Upper(ctx->name);
  if (uint32_t rc = IFF_OpenFile(ctx)) return rc;
  if (name->record[0] != 0) {
    uint32_t rc = ctx->fileType != IFF_TYPE_LIBRARY ? QAVLEN_ERR_LIB_NOT_LIBRARY : 0;
    char record[128];
    std::memcpy(record, name->record, 127);
    record[127] = 0;
    if (rc == 0) rc = QAVLEN_FindLIBRec(ctx, record);
    if (rc == 0) {
      // The record that was found becomes the form, so the later IFF calls read it as they would a
      // file of its own.
      ctx->formStart = ctx->chunkStart;
      ctx->formSize = ctx->chunkSize;
      rc = IFF_SetupForm(ctx);
    }
    if (rc != 0) {
      IFF_CloseFile(ctx);
      return rc;
    }
  }
  return 0;
}

uint32_t DoReadSoundSpecs(IffContext* ctx, DoSoundHeader* h) {
  // The modes are read as 16-bit values and widened into slots 0 and 3 of loops, each ahead of its
  // own pair of loop values.
  uint16_t sustainMode = 0, releaseMode = 0;
  if (uint32_t rc = IFF_Audio_GetSpecs(ctx, &h->format, &h->frames, &h->dataBytes)) return rc;
  if (uint32_t rc = IFF_Audio_GetLoops(ctx, &sustainMode, &h->loops[1], &h->loops[2], &releaseMode, &h->loops[4],
                                       &h->loops[5]))
    return rc;
  h->loops[0] = sustainMode;
  h->loops[3] = releaseMode;
  return IFF_Audio_FindStart(ctx);
}
