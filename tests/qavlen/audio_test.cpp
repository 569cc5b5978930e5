// The WAVE, AIFF and AIFF-C readers on the data kit's sounds and on hand-made edge cases.
#include <algorithm>
#include <cstring>

#include "datakit/lib/sounds.h"
#include "platform/bytes.h"
#include "qavlen_fixture.h"

using namespace qavtest;
using datakit::SoundKind;
using datakit::SoundSpec;

namespace {

// The fixture owns one context. Open writes the bytes to a file in the test's own directory, opens
// it and returns a reference to ctx_, so a second Open in a test closes the first file, and
// references from earlier calls then see the new one. A test must finish with one sound before it
// opens the next.
class AudioFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testsupport::UniqueTempDir("qavlen-audio"); }
  void TearDown() override {
    if (open_) IFF_CloseFile(&ctx_);
    fs::remove_all(dir_);
  }
  IffContext& Open(const std::vector<uint8_t>& bytes, const char* name = "s.bin") {
    if (open_) IFF_CloseFile(&ctx_);
    WriteBytes(dir_ / name, bytes);
    ctx_ = Context(dir_ / name);
    // A failure is recorded without leaving the function, since ASSERT_EQ cannot be used in a
    // function that returns a value.
    EXPECT_EQ(IFF_OpenFile(&ctx_), QAVLEN_OK);
    open_ = true;
    return ctx_;
  }
  fs::path dir_;
  IffContext ctx_{};
  bool open_ = false;
};

SoundSpec Spec(SoundKind kind, uint16_t channels, uint16_t bits, uint32_t rate, uint32_t frames) {
  SoundSpec s;
  s.name = "t";
  s.kind = kind;
  s.channels = channels;
  s.bits = bits;
  s.rate = rate;
  s.frames = frames;
  return s;
}

// A WAVE file with a format chunk of the given fields and `dataBytes` bytes of data.
std::vector<uint8_t> Wave(uint16_t tag, uint16_t channels, uint16_t blockAlign, uint16_t bits, uint32_t dataBytes) {
  // The RIFF size at offset 4 stays zero until the end, when the length is known. The headers take
  // 44 bytes, so 64 data bytes give a file of 108 bytes and a RIFF size of 100.
  std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
  AppendLeU16(out, tag);
  AppendLeU16(out, channels);
  AppendLeU32(out, 22050);
  AppendLeU32(out, 22050u * blockAlign);
  AppendLeU16(out, blockAlign);
  AppendLeU16(out, bits);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  AppendLeU32(out, dataBytes);
  for (uint32_t i = 0; i < dataBytes; ++i) out.push_back(static_cast<uint8_t>(i));
  // Chunks are padded to an even length, but the size field keeps the odd count: 601 data bytes
  // are announced as 601 and stored as 602.
  if (dataBytes & 1) out.push_back(0);
  PutLeU32(&out[4], static_cast<uint32_t>(out.size() - 8));
  return out;
}

// An AIFF file by hand: "COMM" with the given fields, then "SSND" with `dataBytes` bytes.
std::vector<uint8_t> Aiff(uint16_t channels, uint16_t bits, uint32_t rate, uint32_t frames, uint32_t dataBytes) {
  // The COMM size of 18 is 2 bytes of channels, 4 of frames, 2 of bits and 10 of rate.
  std::vector<uint8_t> out = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18};
  auto be = [&](uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  be(channels, 2);
  be(frames, 4);
  be(bits, 2);
  // Finds the highest set bit of the rate: 22050 lies between 16384 and 32768, so top is 14. The
  // exponent becomes 16383 + 14 = 16397, and the shift by 63 - 14 = 49 moves that bit to bit 63,
  // where the 80-bit format keeps its explicit leading one.
  int top = 31;
  while (top > 0 && !(rate >> top)) --top;
  be(16383 + top, 2);  // the rate as an 80-bit number
  be(uint64_t{rate} << (63 - top), 8);
  out.insert(out.end(), {'S', 'S', 'N', 'D'});
  be(8 + dataBytes, 4);
  be(0, 8);
  for (uint32_t i = 0; i < dataBytes; ++i) out.push_back(static_cast<uint8_t>(i));
  if (dataBytes & 1) out.push_back(0);
  const auto form = static_cast<uint32_t>(out.size() - 8);
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(form >> (24 - 8 * i));
  return out;
}

}  // namespace

