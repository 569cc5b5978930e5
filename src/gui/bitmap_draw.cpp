// Drawing GUI bitmaps: to a device context (masked, stretched, tiled, by cell, as a nine-piece
// frame or a three-piece bar), to a display surface through a clip region, and through the
// graphics layer in flight.
#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "app/mem.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gx/gx.h"
#include "gx/gxtex.h"
#include "platform/ddraw.h"

namespace {

// A device context on the bitmap's pixels, given back by Done.
struct SourceDC {
  GuiBitmap* bitmap = nullptr;
  gdi::DC* dc = nullptr;
  // Leaves dc null when the bitmap has no pixels or the surface gives no context, so the user must
  // test it. The bitmap is only borrowed and must outlive this object.
  explicit SourceDC(GuiBitmap* b) : bitmap(b) {
    if (b->surface) {
      dc = gdi::GetSurfaceDC(b->surface);
    } else if (b->bitmap) {
      dc = gdi::CreateCompatibleDC(nullptr);
      gdi::SelectBitmap(dc, b->bitmap);
    }
  }
  // The way back is chosen by the surface pointer again, so the bitmap must not gain or lose its
  // surface while this object lives.
  ~SourceDC() {
    if (!dc) return;
    if (bitmap->surface) gdi::ReleaseSurfaceDC(bitmap->surface, dc);
    else gdi::DeleteDC(dc);
  }
};

// One copy: plain (scaled when the sizes differ), or through the mask: the mask OR-ed into the
// destination, then the image AND-ed, so that pure white lets the destination show.
bool BlitMasked(gdi::DC* dest, const GuiRect& d, gdi::DC* src, const GuiRect& s, gdi::DC* mask) {
  if (!mask)
    return gdi::StretchBlt(dest, d.left, d.top, d.Width(), d.Height(), src, s.left, s.top, s.Width(), s.Height(),
                           gdi::kSrcCopy) != 0;
  // When a one-bit bitmap is copied to a colour context, 0 bits take the text colour and 1 bits
  // the background colour. White picture pixels (0) thus OR with black and AND with white, which
  // keeps the destination; the others turn white first and then take the image.
  gdi::Colour text = gdi::SetTextColor(dest, 0x000000), bk = gdi::SetBkColor(dest, 0xFFFFFF);
  bool ok = gdi::StretchBlt(dest, d.left, d.top, d.Width(), d.Height(), mask, s.left, s.top, s.Width(), s.Height(),
                            gdi::kSrcPaint) != 0 &&
            gdi::StretchBlt(dest, d.left, d.top, d.Width(), d.Height(), src, s.left, s.top, s.Width(), s.Height(),
                            gdi::kSrcAnd) != 0;
  // The context is the caller's, so its colours are put back even after a failed copy.
  gdi::SetTextColor(dest, text);
  gdi::SetBkColor(dest, bk);
  return ok;
}

}  // namespace

