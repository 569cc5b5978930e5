// The fatal exit. It runs the game's release sequence (game/release.h), the one the normal
// shutdown runs, through the foundation's table of upward calls.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/upcalls.h"

std::atomic<uint32_t> GameThreadParked{0};
void (*FatalBoxShow)(const char* caption, const char* text) = MessageBoxShow;

namespace {

std::atomic<uint32_t> gameFenceRequested{0};
std::atomic<bool> fatalEntered{false};
std::atomic<ThreadId> fatalThread{0};  // the thread running the fatal exit
char firstMessage[512];                 // its message, shown when a second error cuts it short

// How long the fatal exit waits for the game thread to reach a safe point.
constexpr auto kFenceTimeout = std::chrono::seconds(5);

[[noreturn]] void ParkForever() {
  for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Stops the game thread before the release frees what it uses. True when the game thread
// is stopped for good (parked in its fence, waiting for this thread to answer a message it
// sent, or ended), or when there is none or it is the caller.
bool FenceGameThread() {
  ThreadHandle game = GameThreadHandle;
  if (!game || ThreadCurrentId() == GameThreadId) return true;
  gameFenceRequested = 1;
  auto deadline = std::chrono::steady_clock::now() + kFenceTimeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (!ThreadIsActive(game) || GameThreadParked) return true;
    // A send to this thread is never answered from here on, so its sender stays put.
    if (ThreadCurrentId() == WindowThreadId && WindowPendingSends() > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Mended: while the fatal box was up, SIGTERM and SIGINT became a quit event that nothing read
// any more (the box waits in its own loop, in a process of its own), so kq7 never ended. From
// the start of the fatal exit they are caught here: once the release is done, the box's process
// is ended and the program exits with the fatal code, as the box's OK does.
int terminationPipe[2] = {-1, -1};
std::atomic<bool> releaseDone{false};
std::atomic<bool> terminating{false};  // a signal came: the watcher ends the program

void OnTermination(int) {
  int saved = errno;
  char c = 1;
  [[maybe_unused]] ssize_t n = write(terminationPipe[1], &c, 1);
  errno = saved;
}

// The processes this one started: only the box's while the fatal exit runs.
void EndChildProcesses() {
  std::error_code ec;
  const std::string self = std::to_string(getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && std::to_string(parent) == self)
      kill(pid_t(std::stol(name)), SIGKILL);
  }
}

void EndOnTermination() {
  pollfd p{terminationPipe[0], POLLIN, 0};
  while (poll(&p, 1, -1) < 0 && errno == EINTR) {
  }
  terminating = true;
  while (!releaseDone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EndChildProcesses();
  std::fprintf(stderr, "Fatal Error: ended by a signal while its message was shown\n");
  std::fflush(nullptr);
  std::_Exit(-1);
}

void CatchTermination() {
  if (pipe2(terminationPipe, O_CLOEXEC) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnTermination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  std::thread(EndOnTermination).detach();
}

}  // namespace

void GameThreadFence() {
  if (!gameFenceRequested || ThreadCurrentId() != GameThreadId) return;
  GameThreadParked = 1;
  ParkForever();
}

void ErrorExit(const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  // A longer message is cut at 511 characters.
  int written = format ? std::vsnprintf(message, sizeof message, format, args) : -1;
  va_end(args);
  if (written < 0) std::snprintf(message, sizeof message, "%s", "ERROR - vsprintf failed in ErrorExit()\n");

  // One fatal exit at a time: a second caller on another thread stops here and the first one
  // ends the process. A second fatal error on the thread already exiting (raised by its own
  // release sequence) ends the process at once with the fatal code: parking there would stop
  // the only thread that could ever end it.
  if (fatalEntered.exchange(true)) {
    if (fatalThread == ThreadCurrentId()) {
      std::fprintf(stderr, "Fatal Error: %s\nFatal Error: %s\n", firstMessage, message);
      std::fflush(nullptr);
      std::_Exit(-1);
    }
    if (ThreadCurrentId() == GameThreadId) GameThreadParked = 1;
    ParkForever();
  }
  std::memcpy(firstMessage, message, sizeof message);
  fatalThread = ThreadCurrentId();
  CatchTermination();

  // Fence: from here the window procedure answers only with the default processing (no
  // network notices, no display-mode changes), and the game thread is stopped at a safe
  // point before anything it uses is released. The flag is set before the release, not
  // after it.
  FatalErrorActive = 1;
  if (FenceGameThread()) {
    AppUp.AppReleaseAll();
  } else {
    std::fprintf(stderr, "ErrorExit: the game thread did not stop; its resources are left to the system\n");
  }

  releaseDone = true;
  // After a signal the watcher ends the program, saying why: no box is shown, and the box that
  // it closed does not end the program before it has said so.
  if (terminating) ParkForever();
  WindowSetForeground(MainWindow);
  FatalBoxShow("Fatal Error", message);
  if (terminating) ParkForever();
  FatalErrorActive = 0;
  std::fflush(nullptr);
  std::_Exit(-1);
}
