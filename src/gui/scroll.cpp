// Scroll bar and slider.
#include <algorithm>
#include <cmath>
#include <new>

#include "app/mem.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"

// ---- Scroll bar ------------------------------------------------------------------------------

namespace {

// The bar's state pointer is kept as an integer in user[0]. It is set on kGuiCreated and zeroed on
// kGuiDestroyed, so callers must expect null outside that span.
GuiScrollBarState* StateOf(GuiWindow* w) { return reinterpret_cast<GuiScrollBarState*>(w->user[0]); }

bool Vertical(const GuiScrollBarState* s) { return (s->style & kGuiScrollVertical) != 0; }

// Measures along the bar's own axis; buttons, thumb and track are all laid out within this length.
int32_t Length(GuiWindow* w, const GuiScrollBarState* s) {
  return Vertical(s) ? w->rect.Height() : w->rect.Width();
}

int32_t Round(double x) { return int32_t(x + 0.5); }

// Thumb offset along the bar.
int32_t ThumbOffset(GuiWindow* w, const GuiScrollBarState* s) {
  // The thumb is a square as long as a button, so its free travel is the length less three button
  // sizes.
  int32_t sz = s->buttonSize, L = Length(w, s);
  // Mended: the range and the position's offset were 32-bit differences, which overflow for a
  // range such as INT_MIN..INT_MAX; they are taken in 64 bits.
  int64_t range = int64_t(s->maximum) - s->minimum;
  // Mended: an empty range or a bar shorter than three buttons divided by zero (or ran the
  // thumb backwards); the thumb then stays at the first button's end.
  if (range <= 0 || L - 3 * sz <= 0) return sz;
  // With a length of 200, buttons of 16 and a range of 0 to 100, the travel is 152; position 50
  // lies 76 along it, and adding the first button gives an offset of 92.
  return Round(double(L - 3 * sz) / double(range) * double(int64_t(s->position) - s->minimum) + sz);
}

// Part numbers are shared by painting, hit testing and notifications: 1 and 2 are the first and
// last buttons, 3 the thumb, 4 the track before the thumb and 5 the track after it. Rectangles are
// relative to the window, and neighbours share an edge: with the thumb at 92 in a bar of 200, part
// 4 runs 16 to 92, part 3 92 to 108 and part 5 108 to 184. With the thumb at its start, part 4 is
// empty.
GuiRect PartRect(GuiWindow* w, const GuiScrollBarState* s, int part) {
  int32_t sz = s->buttonSize, W = w->rect.Width(), H = w->rect.Height(), t = ThumbOffset(w, s);
  if (Vertical(s)) {
    switch (part) {
      case 1: return {0, 0, sz, sz};
      case 2: return {0, H - sz, W, H};
      case 3: return {0, t, sz, t + sz};
      case 4: return {0, sz, sz, t};
      default: return {0, t + sz, sz, H - sz};
    }
  }
  switch (part) {
    case 1: return {0, 0, sz, sz};
    case 2: return {W - sz, 0, W, H};
    case 3: return {t, 0, t + sz, sz};
    case 4: return {sz, 0, t, sz};
    default: return {t + sz, 0, W - sz, sz};
  }
}

// The thumb yields 0 because it is reported by kGuiScrollThumb while it is dragged, not by a press
// notification.
int32_t Notification(int part) {
  switch (part) {
    case 1: return kGuiScrollLineUp;
    case 2: return kGuiScrollLineDown;
    case 4: return kGuiScrollPageUp;
    case 5: return kGuiScrollPageDown;
    default: return 0;
  }
}

// The value travels as its 32-bit pattern, so a negative position must be cast back to int32_t by
// the receiver. The second parameter is the bar itself, which lets an owner tell several bars
// apart. The owner's handler may do anything, including destroy the bar, so callers must check it
// before touching the window or state again.
void Notify(GuiWindow* w, uint32_t message, int32_t value) {
  if (w->parent && GuiIsWindowAlive(w->parent))
    GuiSendMessage(w->parent, message, GuiParam(uint32_t(value)), reinterpret_cast<GuiParam>(w));
}

// Works out the rectangle in the parent's coordinates and converts it to screen coordinates at the
// end. The docking styles replace the whole rectangle; without one, only the thickness is forced
// to the button size and the caller's place and length stay. A bar with no parent starts from its
// own rectangle, which needs no conversion.
void Place(GuiWindow* w, GuiScrollBarState* s) {
  GuiWindow* p = w->parent;
  int32_t pw = p ? p->rect.Width() : w->rect.Width(), ph = p ? p->rect.Height() : w->rect.Height();
  int32_t sz = s->buttonSize;
  GuiRect r;
  GuiGetRectInParent(w, &r);
  if (!p) r = w->rect;
  if (Vertical(s)) {
    if (s->style & kGuiScrollRight) {
      // The corner style stops the bar one button short, leaving a free square where a second bar
      // can meet it. The insets that follow are fixed: in a parent of 300 by 200 with buttons of
      // 16, the bar without the corner style goes from {284, 0, 300, 200} to {273, 10, 289, 187}.
      r = {pw - sz, 0, pw, (s->style & kGuiScrollCorner) ? ph - sz : ph};
      r.left -= 11;
      r.right -= 11;
      r.top += 10;
      r.bottom -= 13;
    } else if (s->style & kGuiScrollLeft) {
      r = {0, 0, sz, ph};
    } else {
      r.right = r.left + sz;
    }
  } else {
    if (s->style & kGuiScrollTop) r = {0, 0, pw, sz};
    else if (s->style & kGuiScrollBottom) r = {0, ph - sz, (s->style & kGuiScrollCorner) ? pw - sz : pw, ph};
    else r.bottom = r.top + sz;
  }
  if (p) GuiClientToScreenRect(p, &r);
  GuiMoveWindow(w, &r);
}

void Paint(GuiWindow* w, GuiScrollBarState* s) {
  if (!w->bitmap) return;
  gdi::DC* dc = GuiGetWindowDC(w, 1);
  if (!dc) return;
  bool disabled = (w->state & kGuiStateDisabled) != 0;
  // An empty range draws the bare track with no buttons or thumb, matching the hit test, which
  // finds no part in that case.
  bool empty = s->maximum == s->minimum;
  bool v = Vertical(s);
  GuiRect client{0, 0, w->rect.Width(), w->rect.Height()};
  const char* track = disabled ? "LGT3" : empty ? (v ? "DRK3" : "LGT3") : (v ? "DARK" : "LGHT");
  GuiDrawCellStretched(w->bitmap, dc, track, client, 0);
  if (!empty) {
    // The held stretch of track goes over the plain track and under the buttons and thumb, so this
    // order must stay.
    if (s->pressedLook == 4 || s->pressedLook == 5)
      GuiDrawCellStretched(w->bitmap, dc, disabled ? "DRK3" : "DARK", PartRect(w, s, s->pressedLook), 0);
    const char* n1 = v ? (s->pressedLook == 1 ? "V1D" : "V1U") : (s->pressedLook == 1 ? "H1D" : "H1U");
    const char* n2 = v ? (s->pressedLook == 2 ? "V2D" : "V2U") : (s->pressedLook == 2 ? "H2D" : "H2U");
    char d1[8], d2[8];
    // The disabled look is the same cell name with a 3 added, such as V1U3; the longest name takes
    // four characters and fits the buffer.
    std::snprintf(d1, sizeof d1, "%s%s", n1, disabled ? "3" : "");
    std::snprintf(d2, sizeof d2, "%s%s", n2, disabled ? "3" : "");
    GuiDrawCellStretched(w->bitmap, dc, d1, PartRect(w, s, 1), 0);
    GuiDrawCellStretched(w->bitmap, dc, d2, PartRect(w, s, 2), 0);
    GuiDrawCellStretched(w->bitmap, dc, disabled ? "TMB3" : "TMB", PartRect(w, s, 3), 0);
  }
  GuiReleaseWindowDC(dc);
}

void Repaint(GuiWindow* w) { GuiInvalidateRect(w, nullptr); }

}  // namespace

