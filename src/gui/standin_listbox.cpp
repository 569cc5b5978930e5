// NOT YET BUILT: stand-in for the list controls. A list box is a plain window that keeps its
// rows in a vector and draws nothing; the network's player and game lists use it.
#include <cstdio>
#include <vector>

#include "app/mem.h"
#include "gui/gui.h"

namespace {

std::vector<GuiListItem>* Rows(GuiWindow* w) { return reinterpret_cast<std::vector<GuiListItem>*>(w->user[0]); }

int32_t ListBoxStandInProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  std::vector<GuiListItem>* rows = Rows(w);
  if (!rows) return GuiWindowProc(w, message, a, b);
  switch (message) {
    case kGuiListAdd: {
      if (!a || rows->size() >= 4096) return 0;
      GuiListItem item = *reinterpret_cast<const GuiListItem*>(a);
      item.text[sizeof item.text - 1] = 0;
      rows->push_back(item);
      return 1;
    }
    case kGuiListDelete:
      if (a >= rows->size()) return 0;
      rows->erase(rows->begin() + static_cast<std::ptrdiff_t>(a));
      return 1;
    case kGuiListCount: return static_cast<int32_t>(rows->size());
    case kGuiListGetItem:
      if (a < rows->size() && b) *reinterpret_cast<GuiListItem*>(b) = (*rows)[a];
      return 0;
    case kGuiListSetText:
      if (b >= rows->size() || !a) return 0;
      std::snprintf((*rows)[b].text, sizeof(GuiListItem::text), "%s", reinterpret_cast<const char*>(a));
      return 1;
    case kGuiDestroyed:
      delete rows;
      w->user[0] = 0;
      return GuiWindowProc(w, message, a, b);
    default: return GuiWindowProc(w, message, a, b);
  }
}

}  // namespace

GuiWindow* GuiCreateListBox(GuiWindow* parent, int id) {
  if (!PoolGUIWindow && !GuiInit()) return nullptr;
  GuiRect rect{0, 0, 0, 0};
  GuiWindow* w = GuiCreateWindow(parent, &rect, ListBoxStandInProc, id, 0, nullptr, 0);
  if (w) w->user[0] = reinterpret_cast<uintptr_t>(new std::vector<GuiListItem>);
  return w;
}
