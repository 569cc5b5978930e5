// The flight view's world pass over the sample terrain with 200 aircraft, vehicles and
// buildings in view at 640x480: the software back-end and OpenGL on Mesa side by side, frames
// per second of each and their ratio.
//
// Each back-end runs in a process of its own with its own copy of the sample world (models and
// terrain keep the textures of the context that first drew them): this program draws on the
// software back-end and starts itself with --gl-child for OpenGL; the child stays up and draws
// on request, so the rounds interleave. The figures are the medians over the rounds; every
// OpenGL frame ends in glFinish.
//
//   bench_scene_world [--rounds=N] [--frames=N]   (--benchmark_min_time=... runs a short pass)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "datakit/lib/scene.h"
#include "datakit/lib/terrain.h"
#include "datakit/lib/terrain_scene.h"
#include "platform/gl.h"
#include "render/sceneview.h"
#include "render/sceneworld.h"
#include "render/visual.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 640, kHeight = 480, kEntities = 200;
const float kEye[3] = {(datakit::kSampleTileX0 + 1.5f) * 4004.0f, 300, (datakit::kSampleTileZ0 + 1.5f) * 4004.0f};

template <class T>
void Place(const char* typeName, float x, float y, float z) {
  auto* e = EntityNew<T>();
  e->type = EntityTypeGet(typeName);
  if (!e->type) return;
  EntitySetupVisual(e, 0);
  e->position[0] = x, e->position[1] = y, e->position[2] = z;
  EntityAddWithNewId(e);
}

// Opens the context, places the camera and the 200 entities spread over the view ahead of the
// eye; answers how many of them are in view, or -1 with the reason.
int OpenScene(GXC* context, int api, std::string* error) {
  if (!datakit::OpenTerrainContext(context, api, kWidth, kHeight, error)) return -1;
  ViewMain = ViewState{};
  for (int i = 0; i < 3; ++i) ViewMain.eye[i] = kEye[i];
  ViewMain.angles[1] = -0.1f;
  ViewMain.fov = 60.0f;
  ViewMain.viewport[2] = kWidth - 1, ViewMain.viewport[3] = kHeight - 1;
  ViewCurrent = 0;
  SceneRenderView();
  float ahead[4] = {kEye[0], kEye[1], kEye[2] + 100, 1}, out[4];
  float forward = GXProjectWorldPoint(out, ahead) ? 1.0f : -1.0f;
  int inView = 0;
  for (int i = 0; i < kEntities; i++) {
    float across = static_cast<float>(i % 20 - 10) * 14.0f, distance = 150.0f + static_cast<float>(i / 20) * 60.0f;
    float x = kEye[0] + across * distance / 400.0f, z = kEye[2] + distance * forward;
    float y = kEye[1] - 20.0f - static_cast<float>(i / 20) * 6.0f;
    switch (i % 3) {
      case 0: Place<Aircraft>(i % 2 ? "P51" : "BF109", x, y, z); break;
      case 1: Place<GroundVehicle>(i % 2 ? "KINGTIGER" : "SHERMANM4", x, y, z); break;
      default: Place<Structure>("FARMHSE1", x, y, z); break;
    }
    const float p[3] = {x, y, z};
    inView += GXSphereInView(p, 5.0f) ? 1 : 0;
  }
  GXEndFrame();
  return inView;
}

double TimeFrames(int frames, bool finish) {
  auto start = Clock::now();
  for (int i = 0; i < frames; ++i) {
    SceneRenderView();
    SceneRenderWorld();
    GXEndFrame();
    GXPresent();
    if (finish) GL.Finish();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The child: the world on OpenGL; answers the seconds of each request "frames" on its standard
// input ("error ..." when it cannot draw); "0" ends it.
int GlChild() {
  datakit::SampleWorldSession world;
  world.Open("bench-scene");
  static GXC context;
  std::string error;
  bool open = OpenScene(&context, 2, &error) >= 0;
  if (open) TimeFrames(2, true);  // warm up: shaders, textures
  int frames;
  while (std::scanf("%d", &frames) == 1 && frames > 0) {
    if (!open) {
      std::printf("error %s\n", error.c_str());
    } else {
      std::printf("%.9f\n", TimeFrames(frames, true));
    }
    std::fflush(stdout);
  }
  // Leaves without the exit handlers: the driver's own allocations are not this program's.
  world.RemoveFolder();
  std::fflush(stdout);
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--gl-child") == 0) return GlChild();
  int rounds = 7, frames = 20;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_min_time", 20) == 0) rounds = 1, frames = 2;
    else if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    else if (std::strncmp(argv[i], "--frames=", 9) == 0) frames = std::max(1, std::atoi(argv[i] + 9));
  }
  benchchild::Child gl = benchchild::Start("/proc/self/exe", "bench_scene_world", "--gl-child");
  datakit::SampleWorldSession world;
  world.Open("bench-scene");
  static GXC context;
  std::string error;
  int inView = OpenScene(&context, 0, &error);
  if (inView < 0) {
    std::fprintf(stderr, "no software back-end: %s\n", error.c_str());
    benchchild::Stop(gl, "0");
    world.Close();
    return 1;
  }
  TimeFrames(2, false);
  std::vector<double> fps[2];
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 2; ++k) {
      int which = (k + r) % 2;
      double seconds = which == 0 ? TimeFrames(frames, false) : benchchild::Ask(gl, std::to_string(frames));
      if (seconds > 0) fps[which].push_back(frames / seconds);
    }
  }
  benchchild::Stop(gl, "0");
  datakit::CloseSceneContext(&context);
  world.Close();
  double soft = benchchild::Median(fps[0]), mesa = benchchild::Median(fps[1]);
  std::printf("world pass, %dx%d, %d entities (%d in view), %d rounds of %d frames, interleaved; medians\n", kWidth,
              kHeight, kEntities, inView, rounds, frames);
  std::printf("%-22s %10.1f fps\n", "software back-end", soft);
  if (mesa > 0)
    std::printf("%-22s %10.1f fps   software/OpenGL %.2f\n", "OpenGL on Mesa", mesa, soft / mesa);
  else
    std::printf("%-22s %10s\n", "OpenGL on Mesa", "not available");
  return 0;
}
