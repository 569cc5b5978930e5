// The video decoders against the data kit's encoders, and their fixed tables and transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "datakit/lib/movie_encode.h"
#include "movie/codec.h"
#include "platform/bytes.h"

namespace {

using datakit::RgbPicture;

// A 32-bit 8-8-8 picture buffer for a codec's frame.
struct Picture {
  std::vector<uint8_t> pixels;
  VideoTarget target;
  Picture(uint32_t width, uint32_t height, uint32_t bpp = 4) {
    uint32_t w = (width + 15) & ~15u, h = (height + 15) & ~15u;
    pixels.assign(size_t(w) * h * bpp, 0);
    target = VideoTarget{pixels.data(), int32_t(w * bpp), w, h};
  }
  uint32_t At(int x, int y) const { return LeU32(pixels.data() + size_t(y) * target.pitch + size_t(x) * 4); }
};

VideoCodec Codec32() {
  VideoCodec c;
  c.format.colourBits = 32;
  c.format.redBits = c.format.greenBits = c.format.blueBits = 8;
  c.format.redShift = 16, c.format.greenShift = 8, c.format.blueShift = 0;
  VideoBuildCodecTables(c);
  return c;
}

// Peak signal-to-noise ratio of a decoded picture against its source.
double Psnr(const Picture& p, const RgbPicture& source) {
  double err = 0;
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      uint32_t v = p.At(x, y);
      const uint8_t* s = source.At(x, y);
      int d[3] = {int(v >> 16 & 255) - s[0], int(v >> 8 & 255) - s[1], int(v & 255) - s[2]};
      for (int k : d) err += double(k) * k;
    }
  err /= 3.0 * source.width * source.height;
  return err == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / err);
}

std::vector<uint8_t> Lz(const std::vector<uint8_t>& packed, size_t capacity, bool* ok) {
  std::vector<uint8_t> out(capacity);
  size_t announced = 0, written = 0;
  *ok = LzDecompress(packed.data(), packed.size(), out.data(), out.size(), &announced, &written);
  out.resize(written);
  return out;
}

TEST(MovieLz, LiteralsAndOverlappingMatches) {
  // Header {0x10, 0xFB}, size 9; command 0x00-0x7F with 2 literals "ab" and a match of 3 + 4
  // bytes at distance 2 (repeating the pair), then the end command with one literal "c".
  std::vector<uint8_t> stream = {0x10, 0xFB, 0, 0, 10, uint8_t(0x02 | (4 << 2)), 0x01, 'a', 'b', 0xFD, 'c'};
  bool ok = false;
  std::vector<uint8_t> out = Lz(stream, 64, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::string(out.begin(), out.end()), "ababababac");
  // With the 3-byte field after an odd first byte, and a run of four literals.
  stream = {0x11, 0xFB, 9, 9, 9, 0, 0, 4, 0xE0, 'w', 'x', 'y', 'z', 0xFC};
  out = Lz(stream, 64, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(std::string(out.begin(), out.end()), "wxyz");
}

TEST(MovieLz, RoundTripsAndRefusesDamage) {
  std::mt19937 rng(5);
  for (size_t size : {0u, 1u, 7u, 1000u, 70000u, 200000u}) {
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i) data[i] = (i % 300 < 150) ? uint8_t(rng() % 4) : uint8_t(i / 7);
    for (bool field : {false, true}) {
      bool ok = false;
      EXPECT_EQ(Lz(datakit::LzCompress(data, field), size, &ok), data) << size;
      EXPECT_TRUE(ok);
    }
  }
  // A match reaching before the start, a literal run past the input, a full output.
  bool ok = true;
  Lz({0x10, 0xFB, 0, 0, 9, 0x00, 0x05}, 64, &ok);
  EXPECT_FALSE(ok);
  Lz({0x10, 0xFB, 0, 0, 9, 0xE1, 'a', 'b'}, 64, &ok);
  EXPECT_FALSE(ok);
  Lz({0x10, 0xFB, 0, 0, 9, 0xE0, 'a', 'b', 'c', 'd', 0xFC}, 3, &ok);
  EXPECT_FALSE(ok);
}

