// BMP header reading, texture-file checks and pixel conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "datakit/lib/textures.h"
#include "gx/gx.h"
#include "gx/gxtex.h"

namespace {

using datakit::Bmp8;

std::vector<uint8_t> Encode(const Bmp8& b) { return datakit::EncodeBmp8(b); }

// Writes v lowest byte first, the order BMP headers use: 400 (0x190) becomes 90 01 00 00. There is
// no bounds check, so at + 4 must not exceed the vector's size.
void Set32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void Set16(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Runs the callback and returns what it wrote to stderr. The line counter goes back to zero first
// because GXDebugPrint falls silent after a hundred lines; without that, a message expected late
// in a run could be missing.
std::string Logged(const std::function<void()>& run) {
  GXDebugLineCount = 0;
  testing::internal::CaptureStderr();
  run();
  return testing::internal::GetCapturedStderr();
}

TEST(BmpRead, RoundTripsWriterOutputBothRowOrders) {
  for (bool bottomUp : {true, false}) {
    Bmp8 b = datakit::MakeTexture(8, true, 0x00102030, 0x00405060);
    b.bottomUp = bottomUp;
    std::vector<uint8_t> file = Encode(b);
    BMPPicture p{};
    ASSERT_EQ(BMPReadPicture(&p, file.data(), file.size()), 0);
    EXPECT_EQ(p.width, 8);
    EXPECT_EQ(p.height, 12);
    EXPECT_EQ(p.bottomUp, bottomUp ? 1 : 0);
    EXPECT_EQ(p.palette[1], 0x00102030u);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 8; ++x) {
        // The reader hands out rows in file order and only reports that order in bottomUp. In a
        // bottom-up file of 12 rows, picture row 0 is therefore stored row 11. The stride is
        // plainly the width because 8 is a multiple of four and the rows need no padding.
        int stored = bottomUp ? 11 - y : y;
        ASSERT_EQ(p.rows[stored * 8 + x], b.At(x, y)) << x << "," << y;
      }
  }
}

TEST(BmpRead, RejectsBadFilesWithTheirMessages) {
  Bmp8 b = datakit::MakeTexture(4, false, 0x00FF0000, 0x0000FF00);
  const std::vector<uint8_t> good = Encode(b);
  // part is the return value that names the stage which refused the file: 1 file header, 2 info
  // header, 3 colour table, 4 pixel rows. An empty message means that the refusal must log
  // nothing. The offsets patched below count from the start of the file, so the info header's own
  // fields begin at 14: width at 18, height at 22, planes at 26, bits at 28, compression at 30 and
  // colours used at 46.
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    int part;
    const char* message;
  } cases[] = {
      {"size one short", [](auto& f) { Set32(f, 2, static_cast<uint32_t>(f.size() - 1)); }, 1, ""},
      {"size one over", [](auto& f) { Set32(f, 2, static_cast<uint32_t>(f.size() + 1)); }, 1, ""},
      {"not BM", [](auto& f) { f[0] = 'X'; }, 1, ""},
      {"4-bit", [](auto& f) { Set16(f, 28, 4); }, 2, "didn't find 8-bit palettized BMP!"},
      {"24-bit", [](auto& f) { Set16(f, 28, 24); }, 2, "didn't find 8-bit palettized BMP!"},
      {"two planes", [](auto& f) { Set16(f, 26, 2); }, 2, "didn't find 8-bit palettized BMP!"},
      {"RLE", [](auto& f) { Set32(f, 30, 1); }, 2, "doesn't recognize compression type!"},
      {"257 colours", [](auto& f) { Set32(f, 46, 257); }, 3, ""},
      {"rows past the end", [](auto& f) { Set32(f, 22, 400); }, 4, ""},
      {"huge width", [](auto& f) { Set32(f, 18, 0x80000000u); }, 4, ""},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so one case's damage cannot cause the refusal expected of
    // the next.
    std::vector<uint8_t> f = good;
    c.damage(f);
    BMPPicture p{};
    int part = 0;
    std::string log = Logged([&] { part = BMPReadPicture(&p, f.data(), f.size()); });
    EXPECT_EQ(part, c.part) << c.what;
    if (*c.message)
      EXPECT_NE(log.find(c.message), std::string::npos) << c.what << ": " << log;
    else
      EXPECT_EQ(log, "") << c.what;
  }
  // Every cut of the file is refused without reading past the end.
  for (size_t n = 0; n < good.size(); ++n) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<ptrdiff_t>(n));
    // The size field fills bytes 2 to 5, so a cut needs at least 6 bytes before it can be patched.
    // Left unpatched, the stored size would disagree with the length and part 1 would turn away
    // every cut before the later parts saw short data.
    if (n >= 6) Set32(cut, 2, static_cast<uint32_t>(n));  // so that every part gets cut in turn
    BMPPicture p{};
    EXPECT_NE(BMPReadPicture(&p, cut.data(), cut.size()), 0) << n;
  }
}

