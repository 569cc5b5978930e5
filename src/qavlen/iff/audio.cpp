// WAVE, AIFF and AIFF-C sounds read through an open IFF context: format, loops, the start of
// the samples and the samples in the machine's conventions.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "qavlen/iff/iff.h"

using namespace qavlen;

namespace {

constexpr uint32_t kFmt = QAVLEN_FOURCC('f', 'm', 't', ' ');
constexpr uint32_t kData = QAVLEN_FOURCC('d', 'a', 't', 'a');
constexpr uint32_t kComm = QAVLEN_FOURCC('C', 'O', 'M', 'M');
constexpr uint32_t kSsnd = QAVLEN_FOURCC('S', 'S', 'N', 'D');
constexpr uint32_t kInst = QAVLEN_FOURCC('I', 'N', 'S', 'T');
constexpr uint32_t kMark = QAVLEN_FOURCC('M', 'A', 'R', 'K');

// The mixer plays mono and stereo sounds. Any other channel count is refused as a sound this
// library does not support: it was not checked, and a file claiming 34,305 channels got a
// block size narrowed to 16 bits and failed later as a misleading read error.
bool MixableChannels(uint32_t channels) { return channels == 1 || channels == 2; }

bool IsAiff(const IffContext* ctx) { return ctx->fileType == IFF_TYPE_AIFF || ctx->fileType == IFF_TYPE_AIFC; }

QAVLEN_Result Read16(IffContext* ctx, uint16_t* v) { return IFF_Read16(ctx, 1, v); }
QAVLEN_Result Read32(IffContext* ctx, uint32_t* v) { return IFF_Read32(ctx, 1, v); }

// A sample rate as a whole number of Hz, held to what a u32 holds (the file may hold anything).
uint32_t WholeRate(double rate) {
  if (!(rate >= 0.0)) return 0;
  if (rate >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(rate);
}

QAVLEN_Result WaveSpecs(IffContext* ctx, WaveFormat* f, uint32_t* frames, uint32_t* bytes) {
  if (QAVLEN_Result r = IFF_FindChunk(ctx, kFmt)) return r;
  WaveFormat w{};
  if (QAVLEN_Result r = Read16(ctx, &w.formatTag)) return r;
  if (QAVLEN_Result r = Read16(ctx, &w.channels)) return r;
  if (QAVLEN_Result r = Read32(ctx, &w.samplesPerSec)) return r;
  if (QAVLEN_Result r = Read32(ctx, &w.avgBytesPerSec)) return r;
  if (QAVLEN_Result r = Read16(ctx, &w.blockAlign)) return r;
  if (w.formatTag == QAVLEN_WAVE_PCM)
    if (QAVLEN_Result r = Read16(ctx, &w.bitsPerSample)) return r;
  if (!MixableChannels(w.channels)) return QAVLEN_ERR_DO_NOT_AUDIO;
  // Held to a usable frame size: the readers and players divide by it.
  uint32_t frameBytes = uint32_t(w.channels) * w.bitsPerSample / 8;
  if (w.blockAlign == 0 || (w.formatTag == QAVLEN_WAVE_PCM && frameBytes == 0)) return QAVLEN_ERR_DO_NOT_AUDIO;
  if (QAVLEN_Result r = IFF_FindChunk(ctx, kData)) return r;
  *f = w;
  *bytes = ctx->chunkSize;
  *frames = w.formatTag == QAVLEN_WAVE_PCM ? ctx->chunkSize / frameBytes : 0;
  return QAVLEN_OK;
}

QAVLEN_Result AiffSpecs(IffContext* ctx, WaveFormat* f, uint32_t* frames, uint32_t* bytes) {
  if (QAVLEN_Result r = IFF_FindChunk(ctx, kComm)) return r;
  uint16_t channels = 0, bits = 0;
  uint32_t count = 0, compression = 0;
  double rate = 0;
  if (QAVLEN_Result r = Read16(ctx, &channels)) return r;
  if (QAVLEN_Result r = Read32(ctx, &count)) return r;
  if (QAVLEN_Result r = Read16(ctx, &bits)) return r;
  if (QAVLEN_Result r = IFF_ReadLongDouble(ctx, 1, &rate)) return r;
  if (ctx->fileType == IFF_TYPE_AIFC)
    if (QAVLEN_Result r = IFF_ReadFourCC(ctx, &compression)) return r;
  WaveFormat w{};
  w.channels = channels;
  w.bitsPerSample = bits;
  w.samplesPerSec = WholeRate(rate);
  w.formatTag = QAVLEN_WAVE_PCM;
  // Sizes are computed wide and refused when they do not fit the record's fields, never
  // narrowed.
  uint64_t perSecond = uint64_t(channels) * bits * w.samplesPerSec / 8;
  uint64_t align = uint64_t(channels) * bits / 8;
  if (ctx->fileType == IFF_TYPE_AIFC) {
    if (compression == QAVLEN_FOURCC('A', 'D', 'P', '4')) {
      w.formatTag = QAVLEN_WAVE_ADP4;
      perSecond = uint64_t(channels) * w.samplesPerSec / 2;
      align = uint64_t(channels) * 2;
    } else if (compression == QAVLEN_FOURCC('C', 'D', 'X', 'A')) {
      w.formatTag = QAVLEN_WAVE_CDXA;
      perSecond = uint64_t(channels) * w.samplesPerSec / 28 * 16;
      align = uint64_t(channels) * 16;
    } else {
      return QAVLEN_ERR_IFF_COMPRESSION;
    }
  }
  if (!MixableChannels(channels) || perSecond > 0xFFFFFFFFu || align > 0xFFFFu) return QAVLEN_ERR_DO_NOT_AUDIO;
  w.avgBytesPerSec = static_cast<uint32_t>(perSecond);
  w.blockAlign = static_cast<uint16_t>(align);
  // Held to a usable frame size: the readers and players divide by it.
  if (w.blockAlign == 0) return QAVLEN_ERR_DO_NOT_AUDIO;
  if (QAVLEN_Result r = IFF_FindChunk(ctx, kSsnd)) return r;
  *f = w;
  *frames = count;
  // Held to 0 for a sound chunk too short for its own header.
  *bytes = ctx->chunkSize >= 8 ? ctx->chunkSize - 8 : 0;
  return QAVLEN_OK;
}

}  // namespace

extern "C" {

QAVLEN_Result IFF_Audio_GetSpecs(IffContext* ctx, WaveFormat* format, uint32_t* frames, uint32_t* bytes) {
  if (!ctx || !format || !frames || !bytes) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (ctx->fileType == IFF_TYPE_WAVE) return WaveSpecs(ctx, format, frames, bytes);
  if (IsAiff(ctx)) return AiffSpecs(ctx, format, frames, bytes);
  return QAVLEN_ERR_IFF_FILE_TYPE;
}

QAVLEN_Result IFF_Audio_GetLoops(IffContext* ctx, uint16_t* sustainMode, uint32_t* sustainStart,
                                 uint32_t* sustainEnd, uint16_t* releaseMode, uint32_t* releaseStart,
                                 uint32_t* releaseEnd) {
  if (!ctx || !sustainMode || !sustainStart || !sustainEnd || !releaseMode || !releaseStart || !releaseEnd)
    return QAVLEN_ERR_INVALID_ARGUMENT;
  *sustainMode = *releaseMode = 0;
  *sustainStart = *sustainEnd = *releaseStart = *releaseEnd = 0;
  if (ctx->fileType == IFF_TYPE_WAVE) return QAVLEN_OK;
  if (!IsAiff(ctx)) return QAVLEN_ERR_IFF_CHUNK_NOT_FOUND;
  if (IFF_FindChunk(ctx, kInst) != QAVLEN_OK) return QAVLEN_OK;
  ctx->position += 8;  // notes, velocities and gain
  uint16_t loop[6];  // sustain mode, begin, end; release mode, begin, end
  if (QAVLEN_Result r = IFF_Read16(ctx, 6, loop)) return r;
  if (loop[0] == 0 && loop[3] == 0) return QAVLEN_OK;
  if (QAVLEN_Result r = IFF_FindChunk(ctx, kMark)) return r;
  uint16_t count = 0;
  if (QAVLEN_Result r = Read16(ctx, &count)) return r;
  uint32_t pos[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t id = 0;
    uint32_t at = 0;
    char name[256];
    if (QAVLEN_Result r = Read16(ctx, &id)) return r;
    if (QAVLEN_Result r = Read32(ctx, &at)) return r;
    if (QAVLEN_Result r = IFF_ReadPString(ctx, name)) return r;
    for (int l = 0; l < 2; ++l) {
      if (loop[3 * l] == 0) continue;
      if (id == loop[3 * l + 1])
        pos[2 * l] = at;
      else if (id == loop[3 * l + 2])
        pos[2 * l + 1] = at;
    }
  }
  uint16_t* modes[2] = {sustainMode, releaseMode};
  uint32_t* starts[2] = {sustainStart, releaseStart};
  uint32_t* ends[2] = {sustainEnd, releaseEnd};
  for (int l = 0; l < 2; ++l) {
    if (loop[3 * l] == 0 || pos[2 * l] == 0xFFFFFFFFu || pos[2 * l + 1] == 0xFFFFFFFFu) continue;
    *modes[l] = loop[3 * l];
    *starts[l] = pos[2 * l];
    *ends[l] = pos[2 * l + 1];
  }
  return QAVLEN_OK;
}

QAVLEN_Result IFF_Audio_FindStart(IffContext* ctx) {
  if (!ctx) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (ctx->fileType == IFF_TYPE_WAVE) return IFF_FindChunk(ctx, kData);
  if (!IsAiff(ctx)) return QAVLEN_ERR_IFF_CHUNK_NOT_FOUND;
  if (QAVLEN_Result r = IFF_FindChunk(ctx, kSsnd)) return r;
  ctx->position += 8;  // offset and block size
  return QAVLEN_OK;
}

QAVLEN_Result IFF_Audio_LoadSamples(IffContext* ctx, const WaveFormat* format, uint32_t bytes, void* dest,
                                    uint32_t* read) {
  if (!ctx || !format || !read || (!dest && bytes)) return QAVLEN_ERR_INVALID_ARGUMENT;
  *read = 0;
  if (ctx->fileType != IFF_TYPE_WAVE && !IsAiff(ctx)) return QAVLEN_ERR_DO_NOT_AUDIO;
  // Held to a format with a frame size: a block alignment of 0 cannot be read.
  if (format->blockAlign == 0) return QAVLEN_ERR_INVALID_ARGUMENT;
  uint64_t end = uint64_t(ctx->chunkStart) + 8 + ctx->chunkSize;
  if (ctx->position >= end) return QAVLEN_ERR_IFF_END_OF_CHUNK;
  uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(bytes, end - ctx->position));
  uint32_t whole = n - n % format->blockAlign;
  bool pcm = ctx->fileType == IFF_TYPE_AIFF || format->formatTag == QAVLEN_WAVE_PCM;
  if (pcm && format->bitsPerSample != 8 && format->bitsPerSample != 16) return QAVLEN_ERR_DO_BITS;
  if (!pcm && format->formatTag != QAVLEN_WAVE_ADP4 && format->formatTag != QAVLEN_WAVE_CDXA)
    return QAVLEN_ERR_DO_COMPRESSION;
  QAVLEN_Result r;
  if (pcm && format->bitsPerSample == 16) {
    whole -= whole % 2;
    r = IFF_Read16(ctx, whole / 2, static_cast<uint16_t*>(dest));
  } else {
    r = IFF_Read8(ctx, whole, dest);
  }
  if (r) return r;
  if (ctx->fileType == IFF_TYPE_AIFF && format->bitsPerSample == 8) {
    auto* p = static_cast<uint8_t*>(dest);
    for (uint32_t i = 0; i < whole; ++i) p[i] ^= 0x80;  // signed to unsigned
  }
  *read = whole;
  return n < bytes ? QAVLEN_ERR_IFF_END_OF_CHUNK : QAVLEN_OK;
}

}  // extern "C"
