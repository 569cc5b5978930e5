// GUI painting: the dirty region, clip regions, the paint walk, the device contexts of
// handlers, the default painting of a window and its text, and the framed-window handler.
#include <algorithm>
#include <cstring>

#include "gui/gui.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gx/gx.h"
#include "gx/gxtex.h"

// ---- Dirty region ---------------------------------------------------------------------------

gdi::Region* GuiGetDirtyRegion() { return GuiSession.dirty; }

// An explicit rect wins over the window's own rectangle; with both null there is nothing to mark
// and the result is 0. An empty rectangle counts as success and leaves the dirty region untouched.
int GuiInvalidateScreenRect(GuiWindow* window, const GuiRect* rect) {
  GuiRect r;
  if (rect) r = *rect;
  else if (window) r = window->rect;
  else return 0;
  if (r.Empty()) return 1;
  gdi::Region* add = gdi::CreateRectRgnIndirect(r);
  if (!add) return 0;
  // Ownership of the new region splits here: it is either merged into the existing dirty region
  // and deleted, or becomes the dirty region itself and must not be deleted.
  if (GuiSession.dirty) {
    gdi::CombineRgn(GuiSession.dirty, GuiSession.dirty, add, gdi::kCombineOr);
    gdi::DeleteRegion(add);
  } else {
    GuiSession.dirty = add;
  }
  return 1;
}

// The rect is in the window's client coordinates and is converted on a copy. A null rect marks the
// whole window, and with a null window the rect is taken as screen coordinates already.
int GuiInvalidateRect(GuiWindow* window, const GuiRect* rect) {
  if (!rect) return GuiInvalidateScreenRect(window, nullptr);
  GuiRect r = *rect;
  if (window) GuiClientToScreenRect(window, &r);
  return GuiInvalidateScreenRect(nullptr, &r);
}

// ---- Clip computation and paint walk ----------------------------------------------------------

int GuiComputeClipRegions(GuiWindow* w, const gdi::Region* parentClip) {
  // Hands out the dirty region from front to back. Children go first, last child before first, and
  // each unshaped window subtracts what it will paint, so windows behind it get the remainder.
  // With dirty 0..100 wide and an unshaped child over 0..50, the child's clip is 0..50, the
  // parent's is 50..100, and the count is 2.
  if (!w) return 0;
  gdi::DeleteRegion(w->clip);
  w->clip = nullptr;
  if ((w->state & kGuiStateHidden) || !GuiSession.dirty) return 0;
  w->clip = gdi::CreateRectRgnIndirect(w->rect);
  if (!w->clip) return 0;
  int count = 0;
  // The children receive this window's full rectangle as their parent clip, because it is cut down
  // to the dirty region after the loop. Cutting it earlier would change what they are intersected
  // with.
  for (uint32_t i = w->childCount; i-- > 0;) count += GuiComputeClipRegions(w->children[i], w->clip);
  auto drop = [&] {
    gdi::DeleteRegion(w->clip);
    w->clip = nullptr;
    return count;
  };
  // The dirty region is tested again because the children may have used it up and set it to null.
  // Dropping this window's clip still returns the children's count.
  if (!GuiSession.dirty || !gdi::RectInRegion(GuiSession.dirty, w->rect)) return drop();
  // In flight the clip stays the window's whole rectangle, without being cut to the parent or the
  // dirty region.
  if (!GuiSession.inFlight) {
    if (!(w->style & kGuiStyleOutside) && parentClip) {
      if (gdi::CombineRgn(w->clip, w->clip, parentClip, gdi::kCombineAnd) == gdi::kRegionNull) return drop();
    }
    if (gdi::CombineRgn(w->clip, w->clip, GuiSession.dirty, gdi::kCombineAnd) == gdi::kRegionNull) return drop();
  }
  // A shaped window keeps its clip but leaves the dirty region as it is, so the windows behind it
  // also paint that area and can show through. It is not added to the count.
  if (w->style & kGuiStyleShaped) return count;
  // A fully consumed region is freed and set to null, which makes the remaining windows of the
  // walk return early without a clip.
  if (gdi::CombineRgn(GuiSession.dirty, GuiSession.dirty, w->clip, gdi::kCombineDiff) == gdi::kRegionNull) {
    gdi::DeleteRegion(GuiSession.dirty);
    GuiSession.dirty = nullptr;
  }
  return count + 1;
}

