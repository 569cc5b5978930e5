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
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/mem.h"
#include "app/res.h"
#include "datakit/lib/datakit.h"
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
#include "world/session.h"
#include "world/types.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 640, kHeight = 480, kEntities = 200;
const float kEye[3] = {(datakit::kSampleTileX0 + 1.5f) * 4004.0f, 300, (datakit::kSampleTileZ0 + 1.5f) * 4004.0f};

// The sample installation in a folder of this process, mounted, with a live session.
struct World {
  fs::path dir, saved;
  void Open() {
    saved = fs::current_path();
    dir = fs::temp_directory_path() / ("kq7-bench-scene-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    datakit::WriteWorld(dir);
    fs::current_path(dir);
    MemInit();
    ResMount("DATA\\*.*");
    ConfigSetDefaults();
    ConfigValues.culturalDetail = 1;
    ConfigValues.numDeer = 0;
    SessionReset();
  }
  void RemoveFolder() {
    fs::current_path(saved);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Close() {
    SessionTeardown();
    ResShutdown();
    MemShutdown();
    RemoveFolder();
  }
};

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
  ViewStates[0] = ViewRecord{0, 0, {kEye[0], kEye[1], kEye[2]}, {0, -0.1f, 0}, 60.0f, {0, 0, kWidth - 1, kHeight - 1}};
  ViewCurrentIndex = 0;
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

// The child: the world on OpenGL; answers "seconds" for each request "frames" on its standard
// input; "0" ends it.
int GlChild() {
  World world;
  world.Open();
  static GXC context;
  std::string error;
  if (OpenScene(&context, 2, &error) < 0) {
    std::printf("error %s\n", error.c_str());
    std::fflush(stdout);
    world.RemoveFolder();
    _exit(0);
  }
  TimeFrames(2, true);  // warm up: shaders, textures
  std::printf("ready\n");
  std::fflush(stdout);
  int frames;
  while (std::scanf("%d", &frames) == 1 && frames > 0) {
    std::printf("%.9f\n", TimeFrames(frames, true));
    std::fflush(stdout);
  }
  // Leaves without the exit handlers: the driver's own allocations are not this program's.
  world.RemoveFolder();
  std::fflush(stdout);
  _exit(0);
}

struct Child {
  pid_t pid = -1;
  FILE* to = nullptr;
  FILE* from = nullptr;
  bool ok = false;
};

Child StartChild(const char* self) {
  Child c;
  int down[2], up[2];
  if (pipe(down) != 0) return c;
  if (pipe(up) != 0) {
    close(down[0]);
    close(down[1]);
    return c;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, down[0], 0);
  posix_spawn_file_actions_adddup2(&actions, up[1], 1);
  posix_spawn_file_actions_addclose(&actions, down[1]);
  posix_spawn_file_actions_addclose(&actions, up[0]);
  char arg0[] = "bench_scene_world", arg1[] = "--gl-child";
  char* argv[] = {arg0, arg1, nullptr};
  int r = posix_spawn(&c.pid, self, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(down[0]);
  close(up[1]);
  if (r != 0) {
    close(down[1]);
    close(up[0]);
    c.pid = -1;
    return c;
  }
  c.to = fdopen(down[1], "w");
  c.from = fdopen(up[0], "r");
  char line[256] = "";
  c.ok = c.to && c.from && std::fgets(line, sizeof line, c.from) && std::strncmp(line, "ready", 5) == 0;
  if (!c.ok && line[0]) std::fprintf(stderr, "OpenGL child: %s", line);
  return c;
}

// Seconds the child took, or a negative value when it cannot draw.
double AskChild(Child& c, int frames) {
  if (!c.ok) return -1;
  std::fprintf(c.to, "%d\n", frames);
  std::fflush(c.to);
  char line[256] = "";
  if (!std::fgets(line, sizeof line, c.from)) {
    c.ok = false;
    return -1;
  }
  return std::atof(line);
}

void StopChild(Child& c) {
  if (c.to) {
    std::fprintf(c.to, "0\n");
    std::fclose(c.to);
  }
  if (c.from) std::fclose(c.from);
  if (c.pid > 0) waitpid(c.pid, nullptr, 0);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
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
  Child gl = StartChild("/proc/self/exe");
  World world;
  world.Open();
  static GXC context;
  std::string error;
  int inView = OpenScene(&context, 0, &error);
  if (inView < 0) {
    std::fprintf(stderr, "no software back-end: %s\n", error.c_str());
    StopChild(gl);
    world.Close();
    return 1;
  }
  TimeFrames(2, false);
  std::vector<double> fps[2];
  for (int r = 0; r < rounds; ++r) {
    for (int k = 0; k < 2; ++k) {
      int which = (k + r) % 2;
      double seconds = which == 0 ? TimeFrames(frames, false) : AskChild(gl, frames);
      if (seconds > 0) fps[which].push_back(frames / seconds);
    }
  }
  StopChild(gl);
  datakit::CloseSceneContext(&context);
  world.Close();
  double soft = Median(fps[0]), mesa = Median(fps[1]);
  std::printf("world pass, %dx%d, %d entities (%d in view), %d rounds of %d frames, interleaved; medians\n", kWidth,
              kHeight, kEntities, inView, rounds, frames);
  std::printf("%-22s %10.1f fps\n", "software back-end", soft);
  if (mesa > 0)
    std::printf("%-22s %10.1f fps   software/OpenGL %.2f\n", "OpenGL on Mesa", mesa, soft / mesa);
  else
    std::printf("%-22s %10s\n", "OpenGL on Mesa", "not available");
  return 0;
}
