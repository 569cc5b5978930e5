// The sample flight's real frame (`datakit fly`: the world, the sky, the cockpit, the text and
// the simulation that goes with them) at 800x600 on the software device back-end and the
// Glide-like board, both on one rasteriser thread, and on OpenGL through Mesa's llvmpipe with
// one thread (LP_NUM_THREADS=1): frames per second of each in the cockpit view and in the chase
// view, and the ratios.
//
// Each back-end and view flies in a process of its own (this program started again with
// --child=API:VIEW), each with its own copy of the sample world the data kit writes, so every
// one flies the very same frames. The children stay up and fly a batch of frames on request,
// so the rounds interleave: each round asks every child in turn, in a rotating order, and the
// figures are the medians over the rounds. Every OpenGL frame ends in glFinish. Frames are
// timed on the child's CPU clock (all its threads), which a loaded machine disturbs far less
// than the wall clock; --wall times them on the wall clock instead.
//
//   bench_flight_frame [--rounds=N] [--frames=N] [--wall]   (--benchmark_min_time=... runs a short pass)
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "datakit/lib/fly.h"
#include "platform/gl.h"
#include "platform/raster.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

// Seconds on the process's CPU clock, or on the wall clock.
double Now(bool wall) {
  timespec t{};
  clock_gettime(wall ? CLOCK_MONOTONIC : CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Side {
  const char* name;
  int api;
};
const Side kSides[] = {{"software device", 0}, {"board", 1}, {"OpenGL llvmpipe", 2}};
struct View {
  const char* name;
  int mode;  // as `datakit fly --view`: 0 the cockpit, 1 the chase view
};
const View kViews[] = {{"cockpit", 0}, {"chase", 1}};

// The child: flies the sample flight on one back-end and view; each request "frames" on its
// standard input flies that many frames and answers their seconds; "0" ends it. The flight's
// own printing goes to the null device, the answers to the standard output it was given.
int Child(const char* args) {
  int api = -1, view = -1, wall = 0;
  if (std::sscanf(args, "%d:%d:%d", &api, &view, &wall) != 3) return 1;
  int answerFd = dup(1);
  int null = open("/dev/null", O_WRONLY);
  if (answerFd < 0 || null < 0) return 1;
  dup2(null, 1);
  FILE* answer = fdopen(answerFd, "w");
  raster::SetThreadCount(1);
  datakit::FlyOptions o;
  o.api = api;
  o.view = view;
  o.width = kWidth, o.height = kHeight;
  o.seconds = 3600;
  o.out = "/dev/null/never";  // the flight ends before its last frame is captured
  int left = 0;
  double start = 0;
  o.beforeFrame = [&](int) {
    if (left > 0) return true;
    int frames = 0;
    if (std::scanf("%d", &frames) != 1 || frames <= 0) return false;
    left = frames;
    start = Now(wall);
    return true;
  };
  o.afterFrame = [&](int) {
    if (api == 2) GL.Finish();
    if (--left == 0) {
      std::fprintf(answer, "%.9f\n", Now(wall) - start);
      std::fflush(answer);
    }
  };
  std::string error;
  datakit::FlyReport report;
  if (!datakit::RunFly(o, &report, &error) && report.frames == 0) {
    // Failed before its first frame: the request waiting is answered with the reason.
    int frames = 0;
    if (left == 0 && std::scanf("%d", &frames) == 1 && frames > 0) std::fprintf(answer, "error %s\n", error.c_str());
  }
  std::fflush(answer);
  // Leaves without the exit handlers: the OpenGL driver's own allocations are not this program's.
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strncmp(argv[1], "--child=", 8) == 0) return Child(argv[1] + 8);
  int rounds = 7, frames = 30, warm = 30, views = 2;
  bool wall = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) rounds = 1, frames = 2, warm = 1, views = 1;
    else if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strcmp(argv[i], "--wall") == 0) wall = true;
  }
  constexpr int kSideCount = 3, kViewCount = 2, kChildren = kSideCount * kViewCount;
  const int childCount = views * kSideCount;  // the short pass flies the cockpit view alone
  benchchild::Child children[kChildren];
  for (int v = 0; v < views; ++v)
    for (int s = 0; s < kSideCount; ++s) {
      std::string childArgs = "--child=" + std::to_string(kSides[s].api) + ":" + std::to_string(kViews[v].mode) + ":" + (wall ? "1" : "0");
      children[v * kSideCount + s] = benchchild::Start("/proc/self/exe", "bench_flight_frame", childArgs.c_str(), "LP_NUM_THREADS", "1");
    }
  // The first second of the flight in every child (textures made, caches filled), then the rounds.
  for (int k = 0; k < childCount; ++k) benchchild::Ask(children[k], std::to_string(warm));
  std::vector<double> fps[kChildren];
  for (int r = 0; r < rounds; ++r)
    for (int k = 0; k < childCount; ++k) {
      int which = (k + r) % childCount;
      double seconds = benchchild::Ask(children[which], std::to_string(frames));
      if (seconds > 0) fps[which].push_back(frames / seconds);
    }
  for (int k = 0; k < childCount; ++k) benchchild::Stop(children[k], "0");
  std::printf("sample flight frame, %dx%d, %d rounds of %d frames after %d, interleaved; medians of frames per %s "
              "second. Rasteriser: 1 thread; llvmpipe: LP_NUM_THREADS=1\n",
              kWidth, kHeight, rounds, frames, warm, wall ? "wall-clock" : "CPU");
  std::printf("%-8s %16s %16s %16s %14s %14s\n", "view", "device fps", "board fps", "llvmpipe fps", "device/gl",
              "board/device");
  for (int v = 0; v < views; ++v) {
    double f[kSideCount];
    for (int s = 0; s < kSideCount; ++s) f[s] = benchchild::Median(fps[v * kSideCount + s]);
    auto ratio = [](double a, double b) { return b > 0 && a > 0 ? a / b : 0.0; };
    std::printf("%-8s %16.1f %16.1f %16.1f %14.2f %14.2f\n", kViews[v].name, f[0], f[1], f[2], ratio(f[0], f[2]),
                ratio(f[1], f[0]));
  }
  return 0;
}