// The common path to a device context: the cell, frame and bar functions end here. It fills behind
// the picture if asked, then tiles, stretches or copies at the cell's own size.
int GuiDrawBitmap(GuiBitmap* b, gdi::DC* dc, const GuiRect* dest, const GuiRect* source, uint32_t flags) {
  if (!dc || !b || !dest || !GuiBitmapHasPixels(b)) return 0;
  // Without a source rectangle the whole picture is used.
  GuiRect s = source ? *source : GuiRect{0, 0, b->info.width, b->info.height};
  // An empty source would also keep the tile loops below from advancing.
  if (s.Empty()) return 0;
  SourceDC src(b);
  if (!src.dc) return 0;
  gdi::DC* maskDC = nullptr;
  // The opaque flag ignores the mask, so white pixels are copied like the rest.
  if (b->mask && !(flags & kGuiDrawOpaque)) {
    maskDC = gdi::CreateCompatibleDC(nullptr);
    gdi::SelectBitmap(maskDC, b->mask);
  }
  bool ellipse = (flags & kGuiDrawEllipse) != 0;
  // Done before the picture, so that it shows through the masked pixels. White wins when both
  // flags are set, and the ellipse flag shapes only this fill.
  if (flags & kGuiDrawWhite) gdi::PatBlt(dc, *dest, gdi::kWhiteness, ellipse);
  else if (flags & kGuiDrawInvert) gdi::PatBlt(dc, *dest, gdi::kDstInvert, ellipse);
  bool ok = true;
  // Tiling wins over stretching when both flags are set.
  if (flags & kGuiDrawTile) {
    int32_t sw = s.Width(), sh = s.Height();
    for (int32_t y = dest->top; y < dest->bottom && ok; y += sh)
      for (int32_t x = dest->left; x < dest->right && ok; x += sw) {
        // The last column and row are cut, not squeezed: tiles of 10 across 25 come out as 10, 10
        // and 5, and the source is cut by the same amount.
        int32_t w = std::min(sw, dest->right - x), h = std::min(sh, dest->bottom - y);
        ok = BlitMasked(dc, {x, y, x + w, y + h}, src.dc, {s.left, s.top, s.left + w, s.top + h}, maskDC);
      }
  } else if (flags & kGuiDrawStretch) {
    ok = BlitMasked(dc, *dest, src.dc, s, maskDC);
  } else {
    // Only the top left corner of dest counts here; the size is that of the source.
    ok = BlitMasked(dc, {dest->left, dest->top, dest->left + s.Width(), dest->top + s.Height()}, src.dc, s, maskDC);
  }
  if (maskDC) gdi::DeleteDC(maskDC);
  return ok ? 1 : 0;
}

int GuiDrawStateCell(GuiBitmap* b, gdi::DC* dc, const GuiRect* dest, int index, uint32_t flags) {
  // Tested before the name table is indexed.
  if (index < 0 || index >= 12) return 0;
  GuiRect cell;
  if (!GuiFindBitmapRect(b, GuiStateCellNames[index], &cell)) return 0;
  return GuiDrawBitmap(b, dc, dest, &cell, flags);
}

namespace {
// The cell of a switch position: "SEL" and the position as one hexadecimal digit, "DIS" for
// position 0; else "SEL1", else "SEL".
bool PositionCell(const GuiBitmap* b, int position, GuiRect* cell) {
  char name[8];
  // The digit is the low four bits: position 10 gives "SELA", and 17 wraps to "SEL1". Positions
  // below 0 are treated like 0.
  if (position > 0) std::snprintf(name, sizeof name, "SEL%1.1X", unsigned(position) & 0xFu);
  else std::snprintf(name, sizeof name, "DIS");
  return GuiFindBitmapRect(b, name, cell) || GuiFindBitmapRect(b, "SEL1", cell) || GuiFindBitmapRect(b, "SEL", cell);
}
}  // namespace

int GuiDrawPositionCell(GuiBitmap* b, gdi::DC* dc, const GuiRect* dest, int position, uint32_t flags) {
  GuiRect cell;
  if (!PositionCell(b, position, &cell)) return 0;
  return GuiDrawBitmap(b, dc, dest, &cell, flags);
}

// Places a cell by its top left corner, at its own size.
int GuiDrawCellAt(GuiBitmap* b, gdi::DC* dc, const char* name, int32_t x, int32_t y, uint32_t flags) {
  GuiRect cell;
  if (!GuiFindBitmapRect(b, name, &cell)) return 0;
  GuiRect dest{x, y, x + cell.Width(), y + cell.Height()};
  return GuiDrawBitmap(b, dc, &dest, &cell, flags);
}

int GuiDrawCellStretched(GuiBitmap* b, gdi::DC* dc, const char* name, const GuiRect& dest, uint32_t flags) {
  GuiRect cell;
  if (!GuiFindBitmapRect(b, name, &cell)) return 0;
  // A tile flag passed by the caller would still win over the stretch added here.
  return GuiDrawBitmap(b, dc, &dest, &cell, flags | kGuiDrawStretch);
}