TEST(BmpRead, ShortColourTableMovesCursorAndClearsTheRest) {
  // Entry i is grey level i + 1, so entry 15 is 0x00010101 * 16 = 0x00101010, the value looked for
  // below.
  std::vector<uint32_t> palette(16);
  for (uint32_t i = 0; i < 16; ++i) palette[i] = 0x00010101u * (i + 1);
  Bmp8 b = datakit::MakeBmp8(4, 4, palette, 3);
  std::vector<uint8_t> file = Encode(b);
  // The colour table follows the 14-byte file header and the 40-byte info header. Sixteen entries
  // of four bytes must then move the cursor on by 64.
  const uint8_t* cursor = file.data() + 14 + 40;
  BMPInfoHeader info{};
  info.clrUsed = 16;
  uint32_t out[256];
  // A filler that is not zero shows that entries 16 to 255 are really cleared and were not zero by
  // chance.
  for (uint32_t& v : out) v = 0xDEADBEEF;
  ASSERT_EQ(BMP_BitmapPalette(out, &info, &cursor, file.data() + file.size()), 1);
  EXPECT_EQ(cursor, file.data() + 14 + 40 + 64);
  EXPECT_EQ(out[15], 0x00101010u);
  EXPECT_EQ(out[16], 0u);
  EXPECT_EQ(out[255], 0u);
}

TEST(BmpRead, PaletteSizeBehindHeaders) {
  // Builds only the fields that the size calculation needs. A header of size 12 is the old core
  // layout, with 16-bit dimensions and the bit count at offset 10; the 40-byte layout has it at
  // 14. The buffer stays 40 bytes long in both cases.
  auto header = [](uint32_t size, int bits, uint32_t compression, uint32_t used) {
    std::vector<uint8_t> h(40, 0);
    Set32(h, 0, size);
    if (size == 12) {
      Set16(h, 10, static_cast<uint32_t>(bits));
    } else {
      Set16(h, 14, static_cast<uint32_t>(bits));
      Set32(h, 16, compression);
      Set32(h, 32, used);
    }
    return h;
  };
  // Core headers use three bytes per colour, so 8 bits give 256 * 3 = 768; the 40-byte header uses
  // four, giving 1024. At 16 bits, compression 3 means three 4-byte channel masks, hence 12. In
  // the last case only the low 16 bits of the colour count matter: 0x10010 counts as 16 colours,
  // or 64 bytes.
  struct Case {
    uint32_t size;
    int bits;
    uint32_t compression, used, bytes;
  } cases[] = {{12, 8, 0, 0, 768}, {12, 24, 0, 0, 0},     {40, 8, 0, 0, 1024}, {40, 8, 0, 16, 64},
               {40, 4, 0, 0, 64},  {40, 24, 0, 0, 0},     {40, 16, 3, 0, 12},  {40, 8, 0, 0x10010, 64}};
  for (const Case& c : cases) {
    std::vector<uint8_t> h = header(c.size, c.bits, c.compression, c.used);
    EXPECT_EQ(BMP_PaletteSize(h.data(), h.size()), c.bytes) << c.size << " " << c.bits;
  }
}

// Looks up a standard format and checks that the call answers with the same code. The check is an
// EXPECT, so a failed lookup is reported and the caller still gets the structure.
GXPixelFormat Format(int code) {
  GXPixelFormat f{};
  EXPECT_EQ(GXStandardPixelFormat(&f, code), code);
  return f;
}

