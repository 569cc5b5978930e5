// Tab buttons (text buttons dressed as notebook tabs) and the translucent drop-down list.
#include <cstring>

#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"

namespace {

// User words of a tab.
enum { kTabBitmap = 1, kTabSelected = 2, kTabData = 3, kTabPrevious = 4 };
// User word of the translucent list holding the drop-down handler.
enum { kTransPrevious = 2 };

constexpr const char* kTransBitmap = "nptranslist.bmp";

GuiBitmap* TabBitmap(GuiWindow* w) { return reinterpret_cast<GuiBitmap*>(w->user[kTabBitmap]); }

// Zeroing the word after the release keeps a second call, such as destruction after the bitmap was
// cleared, from releasing the same bitmap twice.
void ReleaseTabBitmap(GuiWindow* w) {
  if (GuiBitmap* b = TabBitmap(w)) GuiBitmapCacheRelease(b);
  w->user[kTabBitmap] = 0;
}

}  // namespace

GuiWindow* GuiCreateTabButton(GuiWindow* parent, const GuiRect* rect, const char* bitmapName, uintptr_t data) {
  GuiWindow* w = GuiCreateWindow(parent, rect, GuiTextButtonProc, -1, 0, nullptr, 1);
  if (!w) return nullptr;
  w->user[kTabData] = data;
  // The window starts out under GuiTextButtonProc and is then switched to GuiTabButtonProc. The
  // bitmap message below has to follow the switch, because the text button's handler has no case
  // for it and would drop it.
  w->user[kTabPrevious] = reinterpret_cast<uintptr_t>(GuiSetHandler(w, GuiTabButtonProc));
  GuiSetFont(w, 2);
  GuiSendMessage(w, kGuiListSetBitmap, reinterpret_cast<GuiParam>(bitmapName), 0);
  return w;
}

int32_t GuiTabButtonProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam) {
  switch (message) {
    case kGuiPaint: {
      gdi::DC* dc = GuiGetWindowDC(w, 0);
      if (!dc) return 0;
      int state = GuiTextButtonGetState(w);
      if (GuiBitmap* b = TabBitmap(w)) {
        // State 4 is an unpressed tab and state 2 a pressed one. A disabled tab (state 1) matches
        // neither, so just its caption is drawn.
        if (state == 4) GuiDrawCellAt(b, dc, "UTAB", w->rect.left, w->rect.top, 0);
        else if (state == 2) GuiDrawCellAt(b, dc, "DTAB", w->rect.left, w->rect.top, 0);
      }
      // A disabled tab's caption takes the disabled text colour.
      GuiDrawCaption(w, dc, state == 1);
      GuiReleaseWindowDC(dc);
      return 0;
    }
    case kGuiTextChanged:
    case kGuiFontChanged:
    case kGuiColoursChanged:
      GuiInvalidateRect(w, nullptr);
      return 0;
    case kGuiDestroyed:
      GuiReleaseCapture(w);
      ReleaseTabBitmap(w);
      return 0;
    case kGuiLeftDown:
      // The parent is told through the data word given at creation, not through the window id,
      // which is -1 for tabs made by GuiCreateTabButton.
      if (w->parent && GuiRegistered(w->parent))
        GuiSendMessage(w->parent, kGuiTabChosen, GuiParam(w->user[kTabData]), 0);
      return 0;
    case kGuiListSetBitmap: {
      const char* name = reinterpret_cast<const char*>(a);
      // A null or empty name, or a closed session, leaves the tab without a bitmap. The new bitmap
      // is acquired before the old one is released, so setting the same name again keeps a hold on
      // it throughout.
      GuiBitmap* b = name && *name && GuiSession.open ? GuiBitmapCacheAcquire(name, kGuiBmpMask) : nullptr;
      ReleaseTabBitmap(w);
      w->user[kTabBitmap] = reinterpret_cast<uintptr_t>(b);
      GuiInvalidateRect(w, nullptr);
      return 0;
    }
    case kGuiTabSelect:
      // A disabled tab ignores selection: neither its pressed state nor its selected word changes.
      if (GuiTextButtonGetState(w) != 1) {
        GuiTextButtonSetState(w, 2);
        w->user[kTabSelected] = 1;
        GuiInvalidateRect(w, nullptr);
      }
      return 0;
    case kGuiTabDeselect:
      // Only a pressed tab has its look changed, but the selected word below is cleared in any
      // state.
      if (GuiTextButtonGetState(w) == 2) {
        GuiTextButtonSetState(w, 4);
        GuiInvalidateRect(w, nullptr);
      }
      w->user[kTabSelected] = 0;
      return 0;
    default:
      return 0;
  }
}

