// The front-end shell frame by frame on the headless display: the data kit's shell pictures and
// GUI data in a temporary installation, pointer and keys set as the input pass sets them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <filesystem>
#include <vector>

#include "app/app.h"
#include "app/config.h"
#include "app/res.h"
#include "app/statestack.h"
#include "datakit/lib/guidata.h"
#include "datakit/lib/shellart.h"
#include "flight/flight.h"
#include "frontend/debrief.h"
#include "frontend/display.h"
#include "frontend/hub.h"
#include "frontend/mode.h"
#include "frontend/shell.h"
#include "frontend/shellscreens.h"
#include "gui/gui.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"
#include "missions/results.h"
#include "platform/ddraw.h"
#include "support/tempdir.h"
#include "views/input.h"

namespace fs = std::filesystem;

namespace {

struct Installation {
  fs::path root, old;
  Installation() {
    old = fs::current_path();
    root = testsupport::UniqueTempDir("shell");
    fs::create_directories(root / "DATA");
    for (const datakit::ShellArtFile& f : datakit::ShellArt()) {
      std::vector<uint8_t> bytes = datakit::EncodeBmp24(f.picture);
      datakit::WriteFile(root / "DATA" / f.name, bytes.data(), bytes.size());
    }
    datakit::GuiDataMount(root);  // GUI bitmaps and fonts; mounts DATA and UI
  }
  ~Installation() {
    std::error_code ec;
    fs::current_path(old, ec);
    fs::remove_all(root, ec);
  }
};

Installation& World() {
  static Installation world;
  return world;
}

// The 16-bit pixels of a surface.
std::vector<uint16_t> Pixels(dd::Surface* s) {
  dd::SurfaceDesc d;
  std::vector<uint16_t> out;
  if (!s || s->Lock(&d, dd::kLockWait) != dd::kOk) return out;
  for (uint32_t y = 0; y < d.height; ++y) {
    auto* row = reinterpret_cast<const uint16_t*>(d.memory + size_t(y) * size_t(d.pitch));
    out.insert(out.end(), row, row + d.width);
  }
  s->Unlock();
  return out;
}

uint16_t PixelAt(dd::Surface* s, int x, int y) {
  dd::SurfaceDesc d;
  if (!s || s->Lock(&d, dd::kLockWait) != dd::kOk) return 0;
  uint16_t v;
  std::memcpy(&v, d.memory + size_t(y) * size_t(d.pitch) + size_t(x) * 2, 2);
  s->Unlock();
  return v;
}

class ShellTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { World(); }
  void SetUp() override { Start(dd::DisplayDefaultScript()); }
  void TearDown() override { Stop(); }

  void Start(const dd::DisplayScript& script) {
    dd::DisplaySetScript(script);
    GuiInit();
    StateStackInit(&GameStates);
    Shell = ShellStateRecord{};
    Shell.introPending = 0;
    ASSERT_EQ(ShellInitDisplay(), 1);
    ShellLoadBitmap("infopan600.bmp", &Shell.infoPanel);
    Shell.infoPanelWidth = 2600;
    Shell.warPanelWidth = ShellLoadBitmap("warpan.bmp", &Shell.warPanel);
    ShellLoadBitmap("backdn.bmp", &Shell.backButton);
    ShellLoadBitmap("qwikup.bmp", &Shell.menuButton);
    ShellLoadCursor("arrow2.bmp");
    Shell.viewCache = ShellCreateSurface(800, 600, true);
    Shell.viewCacheAvailable = Shell.viewCache != nullptr;
    StateStackPush(&GameStates, kStateShell, ShellFrame, 0);
  }
  void Stop() {
    if (GuiSessionOpen) GuiCloseSession();
    ShellShutdownDisplay();
    dd::DisplaySetScript(dd::DisplayDefaultScript());
    ShellKeyWord = 0;
    ShellButtonWord = 0;
    std::memset(KeyState, 0, sizeof KeyState);
  }

  // One frame with the pointer at (x, y), the buttons and the key of this frame.
  void Frame(int x, int y, uint32_t buttons = 0, int key = 0) {
    MouseSetPosition(x, y, 0);
    ShellButtonWord = buttons;
    ShellKeyWord = key;
    ShellFrame(kStateShell, 0);
    ShellButtonWord = 0;
    ShellKeyWord = 0;
  }
  void Show(int screen, int x = 400, int y = 300) {
    Shell.requestedScreen = screen;
    Frame(x, y);
    ASSERT_EQ(Shell.currentScreen, screen);
  }
};

}  // namespace

