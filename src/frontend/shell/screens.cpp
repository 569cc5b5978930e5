// The shell's screens and rooms: the table of the 33 screens, their hot spots in the order each
// screen tests them, the loading on entering a screen and each screen's input and drawing.
#include "frontend/shellscreens.h"

#include <algorithm>

#include "app/statestack.h"
#include "frontend/display.h"
#include "frontend/screens.h"
#include "platform/ddraw.h"

// Ties each screen number to its picture, to how that picture is shown and to the screen that back
// leads to. ShellFrame calls ShellEnterScreen when the requested number differs from the current
// one, then ShellScreenInput on each frame it handles itself; both look up the row here. Clicks
// mostly just store a new requested number, so the change of screen happens on a later frame. The
// last column chains the way out: from 9 back goes to 7, then 6, then 5, whose 0 means leaving the
// shell.
const ShellScreenInfo ShellScreens[] = {
    {2, "warpan.bmp", kShellSharedPanel, kOffsetPointer, 3},
    {3, "war2.bmp", kShellRoom, kOffsetZero, 5},
    {4, "infopan600.bmp", kShellSharedPanel, kOffsetPointer, 5},
    {5, "info600.bmp", kShellRoom, kOffsetZero, 0},
    {6, "hngrpan.bmp", kShellSharedPanel, kOffsetCentre, 5},
    {7, "47pan.bmp", kShellAircraftPanel, kOffsetCentre, 6},
    {8, "47eng.bmp", kShellRoom, kOffsetZero, 7},
    {9, "47arm.bmp", kShellRoom, kOffsetZero, 7},
    {10, "47ckpt.bmp", kShellRoom, kOffsetZero, 7},
    {11, "109pan.bmp", kShellAircraftPanel, kOffsetCentre, 6},
    {12, "109arm.bmp", kShellRoom, kOffsetZero, 11},
    {13, "109ckpt.bmp", kShellRoom, kOffsetZero, 11},
    {14, "109eng.bmp", kShellRoom, kOffsetZero, 11},
    {15, "51pan.bmp", kShellAircraftPanel, kOffsetCentre, 6},
    {16, "51arm.bmp", kShellRoom, kOffsetZero, 15},
    {17, "51eng.bmp", kShellRoom, kOffsetZero, 15},
    {18, "51ckpt.bmp", kShellRoom, kOffsetZero, 15},
    {19, "262pan.bmp", kShellAircraftPanel, kOffsetCentre, 6},
    {20, "262arm.bmp", kShellRoom, kOffsetZero, 19},
    {21, "262eng.bmp", kShellRoom, kOffsetZero, 19},
    {22, "262ckpt.bmp", kShellRoom, kOffsetZero, 19},
    {23, "38pan.bmp", kShellAircraftPanel, kOffsetCentre, 6},
    {24, "38arm.bmp", kShellRoom, kOffsetZero, 23},
    {25, "38eng.bmp", kShellRoom, kOffsetZero, 23},
    {26, "38ckpt.bmp", kShellRoom, kOffsetZero, 23},
    {27, "spitpan.bmp", kShellAircraftPanel, kOffsetCentre, 6},
    {28, "spitarm.bmp", kShellRoom, kOffsetZero, 27},
    {29, "spiteng.bmp", kShellRoom, kOffsetZero, 27},
    {30, "spitckpt.bmp", kShellRoom, kOffsetZero, 27},
    {31, "190pan.bmp", kShellAircraftPanel, kOffsetCentre, 6},
    {32, "190arm.bmp", kShellRoom, kOffsetZero, 31},
    {33, "190eng.bmp", kShellRoom, kOffsetZero, 31},
    {34, "190ckpt.bmp", kShellRoom, kOffsetZero, 31},
};
const int kShellScreenCount = int(sizeof ShellScreens / sizeof ShellScreens[0]);

namespace {
using R = ShellHotSpotRect;
}  // namespace

