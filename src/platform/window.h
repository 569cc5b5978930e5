// The platform window layer: windows, per-thread message queues with post and blocking send,
// window timers, threads, the splash window, the fatal message box, the cursor, the screen
// saver and the current folder.
//
// Every thread that receives messages has a queue of its own, made on first use. A window
// belongs to the thread that created it: posts and sends to it go to that thread's queue.
// The thread that creates the first native window is the video thread (SDL's main thread);
// while it waits for messages it also pumps SDL's events and turns them into messages for
// the windows (close request, SIGINT/SIGTERM, focus, cursor).
//
// Headless: with SDL's offscreen or dummy video driver windows still exist (offscreen), the
// splash becomes a logged line and the message box is written to stderr only. Windows made
// with `kWindowNoNative` have no SDL window at all: tests drive their queues directly.
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatformWindow;
using WindowHandle = PlatformWindow*;
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
using ThreadId = uint64_t;  // our own thread ids, never 0

// Message numbers understood by the layer.
enum : uint32_t {
  kMsgNull = 0,
  kMsgDestroy = 2,           // sent by WindowDestroy before the window goes
  kMsgSetFocus = 7,          // the window gained the input focus
  kMsgKillFocus = 8,         // the window lost the input focus
  kMsgClose = 16,            // close request (desktop close, SIGINT, SIGTERM)
  kMsgQuit = 18,             // ends the thread's message loop; wParam is the exit code
  kMsgEraseBackground = 20,  // the background is about to be painted
  kMsgSetCursor = 32,        // the pointer entered the window
  kMsgTimer = 0x113,         // a window timer fired; wParam the timer id, lParam its callback
  kMsgUser = 0x400,
};

