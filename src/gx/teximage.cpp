// Texture image files: the check of "<name>.bmp" and its alpha file "<name>a.bmp" that every
// back-end's create slot runs, and the conversion of image rectangles into texture levels.
#include <cstring>

#include "gx/gx.h"
#include "platform/bytes.h"
#include "gx/gxtex.h"
#include "gx/texture_internal.h"

namespace {

// Stored row of row r of a rectangle starting at y.
inline int StoredRow(const GXImage* img, int y, int r) { return img->bottomUp ? img->height - y - r - 1 : y + r; }

// The offset is widened before the multiply, so a large image does not overflow an int. In a
// bottom-up image 8 rows high, y 2 with r 0 is stored row 5 and r 1 is row 4.
inline uint8_t* RowAddress(const GXImage* img, int y, int r) {
  return img->pixels + static_cast<ptrdiff_t>(StoredRow(img, y, r)) * img->pitch;
}

// The alpha plane has one byte per texel and rows exactly width bytes apart, so the stride is the
// width and not the pitch, which belongs to the colour pixels.
inline const uint8_t* AlphaRow(const GXImage* img, int y, int r) {
  return img->alphaPixels + static_cast<ptrdiff_t>(StoredRow(img, y, r)) * img->width;
}

void Store(uint8_t* p, int bytes, uint32_t v) {
  switch (bytes) {
    case 1: p[0] = static_cast<uint8_t>(v); break;
    case 2: PutLeU16(p, v); break;
    case 3: p[0] = static_cast<uint8_t>(v), p[1] = static_cast<uint8_t>(v >> 8), p[2] = static_cast<uint8_t>(v >> 16); break;
    case 4: PutLeU32(p, v); break;
    default: break;
  }
}

uint32_t Load(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 1: return p[0];
    case 2: return LeU16(p);
    case 3: return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
    case 4: return LeU32(p);
    default: return 0;
  }
}

// Keeps a rectangle inside both images; false when nothing of it remains.
bool ClipRect(const GXImage* dest, int& dx, int& dy, const GXImage* src, int& sx, int& sy, int& w, int& h) {
  // Negative origins are refused, not shifted; only the right and bottom edges are trimmed, and
  // the trimmed w and h go back to the caller through the references. With a destination 64 wide
  // and dx 60, a w of 16 becomes 4.
  if (dx < 0 || dy < 0 || sx < 0 || sy < 0) return false;
  if (w > dest->width - dx) w = dest->width - dx;
  if (w > src->width - sx) w = src->width - sx;
  if (h > dest->height - dy) h = dest->height - dy;
  if (h > src->height - sy) h = src->height - sy;
  return w > 0 && h > 0 && dest->pixels && src->pixels;
}

}  // namespace

