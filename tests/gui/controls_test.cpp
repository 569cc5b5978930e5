// Text edit, labels, scroll bar and slider, and the message and input boxes, including the
// modal scenario with a second thread feeding the input queue.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include "gui_fixture.h"
#include "support/watchdog.h"

using namespace guitest;

namespace {

GuiWindow* SingleLineEdit(GuiWindow* parent, uint32_t extra = 0) {
  GuiRect r{20, 20, 320, 50};
  GuiWindow* e = GuiCreateTextEdit(parent, &r, "textsinglelin.BMP", 40, uint32_t(kGuiStyleSingleLine) | uint32_t(kGuiStyleTextLeft) | extra);
  if (e) GuiBringToFront(e);
  return e;
}

std::string TextOf(GuiWindow* w) { return w && w->text ? w->text : ""; }

TEST_F(GuiTest, SingleLineEditLengthLimitAndDeletion) {
  GuiWindow* e = SingleLineEdit(root);
  ASSERT_NE(e, nullptr);
  GuiSendMessage(e, kGuiEntryLimit, 29, 0);
  std::string want;
  for (int i = 0; i < 30; ++i) Key(0x1E);  // 'a' thirty times
  GuiRunFrame();
  EXPECT_EQ(TextOf(e), std::string(29, 'a'));
  Key(0x0E);  // Backspace
  Key(0xCB);  // Left
  Key(0xCB);
  Key(0xD3);  // Delete
  GuiRunFrame();
  EXPECT_EQ(TextOf(e), std::string(27, 'a'));
  Key(0x1E, 0x100);  // Shift: 'A' at the caret, one before the end
  GuiRunFrame();
  EXPECT_EQ(TextOf(e), std::string(26, 'a') + "A" + "a");
}

TEST_F(GuiTest, SingleLineEditDropsLineBreaksAndLaysOutAtMost255) {
  GuiWindow* e = SingleLineEdit(root);
  GuiSetText(e, "AB\r\nCD");
  EXPECT_EQ(TextOf(e), "ABCD");
  std::string longText(400, 'x');
  GuiSetText(e, longText.c_str());
  GuiTextEditState* s = GuiTextEditGetState(e);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->lineLengths[0], 255);
  EXPECT_GT(s->columns[0][255], s->columns[0][254]);
}

TEST_F(GuiTest, TypingReplacesSelectionAndArrowsWaitForItToGo) {
  GuiWindow* e = SingleLineEdit(root);
  GuiSetText(e, "HELLO");
  GuiTextEditState* s = GuiTextEditGetState(e);
  s->selectionStart = 1;
  s->selectionEnd = 4;
  Key(0xCD);  // arrows do nothing while a selection exists
  GuiRunFrame();
  EXPECT_EQ(s->selectionStart, 1);
  Key(0x3B);  // F1 gives no character but still deletes the selection
  GuiRunFrame();
  EXPECT_EQ(TextOf(e), "HO");
  s->selectionStart = 0;
  s->selectionEnd = 1;
  Key(0x2D);  // 'x'
  GuiRunFrame();
  EXPECT_EQ(TextOf(e), "xO");
}

int32_t CountsCommands(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) {
  Log().push_back({w->id, m});
  return GuiWindowProc(w, m, a, b);
}

TEST_F(GuiTest, CtrlKeysGoOnToHotKeysAndReadOnlyEditIgnoresInput) {
  GuiWindow* e = SingleLineEdit(root);
  GuiRect r{400, 400, 420, 420};
  GuiWindow* hot = GuiCreateWindow(root, &r, CountsCommands, 77, 0, nullptr, 1);
  hot->hotKeyScan = 0x1F;
  hot->hotKeyModifiers = 0x400;
  GuiBringToFront(e);
  Key(0x1F, 0x400);  // Ctrl+S
  GuiRunFrame();
  EXPECT_EQ(TextOf(e), "");
  EXPECT_EQ(Count(77, kGuiHotKey), 1);
  GuiWindow* ro = SingleLineEdit(root, kGuiEditReadOnly);
  GuiSetText(ro, "fixed");
  GuiBringToFront(ro);
  Key(0x1E);
  Click(ro->rect.left + 20, ro->rect.top + 10);
  GuiRunFrame();
  EXPECT_EQ(TextOf(ro), "fixed");
  EXPECT_EQ(GuiTextEditGetState(ro)->selectionStart, -1);
}

