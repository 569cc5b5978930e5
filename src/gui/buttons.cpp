// Bitmap control, push button and switch.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <new>

#include "app/mem.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"

namespace {

// The flag lets the window be torn down without giving up its memory. GuiDestructWindow has to
// come first, as it still works on the object that GuiFreeWindowStorage gives back.
void DestroyControl(GuiWindow* w, int freeStorage) {
  GuiDestructWindow(w);
  if (freeStorage) GuiFreeWindowStorage(w);
}

void DestroySwitch(GuiWindow* w, int freeStorage) {
  GuiDestructSwitch(static_cast<GuiSwitch*>(w));
  if (freeStorage) GuiFreeWindowStorage(w);
}

// The cast is unchecked, so only windows built through GuiConstructBitmapControl may reach the
// functions that use it.
GuiBitmapControl* AsControl(GuiWindow* w) { return static_cast<GuiBitmapControl*>(w); }

// The order is the search order of ImageCell: a bitmap with both MASK and NORM is measured by
// MASK.
const char* const kImageCellNames[5] = {"MASK", "NORM", "SEL", "CHCK", "SEL1"};

bool ImageCell(const GuiBitmap* b, GuiRect* out) {
  for (const char* n : kImageCellNames)
    if (GuiFindBitmapRect(b, n, out)) return true;
  return false;
}

// The image cell in screen coordinates.
GuiRect CellOnScreen(GuiBitmapControl* c) {
  GuiRect r = c->imageCell;
  GuiClientToScreenRect(c, &r);
  return r;
}

// Draws the caption beside, above, below or over the anchor. The parameter a carries the device
// context; b chooses the coordinates, zero for screen and non-zero for window-relative. Without a
// bitmap or text the base window procedure takes over.
int32_t Caption(GuiWindow* w, GuiParam a, GuiParam b) {
  GuiBitmapControl* c = AsControl(w);
  if (!w->bitmap || !w->text) return GuiWindowProc(w, kGuiDrawText, a, b);
  GuiRect anchor, image;
  bool hasAnchor = GuiFindBitmapRect(w->bitmap, "ANCH", &anchor);
  if (hasAnchor) {
    // ANCH is given in bitmap coordinates, so it is shifted by the distance between the image's
    // place in the bitmap and its place in the window. With the image at 10 in the bitmap and at
    // 30 in the window, an anchor from 12 to 40 becomes 32 to 60.
    if (ImageCell(w->bitmap, &image)) {
      anchor.left += c->imageCell.left - image.left;
      anchor.right += c->imageCell.left - image.left;
      anchor.top += c->imageCell.top - image.top;
      anchor.bottom += c->imageCell.top - image.top;
    } else {
      anchor.left += c->imageCell.left;
      anchor.right += c->imageCell.left;
      anchor.top += c->imageCell.top;
      anchor.bottom += c->imageCell.top;
    }
  } else {
    anchor = c->imageCell;
  }
  GuiRect area{0, 0, w->rect.Width(), w->rect.Height()};
  if (!b) {
    GuiClientToScreenRect(w, &anchor);
    area = w->rect;
  }
  uint32_t format = 0;
  // With an ANCH cell the text hugs the anchor; without one it hugs the window's outer edge on
  // that side.
  if (w->style & kGuiStyleTextLeft) {
    area.right = anchor.left;
    format |= hasAnchor ? gdi::kDtRight : gdi::kDtLeft;
  } else if (w->style & kGuiStyleTextRight) {
    area.left = anchor.right;
    format |= hasAnchor ? gdi::kDtLeft : gdi::kDtRight;
  } else {
    // The half width is the smaller distance to either edge, which keeps the area symmetrical
    // about the anchor. In a window from 0 to 100 with the anchor's centre at 30, the area is 0 to
    // 60.
    int32_t centre = (anchor.left + anchor.right) / 2;
    int32_t half = std::min(centre - area.left, area.right - centre);
    area.left = centre - half;
    area.right = centre + half;
    format |= gdi::kDtCenter;
  }
  // Mended: the open edge was pushed out by the largest 32-bit value, which overflowed the
  // rectangle; the area reaches 4096 pixels beyond the edge the alignment leaves open, so that
  // the text still sits at the anchor's edge as the alignment asks.
  constexpr int32_t kReach = 4096;
  if (w->style & kGuiStyleTextTop) {
    area.bottom = anchor.top;
    area.top = area.bottom - kReach;
    format |= gdi::kDtBottom;
  } else if (w->style & kGuiStyleTextBottom) {
    area.top = anchor.bottom;
    area.bottom = area.top + kReach;
    format |= gdi::kDtTop;
  } else {
    int32_t centre = (anchor.top + anchor.bottom) / 2;
    area.top = centre - kReach;
    area.bottom = centre + kReach;
    format |= gdi::kDtVCenter;
  }
  // Must come before the test of the device context, because BeginPaint passes none in flight.
  if (GuiSession.inFlight) {
    float r[4];
    GuiRectToFloats(area, r);
    return GuiDrawWindowTextInFlight(w, r, format);
  }
  gdi::DC* dc = reinterpret_cast<gdi::DC*>(a);
  if (!dc) return GuiWindowProc(w, kGuiDrawText, a, b);
  area.left += 2;
  area.right -= 2;
  format |= (w->style & kGuiStyleWordBreak) ? gdi::kDtWordBreak : gdi::kDtSingleLine;
  // Word-wrapped captions take the top of the area (single lines are centred by the format).
  if ((format & gdi::kDtWordBreak) && !(w->style & (kGuiStyleTextTop | kGuiStyleTextBottom))) {
    // Undoes the reach upwards, leaving the top one font height above the anchor's centre: centre
    // 50 and height 12 give 38.
    area.top += kReach - GuiGetFontHeight(w->font);
  }
  return GuiDrawWindowText(w, dc, &area, format);
}

// Works in bitmap coordinates: starts from the anchor box, widens it for the caption and the
// present window size, joins it with the image cell, then shifts the result so that its corner is
// the window's origin. The window can grow here but never shrinks, and its top left corner stays
// put.
int32_t Layout(GuiWindow* w) {
  GuiBitmapControl* c = AsControl(w);
  if (!w->bitmap) return GuiWindowProc(w, kGuiLayout, 0, 0);
  GuiRect cell;
  if (!ImageCell(w->bitmap, &cell)) {
    c->imageCell = {0, 0, w->rect.Width(), w->rect.Height()};
    GuiInvalidateRect(w, nullptr);
    return GuiWindowProc(w, kGuiLayout, 0, 0);
  }
  GuiRect box;
  if (!GuiFindBitmapRect(w->bitmap, "ANCH", &box)) box = cell;
  // The sums are done in 64 bits so that long captions or large rectangles cannot overflow them.
  int64_t capW = w->text ? int64_t(GuiGetTextWidth(w->font, w->text)) + 2 : 0;
  int64_t capH = w->text ? int64_t(GuiGetFontHeight(w->font)) + 2 : 0;
  int64_t ww = w->rect.Width(), wh = w->rect.Height(), cw = cell.Width(), ch = cell.Height();
  int64_t l = box.left, t = box.top, r = box.right, bt = box.bottom;
  // The second choice puts the image flush against the window's right edge when the caption needs
  // less room. With a window 100 wide, a cell from 10 to 50, an anchor starting at 15 and a
  // caption of 30, the larger value is 65, so l is -50 and the image lands at 60 to 100.
  if (w->style & kGuiStyleTextLeft) l -= std::max(capW, ww - cw + box.left - cell.left);
  else if (w->style & kGuiStyleTextRight) r += std::max(capW, ww - cw + cell.right - box.right);
  else {
    int64_t want = std::max(ww, capW);
    if (want > r - l) {
      // An odd pixel goes to the right: a box from 0 to 20 that needs 25 becomes -2 to 23.
      int64_t extra = want - (r - l);
      l -= extra / 2;
      r += extra - extra / 2;
    }
  }
  if (w->style & kGuiStyleTextTop) t -= std::max(capH, wh - ch + box.top - cell.top);
  else if (w->style & kGuiStyleTextBottom) bt += std::max(capH, wh - ch + cell.bottom - box.bottom);
  else {
    int64_t want = std::max(wh, capH);
    if (want > bt - t) {
      int64_t extra = want - (bt - t);
      t -= extra / 2;
      bt += extra - extra / 2;
    }
  }
  // Joining with the cell keeps the image's offsets in the window from being negative, even where
  // the anchor lies inside the image.
  l = std::min<int64_t>(l, cell.left);
  t = std::min<int64_t>(t, cell.top);
  r = std::max<int64_t>(r, cell.right);
  bt = std::max<int64_t>(bt, cell.bottom);
  c->imageCell = {int32_t(cell.left - l), int32_t(cell.top - t), int32_t(cell.right - l), int32_t(cell.bottom - t)};
  // The cap comes before the narrowing to 32 bits and leaves headroom for adding the window's
  // position.
  int64_t bw = std::min<int64_t>(r - l, INT32_MAX / 2), bh = std::min<int64_t>(bt - t, INT32_MAX / 2);
  if (bw > ww || bh > wh) {
    // Invalidated once with the old rectangle and again below with the new one.
    GuiInvalidateRect(w, nullptr);
    if (bw > ww) w->rect.right = w->rect.left + int32_t(bw);
    if (bh > wh) w->rect.bottom = w->rect.top + int32_t(bh);
  }
  GuiInvalidateRect(w, nullptr);
  return 1;
}

void FillBackground(GuiWindow* w, gdi::DC* dc) {
  uint32_t bg = (w->state & kGuiStatePressed) ? w->colours[kGuiColourPressed] : w->colours[kGuiColourBackground];
  // Push buttons from GuiCreateBitmapButton and all switches are given the shaped style, so they
  // get no fill here.
  if (w->style & kGuiStyleShaped) return;
  if (GuiSession.inFlight) {
    float r[4];
    GuiRectToFloats(w->rect, r);
    GuiFillRectInFlight(r, bg);
  } else {
    GuiFillWindowBackground(w, dc, &w->rect, bg);
  }
}

// The start of a control's paint: the device context (none in flight), the background, and
// the image cell on the screen. False when there is nothing to paint into.
bool BeginPaint(GuiWindow* w, uint32_t message, gdi::DC** dc, GuiRect* cell, float fr[4]) {
  *cell = CellOnScreen(AsControl(w));
  *dc = message == kGuiPaintInFlight ? nullptr : GuiGetWindowDC(w, 0);
  // A null context is a failure only outside flight. Callers then return without EndPaint, as
  // there is nothing to release.
  if (message != kGuiPaintInFlight && !*dc) return false;
  FillBackground(w, *dc);
  GuiRectToFloats(*cell, fr);
  return true;
}

void EndPaint(GuiWindow* w, gdi::DC* dc) {
  // The caption goes out as a message after the image, so it lies on top and passes through the
  // window's own handling. The zero asks Caption for screen coordinates.
  if (GuiRegistered(w)) GuiSendMessage(w, kGuiDrawText, reinterpret_cast<GuiParam>(dc), 0);
  if (dc) GuiReleaseWindowDC(dc);
}

int32_t PaintPushButton(GuiWindow* w, uint32_t message) {
  GuiBitmapControl* c = AsControl(w);
  // Disabled wins over pressed.
  int index = (w->state & kGuiStateDisabled) ? 2 : (w->state & kGuiStatePressed) ? 1 : 0;
  bool inFlight = message == kGuiPaintInFlight;
  gdi::DC* dc;
  GuiRect cell;
  float fr[4];
  if (!BeginPaint(w, message, &dc, &cell, fr)) return 1;
  // Frames number their states from 1, hence index + 1. Outside flight, a bitmap with fewer than 8
  // cells is drawn the same in every state.
  if (w->style & kGuiStyleFrame) {
    if (inFlight) GuiDrawBitmapFrameInFlight(w->bitmap, fr, index + 1);
    else if (GuiBitmapCellCount(w->bitmap) < 8) GuiDrawBitmap(w->bitmap, dc, &cell, nullptr, 0);
    else GuiDrawFrameStyle(w->bitmap, dc, &cell, index + 1, 0);
  } else {
    // The checked states follow the three unchecked ones: checked and pressed is 1 + 3 = 4.
    if ((w->style & kGuiStyleToggle) && c->checked) index += 3;
    if (inFlight) GuiDrawStateCellInFlight(w->bitmap, fr, index);
    else GuiDrawStateCell(w->bitmap, dc, &cell, index, 0);
  }
  EndPaint(w, dc);
  return 1;
}

int32_t PaintSwitch(GuiWindow* w, uint32_t message) {
  GuiBitmapControl* c = AsControl(w);
  bool inFlight = message == kGuiPaintInFlight;
  gdi::DC* dc;
  GuiRect cell;
  float fr[4];
  if (!BeginPaint(w, message, &dc, &cell, fr)) return 1;
  // A repeating switch at rest shows NORM at its own size from the image's top left corner,
  // unstretched; while pressed it shows the cell of its current position.
  if ((w->style & kGuiStyleRepeat) && !(w->state & kGuiStatePressed)) {
    GuiRect norm;
    if (GuiFindBitmapRect(w->bitmap, "NORM", &norm)) {
      GuiRect d{cell.left, cell.top, cell.left + norm.Width(), cell.top + norm.Height()};
      if (inFlight) {
        float df[4];
        GuiRectToFloats(d, df);
        GuiDrawBitmapInFlight(w->bitmap, df, &norm, 0);
      } else {
        GuiDrawBitmap(w->bitmap, dc, &d, &norm, 0);
      }
    }
  } else if (inFlight) {
    GuiDrawPositionCellInFlight(w->bitmap, fr, c->checked);
  } else {
    GuiDrawPositionCell(w->bitmap, dc, &cell, c->checked, 0);
  }
  EndPaint(w, dc);
  return 1;
}

// A release counts only if the button went down and the pointer is still over the control. The
// toggle flips before the command, so the parent reads the new value, and the command comes last
// because the parent may destroy the window while answering.
void CompleteClick(GuiWindow* w) {
  GuiReleaseCapture(w);
  if ((w->state & kGuiStateOver) && (w->state & kGuiStateLeftDown)) {
    GuiSetState(w, kGuiStatePressed, 0);
    if (w->style & kGuiStyleToggle) AsControl(w)->checked = !AsControl(w)->checked;
    if (w->parent && GuiIsWindowAlive(w->parent))
      GuiSendMessage(w->parent, kGuiCommand, GuiParam(intptr_t(w->id)), reinterpret_cast<GuiParam>(w));
  }
}

void SwitchPosition(GuiWindow* w, int32_t x, int32_t y) {
  GuiSwitch* s = static_cast<GuiSwitch*>(w);
  if (!(w->state & kGuiStateOver) || !(w->state & kGuiStateLeftDown) || !s->hotCells) return;
  int32_t px = x - s->imageCell.left, py = y - s->imageCell.top;
  int found = 0;
  // Runs from the last cell to the first, so the higher position wins where cells overlap.
  // Positions count from 1, which leaves 0 to mean that no cell was hit.
  for (size_t i = s->hotCells->size(); i-- > 0;) {
    const GuiRect& r = (*s->hotCells)[i];
    if (px >= r.left && px < r.right && py >= r.top && py < r.bottom) {
      found = int(i) + 1;
      break;
    }
  }
  if (!found) return;
  int old = s->checked;
  bool special = w->id == 257 || w->id == 262;
  if (found != old) {
    s->checked = found;
    GuiInvalidateRect(w, nullptr);
    // Mended: the sound was chosen from the switch after its command, which the owner may
    // answer by destroying the switch; it is chosen first.
    int effect = s->hotCells->size() <= 2 && !special ? (found < old ? 5 : 6) : 8;
    // Repeating switches send no command here; their timer and the release do.
    if (!(w->style & kGuiStyleRepeat) && w->parent && GuiIsWindowAlive(w->parent))
      GuiSendMessage(w->parent, kGuiCommand, GuiParam(intptr_t(w->id)), reinterpret_cast<GuiParam>(w));
    // With two cells, moving from 2 to 1 plays 5 and from 1 to 2 plays 6. Three or more cells, or
    // either special id, play 8.
    GuiPlayEffect(effect);
  } else if (special) {
    GuiPlayEffect(8);
  }
}

}  // namespace

