// List box, drop-down and pop-up list, translucent list, check boxes and tab buttons: the item
// messages as one table, pointer sequences through the input queue, and what outlives a
// destroyed control.
#include <cstring>
#include <string>
#include <vector>

#include "gui_fixture.h"

using namespace guitest;

namespace {

// What the owner heard: (message, a, b).
struct Heard {
  uint32_t message;
  intptr_t a, b;
};
std::vector<Heard>& Notes() {
  static std::vector<Heard> notes;
  return notes;
}
int32_t Owner(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) {
  if (m == kGuiSelectionChanged || m == kGuiCommand || m == kGuiTabChosen) {
    Notes().push_back({m, intptr_t(a), intptr_t(b)});
    return 1;
  }
  return GuiWindowProc(w, m, a, b);
}

int32_t Add(GuiWindow* list, const std::string& text, uintptr_t data = 0) {
  GuiListItem item{};
  std::snprintf(item.text, sizeof item.text, "%s", text.c_str());
  item.data1 = data;
  return GuiSendMessage(list, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
}
std::string Text(GuiWindow* list, int32_t i) {
  GuiListItem item{};
  GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(i)), reinterpret_cast<GuiParam>(&item));
  return item.text;
}
std::vector<std::string> Texts(GuiWindow* list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < GuiSendMessage(list, kGuiListCount, 0, 0); ++i) out.push_back(Text(list, i));
  return out;
}
int32_t Selection(GuiWindow* list) { return GuiSendMessage(list, kGuiListGetSelection, 0, 0); }

class ListTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    Notes().clear();
    owner = Make(root, {0, 0, 800, 600}, 7, kGuiStyleShaped, Owner);
    rowHeight = GuiGetFontHeight(2) > 0 ? GuiGetFontHeight(2) : 16;
  }
  // A list box exactly `rows` rows high (the frame cells are 6 pixels).
  GuiWindow* Box(int rows, uint32_t style = 0, int32_t id = 1) {
    GuiRect r{40, 60, 260, 60 + rows * rowHeight + 12};
    return GuiCreateListBox(owner, &r, id, style);
  }
  GuiWindow* Drop(GuiRect r = {320, 60, 520, 84}, uint32_t style = 0) { return GuiCreateDropDown(owner, &r, 2, style); }
  void PressArrow(GuiWindow* drop) {
    GuiListView* v = GuiListViewOf(drop);
    int32_t x = drop->rect.left + v->arrowLeft + 3, y = (drop->rect.top + drop->rect.bottom) / 2;
    Mouse(9, x, y);
    Mouse(1, x, y);
    GuiRunFrame();
  }
  GuiWindow* owner = nullptr;
  int32_t rowHeight = 16;
};

// ---- The item messages, as one table -------------------------------------------------------------

