// Hands arbitrary bytes to the movie's chunk reader as a ".wve" file: the pre-read, the
// read-ahead and the queues, with both queues drained as the play loop and the sound worker
// drain them.
#include <cstdio>
#include <cstdlib>

#include "movie/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (!file) return 0;
  MovieRecord record;
  record.flags = kMovieCallerFile;
  record.file = file;
  MovieStream* s = MovieStreamNew(&record);
  if (s && MovieStreamOpen(nullptr, s) == 0) {
    record.stream = s;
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
    MovieStreamClose(&record);
  } else if (s) {
    MovieStreamFree(s);
  }
  std::fclose(file);
  return 0;
}