TEST(MoviePaletteCodec, KeyAndBlockFramesRoundTrip) {
  const int w = 64, h = 48;
  std::vector<uint8_t> palette;
  for (int i = 0; i < 256; ++i) palette.insert(palette.end(), {uint8_t(i), uint8_t(i * 7), uint8_t(255 - i)});
  auto picture = [&](int n) {
    std::vector<uint8_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        p[size_t(y) * w + x] = (x >= 5 + n && x < 20 + n && y >= 3 + 2 * n && y < 13 + 2 * n) ? 250 : uint8_t((x * 3 + y) & 63);
    return p;
  };
  VideoCodec c = Codec32();
  Picture out(w, h);
  std::vector<uint8_t> first = picture(0), key = datakit::EncodeKeyFrame(w, h, palette, first);
  ASSERT_TRUE(VideoReadKeyFrameHeader(c, key.data(), key.size()));
  ASSERT_TRUE(VideoDecodeKeyFrame(c, key.data(), key.size()));
  EXPECT_EQ(std::vector<uint8_t>(c.current.begin(), c.current.begin() + w * h), first);
  VideoOutputIndexed(c, out.target);
  EXPECT_EQ(out.At(3, 2), uint32_t(palette[size_t(first[2 * w + 3]) * 3]) << 16 |
                              uint32_t(palette[size_t(first[2 * w + 3]) * 3 + 1]) << 8 | palette[size_t(first[2 * w + 3]) * 3 + 2]);
  std::vector<uint8_t> previous = first, last;
  for (int n = 1; n < 5; ++n) {
    std::vector<uint8_t> next = picture(n);
    last = datakit::EncodeBlockFrame(w, h, previous, next);
    ASSERT_TRUE(VideoDecodeBlockFrame(c, last.data(), last.size()));
    EXPECT_EQ(std::vector<uint8_t>(c.current.begin(), c.current.begin() + w * h), next) << n;
    previous = next;
  }
  // A block frame of code width 0 reads no codes: the last frame's codes are used again.
  std::vector<uint32_t> codes = c.blockCodes;
  ASSERT_GT(std::count_if(codes.begin(), codes.end(), [](uint32_t v) { return v != 0; }), 0);
  PutLeU16(last.data() + 6, 0);
  ASSERT_TRUE(VideoDecodeBlockFrame(c, last.data(), last.size()));
  EXPECT_EQ(c.blockCodes, codes);
}

TEST(MoviePaletteCodec, CountsAndVectorsFromTheFileAreBounded) {
  VideoCodec c = Codec32();
  std::vector<uint8_t> palette(3 * 4, 9), pic(32 * 32, 1);
  std::vector<uint8_t> key = datakit::EncodeKeyFrame(32, 32, palette, pic);
  std::vector<uint8_t> bad = key;
  PutLeU16(bad.data() + 6, 300);  // palette count beyond 256
  EXPECT_FALSE(VideoReadKeyFrameHeader(c, bad.data(), bad.size()));
  bad = key;
  PutLeU16(bad.data(), 60000);  // width beyond any surface
  EXPECT_FALSE(VideoReadKeyFrameHeader(c, bad.data(), bad.size()));
  ASSERT_TRUE(VideoReadKeyFrameHeader(c, key.data(), key.size()));
  ASSERT_TRUE(VideoDecodeKeyFrame(c, key.data(), key.size()));
  // One vector (-512, -512) far outside the picture used by every block, one code bit each:
  // blocks stay as they were; a code beyond the table does too.
  std::vector<uint8_t> frame;
  for (uint32_t v : {1u, 0u, 0u, 1u}) AppendLeU16(frame, v);
  AppendLeU32(frame, 0);
  AppendLeU32(frame, 0x200 | 0x200 << 10);
  for (int i = 0; i < 8; ++i) frame.push_back(0xFF);  // 64 blocks: code 1 (beyond the table)
  ASSERT_TRUE(VideoDecodeBlockFrame(c, frame.data(), frame.size()));
  EXPECT_EQ(std::vector<uint8_t>(c.current.begin(), c.current.begin() + 32 * 32), pic);
  for (int i = 0; i < 8; ++i) frame[16 + size_t(i)] = 0;  // code 0: the vector
  ASSERT_TRUE(VideoDecodeBlockFrame(c, frame.data(), frame.size()));
  EXPECT_EQ(std::vector<uint8_t>(c.current.begin(), c.current.begin() + 32 * 32), pic);
  frame.resize(frame.size() - 1);  // the codes run short
  EXPECT_FALSE(VideoDecodeBlockFrame(c, frame.data(), frame.size()));
}