TEST_F(ListTest, ItemMessageTable) {
  GuiWindow* box = Box(10);
  ASSERT_NE(box, nullptr);
  GuiListView* v = GuiListViewOf(box);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->itemHeight, rowHeight);
  for (int i = 0; i < 25; ++i) ASSERT_EQ(Add(box, "item " + std::to_string(i)), 1);
  struct Step {
    const char* what;
    uint32_t message;
    intptr_t a, b;
    int32_t result;
    int32_t selection, first, count;
    bool bar;
    int notes;  // notifications to the owner
  };
  const Step steps[] = {
      {"25 items in 10 rows: a bar", kGuiListCount, 0, 0, 25, -1, 0, 25, true, 0},
      {"select 5", kGuiListSelect, 5, 0, 0, 5, 0, 25, true, 1},
      {"delete before the selection moves it", kGuiListDelete, 2, 0, 1, 4, 0, 24, true, 0},
      {"delete after it leaves it", kGuiListDelete, 20, 0, 1, 4, 0, 23, true, 0},
      {"delete the selection tells the owner", kGuiListDelete, 4, 0, 1, -1, 0, 22, true, 1},
      {"bad index", kGuiListDelete, 22, 0, 0, -1, 0, 22, true, 0},
      {"negative index", kGuiListDelete, -1, 0, 0, -1, 0, 22, true, 0},
      {"select out of range", kGuiListSelect, 22, 0, 0, -1, 0, 22, true, 0},
      {"thumb to 12", kGuiScrollThumb, 12, 0, 0, -1, 12, 22, true, 0},
      {"page down from 12 stops at 12 (last first)", kGuiScrollPageDown, 0, 0, 0, -1, 12, 22, true, 0},
      {"page up", kGuiScrollPageUp, 0, 0, 0, -1, 2, 22, true, 0},
      {"row up", kGuiScrollLineUp, 0, 0, 0, -1, 1, 22, true, 0},
      {"thumb past the end is held", kGuiScrollThumb, 400, 0, 0, -1, 12, 22, true, 0},
      {"text of a bad index", kGuiListSetText, reinterpret_cast<intptr_t>("x"), 40, 0, -1, 12, 22, true, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    size_t before = Notes().size();
    EXPECT_EQ(GuiSendMessage(box, s.message, GuiParam(s.a), GuiParam(s.b)), s.result);
    EXPECT_EQ(Selection(box), s.selection);
    EXPECT_EQ(v->first, s.first);
    EXPECT_EQ(GuiSendMessage(box, kGuiListCount, 0, 0), s.count);
    EXPECT_EQ(v->scrollBar != nullptr, s.bar);
    EXPECT_EQ(int(Notes().size() - before), s.notes);
  }
  ASSERT_FALSE(Notes().empty());
  EXPECT_EQ(Notes().back().a, -1);
  EXPECT_EQ(Notes().back().b, 1);
  // Down to ten items: the bar goes and the list shows its first row.
  while (GuiSendMessage(box, kGuiListCount, 0, 0) > 10) GuiSendMessage(box, kGuiListDelete, 0, 0);
  EXPECT_EQ(v->scrollBar, nullptr);
  EXPECT_EQ(v->first, 0);
}

TEST_F(ListTest, ScrollBarRangeAndPageDownFromTwelve) {
  GuiWindow* box = Box(10);
  for (int i = 0; i < 25; ++i) Add(box, "item " + std::to_string(i));
  GuiListView* v = GuiListViewOf(box);
  ASSERT_NE(v->scrollBar, nullptr);
  int32_t lo = -1, hi = -1;
  GuiSendMessage(v->scrollBar, kGuiScrollGetRange, reinterpret_cast<GuiParam>(&lo), reinterpret_cast<GuiParam>(&hi));
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 15);
  EXPECT_EQ(v->lastFirst, 15);
  GuiSendMessage(box, kGuiScrollThumb, 12, 0);
  GuiSendMessage(box, kGuiScrollPageDown, 0, 0);
  EXPECT_EQ(v->first, 15);
  int32_t pos = -1;
  GuiSendMessage(v->scrollBar, kGuiScrollGetPos, reinterpret_cast<GuiParam>(&pos), 0);
  EXPECT_EQ(pos, 15);
  // Deleting 15 items removes the bar.
  for (int i = 0; i < 15; ++i) GuiSendMessage(box, kGuiListDelete, 0, 0);
  EXPECT_EQ(v->scrollBar, nullptr);
}

TEST_F(ListTest, FullTableAndLongTexts) {
  GuiWindow* box = Box(4);
  for (int i = 0; i < kGuiListMaxItems; ++i) ASSERT_EQ(Add(box, "x", uintptr_t(i)), 1);
  EXPECT_EQ(Add(box, "one too many"), 0);
  EXPECT_EQ(GuiSendMessage(box, kGuiListCount, 0, 0), kGuiListMaxItems);
  GuiListItem item{};
  GuiSendMessage(box, kGuiListGetItem, 4095, reinterpret_cast<GuiParam>(&item));
  EXPECT_EQ(item.data1, 4095u);
  while (GuiSendMessage(box, kGuiListCount, 0, 0) > 0) GuiSendMessage(box, kGuiListDelete, 0, 0);
  // 300 characters: cut to 259 on add and on change (the terminator fits).
  std::vector<char> big(sizeof(GuiListItem) + 64, 'y');
  big.back() = 0;
  // An item whose text fills its array with no terminator: the copy stops at 259.
  auto* raw = reinterpret_cast<GuiListItem*>(big.data());
  EXPECT_EQ(GuiSendMessage(box, kGuiListAdd, reinterpret_cast<GuiParam>(raw), 0), 1);
  EXPECT_EQ(Text(box, 0), std::string(259, 'y'));
  std::string longer(300, 'z');
  EXPECT_EQ(GuiSendMessage(box, kGuiListSetText, reinterpret_cast<GuiParam>(longer.c_str()), 0), 1);
  EXPECT_EQ(Text(box, 0), std::string(259, 'z'));
}

