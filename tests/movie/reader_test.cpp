// The ".wve" chunk reader: tags, the sound header, the pre-read, the read-ahead's rules and
// the rings, on files the data kit writes.
#include <gtest/gtest.h>

#include "datakit/lib/datakit.h"
#include "datakit/lib/movie_encode.h"
#include "movie/stream.h"
#include "platform/bytes.h"
#include "support/tempdir.h"

namespace {

using datakit::Chunk;
using Bytes = std::vector<uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Pcm(int samples) { return datakit::EncodePcmChunk(std::vector<int16_t>(size_t(samples), 100), 1); }
Bytes Video(uint8_t fill, size_t size = 64) { return Chunk("pQGT", Bytes(size, fill)); }

// A stream over a file of the given bytes, opened (0) or not.
struct Open {
  MovieRecord record;
  MovieStream* stream = nullptr;
  int result = -9;
  explicit Open(const Bytes& file, uint32_t flags = 0) {
    auto path = testsupport::UniqueTempDir("movie-reader") / "m.wve";
    datakit::WriteFile(path, file.data(), file.size());
    record.flags = flags;
    stream = MovieStreamNew(&record);
    result = MovieStreamOpen(path.c_str(), stream);
    if (result == 0) record.stream = stream;
  }
  ~Open() {
    if (record.stream) MovieStreamClose(&record);
    else if (stream) MovieStreamFree(stream);
  }
  // Takes every queued chunk as the play loop and the worker would.
  void Drain() {
    MovieStream* s = stream;
    while (s->audioQueued > 0) s->audioRead++, s->audioQueued--;
    while (s->videoQueued > 0) s->video[s->videoRead % kMovieQueueSize] = {}, s->videoRead++, s->videoQueued--;
  }
};

TEST(MovieReader, SilentStreamRefusesSoundChunks) {
  // The first tag is no sound tag: sound data chunks are errors and are stepped over.
  Open m(Join({Video(1), Chunk("SCDl", Pcm(10)), Video(2), Chunk("SCEl", {})}));
  ASSERT_EQ(m.result, 0);
  EXPECT_EQ(m.record.audioPresent, 0);
  EXPECT_EQ(m.stream->videoQueued, 2);
  EXPECT_EQ(m.stream->audioQueued, 0);
  EXPECT_EQ(m.stream->video[1].data[0], 2);
  EXPECT_EQ(m.record.audioClock, 0);
}

TEST(MovieReader, TagsInEveryFormAndTheSoundHeader) {
  // Byte-reversed header tag, a header without codes (defaults), ignored chunks of both forms.
  Open m(Join({Chunk("lHCS", {0, 0, 0, 0, 0xFD, 0x8A}), Chunk("lCCS", {1, 2, 3, 4}), Chunk("1SNd", Pcm(6)),
               Chunk("TGVk", Bytes(16, 7)), Chunk("SNDC", Pcm(4)), Chunk("MQDf", Bytes(16, 8)), Chunk("CDNS", Pcm(4)),
               Chunk("QD2f", Bytes(16, 9)), Chunk("SCLl", {}), Chunk("1SNe", {})}));
  ASSERT_EQ(m.result, 0);
  EXPECT_EQ(m.record.audioPresent, 0);  // "lHCS" is not one of the three opening tags
  EXPECT_EQ(m.stream->format.channels, 1);
  EXPECT_EQ(m.stream->format.rate, 22050);
  EXPECT_EQ(m.stream->format.compression, 0);
  EXPECT_EQ(m.stream->videoQueued, 3);
  int kinds[3] = {m.stream->video[0].kind, m.stream->video[1].kind, m.stream->video[2].kind};
  EXPECT_EQ(kinds[0], 1);
  EXPECT_EQ(kinds[1], 3);
  EXPECT_EQ(kinds[2], 4);

  Open h(Join({Chunk("SCHl", datakit::SoundHeader(16, 2, 7, 44100)), Chunk("SCCl", {}), Chunk("SCEl", {})}));
  ASSERT_EQ(h.result, 0);
  EXPECT_EQ(h.record.audioPresent, 1);
  EXPECT_EQ(h.stream->format.channels, 2);
  EXPECT_EQ(h.stream->format.rate, 44100);
  EXPECT_EQ(h.stream->format.compression, 7);

  Open sead(Join({Chunk("SEAD", {1, 2}), Chunk("SCEl", {})}));
  EXPECT_EQ(sead.stream->format.compression, 10);
  EXPECT_EQ(sead.stream->format.channels, 2);
}

TEST(MovieReader, SoundOnlyMoviePacesByItsSound) {
  Bytes file = Chunk("SCHl", datakit::SoundHeader(16, 1, 0, 22050));
  for (int i = 0; i < 30; ++i) file = Join({file, Chunk("SCDl", Pcm(100))});
  Open m(Join({file, Chunk("SCEl", {})}));
  ASSERT_EQ(m.result, 0);
  EXPECT_EQ(m.record.audioClock, 1);
  EXPECT_EQ(m.stream->audioQueued, 21);
  // From now on every sound chunk advances the frame counter; a mono sample fills both
  // channels of a frame.
  EXPECT_EQ(m.stream->frameCounter, 0);
  m.Drain();
  MovieReadAhead(m.stream);
  EXPECT_EQ(m.stream->audioQueued, 2);
  const MovieAudioEntry& e = m.stream->audio[22];
  EXPECT_EQ(e.size, 400u);
  EXPECT_EQ(e.frame, 2);
  EXPECT_EQ(LeI16(e.data), 100);
  EXPECT_EQ(LeI16(e.data + 2), 100);
}

TEST(MovieReader, TwoVideoChunksInARowTurnTheSoundOff) {
  Bytes file = Join({Chunk("SCHl", datakit::SoundHeader(16, 1, 0, 22050)), Chunk("SCCl", {})});
  for (int i = 0; i < 24; ++i) file = Join({file, Chunk("SCDl", Pcm(50)), Video(uint8_t(i))});
  file = Join({file, Video(100), Video(101), Chunk("SCDl", Pcm(50)), Video(102), Chunk("SCEl", {})});
  Open m(file);
  ASSERT_EQ(m.result, 0);
  EXPECT_EQ(m.record.audioPresent, 1);
  EXPECT_EQ(m.record.audioClock, 0);  // sound first in every pair: no sound chunks in a row
  for (int pass = 0; pass < 40 && m.record.audioPresent; ++pass) {
    m.Drain();
    MovieReadAhead(m.stream);
  }
  EXPECT_EQ(m.record.audioPresent, 0);
  EXPECT_EQ(m.record.audioClock, 0);
}

TEST(MovieReader, VideoThatDoesNotFitGoesToTheRingStart) {
  const size_t big = 300000;
  Open m(Join({Video(1, big), Video(2, big), Video(3, big), Chunk("SCEl", {})}));
  ASSERT_EQ(m.result, 0);
  // The third does not fit behind the first two while both are queued: it waits.
  EXPECT_EQ(m.stream->videoQueued, 2);
  m.Drain();
  MovieReadAhead(m.stream);
  ASSERT_EQ(m.stream->videoQueued, 1);
  const MovieVideoEntry& e = m.stream->video[2];
  EXPECT_EQ(e.data, m.stream->videoRing);
  EXPECT_EQ(e.data[0], 3);
  EXPECT_EQ(e.size, big);
}

TEST(MovieReader, DamagedChunksAreSteppedOverOrEndTheStream) {
  // An unknown tag and an oversized sound chunk are skipped by their size; a chunk size below
  // its own header ends the stream; an oversized video chunk is skipped.
  Bytes tooBig = Chunk("SCDl", Bytes(40000, 0));
  Bytes hugeVideo = Chunk("kVGT", Bytes(700001, 1));
  Bytes shortChunk = {'p', 'Q', 'G', 'T', 4, 0, 0, 0};
  Open m(Join({Chunk("SCHl", datakit::SoundHeader(16, 1, 0, 22050)), Chunk("SCCl", {}), Chunk("ABCD", Bytes(20, 5)),
               tooBig, Chunk("SCDl", Pcm(10)), hugeVideo, Video(4), shortChunk, Video(5)}));
  ASSERT_EQ(m.result, 0);
  EXPECT_EQ(m.stream->audioQueued, 1);
  EXPECT_EQ(m.stream->videoQueued, 1);
  EXPECT_EQ(m.stream->video[0].data[0], 4);
  EXPECT_TRUE(m.stream->ended);
  EXPECT_EQ(MovieReadChunk(m.stream), kChunkEnd);
  // A sound count beyond the chunk's samples is held to them.
  Bytes lying = Pcm(10);
  PutLeU32(lying.data(), 1000000);
  Open l(Join({Chunk("SCHl", datakit::SoundHeader(16, 1, 0, 22050)), Chunk("SCDl", lying)}));
  EXPECT_EQ(l.stream->audio[0].size, 40u);
}

TEST(MovieReader, QueuesNeverOverrun) {
  // A sound header followed by nothing but video: the pre-read waiting for sound stops at
  // the queue limit, and the read-ahead reads nothing more until chunks are taken.
  Bytes file = Chunk("SCHl", datakit::SoundHeader(16, 1, 0, 22050));
  for (int i = 0; i < 60; ++i) file = Join({file, Video(uint8_t(i))});
  Open m(file);
  ASSERT_EQ(m.result, 0);
  EXPECT_LE(m.stream->videoQueued, kMovieQueueLimit);
  for (int i = 0; i < 5; ++i) MovieReadAhead(m.stream);
  EXPECT_LE(m.stream->videoQueued, kMovieQueueSize);
  int32_t before = m.stream->frameCounter;
  m.Drain();
  MovieReadAhead(m.stream);
  EXPECT_GT(m.stream->frameCounter, before);
  EXPECT_EQ(m.stream->video[m.stream->videoRead % kMovieQueueSize].data[0], before);
}

TEST(MovieReader, OpenFailures) {
  MovieRecord r;
  MovieStream* s = MovieStreamNew(&r);
  EXPECT_EQ(MovieStreamOpen("no such movie.wve", s), 1);
  MovieStreamFree(s);
}

}  // namespace
