// Menus: the menu window (bar or drop-down), its item kinds, the column layout, the keyboard
// and the menu command that climbs to the owner of the bar.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "app/mem.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guimenus.h"
#include "views/input.h"

// Builds menu windows from arrays of descriptors, lays them out as a bar or as columns, opens and
// closes them by mouse or key, and reports the chosen item. Opening hangs on the pressed state
// bit: pressing a cascade item places its sub-menu and presses that too, and the sub-menu's state
// change arms its items and shows it. A choice travels the other way, from the menu that got the
// command through its cascade item to the menu above, until it reaches the parent of the outermost
// menu. The item list sets the order for layout and keys. Messages can destroy windows, so
// registration and the list are tested again after many calls.
const uint32_t GuiMenuItemColours[5] = {0xA9A9A9, 0xFFFFFF, 0x565656, 0x1E3A36, 0x226257};

namespace {

// Either bit takes an item out of arming, key stepping and letter matching.
constexpr uint32_t kUnavailable = kGuiStateDisabled | kGuiStateHidden;
constexpr int32_t kGuiScreenWidth = 800, kGuiScreenHeight = 600;

// Deletes the list only, not the items in it. Clearing the pointer matters because GuiMenuProc
// treats a menu without a list as a plain window, so a message arriving during GuiDestructWindow
// can't touch freed memory. freeStorage is separate because GuiConstructMenu also accepts a block
// supplied by its caller.
void DestroyMenu(GuiWindow* w, int freeStorage) {
  GuiMenu* m = static_cast<GuiMenu*>(w);
  delete m->items;
  m->items = nullptr;
  GuiDestructWindow(w);
  if (freeStorage) GuiFreeWindowStorage(w);
}

void DestroyControl(GuiWindow* w, int freeStorage) {
  GuiDestructWindow(w);
  if (freeStorage) GuiFreeWindowStorage(w);
}

GuiMenu* AsMenu(GuiWindow* w) { return static_cast<GuiMenu*>(w); }
// The address of the ops table serves as the kind tag, and the casts to GuiCascadeItem rely on
// this test. Null is accepted, so a menu's parent can be passed unchecked.
bool IsCascade(const GuiWindow* w) { return w && w->ops == &GuiCascadeItemOps; }
bool IsCheck(const GuiWindow* w) { return w && w->ops == &GuiPushButtonOps && (w->style & kGuiMenuCheckFlag); }
bool IsBar(const GuiWindow* w) { return (w->style & kGuiMenuBarStyle) != 0; }
bool Available(const GuiWindow* w) { return !(w->state & kUnavailable); }
// The comparisons are strict, so touching edges don't count: a rect ending at x = 100 doesn't
// overlap one starting at 100.
bool Overlap(const GuiRect& a, const GuiRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Drops items that were destroyed or taken away without the menu (the list holds no dangling
// entries when an owner destroys an item directly).
void Prune(GuiMenu* m) {
  if (!m->items) return;
  // Registration must be tested before the parent is read, since a destroyed item's memory may no
  // longer be valid.
  auto gone = [m](GuiWindow* item) { return !GuiRegistered(item) || item->parent != m; };
  m->items->erase(std::remove_if(m->items->begin(), m->items->end(), gone), m->items->end());
}

// Only flips the pressed bit. The work follows when GuiMenuProc gets kGuiStateChanged for that bit
// and calls OpenOrClose.
void SetOpen(GuiWindow* w, bool open) {
  if (GuiRegistered(w)) GuiSetState(w, kGuiStatePressed, open ? 1 : 0);
}

// Makes one item from its descriptor, normalising the descriptor in place.
void BuildItem(GuiMenu* menu, GuiMenuItemDesc* d, GuiHandler handler) {
  bool bar = IsBar(menu);
  // The descriptor keeps what is written to it, so these bits are cleared before a branch sets
  // them again. An entry first used in a bar would otherwise still carry kGuiMenuBarStyle when
  // reused in a drop-down. The array must therefore be writable.
  d->flags &= ~(0x2u | kGuiStyleTextLeft | kGuiStyleTextRight | kGuiMenuBarStyle);
  GuiRect r{0, 0, 30, 10};
  GuiWindow* item = nullptr;
  // The order of the tests decides the kind: an entry with sub-items but no text becomes a
  // separator, and one with both sub-items and the check flag becomes a cascade item.
  if (!d->text || !*d->text) {
    if (!d->itemImage) d->itemImage = "menuSeparator.bmp";
    void* block = GuiAllocWindowStorage(sizeof(GuiBitmapControl));
    // When storage runs out the entry is left out of the list and the menu goes on with the next
    // one, so the list can be shorter than the descriptor array.
    if (!block) return;
    auto* c = new (block) GuiBitmapControl;
    c->storagePool = PoolGUIGeneral;
    GuiConstructBitmapControl(c, menu, &r, d->id, 0x22, d->text, d->itemImage, menu->font, nullptr);
    c->ops = &GuiMenuSeparatorOps;
    item = c;
  } else if (d->subItems) {
    d->flags |= bar ? kGuiMenuBarStyle : kGuiStyleTextLeft;
    if (!bar && !d->itemImage) d->itemImage = "menuCascade.bmp";
    void* block = GuiAllocWindowStorage(sizeof(GuiCascadeItem));
    if (!block) return;
    auto* c = new (block) GuiCascadeItem;
    c->storagePool = PoolGUIGeneral;
    // Constructing a cascade item also creates its sub-menu, which comes back to BuildItem for
    // d->subItems, so the whole descriptor tree is built depth first with the same handler.
    item = GuiConstructCascadeItem(c, menu, &r, d, menu->font, handler);
  } else if (d->flags & kGuiMenuCheckFlag) {
    d->flags |= 0x2200;
    if (!d->itemImage) d->itemImage = "menuCheck.bmp";
    void* block = GuiAllocWindowStorage(sizeof(GuiPushButton));
    if (!block) return;
    auto* c = new (block) GuiPushButton;
    c->storagePool = PoolGUIGeneral;
    GuiConstructBitmapControl(c, menu, &r, d->id, d->flags, d->text, d->itemImage, menu->font, nullptr);
    c->ops = &GuiPushButtonOps;
    c->checked = 1;
    item = c;
  } else {
    item = GuiCreateWindow(menu, &r, nullptr, d->id, 0x1200, nullptr, menu->font);
    if (!item) return;
    GuiSetText(item, d->text);
  }
  if (!item) return;
  menu->items->push_back(item);
  GuiSetColors(item, GuiMenuItemColours);
  // Disabling the separator makes Available reject it, so the keys step over it and OpenOrClose
  // doesn't arm it.
  if (item->ops == &GuiMenuSeparatorOps) GuiSetState(item, kGuiStateDisabled, 1);
}

// Moves a menu left and up as far as it runs past the screen's right and bottom edges, but not
// past left and top.
void KeepOnScreen(GuiWindow* m, int32_t x, int32_t y) {
  // x and y are the wanted screen position of the top left corner. The lower bound is applied
  // last, so the left and top edges win for an oversized menu: width 200 at x = 700 gives 600,
  // while width 900 gives min(x, -100) and then 0.
  x = std::max(0, std::min(x, kGuiScreenWidth - m->rect.Width()));
  y = std::max(0, std::min(y, kGuiScreenHeight - m->rect.Height()));
  GuiMoveWindowBy(m, x, y, 0);
}

// Mended: a sub-menu was kept on screen only by its own first layout; every later placement by
// its cascade item (and every move of the menus above it) could leave it past the screen's right
// or bottom edge. It is placed here each time it is laid out or opened: under a bar item, or to
// the right of a drop-down's item, to the menu's left where the right has no room, below or above
// the item where neither side has, then shifted left and up onto the screen. A sub-menu shifted over the item that opens it would take
// the release of the opening click as a choice: it goes beside the item where there is room, and
// OpenOrClose never arms the items that lie over the opening item.
void PlaceSubMenu(GuiCascadeItem* c) {
  GuiMenu* sub = c->subMenu;
  if (!sub || !GuiRegistered(sub)) return;
  const GuiRect& item = c->rect;
  int32_t w = sub->rect.Width(), h = sub->rect.Height();
  int32_t x, y;
  if (c->style & kGuiMenuBarStyle) {
    x = item.left - 3;
    y = item.bottom - 1;
    // An item from 570 to 590 with a sub-menu 100 high gives y = 589, which would end at 689.
    // Above the item y is 571 - 100 = 471, so the sub-menu ends at 571 and still overlaps the item
    // by one row.
    if (y + h > kGuiScreenHeight && item.top + 1 - h >= 0) y = item.top + 1 - h;  // above a low bar
  } else {
    x = item.right - 1;
    y = item.top - 3;
    if (x + w > kGuiScreenWidth) {
      // Measured from the whole menu's left edge, so the sub-menu clears the menu and not just the
      // item. With the menu at 600, the item's right edge at 790 and w = 150, x = 789 would end at
      // 939, so x becomes 601 - 150 = 451.
      int32_t left = (c->parent ? std::min(c->parent->rect.left, item.left) : item.left) + 1 - w;
      if (left >= 0) x = left;
      else if (item.bottom + h <= kGuiScreenHeight) y = item.bottom;  // no room either side: below
      else if (item.top - h >= 0) y = item.top - h;                     // or above
    }
  }
  KeepOnScreen(sub, x, y);
}

// Running totals for one drop-down column. width leaves out the check images, whose widest is kept
// in check, so the column takes up width + check on screen. count holds the visible items placed
// so far.
struct Column {
  int32_t width = 0, check = 0, height = 0, count = 0;
};

int32_t Layout(GuiMenu* m) {
  std::vector<GuiWindow*>& items = *m->items;
  // An empty menu is hidden and nothing else is done. This also guarantees n > 0 for the divisions
  // further down.
  if (items.empty()) {
    GuiSetState(m, kGuiStateHidden, 1);
    return 1;
  }
  // content is the menu's rect less its frame pieces. A piece missing from the bitmap takes
  // nothing off.
  GuiRect content = m->rect;
  if (m->bitmap) {
    GuiRect c;
    if (GuiFindBitmapRect(m->bitmap, "LEF1", &c)) content.left += c.Width();
    if (GuiFindBitmapRect(m->bitmap, "TOP1", &c)) content.top += c.Height();
    if (GuiFindBitmapRect(m->bitmap, "RGT1", &c)) content.right -= c.Width();
    if (GuiFindBitmapRect(m->bitmap, "BTM1", &c)) content.bottom -= c.Height();
  }
  // A bar keeps its own rect: its items are set side by side at their present sizes, and hidden
  // ones leave no gap.
  if (IsBar(m)) {
    int32_t x = content.left + 45, y = content.top + 8;
    for (GuiWindow* item : items) {
      if (item->state & kGuiStateHidden) continue;
      GuiRect r{x, y, x + item->rect.Width(), y + item->rect.Height()};
      GuiMoveWindow(item, &r);
      x += item->rect.Width();
    }
  } else {
    // First pass: the columns.
    Column columns[kGuiMenuMaxColumns];
    int n = int(items.size());
    // Both divisions round up. While n is at most kGuiMenuMaxColumns, planned is 1 and perColumn
    // equals n, so only the height limit can start a second column. Hidden items count towards n.
    int planned = (n + kGuiMenuMaxColumns - 1) / kGuiMenuMaxColumns;
    int perColumn = (n + planned - 1) / planned;
    int col = 0;
    // Items left at -1 are hidden ones, which the second pass skips because no column has that
    // number.
    std::vector<int> columnOf(items.size(), -1);
    for (size_t i = 0; i < items.size(); ++i) {
      GuiWindow* item = items[i];
      if (item->state & kGuiStateHidden) continue;
      int32_t h = item->rect.Height(), w = item->rect.Width();
      Column* c = &columns[col];
      // The count > 0 test lets an item taller than the limit stay in an empty column instead of
      // leaving that column blank.
      if (c->count > 0 && (c->height + h > kGuiMenuMaxColumnHeight || c->count >= perColumn)) ++col;
      // Mended: a menu needing more columns than the table holds wrote past it; the items
      // that would fall beyond the last column are hidden instead.
      if (col >= kGuiMenuMaxColumns) {
        // Stepping back keeps used within the table and lets a later, shorter item still go into
        // the last column.
        col = kGuiMenuMaxColumns - 1;
        GuiSetState(item, kGuiStateHidden, 1);
        continue;
      }
      c = &columns[col];
      if (IsCheck(item)) {
        int32_t cw = static_cast<GuiBitmapControl*>(item)->imageCell.Width();
        // The image gets a strip of its own so that texts line up. A check item 80 wide with a 16
        // wide image counts as 64; beside a plain item of 70 the column has width 70 and check 16,
        // 86 in all.
        w -= cw;
        c->check = std::max(c->check, cw);
      }
      c->width = std::max(c->width, w);
      c->height += h;
      ++c->count;
      columnOf[i] = col;
    }
    int used = col + 1;
    // Second pass: sizes and places.
    int32_t x = content.left;
    int32_t totalWidth = 0, tallest = 0;
    for (int k = 0; k < used; ++k) {
      const Column& c = columns[k];
      int32_t y = content.top;
      for (size_t i = 0; i < items.size(); ++i) {
        if (columnOf[i] != k) continue;
        GuiWindow* item = items[i];
        int32_t h = item->rect.Height();
        GuiRect r;
        // Plain text items start to the right of the check strip. The other kinds span the strip
        // and the text width together.
        if (item->ops == &GuiWindowOps && item->text) r = {x + c.check, y, x + c.check + c.width, y + h};
        else r = {x, y, x + c.width + c.check, y + h};
        GuiMoveWindow(item, &r);
        GuiSendMessage(item, kGuiLayout, 0, 0);
        // The layout message may have destroyed the menu, and items would then refer to a deleted
        // list.
        if (!GuiRegistered(m)) return 1;
        // Uses the height measured before the message, so the rows keep their planned places even
        // if an item resizes itself, as a separator does.
        y += h;
      }
      x += c.width + c.check;
      totalWidth += c.width + c.check;
      tallest = std::max(tallest, c.height);
    }
    GuiRect r = m->rect;
    // Growing by the difference keeps room for the frame. A menu 40 wide with 4 pixel borders has
    // a content width of 32; columns totalling 100 add 68, giving 108, which is 100 plus both
    // borders.
    r.right += totalWidth - content.Width();
    r.bottom += tallest - content.Height();
    GuiMoveWindow(m, &r);
    // Placing has to follow the resize because it depends on the menu's final size. A sub-menu is
    // placed by its cascade item, while another drop-down only moves as far as the screen edges
    // demand.
    if (IsCascade(m->parent)) PlaceSubMenu(static_cast<GuiCascadeItem*>(m->parent));
    else KeepOnScreen(m, m->rect.left, m->rect.top);
  }
  GuiInvalidateScreenRect(m, &m->rect);
  return 1;
}

void OpenOrClose(GuiMenu* m, bool open) {
  if (m->items) {
    for (size_t i = m->items->size(); i-- > 0;) {
      // Setting an item's state can run code that shortens or deletes the list, so both are tested
      // again on each round.
      if (!m->items || i >= m->items->size()) break;
      GuiWindow* item = (*m->items)[i];
      if (!Available(item)) continue;
      if (open) {
        // The pointer that opened a sub-menu is on its cascade item: an item over that one is
        // not armed, so that the release of the opening click chooses nothing.
        if (!(IsCascade(m->parent) && Overlap(item->rect, m->parent->rect))) item->state |= kGuiStateLeftDown;
      } else {
        item->state &= ~kGuiStateLeftDown;
        // For a cascade item, losing the pressed bit closes its sub-menu, which does the same to
        // its own items, so the whole open chain below this menu closes.
        GuiSetState(item, kGuiStatePressed, 0);
      }
    }
  }
  if (!GuiRegistered(m)) return;
  // A drop-down opens by being shown. A bar isn't hidden or shown here; it is pushed as a top
  // level window while open and popped when closed.
  if (!IsBar(m)) {
    GuiSetState(m, kGuiStateHidden, open ? 0 : 1);
  } else if (open) {
    GuiPushTopLevel(m);
  } else {
    GuiPopTopLevel(m);
  }
}

// Returns 1 when the key was used and 0 when it wasn't. The caller must have made sure that
// m->items exists.
int32_t Key(GuiMenu* m, uint32_t scan, uint32_t modifiers) {
  if (modifiers & 0xF00) return 0;
  bool alt = (modifiers & 0x3000) != 0;
  // Without one of the 0x3000 modifier bits, a menu that isn't open ignores keys.
  if (!alt && !(m->state & kGuiStatePressed)) return 0;
  std::vector<GuiWindow*>& items = *m->items;
  int n = int(items.size());
  if (IsBar(m)) {
    // Matches the key against the first character of each item's text after blanks, ignoring case,
    // so "  File" answers to f. The mask here and the unsigned char cast below keep the arguments
    // in the range toupper accepts. When two items share a letter, the first available one wins.
    int ch = std::toupper(KeyboardScanToChar(int(scan), 0) & 0xFF);
    if (ch) {
      for (GuiWindow* item : items) {
        if (!item->text || !Available(item)) continue;
        const char* t = item->text;
        while (*t == ' ' || *t == '\t') ++t;
        if (std::toupper(static_cast<unsigned char>(*t)) != ch) continue;
        SetOpen(m, true);
        GuiSetState(item, kGuiStatePressed, 1);
        // Leaves the loop at once, since the two state changes above may have altered the list
        // being walked.
        return 1;
      }
    }
  }
  int current = -1;
  for (int i = n; i-- > 0;)
    if (items[size_t(i)]->state & kGuiStatePressed) {
      current = i;
      break;
    }
  if (scan == 1) {
    SetOpen(m, false);
    return IsBar(m) ? 1 : 0;
  }
  // Choosing and stepping both start from the pressed item, so without one the key is left unused.
  if (current < 0) return 0;
  GuiWindow* cur = items[size_t(current)];
  if (scan == 28 || scan == 156) {
    cur->state |= kGuiStateOver | kGuiStateLeftDown;  // armed also where it lies over the opening item
    // Imitates the mouse being released in the item's middle, in the item's own coordinates: (30,
    // 10) for an item of 60 by 20. The two bits set above supply the state that a real press would
    // have left.
    GuiSendMessage(cur, kGuiLeftUp, GuiParam(cur->rect.Width() / 2), GuiParam(cur->rect.Height() / 2));
    return 1;
  }
  int step = 0;
  if (IsBar(m)) {
    if (scan == 203) step = -1;
    else if (scan == 205) step = 1;
  } else {
    if (scan == 200) step = -1;
    else if (scan == 208) step = 1;
    else if (scan == 203) {
      // In a sub-menu of a drop-down this key lets go of the current item and counts as used.
      // Directly below a bar item it returns 0, so the key stays unused here.
      if (m->parent && !(m->parent->style & kGuiMenuBarStyle)) {
        GuiSetState(cur, kGuiStatePressed, 0);
        return 1;
      }
      return 0;
    }
  }
  if (!step) return 0;
  GuiSetState(cur, kGuiStatePressed, 0);
  // Releasing the current item may have destroyed the menu or its list.
  if (!GuiRegistered(m) || !m->items) return 1;
  for (int k = 1; k <= n && k <= int(m->items->size()); ++k) {
    // The second remainder is needed because % keeps a negative sign: with n = 5, current = 0 and
    // step = -1, the first gives -1, and adding 5 makes index 4. At k = n the search is back at
    // the starting item, so a lone available item gets pressed again.
    int i = ((current + k * step) % n + n) % n;
    GuiWindow* item = (*m->items)[size_t(i)];
    if (!Available(item)) continue;
    GuiSetState(item, kGuiStatePressed, 1);
    break;
  }
  return 1;
}

}  // namespace

const GuiWindowClass GuiMenuOps = {DestroyMenu, GuiHitTest, GuiMenuProc};
const GuiWindowClass GuiCascadeItemOps = {DestroyControl, GuiMaskHitTest, GuiCascadeItemProc};
const GuiWindowClass GuiMenuSeparatorOps = {DestroyControl, GuiHitTest, GuiMenuSeparatorProc};

bool GuiIsMenu(const GuiWindow* w) { return w && w->ops == &GuiMenuOps; }

GuiMenu* GuiConstructMenu(GuiMenu* self, GuiWindow* parent, const GuiRect* rect, GuiMenuItemDesc* items,
                          int32_t count, int32_t id, uint32_t style, const char* text, const char* boxImage,
                          uint32_t font, GuiHandler handler) {
  GuiConstructWindow(self, parent, rect, id, style | 0x6, text, boxImage ? boxImage : "menuBox.bmp", font, handler);
  self->ops = &GuiMenuOps;
  // If this allocation fails the menu is still returned, but has no items and behaves as a plain
  // window in GuiMenuProc.
  self->items = new (std::nothrow) std::vector<GuiWindow*>;
  if (self->items && items && count > 0)
    for (int32_t i = 0; i < count; ++i) BuildItem(self, &items[i], handler);
  return self;
}

// Returns null only when the window block can't be allocated.
GuiMenu* GuiCreateMenu(GuiWindow* parent, const GuiRect* rect, GuiMenuItemDesc* items, int32_t count, int32_t id,
                       uint32_t style, const char* text, const char* boxImage, uint32_t font, GuiHandler handler) {
  void* block = GuiAllocWindowStorage(sizeof(GuiMenu));
  if (!block) return nullptr;
  auto* m = new (block) GuiMenu;
  m->storagePool = PoolGUIGeneral;
  return GuiConstructMenu(m, parent, rect, items, count, id, style, text, boxImage, font, handler);
}

GuiCascadeItem* GuiConstructCascadeItem(GuiCascadeItem* self, GuiMenu* parent, const GuiRect* rect,
                                        GuiMenuItemDesc* d, uint32_t font, GuiHandler handler) {
  GuiConstructBitmapControl(self, parent, rect, d->id, d->flags | 0x2000204, d->text, d->itemImage, font, handler);
  self->ops = &GuiCascadeItemOps;
  GuiRect r{0, 0, 40, 20};
  // The cascade item is the sub-menu's parent, which is how Layout and OpenOrClose recognise a
  // sub-menu and how a choice climbs. Both get the same id, and GuiFindSubMenu relies on that. The
  // 40 by 20 rect is only a start, since Layout resizes the menu.
  self->subMenu = GuiCreateMenu(self, &r, d->subItems, d->subCount, d->id, kGuiStyleFrame, d->text, d->boxImage, 0,
                                handler);
  if (self->subMenu) GuiSetState(self->subMenu, kGuiStateHidden, 1);
  return self;
}

// Returns the item's index, or -1 when an argument or the list is missing. An item already present
// stays where it is and its present index is returned. With three items, position 7 or -1 appends
// and returns 3.
int32_t GuiInsertMenuItem(GuiMenu* m, GuiWindow* item, int32_t position) {
  if (!m || !item || !m->items) return -1;
  Prune(m);
  std::vector<GuiWindow*>& items = *m->items;
  auto found = std::find(items.begin(), items.end(), item);
  if (found != items.end()) return int32_t(found - items.begin());
  // Mended: a position past the item count inserted out of range; it appends instead.
  if (position < 0 || size_t(position) > items.size()) position = int32_t(items.size());
  items.insert(items.begin() + position, item);
  if (item->parent != m) {
    // The old parent must let go first, so that the item isn't linked as a child of two windows.
    if (item->parent) GuiUnlinkChild(item->parent, item);
    GuiAppendChild(m, item);
    item->parent = m;
  }
  // Undoes the disabling that GuiRemoveAllMenuItems does when it empties a menu.
  GuiSetState(m, kGuiStateDisabled, 0);
  GuiPostMessage(m, kGuiLayout, 0, 0, 0);
  return position;
}

// Returns how many items there were after pruning. Each one is unlinked and taken off the list
// before it is destroyed, so code run by the destruction doesn't find it there.
int32_t GuiRemoveAllMenuItems(GuiMenu* m) {
  if (!m || !m->items) return 0;
  Prune(m);
  int32_t had = int32_t(m->items->size());
  while (m->items && !m->items->empty()) {
    GuiWindow* item = m->items->back();
    GuiUnlinkChild(m, item);
    m->items->pop_back();
    if (m->items->empty()) GuiSetState(m, kGuiStateDisabled, 1);
    GuiDestroyWindow(item);
  }
  return had;
}

// Searches depth first, starting with the last item, and returns null when nothing matches. m
// itself isn't a candidate, only the menus below it.
GuiMenu* GuiFindSubMenu(GuiMenu* m, int32_t id) {
  if (!m || !m->items || !GuiRegistered(m)) return nullptr;
  Prune(m);
  for (size_t i = m->items->size(); i-- > 0;) {
    GuiWindow* item = (*m->items)[i];
    if (!IsCascade(item)) continue;
    GuiMenu* sub = static_cast<GuiCascadeItem*>(item)->subMenu;
    if (!sub || !GuiRegistered(sub)) continue;
    if (sub->id == id && item->id == id) return sub;
    if (GuiMenu* deeper = GuiFindSubMenu(sub, id)) return deeper;
  }
  return nullptr;
}

int32_t GuiMenuProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  GuiMenu* m = AsMenu(w);
  if (!m->items) return GuiWindowProc(w, message, a, b);
  // Done before the switch so that the handlers below start from a list of registered children.
  Prune(m);
  switch (message) {
    case kGuiLayout:
      return Layout(m);
    case kGuiStateChanged:
      // a holds the changed state bits and b the new value. The base procedure is told afterwards,
      // and only if the menu survived.
      if (a & kGuiStatePressed) OpenOrClose(m, b != 0);
      if (!GuiRegistered(w)) return 1;
      return GuiWindowProc(w, message, a, b);
    case kGuiCaptureTaken:
      GuiReleaseCapture(reinterpret_cast<GuiWindow*>(a));
      SetOpen(w, true);
      return 1;
    case kGuiLeftDown:
      SetOpen(w, true);
      return 1;
    case kGuiLeftUp:
      if (!(w->state & kGuiStateOver)) SetOpen(w, false);
      return 1;
    case kGuiChildPressed: {
      GuiWindow* item = reinterpret_cast<GuiWindow*>(a);
      if (!item || !GuiRegistered(item)) return 1;
      if (item->state & kGuiStatePressed) {
        // Keeps one item pressed at a time. Releasing the others also closes any sub-menu they had
        // open.
        for (size_t i = 0; m->items && i < m->items->size(); ++i) {
          GuiWindow* other = (*m->items)[i];
          if (other != item && Available(other)) GuiSetState(other, kGuiStatePressed, 0);
        }
        if (GuiRegistered(item)) GuiSetFocus(item);
      } else {
        GuiKillFocus(item);
      }
      return 1;
    }
    case kGuiCommand: {
      GuiWindow* item = reinterpret_cast<GuiWindow*>(b);
      if (!w->parent || !item || !GuiRegistered(item)) return 0;
      if (IsCascade(item)) {
        // A cascade item isn't a choice, so the command becomes a posted press in its middle.
        GuiPostMessage(item, kGuiLeftDown, GuiParam(item->rect.Width() / 2), GuiParam(item->rect.Height() / 2), 0);
        return 1;
      }
      GuiWindow* parent = w->parent;
      // The ids are copied before the message goes out, because the receiver may destroy the menu
      // or the item.
      int32_t menuId = w->id, itemId = item->id;
      if (GuiIsWindowAlive(parent)) GuiSendMessage(parent, kGuiMenuChosen, GuiParam(intptr_t(menuId)), GuiParam(intptr_t(itemId)));
      SetOpen(w, false);
      return 1;
    }
    case kGuiMenuChosen: {
      SetOpen(w, false);
      GuiWindow* parent = GuiRegistered(w) ? w->parent : nullptr;
      // a and b go up unchanged, so the owner learns which menu the choice was made in: item 7 of
      // sub-menu 3 under bar 1 reaches the bar's parent as (3, 7). The menu closes first, so
      // registration is tested before its parent is read.
      if (parent && GuiIsWindowAlive(parent)) return GuiSendMessage(parent, kGuiMenuChosen, a, b);
      return 0;
    }
    case kGuiKeyDown:
      return Key(m, uint32_t(a), uint32_t(b));
    default:
      return GuiWindowProc(w, message, a, b);
  }
}

int32_t GuiCascadeItemProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  auto* c = static_cast<GuiCascadeItem*>(w);
  GuiMenu* sub = c->subMenu && GuiRegistered(c->subMenu) ? c->subMenu : nullptr;
  switch (message) {
    case kGuiLayout: {
      // The button's own layout comes first because the sub-menu's place is worked out from the
      // item's final rect.
      int32_t r = GuiPushButtonProc(w, message, a, b);
      if (r && sub) PlaceSubMenu(c);
      return r;
    }
    case kGuiStateChanged:
      if (a & kGuiStatePressed) {
        bool pressed = (w->state & kGuiStatePressed) != 0;
        if (pressed) GuiBringToFront(w);
        // Placed before it is shown, as the item may have moved since the last layout.
        if (sub && pressed) PlaceSubMenu(c);
        if (sub) {
          GuiSetState(sub, kGuiStatePressed, pressed ? 1 : 0);
          // This also covers a sub-menu without an item list, for which GuiMenuProc doesn't get as
          // far as OpenOrClose.
          if (GuiRegistered(sub)) GuiSetState(sub, kGuiStateHidden, pressed ? 0 : 1);
        }
        if (!GuiRegistered(w)) return 1;
      }
      return GuiPushButtonProc(w, message, a, b);
    // Only the hover bit is dropped here, so moving the pointer off the item leaves its sub-menu
    // open.
    case kGuiMouseLeave:
      if (w->style & kGuiStyleHover) GuiSetState(w, kGuiStateHover, 0);
      return 1;
    case kGuiKeyDown: {
      // With a modifier held, or with no open sub-menu that has items, the key goes to
      // GuiPushButtonProc instead.
      if ((b & 0x3F00) || !(w->state & kGuiStatePressed) || !sub || !sub->items || sub->items->empty()) break;
      GuiWindow* target = nullptr;
      auto first = [&] {
        for (GuiWindow* i : *sub->items)
          if (Available(i)) return i;
        return static_cast<GuiWindow*>(nullptr);
      };
      auto last = [&] {
        for (size_t k = sub->items->size(); k-- > 0;)
          if (Available((*sub->items)[k])) return (*sub->items)[k];
        return static_cast<GuiWindow*>(nullptr);
      };
      // A bar item's sub-menu can be entered at either end, with 208 for the first available item
      // and 200 for the last. In a drop-down only 205 enters, at the first.
      if (w->style & kGuiMenuBarStyle) {
        if (a == 208) target = first();
        else if (a == 200) target = last();
        else break;
      } else {
        if (a == 205) target = first();
        else break;
      }
      // The key counts as used even if the sub-menu has no available item.
      if (target) GuiSetState(target, kGuiStatePressed, 1);
      return 1;
    }
    case kGuiMenuChosen:
      if (w->parent && GuiIsWindowAlive(w->parent)) return GuiSendMessage(w->parent, message, a, b);
      return 0;
    default:
      break;
  }
  return GuiPushButtonProc(w, message, a, b);
}

