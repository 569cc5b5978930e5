// BMP header reading from memory buffers, and the pixel arithmetic shared by the texture code
// and the back-ends.
#include <cstdlib>

#include "gx/gx.h"
#include "platform/bytes.h"
#include "gx/gxtex.h"
#include "gx/texture_internal.h"


namespace {

// A cursor over [cursor, end): each read checks that the field lies wholly before the end.
struct Reader {
  // The cursor is held by address, so each successful read moves the caller's own pointer. That is
  // how the file header, info header and palette readers follow one another through one buffer.
  const uint8_t** cursor;
  const uint8_t* end;
  // Compares the bytes left instead of forming cursor + n, which could point past the buffer. The
  // first test must come first: a negative difference cast to size_t would look like a huge
  // remainder.
  bool Has(size_t n) const { return *cursor <= end && static_cast<size_t>(end - *cursor) >= n; }
  bool U16(uint16_t* v) {
    if (!Has(2)) return false;
    *v = LeU16(*cursor);
    *cursor += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (!Has(4)) return false;
    *v = LeU32(*cursor);
    *cursor += 4;
    return true;
  }
  // Keeps the stored bits unchanged, so FF FF FF FF reads as -1. Width and height need this, since
  // a BMP may carry a negative height. On a short buffer *v is left alone.
  bool S32(int32_t* v) {
    uint32_t u;
    if (!U32(&u)) return false;
    *v = static_cast<int32_t>(u);
    return true;
  }
};

}  // namespace

// Returns 1 only if the type matches and the size field equals the whole span from the cursor to
// end, so the buffer must hold exactly one file with nothing behind it. On failure h may be partly
// filled and the cursor already moved.
int BMP_BitmapFileHeader(BMPFileHeader* h, const uint8_t** cursor, const uint8_t* end) {
  // Saved before the reads move the cursor, because the size field counts from the first byte of
  // this header.
  const uint8_t* start = *cursor;
  Reader r{cursor, end};
  if (!r.U16(&h->type) || !r.U32(&h->size) || !r.U16(&h->reserved1) || !r.U16(&h->reserved2) ||
      !r.U32(&h->offBits))
    return 0;
  if (h->type != BMP_TYPE) return 0;
  return static_cast<size_t>(end - start) == h->size ? 1 : 0;
}

// Consumes 40 bytes and leaves the cursor where the colour table is read next. Only one plane, 8
// bits per pixel and compression 0 pass; the two debug messages tell a wrong layout from a wrong
// compression.
int BMP_BitmapInfoHeader(BMPInfoHeader* h, const uint8_t** cursor, const uint8_t* end) {
  Reader r{cursor, end};
  if (!r.U32(&h->size) || !r.S32(&h->width) || !r.S32(&h->height) || !r.U16(&h->planes) ||
      !r.U16(&h->bitCount) || !r.U32(&h->compression) || !r.U32(&h->sizeImage) || !r.S32(&h->xPelsPerMeter) ||
      !r.S32(&h->yPelsPerMeter) || !r.U32(&h->clrUsed) || !r.U32(&h->clrImportant))
    return 0;
  if (h->planes == 1 && h->bitCount == 8) {
    if (h->compression == 0) return 1;
    GXDebugPrint("BMP_BitmapInfoHeader() doesn't recognize compression type!");
    return 0;
  }
  GXDebugPrint("BMP_BitmapInfoHeader() didn't find 8-bit palettized BMP!");
  return 0;
}

// A clrUsed of 0 stands for the full 256 entries. The cursor moves four bytes per entry, so
// clrUsed 16 leaves it 64 bytes further on, which BMPReadPicture takes as the start of the rows.
// Returns 0 if the table is cut short.
int BMP_BitmapPalette(uint32_t palette[256], const BMPInfoHeader* info, const uint8_t** cursor,
                      const uint8_t* end) {
  // A colour count over 256 would overrun the palette: refuse it. Entries behind a short
  // table are cleared rather than left as they were.
  uint32_t count = info->clrUsed ? info->clrUsed : 256;
  if (count > 256) return 0;
  for (int i = 0; i < 256; ++i) palette[i] = 0;
  Reader r{cursor, end};
  for (uint32_t i = 0; i < count; ++i)
    if (!r.U32(&palette[i])) return 0;
  return 1;
}

