// Text entry as a player meets it: what is typed is kept in order up to the layout's capacity,
// drawn text, caret and click agree for every alignment, the focus leaving an edit finishes
// it, the ellipsis styles shorten a long text; the input box's keys and caret, a message box
// longer than the screen, a drop-down longer than the screen, and extreme scroll ranges.
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "gui_fixture.h"
#include "views/input.h"

using namespace guitest;

namespace {

uint32_t frozenNow = 100000;
uint32_t FrozenClock() { return frozenNow; }

std::string TextOf(GuiWindow* w) { return w && w->text ? w->text : ""; }

void Type(GuiWindow* e, uint32_t scan) { GuiSendMessage(e, kGuiKeyDown, scan, 0); }

// Letters and digits in turn, so that any reordering shows.
uint32_t ScanAt(size_t i) {
  static const std::vector<uint32_t> scans = [] {
    std::vector<uint32_t> v;
    for (uint32_t s = 0x10; s <= 0x19; ++s) v.push_back(s);
    for (uint32_t s = 0x1E; s <= 0x26; ++s) v.push_back(s);
    for (uint32_t s = 0x2C; s <= 0x32; ++s) v.push_back(s);
    for (uint32_t s = 0x02; s <= 0x0B; ++s) v.push_back(s);
    return v;
  }();
  return scans[i % scans.size()];
}

const uint32_t kAlignments[] = {kGuiStyleTextLeft, 0, kGuiStyleTextRight};

// Typed text reads back in order: a single line keeps up to 255 characters, a multi-line edit
// up to 120 lines, and what goes beyond the capacity is refused, never put in elsewhere.
TEST_F(GuiTest, TypedTextRoundTripsUpToTheLayoutsCapacity) {
  struct Case {
    bool multi;
    int count;  // characters (single line) or lines of two characters (multi-line)
  } cases[] = {{false, 0}, {false, 255}, {false, 256}, {false, 300}, {true, 120}, {true, 121}};
  for (uint32_t align : kAlignments)
    for (const Case& c : cases) {
      GuiRect r = c.multi ? GuiRect{20, 100, 420, 300} : GuiRect{20, 20, 320, 50};
      uint32_t style = align | (c.multi ? 0u : uint32_t(kGuiStyleSingleLine));
      GuiWindow* e = GuiCreateTextEdit(root, &r, c.multi ? "textmultilin.BMP" : "textsinglelin.BMP", 40, style);
      ASSERT_NE(e, nullptr);
      GuiBringToFront(e);
      std::string want;
      size_t k = 0;
      if (!c.multi) {
        for (int i = 0; i < c.count; ++i, ++k) {
          Type(e, ScanAt(k));
          if (i < kGuiEditMaxColumns) want += char(KeyboardScanToChar(int(ScanAt(k)), 0));
        }
      } else {
        for (int line = 0; line < c.count; ++line) {
          if (line > 0) {
            Type(e, 0x1C);
            if (line < kGuiEditMaxLines) want += '\r';  // the 120th Enter finds no line for the caret
          }
          for (int i = 0; i < 2; ++i, ++k) {
            Type(e, ScanAt(k));
            want += char(KeyboardScanToChar(int(ScanAt(k)), 0));
          }
        }
      }
      std::string label = (c.multi ? "lines " : "characters ") + std::to_string(c.count) + ", style " +
                          std::to_string(style);
      EXPECT_EQ(TextOf(e), want) << label;
      GuiTextEditState* s = GuiTextEditGetState(e);
      int32_t line = int32_t(s->caret >> 16), column = int32_t(s->caret & 0xFFFF);
      EXPECT_EQ(line, s->lineCount - 1) << label;
      EXPECT_EQ(int32_t(s->lineStarts[line] - (e->text ? e->text : s->lineStarts[0])) + column, int32_t(want.size()))
          << label;
      GuiDestroyWindow(e);
    }
}

TEST_F(GuiTest, EnterPutsTheCaretOnTheNewLine) {
  GuiRect r{20, 100, 420, 300};
  GuiWindow* e = GuiCreateTextEdit(root, &r, "textmultilin.BMP", 41, 0);
  GuiBringToFront(e);
  GuiSetText(e, "first");
  GuiTextEditSetCaret(e, 5);
  Type(e, 0x1C);
  GuiTextEditState* s = GuiTextEditGetState(e);
  EXPECT_EQ(s->caret, 1u << 16);
  Type(e, 0x1E);
  EXPECT_EQ(TextOf(e), "first\ra");
  // An Enter in the middle of a line: the rest of it starts the next line with the caret.
  GuiTextEditSetCaret(e, 2);
  Type(e, 0x1C);
  EXPECT_EQ(TextOf(e), "fi\rrst\ra");
  EXPECT_EQ(s->caret, 1u << 16);
}

struct Ink {
  int32_t first = INT32_MAX, last = INT32_MIN;
};

// The extent of one colour along a row of the screen.
Ink RowExtent(int32_t y, int32_t from, int32_t to, uint32_t colour) {
  Ink ink;
  gdi::DC* dc = GuiGetSurfaceDC(nullptr);
  for (int32_t x = from; x < to; ++x)
    if (gdi::GetPixel(dc, x, y) == colour) {
      ink.first = std::min(ink.first, x);
      ink.last = std::max(ink.last, x);
    }
  GuiReleaseSurfaceDC(dc);
  return ink;
}

// Centred and right-aligned fields: the selection is one run where its characters are, the
// caret stands right after the text, and a click lands on the boundary under it.
TEST_F(GuiTest, DrawnTextCaretAndClickAgreeForEveryAlignment) {
  GuiMillisecondClock = FrozenClock;
  const char* text = "The quick brown fox";
  const int32_t length = int32_t(std::strlen(text));
  const uint32_t colours[5] = {0x000000, 0xFFFFFF, 0x808080, 0x0000FF, 0x000000};  // red behind a selection
  for (uint32_t align : kAlignments) {
    GuiRect r{20, 20, 320, 50};
    GuiWindow* e = GuiCreateTextEdit(root, &r, "textsinglelin.BMP", 40, kGuiStyleSingleLine | align);
    GuiSetColors(e, colours);
    GuiSetText(e, text);
    GuiBringToFront(e);
    GuiTextEditState* s = GuiTextEditGetState(e);
    int32_t left = e->rect.left + s->textRect.left, width = s->textRect.Width(), textWidth = s->columns[0][length];
    int32_t start = align == kGuiStyleTextLeft ? left : align == kGuiStyleTextRight ? left + width - textWidth
                                                                                     : left + (width - textWidth) / 2;
    int32_t middle = e->rect.top + s->textRect.top + s->textRect.Height() / 2;
    std::string label = "style " + std::to_string(align);

    s->selectionStart = 4;
    s->selectionEnd = 9;  // "quick"
    GuiInvalidateRect(e, nullptr);
    GuiRunFrame();
    Ink red = RowExtent(middle, e->rect.left, e->rect.right, 0x0000FF);
    EXPECT_EQ(red.first, start + s->columns[0][4]) << label;
    EXPECT_EQ(red.last, start + s->columns[0][9] - 1) << label;

    GuiTextEditSetCaret(e, length);
    s->caretShown = 1;
    GuiInvalidateRect(e, nullptr);
    GuiRunFrame();
    int32_t caretX = std::min(start + textWidth, left + width - 1);
    gdi::DC* dc = GuiGetSurfaceDC(nullptr);
    int32_t caretTop = e->rect.top + s->textRect.top + (s->textRect.Height() - s->lineHeight) / 2;
    int black = 0;
    for (int32_t y = caretTop; y < caretTop + s->lineHeight; ++y) black += gdi::GetPixel(dc, caretX, y) == 0;
    GuiReleaseSurfaceDC(dc);
    EXPECT_EQ(black, s->lineHeight) << label;

    for (int32_t k : {0, 4, 10, length}) {
      Click(start + s->columns[0][k], middle);
      GuiRunFrame();
      EXPECT_EQ(int32_t(s->caret & 0xFFFF), k) << label;
      EXPECT_EQ(s->selectionStart, -1) << label;
    }
    GuiDestroyWindow(e);
  }
}

TEST_F(GuiTest, ClickingAnotherEditFinishesTheFirst) {
  GuiWindow* panel = Make(root, {0, 0, 800, 600}, 90);
  GuiRect ra{20, 20, 320, 50}, rb{20, 80, 320, 110};
  GuiWindow* a = GuiCreateTextEdit(panel, &ra, "textsinglelin.BMP", 1, kGuiStyleSingleLine);
  GuiWindow* b = GuiCreateTextEdit(panel, &rb, "textsinglelin.BMP", 2, kGuiStyleSingleLine);
  Click(100, 35);
  GuiRunFrame();
  EXPECT_EQ(GuiGetFocus(), a);
  Log().clear();
  Click(100, 95);
  GuiRunFrame();
  EXPECT_EQ(GuiGetFocus(), b);
  EXPECT_EQ(Count(90, kGuiEditFinished), 1);
  EXPECT_EQ(GuiTextEditGetState(a)->caretShown, 0);
  EXPECT_EQ(GuiTextEditGetState(b)->caretShown, 1);
  // A click into the edit that has the focus: the raise tells it once (115, then 116), as it
  // always did, and no second time for the focus move.
  Log().clear();
  Click(120, 95);
  GuiRunFrame();
  EXPECT_EQ(Count(90, kGuiEditFinished), 1);
  EXPECT_EQ(GuiGetFocus(), b);
}

// The mask of black pixels over a rectangle of the screen.
std::vector<bool> InkMask(const GuiRect& r) {
  std::vector<bool> mask;
  gdi::DC* dc = GuiGetSurfaceDC(nullptr);
  for (int32_t y = r.top; y < r.bottom; ++y)
    for (int32_t x = r.left; x < r.right; ++x) mask.push_back(gdi::GetPixel(dc, x, y) == 0);
  GuiReleaseSurfaceDC(dc);
  return mask;
}

TEST_F(GuiTest, EllipsisStylesShortenALongText) {
  const char* path = "C:\\kq7\\DATA\\missions\\campaigns\\allied\\summer offensive\\week two\\bridge at st truiden.mis";
  for (uint32_t ellipsis : {kGuiEditPathEllipsis, kGuiEditEndEllipsis}) {
    GuiRect r{20, 20, 320, 50};
    GuiWindow* e = GuiCreateTextEdit(root, &r, "EDITCTRL.BMP", 40,
                                     ellipsis | kGuiEditReadOnly | kGuiStyleSingleLine | kGuiStyleTextLeft);
    ASSERT_NE(e, nullptr);
    GuiSetText(e, path);
    GuiRunFrame();
    GuiTextEditState* s = GuiTextEditGetState(e);
    GuiRect text = s->textRect;
    GuiClientToScreenRect(e, &text);
    std::vector<bool> shown = InkMask(text);
    // The same text drawn shortened by the display's own text routine on a clear ground.
    GuiRect clear{text.left, 400, text.right, 400 + text.Height()};
    gdi::DC* dc = GuiGetSurfaceDC(nullptr);
    gdi::FillRect(dc, clear, 0xFFFFFF);
    gdi::Font* old = gdi::SelectFont(dc, GuiGetFontHandle(e));
    gdi::SetBkMode(dc, gdi::kTransparent);
    gdi::SetTextColor(dc, 0x000000);
    uint32_t format = gdi::kDtSingleLine | gdi::kDtVCenter | gdi::kDtNoPrefix | gdi::kDtLeft |
                      (ellipsis == kGuiEditPathEllipsis ? gdi::kDtPathEllipsis : gdi::kDtEndEllipsis);
    gdi::DrawText(dc, path, -1, &clear, format);
    gdi::SelectFont(dc, old);
    GuiReleaseSurfaceDC(dc);
    EXPECT_EQ(shown, InkMask(clear)) << ellipsis;
    GuiDestroyWindow(e);
    GuiRunFrame();
  }
}

// The input box: Enter and Escape reach the buttons while the entry has the focus (and Escape
// leaves a selection alone); the caret starts after the preset text.
TEST_F(GuiTest, InputBoxAnswersEnterAndEscapeFromItsEntry) {
  struct Case {
    uint32_t scan;
    int pressed;
    const char* typed;
  } cases[] = {{0x1C, 1, "Redx"}, {0x9C, 1, "Redx"}, {0x01, 2, "Red"}};
  static GuiWindow* entry;
  static uint32_t scan;
  static int passes;
  for (const Case& c : cases) {
    entry = nullptr;
    scan = c.scan;
    passes = 0;
    GuiModalPassHook = [](GuiWindow* panel) {
      ++passes;
      if (passes == 1) {
        for (uint32_t i = 0; i < panel->childCount; ++i)
          if (panel->children[i]->handler == GuiTextEditProc) entry = panel->children[i];
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(GuiGetFocus(), entry);
        EXPECT_EQ(GuiTextEditGetState(entry)->caret, 3u);
        Key(0x2D);  // x after the preset text
      } else if (passes == 2) {
        GuiTextEditState* s = GuiTextEditGetState(entry);
        s->selectionStart = 0;
        s->selectionEnd = 2;
        Key(scan);
      } else if (passes > 20) {
        GuiDestroyWindow(panel);
      }
    };
    char name[30] = "Red";
    int pressed = GuiInputBox("Callsign", "OK", "Cancel", nullptr, "Your callsign:", name, 29);
    EXPECT_EQ(pressed, c.pressed) << c.scan;
    if (pressed == 1) EXPECT_STREQ(name, c.typed) << c.scan;
  }
}

// A message longer than the screen: the box is at most the screen's height with its buttons on
// it, and the whole message scrolls in a read-only edit.
TEST_F(GuiTest, LongMessageBoxFitsTheScreenAndScrolls) {
  std::string message;
  while (message.size() < 6100) message += "The squadron takes off at dawn and meets the bombers over the coast. ";
  message.resize(6100);
  static GuiRect seen, ok;
  static GuiWindow* reader;
  static int32_t laidOut, lines, pageLines;
  reader = nullptr;
  GuiModalPassHook = [](GuiWindow* panel) {
    seen = panel->rect;
    for (uint32_t i = 0; i < panel->childCount; ++i) {
      GuiWindow* c = panel->children[i];
      if (c->id == 1) ok = c->rect;
      if (c->handler == GuiTextEditProc) reader = c;
    }
    if (reader) {
      GuiTextEditState* s = GuiTextEditGetState(reader);
      laidOut = 0;
      for (int32_t l = 0; l < s->lineCount; ++l) laidOut += s->lineLengths[l];
      lines = s->lineCount;
      pageLines = s->pageLines;
      EXPECT_NE(s->scrollBar, nullptr);
      EXPECT_TRUE(reader->style & kGuiEditReadOnly);
    }
    GuiDestroyWindow(panel);
  };
  GuiMessageBox("Briefing", "OK", nullptr, nullptr, message.c_str());
  EXPECT_LE(seen.Height(), 600);
  EXPECT_GE(seen.top, 0);
  EXPECT_LE(seen.bottom, 600);
  EXPECT_LE(ok.bottom, 600);
  ASSERT_NE(reader, nullptr);
  EXPECT_EQ(laidOut, 6100);
  EXPECT_GT(lines, pageLines);
  // A short message keeps its label.
  reader = nullptr;
  GuiMessageBox("Short", "OK", nullptr, nullptr, "Mission saved.");
  EXPECT_EQ(reader, nullptr);
}

// A drop-down of 4096 items: the open list fits the screen, holding the pointer below it
// scrolls to the end, and the last item is chosen with the mouse.
TEST_F(GuiTest, DropDownOf4096ItemsReachesItsLastItem) {
  GuiMillisecondClock = FrozenClock;
  GuiWindow* panel = Make(root, {0, 0, 800, 600}, 90);
  GuiRect r{100, 100, 300, 124};
  GuiWindow* dd = GuiCreateDropDown(panel, &r, 7, 0);
  ASSERT_NE(dd, nullptr);
  for (int i = 0; i < kGuiListMaxItems; ++i) {
    GuiListItem item{};
    std::snprintf(item.text, sizeof item.text, "Item %04d", i);
    ASSERT_EQ(GuiSendMessage(dd, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0), 1);
  }
  GuiListView* v = GuiListViewOf(dd);
  int32_t arrowX = dd->rect.left + v->arrowLeft + 4, arrowY = dd->rect.top + 10;
  Mouse(9, arrowX, arrowY);
  Mouse(1, arrowX, arrowY);
  GuiRunFrame();
  ASSERT_NE(v->popup, nullptr);
  GuiWindow* popup = v->popup;
  auto* m = reinterpret_cast<GuiDropListMetrics*>(popup->user[0]);
  EXPECT_GE(popup->rect.top, 0);
  EXPECT_LT(popup->rect.bottom, 600);
  EXPECT_LT(m->rows, kGuiListMaxItems);
  // The pointer held below the list: it scrolls, faster as it stays, until the end.
  int32_t x = popup->rect.left + m->leftMargin + 5;
  Mouse(9, x, 599);
  GuiRunFrame();
  uint32_t started = frozenNow;
  while (m->first + m->rows < kGuiListMaxItems && frozenNow - started < 60000) {
    frozenNow += 10;  // a frame every 10 ms
    GuiRunFrame();
  }
  EXPECT_EQ(m->first + m->rows, kGuiListMaxItems);
  EXPECT_LT(frozenNow - started, 4000u);
  int32_t lastRow = popup->rect.top + m->topMargin + (m->rows - 1) * m->rowHeight + m->rowHeight / 2;
  Mouse(9, x, lastRow);
  Mouse(2, x, lastRow);
  GuiRunFrame();
  EXPECT_EQ(v->popup, nullptr);
  EXPECT_EQ(GuiSendMessage(dd, kGuiListGetSelection, 0, 0), kGuiListMaxItems - 1);
  EXPECT_EQ(Count(90, kGuiSelectionChanged), 1);
}

// A pointer move over an open list repaints the rows whose highlight changed, not the list.
TEST_F(GuiTest, DropListPointerMoveRepaintsTwoRows) {
  GuiRect r{100, 100, 300, 124};
  GuiWindow* dd = GuiCreateDropDown(root, &r, 7, 0);
  for (int i = 0; i < 30; ++i) {
    GuiListItem item{};
    std::snprintf(item.text, sizeof item.text, "Row %d", i);
    GuiSendMessage(dd, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
  }
  GuiListView* v = GuiListViewOf(dd);
  int32_t ax = v->arrowLeft + 4, ay = 10;  // the drop-down's own coordinates
  Mouse(9, dd->rect.left + ax, dd->rect.top + ay);
  Mouse(1, dd->rect.left + ax, dd->rect.top + ay);
  GuiRunFrame();
  ASSERT_NE(v->popup, nullptr);
  auto* m = reinterpret_cast<GuiDropListMetrics*>(v->popup->user[0]);
  GuiRect list = v->popup->rect;
  // Pointer moves as the frame hands them to the drop-down (its coordinates): rows 3, 4.
  auto move = [&](int32_t row) {
    int32_t x = list.left + m->leftMargin + 5 - dd->rect.left;
    int32_t y = list.top + m->topMargin + row * m->rowHeight + 2 - dd->rect.top;
    GuiSendMessage(dd, kGuiMouseMove, GuiParam(uint32_t(x)), GuiParam(uint32_t(y)));
  };
  move(3);
  GuiRunFrame();
  ASSERT_EQ(GuiGetDirtyRegion(), nullptr);
  move(4);
  gdi::Rect box{};
  ASSERT_NE(GuiGetDirtyRegion(), nullptr);
  gdi::GetRgnBox(GuiGetDirtyRegion(), &box);
  EXPECT_EQ(box.top, list.top + m->topMargin + 3 * m->rowHeight);
  EXPECT_EQ(box.bottom, list.top + m->topMargin + 5 * m->rowHeight);
  EXPECT_GE(box.left, list.left);
  EXPECT_LE(box.right, list.right);
  Mouse(2, dd->rect.left + ax, dd->rect.top + ay);
  GuiRunFrame();
}

int32_t thumbReport = 0;
int32_t ThumbRecorder(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) {
  if (m == kGuiScrollThumb) thumbReport = int32_t(intptr_t(a));
  return GuiWindowProc(w, m, a, b);
}

TEST_F(GuiTest, ScrollBarTakesTheWholeIntRange) {
  GuiWindow* owner = Make(root, {380, 80, 440, 420}, 91, 0, ThumbRecorder);
  GuiRect r{10, 10, 30, 310};
  GuiWindow* bar = GuiCreateScrollBar(owner, &r, 5, kGuiScrollVertical);
  ASSERT_NE(bar, nullptr);
  GuiSendMessage(bar, kGuiScrollSetRange, GuiParam(intptr_t(INT_MIN)), GuiParam(intptr_t(INT_MAX)));
  for (int32_t p : {INT_MIN, -1, 0, INT_MAX}) {
    GuiSendMessage(bar, kGuiScrollSetPos, GuiParam(intptr_t(p)), 0);
    int32_t got = 1;
    GuiSendMessage(bar, kGuiScrollGetPos, reinterpret_cast<GuiParam>(&got), 0);
    EXPECT_EQ(got, p);
    GuiInvalidateRect(bar, nullptr);
    GuiRunFrame();
  }
  // Dragging the thumb past either end reports the range's ends.
  auto* s = reinterpret_cast<GuiScrollBarState*>(bar->user[0]);
  GuiSendMessage(bar, kGuiScrollSetPos, 0, 0);
  GuiRunFrame();
  int32_t x = bar->rect.left + s->buttonSize / 2, mid = bar->rect.top + bar->rect.Height() / 2;
  Mouse(9, x, mid);
  Mouse(1, x, mid);
  Mouse(9, x, bar->rect.bottom + 50);
  GuiRunFrame();
  EXPECT_EQ(thumbReport, INT_MAX);
  Mouse(9, x, bar->rect.top - 50);
  GuiRunFrame();
  EXPECT_EQ(thumbReport, INT_MIN);
  Mouse(2, x, bar->rect.top - 50);
  GuiRunFrame();
}

}  // namespace
