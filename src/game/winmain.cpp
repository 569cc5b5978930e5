// Program start-up, the window thread, its window procedure and the game thread's entry.
#include "game/winmain.h"

#include "app/app.h"
#include "app/mem.h"
#include "game/gamemain.h"
#include "gx/modereq.h"
#include "multi/net.h"

int (*GameThreadFaultHook)() = ReturnZero;
int (*GameThreadBody)() = GameMain;

namespace {

const char* const kMainClass = "KQ7Class";
const char* const kMainTitle = "Falvoren";

// The splash dialog's five lines: maker, product, version, two notices.
const char* const kSplashTexts[5] = {
    "Falvoren",
    "Air Combat Simulator",
    "Version 1.01 (Sep 20 1998)",
    "Starting up, please wait.",
    "Loading the game data...",
};

}  // namespace

int WinMain(void* instance, void*, const char*, int) {
  AppInstance = instance;
  if (!AppInit(instance)) return 0;
  WindowMessage message;
  while (WindowGetMessage(&message)) WindowDispatchMessage(&message);
  // The loop ended. What is left of the windows goes now, so that the platform's video
  // closes before the program returns.
  if (GameThreadHandle) {
    ThreadClose(GameThreadHandle);  // it posted the quit message as its last act
    GameThreadHandle = nullptr;
    GameThreadId = 0;
  }
  if (SplashDialog) SplashDestroy(SplashDialog);
  SplashDialog = nullptr;
  if (MainWindow) WindowDestroy(MainWindow);
  MainWindow = nullptr;
  WindowDiscardPostedMessages();
  return static_cast<int>(message.wParam);
}

int AppInit(void* instance) {
  (void)instance;
  if (!MemInit()) return 0;

  // The program is started in its program folder; it works from the folder above it.
  char folder[260];
  if (FolderGetCurrent(folder, sizeof folder) && FolderCutAtLastSeparator(folder)) FolderSetCurrent(folder);

  if (!WindowRegisterClass(kMainClass, MainWndProc)) return 0;
  int width = 0, height = 0;
  if (!DisplayPrimarySize(&width, &height)) return 0;
  MainWindow = WindowCreate(kMainClass, kMainTitle, 0, 0, width, height, kWindowPopup);
  if (!MainWindow) return 0;
  WindowShow(MainWindow);
  CursorHide();
  if (!SplashDialog) SplashDialog = SplashCreate(MainWindow, kSplashTexts, 5);
  WindowUpdate(MainWindow);

  WindowThreadId = ThreadCurrentId();
  GameRunning = 0;
  GameHalted = 0;
  GameThreadHandle = ThreadCreate(GameThreadMain, nullptr, &GameThreadId);
  if (!GameThreadHandle) return 0;
  // The handshake: the game thread sets GameRunning before anything else. It may also have
  // ended already, which ends the wait too. Messages it sends meanwhile are answered.
  while (!GameRunning && ThreadIsActive(GameThreadHandle)) WindowServeSentMessages(1);
  return 1;
}

int GameThreadMain(void*) {
  ThreadLowerPriority();
  GameThreadFaultHook = ReturnZero;
  int code = 0;
  try {
    GameRunning = 1;
    code = GameThreadBody();
  } catch (...) {
    if (GameThreadFaultHook() != 1) throw;
  }
  GameRunning = 0;
  GameThreadFence();
  // The game's result is the program's exit code: 0 after a normal shutdown, non-zero after
  // a set-up failure.
  ThreadPostMessage(WindowThreadId, kMsgQuit, static_cast<WParam>(static_cast<unsigned>(code)), 0);
  return 0;
}

LResult MainWndProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  if (FatalErrorActive) return WindowDefaultProc(window, message, wParam, lParam);
  switch (message) {
    case kMsgDestroy:
      WindowPostQuitMessage(0);
      return 0;
    case kMsgSetFocus:
      if (GameThreadHandle) GameHalted = 0;
      return 0;
    case kMsgKillFocus:
      // A request: the game thread halts at its next safe point, holding nothing.
      if (GameThreadHandle) GameHalted = 1;
      return 0;
    case kMsgClose:
      if (GameThreadId) {
        GameRunning = 0;
        // The game thread's shutdown sends to this window (display mode, screen saver): keep
        // answering until the thread has ended.
        while (ThreadIsActive(GameThreadHandle)) WindowServeSentMessages(5);
        ThreadClose(GameThreadHandle);
        GameThreadHandle = nullptr;
        GameThreadId = 0;
      }
      return WindowDefaultProc(window, message, wParam, lParam);
    case kMsgEraseBackground:
      return 1;
    case kMsgSetCursor:
      CursorHide();
      return 0;
    case kMsgSocketNotice:
      NetWindowMessage(window, message, wParam, lParam);
      return 0;
    case kMsgDisplayMode:
      // A request without its record carries nothing to change.
      if (lParam) GXWindowThreadModeRequest(reinterpret_cast<GXModeRequest*>(lParam));
      return 0;
    case kMsgSplashClose:
      if (SplashDialog) {
        SplashDestroy(SplashDialog);
        SplashDialog = nullptr;
      }
      return 0;
    default:
      return WindowDefaultProc(window, message, wParam, lParam);
  }
}