uint32_t BMP_PaletteSize(const uint8_t* dib, size_t size) {
  if (!dib || size < 4) return 0;
  uint32_t headerSize = LeU32(dib);
  // The 12-byte header form has no colour count and uses 3-byte entries, so the size follows from
  // the depth alone: 8 bits give 3 * 256 = 768 bytes. Above 8 bits there is no table.
  if (headerSize == 12) {
    if (size < 12) return 0;
    unsigned bits = LeU16(dib + 10);
    return bits <= 8 ? 3u * (1u << bits) : 0;
  }
  // The last field read below ends at byte 36, so a shorter block is answered with 0.
  if (size < 36) return 0;
  unsigned bits = LeU16(dib + 14);
  uint32_t compression = LeU32(dib + 16);
  uint32_t used = LeU32(dib + 32) & 0xFFFF;
  // An explicit count wins over the depth: 16 used colours take 64 bytes, while a count of 0 at 8
  // bits means 256 entries, or 1024 bytes.
  uint32_t bytes = used ? 4 * used : (bits <= 8 ? 4u * (1u << bits) : 0);
  // Compression 3 (BI_BITFIELDS) puts three 4-byte channel masks between the header and the
  // pixels, so they count as part of the table.
  if (compression == 3) bytes += 12;
  return bytes;
}

// Returns 0 on success, otherwise the number of the step that failed, from 1 to 4. p->rows points
// into data and nothing is copied, so the buffer must outlive the picture.
int BMPReadPicture(BMPPicture* p, const uint8_t* data, size_t size) {
  const uint8_t* cursor = data;
  const uint8_t* end = data + size;
  if (!BMP_BitmapFileHeader(&p->file, &cursor, end)) return 1;
  if (!BMP_BitmapInfoHeader(&p->info, &cursor, end)) return 2;
  if (!BMP_BitmapPalette(p->palette, &p->info, &cursor, end)) return 3;
  // Widened to 64 bits before taking the absolute value, because -2147483648 has no positive
  // 32-bit counterpart. It becomes 2147483648 here and the limit below refuses it; two sides
  // within that limit also multiply without overflowing 64 bits.
  int64_t w = std::llabs(static_cast<int64_t>(p->info.width));
  int64_t h = std::llabs(static_cast<int64_t>(p->info.height));
  // The pixel rows must lie wholly inside the buffer behind the colour table.
  if (w > 0x7FFFFFFF || h > 0x7FFFFFFF || w * h > end - cursor) return 4;
  p->rows = cursor;
  p->width = static_cast<int32_t>(w);
  p->height = static_cast<int32_t>(h);
  // In a BMP a positive height means the bottom row is stored first. The sign is lost in
  // p->height, so it is kept here.
  p->bottomUp = p->info.height > 0;
  return 0;
}

// ---- pixel arithmetic ------------------------------------------------------------------

int GXCountBits(uint32_t mask) {
  int n = 0;
  // Each step clears the lowest set bit, so the loop runs once per set bit: 0xF800 takes five
  // rounds.
  for (; mask; mask &= mask - 1) ++n;
  return n;
}

int GXLowestBit(uint32_t mask) {
  // An empty mask has no lowest bit, and the loop below would never end on it; 32 lies outside
  // every valid bit position.
  if (!mask) return 32;
  int n = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++n;
  }
  return n;
}

uint32_t GXConvertColourToFormat(const GXPixelFormat* f, uint32_t argb) {
  using gxtex::Place;
  // The shifts bring each channel's byte of the ARGB value to the bottom before it goes to Place
  // with that channel's loss and shift.
  return Place(argb >> 16, f->redLoss, f->redShift) | Place(argb >> 8, f->greenLoss, f->greenShift) |
         Place(argb, f->blueLoss, f->blueShift) | Place(argb >> 24, f->alphaLoss, f->alphaShift);
}

