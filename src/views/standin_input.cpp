// NOT YET BUILT: stand-in for the keyboard, mouse and joystick input until the controls land.
#include "views/input.h"

uint8_t KeyState[256];

int JoystickDetect() { return 0; }
int KeyboardInit(void*, WindowHandle) { return 1; }
int MouseInit(WindowHandle) { return 1; }
void KeyboardShutdown() {}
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
