/*
 * Feeds PNG, GIF and JPEG data through ImageDecodeToBmp and checks the BMP that comes out. The
 * inputs are built in memory by the datakit encoders. Decode runs the conversion and ReadBmp turns
 * the result back into top-down RGB, which ExpectSame compares exactly for the lossless formats;
 * JPEG is held to a mean error instead. Broken inputs are made by cutting or patching good files,
 * and must fail with an empty output and a fitting message. The last tests call ImageWriteBmp
 * directly and run datakit's image check on files in a temporary directory.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"
#include "datakit/lib/images.h"
#include "platform/image.h"
#include "platform/bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using datakit::GifFrame;
using datakit::Rgb;
using datakit::RgbImage;


// Reads back a BMP as written by the kit, checking every header field and the row padding.
RgbImage ReadBmp(const Bytes& bmp) {
  RgbImage img;
  EXPECT_GE(bmp.size(), 54u);
  // EXPECT records a failure but carries on, so this return is what keeps the header reads below
  // inside the buffer.
  if (bmp.size() < 54) return img;
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(LeU32(bmp.data() + 2), bmp.size());
  EXPECT_EQ(LeU32(bmp.data() + 6), 0u);  // reserved words
  // Pixels start at 54: a 14-byte file header followed by the 40-byte information header, whose
  // own size is checked next.
  EXPECT_EQ(LeU32(bmp.data() + 10), 54u);
  EXPECT_EQ(LeU32(bmp.data() + 14), 40u);
  img.width = LeU32(bmp.data() + 18);
  img.height = LeU32(bmp.data() + 22);
  // One plane, 24 bits per pixel and compression 0, the plain layout that the row loop below
  // relies on.
  EXPECT_EQ(LeU16(bmp.data() + 26), 1);
  EXPECT_EQ(LeU16(bmp.data() + 28), 24);
  EXPECT_EQ(LeU32(bmp.data() + 30), 0u);
  // Rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes, stored as 16; a
  // width of 7 gives 21, stored as 24.
  size_t stride = (img.width * 3 + 3) / 4 * 4;
  EXPECT_EQ(LeU32(bmp.data() + 34), stride * img.height);
  EXPECT_EQ(bmp.size(), 54 + stride * img.height);
  // The row loop trusts the header's width and height, so it may run only when the buffer holds
  // exactly that many padded rows.
  if (bmp.size() != 54 + stride * img.height) return img;
  img.rgb.resize(size_t{img.width} * img.height * 3);
  for (uint32_t y = 0; y < img.height; ++y) {
    const uint8_t* row = bmp.data() + 54 + (img.height - 1 - y) * stride;  // bottom-up
    for (uint32_t x = 0; x < img.width; ++x) {
      uint8_t* p = &img.rgb[(size_t{y} * img.width + x) * 3];
      // File pixels are stored blue, green, red; RgbImage wants red first.
      p[0] = row[x * 3 + 2];
      p[1] = row[x * 3 + 1];
      p[2] = row[x * 3 + 0];
    }
    for (size_t pad = img.width * 3; pad < stride; ++pad) EXPECT_EQ(row[pad], 0) << "padding of row " << y;
  }
  return img;
}

RgbImage Decode(const Bytes& file) {
  Bytes bmp;
  std::string error;
  // EXPECT is used because ASSERT cannot return from a function with a result. After a failed
  // decode ReadBmp still runs, and its size check stops it on an empty buffer.
  EXPECT_TRUE(ImageDecodeToBmp(file.data(), file.size(), bmp, &error)) << error;
  return ReadBmp(bmp);
}

void ExpectSame(const RgbImage& got, const RgbImage& want, const std::string& name) {
  EXPECT_EQ(got.width, want.width) << name;
  EXPECT_EQ(got.height, want.height) << name;
  // Compared as a bool, so that a mismatch prints the case's name and not the pixel vectors.
  EXPECT_TRUE(got.rgb == want.rgb) << name;
}

TEST(ImageKit, StartsAndStops) {
  // The decoding tests below do not call ImageKitInit first.
  EXPECT_EQ(ImageKitInit(), 1);
  ImageKitShutdown();
}


TEST(ImageKit, PngEveryColourTypeDecodesExactly) {
  // The odd width matters for the packed formats: 7 one-bit pixels leave one spare bit in their
  // byte, and 7 four-bit pixels leave half of the fourth byte unused.
  const RgbImage src = datakit::TestPattern(7, 5, 3);
  const size_t n = size_t{src.width} * src.height;
  // The cases are filled by position, so the order of the fields must be kept. The rows hold
  // samples packed as the colour type and depth demand, while want is the 8-bit RGB picture
  // expected from them.
  struct Case {
    std::string name;
    int colorType, depth;
    Bytes rows;
    std::vector<Rgb> palette;
    bool interlaced;
    RgbImage want;
    Bytes paletteAlpha;
  };
  std::vector<Case> cases;
  cases.push_back({"rgb", PNG_COLOR_TYPE_RGB, 8, src.rgb, {}, false, src, {}});
  cases.push_back({"rgb interlaced", PNG_COLOR_TYPE_RGB, 8, src.rgb, {}, true, src, {}});
  {
    Case c{"rgba, alpha dropped", PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, false, src, {}};
    for (size_t i = 0; i < n; ++i) {
      c.rows.insert(c.rows.end(), &src.rgb[i * 3], &src.rgb[i * 3] + 3);
      // The alpha wraps at 256 (pixel 7 gets 280 - 256 = 24) and is 0 for the first pixel. The
      // expected picture stays the source itself, so blending with the alpha would fail.
      c.rows.push_back(static_cast<uint8_t>(i * 40));
    }
    cases.push_back(c);
  }
  {
    Case c{"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, {}, {}, false, src, {}};
    // PNG stores 16-bit samples high byte first. The low byte is the complement, so that rounding
    // shows: 0x12 becomes 0x12ED, which must decode to its high byte 0x12, where scaling to the
    // nearest 8-bit value would give 0x13.
    for (uint8_t v : src.rgb) c.rows.insert(c.rows.end(), {v, static_cast<uint8_t>(~v)});
    cases.push_back(c);
  }
  {
    Case c{"grey", PNG_COLOR_TYPE_GRAY, 8, {}, {}, false, src, {}};
    Case ga{"grey with alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, {}, {}, false, src, {}};
    for (size_t i = 0; i < n; ++i) {
      uint8_t g = src.rgb[i * 3];
      c.rows.push_back(g);
      // Every alpha is 0, yet the full grey value is expected back.
      ga.rows.insert(ga.rows.end(), {g, 0});
      for (int k = 0; k < 3; ++k) c.want.rgb[i * 3 + k] = g;
    }
    ga.want = c.want;
    cases.push_back(c);
    cases.push_back(ga);
  }
  {
    // 1-bit grey: each row starts on a fresh byte; bits from the highest.
    Case c{"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, {}, {}, false, src, {}};
    for (uint32_t y = 0; y < src.height; ++y) {
      uint8_t byte = 0;
      for (uint32_t x = 0; x < src.width; ++x) {
        bool on = (x + y) % 3 == 0;
        // The leftmost pixel takes bit 0x80 and the seventh takes 0x02. A single byte per row is
        // enough only while the width is at most 8.
        if (on) byte |= 0x80 >> x;
        for (int k = 0; k < 3; ++k) c.want.rgb[(y * src.width + x) * 3 + k] = on ? 255 : 0;
      }
      c.rows.push_back(byte);
    }
    cases.push_back(c);
  }
  {
    // 4-bit palette, odd width: the last nibble of each row is unused.
    std::vector<Rgb> palette;
    // All values fit a byte for i up to 15: the largest are 240, 255 and 225. No two entries are
    // alike, so a wrong index gives a wrong colour.
    for (int i = 0; i < 16; ++i) palette.push_back({uint8_t(i * 16), uint8_t(255 - i * 9), uint8_t(i * i)});
    Case c{"palette 4-bit interlaced", PNG_COLOR_TYPE_PALETTE, 4, {}, palette, true, src, {}};
    for (uint32_t y = 0; y < src.height; ++y) {
      Bytes row((src.width + 1) / 2, 0);
      for (uint32_t x = 0; x < src.width; ++x) {
        uint8_t index = static_cast<uint8_t>((x * 3 + y * 5) % 16);
        // The even pixel goes in the high nibble. Row 0 starts with indices 0 and 3, so its first
        // byte is 0x03.
        row[x / 2] |= x % 2 ? index : index << 4;
        Rgb p = palette[index];
        uint8_t* w = &c.want.rgb[(y * src.width + x) * 3];
        w[0] = p.r, w[1] = p.g, w[2] = p.b;
      }
      c.rows.insert(c.rows.end(), row.begin(), row.end());
    }
    cases.push_back(c);
    c.name = "palette with transparent entries";
    // Four alpha values for sixteen entries; PNG takes the remaining entries as opaque. The
    // expected picture is unchanged, so even entry 0, fully transparent, must come out in its own
    // colour.
    c.paletteAlpha = {0, 128, 255, 7};
    cases.push_back(c);
  }
  for (const auto& c : cases) {
    Bytes png =
        datakit::EncodePng(src.width, src.height, c.colorType, c.depth, c.rows, c.palette, c.interlaced, c.paletteAlpha);
    ASSERT_FALSE(png.empty()) << c.name;
    ExpectSame(Decode(png), c.want, c.name);
  }
}

TEST(ImageKit, GifFirstImageOnItsScreen) {
  std::vector<Rgb> palette = {{0, 0, 0}, {10, 200, 30}, {255, 255, 255}, {90, 60, 30}};
  auto frame = [](uint16_t left, uint16_t top, uint16_t w, uint16_t h, bool interlaced) {
    GifFrame f{left, top, w, h, Bytes(size_t{w} * h), interlaced, {}};
    // The remainder keeps each index below 4, which is the size of both the shared palette and the
    // local one below.
    for (size_t i = 0; i < f.indices.size(); ++i) f.indices[i] = static_cast<uint8_t>((i * 5 + i / w) % 4);
    return f;
  };
  // What a frame should look like drawn on a screen filled with the background colour.
  auto expected = [](uint16_t sw, uint16_t sh, const std::vector<Rgb>& pal, int bg, const GifFrame& f) {
    RgbImage img{sw, sh, Bytes(size_t{sw} * sh * 3)};
    for (size_t i = 0; i < size_t{sw} * sh; ++i) {
      img.rgb[i * 3] = pal[bg].r, img.rgb[i * 3 + 1] = pal[bg].g, img.rgb[i * 3 + 2] = pal[bg].b;
    }
    // A local palette replaces the shared one for the frame's pixels only; the background has
    // already been filled from the shared one.
    const auto& fp = f.localPalette.empty() ? pal : f.localPalette;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        int sx = f.left + x, sy = f.top + y;
        // Parts of the frame beyond the screen are dropped. A 6 x 6 frame at (4, 4) on an 8 x 8
        // screen shows only its first 4 x 4 pixels.
        if (sx >= sw || sy >= sh) continue;
        Rgb c = fp[f.indices[size_t(y) * f.width + x]];
        uint8_t* p = &img.rgb[(size_t(sy) * sw + sx) * 3];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
    return img;
  };
  struct Case {
    std::string name;
    uint16_t sw, sh;
    int bg;
    std::vector<GifFrame> frames;
  };
  GifFrame local = frame(1, 1, 3, 3, false);
  // None of these colours is in the shared palette, so decoding with the wrong table cannot pass.
  local.localPalette = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};
  std::vector<Case> cases = {
      {"whole screen, odd width", 7, 5, 0, {frame(0, 0, 7, 5, false)}},
      {"interlaced, placed, background around", 20, 21, 1, {frame(3, 2, 10, 17, true)}},
      {"only the first of two frames", 8, 8, 3, {frame(0, 0, 8, 8, false), frame(2, 2, 4, 4, false)}},
      {"local palette", 5, 5, 2, {local}},
      {"frame clipped to the screen", 8, 8, 0, {frame(4, 4, 6, 6, false)}},
  };
  for (const auto& c : cases) {
    Bytes gif = datakit::EncodeGif(c.sw, c.sh, palette, c.bg, c.frames);
    ASSERT_FALSE(gif.empty()) << c.name;
    ExpectSame(Decode(gif), expected(c.sw, c.sh, palette, c.bg, c.frames[0]), c.name);
  }
}

TEST(ImageKit, JpegDecodesCloseToTheSource) {
  // Smooth ramps: what the lossy coding keeps well.
  RgbImage src{33, 20, Bytes(33 * 20 * 3)};
  for (uint32_t y = 0; y < src.height; ++y)
    for (uint32_t x = 0; x < src.width; ++x) {
      uint8_t* p = &src.rgb[(y * src.width + x) * 3];
      // The largest values are 32 * 6 = 192, 19 * 10 = 190 and 51 * 3 = 153. A ramp that wrapped
      // past 255 would make a hard edge, which lossy coding blurs.
      p[0] = static_cast<uint8_t>(x * 6), p[1] = static_cast<uint8_t>(y * 10), p[2] = static_cast<uint8_t>((x + y) * 3);
    }

  struct Case {
    const char* name;
    int quality;
    bool gray, progressive;
    // Upper bound on the mean absolute difference per colour sample, on the 0 to 255 scale.
    double meanError;
  } cases[] = {
      {"baseline", 95, false, false, 4.0},
      {"progressive", 95, false, true, 4.0},
      {"grey", 95, true, false, 2.0},
      {"low quality", 20, false, false, 16.0},
  };
  for (const auto& c : cases) {
    Bytes jpg = datakit::EncodeJpeg(src, c.quality, c.gray, c.progressive);
    ASSERT_FALSE(jpg.empty()) << c.name;
    RgbImage got = Decode(jpg);
    // The sizes must agree before the loop below, which indexes the source by the length of the
    // decoded data.
    ASSERT_EQ(got.width, src.width) << c.name;
    ASSERT_EQ(got.height, src.height) << c.name;
    double total = 0;
    for (size_t i = 0; i < got.rgb.size(); ++i) {
      // For grey the reference is the red sample of the same pixel: i / 3 * 3 rounds down to the
      // pixel's start, so i = 7 compares with sample 6.
      int want = c.gray ? src.rgb[i / 3 * 3] : src.rgb[i];
      total += std::abs(int(got.rgb[i]) - want);
      // A grey JPEG must still give three equal samples per pixel; the second and third are
      // compared with the first.
      if (c.gray && i % 3) ASSERT_EQ(got.rgb[i], got.rgb[i - i % 3]) << c.name;
    }
    EXPECT_LT(total / double(got.rgb.size()), c.meanError) << c.name;
  }
}

// Rewrites the width and height of a PNG's header chunk and mends its check value.
Bytes PatchPngSize(Bytes png, uint32_t w, uint32_t h) {
  // The 8-byte signature, the chunk's length and its type put the width at byte 16 and the height
  // at byte 20, both high byte first.
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<uint8_t>(w >> (24 - 8 * i));
    png[20 + i] = static_cast<uint8_t>(h >> (24 - 8 * i));
  }
  // The check value covers the 4-byte type and 13 bytes of data, 17 from offset 12, and sits right
  // behind them at 29. Left stale, it would have the file refused as damaged before its size
  // counted.
  uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + 12, 17));
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
  return png;
}

// Rewrites the size in a JPEG's frame header.
Bytes PatchJpegSize(Bytes jpg, uint16_t w, uint16_t h) {
  // Searches for the first baseline (C0) or progressive (C2) frame marker, starting behind the
  // 2-byte start marker. Marker, segment length and precision take five bytes, then come height
  // and width. The loop bound keeps the last write, i + 8, inside the buffer; without a match the
  // data come back unchanged.
  for (size_t i = 2; i + 9 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && (jpg[i + 1] == 0xC0 || jpg[i + 1] == 0xC2)) {
      jpg[i + 5] = static_cast<uint8_t>(h >> 8), jpg[i + 6] = static_cast<uint8_t>(h);
      jpg[i + 7] = static_cast<uint8_t>(w >> 8), jpg[i + 8] = static_cast<uint8_t>(w);
      break;
    }
  return jpg;
}

// A length beyond the end gives the whole buffer, so the end iterator stays in range.
Bytes Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + std::min(n, b.size())); }

TEST(ImageKit, RejectsBadImages) {
  const RgbImage src = datakit::TestPattern(16, 16, 1);
  const Bytes png = datakit::EncodePng(src.width, src.height, PNG_COLOR_TYPE_RGB, 8, src.rgb);
  const Bytes jpg = datakit::EncodeJpeg(src, 90);
  std::vector<Rgb> palette = {{0, 0, 0}, {255, 0, 0}};
  GifFrame f{0, 0, 16, 16, Bytes(256, 1), false, {}};
  const Bytes gif = datakit::EncodeGif(16, 16, palette, 0, {f});
  // The GIF with its global colour table taken out (flag bit and table, 2 entries).
  Bytes noColours = gif;
  // The top bit of byte 10 announces the table, which begins after the 6-byte signature and 7-byte
  // screen descriptor. Flag and table must go together, or the 6 colour bytes would be read as the
  // next block.
  noColours[10] &= 0x7F;
  noColours.erase(noColours.begin() + 13, noColours.begin() + 19);
  Bytes badCrc = png;
  // Byte 17 belongs to the width, turning 16 into 65552, while the chunk's check value is left as
  // it was.
  badCrc[17] ^= 1;
  // Only the screen is huge here; the frame stays 16 x 16. The next one is the reverse: a wide
  // frame, used below on a screen of 0 x 0.
  Bytes bigGifScreen = datakit::EncodeGif(65535, 65535, palette, 0, {f});
  GifFrame big{0, 0, 65535, 1, Bytes(65535, 0), false, {}};
  // The cuts below fall on format boundaries: 12 bytes are a PNG's whole end chunk, 2 bytes a
  // JPEG's end marker, and the first 13 bytes of a GIF its signature and screen descriptor. The
  // last field is text that the error message must contain.
  struct Case {
    const char* name;
    Bytes data;
    const char* says;
  } cases[] = {
      {"empty", {}, "no image data"},
      {"unknown content", {'B', 'M', 0, 0, 0, 0, 0, 0}, "not a JPEG, GIF or PNG"},
      {"jpeg signature only", {0xFF, 0xD8, 0xFF}, "JPEG"},
      {"jpeg cut in half", Cut(jpg, jpg.size() / 2), "JPEG"},
      {"jpeg without its end", Cut(jpg, jpg.size() - 2), "JPEG"},
      {"jpeg too wide", PatchJpegSize(jpg, 20000, 16), "too large"},
      {"jpeg too many pixels", PatchJpegSize(jpg, 16000, 16000), "too large"},
      {"png cut in the data", Cut(png, png.size() / 2), "ends early"},
      {"png without its end chunk", Cut(png, png.size() - 12), "ends early"},
      {"png header damaged", badCrc, "PNG"},
      {"png too wide", PatchPngSize(png, 20000, 1), "PNG"},
      {"png too many pixels", PatchPngSize(png, 16384, 16384), "too large"},
      {"jpeg of too many scans", datakit::EncodeJpeg(src, 90, true, true, 4), "scans"},
      {"gif cut in the data", Cut(gif, gif.size() - 8), "GIF"},
      {"gif header only", Cut(gif, 13), "GIF"},
      {"gif screen too large", bigGifScreen, "too large"},
      {"gif image too large", datakit::EncodeGif(0, 0, palette, 0, {big}), "too large"},
      {"gif without colours", noColours, "colour"},
      {"gif without an image", datakit::EncodeGif(16, 16, palette, 0, {}), "no image"},
  };
  for (const auto& c : cases) {
    // Starts with bytes in it, so the test sees that a failed decode empties the output and does
    // not merely leave it untouched.
    Bytes bmp = {1, 2, 3};
    std::string error;
    EXPECT_FALSE(ImageDecodeToBmp(c.data.data(), c.data.size(), bmp, &error)) << c.name;
    EXPECT_TRUE(bmp.empty()) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
  // The source images themselves are fine, and so is a JPEG of many but not too many scans.
  const Bytes manyScans = datakit::EncodeJpeg(src, 90, true, true, 1);
  for (const Bytes* good : {&png, &jpg, &gif, &manyScans}) EXPECT_EQ(Decode(*good).width, 16u);
}

TEST(ImageKit, WritesBmpFromRgb) {
  const RgbImage src = datakit::TestPattern(5, 3, 7);  // 15-byte rows padded to 16
  Bytes bmp;
  ASSERT_TRUE(ImageWriteBmp(src.rgb.data(), src.width, src.height, bmp));
  EXPECT_EQ(bmp.size(), 54u + 16 * 3);
  ExpectSame(ReadBmp(bmp), src, "5 x 3");
  // The bottom row comes first, blue first.
  EXPECT_EQ(bmp[54], src.rgb[2 * 15 + 2]);
  // The last of three rows starts at source byte 2 * 15 = 30. Its first pixel's red lands at file
  // byte 56, behind blue and green.
  EXPECT_EQ(bmp[56], src.rgb[2 * 15 + 0]);
  // Only three bytes back the sizes claimed below, so each call has to refuse before it reads any
  // pixels.
  Bytes pixel(3);
  EXPECT_FALSE(ImageWriteBmp(pixel.data(), 0, 1, bmp));
  EXPECT_FALSE(ImageWriteBmp(pixel.data(), kImageMaxSide + 1, 1, bmp));
  // Neither side is over the limit here; it is their product that must be refused.
  EXPECT_FALSE(ImageWriteBmp(pixel.data(), kImageMaxSide, kImageMaxSide, bmp));
}

TEST(ImageKit, DatakitChecksImageFiles) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("kq7-images-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const RgbImage src = datakit::TestPattern(13, 9);
  Bytes png = datakit::EncodePng(src.width, src.height, PNG_COLOR_TYPE_RGB, 8, src.rgb);
  // The upper-case extension is deliberate: the format must claim the file all the same.
  datakit::WriteFile(dir / "ok.PNG", png.data(), png.size());
  // Just the six signature bytes: enough to be taken for a GIF, with nothing behind them to
  // decode.
  datakit::WriteFile(dir / "bad.gif", "GIF89a", 6);
  const datakit::Format* format = nullptr;
  // The pointer is used after the loop, so it relies on Formats() giving access to a list that
  // outlives it.
  for (const auto& f : datakit::Formats())
    if (f.name == "image") format = &f;
  ASSERT_NE(format, nullptr);
  std::string report;
  ASSERT_TRUE(format->claims(dir / "ok.PNG"));
  EXPECT_TRUE(format->check(dir / "ok.PNG", report)) << report;
  EXPECT_NE(report.find("BMP 13 x 9"), std::string::npos) << report;
  EXPECT_FALSE(format->check(dir / "bad.gif", report));
  EXPECT_FALSE(report.empty());
  fs::remove_all(dir);
}

}  // namespace