// Works in place, turning palette indices into the mean of the three colour bytes: 0x00FF8000
// gives (0 + 128 + 255) / 3 = 127. A second run over the same bytes would take those greys for
// indices.
void GXAlphaToGrey(uint8_t* pixels, size_t count, const uint32_t palette[256]) {
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = palette[pixels[i]];
    pixels[i] = static_cast<uint8_t>(((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3);
  }
}

// Returns 1 with source filled, or 0 with source untouched, since it is cleared only after the
// checks have passed. The picture is not copied: source points into both file buffers, so they
// must outlive it. The alpha buffer is written to despite its const type, because the indices
// become greys where they lie.
int GXTextureImageFromBMP(const char* name, GXImage* source, const void* mainFile, size_t mainSize,
                          const void* alphaFile, size_t alphaSize) {
  const uint8_t* main = static_cast<const uint8_t*>(mainFile);
  uint8_t* alpha = static_cast<uint8_t*>(const_cast<void*>(alphaFile));
  static const char* const mainMessages[] = {
      "", "BMP_BitmapFileHeader() failed on file '%s.bmp'.\n", "BMP_BitmapInfoHeader() failed on file '%s.bmp'.\n",
      "BMP_BitmapPalette() failed on file '%s.bmp'.\n", "BMP pixel rows cut short in file '%s.bmp'.\n"};
  static const char* const alphaMessages[] = {
      "", "BMP_BitmapFileHeader() failed on file '%s'.\n", "BMP_BitmapInfoHeader() failed on file '%s'.\n",
      "BMP_BitmapPalette() failed on file '%s'.\n", "BMP pixel rows cut short in file '%s'.\n"};
  BMPPicture colour{}, grey{};
  if (!main) return 0;
  if (int failed = BMPReadPicture(&colour, main, mainSize)) {
    GXDebugPrint(mainMessages[failed], name);
    return 0;
  }
  uint8_t* alphaPixels = nullptr;
  if (alpha) {
    if (int failed = BMPReadPicture(&grey, alpha, alphaSize)) {
      GXDebugPrint(alphaMessages[failed], name);
      return 0;
    }
    // The alpha rows are later addressed with the colour picture's width and height, so a smaller
    // alpha picture would be read past its end.
    if (grey.info.width != colour.info.width || grey.info.height != colour.info.height) {
      GXDebugPrint("Palettized BMP file width, height not same as alpha BMP file.\n");
      return 0;
    }
    // The rows lie inside the caller's alpha buffer, which the loader owns until it frees it.
    alphaPixels = alpha + (grey.rows - alpha);
    GXAlphaToGrey(alphaPixels, static_cast<size_t>(grey.width) * grey.height, grey.palette);
  }
  std::memset(source, 0, sizeof *source);
  source->pixels = const_cast<uint8_t*>(colour.rows);
  source->alphaPixels = alphaPixels;
  std::memcpy(source->palette, colour.palette, sizeof source->palette);
  source->bottomUp = colour.bottomUp;
  source->width = colour.width;
  source->height = colour.height;
  source->pitch = colour.width;
  source->format.paletteBits = 8;
  source->format.bitsPerPixel = 8;
  source->format.bytesPerPixel = 1;
  source->format.code = GX_FMT_PAL8;
  return 1;
}

// Two palettised images exchange indices, a palettised source is expanded through its palette, and
// two direct-colour images are converted texel by texel. A direct-colour source with a palettised
// destination matches no branch and leaves the destination as it was.
void GXConvertLevel(GXImage* dest, int dx, int dy, const GXImage* src, int sx, int sy, int w, int h) {
  bool srcPal = src->format.paletteBits != 0, destPal = dest->format.paletteBits != 0;
  if (srcPal && destPal)
    GXConvertIndexed(dest, dx, dy, src, sx, sy, w, h);
  else if (srcPal)
    GXConvertPaletted(dest, dx, dy, src, sx, sy, w, h);
  else if (!destPal)
    GXConvertDirect(dest, dx, dy, src, sx, sy, w, h);
}

void GXConvertIndexed(GXImage* dest, int dx, int dy, const GXImage* src, int sx, int sy, int w, int h) {
  if (!ClipRect(dest, dx, dy, src, sx, sy, w, h)) return;
  uint32_t key = gxtex::Ctx().colourKey;
  // Transparency needs a destination palette entry equal to the colour key. The first match is
  // used; without one keyIndex stays -1 and the alpha plane is ignored.
  int keyIndex = -1;
  for (int i = 0; i < 256 && keyIndex < 0; ++i)
    if (dest->palette[i] == key) keyIndex = i;
  bool keyed = src->alphaPixels && keyIndex >= 0;
  for (int r = 0; r < h; ++r) {
    const uint8_t* in = RowAddress(src, sy, r) + sx;
    const uint8_t* alpha = src->alphaPixels ? AlphaRow(src, sy, r) + sx : nullptr;
    // Indices are copied as they are, so the destination is expected to share the source's
    // palette. Only 8-bit rows without keying can be moved whole; the rest go through
    // GXPutLockedPixel one texel at a time.
    if (dest->format.bitsPerPixel == 8 && !keyed) {
      std::memcpy(RowAddress(dest, dy, r) + dx, in, static_cast<size_t>(w));
      continue;
    }
    int y = StoredRow(dest, dy, r);
    GXImage top = *dest;  // addressed by stored rows
    top.bottomUp = 0;
    for (int q = 0; q < w; ++q) {
      uint32_t index = keyed && alpha[q] < 128 ? static_cast<uint32_t>(keyIndex) : in[q];
      GXPutLockedPixel(&top, dx + q, y, index);
    }
  }
}

// Packs the 256 palette colours once, so a texel's colour costs one table lookup.
void GXConvertPaletted(GXImage* dest, int dx, int dy, const GXImage* src, int sx, int sy, int w, int h) {
  if (!ClipRect(dest, dx, dy, src, sx, sy, w, h)) return;
  const GXPixelFormat* f = &dest->format;
  uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) {
    red[i] = static_cast<uint8_t>(src->palette[i] >> 16);
    green[i] = static_cast<uint8_t>(src->palette[i] >> 8);
    blue[i] = static_cast<uint8_t>(src->palette[i]);
  }
  // With an alpha plane the table must carry zero alpha bits, because the texel's own alpha is
  // ORed in afterwards; an OR onto full alpha could never lower it.
  uint8_t constantAlpha = src->alphaPixels ? 0 : 255;
  uint32_t table[256] = {};
  uint8_t packed[256 * 4] = {};
  int bytes = f->bytesPerPixel;
  if (bytes < 1 || bytes > 4) return;
  GXPackPixels(packed, f, 256, red, 1, green, 1, blue, 1, &constantAlpha, 0);
  for (int i = 0; i < 256; ++i) table[i] = Load(packed + i * bytes, bytes);

  for (int r = 0; r < h; ++r) {
    const uint8_t* in = RowAddress(src, sy, r) + sx;
    uint8_t* out = RowAddress(dest, dy, r) + static_cast<ptrdiff_t>(dx) * bytes;
    if (!src->alphaPixels) {
      for (int q = 0; q < w; ++q) Store(out + q * bytes, bytes, table[in[q]]);
      continue;
    }
    const uint8_t* alpha = AlphaRow(src, sy, r) + sx;
    if (bytes == 1) {
      GXDebugPrint("Alpha channel not supported for 8bit textures!");
      continue;
    }
    if (bytes == 3) {
      GXDebugPrint("Alpha channel not supported for 24bit textures!");
      continue;
    }
    // With one-bit alpha, a 16-bit texel whose alpha is below 128 becomes the key colour.
    // Otherwise the alpha byte is reduced and shifted into place: 200 with a loss of 4 and a shift
    // of 12 gives 12 << 12, or 0xC000.
    bool oneBit = bytes == 2 && gxtex::Ctx().oneBitTextureAlpha;
    for (int q = 0; q < w; ++q) {
      uint32_t v = oneBit && alpha[q] < 128 ? f->colourKeyHigh
                                            : table[in[q]] | gxtex::Place(alpha[q], f->alphaLoss, f->alphaShift);
      Store(out + q * bytes, bytes, v);
    }
  }
}

