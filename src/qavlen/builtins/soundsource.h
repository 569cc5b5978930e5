// The sound that a wavesample server plays: loaded in a wave buffer, or streamed from its file
// or library record through a read buffer. Private to the library.
#pragma once

#include <cstdint>

#include "qavlen/digout/dosound.h"
#include "qavlen/qavlen.h"

namespace qavlen {

struct LnkSoundSource {
  uint32_t inMemory;
  uint32_t waveHandle;  // in memory: the sound's wave buffer
  uint32_t fileOpen;    // streamed: ctx holds the open sound
  IffContext ctx;
  uint32_t dataStart;  // file offset of the first sample byte
  DoSoundHeader sound;
  uint32_t readBufferHandle, readBufferBytes, bytesInReadBuffer, readOffset;
  uint32_t position;  // byte offset into the sample data: played (in memory) or read (streamed)
};

// Opens the named sound for streaming; the source keeps the file open.
QAVLEN_Result LnkSourceOpenFile(LnkSoundSource* s, const NamePair* name);
// Takes the header of a loaded wave from its buffer (locked shared for the read).
QAVLEN_Result LnkSourceTakeWave(LnkSoundSource* s, uint32_t handle);
void LnkSourceCloseFile(LnkSoundSource* s);
// The read buffer of a streamed sound (preference 306 bytes of the fixed heap).
QAVLEN_Result LnkSourceAllocReadBuffer(LnkSoundSource* s);
void LnkSourceFreeReadBuffer(LnkSoundSource* s);
// Back to the first sample, with nothing read ahead.
void LnkSourceRewind(LnkSoundSource* s, uint32_t position = 0);
// True when a streamed sound has nothing left before `end`.
inline bool LnkSourceAtEnd(const LnkSoundSource& s, uint32_t end) {
  return s.readOffset >= s.bytesInReadBuffer && s.position >= end;
}
// Copies up to `want` bytes of a streamed sound (read up to `end`) through the locked read
// buffer; stops early only at `end`. A read error is returned with what was copied so far.
QAVLEN_Result LnkSourceRead(LnkSoundSource* s, uint8_t* readBuffer, uint32_t end, uint8_t* out, uint32_t want,
                            uint32_t* copied);

// A wave buffer locked shared for a scope, with its samples and their count.
struct LnkWaveLock {
  uint32_t handle = 0;
  const uint8_t* samples = nullptr;
  uint32_t bytes = 0;
  DoSoundHeader header{};
  QAVLEN_Result Lock(uint32_t handle);
  ~LnkWaveLock();
};

}  // namespace qavlen
