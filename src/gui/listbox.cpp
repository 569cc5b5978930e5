// List box, drop-down list and the drop-down's pop-up list: the view record in user word 0,
// the item table in user word 1, the item messages both controls understand.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "app/mem.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"

namespace {

const uint32_t kListColours[5] = {0x000000, 0x000000, 0x808080, 0x000000, 0x000000};

int32_t CellWidth(GuiBitmap* b, const char* name) {
  GuiRect r;
  return b && GuiFindBitmapRect(b, name, &r) ? r.Width() : 0;
}
int32_t CellHeight(GuiBitmap* b, const char* name) {
  GuiRect r;
  return b && GuiFindBitmapRect(b, name, &r) ? r.Height() : 0;
}

// Copies at most 259 characters and terminates. Mended: a text of 260 characters or more was
// not copied on add and overran the item on change; both now keep its first 259.
void CopyItemText(char (&to)[260], const char* from) {
  size_t n = from ? strnlen(from, 259) : 0;
  if (n) std::memcpy(to, from, n);
  to[n] = 0;
}

int Compare(uint32_t style, const GuiListItem* a, const GuiListItem* b) {
  return (style & kGuiListSortExact) ? GuiListCompareExact(a, b) : GuiListCompareNoCase(a, b);
}

bool Sorted(const GuiWindow* w) { return (w->style & (kGuiListSortExact | kGuiListSortNoCase)) != 0; }

void Repaint(GuiWindow* w) { GuiInvalidateRect(w, nullptr); }

void Notify(GuiWindow* w, int32_t index) {
  if (w->parent && GuiRegistered(w->parent))
    GuiSendMessage(w->parent, kGuiSelectionChanged, GuiParam(intptr_t(index)), GuiParam(intptr_t(w->id)));
}

// Moves item `index` to its sorted place among the others (the rest of the table is in order,
// so one binary search gives what sorting the whole table gives).
void Resort(GuiWindow* w, GuiListItemStore* t, int32_t index) {
  GuiListItem* item = t->items[index];
  std::memmove(t->items + index, t->items + index + 1, size_t(t->count - index - 1) * sizeof(GuiListItem*));
  GuiListItem** end = t->items + t->count - 1;
  uint32_t style = w->style;
  GuiListItem** at = std::upper_bound(t->items, end, item, [style](const GuiListItem* x, const GuiListItem* y) {
    return Compare(style, x, y) < 0;
  });
  std::memmove(at + 1, at, size_t(end - at) * sizeof(GuiListItem*));
  *at = item;
}

// A sorted control's reordering: the selection is forgotten (without notification).
void AfterTextChange(GuiWindow* w, GuiListView* v, GuiListItemStore* t, int32_t index) {
  if (!Sorted(w) || t->count < 2) return;
  t->selected = -1;
  v->selected = -1;
  Resort(w, t, index);
  Repaint(w);
}

void FreeItems(GuiListItemStore* t) {
  for (int32_t i = 0; i < t->count; ++i) PoolFree(t->items[i]);
  t->count = 0;
}

bool MakeRecords(GuiWindow* w) {
  auto* v = static_cast<GuiListView*>(PoolAlloc(PoolGUIGeneral, sizeof(GuiListView), 1));
  auto* t = static_cast<GuiListItemStore*>(PoolAlloc(PoolGUIGeneral, sizeof(GuiListItemStore), 1));
  if (!v || !t) {
    if (v) PoolFree(v);
    if (t) PoolFree(t);
    return false;
  }
  std::memset(v, 0, sizeof *v);
  std::memset(t, 0, sizeof *t);
  v->selected = -1;
  v->arrowLook = 1;
  t->selected = -1;
  w->user[0] = reinterpret_cast<uintptr_t>(v);
  w->user[1] = reinterpret_cast<uintptr_t>(t);
  return true;
}

void DestroyRecords(GuiWindow* w) {
  if (auto* v = GuiListViewOf(w)) {
    // Mended: a drop-down destroyed while open left its pop-up holding the item table, which
    // the pop-up then read after it was freed; the pop-up goes first, reporting nothing.
    if (v->popup && GuiRegistered(v->popup)) {
      GuiWindow* popup = v->popup;
      v->popup = nullptr;
      popup->user[1] = 0;
      GuiDestroyWindow(popup);
    }
    PoolFree(v);
  }
  w->user[0] = 0;
  if (auto* t = GuiListStoreOf(w)) {
    FreeItems(t);
    PoolFree(t);
  }
  w->user[1] = 0;
  GuiSetBitmap(w, nullptr);
}

void ArrowLeft(GuiWindow* w, GuiListView* v) { v->arrowLeft = w->rect.Width() - CellWidth(w->bitmap, "ARW1"); }

// The item messages both controls share; `isBox` tells which control is asking.
bool ItemMessage(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b, bool isBox, int32_t* result) {
  GuiListView* v = GuiListViewOf(w);
  GuiListItemStore* t = GuiListStoreOf(w);
  auto relayout = [&] {
    if (isBox) GuiListLayout(w);
    else ArrowLeft(w, v);
    Repaint(w);
  };
  *result = 0;
  switch (message) {
    case kGuiListAdd: {
      if (!v || !t) return true;
      const auto* from = reinterpret_cast<const GuiListItem*>(a);
      if (!from || t->count >= kGuiListMaxItems) return true;
      auto* item = static_cast<GuiListItem*>(PoolAlloc(PoolGUIGeneral, sizeof(GuiListItem), 0));
      if (!item) return true;
      CopyItemText(item->text, from->text);
      item->data1 = from->data1;
      item->data2 = from->data2;
      t->items[t->count++] = item;
      AfterTextChange(w, v, t, t->count - 1);
      relayout();
      *result = 1;
      return true;
    }
    case kGuiListDelete: {
      if (!v || !t) return true;
      intptr_t index = intptr_t(a);
      if (index < 0 || index >= t->count) return true;
      PoolFree(t->items[index]);
      std::memmove(t->items + index, t->items + index + 1, size_t(t->count - index - 1) * sizeof(GuiListItem*));
      t->items[--t->count] = nullptr;
      if (index == v->selected) {
        GuiSendMessage(w, kGuiListSelect, GuiParam(intptr_t(-1)), 0);
      } else if (index < v->selected) {
        --v->selected;
        t->selected = v->selected;
      }
      if (GuiListViewOf(w) == v) relayout();
      *result = 1;
      return true;
    }
    case kGuiListSelect: {
      if (!v || !t) return true;
      if (!isBox && v->open) return true;
      intptr_t index = intptr_t(a);
      if (index < -1 || index >= t->count) return true;
      v->selected = t->selected = int32_t(index);
      Repaint(w);
      Notify(w, int32_t(index));
      return true;
    }
    case kGuiListGetSelection:
      *result = v ? v->selected : -1;
      return true;
    case kGuiListCount:
      *result = t ? t->count : 0;
      return true;
    case kGuiListGetItem: {
      auto* out = reinterpret_cast<GuiListItem*>(b);
      intptr_t index = intptr_t(a);
      if (!t || !out || index < 0 || index >= t->count) return true;
      *out = *t->items[index];
      return true;
    }
    case kGuiListSetText: {
      if (!isBox) return false;
      intptr_t index = intptr_t(b);
      if (!v || !t || index < 0 || index >= t->count) return true;
      CopyItemText(t->items[index]->text, reinterpret_cast<const char*>(a));
      AfterTextChange(w, v, t, int32_t(index));
      relayout();
      *result = 1;
      return true;
    }
    default:
      return false;
  }
}

bool SetUp(GuiWindow* w, const char* bitmapName) {
  GuiSetBitmapByName(w, bitmapName, 0);
  if (!w->bitmap) return false;
  GuiSetFont(w, 2);
  GuiSetColors(w, kListColours);
  return MakeRecords(w);
}

void DrawTextIn(GuiWindow* w, gdi::DC* dc, const char* text, GuiRect r, uint32_t colour, uint32_t format) {
  gdi::Font* old = gdi::SelectFont(dc, GuiGetFontHandle(w));
  int mode = gdi::SetBkMode(dc, gdi::kTransparent);
  gdi::SetTextColor(dc, colour);
  GuiDrawTextLine(dc, w->font < 7 ? w->font : 0, text, -1, &r, format);
  gdi::SetBkMode(dc, mode);
  gdi::SelectFont(dc, old);
}

int32_t FontHeightOn(GuiWindow* w, gdi::DC* dc) {
  gdi::TextMetrics tm;
  gdi::Font* old = gdi::SelectFont(dc, GuiGetFontHandle(w));
  bool ok = gdi::GetTextMetrics(dc, &tm);
  gdi::SelectFont(dc, old);
  return ok && tm.height > 0 ? tm.height : 0;
}

// ---- List box ---------------------------------------------------------------------------------

void PaintListBox(GuiWindow* w, GuiListView* v, GuiListItemStore* t) {
  gdi::DC* dc = GuiGetWindowDC(w, 1);
  if (!dc) return;
  GuiRect client{0, 0, w->rect.Width(), w->rect.Height()};
  bool enabled = !(w->state & kGuiStateDisabled);
  if (enabled)
    GuiDrawBitmapFrame(w->bitmap, dc, &client, "TL1", "TR1", "BL1", "BR1", "TOP1", "LEF1", "BTM1", "RGT1", "LOW", 0);
  else
    GuiDrawBitmapFrame(w->bitmap, dc, &client, "TL3", "TR3", "BL3", "BR3", "TOP3", "LEF3", "BTM3", "RGT3", "LOW3", 0);
  const GuiRect& area = v->itemArea;
  int32_t h = std::max(1, v->itemHeight);
  int32_t rows = std::min((area.Height() + h - 1) / h, t->count - v->first);
  for (int32_t i = 0; i < rows; ++i) {
    int32_t index = v->first + i;
    GuiRect row{area.left, area.top + i * h, area.right, std::min(area.top + (i + 1) * h, area.bottom)};
    uint32_t colour = w->colours[kGuiColourText];
    if (!enabled) {
      colour = w->colours[kGuiColourDisabled];
    } else if (index == v->selected) {
      colour = w->colours[kGuiColourHover];
      GuiRect cell;
      if (GuiFindBitmapRect(w->bitmap, "HIGH", &cell)) GuiDrawBitmap(w->bitmap, dc, &row, &cell, kGuiDrawTile);
    }
    DrawTextIn(w, dc, t->items[index]->text, row, colour, gdi::kDtLeft | gdi::kDtTop | gdi::kDtSingleLine);
  }
  GuiReleaseWindowDC(dc);
}

void Scrolled(GuiWindow* w, GuiListView* v, int32_t first) {
  v->first = first;
  Repaint(w);
  if (v->scrollBar) GuiSendMessage(v->scrollBar, kGuiScrollSetPos, GuiParam(uint32_t(first)), 0);
}

int32_t VisibleRows(const GuiListView* v) { return v->itemHeight > 0 ? v->itemArea.Height() / v->itemHeight : 0; }

// ---- Drop-down ---------------------------------------------------------------------------------

void PaintDropDown(GuiWindow* w, GuiListView* v, GuiListItemStore* t) {
  gdi::DC* dc = GuiGetWindowDC(w, 1);
  if (!dc) return;
  GuiRect client{0, 0, w->rect.Width(), w->rect.Height()};
  bool enabled = !(w->state & kGuiStateDisabled);
  GuiDrawPanelFrame(w->bitmap, dc, &client, enabled ? 1 : 3, 0);
  const char* arrow = v->arrowLook == 1 ? "ARW1" : "ARW2";
  GuiRect cell;
  if (GuiFindBitmapRect(w->bitmap, arrow, &cell)) {
    GuiRect box{v->arrowLeft - 2, client.top, client.right - 2, client.bottom};
    int32_t x = box.left + (box.Width() - cell.Width()) / 2, y = box.top + (box.Height() - cell.Height()) / 2;
    GuiDrawCellAt(w->bitmap, dc, arrow, x, y, 0);
  }
  if (v->selected >= 0 && v->selected < t->count) {
    GuiRect r{CellWidth(w->bitmap, "LEF1"), client.top, v->arrowLeft, client.bottom};
    uint32_t align = (w->style & kGuiStyleTextLeft) ? gdi::kDtLeft : (w->style & kGuiStyleTextRight) ? gdi::kDtRight : gdi::kDtCenter;
    DrawTextIn(w, dc, t->items[v->selected]->text, r,
               enabled ? w->colours[kGuiColourText] : w->colours[kGuiColourDisabled],
               align | gdi::kDtVCenter | gdi::kDtSingleLine | gdi::kDtNoPrefix);
  }
  GuiReleaseWindowDC(dc);
}

void OpenDropDown(GuiWindow* w, GuiListView* v) {
  v->open = 1;
  v->arrowLook = 0;
  Repaint(w);
  GuiSetCapture(w);
  v->popup = GuiOpenDropList(w, kGuiStyleOutside);
  GuiPlayEffect(3);
}

bool InArrow(GuiWindow* w, GuiListView* v, int32_t x, int32_t y) {
  return x >= v->arrowLeft && x < w->rect.Width() && y >= 0 && y < w->rect.Height();
}

// ---- Pop-up list --------------------------------------------------------------------------------

GuiDropListMetrics* LayoutOf(GuiWindow* w) { return reinterpret_cast<GuiDropListMetrics*>(w->user[0]); }
GuiListItemStore* TableOf(GuiWindow* w) { return reinterpret_cast<GuiListItemStore*>(w->user[1]); }

// User word 2 of a pop-up list: the control that opened it.
constexpr int kDropListOwner = 2;

}  // namespace

