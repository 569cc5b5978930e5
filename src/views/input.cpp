// The keyboard and the mouse: the platform's buffered device events into the GUI input queue,
// the key state, the modifier mask and the game's own key repeats.
#include "views/input.h"

#include <algorithm>
#include <cstdint>

#include "gui/gui.h"
#include "platform/input.h"
#include "views/keys.h"

// Turns buffered keyboard and mouse device events into entries of the one GUI input queue, type 1
// for keys and type 2 for the mouse, while keeping the current state in globals for other code to
// read. Each poll pumps the platform, reads the device state, acquires a lost device again and
// then reads the events. Key events update the modifier mask and the repeat deadlines, from which
// the poll makes its own repeats. Mouse events move a cursor held within the display rectangle.
// The init functions must have created the devices first, since a poll without one returns 0.
uint8_t KeyState[256];
// Its bits start at 0x100, above the 8-bit scan code, so both can share one queued value.
uint32_t KeyModifierMask = 0;
// Tick after which a held key repeats; 0 means no repeat is pending.
uint32_t KeyRepeatDeadline[256];
MouseStateRecord MouseState = {};

namespace {

InputClockFn InputClock = nullptr;

// A queued key is scan, modifiers and one of these bits: scan 30 pressed with scan 42 held gives
// 0x1E | 0x100 | 0x4000 = 0x411E, and its release 0x811E.
constexpr uint32_t kPressBit = 0x4000, kReleaseBit = 0x8000;

uint32_t ModifierBitOf(int scan) {
  switch (scan) {
    case 42: return 0x100;
    case 54: return 0x200;
    case 29: return 0x400;
    case 157: return 0x800;
    case 56: return 0x1000;
    case 184: return 0x2000;
    default: return 0;
  }
}

void QueueKey(uint32_t value) {
  GuiInputEvent e{1, value, 0};
  GuiPushInputEvent(&e);
}

// The result is the read limit for the pollers' local event arrays, so it must stay within
// kInputBufferSize as well as the room left in the queue.
int FreeSlots() {
  int n = GuiGetFreeInputSlots();
  return n < 0 ? 0 : n > kInputBufferSize ? kInputBufferSize : n;
}

void ClampCursor() {
  GuiRect r{};
  GuiGetDisplayRect(&r);
  int32_t w = r.right - r.left, h = r.bottom - r.top;
  // The upper limit goes first, so an empty rectangle gives -1 and then 0, not a negative
  // position.
  if (MouseState.x > w - 1) MouseState.x = w - 1;
  if (MouseState.x < 0) MouseState.x = 0;
  if (MouseState.y > h - 1) MouseState.y = h - 1;
  if (MouseState.y < 0) MouseState.y = 0;
}

struct ScanChar {
  uint8_t scan;
  char plain, shifted;
};
constexpr ScanChar kScanCharTable[60] = {
    {30, 'a', 'A'}, {48, 'b', 'B'}, {46, 'c', 'C'}, {32, 'd', 'D'}, {18, 'e', 'E'}, {33, 'f', 'F'},
    {34, 'g', 'G'}, {35, 'h', 'H'}, {23, 'i', 'I'}, {36, 'j', 'J'}, {37, 'k', 'K'}, {38, 'l', 'L'},
    {50, 'm', 'M'}, {49, 'n', 'N'}, {24, 'o', 'O'}, {25, 'p', 'P'}, {16, 'q', 'Q'}, {19, 'r', 'R'},
    {31, 's', 'S'}, {20, 't', 'T'}, {22, 'u', 'U'}, {47, 'v', 'V'}, {17, 'w', 'W'}, {45, 'x', 'X'},
    {21, 'y', 'Y'}, {44, 'z', 'Z'}, {2, '1', '!'},  {3, '2', '@'},  {4, '3', '#'},  {5, '4', '$'},
    {6, '5', '%'},  {7, '6', '^'},  {8, '7', '&'},  {9, '8', '*'},  {10, '9', '('}, {11, '0', ')'},
    {82, '0', '0'}, {79, '1', '1'}, {80, '2', '2'}, {81, '3', '3'}, {75, '4', '4'}, {76, '5', '5'},
    {77, '6', '6'}, {71, '7', '7'}, {72, '8', '8'}, {73, '9', '9'}, {12, '-', '_'}, {13, '=', '+'},
    {26, '[', '{'}, {27, ']', '}'}, {39, ';', ':'}, {40, '\'', '"'}, {51, ',', '<'}, {52, '.', '>'},
    {53, '/', '?'}, {43, '\\', '|'}, {41, '`', '~'}, {57, ' ', ' '}, {28, 13, 13},  {156, 13, 13},
};

}  // namespace