// Paints a window before its children, in ascending order, so later children land on top. A
// non-null clip from GuiComputeClipRegions is what marks a window for painting.
int GuiPaintTree(GuiWindow* w) {
  if (!w || (w->state & kGuiStateHidden)) return 0;
  int count = 0;
  if (w->clip) {
    if (GuiRegistered(w)) {
      ++GuiStats.paintMessages;
      GuiSendMessage(w, GuiSession.inFlight ? kGuiPaintInFlight : kGuiPaint, 0, 0);
    }
    // The paint handler may have destroyed the window, so registration is checked again before its
    // fields are touched. Clearing the clip keeps the window from being painted again until clips
    // are next computed.
    if (GuiRegistered(w)) {
      gdi::DeleteRegion(w->clip);
      w->clip = nullptr;
    }
    count = 1;
  }
  if (!GuiRegistered(w)) return count;
  // Mended: a child's paint handler that destroyed this window left the walk reading the freed
  // window's children; the walk stops with it.
  for (uint32_t i = 0; GuiRegistered(w) && i < w->childCount; ++i) count += GuiPaintTree(w->children[i]);
  return count;
}

// ---- Device contexts ----------------------------------------------------------------------------

gdi::DC* GuiGetWindowDC(GuiWindow* window, int originAtWindow) {
  // Returns null in flight or without an offscreen surface, so callers must check it. With
  // originAtWindow 0, drawing uses screen coordinates such as w->rect. A window without a clip
  // gets no clip region selected.
  if (GuiSession.inFlight || !GuiSession.offscreen) return nullptr;
  gdi::DC* dc = gdi::GetSurfaceDC(GuiSession.offscreen);
  if (!dc) return nullptr;
  if (window && window->clip) gdi::SelectClipRgn(dc, window->clip);
  if (window && originAtWindow) gdi::SetViewportOrg(dc, window->rect.left, window->rect.top);
  return dc;
}

int GuiReleaseWindowDC(gdi::DC* dc) {
  if (!dc || !GuiSession.offscreen) return 0;
  // Origin and clip are reset before the release, so neither carries over to the next user of the
  // surface.
  gdi::SetViewportOrg(dc, 0, 0);
  gdi::SelectClipRgn(dc, nullptr);
  return gdi::ReleaseSurfaceDC(GuiSession.offscreen, dc);
}

gdi::DC* GuiGetSurfaceDC(GuiWindow* window) {
  // Unlike GuiGetWindowDC, this selects no clip region, and a given window always becomes the
  // origin.
  if (GuiSession.inFlight || !GuiSession.offscreen) return nullptr;
  gdi::DC* dc = gdi::GetSurfaceDC(GuiSession.offscreen);
  if (dc && window) gdi::SetViewportOrg(dc, window->rect.left, window->rect.top);
  return dc;
}

int GuiReleaseSurfaceDC(gdi::DC* dc) {
  if (!dc || !GuiSession.offscreen) return 0;
  return gdi::ReleaseSurfaceDC(GuiSession.offscreen, dc);
}

// ---- Drawing operations ---------------------------------------------------------------------------

void GuiRectToFloats(const GuiRect& r, float out[4]) {
  out[0] = float(r.left);
  out[1] = float(r.top);
  out[2] = float(r.right);
  out[3] = float(r.bottom);
}

int GuiFrameStyleOf(const GuiWindow* w) {
  // Disabled takes precedence over pressed.
  if (w->state & kGuiStateDisabled) return 3;
  if (w->state & kGuiStatePressed) return 2;
  return 1;
}

