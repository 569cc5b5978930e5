// The sounds that voices and the wavesample servers play: the header of a loaded wave's buffer
// and the opening of a sound held in a file or in a record of a library file. Private to the
// library.
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

// A loaded wave's buffer: this header, then the samples.
constexpr uint32_t kWaveNameAt = 0, kWaveFramesAt = 256, kWaveBytesAt = 260, kWaveLoopsAt = 264,
                   kWaveFormatAt = 296, kWaveSamplesAt = 444;

struct DoSoundHeader {
  NamePair name;
  uint32_t frames;
  uint32_t dataBytes;
  uint32_t loops[6];  // sustain mode, start, end, then release mode, start, end (frames)
  WaveFormat format;
};

void DoPutWaveHeader(uint8_t* buffer, const DoSoundHeader& header);
// Reads the header of a wave buffer of `size` bytes; false when the buffer cannot hold the
// header or the samples that it counts (a buffer of that name made by another hand).
bool DoGetWaveHeader(const uint8_t* buffer, uint32_t size, DoSoundHeader* header);

// Opens the sound named by the pair (the file, or the record of a library file set up as a
// form of its own, 900 when the file is not a library); the context is open on success.
uint32_t DoOpenSound(const NamePair* name, IffContext* ctx);
// Format, size and loops of the open sound; the context is left at its first sample byte.
uint32_t DoReadSoundSpecs(IffContext* ctx, DoSoundHeader* header);