namespace {
// A cell under its own name, else under the style-0 name of its position.
bool FrameCell(const GuiBitmap* b, const char* name, int position, GuiRect* out) {
  // A null name goes straight to the style-0 piece.
  if (name && GuiFindBitmapRect(b, name, out)) return true;
  return GuiFindBitmapRect(b, GuiFrameCellNames[0][position], out);
}
}  // namespace

// Draws what pieces the bitmap has and leaves out the rest; the answer is 1 in every case, so it
// says nothing about success.
int GuiDrawBitmapFrame(GuiBitmap* b, gdi::DC* dc, const GuiRect* rect, const char* tl, const char* tr, const char* bl,
                       const char* br, const char* top, const char* left, const char* bottom, const char* right,
                       const char* fill, uint32_t flags) {
  if (!b || !rect) return 1;
  GuiRect cl, cr, ct, cb, ctl, ctr, cbl, cbr, cf;
  // The numbers are the columns of GuiFrameCellNames and must match its order.
  bool hl = FrameCell(b, left, 0, &cl), hr = FrameCell(b, right, 1, &cr), ht = FrameCell(b, top, 2, &ct),
       hb = FrameCell(b, bottom, 3, &cb), htl = FrameCell(b, tl, 4, &ctl), htr = FrameCell(b, tr, 5, &ctr),
       hbl = FrameCell(b, bl, 6, &cbl), hbr = FrameCell(b, br, 7, &cbr), hf = FrameCell(b, fill, 8, &cf);
  // The interior left by the four edges; a missing edge takes nothing. With edges of 4, 6, 3 and 5
  // (left, right, top, bottom), 0,0,100,50 becomes 4,3,94,45.
  GuiRect in{rect->left + (hl ? cl.Width() : 0), rect->top + (ht ? ct.Height() : 0),
             rect->right - (hr ? cr.Width() : 0), rect->bottom - (hb ? cb.Height() : 0)};
  uint32_t tile = flags | kGuiDrawTile;
  auto draw = [&](bool has, const GuiRect& cell, const GuiRect& dest, uint32_t f) {
    // In a rectangle too small for its borders the interior is empty, and the pieces that depend
    // on it are skipped.
    if (has && !dest.Empty()) GuiDrawBitmap(b, dc, &dest, &cell, f);
  };
  // The fill comes first and the corners last, so that a corner larger than the edges lies on top
  // of them. Fill and edges are tiled to length; the corners use the caller's flags alone.
  draw(hf, cf, in, tile);
  draw(hl, cl, {rect->left, in.top, in.left, in.bottom}, tile);
  draw(hr, cr, {in.right, in.top, rect->right, in.bottom}, tile);
  draw(ht, ct, {in.left, rect->top, in.right, in.top}, tile);
  draw(hb, cb, {in.left, in.bottom, in.right, rect->bottom}, tile);
  draw(htl, ctl, {rect->left, rect->top, rect->left + ctl.Width(), rect->top + ctl.Height()}, flags);
  draw(htr, ctr, {rect->right - ctr.Width(), rect->top, rect->right, rect->top + ctr.Height()}, flags);
  draw(hbl, cbl, {rect->left, rect->bottom - cbl.Height(), rect->left + cbl.Width(), rect->bottom}, flags);
  draw(hbr, cbr, {rect->right - cbr.Width(), rect->bottom - cbr.Height(), rect->right, rect->bottom}, flags);
  return 1;
}

int GuiDrawFrameStyle(GuiBitmap* b, gdi::DC* dc, const GuiRect* rect, int style, uint32_t flags) {
  if (style < 0 || style > 3) style = 0;
  const char* const* n = GuiFrameCellNames[style];
  // The table lists the edges before the corners while the parameters begin with the corners,
  // hence the mixed indices.
  return GuiDrawBitmapFrame(b, dc, rect, n[4], n[5], n[6], n[7], n[2], n[0], n[3], n[1], n[8], flags);
}

