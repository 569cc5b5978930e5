// Data kit: BMP textures with alpha maps, bitmap-font glyph sheets and the capability-test
// textures; the BMP checker and the seeds of the BMP fuzz target.
#include "datakit/lib/textures.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "datakit/lib/guidata.h"
#include "gx/gxtex.h"
#include "platform/bytes.h"

namespace datakit {

namespace {


constexpr uint32_t kMagenta = 0x00FF00FF;

// The kit's own 5 x 7 face for codes 32..126: five columns per character, bit 0 the top row.
const uint8_t kFace[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5F, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7F, 0x14, 0x7F, 0x14}, {0x24, 0x2A, 0x7F, 0x2A, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1C, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1C, 0x00}, {0x08, 0x2A, 0x1C, 0x2A, 0x08}, {0x08, 0x08, 0x3E, 0x08, 0x08},
    {0x00, 0x50, 0x30, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3E, 0x51, 0x49, 0x45, 0x3E}, {0x00, 0x42, 0x7F, 0x40, 0x00},
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4B, 0x31}, {0x18, 0x14, 0x12, 0x7F, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3C, 0x4A, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1E}, {0x00, 0x36, 0x36, 0x00, 0x00},
    {0x00, 0x56, 0x36, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3E},
    {0x7E, 0x11, 0x11, 0x11, 0x7E}, {0x7F, 0x49, 0x49, 0x49, 0x36}, {0x3E, 0x41, 0x41, 0x41, 0x22},
    {0x7F, 0x41, 0x41, 0x22, 0x1C}, {0x7F, 0x49, 0x49, 0x49, 0x41}, {0x7F, 0x09, 0x09, 0x01, 0x01},
    {0x3E, 0x41, 0x41, 0x51, 0x32}, {0x7F, 0x08, 0x08, 0x08, 0x7F}, {0x00, 0x41, 0x7F, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3F, 0x01}, {0x7F, 0x08, 0x14, 0x22, 0x41}, {0x7F, 0x40, 0x40, 0x40, 0x40},
    {0x7F, 0x02, 0x04, 0x02, 0x7F}, {0x7F, 0x04, 0x08, 0x10, 0x7F}, {0x3E, 0x41, 0x41, 0x41, 0x3E},
    {0x7F, 0x09, 0x09, 0x09, 0x06}, {0x3E, 0x41, 0x51, 0x21, 0x5E}, {0x7F, 0x09, 0x19, 0x29, 0x46},
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7F, 0x01, 0x01}, {0x3F, 0x40, 0x40, 0x40, 0x3F},
    {0x1F, 0x20, 0x40, 0x20, 0x1F}, {0x7F, 0x20, 0x18, 0x20, 0x7F}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x03, 0x04, 0x78, 0x04, 0x03}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7F, 0x41, 0x41, 0x00},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7F, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},
    {0x7F, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7F},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7E, 0x09, 0x01, 0x02}, {0x08, 0x14, 0x54, 0x54, 0x3C},
    {0x7F, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7D, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3D, 0x00},
    {0x00, 0x7F, 0x10, 0x28, 0x44}, {0x00, 0x41, 0x7F, 0x40, 0x00}, {0x7C, 0x04, 0x18, 0x04, 0x78},
    {0x7C, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7C, 0x14, 0x14, 0x14, 0x08},
    {0x08, 0x14, 0x14, 0x18, 0x7C}, {0x7C, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},
    {0x04, 0x3F, 0x44, 0x40, 0x20}, {0x3C, 0x40, 0x40, 0x20, 0x7C}, {0x1C, 0x20, 0x40, 0x20, 0x1C},
    {0x3C, 0x40, 0x30, 0x40, 0x3C}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0C, 0x50, 0x50, 0x50, 0x3C},
    {0x44, 0x64, 0x54, 0x4C, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7F, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x08, 0x04, 0x08, 0x10, 0x08},
};

}  // namespace

Bmp8 MakeBmp8(int width, int height, std::vector<uint32_t> palette, uint8_t fill) {
  Bmp8 b;
  b.width = width;
  b.height = height;
  b.palette = std::move(palette);
  b.pixels.assign(static_cast<size_t>(width) * height, fill);
  return b;
}