GuiWindow* GuiCreateTransList(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style) {
  GuiWindow* w = GuiCreateWindow(parent, rect, GuiDropDownProc, id, style, nullptr, 1);
  if (!w) return nullptr;
  if (GuiListItemStore* t = GuiListStoreOf(w)) {
    t->popupAtRight = 1;
    t->keepOnScreen = 1;
  }
  // GuiTransListProc handles painting and the left button itself and passes other messages to the
  // handler saved here, GuiDropDownProc. The bitmap message that follows therefore reaches the
  // drop-down code through it.
  w->user[kTransPrevious] = reinterpret_cast<uintptr_t>(GuiSetHandler(w, GuiTransListProc));
  GuiSendMessage(w, kGuiListSetBitmap, reinterpret_cast<GuiParam>(kTransBitmap), 0);
  return w;
}

int32_t GuiTransListProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  GuiListView* v = GuiListViewOf(w);
  GuiListItemStore* t = GuiListStoreOf(w);
  switch (message) {
    case kGuiPaint: {
      if (!w->bitmap || !v || !t) return 0;
      gdi::DC* dc = GuiGetWindowDC(w, 1);
      if (!dc) return 0;
      GuiRect client{0, 0, w->rect.Width(), w->rect.Height()};
      GuiDrawBitmapFrame(w->bitmap, dc, &client, "TL2", "TR2", "BL2", "BR2", "TOP2", "LEF2", "BTM2", "RGT2", "FIL1", 0);
      // The selection may be -1 or lie past the end of the list, in which case just the frame is
      // drawn.
      if (v->selected >= 0 && v->selected < t->count) {
        GuiRect cell, r = client;
        if (GuiFindBitmapRect(w->bitmap, "LEF1", &cell)) r.left += cell.Width();
        // Mended: the entry ran under the right edge of the frame; it keeps inside it.
        if (GuiFindBitmapRect(w->bitmap, "RGT1", &cell)) r.right -= cell.Width();
        uint32_t align = (w->style & kGuiStyleTextLeft) ? gdi::kDtLeft : (w->style & kGuiStyleTextRight) ? gdi::kDtRight : gdi::kDtCenter;
        gdi::Font* old = gdi::SelectFont(dc, GuiGetFontHandle(w));
        int mode = gdi::SetBkMode(dc, gdi::kTransparent);
        gdi::SetTextColor(dc, 0x000000);
        GuiDrawTextLine(dc, w->font < 7 ? w->font : 0, t->items[v->selected]->text, -1, &r,
                        align | gdi::kDtVCenter | gdi::kDtSingleLine | gdi::kDtNoPrefix);
        gdi::SetBkMode(dc, mode);
        gdi::SelectFont(dc, old);
      }
      GuiReleaseWindowDC(dc);
      return 0;
    }
    case kGuiLeftDown: {
      // A press is ignored when the list is disabled, already open or empty, so a second popup
      // cannot replace the one held in v->popup.
      if ((w->state & kGuiStateDisabled) || !v || !t || v->open || t->count < 1) return 0;
      v->open = 1;
      v->arrowLook = 0;
      GuiInvalidateRect(w, nullptr);
      GuiSetCapture(w);
      // The capture is taken before the popup is created, and the popup is kept in the view beside
      // the open flag that blocks another press.
      v->popup = GuiOpenDropList(w, 0x2000 | kGuiStyleOutside);
      return 0;
    }
    default: {
      auto previous = reinterpret_cast<GuiHandler>(w->user[kTransPrevious]);
      return previous ? previous(w, message, a, b) : 0;
    }
  }
}
