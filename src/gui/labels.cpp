// Labels, frame panel, stud bar and drag panel, and the frame-size helpers.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "app/mem.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"

namespace {
// Builds simple controls on plain windows, each driven by a message handler. Creation sizes or
// fills the window, and the handler then paints it and reacts to changes; the frame helpers read
// border cells of a window's bitmap to enlarge its rect. User word 0 differs by control: the stud
// bar keeps the handler it replaced there, the drag panel a pool record that lives from its
// created message to its destroyed message. Text labels and stud bars share the colours below.
const uint32_t kLabelColours[5] = {0xDCDCDC, 0xFFFFFF, 0x808080, 0, 0};
}

// Adds to lines and raises widest, so the caller has to set both beforehand. With a wrap width the
// line count comes from the measured width alone: 250 at a wrap of 100 counts 3 lines and a widest
// of 100. Zero or less means no wrapping.
void GuiMeasureText(uint32_t font, const char* text, int32_t wrapWidth, int32_t* lines, int32_t* widest) {
  if (!text || !lines || !widest) return;
  std::string s = text;
  size_t start = 0;
  while (true) {
    size_t end = s.find('\n', start);
    std::string line = s.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Text with CR LF line ends would otherwise have the CR measured as part of the line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    int32_t tw = GuiGetTextWidth(font, line.c_str());
    if (wrapWidth > 0) {
      *lines += (tw + wrapWidth - 1) / wrapWidth;
      *widest = std::max(*widest, std::min(tw, wrapWidth));
    } else {
      *lines += 1;
      *widest = std::max(*widest, tw);
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

GuiWindow* GuiCreateTextLabel(GuiWindow* parent, GuiRect* rect, const char* text, int32_t id, uint32_t style) {
  // The rect is read and written: a right or bottom of 0 means "fit the text", and the computed
  // edge is stored back for the caller, even if creation then fails.
  if (!rect) return nullptr;
  const char* shown = text && *text ? text : " ";
  // An open right edge gives width 0, which GuiMeasureText takes as no wrapping, so the longest
  // line sets the width.
  int32_t w = rect->right != 0 ? rect->right - rect->left : 0;
  int32_t lines = 0, width = 0;
  if (style & kGuiStyleSingleLine) {
    lines = 1;
    width = GuiGetTextWidth(1, shown);
  } else {
    width = w;
    GuiMeasureText(1, shown, w, &lines, &width);
  }
  // Three lines of a font 16 high starting at top 10 give a bottom of 58.
  if (rect->bottom == 0) rect->bottom = rect->top + GuiGetFontHeight(1) * lines;
  if (rect->right == 0) rect->right = rect->left + width;
  GuiWindow* label = GuiCreateWindow(parent, rect, GuiTextLabelProc, id, style | kGuiStyleShaped, nullptr, 1);
  if (!label) return nullptr;
  GuiSetFont(label, 1);
  GuiSetText(label, shown);
  GuiSetColors(label, kLabelColours);
  return label;
}

int32_t GuiTextLabelProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiPaint: {
      if (!w->text) return 1;
      gdi::DC* dc = GuiGetWindowDC(w, 0);
      if (!dc) return 1;
      gdi::Font* font = GuiGetFontHandle(w);
      gdi::Font* old = gdi::SelectFont(dc, font);
      int mode = gdi::SetBkMode(dc, gdi::kTransparent);
      gdi::SetTextColor(dc, w->colours[kGuiColourText]);
      // A DC taken with 0 is drawn on in the coordinates of the window's rect; the stud bar takes
      // its DC with 1 and draws from 0, 0.
      GuiRect r = w->rect;
      uint32_t format = (w->style & kGuiStyleSingleLine)
                            ? (gdi::kDtSingleLine | gdi::kDtCenter | gdi::kDtVCenter)
                            : (gdi::kDtWordBreak | gdi::kDtLeft | gdi::kDtTop);
      if (font) GuiDrawTextLine(dc, w->font < 7 ? w->font : 0, w->text, -1, &r, format);
      gdi::SetBkMode(dc, mode);
      gdi::SelectFont(dc, old);
      GuiReleaseWindowDC(dc);
      return 1;
    }
    case kGuiTextChanged:
    case kGuiFontChanged:
    case kGuiColoursChanged:
      GuiInvalidateRect(w, nullptr);
      return 1;
    case kGuiLayout:
      // Mended: the default layout grew a wrapped label to its text on one line, so a long
      // message drew unwrapped across (and out of) its box; a multi-line label keeps the size
      // its creation measured.
      if (!(w->style & kGuiStyleSingleLine)) return 1;
      return GuiWindowProc(w, message, a, b);
    default:
      return GuiWindowProc(w, message, a, b);
  }
}

// ---- Frame panel -----------------------------------------------------------------------------

GuiWindow* GuiCreateFramePanel(GuiWindow* parent, const GuiRect* rect, const char* bitmapName, int32_t id,
                               uint32_t style) {
  GuiWindow* w = GuiCreateWindow(parent, rect, GuiFramePanelProc, id, style, nullptr, 1);
  if (w) GuiSetBitmapByName(w, bitmapName, 0);
  return w;
}

int32_t GuiFramePanelProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    // Controls inside the panel report to it as their parent. Passing these messages up lets the
    // panel's own parent handle them as if the panel were not between them.
    case kGuiSelectionChanged:
    case kGuiEditFinished:
    case kGuiKeyFilter:
    case kGuiCommand:
      return w->parent ? GuiSendMessage(w->parent, message, a, b) : 0;
    case kGuiPaint: {
      if (!w->bitmap) return 0;
      gdi::DC* dc = GuiGetWindowDC(w, 0);
      if (!dc) return 0;
      // Seven cells or fewer are drawn as one picture over the panel's rect; from eight on the
      // bitmap is drawn as a frame.
      if (GuiBitmapCellCount(w->bitmap) < 8) GuiDrawBitmap(w->bitmap, dc, &w->rect, nullptr, 0);
      else GuiDrawFrameStyle(w->bitmap, dc, &w->rect, 0, 0);
      GuiReleaseWindowDC(dc);
      return 0;
    }
    case kGuiFontChanged:
      GuiInvalidateRect(w, nullptr);
      return 0;
    case kGuiBitmapChanged:
      if (w->bitmap) GuiInvalidateRect(w, nullptr);
      return 0;
    case kGuiDestroyed:
      GuiSetBitmap(w, nullptr);
      return 0;
    default:
      return 0;
  }
}

