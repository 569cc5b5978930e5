// Data kit: encoders of the movie's video frame kinds and sound compressions, and the ".wve"
// container writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace datakit {

// An RGB picture, top row first, 3 bytes a pixel.
struct RgbPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
};

// ---- Palette codec ----

// LZ code of the palette codec (with the 3-byte field when `withField`).
std::vector<uint8_t> LzCompress(const std::vector<uint8_t>& data, bool withField = false);
// Kind 1: palette (RGB triples, at most 256) and index picture.
std::vector<uint8_t> EncodeKeyFrame(int width, int height, const std::vector<uint8_t>& paletteRgb,
                                    const std::vector<uint8_t>& indices);
// Kind 2: the picture as 4x4 blocks against the previous index picture: unchanged or moved
// blocks by vector, blocks of at most four colours, other blocks whole.
std::vector<uint8_t> EncodeBlockFrame(int width, int height, const std::vector<uint8_t>& previous,
                                      const std::vector<uint8_t>& current);

// ---- Transform codec ----

std::vector<uint8_t> EncodeIntraFrame(const RgbPicture& picture, int quality);
// Kind 4: macroblocks equal to the previous picture (when given) at a vector within -8..7 are
// copied; `exact` sets the exact-colour flag.
std::vector<uint8_t> EncodeMotionFrame(const RgbPicture& picture, const RgbPicture* previous, int quality,
                                       bool exact);

// ---- Sound ----

// Interleaved 16-bit samples (one or two channels) to a sound chunk payload.
std::vector<uint8_t> EncodePcmChunk(const std::vector<int16_t>& samples, int channels);
// Block ADPCM: the chunk header carries each channel's state at the chunk's start.
struct AdpcmEncoder {
  int32_t s1[2] = {}, s2[2] = {};
};
std::vector<uint8_t> EncodeAdpcmChunk(const std::vector<int16_t>& samples, int channels, AdpcmEncoder& state);
// Nibble ADPCM: stereo; the two channel states carry over from chunk to chunk.
struct ImaEncoder {
  int32_t sample[2] = {}, index[2] = {};
};
std::vector<uint8_t> EncodeImaChunk(const std::vector<int16_t>& stereo, ImaEncoder& state);

// ---- Container ----

std::vector<uint8_t> Chunk(const char tag[4], const std::vector<uint8_t>& payload);
// Sound header payload: {4 bytes, 0xFD, codes 0x81 bits, 0x82 channels, 0x83 compression,
// 0x84 rate, 0x8A}.
std::vector<uint8_t> SoundHeader(int bits, int channels, int compression, int rate);

// A sample movie of one video kind (0: none, sound only) and one sound compression
// (-1: silent; 0, 7 or 10).
struct MovieSpec {
  int kind = 4;
  int width = 160, height = 120;
  int frames = 12;
  int compression = 10;  // -1: no sound
  int channels = 2;
  int rate = 22050;
  int fps = 15;
  int quality = 80;
};
std::vector<uint8_t> MakeSampleMovie(const MovieSpec& spec);
// The picture of frame `n` of a sample movie: a gradient with a square that moves two
// pixels right and down a frame.
RgbPicture SamplePicture(int width, int height, int n);
// The sound of a sample movie: a tone, `count` frames from sample `first`.
std::vector<int16_t> SampleSound(int channels, int first, int count);

// ---- Reading back ----

// Plays a movie file headless through the game's reader and decoders: every video frame is
// decoded into a 32-bit picture (0x00RRGGBB) and handed to `frame` (index, kind, decoded,
// picture); every sound chunk is taken from the queue. False with the reason when the file
// cannot be opened; `report` describes what was read.
struct MovieReadout {
  int frames = 0, badFrames = 0, soundChunks = 0;
  uint64_t soundBytes = 0;
  int width = 0, height = 0;
  int kinds[5] = {};
  int channels = 0, rate = 0, compression = -1;
  bool audioClock = false;
};
bool ReadMovie(const std::string& path, MovieReadout& out, std::string& error,
               const std::function<void(int index, int kind, bool decoded, const RgbPicture& picture)>& frame = {});
// `datakit movie FILE OUT_DIR [N...]`: writes frames N (all without a list) as BMP files.
int MovieFramesToBmp(const std::string& path, const std::string& outDir, const std::vector<int>& frames);

}  // namespace datakit