TEST(PixelConversion, ColourToFormatAndBack) {
  // Going to the format drops low bits; coming back repeats the top bits to fill the byte. In
  // RGB565, 0x123456 becomes red 2, green 13 and blue 10, packed as 0x11AA. Blue 10 returns as 80
  // + 2 = 0x52. The 3-bit green of ARGB8332 repeats more than once: 100 becomes 10010010, or 0x92.
  // Formats without alpha come back with alpha 0.
  struct Case {
    int code;
    uint32_t argb, pixel, back;
  } cases[] = {
      {GX_FMT_RGB565, 0xFFFFFFFF, 0xFFFF, 0x00FFFFFF},   {GX_FMT_RGB565, 0x00FF0000, 0xF800, 0x00FF0000},
      {GX_FMT_RGB565, 0x00123456, 0x11AA, 0x00103452},   {GX_FMT_RGB555, 0x0000FF00, 0x03E0, 0x0000FF00},
      {GX_FMT_RGB555, 0x00808080, 0x4210, 0x00848484},   {GX_FMT_ARGB1555, 0xFF000000, 0x8000, 0xFF000000},
      {GX_FMT_ARGB1555, 0x7FFF00FF, 0x7C1F, 0x00FF00FF}, {GX_FMT_ARGB4444, 0x80FF8040, 0x8F84, 0x88FF8844},
      {GX_FMT_ARGB8332, 0x40FF80C0, 0x40F3, 0x40FF92FF}, {GX_FMT_ARGB8888, 0x12345678, 0x12345678, 0x12345678},
      {GX_FMT_RGB888X, 0x00ABCDEF, 0x00ABCDEF, 0x00ABCDEF}, {GX_FMT_RGB888, 0xFFABCDEF, 0x00ABCDEF, 0x00ABCDEF},
  };
  for (const Case& c : cases) {
    GXPixelFormat f = Format(c.code);
    EXPECT_EQ(GXConvertColourToFormat(&f, c.argb), c.pixel) << c.code << " " << std::hex << c.argb;
    // The way back starts from the expected pixel, not from the first call's result, so an error
    // in one direction does not upset the check of the other.
    EXPECT_EQ(GXConvertPixels(&f, c.pixel), c.back) << c.code << " " << std::hex << c.pixel;
  }
  // These three formats are not expanded to a colour: even a pixel with all its bits set yields 0.
  for (int code : {GX_FMT_RGB332, GX_FMT_PAL8, GX_FMT_PAL4}) {
    GXPixelFormat f = Format(code);
    EXPECT_EQ(GXConvertPixels(&f, 0xFF), 0u) << code;
  }
}

TEST(PixelConversion, PackRunsTurnTheKeyColourIntoTheKeyWord) {
  const uint8_t red[] = {255, 0, 0x12}, green[] = {0, 255, 0x34}, blue[] = {255, 0, 0x56};
  const uint8_t alpha = 255;
  // The first pixel is opaque magenta. Plain packing to ARGB1555 would give 0xFC1F, but it must
  // match the key and come out as 0x7C1F, with alpha clear. The other two keep their alpha bit:
  // 0x123456 becomes red 2, green 6, blue 10, which is 0x08CA, plus 0x8000.
  struct Case {
    int code;
    std::vector<uint32_t> expect;
  } cases[] = {
      {GX_FMT_ARGB1555, {0x7C1F, 0x83E0, 0x88CA}},
      {GX_FMT_ARGB4444, {0x0F0F, 0xF0F0, 0xF135}},
      {GX_FMT_RGB565, {0xF81F, 0x07E0, 0x11AA}},
      {GX_FMT_ARGB8888, {0x00FF00FF, 0xFF00FF00, 0xFF123456}},
      {GX_FMT_RGB888, {0xFF00FF, 0x00FF00, 0x123456}},
      {GX_FMT_RGB332, {0xE3, 0x1C, 0x05}},
  };
  for (const Case& c : cases) {
    GXPixelFormat f = Format(c.code);
    f.colourKeyFlag = 1;
    f.hasAlpha = f.alphaMask != 0;
    // The texture's key words: magenta with alpha 0 in the format's layout; for the formats
    // without alpha the key colour stays what it is.
    f.colourKeyLow = f.colourKeyHigh = GXConvertColourToFormat(&f, 0x00FF00FF);
    // Twelve bytes hold three pixels of the widest format, four bytes each.
    uint8_t out[12] = {};
    // The colour channels step by one byte per pixel. The alpha step is 0, so the single alpha
    // byte serves all three.
    GXPackPixels(out, &f, 3, red, 1, green, 1, blue, 1, &alpha, 0);
    for (int i = 0; i < 3; ++i) {
      uint32_t v = 0;
      // Joins one to four bytes, lowest first, so a single loop can read every pixel size.
      for (int k = 0; k < f.bytesPerPixel; ++k) v |= static_cast<uint32_t>(out[i * f.bytesPerPixel + k]) << (8 * k);
      EXPECT_EQ(v, c.expect[static_cast<size_t>(i)]) << c.code << " pixel " << i;
    }
  }
}

