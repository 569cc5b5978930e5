// Bitmap fonts: a glyph sheet (an 8-bit palettised BMP) holds every character in a box drawn
// in a frame colour; loading measures the boxes and loads the sheet as the font's texture.
#include <cstdio>
#include <cstring>

#include "gx/gx.h"
#include "gx/gxtex.h"
#include "gx/texture_internal.h"

using gxtex::Ctx;

namespace {

struct Sheet {
  const uint8_t* rows;
  int width, height;
  bool bottomUp;
  // Palette index of the pixel at (x, y), y counted from the top row.
  int At(int x, int y) const {
    int stored = bottomUp ? height - 1 - y : y;
    return rows[static_cast<size_t>(stored) * width + x];
  }
};

bool IsCorner(const Sheet& s, int frame, int x, int y) {
  return x + 1 < s.width && y + 1 < s.height && s.At(x, y) == frame && s.At(x + 1, y) == frame &&
         s.At(x, y + 1) == frame;
}

struct Builder {
  GXFont* font;
  const Sheet& sheet;
  int frame;
  int code = 0;
  float charHeight = -1.0f;

  // Measures the glyph whose top-left texel is (x, y); false when the box takes no code.
  bool Measure(int x, int y) {
    int right = -1, bottom = -1;
    for (int i = x; i < sheet.width && right < 0; ++i)
      if (sheet.At(i, y) == frame) right = i;
    if (right < 0) return false;
    for (int j = y; j < sheet.height && bottom < 0; ++j)
      if (sheet.At(x, j) == frame) bottom = j;
    if (bottom < 0) {
      GXDebugPrint("Invalid character in bmp file.\n");
      return false;
    }
    float w = static_cast<float>(right - x), h = static_cast<float>(bottom - y);
    if (charHeight < 0) charHeight = h;
    GXGlyph& g = font->glyphs[code];
    if (h == charHeight) {
      const GXC& c = Ctx();
      float o = c.textOffsetX, k = c.textOffsetY;
      float sw = static_cast<float>(sheet.width) - k, sh = static_cast<float>(sheet.height) - k;
      g.advance = g.quadWidth = w;
      g.x = static_cast<float>(x);
      g.y = static_cast<float>(y);
      g.left = (static_cast<float>(x) + o) / sw;
      g.top = (static_cast<float>(y) + o) / sh;
      g.right = (static_cast<float>(right) + o) / sw;
      g.bottom = (static_cast<float>(bottom) + o) / sh;
    } else {
      GXDebugPrint("Warning! ASCII char of non-uniform height dropped from file.");
      g = GXGlyph{};
    }
    return true;
  }
};

}  // namespace

int GXLoadFont(GXFont* font, const char* name, float spacing, float baselineOffset, int kind, uint32_t flags) {
  GXC& c = Ctx();
  std::memset(font, 0, sizeof *font);
  std::snprintf(font->name, sizeof font->name, "%s", name ? name : "");
  char path[300];
  std::snprintf(path, sizeof path, "%s.bmp", font->name);
  size_t size = 0;
  void* data = c.host.readFile(&size, path);
  if (!data) {
    GXDebugPrint("GXLoadFont() failed: Unable to find font file '%s'", path);
    return 1;
  }
  BMPPicture pic{};
  static const char* const messages[] = {"", "BMP_BitmapFileHeader() failed on file '%s'.\n",
                                         "BMP_BitmapInfoHeader() failed on file '%s'.\n",
                                         "BMP_BitmapPalette() failed on file '%s'.\n",
                                         "BMP pixel rows cut short in file '%s'.\n"};
  if (int failed = BMPReadPicture(&pic, static_cast<const uint8_t*>(data), size)) {
    GXDebugPrint(messages[failed], font->name);
    c.host.freeFile(data);
    return 1;
  }
  Sheet sheet{pic.rows, pic.width, pic.height, pic.bottomUp != 0};

  // Background: the first stored pixel; frame: the first other index in reading order.
  int frame = -1, fx = 0, fy = 0;
  if (sheet.width > 0 && sheet.height > 0) {
    int background = pic.rows[0];
    for (int y = 0; y < sheet.height && frame < 0; ++y)
      for (int x = 0; x < sheet.width && frame < 0; ++x)
        if (sheet.At(x, y) != background) frame = sheet.At(x, y), fx = x, fy = y;
  }
  if (frame < 0) {
    GXDebugPrint("Can't find frame color!  Blank bmp file?  Can't build a font!");
    c.host.freeFile(data);
    return 1;
  }

  Builder b{font, sheet, frame};
  int x = fx, y = fy;
  while (b.code < 256 && y < sheet.height) {
    // Next pixel of the drawn area (index other than 0) in reading order.
    while (y < sheet.height && sheet.At(x, y) == 0) {
      if (++x == sheet.width) x = 0, ++y;
    }
    if (y >= sheet.height) break;
    int cx = x;
    while (cx < sheet.width && !IsCorner(sheet, frame, cx, y)) ++cx;
    if (cx == sheet.width) {
      x = 0, ++y;  // no further corner in this row
      continue;
    }
    if (b.Measure(cx + 1, y + 1)) ++b.code;
    x = cx + 1;
    if (x == sheet.width) x = 0, ++y;
  }

  float height = b.charHeight < 0 ? 0.0f : b.charHeight;
  font->height = font->quadHeight = height;
  font->spacing = spacing;
  font->baselineOffset = baselineOffset;
  font->texture = GXLoadTexture(font->name, kind, flags);
  c.host.freeFile(data);
  return -1;
}

float GXTextWidth(const GXFont* font, const char* text) {
  float w = 0.0f;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p)
    w += font->glyphs[*p].advance + font->spacing;
  return w;
}

float GXFontHeight(const GXFont* font) { return font->height; }

float GXCharWidth(const GXFont* font, unsigned char c) { return font->glyphs[c].advance + font->spacing; }