TEST_F(ListTest, SortOrders) {
  struct Case {
    uint32_t style;
    std::vector<std::string> in, out;
  };
  const Case cases[] = {
      {kGuiListSortNoCase, {"beta", "Alpha", "gamma"}, {"Alpha", "beta", "gamma"}},
      {kGuiListSortExact, {"beta", "Alpha", "gamma"}, {"Alpha", "beta", "gamma"}},
      {kGuiListSortExact, {"alpha", "Zulu"}, {"Zulu", "alpha"}},
      {kGuiListSortNoCase, {"alpha", "Zulu"}, {"alpha", "Zulu"}},
      {kGuiListSortExact | kGuiListSortNoCase, {"alpha", "Zulu"}, {"Zulu", "alpha"}},
      {0, {"beta", "Alpha"}, {"beta", "Alpha"}},
  };
  for (const Case& c : cases) {
    GuiWindow* box = Box(4, c.style);
    for (const auto& t : c.in) Add(box, t);
    EXPECT_EQ(Texts(box), c.out) << "style " << std::hex << c.style;
    GuiDestroyWindow(box);
  }
  // A sorted add forgets the selection without telling; a text change re-sorts.
  GuiWindow* box = Box(4, kGuiListSortNoCase);
  Add(box, "b");
  Add(box, "c");
  GuiSendMessage(box, kGuiListSelect, 1, 0);
  Notes().clear();
  Add(box, "a");
  EXPECT_EQ(Selection(box), -1);
  EXPECT_TRUE(Notes().empty());
  GuiSendMessage(box, kGuiListSetText, reinterpret_cast<GuiParam>("d"), 0);
  EXPECT_EQ(Texts(box), (std::vector<std::string>{"b", "c", "d"}));
}

TEST_F(ListTest, ClicksOnRowsNotifyEvenTheSelectedOne) {
  GuiWindow* box = Box(10);
  for (int i = 0; i < 5; ++i) Add(box, "row " + std::to_string(i));
  GuiListView* v = GuiListViewOf(box);
  int32_t x = box->rect.left + v->itemArea.left + 5;
  for (int row : {3, 3, 7}) {
    Click(x, box->rect.top + v->itemArea.top + row * v->itemHeight + 2);
    GuiRunFrame();
  }
  ASSERT_EQ(Notes().size(), 2u) << "a click below the last item does nothing";
  EXPECT_EQ(Notes()[0].a, 3);
  EXPECT_EQ(Notes()[1].a, 3);
  EXPECT_EQ(Selection(box), 3);
}

TEST_F(ListTest, WithoutItsBitmapAListAnswersNothing) {
  GuiWindow* w = Make(root, {0, 0, 100, 100}, 9, 0, GuiListBoxProc);
  // Made through the plain handler path: its records come from message 86, which found the
  // bitmap. Take them away as a missing bitmap would have.
  GuiSendMessage(w, kGuiDestroyed, 0, 0);
  EXPECT_EQ(Add(w, "x"), 0);
  EXPECT_EQ(GuiSendMessage(w, kGuiListCount, 0, 0), 0);
  EXPECT_EQ(Selection(w), -1);
  GuiSendMessage(w, kGuiPaint, 0, 0);
  GuiSendMessage(w, kGuiLeftDown, 5, 5);
}

// ---- Drop-down pointer sequences -----------------------------------------------------------------------

