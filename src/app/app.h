// The process-wide values of the start-up, the window thread and the game thread, and the fatal
// exit. The start-up itself, the window procedure and the game thread's entry are the game's
// (game/winmain.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/window.h"

// Messages of the main window beyond the layer's own.
enum : uint32_t {
  kMsgSocketNotice = 1025,  // socket notices of the network
  kMsgDisplayMode = 2024,   // display-mode request record in lParam; sent by the game thread
  kMsgSplashClose = 2025,   // closes the splash dialog
};

// Process-wide values of the start-up (one of each).
extern void* AppInstance;
extern WindowHandle MainWindow;
extern WindowHandle SplashDialog;
extern ThreadId WindowThreadId;
extern ThreadHandle GameThreadHandle;
extern ThreadId GameThreadId;
extern std::atomic<uint32_t> GameRunning;       // set while the game thread runs its game body
extern std::atomic<uint32_t> GameHalted;        // set while the main window lacks the focus
extern std::atomic<uint32_t> FatalErrorActive;  // set while the fatal exit runs

// The close request (the window closed, SIGINT, SIGTERM) has cleared the run flag and the
// caller is the game thread: its loops and waits that run outside the main loop end on it.
bool GameCloseAsked();

// The command line as main received it, for the game's command-line parsing.
extern int AppArgc;
extern char** AppArgv;

// Fatal exit: formats the message, releases what the game holds, shows the "Fatal Error"
// box and ends the process with exit code -1. Callable from any thread.
[[noreturn]] void ErrorExit(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The box the fatal exit shows its message in (the platform's message box; a test may put a
// stand-in here).
extern void (*FatalBoxShow)(const char* caption, const char* text);

// The game thread stops here for good while another thread runs the fatal exit. Called by
// the game thread at its safe points, where it holds nothing.
void GameThreadFence();
extern std::atomic<uint32_t> GameThreadParked;  // the game thread waits in its fence

// Cuts a folder name at its last path separator ('/' or '\'); a name whose only separator
// is its first character keeps it. False when there is no separator.
bool FolderCutAtLastSeparator(char* path);

// Default values of many callback and operation slots.
void NoOp();
int ReturnZero();
