// The window tree, messages and the frame: injected input events, one frame at a time.
#include <atomic>
#include <thread>

#include "app/res.h"
#include "gui_fixture.h"

using namespace guitest;

namespace {

TEST_F(GuiTest, PostedMessageToDestroyedWindowIsDropped) {
  // The message is posted while the window is alive and the window is destroyed before a frame can
  // deliver it. Clearing the log after the destruction keeps the destroy messages out of the way,
  // and the dangling pointer is afterwards used only as a value to ask about.
  GuiWindow* w = Make(root, {10, 10, 50, 50}, 7);
  GuiRunFrame();
  GuiPostMessage(w, 5000, 1, 2, 0);
  GuiDestroyWindow(w);
  Log().clear();
  GuiRunFrame();
  EXPECT_EQ(Count(7, 5000), 0);
  EXPECT_FALSE(GuiIsWindowAlive(w));
}

// The window pool hands the block just freed to the next window: what was posted to the old
// window must not reach the new one.
TEST_F(GuiTest, PostedMessageOfDestroyedWindowDoesNotReachItsSuccessor) {
  GuiWindow* w = Make(root, {10, 10, 50, 50}, 7);
  GuiRunFrame();
  GuiPostMessage(w, kGuiLeftDown, 1, 2, 0);
  GuiDestroyWindow(w);
  GuiWindow* next = Make(root, {60, 10, 90, 50}, 8);
  ASSERT_EQ(next, w) << "the pool no longer reuses the freed block; the case is moot";
  Log().clear();
  GuiRunFrame();
  EXPECT_EQ(Count(8, kGuiLeftDown), 0);
  // A left press takes the capture for the window it reaches, so an empty capture backs up what
  // the log says about the successor.
  EXPECT_EQ(GuiGetCapture(), nullptr);
}

// A child that closes its panel from a timer, a paint or an offered key: the walks over the
// panel's children stop there (the panel, of a derived class's size, is freed at once).
uint32_t closeOn = 0;
// A hand-driven clock: time moves only when a test adds to walkNow, so a timer falls due at a
// known frame.
uint32_t walkNow = 1000;
uint32_t WalkClock() { return walkNow; }
int32_t ClosesPanel(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  // Logged before anything else, because the window may not outlive this call. Destroying the
  // parent takes this child with it, so the branch below returns at once, without handing w on to
  // GuiWindowProc.
  Log().push_back({w->id, message});
  if (message == closeOn && w->parent) {
    GuiDestroyWindow(w->parent);
    return 0;
  }
  return GuiWindowProc(w, message, a, b);
}

TEST_F(GuiTest, ChildClosingItsPanelEndsTheTimerPaintAndOfferWalks) {
  // The clock is replaced before any timer is set, so that start and expiry are both measured in
  // walkNow.
  GuiMillisecondClock = WalkClock;
  for (uint32_t message : {kGuiTimer, kGuiPaint, kGuiKeyDown}) {
    closeOn = message;
    GuiRect r{0, 0, 200, 100};
    auto* panel = new (GuiAllocWindowStorage(sizeof(GuiWindow))) GuiWindow;
    panel->storagePool = PoolGUIGeneral;
    GuiConstructWindow(panel, root, &r, 40, 0, nullptr, nullptr, 1, Recorder);
    // The closer, 41, is made between 42 and 43, so a walk in either direction has one child
    // behind it and one still to come when the panel vanishes.
    Make(panel, {0, 0, 10, 10}, 42);
    GuiWindow* closer = Make(panel, {20, 0, 30, 10}, 41, 0, ClosesPanel);
    Make(panel, {40, 0, 50, 10}, 43);
    // The timer of 10 is overtaken by the step of 20: in the first round it is set at 1000 and the
    // frame runs at 1020. In the paint round the closer gets its timer message too, but lets it
    // pass because closeOn differs.
    GuiSetTimer(closer, 10);
    walkNow += 20;
    Log().clear();
    // A key offer is called directly, while timers and paints need a frame. The last argument
    // picks the direction: 1 goes from the bottom child up, so 43 must stay unasked; the 0 used
    // further down starts at the top, so 42 must.
    if (message == kGuiKeyDown) GuiOfferMessage(panel, kGuiKeyDown, 57, 0, 1);
    else GuiRunFrame();
    EXPECT_FALSE(GuiIsWindowAlive(closer)) << message;
    EXPECT_EQ(Count(43, message), 0) << message;  // nothing after the closer
    // One more frame with the panel gone shows that nothing still refers to it or its children.
    GuiRunFrame();
  }
  // The same from the topmost child down: the offer and the hot-key search.
  for (uint32_t message : {kGuiKeyDown, kGuiHotKey}) {
    closeOn = message;
    GuiRect r{0, 0, 200, 100};
    auto* panel = new (GuiAllocWindowStorage(sizeof(GuiWindow))) GuiWindow;
    panel->storagePool = PoolGUIGeneral;
    GuiConstructWindow(panel, root, &r, 40, 0, nullptr, nullptr, 1, Recorder);
    // Both 42 and the closer answer to scan code 57. A search that went on past the closer would
    // therefore find 42 and log a kGuiHotKey for it.
    Make(panel, {0, 0, 10, 10}, 42)->hotKeyScan = 57;
    Make(panel, {20, 0, 30, 10}, 41, 0, ClosesPanel)->hotKeyScan = 57;
    Make(panel, {40, 0, 50, 10}, 43);
    Log().clear();
    if (message == kGuiKeyDown) EXPECT_EQ(GuiOfferMessage(panel, kGuiKeyDown, 57, 0, 0), nullptr);
    else EXPECT_EQ(GuiFindHotKey(panel, 57, 0), nullptr);
    EXPECT_EQ(Count(42, message), 0) << message;
  }
  closeOn = 0;
}

// A pop-up that closes itself when it loses the focus, raised, removed or destroyed while it has
// the focus: it hears of the loss once, is destroyed once, and is neither put back among its
// parent's children nor left as the focus.
int32_t ClosesOnFocusLost(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  Log().push_back({w->id, message});
  if (message == kGuiFocusLost) {
    // The loss arrives inside the very call that takes the focus away, since four of the five ways
    // below run no frame before checking. That call resumes with the window already gone, so it
    // has to notice this before it touches the window or its parent's list.
    GuiDestroyWindow(w);
    return 0;
  }
  return GuiWindowProc(w, message, a, b);
}

TEST_F(GuiTest, PopupClosingOnFocusLossIsNeitherRaisedNorFocused) {
  // Way 0 goes through injected input: a move, a press and a release at (20, 20), inside the
  // pop-up's 10..60 square, which take effect only in the frame that follows. The other ways call
  // the tree functions directly and are checked straight after.
  for (int way = 0; way < 5; ++way) {
    GuiWindow* owner = Make(root, {0, 0, 200, 200}, 70);
    GuiRect r{10, 10, 60, 60};
    auto* popup = new (GuiAllocWindowStorage(sizeof(GuiWindow))) GuiWindow;
    popup->storagePool = PoolGUIGeneral;
    GuiConstructWindow(popup, owner, &r, 71, 0, nullptr, nullptr, 1, ClosesOnFocusLost);
    Make(owner, {100, 100, 150, 150}, 72);  // above the pop-up
    GuiRunFrame();
    GuiSetFocus(popup);
    if (way == 0) {
      Mouse(9, 20, 20);
      Mouse(1, 20, 20);
      Mouse(2, 20, 20);
      GuiRunFrame();
    } else if (way == 1) {
      EXPECT_EQ(GuiBringToFront(popup), 0);
    } else if (way == 2) {
      GuiRaiseChild(owner, popup);
    } else if (way == 3) {
      GuiRemoveChild(owner, popup);
    } else {
      GuiDestroyWindow(popup);  // destroyed while it has the focus
    }
    EXPECT_EQ(Count(71, kGuiFocusLost), 1) << way;
    EXPECT_FALSE(GuiIsWindowAlive(popup)) << way;
    // Only 72 may remain. A pop-up put back into the list after its own destruction would make
    // this 2.
    EXPECT_EQ(owner->childCount, 1u) << way;
    EXPECT_EQ(GuiGetFocus(), nullptr) << way;
    // The same ids return in the next round, so the owner goes and the log is emptied to let the
    // count of focus losses start from zero.
    GuiDestroyWindow(owner);
    Log().clear();
  }
}

TEST_F(GuiTest, DestructionOrderLastChildFirstEachBeforeItsChildren) {
  GuiWindow* p = Make(root, {0, 0, 200, 200}, 1);
  Make(p, {0, 0, 10, 10}, 2);
  GuiWindow* b = Make(p, {20, 0, 30, 10}, 3);
  Make(b, {0, 0, 5, 5}, 4);
  GuiRunFrame();
  Log().clear();
  GuiDestroyWindow(p);
  // The tree is 1 with children 2 and 3, and 4 inside 3. Window 1 hears 88 and 87 first, then its
  // last child 3, then 4 below that, and 2 at the end. Other messages in the log are filtered out
  // before comparing.
  std::vector<std::pair<int32_t, uint32_t>> want = {{1, 88}, {1, 87}, {3, 88}, {3, 87}, {4, 88},
                                                    {4, 87}, {2, 88}, {2, 87}};
  std::vector<std::pair<int32_t, uint32_t>> got;
  for (auto& e : Log())
    if (e.second == 87 || e.second == 88) got.push_back(e);
  EXPECT_EQ(got, want);
}

TEST_F(GuiTest, CreatedMessageSentWithHandlerPostedWithout) {
  Make(root, {0, 0, 10, 10}, 11);
  EXPECT_EQ(Count(11, kGuiCreated), 1);
  GuiRect r{0, 0, 10, 10};
  GuiWindow* plain = GuiCreateWindow(root, &r, nullptr, 12, 0, nullptr, 1);
  // The handler has to be in place before the frame runs: the created message is still waiting in
  // the queue, and whichever handler the window has at delivery receives it.
  GuiSetHandler(plain, Recorder);  // sees what the posted queue delivers
  EXPECT_EQ(Count(12, kGuiCreated), 0);
  GuiRunFrame();
  EXPECT_EQ(Count(12, kGuiCreated), 1);
}

int32_t RefuseKeys(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) {
  Log().push_back({w->id, m});
  // A second entry records which key came. The offset keeps it apart from plain message numbers:
  // scan code 0x4C is logged as 0x1004C. The key then goes on to GuiWindowProc, which leaves it
  // unclaimed so that the hot-key search can follow.
  if (m == kGuiKeyDown) Log().push_back({w->id, 0x10000u + uint32_t(a)});
  return GuiWindowProc(w, m, a, b);
}

TEST_F(GuiTest, KeypadFiveTriggersMainRowHotKeyFocusSeesKeypadCode) {
  GuiWindow* focus = Make(root, {0, 0, 10, 10}, 21, 0, RefuseKeys);
  GuiWindow* hot = Make(root, {20, 0, 30, 10}, 22, 0, RefuseKeys);
  // The hot key is set to 0x06 while the injected key is 0x4C. The focused window must still see
  // 0x4C, so the translation applies to the hot-key search alone, and the match ends in one
  // command to the root.
  hot->hotKeyScan = 0x06;
  GuiSetFocus(focus);
  Log().clear();
  Key(0x4C);
  GuiRunFrame();
  EXPECT_EQ(Count(21, 0x10000u + 0x4C), 1);
  EXPECT_EQ(Count(22, kGuiHotKey), 1);
  EXPECT_EQ(Count(root->id, kGuiCommand), 1);
}

TEST_F(GuiTest, HiddenAndDisabledHotKeysAreNotTriggered) {
  GuiWindow* hiddenParent = Make(root, {0, 0, 50, 50}, 31);
  GuiWindow* inHidden = Make(hiddenParent, {0, 0, 10, 10}, 32);
  GuiWindow* disabled = Make(root, {60, 0, 70, 10}, 33);
  inHidden->hotKeyScan = 0x1C;
  disabled->hotKeyScan = 0x1C;
  // Window 32 is not hidden itself, only its parent is, so the search has to respect the state of
  // the ancestors as well.
  GuiSetState(hiddenParent, kGuiStateHidden, 1);
  GuiSetState(disabled, kGuiStateDisabled, 1);
  Log().clear();
  Key(0x1C);
  GuiRunFrame();
  EXPECT_EQ(Count(32, kGuiHotKey), 0);
  EXPECT_EQ(Count(33, kGuiHotKey), 0);
  // Still found by id although hidden.
  EXPECT_EQ(GuiFindWindowById(root, 32), inHidden);
}

TEST_F(GuiTest, UnclaimedKeyIsOfferedDeepestTopmostFirst) {
  GuiWindow* a = Make(root, {0, 0, 50, 50}, 41);
  Make(a, {0, 0, 10, 10}, 42);
  Make(root, {60, 0, 70, 10}, 43);
  Log().clear();
  Key(0x30);
  GuiRunFrame();
  std::vector<int32_t> order;
  for (auto& [id, m] : Log())
    if (m == kGuiKeyDown) order.push_back(id);
  // 43 was made last and so lies on top. Next comes 41's branch, where the child 42 is asked
  // before 41 itself, and the root, whose id is -32768, is asked last.
  EXPECT_EQ(order, (std::vector<int32_t>{43, 42, 41, -32768}));
}

TEST_F(GuiTest, PressOnFocusedWindowSendsFocusLostThenGained) {
  GuiWindow* w = Make(root, {100, 100, 200, 200}, 51);
  // This later sibling lies above w at first, so that the press has something to raise it over.
  // The last entry of the children array is the topmost window.
  Make(root, {300, 300, 310, 310}, 52);
  GuiSetFocus(w);
  Log().clear();
  Mouse(1, 150, 150);
  GuiRunFrame();
  std::vector<uint32_t> seen;
  for (auto& [id, m] : Log())
    if (id == 51 && (m == kGuiFocusLost || m == kGuiFocusGained || m == kGuiLeftDown)) seen.push_back(m);
  EXPECT_EQ(seen, (std::vector<uint32_t>{kGuiFocusLost, kGuiFocusGained, kGuiLeftDown}));
  EXPECT_EQ(root->children[root->childCount - 1], w);  // raised
}

TEST_F(GuiTest, CapturedWindowGetsLeaveAndKeepsMouseMessages) {
  GuiWindow* w = Make(root, {100, 100, 200, 200}, 61);
  Mouse(9, 150, 150);
  Mouse(1, 150, 150);
  GuiRunFrame();
  EXPECT_EQ(GuiGetCapture(), w);
  Log().clear();
  // The pointer goes well outside the window's 100..200 square. The capture still routes the move
  // there, along with a single leave message, and it lasts until the button is released.
  Mouse(9, 400, 400);
  GuiRunFrame();
  EXPECT_EQ(Count(61, kGuiMouseLeave), 1);
  EXPECT_EQ(Count(61, kGuiMouseMove), 1);
  Mouse(2, 400, 400);
  GuiRunFrame();
  EXPECT_EQ(Count(61, kGuiLeftUp), 1);
  EXPECT_EQ(Count(-32768, kGuiCommand), 0);  // released outside: no command
  EXPECT_EQ(GuiGetCapture(), nullptr);
}

TEST_F(GuiTest, FixedZWindowNeitherRaisedNorFocusedByClick) {
  GuiWindow* fixed = Make(root, {0, 0, 100, 100}, 71, kGuiStyleFixedZ);
  Make(root, {200, 200, 210, 210}, 72);
  // Press and release are handled in the same frame. Window 72 must stay last in the children
  // array although the click landed on the other one.
  Mouse(1, 50, 50);
  Mouse(2, 50, 50);
  GuiRunFrame();
  EXPECT_NE(root->children[root->childCount - 1], fixed);
  EXPECT_NE(GuiGetFocus(), fixed);
  EXPECT_EQ(Count(-32768, kGuiCommand), 1);  // the click itself still completes
}

TEST_F(GuiTest, DisablingUnderPressClearsMouseBitsAndDropsCommand) {
  GuiWindow* w = Make(root, {0, 0, 100, 100}, 81);
  Mouse(9, 50, 50);
  Mouse(1, 50, 50);
  GuiRunFrame();
  ASSERT_TRUE(w->state & kGuiStateLeftDown);
  EXPECT_EQ(GuiSetState(w, kGuiStateDisabled, 1), 1);
  EXPECT_EQ(w->state & (kGuiStateOver | kGuiStateLeftDown | kGuiStateRightDown), 0u);
  // The capture is given up by hand before the button comes up over the window. With the left-down
  // bit already cleared by disabling, that release must not complete a click.
  GuiReleaseCapture(w);
  Mouse(2, 50, 50);
  GuiRunFrame();
  EXPECT_EQ(Count(-32768, kGuiCommand), 0);
  // Bits outside 0xF00 change silently but report the change.
  Log().clear();
  EXPECT_EQ(GuiSetState(w, 0x10, 1), 1);
  EXPECT_EQ(Count(81, kGuiStateChanged), 0);
}

TEST_F(GuiTest, MoveToSameSizeReportsZero) {
  GuiWindow* w = Make(root, {0, 0, 40, 30}, 91);
  GuiRect r{100, 100, 140, 130};
  // The result tells whether the size changed, not the position. 100..140 by 100..130 is still 40
  // by 30, so the answer is 0 although the window moved; widening it to 50 gives 1.
  EXPECT_EQ(GuiMoveWindow(w, &r), 0);
  EXPECT_EQ(w->rect, r);
  r = {100, 100, 150, 130};
  EXPECT_EQ(GuiMoveWindow(w, &r), 1);
}

TEST_F(GuiTest, NoDirtyNoPointerMoveMeansNoFlip) {
  // The first frame uses up what opening the session left to paint, so the count is taken from a
  // settled state. After that a pointer move and a new window must cost one flip each.
  GuiRunFrame();
  uint32_t flips = GuiStats.flips;
  GuiRunFrame();
  EXPECT_EQ(GuiStats.flips, flips);
  Mouse(9, 5, 5);
  GuiRunFrame();
  EXPECT_EQ(GuiStats.flips, flips + 1);
  Make(root, {0, 0, 10, 10}, 99);
  GuiRunFrame();
  EXPECT_EQ(GuiStats.flips, flips + 2);
}

int32_t DestroysRoot(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) {
  if (m == kGuiRootCommand) {
    // The root is destroyed from inside its own handler, while the frame is still running. The
    // handler returns at once and does not touch w again.
    GuiDestroyWindow(w);
    return 1;
  }
  return GuiWindowProc(w, m, a, b);
}

TEST_F(GuiTest, RootDestroyedClosesSessionAtEndOfFrame) {
  GuiSetHandler(root, DestroysRoot);
  Push(3, 1, 2);
  GuiRunFrame();
  EXPECT_FALSE(GuiSessionOpen);
  EXPECT_EQ(GuiGetRootWindow(), nullptr);
}

TEST_F(GuiTest, OpeningASessionDiscardsEarlierInput) {
  GuiCloseSession();
  // The queue takes input even while no session is open, so this key would reach the new session
  // if opening it did not empty the queue.
  Key(0x1E);
  EXPECT_GT(GuiCountInputEvents(), 0);
  GuiOpenSession(Recorder, 0);
  EXPECT_EQ(GuiCountInputEvents(), 0);
}

TEST(GuiQueue, FullQueueDropsTheNextEvent) {
  GuiEnvironment::Start();
  // These tests have no fixture, so events left by an earlier test are flushed first; they would
  // take up slots of the 128.
  GuiFlushInputEvents();
  for (uint32_t i = 0; i < 128; ++i) Push(1, i, 0);
  EXPECT_EQ(GuiGetFreeInputSlots(), 0);
  Push(1, 999, 0);
  EXPECT_EQ(GuiCountInputEvents(), 128);
  GuiInputEvent e{};
  uint32_t last = 0;
  while (GuiPopInputEvent(&e)) last = e.a;
  // The events carry 0 to 127. Ending on 127 and not 999 shows that a full queue refuses the
  // newcomer and does not overwrite an older entry.
  EXPECT_EQ(last, 127u);
  EXPECT_EQ(GuiPopInputEvent(nullptr), 0);
}

TEST(GuiQueue, TwoThreadsPushAndPopEveryEventOnceInOrder) {
  GuiEnvironment::Start();
  GuiFlushInputEvents();
  constexpr uint32_t kEvents = 20000;
  std::thread producer([] {
    for (uint32_t i = 0; i < kEvents;) {
      // Push drops events when the queue is full, so the producer waits for a free slot. It is the
      // only one filling the queue, so a slot it has seen free stays free until its own push.
      if (GuiGetFreeInputSlots() == 0) {
        std::this_thread::yield();
        continue;
      }
      Push(2, 9, i++);
    }
  });
  uint32_t expected = 0;
  GuiInputEvent e{};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (expected < kEvents && std::chrono::steady_clock::now() < deadline) {
    if (GuiPopInputEvent(&e)) {
      ASSERT_EQ(e.b, expected);
      ++expected;
    }
  }
  producer.join();
  EXPECT_EQ(expected, kEvents);
}

// ---- Painting ------------------------------------------------------------------------------

int32_t PaintRecorder(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) {
  if (m == kGuiPaint) Log().push_back({w->id, m});
  return GuiWindowProc(w, m, a, b);
}

// The ids come in the order of painting, so comparing the whole list checks both who painted and
// who came first.
std::vector<int32_t> Painted() {
  std::vector<int32_t> ids;
  for (auto& [id, m] : Log())
    if (m == kGuiPaint) ids.push_back(id);
  return ids;
}

TEST_F(GuiTest, PaintRecipientsFollowOpaqueShapedOutsideAndHidden) {
  GuiWindow* parent = Make(root, {100, 100, 300, 300}, 1, 0, PaintRecorder);
  GuiWindow* opaque = Make(parent, {120, 120, 200, 200}, 2, 0, PaintRecorder);
  GuiRunFrame();
  // Opaque child covering the dirty rectangle: only it paints.
  Log().clear();
  GuiInvalidateRect(opaque, nullptr);
  GuiRunFrame();
  EXPECT_EQ(Painted(), (std::vector<int32_t>{2}));
  // Shaped: the parent under it paints too, first.
  opaque->style |= kGuiStyleShaped;
  Log().clear();
  GuiInvalidateRect(opaque, nullptr);
  GuiRunFrame();
  EXPECT_EQ(Painted(), (std::vector<int32_t>{1, 2}));
  // A child reaching outside its parent: only with 0x4 is it painted out there.
  GuiWindow* out = Make(parent, {190, 190, 260, 260}, 3, kGuiStyleOutside, PaintRecorder);
  GuiRunFrame();
  Log().clear();
  GuiRect outside{60, 60, 65, 65};  // screen: 350..355, outside the parent
  GuiInvalidateRect(out, &outside);
  GuiRunFrame();
  EXPECT_EQ(Painted(), (std::vector<int32_t>{3}));
  out->style &= ~kGuiStyleOutside;
  Log().clear();
  GuiInvalidateRect(out, &outside);
  GuiRunFrame();
  EXPECT_EQ(Painted(), (std::vector<int32_t>{-32768}));  // the child is cut to its parent: the root paints
  // Hidden: nothing in its subtree paints; the root under it does.
  GuiSetState(parent, kGuiStateHidden, 1);
  GuiRunFrame();
  Log().clear();
  GuiInvalidateRect(opaque, nullptr);
  GuiRunFrame();
  EXPECT_EQ(Painted(), (std::vector<int32_t>{-32768}));
}

TEST_F(GuiTest, PaintReachesTheOffscreenSurfaceAndTheDisplay) {
  GuiWindow* w = Make(root, {10, 10, 60, 60}, 5);
  const uint32_t colours[5] = {0, 0xFFFFFF, 0x808080, 0x0000FF, 0};
  GuiSetColors(w, colours);
  GuiRunFrame();
  gdi::DC* dc = GuiGetSurfaceDC(nullptr);
  ASSERT_NE(dc, nullptr);
  // Entry 3 of the colours is the one that fills the window, and (30, 30) lies well inside its
  // 10..60 square.
  EXPECT_EQ(gdi::GetPixel(dc, 30, 30), 0x0000FFu);
  GuiReleaseSurfaceDC(dc);
}

TEST(GuiEmboss, LighterAndDarkerSaturatePerChannel) {
  EXPECT_EQ(GuiEmbossColour(0xFFFFFF, 1), 0xFFFFFFu);
  EXPECT_EQ(GuiEmbossColour(0x000000, 0), 0x000000u);
  // The step is 0x14 a channel: 0x10 becomes 0x24, while 0xF0 would pass 0xFF and is held there.
  // Going darker, 0x10 stops at 0, 0xF0 gives 0xDC and 0xFF gives 0xEB.
  EXPECT_EQ(GuiEmbossColour(0x10F0FF, 1), 0x24FFFFu);
  EXPECT_EQ(GuiEmbossColour(0x10F0FF, 0), 0x00DCEBu);
}

}  // namespace

