// GUI frames: a full repaint of a gallery page, and a frame in which only the pointer moved
// (the off-screen picture copied to the back buffer, the cursor drawn, the flip). The image
// view: a scroll step that moves the copy's pixels and redraws a strip, against a redraw of
// the whole scaled picture.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "datakit/lib/guidata.h"
#include "gui/gui.h"
#include "gui/guicontrols.h"
#include "gui/guimenus.h"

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

// A 400 x 300 view of the 1000 x 1000 picture at zoom 2 with a surface copy.
GuiImageView* ImageView() {
  OpenPage(0);
  GuiRect r{200, 150, 600, 450};
  GuiImageView* v = GuiCreateImageView(GuiGetRootWindow(), &r, 5, kGuiImageViewCopy | kGuiImageViewSurface,
                                       "bigpicture.bmp");
  GuiSetImageViewZoom(v, 2, 0);
  return v;
}

void BM_ImageViewScroll(benchmark::State& state) {
  GuiImageView* v = ImageView();
  int32_t step = 8;
  GuiImageViewStats = {};
  for (auto _ : state) {
    if (v->scroll.right + step > v->imageWidth || v->scroll.left + step < 0) step = -step;
    v->scroll.left += step;
    v->scroll.right += step;
    benchmark::DoNotOptimize(GuiImageViewUpdate(v));
  }
  state.counters["strips"] = benchmark::Counter(double(GuiImageViewStats.strips), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ImageViewScroll)->Unit(benchmark::kMicrosecond);

void BM_ImageViewFullRedraw(benchmark::State& state) {
  GuiImageView* v = ImageView();
  for (auto _ : state) {
    v->drawn = {};
    benchmark::DoNotOptimize(GuiImageViewUpdate(v));
  }
}
BENCHMARK(BM_ImageViewFullRedraw)->Unit(benchmark::kMicrosecond);

// 4096 random names added to a sorted list box (each add keeps the table sorted and lays the
// box out), then the box is destroyed with its items.
void BM_ListBoxSortedAdd4096(benchmark::State& state) {
  OpenPage(0);
  std::vector<GuiListItem> items(kGuiListMaxItems);
  uint32_t seed = 12345;
  for (GuiListItem& item : items) {
    int n = 4 + int(seed % 12);
    for (int i = 0; i < n; ++i) {
      seed = seed * 214013u + 2531011u;
      item.text[i] = char((seed >> 16) & 1 ? 'a' + (seed >> 17) % 26 : 'A' + (seed >> 17) % 26);
    }
    item.text[n] = 0;
  }
  for (auto _ : state) {
    GuiRect r{40, 60, 260, 300};
    GuiWindow* box = GuiCreateListBox(GuiGetRootWindow(), &r, 1, kGuiListSortNoCase);
    for (GuiListItem& item : items) GuiSendMessage(box, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
    benchmark::DoNotOptimize(GuiSendMessage(box, kGuiListCount, 0, 0));
    GuiDestroyWindow(box);
    GuiRunFrame();
  }
}
BENCHMARK(BM_ListBoxSortedAdd4096)->Unit(benchmark::kMillisecond);

// An open drop-down of 4096 items with the pointer moving between two of its rows: a frame
// repaints the two rows whose highlight changed.
void BM_DropDownPointerMove(benchmark::State& state) {
  OpenPage(0);
  GuiRect r{300, 80, 500, 104};
  GuiWindow* dd = GuiCreateDropDown(GuiGetRootWindow(), &r, 77, 0);
  for (int i = 0; i < kGuiListMaxItems; ++i) {
    GuiListItem item{};
    std::snprintf(item.text, sizeof item.text, "Squadron %04d", i);
    GuiSendMessage(dd, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
  }
  GuiListView* v = GuiListViewOf(dd);
  auto push = [](uint32_t action, int32_t x, int32_t y) {
    GuiInputEvent e{2, action, (uint32_t(x) << 16) | uint32_t(y)};
    GuiPushInputEvent(&e);
  };
  int32_t ax = dd->rect.left + v->arrowLeft + 4, ay = dd->rect.top + 10;
  push(9, ax, ay);
  push(1, ax, ay);
  GuiRunFrame();
  auto* m = reinterpret_cast<GuiDropListMetrics*>(v->popup->user[0]);
  int32_t x = v->popup->rect.left + m->leftMargin + 5, y = v->popup->rect.top + m->topMargin + 5 * m->rowHeight + 2;
  GuiRunFrame();
  bool down = false;
  for (auto _ : state) {
    down = !down;
    push(9, x, down ? y + m->rowHeight : y);
    GuiRunFrame();
  }
  state.counters["rows shown"] = double(m->rows);
  push(2, ax, ay);
  GuiRunFrame();
  GuiDestroyWindow(dd);
  GuiRunFrame();
}
BENCHMARK(BM_DropDownPointerMove)->Unit(benchmark::kMillisecond);

}  // namespace