// The first rectangle places the label, the second is the area that reacts to the pointer; both
// are in panel columns, not display columns. At scroll offset 600, the screen 4 row with x 656
// draws its label at 656 - 600 + 10 = 66 and reacts to pointer x 56 to 127. Rows with null images
// only react. The last number is a screen for kActScreen and a kind for kActTopic and kActMode;
// the other two actions ignore it. Row order matters, as RunHotSpots may stop at the first click.
const ShellHotSpot ShellHotSpots[] = {
    {5, R{13, 270, 48, 48}, R{0, 145, 60, 130}, "infohngrtxt.bmp", "infohngrtxtm.bmp", kActScreen, 6},
    {5, R{727, 268, 64, 48}, R{735, 150, 60, 115}, "infowrrmtxt.bmp", "infowrrmtxtm.bmp", kActScreen, 3},
    {5, R{151, 147, 144, 56}, R{150, 150, 170, 100}, "info600txt1.bmp", "info600txt1m.bmp", kActScreen, 4},
    {5, R{334, 128, 120, 80}, R{325, 150, 135, 100}, "info600txt2.bmp", "info600txt2m.bmp", kActScreen, 4},
    {5, R{479, 163, 184, 56}, R{480, 150, 120, 105}, "info600txt3.bmp", "info600txt3m.bmp", kActScreen, 4},
    {5, R{347, 244, 96, 80}, R{355, 250, 95, 95}, "welcomeksk.bmp", "welcomekskm.bmp", kActTopic, 10},
    {5, R{359, 22, 64, 88}, R{362, 13, 86, 99}, "infofly.bmp", "infoflym.bmp", kActFlyNow, 0},
    {3, R{0, 110, 72, 40}, R{0, 140, 80, 115}, "wrinfodr.bmp", "wrinfodrm.bmp", kActScreen, 5},
    {3, R{728, 118, 56, 48}, R{735, 160, 60, 105}, "wrhngrdr.bmp", "wrhngrdrm.bmp", kActScreen, 6},
    {3, R{74, 164, 144, 56}, R{135, 200, 65, 50}, "wrsm.bmp", "wrsmm.bmp", kActScreen, 2},
    {3, R{218, 121, 144, 56}, R{270, 195, 70, 45}, "wrcp.bmp", "wrcpm.bmp", kActScreen, 2},
    {3, R{326, 240, 144, 56}, R{365, 200, 65, 35}, "wrmp.bmp", "wrmpm.bmp", kActScreen, 2},
    {3, R{446, 118, 120, 80}, R{480, 200, 65, 45}, "wrmb.bmp", "wrmbm.bmp", kActScreen, 2},
    {3, R{575, 167, 144, 56}, R{610, 210, 60, 50}, "wrqm.bmp", "wrqmm.bmp", kActScreen, 2},
    {3, R{344, 363, 96, 88}, R{355, 365, 105, 95}, "wrpi2.bmp", "wrpi2m.bmp", kActTopic, 11},
    {4, R{0, 0, 180, 600}, R{0, 0, 180, 600}, nullptr, nullptr, kActScreen, 6},
    {4, R{2262, 0, 180, 600}, R{2262, 0, 180, 600}, nullptr, nullptr, kActScreen, 3},
    {4, R{656, 357, 72, 72}, R{656, 357, 72, 72}, "infopantxt1.bmp", "infopantxt1m.bmp", kActTopic, 7},
    {4, R{1171, 359, 72, 72}, R{1171, 359, 72, 72}, "infopantxt2.bmp", "infopantxt2m.bmp", kActTopic, 8},
    {4, R{1935, 362, 72, 72}, R{1935, 362, 72, 72}, "infopantxt3.bmp", "infopantxt3m.bmp", kActTopic, 9},
    {2, R{15, 280, 185, 270}, R{15, 280, 185, 270}, nullptr, nullptr, kActScreen, 5},
    {2, R{3795, 285, 180, 245}, R{3795, 285, 180, 245}, nullptr, nullptr, kActScreen, 6},
    {2, R{652, 450, 80, 64}, R{665, 445, 65, 75}, "wrsmk.bmp", "wrsmkm.bmp", kActMode, 12},
    {2, R{1238, 456, 72, 56}, R{1240, 450, 85, 70}, "wrck.bmp", "wrckm.bmp", kActMode, 13},
    {2, R{3361, 451, 72, 56}, R{3360, 450, 85, 65}, "wrqmk.bmp", "wrqmkm.bmp", kActMode, 15},
    {2, R{1866, 460, 80, 64}, R{1875, 455, 80, 70}, "wrmpk.bmp", "wrmpkm.bmp", kActMode, 14},
    {2, R{2818, 458, 72, 56}, R{2825, 450, 75, 65}, "wrmbk.bmp", "wrmbkm.bmp", kActBuilder, 0},
    {6, R{1151, 106, 64, 32}, R{1050, 150, 250, 70}, "hanger47.bmp", "hanger47m.bmp", kActScreen, 7},
    {6, R{1055, 271, 64, 32}, R{1010, 278, 325, 227}, "hanger51.bmp", "hanger51m.bmp", kActScreen, 15},
    {6, R{515, 241, 104, 32}, R{450, 285, 338, 121}, "hanger109.bmp", "hanger109m.bmp", kActScreen, 11},
    {6, R{355, 0, 72, 56}, R{358, 68, 78, 126}, "hngrwrrmtxt.bmp", "hngrwrrmtxtm.bmp", kActScreen, 3},
    {6, R{1418, 0, 64, 56}, R{1420, 70, 80, 125}, "hngrinfotxt.bmp", "hngrinfotxtm.bmp", kActScreen, 5},
    {6, R{1312, 163, 104, 32}, R{1340, 200, 335, 165}, "hanger190.bmp", "hanger190m.bmp", kActScreen, 31},
    {6, R{227, 182, 104, 32}, R{10, 215, 430, 70}, "hangerspt.bmp", "hangersptm.bmp", kActScreen, 27},
    {6, R{828, 133, 104, 32}, R{825, 182, 195, 84}, "hanger262.bmp", "hanger262m.bmp", kActScreen, 19},
    {6, R{598, 111, 64, 32}, R{490, 140, 255, 75}, "hanger38.bmp", "hanger38m.bmp", kActScreen, 23},
    {7, R{273, 198, 256, 40}, R{355, 222, 245, 103}, "p47txt1.bmp", "p47txt1M.bmp", kActScreen, 9},
    {7, R{889, 299, 272, 48}, R{900, 30, 270, 295}, "p47txt2.bmp", "p47txt2M.bmp", kActScreen, 8},
    {7, R{681, 201, 64, 24}, R{720, 130, 135, 70}, "p47txt3.bmp", "p47txt3m.bmp", kActScreen, 10},
    {7, R{1145, 214, 256, 40}, R{1200, 240, 135, 75}, "p47txt4.bmp", "p47txt4M.bmp", kActScreen, 9},
    {7, R{236, 384, 216, 176}, R{270, 390, 185, 165}, "47pnksk.bmp", "47pnkskm.bmp", kActTopic, 2},
    {11, R{225, 234, 176, 48}, R{270, 170, 180, 155}, "109txt1.bmp", "109txt1m.bmp", kActScreen, 14},
    {11, R{322, 64, 232, 48}, R{100, 25, 260, 145}, "109txt2.bmp", "109txt2m.bmp", kActScreen, 12},
    {11, R{600, 215, 64, 16}, R{540, 181, 88, 35}, "109txt3.bmp", "109txt3m.bmp", kActScreen, 13},
    {11, R{800, 378, 192, 160}, R{823, 382, 161, 146}, "109pnksk.bmp", "109pnkskm.bmp", kActTopic, 4},
    {15, R{46, 257, 240, 32}, R{197, 276, 101, 53}, "p51txt1.bmp", "p51txt1M.bmp", kActScreen, 16},
    {15, R{182, 136, 160, 64}, R{217, 13, 309, 239}, "p51txt2.bmp", "p51txt2M.bmp", kActScreen, 17},
    {15, R{656, 185, 64, 16}, R{545, 130, 191, 130}, "p51txt3.bmp", "p51txt3M.bmp", kActScreen, 18},
    {15, R{713, 223, 240, 32}, R{524, 266, 292, 82}, "p51txt4.bmp", "p51txt4m.bmp", kActScreen, 16},
    {15, R{338, 440, 192, 160}, R{365, 443, 171, 152}, "51pnksk.bmp", "51pnkskm.bmp", kActTopic, 1},
    {19, R{256, 47, 216, 32}, R{330, 80, 195, 105}, "262txt1.bmp", "262txt1M.bmp", kActScreen, 20},
    {19, R{766, 149, 240, 48}, R{780, 220, 200, 165}, "262txt2.bmp", "262txt2M.bmp", kActScreen, 21},
    {19, R{644, 43, 64, 24}, R{520, 15, 280, 102}, "262txt3.bmp", "262txt3m.bmp", kActScreen, 22},
    {19, R{522, 397, 168, 144}, R{545, 397, 152, 140}, "262pnksk.bmp", "262pnkskm.bmp", kActTopic, 6},
    {23, R{282, 225, 176, 48}, R{185, 80, 200, 210}, "38txt1.bmp", "38txt1m.bmp", kActScreen, 25},
    {23, R{384, 152, 256, 48}, R{435, 40, 200, 115}, "38txt2.bmp", "38txt2m.bmp", kActScreen, 24},
    {23, R{836, 235, 176, 48}, R{985, 50, 215, 250}, "38txt4.bmp", "38txt4m.bmp", kActScreen, 25},
    {23, R{816, 102, 64, 16}, R{660, 15, 180, 135}, "38txt3.bmp", "38txt3m.bmp", kActScreen, 26},
    {23, R{785, 380, 192, 160}, R{820, 390, 150, 140}, "38pnksk.bmp", "38pnkskm.bmp", kActTopic, 0},
    {27, R{360, 235, 152, 48}, R{70, 17, 390, 243}, "spitxt1.bmp", "spitxt1m.bmp", kActScreen, 29},
    {27, R{875, 225, 248, 48}, R{700, 240, 160, 110}, "spitxt2.bmp", "spitxt2m.bmp", kActScreen, 28},
    {27, R{609, 161, 64, 16}, R{580, 165, 115, 95}, "spitxt3.bmp", "spitxt3m.bmp", kActScreen, 30},
    {27, R{966, 404, 200, 160}, R{982, 408, 186, 148}, "sptpnksk.bmp", "sptpnkskm.bmp", kActTopic, 3},
    {31, R{260, 213, 136, 48}, R{202, 20, 274, 276}, "190txt1.bmp", "190txt1m.bmp", kActScreen, 33},
    {31, R{459, 375, 232, 48}, R{752, 176, 168, 90}, "190txt2.bmp", "190txt2m.bmp", kActScreen, 32},
    {31, R{579, 120, 64, 16}, R{562, 128, 120, 100}, "190txt3.bmp", "190txt3m.bmp", kActScreen, 34},
    {31, R{259, 355, 208, 168}, R{280, 364, 184, 162}, "190pnksk.bmp", "190pnkskm.bmp", kActTopic, 5},
};
const int kShellHotSpotCount = int(sizeof ShellHotSpots / sizeof ShellHotSpots[0]);
// Runs parallel to ShellHotSpots by index: [i][0] is the label under the pointer, [i][1] the one
// otherwise. Entries are null until ShellEnterScreen loads them for their screen.
dd::Surface* ShellHotSpotSurfaces[sizeof ShellHotSpots / sizeof ShellHotSpots[0]][2] = {};

