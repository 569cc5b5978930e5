// The WAV-file sink: a PCM WAV file in the primary format whose sizes are completed when the
// device closes or its format changes.
#include <cstdio>
#include <cstring>

#include "platform/audio_internal.h"
#include "platform/bytes.h"

namespace audio {
namespace {

constexpr size_t kHeaderBytes = 44;

void Header(uint8_t* h, const Format& f, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  PutLeU32(h + 4, 36 + dataBytes + (dataBytes & 1));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLeU32(h + 16, 16);
  PutLeU16(h + 20, f.tag);
  PutLeU16(h + 22, f.channels);
  PutLeU32(h + 24, f.rate);
  PutLeU32(h + 28, f.bytesPerSecond);
  PutLeU16(h + 32, f.blockAlign);
  PutLeU16(h + 34, f.bits);
  std::memcpy(h + 36, "data", 4);
  PutLeU32(h + 40, dataBytes);
}

}  // namespace

bool WavBegin(Device* d) {
  d->wav = std::fopen(d->desc.wavPath.c_str(), "wb");
  if (!d->wav) return false;
  d->wavFormat = d->primary;
  d->wavDataBytes = 0;
  uint8_t h[kHeaderBytes];
  Header(h, d->wavFormat, 0);
  return std::fwrite(h, 1, sizeof h, d->wav) == sizeof h;
}

void WavAppend(Device* d, const uint8_t* data, size_t bytes) {
  if (!d->wav) return;
  // A RIFF file holds at most 4 GB; past that the recording stops.
  if (d->wavDataBytes + bytes > 0xFFFFFFFFull - kHeaderBytes) return;
  d->wavDataBytes += std::fwrite(data, 1, bytes, d->wav);
}

void WavFinish(Device* d) {
  if (!d->wav) return;
  uint32_t size = static_cast<uint32_t>(d->wavDataBytes);
  if (size & 1) std::fputc(0, d->wav);  // chunks are padded to an even length
  uint8_t h[kHeaderBytes];
  Header(h, d->wavFormat, size);
  std::fseek(d->wav, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, d->wav);
  std::fclose(d->wav);
  d->wav = nullptr;
}

}  // namespace audio
