// NOT YET BUILT: stand-in for the keyboard, mouse and joystick input until the controls land.
#include "views/input.h"

uint8_t KeyState[256];

int JoystickDetect() { return 0; }
int KeyboardInit(void*, WindowHandle) { return 1; }
int MouseInit(WindowHandle) { return 1; }
void KeyboardShutdown() {}
void MouseShutdown() {}
void SimInputFrame() {}

// The pollers queue nothing until the input lands; tests push events into the GUI queue.
int KeyboardPoll() { return 0; }
int MousePoll() { return 0; }
namespace {
int32_t pointer[3] = {0, 0, 0};
// {scan code, character, shifted character}: the main keys of a US keyboard.
const unsigned char kKeyTable[][3] = {
    {0x02, '1', '!'}, {0x03, '2', '@'}, {0x04, '3', '#'}, {0x05, '4', '$'}, {0x06, '5', '%'}, {0x07, '6', '^'},
    {0x08, '7', '&'}, {0x09, '8', '*'}, {0x0A, '9', '('}, {0x0B, '0', ')'}, {0x0C, '-', '_'}, {0x0D, '=', '+'},
    {0x10, 'q', 'Q'}, {0x11, 'w', 'W'}, {0x12, 'e', 'E'}, {0x13, 'r', 'R'}, {0x14, 't', 'T'}, {0x15, 'y', 'Y'},
    {0x16, 'u', 'U'}, {0x17, 'i', 'I'}, {0x18, 'o', 'O'}, {0x19, 'p', 'P'}, {0x1A, '[', '{'}, {0x1B, ']', '}'},
    {0x1E, 'a', 'A'}, {0x1F, 's', 'S'}, {0x20, 'd', 'D'}, {0x21, 'f', 'F'}, {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'}, {0x26, 'l', 'L'}, {0x27, ';', ':'}, {0x28, '\'', '"'}, {0x29, '`', '~'},
    {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'}, {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'}, {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},
    {0x31, 'n', 'N'}, {0x32, 'm', 'M'}, {0x33, ',', '<'}, {0x34, '.', '>'}, {0x35, '/', '?'}, {0x39, ' ', ' '},
    {0x37, '*', '*'}, {0x4A, '-', '-'}, {0x4E, '+', '+'}, {0x47, '7', '7'}, {0x48, '8', '8'}, {0x49, '9', '9'},
    {0x4B, '4', '4'}, {0x4C, '5', '5'}, {0x4D, '6', '6'}, {0x4F, '1', '1'}, {0x50, '2', '2'}, {0x51, '3', '3'},
};
}  // namespace
void MouseGetPosition(int32_t* x, int32_t* y, int32_t* wheel) {
  if (x) *x = pointer[0];
  if (y) *y = pointer[1];
  if (wheel) *wheel = pointer[2];
}
void MouseSetPosition(int32_t x, int32_t y, int32_t wheel) {
  pointer[0] = x < 0 ? 0 : x;
  pointer[1] = y < 0 ? 0 : y;
  pointer[2] = wheel;
}
int KeyboardScanToChar(int scan, uint32_t modifiers) {
  for (const auto& row : kKeyTable)
    if (row[0] == scan) return (modifiers & 0x300) ? row[2] : row[1];
  return 0;
}
void JoystickButtonsClear() {}
int JoystickThrottleAssigned() { return 0; }

// The record stays centred with the throttle closed until the input fills it.
namespace {
FlightInput PilotInput = {0, 0, 256, 0, 0, 0};
}
FlightInput* FlightInputVector() { return &PilotInput; }
void FlightInputGet(FlightInput* out) { *out = PilotInput; }
