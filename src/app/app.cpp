// The process-wide values of the start-up, and small helpers of every layer.
#include "app/app.h"

#include <cstring>

void* AppInstance = nullptr;
WindowHandle MainWindow = nullptr;
WindowHandle SplashDialog = nullptr;
ThreadId WindowThreadId = 0;
ThreadHandle GameThreadHandle = nullptr;
ThreadId GameThreadId = 0;
std::atomic<uint32_t> GameRunning{0};
std::atomic<uint32_t> GameHalted{0};
std::atomic<uint32_t> FatalErrorActive{0};
int AppArgc = 0;
char** AppArgv = nullptr;

// A zero id means no game thread is recorded yet, so a run flag still at 0 before the start does
// not count as a close request.
bool GameCloseAsked() { return GameThreadId != 0 && ThreadCurrentId() == GameThreadId && !GameRunning; }

void NoOp() {}
int ReturnZero() { return 0; }

bool FolderCutAtLastSeparator(char* path) {
  if (!path) return false;
  char* slash = std::strrchr(path, '/');
  char* backslash = std::strrchr(path, '\\');
  char* cut = slash > backslash ? slash : backslash;
  if (!cut) return false;
  // Cutting at index 1 keeps a leading separator: "/a" becomes "/", while "x/a" becomes "x".
  cut[cut == path ? 1 : 0] = '\0';
  return true;
}