TEST(MovieTransformCodec, DequantisationTables) {
  VideoCodec c;
  VideoBuildDequantKind4(c, 100);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(c.dequant[i], kIdctPrescale[i] * 8);
  EXPECT_EQ(kIdctPrescale[0], 8192);
  EXPECT_EQ(kIdctPrescale[7], 29692);
  VideoBuildDequantKind4(c, 43);  // s = 4: W x 4
  EXPECT_EQ(c.dequant[0], 65536);
  EXPECT_EQ(c.dequant[1], kIdctPrescale[1] * 16 * 4);
  VideoBuildDequantKind4(c, 250);  // held to 100
  EXPECT_EQ(c.dequant[63], kIdctPrescale[63] * 8);
  VideoBuildDequantKind3(c, 100);  // base 8, step 2
  EXPECT_EQ(c.dequant[0], 8192 * 8);
  EXPECT_EQ(c.dequant[63], kIdctPrescale[63] * ((14 * 2) / 14 + 8));
  VideoBuildDequantKind3(c, 0);  // base 30, step 30
  EXPECT_EQ(c.dequant[9], kIdctPrescale[9] * ((2 * 30) / 14 + 30));
}

TEST(MovieTransformCodec, IdctWithinOneOfTheReference) {
  // Reference: 8 x the orthonormal inverse transform of a(u) a(v) x coefficient, over 2^17.
  const double pi = std::acos(-1.0);
  double basis[8][8];  // basis[u][x] = c(u) a(u) cos((2x + 1) u pi / 16)
  for (int u = 0; u < 8; ++u)
    for (int x = 0; x < 8; ++x)
      basis[u][x] = (u ? std::sqrt(0.25) * std::sqrt(2.0) * std::cos(u * pi / 16) : std::sqrt(0.125)) *
                    std::cos((2 * x + 1) * u * pi / 16);
  std::mt19937 rng(11);
  VideoCodec c;
  for (int trial = 0; trial < 120; ++trial) {
    VideoBuildDequantKind4(c, int(rng() % 101));
    int64_t coef[64] = {};
    coef[0] = int64_t(int(rng() % 129) - 64) * c.dequant[0] / 4;
    for (int i = 0, n = 1 + int(rng() % 12); i < n; ++i) {
      int pos = kScanOrder[1 + rng() % 30];
      coef[pos] = int64_t(int(rng() % 9) - 4) * c.dequant[pos];
    }
    int32_t out[64];
    VideoIdct(coef, out);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        double sum = 0;
        for (int u = 0; u < 8; ++u)
          for (int v = 0; v < 8; ++v) sum += basis[u][y] * basis[v][x] * double(coef[u * 8 + v]);
        double want = std::clamp(8 * sum / 131072.0, -64.0, 63.0);
        ASSERT_NEAR(out[y * 8 + x], want, 1.0) << trial << " " << x << "," << y;
      }
  }
}

// A smooth picture (the intra code gives each macroblock at most 255 bytes: sharp edges cost
// detail).
RgbPicture Smooth(int width, int height) {
  RgbPicture p{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* c = p.rgb.data() + (size_t(y) * width + x) * 3;
      c[0] = uint8_t(40 + x * 2), c[1] = uint8_t(200 - y * 3), c[2] = uint8_t(128 + 60 * std::sin(x * 0.2 + y * 0.1));
    }
  return p;
}

TEST(MovieTransformCodec, IntraFramesRoundTrip) {
  RgbPicture source = Smooth(72, 40);  // sides not multiples of 16
  for (int quality : {100, 60}) {
    VideoCodec c = Codec32();
    Picture out(72, 40);
    std::vector<uint8_t> frame = datakit::EncodeIntraFrame(source, quality);
    ASSERT_TRUE(VideoReadTransformHeader(c, 3, frame.data(), frame.size()));
    ASSERT_TRUE(VideoDecodeIntraFrame(c, frame.data(), frame.size(), out.target));
    EXPECT_GT(Psnr(out, source), quality == 100 ? 36 : 30) << quality;
    frame.resize(frame.size() - 3);  // the last record runs past the chunk
    EXPECT_FALSE(VideoDecodeIntraFrame(c, frame.data(), frame.size(), out.target));
  }
}