TEST_F(AudioFiles, EverySampleSoundReadsBackAsWritten) {
  for (const SoundSpec& s : datakit::SampleSounds()) {
    IffContext& ctx = Open(datakit::SoundFile(s), s.name.c_str());
    WaveFormat f{};
    uint32_t frames = 0, bytes = 0;
    ASSERT_EQ(IFF_Audio_GetSpecs(&ctx, &f, &frames, &bytes), QAVLEN_OK) << s.name;
    EXPECT_EQ(f.channels, s.channels) << s.name;
    EXPECT_EQ(f.samplesPerSec, s.rate) << s.name;
    EXPECT_EQ(f.extraSize, 0u);
    if (s.kind != SoundKind::Aifc) {
      EXPECT_EQ(f.formatTag, QAVLEN_WAVE_PCM);
      EXPECT_EQ(f.bitsPerSample, s.bits) << s.name;
      EXPECT_EQ(f.blockAlign, s.channels * s.bits / 8) << s.name;
      EXPECT_EQ(f.avgBytesPerSec, s.rate * f.blockAlign) << s.name;
      EXPECT_EQ(frames, s.frames) << s.name;
    }
    // The outputs start at 9 so that a value the call leaves unwritten shows up as a mismatch.
    uint16_t sm = 9, rm = 9;
    uint32_t ss = 9, se = 9, rs = 9, re = 9;
    ASSERT_EQ(IFF_Audio_GetLoops(&ctx, &sm, &ss, &se, &rm, &rs, &re), QAVLEN_OK) << s.name;
    bool aiffLoop = s.loop && s.kind != SoundKind::Wave;  // WAVE loops are not read
    EXPECT_EQ(sm, aiffLoop ? 1 : 0) << s.name;
    EXPECT_EQ(ss, aiffLoop ? s.loopStart : 0) << s.name;
    EXPECT_EQ(se, aiffLoop ? s.loopEnd : 0) << s.name;
    EXPECT_EQ(rm, 0);
    ASSERT_EQ(IFF_Audio_FindStart(&ctx), QAVLEN_OK);
    // Buffer and request are 10 bytes larger than the sound, so the load has to stop at the end of
    // the data by itself, return the end-of-chunk code and report the true count in read. Cutting
    // the vector to that count makes the comparison below check length and content together.
    std::vector<uint8_t> samples(bytes + 10, 0xEE);
    uint32_t read = 0;
    EXPECT_EQ(IFF_Audio_LoadSamples(&ctx, &f, bytes + 10, samples.data(), &read), QAVLEN_ERR_IFF_END_OF_CHUNK);
    samples.resize(read);
    EXPECT_EQ(samples, datakit::SoundPcm(s)) << s.name;
  }
}

TEST_F(AudioFiles, WaveCountsAndBlockedReads) {
  // Stereo at 16 bits takes 4 bytes per frame, so 88200 bytes are 22050 frames.
  IffContext& ctx = Open(Wave(1, 2, 4, 16, 88200));
  WaveFormat f{};
  uint32_t frames = 0, bytes = 0;
  ASSERT_EQ(IFF_Audio_GetSpecs(&ctx, &f, &frames, &bytes), QAVLEN_OK);
  EXPECT_EQ(frames, 22050u);
  EXPECT_EQ(bytes, 88200u);

  // 600 bytes left: a request of 1000 gets 600 and the end; with 601 left it still gets 600.
  for (uint32_t left : {600u, 601u}) {
    IffContext& c = Open(Wave(1, 2, 4, 16, left));
    ASSERT_EQ(IFF_Audio_GetSpecs(&c, &f, &frames, &bytes), QAVLEN_OK);
    ASSERT_EQ(IFF_Audio_FindStart(&c), QAVLEN_OK);
    std::vector<uint8_t> out(1000);
    uint32_t read = 0;
    EXPECT_EQ(IFF_Audio_LoadSamples(&c, &f, 1000, out.data(), &read), QAVLEN_ERR_IFF_END_OF_CHUNK);
    EXPECT_EQ(read, 600u) << left;
    // Data byte i holds the low byte of i, here 599 - 512 = 87, so this checks that the last
    // delivered byte is the right one.
    EXPECT_EQ(out[599], static_cast<uint8_t>(599));
    // read still holds 600 from the call above; the zero below shows that the call sets it even
    // when it delivers nothing.
    EXPECT_EQ(IFF_Audio_LoadSamples(&c, &f, 1000, out.data(), &read), QAVLEN_ERR_IFF_END_OF_CHUNK);
    EXPECT_EQ(read, 0u) << "at the end, or only part of a block left";
  }
  // Nothing, or less than one block, is stored as nothing.
  IffContext& c = Open(Wave(1, 2, 4, 16, 64));
  ASSERT_EQ(IFF_Audio_GetSpecs(&c, &f, &frames, &bytes), QAVLEN_OK);
  ASSERT_EQ(IFF_Audio_FindStart(&c), QAVLEN_OK);
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  uint32_t read = 9;
  // These requests are too small for a block while 64 bytes are still left, so the result is
  // QAVLEN_OK and not the end-of-chunk code.
  EXPECT_EQ(IFF_Audio_LoadSamples(&c, &f, 0, out, &read), QAVLEN_OK);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(IFF_Audio_LoadSamples(&c, &f, 3, out, &read), QAVLEN_OK);
  EXPECT_EQ(read, 0u);
  EXPECT_EQ(out[0], 0xEE);
}