const GuiWindowClass GuiBitmapControlOps = {DestroyControl, GuiHitTest, GuiBitmapControlProc};
const GuiWindowClass GuiPushButtonOps = {DestroyControl, GuiMaskHitTest, GuiPushButtonProc};
// Switches need their own destroy entry to free hotCells. Their messages fall through from
// GuiSwitchProc to GuiPushButtonProc, GuiBitmapControlProc and GuiWindowProc.
const GuiWindowClass GuiSwitchOps = {DestroySwitch, GuiMaskHitTest, GuiSwitchProc};

void GuiConstructBitmapControl(GuiBitmapControl* self, GuiWindow* parent, const GuiRect* rect, int32_t id,
                               uint32_t style, const char* text, const char* bitmapName, uint32_t font,
                               GuiHandler handler) {
  GuiConstructWindow(self, parent, rect, id, style, text, bitmapName, font, handler);
  // Set after GuiConstructWindow; the push button and switch replace it in turn with their own
  // table, so the most derived one must be written last.
  self->ops = &GuiBitmapControlOps;
  self->imageCell = {0, 0, self->rect.Width(), self->rect.Height()};
  self->checked = 0;
  const uint32_t colours[5] = {0xFEFEFE, 0xA9FEFE, 0x808080, 0, 0};
  std::copy(colours, colours + 5, self->colours);
}

