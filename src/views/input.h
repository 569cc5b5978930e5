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
// The pollers that feed the GUI input queue, the pointer position and the key table.
int KeyboardPoll();  // 1 when the device was read
int MousePoll();
void MouseGetPosition(int32_t* x, int32_t* y, int32_t* z);
void MouseSetPosition(int32_t x, int32_t y, int32_t z);
// The character of a key (the shifted one with 0x100 or 0x200 in the mask); 0 when none.
int KeyboardScanToChar(int scan, uint32_t modifierBits);
void JoystickButtonsClear();     // buttons 1 and 2 released
int JoystickThrottleAssigned();  // 1 when a joystick's Z axis governs the throttle

// The pilot input record: roll, pitch, throttle and rudder on -256 .. +256 (throttle -256 full,
// +256 closed), a spare word and the button bits.
struct FlightInput {
  int32_t roll, pitch, throttle, rudder, spare, buttons;
};
FlightInput* FlightInputVector();     // the record
void FlightInputGet(FlightInput* out);  // a copy of it
