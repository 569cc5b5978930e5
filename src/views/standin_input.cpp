// NOT YET BUILT: stand-in for the keyboard, mouse and joystick input until the controls land.
#include "views/input.h"

#include <atomic>

uint8_t KeyState[256];

int JoystickDetect() { return 0; }
// Until the controls land, Esc closes the program's window: the close request ends kq7.
namespace {
std::atomic<WindowHandle> KeyboardWindow{nullptr};
void CloseOnEscape(int scanCode, bool down) {
  if (scanCode == 1 && down)
    if (WindowHandle window = KeyboardWindow.load()) WindowPostMessage(window, kMsgClose, 0, 0);
}
}  // namespace

int KeyboardInit(void*, WindowHandle window) {
  KeyboardWindow.store(window);
  WindowSetKeyHook(CloseOnEscape);
  return 1;
}
int MouseInit(WindowHandle) { return 1; }
void KeyboardShutdown() {
  WindowSetKeyHook(nullptr);
  KeyboardWindow.store(nullptr);
}
void MouseShutdown() {}
void SimInputFrame() {}
void JoystickButtonsClear() {}
int JoystickThrottleAssigned() { return 0; }

// The record stays centred with the throttle closed until the input fills it.
namespace {
FlightInput PilotInput = {0, 0, 256, 0, 0, 0};
}
FlightInput* FlightInputVector() { return &PilotInput; }
void FlightInputGet(FlightInput* out) { *out = PilotInput; }