TEST_F(GuiTest, ClickClearsSelectionAndPlacesCaret) {
  GuiWindow* e = SingleLineEdit(root);
  GuiSetText(e, "ABCDEF");
  GuiTextEditState* s = GuiTextEditGetState(e);
  s->selectionStart = 0;
  s->selectionEnd = 3;
  int32_t x = e->rect.left + s->textRect.left + s->columns[0][2];
  Click(x, e->rect.top + 15);
  GuiRunFrame();
  EXPECT_EQ(s->selectionStart, -1);
  EXPECT_EQ(s->caret & 0xFFFF, 2u);
}

TEST_F(GuiTest, MultiLineWrapsAfterBlankAndLosesScrollBarWhenItFits) {
  GuiRect r{20, 100, 220, 180};
  GuiWindow* e = GuiCreateTextEdit(root, &r, "textmultilin.BMP", 41, 0);
  ASSERT_NE(e, nullptr);
  GuiTextEditState* s = GuiTextEditGetState(e);
  // Two words whose width ends inside the second: the line breaks after the blank.
  int32_t width = s->textRect.Width();
  std::string first = "AAAA", second;
  while (GuiGetTextWidth(2, (first + " " + second).c_str()) < width * 3 / 2) second += "B";
  GuiSetText(e, (first + " " + second).c_str());
  ASSERT_GE(s->lineCount, 2);
  EXPECT_EQ(std::string(s->lineStarts[0], size_t(s->lineLengths[0])), first + " ");
  // A run of letters longer than the width is cut where the width ends.
  std::string run(200, 'W');
  GuiSetText(e, run.c_str());
  EXPECT_GT(s->lineLengths[0], 0);
  EXPECT_LT(s->lineLengths[0], 200);
  // Many lines: a scroll bar; shrinking back: it goes and the first line returns to 0.
  std::string many;
  for (int i = 0; i < 20; ++i) many += "line\r\n";
  GuiSetText(e, many.c_str());
  EXPECT_NE(s->scrollBar, nullptr);
  GuiSendMessage(e, kGuiScrollLineDown, 0, 0);
  EXPECT_EQ(s->firstLine, 1);
  GuiSetText(e, "short");
  EXPECT_EQ(s->scrollBar, nullptr);
  EXPECT_EQ(s->firstLine, 0);
}

TEST_F(GuiTest, LabelSizing) {
  GuiRect r{10, 20, 0, 0};
  GuiWindow* single = GuiCreateTextLabel(root, &r, "Label text", 1, kGuiStyleSingleLine);
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(r.right, 10 + GuiGetTextWidth(1, "Label text"));
  EXPECT_EQ(r.bottom, 20 + GuiGetFontHeight(1));
  // One line 250 pixels wide against a right edge 100 pixels away: three rows.
  std::string line;
  while (GuiGetTextWidth(1, line.c_str()) < 250) line += "m";
  int32_t w = GuiGetTextWidth(1, line.c_str());
  GuiRect wrap{0, 0, 100, 0};
  GuiCreateTextLabel(root, &wrap, line.c_str(), 2, 0);
  EXPECT_EQ(wrap.bottom, GuiGetFontHeight(1) * ((w + 99) / 100));
  GuiRect none{0, 0, 0, 0};
  GuiCreateTextLabel(root, &none, "ab\nabcdef", 3, 0);
  EXPECT_EQ(none.right, GuiGetTextWidth(1, "abcdef"));
  EXPECT_EQ(none.bottom, 2 * GuiGetFontHeight(1));
  GuiRunFrame();  // the posted layout does not undo the wrapping
  GuiWindow* wrapped = GuiFindWindowById(root, 2);
  EXPECT_EQ(wrapped->rect.Width(), 100);
  GuiRect empty{0, 0, 0, 0};
  GuiWindow* blank = GuiCreateTextLabel(root, &empty, "", 4, kGuiStyleSingleLine);
  EXPECT_EQ(TextOf(blank), " ");
}