GuiPushButton* GuiCreateBitmapButton(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style,
                                     const char* caption, const char* bitmapName) {
  void* block = GuiAllocWindowStorage(sizeof(GuiPushButton));
  if (!block) return nullptr;
  auto* b = new (block) GuiPushButton;
  b->storagePool = PoolGUIGeneral;
  GuiConstructBitmapControl(b, parent, rect, id, style | kGuiStyleShaped, caption, bitmapName, 2, nullptr);
  b->ops = &GuiPushButtonOps;
  return b;
}

// Reads the hot cells HIT1 to HITF, numbered in hexadecimal, so the tenth is HITA. The search ends
// at the first missing name, and later cells are then ignored.
void GuiConstructSwitch(GuiSwitch* self, GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style,
                        const char* text, const char* bitmapName, uint32_t font, GuiHandler handler) {
  GuiConstructBitmapControl(self, parent, rect, id, style | kGuiStyleShaped, text, bitmapName, font, handler);
  // If this allocation fails the switch still exists, but SwitchPosition ignores the pointer.
  self->hotCells = new (std::nothrow) std::vector<GuiRect>;
  for (int n = 1; n <= 15 && self->hotCells; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "HIT%1.1X", unsigned(n));
    GuiRect r;
    if (!GuiFindBitmapRect(self->bitmap, name, &r)) break;
    self->hotCells->push_back(r);
  }
  // Replaces the 0 set by the base constructor, since switch positions start at 1.
  self->checked = 1;
  self->ops = &GuiSwitchOps;
}

