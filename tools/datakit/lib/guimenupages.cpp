// `datakit gui`: the menus page and the image-view page. Each is photographed, then driven by
// injected pointer events, and what its owner saw is printed as `note` lines.
#include <cstdio>
#include <string>

#include "datakit/lib/guidata.h"
#include "gui/gui_internal.h"
#include "gui/guimenus.h"

namespace datakit {

namespace {

// Drives two GUI pages end to end, photographing each one and then printing what its widgets
// report. The menus page builds its windows, injects pointer events through Pointer and ClickOn,
// and lets Frames run the GUI between steps so that the events can take effect. MenuOwner stores
// the chosen item in the shared menuNote, which the page prints and clears after each script. The
// image-view page works on the view's own fields instead, printing its scroll rectangle and zoom
// after each change.
struct MenuNote {
  int count = 0;
  uint32_t message = 0;
  int32_t menu = 0, item = 0;
} menuNote;

// Keeps a kGuiMenuChosen message in menuNote, with the menu in a and the item in b, and answers 1
// itself. Other messages go on to GuiWindowProc.
int32_t MenuOwner(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) {
  if (m == kGuiMenuChosen) {
    ++menuNote.count;
    menuNote.message = m;
    menuNote.menu = int32_t(intptr_t(a));
    menuNote.item = int32_t(intptr_t(b));
    return 1;
  }
  return GuiWindowProc(w, m, a, b);
}

// Walks the window tree depth first and counts menus whose pressed state is set, w itself
// included.
int OpenMenus(GuiWindow* w) {
  int n = GuiIsMenu(w) && (w->state & kGuiStatePressed) ? 1 : 0;
  for (uint32_t i = 0; i < w->childCount; ++i) n += OpenMenus(w->children[i]);
  return n;
}

// Aims at the middle of the window's current rectangle, so the window must already be laid out.
// For 430, 120, 470, 140 the point is 450, 130, packed with x in the high 16 bits and y in the low
// 16. A null window sends nothing.
void Pointer(uint32_t action, GuiWindow* w) {
  if (!w) return;
  uint32_t x = uint32_t((w->rect.left + w->rect.right) / 2), y = uint32_t((w->rect.top + w->rect.bottom) / 2);
  GuiInputEvent e{2, action, (x << 16) | y};
  GuiPushInputEvent(&e);
}

// The three events go to the same spot in this order; action 9 comes first and is also what the
// page sends alone to hover over an item.
void ClickOn(GuiWindow* w) {
  Pointer(9, w);
  Pointer(1, w);
  Pointer(2, w);
}

void Frames(int n = 3) {
  for (int i = 0; i < n; ++i) GuiRunFrame();
}

// Gives null for a null menu, a menu without items or an id that is not there. Pointer ignores
// null, so a script step on such an item does nothing.
GuiWindow* ItemOf(GuiMenu* m, int32_t id) {
  for (size_t i = 0; m && m->items && i < m->items->size(); ++i)
    if ((*m->items)[i]->id == id) return (*m->items)[i];
  return nullptr;
}

void Caption(GuiWindow* root, int x, int y, const char* text) {
  GuiRect r{x, y, 0, 0};
  GuiWindow* label = GuiCreateTextLabel(root, &r, text, 0, kGuiStyleSingleLine);
  const uint32_t colours[5] = {0xE0F0E0, 0xFFFFFF, 0x808080, 0x303828, 0x303828};
  if (label) {
    GuiSetFont(label, 4);
    GuiSetColors(label, colours);
  }
}

}  // namespace

bool GuiMenusPage(const fs::path& picture, std::string* error) {
  GuiWindow* root = GuiGetRootWindow();
  if (!root) return false;
  static GuiMenuItemDesc recent[2] = {{"one", 111, 0, nullptr, 0, nullptr, nullptr},
                                      {"two", 112, 0, nullptr, 0, nullptr, nullptr}};
  // Each nested array is followed by its length, which must be kept in step with the array: recent
  // has 2 entries, file has 5.
  static GuiMenuItemDesc file[5] = {{"New", 101, 0, nullptr, 0, nullptr, nullptr},
                                    {"Open", 102, 0, nullptr, 0, nullptr, nullptr},
                                    {nullptr, 103, 0, nullptr, 0, nullptr, nullptr},
                                    {"Recent", 110, 0, recent, 2, nullptr, nullptr},
                                    {"Grid", 120, kGuiMenuCheckFlag, nullptr, 0, nullptr, nullptr}};
  static GuiMenuItemDesc top[2] = {{"File", 100, 0, file, 5, nullptr, nullptr},
                                   {"View", 200, 0, nullptr, 0, nullptr, nullptr}};
  static char texts[25][16];
  static GuiMenuItemDesc many[25];
  // The descriptions point into texts, so both arrays are static and outlive this loop. The ids
  // run from 300 to 324, and the longest text, "Waypoint 25", fits its 16 bytes.
  for (int i = 0; i < 25; ++i) {
    std::snprintf(texts[i], sizeof texts[i], "Waypoint %d", i + 1);
    many[i] = {texts[i], 300 + i, 0, nullptr, 0, nullptr, nullptr};
  }
  GuiRect whole{0, 0, 800, 600};
  GuiWindow* owner = GuiCreateWindow(root, &whole, MenuOwner, 7, 0, nullptr, 1);
  GuiRect barRect{0, 0, 800, 36};
  GuiMenu* bar = GuiCreateMenu(owner, &barRect, top, 2, 1, kGuiMenuBarStyle | kGuiStyleFrame, nullptr, nullptr, 1,
                               nullptr);
  Caption(owner, 20, 560, "Menus: a bar with its drop-downs, and 25 items in two columns");
  GuiRect manyRect{430, 120, 470, 140};
  GuiMenu* columns = GuiCreateMenu(owner, &manyRect, many, 25, 9, kGuiStyleFrame, nullptr, nullptr, 1, nullptr);
  Frames();
  if (!bar || !columns) {
    if (error) *error = "the menus could not be made";
    return false;
  }
  GuiSetState(columns, kGuiStatePressed, 1);
  // A sub-menu is looked up by the id of the item that opens it: 100 for File, 110 for Recent.
  GuiMenu* fileMenu = GuiFindSubMenu(bar, 100);
  GuiMenu* recentMenu = GuiFindSubMenu(bar, 110);
  // The picture: File open, the pointer over Recent.
  ClickOn((*bar->items)[0]);
  Frames();
  Pointer(9, ItemOf(fileMenu, 110));
  Frames();
  // A failed save sets the error and the result but does not stop the page; the scripts below
  // still run and print their notes.
  bool ok = SavePrimaryBmp(picture);
  if (!ok && error) *error = "cannot write " + picture.filename().string();
  // Clears away what was set up for the picture, so that the scripts start without the column menu
  // and with the bar's pressed state off.
  GuiDestroyWindow(columns);
  GuiSetState(bar, kGuiStatePressed, 0);
  Frames();
  // Prints one line per script, then resets menuNote so that a choice cannot show up again in the
  // next line. A script that chose nothing prints zeros. The check state is -1 when the Grid item
  // is not found.
  auto note = [&](bool withCheck) {
    std::printf("note menus %u %d %d open %d", unsigned(menuNote.message), int(menuNote.menu), int(menuNote.item),
                OpenMenus(bar));
    if (withCheck) {
      auto* grid = static_cast<GuiBitmapControl*>(ItemOf(fileMenu, 120));
      std::printf(" checked %d", grid ? int(grid->checked) : -1);
    }
    std::printf("\n");
    menuNote = {};
  };
  // File, then Open.
  ClickOn((*bar->items)[0]);
  Frames();
  ClickOn(ItemOf(fileMenu, 102));
  Frames();
  note(false);
  // File, over Recent, then two.
  ClickOn((*bar->items)[0]);
  Frames();
  Pointer(9, ItemOf(fileMenu, 110));
  Frames();
  ClickOn(ItemOf(recentMenu, 112));
  Frames();
  note(false);
  // File, then Grid.
  ClickOn((*bar->items)[0]);
  Frames();
  ClickOn(ItemOf(fileMenu, 120));
  Frames();
  note(true);
  std::fflush(stdout);
  return ok;
}

bool GuiImageViewPage(const fs::path& picture, std::string* error) {
  GuiWindow* root = GuiGetRootWindow();
  if (!root) return false;
  Caption(root, 20, 10, "Image view: the 1000 x 1000 picture at zoom 2 in 400 x 300");
  GuiRect r{200, 150, 600, 450};
  GuiImageView* v = GuiCreateImageView(root, &r, 5, kGuiImageViewCopy | kGuiImageViewSurface, "bigpicture.bmp");
  if (!v) {
    if (error) *error = "the image view could not be made";
    return false;
  }
  GuiSetImageViewZoom(v, 2, 0);
  Frames();
  bool ok = SavePrimaryBmp(picture);
  if (!ok && error) *error = "cannot write " + picture.filename().string();
  // Reads the view's fields at the time of the call, so the same lambda serves before and after
  // the shift.
  auto scroll = [&] {
    std::printf("note imageview scroll %d %d %d %d\n", int(v->scroll.left), int(v->scroll.top), int(v->scroll.right),
                int(v->scroll.bottom));
  };
  scroll();
  // Both edges move by the same 50, which keeps the width of the scrolled area. The second note
  // shows what GuiImageViewUpdate leaves of the shift.
  v->scroll.left += 50;
  v->scroll.right += 50;
  GuiImageViewUpdate(v);
  scroll();
  // Asks for a large change each way and prints the zoom the view ends up with, not the one
  // requested.
  GuiSetImageViewZoom(v, 20, 1);
  std::printf("note imageview zoom %d\n", int(v->zoom));
  GuiSetImageViewZoom(v, -20, 1);
  std::printf("note imageview zoom %d\n", int(v->zoom));
  std::fflush(stdout);
  return ok;
}

}  // namespace datakit