// Screen numbers start at 2, so they are searched for rather than used as an index. Number 0,
// which the shell sets as the current screen to force a fresh entry, has no row and gives null;
// callers must test for that.
const ShellScreenInfo* ShellScreenRow(int32_t screen) {
  for (const ShellScreenInfo& s : ShellScreens)
    if (s.screen == screen) return &s;
  return nullptr;
}

void ShellReleaseHotSpotImages() {
  for (auto& pair : ShellHotSpotSurfaces)
    for (dd::Surface*& s : pair) {
      if (s) s->Release();
      // Cleared so that a second call releases nothing twice and ShellPanelHotSpot skips drawing
      // the label.
      s = nullptr;
    }
}

namespace {

// The offset kept within 0 .. width - 800 (0 for a panel narrower than the screen).
int16_t ClampOffset(int32_t offset, uint16_t width) {
  // Mended: for a panel under 800 columns width - 800 underflowed to a huge limit; such a panel
  // shows from column 0.
  int32_t limit = width > 800 ? int32_t(width) - 800 : 0;
  // With a width of 2400 the limit is 1600: -100 becomes 0 and 1940 becomes 1600. The result fits
  // int16_t for panels up to 33567 columns wide.
  return int16_t(std::clamp(offset, 0, limit));
}

// Must name the same screens as the kShellAircraftPanel rows of ShellScreens. A panel row left out
// here would get width 0 from ShellPanelWidth and could not scroll.
bool IsAircraftPanel(int32_t s) { return s == 7 || s == 11 || s == 15 || s == 19 || s == 23 || s == 27 || s == 31; }

void TakeAction(const ShellHotSpot& h) {
  switch (h.action) {
    case kActScreen:
      // Only a request: ShellFrame loads the new screen at the start of a later frame, so the rest
      // of this frame still runs with the old one.
      Shell.requestedScreen = h.argument;
      // On screen 6 the back button is tested after the hot spots; with the click used up here, it
      // cannot react to the same one.
      Shell.clickByte = 0;
      Shell.lastDrawnOffset = -1;
      break;
    case kActTopic:
    case kActMode:
      // Both actions share one call because their argument ranges tell them apart:
      // ShellOpenGuiTopic sends 0 to 11 to the reference viewer and 12 to 15 to a mode screen.
      ShellOpenGuiTopic(h.argument);
      break;
    case kActBuilder:
      // Makes ShellFrame return before it draws the buttons and the cursor and flips, since
      // ShellOpenBuilder releases the shell's images and opens a GUI screen.
      Shell.skipFlag = 1;
      Shell.lastDrawnOffset = -1;
      Shell.clickByte = 0;
      ShellOpenBuilder();
      break;
    case kActFlyNow:
      // ShellEnter reads this flag when the shell is next entered and opens screen 5 instead of 2.
      Shell.flyNowFlag = 1;
      Shell.clickByte = 0;
      FlyNowStart();
      break;
  }
}

// The back button (left click) or Esc: the screen's back target. True when taken.
bool BackTaken(const ShellScreenInfo& info, bool escape) {
  // The same square in which ShellFrame draws the back button, in display coordinates, so
  // scrolling does not move it.
  bool clicked = ShellHotSpotClicked(ShellHotSpotRect{48, 10, 32, 32});
  if (!clicked && !(escape && ShellKeyWord == 1)) return false;
  if (info.back == 0) {
    ShellExit();
  } else {
    Shell.requestedScreen = info.back;
    // Uses up the click, also when Esc was the cause, so hot spots tested later in this frame
    // cannot replace the requested screen.
    Shell.clickByte = 0;
    Shell.lastDrawnOffset = -1;
  }
  return true;
}

// Runs the screen's hot spots in table order: the first click ends the tests (`first`), else
// every one runs and the last click wins. True when one was clicked.
bool RunHotSpots(int32_t screen, bool first) {
  // Testing a hot spot also draws its label, so stopping at the first click leaves the later
  // labels undrawn for that frame. The action waits until the loop is over, because it may release
  // images that the loop draws.
  const ShellHotSpot* chosen = nullptr;
  for (int i = 0; i < kShellHotSpotCount; ++i) {
    const ShellHotSpot& h = ShellHotSpots[i];
    if (h.screen != screen) continue;
    // A left click gives 1 and a right click 2; both choose the hot spot.
    if (ShellPanelHotSpot(h.draw, h.hit, ShellHotSpotSurfaces[i][0], ShellHotSpotSurfaces[i][1])) {
      // A later row overwrites an earlier one when the areas overlap. On screen 19, a click at
      // panel column 522, row 100 lies in both the 262txt1 and the 262txt3 area, and the later row
      // leads to screen 22 rather than 20.
      chosen = &h;
      if (first) break;
    }
  }
  if (!chosen) return false;
  TakeAction(*chosen);
  return true;
}

// The count is set to 2 on entering a screen, so the picture is copied on two frames with a flip
// between them. A flip exchanges the buffers, and a single copy would leave the old screen in the
// other one. ShellScrollPanel counts down the same field for panels.
void DrawBackground() {
  if (!Shell.redrawCount) return;
  if (Shell.background && ShellDisplay.backBuffer) {
    int32_t r[4] = {0, 0, 800, 600};
    ShellDisplay.backBuffer->Blt(r, Shell.background, r, dd::kBltWait, 0);
  } else {
    ShellClearBackBuffer();
  }
  --Shell.redrawCount;
}

}  // namespace