// Mended: the pop-up list was a child of its control, so every window after the control in the
// tree (a button beside a drop-down, with its caption) was drawn over the open list. It is now
// the last child of the session's root, above every other window, and keeps its control as its
// owner: the control places it, gives it the items and hears the choice.
GuiWindow* GuiOpenDropList(GuiWindow* owner, uint32_t style) {
  GuiListView* v = GuiListViewOf(owner);
  GuiListItemStore* t = GuiListStoreOf(owner);
  if (!v || !t) return nullptr;
  GuiWindow* root = GuiGetRootWindow();
  GuiRect r{0, 0, 1, 1};
  GuiWindow* popup = GuiCreateWindow(root ? root : owner, &r, GuiDropListProc, -1, style, nullptr, 1);
  if (!popup) return nullptr;
  popup->user[kDropListOwner] = reinterpret_cast<uintptr_t>(owner);
  GuiSendMessage(popup, kGuiListSetBitmap, reinterpret_cast<GuiParam>(v->popupBitmap), 0);
  if (GuiRegistered(popup)) GuiSendMessage(popup, kGuiListAttachTable, reinterpret_cast<GuiParam>(t), 0);
  return GuiRegistered(popup) ? popup : nullptr;
}

GuiWindow* GuiDropListOwner(GuiWindow* popup) {
  if (!popup) return nullptr;
  auto* owner = reinterpret_cast<GuiWindow*>(popup->user[kDropListOwner]);
  return owner && GuiRegistered(owner) ? owner : nullptr;
}

