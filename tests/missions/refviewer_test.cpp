// The reference viewer on a headless GUI tree over the sample world (its contents, pages and
// pictures as the data kit writes them): the button bars, Esc, the page corner, the options
// entry, the movies' CD and movies-off questions, the aces' pilot movies, the ground forces'
// columns and the test flight and fly-now launches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/config.h"
#include "app/res.h"
#include "app/statestack.h"
#include "datakit/lib/guidata.h"
#include "flight/flight.h"
#include "frontend/options/options.h"
#include "frontend/reference/reference.h"
#include "frontend/shell.h"
#include "gui/gui.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"
#include "mission_fixture.h"
#include "missions/missionfile.h"
#include "platform/files.h"
#include "support/tempdir.h"

using namespace missiontest;

namespace {

int32_t Root(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) { return GuiWindowProc(w, m, a, b); }

// The boxes' titles, each answered with the button the test asks for.
std::vector<std::string> boxes;
std::vector<int> answers;
std::string discOnAnswer;  // a folder that becomes CD 2 as the box is answered
void Answer(GuiWindow* panel) {
  if (panel != GuiMessageBoxPanel()) return;
  boxes.emplace_back(panel->text ? panel->text : "");
  if (!discOnAnswer.empty()) FilesSetCdFolder(2, discOnAnswer.c_str());
  discOnAnswer.clear();
  int answer = answers.empty() ? 2 : answers.front();
  if (!answers.empty()) answers.erase(answers.begin());
  GuiSendMessage(panel, kGuiCommand, GuiParam(intptr_t(answer)), 0);
}

GuiWindow* ByText(GuiWindow* w, const char* text) {
  if (!w) return nullptr;
  if (w->text && std::strcmp(w->text, text) == 0) return w;
  for (uint32_t i = 0; i < w->childCount; ++i)
    if (GuiWindow* found = ByText(w->children[i], text)) return found;
  return nullptr;
}

bool Disabled(GuiWindow* w) { return w && (w->state & kGuiStateDisabled); }

class RefViewerTest : public MissionTest {
 protected:
  static void SetUpTestSuite() {
    World();
    ResMount("UI\\*.*");
    std::string error;
    ASSERT_TRUE(datakit::GuiDisplayOpen(&error)) << error;
    GuiInit();
  }
  void SetUp() override {
    MissionTest::SetUp();
    ConfigSetFolder((FilesWindowsPath(dir_.string()) + "\\").c_str());
    ConfigLoad();
    StateStackInit(&GameStates);
    StateStackPush(&GameStates, kStateGuiScreen, StateRunGuiScreen, 0);
    ASSERT_EQ(GuiOpenSession(Root, 0), 1);
    root = GuiGetRootWindow();
    GuiRunFrame();
    boxes.clear();
    answers.clear();
    discOnAnswer.clear();
    ShellLastMovie[0] = 0;
    ShellNoteOnly = true;
    GuiModalPassHook = Answer;
    MissionKind = 0;
    RefTestFlightFlag = 0;
  }
  void TearDown() override {
    GuiModalPassHook = nullptr;
    if (GuiSessionOpen) GuiCloseSession();
    RefViewerRelease();
    FilesSetCdFolder(2, nullptr);
    ConfigSetFolder(nullptr);
    MissionKind = 0;
    RefTestFlightFlag = 0;
    MissionTest::TearDown();
  }
  void Open(int topic) {
    RefViewer.topic = uint8_t(topic);
    ASSERT_EQ(RefTopicScreenBuild(root), 1);
    GuiRunFrame();
  }
  GuiWindow* Bar(GuiWindow* screen) {
    for (uint32_t i = 0; i < screen->childCount; ++i)
      if (screen->children[i]->rect.top == 558) return screen->children[i];
    return nullptr;
  }
  void Entry(const char* text) {
    GuiWindow* e = ByText(RefViewer.topicWindow, text);
    ASSERT_NE(e, nullptr) << text;
    GuiSendMessage(RefViewer.topicWindow, kGuiCommand, GuiParam(intptr_t(e->id)), 0);
    GuiRunFrame();
  }
  std::string CornerLook() {
    GuiWindow* c = RefViewer.pageWindow ? GuiFindWindowById(RefViewer.pageWindow, kRefPageCorner) : nullptr;
    return c && c->bitmap ? c->bitmap->fileName : "";
  }
  GuiWindow* root = nullptr;
};

TEST_F(RefViewerTest, BarsRunRightToLeftWithEqualGaps) {
  Open(4);
  GuiWindow** b = RefViewer.buttons;
  ASSERT_TRUE(b[0] && b[1] && b[2]);
  EXPECT_STREQ(b[0]->text, "Back");
  EXPECT_STREQ(b[1]->text, "Test Flight");
  EXPECT_STREQ(b[2]->text, "Video");
  EXPECT_EQ(b[0]->rect.right, 750);
  int32_t widths = b[0]->rect.Width() + b[1]->rect.Width() + b[2]->rect.Width();
  int32_t gap = (800 - widths - 100) / 2;
  EXPECT_EQ(b[0]->rect.left - b[1]->rect.right, gap);
  EXPECT_EQ(b[1]->rect.left - b[2]->rect.right, gap);
  EXPECT_EQ(b[0]->rect.Width(), std::max(GuiGetButtonTextWidth("Back"), 50));
  EXPECT_EQ(b[0]->hotKeyScan, 1u);
  EXPECT_EQ(b[0]->parent->user[3], 2u);
  EXPECT_FALSE(Disabled(b[1]));
  EXPECT_FALSE(Disabled(b[2]));

  GuiDestroyWindow(RefViewer.topicWindow);
  Open(8);  // Back, a gap, Video
  ASSERT_TRUE(b[0] && !b[1] && b[2]);
  int32_t spacing = (800 - b[0]->rect.Width() - 50 - b[2]->rect.Width() - 100) / 2;
  EXPECT_EQ(b[0]->rect.left - b[2]->rect.right, 50 + 2 * spacing);
  EXPECT_FALSE(Disabled(b[2]));

  GuiDestroyWindow(RefViewer.topicWindow);
  Open(7);  // no movie, no test flight: Back alone
  EXPECT_TRUE(b[0] && !b[1] && !b[2]);
}

TEST_F(RefViewerTest, EscIsBackAndFreesTheContents) {
  Open(1);
  EXPECT_TRUE(RefViewer.contentsLoaded);
  EXPECT_EQ(RefViewer.lastEntry, 4);
  EXPECT_EQ(intptr_t(RefViewer.topicWindow->user[1]), 4);
  GuiInputEvent down{1, 0x4000 | 1, 0}, up{1, 0x8000 | 1, 0};
  GuiPushInputEvent(&down);
  GuiPushInputEvent(&up);
  for (int i = 0; i < 5 && GuiSessionOpen; ++i) GuiRunFrame();
  EXPECT_FALSE(GuiSessionOpen);
  EXPECT_FALSE(RefViewer.contentsLoaded);
  EXPECT_TRUE(RefViewer.contentsText.empty());
}

// Esc on a page is its Contents: the page goes and the contents show, the viewer stays; the next
// Esc is the topic's Back and leaves the viewer.
TEST_F(RefViewerTest, EscOnAPageGoesBackToTheContentsFirst) {
  Open(10);
  Entry("Overview");
  ASSERT_NE(RefViewer.pageWindow, nullptr);
  auto esc = [] {
    GuiInputEvent down{1, 0x4000 | 1, 0}, up{1, 0x8000 | 1, 0};
    GuiPushInputEvent(&down);
    GuiPushInputEvent(&up);
    for (int i = 0; i < 5 && GuiSessionOpen; ++i) GuiRunFrame();
  };
  esc();
  EXPECT_EQ(RefViewer.pageWindow, nullptr);
  EXPECT_TRUE(RefViewer.pageText.empty());
  EXPECT_TRUE(GuiSessionOpen);
  EXPECT_TRUE(RefViewer.contentsLoaded);
  esc();
  EXPECT_FALSE(GuiSessionOpen);
  EXPECT_FALSE(RefViewer.contentsLoaded);
}

// The viewer's own session: its root builds the topic screen; its end takes the texts and
// forgets the windows, whichever way it ended.
TEST_F(RefViewerTest, TheSessionsEndTakesItsTextsAndWindows) {
  GuiCloseSession();
  RefViewer.topic = 1;
  ASSERT_EQ(GuiOpenSession(RefViewerRootProc, 0), 1);
  GuiRunFrame();
  ASSERT_NE(RefViewer.topicWindow, nullptr);
  EXPECT_EQ(RefViewer.root, GuiGetRootWindow());
  Entry("Development");
  ASSERT_NE(RefViewer.pageWindow, nullptr);
  EXPECT_FALSE(RefViewer.pageText.empty());
  GuiCloseSession();
  EXPECT_EQ(RefViewer.root, nullptr);
  EXPECT_EQ(RefViewer.topicWindow, nullptr);
  EXPECT_EQ(RefViewer.pageWindow, nullptr);
  EXPECT_TRUE(RefViewer.contentsText.empty());
  EXPECT_TRUE(RefViewer.pageText.empty());
  ASSERT_EQ(GuiOpenSession(Root, 0), 1);
}

TEST_F(RefViewerTest, PageCornerTurnsByItsDiagonal) {
  Open(1);
  Entry("Development");
  ASSERT_NE(RefViewer.pageWindow, nullptr);
  EXPECT_EQ(RefViewer.pageCount, 3);
  EXPECT_EQ(CornerLook(), "TurnerFirst.BMP");
  EXPECT_TRUE(Disabled(RefViewer.buttons[2]));  // Previous on entry 0
  EXPECT_FALSE(Disabled(RefViewer.buttons[1]));
  auto corner = [] { return GuiFindWindowById(RefViewer.pageWindow, kRefPageCorner); };
  // Top-left half on page 1: nothing to go back to.
  GuiSendMessage(corner(), kGuiLeftDown, 2, 2);
  EXPECT_EQ(RefViewer.page, 1);
  // On the diagonal (y = h - x h / w) and below it: forward.
  GuiSendMessage(corner(), kGuiLeftDown, 12, 12);
  EXPECT_EQ(RefViewer.page, 2);
  EXPECT_EQ(CornerLook(), "TurnerStatic.BMP");
  EXPECT_NE(GuiFindWindowById(RefViewer.pageWindow, kRefPictureSmall), nullptr);
  GuiSendMessage(corner(), kGuiLeftDown, 20, 20);
  EXPECT_EQ(RefViewer.page, 3);
  EXPECT_EQ(CornerLook(), "TurnerLast.BMP");
  EXPECT_NE(GuiFindWindowById(RefViewer.pageWindow, kRefPictureOnly), nullptr);
  GuiSendMessage(corner(), kGuiLeftDown, 20, 20);  // nothing after the last page
  EXPECT_EQ(RefViewer.page, 3);
  GuiSendMessage(corner(), kGuiLeftDown, 1, 1);
  EXPECT_EQ(RefViewer.page, 2);
  // The small picture opens the large one, which goes back to the small one.
  GuiSendMessage(GuiFindWindowById(RefViewer.pageWindow, kRefPictureSmall), kGuiLeftDown, 5, 5);
  GuiWindow* large = GuiFindWindowById(RefViewer.pageWindow, kRefPictureLarge);
  ASSERT_NE(large, nullptr);
  EXPECT_STREQ(large->bitmap ? large->bitmap->fileName : "", "P51dev2b.bmp");
  EXPECT_EQ(GuiFindWindowById(RefViewer.pageWindow, kRefPictureSmall), nullptr);
  GuiSendMessage(large, kGuiLeftDown, 5, 5);
  EXPECT_NE(GuiFindWindowById(RefViewer.pageWindow, kRefPictureSmall), nullptr);
  GuiRunFrame();

  // Next opens the following entry at page 1: a file of one page has no corner.
  GuiSendMessage(Bar(RefViewer.pageWindow), kGuiCommand, 1, 0);
  GuiRunFrame();
  EXPECT_EQ(RefViewer.entry, 1);
  EXPECT_EQ(RefViewer.page, 1);
  EXPECT_EQ(RefViewer.pageCount, 1);
  EXPECT_EQ(CornerLook(), "");
  // Contents: the page screen goes and its text with it.
  GuiSendMessage(Bar(RefViewer.pageWindow), kGuiCommand, 0, 0);
  EXPECT_EQ(RefViewer.pageWindow, nullptr);
  EXPECT_TRUE(RefViewer.pageText.empty());
  EXPECT_TRUE(GuiSessionOpen);
  // An entry without a page file does nothing.
  Entry("Production Notes");
  EXPECT_EQ(RefViewer.pageWindow, nullptr);
}

TEST_F(RefViewerTest, NoneOpensTheOptionsAndBackReturns) {
  Open(1);
  Entry("Game Options");
  EXPECT_EQ(RefViewer.entry, 2);
  GuiWindow* frame = GuiFindWindowById(RefViewer.topicWindow, kOptionsFramePanel);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(RefViewer.topicWindow->user[1], 1u);
  GuiSendMessage(frame, kGuiCommand, kOptionsOk, 0);  // BACK
  GuiRunFrame();
  EXPECT_TRUE(GuiSessionOpen);
  EXPECT_EQ(GuiFindWindowById(RefViewer.topicWindow, kOptionsFramePanel), nullptr);
  // The contents keep their own bound: Next on "Flying the P-51" (entry 1) stays enabled.
  Entry("Flying the P-51");
  EXPECT_FALSE(Disabled(RefViewer.buttons[1]));
}

TEST_F(RefViewerTest, MoviesAskForTheDiscAndAboutMoviesOff) {
  Open(1);
  fs::path empty = dir_ / "nodisc";
  fs::create_directories(empty);
  FilesSetCdFolder(2, empty.string().c_str());
  ConfigValues.moviesOff = 1;
  answers = {2};  // Cancel
  RefPlayMovie("p51.wve");
  EXPECT_EQ(boxes, std::vector<std::string>{"cd required"});
  EXPECT_STREQ(ShellLastMovie, "");
  EXPECT_EQ(ConfigValues.moviesOff, 1);

  // A disc with the movies folder.
  fs::path disc = dir_ / "disc2";
  fs::create_directories(disc / "movies");
  Write("disc2/movies/p51.wve", "a movie");
  // The disc goes in while the box is up: OK looks again, finds it and plays.
  boxes.clear();
  ConfigValues.moviesOff = 0;
  answers = {1};
  discOnAnswer = disc.string();
  RefPlayMovie("p51.wve");
  EXPECT_EQ(boxes, std::vector<std::string>{"cd required"});
  EXPECT_STREQ(ShellLastMovie, "p51.wve");
  struct Case {
    const char* what;
    int answer;
    const char* played;
    int32_t after;
  } cases[] = {{"Yes", 1, "p51.wve", 0}, {"No", 2, "p51.wve", 1}, {"Cancel", 3, "", 1}};
  for (const Case& c : cases) {
    boxes.clear();
    ShellLastMovie[0] = 0;
    ConfigValues.moviesOff = 1;
    answers = {c.answer};
    RefPlayMovie("p51.wve");
    EXPECT_EQ(boxes, std::vector<std::string>{"movies disabled"}) << c.what;
    EXPECT_STREQ(ShellLastMovie, c.played) << c.what;
    EXPECT_EQ(ConfigValues.moviesOff, c.after) << c.what;
  }
  EXPECT_EQ(GuiFramesSuspended.load(), 0);
  // Movies on: no question.
  boxes.clear();
  ConfigValues.moviesOff = 0;
  RefPlayMovie("p51.wve");
  EXPECT_TRUE(boxes.empty());
  EXPECT_STREQ(ShellLastMovie, "p51.wve");
}

TEST_F(RefViewerTest, AcesPilotMoviesStopAtEntrySeven) {
  Open(kRefTopicAces);
  for (int32_t entry : {0, 6, 7, 8}) {
    GuiSendMessage(RefViewer.topicWindow, kGuiCommand, GuiParam(intptr_t(entry)), 0);
    ASSERT_NE(RefViewer.pageWindow, nullptr) << entry;
    ASSERT_NE(RefViewer.buttons[3], nullptr);
    EXPECT_STREQ(RefViewer.buttons[3]->text, "Video");
    EXPECT_EQ(Disabled(RefViewer.buttons[3]), entry >= 7) << entry;
    EXPECT_EQ(Disabled(RefViewer.buttons[1]), entry == 8) << entry;  // Next on the last entry
    GuiSendMessage(Bar(RefViewer.pageWindow), kGuiCommand, 0, 0);
  }
}

TEST_F(RefViewerTest, AMissingContentsFileLeavesTheScreenWithoutEntries) {
  fs::path toc = World().dir / "DATA" / "AirForces.toc", aside = dir_ / "AirForces.toc";
  fs::rename(toc, aside);
  Open(7);
  fs::rename(aside, toc);
  EXPECT_FALSE(RefViewer.contentsLoaded);
  EXPECT_EQ(RefViewer.lastEntry, -1);
  EXPECT_EQ(intptr_t(RefViewer.topicWindow->user[1]), -1);
  EXPECT_NE(RefViewer.buttons[0], nullptr);
  EXPECT_EQ(RefViewer.topicWindow->childCount, 2u);  // the header and the bar
  GuiSendMessage(RefViewer.topicWindow, kGuiCommand, 0, 0);  // no entry 0: nothing
  EXPECT_EQ(RefViewer.pageWindow, nullptr);
}

TEST_F(RefViewerTest, GroundForcesSecondSectionInTheRightColumn) {
  Open(kRefTopicGroundForces);
  GuiWindow* first = ByText(RefViewer.topicWindow, "ARMOUR");
  GuiWindow* second = ByText(RefViewer.topicWindow, "ARTILLERY AND FLAK");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->rect.left, 50);
  EXPECT_EQ(first->rect.top, 125);
  EXPECT_EQ(second->rect.left, 350);
  EXPECT_EQ(second->rect.top, 125);
  GuiWindow* gun = ByText(RefViewer.topicWindow, "Field guns");
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->rect.left, 375);
  EXPECT_EQ(gun->rect.top, 125 + GuiGetFontHeight(4));
}