int32_t GuiMenuSeparatorProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  bool horizontal = (w->style & kGuiStyleBarH) != 0;
  switch (message) {
    case kGuiPaint: {
      if (!w->bitmap) return 1;
      gdi::DC* dc = GuiGetWindowDC(w, 0);
      if (!dc) return 1;
      GuiDrawThreePart(w->bitmap, dc, &w->rect, horizontal ? 1 : 0, 0);
      GuiReleaseWindowDC(dc);
      return 1;
    }
    case kGuiPaintInFlight: {
      if (!w->bitmap) return 1;
      float r[4];
      GuiRectToFloats(w->rect, r);
      GuiDrawThreePartInFlight(w->bitmap, r, horizontal ? 1 : 0);
      return 1;
    }
    case kGuiLayout: {
      if (!w->bitmap) break;
      GuiRect mn{}, fill{}, mx{};
      GuiFindBitmapRect(w->bitmap, horizontal ? "MINH" : "MINV", &mn);
      GuiFindBitmapRect(w->bitmap, horizontal ? "FILH" : "FILV", &fill);
      GuiFindBitmapRect(w->bitmap, horizontal ? "MAXH" : "MAXV", &mx);
      // The bar is as thick as the fill piece and at least as long as both ends plus one fill.
      // With an 8 by 3 fill and ends 4 wide, a horizontal separator 10 wide grows to 16, one 100
      // wide stays so, and both become 3 high. A piece that isn't found counts as zero.
      int32_t barW = fill.Width(), barH = fill.Height();
      if (horizontal) barW += mn.Width() + mx.Width();
      else barH += mn.Height() + mx.Height();
      if (w->text) {
        if (w->style & (kGuiStyleTextLeft | kGuiStyleTextRight)) barW += GuiGetTextWidth(w->font, w->text) + 2;
        if (w->style & (kGuiStyleTextTop | kGuiStyleTextBottom)) barH += GuiGetFontHeight(w->font) + 2;
      }
      GuiRect r = w->rect;
      if (horizontal) {
        r.right = r.left + std::max(r.Width(), barW);
        r.bottom = r.top + barH;
      } else {
        r.bottom = r.top + std::max(r.Height(), barH);
        r.right = r.left + barW;
      }
      GuiMoveWindow(w, &r);
      // Goes on to GuiWindowProc, so the base layout sees the new rect.
      break;
    }
    default:
      break;
  }
  return GuiWindowProc(w, message, a, b);
}
