// Data kit: the key file kq7keys.txt (program folder), written from the built-in bindings and
// read back with the game's own reader.
#include <cctype>

#include "app/config.h"
#include "app/mem.h"
#include "datakit/lib/datakit.h"
#include "platform/heap.h"
#include "views/keys.h"

namespace datakit {

namespace {

// The reader takes its line buffer from the "FILM" pool: one for the call when none exists.
struct FilmPool {
  // Records who owns the pool: the destructor destroys one made here and leaves one that already
  // existed alone.
  bool made = false;
  FilmPool() {
    if (!PoolFILM) PoolFILM = PoolCreate(0), made = true;
  }
  ~FilmPool() {
    if (made) PoolDestroy(PoolFILM), PoolFILM = nullptr;
  }
};

// Resets the shared settings and bindings first, so the text does not depend on what was loaded
// before. Each line feed gets a carriage return in front of it.
std::string DefaultKeyFileText() {
  ConfigSetDefaults();
  KeyBindingsDefaults();
  std::string text;
  for (char c : KeyBindingsText()) {
    if (c == '\n') text += '\r';
    text += c;
  }
  return text;
}

void WriteKeyFile(const Layout& layout) { WriteText(layout.program / "kq7keys.txt", DefaultKeyFileText()); }

bool CheckKeyFile(const fs::path& path, std::string& report) {
  // Must exist before KeyBindingsReadFile is called, and lives until the function returns.
  FilmPool pool;
  ConfigSetDefaults();
  KeyBindingsDefaults();
  // Marks on every record show which commands the file names.
  constexpr uint32_t kUnread = 0xFFFF;
  for (auto& b : KeyBindings) b.count = kUnread;
  int entries = KeyBindingsReadFile(path.string().c_str());
  if (entries < 0) {
    report = "cannot open the file\n";
    return false;
  }
  int named = 0, unknownKeys = 0, buttons = 0;
  std::string missing, unknown;
  for (int r = 0; r < kKeyCommandRows; ++r) {
    const KeyCommandRow& row = KeyCommandTable[r];
    if (row.kind != 1) continue;
    const KeyBinding& b = KeyBindings[row.id];
    // A record that still has the mark was not named in the file. A count of 0 differs from the
    // mark, so such a command counts as named.
    if (b.count == kUnread) {
      missing += std::string(" ") + row.text;
      continue;
    }
    ++named;
    if (b.joyButton) ++buttons;
    // Looks at no more than four keys, whatever the count says. A key with scan 0 is reported as
    // unknown, and its command is listed once for each such key.
    for (uint32_t k = 0; k < b.count && k < 4; ++k)
      if (!b.keys[k].scan) ++unknownKeys, unknown += std::string(" ") + row.text;
  }
  report = std::to_string(named) + " commands (" + std::to_string(entries) + " entries, " + std::to_string(buttons) +
           " on joystick buttons)\n";
  if (!missing.empty()) report += "not named, keep their defaults:" + missing + "\n";
  if (unknownKeys) report += std::to_string(unknownKeys) + " keys with unknown names, which no key press matches:" + unknown + "\n";
  // The marks and the file's bindings sit in the shared KeyBindings table, so the defaults are put
  // back before returning.
  KeyBindingsDefaults();
  return true;
}

// The second seed strays from the default layout: tabs, a lower-case command, a command with no
// key, five alternatives for one command and a last line without its semicolon.
void SeedKeyFile(const fs::path& dir) {
  WriteText(dir / "default.txt", DefaultKeyFileText());
  WriteText(dir / "odd.txt",
            "ZoomIn + NUMPAD+ ;\nRollLeft\tJOY_SHIFT JOY3 a;\nfullthrottle CTRL SHIFT a ;\nPullUp ; \n"
            "ScreenCapture a || b || c || d || e ;\nFireMainGun JOY11 SHIFT");
}

const Registrar keyFileFormat{Format{
    "keys",
    "the key file kq7keys.txt (program folder): key commands, their keys and joystick buttons",
    WriteKeyFile,
    100,
    [](const fs::path& p) {
      std::string name = p.filename().string();
      // Lower-casing makes the match ignore case, so KQ7KEYS.TXT is claimed too. The cast matters
      // because tolower is undefined for negative char values.
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return name == "kq7keys.txt";
    },
    CheckKeyFile,
    {{"keyfile", SeedKeyFile}},
}};

}  // namespace

}  // namespace datakit