GuiListView* GuiListViewOf(GuiWindow* w) { return w ? reinterpret_cast<GuiListView*>(w->user[0]) : nullptr; }
GuiListItemStore* GuiListStoreOf(GuiWindow* w) { return w ? reinterpret_cast<GuiListItemStore*>(w->user[1]) : nullptr; }

int GuiListCompareExact(const GuiListItem* a, const GuiListItem* b) {
  return std::strcmp(a->text, b->text);
}

int GuiListCompareNoCase(const GuiListItem* a, const GuiListItem* b) {
  const auto* x = reinterpret_cast<const unsigned char*>(a->text);
  const auto* y = reinterpret_cast<const unsigned char*>(b->text);
  for (;; ++x, ++y) {
    int cx = std::tolower(*x), cy = std::tolower(*y);
    if (cx != cy || !cx) return cx - cy;
  }
}

GuiWindow* GuiCreateListBox(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style) {
  return GuiCreateWindow(parent, rect, GuiListBoxProc, id, style, nullptr, 1);
}

GuiWindow* GuiCreateDropDown(GuiWindow* parent, const GuiRect* rect, int32_t id, uint32_t style) {
  return GuiCreateWindow(parent, rect, GuiDropDownProc, id, style, nullptr, 1);
}

void GuiListLayout(GuiWindow* w) {
  GuiListView* v = GuiListViewOf(w);
  GuiListItemStore* t = GuiListStoreOf(w);
  if (!v || !t) return;
  GuiBitmap* b = w->bitmap;
  v->itemArea = {CellWidth(b, "LEF1"), CellHeight(b, "TOP1"), w->rect.Width() - CellWidth(b, "RGT1"),
                 w->rect.Height() - CellHeight(b, "BTM1")};
  int32_t height = 0;
  if (gdi::DC* dc = GuiGetSurfaceDC(w)) {
    height = FontHeightOn(w, dc);
    GuiReleaseSurfaceDC(dc);
  }
  v->itemHeight = height > 0 ? height : 16;
  int32_t visible = VisibleRows(v);
  if (t->count > visible) {
    if (!v->scrollBar) v->scrollBar = GuiCreateScrollBar(w, nullptr, -1, kGuiScrollVertical | kGuiScrollRight);
    if (v->scrollBar) {
      GuiSendMessage(v->scrollBar, kGuiScrollSetRange, 0, GuiParam(uint32_t(t->count - visible)));
      // Mended: the list went back to its first row while the bar kept its old position.
      GuiSendMessage(v->scrollBar, kGuiScrollSetPos, 0, 0);
    }
    v->first = 0;
    v->lastFirst = t->count - visible;
  } else {
    if (v->scrollBar) {
      GuiWindow* bar = v->scrollBar;
      v->scrollBar = nullptr;
      GuiDestroyWindow(bar);
    }
    v->first = 0;
    v->lastFirst = 0;
  }
}

