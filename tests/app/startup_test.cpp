// Start-up, the window thread and the game thread: the handshake, close requests during the
// main loop (also while the window lacks focus) and the whole program on SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "support/world_copy.h"
#include "app/app.h"
#include "app/mem.h"
#include "app/statestack.h"
#include "datakit/lib/datakit.h"
#include "game/gamemain.h"
#include "game/winmain.h"
#include "support/watchdog.h"

using namespace std::chrono_literals;
using testsupport::Watchdog;
namespace fs = std::filesystem;

namespace {

char instanceToken;
std::atomic<int> passes{0};
std::atomic<int> passesAtLoopEnd{-1};
std::atomic<int> sendAnsweredBeforeWindowWent{-1};
std::atomic<bool> releaseBody{false};
std::thread helper;

// Each test starts the program in BIN of a sample installation of its own; the start-up
// moves up to the installation folder.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    saved_ = fs::current_path();
    root_ = fs::temp_directory_path() / ("kq7-startup-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    fs::remove_all(root_);
    testsupport::WriteSampleWorld(root_);
    fs::current_path(root_ / "BIN");
    passes = 0;
    passesAtLoopEnd = -1;
    sendAnsweredBeforeWindowWent = -1;
    releaseBody = false;
  }
  void TearDown() override {
    if (helper.joinable()) helper.join();
    GameThreadBody = GameMain;
    MemShutdown();
    fs::current_path(saved_);
    fs::remove_all(root_);
  }
  fs::path saved_, root_;
};

int EndsAtOnce() { return 0; }
int EndsWithFive() { return 5; }
int WaitsForRelease() {
  while (!releaseBody) std::this_thread::sleep_for(1ms);
  return 0;
}

TEST_F(StartUp, HandshakeEndsAlsoWhenTheGameThreadHasAlreadyEnded) {
  Watchdog dog(20s, "start-up handshake");
  GameThreadBody = EndsAtOnce;
  EXPECT_EQ(WinMain(&instanceToken, nullptr, "", 1), 0);
  EXPECT_EQ(GameRunning, 0u);
  EXPECT_EQ(AppInstance, &instanceToken);
  EXPECT_EQ(fs::current_path(), fs::canonical(root_)) << "the current folder moves one level up";
  EXPECT_EQ(MainWindow, nullptr);

  GameThreadBody = EndsWithFive;  // the game's result is the program's exit code
  MemShutdown();
  fs::current_path(root_ / "BIN");
  EXPECT_EQ(WinMain(&instanceToken, nullptr, "", 1), 5);
}

TEST_F(StartUp, HandshakeReturnsOnceTheGameRuns) {
  Watchdog dog(20s, "start-up handshake");
  GameThreadBody = WaitsForRelease;
  ASSERT_EQ(AppInit(&instanceToken), 1);
  EXPECT_EQ(GameRunning, 1u);
  EXPECT_TRUE(ThreadIsActive(GameThreadHandle));
  EXPECT_NE(SplashDialog, nullptr);
  EXPECT_TRUE(WindowIsLive(MainWindow));
  releaseBody = true;
  WindowMessage m;
  while (WindowGetMessage(&m)) WindowDispatchMessage(&m);
  EXPECT_EQ(m.wParam, 0u);
  ThreadClose(GameThreadHandle);
  GameThreadHandle = nullptr;
  SplashDestroy(SplashDialog);
  SplashDialog = nullptr;
  WindowDestroy(MainWindow);
  MainWindow = nullptr;
  WindowDiscardPostedMessages();
}

