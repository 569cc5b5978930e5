// The sound of a wavesample server: in a wave buffer, or streamed through a read buffer.
#include "qavlen/builtins/soundsource.h"

#include <algorithm>
#include <cstring>

#include "qavlen/frame/frame.h"

namespace qavlen {

// Keeps a server's sound and its place in it, for a wave buffer or for a file read piece by piece.
// Opening a file reads the header and notes where the samples begin; positions are byte offsets
// from there. LnkSourceRead refills the read buffer as it empties and copies from it, and a rewind
// discards what it holds. The caller allocates the read buffer, and locks it before reading.
// LnkWaveLock holds a shared lock on a wave buffer for as long as its handle is set.
QAVLEN_Result LnkSourceOpenFile(LnkSoundSource* s, const NamePair* name) {
  if (QAVLEN_Result rc = DoOpenSound(name, &s->ctx)) return rc;
  s->sound = DoSoundHeader{};
  s->sound.name = *name;
  if (QAVLEN_Result rc = DoReadSoundSpecs(&s->ctx, &s->sound)) {
    // Closed here because fileOpen is not yet set, so LnkSourceCloseFile would pass it by.
    IFF_CloseFile(&s->ctx);
    return rc;
  }
  s->dataStart = s->ctx.position;
  s->fileOpen = 1;
  LnkSourceRewind(s);
  return QAVLEN_OK;
}

QAVLEN_Result LnkSourceTakeWave(LnkSoundSource* s, uint32_t handle) {
  // The lock ends on return; only the header copy and the handle are kept, so reading the samples
  // needs a lock of its own.
  LnkWaveLock wave;
  if (QAVLEN_Result rc = wave.Lock(handle)) return rc;
  s->sound = wave.header;
  s->waveHandle = handle;
  LnkSourceRewind(s);
  return QAVLEN_OK;
}

void LnkSourceCloseFile(LnkSoundSource* s) {
  if (s->fileOpen) IFF_CloseFile(&s->ctx);
  s->fileOpen = 0;
}

QAVLEN_Result LnkSourceAllocReadBuffer(LnkSoundSource* s) {
  // At least one byte, since a refill of 0 bytes could never move the stream on.
  s->readBufferBytes = std::max<uint32_t>(Pref(306), 1);
  if (QAVLEN_Result rc =
          QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_FIXED, s->readBufferBytes, nullptr, &s->readBufferHandle)) {
    s->readBufferHandle = 0;
    return rc;
  }
  return QAVLEN_OK;
}

void LnkSourceFreeReadBuffer(LnkSoundSource* s) {
  if (s->readBufferHandle) QAVLEN_FreeMEMBuffer(nullptr, s->readBufferHandle);
  s->readBufferHandle = 0;
}

// Emptying the read buffer makes the next read fetch from the new position; otherwise bytes from
// the old place would be played first.
void LnkSourceRewind(LnkSoundSource* s, uint32_t position) {
  s->position = position;
  s->bytesInReadBuffer = s->readOffset = 0;
}

QAVLEN_Result LnkSourceRead(LnkSoundSource* s, uint8_t* readBuffer, uint32_t end, uint8_t* out, uint32_t want,
                            uint32_t* copied) {
  *copied = 0;
  while (*copied < want) {
    if (s->readOffset >= s->bytesInReadBuffer) {
      // Running out is not an error: the caller sees fewer bytes in `copied` and decides whether
      // to loop.
      if (s->position >= end) return QAVLEN_OK;
      // Never reads past `end`: with a 400-byte buffer and an end of 1000, the refills ask for
      // 400, 400 and 200.
      const uint32_t count = std::min(s->readBufferBytes, end - s->position);
      s->ctx.position = s->dataStart + s->position;
      uint32_t got = 0;
      QAVLEN_Result rc = IFF_Audio_LoadSamples(&s->ctx, &s->sound.format, count, readBuffer, &got);
      // A chunk that ends early still counts as long as it gave some bytes.
      if (rc == QAVLEN_ERR_IFF_END_OF_CHUNK && got > 0) rc = QAVLEN_OK;
      // Held to a refill that delivers: data that ends before its count was asked for again
      // and again without end.
      if (rc == QAVLEN_OK && got == 0) rc = QAVLEN_ERR_FILE_READ;
      if (rc) return rc;
      s->bytesInReadBuffer = std::min(got, s->readBufferBytes);
      s->readOffset = 0;
      s->position += count;
    }
    const uint32_t n = std::min(want - *copied, s->bytesInReadBuffer - s->readOffset);
    std::memcpy(out + *copied, readBuffer + s->readOffset, n);
    s->readOffset += n;
    *copied += n;
  }
  return QAVLEN_OK;
}

QAVLEN_Result LnkWaveLock::Lock(uint32_t h) {
  void* at = nullptr;
  uint32_t size = 0;
  // The size is fetched first because the header check needs it to judge the sample count.
  if (QAVLEN_Result rc = QAVLEN_GetMEMBufSize(nullptr, h, &size)) return rc;
  if (QAVLEN_Result rc = QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED, &at)) return rc;
  handle = h;
  // Held to the buffer's own size: a buffer of that name made by another hand need not hold
  // the samples that its header counts.
  if (!DoGetWaveHeader(static_cast<const uint8_t*>(at), size, &header)) {
    QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_SHARED);
    handle = 0;
    return QAVLEN_ERR_DO_NOT_AUDIO;
  }
  samples = static_cast<const uint8_t*>(at) + kWaveSamplesAt;
  bytes = header.dataBytes;
  return QAVLEN_OK;
}

LnkWaveLock::~LnkWaveLock() {
  // Clearing `handle` beforehand keeps the buffer locked and passes the duty to unlock it to
  // whoever cleared it.
  if (handle) QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED);
}

}  // namespace qavlen