// The player's walk of the tour: info room, war room, war-room panel at the quick mission's kiosk.
TEST_F(ShellTest, ClicksWalkFromTheInfoRoomToTheWarRoomPanel) {
  Show(5);
  Frame(765, 207, 1);
  Frame(765, 207);
  EXPECT_EQ(Shell.currentScreen, 3);
  Frame(640, 235, 1);
  Frame(640, 235);
  EXPECT_EQ(Shell.currentScreen, 2);
  // Entered with the pointer at x = 640: 4000 x 640 x 0.00125 - 400.
  EXPECT_EQ(Shell.scrollOffset, 2800);
  // A right click on a hot spot works as a left one; on the corner buttons it does nothing.
  Frame(64, 20, 2);
  EXPECT_EQ(Shell.requestedScreen, 2);
  Frame(600, 480, 2);
  EXPECT_EQ(StateStackTop(&GameStates), kStateGuiScreen);  // the quick-mission screen
  EXPECT_EQ(ShellModeKind, 15);
  EXPECT_EQ(MissionKind, 0);
}

// Esc and the back button lead every screen to its back target; on the info room they end the
// program.
TEST_F(ShellTest, BackAndEscapeTargets) {
  struct Row {
    int screen, back;
  };
  std::vector<Row> rows;
  for (int i = 0; i < kShellScreenCount; ++i) rows.push_back({ShellScreens[i].screen, ShellScreens[i].back});
  ASSERT_EQ(rows.size(), 33u);
  for (bool escape : {true, false}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << "screen " << r.screen << (escape ? " Esc" : " back button"));
      StateStackInit(&GameStates);
      StateStackPush(&GameStates, kStateShell, ShellFrame, 0);
      Show(r.screen);
      // On the aircraft panels the labels are tested after the back button and win over it; from
      // column 0 none lies under it.
      Shell.scrollOffset = 0;
      if (escape) Frame(400, 300, 0, 1);
      else Frame(60, 20, 1);
      if (r.back == 0) {
        EXPECT_EQ(StateStackTop(&GameStates), kStateExit);
      } else {
        EXPECT_EQ(Shell.requestedScreen, r.back);
        Frame(400, 300);
        EXPECT_EQ(Shell.currentScreen, r.back);
      }
    }
  }
}

// The hangar's aircraft; on the P-47, P-51 and P-38 panels two labels share a target.
TEST_F(ShellTest, HangarAndPanelLabelsLeadToTheirScreens) {
  Show(6);
  ASSERT_EQ(Shell.scrollOffset, 500);  // 1800 / 2 - 400
  Frame(1015 - 500, 280, 1);  // panel (1015, 280): the P-51
  EXPECT_EQ(Shell.requestedScreen, 15);
  struct Case {
    int panel, x, y, target;
  } cases[] = {{7, 400, 250, 9}, {7, 1250, 260, 9}, {15, 250, 300, 16}, {15, 600, 300, 16}, {23, 300, 200, 25},
               {23, 1100, 100, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "panel " << c.panel << " at " << c.x);
    Show(c.panel);
    int offset = Shell.scrollOffset;
    if (c.x - offset < 10 || c.x - offset > 780) {
      // Bring the spot into view first.
      Shell.scrollOffset = int16_t(std::max(0, c.x - 400));
      offset = Shell.scrollOffset;
    }
    Frame(c.x - offset, c.y, 1);
    EXPECT_EQ(Shell.requestedScreen, c.target);
  }
}

// The war-room panel entered with the pointer at either edge; scrolling stops where it should.
TEST_F(ShellTest, ScrollingKeepsTheOffsetInsideThePanel) {
  // The offset at entry follows the pointer of the frame before.
  Show(3, 0, 300);
  Show(2, 0, 300);
  EXPECT_EQ(Shell.scrollOffset, 0);
  Show(3, 799, 300);
  Show(2, 799, 300);
  EXPECT_EQ(Shell.scrollOffset, 3200);  // limited to 4000 - 800
  for (int i = 0; i < 5; ++i) Frame(799, 300);
  EXPECT_EQ(Shell.scrollOffset, 3200);
  Shell.scrollOffset = 10;
  for (int i = 0; i < 5; ++i) Frame(2, 300);
  EXPECT_EQ(Shell.scrollOffset, 2);  // 10 - 4 - 4: not a multiple of 4, it stops at 1..4
  // A panel narrower than the screen shows from column 0 (width - 800 underflowed).
  Shell.aircraftPanelWidth = 600;
  Shell.currentScreen = Shell.requestedScreen = 7;
  Shell.scrollOffset = 0;
  ShellScrollPanel(600);
  EXPECT_EQ(Shell.scrollOffset, 0);
  Frame(799, 300);
  EXPECT_EQ(Shell.scrollOffset, 0);
}

