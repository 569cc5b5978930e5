// Hands arbitrary bytes to the movie's chunk reader as a ".wve" file: the pre-read, the
// read-ahead and the queues, with both queues drained as the play loop and the sound worker
// drain them.
//
// One stream serves every input: it is made anew in place for each file but keeps its rings,
// which the opening clears. A megabyte of rings allocated and freed for every input held the
// target to a few dozen inputs a second.
#include <cstdio>
#include <cstdlib>
#include <new>

#include "movie/stream.h"

namespace {

MovieRecord* record = nullptr;
MovieStream* stream = nullptr;

// A fresh stream over the next file, with the rings of the previous one.
MovieStream* FreshStream(std::FILE* file) {
  record->~MovieRecord();
  new (record) MovieRecord;
  record->flags = kMovieCallerFile;
  record->file = file;
  if (!stream) return stream = MovieStreamNew(record);
  PoolHandle pool = stream->pool;
  uint8_t* video = stream->videoRing;
  uint8_t* audio = stream->audioRing;
  uint8_t* chunks = stream->chunkBuffer;
  stream->~MovieStream();
  auto* s = new (stream) MovieStream;
  s->pool = pool;
  s->record = record;
  s->videoRing = video;
  s->audioRing = audio;
  s->chunkBuffer = chunks;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (!record) record = new MovieRecord;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  MovieStream* s = FreshStream(file);
  if (s && MovieStreamOpen(nullptr, s) == 0) {
    record->stream = s;
    for (int pass = 0; pass < 100000; ++pass) {
      MovieReadAhead(s);
      while (s->audioQueued.load() > 0) {
        const MovieAudioEntry& a = s->audio[s->audioRead % kMovieQueueSize];
        if (a.size && (a.data < s->audioRing || a.data + a.size > s->audioRing + kMovieAudioRingBytes)) std::abort();
        s->audioRead.fetch_add(1);
        s->audioQueued.fetch_sub(1);
      }
      if (s->videoQueued > kMovieQueueSize || s->audioQueued > kMovieQueueSize) std::abort();
      MovieVideoEntry& e = s->video[s->videoRead % kMovieQueueSize];
      if (e.kind) {
        if (e.size && (e.data < s->videoRing || e.data + e.size > s->videoRing + kMovieVideoRingBytes)) std::abort();
        e = MovieVideoEntry{};
        s->videoRead.fetch_add(1);
        s->videoQueued.fetch_sub(1);
      }
      if (s->videoQueued == 0 && s->audioQueued == 0 && s->lastReadAhead == kChunkEnd) break;
    }
  }
  if (s) s->file = nullptr;
  std::fclose(file);
  return 0;
}