// Shared panels stay loaded side by side, so each has its own width, while aircraft panels take
// turns in one slot and share one field. Rooms give 0.
uint16_t ShellPanelWidth() {
  switch (Shell.currentScreen) {
    case 2: return Shell.warPanelWidth;
    case 4: return Shell.infoPanelWidth;
    case 6: return Shell.hangarPanelWidth;
    default: return IsAircraftPanel(Shell.currentScreen) ? Shell.aircraftPanelWidth : 0;
  }
}

// Loads the screen's picture and labels, then sets the starting scroll offset. It must run before
// ShellFrame updates the current screen. An unknown number changes nothing.
void ShellEnterScreen(int32_t screen) {
  const ShellScreenInfo* info = ShellScreenRow(screen);
  if (!info) return;
  uint16_t width = 0;
  switch (info->kind) {
    case kShellSharedPanel: {
      // The slot may merely point at one of the three shared panels, which their own fields keep
      // for later visits. Only a surface that is none of these, an aircraft panel, is released;
      // releasing a shared one would leave its field dangling.
      if (Shell.panelSlot && Shell.panelSlot != Shell.infoPanel && Shell.panelSlot != Shell.warPanel &&
          Shell.panelSlot != Shell.hangarPanel)
        ShellReleaseSurface(&Shell.panelSlot);
      Shell.panelSlot = nullptr;
      if (screen == 2) {
        if (!Shell.warPanel) Shell.warPanelWidth = ShellLoadBitmap(info->image, &Shell.warPanel);
        Shell.panelSlot = Shell.warPanel;
        width = Shell.warPanelWidth;
      } else if (screen == 6) {
        // LoadSharedPanels does not load this panel, so it is read on the first visit and then
        // kept.
        if (!Shell.hangarPanel) Shell.hangarPanelWidth = ShellLoadBitmap(info->image, &Shell.hangarPanel);
        Shell.panelSlot = Shell.hangarPanel;
        width = Shell.hangarPanelWidth;
      } else {
        if (!Shell.infoPanel) Shell.infoPanelWidth = ShellLoadBitmap(info->image, &Shell.infoPanel);
        Shell.panelSlot = Shell.infoPanel;
        width = Shell.infoPanelWidth;
      }
      break;
    }
    case kShellAircraftPanel:
      // The width is also stored in Shell, because ShellPanelWidth needs it on each later frame.
      width = Shell.aircraftPanelWidth = ShellLoadBitmap(info->image, &Shell.panelSlot);
      break;
    case kShellRoom:
      ShellLoadBitmap(info->image, &Shell.background);
      break;
  }
  for (int i = 0; i < kShellHotSpotCount; ++i) {
    const ShellHotSpot& h = ShellHotSpots[i];
    // A row without a hover image has no normal one either; its surfaces stay null and only its
    // area counts.
    if (h.screen != screen || !h.hover) continue;
    ShellLoadBitmap(h.hover, &ShellHotSpotSurfaces[i][0]);
    ShellLoadBitmap(h.normal, &ShellHotSpotSurfaces[i][1]);
  }
  int32_t offset = 0;
  // The factor is 1/800: the pointer's place across the display picks the same place along the
  // panel, and subtracting 400 centres it. For width 2400, pointer 400 gives 1200 - 400 = 800,
  // pointer 100 gives -100 and so 0, and pointer 780 gives 1940, which ClampOffset cuts to 1600.
  if (info->initial == kOffsetPointer) offset = std::max(0, int32_t(double(width) * Shell.pointerX * 0.00125 - 400));
  else if (info->initial == kOffsetCentre) offset = int32_t(width) / 2 - 400;
  Shell.scrollOffset = ClampOffset(offset, width);
}

