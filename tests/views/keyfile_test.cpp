// The key bindings and the key file: defaults, presets, the written form, the parser's edge
// cases, and the file's life at start and exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/config.h"
#include "app/mem.h"
#include "platform/heap.h"
#include "platform/files.h"
#include "views/keys.h"

namespace {

namespace fs = std::filesystem;

class KeyFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MemInit(), 1);
    if (!PoolFILM) PoolFILM = PoolCreate(PoolFlagSerialize);
    ConfigSetDefaults();
    KeyBindingsDefaults();
  }
  void TearDown() override {
    FilesSetExeFolder(nullptr);
    ConfigSetDefaults();
    KeyBindingsDefaults();
    PoolDestroy(PoolFILM);
    PoolFILM = nullptr;
    MemShutdown();
  }
  static void Read(const std::string& text) { KeyBindingsReadText(text.data(), text.size()); }
  static fs::path TempDir(const char* tag) {
    fs::path dir = fs::temp_directory_path() / ("kq7-keys-" + std::string(tag) + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
  }
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(KeyFile, TablesHoldEveryCommandOnce) {
  int commands = 0, comments = 0;
  bool seen[kKeyCommandCount] = {};
  for (int r = 0; r < kKeyCommandRows; ++r) {
    const KeyCommandRow& row = KeyCommandTable[r];
    if (row.kind == 0) { ++comments; continue; }
    ++commands;
    ASSERT_GT(row.id, 0);
    ASSERT_LT(row.id, kKeyCommandCount);
    EXPECT_FALSE(seen[row.id]) << row.text;
    seen[row.id] = true;
  }
  EXPECT_EQ(KeyCommandTable[kKeyCommandRows].text, nullptr);
  EXPECT_EQ(commands, 131);
  EXPECT_EQ(comments, 16);
  EXPECT_FALSE(seen[6]);
  for (int a = 0; a < kKeyNameRows; ++a)
    for (int b = a + 1; b < kKeyNameRows; ++b) EXPECT_NE(KeyNameTable[a].scan, KeyNameTable[b].scan) << KeyNameTable[a].name;
}

// Lines written by hand from the file's description: what each must bind.
TEST_F(KeyFile, HandWrittenLinesReadAsDescribed) {
  struct Case {
    const char* text;
    const char* command;
    uint32_t count;
    uint32_t firstScan, secondScan;
    uint32_t joyButton, joyShift;
  } cases[] = {
      {"ZoomIn\t\t\t+ || NUMPAD+ ;\r\n", "ZoomIn", 2, 13, 78, 0, 0},
      // Without "||" the second name is the separator and ";" the next key.
      {"ZoomIn + NUMPAD+ ;\nRollLeft x ;\n", "ZoomIn", 3, 13, 39, 0, 0},
      // "a;" is one unknown key; the entry runs on into the next line.
      {"RollLeft a;\nPullUp ;\n", "RollLeft", 2, 0, 39, 0, 0},
      {"ScreenCapture a || b || c || d || e ;\nPushDown y ;\n", "ScreenCapture", 4, 30, 48, 0, 0},
      // Modifiers out of order: "SHIFT" becomes an unknown key.
      {"RudderLeft CTRL SHIFT a ;\n", "RudderLeft", 2, 0, 39, 0, 0},
      {"RudderLeft CONTROL a ;\n", "RudderLeft", 2, 0, 39, 0, 0},
      {"DeselectTarget ; ;\n", "DeselectTarget", 1, 39, 0, 0, 0},
      {"fullthrottle\tjoy_shift\tJOY10\tSHIFT CTRL ALT F12 ;\n", "FullThrottle", 1, 88, 0, 10, 1},
      {"LockHead\t\tJOY11\tl ;\n", "LockHead", 2, 0, 39, 0, 0},
      {"// LockHead F1 ;\nnonsense words LockHead TILDE ;\n", "LockHead", 1, 41, 0, 0, 0},
      {"LockHead ACCENT || COMMA || PERIOD || = ;\n", "LockHead", 4, 41, 51, 0, 0},
      // The file ends inside the entry: the entry ends with what it read.
      {"LockHead SHIFT", "LockHead", 0, 0, 0, 0, 0},
      {"LockHead g ||", "LockHead", 1, 34, 0, 0, 0},
  };
  for (const Case& c : cases) {
    KeyBindingsDefaults();
    Read(c.text);
    const KeyBinding& b = KeyBindings[KeyCommandByName(c.command)];
    EXPECT_EQ(b.count, c.count) << c.text;
    if (c.count >= 1) EXPECT_EQ(b.keys[0].scan, c.firstScan) << c.text;
    if (c.count >= 2) EXPECT_EQ(b.keys[1].scan, c.secondScan) << c.text;
    EXPECT_EQ(b.joyButton, c.joyButton) << c.text;
    EXPECT_EQ(b.joyShift, c.joyShift) << c.text;
  }
  KeyBindingsDefaults();
  Read("fullthrottle\tjoy_shift\tJOY10\tSHIFT CTRL ALT F12 ;\n");
  const KeyBindingKey& k = KeyBindings[89].keys[0];
  EXPECT_EQ(k.shift + k.ctrl + k.alt, 3u);
}

TEST_F(KeyFile, DefaultLinesAndPresets) {
  EXPECT_EQ(KeyBindingWriteLine(51), "ZoomIn\t\t\t+ || NUMPAD+ ;\n");
  EXPECT_EQ(KeyBindingWriteLine(47), "FireMainGun\t\tJOY1\tTAB ;\n");
  EXPECT_EQ(KeyBindingWriteLine(96), "ResetSeat\t\t\tSHIFT CTRL UP_ARROW ;\n");
  ConfigValues.buttonMapping = 2;
  KeyBindingsDefaults();
  EXPECT_EQ(KeyBindingWriteLine(47), "FireMainGun\t\tJOY8\tTAB ;\n");
  EXPECT_EQ(KeyBindings[3].joyButton, 1u);
  ConfigValues.buttonMapping = 77;  // outside the table: no buttons at all
  KeyBindingsDefaults();
  for (const KeyBinding& b : KeyBindings) EXPECT_EQ(b.joyButton, 0u);
  // A key whose scan code has no name is written with a word that reads back as scan 0.
  uint32_t keys[16] = {0, 0, 0, 250};
  KeyBindingSet(30, 1, keys);
  std::string line = KeyBindingWriteLine(30);
  KeyBindingsDefaults();
  Read(line);
  EXPECT_EQ(KeyBindings[30].count, 1u);
  EXPECT_EQ(KeyBindings[30].keys[0].scan, 0u);
}

TEST_F(KeyFile, RoundTripThroughTheFile) {
  // Every binding changed, then written and read back over fresh defaults.
  for (int id = 1; id < kKeyCommandCount; ++id) {
    if (!KeyCommandName(id)) continue;
    uint32_t keys[16] = {1, 0, 1, static_cast<uint32_t>(KeyNameTable[id % kKeyNameRows].scan),
                         0, 1, 0, static_cast<uint32_t>(KeyNameTable[(id * 7) % kKeyNameRows].scan)};
    KeyBindingSet(id, 1 + id % 2, keys);
    KeyBindings[id].joyButton = static_cast<uint32_t>(id % 11);
    KeyBindings[id].joyShift = id % 3 == 0;
  }
  std::string text = KeyBindingsText();
  KeyBinding saved[kKeyCommandCount];
  std::copy(std::begin(KeyBindings), std::end(KeyBindings), saved);
  fs::path dir = TempDir("round");
  ASSERT_TRUE(KeyBindingsWriteFile((dir / "kq7keys.txt").c_str()));
  EXPECT_FALSE(fs::exists(dir / "kq7keys.txt.new"));
  KeyBindingsDefaults();
  EXPECT_EQ(KeyBindingsReadFile((dir / "kq7keys.txt").c_str()), 131);
  for (int id = 1; id < kKeyCommandCount; ++id) {
    if (!KeyCommandName(id)) continue;
    const KeyBinding &a = saved[id], &b = KeyBindings[id];
    ASSERT_EQ(a.count, b.count) << id;
    for (uint32_t k = 0; k < a.count; ++k) {
      EXPECT_EQ(a.keys[k].scan, b.keys[k].scan) << id;
      EXPECT_EQ(a.keys[k].shift, b.keys[k].shift) << id;
      EXPECT_EQ(a.keys[k].ctrl, b.keys[k].ctrl) << id;
      EXPECT_EQ(a.keys[k].alt, b.keys[k].alt) << id;
    }
    EXPECT_EQ(a.joyButton, b.joyButton) << id;
    EXPECT_EQ(a.joyShift, b.joyShift) << id;
  }
  EXPECT_EQ(KeyBindingsText(), text);
  std::string bytes = Slurp(dir / "kq7keys.txt");
  EXPECT_NE(bytes.find("// KQ7 Command Mappings\r\n"), std::string::npos);
  fs::remove_all(dir);
}

TEST_F(KeyFile, MissingFileIsWrittenFromTheDefaultsAndSavedAtExit) {
  fs::path dir = TempDir("load");
  FilesSetExeFolder((FilesWindowsPath(dir.string()) + "\\").c_str());
  KeyBindingsLoad();
  ASSERT_TRUE(fs::exists(dir / "kq7keys.txt"));
  EXPECT_EQ(KeyBindings[93].keys[0].scan, 203u);
  // The player's own edit is read at the next start and written back at exit.
  std::string text = Slurp(dir / "kq7keys.txt");
  size_t at = text.find("RollLeft\t\t\tLEFT_ARROW ;");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 23, "RollLeft\t\t\tz ;");
  std::ofstream(dir / "kq7keys.txt", std::ios::binary) << text;
  KeyBindingsLoad();
  EXPECT_EQ(KeyBindings[93].keys[0].scan, 44u);
  KeyBindingsSave();
  EXPECT_NE(Slurp(dir / "kq7keys.txt").find("RollLeft\t\t\tz ;"), std::string::npos);
  fs::remove_all(dir);
}

// A comment longer than the token reader's first line buffer stays a comment: its tail binds
// nothing, neither when read nor after the write-back at exit.
TEST_F(KeyFile, AnOverlongCommentBindsNothing) {
  fs::path dir = TempDir("comment");
  FilesSetExeFolder((FilesWindowsPath(dir.string()) + "\\").c_str());
  KeyBindingsLoad();
  int quit = KeyCommandByName("QuitFlight");
  KeyBinding before = KeyBindings[quit];
  std::ofstream(dir / "kq7keys.txt", std::ios::binary | std::ios::app)
      << "// " << std::string(1000, 'x') << " QuitFlight SPACE ;\r\n";
  KeyBindingsLoad();
  KeyBindingsSave();
  KeyBindingsLoad();
  const KeyBinding& after = KeyBindings[quit];
  ASSERT_EQ(after.count, before.count);
  for (uint32_t k = 0; k < after.count; ++k) EXPECT_NE(after.keys[k].scan, 57u);
  EXPECT_EQ(after.keys[0].scan, before.keys[0].scan);
  fs::remove_all(dir);
}

}  // namespace