// The ends of the bar keep their size and the fill is tiled between them. Missing cells are left
// out, and the answer is always 1.
int GuiDrawThreePart(GuiBitmap* b, gdi::DC* dc, const GuiRect* rect, int orientation, uint32_t flags) {
  if (!b || !rect) return 1;
  const char* minName = orientation ? "MINH" : "MINV";
  const char* filName = orientation ? "FILH" : "FILV";
  const char* maxName = orientation ? "MAXH" : "MAXV";
  GuiRect cmin, cfil, cmax;
  bool hmin = GuiFindBitmapRect(b, minName, &cmin), hfil = GuiFindBitmapRect(b, filName, &cfil),
       hmax = GuiFindBitmapRect(b, maxName, &cmax);
  // A missing end cell comes back zeroed, so the fill then reaches the end of the rectangle.
  GuiRect fill = *rect;
  if (orientation) {
    fill.left += cmin.Width();
    fill.right -= cmax.Width();
  } else {
    fill.top += cmin.Height();
    fill.bottom -= cmax.Height();
  }
  if (hfil && !fill.Empty()) GuiDrawBitmap(b, dc, &fill, &cfil, flags | kGuiDrawTile);
  if (hmin) {
    GuiRect d{rect->left, rect->top, rect->left + cmin.Width(), rect->top + cmin.Height()};
    GuiDrawBitmap(b, dc, &d, &cmin, flags);
  }
  if (hmax) {
    // The far end is anchored to the bottom right corner, as the near end is to the top left.
    GuiRect d{rect->right - cmax.Width(), rect->bottom - cmax.Height(), rect->right, rect->bottom};
    GuiDrawBitmap(b, dc, &d, &cmax, flags);
  }
  return 1;
}

// ---- To a display surface ------------------------------------------------------------------------

void GuiClipBlitRects(GuiRect* d, GuiRect* s, const gdi::Region* clip) {
  // Cuts the destination to the clip's bounding box and the source in proportion. A null or empty
  // clip changes nothing. Only the box is used, so a clip of several rectangles needs the further
  // work done in GuiBlitBitmapToSurface.
  if (!d || !s || !clip || gdi::RegionEmpty(clip)) return;
  GuiRect box;
  gdi::GetRgnBox(clip, &box);
  if (box == *d) return;
  // Measured before any cut, so that all four sides use the original scale; 64 bits keep the
  // products from overflowing.
  int64_t dw = d->Width(), dh = d->Height(), sw = s->Width(), sh = s->Height();
  if (dw <= 0 || dh <= 0) return;
  if (box.left > d->left) {
    // For a destination of 0 to 100, a source of 0 to 50 and a box starting at 20, the source
    // moves by 20 * 50 / 100 = 10. A box wholly outside leaves the destination inside out, which
    // the caller sees as empty.
    s->left += int32_t((box.left - d->left) * sw / dw);
    d->left = box.left;
  }
  if (box.right < d->right) {
    s->right -= int32_t((d->right - box.right) * sw / dw);
    d->right = box.right;
  }
  if (box.top > d->top) {
    s->top += int32_t((box.top - d->top) * sh / dh);
    d->top = box.top;
  }
  if (box.bottom < d->bottom) {
    s->bottom -= int32_t((d->bottom - box.bottom) * sh / dh);
    d->bottom = box.bottom;
  }
}

