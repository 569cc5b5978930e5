// Data kit: the graphics back-ends' test scene.
#include "datakit/lib/scene.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "datakit/lib/textures.h"
#include "gx/d3d/d3d.h"
#include "gx/glide/glide.h"
#include "gx/gxtex.h"
#include "app/app.h"
#include "app/res.h"
#include "gx/modereq.h"
#include "platform/ddraw.h"
#include "platform/window.h"

namespace datakit {

namespace {

// The graphics context gets zero-filled blocks, and Free returns them to the same C heap.
void* Allocate(size_t bytes) { return std::calloc(1, bytes); }
void Free(void* block) { std::free(block); }
void FreeFile(void* buffer) { std::free(buffer); }
void Spare() {}

std::set<std::string>& Hidden() {
  static std::set<std::string> hidden;
  return hidden;
}

// The file reader given to the context. The size is set to 0 first, so every failing return leaves
// it at 0. A null name is looked up as the empty name, which no file has, since each key ends in
// ".bmp". The caller owns the returned copy and gives it back through FreeFile, so the shared map
// is never handed out for writing.
void* ReadFile(size_t* bytes, const char* name) {
  *bytes = 0;
  if (Hidden().count(name ? name : "")) return nullptr;
  const auto& files = SceneFiles();
  auto it = files.find(name ? name : "");
  if (it == files.end()) return nullptr;
  // The extra byte keeps the request above zero, so null can only mean that memory ran out. It is
  // neither set nor counted in the reported size.
  void* data = std::malloc(it->second.size() + 1);
  if (!data) return nullptr;
  std::memcpy(data, it->second.data(), it->second.size());
  *bytes = it->second.size();
  return data;
}

// The counterpart of ReadFile for contexts opened with `fromResources`. Its blocks must go back
// through FreeResource, as they are released with PoolFree and not with free.
void* ReadResource(size_t* bytes, const char* name) {
  uint32_t size = 0;
  void* data = ResLoadFile(name, &size, nullptr, 0);
  *bytes = data ? size : 0;
  return data;
}
void FreeResource(void* data) {
  if (data) PoolFree(data);
}

// Headless: the display-mode request is served at once, as the window thread would.
int ServeModeRequest(GXModeRequest* request) {
  // The call finishes on this thread before it returns, so the result can be read from the request
  // straight away.
  GXWindowThreadModeRequest(request);
  return request->result;
}

// The three starts share one signature so that they fit one table; only this one passes `option`
// on.
int StartD3D(GXC* c, int width, int height, int depth, int option) { return GXInitD3D(c, width, height, depth, option); }
int StartGlide(GXC* c, int width, int height, int depth, int) { return GXInitGlide(c, width, height, depth); }
int StartGL(GXC* c, int width, int height, int depth, int) { return GXInitGL(c, width, height, depth); }

// The OpenGL back-end draws into a window: an offscreen one, which serves the display-mode
// request on this thread, as the main window does on the window thread. It stays for the run
// and every OpenGL scene reuses it: closing the last OpenGL window would unload the system's
// OpenGL driver, which leaves what it allocated for itself behind as leaks.
WindowHandle SceneWindow = nullptr;

// The message carries a pointer to the request in lParam, and the answer is left in that request,
// so the return value is 0 either way. A null pointer is ignored.
LResult SceneWindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  if (message == GX_MESSAGE_MODE_REQUEST) {
    if (lParam) GXWindowThreadModeRequest(reinterpret_cast<GXModeRequest*>(lParam));
    return 0;
  }
  return WindowDefaultProc(window, message, wParam, lParam);
}

// Only forgets the window as the main window; the window itself stays open for the next scene. The
// comparison leaves a main window set by someone else alone, so the call is harmless after the
// other back-ends.
void CloseSceneWindow() {
  if (SceneWindow && MainWindow == SceneWindow) MainWindow = nullptr;
}

// A cube of side 2 around the origin: 24 vertices with face normals and texture corners.
struct Cube {
  GXVertex v[24];
  uint16_t idx[36];
  Cube() {
    static const float n[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    // Each face has its own four vertices, because a shared corner could not hold three normals.
    // Face 2, with normal (-1, 0, 0), gets ax = (0, 0, 1) and ay = (0, 1, 0), so its corner (1,
    // -1) lands at (-1, -1, 1). Opposite faces use the same axes and so wind in opposite senses
    // seen from outside: culling by winding would drop three of the six.
    for (int f = 0; f < 6; ++f) {
      float nx = n[f][0], ny = n[f][1], nz = n[f][2];
      // Two axes across the face.
      float ax[3] = {std::fabs(ny) > 0 ? 1.0f : (nz != 0 ? 1.0f : 0.0f), 0, std::fabs(nx) > 0 ? 1.0f : 0.0f};
      float ay[3] = {0, std::fabs(ny) > 0 ? 0.0f : 1.0f, std::fabs(ny) > 0 ? 1.0f : 0.0f};
      static const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (int k = 0; k < 4; ++k) {
        GXVertex& q = v[f * 4 + k];
        q.x = nx + ax[0] * corner[k][0] + ay[0] * corner[k][1];
        q.y = ny + ax[1] * corner[k][0] + ay[1] * corner[k][1];
        q.z = nz + ax[2] * corner[k][0] + ay[2] * corner[k][1];
        q.w = 1;
        q.nx = nx; q.ny = ny; q.nz = nz; q.nw = 0;
        q.u = corner[k][0] > 0 ? 1.0f : 0.0f;
        q.v = corner[k][1] > 0 ? 1.0f : 0.0f;
      }
      // Two triangles share the diagonal from corner 0 to corner 2. Face 2 starts at vertex 8 and
      // writes 8, 9, 10, 8, 10, 11 to idx[12] to idx[17].
      uint16_t b = uint16_t(f * 4);
      const uint16_t tri[6] = {b, uint16_t(b + 1), uint16_t(b + 2), b, uint16_t(b + 2), uint16_t(b + 3)};
      std::memcpy(&idx[f * 6], tri, sizeof tri);
    }
  }
};

// A flat square of side 2 in the x-z plane, facing up, its texture repeated `repeat` times.
struct Ground {
  GXVertex v[4];
  uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  explicit Ground(float repeat) {
    static const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int k = 0; k < 4; ++k) {
      GXVertex& q = v[k];
      q.x = corner[k][0]; q.y = 0; q.z = corner[k][1]; q.w = 1;
      q.nx = 0; q.ny = 1; q.nz = 0; q.nw = 0;
      // Maps -1..1 to 0..repeat: with 24, the coordinates run from 0 to 24 across the square.
      q.u = (corner[k][0] + 1) * 0.5f * repeat;
      q.v = (corner[k][1] + 1) * 0.5f * repeat;
    }
  }
};

}  // namespace

