// The window layer: queues with post and blocking send, timers, the SDL close request, the
// repaint of an exposed window, the screen saver across threads and the headless splash.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>

#include "platform/window.h"
#include "views/input.h"
#include "support/watchdog.h"

using namespace std::chrono_literals;
using testsupport::Watchdog;

namespace {

// The two vectors grow in step, so messages[i] was handled on threads[i]. They have no lock: the
// procedure is expected to run on the thread that owns the window, even for a send from another
// thread, and the first test checks just that.
struct Seen {
  std::vector<uint32_t> messages;
  std::vector<ThreadId> threads;
};
Seen seen;

// Records the call before choosing an answer, so messages passed on to the default procedure are
// logged too. kMsgUser + 1 answers wParam + 1 (41 gives 42), which tells a real answer from the 0
// of a window that is gone.
LResult RecordingProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  seen.messages.push_back(message);
  seen.threads.push_back(ThreadCurrentId());
  if (message == kMsgUser + 1) return static_cast<LResult>(wParam) + 1;
  return WindowDefaultProc(window, message, wParam, lParam);
}

// Each test starts with an empty record and registers the class name again, which must succeed
// even when an earlier test in the same process already did so. Posted messages left over at the
// end are dropped, or the next test's loop would fetch them first.
class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    seen = {};
    ASSERT_TRUE(WindowRegisterClass("TestRecording", RecordingProc));
  }
  void TearDown() override { WindowDiscardPostedMessages(); }
};

TEST_F(WindowLayer, SendFromAnotherThreadIsAnsweredWhileTheOwnerOnlyServesSends) {
  Watchdog dog(10s, "cross-thread send");
  WindowHandle w = WindowCreate("TestRecording", "q", 0, 0, 10, 10, kWindowNoNative);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(WindowPostMessage(w, kMsgUser + 7, 0, 0));  // must stay queued while sends are served

  // -1 stands for "not answered yet"; it works because the awaited answer is 42.
  std::atomic<LResult> answer{-1};
  std::thread sender([&] { answer = WindowSendMessage(w, kMsgUser + 1, 41, 0); });
  while (answer == -1) WindowServeSentMessages(5);  // as the close handler waits
  // The join must follow the serving loop: the sender is blocked in its send until this thread
  // serves it, so joining first would leave both waiting for each other.
  sender.join();
  EXPECT_EQ(answer, 42);
  // One entry means only the send ran; had serving also delivered the posted kMsgUser + 7, there
  // would be two.
  ASSERT_EQ(seen.messages.size(), 1u);
  EXPECT_EQ(seen.threads[0], ThreadCurrentId()) << "the procedure runs on the owner thread";

  // The owner's own send runs at once; the posted message comes afterwards, in the loop.
  EXPECT_EQ(WindowSendMessage(w, kMsgUser + 1, 1, 0), 2);
  // Posted after kMsgUser + 7, so the loop has to hand out that message first and only then return
  // false, with the exit code 3 in wParam.
  WindowPostQuitMessage(3);
  WindowMessage m;
  ASSERT_TRUE(WindowGetMessage(&m));
  EXPECT_EQ(m.message, kMsgUser + 7);
  EXPECT_EQ(m.window, w);
  EXPECT_FALSE(WindowGetMessage(&m));
  EXPECT_EQ(m.message, kMsgQuit);
  EXPECT_EQ(m.wParam, 3u);

  EXPECT_TRUE(WindowDestroy(w));
  EXPECT_EQ(seen.messages.back(), kMsgDestroy);
  EXPECT_FALSE(WindowIsLive(w));
  EXPECT_EQ(WindowSendMessage(w, kMsgUser + 1, 1, 0), 0) << "a window that is gone answers 0";
  EXPECT_FALSE(WindowPostMessage(w, kMsgUser, 0, 0));
}

TEST_F(WindowLayer, ThreadMessagesAndCloseByTheDefaultProcedure) {
  WindowHandle w = WindowCreate("TestRecording", "q", 0, 0, 10, 10, kWindowNoNative);
  ASSERT_NE(w, nullptr);
  std::thread poster([&] { WindowPostMessage(w, kMsgClose, 0, 0); });
  // Joining here fixes the order in the queue: the close is in before this thread posts its own
  // message.
  poster.join();
  ASSERT_TRUE(ThreadPostMessage(ThreadCurrentId(), kMsgUser + 2, 5, 6));
  EXPECT_FALSE(ThreadPostMessage(0, kMsgUser, 0, 0));

  WindowMessage m;
  ASSERT_TRUE(WindowGetMessage(&m));
  EXPECT_EQ(m.message, kMsgClose);
  WindowDispatchMessage(&m);  // the default procedure destroys the window
  EXPECT_FALSE(WindowIsLive(w));
  ASSERT_TRUE(WindowGetMessage(&m));
  // A message posted to a thread carries no window, so the dispatch below has no procedure to call
  // and answers 0; the record therefore holds nothing of it.
  EXPECT_EQ(m.window, nullptr);
  EXPECT_EQ(m.message, kMsgUser + 2);
  EXPECT_EQ(WindowDispatchMessage(&m), 0);
  EXPECT_EQ(seen.messages, (std::vector<uint32_t>{kMsgClose, kMsgDestroy}));
}