namespace {

uint32_t Field(uint32_t pixel, uint32_t mask, int32_t shift) {
  // Shifting a 32-bit value by 32 or more, or by a negative amount, is undefined in C++, so such a
  // shift yields 0.
  if (shift < 0 || shift > 31) return 0;
  return (pixel & mask) >> shift;
}

// Widens a channel of (8 - loss) bits to 8 bits, repeating its top bits `times` times.
uint32_t Widen(uint32_t v, int32_t loss, int times) {
  // A channel the format lacks is described with a loss of 31 and ends here as 0.
  if (loss < 0 || loss > 7) return 0;
  uint32_t w = (v << loss) & 0xFF;
  uint32_t out = w;
  // Repeating the top bits makes a full channel reach 255: five bits 11111 with loss 3 give 0xF8,
  // and 0xF8 >> 5 adds 7 for 0xFF. With plain shifting white would stop at 0xF8.
  for (int i = 1; i <= times; ++i) out |= w >> (i * (8 - loss));
  return out & 0xFF;
}

}  // namespace

// Expands a pixel to 8-bit ARGB. Formats without alpha return 0 in the alpha byte, not 255, and
// codes without a case, such as the palette formats and RGB332, return 0 altogether.
uint32_t GXConvertPixels(const GXPixelFormat* f, uint32_t pixel) {
  uint32_t r = Field(pixel, f->redMask, f->redShift);
  uint32_t g = Field(pixel, f->greenMask, f->greenShift);
  uint32_t b = Field(pixel, f->blueMask, f->blueShift);
  uint32_t a = Field(pixel, f->alphaMask, f->alphaShift);
  uint32_t R = 0, G = 0, B = 0, A = 0;
  switch (f->code) {
    case GX_FMT_RGB555:
    case GX_FMT_RGB565:
      R = Widen(r, f->redLoss, 1), G = Widen(g, f->greenLoss, 1), B = Widen(b, f->blueLoss, 1);
      break;
    case GX_FMT_RGB888:
    case GX_FMT_RGB888X:
      R = Widen(r, f->redLoss, 0), G = Widen(g, f->greenLoss, 0), B = Widen(b, f->blueLoss, 0);
      break;
    case GX_FMT_ARGB1555:
      R = Widen(r, f->redLoss, 1), G = Widen(g, f->greenLoss, 1), B = Widen(b, f->blueLoss, 1);
      // A single alpha bit can only mean fully clear or fully opaque, so it becomes 0 or 0xFF.
      A = a ? 0xFF : 0;
      break;
    case GX_FMT_ARGB8332:
      A = a & 0xFF;
      // Narrower channels need more repeats to fill eight bits. Three bits 101 become 0xA0 | 0x14
      // | 0x02 = 0xB6 with two; two bits 10 become 0x80 | 0x20 | 0x08 | 0x02 = 0xAA with three.
      R = Widen(r, f->redLoss, 2), G = Widen(g, f->greenLoss, 2), B = Widen(b, f->blueLoss, 3);
      break;
    case GX_FMT_ARGB4444:
      R = Widen(r, f->redLoss, 1), G = Widen(g, f->greenLoss, 1), B = Widen(b, f->blueLoss, 1);
      A = Widen(a, f->alphaLoss, 1);
      break;
    case GX_FMT_ARGB8888:
      R = r & 0xFF, G = g & 0xFF, B = b & 0xFF, A = a & 0xFF;
      break;
    default:
      return 0;
  }
  return A << 24 | R << 16 | G << 8 | B;
}