const std::map<std::string, std::vector<uint8_t>>& SceneFiles() {
  // Built once, on the first call, and constant afterwards; hiding a file leaves this map as it
  // is.
  static const std::map<std::string, std::vector<uint8_t>> files = [] {
    std::map<std::string, std::vector<uint8_t>> f;
    for (const FontSpec& s : FontSpecs())
      f[std::string(s.name) + ".bmp"] = EncodeBmp8(MakeFontSheet(256, s.scale, s.scale == 1 ? 256 : 128));
    f["tex1.bmp"] = EncodeBmp8(MakeTestTexture());
    f["tex1a.bmp"] = EncodeBmp8(MakeTestTextureAlpha());
    f["scenegrid.bmp"] = EncodeBmp8(MakeTexture(64, true, 0x0030A040, 0x00607030));
    f["scenebox.bmp"] = EncodeBmp8(MakeTexture(32, false, 0x00C08040, 0x00F0E0C0));
    Bmp8 glass = MakeTexture(32, false, 0x0080C0FF, 0x00FFFFFF);
    f["sceneglass.bmp"] = EncodeBmp8(glass);
    f["sceneglassa.bmp"] = EncodeBmp8(MakeAlphaMap(glass, [](const Bmp8&, int x, int y) -> uint8_t {
      // A checkerboard of 4-pixel cells with alpha 96 or 192: (0, 0) gives 96, (4, 0) gives 192
      // and (4, 4) gives 96 again.
      return uint8_t(96 + ((x / 4 + y / 4) % 2) * 96);
    }));
    return f;
  }();
  return files;
}

// Works by exact file name, extension included, and acts on later ReadFile calls only. Contexts
// that read from resources do not consult it.
void HideSceneFile(const std::string& name, bool hidden) {
  if (hidden) Hidden().insert(name);
  else Hidden().erase(name);
}

