// Key bindings: the defaults, the joystick presets and the key file.
#include "views/keys.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "app/config.h"
#include "app/mem.h"
#include "app/path.h"
#include "app/res.h"
#include "app/token.h"
#include "platform/files.h"
#include "platform/heap.h"

// Holds the table that ties each command to its keys and joystick button, indexed directly by
// command id, and moves it to and from a text key file. KeyBindingsLoad lays down the defaults,
// then the joystick preset, and lets the file's entries override them, so a command the file
// leaves out keeps its default. Reading and writing share the name tables: ParseKeyFile turns
// words into ids and scan codes, and KeyBindingWriteLine turns them back in the same order of
// fields. Id 0 and scan code 0 double as "not found" in the lookups.
KeyBinding KeyBindings[kKeyCommandCount];

namespace {

constexpr const char* kKeyFileName = "kq7keys.txt";
// Written for a key whose scan code has no name; no key is called so, so it reads back as 0.
constexpr const char* kUnknownKeyWord = "UNKNOWN_KEY";

// Accepts id 0 as an index; callers for whom 0 means "no command" test for it separately.
bool ValidId(int id) { return id >= 0 && id < kKeyCommandCount; }

const char* const kFileHeader[] = {
    "// KQ7 Command Mappings",
    "// To restore defaults, simply remove this file.",
    "//",
    "// Format is: (JoyMod) (JoyButton) <(KeyMods) (ActualKey)> || <(KeyMods) (ActualKey)> ... ;",
    "// Note that you can have up to FOUR different keystrokes per command. Remember to leave",
    "// a space between the last key and the semicolon, or the semicolon will be read in as part of",
    "// the key.",
    "// JoyMod = JOY_SHIFT",
    "// JoyButton = JOY1, JOY2, JOY3, ... JOY8",
    "// KeyMods = SHIFT, CONTROL, ALT (if more than 1 used, they must appear in that order)",
    "//",
};

// The joystick button of a word "JOY1" .. "JOY10" (any case), or 0.
int JoyButtonOf(const char* token) {
  // JOY_SHIFT passes this prefix test but matches no number below, so it gives 0. The whole word
  // is compared, so JOY11 gives 0 too and is not taken for JOY1.
  if (strncasecmp(token, "JOY", 3) != 0) return 0;
  for (int n = 1; n <= 10; ++n) {
    char name[8];
    std::snprintf(name, sizeof name, "JOY%d", n);
    if (strcasecmp(token, name) == 0) return n;
  }
  return 0;
}

// The entries of a key file in a token file that is open. Answers the entries read.
int ParseKeyFile(TokenFile* f) {
  char token[kTokenSize];
  int entries = 0;
  // On entry to each round of the loop, token already holds the next unread word.
  bool have = TokenFileNextToken(f, token) == 1;
  while (have) {
    int id = 0;
    for (int r = 0; r < kKeyCommandRows; ++r)
      if (KeyCommandTable[r].kind == 1 && strcasecmp(KeyCommandTable[r].text, token) == 0) {
        id = KeyCommandTable[r].id;
        break;
      }
    // Words that name no command are passed over one at a time until a command name turns up.
    if (!id) {
      have = TokenFileNextToken(f, token) == 1;
      continue;
    }
    // Counted as soon as its name is recognised, so an entry cut short by the file's end counts
    // too.
    ++entries;
    KeyBinding& b = KeyBindings[id];
    // The entry replaces the command's old keys rather than adding to them, even if the file ends
    // right after the name.
    b.count = 0;
    // The file's end inside an entry ends the entry (the keys read so far stay).
    if (TokenFileNextToken(f, token) != 1) break;
    b.joyShift = 0;
    if (strcasecmp(token, "JOY_SHIFT") == 0) {
      b.joyShift = 1;
      if (TokenFileNextToken(f, token) != 1) break;
    }
    // Without a button word this is 0, and the token is kept to be read as the first key or
    // modifier.
    b.joyButton = JoyButtonOf(token);
    if (b.joyButton && TokenFileNextToken(f, token) != 1) break;
    // A break inside the key loop leaves only that loop; this flag carries the file's end out to
    // the entry loop.
    bool ended = false;
    for (;;) {
      KeyBindingKey& k = b.keys[b.count];
      // Modifiers are tested once each in the order SHIFT, CTRL, ALT. With "ALT SHIFT X", ALT is
      // consumed and SHIFT is then looked up as the key's name.
      k.shift = strcasecmp(token, "SHIFT") == 0;
      if (k.shift && TokenFileNextToken(f, token) != 1) { ended = true; break; }
      k.ctrl = strcasecmp(token, "CTRL") == 0;
      if (k.ctrl && TokenFileNextToken(f, token) != 1) { ended = true; break; }
      k.alt = strcasecmp(token, "ALT") == 0;
      if (k.alt && TokenFileNextToken(f, token) != 1) { ended = true; break; }
      // An unknown key name stores scan code 0 and still uses up one of the four places.
      k.scan = static_cast<uint32_t>(KeyScanByName(token));
      b.latched = b.heldByButton = 0;
      // Raised only once the key itself is read, so a slot holding just modifiers stays outside
      // the count.
      b.count += 1;
      if (b.count >= 4) {
        f->linePending = 0;  // the rest of the line is skipped
        break;
      }
      if (TokenFileNextToken(f, token) != 1) { ended = true; break; }
      if (std::strcmp(token, ";") == 0) break;
      // Any other token is the separator; the next one is a key.
      if (TokenFileNextToken(f, token) != 1) { ended = true; break; }
    }
    if (ended) {
      // Modifiers read before the file ended belong to no key.
      break;
    }
    have = TokenFileNextToken(f, token) == 1;
  }
  return entries;
}

}  // namespace