using WindowProc = LResult (*)(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Window timer callback: (window, kMsgTimer, timer id, milliseconds since start).
using TimerProc = void (*)(WindowHandle window, uint32_t message, WParam id, LParam tick);

struct WindowMessage {
  WindowHandle window = nullptr;  // null for a message posted to a thread
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// ---- Windows ----

// Registers a window class by name. False when the name is empty, the procedure is null or
// the name is taken by another procedure.
bool WindowRegisterClass(const char* className, WindowProc proc);
void WindowUnregisterClass(const char* className);

enum : uint32_t {
  kWindowPopup = 1,      // no frame or caption
  kWindowNoNative = 2,   // a queue-only window without an SDL window (tests)
};

// Creates a window of a registered class, owned by the calling thread. Null on failure.
WindowHandle WindowCreate(const char* className, const char* title, int x, int y, int width, int height,
                          uint32_t flags);
// Sends kMsgDestroy to the window's procedure, then removes the window. False when the
// handle is not a live window, or is a native window of another thread.
bool WindowDestroy(WindowHandle window);
bool WindowIsLive(WindowHandle window);
void WindowShow(WindowHandle window);
// Paints the window now: sends kMsgEraseBackground and presents what the window shows.
void WindowUpdate(WindowHandle window);
// Brings the window to the front and gives it the focus (on its own thread only).
void WindowSetForeground(WindowHandle window);
ThreadId WindowOwnerThread(WindowHandle window);

// The default processing: kMsgClose destroys the window; everything else answers 0.
LResult WindowDefaultProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// Sends a message to a window and waits for the window thread to answer it. Called from
// the window's own thread, the window procedure runs at once. 0 when the window is not live.
LResult WindowSendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Queues a message for a window; the window thread dispatches it. False when it cannot.
bool WindowPostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// The SDL window behind a window handle (null when there is none), for the modules that
// draw into it or change its display mode on the window thread.
struct SDL_Window;
SDL_Window* WindowNativeHandle(WindowHandle window);

// Shows 16-bit pixels (SDL pixel format `sdlFormat`, RGB565 or RGB555) in the window: on the
// window thread, which owns SDL's video, whichever thread calls. The window has the display
// mode's size; where the desktop keeps it at another size the picture is scaled to it keeping
// its aspect, the bars black. False when the window has no SDL window or the copy failed.
bool WindowPresentPixels(WindowHandle window, const void* pixels, int width, int height, int pitch,
                         uint32_t sdlFormat);
// Sets the window's size on the window thread.
void WindowSetSize(WindowHandle window, int width, int height);

// Size of the primary display; false when there is no display.
bool DisplayPrimarySize(int* width, int* height);

// ---- Message queues ----

ThreadId ThreadCurrentId();
// Queues a message for a thread (no window). False when the id is 0.
bool ThreadPostMessage(ThreadId thread, uint32_t message, WParam wParam, LParam lParam);
// Posts kMsgQuit with the code to the calling thread.
void WindowPostQuitMessage(int code);
// Waits for the next message of the calling thread, serving sent messages and firing timers
// meanwhile. False when the message is kMsgQuit (its code in *out's wParam).
bool WindowGetMessage(WindowMessage* out);
// Delivers a message: to its window's procedure, or for a timer with a callback straight to
// the callback. Thread messages and messages of windows that are gone answer 0.
LResult WindowDispatchMessage(const WindowMessage* message);
// Serves the messages sent to the calling thread for at most `timeoutMs` milliseconds, or
// until one was served. Posted messages stay queued. True when one was served.
bool WindowServeSentMessages(int timeoutMs);
// Drops the messages posted to the calling thread (after its message loop has ended).
void WindowDiscardPostedMessages();
// Number of senders waiting for the calling thread to answer.
int WindowPendingSends();

// A thread's wait for messages can watch more than its queue (the socket layer watches its
// sockets this way, on the thread that handles their notices): with a hook set, the waiting
// thread calls hook->wait(thread, timeoutMs) instead of sleeping, which returns early when
// something happened, and a message posted or sent to the thread from another thread, or a
// timer set from another thread, calls hook->wake(thread). Null removes the hook.
struct WindowWaitHook {
  void (*wait)(ThreadId thread, int timeoutMs);
  void (*wake)(ThreadId thread);
};
void WindowSetWaitHook(ThreadId thread, const WindowWaitHook* hook);

// Window timers: every `intervalMs` the owner thread's message loop produces kMsgTimer for
// the window; with a callback, the dispatch calls it and the procedure never sees it.
// Setting an existing id again replaces it. Answer: the id, or 0 on failure.
uintptr_t WindowSetTimer(WindowHandle window, uintptr_t id, uint32_t intervalMs, TimerProc callback);
bool WindowKillTimer(WindowHandle window, uintptr_t id);

// ---- Threads ----

struct PlatformThread;
using ThreadHandle = PlatformThread*;
using ThreadEntry = int (*)(void* parameter);

// Starts a thread at once. Null when it cannot be started; *id receives its id.
ThreadHandle ThreadCreate(ThreadEntry entry, void* parameter, ThreadId* id);
// True while the thread's entry function has not returned.
bool ThreadIsActive(ThreadHandle thread);
// Waits for the thread to end, then frees the handle.
void ThreadClose(ThreadHandle thread);
// Lowers the calling thread's priority one step below normal.
void ThreadLowerPriority();
// Milliseconds since the layer started.
uint32_t PlatformTickCount();


// ---- Splash, message box, cursor, screen saver, current folder ----

// The modeless splash: a small centred window showing the texts one per line (headless:
// one logged line). Null when nothing could be shown.
WindowHandle SplashCreate(WindowHandle parent, const char* const* texts, int count);
void SplashDestroy(WindowHandle splash);

// Writes "caption: text" to stderr and, where a display exists, shows a modal message box.
void MessageBoxShow(const char* caption, const char* text);
// True when windows are shown on a real display (not the offscreen or dummy driver).
bool DisplayIsVisible();

void CursorHide();

// The screen saver: query (false when the question cannot be asked) and switch.
bool ScreenSaverQuery(bool* active);
bool ScreenSaverSet(bool active);

// The current folder.
bool FolderGetCurrent(char* buffer, size_t size);
bool FolderSetCurrent(const char* path);