namespace {

// Each channel has its own pointer and stride, so the sources may be separate planes, interleaved
// bytes with stride 4, or one constant repeated with stride 0. Bytes sets the output step and has
// to agree with the format's pixel size.
template <int Bytes>
void Pack(void* out, const GXPixelFormat* f, int count, const uint8_t* r, int rs, const uint8_t* g, int gs,
          const uint8_t* b, int bs, const uint8_t* a, int as) {
  using gxtex::Place;
  uint8_t* o = static_cast<uint8_t*>(out);
  bool keyed = f->hasAlpha || f->colourKeyFlag;
  for (int i = 0; i < count; ++i) {
    uint32_t c = Place(*r, f->redLoss, f->redShift) | Place(*g, f->greenLoss, f->greenShift) |
                 Place(*b, f->blueLoss, f->blueShift);
    // The key is compared with the colour before alpha is added, so alpha cannot hide a match. A
    // matching pixel is replaced whole by colourKeyHigh, and its own alpha is not merged in.
    uint32_t v = keyed && c == f->colourKeyLow ? f->colourKeyHigh : c | Place(*a, f->alphaLoss, f->alphaShift);
    if constexpr (Bytes == 1) {
      o[0] = static_cast<uint8_t>(v);
    } else if constexpr (Bytes == 2) {
      PutLeU16(o, v);
    } else if constexpr (Bytes == 3) {
      // Written byte by byte, lowest first, since no integer type is three bytes wide.
      o[0] = static_cast<uint8_t>(v), o[1] = static_cast<uint8_t>(v >> 8), o[2] = static_cast<uint8_t>(v >> 16);
    } else {
      PutLeU32(o, v);
    }
    o += Bytes;
    r += rs, g += gs, b += bs, a += as;
  }
}

}  // namespace

void GXPackPixels8(void* o, const GXPixelFormat* f, int n, const uint8_t* r, int rs, const uint8_t* g, int gs,
                   const uint8_t* b, int bs, const uint8_t* a, int as) {
  Pack<1>(o, f, n, r, rs, g, gs, b, bs, a, as);
}
void GXPackPixels16(void* o, const GXPixelFormat* f, int n, const uint8_t* r, int rs, const uint8_t* g, int gs,
                    const uint8_t* b, int bs, const uint8_t* a, int as) {
  Pack<2>(o, f, n, r, rs, g, gs, b, bs, a, as);
}
void GXPackPixels24(void* o, const GXPixelFormat* f, int n, const uint8_t* r, int rs, const uint8_t* g, int gs,
                    const uint8_t* b, int bs, const uint8_t* a, int as) {
  Pack<3>(o, f, n, r, rs, g, gs, b, bs, a, as);
}
void GXPackPixels32(void* o, const GXPixelFormat* f, int n, const uint8_t* r, int rs, const uint8_t* g, int gs,
                    const uint8_t* b, int bs, const uint8_t* a, int as) {
  Pack<4>(o, f, n, r, rs, g, gs, b, bs, a, as);
}

void GXPackPixels(void* out, const GXPixelFormat* f, int count, const uint8_t* r, int rs, const uint8_t* g,
                  int gs, const uint8_t* b, int bs, const uint8_t* a, int as) {
  // A 4-bit format has bytesPerPixel 0 (4 / 8) and falls to the default, which writes nothing.
  switch (f->bytesPerPixel) {
    case 1: GXPackPixels8(out, f, count, r, rs, g, gs, b, bs, a, as); break;
    case 2: GXPackPixels16(out, f, count, r, rs, g, gs, b, bs, a, as); break;
    case 3: GXPackPixels24(out, f, count, r, rs, g, gs, b, bs, a, as); break;
    case 4: GXPackPixels32(out, f, count, r, rs, g, gs, b, bs, a, as); break;
    default: break;
  }
}

// ---- format descriptions ---------------------------------------------------------------