void GXConvertDirect(GXImage* dest, int dx, int dy, const GXImage* src, int sx, int sy, int w, int h) {
  if (!ClipRect(dest, dx, dy, src, sx, sy, w, h)) return;
  const GXPixelFormat* sf = &src->format;
  const GXPixelFormat* df = &dest->format;
  int sb = sf->bytesPerPixel, db = df->bytesPerPixel;
  if (sb < 1 || sb > 4 || db < 1 || db > 4) return;
  // Texels are copied unchanged only when the code and all four masks agree; the same code with
  // other masks still goes through the conversion.
  bool same = sf->code == df->code && sf->redMask == df->redMask && sf->greenMask == df->greenMask &&
              sf->blueMask == df->blueMask && sf->alphaMask == df->alphaMask;
  bool widen = sf->code == 5 || sf->code == 6 || sf->code == 8 || sf->code == 37 || sf->code == 67 ||
               sf->code == 68 || sf->code == 71;
  for (int r = 0; r < h; ++r) {
    const uint8_t* in = RowAddress(src, sy, r) + static_cast<ptrdiff_t>(sx) * sb;
    uint8_t* out = RowAddress(dest, dy, r) + static_cast<ptrdiff_t>(dx) * db;
    if (same) {
      std::memcpy(out, in, static_cast<size_t>(w) * sb);
      continue;
    }
    for (int q = 0; q < w; ++q) {
      uint32_t argb = widen ? GXConvertPixels(sf, Load(in + q * sb, sb)) : 0;
      uint8_t ch[4] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                       static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
      GXPackPixels(out + q * db, df, 1, &ch[0], 0, &ch[1], 0, &ch[2], 0, &ch[3], 0);
    }
  }
}