TEST(PixelConversion, DescribesAndClassifiesDeviceFormats) {
  // Bit depth, palette bits and channel masks together decide the code. Masks that fit no known
  // format give 0, as with the 4-4-4 masks when alpha is missing, or 10-bit channels.
  struct Case {
    int bits, palette;
    uint32_t r, g, b, a;
    int code;
  } cases[] = {
      {16, 0, 0x7C00, 0x3E0, 0x1F, 0x8000, 37}, {16, 0, 0xF00, 0xF0, 0xF, 0xF000, 68},
      {16, 0, 0xE0, 0x1C, 0x3, 0xFF00, 67},     {32, 0, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 71},
      {16, 0, 0xF800, 0x7E0, 0x1F, 0, 6},       {16, 0, 0x7C00, 0x3E0, 0x1F, 0, 5},
      {24, 0, 0xFF0000, 0xFF00, 0xFF, 0, 7},    {8, 0, 0xE0, 0x1C, 0x3, 0, 3},
      {8, 8, 0, 0, 0, 0, 18},                   {4, 4, 0, 0, 0, 0, 17},
      {16, 0, 0xF00, 0xF0, 0xF, 0, 0},     {32, 0, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 0},
  };
  for (const Case& c : cases) {
    GXPixelFormat f{};
    EXPECT_EQ(GXDescribePixelFormat(&f, c.bits, c.palette, c.r, c.g, c.b, c.a), c.code);
    // Integer division makes this 0 for the 4-bit format, where a pixel is less than a byte.
    EXPECT_EQ(f.bytesPerPixel, c.bits / 8);
  }
  GXPixelFormat f = Format(GX_FMT_RGB565);
  // An empty mask has no lowest bit, so alpha gets 31 for both shift and loss. Green's mask 0x7E0
  // starts at bit 5 and is six bits wide, which loses 8 - 6 = 2 bits of a byte.
  EXPECT_EQ(f.alphaShift, 31);
  EXPECT_EQ(f.alphaLoss, 31);
  EXPECT_EQ(f.greenShift, 5);
  EXPECT_EQ(f.greenLoss, 2);
  EXPECT_EQ(GXCountBits(0xF0F0), 8);
  EXPECT_EQ(GXLowestBit(0x0400), 10);
  EXPECT_EQ(GXLowestBit(0), 32);
}

}  // namespace

#include <unistd.h>

#include <cmath>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

const datakit::Format& BmpFormat() {
  for (const auto& f : datakit::Formats())
    if (f.name == "bmp") return f;
  throw std::runtime_error("no bmp format");
}

TEST(BmpKit, WritesTheFontsAndTestTexturesTheCheckerReads) {
  // The process id keeps test processes that run side by side out of each other's files. The
  // directory is removed first in case an earlier process with the same id left one behind.
  fs::path root = fs::temp_directory_path() / ("kq7-bmpkit-" + std::to_string(::getpid()));
  fs::remove_all(root);
  datakit::Layout layout = datakit::MakeLayout(root);
  const datakit::Format& f = BmpFormat();
  f.write(layout);
  // The two test textures are not in the font list, so they are added by hand.
  std::vector<std::string> names = {"tex1", "tex1a"};
  for (const auto& spec : datakit::FontSpecs()) names.push_back(spec.name);
  for (const char* needed : {"q5font", "q5font256", "aafont", "MAP4", "Abadi12", "lucidaj12", "lucidaj14"})
    EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
  for (const std::string& n : names) {
    fs::path p = layout.data / (n + ".bmp");
    ASSERT_TRUE(f.claims(p)) << n;
    std::string report;
    EXPECT_TRUE(f.check(p, report)) << n << ": " << report;
  }
  std::vector<uint8_t> broken = datakit::EncodeBmp8(datakit::MakeTestTexture());
  // With the last byte gone, the size stored in the header is one more than the real length, so
  // the check must blame the file header.
  broken.resize(broken.size() - 1);
  datakit::WriteFile(root / "broken.bmp", broken.data(), broken.size());
  std::string report;
  EXPECT_FALSE(f.check(root / "broken.bmp", report));
  EXPECT_NE(report.find("file header"), std::string::npos) << report;
  fs::remove_all(root);
}