// Takes coordinates relative to the bar and returns the part number, or 0 for no part, a point
// outside or an empty range. Parts are tried in order, so on a bar too short to hold them all the
// lower number wins where they overlap.
int GuiScrollBarHitTest(GuiWindow* w, int32_t x, int32_t y) {
  GuiScrollBarState* s = w ? StateOf(w) : nullptr;
  if (!s || s->maximum == s->minimum) return 0;
  if (x < 0 || y < 0 || x >= w->rect.Width() || y >= w->rect.Height()) return 0;
  for (int part = 1; part <= 5; ++part) {
    GuiRect r = PartRect(w, s, part);
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return part;
  }
  return 0;
}

GuiWindow* GuiCreateScrollBar(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style) {
  GuiRect r = rect ? *rect : GuiRect{0, 0, 1, 1};
  // A docked bar ignores the caller's rectangle. Its real place depends on the button size, which
  // Place can use only once the bitmap has been measured on kGuiCreated.
  if (style & (kGuiScrollRight | kGuiScrollLeft | kGuiScrollTop | kGuiScrollBottom)) r = {0, 0, 1, 1};
  return GuiCreateWindow(parent, &r, GuiScrollBarProc, id, style, nullptr, 1);
}

int32_t GuiScrollBarProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  // This may be null, so the first switch holds the messages that must work without state, and the
  // check after it guards the rest.
  GuiScrollBarState* s = StateOf(w);
  switch (message) {
    case kGuiCreated: {
      // The bitmap has to be set before the state is filled in, since the width of its V1U cell
      // becomes the button size and so the thickness of the bar.
      GuiSetBitmapByName(w, "SCROLL.BMP", 0);
      void* block = PoolGUIGeneral ? PoolAlloc(PoolGUIGeneral, sizeof(GuiScrollBarState), 1) : nullptr;
      // If the pool gives no memory the window still exists, but user[0] is left unset and the
      // later messages fall through to the null check.
      if (!block) return 0;
      s = new (block) GuiScrollBarState{};
      s->buttonSize = -1;
      s->style = w->style;
      w->user[0] = reinterpret_cast<uintptr_t>(s);
      GuiRect v1u;
      GuiFindBitmapRect(w->bitmap, "V1U", &v1u);
      s->buttonSize = v1u.Width();
      Place(w, s);
      // These ticks drive the auto-repeat of a held button or track; the timer runs for the bar's
      // whole life and the handler ignores ticks when nothing is held.
      GuiSetTimer(w, 66);
      return 0;
    }
    case kGuiDestroyed:
      // The block is returned without running a destructor, so the state must not gain members
      // that need one.
      if (s) PoolFree(s);
      w->user[0] = 0;
      GuiSetBitmap(w, nullptr);
      return 0;
    case kGuiScrollGetRange:
      // Both parameters are addresses to write to, and either may be null. A bar without state
      // reports zeros.
      if (a) *reinterpret_cast<int32_t*>(a) = s ? s->minimum : 0;
      if (b) *reinterpret_cast<int32_t*>(b) = s ? s->maximum : 0;
      return 0;
    case kGuiScrollGetPos:
      if (a) *reinterpret_cast<int32_t*>(a) = s ? s->position : 0;
      return 0;
    default:
      break;
  }
  if (!s) return 0;
  switch (message) {
    case kGuiScrollSetRange:
      s->minimum = int32_t(a);
      s->maximum = int32_t(b);
      // The old position is pulled into the new range without telling the parent: position 80
      // becomes 50 when the range shrinks to 0 to 50.
      s->position = std::max(s->position, s->minimum);
      s->position = std::min(s->position, s->maximum);
      s->pressedLook = 0;
      GuiReleaseCapture(w);
      Repaint(w);
      return 0;
    case kGuiScrollSetPos: {
      int32_t p = int32_t(a);
      // Setting the present position again costs no repaint. No notification is sent from here
      // either, so an owner can answer a notification with kGuiScrollSetPos without starting a
      // loop.
      if (p == s->position) return 0;
      p = std::max(p, s->minimum);
      p = std::min(p, s->maximum);
      s->position = p;
      Repaint(w);
      return 0;
    }
    case kGuiLeftDown: {
      if (w->state & kGuiStateDisabled) return 0;
      int32_t x = int32_t(a), y = int32_t(b);
      int part = GuiScrollBarHitTest(w, x, y);
      // pressedPart remembers where the press began until release, while pressedLook is what is
      // drawn as held; they differ when the pointer strays off the part.
      s->pressedPart = s->pressedLook = part;
      // Counted in timer ticks: the press itself notifies once, four ticks pass in silence, and
      // the fifth sends the first repeat.
      s->repeatDelay = 4;
      if (part == 1 || part == 2 || part == 4 || part == 5) {
        // A press does not move the thumb. The owner gets the current position, decides on the new
        // one and sends it back with kGuiScrollSetPos.
        Notify(w, Notification(part), s->position);
        // Mended: the owner may answer the notification by destroying the bar, whose window
        // and state were then written to; the press ends with the bar.
        if (!GuiRegistered(w) || StateOf(w) != s) return 0;
        Repaint(w);
      } else if (part == 3) {
        GuiRect t = PartRect(w, s, 3);
        if (s->maximum == s->minimum) t = {};
        // Keeping the pointer's distance from the thumb's corner stops the thumb from jumping to
        // the pointer when the drag starts.
        s->grabX = x - t.left;
        s->grabY = y - t.top;
      }
      if (part != 0) {
        s->lastX = x;
        s->lastY = y;
        // Capture and tracking begin only after the notification, when the bar is known to have
        // survived it.
        GuiSetCapture(w);
        s->tracking = 1;
        GuiPlayEffect(10);
      }
      return 0;
    }
    case kGuiMouseMove: {
      if (!s->tracking) return 0;
      s->lastX = int32_t(a);
      s->lastY = int32_t(b);
      if (s->pressedPart == 3) {
        int32_t sz = s->buttonSize, L = Length(w, s);
        // The reverse of ThumbOffset. With a length of 200, buttons of 16, a range of 0 to 100 and
        // a grab 8 into the thumb, a pointer at 131 puts the thumb at 123; 107 of the 152 travel
        // then rounds to position 70.
        int32_t t = Vertical(s) ? s->lastY - s->grabY : s->lastX - s->grabX;
        t = std::max(t, sz);
        // The inner maximum keeps the upper limit from falling below the lower one on a bar
        // shorter than three buttons.
        t = std::min(t, std::max(sz, L - 2 * sz));
        int64_t range = int64_t(s->maximum) - s->minimum;  // 64-bit, as for the thumb's offset
        int32_t pos = s->minimum;
        if (range > 0 && L - 3 * sz > 0) {
          int64_t step = std::llround((t - sz) / (double(L - 3 * sz) / double(range)));
          pos = int32_t(std::clamp<int64_t>(step + s->minimum, s->minimum, s->maximum));
        }
        // Sent on every move of a drag, even when the position works out the same. Nothing may
        // touch the bar after this call, as the owner may have destroyed it.
        Notify(w, kGuiScrollThumb, pos);
      }
      return 0;
    }
    case kGuiLeftUp:
      if (s->tracking) {
        GuiReleaseCapture(w);
        // Carries the position the owner last set, not the one under the pointer, so an owner that
        // ignored kGuiScrollThumb gets its old value back.
        if (s->pressedPart == 3) Notify(w, kGuiScrollThumbEnd, s->position);
        if (!GuiRegistered(w) || StateOf(w) != s) return 0;  // as for the press
        Repaint(w);
        s->pressedPart = s->pressedLook = s->tracking = 0;
      }
      if (w->parent) GuiInvalidateRect(w->parent, nullptr);
      return 0;
    case kGuiTimer: {
      if (!s->tracking || s->pressedPart == 3) return 0;
      // The remembered pointer is tested again on each tick, because the thumb can move while the
      // mouse is still. When paging brings the thumb under the pointer the part becomes 3, which
      // no longer matches, and the paging stops by itself.
      int part = GuiScrollBarHitTest(w, s->lastX, s->lastY);
      if (part != s->pressedPart) {
        // Off the part, the button is drawn released and repeats pause; tracking goes on, so
        // returning to the part resumes them.
        if (s->pressedLook) {
          s->pressedLook = 0;
          Repaint(w);
        }
        return 0;
      }
      if (s->repeatDelay > 0) {
        --s->repeatDelay;
        return 0;
      }
      if (s->pressedLook != part) {
        s->pressedLook = part;
        Repaint(w);
      }
      // The last step for the same reason as in a drag: the bar may be gone when this returns.
      Notify(w, Notification(part), s->position);
      return 0;
    }
    case kGuiPaint:
      Paint(w, s);
      return 0;
    default:
      return 0;
  }
}

