// The image view: part of a large picture scaled into a window, twelve zoom levels, and an
// off-screen copy that scrolls by moving its pixels and redrawing the strips that came in.
#include <algorithm>
#include <cmath>
#include <new>

#include "app/mem.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guimenus.h"
#include "platform/heap.h"

namespace {

// Shows a part of a picture scaled into a window. The scroll rect holds that part in picture
// pixels and the zoom sets its size; a zoom change ends in an update, which shifts the rect back
// towards the picture, refreshes the optional off-screen copy and asks for a repaint. Painting
// then just transfers the copy. The drawn rect has to describe what the copy holds, since the next
// update shifts the copy by the difference between the two.
void DestroyView(GuiWindow* w, int freeStorage) {
  GuiDestructImageView(static_cast<GuiImageView*>(w));
  if (freeStorage) GuiFreeWindowStorage(w);
}

int32_t Update(GuiImageView* v) {
  auto* ops = reinterpret_cast<const GuiImageViewClass*>(v->ops);
  // Derived views install a class table with their own update; a view being torn down is
  // back to the plain window table.
  if (v->ops == &GuiWindowOps || !ops->update) return GuiImageViewUpdate(v);
  return ops->update(v);
}

int32_t Round(double x) { return int32_t(std::lround(x)); }

// dest is in pixels of the copy, source in pixels of the picture. An empty strip returns before
// the counter moves.
void Blit(GuiImageView* v, const GuiRect& dest, const GuiRect& source, uint32_t* counter) {
  if (dest.Empty() || source.Empty()) return;
  ++*counter;
  GuiBlitBitmapToSurface(v->bitmap, v->copy->surface, &dest, &source, kGuiDrawStretch | kGuiDrawOpaque, nullptr);
}

}  // namespace

GuiImageViewCounters GuiImageViewStats;

const GuiImageViewClass GuiImageViewOps = {{DestroyView, GuiHitTest, GuiImageViewProc}, GuiImageViewUpdate};

void GuiConstructImageView(GuiImageView* self, GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style,
                           const char* bitmapName) {
  GuiConstructWindow(self, parent, rect, id, style, nullptr, bitmapName, 1, nullptr);
  self->ops = &GuiImageViewOps.base;
  self->zoom = 0;
  self->copy = nullptr;
  // The copy has to exist before the zoom call below, which draws into it. If the pool or a block
  // is lacking, the view paints through GuiWindowProc instead.
  if ((style & kGuiImageViewCopy) && PoolGUICdib) {
    void* block = PoolAllocFixed(PoolGUICdib);
    if (block) {
      self->copy = static_cast<GuiBitmap*>(block);
      uint32_t flags = (style & kGuiImageViewSurface) ? kGuiBmpSurface | kGuiBmpVideo : 0;
      GuiBitmapConstructBlank(self->copy, self->rect.Width(), self->rect.Height(), flags, 16);
    }
  }
  self->imageWidth = self->imageHeight = 0;
  if (self->bitmap && (self->bitmap->info.width != 0 || self->bitmap->info.height != 0)) {
    self->imageWidth = self->bitmap->info.width;
    self->imageHeight = self->bitmap->info.height;
  }
  self->home = self->rect;
  self->scroll = {0, 0, self->imageWidth, self->imageHeight};
  self->drawn = {};
  GuiSetImageViewZoom(self, 1, 0);
}

GuiImageView* GuiCreateImageView(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style,
                                 const char* bitmapName) {
  void* block = GuiAllocWindowStorage(sizeof(GuiImageView));
  if (!block) return nullptr;
  auto* v = new (block) GuiImageView;
  v->storagePool = PoolGUIGeneral;
  GuiConstructImageView(v, parent, rect, id, style, bitmapName);
  return v;
}

void GuiDestructImageView(GuiImageView* v) {
  if (v->copy) {
    GuiBitmapDestroy(v->copy);
    PoolFreeFixed(v->copy);
    v->copy = nullptr;
  }
  GuiDestructWindow(v);
}