TEST(MovieTransformCodec, FlatRecordsPaintTheirMacroblock) {
  VideoCodec c = Codec32();
  Picture out(32, 16);
  std::fill(out.pixels.begin(), out.pixels.end(), 0xAB);
  // Quality 100: T[0] = 65536, so a value v is byte / 2: Y byte 40 -> v 20 -> Y 169; chroma 0 -> 1.
  std::vector<uint8_t> frame = {32, 0, 16, 0, 100, 0, 0, 0, 3, 40, 0, 0, 2, 1, 2};
  c.width = 32, c.height = 16, c.quality = 100;
  ASSERT_TRUE(VideoDecodeIntraFrame(c, frame.data(), frame.size(), out.target));
  uint32_t want = out.At(0, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(out.At(x, y), want);
  int r = int(want >> 16), g = int(want >> 8 & 255), b = int(want & 255);
  EXPECT_NEAR(r, 170, 2);
  EXPECT_NEAR(g, 169, 2);
  EXPECT_NEAR(b, 171, 2);
  EXPECT_EQ(out.At(20, 5), 0xABABABABu);  // a record of length 2 is not drawn
}

TEST(MovieTransformCodec, MotionFramesRoundTripAndCopy) {
  // The square moves two pixels (a move by one would put its colour edge inside a 2 x 2
  // square of shared chroma).
  RgbPicture a = datakit::SamplePicture(64, 48, 0), b = datakit::SamplePicture(64, 48, 1);
  VideoCodec c = Codec32();
  Picture first(64, 48), second(64, 48);
  std::vector<uint8_t> f0 = datakit::EncodeMotionFrame(a, nullptr, 100, false);
  ASSERT_TRUE(VideoReadTransformHeader(c, 4, f0.data(), f0.size()));
  EXPECT_TRUE(c.noMotion);
  ASSERT_TRUE(VideoDecodeMotionFrame(c, f0.data(), f0.size(), first.target, VideoTarget{}));
  EXPECT_GT(Psnr(first, a), 30);
  std::vector<uint8_t> f1 = datakit::EncodeMotionFrame(b, &a, 100, true);
  ASSERT_TRUE(VideoReadTransformHeader(c, 4, f1.data(), f1.size()));
  EXPECT_TRUE(c.exactColour);
  ASSERT_TRUE(VideoDecodeMotionFrame(c, f1.data(), f1.size(), second.target, first.target));
  EXPECT_GT(Psnr(second, b), 30);

  // Every macroblock copied with motion (1, 1): the previous content one pixel right and down.
  std::vector<uint8_t> shift = {64, 0, 48, 0, 100, 0, 0, 0};
  // Ten bits per macroblock {1, 0, dx 0001, dy 0001}, most significant bit first in
  // little-endian words.
  std::vector<uint8_t> stream;
  uint32_t word = 0;
  int used = 0;
  auto put = [&](uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
      word |= ((v >> i) & 1u) << (31 - used);
      if (++used == 32) AppendLeU32(stream, word), word = 0, used = 0;
    }
  };
  for (int mb = 0; mb < 12; ++mb) put(0x2, 2), put(1, 4), put(1, 4);
  if (used) AppendLeU32(stream, word);
  shift.insert(shift.end(), stream.begin(), stream.end());
  Picture third(64, 48);
  ASSERT_TRUE(VideoReadTransformHeader(c, 4, shift.data(), shift.size()));
  ASSERT_TRUE(VideoDecodeMotionFrame(c, shift.data(), shift.size(), third.target, second.target));
  EXPECT_EQ(third.At(17, 17), second.At(16, 16));
  EXPECT_EQ(third.At(40, 30), second.At(39, 29));
  EXPECT_EQ(third.At(0, 0), 0u);  // its source would lie outside: the macroblock is kept
}

TEST(MovieTransformCodec, FramesLargerThanTheirTargetAreRefused) {
  VideoCodec c = Codec32();
  std::vector<uint8_t> frame = datakit::EncodeIntraFrame(datakit::SamplePicture(64, 64, 0), 80);
  Picture small(32, 32);
  ASSERT_TRUE(VideoReadTransformHeader(c, 3, frame.data(), frame.size()));
  EXPECT_FALSE(VideoDecodeIntraFrame(c, frame.data(), frame.size(), small.target));
  EXPECT_FALSE(VideoDecodeMotionFrame(c, frame.data(), frame.size(), small.target, small.target));
  std::vector<uint8_t> huge = {0x00, 0x7F, 0x10, 0, 80, 0, 0, 0};
  EXPECT_FALSE(VideoReadTransformHeader(c, 4, huge.data(), huge.size()));
}

}  // namespace