int32_t GuiListBoxProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  int32_t result = 0;
  if (ItemMessage(w, message, a, b, true, &result)) return result;
  GuiListView* v = GuiListViewOf(w);
  GuiListItemStore* t = GuiListStoreOf(w);
  switch (message) {
    case kGuiCreated:
      if (SetUp(w, "listbox.BMP")) GuiListLayout(w);
      return 0;
    case kGuiDestroyed:
      DestroyRecords(w);
      return 0;
    case kGuiPaint:
      if (w->bitmap && v && t) PaintListBox(w, v, t);
      return 0;
    case kGuiFocusLost:
    case kGuiFocusGained:
      Repaint(w);
      return 0;
    case kGuiLeftDown: {
      if (!v || !t) return 0;
      int32_t x = int32_t(a), y = int32_t(b);
      const GuiRect& area = v->itemArea;
      if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return 0;
      int32_t index = (y - area.top) / std::max(1, v->itemHeight) + v->first;
      if (index >= t->count) return 0;
      v->selected = t->selected = index;
      GuiPlayEffect(3);
      Repaint(w);
      Notify(w, index);
      return 0;
    }
    default:
      break;
  }
  if (!v || !t) return 0;
  int32_t visible = VisibleRows(v);
  switch (message) {
    case kGuiScrollLineUp:
      if (v->first >= 1) Scrolled(w, v, v->first - 1);
      return 0;
    case kGuiScrollLineDown:
      if (v->first < v->lastFirst) Scrolled(w, v, v->first + 1);
      return 0;
    case kGuiScrollPageUp:
      if (v->first >= 1) Scrolled(w, v, std::max(0, v->first - visible));
      return 0;
    case kGuiScrollPageDown:
      if (v->first < v->lastFirst) Scrolled(w, v, std::min(v->lastFirst, v->first + visible));
      return 0;
    case kGuiScrollThumb:
      // Mended: a position from outside the range was taken as it came and painted rows
      // past the table's end; it is held to 0..last first.
      Scrolled(w, v, std::clamp(int32_t(a), 0, v->lastFirst));
      return 0;
    default:
      return 0;
  }
}