TEST_F(ListTest, DropDownSequences) {
  GuiWindow* drop = Drop({320, 60, 520, 84}, kGuiListSortNoCase);
  ASSERT_NE(drop, nullptr);
  GuiListView* v = GuiListViewOf(drop);
  // Empty: a press on the arrow opens nothing.
  PressArrow(drop);
  EXPECT_EQ(v->open, 0);
  EXPECT_EQ(v->popup, nullptr);
  Mouse(2, 0, 0);
  GuiRunFrame();
  for (const char* t : {"beta", "Alpha", "gamma"}) Add(drop, t);
  // Press, over the third row, release: gamma is chosen.
  PressArrow(drop);
  ASSERT_EQ(v->open, 1);
  ASSERT_NE(v->popup, nullptr);
  EXPECT_EQ(GuiGetCapture(), drop);
  EXPECT_EQ(v->popup->rect.top, drop->rect.bottom);
  EXPECT_EQ(v->popup->rect.left, drop->rect.left);
  // 12 is ignored while open.
  GuiSendMessage(drop, kGuiListSelect, 0, 0);
  EXPECT_EQ(Selection(drop), -1);
  auto* m = reinterpret_cast<GuiDropListMetrics*>(v->popup->user[0]);
  int32_t x = v->popup->rect.left + m->leftMargin + 5, y = v->popup->rect.top + m->topMargin + 2 * m->rowHeight + 2;
  Mouse(9, x, y);
  Mouse(2, x, y);
  GuiRunFrame();
  EXPECT_EQ(v->open, 0);
  EXPECT_EQ(v->popup, nullptr);
  EXPECT_EQ(GuiGetCapture(), nullptr);
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_EQ(Notes()[0].a, 2);
  EXPECT_EQ(Notes()[0].b, 2);
  EXPECT_EQ(Selection(drop), 2);
  // Press, release outside the pop-up: the old selection stays and nothing is sent.
  PressArrow(drop);
  Mouse(9, 700, 500);
  Mouse(2, 700, 500);
  GuiRunFrame();
  EXPECT_EQ(v->open, 0);
  EXPECT_EQ(Notes().size(), 1u);
  EXPECT_EQ(Selection(drop), 2);
  // A press beside the arrow does not open it.
  Mouse(9, drop->rect.left + 5, drop->rect.top + 5);
  Mouse(1, drop->rect.left + 5, drop->rect.top + 5);
  Mouse(2, drop->rect.left + 5, drop->rect.top + 5);
  GuiRunFrame();
  EXPECT_EQ(v->popup, nullptr);
}

TEST_F(ListTest, DropDownDestroyedWhileOpen) {
  GuiWindow* drop = Drop();
  for (const char* t : {"one", "two"}) Add(drop, t);
  PressArrow(drop);
  GuiWindow* popup = GuiListViewOf(drop)->popup;
  ASSERT_NE(popup, nullptr);
  Mouse(9, popup->rect.left + 10, popup->rect.top + 10);
  GuiRunFrame();
  GuiDestroyWindow(drop);  // the pop-up reads no freed table (ASan) and reports nothing
  EXPECT_FALSE(GuiIsWindowAlive(popup));
  EXPECT_EQ(GuiGetCapture(), nullptr);
  EXPECT_TRUE(Notes().empty());
  Mouse(2, 10, 10);
  GuiRunFrame();
  // The pop-up destroyed with the windows around it (a screen closing) while the pointer is on
  // a row: nothing is chosen, and the control forgets it.
  drop = Drop();
  for (const char* t : {"one", "two"}) Add(drop, t);
  PressArrow(drop);
  popup = GuiListViewOf(drop)->popup;
  ASSERT_NE(popup, nullptr);
  Mouse(9, popup->rect.left + 10, popup->rect.top + 10);
  GuiRunFrame();
  GuiDestroyWindow(popup);
  EXPECT_EQ(GuiListViewOf(drop)->popup, nullptr);
  Mouse(2, 10, 10);
  GuiRunFrame();
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(Selection(drop), -1);
}

TEST_F(ListTest, TranslucentListOpensAnywhereRightAlignedAndKeptInTheRoot) {
  GuiRect r{600, 560, 700, 584};
  GuiWindow* trans = GuiCreateTransList(owner, &r, 3, 0);
  ASSERT_NE(trans, nullptr);
  GuiListView* v = GuiListViewOf(trans);
  Click(610, 570);
  GuiRunFrame();
  EXPECT_EQ(v->popup, nullptr) << "no items: no pop-up";
  for (const char* t : {"Clear", "Scattered", "Broken and overcast skies"}) Add(trans, t);
  Mouse(9, 610, 570);
  Mouse(1, 610, 570);  // far from any arrow
  GuiRunFrame();
  ASSERT_NE(v->popup, nullptr);
  const GuiRect& p = v->popup->rect;
  EXPECT_EQ(p.right, trans->rect.right);
  EXPECT_EQ(p.bottom, root->rect.bottom);
  EXPECT_LT(p.top, trans->rect.bottom);
  EXPECT_STRCASEEQ(v->popup->bitmap ? v->popup->bitmap->fileName : "", "nptranslist.bmp");
  Mouse(9, 10, 10);
  Mouse(2, 10, 10);
  GuiRunFrame();
  EXPECT_EQ(v->popup, nullptr);
  EXPECT_TRUE(Notes().empty());
}

