// The movie player: plays ".wve" movies (video frames of four kinds interleaved with sound)
// over the front end's display, with their sound on the movie's own output device.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "platform/window.h"

namespace dd {
class DrawObject;
class Surface;
class Palette;
struct PaletteEntry;
}  // namespace dd
namespace audio {
class Device;
class Buffer;
}  // namespace audio

struct MovieStream;

// Flags of a MovieRecord.
enum : uint32_t {
  kMovieOffsetX = 0x1,          // add the x offset to the frame's position
  kMovieOffsetY = 0x2,          // add the y offset
  kMovieCentreX = 0x4,          // centre the frame horizontally in the 320x240 frame area
  kMovieCentreY = 0x8,          // centre it vertically
  kMovieLineDouble = 0x10,      // each frame row drawn on two target rows
  kMovieInterlace = 0x20,       // each frame row drawn on every other target row
  kMoviePixelDouble = 0x40,     // every pixel written twice side by side
  kMovieDestWidth = 0x80,       // the destination width is given (stretching)
  kMovieDestHeight = 0x100,     // the destination height is given
  kMovieCallerBuffers = 0x800,  // the caller supplies two frame buffers: no surfaces, no blit
  kMoviePriority = 0x30000,     // both bits: set the playing thread's priority
  kMovieDrawCallback = 0x40000, // call the draw callback after each frame
  kMovieCallerFile = 0x80000,   // the caller supplies the open file
  kMovieBrightness = 0x100000,  // the brightness field is given (else 100)
  kMovieCallerSound = 0x400000, // the caller supplies the sound buffer
  kMovieCreateSound = 0x800000, // open (and later close) a sound device when the record has none
  kMovieCallerPalette = 0x4000000,  // the caller supplies the palette
};

// The flags MoviePlayFullScreen plays with: sound device made for the movie, draw callback,
// frame centred both ways.
constexpr uint32_t kMovieFullScreenFlags = 0x0084000C;

// State word of a playback.
enum : int32_t { kMovieOpened = 0, kMovieStarted = 1, kMovieRunning = 2, kMovieFinished = 5, kMovieClosed = 6 };

using MovieDrawCallback = int (*)();  // non-zero stops the movie

// One playback, as the caller describes it (value-initialise it: every field 0).
struct MovieRecord {
  uint32_t flags = 0;
  MovieStream* stream = nullptr;  // set while playing
  dd::DrawObject* draw = nullptr;
  dd::Surface* target = nullptr;
  dd::Palette* palette = nullptr;  // palette mode only
  dd::PaletteEntry* paletteBuffer = nullptr;
  dd::Surface* frames[2] = {};  // current and previous frame surfaces
  // The target's pixel format; colourBits 8 is palette mode.
  uint32_t redBits = 0, greenBits = 0, blueBits = 0;
  uint32_t redShift = 0, greenShift = 0, blueShift = 0;
  uint32_t maskUnion = 0, colourBits = 0;
  // With kMovieCallerBuffers: two buffers of MovieFrameBufferBytes each (the caller sets the
  // pixel format fields above; none means 16-bit 5-6-5).
  uint8_t* callerFrames[2] = {};
  audio::Device* sound = nullptr;
  audio::Buffer* callerBuffer = nullptr;  // kMovieCallerSound
  audio::Buffer* buffer = nullptr;        // the movie's own sound buffer
  int32_t frameHeight = 0, frameWidth = 0;
  int32_t xOffset = 0, yOffset = 0;
  int32_t destWidth = 0, destHeight = 0;
  int32_t brightness = 0;  // percent; 100 unless kMovieBrightness
  int32_t audioPresent = 0, audioClock = 0;
  uint32_t playTime = 0;  // milliseconds
  std::atomic<int32_t> framesShown{0};
  int32_t lag = 0;
  std::atomic<int32_t> state{0};
  WindowHandle window = nullptr;
  std::FILE* file = nullptr;  // kMovieCallerFile
  int32_t priority = 0;       // below 0: the playing thread runs below normal priority
  MovieDrawCallback drawCallback = nullptr;
};

// Bytes a caller frame buffer must hold for a frame of that size (sides rounded up to 16) in
// a format of `colourBits` (8, 16 or 32) under the record's flags.
size_t MovieFrameBufferBytes(int32_t width, int32_t height, uint32_t flags, uint32_t colourBits);

// Plays one movie over the front end's display (the target surface is 320x240); the game's
// sound is closed for the movie and opened again after it. Nothing happens while the
// configuration's movies-off word is set.
void MoviePlayFullScreen(const char* file, WindowHandle window, dd::Surface* target);
// Plays one movie on the calling thread; the outcome is in the record. Always 0.
int MoviePlay(const char* file, WindowHandle window, MovieRecord* record);
// The draw callback of MoviePlayFullScreen: 1 (stop) while Esc, Enter or Space is held;
// otherwise shows the 320x240 target stretched on the display and answers 0.
int MovieDrawFrame();