uint32_t GuiEmbossColour(uint32_t background, int lighter) {
  // Mended: the emboss was one 32-bit sum of 0x141414 that carried from one channel into the
  // next (a white background turned its lighter copy red-less); each channel saturates.
  uint32_t out = 0;
  // Each channel moves by 20 on its own: 0x0A80F8 made lighter gives 0x1E94FF, with the last
  // channel stopping at 255. Bits above the low 24 are dropped.
  for (int shift = 0; shift < 24; shift += 8) {
    int c = int((background >> shift) & 0xFF) + (lighter ? 0x14 : -0x14);
    out |= uint32_t(std::clamp(c, 0, 255)) << shift;
  }
  return out;
}

static uint32_t TextColourOf(const GuiWindow* w) {
  // Disabled hides the hover colour, so this test must come first.
  if (w->state & kGuiStateDisabled) return w->colours[kGuiColourDisabled];
  if (w->state & kGuiStateHover) return w->colours[kGuiColourHover];
  return w->colours[kGuiColourText];
}

int GuiDrawWindowTextIn(GuiWindow* w, gdi::DC* dc, const GuiRect* rect, uint32_t format, uint32_t colour) {
  if (!dc || !w || !rect) return 0;
  // A result of 0 means the mode could not be set, and nothing has been changed yet. From here on,
  // each exit has to put back what was altered.
  int oldMode = gdi::SetBkMode(dc, gdi::kTransparent);
  if (!oldMode) return 0;
  gdi::Font* font = GuiGetFontHandle(w);
  if (!font) {
    gdi::SetBkMode(dc, oldMode);
    return 0;
  }
  gdi::Font* oldFont = gdi::SelectFont(dc, font);
  uint32_t oldColour = gdi::GetTextColor(dc);
  const char* text = w->text ? w->text : "";
  const uint32_t index = w->font < 7 ? w->font : 0;
  // The embossed look is three passes: a lighter copy one pixel down and right, a darker one up
  // and left, then the text itself over both. The order matters, as the real colour must end up on
  // top.
  if (w->style & kGuiStyleEmboss) {
    GuiRect r = *rect;
    r.left += 1; r.right += 1; r.top += 1; r.bottom += 1;
    gdi::SetTextColor(dc, GuiEmbossColour(w->colours[kGuiColourBackground], 1));
    GuiDrawTextLine(dc, index, text, -1, &r, format);
    r = *rect;
    r.left -= 1; r.right -= 1; r.top -= 1; r.bottom -= 1;
    gdi::SetTextColor(dc, GuiEmbossColour(w->colours[kGuiColourBackground], 0));
    GuiDrawTextLine(dc, index, text, -1, &r, format);
  }
  gdi::SetTextColor(dc, colour);
  GuiRect r = *rect;
  GuiDrawTextLine(dc, index, text, -1, &r, format);
  gdi::SetTextColor(dc, oldColour);
  gdi::SelectFont(dc, oldFont);
  gdi::SetBkMode(dc, oldMode);
  return 1;
}

int GuiDrawWindowText(GuiWindow* w, gdi::DC* dc, const GuiRect* rect, uint32_t format) {
  return w ? GuiDrawWindowTextIn(w, dc, rect, format, TextColourOf(w)) : 0;
}

int GuiDrawWindowTextInFlight(GuiWindow* w, const float rect[4], uint32_t format) {
  if (!GuiSession.inFlight || !w || !w->text || !GuiSession.flightFontLoaded) return 0;
  uint32_t c = TextColourOf(w);
  // Window colours hold red in the lowest byte, while this value holds blue there, so the two are
  // swapped and alpha is set to full: 0x0000FF becomes 0xFFFF0000.
  uint32_t argb = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  float h = float(GuiGetFontHeight(w->font)), width = float(GuiGetTextWidth(w->font, w->text));
  float x = rect[0];
  if (format & gdi::kDtRight) x = rect[2] - width;
  else if (format & gdi::kDtCenter) x = rect[0] + ((rect[2] - rect[0]) - width) / 2;
  // Here y is worked out from the bottom edge. For a rectangle from 100 to 140 and text 20 high,
  // centring gives 140 - 10 = 130.
  float y = rect[3];
  if (format & gdi::kDtVCenter) y = rect[3] - ((rect[3] - rect[1]) - h) / 2;
  // Layout coordinates assume an 800 by 600 screen and are scaled to the view: x 400 in a view
  // 1024 wide becomes 512.
  int32_t vx = int32_t(x * float(GuiSession.viewWidth) / 800), vy = int32_t(y * float(GuiSession.viewHeight) / 600);
  GXSelectFont(&GuiSession.flightFont);
  GXPrint(argb, w->text, float(vx), float(vy));
  GXEndText();
  return 1;
}

