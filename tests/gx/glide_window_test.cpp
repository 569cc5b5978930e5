// The board back-end started from a game thread: the window opens through message 2024 on
// the window thread, and presented frames reach the main window.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "app/app.h"
#include "glide_fixture.h"
#include "platform/window.h"

namespace {

// lParam carries the address of the request, which has to stay alive until the handler has written
// its result into it.
LResult Proc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  if (message == GX_MESSAGE_MODE_REQUEST) {
    if (lParam) GXWindowThreadModeRequest(reinterpret_cast<GXModeRequest*>(lParam));
    return 0;
  }
  return WindowDefaultProc(window, message, wParam, lParam);
}

// The game thread creates the context while this thread serves sent messages; without that loop
// nobody would answer the mode request.
TEST(GlideWindow, StartOpensTheBoardWindowThroughTheWindowThread) {
  ASSERT_TRUE(WindowRegisterClass("GlideTestWindow", Proc));
  WindowHandle window = WindowCreate("GlideTestWindow", "board", 0, 0, 640, 480, kWindowPopup);
  ASSERT_NE(window, nullptr);
  MainWindow = window;
  glideboard::Configure(glideboard::Config{});
  GXGlideModeRequest = GXSendModeRequest;
  // Only the rise from this value is checked, so swaps made earlier in the process do not matter.
  int swaps = glideboard::SwapCount();
  std::atomic<bool> done{false};
  std::atomic<int> created{0};
  std::thread game([&] {
    auto context = std::make_unique<GXC>();
    created = GXCreateContext(context.get(), glidetest::Allocate, glidetest::Free, glidetest::ReadFile,
                              glidetest::FreeFile, glidetest::Spare, window, 1, 0, 640, 480, 16, 0);
    if (created) {
      GXBeginFrame(0, 0, 640, 480);
      GXClear(0xFF00FF00u, 3);
      GXEndFrame();
      GXPresent();
      GXDestroyContext(context.get());
    }
    // Set last, and also after a failed creation: messages are served until the context is gone,
    // and the loop ends either way.
    done = true;
  });
  while (!done) WindowServeSentMessages(20);
  game.join();
  EXPECT_EQ(created, 1);
  EXPECT_EQ(glideboard::SwapCount(), swaps + 1);
  WindowDestroy(window);
  MainWindow = nullptr;
  WindowUnregisterClass("GlideTestWindow");
}

}  // namespace