void GuiDestructSwitch(GuiSwitch* self) {
  delete self->hotCells;
  self->hotCells = nullptr;
  GuiDestructWindow(self);
}

GuiSwitch* GuiCreateSwitch(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style, const char* text,
                           const char* bitmapName) {
  void* block = GuiAllocWindowStorage(sizeof(GuiSwitch));
  if (!block) return nullptr;
  auto* s = new (block) GuiSwitch;
  s->storagePool = PoolGUIGeneral;
  GuiConstructSwitch(s, parent, rect, id, style, text, bitmapName, 2, nullptr);
  return s;
}

// A point hits if it lies in the window and on a zero-coloured pixel of MASK. Without a bitmap or
// a MASK cell the whole rectangle counts.
int GuiMaskHitTest(GuiWindow* w, int32_t x, int32_t y) {
  if (x < w->rect.left || x >= w->rect.right || y < w->rect.top || y >= w->rect.bottom) return 0;
  GuiRect mask;
  if (!w->bitmap || !GuiFindBitmapRect(w->bitmap, "MASK", &mask)) return 1;
  GuiBitmapControl* c = AsControl(w);
  // Maps the point into the bitmap: x 130, window left 100, image offset 10 and mask left 5 give
  // 25.
  int32_t mx = x - w->rect.left - c->imageCell.left + mask.left;
  int32_t my = y - w->rect.top - c->imageCell.top + mask.top;
  if (mx < mask.left || mx >= mask.right || my < mask.top || my >= mask.bottom) return 0;
  uint32_t colour = 0;
  if (!GuiBitmapGetPixel(w->bitmap, &colour, mx, my, 1)) return 0;
  return colour == 0 ? 1 : 0;
}