int32_t GuiDropDownProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  int32_t result = 0;
  if (ItemMessage(w, message, a, b, false, &result)) return result;
  GuiListView* v = GuiListViewOf(w);
  GuiListItemStore* t = GuiListStoreOf(w);
  switch (message) {
    case kGuiCreated:
      if (SetUp(w, "listbutton.BMP")) {
        v = GuiListViewOf(w);
        std::snprintf(v->popupBitmap, sizeof v->popupBitmap, "%s", "listbutton.BMP");
        v->arrowLook = 1;
        ArrowLeft(w, v);
      }
      return 0;
    case kGuiDestroyed:
      DestroyRecords(w);
      return 0;
    case kGuiPaint:
      if (w->bitmap && v && t) PaintDropDown(w, v, t);
      return 0;
    case kGuiFocusLost:
    case kGuiFocusGained:
      Repaint(w);
      return 0;
    default:
      break;
  }
  if (!v || !t) return 0;
  switch (message) {
    case kGuiLeftDown:
      GuiBringToFront(w);
      if (!v->open && t->count > 0 && InArrow(w, v, int32_t(a), int32_t(b))) OpenDropDown(w, v);
      return 0;
    case kGuiMouseMove: {
      if (!v->open) return 0;
      int32_t x = int32_t(a), y = int32_t(b);
      int32_t look = InArrow(w, v, x, y) ? 0 : 1;
      if (look != v->arrowLook) {
        v->arrowLook = look;
        Repaint(w);
      }
      if (v->popup && GuiRegistered(v->popup)) {
        GuiPoint p{x, y};
        GuiClientToScreenPoint(w, &p);
        GuiScreenToClientPoint(v->popup, &p);
        GuiSendMessage(v->popup, kGuiMouseMove, GuiParam(uint32_t(p.x)), GuiParam(uint32_t(p.y)));
      }
      return 0;
    }
    case kGuiLeftUp: {
      if (!v->open) return 0;
      v->open = 0;
      v->arrowLook = 1;
      Repaint(w);
      GuiReleaseCapture(w);
      GuiWindow* popup = v->popup;
      v->popup = nullptr;
      if (popup && GuiRegistered(popup)) GuiDestroyWindow(popup);
      return 0;
    }
    case kGuiSelectionChanged:
      v->selected = int32_t(intptr_t(a));
      Repaint(w);
      Notify(w, v->selected);
      return 0;
    case kGuiListSetBitmap: {
      const char* name = reinterpret_cast<const char*>(a);
      if (!name) return 0;
      GuiSetBitmapByName(w, name, 0);
      std::snprintf(v->popupBitmap, sizeof v->popupBitmap, "%s", name);
      ArrowLeft(w, v);
      Repaint(w);
      return 0;
    }
    default:
      return 0;
  }
}