int GuiFillWindowBackground(GuiWindow* w, gdi::DC* dc, const GuiRect* rect, uint32_t colour) {
  if (!dc || !rect || rect->Empty()) return 0;
  return gdi::FillRect(dc, *rect, colour);
}

int GuiFillRectInFlight(const float r[4], uint32_t colour) {
  // Takes the same 800 by 600 layout coordinates and colour order as the in-flight text, and
  // scales each edge separately.
  int32_t vw = GuiSession.viewWidth, vh = GuiSession.viewHeight;
  uint32_t argb = 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  GXDrawRect2D(int32_t(r[0] * vw / 800), int32_t(r[1] * vh / 600), int32_t(r[2] * vw / 800), int32_t(r[3] * vh / 600),
               argb);
  return 1;
}

void GuiDrawPolyline(gdi::DC* dc, const GuiPoint* points, int count, uint32_t pen) {
  if (!dc || !points || count <= 0) return;
  gdi::Polyline(dc, points, count, pen);
}

void GuiDrawCaption(GuiWindow* w, gdi::DC* dc, bool disabled) {
  if (!w || !dc || !w->text) return;
  // Centred between the button's edges, kept three pixels off each.
  GuiRect r{w->rect.left + 3, w->rect.top, w->rect.right - 3, w->rect.bottom};
  // The colour is passed directly, so hover has no effect, and the caller's flag decides the
  // disabled look rather than the window's state. The rectangle is in screen coordinates, so the
  // DC's origin must not be moved to the window.
  GuiDrawWindowTextIn(w, dc, &r, gdi::kDtSingleLine | gdi::kDtCenter | gdi::kDtVCenter,
                      disabled ? w->colours[kGuiColourDisabled] : w->colours[kGuiColourText]);
}

int GuiDrawPanelFrame(GuiBitmap* bitmap, gdi::DC* dc, const GuiRect* rect, int frameStyle, uint32_t flags) {
  if (!bitmap) return 0;
  // A bitmap with at least eight cells is drawn as a frame, with styles above 3 falling back to 0.
  // With fewer cells it is stretched over the rectangle and the frame style is ignored.
  if (GuiBitmapCellCount(bitmap) >= 8) return GuiDrawFrameStyle(bitmap, dc, rect, frameStyle > 3 ? 0 : frameStyle, flags);
  return GuiDrawBitmap(bitmap, dc, rect, nullptr, kGuiDrawStretch | flags);
}

// ---- Default painting -----------------------------------------------------------------------------

static uint32_t TextFormatOf(const GuiWindow* w) {
  // Left wins over right and top over bottom when both are set. With none of these styles the text
  // is a single line centred both ways.
  uint32_t f = 0;
  if (w->style & kGuiStyleTextLeft) f |= gdi::kDtLeft;
  else if (w->style & kGuiStyleTextRight) f |= gdi::kDtRight;
  else f |= gdi::kDtCenter;
  if (w->style & kGuiStyleTextTop) f |= gdi::kDtTop;
  else if (w->style & kGuiStyleTextBottom) f |= gdi::kDtBottom;
  else f |= gdi::kDtVCenter;
  f |= (w->style & kGuiStyleWordBreak) ? gdi::kDtWordBreak : gdi::kDtSingleLine;
  return f;
}