void InputSetClock(InputClockFn clock) { InputClock = clock; }
// Deadlines are compared with this clock, so a replacement must count in the same unit throughout.
uint32_t InputNow() { return InputClock ? InputClock() : PlatformTickCount(); }

int KeyboardInit(void*, WindowHandle) {
  if (!KeyDeviceCreate()) return 0;
  for (int i = 0; i < 256; ++i) KeyState[i] = 0, KeyRepeatDeadline[i] = 0;
  KeyModifierMask = 0;
  GuiFlushInputEvents();
  return 1;
}

void KeyboardShutdown() {
  if (!KeyDeviceExists()) return;
  KeyDeviceUnacquire();
  KeyDeviceRelease();
}

void KeyboardReset() {
  for (int i = 0; i < 256; ++i) KeyState[i] = 0, KeyRepeatDeadline[i] = 0;
  // The mask is rebuilt from events alone, so a modifier held across the reset counts again only
  // after its next press.
  KeyModifierMask = 0;
  // Mended: a command stayed latched until its key's release reached the flight's handlers.
  // The flight that ended on a press (Esc) is gone before the release is read, so the next
  // flight's first press of that key did nothing and only the second one counted. With every
  // key forgotten, no command waits for a release.
  for (KeyBinding& b : KeyBindings) b.latched = 0;
  if (KeyDeviceExists()) GuiFlushInputEvents();
}

void (*KeyboardPollHook)() = nullptr;

int KeyboardPoll() {
  // The hook runs before the device test, so it is called even when there is no keyboard.
  if (KeyboardPollHook) KeyboardPollHook();
  if (!KeyDeviceExists()) return 0;
  InputPump();
  int r = KeyDeviceGetState(KeyState);
  if (r == kInputNotAcquired || r == kInputLost) {
    if (!KeyDeviceAcquire()) return 0;
    r = KeyDeviceGetState(KeyState);
  }
  if (r != kInputOk) return 0;
  uint32_t now = InputNow();
  KeyDeviceEvent events[kInputBufferSize];
  int count = 0;
  r = KeyDeviceGetEvents(events, FreeSlots(), &count);
  if (r == kInputLost) {
    if (!KeyDeviceAcquire()) return 0;
    r = KeyDeviceGetEvents(events, FreeSlots(), &count);
  }
  // An overflow still delivers the events that were read, so they are handled and not dropped.
  if (r != kInputOk && r != kInputBufferOverflow) return 0;
  for (int i = 0; i < count; ++i) {
    int s = events[i].scan;
    // Modifiers are neither queued nor repeated. The mask changes in event order, so a key that
    // follows a shift in the same batch already carries it.
    if (uint32_t bit = ModifierBitOf(s)) {
      KeyModifierMask = events[i].down ? KeyModifierMask | bit : KeyModifierMask & ~bit;
      continue;
    }
    if (events[i].down) {
      KeyRepeatDeadline[s] = now + 250;
      QueueKey(static_cast<uint32_t>(s) | KeyModifierMask | kPressBit);
    } else {
      KeyRepeatDeadline[s] = 0;
      QueueKey(static_cast<uint32_t>(s) | KeyModifierMask | kReleaseBit);
    }
  }
  for (int s = 0; s < 256; ++s) {
    // A key pressed at tick 1000 has deadline 1250, so a poll at 1251 repeats it and sets 1301.
    // The new deadline counts from now, so a late poll yields one repeat and not a burst.
    if (!KeyRepeatDeadline[s] || !(now > KeyRepeatDeadline[s])) continue;
    // The device state must agree that the key is down before a repeat is queued; the deadline
    // itself stays until the release event clears it.
    if (KeyState[s]) QueueKey(static_cast<uint32_t>(s) | KeyModifierMask | kPressBit);
    KeyRepeatDeadline[s] = now + 50;
  }
  return 1;
}

// Either shift bit (0x100 or 0x200) picks the shifted character and other modifiers are ignored. A
// scan without a table row gives 0.
int KeyboardScanToChar(int scan, uint32_t modifierBits) {
  for (const ScanChar& row : kScanCharTable)
    if (row.scan == scan) return (modifierBits & 0x300) ? row.shifted : row.plain;
  return 0;
}

