// The movie stream: the ".wve" chunk reader with its two rings and two queues, and the
// per-movie state of the sound stream and the frame stage. Private to the movie player
// (and its tests and tools).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "movie/codec.h"
#include "movie/movie.h"
#include "movie/sound_codec.h"
#include "platform/heap.h"
#include "platform/window.h"

constexpr int kMovieQueueSize = 24;
constexpr int32_t kMovieQueueLimit = 22;  // the read-ahead stops at this many queued chunks
constexpr uint32_t kMovieVideoRingBytes = 700000;
constexpr uint32_t kMovieAudioRingBytes = 300000;
constexpr uint32_t kMovieChunkBufferBytes = 32768;  // sound, header and ignored chunks
constexpr uint32_t kMovieSoundBufferBytes = 32768;
constexpr uint32_t kMovieTimerStepBytes = 882;      // timer mode: bytes per worker pass
constexpr int kMovieWorkerSleepMs = 15;

// Results of reading one chunk.
enum : int {
  kChunkVideo = 1,
  kChunkSound = 2,
  kChunkHeader = 0,
  kChunkIgnored = 4,
  kChunkEnd = -1,
  kChunkError = -2,
  // Not read: its ring has no room until queued chunks are consumed (the file position is
  // back at the chunk's header).
  kChunkNoRoom = 3,
};

struct MovieAudioEntry {
  uint8_t* data = nullptr;
  uint32_t size = 0;   // bytes of 16-bit stereo frames
  int32_t frame = 0;   // frame counter when queued
  int32_t chunk = 0;   // audio chunk number
};

struct MovieVideoEntry {
  const uint8_t* data = nullptr;
  uint32_t size = 0;  // payload bytes (the decoders read no further)
  int32_t frame = 0;
  int32_t kind = 0;   // 1..4; 0 when empty
};

struct MovieSoundFormat {
  int32_t channels = 1, rate = 22050, bits = 16, compression = 0;
};

struct MovieSoundState {
  std::atomic<int32_t> bufferReady{0};
  uint32_t ringSize = 0;  // the buffer's bytes, or kMovieSoundBufferBytes in timer mode
  uint32_t writePos = 0;
  uint32_t entryDone = 0;  // bytes of the current queue entry already written (a chunk larger than the free space goes in parts)
  std::atomic<int32_t> clock{0};
  std::atomic<int32_t> workerTicks{0};
  std::atomic<int32_t> run{0};
  ThreadHandle worker = nullptr;
  bool timerMode = false;
  uint32_t timerPos = 0;
  uint32_t requestedSize = kMovieSoundBufferBytes;
  bool createdDevice = false;
  AdpcmChannel adpcm[2];
  ImaChannel ima[2];
};

struct MovieStream {
  MovieRecord* record = nullptr;
  PoolHandle pool = nullptr;
  std::FILE* file = nullptr;
  uint8_t* videoRing = nullptr;
  uint8_t* videoWrite = nullptr;
  uint8_t* audioRing = nullptr;
  uint8_t* audioWrite = nullptr;
  uint8_t* chunkBuffer = nullptr;
  MovieSoundFormat format;
  MovieAudioEntry audio[kMovieQueueSize];
  MovieVideoEntry video[kMovieQueueSize];
  std::atomic<int32_t> audioRead{0}, audioWriteIndex{0}, videoRead{0}, videoWriteIndex{0}, videoQueued{0},
      audioQueued{0}, frameCounter{0}, audioChunkCounter{0};
  int lastReadAhead = kChunkIgnored;
  int lastResult = 0;
  bool ended = false;
  long firstChunk = 0;
  int notes = 0;  // notes written about damaged chunks and frames
  MovieSoundState sound;
  VideoCodec codec;
  bool frameStageReady = false;
  bool surfacesMade = false;
  uint32_t startTick = 0, endTick = 0;
};

// Writes one note about a damaged chunk or frame to stderr (the first few of a movie).
void MovieNote(MovieStream* stream, const char* text, long value);

// ---- Reader ----

// A new zero stream in a new movie memory pool, linked with the record; null without memory.
MovieStream* MovieStreamNew(MovieRecord* record);
// Frees a stream that never opened (and its pool).
void MovieStreamFree(MovieStream* stream);
// 0 ready, 1 the file cannot be opened or buffered, 2 a ring cannot be allocated.
int MovieStreamOpen(const char* fileName, MovieStream* stream);
int MovieReadChunk(MovieStream* stream);
void MovieReadAhead(MovieStream* stream);
int MovieQueueVideo(MovieStream* stream, uint32_t size, int kind);
int MovieQueueAudio(MovieStream* stream, uint32_t size);
int MovieReadSoundHeader(MovieStream* stream, uint32_t size);
// Releases everything of the playback and sets the state word to 6.
void MovieStreamClose(MovieRecord* record);

// ---- Sound stream ----

void SoundStreamSetup(MovieStream* stream);
void SoundBufferCreate(MovieStream* stream);
int SoundStreamStart(MovieStream* stream);  // 0 started, 1 no thread
int SoundStreamStop(MovieStream* stream);   // 0, or 1 when no worker was started
void SoundBufferRelease(MovieStream* stream);
void SoundStreamRelease(MovieStream* stream);
// One pass of the worker (steps 3a to 3c), for the worker and the tests.
void SoundStreamPass(MovieStream* stream);

// ---- Frame stage ----

void VideoSetupSurface(MovieStream* stream);
// False when the frame was not decoded (damaged, or its surface could not be locked).
bool VideoDecodeFrame(MovieStream* stream, const MovieVideoEntry& entry);
void VideoPresentFrame(MovieStream* stream);
void VideoSwapFrames(MovieStream* stream);
void VideoReleaseSurfaces(MovieStream* stream);