int32_t GuiBitmapControlProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiDrawText: return Caption(w, a, b);
    case kGuiLayout: return Layout(w);
    default: return GuiWindowProc(w, message, a, b);
  }
}

int32_t GuiPushButtonProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiPaint:
    case kGuiPaintInFlight:
      if (!w->bitmap) break;
      return PaintPushButton(w, message);
    case kGuiLeftUp:
      CompleteClick(w);
      return 1;
    default:
      break;
  }
  return GuiBitmapControlProc(w, message, a, b);
}

int32_t GuiSwitchProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiTimer:
      if (!(w->style & kGuiStyleRepeat)) break;
      // Repeats the command while the pointer is over the switch; off it, ticks are swallowed but
      // the timer keeps running.
      if (w->parent && (w->state & kGuiStateOver) && GuiIsWindowAlive(w->parent))
        GuiSendMessage(w->parent, kGuiCommand, GuiParam(intptr_t(w->id)), reinterpret_cast<GuiParam>(w));
      return 1;
    case kGuiPaint:
    case kGuiPaintInFlight:
      if (!w->bitmap) break;
      return PaintSwitch(w, message);
    case kGuiMouseMove:
      SwitchPosition(w, int32_t(a), int32_t(b));
      return 1;
    case kGuiLeftDown:
      GuiSetCapture(w);
      if (w->style & kGuiStyleRepeat) GuiSetTimer(w, 250);
      GuiSetState(w, kGuiStatePressed, 1);
      // Comes last because its command may lead the parent to destroy the switch.
      SwitchPosition(w, int32_t(a), int32_t(b));
      return 1;
    case kGuiLeftUp:
      // The timer is stopped before CompleteClick, after whose command the window may no longer
      // exist.
      if (w->style & kGuiStyleRepeat) GuiSetTimer(w, 0);
      CompleteClick(w);
      return 1;
    default:
      break;
  }
  return GuiPushButtonProc(w, message, a, b);
}