// The arrow keys, and the keypad's 4 and 6, scroll every wide panel four columns a frame while
// held, and the picture moves with the panel.
TEST_F(ShellTest, ArrowKeysScrollEveryPanel) {
  struct Key {
    int scan, step;
  } keys[] = {{203, -4}, {205, 4}, {75, -4}, {77, 4}};
  for (int screen : {2, 4, 6, 7, 11, 15, 19, 23, 27, 31}) {
    for (const Key& k : keys) {
      SCOPED_TRACE(testing::Message() << "screen " << screen << " key " << k.scan);
      Show(3);
      Show(screen);
      Shell.scrollOffset = 200;  // room both ways on every panel
      Shell.redrawCount = 2;
      Frame(400, 300);
      Frame(400, 300);
      const std::vector<uint16_t> still = Pixels(ShellDisplay.primary);
      KeyState[k.scan] = 0x80;
      for (int i = 0; i < 3; ++i) Frame(400, 300);
      KeyState[k.scan] = 0;
      EXPECT_EQ(Shell.scrollOffset, 200 + 3 * k.step);
      EXPECT_FALSE(Pixels(ShellDisplay.primary) == still);
    }
  }
}

// The view cache and the direct copy give the same picture, frame by frame, scrolling either
// way, and after a jump of 400 columns or more.
TEST_F(ShellTest, ViewCacheAndDirectCopyGiveTheSamePixels) {
  auto run = [&](bool cache) {
    std::vector<std::vector<uint16_t>> frames;
    Shell.viewCacheAvailable = cache && Shell.viewCache;
    ShellRequestScreen(3);
    Frame(400, 300);
    ShellRequestScreen(2);
    Frame(400, 300);
    auto shot = [&] { frames.push_back(Pixels(ShellDisplay.primary)); };
    for (int i = 0; i < 6; ++i) Frame(790, 300), shot();
    for (int i = 0; i < 6; ++i) Frame(3, 300), shot();
    Shell.scrollOffset = 3000;  // a jump of more than 400 columns
    Shell.redrawCount = 2;
    Frame(400, 300), shot();
    Shell.scrollOffset = 2600;
    Shell.redrawCount = 2;
    Frame(400, 300), shot();
    return frames;
  };
  ASSERT_TRUE(Shell.viewCache);
  auto cached = run(true);
  auto direct = run(false);
  ASSERT_EQ(cached.size(), direct.size());
  for (size_t i = 0; i < cached.size(); ++i) EXPECT_TRUE(cached[i] == direct[i]) << "frame " << i;
}

// Without video memory the cache is not made and the shell scrolls by direct copies.
TEST_F(ShellTest, OutOfVideoMemoryScrollsWithoutTheCache) {
  Stop();
  dd::DisplayScript script = dd::DisplayDefaultScript();
  script.drivers[0].failOffscreenVideo = -1;
  Start(script);
  EXPECT_FALSE(Shell.viewCacheAvailable);
  Show(2, 790, 300);
  int before = Shell.scrollOffset;
  Frame(790, 300);
  EXPECT_EQ(Shell.scrollOffset, before + 4);
  EXPECT_NE(PixelAt(ShellDisplay.primary, 400, 300), 0);
}

// A label switches to its hover image while the pointer is over its hit rectangle.
TEST_F(ShellTest, LabelsShowTheirHoverImageUnderThePointer) {
  Show(5);
  // Info room label 2 (war room): drawn at 727 + 10, 268; hit {735, 150, 60, 115}.
  Frame(760, 200);
  uint16_t over = PixelAt(ShellDisplay.primary, 750, 290);
  Frame(400, 500);
  uint16_t away = PixelAt(ShellDisplay.primary, 750, 290);
  EXPECT_NE(over, away);
  Frame(760, 200);
  EXPECT_EQ(PixelAt(ShellDisplay.primary, 750, 290), over);
  // The pointer at the far corner still draws the whole cursor (kept at 783, 584).
  Frame(799, 599);
  EXPECT_EQ(Shell.cursorSlots[(Shell.cursorSlotIndex + 1) & 1].x, 783);
  EXPECT_EQ(Shell.cursorSlots[(Shell.cursorSlotIndex + 1) & 1].y, 584);
}