// A line wider than its rectangle is drawn narrowed into it (the notebook's 34-pixel trigger
// tabs): unclipped, the plain line runs out of the rectangle and the fitted one stays inside,
// spread over most of it; a line that fits is drawn as it is.
TEST_F(GuiTest, ALineTooWideForItsRectangleIsDrawnNarrowedIntoIt) {
  gdi::Bitmap* screen = gdi::CreateScreenBitmap(120, 30);
  gdi::DC* dc = gdi::CreateCompatibleDC(nullptr);
  gdi::SelectBitmap(dc, screen);
  gdi::SetBkMode(dc, gdi::kTransparent);
  gdi::SetTextColor(dc, 0x000000);
  const GuiRect tab{40, 0, 40 + 28, 30};
  const uint32_t format = gdi::kDtSingleLine | gdi::kDtCenter | gdi::kDtVCenter | gdi::kDtNoClip;
  // Ink columns of a drawing: the first and last, and how many lie outside the tab.
  auto ink = [&](bool fitted, const char* text, int32_t* first, int32_t* last) {
    gdi::FillRect(dc, {0, 0, 120, 30}, 0xFFFFFF);
    gdi::SelectFont(dc, GuiSession.fonts[2]);
    GuiRect r = tab;
    if (fitted) GuiDrawTextLine(dc, 2, text, -1, &r, format);
    else gdi::DrawText(dc, text, -1, &r, format);
    *first = 120, *last = -1;
    int outside = 0;
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 120; ++x)
        if (gdi::GetPixel(dc, x, y) == 0) {
          *first = std::min(*first, x), *last = std::max(*last, x);
          outside += x < tab.left || x >= tab.right;
        }
    return outside;
  };
  ASSERT_GT(GuiGetTextWidth(2, "Action") - 2 * 6, tab.Width());
  int32_t first = 0, last = 0;
  EXPECT_GT(ink(false, "Action", &first, &last), 0);
  EXPECT_EQ(ink(true, "Action", &first, &last), 0);
  EXPECT_GE(last - first + 1, tab.Width() * 3 / 4);
  // A caption that fits is left alone.
  int32_t plainFirst = 0, plainLast = 0;
  ink(false, "Info", &plainFirst, &plainLast);
  ink(true, "Info", &first, &last);
  EXPECT_EQ(first, plainFirst);
  EXPECT_EQ(last, plainLast);
  gdi::DeleteDC(dc);
  gdi::DeleteBitmap(screen);
}

uint32_t fakeNow = 1000;
uint32_t FakeClock() { return fakeNow; }

int32_t ScrollParent(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) {
  if (m >= kGuiScrollLineUp && m <= kGuiScrollThumbEnd) Log().push_back({w->id, m});
  return GuiWindowProc(w, m, a, b);
}

TEST_F(GuiTest, ScrollArrowRepeatCadence) {
  GuiMillisecondClock = FakeClock;
  GuiRect pr{100, 100, 140, 400};
  GuiWindow* parent = GuiCreateWindow(root, &pr, ScrollParent, 50, 0, nullptr, 1);
  GuiRect br{0, 0, 16, 300};
  GuiWindow* bar = GuiCreateScrollBar(parent, &br, 51, kGuiScrollVertical);
  ASSERT_NE(bar, nullptr);
  GuiSendMessage(bar, kGuiScrollSetRange, 0, 10);
  GuiRunFrame();
  Log().clear();
  Mouse(9, 105, 105);
  Mouse(1, 105, 105);  // on the up arrow
  GuiRunFrame();
  EXPECT_EQ(Count(50, kGuiScrollLineUp), 1);
  for (int tick = 1; tick <= 4; ++tick) {
    fakeNow += 67;
    GuiRunFrame();
  }
  EXPECT_EQ(Count(50, kGuiScrollLineUp), 1);  // four ticks of delay
  for (int tick = 1; tick <= 3; ++tick) {
    fakeNow += 67;
    GuiRunFrame();
  }
  EXPECT_EQ(Count(50, kGuiScrollLineUp), 4);  // then one per tick
  Mouse(9, 105, 200);  // off the arrow: stops
  fakeNow += 67;
  GuiRunFrame();
  fakeNow += 67;
  GuiRunFrame();
  EXPECT_EQ(Count(50, kGuiScrollLineUp), 4);
  Mouse(9, 105, 105);  // back: resumes without a new delay
  fakeNow += 67;
  GuiRunFrame();
  EXPECT_EQ(Count(50, kGuiScrollLineUp), 5);
  Mouse(2, 105, 105);
  GuiRunFrame();
}