namespace {
TEST_F(GuiTest, EveryFontComesFromTheFilesTheGuiAdds) {
  for (int i = 0; i < 7; ++i) {
    ASSERT_NE(GuiSession.fonts[i], nullptr);
    // Asking for the file behind each font shows where it really came from; a font substituted
    // from elsewhere could still have a handle and a plausible height.
    std::string path = gdi::FontFilePath(GuiSession.fonts[i]);
    EXPECT_NE(path.find("UI"), std::string::npos) << i << ": " << path;
    EXPECT_GT(GuiGetFontHeight(uint32_t(i)), 8);
  }
}
}  // namespace

namespace {
TEST(GuiNoSession, FrameWithoutSessionDiscardsInputAndClosesNothing) {
  GuiEnvironment::Start();
  // There is no fixture here, so a session left open by an earlier test is closed first.
  if (GuiSessionOpen) GuiCloseSession();
  Key(0x1E);
  GuiRunFrameInFlight();
  EXPECT_EQ(GuiCountInputEvents(), 0);
  EXPECT_EQ(GuiCloseSession(), 1);  // harmless with no session
  GuiRect r;
  GuiGetDisplayRect(&r);
  EXPECT_EQ(r, (GuiRect{0, 0, 800, 600}));  // the display mode's size
}
}  // namespace