int GuiBlitBitmapToSurface(GuiBitmap* b, dd::Surface* dest, const GuiRect* destRect, const GuiRect* source,
                           uint32_t flags, const gdi::Region* clip) {
  if (!dest || !b || !destRect || !GuiBitmapHasPixels(b) || destRect->Empty()) return 0;
  // A bitmap that has a mask or no surface is drawn through a device context, where the clip
  // region does the cutting. The rest of the function copies from surface to surface.
  if (!b->surface || b->mask) {
    gdi::DC* dc = gdi::GetSurfaceDC(dest);
    if (!dc) return 0;
    if (clip) gdi::SelectClipRgn(dc, clip);
    // The invert and ellipse flags are dropped on this path.
    uint32_t f = flags & (kGuiDrawStretch | kGuiDrawTile | kGuiDrawOpaque | kGuiDrawWhite);
    int ok = GuiDrawBitmap(b, dc, destRect, source, f);
    // The clip comes off before the context is given back.
    gdi::SelectClipRgn(dc, nullptr);
    gdi::ReleaseSurfaceDC(dest, dc);
    return ok;
  }
  GuiRect s = source ? *source : GuiRect{0, 0, b->info.width, b->info.height};
  if (s.Empty()) return 0;
  GuiRect d = *destRect;
  // A tiled rectangle is not cut, because the pattern has to start at its own corner wherever the
  // clip begins.
  if (!(flags & kGuiDrawTile)) GuiClipBlitRects(&d, &s, clip);
  if (d.Empty() || s.Empty()) return 0;
  // Cut to the destination surface.
  dd::SurfaceDesc desc;
  dest->GetSurfaceDesc(&desc);
  GuiRect bounds{0, 0, int32_t(desc.width), int32_t(desc.height)};
  gdi::Region* working = nullptr;
  GuiBitmap* temp = nullptr;
  // Where the temporary copy of the destination came from: it goes back to the same place.
  GuiRect saved{};
  // The parts of the surface the drawing may touch: all of it, or, where the clip is not one
  // rectangle and no copy of what lies outside it could be made, each rectangle of the clip.
  std::vector<GuiRect> areas{bounds};
  if (clip || (flags & kGuiDrawWhite)) {
    working = gdi::CreateRectRgnIndirect(d);
    // Without tiling d is already cut to the clip's box, so a clip that is one rectangle inside
    // destRect equals d here and needs no copy of its surroundings.
    if (clip && working && !gdi::EqualRgn(clip, working)) {
      gdi::CombineRgn(working, working, clip, gdi::kCombineAnd);
      GuiRect cut = gdi::IntersectRects(d, bounds);
      saved = cut;
      if (!cut.Empty() && PoolGUICdib) {
        void* block = PoolAllocFixed(PoolGUICdib);
        if (block) {
          temp = static_cast<GuiBitmap*>(block);
          // The copy uses magenta as its transparent colour, so that white in the saved picture is
          // not lost when it goes back.
          GuiBitmapConstructBlank(temp, cut.Width(), cut.Height(), kGuiBmpSurface | kGuiBmpVideo | kGuiBmpMagenta, 16);
          if (temp->surface) {
            int32_t from[4] = {cut.left, cut.top, cut.right, cut.bottom};
            // Taken before anything is drawn, the white fill included.
            temp->surface->Blt(nullptr, dest, from, dd::kBltWait, 0);
            gdi::Region* moved = gdi::CreateRectRgn(0, 0, 0, 0);
            if (moved) {
              gdi::CombineRgn(moved, working, nullptr, gdi::kCombineCopy);
              // The region is in destination coordinates and the copy starts at 0,0: with cut.left
              // 30, a rectangle at 45 moves to 15.
              gdi::OffsetRgn(moved, -cut.left, -cut.top);
              // Magenta marks the part inside the clip. The keyed copy back skips it, so the new
              // drawing stays there and the old picture returns everywhere else.
              gdi::DC* tdc = gdi::GetSurfaceDC(temp->surface);
              for (size_t i = 0; tdc && i < gdi::RegionRectCount(moved); ++i)
                gdi::FillRect(tdc, gdi::RegionRects(moved)[i], 0xFF00FF);
              if (tdc) gdi::ReleaseSurfaceDC(temp->surface, tdc);
              gdi::DeleteRegion(moved);
            }
            // The copy back covers what the temporary holds.
            d = gdi::IntersectRects(d, bounds);
          } else {
            // The bitmap is emptied before its block returns to the pool; the null pointer then
            // selects drawing by the clip's rectangles.
            GuiBitmapDestroy(temp);
            PoolFreeFixed(temp);
            temp = nullptr;
          }
        }
      }
      // Mended: without the copy the whole rectangle was drawn, over whatever lies outside the
      // clip (an open menu over a map); the drawing now keeps to the clip's own rectangles.
      if (!temp) {
        // The list may end up empty; then nothing is drawn and the call still answers 1.
        areas.clear();
        for (size_t i = 0; i < gdi::RegionRectCount(working); ++i) {
          GuiRect a = gdi::IntersectRects(gdi::RegionRects(working)[i], bounds);
          if (!a.Empty()) areas.push_back(a);
        }
      }
    }
    // Laid under the picture, within the working region only, so that the pixels the colour key
    // skips show white.
    if (flags & kGuiDrawWhite) {
      gdi::DC* dc = gdi::GetSurfaceDC(dest);
      for (size_t i = 0; dc && working && i < gdi::RegionRectCount(working); ++i)
        gdi::FillRect(dc, gdi::RegionRects(working)[i], 0xFFFFFF);
      if (dc) gdi::ReleaseSurfaceDC(dest, dc);
    }
  }
  // The opaque flag turns the colour key off, so that all pixels are copied.
  uint32_t bltFlags = dd::kBltWait | ((flags & kGuiDrawOpaque) ? 0u : dd::kBltKeySrc);
  bool ok = true;
  auto copyInto = [&](GuiRect dr, GuiRect sr, const GuiRect& area) {
    // Keep both rectangles on their surfaces (the source part follows the destination's cut).
    GuiRect cut = gdi::IntersectRects(dr, area);
    // A part that lies wholly outside the area counts as done, not as a failure.
    if (cut.Empty()) return true;
    // Without scaling the source shifts by the same number of pixels: a destination at 10 cut to
    // 15 starts 5 further into the source.
    if (dr.Width() == sr.Width() && dr.Height() == sr.Height()) {
      sr.left += cut.left - dr.left;
      sr.top += cut.top - dr.top;
      sr.right = sr.left + cut.Width();
      sr.bottom = sr.top + cut.Height();
      dr = cut;
    } else if (!(cut == dr)) {
      GuiClipBlitRects(&dr, &sr, nullptr);
      // A scaled copy is cut in proportion, with the cut rectangle serving as the clip.
      gdi::Region* r = gdi::CreateRectRgnIndirect(cut);
      GuiClipBlitRects(&dr, &sr, r);
      gdi::DeleteRegion(r);
    }
    int32_t dd4[4] = {dr.left, dr.top, dr.right, dr.bottom}, ss4[4] = {sr.left, sr.top, sr.right, sr.bottom};
    return dest->Blt(dd4, b->surface, ss4, bltFlags, 0) == dd::kOk;
  };
  auto copy = [&](GuiRect dr, GuiRect sr) {
    bool all = true;
    // The copy stands before the && so that the remaining areas are still drawn after one has
    // failed.
    for (const GuiRect& area : areas) all = copyInto(dr, sr, area) && all;
    return all;
  };
  if (flags & kGuiDrawTile) {
    int32_t sw = s.Width(), sh = s.Height();
    for (int32_t y = d.top; y < d.bottom && ok; y += sh)
      for (int32_t x = d.left; x < d.right && ok; x += sw) {
        // Tiles at the right and bottom are cut on both sides alike and so stay unscaled.
        int32_t w = std::min(sw, d.right - x), h = std::min(sh, d.bottom - y);
        ok = copy({x, y, x + w, y + h}, {s.left, s.top, s.left + w, s.top + h});
      }
  } else if (flags & kGuiDrawStretch) {
    ok = copy(d, s);
  } else {
    // Neither rectangle is exceeded, so the copy is never scaled.
    int32_t w = std::min(s.Width(), d.Width()), h = std::min(s.Height(), d.Height());
    ok = copy({d.left, d.top, d.left + w, d.top + h}, {s.left, s.top, s.left + w, s.top + h});
  }
  // Puts back what the drawing covered outside the clip. This has to follow all the copies above.
  if (temp) {
    dd::SurfaceDesc td;
    temp->surface->GetSurfaceDesc(&td);
    // Mended: the copy went back to the corner of the rectangle asked for, not to where it was
    // taken from; with a clip narrower than that rectangle (a map under a menu that had just
    // opened) it laid the old picture down shifted by the difference.
    int32_t to[4] = {saved.left, saved.top, saved.left + int32_t(td.width), saved.top + int32_t(td.height)};
    dest->Blt(to, temp->surface, nullptr, dd::kBltWait | dd::kBltKeySrc, 0);
    GuiBitmapDestroy(temp);
    PoolFreeFixed(temp);
  }
  gdi::DeleteRegion(working);
  return ok ? 1 : 0;
}