// An owner that answers a scroll notification by destroying the bar (a page that rebuilds
// itself): the bar reads nothing of itself afterwards.
uint32_t destroyBarOn = 0;
int32_t DestroysBar(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) {
  if (m == destroyBarOn && b) GuiDestroyWindow(reinterpret_cast<GuiWindow*>(b));
  return ScrollParent(w, m, a, b);
}

TEST_F(GuiTest, ScrollBarDestroyedByItsOwnNotification) {
  // Down arrow pressed; the thumb let go (the thumb sits at the top at position 0).
  const struct {
    uint32_t message;
    int32_t x, y;
  } cases[] = {{kGuiScrollLineDown, 105, 395}, {kGuiScrollThumbEnd, 105, 125}};
  for (const auto& c : cases) {
    destroyBarOn = c.message;
    GuiRect pr{100, 100, 140, 400};
    GuiWindow* parent = GuiCreateWindow(root, &pr, DestroysBar, 50, 0, nullptr, 1);
    GuiRect br{0, 0, 16, 300};
    GuiWindow* bar = GuiCreateScrollBar(parent, &br, 51, kGuiScrollVertical);
    ASSERT_NE(bar, nullptr);
    GuiSendMessage(bar, kGuiScrollSetRange, 0, 10);
    GuiRunFrame();
    Log().clear();
    Mouse(9, c.x, c.y);
    Mouse(1, c.x, c.y);
    Mouse(2, c.x, c.y);
    GuiRunFrame();
    EXPECT_EQ(Count(50, c.message), 1) << c.message;
    EXPECT_FALSE(GuiIsWindowAlive(bar));
    GuiDestroyWindow(parent);
  }
  destroyBarOn = 0;
}

TEST_F(GuiTest, EmptyRangeAndShortBarsAreSafe) {
  GuiRect br{0, 0, 16, 20};  // shorter than three buttons
  GuiWindow* bar = GuiCreateScrollBar(root, &br, 52, kGuiScrollVertical);
  EXPECT_EQ(GuiScrollBarHitTest(bar, 5, 5), 0);  // empty range: nothing to hit
  GuiSendMessage(bar, kGuiScrollSetRange, 0, 5);
  GuiSendMessage(bar, kGuiScrollSetPos, 9, 0);
  int32_t pos = -1;
  GuiSendMessage(bar, kGuiScrollGetPos, reinterpret_cast<GuiParam>(&pos), 0);
  EXPECT_EQ(pos, 5);
  GuiSendMessage(bar, kGuiScrollSetRange, 7, 9);
  GuiSendMessage(bar, kGuiScrollGetPos, reinterpret_cast<GuiParam>(&pos), 0);
  EXPECT_EQ(pos, 7);
  GuiRunFrame();
  GuiRect sr{300, 100, 340, 360};
  GuiSlider* slider = GuiCreateSlider(root, &sr, 53, kGuiStyleShaped, nullptr, "sliderv.bmp", 0);
  ASSERT_NE(slider, nullptr);
  GuiRunFrame();
  Click(slider->rect.left + 20, slider->rect.top + 40);
  GuiRunFrame();
  EXPECT_EQ(slider->checked, 0);
}

