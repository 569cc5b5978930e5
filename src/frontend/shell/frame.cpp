// The shell's entry, its frame, scrolling, hot spots, GUI screens opened over it, movies and the
// splash screens.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/app.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/res.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "frontend/debrief.h"
#include "frontend/display.h"
#include "frontend/hub.h"
#include "frontend/mode.h"
#include "frontend/screens.h"
#include "frontend/shell.h"
#include "frontend/shellscreens.h"
#include "game/session.h"
#include "gui/gui.h"
#include "movie/movie.h"
#include "platform/ddraw.h"
#include "sound/music.h"
#include "sound/sfx.h"
#include "views/input.h"

namespace {

constexpr int kScrollStep = 4;
// The arrow keys scroll a panel; the keypad's 4 and 6 (the same keys with Num Lock off) do too.
constexpr int kScanLeft = 203, kScanRight = 205, kScanPadLeft = 75, kScanPadRight = 77;

void InvalidateCursor() {
  Shell.cursorSlotIndex = 0;
  for (ShellCursorSlot& c : Shell.cursorSlots) c.valid = 0;
}

void Flip() {
  if (DisplayPresentHook) DisplayPresentHook();
  if (ShellDisplay.primary) ShellDisplay.primary->Flip(nullptr, dd::kBltWait);
  // The flip waits for the display's refresh (60 Hz) when the picture goes to a window: the
  // shell does not spin through frames faster than they can be seen.
  static std::chrono::steady_clock::time_point last;
  if (!MainWindow) return;
  auto next = last + std::chrono::microseconds(16667);
  auto now = std::chrono::steady_clock::now();
  if (now < next) std::this_thread::sleep_until(next);
  last = std::max(now, next);
}

void BlankTwice() {
  ShellClearBackBuffer();
  Flip();
  ShellClearBackBuffer();
}

void MakeMovieSurface() {
  if (Shell.movieSurface) Shell.movieSurface->Release();
  Shell.movieSurface = ShellCreateSurface(320, 240, false);
  dd::ColourKey key{0, 0};
  if (Shell.movieSurface) Shell.movieSurface->SetColourKey(dd::kColourKeySrcBlt, &key);
}

void MakeViewCache() {
  if (Shell.viewCache) Shell.viewCache->Release();
  Shell.viewCache = ShellCreateSurface(800, 600, true);
  // Out of video memory: the shell scrolls by copying the panel directly.
  Shell.viewCacheAvailable = Shell.viewCache ? 1 : 0;
  Shell.lastDrawnOffset = -1;
}

void LoadSharedPanels() {
  ShellReleaseSurface(&Shell.panelSlot);
  Shell.infoPanelWidth = ShellLoadBitmap("infopan600.bmp", &Shell.infoPanel);
  Shell.warPanelWidth = ShellLoadBitmap("warpan.bmp", &Shell.warPanel);
}

// The disk path of a movie registered as a loose file; false when absent or in an archive.
bool MoviePath(const char* name, char* path, size_t size, bool* found) {
  ResFindCursor cursor;
  size_t n = std::min(std::strlen(name), size_t(32));
  n = std::min(n, sizeof cursor.name - 1);
  for (size_t i = 0; i < n; ++i) cursor.name[i] = char(std::toupper(static_cast<unsigned char>(name[i])));
  cursor.name[n] = 0;
  FileNode* node = ResCreated() ? ResFindNode(&cursor) : nullptr;
  *found = node != nullptr;
  return node && ResLooseFilePath(node, path, size);
}

// The images the shell keeps across its screens: the shared panels, the movie surface, the
// corner buttons and the view cache.
void ReloadImages() {
  LoadSharedPanels();
  MakeMovieSurface();
  ShellLoadBitmap("backdn.bmp", &Shell.backButton);
  ShellLoadBitmap("qwikup.bmp", &Shell.menuButton);
  MakeViewCache();
}

// One splash screen: shown, then waited for until a key goes down or the program is asked to
// close.
int SplashWait(const char* name, int number) {
  ShellLoadBitmap(name, &Shell.splash);
  if (Shell.splash && ShellDisplay.backBuffer) {
    int32_t r[4] = {0, 0, 800, 600};
    ShellDisplay.backBuffer->Blt(r, Shell.splash, r, dd::kBltWait, 0);
  }
  Shell.splashShowing = number;
  Flip();
  // The start-up box goes once the first picture is up.
  if (number == 1 && MainWindow) WindowPostMessage(MainWindow, kMsgSplashClose, 0, 0);
  ShellKeyWord = 0;
  // Mended: the wait polled without end and never saw a close request (SIGTERM, the window
  // closed); it now passes the game thread's fence, ends when the game is asked to stop and
  // sleeps 10 ms a pass.
  while (ShellKeyWord == 0 && GameRunning) {
    GameThreadFence();
    ShellPollInput();
    if (ShellKeyWord) break;
    // Mended: the splash screen was presented once, so an input script's picture asked for
    // while it waited never came and the script stood still; it presents again when asked.
    if (DisplayPresentWanted) {
      DisplayPresentWanted = false;
      if (Shell.splash && ShellDisplay.backBuffer) {
        int32_t r[4] = {0, 0, 800, 600};
        ShellDisplay.backBuffer->Blt(r, Shell.splash, r, dd::kBltWait, 0);
      }
      Flip();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Shell.splashShowing = 0;
  int key = ShellKeyWord;
  ShellReleaseSurface(&Shell.splash);
  return key;
}

}  // namespace

// ---- Entry ---------------------------------------------------------------------------------------

void ShellStateEnter(uint32_t, uint32_t) { ShellEnter(); }

void ShellEnter() {
  ResMount("*.sqm");
  for (const char* p : {"*.sqg", "<CD2>\\movies\\*.wve", "movies\\*.wve", "<CD2>\\*.tzk", "DATA\\*.tzk",
                        "DATA\\missions\\*.mis", "DATA\\missions\\*.mpm", "UI\\*.TTF"})
    ResMountPattern(p);
  ShellInitDisplay();
  LoadSharedPanels();
  MakeMovieSurface();
  if (Shell.introPending) {
    for (const char* movie : {"morvi.wve", "kq7intro.wve"}) {
      char path[261] = {};
      bool found = false;
      if (MoviePath(movie, path, sizeof path, &found)) MoviePlayFullScreen(path, MainWindow, Shell.movieSurface);
    }
  }
  ShellLoadCursor("arrow2.bmp");
  ShellLoadBitmap("backdn.bmp", &Shell.backButton);
  ShellLoadBitmap("qwikup.bmp", &Shell.menuButton);
  MakeViewCache();
  KeyboardReset();
  Shell.currentScreen = 0;
  if (Shell.introPending) {
    Shell.requestedScreen = 5;
  } else if (Shell.flyNowFlag) {
    Shell.requestedScreen = 5;
    Shell.flyNowFlag = 0;
  } else if (RefTestFlightFlag) {
    Shell.requestedScreen = ShellAircraftPanel(Shell.lastAircraft);
    RefTestFlightFlag = 0;
  } else {
    Shell.requestedScreen = 2;
  }
  MouseSetPosition(400, 300, 0);
  Shell.pointerX = 400;
  Shell.pointerY = 300;
  Shell.redrawCount = 2;
  if (StateStackTop(&GameStates) == kStateShellEntry) StateStackPop(&GameStates);
  StateStackPush(&GameStates, kStateShell, ShellFrame, 0);
  InvalidateCursor();
  Shell.introPending = 0;
  if (MainWindow) WindowPostMessage(MainWindow, kMsgSplashClose, 0, 0);
  if (ConfigValues.debriefing && Shell.requestedScreen == 2) {
    BlankTwice();
    DebriefOpen();
    Shell.redrawCount = 2;
  }
}

void ShellRequestScreen(int32_t screen) {
  if (screen != Shell.currentScreen) Shell.requestedScreen = screen;
}

// ---- Frame ---------------------------------------------------------------------------------------

void ShellFrame(uint32_t, uint32_t) {
  if (Shell.missionPending) {
    // The screen that chose the mission has ended: its briefing opens now.
    Shell.missionPending = false;
    ShellStartMission(Shell.pendingHasName ? Shell.pendingMission : nullptr);
    return;
  }
  if (Shell.requestedScreen != Shell.currentScreen) {
    Shell.scrollOffset = 0;
    InvalidateCursor();
    Shell.redrawCount = 2;
    Shell.lastDrawnOffset = -1;
    ShellEnterScreen(Shell.requestedScreen);
    Shell.currentScreen = Shell.requestedScreen;
  }
  MusicPlayForScreen(Shell.currentScreen);
  Shell.clickByte = uint8_t(ShellButtonWord & 3);
  int32_t z = 0;
  MouseGetPosition(&Shell.pointerX, &Shell.pointerY, &z);
  if ((Shell.clickByte & 1) && Shell.pointerX >= 8 && Shell.pointerX < 40 && Shell.pointerY >= 10 &&
      Shell.pointerY < 42) {
    SfxPlayEffect(3, nullptr, 0);
    Shell.clickByte = 0;
    Shell.lastDrawnOffset = -1;
    ShellButtonWord = 0;
    SimClock.timeScale = 0;
    StateStackPush(&GameStates, kStateGuiScreen, StateRunGuiScreen, 0);
    GuiOpenSession(HubRootProc, 0);
    Shell.skipFlag = 1;
    Shell.redrawCount = 2;
  } else {
    ShellScreenInput();
  }
  if (Shell.skipFlag) {
    Shell.skipFlag = 0;
    return;
  }
  dd::Surface* back = ShellDisplay.backBuffer;
  if (back) {
    int32_t at[4] = {48, 10, 80, 42};
    if (Shell.backButton) back->Blt(at, Shell.backButton, nullptr, dd::kBltWait, 0);
    int32_t menu[4] = {8, 10, 40, 42};
    if (Shell.menuButton) back->Blt(menu, Shell.menuButton, nullptr, dd::kBltWait, 0);
  }
  ShellDrawCursor();
  Flip();
}

// ---- Scrolling -----------------------------------------------------------------------------------

void ShellScrollPanel(uint16_t width) {
  int32_t limit = width > 800 ? int32_t(width) - 800 : 0;
  int32_t offset = Shell.scrollOffset;
  bool changed = false;
  const bool left = KeyState[kScanLeft] || KeyState[kScanPadLeft];
  const bool right = KeyState[kScanRight] || KeyState[kScanPadRight];
  if ((left || Shell.pointerX < 10) && offset > kScrollStep) {
    offset -= kScrollStep;
    changed = true;
  }
  if ((right || Shell.pointerX > 780) && offset < limit) {
    offset = std::min(offset + kScrollStep, limit);
    changed = true;
  }
  Shell.scrollOffset = int16_t(std::clamp(offset, 0, limit));
  if (changed) {
    Shell.redrawCount = 2;
    InvalidateCursor();
  }
  if (!Shell.redrawCount) return;
  if (Shell.viewCacheAvailable && Shell.viewCache) {
    ShellDrawScrolledPanel(Shell.panelSlot);
  } else if (Shell.panelSlot && ShellDisplay.backBuffer) {
    int32_t from[4] = {Shell.scrollOffset, 0, Shell.scrollOffset + 800, 600};
    int32_t to[4] = {0, 0, 800, 600};
    if (from[2] > width) from[2] = width, to[2] = width - Shell.scrollOffset;
    ShellDisplay.backBuffer->Blt(to, Shell.panelSlot, from, dd::kBltWait, 0);
    Shell.lastDrawnOffset = Shell.scrollOffset;
  } else {
    ShellClearBackBuffer();
  }
  --Shell.redrawCount;
}

void ShellDrawScrolledPanel(dd::Surface* panel) {
  dd::Surface* cache = Shell.viewCache;
  if (!cache || !panel) return;
  dd::SurfaceDesc pd;
  panel->GetSurfaceDesc(&pd);
  const int32_t width = std::min<int32_t>(int32_t(pd.width), 800);
  const int32_t s = Shell.scrollOffset;
  const int32_t last = Shell.lastDrawnOffset;
  auto fetch = [&](int32_t cacheLeft, int32_t panelLeft, int32_t columns) {
    int32_t from[4] = {panelLeft, 0, panelLeft + columns, 600};
    int32_t to[4] = {cacheLeft, 0, cacheLeft + columns, 600};
    cache->Blt(to, panel, from, dd::kBltWait, 0);
  };
  const int32_t d = s - last;
  // Mended: a shift of 400 columns or more made the kept part's width negative; the cache is
  // then filled whole, as when it holds nothing.
  if (last == -1 || d >= 400 || d <= -400) {
    fetch(0, s, width);
  } else if (d > 0) {
    int32_t from[4] = {d, 0, 800 - d, 600};
    int32_t to[4] = {0, 0, 800 - 2 * d, 600};
    cache->Blt(to, cache, from, dd::kBltWait, 0);
    fetch(800 - 2 * d, s + 800 - 2 * d, 2 * d);
  } else if (d < 0) {
    int32_t e = -d;
    int32_t from[4] = {e, 0, 800 - e, 600};
    int32_t to[4] = {2 * e, 0, 800, 600};
    cache->Blt(to, cache, from, dd::kBltWait, 0);
    fetch(0, s, 2 * e);
  }
  Shell.lastDrawnOffset = s;
  if (ShellDisplay.backBuffer) ShellDisplay.backBuffer->Blt(nullptr, cache, nullptr, dd::kBltWait, 0);
}

// ---- Hot spots -----------------------------------------------------------------------------------

bool ShellHotSpotClicked(const ShellHotSpotRect& r) {
  if (!(Shell.clickByte & 1)) return false;
  if (Shell.pointerX < r.x || Shell.pointerX >= r.x + r.width || Shell.pointerY < r.y ||
      Shell.pointerY >= r.y + r.height)
    return false;
  SfxPlayEffect(3, nullptr, 0);
  return true;
}

int ShellPanelHotSpot(const ShellHotSpotRect& draw, const ShellHotSpotRect& hit, dd::Surface* hover,
                      dd::Surface* normal) {
  const int32_t offset = Shell.scrollOffset;
  if (!(int32_t(draw.x) - 800 < offset && offset < int32_t(draw.x) + draw.width)) return 0;
  const int32_t x = int32_t(draw.x) - offset + 10, y = draw.y;
  const uint16_t px = uint16_t(Shell.pointerX + offset);
  const bool over = px >= hit.x && px < hit.x + hit.width && Shell.pointerY >= hit.y && Shell.pointerY < hit.y + hit.height;
  dd::Surface* label = over ? hover : normal;
  if (label && ShellDisplay.backBuffer) {
    dd::SurfaceDesc ld;
    label->GetSurfaceDesc(&ld);
    int32_t w = int32_t(ld.width), h = std::min<int32_t>(int32_t(ld.height), 600 - y);
    int32_t from[4] = {0, 0, w, h};
    int32_t to[4] = {x, y, x + w, y + h};
    if (to[0] < 0) from[0] = -to[0], to[0] = 0;
    if (to[2] > 800) from[2] -= to[2] - 800, to[2] = 800;
    if (from[0] < from[2] && h > 0) ShellDisplay.backBuffer->Blt(to, label, from, dd::kBltWait, 0);
  }
  if (!over) return 0;
  if (Shell.clickByte & 1) {
    SfxPlayEffect(3, nullptr, 0);
    return 1;
  }
  if (Shell.clickByte & 2) {
    SfxPlayEffect(3, nullptr, 0);
    return 2;
  }
  return 0;
}

void ShellOpenGuiTopic(int kind) {
  MusicStopAll();
  BlankTwice();
  if (kind < 16) {
    if (kind >= 0 && kind <= 6) Shell.lastAircraft = uint8_t(kind);
    if (kind >= 0 && kind <= 11) RefViewerOpen(kind);
    else if (kind >= 12) ShellOpenModeScreen(kind);
  }
  Shell.skipFlag = 1;
  Shell.lastDrawnOffset = -1;
  Shell.redrawCount = 2;
}

// ---- GUI screens, launch, builder, exit ----------------------------------------------------------

void ShellRunGuiScreen(GuiHandler rootHandler) {
  SimClock.timeScale = 0;
  StateStackPush(&GameStates, kStateGuiScreen, StateRunGuiScreen, 0);
  GuiOpenSession(rootHandler, 0);
}

char ShellLastMission[260] = "";
char ShellLastMovie[260] = "";
bool ShellNoteOnly = false;
int32_t DebriefPending = 0;

void ShellStartMission(const char* missionFile) {
  std::snprintf(ShellLastMission, sizeof ShellLastMission, "%s", missionFile ? missionFile : "");
  if (ShellNoteOnly) return;
  // Mended: the mission list and the campaign screen end their GUI screen and then start the
  // mission, which under a single or campaign mission opens the planner's screen at once: the
  // pending end closed that new screen at the end of the frame and left the list's game state
  // on top with no screen, so nothing could be clicked any more. The planner's screen now opens
  // from the shell's next frame, once the list's screen has closed.
  if ((MissionKind == 1 || MissionKind == 2) && GuiSessionOpen) {
    Shell.missionPending = true;
    Shell.pendingHasName = missionFile != nullptr;
    std::snprintf(Shell.pendingMission, sizeof Shell.pendingMission, "%s", missionFile ? missionFile : "");
    return;
  }
  Shell.clickByte = 0;
  ShellReleaseImages();
  if (ShellLaunchMission(missionFile)) return;
  // Nothing started: the shell shows again when the screen closes, with its images back.
  ReloadImages();
  Shell.currentScreen = 0;
}

void ShellReturnFromPlanner() {
  ResMount("*.sqm");
  for (const char* p : {"*.sqg", "DATA\\missions\\*.mis", "DATA\\missions\\*.mpm", "DATA\\pxrproto\\*.bmp",
                        "DATA\\*.bmp", "UI\\*.TTF"})
    ResMountPattern(p);
  ReloadImages();
  Shell.currentScreen = 0;
  Shell.requestedScreen = 2;
  Shell.pointerX = 500;
  Shell.pointerY = 300;
  MouseSetPosition(500, 300, 0);
  InvalidateCursor();
}

void ShellOpenBuilder() {
  MissionKind = 3;
  Shell.clickByte = 0;
  ShellReleaseImages();
  ResMount("*.sqs");
  ResMountPattern("*.sqg");
  SessionRegisterDataPatterns();
  SimClock.timeScale = 0;
  StateStackPush(&GameStates, kStateGuiScreen, StateRunGuiScreen, 0);
  GuiOpenSession(PlannerScreenProc, 0);
}

void ShellExit() {
  StateStackPushExit();
  Shell.clickByte = 0;
  Shell.lastDrawnOffset = -1;
}

// ---- Movies and splash screens -------------------------------------------------------------------

void ShellPlayMovie(const char* name) {
  std::snprintf(ShellLastMovie, sizeof ShellLastMovie, "%s", name ? name : "");
  if (!name || ShellNoteOnly) return;
  char path[261] = {};
  bool found = false;
  bool loose = MoviePath(name, path, sizeof path, &found);
  if (!found) return;
  BlankTwice();
  Flip();
  if (loose) MoviePlayFullScreen(path, MainWindow, Shell.movieSurface);
  BlankTwice();
  Shell.clickByte = 0;
  Shell.lastDrawnOffset = -1;
  Shell.redrawCount = 2;
}

void ShellPollInput() {
  KeyboardPoll();
  MousePoll();
  ShellKeyWord = 0;
  ShellButtonWord = 0;
  GuiInputEvent e;
  while (GuiPopInputEvent(&e)) {
    // Mended: a key's release cleared the key word, so a press and release read in the same
    // pass were lost and the wait went on; a release now leaves a press of the pass standing.
    if ((e.kind & 1) && (e.a & 0x4000)) ShellKeyWord = int32_t(e.a & 0xFF);
    // A press sets its button's bit; its release leaves it, as for the keys.
    if ((e.kind & 2) && e.a >= 1 && e.a <= 8 && (e.a % 2)) ShellButtonWord |= 1u << ((e.a - 1) / 2);
  }
}

int ShellShowSplash(int mode) {
  ResMount("*.sqd");
  ShellInitDisplay();
  BlankTwice();
  int key = 0;
  if (mode == 0) {
    key = SplashWait("splash1.bmp", 1);
    if (GameRunning) key = SplashWait("splash2.bmp", 2);
  } else {
    SplashWait("splash3.bmp", 3);
  }
  ShellKeyWord = 0;
  ShellReleaseSurface(&Shell.splash);
  ShellClearBackBuffer();
  Flip();
  ShellClearBackBuffer();
  Flip();
  return mode == 0 ? key : 0;
}
