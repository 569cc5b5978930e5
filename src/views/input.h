// Keyboard, mouse and joystick input.
#pragma once

#include <cstdint>

#include "platform/window.h"

// Non-zero while the key of that scan code is held; filled by the keyboard poll.
extern uint8_t KeyState[256];

int JoystickDetect();                                 // number of joystick devices
int KeyboardInit(void* instance, WindowHandle window);  // nonzero on success
int MouseInit(WindowHandle window);                   // nonzero on success
void KeyboardShutdown();                              // harmless when never set up
void MouseShutdown();                                 // harmless when never set up
void SimInputFrame();                                 // the per-pass input of the main loop