// The loader takes 24-bit pictures with padded rows and refuses what its header misstates.
TEST_F(ShellTest, LoaderReadsPaddedRowsAndRefusesBadHeaders) {
  datakit::Bmp24 p{3, 2, std::vector<uint8_t>(18)};
  p.Fill(0, 0, 3, 1, 0xFF0000);  // top row red
  p.Fill(0, 1, 3, 2, 0x0000FF);  // bottom row blue
  p.Fill(2, 1, 3, 2, 0x00FF00);
  std::vector<uint8_t> bytes = datakit::EncodeBmp24(p);  // 3 x 3 = 9 bytes a row, padded to 12
  uint16_t w = 0, h = 0;
  dd::Surface* s = ShellBitmapFromBytes(bytes.data(), bytes.size(), &w, &h);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  const DisplayPixelShifts& sh = ShellDisplay.shifts;
  EXPECT_EQ(PixelAt(s, 0, 0), DisplayPixel(sh, 255, 0, 0));
  EXPECT_EQ(PixelAt(s, 1, 1), DisplayPixel(sh, 0, 0, 255));
  EXPECT_EQ(PixelAt(s, 2, 1), DisplayPixel(sh, 0, 255, 0));
  s->Release();
  struct Bad {
    const char* why;
    size_t at;
    uint32_t value;
    size_t keep;
  } bad[] = {{"8 bits a pixel", 28, 8, 0}, {"compressed", 30, 1, 0}, {"rows beyond the file", 0, 0, bytes.size() - 1},
             {"width beyond the file", 18, 3000, 0}, {"no height", 22, 0, 0}};
  for (const Bad& b : bad) {
    std::vector<uint8_t> copy = bytes;
    if (b.keep) copy.resize(b.keep);
    else for (int i = 0; i < 4 && b.at + i < copy.size(); ++i) copy[b.at + i] = uint8_t(b.value >> (8 * i));
    if (b.at == 28) copy[29] = 0;
    EXPECT_EQ(ShellBitmapFromBytes(copy.data(), copy.size(), nullptr, nullptr), nullptr) << b.why;
  }
  ShellSlot slot = nullptr;
  EXPECT_EQ(ShellLoadBitmap("nosuchfile.bmp", &slot), 0);
  EXPECT_EQ(slot, nullptr);
}

// A table without 800x600x16 asks for that mode itself (its index was -1).
TEST_F(ShellTest, DisplayWithoutThe800x600Mode) {
  Stop();
  dd::DisplayScript script = dd::DisplayDefaultScript();
  std::vector<dd::DisplayMode> kept;
  for (const dd::DisplayMode& m : script.drivers[0].modes)
    if (!(m.width == 800 && m.height == 600 && m.bitCount == 16)) kept.push_back(m);
  script.drivers[0].modes = kept;
  dd::DisplaySetScript(script);
  ShellInitDisplay();
  EXPECT_EQ(ShellDisplay.modeCount, kept.size());
  EXPECT_EQ(ShellDisplay.chosenMode, 0xFFFF);  // none
  ShellShutdownDisplay();
  Start(dd::DisplayDefaultScript());
}

namespace {
int SplashPolls = 0, SplashPresents = 0;
}  // namespace

// A picture wanted while a splash screen waits for its key (an input script's shot) is
// presented: the splash screen presents itself once more, with its own picture.
TEST_F(ShellTest, AWaitingSplashPresentsAgainWhenAPictureIsWanted) {
  GameRunning = 1;
  SplashPolls = SplashPresents = 0;
  DisplayPresentHook = [] {
    if (Shell.splashShowing != 3) return;
    ++SplashPresents;
    EXPECT_NE(PixelAt(ShellDisplay.backBuffer, 400, 300), 0);
  };
  KeyboardPollHook = [] {
    if (++SplashPolls == 3) DisplayPresentWanted = true;
    if (SplashPolls == 6) {
      GuiInputEvent down{1, 0x4000 | 57, 0};
      GuiPushInputEvent(&down);
    }
  };
  ShellShowSplash(1);
  KeyboardPollHook = nullptr;
  DisplayPresentHook = nullptr;
  GameRunning = 0;
  EXPECT_EQ(SplashPresents, 2);  // shown, then shown again for the picture
  EXPECT_FALSE(DisplayPresentWanted);
  Stop();
  Start(dd::DisplayDefaultScript());
}

