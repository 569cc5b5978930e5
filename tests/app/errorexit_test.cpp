// The fatal exit: release order, message, exit code, the fence of the game thread, and the
// set-up failure's release; the window procedure after a fatal error.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/world_copy.h"
#include "app/app.h"
#include "app/mem.h"
#include "app/statestack.h"
#include "datakit/lib/datakit.h"
#include "flight/flight.h"
#include "game/gamemain.h"
#include "game/release.h"
#include "game/winmain.h"
#include "support/watchdog.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::atomic<bool> released{false};

template <int I>
void Recorder() {
  released = true;
  std::fprintf(stderr, "release:%s\n", AppReleaseSteps[I].name);
}

template <int... I>
void InstallRecorders(std::integer_sequence<int, I...>) {
  ((AppReleaseSteps[I].run = Recorder<I>), ...);
}

const char* const kReleaseOrder =
    "release:network\nrelease:image kit\nrelease:sound\nrelease:keyboard\nrelease:mouse\n"
    "release:gui session\nrelease:gui\nrelease:resources\nrelease:memory\nrelease:previous mission\n";

class FatalExitDeathTest : public ::testing::Test {
 protected:
  // Forked children: they share the parent's file names (which hold the parent's pid).
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }
};

TEST_F(FatalExitDeathTest, ReleasesInOrderThenShowsTheMessageAndExitsMinusOne) {
  EXPECT_EXIT(
      {
        InstallRecorders(std::make_integer_sequence<int, kReleaseStepCount>{});
        ErrorExit("Cannot open %s (%d)", "terrain.sqs", 7);
      },
      ::testing::ExitedWithCode(255), std::string(kReleaseOrder) + "Fatal Error: Cannot open terrain.sqs \\(7\\)\n");
}

TEST_F(FatalExitDeathTest, MessageIsCutAt511Characters) {
  std::string x511(511, 'x');
  EXPECT_EXIT(ErrorExit("%s%s", x511.c_str(), "tail beyond the buffer"), ::testing::ExitedWithCode(255),
              "Fatal Error: x{511}\n");
}

TEST_F(FatalExitDeathTest, RealReleaseDeletesThePreviousMissionCopy) {
  fs::path copy = fs::temp_directory_path() / ("kq7-previous-" + std::to_string(::getpid()) + ".mis");
  std::ofstream(copy) << "mission\n";
  std::snprintf(PreviousMissionPath, sizeof PreviousMissionPath, "%s", copy.c_str());
  EXPECT_EXIT(ErrorExit("boom"), ::testing::ExitedWithCode(255), "Fatal Error: boom");
  EXPECT_FALSE(fs::exists(copy));
  PreviousMissionPath[0] = '\0';
  EXPECT_EXIT(ErrorExit("no flight ran"), ::testing::ExitedWithCode(255), "Fatal Error: no flight ran");
}

// A release step that fails fatally itself: the thread already in the fatal exit ends the
// process at once with the fatal code rather than waiting for itself.
void FailingRelease() { ErrorExit("the release failed too"); }

TEST_F(FatalExitDeathTest, ASecondFatalErrorOnTheExitingThreadEndsAtOnce) {
  EXPECT_EXIT(
      {
        testsupport::Watchdog dog(20s, "second fatal error");
        AppReleaseSteps[3].run = FailingRelease;
        ErrorExit("first");
      },
      ::testing::ExitedWithCode(255), "Fatal Error: first\nFatal Error: the release failed too\n");
}

// The window thread ends the program (a network timer fails) while the game thread runs its
// loop and keeps sending display-mode requests. The release must not start before the game
// thread is stopped, and the game thread must never run on after it started.
void FenceRecorder() {
  bool stopped = GameThreadParked || !ThreadIsActive(GameThreadHandle) || WindowPendingSends() > 0;
  std::fprintf(stderr, "release starts, game thread stopped=%d\n", stopped ? 1 : 0);
  released = true;
}

void BusyShell(uint32_t, uint32_t) {
  if (released) {
    std::fprintf(stderr, "game thread ran after the release started\n");
    std::_Exit(42);
  }
  WindowSendMessage(MainWindow, kMsgDisplayMode, 0, 0);
  std::this_thread::sleep_for(1ms);
}

void FailingTimer(WindowHandle, uint32_t, WParam id, LParam) { ErrorExit("network timer %u failed", unsigned(id)); }

int BusyGame() {
  StateStackInit(&GameStates);
  StateStackPush(&GameStates, kStateShell, BusyShell, 0);
  WindowSetTimer(MainWindow, 1, 100, FailingTimer);
  GameMainLoop();
  return 0;
}

TEST_F(FatalExitDeathTest, OnTheWindowThreadItStopsTheGameThreadBeforeReleasing) {
  fs::path root = fs::temp_directory_path() / ("kq7-fence-" + std::to_string(::getpid()));
  auto run = [&] {
    fs::remove_all(root);
    testsupport::WriteSampleWorld(root);
    fs::current_path(root / "BIN");
    testsupport::Watchdog dog(30s, "fatal exit fence");
    AppReleaseSteps[0].run = FenceRecorder;
    GameThreadBody = BusyGame;
    static char token;
    WinMain(&token, nullptr, "", 1);
    std::_Exit(3);  // not reached: the timer ends the program
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(255),
              "release starts, game thread stopped=1\n(.|\n)*Fatal Error: network timer 1 failed");
  fs::remove_all(root);
}