TEST_F(RefViewerTest, TestFlightAndFlyNowGoStraightToFlight) {
  Open(1);
  GuiSendMessage(Bar(RefViewer.topicWindow), kGuiCommand, 1, 0);  // Test Flight
  EXPECT_EQ(MissionKind, 6);
  EXPECT_EQ(RefTestFlightFlag, 1);
  EXPECT_EQ(StateStackTop(&GameStates), uint32_t(kStateFlightEnter));
  EXPECT_EQ(MissionLoaded, 1);
  EXPECT_NE(EntityFindByKey(3002), nullptr);  // the test flight's player
  EXPECT_FALSE(RefViewer.contentsLoaded);  // freed: the flight's start ends the session, not Back
  GuiCloseSession();

  StateStackInit(&GameStates);
  ASSERT_EQ(GuiOpenSession(Root, 0), 1);
  FlyNowStart();
  EXPECT_EQ(MissionKind, 5);
  EXPECT_EQ(RefTestFlightFlag, 1);  // only the shell clears it
  EXPECT_EQ(StateStackTop(&GameStates), uint32_t(kStateFlightEnter));
  EXPECT_NE(EntityFindByKey(3002), nullptr);
  GuiCloseSession();

  // A topic without a test flight: the button is not there and the command does nothing.
  StateStackInit(&GameStates);
  MissionKind = 0;
  ASSERT_EQ(GuiOpenSession(Root, 0), 1);
  root = GuiGetRootWindow();
  Open(8);
  GuiSendMessage(Bar(RefViewer.topicWindow), kGuiCommand, 1, 0);
  EXPECT_EQ(MissionKind, 0);
  EXPECT_EQ(StateStackTop(&GameStates), 0u);
}

}  // namespace