int MouseInit(WindowHandle) {
  if (!MouseDeviceCreate()) return 0;
  MouseState = {};
  GuiFlushInputEvents();
  int count = 0;
  // The outcome of this read does not affect the return value: a lost device is acquired and read
  // once more, and init still succeeds.
  if (MouseDeviceGetEvents(nullptr, -1, &count) == kInputLost && MouseDeviceAcquire())
    MouseDeviceGetEvents(nullptr, -1, &count);
  return 1;
}

void MouseShutdown() {
  if (!MouseDeviceExists()) return;
  MouseDeviceUnacquire();
  MouseDeviceRelease();
}

// Mended: the motion of a poll was summed into 16 bits with wrap-around, so two fast moves of
// 32,767 counts came out as -2 and turned the view the other way; the sums are kept wide and
// saturate where they are stored.
namespace {
int16_t SaturatingMotion(int64_t sum) { return static_cast<int16_t>(std::clamp<int64_t>(sum, INT16_MIN, INT16_MAX)); }
// The addition is done in 64 bits because a 32-bit signed overflow would be undefined before any
// clamp could act.
int32_t SaturatingSum(int32_t sum, int32_t counts) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t(sum) + counts, INT32_MIN, INT32_MAX));
}
}  // namespace

int MousePoll() {
  if (!MouseDeviceExists()) return 0;
  InputPump();
  // Motion belongs to one poll, so it is cleared before the reads that may fail; a failed read
  // leaves no old motion behind.
  MouseState.dx = MouseState.dy = 0;
  int r = MouseDeviceGetState();
  if (r == kInputNotAcquired || r == kInputLost) {
    if (!MouseDeviceAcquire()) return 0;
    r = MouseDeviceGetState();
  }
  if (r != kInputOk) return 0;
  MouseDeviceEvent events[kInputBufferSize];
  int count = 0;
  r = MouseDeviceGetEvents(events, FreeSlots(), &count);
  if (r == kInputLost) {
    if (!MouseDeviceAcquire()) return 0;
    r = MouseDeviceGetEvents(events, FreeSlots(), &count);
  }
  if (r != kInputOk && r != kInputBufferOverflow) return 0;
  int64_t motionX = 0, motionY = 0;
  for (int i = 0; i < count; ++i) {
    const MouseDeviceEvent& e = events[i];
    // Code 9 stands for movement on any axis, the z axis included.
    int code = 9;
    switch (e.kind) {
      case 0:
        MouseState.x = SaturatingSum(MouseState.x, e.data);
        MouseState.dx = SaturatingMotion(motionX += e.data);
        break;
      case 1:
        MouseState.y = SaturatingSum(MouseState.y, e.data);
        MouseState.dy = SaturatingMotion(motionY += e.data);
        break;
      case 2:
        MouseState.z += e.data;
        break;
      default: {
        int button = e.kind - 3;  // 0 .. 3
        // Each button has a press and release pair: kind 3 gives 1 and 2, kind 4 gives 3 and 4.
        code = 1 + button * 2 + ((e.data & 0xFF) ? 0 : 1);
        break;
      }
    }
    // Clamping after each event lets the cursor leave an edge at once: at 1023 on a width of 1024,
    // +50 stays at 1023 and a following -10 gives 1013. The motion sums are not clamped to the
    // display.
    ClampCursor();
    // x goes in the high 16 bits and y in the low: 300, 200 packs to 0x012C00C8.
    GuiInputEvent q{2, static_cast<uint32_t>(code),
                    (static_cast<uint32_t>(MouseState.x) << 16) | (static_cast<uint32_t>(MouseState.y) & 0xFFFF)};
    GuiPushInputEvent(&q);
  }
  return 1;
}

void MouseSetPosition(int32_t x, int32_t y, int32_t z) {
  MouseState.x = x, MouseState.y = y, MouseState.z = z;
  ClampCursor();
  // The device receives the clamped position, so its later counts start from the same point as
  // MouseState.
  MouseDeviceSetPosition(MouseState.x, MouseState.y);
}

void MouseSetFlight(bool on) {
  MouseDeviceSetRelative(on);
  // Off the flight the counts lead from where the game's pointer is now.
  if (!on) MouseDeviceSetPosition(MouseState.x, MouseState.y);
}

void MouseGetPosition(int32_t* x, int32_t* y, int32_t* z) {
  if (x) *x = MouseState.x;
  if (y) *y = MouseState.y;
  if (z) *z = MouseState.z;
}