void GuiDropListLayout(GuiWindow* w) {
  GuiDropListMetrics* l = LayoutOf(w);
  GuiListItemStore* t = TableOf(w);
  GuiWindow* owner = GuiDropListOwner(w);
  if (!l || !t || !owner) return;
  gdi::DC* dc = GuiGetSurfaceDC(w);
  if (!dc) return;
  l->rowHeight = FontHeightOn(w, dc);
  if (l->rowHeight <= 0) l->rowHeight = 16;
  gdi::Font* old = gdi::SelectFont(dc, GuiGetFontHandle(w));
  l->widest = 0;
  for (int32_t i = 0; i < t->count; ++i) {
    gdi::Size size;
    if (gdi::GetTextExtent(dc, t->items[i]->text, int(std::strlen(t->items[i]->text)), &size))
      l->widest = std::max(l->widest, int32_t(size.cx));
  }
  gdi::SelectFont(dc, old);
  GuiReleaseSurfaceDC(dc);
  l->leftMargin = CellWidth(w->bitmap, "LEF2");
  l->topMargin = CellHeight(w->bitmap, "TOP2");
  GuiRect o = owner->rect;
  l->widest = std::max(l->widest, o.Width() - 2 * l->leftMargin);
  GuiRect r;
  GuiWindow* root = GuiGetRootWindow();
  // Mended: the list was as tall as all its items (69,644 pixels for 4096), so the items past
  // the screen could never be chosen. It shows at most the rows that fit on the screen (below
  // the control, or on the whole screen with the keep-on-screen flag) and scrolls through the
  // rest while the pointer is held beyond its top or bottom edge.
  // A list that scrolls leaves a row's height of the screen free beyond its far edge, where
  // the pointer goes to scroll.
  int32_t room = t->count, band = 0;
  if (root && l->rowHeight > 0) {
    int32_t below = t->keepOnScreen ? root->rect.Height() : root->rect.bottom - o.bottom;
    if (t->count * l->rowHeight + 2 * l->topMargin > below) {
      band = l->rowHeight;
      room = std::max(1, (below - band - 2 * l->topMargin) / l->rowHeight);
    }
  }
  l->rows = std::min(t->count, room);
  l->first = std::clamp(l->first, 0, std::max(0, t->count - l->rows));
  int32_t width = l->widest + 2 * l->leftMargin, height = l->rows * l->rowHeight + 2 * l->topMargin;
  if (t->popupAtRight) {
    r.left = o.right - width;
    r.right = o.right;
  } else {
    r.left = o.left;
    r.right = o.left + width;
  }
  r.top = o.bottom;
  r.bottom = o.bottom + height;
  if (t->keepOnScreen && root && r.bottom > root->rect.bottom - band) {
    r.bottom = root->rect.bottom - band;
    r.top = std::max(root->rect.top, r.bottom - height);
  }
  GuiMoveWindow(w, &r);
}

