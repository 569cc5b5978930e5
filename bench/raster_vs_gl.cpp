// The software rasteriser side by side with the OpenGL back-end on Mesa's llvmpipe, on the
// graphics test scene at 640x480 and 1024x768: frames per second of each, and the ratios.
//
// llvmpipe reads its thread count (LP_NUM_THREADS) once, when the OpenGL screen is created,
// so each llvmpipe setting runs in a child process of this program (the same binary, started
// with --gl-child and the variable set: 1 thread, and unset for all threads). The children
// stay up for the whole run and draw on request, so the rounds interleave: each round times
// the rasteriser on one thread, on all threads, then each llvmpipe child, in a rotating
// order; the figures are the medians over the rounds. Every llvmpipe frame ends in glFinish.
//
//   bench_raster_vs_gl [--rounds=N] [--frames=N] [--raster-only]
//   (--benchmark_min_time=... runs a short pass; --raster-only leaves llvmpipe out, for profiling)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "datakit/lib/scene.h"
#include "platform/ddraw.h"
#include "platform/gl.h"
#include "platform/raster.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  int width, height;
};
const Size kSizes[] = {{640, 480}, {1024, 768}};

void ListMode(int width, int height) {
  dd::DisplayScript script = dd::DisplayDefaultScript();
  script.drivers[0].modes.push_back({uint32_t(width), uint32_t(height), 16});
  dd::DisplaySetScript(script);
}

// Seconds for `frames` frames of the open context; with `finish`, each ends in glFinish.
double TimeFrames(GXC* context, int frames, int* frame, bool finish) {
  auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    datakit::DrawScene((*frame)++);
    context->Flip();
    if (finish) GL.Finish();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The child: opens the OpenGL back-end at each size asked and answers "seconds" for each
// request "width height frames" on its standard input; "0 0 0" ends it.
int GlChild() {
  static GXC context;
  int open[2] = {0, 0}, frame = 0;
  int width, height, frames;
  while (std::scanf("%d %d %d", &width, &height, &frames) == 3 && frames > 0) {
    if (width != open[0] || height != open[1]) {
      if (open[0]) datakit::CloseSceneContext(&context);
      std::string error;
      ListMode(width, height);
      if (!datakit::OpenSceneContext(&context, 2, width, height, 10, &error)) {
        std::printf("error %s\n", error.c_str());
        std::fflush(stdout);
        _exit(0);
      }
      open[0] = width, open[1] = height;
      TimeFrames(&context, 2, &frame, true);  // warm up: shaders, textures
    }
    std::printf("%.9f\n", TimeFrames(&context, frames, &frame, true));
    std::fflush(stdout);
  }
  // Leaves without the exit handlers: the driver's own allocations are not this program's.
  std::fflush(stdout);
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--gl-child") == 0) return GlChild();
  int rounds = 9, frames = 30;
  bool rasterOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) rounds = 1, frames = 2;
    else if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strcmp(argv[i], "--raster-only") == 0) rasterOnly = true;
  }
  const int cores = int(std::max(1u, std::thread::hardware_concurrency()));
  benchchild::Child one, all;
  if (!rasterOnly) {
    one = benchchild::Start("/proc/self/exe", "bench_raster_vs_gl", "--gl-child", "LP_NUM_THREADS", "1");
    all = benchchild::Start("/proc/self/exe", "bench_raster_vs_gl", "--gl-child", "LP_NUM_THREADS");
  }
  std::printf("%d rounds of %d frames, interleaved; medians. Rasteriser threads: 1 and %d; llvmpipe: "
              "LP_NUM_THREADS=1 and unset (all cores)\n",
              rounds, frames, cores);
  std::printf("%-10s %12s %12s %12s %12s %10s %10s %10s\n", "size", "raster 1t", "raster all", "llvmpipe 1t",
              "llvmpipe all", "1t/1t", "all/1t", "all/all");
  for (const Size& size : kSizes) {
    ListMode(size.width, size.height);
    static GXC context;
    std::string error;
    if (!datakit::OpenSceneContext(&context, 0, size.width, size.height, 10, &error)) {
      std::fprintf(stderr, "no device back-end: %s\n", error.c_str());
      return 1;
    }
    int frame = 0;
    TimeFrames(&context, 2, &frame, false);
    std::vector<double> fps[4];
    for (int r = 0; r < rounds; ++r) {
      for (int k = 0; k < 4; ++k) {
        int which = (k + r) % 4;
        double seconds = -1;
        if (which == 0 || which == 1) {
          raster::SetThreadCount(which == 0 ? 1 : 0);
          seconds = TimeFrames(&context, frames, &frame, false);
        } else {
          seconds = benchchild::Ask(which == 2 ? one : all, std::to_string(size.width) + " " +
                                                                std::to_string(size.height) + " " + std::to_string(frames));
        }
        if (seconds > 0) fps[which].push_back(frames / seconds);
      }
    }
    raster::SetThreadCount(0);
    datakit::CloseSceneContext(&context);
    double m[4];
    for (int k = 0; k < 4; ++k) m[k] = benchchild::Median(fps[k]);
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    char name[32];
    std::snprintf(name, sizeof name, "%dx%d", size.width, size.height);
    std::printf("%-10s %8.1f fps %8.1f fps %8.1f fps %8.1f fps %10.2f %10.2f %10.2f\n", name, m[0], m[1], m[2], m[3],
                ratio(m[0], m[2]), ratio(m[1], m[2]), ratio(m[1], m[3]));
  }
  benchchild::Stop(one, "0 0 0");
  benchchild::Stop(all, "0 0 0");
  return 0;
}