// An open list draws above every other window, also above those that come after its control in
// the tree (a button beside the control whose caption lay over the list), for the drop-down and
// the translucent list; the choice still reaches the control's owner.
TEST_F(ListTest, OpenListDrawsAboveEveryOtherWindow) {
  for (bool translucent : {false, true}) {
    SCOPED_TRACE(translucent ? "translucent list" : "drop-down");
    Notes().clear();
    GuiWindow* panel = Make(owner, {300, 40, 560, 110}, 20, 0, Owner);
    GuiRect r{20, 20, 220, 44};
    GuiWindow* drop = translucent ? GuiCreateTransList(panel, &r, 3, 0) : GuiCreateDropDown(panel, &r, 2, 0);
    ASSERT_NE(drop, nullptr);
    for (const char* t : {"None", "Small Division", "City", "Airbase", "Bridge"}) Add(drop, t);
    // Made after the panel: above it in the tree, where the list opens.
    GuiWindow* beside = Make(owner, {300, 110, 560, 400}, 21);
    const uint32_t green[5] = {0, 0, 0, 0x00FF00, 0x00FF00};
    GuiSetColors(beside, green);
    GuiRunFrame();
    GuiListView* v = GuiListViewOf(drop);
    // The drop-down opens from its arrow, the translucent list from anywhere on it.
    int32_t x = drop->rect.left + (translucent ? 10 : v->arrowLeft + 3), y = (drop->rect.top + drop->rect.bottom) / 2;
    Mouse(9, x, y);
    Mouse(1, x, y);
    GuiRunFrame();
    GuiWindow* popup = v->popup;
    ASSERT_NE(popup, nullptr);
    GuiRect over = gdi::IntersectRects(popup->rect, beside->rect);
    ASSERT_GT(over.Height(), 40);
    gdi::DC* dc = GuiGetSurfaceDC(nullptr);
    ASSERT_NE(dc, nullptr);
    int covered = 0;
    for (int32_t py = over.top; py < over.bottom; ++py)
      for (int32_t px = over.left; px < over.right; ++px) covered += gdi::GetPixel(dc, px, py) == 0x00FF00u;
    GuiReleaseSurfaceDC(dc);
    EXPECT_EQ(covered, 0) << "pixels of the list covered by the window after it";
    // The third row chosen.
    auto* m = reinterpret_cast<GuiDropListMetrics*>(popup->user[0]);
    int32_t cx = popup->rect.left + m->leftMargin + 5, cy = popup->rect.top + m->topMargin + 2 * m->rowHeight + 2;
    Mouse(9, cx, cy);
    Mouse(2, cx, cy);
    GuiRunFrame();
    EXPECT_FALSE(GuiIsWindowAlive(popup));
    EXPECT_EQ(Selection(drop), 2);
    ASSERT_EQ(Notes().size(), 1u);
    EXPECT_EQ(Notes()[0].a, 2);
    EXPECT_EQ(Notes()[0].b, drop->id);
    GuiDestroyWindow(beside);
    GuiDestroyWindow(panel);
    GuiRunFrame();
  }
}