namespace {

bool RowShown(const GuiDropListMetrics* l, int32_t index) {
  return index >= l->first && index < l->first + l->rows;
}

// The row of an item shown, in the pop-up's window coordinates.
GuiRect RowRect(GuiWindow* w, const GuiDropListMetrics* l, int32_t index) {
  int32_t top = l->topMargin + (index - l->first) * l->rowHeight;
  return {l->leftMargin, top, w->rect.Width() - l->leftMargin, top + l->rowHeight};
}

// How far the list scrolls for a pointer at y: none inside its rows; beyond the top or bottom
// edge one row, one more for each row's height further out, and more the longer the pointer
// stays there (so the end of 4096 items is a couple of seconds away), at most four pages, never
// past either end.
int32_t ScrollStep(const GuiDropListMetrics* l, const GuiListItemStore* t, int32_t y) {
  if (l->rowHeight <= 0) return 0;
  int32_t top = l->topMargin, bottom = l->topMargin + l->rows * l->rowHeight;
  int32_t beyond = y < top ? top - y : y >= bottom ? y - bottom + 1 : 0;
  if (beyond == 0) return 0;
  int32_t held = std::min(l->held, 1000);
  int32_t step = std::min(4 * std::max(1, l->rows), 1 + (beyond - 1) / l->rowHeight + held + held * held / 8);
  if (y < top) return -std::min(l->first, step);
  return std::min(t->count - l->rows - l->first, step);
}

// The pointer moved to (x, y): the list scrolls when it lies beyond an edge, and the item under
// it becomes the table's selection. Mended: every move repainted every item (all 4096 of a
// long list, more than the frame's time); only the rows whose highlight changed are repainted,
// and the whole list only when it scrolled.
void DropListPointer(GuiWindow* w, GuiDropListMetrics* l, GuiListItemStore* t, int32_t x, int32_t y) {
  int32_t step = ScrollStep(l, t, y);
  if (step != 0) {
    l->first += step;
    Repaint(w);
  }
  int32_t index = -1;
  if (x >= l->leftMargin && x < w->rect.Width() - l->leftMargin && l->rowHeight > 0 && y >= l->topMargin) {
    int32_t row = (y - l->topMargin) / l->rowHeight;
    if (row < l->rows && l->first + row < t->count) index = l->first + row;
  }
  if (index == t->selected) return;
  int32_t old = t->selected;
  t->selected = index;
  if (step == 0) {
    for (int32_t i : {old, index})
      if (RowShown(l, i)) {
        GuiRect row = RowRect(w, l, i);
        GuiInvalidateRect(w, &row);
      }
  }
  GuiPlayEffect(10);
}

}  // namespace