std::atomic<int> timerCalls{0};
std::vector<std::pair<WParam, uint32_t>> timerSeen;

// The third call posts the quit that ends the test's loop. The timer itself is not stopped here.
void TimerCallback(WindowHandle, uint32_t message, WParam id, LParam) {
  timerSeen.emplace_back(id, message);
  if (++timerCalls == 3) WindowPostQuitMessage(0);
}

TEST_F(WindowLayer, TimerCallbackIsCalledByTheDispatchAndNeverReachesTheProcedure) {
  Watchdog dog(10s, "window timer");
  timerCalls = 0;
  timerSeen.clear();
  WindowHandle w = WindowCreate("TestRecording", "q", 0, 0, 10, 10, kWindowNoNative);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(WindowSetTimer(w, 1, 100, TimerCallback), 1u);
  auto start = std::chrono::steady_clock::now();
  WindowMessage m;
  while (WindowGetMessage(&m)) WindowDispatchMessage(&m);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(timerCalls, 3);
  // Three periods of 100 ms make 300; the bound allows 20 ms of early firing. There is no upper
  // bound here, as a busy machine may be late.
  EXPECT_GE(elapsed, 280ms);
  for (auto [id, message] : timerSeen) {
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(message, kMsgTimer);
  }
  EXPECT_TRUE(seen.messages.empty()) << "the procedure saw a timer message";
  // The timer outlives the quit message, so the first kill finds it and the second, with the id
  // gone, must fail.
  EXPECT_TRUE(WindowKillTimer(w, 1));
  EXPECT_FALSE(WindowKillTimer(w, 1));
  WindowDestroy(w);
}

TEST_F(WindowLayer, SigtermReachesTheWindowAsItsCloseRequest) {
  Watchdog dog(10s, "SIGTERM close request");
  WindowHandle w = WindowCreate("TestRecording", "native", 0, 0, 64, 48, kWindowPopup);
  ASSERT_NE(w, nullptr) << "SDL's offscreen video must start";
  ASSERT_NE(WindowNativeHandle(w), nullptr);
  struct sigaction current {};
  // With a null new action this only reads the handler now in place. It comes after the window is
  // created, since SDL takes the signal when it starts.
  sigaction(SIGTERM, nullptr, &current);
  // Under the default action the raise below would end the whole test process, so the test is
  // skipped instead.
  if (current.sa_handler == SIG_DFL) {
    WindowDestroy(w);
    GTEST_SKIP() << "SDL did not take SIGTERM (a handler was installed before it started)";
  }
  ::raise(SIGTERM);
  WindowMessage m;
  // A native window may bring other messages first, such as focus changes; they are passed over.
  do {
    ASSERT_TRUE(WindowGetMessage(&m));
  } while (m.message != kMsgClose);
  EXPECT_EQ(m.window, w);
  WindowDestroy(w);
}

TEST_F(WindowLayer, DesktopWindowEventsBecomeMessages) {
  Watchdog dog(10s, "desktop events");
  WindowHandle w = WindowCreate("TestRecording", "native", 0, 0, 64, 48, kWindowPopup);
  ASSERT_NE(w, nullptr);
  const uint8_t events[] = {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_ENTER,
                            SDL_WINDOWEVENT_CLOSE};
  for (uint8_t e : events) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(WindowNativeHandle(w));
    event.window.event = e;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  std::vector<uint32_t> got;
  WindowMessage m;
  // The size is tested first, so that no fifth message is waited for once four are in. Messages
  // for other windows are not counted.
  while (got.size() < 4 && WindowGetMessage(&m))
    if (m.window == w) got.push_back(m.message);
  EXPECT_EQ(got, (std::vector<uint32_t>{kMsgKillFocus, kMsgSetFocus, kMsgSetCursor, kMsgClose}));
  WindowDestroy(w);
}

// The desktop exposes the game's window (the start-up box went, another window moved away):
// the window shows the picture last presented in it again, though the game presents a still
// picture only once.
TEST_F(WindowLayer, ExposedWindowShowsItsLastPictureAgain) {
  Watchdog dog(10s, "expose");
  WindowHandle w = WindowCreate("TestRecording", "native", 0, 0, 64, 48, kWindowPopup);
  ASSERT_NE(w, nullptr);
  std::vector<uint16_t> picture(64 * 48);
  // Neighbouring pixels differ; the product wraps at 16 bits, so the last one, 3071 * 37 = 113627,
  // is stored as 48091.
  for (size_t i = 0; i < picture.size(); ++i) picture[i] = uint16_t(i * 37);
  ASSERT_TRUE(WindowPresentPixels(w, picture.data(), 64, 48, 64 * 2, SDL_PIXELFORMAT_RGB565));
  SDL_Surface* shown = SDL_GetWindowSurface(WindowNativeHandle(w));
  ASSERT_NE(shown, nullptr);
  // Copies whole rows by the pitch, padding included, so a snapshot stays as it was when the
  // surface is overwritten.
  auto bytes = [&] {
    const auto* p = static_cast<const uint8_t*>(shown->pixels);
    return std::vector<uint8_t>(p, p + size_t(shown->pitch) * size_t(shown->h));
  };
  const std::vector<uint8_t> presented = bytes();
  SDL_FillRect(shown, nullptr, 0);  // what the desktop left there
  // Proves the fill changed the surface; otherwise the final comparison would pass without a
  // repaint.
  ASSERT_NE(bytes(), presented);
  // The close marks the end of the batch. The loop below dispatches nothing, so the repaint has to
  // happen while messages are being fetched.
  for (uint8_t e : {uint8_t(SDL_WINDOWEVENT_EXPOSED), uint8_t(SDL_WINDOWEVENT_CLOSE)}) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(WindowNativeHandle(w));
    event.window.event = e;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  }
  WindowMessage m;
  while (WindowGetMessage(&m) && m.message != kMsgClose) {
  }
  EXPECT_EQ(bytes(), presented);
  WindowDestroy(w);
}