int GuiGetFrameBorders(GuiWindow* w, int32_t borders[4]) {
  if (!w || !w->bitmap || !borders) return 0;
  GuiRect r;
  // Each side has two possible cell names, and the second is tried when the first is missing. The
  // || binds before the ?:, so r holds whichever cell was found; a side with neither counts as 0.
  borders[0] = GuiFindBitmapRect(w->bitmap, "LEFT", &r) || GuiFindBitmapRect(w->bitmap, "LEF1", &r) ? r.Width() : 0;
  borders[1] = GuiFindBitmapRect(w->bitmap, "TOP", &r) || GuiFindBitmapRect(w->bitmap, "TOP1", &r) ? r.Height() : 0;
  borders[2] = GuiFindBitmapRect(w->bitmap, "RGHT", &r) || GuiFindBitmapRect(w->bitmap, "RGT1", &r) ? r.Width() : 0;
  borders[3] = GuiFindBitmapRect(w->bitmap, "BTTM", &r) || GuiFindBitmapRect(w->bitmap, "BTM1", &r) ? r.Height() : 0;
  return 1;
}

int GuiGrowByFrame(GuiWindow* w) {
  // The zeros matter: without a bitmap GuiGetFrameBorders returns before writing, and the rect
  // then keeps its size.
  int32_t b[4] = {0, 0, 0, 0};
  if (!w) return 0;
  GuiGetFrameBorders(w, b);
  GuiRect r = w->rect;
  // The top left corner stays put. A 100 by 50 window with borders of 4, 6, 4 and 6 becomes 108 by
  // 62, and a second call would add the borders again.
  r.right += b[0] + b[2];
  r.bottom += b[1] + b[3];
  return GuiMoveWindow(w, &r);
}

