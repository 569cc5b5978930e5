// Menus: item kinds, the column layout, the keyboard, the menu command, run-time rebuilding.
#include <cstring>
#include <string>
#include <vector>

#include "gui/guimenus.h"
#include "gui_fixture.h"

namespace {

using guitest::Click;
using guitest::GuiTest;
using guitest::Mouse;

// What Owner noted from kGuiMenuChosen. The count adds up over a test, so a command sent twice
// shows, while menu and item keep just the latest pair.
struct Chosen {
  int count = 0;
  int32_t menu = 0, item = 0;
};
// One static record shared by every test in the program run. SetUp clears it, and a test that
// loops over cases has to clear it again if its counts are per case.
Chosen& Last() {
  static Chosen c;
  return c;
}

// Answers the menu command itself, with the menu's id in a and the item's id in b, and passes the
// rest on to GuiWindowProc so the owner otherwise acts as a plain window.
int32_t Owner(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) {
  if (m == kGuiMenuChosen) {
    ++Last().count;
    Last().menu = int32_t(intptr_t(a));
    Last().item = int32_t(intptr_t(b));
    return 1;
  }
  return GuiWindowProc(w, m, a, b);
}

// Walks the whole tree below w and counts menus by their pressed bit, not by the hidden one.
// Called on root, 0 means that bars, drop-downs and cascades are all closed.
int OpenMenus(GuiWindow* w) {
  int n = GuiIsMenu(w) && (w->state & kGuiStatePressed) ? 1 : 0;
  for (uint32_t i = 0; i < w->childCount; ++i) n += OpenMenus(w->children[i]);
  return n;
}

bool Overlap(const GuiRect& a, const GuiRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The result goes straight to Mouse and Click as a pointer position. Layout and opening move
// items, so take it again after each of them instead of keeping an old point.
GuiPoint Centre(GuiWindow* w) { return {(w->rect.left + w->rect.right) / 2, (w->rect.top + w->rect.bottom) / 2}; }

// The descriptor arrays are writable members because GuiCreateMenu rewrites them in place. The
// test framework builds a new fixture for each test, so those rewrites do not reach the next one.
class MenuTest : public GuiTest {
 protected:
  // The base SetUp goes first because root is the parent used here. The owner's 800 by 600 is the
  // area that the layout tests hold menus to.
  void SetUp() override {
    GuiTest::SetUp();
    Last() = {};
    GuiRect r{0, 0, 800, 600};
    owner = GuiCreateWindow(root, &r, Owner, 7, 0, nullptr, 1);
  }
  // Pointer events are queued, so tests run frames between sending them and looking at the menus'
  // state.
  void Frames(int n = 3) {
    for (int i = 0; i < n; ++i) GuiRunFrame();
  }
  // A bar with the single item File (100), which opens New, Open, a separator, Recent (110, with
  // two items of its own) and Grid. The frames run before it returns, so callers can aim at its
  // items at once.
  GuiMenu* Bar() {
    GuiRect r{0, 0, 800, 40};
    GuiMenu* bar = GuiCreateMenu(owner, &r, top, 1, 1, kGuiMenuBarStyle | kGuiStyleFrame, nullptr, nullptr, 1, nullptr);
    Frames();
    return bar;
  }
  // A free-standing menu of n plain items with ids from 300. A height of 0 keeps the height the
  // items were created with. Each call overwrites texts and descs, which the previous menu was
  // built from.
  GuiMenu* DropDown(int n, int32_t height = 0) {
    // Sized in full before any c_str() is taken: growing the vector inside the loop would move the
    // strings and leave earlier descriptors pointing at freed text.
    texts.resize(size_t(n));
    descs.assign(size_t(n), GuiMenuItemDesc{});
    for (int i = 0; i < n; ++i) {
      texts[size_t(i)] = "Item " + std::to_string(i);
      descs[size_t(i)] = {texts[size_t(i)].c_str(), 300 + i, 0, nullptr, 0, nullptr, nullptr};
    }
    GuiRect r{100, 100, 140, 120};
    GuiMenu* m = GuiCreateMenu(owner, &r, descs.data(), n, 9, kGuiStyleFrame, nullptr, nullptr, 1, nullptr);
    // The heights have to be set before the layout message below, which arranges the items into
    // columns by them.
    if (height)
      for (GuiWindow* item : *m->items) item->rect.bottom = item->rect.top + height;
    GuiSendMessage(m, kGuiLayout, 0, 0);
    return m;
  }
  // Looks through this menu's own list only, not its sub-menus, and finds separators too. It
  // returns null for an unknown id, and most callers use the result unchecked.
  GuiWindow* Item(GuiMenu* m, int32_t id) {
    for (GuiWindow* w : *m->items)
      if (w->id == id) return w;
    return nullptr;
  }
  GuiWindow* owner = nullptr;
  GuiMenuItemDesc recent[2] = {{"one", 111, 0, nullptr, 0, nullptr, nullptr}, {"two", 112, 0, nullptr, 0, nullptr, nullptr}};
  // The third entry becomes the separator that the keyboard tests step over. Grid starts out
  // checked, so its first click clears it.
  GuiMenuItemDesc file[5] = {{"New", 101, 0, nullptr, 0, nullptr, nullptr},
                             {"Open", 102, 0, nullptr, 0, nullptr, nullptr},
                             {nullptr, 103, 0x1000, nullptr, 0, nullptr, nullptr},
                             {"Recent", 110, 0, recent, 2, nullptr, nullptr},
                             {"Grid", 120, kGuiMenuCheckFlag, nullptr, 0, nullptr, nullptr}};
  GuiMenuItemDesc top[1] = {{"File", 100, 0, file, 5, nullptr, nullptr}};
  std::vector<std::string> texts;
  std::vector<GuiMenuItemDesc> descs;
};

// Creation picks the kind of item from the descriptor: a separator, a cascade when there is a
// sub-item array, a push button for the check flag, else a plain item. It also writes the
// normalised flags and image names back into the array, which is why d is checked as well as the
// windows.
TEST_F(MenuTest, ItemKindsAndDescriptorsNormalised) {
  GuiMenuItemDesc d[4] = {{"", 5, 0x100000 | 0x20000000, nullptr, 0, nullptr, nullptr},
                          {"Sub", 6, 0x2 | 0x1000, d, 0, nullptr, nullptr},
                          {"Check", 7, kGuiMenuCheckFlag, nullptr, 0, nullptr, nullptr},
                          {"Plain", 8, 0, nullptr, 0, nullptr, nullptr}};
  d[1].subItems = d;  // a sub-item array with count 0
  GuiRect r{10, 10, 50, 30};
  GuiMenu* m = GuiCreateMenu(owner, &r, d, 4, 1, 0, nullptr, nullptr, 1, nullptr);
  ASSERT_EQ(m->items->size(), 4u);
  GuiWindow* sep = (*m->items)[0];
  EXPECT_EQ(sep->ops, &GuiMenuSeparatorOps);
  EXPECT_EQ(sep->style, 0x22u);
  EXPECT_EQ(sep->id, 5);
  EXPECT_TRUE(sep->state & kGuiStateDisabled);
  EXPECT_STREQ(d[0].itemImage, "menuSeparator.bmp");
  auto* cascade = static_cast<GuiCascadeItem*>((*m->items)[1]);
  EXPECT_EQ(cascade->ops, &GuiCascadeItemOps);
  ASSERT_NE(cascade->subMenu, nullptr);
  // A non-null array is enough to make a cascade. The count of 0 leaves its sub-menu empty, even
  // though the array is the one that holds the cascade itself.
  EXPECT_TRUE(cascade->subMenu->items->empty());
  EXPECT_EQ(d[1].flags, uint32_t(kGuiStyleTextLeft));
  EXPECT_EQ(cascade->style, 0x1000u | 0x2000204u);
  EXPECT_STREQ(d[1].itemImage, "menuCascade.bmp");
  auto* check = static_cast<GuiPushButton*>((*m->items)[2]);
  EXPECT_EQ(check->ops, &GuiPushButtonOps);
  EXPECT_EQ(check->checked, 1);
  EXPECT_EQ(d[2].flags, kGuiMenuCheckFlag | 0x2200u);
  EXPECT_EQ((*m->items)[3]->style, 0x1200u);
  EXPECT_EQ((*m->items)[3]->colours[kGuiColourBackground], 0x1E3A36u);
  Frames();
  EXPECT_TRUE(cascade->subMenu->state & kGuiStateHidden);  // empty: hidden by its layout
  // The same array again gives the same menu.
  GuiMenu* again = GuiCreateMenu(owner, &r, d, 4, 2, 0, nullptr, nullptr, 1, nullptr);
  // The second menu was built from descriptors the first had already rewritten, so equal styles
  // show that normalising twice changes nothing more.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ((*again->items)[i]->style, (*m->items)[i]->style) << i;
}

// Twenty items stay in one column, while 25 are split evenly into 13 and 12. At 30 pixels each,
// height decides: 18 items take 540 pixels and the other 2 go into a second column.
TEST_F(MenuTest, ColumnLayout) {
  struct Case {
    int items;
    int32_t height;
    std::vector<int> columns;
  } cases[] = {{25, 0, {13, 12}}, {20, 0, {20}}, {20, 30, {18, 2}}, {5, 0, {5}}};
  for (const Case& c : cases) {
    GuiMenu* m = DropDown(c.items, c.height);
    std::vector<int> columns;
    // No item can have this left edge, so the first one opens a column before columns.back() is
    // used. The count relies on items of one column being consecutive and sharing a left edge.
    int32_t lastLeft = INT32_MIN;
    for (GuiWindow* item : *m->items) {
      if (item->rect.left != lastLeft) columns.push_back(0);
      lastLeft = item->rect.left;
      ++columns.back();
    }
    EXPECT_EQ(columns, c.columns) << c.items << " items of height " << c.height;
    EXPECT_LE(m->rect.bottom, 600);
    // The next case refills texts and descs, so the menu made from them goes first.
    GuiDestroyWindow(m);
  }
}

TEST_F(MenuTest, DropDownKeptOnScreenAndEmptyHidden) {
  GuiMenu* m = DropDown(25);
  // Pushes the menu far over the right and bottom edges; the layout that follows must bring it
  // back flush with 800 and 600.
  GuiMoveWindowBy(m, 760, 580, 0);
  GuiSendMessage(m, kGuiLayout, 0, 0);
  EXPECT_EQ(m->rect.right, 800);
  EXPECT_EQ(m->rect.bottom, 600);
  EXPECT_EQ(GuiRemoveAllMenuItems(m), 25);
  // Removing the items disables the menu at once, but it is hidden only by the next layout.
  EXPECT_TRUE(m->state & kGuiStateDisabled);
  GuiSendMessage(m, kGuiLayout, 0, 0);
  EXPECT_TRUE(m->state & kGuiStateHidden);
}

// Twenty columns of 20 hold 400 items, so 405 leave 5 over. Those stay in the item list and are
// merely hidden.
TEST_F(MenuTest, MoreThan400ItemsHidePastTheTwentiethColumn) {
  GuiMenu* m = DropDown(405);
  int hidden = 0;
  for (GuiWindow* item : *m->items) hidden += (item->state & kGuiStateHidden) != 0;
  EXPECT_EQ(hidden, 5);
  EXPECT_LE(m->rect.right, 800);
}

// GuiInsertMenuItem returns the index where the item ends up, or -1 for a null window. An item
// already listed keeps its place: index 0 is asked for, 1 is returned.
TEST_F(MenuTest, RemoveAllDisablesInsertEnables) {
  GuiMenu* m = DropDown(3);
  GuiWindow* kept = (*m->items)[1];
  EXPECT_EQ(GuiInsertMenuItem(m, kept, 0), 1);  // already listed: stays
  EXPECT_EQ(GuiInsertMenuItem(m, nullptr, 0), -1);
  EXPECT_EQ(GuiRemoveAllMenuItems(m), 3);
  EXPECT_TRUE(m->state & kGuiStateDisabled);
  EXPECT_EQ(m->childCount, 0u);
  GuiRect r{0, 0, 30, 10};
  GuiWindow* a = GuiCreateWindow(owner, &r, nullptr, 401, 0, nullptr, 1);
  GuiWindow* b = GuiCreateWindow(owner, &r, nullptr, 402, 0, nullptr, 1);
  GuiWindow* c = GuiCreateWindow(owner, &r, nullptr, 403, 0, nullptr, 1);
  // On an empty menu -1 appends, giving index 0. Then b goes in front of a, and c with 99 lands at
  // 2, for the order b, a, c.
  EXPECT_EQ(GuiInsertMenuItem(m, a, -1), 0);
  EXPECT_FALSE(m->state & kGuiStateDisabled);
  EXPECT_EQ(GuiInsertMenuItem(m, b, 0), 0);
  EXPECT_EQ(GuiInsertMenuItem(m, c, 99), 2);  // past the count: appended
  // c was created under the owner. Inserting it made the menu its parent, which is why destroying
  // the menu below destroys it too.
  EXPECT_EQ(c->parent, m);
  EXPECT_EQ((*m->items)[0], b);
  Frames();
  GuiDestroyWindow(m);  // destroys the inserted items with it
  EXPECT_FALSE(GuiIsWindowAlive(c));
}

// Items are destroyed behind the menu's back, one of them with a sub-menu. The list, the sub-menu
// search and the arrow keys must all work afterwards without meeting the dead windows.
TEST_F(MenuTest, ItemDestroyedByItsOwnerLeavesTheList) {
  GuiMenu* bar = Bar();
  GuiMenu* fileMenu = GuiFindSubMenu(bar, 100);
  GuiDestroyWindow(Item(fileMenu, 102));
  GuiDestroyWindow(Item(fileMenu, 110));  // with its sub-menu
  GuiSendMessage(fileMenu, kGuiLayout, 0, 0);
  // New, the separator and Grid remain. The separator counts as an item here and in the removal
  // below.
  EXPECT_EQ(fileMenu->items->size(), 3u);
  EXPECT_EQ(GuiFindSubMenu(bar, 110), nullptr);
  GuiSendMessage(bar, kGuiKeyDown, 33, 0x1000);
  // Down sent to the bar's item presses New, so the next Down, sent to the drop-down, starts from
  // there.
  GuiSendMessage((*bar->items)[0], kGuiKeyDown, 208, 0);
  EXPECT_EQ(GuiSendMessage(fileMenu, kGuiKeyDown, 208, 0), 1);
  EXPECT_TRUE(Item(fileMenu, 120)->state & kGuiStatePressed);  // New → (separator) → Grid
  EXPECT_EQ(GuiRemoveAllMenuItems(fileMenu), 3);
}

// A sub-menu carries the id of the item that opens it, and that item, not the enclosing menu, is
// its parent. A plain item such as 102 has no sub-menu, so its id finds nothing.
TEST_F(MenuTest, FindSubMenuDepthFirst) {
  GuiMenu* bar = Bar();
  GuiMenu* fileMenu = GuiFindSubMenu(bar, 100);
  ASSERT_NE(fileMenu, nullptr);
  EXPECT_EQ(fileMenu->id, 100);
  GuiMenu* recentMenu = GuiFindSubMenu(bar, 110);
  ASSERT_NE(recentMenu, nullptr);
  EXPECT_EQ(recentMenu->parent, Item(fileMenu, 110));
  EXPECT_EQ(GuiFindSubMenu(bar, 102), nullptr);
}

// Three choices in a row on the same bar, with the count left running, so each step also shows
// that the one before sent its command once and left the menus ready to open again.
TEST_F(MenuTest, OneCommandPerClickWithEveryMenuClosed) {
  GuiMenu* bar = Bar();
  GuiMenu* fileMenu = GuiFindSubMenu(bar, 100);
  GuiMenu* recentMenu = GuiFindSubMenu(bar, 110);
  GuiWindow* fileItem = (*bar->items)[0];
  // File, then Open.
  GuiPoint p = Centre(fileItem);
  Click(p.x, p.y);
  Frames();
  EXPECT_TRUE(bar->state & kGuiStatePressed);
  // If the drop-down were still hidden, the click below would land on something else and the later
  // failures would mislead.
  ASSERT_FALSE(fileMenu->state & kGuiStateHidden);
  p = Centre(Item(fileMenu, 102));
  Mouse(9, p.x, p.y);
  Click(p.x, p.y);
  Frames();
  EXPECT_EQ(Last().count, 1);
  EXPECT_EQ(Last().menu, 100);
  EXPECT_EQ(Last().item, 102);
  EXPECT_EQ(OpenMenus(root), 0);
  EXPECT_TRUE(fileMenu->state & kGuiStateHidden);
  // File, over Recent, then two.
  p = Centre(fileItem);
  Click(p.x, p.y);
  Frames();
  p = Centre(Item(fileMenu, 110));
  // Moving the pointer onto Recent is enough to open its sub-menu; there is no click here.
  Mouse(9, p.x, p.y);
  Frames();
  ASSERT_FALSE(recentMenu->state & kGuiStateHidden);
  p = Centre(Item(recentMenu, 112));
  Mouse(9, p.x, p.y);
  Click(p.x, p.y);
  Frames();
  EXPECT_EQ(Last().count, 2);
  // The command names the menu that directly holds the item, 110, and not the File menu above it.
  EXPECT_EQ(Last().menu, 110);
  EXPECT_EQ(Last().item, 112);
  EXPECT_EQ(OpenMenus(root), 0);
  // File, then Grid: the check item toggles before its command.
  p = Centre(fileItem);
  Click(p.x, p.y);
  Frames();
  auto* grid = static_cast<GuiPushButton*>(Item(fileMenu, 120));
  p = Centre(grid);
  Mouse(9, p.x, p.y);
  Click(p.x, p.y);
  Frames();
  EXPECT_EQ(Last().count, 3);
  EXPECT_EQ(Last().item, 120);
  EXPECT_EQ(grid->checked, 0);
  EXPECT_EQ(OpenMenus(root), 0);
}

// Keys are sent straight to a window instead of through the queue, so each effect can be checked
// at once without running frames. A result of 1 means the key was handled and 0 that it was not.
TEST_F(MenuTest, Keyboard) {
  GuiMenu* bar = Bar();
  GuiMenu* fileMenu = GuiFindSubMenu(bar, 100);
  GuiMenu* recentMenu = GuiFindSubMenu(bar, 110);
  // Closed, without Alt: not handled. Alt+F opens the bar's File item.
  EXPECT_EQ(GuiSendMessage(bar, kGuiKeyDown, 33, 0), 0);
  EXPECT_EQ(GuiSendMessage(bar, kGuiKeyDown, 33, 0x1000), 1);
  EXPECT_TRUE(bar->state & kGuiStatePressed);
  EXPECT_FALSE(fileMenu->state & kGuiStateHidden);
  EXPECT_EQ(GuiSendMessage(bar, kGuiKeyDown, 33, 0x1100), 0);  // with Shift: not handled
  // Down from the bar presses the first item; Up from the first wraps to the last enabled.
  EXPECT_EQ(GuiSendMessage((*bar->items)[0], kGuiKeyDown, 208, 0), 1);
  EXPECT_TRUE(Item(fileMenu, 101)->state & kGuiStatePressed);
  EXPECT_EQ(GuiSendMessage(fileMenu, kGuiKeyDown, 200, 0), 1);
  EXPECT_TRUE(Item(fileMenu, 120)->state & kGuiStatePressed);
  EXPECT_FALSE(Item(fileMenu, 101)->state & kGuiStatePressed);
  // Up twice skips the separator on the way: Grid → Recent → Open.
  GuiSendMessage(fileMenu, kGuiKeyDown, 200, 0);
  EXPECT_TRUE(Item(fileMenu, 110)->state & kGuiStatePressed);
  EXPECT_FALSE(recentMenu->state & kGuiStateHidden);
  // Right in the drop-down opens Recent's first item; Left there closes the child.
  EXPECT_EQ(GuiSendMessage(Item(fileMenu, 110), kGuiKeyDown, 205, 0), 1);
  EXPECT_TRUE(Item(recentMenu, 111)->state & kGuiStatePressed);
  EXPECT_EQ(GuiSendMessage(recentMenu, kGuiKeyDown, 203, 0), 1);
  EXPECT_FALSE(Item(recentMenu, 111)->state & kGuiStatePressed);
  // Left in a drop-down under the bar is not handled.
  EXPECT_EQ(GuiSendMessage(fileMenu, kGuiKeyDown, 203, 0), 0);
  // Every other item disabled: the current one is pressed again.
  GuiSetState(Item(fileMenu, 120), kGuiStatePressed, 1);  // releases Recent (one current item)
  EXPECT_TRUE(recentMenu->state & kGuiStateHidden);
  // With the separator already disabled, Grid is the only item left that can be pressed, so Down
  // goes all the way round and comes back to it.
  for (int32_t id : {101, 102, 110}) GuiSetState(Item(fileMenu, id), kGuiStateDisabled, 1);
  EXPECT_EQ(GuiSendMessage(fileMenu, kGuiKeyDown, 208, 0), 1);
  EXPECT_TRUE(Item(fileMenu, 120)->state & kGuiStatePressed);
  // Enter clicks the current item: the check toggles, its command reaches the owner.
  EXPECT_EQ(GuiSendMessage(fileMenu, kGuiKeyDown, 28, 0), 1);
  EXPECT_EQ(Last().count, 1);
  EXPECT_EQ(Last().item, 120);
  EXPECT_EQ(OpenMenus(root), 0);
  // Esc: handled in a bar only.
  GuiSendMessage(bar, kGuiKeyDown, 33, 0x1000);
  EXPECT_EQ(GuiSendMessage(fileMenu, kGuiKeyDown, 1, 0), 0);
  EXPECT_EQ(GuiSendMessage(bar, kGuiKeyDown, 1, 0), 1);
  EXPECT_EQ(OpenMenus(root), 0);
}

// Right and bottom are exclusive edges, so a rectangle ending exactly at 800 or 600 is still
// wholly on screen.
bool OnScreen(const GuiRect& r) { return r.left >= 0 && r.top >= 0 && r.right <= 800 && r.bottom <= 600; }

// A long cascade (the planner's structures list has 79 items) under an item near the right edge,
// opened the way a player does, is wholly on screen after every layout and open; so is each item.
TEST_F(MenuTest, CascadesOpenWhollyOnScreen) {
  std::vector<std::string> names;
  std::vector<GuiMenuItemDesc> many;
  for (int i = 0; i < 79; ++i) names.push_back("Freight Car " + std::to_string(i));
  // A second loop, because names must have stopped growing before pointers into its strings are
  // taken.
  for (int i = 0; i < 79; ++i) many.push_back({names[size_t(i)].c_str(), 500 + i, 0, nullptr, 0, nullptr, nullptr});
  // Both sides share one descriptor array, so it is normalised twice and the item ids repeat in
  // both lists. Only the menu id in the command, 201 or 202, tells them apart.
  GuiMenuItemDesc sides[2] = {{"allied", 201, 0, many.data(), 79, nullptr, nullptr},
                              {"axis", 202, 0, many.data(), 79, nullptr, nullptr}};
  GuiMenuItemDesc create[2] = {{"structures", 200, 0, sides, 2, nullptr, nullptr},
                               {"flight", 210, 0, nullptr, 0, nullptr, nullptr}};
  GuiMenuItemDesc bar[2] = {{"file", 100, 0, file, 5, nullptr, nullptr}, {"create", 300, 0, create, 2, nullptr, nullptr}};
  GuiRect r{0, 0, 800, 40};
  GuiMenu* m = GuiCreateMenu(owner, &r, bar, 2, 1, kGuiMenuBarStyle | kGuiStyleFrame, nullptr, nullptr, 1, nullptr);
  Frames();
  GuiMenu* createMenu = GuiFindSubMenu(m, 300);
  GuiMenu* structures = GuiFindSubMenu(m, 200);
  GuiMenu* allied = GuiFindSubMenu(m, 201);
  ASSERT_TRUE(createMenu && structures && allied);
  // The second round opens the same menus after the layout messages at the end of the first, so a
  // position left over from the earlier opening would show.
  for (int round = 0; round < 2; ++round) {
    GuiPoint p = Centre((*m->items)[1]);
    Click(p.x, p.y);
    Frames();
    p = Centre(Item(createMenu, 200));
    Mouse(9, p.x, p.y);
    Frames();
    p = Centre(Item(structures, 201));
    Mouse(9, p.x, p.y);
    Frames();
    for (GuiMenu* open : {createMenu, structures, allied}) {
      EXPECT_FALSE(open->state & kGuiStateHidden) << open->id;
      EXPECT_TRUE(OnScreen(open->rect)) << open->id << " round " << round << ": " << open->rect.left << ","
                                        << open->rect.top << " " << open->rect.right << "," << open->rect.bottom;
    }
    for (GuiWindow* item : *allied->items) {
      EXPECT_FALSE(item->state & kGuiStateHidden);
      EXPECT_TRUE(OnScreen(item->rect)) << item->id;
    }
    // The list does not hide the item that opened it.
    EXPECT_FALSE(Overlap(allied->rect, Item(structures, 201)->rect))
        << allied->rect.left << "," << allied->rect.top << " " << allied->rect.right << "," << allied->rect.bottom << " by "
        << structures->rect.left << "," << structures->rect.top << " " << structures->rect.right << "," << structures->rect.bottom;
    // The last item is reachable and chosen by a click.
    p = Centre(allied->items->back());
    Mouse(9, p.x, p.y);
    Click(p.x, p.y);
    Frames();
    // The count is not cleared between rounds, so it is 1 and then 2. The last of the 79 items has
    // the id 500 + 78 = 578.
    EXPECT_EQ(Last().count, round + 1);
    EXPECT_EQ(Last().menu, 201);
    EXPECT_EQ(Last().item, 578);
    EXPECT_EQ(OpenMenus(root), 0);
    // Laid out again (as the owner does after changing items): placed again on the next open.
    GuiSendMessage(createMenu, kGuiLayout, 0, 0);
    GuiSendMessage(structures, kGuiLayout, 0, 0);
    GuiSendMessage(allied, kGuiLayout, 0, 0);
  }
}

// Where a drop-down has no room below nor above its bar item it is shifted over the item: the
// release of the click that opened it chooses nothing, a later click on an item does.
TEST_F(MenuTest, OpeningClickChoosesNothing) {
  // A bar at 560 ends at the screen's bottom, so its 8 items of 28 pixels (224 in all) can only go
  // above it. A bar at 300 leaves 300 pixels above and 260 below for 60 items.
  struct Case {
    int32_t barTop;
    int items;
  } cases[] = {{560, 8}, {300, 60}, {0, 60}};
  for (const Case& c : cases) {
    // Cleared for each case, so the counts of 0, 1 and 2 below hold in every one.
    Last() = {};
    texts.resize(size_t(c.items));
    descs.assign(size_t(c.items), GuiMenuItemDesc{});
    for (int i = 0; i < c.items; ++i) {
      texts[size_t(i)] = "Item " + std::to_string(i);
      descs[size_t(i)] = {texts[size_t(i)].c_str(), 300 + i, 0, nullptr, 0, nullptr, nullptr};
    }
    GuiMenuItemDesc top1[1] = {{"Go", 100, 0, descs.data(), c.items, nullptr, nullptr}};
    GuiRect r{0, c.barTop, 800, c.barTop + 40};
    GuiMenu* bar = GuiCreateMenu(owner, &r, top1, 1, 1, kGuiMenuBarStyle | kGuiStyleFrame, nullptr, nullptr, 1, nullptr);
    // Heights are changed before the first frames run, so the menu is laid out and placed with the
    // taller items.
    for (GuiWindow* item : *GuiFindSubMenu(bar, 100)->items) item->rect.bottom = item->rect.top + 28;
    Frames();
    GuiMenu* drop = GuiFindSubMenu(bar, 100);
    GuiWindow* go = (*bar->items)[0];
    GuiPoint p = Centre(go);
    Click(p.x, p.y);
    Frames();
    EXPECT_FALSE(drop->state & kGuiStateHidden) << c.barTop;
    EXPECT_TRUE(OnScreen(drop->rect)) << c.barTop;
    EXPECT_EQ(Last().count, 0) << c.barTop << ": the opening click chose " << Last().item;
    GuiWindow* target = nullptr;
    // Keeps the last item that is on screen and clear of the bar's item, so that the click cannot
    // land on the item that opened the menu.
    for (GuiWindow* item : *drop->items)
      if (!Overlap(item->rect, go->rect) && OnScreen(item->rect)) target = item;
    ASSERT_NE(target, nullptr);
    p = Centre(target);
    Mouse(9, p.x, p.y);
    Click(p.x, p.y);
    Frames();
    EXPECT_EQ(Last().count, 1) << c.barTop;
    EXPECT_EQ(Last().item, target->id);
    EXPECT_EQ(OpenMenus(root), 0);
    // Enter still chooses an item that lies over the opening one.
    GuiWindow* over = nullptr;
    // Stays null where the drop-down found room beside its bar item, and the keyboard part is then
    // skipped.
    for (GuiWindow* item : *drop->items)
      if (Overlap(item->rect, go->rect)) over = item;
    if (over) {
      EXPECT_EQ(GuiSendMessage(bar, kGuiKeyDown, 34, 0x1000), 1);  // Alt+G
      // Pressing the item makes it the menu's current one, and that is the item Enter clicks.
      GuiSetState(over, kGuiStatePressed, 1);
      EXPECT_EQ(GuiSendMessage(drop, kGuiKeyDown, 28, 0), 1);
      EXPECT_EQ(Last().count, 2) << c.barTop;
      EXPECT_EQ(Last().item, over->id);
      EXPECT_EQ(OpenMenus(root), 0);
    }
    // The next case builds a bar with the same ids under the same owner, so this one is removed
    // and the frames are run first.
    GuiDestroyWindow(bar);
    Frames();
  }
}

}  // namespace