bool PrepareHeadlessDisplay(int api, int width, int height, std::string* error) {
  if (api < 0 || api > 2) {
    if (error) *error = "unknown back-end " + std::to_string(api);
    return false;
  }
  // The table is indexed by `api`. These hooks are global and stay set after
  // ReleaseHeadlessDisplay, which only lets go of the main window.
  GXBackendStarts[0] = StartD3D;
  GXBackendStarts[1] = StartGlide;  // the emulated board, on its default configuration
  GXBackendStarts[2] = StartGL;
  GXGlideModeRequest = ServeModeRequest;
  GXModeRequestDX = ServeModeRequest;
  GXReadFBDelayMs = 0;
  if (api == 2) {
    // Runs only until a window exists. A failed registration skips the creation, and the test
    // below reports either failure.
    if (!SceneWindow && WindowRegisterClass("KQ7SceneWindow", SceneWindowProc))
      SceneWindow = WindowCreate("KQ7SceneWindow", "scene", 0, 0, width, height, kWindowPopup);
    if (!SceneWindow) {
      if (error) *error = "no window for the OpenGL back-end";
      return false;
    }
    MainWindow = SceneWindow;
  }
  return true;
}

void ReleaseHeadlessDisplay() { CloseSceneWindow(); }

void UseDisplayWithMode(int width, int height) {
  // Starts from the default script on each call, so a mode added for an earlier size is not
  // carried over.
  dd::DisplayScript script = dd::DisplayDefaultScript();
  bool listed = false;
  // Only a 16-bit mode counts as listed, because OpenSceneContext asks for depth 16; the same size
  // at another depth still gets an entry added.
  for (const dd::DisplayMode& m : script.drivers[0].modes)
    listed |= int(m.width) == width && int(m.height) == height && m.bitCount == 16;
  if (!listed) script.drivers[0].modes.push_back({uint32_t(width), uint32_t(height), 16});
  dd::DisplaySetScript(script);
}

bool OpenSceneContext(GXC* c, int api, int width, int height, uint32_t deviceFlags, std::string* error,
                      bool fromResources) {
  if (!PrepareHeadlessDisplay(api, width, height, error)) return false;
  void* (*read)(size_t*, const char*) = ReadFile;
  void (*freeFile)(void*) = FreeFile;
  // Reader and release function are switched together, since each release function fits only its
  // own reader's blocks.
  if (fromResources) read = ReadResource, freeFile = FreeResource;
  if (!GXCreateContext(c, Allocate, Free, read, freeFile, Spare, api == 2 ? SceneWindow : nullptr, api,
                       deviceFlags, width, height, 16, 0)) {
    if (error) *error = "the graphics context could not be opened at " + std::to_string(width) + "x" +
                        std::to_string(height);
    // Undoes the main window setting made by PrepareHeadlessDisplay, so a failed open needs no
    // close from the caller.
    CloseSceneWindow();
    return false;
  }
  return true;
}

void CloseSceneContext(GXC* c) {
  // The context goes first, while the main window is still set.
  GXDestroyContext(c);
  CloseSceneWindow();
}