// Shifts the picture inside its own surface. The strip that becomes free keeps its old pixels, so
// the caller has to redraw it.
int GuiScrollBitmapPixels(GuiBitmap* b, int32_t dx, int32_t dy) {
  if (!b || !b->surface) return 0;
  GuiRect image{0, 0, b->info.width, b->info.height};
  GuiRect moved{dx, dy, b->info.width + dx, b->info.height + dy};
  GuiRect i = gdi::IntersectRects(image, moved);
  // A shift by the whole width or height leaves no overlap; nothing moves and the answer is 0.
  if (i.Empty()) return 0;
  int32_t to[4] = {i.left, i.top, i.right, i.bottom};
  // For a width of 100 and dx 10, pixels 0 to 90 go to 10 to 100.
  int32_t from[4] = {i.left - dx, i.top - dy, i.right - dx, i.bottom - dy};
  return b->surface->Blt(to, b->surface, from, dd::kBltWait, 0) == dd::kOk ? 1 : 0;
}

// ---- In flight ---------------------------------------------------------------------------------

int GuiDrawBitmapInFlight(GuiBitmap* b, const float rect[4], const GuiRect* source, float depth) {
  // Needs the texture name that GuiBitmapLoad sets when the "3d" file exists, and a current
  // graphics context.
  if (!b || !b->textureName[0] || !GXCurrentContext) return 0;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (source && b->info.width > 0 && b->info.height > 0) {
    float w = float(b->info.width), h = float(b->info.height);
    u0 = float(source->left) / w;
    // The far edges use the last pixel inside the cell, which keeps the neighbouring cell out: a
    // cell from 0 to 32 in a picture 64 wide ends at 31 / 64.
    u1 = float(source->right - 1) / w;
    v0 = float(source->top) / h;
    v1 = float(source->bottom - 1) / h;
  }
  int32_t vw = GuiSession.viewWidth, vh = GuiSession.viewHeight;
  if (vw <= 0 || vh <= 0) GuiFlightViewSize(&vw, &vh);
  // The rectangle is in GUI units and scales to the view: a view 1600 wide with a session width of
  // 800 doubles x. A session without sizes counts as 800 by 600.
  float sx = float(vw) / float(GuiSession.width > 0 ? GuiSession.width : 800);
  float sy = float(vh) / float(GuiSession.height > 0 ? GuiSession.height : 600);
  // The guard avoids dividing by a near distance of 0.
  float rhw = GXCurrentContext->nearZ != 0 ? 1.0f / GXCurrentContext->nearZ : 1.0f;
  GXScreenVertex v[4];
  const float xs[4] = {rect[0], rect[2], rect[2], rect[0]}, ys[4] = {rect[1], rect[1], rect[3], rect[3]};
  const float us[4] = {u0, u1, u1, u0}, vs[4] = {v0, v0, v1, v1};
  for (int i = 0; i < 4; ++i) v[i] = GXScreenVertex{xs[i] * sx, ys[i] * sy, depth, rhw, 0xFFFFFFFFu, 0, us[i], vs[i]};
  // Two triangles that share the diagonal from the top left to the bottom right corner.
  static const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  // The push must be matched by the pop after the drawing, or the texture would stay set for later
  // drawing.
  GXPushTextureByName(b->textureName, 37, 3);
  uint32_t header = 4096;
  GXDrawTriList2D(&header, v, 4, indices, 6, 1);
  GXPopTexture();
  return 1;
}