std::vector<uint8_t> EncodeBmp8(const Bmp8& p) {
  if (p.palette.empty() || p.palette.size() > 256) throw std::runtime_error("a BMP needs 1 to 256 colours");
  if (p.pixels.size() != static_cast<size_t>(p.width) * p.height) throw std::runtime_error("BMP pixel count");
  uint32_t colours = static_cast<uint32_t>(p.palette.size());
  uint32_t offBits = 14 + 40 + 4 * colours;
  uint32_t size = offBits + static_cast<uint32_t>(p.pixels.size());
  std::vector<uint8_t> out;
  out.reserve(size);
  AppendLeU16(out, 0x4D42);
  AppendLeU32(out, size);
  AppendLeU16(out, 0);
  AppendLeU16(out, 0);
  AppendLeU32(out, offBits);
  AppendLeU32(out, 40);
  AppendLeU32(out, static_cast<uint32_t>(p.width));
  AppendLeU32(out, static_cast<uint32_t>(p.bottomUp ? p.height : -p.height));
  AppendLeU16(out, 1);
  AppendLeU16(out, 8);
  AppendLeU32(out, 0);
  AppendLeU32(out, static_cast<uint32_t>(p.pixels.size()));
  AppendLeU32(out, 2835);
  AppendLeU32(out, 2835);
  AppendLeU32(out, colours == 256 ? 0 : colours);
  AppendLeU32(out, 0);
  for (uint32_t c : p.palette) AppendLeU32(out, c & 0x00FFFFFF);
  for (int r = 0; r < p.height; ++r) {
    int y = p.bottomUp ? p.height - 1 - r : r;
    const uint8_t* row = &p.pixels[static_cast<size_t>(y) * p.width];
    out.insert(out.end(), row, row + p.width);
  }
  return out;
}

void WriteBmp8(const fs::path& path, const Bmp8& picture) {
  std::vector<uint8_t> bytes = EncodeBmp8(picture);
  WriteFile(path, bytes.data(), bytes.size());
}

Bmp8 MakeTexture(int size, bool mipRow, uint32_t colourA, uint32_t colourB) {
  std::vector<uint32_t> palette = {kMagenta, colourA, colourB};
  for (int level = 1; level <= 10; ++level)  // one distinct grey per smaller level
    palette.push_back(static_cast<uint32_t>(level * 20) * 0x010101u);
  Bmp8 b = MakeBmp8(size, mipRow && size > 1 ? size + size / 2 : size, palette, 0);
  int cell = size >= 8 ? size / 8 : 1;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) b.At(x, y) = static_cast<uint8_t>(1 + (((x / cell) + (y / cell)) & 1));
  if (mipRow) {
    int x0 = 0, step = 1;
    for (int s = size / 2; s >= 1; s /= 2, ++step) {
      for (int y = 0; y < s; ++y)
        for (int x = 0; x < s; ++x) b.At(x0 + x, size + y) = static_cast<uint8_t>(2 + step);
      x0 += s;
    }
  }
  return b;
}

Bmp8 MakeAlphaMap(const Bmp8& colour, uint8_t (*alpha)(const Bmp8&, int, int)) {
  std::vector<uint32_t> greys(256);
  for (uint32_t i = 0; i < 256; ++i) greys[i] = i * 0x010101u;
  Bmp8 a = MakeBmp8(colour.width, colour.height, greys, 0);
  a.bottomUp = colour.bottomUp;
  for (int y = 0; y < colour.height; ++y)
    for (int x = 0; x < colour.width; ++x) a.At(x, y) = alpha(colour, x, y);
  return a;
}

bool FontInk(unsigned char c, int x, int y) {
  if (c < 32 || c > 126 || x < 0 || x >= 5 || y < 1 || y >= 8) return false;
  return (kFace[c - 32][x] >> (y - 1)) & 1;
}

Bmp8 MakeFontSheet(int size, int scale, int codes) {
  Bmp8 b = MakeBmp8(size, size, {kMagenta, 0x00808080, 0x00FFFFFF, 0x00000000}, 0);
  int cw = kFontCellWidth * scale, ch = kFontCellHeight * scale;
  int columns = (size - 1) / (cw + 1);
  if (columns < 1 || codes < 1 || codes > 256) throw std::runtime_error("font sheet too small");
  int rows = (codes + columns - 1) / columns;
  if (rows * (ch + 1) + 1 >= size) throw std::runtime_error("font sheet too small");
  for (int code = 0; code < codes; ++code) {
    int x0 = (code % columns) * (cw + 1), y0 = (code / columns) * (ch + 1);
    for (int i = 0; i <= cw + 1; ++i) b.At(x0 + i, y0) = b.At(x0 + i, y0 + ch + 1) = 1;
    for (int j = 0; j <= ch + 1; ++j) b.At(x0, y0 + j) = b.At(x0 + cw + 1, y0 + j) = 1;
    for (int y = 0; y < ch; ++y)
      for (int x = 0; x < cw; ++x)
        if (FontInk(static_cast<unsigned char>(code), x / scale, y / scale)) b.At(x0 + 1 + x, y0 + 1 + y) = 2;
  }
  return b;
}