int GXDescribePixelFormat(GXPixelFormat* f, int bitsPerPixel, int paletteBits, uint32_t rm, uint32_t gm,
                          uint32_t bm, uint32_t am) {
  *f = GXPixelFormat{};
  f->paletteBits = paletteBits;
  f->redMask = rm, f->greenMask = gm, f->blueMask = bm, f->alphaMask = am;
  f->redBits = GXCountBits(rm), f->greenBits = GXCountBits(gm), f->blueBits = GXCountBits(bm);
  f->alphaBits = GXCountBits(am);
  // For mask 0x07E0 the shift is 5 and, with six bits, the loss is 2. An empty mask gets 31 for
  // both, which Field tolerates and Widen turns into 0.
  auto channel = [](uint32_t mask, int bits, int32_t* shift, int32_t* loss) {
    if (mask) {
      *shift = GXLowestBit(mask);
      *loss = 8 - bits;
    } else {
      *shift = 31;
      *loss = 31;
    }
  };
  channel(rm, f->redBits, &f->redShift, &f->redLoss);
  channel(gm, f->greenBits, &f->greenShift, &f->greenLoss);
  channel(bm, f->blueBits, &f->blueShift, &f->blueLoss);
  channel(am, f->alphaBits, &f->alphaShift, &f->alphaLoss);
  f->hasAlpha = 0;  // set in a texture's copy of the format
  f->bitsPerPixel = bitsPerPixel;
  f->bytesPerPixel = bitsPerPixel / 8;
  int code = 0;
  if (paletteBits == 8) {
    code = GX_FMT_PAL8;
  } else if (paletteBits == 4) {
    code = GX_FMT_PAL4;
  } else {
    struct Row {
      int r, g, b, a, code;
    };
    // Only bit counts are matched, so two layouts with red and blue exchanged get the same code.
    // The rows are all different, so at most one matches; if none does the code stays 0 while the
    // masks and shifts are still filled in.
    static const Row rows[] = {{5, 5, 5, 1, GX_FMT_ARGB1555}, {4, 4, 4, 4, GX_FMT_ARGB4444},
                               {3, 3, 2, 8, GX_FMT_ARGB8332}, {8, 8, 8, 8, GX_FMT_ARGB8888},
                               {5, 6, 5, 0, GX_FMT_RGB565},   {5, 5, 5, 0, GX_FMT_RGB555},
                               {8, 8, 8, 0, GX_FMT_RGB888},   {3, 3, 2, 0, GX_FMT_RGB332}};
    for (const Row& row : rows)
      if (f->redBits == row.r && f->greenBits == row.g && f->blueBits == row.b && f->alphaBits == row.a)
        code = row.code;
  }
  f->code = code;
  return code;
}

int GXStandardPixelFormat(GXPixelFormat* f, int code) {
  switch (code) {
    case GX_FMT_RGB332: return GXDescribePixelFormat(f, 8, 0, 0xE0, 0x1C, 0x03, 0);
    case GX_FMT_RGB555: return GXDescribePixelFormat(f, 16, 0, 0x7C00, 0x03E0, 0x001F, 0);
    case GX_FMT_RGB565: return GXDescribePixelFormat(f, 16, 0, 0xF800, 0x07E0, 0x001F, 0);
    case GX_FMT_RGB888: return GXDescribePixelFormat(f, 24, 0, 0xFF0000, 0xFF00, 0xFF, 0);
    case GX_FMT_RGB888X:
      // The table would call this RGB888, because 8/8/8/0 is the same at 24 and 32 bits. The code
      // is therefore overwritten afterwards; bytesPerPixel is already 4.
      GXDescribePixelFormat(f, 32, 0, 0xFF0000, 0xFF00, 0xFF, 0);
      return f->code = GX_FMT_RGB888X;
    case GX_FMT_PAL4: return GXDescribePixelFormat(f, 4, 4, 0, 0, 0, 0);
    case GX_FMT_PAL8: return GXDescribePixelFormat(f, 8, 8, 0, 0, 0, 0);
    case GX_FMT_ARGB1555: return GXDescribePixelFormat(f, 16, 0, 0x7C00, 0x03E0, 0x001F, 0x8000);
    case GX_FMT_ARGB8332: return GXDescribePixelFormat(f, 16, 0, 0xE0, 0x1C, 0x03, 0xFF00);
    case GX_FMT_ARGB4444: return GXDescribePixelFormat(f, 16, 0, 0x0F00, 0x00F0, 0x000F, 0xF000);
    case GX_FMT_ARGB8888: return GXDescribePixelFormat(f, 32, 0, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
    // An unknown code clears the description instead of leaving old values in it.
    default: *f = GXPixelFormat{}; return 0;
  }
}