int32_t GuiDropListProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  GuiDropListMetrics* l = LayoutOf(w);
  GuiListItemStore* t = TableOf(w);
  switch (message) {
    case kGuiCreated: {
      GuiSetFont(w, 2);
      GuiSetColors(w, kListColours);
      auto* layout = static_cast<GuiDropListMetrics*>(PoolAlloc(PoolGUIGeneral, sizeof(GuiDropListMetrics), 1));
      if (layout) std::memset(layout, 0, sizeof *layout);
      w->user[0] = reinterpret_cast<uintptr_t>(layout);
      return 0;
    }
    case kGuiListAttachTable:
      w->user[1] = a;
      GuiDropListLayout(w);
      Repaint(w);
      return 0;
    case kGuiListSetBitmap:
      GuiSetBitmapByName(w, reinterpret_cast<const char*>(a), 0);
      Repaint(w);
      return 0;
    case kGuiPaint: {
      if (!l || !t || !w->bitmap) return 0;
      gdi::DC* dc = GuiGetWindowDC(w, 1);
      if (!dc) return 0;
      GuiRect client{0, 0, w->rect.Width(), w->rect.Height()};
      GuiDrawBitmapFrame(w->bitmap, dc, &client, "TL2", "TR2", "BL2", "BR2", "TOP2", "LEF2", "BTM2", "RGT2", "HIGH", 0);
      GuiRect cell;
      if (RowShown(l, t->selected) && GuiFindBitmapRect(w->bitmap, "LOW", &cell)) {
        GuiRect row = RowRect(w, l, t->selected);
        GuiDrawBitmap(w->bitmap, dc, &row, &cell, kGuiDrawTile);
      }
      // Only the rows shown, and of those only the ones inside the part being repainted.
      gdi::Rect box{};
      if (gdi::GetClipBox(dc, &box) == gdi::kRegionError) box = client;
      for (int32_t i = l->first; i < l->first + l->rows && i < t->count; ++i) {
        GuiRect row = RowRect(w, l, i);
        row.right = l->widest + 2 * l->leftMargin;
        if (row.bottom <= box.top || row.top >= box.bottom) continue;
        uint32_t colour = i == t->selected ? w->colours[kGuiColourHover] : w->colours[kGuiColourText];
        DrawTextIn(w, dc, t->items[i]->text, row, colour, gdi::kDtLeft | gdi::kDtVCenter | gdi::kDtSingleLine);
      }
      GuiReleaseWindowDC(dc);
      return 0;
    }
    case kGuiMouseMove:
      if (!l || !t) return 0;
      l->pointerY = int32_t(b);
      l->pointerKnown = 1;
      DropListPointer(w, l, t, int32_t(a), int32_t(b));
      if (!GuiRegistered(w)) return 0;
      // While the pointer stays beyond an edge the list goes on scrolling, faster as it stays.
      if (ScrollStep(l, t, l->pointerY) == 0) {
        l->held = 0;
        GuiSetTimer(w, 0);
      } else if (w->timerInterval == 0) {
        GuiSetTimer(w, 40);
      }
      return 0;
    case kGuiTimer:
      if (!l || !t || !l->pointerKnown) return 0;
      if (int32_t step = ScrollStep(l, t, l->pointerY)) {
        l->first += step;
        ++l->held;
        Repaint(w);
      } else {
        l->held = 0;
        GuiSetTimer(w, 0);
      }
      return 0;
    case kGuiDestroyed: {
      GuiSetBitmap(w, nullptr);
      if (l) PoolFree(l);
      w->user[0] = 0;
      // The choice counts when the control closed the list (it let go of it first); a list
      // destroyed with the windows around it (the screen closing) chooses nothing.
      GuiWindow* owner = GuiDropListOwner(w);
      GuiListView* ov = GuiListViewOf(owner);
      if (ov && ov->popup == w) {
        ov->popup = nullptr;
        return 0;
      }
      if (t && t->selected != -1 && owner)
        GuiSendMessage(owner, kGuiSelectionChanged, GuiParam(intptr_t(t->selected)), GuiParam(intptr_t(w->id)));
      return 0;
    }
    default:
      return 0;
  }
}