TEST_F(AudioFiles, FormatsThatCannotBeReadAreRefused) {
  WaveFormat f{};
  uint32_t frames = 0, bytes = 0;
  // Held to a usable frame size: a block alignment or frame size of 0 is refused.
  IffContext& zeroBlock = Open(Wave(1, 2, 0, 16, 64));
  EXPECT_EQ(IFF_Audio_GetSpecs(&zeroBlock, &f, &frames, &bytes), QAVLEN_ERR_DO_NOT_AUDIO);
  IffContext& zeroBits = Open(Wave(1, 2, 4, 0, 64));
  EXPECT_EQ(IFF_Audio_GetSpecs(&zeroBits, &f, &frames, &bytes), QAVLEN_ERR_DO_NOT_AUDIO);
  // PCM of 24 bits passes GetSpecs; the sample depth is refused only when samples are loaded.
  IffContext& odd = Open(Wave(1, 1, 3, 24, 64));
  ASSERT_EQ(IFF_Audio_GetSpecs(&odd, &f, &frames, &bytes), QAVLEN_OK);
  ASSERT_EQ(IFF_Audio_FindStart(&odd), QAVLEN_OK);
  uint8_t out[64];
  uint32_t read = 0;
  EXPECT_EQ(IFF_Audio_LoadSamples(&odd, &f, 64, out, &read), QAVLEN_ERR_DO_BITS);
  // The header says 4 bits, yet the record reports 0, and the frame count is 0 as well. Compressed
  // data is refused only at the load.
  IffContext& adpcm = Open(Wave(2, 1, 256, 4, 64));
  ASSERT_EQ(IFF_Audio_GetSpecs(&adpcm, &f, &frames, &bytes), QAVLEN_OK);
  EXPECT_EQ(f.bitsPerSample, 0u) << "read only for PCM";
  EXPECT_EQ(frames, 0u);
  ASSERT_EQ(IFF_Audio_FindStart(&adpcm), QAVLEN_OK);
  EXPECT_EQ(IFF_Audio_LoadSamples(&adpcm, &f, 64, out, &read), QAVLEN_ERR_DO_COMPRESSION);
  // The same file with a block size of 0 gives the argument error in place of the compression
  // error, so the block size is checked first.
  WaveFormat zero = f;
  zero.blockAlign = 0;
  EXPECT_EQ(IFF_Audio_LoadSamples(&adpcm, &zero, 64, out, &read), QAVLEN_ERR_INVALID_ARGUMENT);

  IffContext& other = Open({'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'B', 'C', 'D'});
  EXPECT_EQ(IFF_Audio_GetSpecs(&other, &f, &frames, &bytes), QAVLEN_ERR_IFF_FILE_TYPE);
  EXPECT_EQ(IFF_Audio_FindStart(&other), QAVLEN_ERR_IFF_CHUNK_NOT_FOUND);
  EXPECT_EQ(IFF_Audio_LoadSamples(&other, &f, 4, out, &read), QAVLEN_ERR_DO_NOT_AUDIO);
  uint16_t m;
  uint32_t a;
  EXPECT_EQ(IFF_Audio_GetLoops(&other, &m, &a, &a, &m, &a, &a), QAVLEN_ERR_IFF_CHUNK_NOT_FOUND);
}

TEST_F(AudioFiles, AiffEightBitSamplesTurnUnsigned) {
  SoundSpec s = Spec(SoundKind::Aiff, 1, 8, 22050, 3);
  std::vector<uint8_t> file = datakit::SoundFile(s);
  // Put the signed bytes 0x00 0x7F 0x80 into the sound chunk (after its offset and block size).
  size_t at = file.size() - 4;  // three samples and the pad byte
  file[at] = 0x00;
  file[at + 1] = 0x7F;
  file[at + 2] = 0x80;
  IffContext& ctx = Open(file);
  WaveFormat f{};
  uint32_t frames = 0, bytes = 0;
  ASSERT_EQ(IFF_Audio_GetSpecs(&ctx, &f, &frames, &bytes), QAVLEN_OK);
  EXPECT_EQ(bytes, 3u);
  ASSERT_EQ(IFF_Audio_FindStart(&ctx), QAVLEN_OK);
  uint8_t out[3];
  uint32_t read = 0;
  ASSERT_EQ(IFF_Audio_LoadSamples(&ctx, &f, 3, out, &read), QAVLEN_OK);
  // The conversion adds 0x80 modulo 256: signed silence 0x00 becomes 0x80, the highest value 0x7F
  // becomes 0xFF and the lowest, 0x80, becomes 0x00.
  EXPECT_EQ((std::vector<uint8_t>(out, out + 3)), (std::vector<uint8_t>{0x80, 0xFF, 0x00}));
}

TEST_F(AudioFiles, AifcCompressionTypes) {
  struct Case {
    const char* code;
    uint32_t result;
    uint16_t tag, block;
    uint32_t avg;
  };
  // ADP4 takes 4 bits per sample, so 22050 samples are 11025 bytes a second. For CDXA, 28 frames
  // go into a block of 16 bytes and the division comes first: 22050 / 28 is cut to 787, times 16
  // gives 12592. Multiplying first would give 12600 and fail.
  const Case cases[] = {{"ADP4", 0, 17, 2, 11025}, {"CDXA", 0, 0xF000, 16, 22050 / 28 * 16}, {"NONE", 1006, 0, 0, 0}};
  for (const Case& c : cases) {
    SoundSpec s = Spec(SoundKind::Aifc, 1, 16, 22050, 56);
    s.compression = QAVLEN_FOURCC(c.code[0], c.code[1], c.code[2], c.code[3]);
    IffContext& ctx = Open(datakit::SoundFile(s));
    WaveFormat f{};
    uint32_t frames = 0, bytes = 0;
    EXPECT_EQ(IFF_Audio_GetSpecs(&ctx, &f, &frames, &bytes), c.result) << c.code;
    if (c.result) continue;
    EXPECT_EQ(f.formatTag, c.tag);
    EXPECT_EQ(f.blockAlign, c.block);
    EXPECT_EQ(f.avgBytesPerSec, c.avg);
    EXPECT_EQ(frames, 56u);
  }
}

TEST_F(AudioFiles, ALoopWithAMissingMarkerIsDropped) {
  SoundSpec s = Spec(SoundKind::Aiff, 1, 16, 22050, 100);
  s.loop = true;
  s.loopStart = 10;
  s.loopEnd = 90;
  std::vector<uint8_t> file = datakit::SoundFile(s);
  // INST: sustain loop (1, 1, 2) and a release loop (1, 1, 2) whose end marker becomes 7.
  auto inst = std::search(file.begin(), file.end(), std::begin("INST"), std::begin("INST") + 4);
  ASSERT_NE(inst, file.end());
  // Skips 8 bytes of chunk id and size, then 8 bytes of note, velocity and gain fields. Each loop
  // is three big-endian 16-bit values (mode, begin marker, end marker), so the low bytes lie at
  // offsets 1, 3 and 5 for the sustain loop and 7, 9 and 11 for the release loop.
  size_t loops = static_cast<size_t>(inst - file.begin()) + 8 + 8;
  file[loops + 7] = 1;   // release mode
  file[loops + 9] = 1;   // release begin: marker 1
  file[loops + 11] = 2;  // release end: marker 2
  IffContext& ctx = Open(file);
  uint16_t sm = 9, rm = 9;
  uint32_t ss, se, rs, re;
  ASSERT_EQ(IFF_Audio_GetLoops(&ctx, &sm, &ss, &se, &rm, &rs, &re), QAVLEN_OK);
  EXPECT_EQ(sm, 1);
  EXPECT_EQ(rm, 1);
  // A loop names markers, and GetLoops returns the positions of those markers: marker 1 stands at
  // frame 10 and marker 2 at frame 90.
  EXPECT_EQ(rs, 10u);
  EXPECT_EQ(re, 90u);
  file[loops + 5] = 7;  // the sustain loop's end marker is not in MARK
  IffContext& again = Open(file);
  ASSERT_EQ(IFF_Audio_GetLoops(&again, &sm, &ss, &se, &rm, &rs, &re), QAVLEN_OK);
  // One missing marker clears the entire loop: mode, start and end all read 0, although the begin
  // marker still exists.
  EXPECT_EQ(sm, 0);
  EXPECT_EQ(ss, 0u);
  EXPECT_EQ(se, 0u);
  EXPECT_EQ(rm, 1) << "the release loop is not affected";
  EXPECT_EQ(re, 90u);
}

// Channel counts the mixer cannot take are refused as sounds the library does not support, and
// the sizes of the format record are computed without narrowing: 34,305 channels of 16 bits
// gave a block size of 3,074 and a misleading read error later.
TEST_F(AudioFiles, ChannelCountsAndSizes) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    uint32_t rc;
    uint16_t blockAlign;
  };
  // The 0 in a refused row is not compared. With 34,305 channels, 34305 * 16 / 8 is 68,610, which
  // 16 bits would cut to 3,074. The rate of 4,000,000,000 at 4 bytes a frame needs 16,000,000,000
  // bytes a second, too many for 32 bits. In the last row 2 * 65535 / 8 is 16383.75, cut to 16383.
  const Case cases[] = {
      {"WAVE, no channels", Wave(1, 0, 2, 16, 64), QAVLEN_ERR_DO_NOT_AUDIO, 0},
      {"WAVE, mono", Wave(1, 1, 2, 16, 64), QAVLEN_OK, 2},
      {"WAVE, stereo", Wave(1, 2, 4, 16, 64), QAVLEN_OK, 4},
      {"WAVE, three channels", Wave(1, 3, 6, 16, 64), QAVLEN_ERR_DO_NOT_AUDIO, 0},
      {"WAVE, 34,305 channels", Wave(1, 34305, 3074, 16, 64), QAVLEN_ERR_DO_NOT_AUDIO, 0},
      {"WAVE, 34,305 channels of ADPCM", Wave(2, 34305, 256, 4, 64), QAVLEN_ERR_DO_NOT_AUDIO, 0},
      {"AIFF, no channels", Aiff(0, 16, 22050, 16, 64), QAVLEN_ERR_DO_NOT_AUDIO, 0},
      {"AIFF, mono", Aiff(1, 16, 22050, 32, 64), QAVLEN_OK, 2},
      {"AIFF, stereo", Aiff(2, 8, 22050, 32, 64), QAVLEN_OK, 2},
      {"AIFF, six channels", Aiff(6, 16, 22050, 4, 64), QAVLEN_ERR_DO_NOT_AUDIO, 0},
      {"AIFF, 34,305 channels", Aiff(34305, 16, 22050, 1, 64), QAVLEN_ERR_DO_NOT_AUDIO, 0},
      {"AIFF, a negative count", Aiff(0xFFFF, 16, 22050, 1, 64), QAVLEN_ERR_DO_NOT_AUDIO, 0},
      {"AIFF, bytes per second past 32 bits", Aiff(2, 16, 4000000000u, 1, 64), QAVLEN_ERR_DO_NOT_AUDIO, 0},
      {"AIFF, 65,535-bit samples", Aiff(2, 65535, 22050, 1, 64), QAVLEN_OK, 16383},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IffContext& ctx = Open(c.file);
    WaveFormat f{};
    uint32_t frames = 0, bytes = 0;
    ASSERT_EQ(IFF_Audio_GetSpecs(&ctx, &f, &frames, &bytes), c.rc);
    if (c.rc == QAVLEN_OK) {
      EXPECT_EQ(f.blockAlign, c.blockAlign);
      // The product is taken in 64 bits so that it cannot wrap here. The byte rate comes from the
      // bits and not from the rounded block size: the 65,535-bit row needs 361,261,687, while
      // 16383 * 22050 would give 361,245,150.
      EXPECT_EQ(uint64_t{f.avgBytesPerSec}, uint64_t{f.channels} * f.bitsPerSample * f.samplesPerSec / 8);
    }
  }
}