// ---- Slider -----------------------------------------------------------------------------------

namespace {

// Cell rectangles within the slider's bitmap: the two end pieces, the fill between them, the knob
// picture and the grip area inside the knob. The ok flag reports on the fill cell alone.
struct SliderCells {
  GuiRect minC, fil, maxC, knob, hit;
  bool ok = false;
};

SliderCells CellsOf(GuiWindow* w) {
  SliderCells c;
  // This style bit marks a horizontal slider here and in the functions below; without it the
  // slider is vertical and uses the cells ending in V.
  bool h = (w->style & 0x20) != 0;
  if (!w->bitmap) return c;
  c.ok = GuiFindBitmapRect(w->bitmap, h ? "FILH" : "FILV", &c.fil);
  GuiFindBitmapRect(w->bitmap, h ? "MINH" : "MINV", &c.minC);
  GuiFindBitmapRect(w->bitmap, h ? "MAXH" : "MAXV", &c.maxC);
  GuiFindBitmapRect(w->bitmap, h ? "KNBH" : "KNBV", &c.knob);
  GuiFindBitmapRect(w->bitmap, h ? "HITH" : "HITV", &c.hit);
  return c;
}

// The track proper in window coordinates: the image cell less the end pieces.
GuiRect TrackProper(GuiSlider* s, const SliderCells& c) {
  // The image cell is written by SliderLayout, so layout has to run before this means anything. A
  // horizontal cell from 0 to 130 with end pieces of 10 leaves a track from 10 to 120.
  GuiRect t = s->imageCell;
  if (s->style & 0x20) {
    t.left += c.minC.Width();
    t.right -= c.maxC.Width();
  } else {
    t.top += c.minC.Height();
    t.bottom -= c.maxC.Height();
  }
  return t;
}

// The window is taken apart first and its memory released last, and only when the caller asks for
// that.
void DestroySlider(GuiWindow* w, int freeStorage) {
  GuiDestructWindow(w);
  if (freeStorage) GuiFreeWindowStorage(w);
}

int32_t SliderLayout(GuiSlider* s) {
  SliderCells c = CellsOf(s);
  // Without a fill cell there is nothing to build a slider from, so the plain bitmap control lays
  // itself out instead.
  if (!c.ok) return GuiBitmapControlProc(s, kGuiLayout, 0, 0);
  bool h = (s->style & 0x20) != 0;
  int32_t along = h ? c.minC.Width() + c.fil.Width() + c.maxC.Width() : c.minC.Height() + c.fil.Height() + c.maxC.Height();
  // Room for the part of the knob that sticks out beyond its grip across the track. With a fill 20
  // high, a knob from 0 to 30 and a grip from 5 to 25, this adds 5 on each side and makes the cell
  // 30 high.
  int32_t before = h ? std::max(0, c.hit.top - c.knob.top) : std::max(0, c.hit.left - c.knob.left);
  int32_t after = h ? std::max(0, c.knob.bottom - c.hit.bottom) : std::max(0, c.knob.right - c.hit.right);
  int32_t across = (h ? c.fil.Height() : c.fil.Width()) + before + after;
  int32_t capW = s->text ? GuiGetTextWidth(s->font, s->text) + 2 : 0;
  int32_t capH = s->text ? GuiGetFontHeight(s->font) + 2 : 0;
  // Text on the left or top pushes the image cell along; text on the right or bottom only enlarges
  // the window, so it needs no offset.
  int32_t offX = (s->style & kGuiStyleTextLeft) ? capW : 0, offY = (s->style & kGuiStyleTextTop) ? capH : 0;
  int32_t cellW = h ? along : across, cellH = h ? across : along;
  int32_t W = cellW + capW * (((s->style & kGuiStyleTextLeft) || (s->style & kGuiStyleTextRight)) ? 1 : 0);
  int32_t H = cellH + capH * (((s->style & kGuiStyleTextTop) || (s->style & kGuiStyleTextBottom)) ? 1 : 0);
  // Longer along the axis: the image cell stretches; wider across: the rectangle grows evenly.
  int32_t ww = s->rect.Width(), wh = s->rect.Height();
  // A window smaller than the natural size is enlarged to it. Extra length goes into the track: a
  // natural width of 140 in a window of 200 makes a horizontal cell 60 longer.
  if (h && ww > W) { cellW += ww - W; W = ww; }
  if (!h && wh > H) { cellH += wh - H; H = wh; }
  int32_t padX = 0, padY = 0;
  // Extra room across the track is not stretched into but split, with the cell in the middle; an
  // odd excess of 5 puts 2 before it.
  if (!h && ww > W) { padX = (ww - W) / 2; W = ww; }
  if (h && wh > H) { padY = (wh - H) / 2; H = wh; }
  s->imageCell = {offX + padX, offY + padY, offX + padX + cellW, offY + padY + cellH};
  GuiRect r{s->rect.left, s->rect.top, s->rect.left + W, s->rect.top + H};
  GuiMoveWindow(s, &r);
  GuiInvalidateRect(s, nullptr);
  return 1;
}

int32_t SliderPaint(GuiSlider* s, uint32_t message) {
  SliderCells c = CellsOf(s);
  bool inFlight = message == kGuiPaintInFlight;
  // In flight there is no device context. The null is passed on with kGuiDrawText, and the drawing
  // goes through the in-flight calls instead.
  gdi::DC* dc = inFlight ? nullptr : GuiGetWindowDC(s, 0);
  if (!inFlight && !dc) return 1;
  uint32_t bg = (s->state & kGuiStatePressed) ? s->colours[kGuiColourPressed] : s->colours[kGuiColourBackground];
  if (!(s->style & kGuiStyleShaped)) {
    if (inFlight) {
      float r[4];
      GuiRectToFloats(s->rect, r);
      GuiFillRectInFlight(r, bg);
    } else {
      GuiFillWindowBackground(s, dc, &s->rect, bg);
    }
  }
  if (c.ok) {
    bool h = (s->style & 0x20) != 0;
    GuiRect cell = s->imageCell;
    GuiClientToScreenRect(s, &cell);
    GuiRect track = TrackProper(s, c);
    GuiClientToScreenRect(s, &track);
    // Travel is measured with the grip, not the whole knob picture, so the grip meets both ends of
    // the track exactly. On a track of 110 with a grip of 10 and a maximum of 5, value 2 gives an
    // offset of 100 * 2 / 5 = 40. SliderTrack relies on the same sums.
    int32_t gripLen = h ? c.hit.Width() : c.hit.Height();
    int32_t trackLen = h ? track.Width() : track.Height();
    // Mended: a maximum of 0 divided by zero; the knob then rests at the track's start.
    int32_t offset = s->maximum > 0 ? int32_t(int64_t(trackLen - gripLen) * std::clamp(s->checked, 0, s->maximum) / s->maximum) : 0;
    int32_t gripStart = (h ? track.left : track.top) + offset;
    int32_t knobX, knobY;
    if (h) {
      // The knob picture may begin before its grip, so it is shifted by the difference to put the
      // grip, not the picture's edge, at the computed place.
      knobX = gripStart + (c.knob.left - c.hit.left);
      knobY = cell.top + (cell.Height() - c.knob.Height()) / 2;
    } else {
      knobY = gripStart + (c.knob.top - c.hit.top);
      knobX = cell.left + (cell.Width() - c.knob.Width()) / 2;
    }
    GuiRect knob{knobX, knobY, knobX + c.knob.Width(), knobY + c.knob.Height()};
    if (inFlight) {
      float r[4], k[4];
      GuiRectToFloats(cell, r);
      GuiRectToFloats(knob, k);
      GuiDrawThreePartInFlight(s->bitmap, r, h ? 1 : 0);
      GuiDrawBitmapInFlight(s->bitmap, k, &c.knob, 0);
    } else {
      // The cell includes room for the knob, so the strip is cut back to the fill's own thickness
      // and centred.
      GuiRect across = cell;
      if (h) {
        across.top = cell.top + (cell.Height() - c.fil.Height()) / 2;
        across.bottom = across.top + c.fil.Height();
      } else {
        across.left = cell.left + (cell.Width() - c.fil.Width()) / 2;
        across.right = across.left + c.fil.Width();
      }
      GuiDrawThreePart(s->bitmap, dc, &across, h ? 1 : 0, 0);
      GuiDrawBitmap(s->bitmap, dc, &knob, &c.knob, 0);
    }
  }
  // Text is requested by message after the picture, so it lies on top, and the context must stay
  // held until it is drawn.
  if (GuiRegistered(s)) GuiSendMessage(s, kGuiDrawText, reinterpret_cast<GuiParam>(dc), 0);
  if (dc) GuiReleaseWindowDC(dc);
  return 1;
}

// Turns a pointer position, relative to the window, into a value. The pointer stands for the
// grip's middle, so half a grip is taken off each end of the track. For a track from 10 to 120, a
// grip of 10 and a maximum of 5, the usable span is 15 to 115: a pointer at 55 gives 2, and 74
// still gives 2 because the division truncates.
void SliderTrack(GuiSlider* s, int32_t x, int32_t y) {
  SliderCells c = CellsOf(s);
  if (!c.ok) return;
  bool h = (s->style & 0x20) != 0;
  GuiRect t = TrackProper(s, c);
  int32_t half = (h ? c.hit.Width() : c.hit.Height()) / 2;
  int32_t start = (h ? t.left : t.top) + half, len = (h ? t.Width() : t.Height()) - 2 * half;
  int32_t pointer = h ? x : y;
  int32_t value = 0;
  // Mended: a track no longer than the grip divided by zero.
  if (len > 0) value = int32_t(int64_t(pointer - start) * s->maximum / len);
  value = std::clamp(value, 0, std::max(0, s->maximum));
  if (value != s->checked) {
    // The value is stored before the parent is told, so its handler can read the new one, and the
    // slider is not touched again after the message.
    s->checked = value;
    GuiInvalidateRect(s, nullptr);
    if (s->parent && GuiIsWindowAlive(s->parent)) GuiSendMessage(s->parent, kGuiCommand, GuiParam(intptr_t(s->id)), 0);
    GuiPlayEffect(11);
  }
}

}  // namespace