const std::vector<FontSpec>& FontSpecs() {
  static const std::vector<FontSpec> specs = {
      {"q5font", 1},    {"q5font256", 1}, {"aafont", 1},    {"MAP4", 1},      {"Abadi10", 1},
      {"Abadi12", 1},   {"lucidaj10", 1}, {"lucidaj12", 2}, {"lucidaj14", 2},
  };
  return specs;
}

// The capability tests stretch "tex1" over the screen with texture rectangles inside
// (0.1, 0.1)-(0.9, 0.9) and read chosen points: the regions below give every test's points
// the content that a device with the feature draws as the test expects.
Bmp8 MakeTestTexture() {
  enum : uint8_t { kBlack, kWhite, kKey, kBlue, kNearKey };
  const int n = 128;
  Bmp8 b = MakeBmp8(n, n, {0x00000000, 0x00FFFFFF, kMagenta, 0x000000FF, 0x00FF00F0}, kBlack);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double u = (x + 0.5) / n, v = (y + 0.5) / n;
      uint8_t c = kBlack;
      if (u < 0.25 && v >= 0.2 && v < 0.45) c = kKey;               // cut-out and key tests, left reads
      if (u >= 0.75 && v < 0.6) c = kWhite;                         // opaque right column
      if (u < 0.25 && v >= 0.75) c = kBlue;                         // alpha-format key test
      if (u >= 0.30 && u < 0.48 && v >= 0.45 && v < 0.6) c = kKey;  // key beside the filtered read
      // Specular test, lower read: a colour just off the key, so that only a device that adds
      // the specular colour turns it white.
      if (u >= 0.30 && u < 0.5 && v >= 0.75) c = kNearKey;
      b.At(x, y) = c;
    }
  return b;
}

Bmp8 MakeTestTextureAlpha() {
  return MakeAlphaMap(MakeTestTexture(), [](const Bmp8& c, int x, int y) -> uint8_t {
    return c.palette[c.At(x, y)] == kMagenta ? 0 : 255;
  });
}

namespace {

void WriteAll(const Layout& l) {
  for (const FontSpec& f : FontSpecs())
    WriteBmp8(l.data / (std::string(f.name) + ".bmp"), MakeFontSheet(256, f.scale, f.scale == 1 ? 256 : 128));
  WriteBmp8(l.data / "tex1.bmp", MakeTestTexture());
  WriteBmp8(l.data / "tex1a.bmp", MakeTestTextureAlpha());
}

bool Check(const fs::path& path, std::string& report) {
  std::vector<unsigned char> data = ReadFile(path);
  BMPPicture picture{};
  int failed = BMPReadPicture(&picture, data.data(), data.size());
  static const char* const parts[] = {"", "file header", "info header", "colour table", "pixel rows"};
  std::ostringstream out;
  if (failed) {
    out << "rejected: bad " << parts[failed];
    if (failed == 2) out << " (not an uncompressed 8-bit palettised picture?)";
    out << "\n";
    report = out.str();
    return false;
  }
  out << picture.width << " x " << picture.height << ", " << (picture.info.clrUsed ? picture.info.clrUsed : 256)
      << " colours, " << (picture.bottomUp ? "bottom-up" : "top-down") << "\n";
  report = out.str();
  return true;
}

void Seeds(const fs::path& dir) {
  WriteBmp8(dir / "texture16.bmp", MakeTexture(16, false, 0x00FF0000, 0x000000FF));
  WriteBmp8(dir / "mips8.bmp", MakeTexture(8, true, 0x0000FF00, 0x00FFFF00));
  Bmp8 top = MakeTexture(4, false, 0x00112233, 0x00445566);
  top.bottomUp = false;
  WriteBmp8(dir / "topdown4.bmp", top);
  WriteBmp8(dir / "font64.bmp", MakeFontSheet(64, 1, 40));
  WriteBmp8(dir / "tex1a.bmp", MakeTestTextureAlpha());
}

const Registrar reg{Format{
    "bmp",
    "8-bit palettised BMP textures, alpha maps and font glyph sheets",
    WriteAll,
    40,
    [](const fs::path& p) { return HasExtension(p, ".bmp") && !IsTrueColourBmp(p); },  // 24-bit: GUI pictures
    Check,
    {{"bmp", Seeds}},
}};

}  // namespace

}  // namespace datakit
