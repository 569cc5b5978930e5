// The GUI tests' set-up: the data kit's GUI data mounted from a temporary installation, the
// headless display, and a session per test whose root handler records the messages it sees.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/res.h"
#include "datakit/lib/guidata.h"
#include "gui/gui.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"
#include "support/tempdir.h"

namespace guitest {

// (window id, message) of every message a recording handler saw, in order.
inline std::vector<std::pair<int32_t, uint32_t>>& Log() {
  static std::vector<std::pair<int32_t, uint32_t>> log;
  return log;
}

// Records and then behaves as a plain window.
inline int32_t Recorder(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  Log().push_back({w->id, message});
  return GuiWindowProc(w, message, a, b);
}

inline int Count(int32_t id, uint32_t message) {
  int n = 0;
  for (auto& [i, m] : Log()) n += i == id && m == message;
  return n;
}

inline void Push(uint32_t kind, uint32_t a, uint32_t b) {
  GuiInputEvent e{kind, a, b};
  GuiPushInputEvent(&e);
}
inline void Key(uint32_t scan, uint32_t modifiers = 0) {
  Push(1, 0x4000 | modifiers | scan, 0);
  Push(1, 0x8000 | modifiers | scan, 0);
}
inline void Mouse(uint32_t action, int32_t x, int32_t y) { Push(2, action, (uint32_t(x) << 16) | uint32_t(y)); }
inline void Click(int32_t x, int32_t y) {
  Mouse(9, x, y);
  Mouse(1, x, y);
  Mouse(2, x, y);
}

class GuiEnvironment {
 public:
  static void Start() {
    if (!Root().empty()) return;
    Old() = std::filesystem::current_path();
    Root() = testsupport::UniqueTempDir("gui");
    datakit::GuiDataMount(Root());
    std::string error;
    if (!datakit::GuiDisplayOpen(&error)) ADD_FAILURE() << error;
    GuiInit();
  }
  // The installation goes when the program ends.
  static std::filesystem::path& Root() {
    static struct Folder {
      std::filesystem::path path;
      ~Folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
      }
    } root;
    return root.path;
  }
  static std::filesystem::path& Old() {
    static std::filesystem::path old;
    return old;
  }
};

class GuiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { GuiEnvironment::Start(); }
  void SetUp() override {
    Log().clear();
    GuiFlushInputEvents();
    ASSERT_EQ(GuiOpenSession(Recorder, 0), 1);
    root = GuiGetRootWindow();
    ASSERT_NE(root, nullptr);
    GuiRunFrame();
    Log().clear();
  }
  void TearDown() override {
    GuiModalPassHook = nullptr;
    GuiMillisecondClock = nullptr;
    GuiCloseSession();
  }
  GuiWindow* Make(GuiWindow* parent, GuiRect r, int32_t id, uint32_t style = 0, GuiHandler handler = Recorder) {
    return GuiCreateWindow(parent, &r, handler, id, style, nullptr, 1);
  }
  // Writes a bitmap with cells into DATA and registers it.
  void AddBitmap(const std::string& name, const datakit::Bmp24& picture, const std::vector<datakit::NamedCell>& cells) {
    auto data = GuiEnvironment::Root() / "DATA";
    std::vector<uint8_t> bmp = datakit::EncodeBmp24(picture);
    datakit::WriteFile(data / name, bmp.data(), bmp.size());
    ResMountPattern(("DATA\\" + name).c_str());
    if (!cells.empty()) {
      std::string base = name.substr(0, name.find_last_of('.'));
      std::vector<uint8_t> rgn = datakit::EncodeRegionFile(cells);
      datakit::WriteFile(data / (base + ".RGN"), rgn.data(), rgn.size());
      ResMountPattern(("DATA\\" + base + ".RGN").c_str());
    }
  }
  GuiWindow* root = nullptr;
};

}  // namespace guitest