// The capability tests stretch the test texture over the whole screen and read chosen
// points; each point must show what a device with the feature draws.
TEST(BmpKit, TestTextureServesEveryCapabilityTestsReadPoints) {
  const Bmp8 colour = datakit::MakeTestTexture();
  const Bmp8 alpha = datakit::MakeTestTextureAlpha();
  // Both textures are read at the same x and y below, so a difference in width would make the
  // pairs meaningless.
  ASSERT_EQ(colour.width, alpha.width);
  // Each value pairs a colour with an alpha. kNotWhite accepts black or the key colour and ignores
  // alpha. kNearKey is 0xFF00F0, close to the key but not equal to it, so it must stay opaque.
  enum Want { kKeyed, kWhite, kBlue, kOpaqueBlack, kOpaque, kNotWhite, kNearKey };
  // Texture coordinates at the screen's edges. When l is greater than r, the picture is mirrored.
  struct Rect {
    double l, t, r, b;
  };
  struct Read {
    const char* test;
    Rect rect;
    double sx, sy;  // screen point as a fraction of the display, with pixel offsets below
    int dx, dy;
    Want want;
  } reads[] = {
      {"one-bit alpha left", {0.1, 0.1, 0.9, 0.4}, 0, 0.5, 20, 0, kKeyed},
      {"one-bit alpha right", {0.1, 0.1, 0.9, 0.4}, 1, 0, -20, 20, kWhite},
      {"vertex alpha bottom right", {0.1, 0.1, 0.9, 0.4}, 1, 1, -20, -20, kWhite},
      {"key right", {0.1, 0.1, 0.9, 0.4}, 1, 0.5, -20, 0, kWhite},
      {"modulated alpha bottom left", {0.1, 0.1, 0.9, 0.4}, 0, 1, 20, -20, kKeyed},
      {"alpha-test depth mirrored", {0.9, 0.1, 0.1, 0.4}, 0, 0.5, 20, 0, kWhite},
      {"alpha-format key bottom left", {0.1, 0.1, 0.9, 0.9}, 0, 1, 20, -20, kBlue},
      {"alpha-format key top right", {0.1, 0.1, 0.9, 0.9}, 1, 0, -20, 20, kWhite},
      {"alpha-format key bottom right", {0.1, 0.1, 0.9, 0.9}, 1, 1, -20, -20, kNotWhite},
      {"filtered key and opaque fog", {0.1, 0.1, 0.9, 0.9}, 0.5, 0.5, 2, 10, kOpaqueBlack},
      {"keyed and translucent fog", {0.1, 0.1, 0.9, 0.9}, 1, 0.5, -20, 10, kOpaque},
      {"gouraud modulate", {0.1, 0.1, 0.9, 0.49}, 1, 1, -20, -20, kWhite},
      {"specular top", {0.1, 0.1, 0.4, 0.9}, 1, 0, -20, 20, kOpaqueBlack},
      // Bright only once the green specular is added.
      {"specular bottom", {0.1, 0.1, 0.4, 0.9}, 1, 1, -20, -20, kNearKey},
  };
  // The 20-pixel offsets cover a larger share of a small display, so the same point falls on
  // different texels at each size.
  const int displays[][2] = {{640, 480}, {800, 600}, {1024, 768}, {960, 720}};
  const uint32_t key = 0x00FF00FF;
  for (auto [w, h] : displays)
    for (const Read& r : reads) {
      double px = r.sx * w + r.dx, py = r.sy * h + r.dy;
      // For the first entry at 640x480, px is 20 and py is 240, so u = 0.1 + 0.8 * 20 / 640 =
      // 0.125 and v = 0.1 + 0.3 * 0.5 = 0.25.
      double u = r.rect.l + (r.rect.r - r.rect.l) * px / w, v = r.rect.t + (r.rect.b - r.rect.t) * py / h;
      // Every texel a filter could reach around the point must agree.
      for (int ox = -1; ox <= 1; ++ox)
        for (int oy = -1; oy <= 1; ++oy) {
          int x = static_cast<int>(std::floor(u * colour.width)) + ox;
          int y = static_cast<int>(std::floor(v * colour.height)) + oy;
          uint32_t c = colour.palette[colour.At(x, y)];
          // The palette colours are compared without alpha; opacity comes from the second texture
          // at the same texel.
          uint8_t a = alpha.At(x, y);
          bool ok = false;
          switch (r.want) {
            case kKeyed: ok = c == key && a == 0; break;
            case kWhite: ok = c == 0x00FFFFFF && a == 255; break;
            case kBlue: ok = c == 0x000000FF && a == 255; break;
            case kOpaqueBlack: ok = c == 0 && a == 255; break;
            case kOpaque: ok = c != key && a == 255; break;
            case kNotWhite: ok = c == 0 || c == key; break;
            case kNearKey: ok = c == 0x00FF00F0 && a == 255; break;
          }
          EXPECT_TRUE(ok) << r.test << " at " << w << "x" << h << " texel " << x << "," << y;
        }
    }
}

}  // namespace