int GuiGrowHeightByFrame(GuiWindow* w) {
  int32_t b[4] = {0, 0, 0, 0};
  if (!w) return 0;
  GuiGetFrameBorders(w, b);
  GuiRect r = w->rect;
  r.bottom += b[1] + b[3];
  return GuiMoveWindow(w, &r);
}

int GuiGetRectInParent(GuiWindow* w, GuiRect* out) {
  if (!w || !w->parent || !out) return 0;
  *out = w->rect;
  GuiScreenToClientRect(w->parent, out);
  return 1;
}

// ---- Stud bar ----------------------------------------------------------------------------------

GuiWindow* GuiCreateStudBar(GuiWindow* parent, const GuiRect* rect, const char* text, int32_t id) {
  GuiWindow* w = GuiCreateWindow(parent, rect, GuiFramedWindowProc, id, kGuiStyleShaped, nullptr, 1);
  if (!w) return nullptr;
  GuiSetFont(w, 0);
  if (text) GuiSetText(w, text);
  GuiSetColors(w, kLabelColours);
  // The replaced handler is kept in user word 0, where GuiStudBarProc finds it for everything it
  // does not paint itself, so that word is not free for other use.
  GuiSetUserSlot(w, 0, reinterpret_cast<uintptr_t>(GuiSetHandler(w, GuiStudBarProc)));
  return w;
}

int32_t GuiStudBarProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  auto previous = reinterpret_cast<GuiHandler>(w->user[0]);
  if (message != kGuiPaint) return previous ? previous(w, message, a, b) : GuiWindowProc(w, message, a, b);
  // The earlier handler paints first, so that the studs and the caption land on top of its frame.
  if (previous) previous(w, message, a, b);
  gdi::DC* dc = GuiGetWindowDC(w, 1);
  if (!dc) return 1;
  int32_t width = w->rect.Width(), height = w->rect.Height();
  GuiRect textRect{0, 0, width, height};
  if (w->bitmap) {
    GuiRect left, top, stud;
    GuiFindBitmapRect(w->bitmap, "LEFT", &left);
    GuiFindBitmapRect(w->bitmap, "TOP", &top);
    GuiFindBitmapRect(w->bitmap, "STUD", &stud);
    int32_t e = left.right, t = top.bottom, s = stud.Width();
    if (s > 0) {
      GuiDrawCellAt(w->bitmap, dc, "STUD", e + (s - stud.Width()) / 2, (height - stud.Height()) / 2, 0);
      GuiDrawCellAt(w->bitmap, dc, "STUD", width - e - s, (height - stud.Height()) / 2, 0);
    }
    // The caption gets the space between the studs. With width 200, e = 4 and s = 10 the studs
    // start at 4 and 186, and the text runs from 14 to 186.
    textRect = {e + s, t, width - e - s, height - t};
  }
  if (w->text) {
    gdi::Font* old = gdi::SelectFont(dc, GuiGetFontHandle(w));
    int mode = gdi::SetBkMode(dc, gdi::kTransparent);
    gdi::SetTextColor(dc, w->colours[kGuiColourText]);
    gdi::DrawText(dc, w->text, -1, &textRect, gdi::kDtSingleLine | gdi::kDtCenter | gdi::kDtVCenter);
    gdi::SetBkMode(dc, mode);
    gdi::SelectFont(dc, old);
  }
  GuiReleaseWindowDC(dc);
  return 1;
}

// ---- Drag panel --------------------------------------------------------------------------------

