// Keyboard, mouse and joystick input, and the per-frame input of the main loop.
#pragma once

#include <cstdint>

#include "platform/window.h"

// ---- Keyboard and mouse ----

// Non-zero while the key of that scan code is held; refreshed by every keyboard poll.
extern uint8_t KeyState[256];
// The modifier keys held: 0x100 left Shift, 0x200 right Shift, 0x400 left Ctrl, 0x800 right
// Ctrl, 0x1000 left Alt, 0x2000 right Alt.
extern uint32_t KeyModifierMask;
extern uint32_t KeyRepeatDeadline[256];  // ms of the input clock; 0 none

struct MouseStateRecord {
  int32_t x, y, z;        // cursor (clamped to the display) and wheel
  int16_t dx, dy;         // motion of the latest poll
};
extern MouseStateRecord MouseState;

int KeyboardInit(void* instance, WindowHandle window);  // 1 on success
void KeyboardShutdown();
int KeyboardPoll();  // 1 when the device was read
// Called at the start of every keyboard poll (kq7's input script steps there); null: nothing.
extern void (*KeyboardPollHook)();
void KeyboardReset();
// The character of a key (the shifted one when the bits hold Shift); 0 when it has none.
int KeyboardScanToChar(int scan, uint32_t modifierBits);
int MouseInit(WindowHandle window);
void MouseShutdown();
int MousePoll();
void MouseSetPosition(int32_t x, int32_t y, int32_t z);
// In flight the mouse is held and gives raw counts (the stick, the view); on the menu screens
// the pointer is free and the game's pointer follows the desktop's.
void MouseSetFlight(bool on);
void MouseGetPosition(int32_t* x, int32_t* y, int32_t* z);

// The millisecond clock of the key repeats and the joystick polls (the multimedia clock);
// null restores the platform's tick.
using InputClockFn = uint32_t (*)();
void InputSetClock(InputClockFn clock);
uint32_t InputNow();

// ---- Joysticks ----

struct JoystickRolesRecord {
  uint32_t bits;  // 1 stick X, 2 stick Y, 4 throttle, 8 rudder, 16 hat
  int32_t stick, throttle, rudder, hat;  // device index of each role
};
extern JoystickRolesRecord JoystickRoles;
extern uint32_t JoystickPresentMask;
extern uint32_t JoystickButtonWord;

int JoystickDetect();  // the present mask; once per run
void JoystickPoll(int device);
void JoystickPollAll();
void JoystickReadButtons();
int JoystickReadAxes(int32_t* x, int32_t* y, int32_t* throttle, int32_t* rudder);
int JoystickHatKey();
// Forgets the detection (tests; the platform's slots stay).
void JoystickForget();
int JoystickThrottleAssigned();  // 1 when a joystick's Z axis governs the throttle

// ---- The in-flight input frame ----

// The pilot input: roll (-256 left .. +256 right), pitch (+256 pull .. -256 push), throttle
// (+256 closed .. -256 full), rudder, the hat direction as an arrow-key scan code (0 centred
// or diagonal) and the joystick button bits (bit n-1 for button n).
struct FlightInput {
  int32_t roll, pitch, throttle, rudder, hat, buttons;
};
FlightInput* FlightInputVector();
void FlightInputGet(FlightInput* out);

extern int32_t ShellLastKey;
extern uint32_t MouseClickBits, MouseHeldBits;
extern int32_t JoystickButtonState[11];  // by button number; 9 unused

struct ChatLineRecord {
  uint32_t open;
  uint32_t stage;     // 0 choosing the recipient, 1 typing
  char text[50];
  int32_t cursor;
  int32_t recipient;  // -1 all, -2 friendly, 0..7 a player slot
};
extern ChatLineRecord ChatLine;

void SimInputFrame();
void JoystickButtonsDecode(const FlightInput* copy);
int JoystickButtonDown(int button);
void JoystickButtonsClear();  // buttons 1 and 2 released
// The four in-flight key handlers in their order.
void InFlightKeyHandlers(int scan, int shift, int ctrl, int alt);

// ---- Keyboard flight controls ----

void FlightKeysFrame();
extern float (&SeatOffsetTable)[7][3];  // per aircraft type row: X, Y, Z
extern uint32_t SecondaryFireLatch;
void SeatOffsetReset();
void SeatOffsetForward();
void SeatOffsetBack();
void SeatOffsetLeft();
void SeatOffsetRight();
int SeatOffsetIndex(uint32_t typeCode);  // the row of an aircraft type
void DeviceInfoKey(int scan, int shift, int ctrl, int alt);
