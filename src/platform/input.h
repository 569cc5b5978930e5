// The platform input layer: a buffered keyboard and mouse and sixteen joystick slots over SDL2.
//
// The keyboard keeps a 256-byte state indexed by the game's scan-code numbers and a buffer of
// at most 64 {scan code, down/up} events; the mouse a buffer of 64 motion, wheel and button
// events. Both are fed by the window thread's SDL pump (SDL's own key repeats are ignored) and
// are lost while the window has no focus: reads then fail until an acquire succeeds again.
//
// Joysticks: 16 slots answer the four calls of the game's joystick code (number of devices,
// capabilities, basic and extended position). A game controller reads through SDL's mapping
// (X, Y left stick; R, U right stick; no Z; A B X Y LB RB Back Start LS RS = buttons 1..10;
// the d-pad is the hat), any other device through the joystick interface (axes X Y Z R U V,
// the first hat). Axes read 0 .. 65535, the hat in hundredths of a degree (65535 centred).
// A device keeps its slot: unplugged, its reads fail; plugged in again, it comes back to it.
//
// Threads: events are taken on the video thread (the window pump, or InputPump there); the
// reads are made on the game thread. Each device's state sits behind a lock of its own.
#pragma once

#include <cstdint>

union SDL_Event;

// Results of the keyboard and mouse reads.
enum InputResult : int {
  kInputOk = 0,
  kInputBufferOverflow = 1,  // events were dropped since the last read; what was read is good
  kInputNotAcquired = -1,    // the device has not been acquired
  kInputLost = -2,           // the window lost the focus; acquire again
  kInputNoDevice = -3,
};

struct KeyDeviceEvent {
  uint8_t scan;  // the game's scan-code number
  uint8_t down;  // 1 down, 0 up
};

// Mouse event kinds: 0 X motion, 1 Y motion, 2 wheel (120 a notch), 3..6 buttons 0..3.
struct MouseDeviceEvent {
  uint8_t kind;
  int32_t data;  // motion in counts; for a button 0x80 down, 0 up
};

constexpr int kInputBufferSize = 64;

// ---- SDL events in ----

// Takes the keyboard, mouse, focus and joystick events of SDL; true when the event was one
// of them (focus events are also left to the window layer).
bool InputHandleSdlEvent(const SDL_Event* event);
// On the video thread, or when there is no video thread (tests, tools): runs SDL's event pump
// so that pushed and device events reach the buffers. Elsewhere nothing.
void InputPump();

// Input the program makes itself (its input scripts): the event goes to SDL's queue marked as
// ours, and is counted until the pump has taken it. False when SDL's queue refused it.
bool InputInject(SDL_Event* event);
// True while injected events wait in SDL's queue, or the keyboard's or the mouse's buffer holds
// events the game has not read: what follows such input would reach the game before it.
bool InputInjectedPending();

// ---- Scan codes ----

// The game's scan-code number of an SDL scancode; 0 when the key has none.
int InputScanFromSdl(int sdlScancode);
// The SDL scancode of a scan-code number; 0 when none.
int InputSdlFromScan(int scan);

// ---- Keyboard ----

bool KeyDeviceCreate();  // false when SDL's events cannot start
void KeyDeviceRelease();
bool KeyDeviceExists();
int KeyDeviceAcquire();  // 1, or 0 while the window has no focus
void KeyDeviceUnacquire();
int KeyDeviceGetState(uint8_t state[256]);
// Up to `max` buffered events into out (oldest first); *count the number taken.
int KeyDeviceGetEvents(KeyDeviceEvent* out, int max, int* count);

// ---- Mouse ----

bool MouseDeviceCreate();  // the pointer free (absolute motion) until relative mode is asked
// Relative mode (the flight): the pointer is hidden and held, the motion comes as raw counts.
// Off (the menu screens): the motion is that of the desktop pointer over the window, given as
// the counts from the position last set with MouseDeviceSetPosition, so that a pointer the game
// sums from the counts lies where the desktop pointer is.
void MouseDeviceSetRelative(bool on);
void MouseDeviceSetPosition(int x, int y);
void MouseDeviceRelease();
bool MouseDeviceExists();
int MouseDeviceAcquire();
void MouseDeviceUnacquire();
int MouseDeviceGetState();  // kInputOk while acquired
// As the keyboard; out may be null to discard up to `max` events (max < 0: all).
int MouseDeviceGetEvents(MouseDeviceEvent* out, int max, int* count);

// ---- Joysticks ----

enum : uint32_t {
  kJoyCapsHasZ = 0x01,
  kJoyCapsHasR = 0x02,
  kJoyCapsHasU = 0x04,
  kJoyCapsHasV = 0x08,
  kJoyCapsHasPov = 0x10,
};
enum : int {
  kJoyOk = 0,
  kJoyErrParam = 165,      // no such slot
  kJoyErrUnplugged = 167,  // nothing in the slot now
};
constexpr uint32_t kJoyPovCentred = 0xFFFF;
constexpr int kJoySlots = 16;

struct JoyCapabilities {
  uint32_t xMin, xMax, yMin, yMax, zMin, zMax;
  uint32_t rMin, rMax, uMin, uMax, vMin, vMax;
  uint32_t numButtons, numAxes, caps;
  char name[32];
};
struct JoyPosition {
  uint32_t x, y, z, buttons;
};
struct JoyPositionEx {
  uint32_t size, flags;
  uint32_t x, y, z, r, u, v;
  uint32_t buttons, buttonNumber, pov;
};

// Starts SDL's joystick and game-controller subsystems on the window thread (background events
// allowed) and opens the devices present; harmless when already started.
bool JoySubsystemStart();
void JoySubsystemStop();
uint32_t JoyGetNumDevs();  // 16 once started, else 0
int JoyGetDevCaps(uint32_t slot, JoyCapabilities* caps);
int JoyGetPos(uint32_t slot, JoyPosition* pos);
int JoyGetPosEx(uint32_t slot, JoyPositionEx* pos);