namespace {
GuiDragPanelData* DragOf(GuiWindow* w) { return reinterpret_cast<GuiDragPanelData*>(w->user[0]); }

// Places the panel around its stored centre, given in the parent's coordinates: centre 100 with a
// bitmap 64 wide spans 68 to 132 before the change to screen coordinates.
void Recentre(GuiWindow* w, GuiDragPanelData* d) {
  if (!w->bitmap || !d) return;
  int32_t bw = w->bitmap->info.width, bh = w->bitmap->info.height;
  GuiRect r{d->centreX - bw / 2, d->centreY - bh / 2, d->centreX + bw / 2, d->centreY + bh / 2};
  if (w->parent) GuiClientToScreenRect(w->parent, &r);
  if (!(r == w->rect)) GuiMoveWindow(w, &r);
}
}  // namespace

int32_t GuiDragPanelProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  GuiDragPanelData* d = DragOf(w);
  switch (message) {
    case kGuiPaint:
      if (w->bitmap && GuiSession.offscreen) {
        GuiRect dest{w->rect.left, w->rect.top, w->rect.left + w->bitmap->info.width, w->rect.top + w->bitmap->info.height};
        GuiBlitBitmapToSurface(w->bitmap, GuiSession.offscreen, &dest, nullptr, 0, w->clip);
      }
      return 0;
    case kGuiSetBitmapName:
      GuiSetBitmapByName(w, reinterpret_cast<const char*>(a), kGuiBmpSurface);
      GuiInvalidateRect(w, nullptr);
      return 0;
    case kGuiCreated: {
      void* block = PoolGUIGeneral ? PoolAlloc(PoolGUIGeneral, sizeof(GuiDragPanelData), 1) : nullptr;
      if (block) {
        auto* data = new (block) GuiDragPanelData{};
        data->draggable = 1;
        data->ownerFlag = 1;
        w->user[0] = reinterpret_cast<uintptr_t>(data);
      }
      return 0;
    }
    default:
      break;
  }
  // The messages below need the record. It is absent before creation, after destruction, or when
  // its allocation failed.
  if (!d) return 0;
  switch (message) {
    case kGuiBitmapChanged:
      Recentre(w, d);
      return 0;
    case kGuiDestroyed:
      GuiSetBitmap(w, nullptr);
      PoolFree(d);
      w->user[0] = 0;
      return 0;
    case kGuiMouseMove:
      if (d->dragging && d->draggable) {
        GuiPoint p{int32_t(a), int32_t(b)};
        // The pointer arrives relative to a window that is itself moving, so it is turned into a
        // screen position first. Grabbed at (10, 5) with the pointer now at (210, 105), the panel
        // goes to (200, 100).
        GuiClientToScreenPoint(w, &p);
        GuiRect r{p.x - d->grabX, p.y - d->grabY, p.x - d->grabX + w->rect.Width(), p.y - d->grabY + w->rect.Height()};
        GuiMoveWindow(w, &r);
      }
      return 0;
    case kGuiLeftDown:
      if (!d->draggable) {
        // A fixed panel hands the press to its parent, with itself as the first parameter.
        if (w->parent) GuiSendMessage(w->parent, kGuiDragLeft, reinterpret_cast<GuiParam>(w), 0);
      } else {
        d->dragging = 1;
        d->grabX = int32_t(a);
        d->grabY = int32_t(b);
        // Capture keeps the moves and the release coming here when the pointer gets outside the
        // panel.
        GuiSetCapture(w);
      }
      return 0;
    case kGuiLeftUp:
      if (d->dragging && d->draggable) {
        GuiReleaseCapture(w);
        d->dragging = 0;
      }
      return 0;
    case kGuiRightDown:
      if (w->parent) GuiSendMessage(w->parent, kGuiDragRight, reinterpret_cast<GuiParam>(w), 0);
      return 0;
    case kGuiAttachStore:
      d->centreX = int32_t(a);
      d->centreY = int32_t(b);
      // Recentres through the handler's own message. Without a bitmap nothing moves yet, and the
      // stored centre is used once one is set.
      GuiSendMessage(w, kGuiBitmapChanged, 0, 0);
      return 0;
    case kGuiDragSetOwner:
      d->ownerFlag = int32_t(a);
      return 0;
    case kGuiDragGetOwner:
      return d->ownerFlag;
    case kGuiDragSetDraggable:
      d->draggable = int32_t(a);
      return 0;
    default:
      return 0;
  }
}
