// Device contexts, bitmaps and the drawing operations of the 2D layer.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "platform/gdi_internal.h"

namespace gdi {

// ---- Pixels ----------------------------------------------------------------------------

uint16_t ColourTo16(Colour c, bool rgb555) {
  // Red sits in the low byte of a Colour but in the high bits of a 16-bit pixel. The low bits of
  // each channel are cut off, not rounded: pure red 0x0000FF becomes 0xF800 in 5-6-5 and 0x7C00 in
  // 5-5-5.
  uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  if (rgb555) return uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
  return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Widens each channel by repeating its top bits in the freed low bits, so that full intensity
// comes back as 255: 31 gives 248 | 7 = 255, while a plain shift would stop at 248. A middle value
// of 16 gives 128 | 4 = 132.
Colour ColourFrom16(uint16_t p, bool rgb555) {
  uint32_t r, g, b;
  if (rgb555) {
    r = (p >> 10) & 0x1F;
    g = (p >> 5) & 0x1F;
    b = p & 0x1F;
    g = (g << 3) | (g >> 2);
  } else {
    r = (p >> 11) & 0x1F;
    g = (p >> 5) & 0x3F;
    b = p & 0x1F;
    g = (g << 2) | (g >> 4);
  }
  r = (r << 3) | (r >> 2);
  b = (b << 3) | (b >> 2);
  return r | (g << 8) | (b << 16);
}

// Turns a Colour into the raw pixel value of the target's depth. Loops that write one colour many
// times call this once and then use WriteNative.
uint32_t NativeOf(const Target& t, Colour c) {
  switch (t.bpp) {
    case 1: {
      uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
      // A 1-bit target takes 1 when the channels average at least 128. Yellow (255 + 255 + 0 =
      // 510) passes the limit of 384, pure red (255) does not.
      return (r + g + b) >= 3 * 128 ? 1u : 0u;
    }
    case 16: return ColourTo16(c, t.rgb555);
    // Swaps red and blue. With blue in the low byte, the value can be stored low byte first in the
    // blue, green, red order of 24 and 32-bit rows.
    default: return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);  // 0x00RRGGBB
  }
}

// The reverse of NativeOf. It gives back the stored precision, so a colour that went through a
// 16-bit or 1-bit pixel may differ from the one written.
static Colour ColourOfNative(const Target& t, uint32_t v) {
  switch (t.bpp) {
    case 1: return v ? 0xFFFFFFu : 0u;
    case 16: return ColourFrom16(uint16_t(v), t.rgb555);
    default: return ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
  }
}

// Neither this nor WriteNative checks coordinates: the caller must have clipped x and y to the
// target, as a value outside reaches memory beyond the row or the bitmap.
uint32_t ReadNative(const Target& t, int32_t x, int32_t y) {
  const uint8_t* row = t.bits + size_t(y) * size_t(t.pitch);
  switch (t.bpp) {
    // The leftmost pixel of a byte is its highest bit: x = 10 reads byte 1, shifted right by 5.
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 16: {
      uint16_t v;
      std::memcpy(&v, row + size_t(x) * 2, 2);
      return v;
    }
    case 24: {
      const uint8_t* p = row + size_t(x) * 3;
      return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
    }
    default: {
      uint32_t v;
      std::memcpy(&v, row + size_t(x) * 4, 4);
      // The fourth byte is dropped so that comparisons between 32-bit pixels depend on colour
      // alone.
      return v & 0xFFFFFF;
    }
  }
}

void WriteNative(const Target& t, int32_t x, int32_t y, uint32_t v) {
  uint8_t* row = t.bits + size_t(y) * size_t(t.pitch);
  switch (t.bpp) {
    case 1: {
      uint8_t bit = uint8_t(0x80 >> (x & 7));
      // The other seven pixels share this byte, so it is changed in place, not overwritten.
      if (v & 1) row[x >> 3] |= bit; else row[x >> 3] &= uint8_t(~bit);
      break;
    }
    case 16: {
      uint16_t p = uint16_t(v);
      std::memcpy(row + size_t(x) * 2, &p, 2);
      break;
    }
    case 24: {
      uint8_t* p = row + size_t(x) * 3;
      p[0] = uint8_t(v);
      p[1] = uint8_t(v >> 8);
      p[2] = uint8_t(v >> 16);
      break;
    }
    default: {
      uint32_t p = v & 0xFFFFFF;
      std::memcpy(row + size_t(x) * 4, &p, 4);
    }
  }
}

Colour ReadPixel(const Target& t, int32_t x, int32_t y) { return ColourOfNative(t, ReadNative(t, x, y)); }
void WritePixel(const Target& t, int32_t x, int32_t y, Colour c) { WriteNative(t, x, y, NativeOf(t, c)); }

// The bits that carry colour at this depth. Inverting or whitening a 5-5-5 pixel must leave bit 15
// clear, hence 0x7FFF there.
static uint32_t NativeMask(const Target& t) {
  return t.bpp == 1 ? 1u : t.bpp == 16 ? (t.rgb555 ? 0x7FFFu : 0xFFFFu) : 0xFFFFFFu;
}

// Describes where the context draws. A surface context answers the description stored when it was
// made; a memory context builds it afresh from the selected bitmap, so it follows each
// SelectBitmap. With no bitmap a default Target is returned, and the drawing functions test its
// bits before using it.
Target DC::target() const {
  if (surface) return surfaceTarget;
  Target t;
  if (!bitmap) return t;
  t.bits = bitmap->pixels.data();
  t.pitch = bitmap->stride;
  t.width = bitmap->width;
  t.height = bitmap->height;
  t.bpp = bitmap->bpp;
  t.rgb555 = bitmap->rgb555;
  return t;
}

// ---- Bitmaps ---------------------------------------------------------------------------

static Bitmap* NewBitmap(int32_t width, int32_t height, int32_t bpp, bool rgb555) {
  // The size limit also keeps the stride sum small: 8192 pixels of 32 bits are 262144 bits, far
  // inside 32-bit range.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
  Bitmap* b = new (std::nothrow) Bitmap;
  if (!b) return nullptr;
  b->width = width;
  b->height = height;
  b->bpp = bpp;
  b->rgb555 = rgb555;
  // Rows are padded to whole 32-bit words. Three pixels of 24 bits are 72 bits: (72 + 31) / 32 = 3
  // words, or 12 bytes.
  b->stride = ((width * bpp + 31) / 32) * 4;
  b->pixels.assign(size_t(b->stride) * size_t(height), 0);
  return b;
}

Bitmap* CreateMonoBitmap(int32_t width, int32_t height, bool fill) {
  Bitmap* b = NewBitmap(width, height, 1, false);
  // Sets the padding bits at the row ends as well; they lie outside the width and are not
  // addressed as pixels.
  if (b && fill) std::fill(b->pixels.begin(), b->pixels.end(), uint8_t(0xFF));
  return b;
}

Bitmap* CreateScreenBitmap(int32_t width, int32_t height, bool rgb555) { return NewBitmap(width, height, 16, rgb555); }

Bitmap* CreateDibSection(int32_t width, int32_t height, int32_t bitsPerPixel) {
  if (bitsPerPixel != 1 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return nullptr;
  // The last argument marks 16-bit sections as 5-5-5. Blits to a 5-6-5 target therefore convert
  // pixel by pixel, not by a plain row copy.
  return NewBitmap(width, height, bitsPerPixel, bitsPerPixel == 16);
}

static uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
static uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Checks the header fields, palette and bit sizes before the pixel loop, since the loop reads
// without further bounds tests. The result is a new 16-bit bitmap that the caller owns, with its
// top row first whatever the order of the source.
Bitmap* CreateBitmapFromBmp(const uint8_t* h, size_t headerBytes, const uint8_t* bits, size_t bitsBytes, bool rgb555) {
  if (!h || headerBytes < 40 || !bits) return nullptr;
  uint32_t infoSize = Le32(h);
  // The header states its own length, and the palette is found from it, so it must fit in the
  // bytes given.
  if (infoSize < 40 || infoSize > headerBytes) return nullptr;
  int32_t width = int32_t(Le32(h + 4)), height = int32_t(Le32(h + 8));
  uint16_t planes = Le16(h + 12), depth = Le16(h + 14);
  uint32_t compression = Le32(h + 16), used = Le32(h + 32);
  bool topDown = height < 0;
  // A negative height means the top row comes first. INT32_MIN has no positive counterpart in 32
  // bits, so it becomes 0 and fails the size check below.
  if (topDown) height = height == INT32_MIN ? 0 : -height;
  if (planes != 1 || width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
  if (depth != 1 && depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) return nullptr;
  if (compression != 0) return nullptr;
  // A used count of 0 stands for the full palette of the depth, such as 16 entries for 4 bits.
  // Depths above 8 read no palette here.
  uint32_t paletteCount = depth <= 8 ? (used ? used : (1u << depth)) : 0;
  // The sum is made in size_t after the count is limited, so it cannot wrap. A 40-byte header with
  // 256 entries needs 40 + 1024 = 1064 bytes.
  if (paletteCount > 256 || infoSize + size_t(paletteCount) * 4 > headerBytes) return nullptr;
  const uint8_t* palette = h + infoSize;
  size_t stride = ((size_t(width) * depth + 31) / 32) * 4;
  if (stride * size_t(height) > bitsBytes) return nullptr;
  Bitmap* b = NewBitmap(width, height, 16, rgb555);
  if (!b) return nullptr;
  Target t{b->pixels.data(), b->stride, width, height, 16, rgb555};
  for (int32_t y = 0; y < height; ++y) {
    // Bottom-up files store the last row first: with a height of 10, output row 0 comes from
    // stored row 9.
    const uint8_t* row = bits + stride * size_t(topDown ? y : height - 1 - y);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t r, g, bl;
      if (depth <= 8) {
        uint32_t index;
        if (depth == 8) index = row[x];
        else if (depth == 4) index = (row[x >> 1] >> (x & 1 ? 0 : 4)) & 0xF;
        else index = (row[x >> 3] >> (7 - (x & 7))) & 1;
        // A short palette may leave pixel values without an entry. With 10 entries, index 12 takes
        // entry 0 and does not read past the palette; there is at least one entry at these depths.
        if (index >= paletteCount) index = 0;
        const uint8_t* q = palette + index * 4;
        bl = q[0];
        g = q[1];
        r = q[2];
      } else if (depth == 16) {
        uint16_t v = Le16(row + size_t(x) * 2);  // 5-5-5
        // Scales 0..31 to 0..255, so 31 gives 255 and 16 gives 4080 / 31 = 131.
        r = ((v >> 10) & 0x1F) * 255 / 31;
        g = ((v >> 5) & 0x1F) * 255 / 31;
        bl = (v & 0x1F) * 255 / 31;
      } else {
        const uint8_t* p = row + size_t(x) * (depth / 8);
        bl = p[0];
        g = p[1];
        r = p[2];
      }
      WritePixel(t, x, y, r | (g << 8) | (bl << 16));
    }
  }
  return b;
}

void DeleteBitmap(Bitmap* bitmap) {
  if (!bitmap) return;
  // Clears the context's pointer before the pixels go, so that target() does not hand out freed
  // memory.
  if (bitmap->selectedIn) bitmap->selectedIn->bitmap = nullptr;
  delete bitmap;
}

bool GetBitmapInfo(const Bitmap* bitmap, BitmapInfo* out) {
  if (!bitmap || !out) return false;
  out->width = bitmap->width;
  out->height = bitmap->height;
  out->widthBytes = bitmap->stride;
  out->bitsPerPixel = bitmap->bpp;
  // Points into the bitmap's own storage and is writable even through a const bitmap. It must not
  // be used after DeleteBitmap.
  out->bits = const_cast<uint8_t*>(bitmap->pixels.data());
  return true;
}

void SetMonoPixel(Bitmap* b, int32_t x, int32_t y, int bit) {
  if (!b || b->bpp != 1 || x < 0 || y < 0 || x >= b->width || y >= b->height) return;
  Target t{b->pixels.data(), b->stride, b->width, b->height, 1, false};
  WriteNative(t, x, y, bit ? 1u : 0u);
}

// ---- Contexts --------------------------------------------------------------------------

namespace {
// One lock on a surface's pixels, shared by the contexts open on them. The count decides when the
// surface is unlocked, and surfaceLocksMutex guards the map and the counts.
struct SurfaceLock {
  int uses = 0;
  Target target;
};
std::mutex surfaceLocksMutex;
std::map<const void*, SurfaceLock>& SurfaceLocks() {
  static std::map<const void*, SurfaceLock> locks;
  return locks;
}
}  // namespace

DC* GetSurfaceDC(dd::Surface* surface) {
  if (!surface) return nullptr;
  std::lock_guard<std::mutex> lock(surfaceLocksMutex);
  // Locks are keyed by the pixel data, not by the Surface object, so surface objects that share
  // data also share one entry.
  const void* key = surface->data().get();
  auto& locks = SurfaceLocks();
  auto it = locks.find(key);
  if (it == locks.end()) {
    // The first context locks the surface; later ones find the entry and take its stored target
    // without locking again.
    dd::SurfaceDesc desc;
    if (surface->Lock(&desc, dd::kLockWait) != dd::kOk) return nullptr;
    if (desc.format.bitCount != 16 || !(desc.format.flags & dd::kPfRgb)) {
      // The lock was already taken to learn the format, so it must be given back before refusing.
      surface->Unlock();
      return nullptr;
    }
    SurfaceLock l;
    // The green mask tells the two layouts apart: 0x03E0 covers five bits, so the surface is
    // 5-5-5; other masks are treated as 5-6-5.
    l.target = Target{desc.memory, desc.pitch, int32_t(desc.width), int32_t(desc.height), 16,
                      desc.format.greenMask == 0x03E0};
    it = locks.emplace(key, l).first;
  }
  DC* dc = new (std::nothrow) DC;
  if (!dc) return nullptr;
  ++it->second.uses;
  dc->surface = surface;
  dc->surfaceTarget = it->second.target;
  return dc;
}

int ReleaseSurfaceDC(dd::Surface* surface, DC* dc) {
  // A context can be released only through the surface pointer it was obtained with; a mismatch
  // answers 0 and leaves the context alive.
  if (!surface || !dc || dc->surface != surface) return 0;
  std::lock_guard<std::mutex> lock(surfaceLocksMutex);
  auto& locks = SurfaceLocks();
  auto it = locks.find(surface->data().get());
  // The pixels stay locked until the last context on them is back. With two contexts out, the
  // first release brings the count to 1 and the second unlocks.
  if (it != locks.end() && --it->second.uses <= 0) {
    locks.erase(it);
    surface->Unlock();
  }
  delete dc;
  return 1;
}

// The model context is ignored: depth and size come from whichever bitmap is selected later.
DC* CreateCompatibleDC(const DC*) { return new (std::nothrow) DC; }

void DeleteDC(DC* dc) {
  if (!dc) return;
  // The bitmap outlives the context and stays the caller's; dropping its back pointer keeps
  // DeleteBitmap from writing to a deleted context.
  if (dc->bitmap) dc->bitmap->selectedIn = nullptr;
  delete dc;
}

Bitmap* SelectBitmap(DC* dc, Bitmap* bitmap) {
  // A surface context has a fixed target, so it takes no bitmap. The null answer here is the same
  // as for a context that had none selected.
  if (!dc || dc->surface) return nullptr;
  Bitmap* old = dc->bitmap;
  // The old link is cut before the new one is made, so selecting the bitmap that is already
  // selected leaves it correctly linked.
  if (old) old->selectedIn = nullptr;
  dc->bitmap = bitmap;
  if (bitmap) bitmap->selectedIn = dc;
  return old;
}

Font* SelectFont(DC* dc, Font* font) {
  if (!dc) return nullptr;
  Font* old = dc->font;
  dc->font = font;
  return old;
}

int SelectClipRgn(DC* dc, const Region* region) {
  if (!dc) return kRegionError;
  // Null and an empty region are opposites: null lifts the clip, while an empty region sets
  // hasClip with no rectangles and so hides all drawing.
  if (!region) {
    dc->hasClip = false;
    dc->clip.clear();
    return kRegionSimple;
  }
  dc->hasClip = true;
  // The rectangles are copied, so the caller may change or delete the region afterwards.
  dc->clip = region->rects;
  return dc->clip.empty() ? kRegionNull : dc->clip.size() == 1 ? kRegionSimple : kRegionComplex;
}

int GetClipBox(const DC* dc, Rect* out) {
  if (!dc || !out) return kRegionError;
  Target t = dc->target();
  Rect box{0, 0, t.width, t.height};
  if (dc->hasClip) {
    // Starts empty, which UnionRects ignores, so the first clip rectangle sets the box by itself.
    Rect u{};
    for (const Rect& r : dc->clip) u = UnionRects(u, r);
    box = IntersectRects(box, u);
  }
  // The clip is held in device coordinates but the answer is logical. With the origin at (10, 5),
  // an unclipped 640x480 target gives -10, -5, 630, 475.
  box.left -= dc->origin.x;
  box.right -= dc->origin.x;
  box.top -= dc->origin.y;
  box.bottom -= dc->origin.y;
  *out = box;
  return box.Empty() ? kRegionNull : kRegionSimple;
}

void SetViewportOrg(DC* dc, int32_t x, int32_t y, Point* previous) {
  if (!dc) return;
  if (previous) *previous = dc->origin;
  // Moves later drawing only; the clip is kept in device coordinates and stays where it is.
  dc->origin = {x, y};
}
Point GetViewportOrg(const DC* dc) { return dc ? dc->origin : Point{}; }

Colour SetTextColor(DC* dc, Colour c) {
  if (!dc) return kInvalidColour;
  Colour old = dc->textColour;
  // Dropping the top byte keeps a stored colour from ever equalling kInvalidColour, the failure
  // answer.
  dc->textColour = c & 0xFFFFFF;
  return old;
}
Colour SetBkColor(DC* dc, Colour c) {
  if (!dc) return kInvalidColour;
  Colour old = dc->bkColour;
  dc->bkColour = c & 0xFFFFFF;
  return old;
}
int SetBkMode(DC* dc, int mode) {
  if (!dc || (mode != kTransparent && mode != kOpaque)) return 0;
  int old = dc->bkMode;
  dc->bkMode = mode;
  return old;
}
int GetBkMode(const DC* dc) { return dc ? dc->bkMode : 0; }
Colour GetTextColor(const DC* dc) { return dc ? dc->textColour : kInvalidColour; }
Colour GetBkColor(const DC* dc) { return dc ? dc->bkColour : kInvalidColour; }
Size DeviceSize(const DC* dc) {
  if (!dc) return {};
  Target t = dc->target();
  return {t.width, t.height};
}

static Rect ToDevice(const DC* dc, const Rect& r) {
  return {r.left + dc->origin.x, r.top + dc->origin.y, r.right + dc->origin.x, r.bottom + dc->origin.y};
}

// ---- Drawing ---------------------------------------------------------------------------

static void FillDevice(const Target& t, const Rect& piece, uint32_t v) {
  // The piece must already lie within the target, as nothing is checked here. 16-bit rows are
  // filled in one run; other depths go pixel by pixel.
  if (t.bpp == 16) {
    uint16_t p = uint16_t(v);
    for (int32_t y = piece.top; y < piece.bottom; ++y) {
      uint16_t* row = reinterpret_cast<uint16_t*>(t.bits + size_t(y) * size_t(t.pitch)) + piece.left;
      std::fill(row, row + (piece.right - piece.left), p);
    }
    return;
  }
  for (int32_t y = piece.top; y < piece.bottom; ++y)
    for (int32_t x = piece.left; x < piece.right; ++x) WriteNative(t, x, y, v);
}

int FillRect(DC* dc, const Rect& r, Colour colour) {
  if (!dc) return 0;
  Target t = dc->target();
  if (!t.bits) return 0;
  // The colour is converted once, then written to each piece that remains after clipping.
  uint32_t v = NativeOf(t, colour);
  ForEachClipped(dc, ToDevice(dc, r), [&](const Rect& piece) { FillDevice(t, piece, v); });
  return 1;
}

int FrameRect(DC* dc, const Rect& r, Colour colour) {
  // The strips below lie inside the rectangle and overlap at the corners, which is harmless
  // because they share one colour. An empty rectangle has no inside to border.
  if (!dc || r.Empty()) return 0;
  FillRect(dc, {r.left, r.top, r.right, r.top + 1}, colour);
  FillRect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
  FillRect(dc, {r.left, r.top, r.left + 1, r.bottom}, colour);
  FillRect(dc, {r.right - 1, r.top, r.right, r.bottom}, colour);
  return 1;
}

// Tests a single point against the target and the clip, for shapes that are not made of
// rectangles. Right and bottom edges are exclusive.
static void PlotClipped(DC* dc, const Target& t, int32_t x, int32_t y, uint32_t v) {
  if (x < 0 || y < 0 || x >= t.width || y >= t.height) return;
  if (dc->hasClip) {
    bool inside = false;
    for (const Rect& c : dc->clip)
      if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) { inside = true; break; }
    if (!inside) return;
  }
  WriteNative(t, x, y, v);
}

int Polyline(DC* dc, const Point* points, int count, Colour pen) {
  if (!dc || !points || count < 2) return 0;
  Target t = dc->target();
  if (!t.bits) return 0;
  uint32_t v = NativeOf(t, pen);
  for (int i = 0; i + 1 < count; ++i) {
    // Bresenham; the last point of each segment is not drawn.
    int32_t x0 = points[i].x + dc->origin.x, y0 = points[i].y + dc->origin.y;
    int32_t x1 = points[i + 1].x + dc->origin.x, y1 = points[i + 1].y + dc->origin.y;
    // Differences are taken in 64 bits because two far-apart 32-bit points can differ by more than
    // 32 bits hold. dy is kept negative, so err can combine both axes by addition.
    int64_t dx = std::abs(int64_t(x1) - x0), dy = -std::abs(int64_t(y1) - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    // Bounds the work for one segment: drawing stops after 20000 steps even if the end is not
    // reached.
    for (int guard = 0; guard < 20000; ++guard) {
      if (x0 == x1 && y0 == y1) break;
      PlotClipped(dc, t, x0, y0, v);
      // Both tests use the same doubled error, so one step may move along both axes. From (0, 0)
      // to (3, 1), err starts at 2 and the points drawn are (0, 0), (1, 0) and (2, 1).
      int64_t e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }
  return 1;
}

int PatBlt(DC* dc, const Rect& r, uint32_t rop, bool ellipse) {
  if (!dc) return 0;
  Target t = dc->target();
  if (!t.bits) return 0;
  if (rop != kWhiteness && rop != kBlackness && rop != kDstInvert) return 0;
  Rect d = ToDevice(dc, r);
  uint32_t mask = NativeMask(t);
  uint32_t value = rop == kWhiteness ? mask : 0;
  // Centre and radii come from the whole rectangle, before clipping, so a partly hidden ellipse
  // keeps its shape.
  double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
  double rx = (d.right - d.left) / 2.0, ry = (d.bottom - d.top) / 2.0;
  ForEachClipped(dc, d, [&](const Rect& piece) {
    for (int32_t y = piece.top; y < piece.bottom; ++y)
      for (int32_t x = piece.left; x < piece.right; ++x) {
        if (ellipse) {
          if (rx <= 0 || ry <= 0) continue;
          // Measures from the pixel's centre. In a 4x4 rectangle, pixel (0, 0) gives 0.5625 +
          // 0.5625 = 1.125 and is left out, while (1, 0) gives 0.0625 + 0.5625 = 0.625 and is
          // drawn.
          double ex = (x + 0.5 - cx) / rx, ey = (y + 0.5 - cy) / ry;
          if (ex * ex + ey * ey > 1.0) continue;
        }
        WriteNative(t, x, y, rop == kDstInvert ? (~ReadNative(t, x, y)) & mask : value);
      }
  });
  return 1;
}

namespace {
// Combines raw pixel values, so both must already be in the destination's format.
uint32_t ApplyRop(uint32_t rop, uint32_t s, uint32_t d, uint32_t mask) {
  switch (rop) {
    case kSrcPaint: return (s | d) & mask;
    case kSrcAnd: return s & d & mask;
    case kSrcInvert: return (s ^ d) & mask;
    default: return s & mask;
  }
}
}  // namespace

int StretchBlt(DC* dest, int32_t x, int32_t y, int32_t w, int32_t h, const DC* src, int32_t sx, int32_t sy,
               int32_t sw, int32_t sh, uint32_t rop) {
  if (!dest || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return 0;
  if (rop != kSrcCopy && rop != kSrcPaint && rop != kSrcAnd && rop != kSrcInvert) return 0;
  Target dt = dest->target(), st = src->target();
  if (!dt.bits || !st.bits) return 0;
  // Mended: the corners were summed in 32 bits (overflow with a huge size or far position) and
  // a column table was made for the whole width, however little of it lies on the target. The
  // rectangle is now cut to the target in 64 bits first and the table covers only that cut.
  int64_t ssx = int64_t(sx) + src->origin.x, ssy = int64_t(sy) + src->origin.y;
  int64_t dl = int64_t(x) + dest->origin.x, dtop = int64_t(y) + dest->origin.y;
  int64_t cl = std::max<int64_t>(dl, 0), ct = std::max<int64_t>(dtop, 0);
  int64_t cr = std::min<int64_t>(dl + w, dt.width), cb = std::min<int64_t>(dtop + h, dt.height);
  // Nothing falls on the target: this counts as success, and it keeps the table size below
  // positive.
  if (cr <= cl || cb <= ct) return 1;
  Rect d{int32_t(cl), int32_t(ct), int32_t(cr), int32_t(cb)};
  uint32_t mask = NativeMask(dt);
  bool same = st.bpp == dt.bpp && st.rgb555 == dt.rgb555;
  bool monoToColour = st.bpp == 1 && dt.bpp != 1;
  bool colourToMono = st.bpp != 1 && dt.bpp == 1;
  uint32_t zeroValue = NativeOf(dt, dest->textColour), oneValue = NativeOf(dt, dest->bkColour);
  // Compared with raw source pixels, so it is converted to the source's format, not the
  // destination's.
  uint32_t srcBk = NativeOf(st, src->bkColour);
  bool scaled = w != sw || h != sh;
  // Source column of each destination column of the cut, computed once (-1: off the source).
  auto sourceOf = [](int64_t start, int64_t i, int64_t sn, int64_t n, bool scale, int32_t limit) {
    // Integer division picks the nearest source position at or below. Stretching 2 columns to 4
    // reads 0, 0, 1, 1; shrinking 100 to 50 reads column 20 for i = 10. The index counts from the
    // uncut left or top edge, so clipping does not shift the picture.
    int64_t v = start + (scale ? i * sn / n : i);
    return v < 0 || v >= limit ? int32_t(-1) : int32_t(v);
  };
  std::vector<int32_t> columns(static_cast<size_t>(d.right - d.left));
  for (int32_t px = d.left; px < d.right; ++px)
    columns[size_t(px - d.left)] = sourceOf(ssx, px - dl, sw, w, scaled, st.width);
  ForEachClipped(dest, d, [&](const Rect& piece) {
    for (int32_t py = piece.top; py < piece.bottom; ++py) {
      int32_t syy = sourceOf(ssy, py - dtop, sh, h, scaled, st.height);
      // Rows and columns with no source pixel leave the destination as it was.
      if (syy < 0) continue;
      if (same && !scaled && rop == kSrcCopy && dt.bpp == 16) {
        // Unscaled: the columns run on by one, so the part that lies on the source is one run.
        int32_t x0 = piece.left, x1 = piece.right;
        while (x0 < x1 && columns[size_t(x0 - d.left)] < 0) ++x0;
        while (x1 > x0 && columns[size_t(x1 - 1 - d.left)] < 0) --x1;
        // Source and destination may be the same pixels, as when a row is shifted sideways, so
        // memmove is needed for the overlap.
        if (x1 > x0)
          std::memmove(dt.bits + size_t(py) * size_t(dt.pitch) + size_t(x0) * 2,
                       st.bits + size_t(syy) * size_t(st.pitch) + size_t(columns[size_t(x0 - d.left)]) * 2,
                       size_t(x1 - x0) * 2);
        continue;
      }
      for (int32_t px = piece.left; px < piece.right; ++px) {
        int32_t sxx = columns[size_t(px - d.left)];
        if (sxx < 0) continue;
        uint32_t s = ReadNative(st, sxx, syy);
        if (monoToColour) s = s ? oneValue : zeroValue;
        else if (colourToMono) s = s == srcBk ? 1u : 0u;
        else if (!same) s = NativeOf(dt, ColourOfNative(st, s));
        // A plain copy does not depend on the old pixel, so the destination is read only for the
        // combining operations.
        uint32_t out = rop == kSrcCopy ? s & mask : ApplyRop(rop, s, ReadNative(dt, px, py), mask);
        WriteNative(dt, px, py, out);
      }
    }
  });
  return 1;
}

int BitBlt(DC* dest, int32_t x, int32_t y, int32_t w, int32_t h, const DC* src, int32_t sx, int32_t sy, uint32_t rop) {
  // Equal sizes make StretchBlt treat the copy as unscaled, which opens its row-copy path for
  // matching 16-bit formats.
  return StretchBlt(dest, x, y, w, h, src, sx, sy, w, h, rop);
}

Colour GetPixel(const DC* dc, int32_t x, int32_t y) {
  if (!dc) return kInvalidColour;
  Target t = dc->target();
  x += dc->origin.x;
  y += dc->origin.y;
  // The clip region is not consulted, here or in SetPixel; only the target's bounds count.
  if (!t.bits || x < 0 || y < 0 || x >= t.width || y >= t.height) return kInvalidColour;
  return ReadPixel(t, x, y);
}

Colour SetPixel(DC* dc, int32_t x, int32_t y, Colour colour) {
  if (!dc) return kInvalidColour;
  Target t = dc->target();
  x += dc->origin.x;
  y += dc->origin.y;
  if (!t.bits || x < 0 || y < 0 || x >= t.width || y >= t.height) return kInvalidColour;
  WritePixel(t, x, y, colour);
  // Answers the colour as stored, which may differ from the one asked for: a red of 100 on a
  // 16-bit target is kept as 12 and comes back as 99.
  return ReadPixel(t, x, y);
}

}  // namespace gdi
