// GUI frames: a full repaint of a gallery page, and a frame in which only the pointer moved
// (the off-screen picture copied to the back buffer, the cursor drawn, the flip).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "datakit/lib/guidata.h"
#include "gui/gui.h"

namespace {

int32_t Root(GuiWindow* w, uint32_t m, GuiParam a, GuiParam b) { return GuiWindowProc(w, m, a, b); }

// One session on the headless display with a gallery page built (kept for the whole run).
void OpenPage(int page) {
  // The installation lives while the program runs and goes with it.
  static struct Folder {
    std::filesystem::path path;
    ~Folder() {
      std::error_code ec;
      if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
  } folder;
  static bool mounted = false;
  if (!mounted) {
    folder.path = std::filesystem::temp_directory_path() / ("kq7-bench-gui-" + std::to_string(::getpid()));
    datakit::GuiDataMount(folder.path);
    datakit::GuiDisplayOpen();
    GuiInit();
    mounted = true;
  }
  if (GuiSessionOpen) GuiCloseSession();
  GuiOpenSession(Root, 0);
  datakit::GuiGalleryBuild(page);
  for (int i = 0; i < 3; ++i) GuiRunFrame();
}

void BM_GuiFullRepaint(benchmark::State& state) {
  OpenPage(int(state.range(0)));
  for (auto _ : state) {
    GuiInvalidateScreenRect(GuiGetRootWindow(), nullptr);
    GuiRunFrame();
  }
  state.SetLabel(datakit::GuiGalleryPages()[size_t(state.range(0))]);
}
BENCHMARK(BM_GuiFullRepaint)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_GuiPointerFrame(benchmark::State& state) {
  OpenPage(2);
  uint32_t x = 600;
  for (auto _ : state) {
    x = x == 600 ? 601 : 600;
    GuiInputEvent move{2, 9, (x << 16) | 560};
    GuiPushInputEvent(&move);
    GuiRunFrame();
  }
}
BENCHMARK(BM_GuiPointerFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