// Shell frames that ask for the close request in pass 3 and wait, inside the pass, until the
// window thread has taken it.
void ClosesInPassThree(uint32_t, uint32_t) {
  if (++passes == 3) {
    WindowPostMessage(MainWindow, kMsgClose, 0, 0);
    while (GameRunning) std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(1ms);
}

// The main loop, then the part of the shutdown that needs the window thread: the display-mode
// request (message 2024) and the screen saver, both answered while the close handler waits.
int LoopThenShutdown() {
  StateStackInit(&GameStates);
  StateStackPush(&GameStates, kStateShell, ClosesInPassThree, 0);
  GameMainLoop();
  passesAtLoopEnd = passes.load();
  LResult answer = WindowSendMessage(MainWindow, kMsgDisplayMode, 0, 0);
  bool active = false;
  bool asked = ScreenSaverQuery(&active);
  sendAnsweredBeforeWindowWent = answer == 0 && asked && WindowIsLive(MainWindow);
  return 0;
}

TEST_F(StartUp, CloseDuringTheLoopEndsItAfterThePassAndTheShutdownStillTalksToTheWindowThread) {
  Watchdog dog(20s, "close during the main loop");
  GameThreadBody = LoopThenShutdown;
  EXPECT_EQ(WinMain(&instanceToken, nullptr, "", 1), 0);
  EXPECT_EQ(passesAtLoopEnd, 3) << "the pass that saw the close ends; no further pass runs";
  EXPECT_EQ(sendAnsweredBeforeWindowWent, 1);
  EXPECT_EQ(GameThreadHandle, nullptr);
  EXPECT_EQ(GameThreadId, 0u);
}

std::atomic<int> passesWhileHalted{-1};

// Focus goes in pass 2 (the loop halts), comes back (it runs on), goes again in pass 4, and
// the close request arrives while the loop is halted.
void LosesFocus(uint32_t, uint32_t) {
  int n = ++passes;
  if (n == 2 || n == 4) {
    WindowPostMessage(MainWindow, kMsgKillFocus, 0, 0);
    while (!GameHalted) std::this_thread::sleep_for(1ms);
    if (helper.joinable()) helper.join();
    helper = std::thread([n] {
      std::this_thread::sleep_for(150ms);
      if (n == 2) {
        passesWhileHalted = passes.load();
        WindowPostMessage(MainWindow, kMsgSetFocus, 0, 0);
      } else {
        WindowPostMessage(MainWindow, kMsgClose, 0, 0);
      }
    });
  }
  std::this_thread::sleep_for(1ms);
}

int LoopOnly() {
  StateStackInit(&GameStates);
  StateStackPush(&GameStates, kStateShell, LosesFocus, 0);
  GameMainLoop();
  passesAtLoopEnd = passes.load();
  return 0;
}

TEST_F(StartUp, CloseWhileTheWindowLacksFocusEndsTheHaltedGame) {
  Watchdog dog(20s, "close while halted");
  passesWhileHalted = -1;
  GameThreadBody = LoopOnly;
  EXPECT_EQ(WinMain(&instanceToken, nullptr, "", 1), 0);
  EXPECT_EQ(passesWhileHalted, 2) << "no pass runs while the focus is away";
  EXPECT_EQ(passesAtLoopEnd, 4);
  GameHalted = 0;
}

int HandlesItsFault() { return 1; }
int ThrowsWithHook() {
  GameThreadFaultHook = HandlesItsFault;
  throw std::runtime_error("game fault");
}
int ThrowsWithoutHook() { throw std::runtime_error("game fault"); }

TEST_F(StartUp, FaultLeavingTheGameIsHandledOnlyWhenTheHookSaysSo) {
  Watchdog dog(20s, "game fault");
  GameThreadBody = ThrowsWithHook;
  EXPECT_EQ(WinMain(&instanceToken, nullptr, "", 1), 0) << "a handled fault ends the thread as a return does";
  EXPECT_EQ(GameRunning, 0u);
  GameThreadFaultHook = ReturnZero;
}

TEST_F(StartUp, FaultWithTheDefaultHookEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "fast");
  GameThreadBody = ThrowsWithoutHook;
  EXPECT_DEATH(WinMain(&instanceToken, nullptr, "", 1), "game fault");
}

// The whole program with the real game body and the services as they stand: it runs its
// main loop until SIGTERM, shuts down and exits 0.
TEST(StartUpDeathTest, ProgramRunsUntilSigtermAndExitsZero) {
  GTEST_FLAG_SET(death_test_style, "fast");
  fs::path root = fs::temp_directory_path() / ("kq7-program-" + std::to_string(::getpid()));
  auto run = [&] {
    fs::remove_all(root);
    testsupport::WriteSampleWorld(root);
    fs::current_path(root / "BIN");
    Watchdog dog(30s, "program run");
    std::thread closer([] {
      while (!GameRunning) std::this_thread::sleep_for(1ms);
      std::this_thread::sleep_for(300ms);
      ::kill(::getpid(), SIGTERM);
    });
    char* argv[] = {const_cast<char*>("kq7"), nullptr};
    AppArgc = 1;
    AppArgv = argv;
    int code = WinMain(&instanceToken, nullptr, "", 1);
    closer.join();
    bool movedUp = fs::current_path() == fs::canonical(root);
    std::fprintf(stderr, "program ended with %d\n", code);
    std::_Exit(code == 0 && movedUp ? 0 : 3);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "Version 1.01 \\(Sep 20 1998\\).*program ended with 0");
  fs::remove_all(root);
}

}  // namespace