// The fatal box waits in a process of its own (as SDL's does on X): a stand-in that starts a
// process which would stay 8 s and waits for it, its id left in a file.
fs::path BoxPidFile() { return fs::temp_directory_path() / ("kq7-fatal-box-" + std::to_string(::getpid())); }
std::string boxPidFile;

void SlowBox(const char*, const char* text) {
  std::fprintf(stderr, "box: %s\n", text);
  pid_t box = fork();
  if (box == 0) {
    std::this_thread::sleep_for(8s);
    _exit(0);
  }
  std::ofstream(boxPidFile) << box;
  int status = 0;
  while (waitpid(box, &status, 0) < 0 && errno == EINTR) {
  }
}

void SlowRelease() { std::this_thread::sleep_for(400ms); }

bool ProcessGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

// SIGTERM or SIGINT while the box is up ends the program at once with the fatal code, the release
// done and the box's process gone; while the release still runs, the release finishes and no box
// is shown.
// SDL's own handlers are in place, as in the game, where they would turn the signal into a quit
// event that no one reads any more.
TEST_F(FatalExitDeathTest, ATerminationSignalEndsItWithTheFatalCode) {
  struct Case {
    int signal;
    std::chrono::milliseconds after;
    bool boxShown;
  } cases[] = {{SIGTERM, 600ms, true}, {SIGINT, 600ms, true}, {SIGTERM, 100ms, false}};
  for (const Case& c : cases) {
    boxPidFile = BoxPidFile().string();
    fs::remove(boxPidFile);
    auto run = [&] {
      setenv("SDL_VIDEODRIVER", "offscreen", 1);
      SDL_InitSubSystem(SDL_INIT_EVENTS);
      AppReleaseSteps[0].run = SlowRelease;
      FatalBoxShow = SlowBox;
      std::thread([&] {
        std::this_thread::sleep_for(c.after);
        kill(getpid(), c.signal);
      }).detach();
      ErrorExit("Software rendering not supported.");
    };
    auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(255),
                c.boxShown ? "box: Software rendering not supported.\n(.|\n)*Fatal Error: ended by a signal"
                           : "Fatal Error: ended by a signal")
        << "signal " << c.signal << " after " << c.after.count() << " ms";
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "signal " << c.signal << " after " << c.after.count();
    pid_t box = 0;
    std::ifstream(boxPidFile) >> box;
    if (!c.boxShown) {
      EXPECT_EQ(box, 0) << "a box was shown after the signal";
      continue;
    }
    ASSERT_GT(box, 0);
    for (int i = 0; i < 100 && !ProcessGone(box); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(ProcessGone(box)) << "the box's process " << box << " is left";
    fs::remove(boxPidFile);
  }
}

TEST(SetupFailure, ReleasesRestoresTheScreenSaverAndReportsTheReason) {
  ReleaseStep saved[kReleaseStepCount];
  std::copy(std::begin(AppReleaseSteps), std::end(AppReleaseSteps), saved);
  InstallRecorders(std::make_integer_sequence<int, kReleaseStepCount>{});
  ASSERT_TRUE(WindowRegisterClass("TestSetupFailure", WindowDefaultProc));
  WindowHandle w = WindowCreate("TestSetupFailure", "native", 0, 0, 64, 48, kWindowPopup);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(ScreenSaverSet(false));
  ScreenSaverWasOn = 1;

  ::testing::internal::CaptureStderr();
  int code = GameSetupFailed(4, "The keyboard could not be set up.");
  std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 4);
  EXPECT_EQ(log, std::string(kReleaseOrder) + "Start-up Error: The keyboard could not be set up.\n");
  bool active = false;
  EXPECT_TRUE(ScreenSaverQuery(&active));
  EXPECT_TRUE(active) << "the screen saver is switched on again";
  EXPECT_EQ(ScreenSaverWasOn, 0u);

  WindowDestroy(w);
  std::copy(std::begin(saved), std::end(saved), AppReleaseSteps);
}

TEST(MainWindowProcedure, AfterAFatalErrorOnlyTheDefaultProcessingAnswers) {
  static char someThread;  // any handle: the procedure only tests that a game thread exists
  GameThreadHandle = reinterpret_cast<ThreadHandle>(&someThread);
  for (uint32_t fatal : {0u, 1u}) {
    FatalErrorActive = fatal;
    GameHalted = 0;
    EXPECT_EQ(MainWndProc(nullptr, kMsgKillFocus, 0, 0), 0);
    EXPECT_EQ(GameHalted, fatal ? 0u : 1u) << "fatal=" << fatal;
    EXPECT_EQ(MainWndProc(nullptr, kMsgSetFocus, 0, 0), 0);
    EXPECT_EQ(GameHalted, 0u);
    EXPECT_EQ(MainWndProc(nullptr, kMsgEraseBackground, 0, 0), fatal ? 0 : 1) << "fatal=" << fatal;
  }
  FatalErrorActive = 0;
  GameHalted = 0;
  GameThreadHandle = nullptr;
}

}  // namespace