int GuiDrawStateCellInFlight(GuiBitmap* b, const float rect[4], int index) {
  if (index < 0 || index >= 12) return 0;
  GuiRect cell;
  if (!GuiFindBitmapRect(b, GuiStateCellNames[index], &cell)) return 0;
  return GuiDrawBitmapInFlight(b, rect, &cell, 0);
}

int GuiDrawPositionCellInFlight(GuiBitmap* b, const float rect[4], int position) {
  GuiRect cell;
  if (!PositionCell(b, position, &cell)) return 0;
  return GuiDrawBitmapInFlight(b, rect, &cell, 0);
}

int GuiDrawThreePartInFlight(GuiBitmap* b, const float rect[4], int orientation) {
  GuiRect cmin, cfil, cmax;
  // Stricter than GuiDrawThreePart: all three cells are needed, and nothing is drawn if one is
  // missing. The fill is one stretched quad, not tiles.
  if (!GuiFindBitmapRect(b, orientation ? "MINH" : "MINV", &cmin) ||
      !GuiFindBitmapRect(b, orientation ? "FILH" : "FILV", &cfil) ||
      !GuiFindBitmapRect(b, orientation ? "MAXH" : "MAXV", &cmax))
    return 0;
  // Holds the far end piece, which both branches leave for last; its result is the answer of the
  // whole call.
  float r[4];
  if (orientation) {
    float a[4] = {rect[0], rect[1], rect[0] + cmin.Width(), rect[1] + cmin.Height()};
    float f[4] = {rect[0] + cmin.Width(), rect[1], rect[2] - cmax.Width(), rect[3]};
    float z[4] = {rect[2] - cmax.Width(), rect[3] - cmax.Height(), rect[2], rect[3]};
    GuiDrawBitmapInFlight(b, f, &cfil, 0);
    GuiDrawBitmapInFlight(b, a, &cmin, 0);
    std::copy(z, z + 4, r);
  } else {
    float a[4] = {rect[0], rect[1], rect[0] + cmin.Width(), rect[1] + cmin.Height()};
    float f[4] = {rect[0], rect[1] + cmin.Height(), rect[2], rect[3] - cmax.Height()};
    float z[4] = {rect[2] - cmax.Width(), rect[3] - cmax.Height(), rect[2], rect[3]};
    GuiDrawBitmapInFlight(b, f, &cfil, 0);
    GuiDrawBitmapInFlight(b, a, &cmin, 0);
    std::copy(z, z + 4, r);
  }
  return GuiDrawBitmapInFlight(b, r, &cmax, 0);
}