int32_t GuiSetImageViewZoom(GuiImageView* v, int32_t level, int relative) {
  if (!v) return 0;
  // Added in 64 bits, so a huge relative level clamps to 1 or 12 instead of wrapping around.
  int64_t z = int64_t(level) + (relative ? v->zoom : 0);
  z = std::clamp<int64_t>(z, 1, 12);
  double iw = v->imageWidth, ih = v->imageHeight;
  double Vw = v->home.Width(), Vh = v->home.Height();
  // Mended: without a picture or with an empty home rect the aspect divided by zero; the view
  // stays at its zoom and only clamps and repaints.
  if (iw <= 0 || ih <= 0 || Vw <= 0 || Vh <= 0) {
    GuiInvalidateRect(v, nullptr);
    return Update(v);
  }
  // Level 1 gives factor 1 and level 3 gives 2.1025, so a picture 800 wide then shows about 380
  // pixels.
  double f = std::pow(1.45, double(z - 1));
  double vw = iw / f, vh = ih / f;
  double A = Vw / Vh, a = vw / vh;
  // The part grows to the window's shape; where the picture runs out, the window size shrinks
  // instead. For an 800 by 800 picture in a 400 by 200 home, level 1 gives Vw = 200, while level 3
  // shows about 761 by 380 and keeps 400.
  if (A >= a) {
    vw = vh * A;
    if (vw > iw) {
      vw = iw;
      Vw = std::round(iw * Vh / vh);
    }
  } else {
    vh = vw / A;
    if (vh > ih) {
      vh = ih;
      Vh = std::round(ih * Vw / vw);
    }
  }
  GuiInvalidateRect(v, nullptr);
  if (v->style & kGuiImageViewAspect) {
    int32_t w = int32_t(Vw), h = int32_t(Vh);
    // Centred in home, not in the current rect, so repeated zooming does not drift: home 0 to 400
    // with w = 200 gives 100 to 300.
    int32_t left = (v->home.left + v->home.right - w + 1) / 2;
    int32_t top = (v->home.top + v->home.bottom - h + 1) / 2;
    GuiRect r{left, top, left + w, top + h};
    GuiMoveWindow(v, &r);
    GuiInvalidateRect(v, nullptr);
  }
  if (z != v->zoom) {
    GuiRect& s = v->scroll;
    // Keeps the centre of the old part: 0 to 800 narrowed to 761 becomes 20 to 781. An edge
    // outside the picture is left for the update to shift.
    int32_t left = Round((double(s.left) + s.right - vw + 1) / 2);
    int32_t top = Round((double(s.top) + s.bottom - vh + 1) / 2);
    s = {left, top, Round(left + vw), Round(top + vh)};
    v->zoom = int32_t(z);
  }
  return Update(v);
}

int32_t GuiImageViewUpdate(GuiImageView* v) {
  if (!v) return 0;
  GuiRect& s = v->scroll;
  if (s == v->drawn) return 0;
  // The rect is shifted, not cut, so the scale stays the same: -30 to 170 becomes 0 to 200.
  if (s.left < 0) {
    s.right -= s.left;
    s.left = 0;
  } else if (s.right > v->imageWidth) {
    int32_t excess = s.right - v->imageWidth;
    s.left -= excess;
    s.right -= excess;
  }
  if (s.top < 0) {
    s.bottom -= s.top;
    s.top = 0;
  } else if (s.bottom > v->imageHeight) {
    int32_t excess = s.bottom - v->imageHeight;
    s.top -= excess;
    s.bottom -= excess;
  }
  // Mended: a scroll rect of no width or height divided by zero in the strip shift; it copies
  // nothing.
  if (v->copy && v->copy->surface && v->bitmap && s.Width() > 0 && s.Height() > 0) {
    int32_t w = v->rect.Width(), h = v->rect.Height();
    const GuiRect& d = v->drawn;
    GuiRect i = gdi::IntersectRects(d, s);
    if (d.Width() == s.Width() && d.Height() == s.Height() && !i.Empty()) {
      // Equal sizes mean equal scale, so the overlap can be reused. With w = 400 and a part 200
      // wide, going from left 100 to 90 gives sx = 20: pixels move right and columns 0 to 20 are
      // refilled from 90 to 100.
      int32_t sx = int32_t(int64_t(w) * (d.left - s.left) / s.Width());
      int32_t sy = int32_t(int64_t(h) * (d.top - s.top) / s.Height());
      // Has to come before the strips, or the freshly drawn ones would be moved as well.
      GuiScrollBitmapPixels(v->copy, sx, sy);
      if (sy > 0) Blit(v, {0, 0, w, sy}, {s.left, s.top, s.right, i.top}, &GuiImageViewStats.strips);
      else if (sy < 0) Blit(v, {0, h + sy, w, h}, {s.left, i.bottom, s.right, s.bottom}, &GuiImageViewStats.strips);
      if (sx > 0) Blit(v, {0, 0, sx, h}, {s.left, s.top, i.left, s.bottom}, &GuiImageViewStats.strips);
      else if (sx < 0) Blit(v, {w + sx, 0, w, h}, {i.right, s.top, s.right, s.bottom}, &GuiImageViewStats.strips);
    } else {
      Blit(v, {0, 0, w, h}, s, &GuiImageViewStats.fullCopies);
    }
  }
  GuiInvalidateRect(v, nullptr);
  v->drawn = s;
  return 1;
}

int32_t GuiImageViewProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  auto* v = static_cast<GuiImageView*>(w);
  switch (message) {
    case kGuiPaint:
      if (!(w->style & kGuiImageViewCopy) || !v->copy) break;
      {
        GuiRect source{0, 0, w->rect.Width(), w->rect.Height()};
        return GuiBlitBitmapToSurface(v->copy, GuiSession.offscreen, &w->rect, &source, kGuiDrawOpaque, w->clip);
      }
    case kGuiLeftDown:
    case kGuiRightDown:
    case kGuiRightUp:
    case kGuiDragLeft:
    case kGuiDragRight:
      // Mouse presses and drags are left to the parent, whose answer is passed back.
      if (w->parent && GuiIsWindowAlive(w->parent)) return GuiSendMessage(w->parent, message, a, b);
      return 0;
    default:
      break;
  }
  return GuiWindowProc(w, message, a, b);
}
