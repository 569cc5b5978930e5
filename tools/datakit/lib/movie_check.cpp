// Data kit: the sample movies of the sample world, `datakit check` of ".wve" files, the
// frame viewer and the seeds of the movie fuzz targets.
#include <cstdio>
#include <cstring>
#include <sstream>

#include "datakit/lib/datakit.h"
#include "datakit/lib/movie_encode.h"
#include "movie/stream.h"
#include "platform/bytes.h"
#include "platform/image.h"

namespace datakit {

namespace {

// Pairs a file name under the layout's movies folder with the specification that MakeSampleMovie
// turns into bytes.
struct SampleMovie {
  const char* name;
  MovieSpec spec;
};

// The movies the front end and the reference viewer play, one of each video kind and sound
// compression between them.
std::vector<SampleMovie> SampleMovies() {
  // The specification's values run in the order kind, width, height, frames, compression,
  // channels, rate, frames per second, quality. Kind 0 yields no video chunks, so ardennes.wve
  // holds sound alone, and compression -1 yields no sound, so welcome.wve is silent.
  return {
      {"kq7intro.wve", MovieSpec{4, 320, 240, 16, 10, 2, 22050, 15, 75}},
      {"morvi.wve", MovieSpec{2, 160, 120, 16, 7, 2, 22050, 15, 80}},
      {"p38.wve", MovieSpec{3, 160, 120, 12, 0, 1, 22050, 15, 70}},
      {"p51.wve", MovieSpec{1, 96, 64, 6, 7, 1, 22050, 15, 80}},
      {"ardennes.wve", MovieSpec{0, 0, 0, 24, 10, 2, 22050, 15, 80}},
      {"welcome.wve", MovieSpec{4, 128, 96, 10, -1, 2, 22050, 15, 90}},
      // The reference viewer's other topic movies and the aces' pilot movies: short and small.
      {"p47.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
      {"spitfire.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
      {"BF109.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
      {"FW190.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
      {"ME262.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
      {"PilotP38.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
      {"PilotP51.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
      {"PilotP47.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
      {"PilotSpitfire.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
      {"PilotBf109.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
      {"PilotFw190.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
      {"PilotMe262.wve", MovieSpec{1, 64, 48, 4, 7, 1, 22050, 15, 80}},
  };
}

// Reads each 32-bit pixel as 0x00RRGGBB and drops its top byte, so 0x00E62832 becomes the bytes
// 230, 40, 50. The pitch is in bytes and may exceed width * 4, since decoded rows can carry
// padding that must not reach the picture.
RgbPicture PictureOf(const uint8_t* pixels, int width, int height, int pitch) {
  RgbPicture p{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint32_t v = LeU32(pixels + size_t(y) * pitch + size_t(x) * 4);
      uint8_t* c = p.rgb.data() + (size_t(y) * width + x) * 3;
      c[0] = uint8_t(v >> 16), c[1] = uint8_t(v >> 8), c[2] = uint8_t(v);
    }
  return p;
}

// Runs the whole movie through ReadMovie without a frame callback and reports its counts. If the
// stream could not be opened, the report holds only the error text.
bool CheckMovie(const fs::path& path, std::string& report) {
  MovieReadout r;
  std::string error;
  if (!ReadMovie(path.string(), r, error)) {
    report = error;
    return false;
  }
  std::ostringstream out;
  out << "  " << r.frames << " frames";
  if (r.frames) out << " of " << r.width << " x " << r.height;
  out << " (kinds 1-4: " << r.kinds[1] << ", " << r.kinds[2] << ", " << r.kinds[3] << ", " << r.kinds[4] << ")";
  if (r.compression >= 0)
    out << "; sound: " << r.soundChunks << " chunks, " << r.soundBytes << " bytes of 16-bit stereo, compression "
        << r.compression << ", " << r.channels << " channel(s) at " << r.rate << " Hz";
  else
    out << "; silent";
  if (r.audioClock) out << "; paced by its sound";
  out << "\n";
  if (r.badFrames) out << "  " << r.badFrames << " frames could not be decoded\n";
  report = out.str();
  // A movie of sound alone passes, but one that gives neither a frame nor a sound chunk fails even
  // though no frame was bad.
  return r.badFrames == 0 && (r.frames > 0 || r.soundChunks > 0);
}

void WriteMovies(const Layout& layout) {
  for (const SampleMovie& m : SampleMovies()) {
    std::vector<uint8_t> bytes = MakeSampleMovie(m.spec);
    WriteFile(layout.root / "movies" / m.name, bytes.data(), bytes.size());
  }
}

// Seeds: whole movies for the chunk reader; single frame payloads for the decoders.
void SeedChunks(const fs::path& dir) {
  int n = 0;
  // The four movies take in the three sound compressions, mono and stereo, and one movie without
  // video, while small pictures and two to four frames keep the seeds short.
  for (MovieSpec spec : {MovieSpec{4, 48, 32, 3, 10, 2, 22050, 15, 80}, MovieSpec{2, 32, 32, 3, 7, 1, 22050, 15, 80},
                         MovieSpec{3, 32, 32, 2, 0, 2, 22050, 15, 80}, MovieSpec{0, 0, 0, 4, 7, 2, 22050, 15, 80}}) {
    auto bytes = MakeSampleMovie(spec);
    WriteFile(dir / ("movie" + std::to_string(n++) + ".wve"), bytes.data(), bytes.size());
  }
}

// Decoder seeds begin with an option byte (bit 0: 32-bit pixels, bit 1: doubled pixels); the
// palette codec's then hold the key frame's u32 size, the key frame, the block frame's u32
// size and the block frame.
void SeedPalette(const fs::path& dir) {
  std::vector<uint8_t> a(32 * 32), b(32 * 32), pal;
  // Picture b is a read 33 places further on, which is one row down and one pixel right in a
  // 32-wide picture. Blocks whose source stays inside the picture can therefore be coded as the
  // vector (1, 1).
  for (int i = 0; i < 32 * 32; ++i) a[size_t(i)] = uint8_t(i / 7), b[size_t(i)] = uint8_t((i + 33) / 7);
  for (int i = 0; i < 64; ++i) pal.insert(pal.end(), {uint8_t(i * 4), uint8_t(i), uint8_t(255 - i)});
  auto key = EncodeKeyFrame(32, 32, pal, a), blocks = EncodeBlockFrame(32, 32, a, b);
  std::vector<uint8_t> seed = {0};
  AppendLeU32(seed, uint32_t(key.size()));
  seed.insert(seed.end(), key.begin(), key.end());
  AppendLeU32(seed, uint32_t(blocks.size()));
  seed.insert(seed.end(), blocks.begin(), blocks.end());
  WriteFile(dir / "palette0", seed.data(), seed.size());
}

void SeedIntra(const fs::path& dir) {
  for (int q : {20, 90}) {
    auto f = EncodeIntraFrame(SamplePicture(48, 32, q / 10), q);
    // Quality 20 gets option byte 0, and quality 90 gets 3, which sets both option bits.
    f.insert(f.begin(), uint8_t(q == 20 ? 0 : 3));
    WriteFile(dir / ("intra" + std::to_string(q)), f.data(), f.size());
  }
}

void SeedMotion(const fs::path& dir) {
  RgbPicture a = SamplePicture(48, 32, 0), b = SamplePicture(48, 32, 1);
  // The first frame stands alone, while the second may copy squares of a by vector. The file
  // motion1 holds only the second frame's payload, not the picture it refers to.
  auto f0 = EncodeMotionFrame(a, nullptr, 100, false), f1 = EncodeMotionFrame(b, &a, 60, true);
  f0.insert(f0.begin(), uint8_t(0));
  f1.insert(f1.begin(), uint8_t(1));
  WriteFile(dir / "motion0", f0.data(), f0.size());
  WriteFile(dir / "motion1", f1.data(), f1.size());
}

const Registrar reg{Format{
    .name = "movie",
    .description = "movies (.wve): video frames of kinds 1 to 4 with PCM, block ADPCM or nibble ADPCM sound",
    .write = WriteMovies,
    .claims = [](const fs::path& p) { return HasExtension(p, ".wve"); },
    .check = CheckMovie,
    .seeds = {{"movie_chunks", SeedChunks},
              {"movie_palette", SeedPalette},
              {"movie_intra", SeedIntra},
              {"movie_motion", SeedMotion}},
}};

}  // namespace

// Opens the stream, then alternates reading ahead with emptying the queues: all waiting sound
// entries, then at most one video entry a pass. It returns false only when the stream cannot be
// made or opened; frames that fail to decode are counted in badFrames and the reading goes on.
bool ReadMovie(const std::string& path, MovieReadout& out, std::string& error,
               const std::function<void(int, int, bool, const RgbPicture&)>& frame) {
  MovieRecord record;
  record.flags = kMovieCallerBuffers;
  record.colourBits = 32;
  record.redBits = record.greenBits = record.blueBits = 8;
  // These shifts put red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, the layout that
  // PictureOf unpacks. Change both together.
  record.redShift = 16, record.greenShift = 8, record.blueShift = 0;
  MovieStream* s = MovieStreamNew(&record);
  if (!s) {
    error = "no memory for the stream";
    return false;
  }
  int open = MovieStreamOpen(path.c_str(), s);
  if (open != 0) {
    error = open == 1 ? "cannot open the file" : "cannot allocate the rings";
    MovieStreamFree(s);
    return false;
  }
  record.stream = s;
  std::vector<uint8_t> buffers[2];
  bool sized = false;
  VideoSetupSurface(s);
  out.audioClock = record.audioClock != 0;
  // The limit on passes ends the loop for a file that never brings the end chunk; what was counted
  // until then is still returned as a success.
  for (long pass = 0; pass < 1000000; ++pass) {
    MovieReadAhead(s);
    // Sound is counted but not decoded here. Each entry must still be taken off the queue, because
    // the loop ends only once both queues are empty.
    while (s->audioQueued.load() > 0) {
      const MovieAudioEntry& a = s->audio[s->audioRead % kMovieQueueSize];
      ++out.soundChunks;
      out.soundBytes += a.size;
      s->audioRead.fetch_add(1);
      s->audioQueued.fetch_sub(1);
    }
    MovieVideoEntry& e = s->video[s->videoRead % kMovieQueueSize];
    if (e.kind) {
      // Frames of kinds 1, 3 and 4 begin with a 16-bit width and height, but a kind 2 frame begins
      // with its count of vectors, so it cannot size the buffers. Until a frame has sized them,
      // each frame counts as bad.
      if (!sized && e.size >= 4 && e.kind != 2) {
        // The caller's buffers are sized for the first frame, as the surfaces are.
        int w = LeU16(e.data), h = LeU16(e.data + 2);
        size_t bytes = MovieFrameBufferBytes(w, h, record.flags, 32);
        if (bytes) {
          for (auto& b : buffers) b.assign(bytes, 0);
          // The record keeps bare pointers into these vectors, so they must not be resized or
          // destroyed before MovieStreamClose.
          record.callerFrames[0] = buffers[0].data();
          record.callerFrames[1] = buffers[1].data();
          sized = true;
        }
      }
      bool ok = sized && VideoDecodeFrame(s, e);
      if (ok && !out.frames) out.width = int(s->codec.width), out.height = int(s->codec.height);
      ++out.frames;
      ++out.kinds[e.kind];
      if (!ok) ++out.badFrames;
      if (frame && ok) {
        // Decoded rows are padded to a multiple of 16 pixels: a width of 100 gives 112 pixels, a
        // pitch of 448 bytes. The picture is copied out before VideoSwapFrames runs.
        uint32_t w16 = (s->codec.width + 15) & ~15u;
        frame(out.frames - 1, e.kind, ok, PictureOf(record.callerFrames[0], int(s->codec.width), int(s->codec.height), int(w16 * 4)));
      }
      // Clearing the entry sets its kind back to 0, the mark of an empty place, so the ring does
      // not show the same frame again when the read index comes round.
      e = MovieVideoEntry{};
      s->videoRead.fetch_add(1);
      s->videoQueued.fetch_sub(1);
      VideoSwapFrames(s);
    }
    // The end chunk alone is not enough to stop, as entries read before it may still be waiting.
    if (s->videoQueued == 0 && s->audioQueued.load() == 0 && s->lastReadAhead == kChunkEnd) break;
  }
  if (record.audioPresent || out.soundChunks) {
    out.compression = s->format.compression;
    out.channels = s->format.channels;
    out.rate = s->format.rate;
  }
  MovieStreamClose(&record);
  return true;
}

// Writes the frames whose numbers, counted from 0, are in the list, or every decoded frame if the
// list is empty; frame 7 becomes frame0007.bmp. The result is 1 if the movie cannot be read or if
// any frame was bad, even when pictures were written.
int MovieFramesToBmp(const std::string& path, const std::string& outDir, const std::vector<int>& frames) {
  fs::create_directories(outDir);
  MovieReadout r;
  std::string error;
  int written = 0;
  bool ok = ReadMovie(path, r, error, [&](int index, int kind, bool, const RgbPicture& p) {
    // An unlisted frame is skipped only here, after decoding, since later frames may be built from
    // it.
    if (!frames.empty() && std::find(frames.begin(), frames.end(), index) == frames.end()) return;
    std::vector<uint8_t> bmp;
    if (!ImageWriteBmp(p.rgb.data(), uint32_t(p.width), uint32_t(p.height), bmp)) return;
    char name[32];
    std::snprintf(name, sizeof name, "frame%04d.bmp", index);
    WriteFile(fs::path(outDir) / name, bmp.data(), bmp.size());
    ++written;
    (void)kind;
  });
  if (!ok) {
    std::fprintf(stderr, "datakit: movie: %s\n", error.c_str());
    return 1;
  }
  std::printf("datakit: %d frames of %d written to %s\n", written, r.frames, outDir.c_str());
  return r.badFrames ? 1 : 0;
}

}  // namespace datakit