// Handles both paint messages and treats any other message as a request for the text. Painting
// sends kGuiDrawText back to the window instead of drawing text directly, so its handler can draw
// the text differently.
int32_t GuiDefaultPaint(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  uint32_t background = (w->state & kGuiStatePressed) ? w->colours[kGuiColourPressed] : w->colours[kGuiColourBackground];
  int frameStyle = GuiFrameStyleOf(w);
  if (message == kGuiPaint) {
    gdi::DC* dc = GuiGetWindowDC(w, 0);
    if (!dc) return 1;
    // A shaped window gets no background fill, which leaves what was painted beneath it visible.
    if (!(w->style & kGuiStyleShaped) && !w->rect.Empty()) gdi::FillRect(dc, w->rect, background);
    if (w->bitmap) {
      if (w->style & kGuiStyleFrame) {
        if (GuiBitmapCellCount(w->bitmap) >= 8) GuiDrawFrameStyle(w->bitmap, dc, &w->rect, frameStyle, 0);
        else GuiDrawBitmap(w->bitmap, dc, &w->rect, nullptr, kGuiDrawStretch);
      } else if (w->style & kGuiStyleBarH) {
        GuiDrawThreePart(w->bitmap, dc, &w->rect, 1, 0);
      } else if (w->style & kGuiStyleBarV) {
        GuiDrawThreePart(w->bitmap, dc, &w->rect, 0, 0);
      } else {
        GuiDrawBitmap(w->bitmap, dc, &w->rect, nullptr, 0);
      }
    }
    // The DC travels in the first parameter, so it must be released after this call, not before.
    if (GuiRegistered(w)) GuiSendMessage(w, kGuiDrawText, reinterpret_cast<GuiParam>(dc), 0);
    GuiReleaseWindowDC(dc);
    return 1;
  }
  if (message == kGuiPaintInFlight) {
    float r[4];
    GuiRectToFloats(w->rect, r);
    if (!(w->style & kGuiStyleShaped)) GuiFillRectInFlight(r, background);
    if (w->bitmap) {
      if (w->style & kGuiStyleFrame) GuiDrawBitmapFrameInFlight(w->bitmap, r, frameStyle);
      else if (w->style & kGuiStyleBarH) GuiDrawThreePartInFlight(w->bitmap, r, 1);
      else if (w->style & kGuiStyleBarV) GuiDrawThreePartInFlight(w->bitmap, r, 0);
      else GuiDrawBitmapInFlight(w->bitmap, r, nullptr, 0);
    }
    if (GuiRegistered(w)) GuiSendMessage(w, kGuiDrawText, 0, 0);
    return 1;
  }
  // 66: the text.
  if (!w->text) return 0;
  uint32_t format = TextFormatOf(w);
  if (GuiSession.inFlight) {
    float r[4];
    GuiRectToFloats(w->rect, r);
    GuiDrawWindowTextInFlight(w, r, format);
    return 1;
  }
  gdi::DC* dc = reinterpret_cast<gdi::DC*>(a);
  if (!dc) return 1;
  // The caption uses the whole height of the window.
  GuiRect r{w->rect.left + 2, w->rect.top, w->rect.right - 2, w->rect.bottom};
  // A nonzero b means the DC's origin is at the window, so the rectangle is made relative: a
  // window from 100 to 300 has text from 102 to 298, which becomes 2 to 198.
  if (b) {
    r.left -= w->rect.left; r.right -= w->rect.left;
    r.top -= w->rect.top; r.bottom -= w->rect.top;
  }
  GuiDrawWindowText(w, dc, &r, format);
  return 1;
}

int32_t GuiFramedWindowProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (!GuiRegistered(w)) return 0;
  // Replaces just the ordinary paint; other messages, including the in-flight paint, go to the
  // window's own procedure. The paint here draws the bitmap alone, with no background fill and no
  // kGuiDrawText.
  if (message != kGuiPaint) return w->ops->proc(w, message, a, b);
  if (!w->bitmap) return 1;
  gdi::DC* dc = GuiGetWindowDC(w, 0);
  if (!dc) return 1;
  if (GuiBitmapCellCount(w->bitmap) < 8) GuiDrawBitmap(w->bitmap, dc, &w->rect, nullptr, kGuiDrawStretch);
  else GuiDrawFrameStyle(w->bitmap, dc, &w->rect, 0, 0);
  GuiReleaseWindowDC(dc);
  return 1;
}