int KeyCommandByName(const char* name) {
  if (!name) return 0;
  for (int r = 0; r < kKeyCommandRows; ++r)
    if (KeyCommandTable[r].kind == 1 && strcasecmp(KeyCommandTable[r].text, name) == 0) return KeyCommandTable[r].id;
  return 0;
}

const char* KeyCommandName(int id) {
  for (int r = 0; r < kKeyCommandRows; ++r)
    if (KeyCommandTable[r].kind == 1 && KeyCommandTable[r].id == id) return KeyCommandTable[r].text;
  return nullptr;
}

// Matches either of a key's names, whereas KeyNameOfScan answers only the main one; a key read by
// its alternative name is written back under the main name.
int KeyScanByName(const char* name) {
  if (!name) return 0;
  for (const KeyNameRow* row = KeyNameTable; row < KeyNameTable + kKeyNameRows; ++row)
    if (strcasecmp(row->name, name) == 0 || (row->alternative && strcasecmp(row->alternative, name) == 0))
      return row->scan;
  return 0;
}

const char* KeyNameOfScan(int scan) {
  for (const KeyNameRow* row = KeyNameTable; row < KeyNameTable + kKeyNameRows; ++row)
    if (row->scan == scan) return row->name;
  return nullptr;
}

// Each key takes four words of the array: shift, ctrl, alt, scan. Key 1 is therefore keys[4] to
// keys[7], with its scan code in keys[7]. A count outside 0 to 4 is clamped.
void KeyBindingSet(int id, int count, const uint32_t keys[16]) {
  if (!ValidId(id) || !keys) return;
  if (count < 0) count = 0;
  if (count > 4) count = 4;
  KeyBinding& b = KeyBindings[id];
  b.count = static_cast<uint32_t>(count);
  // Setting keys also drops the joystick button, so a button has to be assigned afterwards.
  b.joyButton = b.joyShift = b.latched = b.heldByButton = 0;
  for (int i = 0; i < count; ++i)
    b.keys[i] = KeyBindingKey{keys[i * 4 + 3], keys[i * 4], keys[i * 4 + 1], keys[i * 4 + 2]};
}

void KeyBindingSetJoyButton(int id, int button) {
  if (!ValidId(id)) return;
  KeyBindings[id].joyButton = static_cast<uint32_t>(button);
  KeyBindings[id].joyShift = 0;
}

void KeyBindingsJoystickPreset(int preset) {
  // Old buttons are cleared before the range check, so a bad preset leaves every command without
  // one.
  for (auto& b : KeyBindings) b.joyButton = b.joyShift = 0;
  if (preset < 0 || preset >= 9) return;  // a setting outside the table binds no button
  const JoystickPreset& p = JoystickPresetTable[preset];
  for (int n = 0; n < 8; ++n)
    if (ValidId(p.shifted[n]) && p.shifted[n]) KeyBindings[p.shifted[n]].joyButton = n + 1, KeyBindings[p.shifted[n]].joyShift = 1;
  // Runs after the shifted list, so a command found in both ends up on its plain button. Index 0
  // is button 1, and id 0 marks an unused button.
  for (int n = 0; n < 8; ++n)
    if (ValidId(p.buttons[n]) && p.buttons[n]) KeyBindings[p.buttons[n]].joyButton = n + 1, KeyBindings[p.buttons[n]].joyShift = 0;
}

void KeyBindingsDefaults() {
  for (auto& b : KeyBindings) b = KeyBinding{};
  for (int r = 0; r < kKeyCommandRows; ++r) {
    const KeyCommandRow& row = KeyCommandTable[r];
    if (row.kind != 1) continue;
    // Room for four keys of four words; a table row must not hold more than four.
    uint32_t keys[16] = {};
    for (uint32_t i = 0; i < row.count; ++i) {
      keys[i * 4] = row.keys[i].shift;
      keys[i * 4 + 1] = row.keys[i].ctrl;
      keys[i * 4 + 2] = row.keys[i].alt;
      keys[i * 4 + 3] = row.keys[i].scan;
    }
    KeyBindingSet(row.id, static_cast<int>(row.count), keys);
  }
  // Has to follow the loop, because KeyBindingSet clears the buttons.
  KeyBindingsJoystickPreset(ConfigValues.buttonMapping);
}