int GuiDrawBitmapFrameInFlight(GuiBitmap* b, const float rect[4], int style) {
  if (style < 0 || style > 3) style = 0;
  GuiRect c[9];
  // All nine pieces, with style 0 as the fallback, must be found before the first is drawn, so a
  // frame never appears in part for want of a cell.
  for (int i = 0; i < 9; ++i)
    if (!FrameCell(b, GuiFrameCellNames[style][i], i, &c[i])) return 0;
  float l = rect[0] + c[0].Width(), t = rect[1] + c[2].Height(), r = rect[2] - c[1].Width(),
        bt = rect[3] - c[3].Height();
  // The rows follow the columns of GuiFrameCellNames, so that pieces[i] belongs to c[i]. Edges and
  // fill are stretched to their rectangles; corners keep their cell's size.
  const float pieces[9][4] = {
      {rect[0], t, l, bt},
      {r, t, rect[2], bt},
      {l, rect[1], r, t},
      {l, bt, r, rect[3]},
      {rect[0], rect[1], rect[0] + c[4].Width(), rect[1] + c[4].Height()},
      {rect[2] - c[5].Width(), rect[1], rect[2], rect[1] + c[5].Height()},
      {rect[0], rect[3] - c[6].Height(), rect[0] + c[6].Width(), rect[3]},
      {rect[2] - c[7].Width(), rect[3] - c[7].Height(), rect[2], rect[3]},
      {l, t, r, bt},
  };
  // The fill goes under the borders, and the corners, at 4 to 7, come after the edges. The single
  // results are ignored, so the answer is 1 even when the bitmap has no texture name.
  GuiDrawBitmapInFlight(b, pieces[8], &c[8], 0);
  for (int i = 0; i < 8; ++i) GuiDrawBitmapInFlight(b, pieces[i], &c[i], 0);
  return 1;
}
