// Key commands: the bindings of keys and joystick buttons to the in-flight commands, the key
// file "kq7keys.txt" in the program folder, the joystick presets, and the command layer that
// answers whether a command was just pressed or is held.
#pragma once

#include <cstdint>
#include <string>

struct KeyBindingKey {
  uint32_t scan;  // the keyboard scan code; 0 none
  uint32_t shift, ctrl, alt;  // 1 when that modifier must be held with it
};

struct KeyBinding {
  KeyBindingKey keys[4];
  uint32_t count;          // keys in use, 0 .. 4
  uint32_t joyButton;      // 0 none, 1 .. 10
  uint32_t joyShift;       // 1: counts only while button 10 (JOY_SHIFT) is down; 0 only while up
  uint32_t latched;        // set by a recognised press until its release
  uint32_t heldByButton;   // set while a joystick button holds the command
};

constexpr int kKeyCommandCount = 133;  // ids 0 .. 132; 0 and 6 name no command
extern KeyBinding KeyBindings[kKeyCommandCount];

// One row of the command table: a comment (kind 0) or a command (kind 1) with its default.
struct KeyCommandRow {
  int kind;
  const char* text;  // the comment as written, or the command name; null ends the table
  int id;
  uint32_t count;
  KeyBindingKey keys[2];
};
extern const KeyCommandRow KeyCommandTable[];  // 147 rows and the end row
constexpr int kKeyCommandRows = 147;

struct KeyNameRow {
  const char* name;
  const char* alternative;  // or null
  uint8_t scan;
};
extern const KeyNameRow KeyNameTable[];  // 87 rows
constexpr int kKeyNameRows = 87;

// Per preset (the setting ButtonMapping) the command of buttons 1 .. 8 (0 none), without and
// with JOY_SHIFT. The options screen names the presets.
struct JoystickPreset {
  int buttons[8];
  int shifted[8];
};
extern const JoystickPreset JoystickPresetTable[9];

// The command id of a name (any case), or 0.
int KeyCommandByName(const char* name);
const char* KeyCommandName(int id);  // null for ids without a command
// The scan code of a key name or alternative name (any case), or 0.
int KeyScanByName(const char* name);
const char* KeyNameOfScan(int scan);  // the first name of the scan code, or null

void KeyBindingsDefaults();
void KeyBindingsJoystickPreset(int preset);
// count 1..4; keys: for each of four keys shift, ctrl, alt, scan code.
void KeyBindingSet(int id, int count, const uint32_t keys[16]);
void KeyBindingSetJoyButton(int id, int button);
// The key part of one command line, as written.
std::string KeyBindingWriteLine(int id);
// The whole file text (line feeds; the writer stores them as CR LF).
std::string KeyBindingsText();

// Start-up: defaults, then the key file of the program folder (written from the defaults when
// it cannot be opened). Exit: the file written back.
void KeyBindingsLoad();
void KeyBindingsSave();
// The key file's parser over a file opened as a game path or host path: the commands it
// names take its bindings. Answers the number of command entries read, or -1 when the file
// cannot be opened.
int KeyBindingsReadFile(const char* path);
// The same over text in memory (the fuzz target, tests).
int KeyBindingsReadText(const char* text, size_t size);
// Writes the file text to `path` through a temporary file; false when it cannot.
bool KeyBindingsWriteFile(const char* path);

// ---- The command layer ----

// 1 exactly once per press of a key bound to the command (scan code 0: a release event).
int KeyCommandPressed(int command, int scan, int shift, int ctrl, int alt);
// 1 while one of the command's keys is held with its modifiers, or its button holds it.
int KeyCommandHeld(int command);
// One press and one release of the command's first key to the in-flight key handlers.
void KeyCommandInject(int command);
// One extra pass of the keyboard flight controls with the command's first key held.
void KeyCommandHoldFlight(int command);
// The lowest command bound to the joystick button under the present joystick shift, or 0.
int KeyCommandForButton(int button);