// The focus moving to another window of the program (the start-up box) leaves the program
// focused; leaving them all, it is lost. The messages go to the main window.
TEST_F(WindowLayer, FocusCountsForTheProgramsWindowsTogether) {
  Watchdog dog(10s, "focus among own windows");
  WindowHandle main = WindowCreate("TestRecording", "main", 0, 0, 64, 48, kWindowPopup);
  WindowHandle box = WindowCreate("TestRecording", "box", 0, 0, 16, 16, kWindowPopup);
  ASSERT_NE(main, nullptr);
  ASSERT_NE(box, nullptr);
  auto push = [](WindowHandle w, uint8_t e) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(WindowNativeHandle(w));
    event.window.event = e;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
  };
  // Drains the queue up to a close pushed as end marker and returns the last focus message, or 0
  // if there was none. The count is an upper limit, not an exact number.
  auto focusMessages = [&](size_t count) {
    std::vector<uint32_t> got;
    WindowMessage m;
    push(main, SDL_WINDOWEVENT_CLOSE);  // the end of the batch
    while (WindowGetMessage(&m) && m.message != kMsgClose) {
      EXPECT_EQ(m.window, main);
      if (m.message == kMsgSetFocus || m.message == kMsgKillFocus) got.push_back(m.message);
    }
    EXPECT_LE(got.size(), count);
    return got.empty() ? 0u : got.back();
  };
  push(main, SDL_WINDOWEVENT_FOCUS_GAINED);
  focusMessages(1);  // none when an earlier window had the focus
  push(main, SDL_WINDOWEVENT_FOCUS_LOST);
  // Both events are queued before either is read, as when the focus passes from one window to the
  // other. A kill followed by a set is accepted, but no message at all gives 0 and fails.
  push(box, SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(focusMessages(2), kMsgSetFocus);
  push(box, SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_EQ(focusMessages(1), kMsgKillFocus);
  push(main, SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(focusMessages(1), kMsgSetFocus);
  WindowDestroy(box);
  WindowDestroy(main);
}

// Until the controls land, the keyboard's Esc is the close request of the program's window.
TEST_F(WindowLayer, ScreenSaverIsAskedAndSwitchedFromTheGameThread) {
  Watchdog dog(10s, "screen saver calls");
  WindowHandle w = WindowCreate("TestRecording", "native", 0, 0, 64, 48, kWindowPopup);
  ASSERT_NE(w, nullptr);
  std::vector<int> answers;
  std::atomic<bool> done{false};
  // The queries and the switch are made off the window's thread, which must keep serving sends
  // until done is set. Only this thread writes the answers, and they are read after the join; -1
  // marks a query that failed, apart from 0 for off and 1 for on.
  std::thread game([&] {
    bool active = false;
    answers.push_back(ScreenSaverQuery(&active) ? active : -1);
    ScreenSaverSet(false);
    answers.push_back(ScreenSaverQuery(&active) ? active : -1);
    ScreenSaverSet(true);
    answers.push_back(ScreenSaverQuery(&active) ? active : -1);
    done = true;
  });
  while (!done) WindowServeSentMessages(5);
  game.join();
  EXPECT_EQ(answers, (std::vector<int>{1, 0, 1}));
  WindowDestroy(w);
  bool active = true;
  EXPECT_FALSE(ScreenSaverQuery(&active)) << "without video the question cannot be asked";
}

TEST_F(WindowLayer, HeadlessSplashIsOneLoggedLine) {
  const char* texts[5] = {"a", "b", "Version 1.01 (Sep 20 1998)", "d", "e"};
  ::testing::internal::CaptureStderr();
  // Only the creation runs under the capture, and the text is compared whole, so any further
  // output to stderr would fail the test.
  WindowHandle splash = SplashCreate(nullptr, texts, 5);
  std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_NE(splash, nullptr);
  EXPECT_EQ(log, "splash: a | b | Version 1.01 (Sep 20 1998) | d | e\n");
  // The splash has a handle but no SDL window behind it.
  EXPECT_EQ(WindowNativeHandle(splash), nullptr);
  SplashDestroy(splash);
  EXPECT_FALSE(WindowIsLive(splash));
}

}  // namespace