void ShellScreenInput() {
  const int32_t screen = Shell.currentScreen;
  const ShellScreenInfo* info = ShellScreenRow(screen);
  if (!info) return;
  // Background and scrolling come first: labels are drawn over the picture, and hot spots must be
  // tested against this frame's offset.
  if (info->kind == kShellRoom) DrawBackground();
  else ShellScrollPanel(ShellPanelWidth());
  switch (screen) {
    case 5:
      // Hot spot tests add the offset to the pointer, so a room needs it at 0.
      Shell.scrollOffset = 0;
      // Esc is left out here and tested last, so a hot spot clicked in the same frame wins over
      // leaving the shell.
      if (BackTaken(*info, false)) return;
      if (RunHotSpots(5, true)) return;
      if (ShellKeyWord == 1) ShellExit();
      return;
    case 2:
    case 3:
    case 4:
      if (BackTaken(*info, true)) return;
      RunHotSpots(screen, true);
      return;
    case 6:
      // The hot spots go first here. A click they take is used up, but Esc in the same frame still
      // replaces their requested screen with 5.
      RunHotSpots(6, false);
      BackTaken(*info, true);
      return;
    default:
      // Aircraft panels and sub-screens: the back button, then every label (the last click wins).
      BackTaken(*info, true);
      // Runs even when back was taken, so the labels are still drawn on that frame; the click is
      // already used up. Rooms such as 8 have no rows, so only back works there.
      RunHotSpots(screen, false);
      return;
  }
}