int DrawScene(int frame) {
  // A context must be current: the pointer is used unchecked.
  GXC& c = *GXCurrentContext;
  int w = c.displayWidth, h = c.displayHeight;
  int triangles = 0;
  // The only input that varies between frames, in radians: frame 0 gives 0 and frame 20 gives 1.
  // It turns the boxes and lifts the red sphere.
  float t = float(frame) * 0.05f;

  GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);
  GXBeginFrame(0, 0, w, h);
  GXPerspective(float(M_PI / 3.0), float(w) / float(h), 1.0f, 400.0f);
  GXClear(0xFF5078A0, 3);
  GXMatrixMode(1);
  GXResetMatrixStack();
  GXSetCamera(0, 6, -14, 0, -0.3f, 0);
  // The camera was set in mode 1. Mode 0 stays selected from here on, so the push, translate,
  // rotate and scale calls below work on its stack.
  GXMatrixMode(0);
  GXResetMatrixStack();

  // Sun from above and behind the camera, a little ambient light.
  GXLight ambient = GXDefaultLight;
  ambient.ambient[0] = ambient.ambient[1] = ambient.ambient[2] = 0.3f;
  GXSetLight(0, &ambient);
  GXLight sun = GXOffLight;
  sun.kind = 1;
  sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 0.9f;
  sun.specular[0] = sun.specular[1] = sun.specular[2] = 0.5f;
  sun.direction[0] = 0.3f; sun.direction[1] = -0.8f; sun.direction[2] = 0.5f;
  sun.intensity = 1.0f;
  GXSetLight(1, &sun);
  c.SetFog(2, 0.55f, 0.6f, 0.7f, 0, 0, 0.012f);

  GXSetState(GX_RS_ADDRESS_U, 1);
  GXSetState(GX_RS_ADDRESS_V, 1);
  GXSetState(GX_RS_TWO_SIDED, 1);

  // Textured ground stretching into the fog.
  static const Ground ground(24.0f);
  GXPushTextureByName("scenegrid", 6, 0x203);
  GXPushMatrix();
  // The square of side 2 becomes 300 units wide, so each of its 24 texture repeats covers 12.5
  // units.
  GXScale(150, 1, 150);
  GXSetState(GX_RS_BLEND, 0);
  GXTLR_TriList(ground.v, 4, ground.idx, 6, nullptr, 1);
  triangles += 2;
  GXPopMatrix();
  GXPopTexture();

  // Two lit, textured boxes.
  static const Cube cube;
  GXPushTextureByName("scenebox", 6, 3);
  for (int i = 0; i < 2; ++i) {
    GXPushMatrix();
    GXTranslate(i == 0 ? -3.5f : 3.0f, 1.5f, i == 0 ? 2.0f : 8.0f);
    // At frame 0 the first box is turned by 0.6 without tilt, the second by 1.6 with a tilt of
    // 0.3.
    GXRotateY(0.6f + t + float(i));
    GXRotateX(0.3f * float(i));
    GXScale(1.5f, 1.5f, 1.5f);
    GXTLR_TriList(cube.v, 24, cube.idx, 36, nullptr, 1);
    triangles += 12;
    GXPopMatrix();
  }
  GXPopTexture();

  // A lit sphere, and a translucent one in front of a box.
  GXDrawColouredSphere(0xFFE04040, 0.0f, 2.0f + 0.3f * std::sin(t), 14.0f, 2.0f);
  // Drawn after the opaque objects, as blending needs them already in the picture. Seen from the
  // camera at z -14, this sphere at 3.5 lies behind the pane at 0.5, so the two go back to front.
  GXDrawColouredSphere(0x8040C0FF, 1.0f, 1.5f, 3.5f, 1.2f);
  // Two spheres, three indices to a triangle.
  triangles += 2 * GXSphereIndexCount(2) / 3;

  // A translucent, alpha-mapped pane.
  GXPushTextureByName("sceneglass", 37, 3);
  GXPushMatrix();
  GXTranslate(-1.0f, 2.5f, 0.5f);
  // A quarter turn stands the flat ground square upright, so it serves as the pane too.
  GXRotateX(float(-M_PI / 2.0));
  GXScale(1.5f, 1.0f, 1.0f);
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXTLR_TriList(ground.v, 4, ground.idx, 6, nullptr, 1);
  triangles += 2;
  // States outlast the object they were set for, so both are put back before the text.
  GXSetState(GX_RS_DEPTH_WRITE, 1);
  GXSetState(GX_RS_BLEND, 0);
  GXPopMatrix();
  GXPopTexture();

  // A line of text.
  c.SetFog(0, 0, 0, 0, 0, 0, 0);
  GXSelectFont(&c.defaultFont);
  GXPrint(0xFFFFFFFF, "Test scene 1998", 12.0f, 24.0f);
  GXPrint(0xFFFFFF00, "Textured, lit, fogged, translucent", 12.0f, float(h) - 12.0f);
  GXEndText();
  // Two triangles for each character, spaces included: 15 in the first line and 34 in the second.
  // Changing either text means changing the 49.
  triangles += 2 * 49;

  GXEndFrame();
  return triangles;
}

bool RenderSceneBmp(int api, int width, int height, const fs::path& out, std::string* error) {
  if (width < 64 || height < 48 || width > 2048 || height > 2048) {
    if (error) *error = "size out of range (64x48 to 2048x2048)";
    return false;
  }
  UseDisplayWithMode(width, height);
  // One context serves every call, so calls must not overlap.
  static GXC context;
  if (!OpenSceneContext(&context, api, width, height, 10, error)) return false;
  DrawScene(0);
  std::string name = out.string();
  // The capture adds ".bmp" itself: "a.bmp" is passed as "a" and written as "a.bmp".
  if (out.extension() == ".bmp" || out.extension() == ".BMP") name.resize(name.size() - 4);
  int ok = GXSaveScreenBMP(name.c_str(), 0, 0, width, height, 0);
  // Closed before the result is looked at, so a failed capture releases the context as well.
  CloseSceneContext(&context);
  if (!ok && error) *error = "the screen capture could not write " + name + ".bmp";
  return ok != 0;
}

}  // namespace datakit
