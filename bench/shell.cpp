// Shell frames on the 800x600 16-bit headless display: the war-room panel scrolling under the
// pointer at the right edge (the view cache moving and the newly shown columns fetched, the
// labels, corner buttons and cursor drawn, the flip), and a frame in which only the pointer moved
// over a fixed room.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/statestack.h"
#include "datakit/lib/guidata.h"
#include "datakit/lib/shellart.h"
#include "frontend/display.h"
#include "frontend/shell.h"
#include "gui/gui.h"
#include "platform/ddraw.h"
#include "views/input.h"

namespace {

void OpenShell() {
  static struct Folder {
    std::filesystem::path path;
    ~Folder() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  } folder;
  static bool open = false;
  if (open) return;
  folder.path = std::filesystem::temp_directory_path() / ("kq7-bench-shell-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder.path / "DATA");
  for (const datakit::ShellArtFile& f : datakit::ShellArt()) {
    std::vector<uint8_t> bytes = datakit::EncodeBmp24(f.picture);
    datakit::WriteFile(folder.path / "DATA" / f.name, bytes.data(), bytes.size());
  }
  datakit::GuiDataMount(folder.path);
  GuiInit();
  StateStackInit(&GameStates);
  ShellInitDisplay();
  Shell.introPending = 0;
  Shell.warPanelWidth = ShellLoadBitmap("warpan.bmp", &Shell.warPanel);
  ShellLoadBitmap("backdn.bmp", &Shell.backButton);
  ShellLoadBitmap("qwikup.bmp", &Shell.menuButton);
  ShellLoadCursor("arrow2.bmp");
  Shell.viewCache = ShellCreateSurface(800, 600, true);
  Shell.viewCacheAvailable = Shell.viewCache != nullptr;
  StateStackPush(&GameStates, kStateShell, ShellFrame, 0);
  open = true;
}

void Show(int screen) {
  Shell.requestedScreen = screen;
  MouseSetPosition(400, 300, 0);
  ShellFrame(kStateShell, 0);
}

void BM_ShellFrame(benchmark::State& state) {
  OpenShell();
  Show(3);
  Show(2);
  int x = 790;
  for (auto _ : state) {
    // At either end the pointer goes to the other edge: the panel scrolls every frame.
    if (Shell.scrollOffset >= 3200) x = 3;
    if (Shell.scrollOffset <= 4) x = 790;
    MouseSetPosition(x, 300 + (x & 7), 0);
    ShellFrame(kStateShell, 0);
  }
  state.SetLabel("war-room panel scrolling, cursor moving");
}
BENCHMARK(BM_ShellFrame)->Unit(benchmark::kMicrosecond);

void BM_ShellPointerFrame(benchmark::State& state) {
  OpenShell();
  Show(5);
  int x = 400;
  for (auto _ : state) {
    x = x == 400 ? 401 : 400;
    MouseSetPosition(x, 500, 0);
    ShellFrame(kStateShell, 0);
  }
  state.SetLabel("info room, pointer moving");
}
BENCHMARK(BM_ShellPointerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