const GuiWindowClass GuiSliderOps = {DestroySlider, GuiSliderHitTest, GuiSliderProc};

GuiSlider* GuiCreateSlider(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style, const char* text,
                           const char* bitmapName, int32_t maximum) {
  void* block = GuiAllocWindowStorage(sizeof(GuiSlider));
  if (!block) return nullptr;
  auto* s = new (block) GuiSlider;
  s->storagePool = PoolGUIGeneral;
  GuiConstructBitmapControl(s, parent, rect, id, style, text, bitmapName, 2, nullptr);
  // Set after the base construction so that the slider's own table is in force, whatever was there
  // before.
  s->ops = &GuiSliderOps;
  s->maximum = maximum;
  return s;
}

// Unlike the scroll bar's test, this takes coordinates in the same space as the window's
// rectangle. With a bitmap only the track proper counts, so the end pieces and caption do not take
// the pointer; without one the whole rectangle does.
int GuiSliderHitTest(GuiWindow* w, int32_t x, int32_t y) {
  if (x < w->rect.left || x >= w->rect.right || y < w->rect.top || y >= w->rect.bottom) return 0;
  if (!w->bitmap) return 1;
  auto* s = static_cast<GuiSlider*>(w);
  SliderCells c = CellsOf(w);
  GuiRect t = TrackProper(s, c);
  int32_t px = x - w->rect.left, py = y - w->rect.top;
  return px >= t.left && px < t.right && py >= t.top && py < t.bottom;
}

int32_t GuiSliderProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  auto* s = static_cast<GuiSlider*>(w);
  switch (message) {
    case kGuiLayout:
      // Leaving the switch here hands the message to the plain bitmap control.
      if (!w->bitmap) break;
      return SliderLayout(s);
    case kGuiPaint:
    case kGuiPaintInFlight:
      return SliderPaint(s, message);
    case kGuiLeftDown:
      GuiSetCapture(w);
      // The pressed bit is not set in this handler; tracking merely depends on it, both for the
      // first press and for the moves after it.
      if (w->state & kGuiStateLeftDown) SliderTrack(s, int32_t(a), int32_t(b));
      return 1;
    case kGuiMouseMove:
      if (w->state & kGuiStateLeftDown) SliderTrack(s, int32_t(a), int32_t(b));
      return 1;
    case kGuiLeftUp:
      GuiReleaseCapture(w);
      return 1;
    default:
      break;
  }
  return GuiBitmapControlProc(w, message, a, b);
}
