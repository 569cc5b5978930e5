// NOT YET BUILT: stand-in for the keyboard, mouse and joystick input until the controls land.
#include "views/input.h"

uint8_t KeyState[256];

int JoystickDetect() { return 0; }
int KeyboardInit(void*, WindowHandle) { return 1; }
int MouseInit(WindowHandle) { return 1; }
void KeyboardShutdown() {}
void MouseShutdown() {}
void SimInputFrame() {}