// The splash wait ends at a key press and at a close request.
TEST_F(ShellTest, SplashWaitsEndOnAKeyOrAClose) {
  GameRunning = 0;  // asked to close: no wait
  EXPECT_EQ(ShellShowSplash(0), 0);
  EXPECT_EQ(ShellShowSplash(1), 0);
  EXPECT_EQ(Shell.splashShowing, 0);
  GameRunning = 1;
  GuiInputEvent down{1, 0x4000 | 57, 0}, up{1, 0x8000 | 57, 0};
  GuiPushInputEvent(&down);
  GuiPushInputEvent(&up);  // the release in the same pass leaves the press standing
  GuiInputEvent down2{1, 0x4000 | 28, 0};
  std::thread presser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    GuiPushInputEvent(&down2);
  });
  int key = ShellShowSplash(0);
  presser.join();
  GameRunning = 0;
  EXPECT_EQ(key, 28);
  Stop();
  Start(dd::DisplayDefaultScript());
}
namespace {

void Key(uint32_t scan) {
  GuiInputEvent down{1, 0x4000 | scan, 0}, up{1, 0x8000 | scan, 0};
  GuiPushInputEvent(&down);
  GuiPushInputEvent(&up);
}

void ClickAt(GuiWindow* w) {
  ASSERT_NE(w, nullptr);
  uint32_t at = (uint32_t((w->rect.left + w->rect.right) / 2) << 16) | uint32_t((w->rect.top + w->rect.bottom) / 2);
  for (uint32_t action : {9u, 1u, 2u}) {
    GuiInputEvent e{2, action, at};
    GuiPushInputEvent(&e);
  }
}

// The hub's dialog: the root's child that holds the rows.
GuiWindow* HubDialog() {
  GuiWindow* root = GuiGetRootWindow();
  return root && root->childCount ? root->children[0] : nullptr;
}

GuiWindow* ChildWithText(GuiWindow* w, const char* text) {
  if (!w) return nullptr;
  if (w->text && std::strcmp(w->text, text) == 0) return w;
  for (uint32_t i = 0; i < w->childCount; ++i)
    if (GuiWindow* found = ChildWithText(w->children[i], text)) return found;
  return nullptr;
}

}  // namespace

// The menu button opens the hub over the shell; Esc closes it; an aircraft leads to its panel,
// centred; QUICK MISSION opens the mode screen over the war-room panel; EXIT GAME answered "No"
// leaves the hub open.
TEST_F(ShellTest, HubOpensClosesAndLeadsToThePlaces) {
  Show(5);
  Frame(20, 20, 1);
  ASSERT_EQ(StateStackTop(&GameStates), kStateGuiScreen);
  GuiRunFrame();
  // The OPTIONS heading one row under the last INFO ROOM row, so it follows the font heights.
  const int32_t h0 = GuiGetFontHeight(0), row = GuiGetFontHeight(2) + 10;
  GuiWindow* options = ChildWithText(HubDialog(), "OPTIONS");
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->rect.top, h0 + 60 + 4 * row + row);
  ASSERT_NE(ChildWithText(HubDialog(), "MISSION BUILDER"), nullptr);
  Key(1);
  GuiRunFrame();
  EXPECT_EQ(StateStackTop(&GameStates), kStateShell);

  Frame(20, 20, 1);
  GuiRunFrame();
  ClickAt(ChildWithText(HubDialog(), "P-51"));
  GuiRunFrame();
  EXPECT_EQ(StateStackTop(&GameStates), kStateShell);
  Frame(400, 300);
  EXPECT_EQ(Shell.currentScreen, 15);
  EXPECT_EQ(Shell.lastAircraft, 1);
  EXPECT_EQ(Shell.scrollOffset, 400);  // 1600 / 2 - 400

  Frame(20, 20, 1);
  GuiRunFrame();
  GuiModalPassHook = [](GuiWindow*) { Key(1); };  // Esc answers the box's second button, "No"
  GuiSendMessage(HubDialog(), kGuiCommand, 300, 0);
  GuiModalPassHook = nullptr;
  EXPECT_EQ(StateStackTop(&GameStates), kStateGuiScreen);
  EXPECT_NE(ChildWithText(HubDialog(), "EXIT GAME"), nullptr);

  GuiSendMessage(HubDialog(), kGuiCommand, 15, 0);  // QUICK MISSION
  EXPECT_EQ(StateStackTop(&GameStates), kStateGuiScreen);
  EXPECT_EQ(ShellModeKind, 15);
  GuiRunFrame();
  ClickAt(ChildWithText(GuiGetRootWindow(), "CANCEL"));  // the set-up screen's CANCEL
  GuiRunFrame();
  EXPECT_EQ(StateStackTop(&GameStates), kStateShell);
  Frame(400, 300);
  EXPECT_EQ(Shell.currentScreen, 2);
}