// The text of a closed drop-down and of a translucent list lies wholly on the field inside the
// frame (the top row of its capitals was drawn on the frame's dark edge), at the heights the
// screens give them.
TEST_F(ListTest, ClosedListTextLiesOnTheField) {
  for (bool translucent : {false, true})
    for (int32_t height : {22, 24}) {
      SCOPED_TRACE(testing::Message() << (translucent ? "translucent list " : "drop-down ") << height);
      GuiRect r{320, 200, 520, 200 + height};
      GuiWindow* drop = translucent ? GuiCreateTransList(owner, &r, 3, kGuiStyleTextLeft)
                                    : GuiCreateDropDown(owner, &r, 2, kGuiStyleTextLeft);
      ASSERT_NE(drop, nullptr);
      Add(drop, "NEW BRIDGE");
      auto picture = [&](int32_t selected) {
        GuiSendMessage(drop, kGuiListSelect, GuiParam(intptr_t(selected)), 0);
        GuiRunFrame();
        std::vector<uint32_t> out;
        gdi::DC* dc = GuiGetSurfaceDC(nullptr);
        for (int32_t y = r.top; y < r.bottom; ++y)
          for (int32_t x = r.left; x < r.right; ++x) out.push_back(dc ? gdi::GetPixel(dc, x, y) : 0);
        GuiReleaseSurfaceDC(dc);
        return out;
      };
      const std::vector<uint32_t> bare = picture(-1), text = picture(0);
      const int32_t w = r.Width();
      const uint32_t field = bare[size_t(height / 2 * w + 30)];
      int drawn = 0, offField = 0, top = height;
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == bare[i]) continue;
        ++drawn;
        top = std::min(top, int(i / size_t(w)));
        offField += bare[i] != field;
      }
      EXPECT_GT(drawn, 20);
      EXPECT_EQ(offField, 0) << "text pixels on the frame; the text's top row is " << top;
      GuiDestroyWindow(drop);
    }
}

// ---- Check boxes ------------------------------------------------------------------------------------------

TEST_F(ListTest, CheckBoxTable) {
  GuiWindow* boxes[3];
  for (int i = 0; i < 3; ++i) {
    GuiRect r{40, 100 + 30 * i, 240, 124 + 30 * i};
    boxes[i] = GuiCreateCheckBox(owner, &r, "caption", 10 + i, 0);
    ASSERT_NE(boxes[i], nullptr);
  }
  auto data = [](GuiWindow* w) { return reinterpret_cast<GuiCheckBoxData*>(w->user[0]); };
  auto clickBox = [&](GuiWindow* w) {
    GuiCheckBoxData* d = data(w);
    Click(w->rect.left + d->boxRect.left + 2, w->rect.top + d->boxRect.top + 2);
    GuiRunFrame();
  };
  // The box is at the right; the caption does nothing.
  EXPECT_EQ(data(boxes[0])->boxRect.right, boxes[0]->rect.Width());
  Click(boxes[0]->rect.left + 5, boxes[0]->rect.top + 5);
  GuiRunFrame();
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(GuiSendMessage(boxes[0], kGuiGetCheck, 0, 0), 0);
  // Alone: a click flips it and tells the owner.
  clickBox(boxes[0]);
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_EQ(Notes()[0].message, uint32_t(kGuiCommand));
  EXPECT_EQ(Notes()[0].a, 10);
  EXPECT_EQ(Notes()[0].b, 1);
  // Disabled: clicks are ignored, 18 still works.
  GuiSetState(boxes[1], kGuiStateDisabled, 1);
  GuiSendMessage(boxes[1], kGuiLeftDown, data(boxes[1])->boxRect.left + 1, data(boxes[1])->boxRect.top + 1);
  EXPECT_EQ(GuiSendMessage(boxes[1], kGuiGetCheck, 0, 0), 0);
  GuiSendMessage(boxes[1], kGuiSetCheck, 1, 0);
  EXPECT_EQ(GuiSendMessage(boxes[1], kGuiGetCheck, 0, 0), 1);
  GuiSetState(boxes[1], kGuiStateDisabled, 0);
  GuiSendMessage(boxes[1], kGuiSetCheck, 0, 0);
  // Groups: fewer than 1 or more than 19 boxes make none.
  EXPECT_EQ(GuiGroupCheckBoxes(boxes, 0), nullptr);
  EXPECT_EQ(GuiGroupCheckBoxes(boxes, -3), nullptr);
  EXPECT_EQ(GuiGroupCheckBoxes(boxes, 20), nullptr);
  GuiCheckBoxGroup* g = GuiGroupCheckBoxes(boxes, 3);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->checkedId, 10);
  Notes().clear();
  struct Step {
    const char* what;
    int box;          // index clicked, or -1 for message 18 (a = 0) to box `target`
    int target;
    int want[3];
    int notes;
  };
  const Step steps[] = {
      {"click the second", 1, 1, {0, 1, 0}, 1},
      {"click the checked one again: sent again", 1, 1, {0, 1, 0}, 1},
      {"18 with a = 0 on an unchecked member checks it", -1, 2, {0, 0, 1}, 0},
      {"click the first", 0, 0, {1, 0, 0}, 1},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    size_t before = Notes().size();
    if (s.box >= 0) clickBox(boxes[s.box]);
    else GuiSendMessage(boxes[s.target], kGuiSetCheck, 0, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GuiSendMessage(boxes[i], kGuiGetCheck, 0, 0), s.want[i]) << i;
    ASSERT_EQ(int(Notes().size() - before), s.notes);
    if (s.notes) {
      EXPECT_EQ(Notes().back().a, 10 + s.target);
      EXPECT_EQ(Notes().back().b, 1);
    }
  }
  // Two members with one id are checked together.
  boxes[2]->id = 11;
  clickBox(boxes[1]);
  EXPECT_EQ(GuiSendMessage(boxes[1], kGuiGetCheck, 0, 0), 1);
  EXPECT_EQ(GuiSendMessage(boxes[2], kGuiGetCheck, 0, 0), 1);
  EXPECT_EQ(GuiSendMessage(boxes[0], kGuiGetCheck, 0, 0), 0);
  boxes[2]->id = 12;
}

