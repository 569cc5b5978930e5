// Data kit: the terrain picture.
#include "datakit/lib/terrain_scene.h"

#include <unistd.h>

#include <cmath>
#include <cstring>

#include "app/config.h"
#include "app/mem.h"
#include "app/res.h"
#include "datakit/lib/scene.h"
#include "datakit/lib/terrain.h"
#include "gx/d3d/d3d.h"
#include "gx/gxtex.h"
#include "gx/modereq.h"
#include "platform/ddraw.h"
#include "render/model.h"
#include "render/scenebounds.h"
#include "world/classes.h"
#include "world/registry.h"
#include "game/session.h"
#include "world/terrain.h"
#include "render/terrain_draw.h"
#include "world/types.h"
#include "views/viewstate.h"

namespace datakit {

namespace {

// Draws every mesh group of a model at a place, its nodes at their offsets from the root.
void DrawModel(Model* m, const float position[3], float heading, float scale) {
  if (!m || !m->nodes) return;
  GXPushMatrix();
  GXTranslate(position[0], position[1], position[2]);
  GXRotateY(heading);
  GXScale(scale, scale, scale);
  for (int n = 0; n < m->nodeCount; n++) {
    ModelNode& node = m->nodes[n];
    if (n > 0 && node.parent != m->nodes) continue;  // frames and deeper parts are left out
    GXPushMatrix();
    if (n > 0) GXTranslate(node.offset[0], node.offset[1], node.offset[2]);
    for (MeshGroup* g = node.groups; g; g = g->next) {
      if (!g->texture && g->textureIndex >= 0 && g->textureIndex < m->textureCount)
        g->texture = GXLoadTexture(m->textureNames[g->textureIndex], 6, 3);
      GXPushTexture(g->texture);
      GXTLR_TriList(g->vertices, g->vertexCount, g->indices, g->faceCount * 3, g->planes, 1);
      GXPopTexture();
    }
    GXPopMatrix();
  }
  GXPopMatrix();
}

const char* ModelFor(const Entity* e) {
  uint32_t sub = e->type ? e->type->subtype : 0;
  if (sub == 0x6003) return "airbase.q5d";
  if (sub == 0x2000) return "stonebridge.q5d";
  if (sub == 0x2002) return "combobridge.q5d";
  if (sub == 0x2004) return "woodbridge.q5d";
  if (e->ClassWord() == kClassStructure) return std::strstr(e->type->name, "CH") ? "church.q5d" : "house.q5d";
  return nullptr;
}

}  // namespace

void DrawTerrainFrame(int width, int height, const float eye[3], float pitch, float heading) {
  GXC& c = *GXCurrentContext;
  GXSetGamma(1.0f, 1.0f, 1.0f, 1.0f);
  GXBeginFrame(0, 0, width, height);
  GXPerspective(static_cast<float>(M_PI / 3.0), static_cast<float>(width) / static_cast<float>(height), 10.0f, 30000.0f);
  GXClear(0xFF8CA8C8, 3);
  GXMatrixMode(1);
  GXResetMatrixStack();
  GXSetCamera(eye[0], eye[1], eye[2], 0, pitch, heading);
  GXMatrixMode(0);
  GXResetMatrixStack();
  GXLight ambient = GXDefaultLight;
  ambient.ambient[0] = ambient.ambient[1] = ambient.ambient[2] = 0.45f;
  GXSetLight(0, &ambient);
  GXLight sun = GXOffLight;
  sun.kind = 1;
  sun.diffuse[0] = sun.diffuse[1] = sun.diffuse[2] = 0.85f;
  sun.direction[0] = 0.4f, sun.direction[1] = -0.8f, sun.direction[2] = 0.3f;
  sun.intensity = 1.0f;
  GXSetLight(1, &sun);
  c.SetFog(2, 0.55f, 0.66f, 0.78f, 0, 0, 0.00006f);
  SceneFrustumBounds();
  // The terrain pages and picks its detail around the view's eye.
  for (int i = 0; i < 3; i++) ViewMain.eye[i] = eye[i];
  ViewCurrent = 0;
  TerrainUpdateAroundViewer();
  // The fixtures and the forests, with the sample's simple models.
  for (Entity* e = EntityFirst(); e; e = EntityNext()) {
    if (e->ClassWord() == kClassScenery) {
      int n = 0;
      float* trees = ForestTrees(static_cast<BehaviourObject*>(e), &n);
      for (int i = 0; i < n; i++) DrawModel(ModelLoad("pine.q5d", 3.0f), trees + i * 3, 0, 1);
      continue;
    }
    const char* name = ModelFor(e);
    if (!name) continue;
    float scale = e->ClassWord() == kClassStructure ? std::max(static_cast<Structure*>(e)->scale, 0.5f) * 3 : 1;
    DrawModel(ModelLoad(name, 1.0f), e->position, e->attitude[0], scale);
  }
  GXEndFrame();
}

bool OpenTerrainContext(GXC* context, int api, int width, int height, std::string* error) {
  UseDisplayWithMode(width, height);
  if (!OpenSceneContext(context, api, width, height, 10, error, true)) return false;
  return true;
}

void SampleWorldSession::Open(const std::string& tag, int terrainDetail, const fs::path& world) {
  saved = fs::current_path();
  temporary = world.empty();
  // Absolute: the session works from inside the folder, and later paths are made from it.
  dir = temporary ? fs::temp_directory_path() / ("kq7-" + tag + "-" + std::to_string(::getpid())) : fs::absolute(world);
  if (temporary) {
    fs::remove_all(dir);
    WriteWorld(dir);
  }
  fs::current_path(dir);
  MemInit();
  ResMount("DATA\\*.*");
  ConfigSetDefaults();
  ConfigValues.culturalDetail = 1;
  ConfigValues.numDeer = 0;
  if (terrainDetail >= 0) ConfigValues.terrainDetail = terrainDetail;
  if (beforeReset) beforeReset();
  SessionReset();
}

void SampleWorldSession::RemoveFolder() {
  fs::current_path(saved);
  if (!temporary) return;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

void SampleWorldSession::Close() {
  if (SessionIsLive()) SessionTeardown();  // a flight's end may have torn it down already
  ResShutdown();
  MemShutdown();
  RemoveFolder();
}

bool RenderTerrainBmp(int api, int width, int height, const fs::path& out, std::string* error) {
  if (width < 64 || height < 48 || width > 2048 || height > 2048) {
    if (error) *error = "size out of range (64x48 to 2048x2048)";
    return false;
  }
  fs::path target = fs::absolute(out);
  SampleWorldSession world;
  world.Open("terrain-scene", 4);

  static GXC context;
  bool ok = OpenTerrainContext(&context, api, width, height, error);
  if (ok) {
    // Above the south of the sample region, looking north over the town to the river.
    const float eye[3] = {77400, 900, 88300};
    DrawTerrainFrame(width, height, eye, -0.22f, -0.25f);
    std::string name = target.string();
    if (target.extension() == ".bmp" || target.extension() == ".BMP") name.resize(name.size() - 4);
    ok = GXSaveScreenBMP(name.c_str(), 0, 0, width, height, 0) != 0;
    if (!ok && error) *error = "the screen capture could not write " + name + ".bmp";
    CloseSceneContext(&context);
  }
  world.Close();
  return ok;
}

}  // namespace datakit
