// Data kit writers for sounds: WAVE, AIFF and AIFF-C files (8- and 16-bit, mono and stereo,
// with and without loops) and the sound library file of named records that gathers them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datakit/lib/datakit.h"

namespace datakit {

enum class SoundKind { Wave, Aiff, Aifc };

struct SoundSpec {
  std::string name;  // file name in the sample world, also its record name (upper-cased)
  SoundKind kind = SoundKind::Wave;
  uint16_t channels = 1;
  uint16_t bits = 16;
  uint32_t rate = 22050;
  uint32_t frames = 0;
  bool loop = false;  // a sustain loop (AIFF, AIFF-C: INST and MARK; WAVE: a sampler chunk)
  uint32_t loopStart = 0, loopEnd = 0;
  uint32_t compression = 0;  // AIFF-C: "ADP4" or "CDXA" as four bytes (first byte lowest)
  std::vector<int16_t> signal;  // the samples when given (frames x channels); else a test tone
};

// The sound's samples as signed 16-bit values, channels interleaved (8-bit files hold the top
// byte of each).
std::vector<int16_t> SoundSignal(const SoundSpec& sound);
// The sound file's bytes.
std::vector<uint8_t> SoundFile(const SoundSpec& sound);
// The sample data as a reader delivers it in the machine's conventions (unsigned 8-bit,
// signed 16-bit little-endian; compressed data as it stands).
std::vector<uint8_t> SoundPcm(const SoundSpec& sound);
// An 80-bit extended number, big-endian, holding a whole number.
std::vector<uint8_t> Extended80(uint32_t value);

// The sounds of the sample world.
const std::vector<SoundSpec>& SampleSounds();

// A library file of named records: members (record name, bytes) in order.
std::vector<uint8_t> SoundLibrary(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& members);
// True when the file is a library of named records (a RIFF form of type "QVLB"); sound
// libraries share the extension .tzk with resource archives.
bool IsSoundLibraryFile(const fs::path& path);
// Where the sample world keeps its sounds and their library.
fs::path SoundFolder(const Layout& layout);
// DATA/demo.tzk, the loose file the game mounts and names its sounds by.
fs::path SoundLibraryPath(const Layout& layout);

}  // namespace datakit