TEST_F(GuiTest, VerticalSliderReportsEndsAndClamps) {
  GuiRect sr{300, 100, 340, 360};
  GuiSlider* s = GuiCreateSlider(root, &sr, 54, kGuiStyleShaped, nullptr, "sliderv.bmp", 100);
  ASSERT_NE(s, nullptr);
  GuiRunFrame();
  GuiRect min, hit;
  GuiFindBitmapRect(s->bitmap, "MINV", &min);
  GuiFindBitmapRect(s->bitmap, "HITV", &hit);
  int32_t x = s->rect.left + (s->imageCell.left + s->imageCell.right) / 2;
  int32_t top = s->rect.top + s->imageCell.top + min.Height() + hit.Height() / 2;
  Mouse(9, x, top);
  Mouse(1, x, top + 1);
  GuiRunFrame();
  EXPECT_LE(s->checked, 1);
  Mouse(9, x, s->rect.bottom + 500);  // held and dragged past the end
  GuiRunFrame();
  EXPECT_EQ(s->checked, 100);
  Mouse(2, x, s->rect.bottom + 500);
  GuiRunFrame();
}

// ---- Boxes -----------------------------------------------------------------------------------

GuiRect seenRect;
void MeasureAndClose(GuiWindow* panel) {
  seenRect = panel->rect;
  GuiDestroyWindow(panel);
}