// A launch under a kind that is not launched here does nothing; a quick mission whose file
// cannot be read stays in the shell with a message box, the shell's pictures back.
TEST_F(ShellTest, LaunchByMissionKind) {
  for (int kind : {3, 4, 5, 6}) {
    MissionKind = kind;
    EXPECT_EQ(ShellLaunchMission("MISSIONS\\sa01.mis"), 0);
    EXPECT_EQ(StateStackTop(&GameStates), kStateShell);
  }
  Show(2);
  Frame(600 - 0, 480);
  ShellOpenModeScreen(15);
  GuiRunFrame();
  ASSERT_EQ(MissionKind, 0);
  static int boxes;
  boxes = 0;
  GuiModalPassHook = [](GuiWindow*) {
    ++boxes;
    Key(28);
  };
  ShellStartMission("MISSIONS\\nosuchmission.mis");
  GuiModalPassHook = nullptr;
  EXPECT_GE(boxes, 1);
  EXPECT_EQ(StateStackTop(&GameStates), kStateGuiScreen);
  EXPECT_NE(Shell.warPanel, nullptr);
  EXPECT_NE(Shell.backButton, nullptr);
  GuiCloseSession();
  Frame(400, 300);
  EXPECT_EQ(Shell.currentScreen, 2);
  EXPECT_NE(PixelAt(ShellDisplay.primary, 400, 300), 0);
}

// The header takes its bitmap by mode kind; outside 12..19 it has none.
TEST_F(ShellTest, HeaderBitmapByModeKind) {
  ASSERT_EQ(GuiOpenSession(ShellModeRootProc, 0), 1);
  struct Case {
    int kind;
    const char* bitmap;
  } cases[] = {{12, "HdrSM.bmp"}, {14, "HdrQM.bmp"}, {19, "HdrJoin.bmp"}, {11, nullptr}, {20, nullptr}, {255, nullptr}};
  for (const Case& c : cases) {
    ShellModeKind = uint8_t(c.kind);
    GuiWindow* header = ShellCreateHeader(GuiGetRootWindow());
    ASSERT_NE(header, nullptr);
    if (c.bitmap) {
      ASSERT_NE(header->bitmap, nullptr) << c.kind;
      EXPECT_STREQ(header->bitmap->fileName, c.bitmap);
    } else {
      EXPECT_EQ(header->bitmap, nullptr) << c.kind;
    }
  }
  GuiCloseSession();
}

// After a flight the shell comes back through its entry: the debriefing opens over the war-room
// panel and DONE shows the panel from its middle (the entry centres the pointer and the panel
// opens where the pointer points), wherever the player had it and wherever the pointer went on
// the debriefing.
TEST_F(ShellTest, AfterAFlightTheWarRoomPanelComesBackAtItsMiddle) {
  Show(3, 640, 235);
  Show(2, 640, 235);
  ASSERT_EQ(Shell.scrollOffset, 2800);
  // The flight takes the display and ends by the front end's entry state.
  ShellShutdownDisplay();
  StateStackInit(&GameStates);
  StateStackPush(&GameStates, kStateShellEntry, ShellStateEnter, 0);
  const int debriefing = ConfigValues.debriefing;
  ConfigValues.debriefing = 1;
  MissionHasObjectives = 1;
  PreviousMissionPath[0] = 0;
  ShellEnter();
  ASSERT_EQ(StateStackTop(&GameStates), kStateGuiScreen);
  GuiRunFrame();
  MouseSetPosition(700, 500, 0);
  Key(28);  // DONE
  GuiRunFrame();
  ConfigValues.debriefing = debriefing;
  ASSERT_EQ(StateStackTop(&GameStates), kStateShell);
  Frame(700, 500);
  EXPECT_EQ(Shell.currentScreen, 2);
  EXPECT_EQ(Shell.scrollOffset, 1600);  // 4000 x 400 x 0.00125 - 400
}