TEST_F(ListTest, RegroupingAndDestroyingDissolveGroups) {
  GuiWindow* boxes[4];
  for (int i = 0; i < 4; ++i) {
    GuiRect r{40, 100 + 30 * i, 240, 124 + 30 * i};
    boxes[i] = GuiCreateCheckBox(owner, &r, nullptr, 20 + i, 1);
  }
  auto group = [](GuiWindow* w) { return reinterpret_cast<GuiCheckBoxData*>(w->user[0])->group; };
  GuiCheckBoxGroup* first = GuiGroupCheckBoxes(boxes, 2);
  ASSERT_NE(first, nullptr);
  // Box 1 joins a new group with 2 and 3: its old group dissolves, box 0 is on its own.
  GuiCheckBoxGroup* second = GuiGroupCheckBoxes(boxes + 1, 3);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(group(boxes[0]), nullptr);
  EXPECT_EQ(group(boxes[1]), second);
  // A destroyed member dissolves its group; the others are independent and clickable.
  GuiDestroyWindow(boxes[2]);
  EXPECT_EQ(group(boxes[1]), nullptr);
  EXPECT_EQ(group(boxes[3]), nullptr);
  GuiSendMessage(boxes[3], kGuiSetCheck, 1, 0);
  EXPECT_EQ(GuiSendMessage(boxes[3], kGuiGetCheck, 0, 0), 1);
  EXPECT_EQ(GuiSendMessage(boxes[1], kGuiGetCheck, 0, 0), 1) << "independent now: each keeps its state";
}

// ---- Tabs ---------------------------------------------------------------------------------------------------

TEST_F(ListTest, TabClicksAndSelection) {
  GuiRect r1{40, 40, 130, 64}, r2{132, 40, 222, 64};
  GuiWindow* a = GuiCreateTabButton(owner, &r1, "notebooktab.bmp", 0xA1);
  GuiWindow* b = GuiCreateTabButton(owner, &r2, "notebooktab.bmp", 0xB2);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->user[1], 0u) << "the tab bitmap comes from the cache";
  Click(60, 50);
  GuiRunFrame();
  ASSERT_EQ(Notes().size(), 1u);
  EXPECT_EQ(Notes()[0].message, uint32_t(kGuiTabChosen));
  EXPECT_EQ(Notes()[0].a, 0xA1);
  EXPECT_EQ(GuiTextButtonGetState(a), 4) << "a click does not change the tab by itself";
  EXPECT_EQ(GuiGetCapture(), nullptr);
  GuiSendMessage(a, kGuiTabSelect, 0, 0);
  EXPECT_EQ(GuiTextButtonGetState(a), 2);
  EXPECT_EQ(a->user[2], 1u);
  b->user[2] = 1;
  GuiSendMessage(b, kGuiTabDeselect, 0, 0);
  EXPECT_EQ(b->user[2], 0u) << "deselecting a tab that is not pressed still clears the word";
  GuiSetState(b, kGuiStateDisabled, 1);
  GuiSendMessage(b, kGuiTabSelect, 0, 0);
  EXPECT_EQ(GuiTextButtonGetState(b), 1);
  EXPECT_EQ(b->user[2], 0u);
  GuiRunFrame();
  GuiDestroyWindow(a);  // its cache reference goes with it
}

}  // namespace