TEST_F(GuiTest, BoxGeometry) {
  GuiModalPassHook = MeasureAndClose;
  EXPECT_EQ(GuiMessageBox(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(seenRect.Width(), 200);
  EXPECT_EQ(seenRect.Height(), 135);
  std::string title;
  while (GuiGetTextWidth(0, title.c_str()) < 700) title += "W";
  GuiMessageBox(title.c_str(), "OK", nullptr, nullptr, "x");
  EXPECT_EQ(seenRect.Width(), 640);
  // Centred on the root.
  EXPECT_EQ(seenRect.left, (GuiSession.width - 640) / 2);
}

struct ButtonSpot {
  std::atomic<int> ready{0};
  std::atomic<uint32_t> where[3];
};
ButtonSpot spot;

// Publishes where each button's image lies, for the feeding thread.
void PublishButtons(GuiWindow* panel) {
  if (spot.ready) return;
  for (uint32_t i = 0; i < panel->childCount; ++i) {
    GuiWindow* c = panel->children[i];
    if (c->id < 1 || c->id > 3) continue;
    auto* b = static_cast<GuiBitmapControl*>(c);
    uint32_t x = uint32_t(c->rect.left + (b->imageCell.left + b->imageCell.right) / 2);
    uint32_t y = uint32_t(c->rect.top + (b->imageCell.top + b->imageCell.bottom) / 2);
    spot.where[c->id - 1] = (x << 16) | y;
  }
  spot.ready = 1;
}

void WaitReady() {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!spot.ready && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(GuiTest, GuiModal) {
  testsupport::Watchdog dog(std::chrono::seconds(60), "GuiModal");
  // An input box: a second thread types into its entry and clicks OK.
  spot.ready = 0;
  GuiModalPassHook = PublishButtons;
  std::thread feeder([] {
    WaitReady();
    for (uint32_t scan : {0x2EU, 0x18U, 0x2DU}) Key(scan);  // c o x
    Key(0x0EU);                                              // Backspace
    Key(0x10U, 0x100);                                       // Shift+q
    uint32_t at = spot.where[0];
    Mouse(9, int32_t(at >> 16), int32_t(at & 0xFFFF));
    Mouse(1, int32_t(at >> 16), int32_t(at & 0xFFFF));
    Mouse(2, int32_t(at >> 16), int32_t(at & 0xFFFF));
  });
  char name[30] = "Red";
  int pressed = GuiInputBox("Callsign", "OK", "Cancel", nullptr, "Your callsign:", name, 29);
  feeder.join();
  EXPECT_EQ(pressed, 1);
  EXPECT_STREQ(name, "RedcoQ");  // the caret starts after the preset text
  EXPECT_EQ(GuiMessageBoxPanel(), nullptr);

  // A three-button box: Space presses the second (black) button, Escape would take the third.
  spot.ready = 0;
  std::thread keys([] {
    WaitReady();
    Key(57);
  });
  const char* title = "Leave";  // literals: the box converts copies
  pressed = GuiMessageBox(title, "Save", "Discard", "Cancel", "Leave the planner?");
  keys.join();
  EXPECT_EQ(pressed, 2);
  EXPECT_STREQ(title, "Leave");
}

// A second box opened while an input box runs (a screen's timer reporting a lost connection):
// the first box still hands back its own button and text, or 0 when it is closed unanswered.
struct NestedBoxScript {
  int stage = 0;
  bool answerOuter = true;
  GuiWindow* outer = nullptr;
  int nestedResult = -1;
} nested;

void NestedBoxPass(GuiWindow* panel) {
  NestedBoxScript& n = nested;
  if (n.stage == 0) {
    n.stage = 1;
    n.outer = panel;
    n.nestedResult = GuiMessageBox("Lost", "OK", nullptr, nullptr, "Connection lost");
    n.stage = 3;
  } else if (n.stage == 1 && panel != n.outer) {
    n.stage = 2;
    GuiSendMessage(panel, kGuiCommand, 1, 0);
  } else if (n.stage == 3 && panel == n.outer) {
    n.stage = 4;
    if (!n.answerOuter) {
      GuiDestroyWindow(panel);
      return;
    }
    for (uint32_t i = 0; i < panel->childCount; ++i)
      if (panel->children[i]->handler == GuiTextEditProc) GuiSetText(panel->children[i], "typed");
    GuiSendMessage(panel, kGuiCommand, 2, 0);
  }
}

TEST_F(GuiTest, InputBoxAnswersForItselfAfterABoxOpenedInsideIt) {
  for (bool answer : {true, false}) {
    nested = NestedBoxScript{};
    nested.answerOuter = answer;
    GuiModalPassHook = NestedBoxPass;
    char name[30] = "Red";
    int pressed = GuiInputBox("Callsign", "OK", "Cancel", nullptr, "Your callsign:", name, 29);
    EXPECT_EQ(nested.nestedResult, 1);
    EXPECT_EQ(pressed, answer ? 2 : 0);
    EXPECT_STREQ(name, answer ? "typed" : "Red");
  }
}

TEST_F(GuiTest, BoxHotKeysByButtonCount) {
  GuiModalPassHook = [](GuiWindow* panel) {
    static int passes = 0;
    if (++passes == 1) Key(1);  // Escape: nothing with one button
    if (passes == 3) Key(28);   // Enter presses it
    if (passes > 50) GuiDestroyWindow(panel);
  };
  EXPECT_EQ(GuiMessageBox("One", "OK", nullptr, nullptr, "Only one button"), 1);
  GuiModalPassHook = [](GuiWindow* panel) {
    if (spot.ready) return;
    spot.ready = 1;
    GuiWindow* b2 = GuiFindWindowById(panel, 2);
    EXPECT_STREQ(b2->bitmap->fileName, "ButRed.bmp");
    EXPECT_EQ(b2->hotKeyScan, 1u);
    Key(1);
  };
  spot.ready = 0;
  EXPECT_EQ(GuiMessageBox("Two", "OK", "Cancel", nullptr, "Two buttons"), 2);
}

TEST_F(GuiTest, InputBoxKeepsAtMostMaxLength) {
  GuiModalPassHook = [](GuiWindow* panel) {
    static bool typed = false;
    if (!typed) {
      typed = true;
      for (int i = 0; i < 8; ++i) Key(0x1E);
      return;
    }
    GuiWindow* ok = GuiFindWindowById(panel, 1);
    GuiSendMessage(panel, kGuiCommand, 1, reinterpret_cast<GuiParam>(ok));
  };
  char text[6] = "";
  EXPECT_EQ(GuiInputBox("t", "OK", nullptr, nullptr, nullptr, text, 5), 1);
  EXPECT_STREQ(text, "aaaaa");
}

}  // namespace

#include "app/app.h"

namespace {
TEST_F(GuiTest, ModalLoopEndsWhenTheProgramIsClosing) {
  // The game thread told to end (the window thread cleared its run flag): the box goes and
  // its caller sees no button pressed, instead of a loop that never ends.
  ThreadId saved = GameThreadId;
  GameThreadId = ThreadCurrentId();
  GameRunning = 0;
  EXPECT_EQ(GuiMessageBox("Closing", "OK", nullptr, nullptr, "Bye"), 0);
  GameThreadId = saved;
  EXPECT_EQ(GuiMessageBoxPanel(), nullptr);
  EXPECT_EQ(GuiSession.topLevel.size(), 0u);
}
}  // namespace