// The debriefing opens on the summary when the mission had objectives, else on the
// statistics; REFLY needs a refly file; Enter is DONE and clears the result.
TEST_F(ShellTest, DebriefingPagesAndDone) {
  DebriefRect r{10, 20, 10, 20};
  DebriefFitTextRect(nullptr, &r, "a line without room");
  EXPECT_EQ(r.bottom, 20 + GuiGetFontHeight(1));  // a rectangle without width takes one line
  for (int objectives : {1, 0}) {
    MissionHasObjectives = objectives;
    MissionResult = 1;
    PreviousMissionPath[0] = 0;
    DebriefOpen();
    EXPECT_EQ(DebriefPage, objectives ? 1 : 2);
    GuiWindow* refly = ChildWithText(GuiGetRootWindow(), "REFLY MISSION");
    ASSERT_NE(refly, nullptr);
    EXPECT_TRUE(refly->state & kGuiStateDisabled);
    EXPECT_TRUE(ChildWithText(GuiGetRootWindow(), "NEXT PAGE")->state & kGuiStateDisabled);
    GuiRunFrame();
    EXPECT_EQ(DebriefPage, 0);  // drawn once
    EXPECT_STREQ(MissionResultTexts.summary[0], "MISSION SUMMARY");
    Key(28);
    GuiRunFrame();
    EXPECT_EQ(StateStackTop(&GameStates), kStateShell);
    EXPECT_EQ(MissionResultTexts.summary[0][0], 0);
  }
}

// The debriefing's captions sit beside their buttons' pictures and inside the panel's frame
// (measured on the screen: the pixels that change when a caption goes).
TEST_F(ShellTest, DebriefingCaptionsSitInsideThePanel) {
  MissionHasObjectives = 1;
  PreviousMissionPath[0] = 0;
  DebriefOpen();
  GuiRunFrame();
  GuiWindow* panel = ChildWithText(GuiGetRootWindow(), "DONE")->parent;
  const int32_t inside = panel->rect.right - 14;  // the panel's right frame
  if (const char* dir = std::getenv("KQ7_TEST_SHOTS")) datakit::SavePrimaryBmp(fs::path(dir) / "debrief.bmp");
  for (const char* caption : {"DONE", "REFLY MISSION", "STATS", "SUMMARY", "NEXT PAGE"}) {
    GuiWindow* b = ChildWithText(GuiGetRootWindow(), caption);
    ASSERT_NE(b, nullptr) << caption;
    std::vector<uint16_t> with = Pixels(ShellDisplay.primary);
    GuiSetText(b, nullptr);
    GuiRunFrame();
    std::vector<uint16_t> without = Pixels(ShellDisplay.primary);
    GuiSetText(b, caption);
    GuiRunFrame();
    int32_t first = 800, last = -1;
    for (int32_t y = b->rect.top; y < b->rect.bottom; ++y)
      for (int32_t x = 0; x < 800; ++x)
        if (with[size_t(y) * 800 + size_t(x)] != without[size_t(y) * 800 + size_t(x)]) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
    ASSERT_GE(last, 0) << caption << ": no caption drawn";
    int32_t image = b->rect.left + static_cast<GuiBitmapControl*>(b)->imageCell.right;
    EXPECT_GE(first, image) << caption;
    EXPECT_LE(first, image + 4) << caption << ": the caption starts " << first - image << " pixels past its picture";
    EXPECT_LT(last, inside) << caption << ": the caption runs to x " << last << " past the frame at " << inside;
  }
  Key(28);
  GuiRunFrame();
}