// Empty fields still get their tab. Button 3 without shift and two keys gives name, tab, tab,
// JOY3, tab, "SHIFT A || B ;". An invalid id gives an empty string.
std::string KeyBindingWriteLine(int id) {
  std::string line;
  if (!ValidId(id)) return line;
  const KeyBinding& b = KeyBindings[id];
  const char* name = KeyCommandName(id);
  line += name ? name : "";
  line += '\t';
  if (b.joyShift) line += "JOY_SHIFT";
  line += '\t';
  if (b.joyButton >= 1 && b.joyButton <= 10) line += "JOY" + std::to_string(b.joyButton) + "\t";
  else line += '\t';
  uint32_t count = b.count > 4 ? 4 : b.count;
  for (uint32_t i = 0; i < count; ++i) {
    const KeyBindingKey& k = b.keys[i];
    if (i) line += "|| ";
    if (k.shift) line += "SHIFT ";
    if (k.ctrl) line += "CTRL ";
    if (k.alt) line += "ALT ";
    const char* key = KeyNameOfScan(static_cast<int>(k.scan));
    line += key ? key : kUnknownKeyWord;
    // This blank keeps the last key apart from the semicolon, which the reader recognises only as
    // a word of its own.
    line += ' ';
  }
  line += ";\n";
  return line;
}

std::string KeyBindingsText() {
  std::string text;
  for (const char* line : kFileHeader) text += std::string(line) + "\n";
  text += "\n";
  for (int r = 0; r < kKeyCommandRows; ++r) {
    const KeyCommandRow& row = KeyCommandTable[r];
    // Rows of kind 0 are copied as they stand with no line end added, so their text must carry its
    // own.
    text += row.kind == 0 ? std::string(row.text) : KeyBindingWriteLine(row.id);
  }
  return text;
}

bool KeyBindingsWriteFile(const char* path) {
  if (!path || !*path) return false;
  std::string text;
  for (char c : KeyBindingsText()) {
    if (c == '\n') text += '\r';  // a text file of the game's own kind: CR LF line ends
    text += c;
  }
  // Written beside the file and renamed over it, so that a failed write never leaves half a
  // key file behind and the old one stays.
  if (!FilesWriteWhole(path, text.data(), text.size())) {
    std::fprintf(stderr, "keys: %s could not be written; the old key file is kept\n", path);
    return false;
  }
  return true;
}

// Answers -1 when the file cannot be opened and otherwise the number of entries, so 0 means a file
// that opened but named no command. KeyBindingsLoad relies on the difference.
int KeyBindingsReadFile(const char* path) {
  if (!path) return -1;
  TokenFile f;
  TokenFileInit(&f, 1);
  int entries = -1;
  if (TokenFileOpen(&f, path, 1)) entries = ParseKeyFile(&f);
  TokenFileDestroy(&f);
  return entries;
}

// Parses a pool copy of the text through the same reader as a file. Unlike KeyBindingsReadFile it
// answers 0, not -1, when nothing could be read.
int KeyBindingsReadText(const char* text, size_t size) {
  if (!text || size == 0 || size > 0x7FFFFFFF) return 0;
  TokenFile f;
  TokenFileInit(&f, 0);
  int entries = 0;
  void* image = PoolAlloc(PoolFILM, size, 0);
  if (image) {
    std::memcpy(image, text, size);
    if (TokenFileAdoptImage(&f, image, static_cast<uint32_t>(size))) entries = ParseKeyFile(&f);
  }
  TokenFileDestroy(&f);
  return entries;
}

namespace {
// The key file's path on the host in the program folder; empty when there is no folder.
std::string KeyFilePath() {
  char folder[4096];
  if (!PathGetExeFolder(folder, sizeof folder)) return {};
  std::string game = std::string(folder) + kKeyFileName;
  std::string host = FilesHostPath(game.c_str(), false);
  return host;
}
}  // namespace

void KeyBindingsLoad() {
  // Comes first because the file overrides only the commands it names, and because these are the
  // values written out when there is no file.
  KeyBindingsDefaults();
  char folder[4096];
  if (!PathGetExeFolder(folder, sizeof folder)) return;
  std::string game = std::string(folder) + kKeyFileName;
  // Only a file that could not be opened is replaced by one with the defaults; one that opened
  // with no entries is left alone.
  if (KeyBindingsReadFile(game.c_str()) < 0) {
    std::string host = KeyFilePath();
    if (!host.empty()) KeyBindingsWriteFile(host.c_str());
    return;
  }
  ResMountPattern(game.c_str());
}

void KeyBindingsSave() {
  std::string host = KeyFilePath();
  if (!host.empty()) KeyBindingsWriteFile(host.c_str());
}