// The picture of the back buffer reads back through the shell's loader to the same pixels.
TEST_F(ShellTest, BackBufferPictureReadsBackTheSame) {
  Show(5, 760, 200);
  ShellLoadBitmap("info600.bmp", &Shell.background);
  int32_t r[4] = {0, 0, 800, 600};
  ShellDisplay.backBuffer->Blt(r, Shell.background, r, dd::kBltWait, 0);
  fs::path file = World().root / "back.bmp";
  ASSERT_TRUE(DisplaySaveBackBufferBmp(file.string().c_str()));
  std::vector<uint8_t> bytes = datakit::ReadFile(file);
  dd::Surface* again = ShellBitmapFromBytes(bytes.data(), bytes.size(), nullptr, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(Pixels(again) == Pixels(ShellDisplay.backBuffer));
  again->Release();
}

// A click and a key press whose release comes in the same input pass still reach the shell.
TEST_F(ShellTest, QuickClickAndKeyInOnePassReachTheShell) {
  Show(5);
  MouseSetPosition(765, 207, 0);
  for (uint32_t a : {1u, 2u}) {
    GuiInputEvent e{2, a, (765u << 16) | 207u};
    GuiPushInputEvent(&e);
  }
  SimInputFrame();
  EXPECT_EQ(ShellButtonWord & 1, 1u);
  EXPECT_EQ(MouseHeldBits & 1, 0u);
  ShellFrame(kStateShell, 0);
  EXPECT_EQ(Shell.requestedScreen, 3);
  Key(1);
  EXPECT_EQ(GuiCountInputEvents(), 2);
  EXPECT_EQ(StateStackTop(&GameStates), kStateShell);
  SimInputFrame();
  EXPECT_EQ(ShellKeyWord, 1);
}

// The mission builder releases the shell's pictures; the planner's return brings them back and
// the shell shows the war-room panel again.
TEST_F(ShellTest, BuilderAndBackRestoreTheShell) {
  Show(2, 400, 300);
  ShellOpenBuilder();
  EXPECT_EQ(MissionKind, 3);
  EXPECT_EQ(Shell.warPanel, nullptr);
  EXPECT_EQ(StateStackTop(&GameStates), kStateGuiScreen);
  GuiRunFrame();
  // The planner's "previous screen" (Ctrl X), its "Save Mission?" answered "No" (Esc).
  GuiModalPassHook = [](GuiWindow*) { Key(1); };
  GuiInputEvent down{1, 0x4000 | 0x0400 | 0x2D, 0}, up{1, 0x8000 | 0x0400 | 0x2D, 0};
  GuiPushInputEvent(&down);
  GuiPushInputEvent(&up);
  GuiRunFrame();
  GuiModalPassHook = nullptr;
  EXPECT_EQ(StateStackTop(&GameStates), kStateShell);
  ASSERT_NE(Shell.warPanel, nullptr);
  Frame(500, 300);
  EXPECT_EQ(Shell.currentScreen, 2);
  EXPECT_NE(PixelAt(ShellDisplay.primary, 300, 300), 0);
  EXPECT_TRUE(Shell.cursorSlots[0].valid || Shell.cursorSlots[1].valid);
}

// LOAD on the single-mission list briefs the mission on the planner's screen: that screen opens
// once the list's screen has ended, as the one GUI screen over the shell (the list's end closed
// the planner's screen as soon as it opened, and the shell never ran again), and leaving it
// leaves the shell running.
TEST_F(ShellTest, AChosenMissionOpensThePlannerAfterTheListEnds) {
  fs::create_directories(World().root / "DATA" / "missions");
  {
    std::FILE* f = std::fopen((World().root / "DATA" / "missions" / "sa99.mis").string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(".Mission\n.MissionSummary Cross the river .EndMissionSummary\n.EndMission\n", f);
    std::fclose(f);
  }
  Show(2);
  ShellOpenModeScreen(12);
  GuiRunFrame();
  ASSERT_EQ(MissionKind, 1);
  ClickAt(ChildWithText(GuiGetRootWindow(), "LOAD"));
  // The game loop's passes: whatever state is on top runs.
  for (int pass = 0; pass < 4; ++pass) StateStackRunTop(&GameStates);
  EXPECT_STRCASEEQ(ShellLastMission, "sa99.mis");
  EXPECT_EQ(GuiSessionOpen.load(), 1);
  ASSERT_EQ(GameStates.count, 2u);  // the shell and the planner's screen
  EXPECT_EQ(StateStackTop(&GameStates), kStateGuiScreen);
  EXPECT_EQ(ChildWithText(GuiGetRootWindow(), "LOAD"), nullptr);
  GuiCloseSession();
  EXPECT_EQ(StateStackTop(&GameStates), kStateShell);
  ShellReturnFromPlanner();
  Frame(400, 300);
  EXPECT_EQ(Shell.currentScreen, 2);
  MissionKind = 0;
}
