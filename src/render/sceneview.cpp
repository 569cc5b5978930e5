// The flight view's frame set-up, the level-of-detail choice, the flight-view keys and the
// display reset.
#include "render/sceneview.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "app/clock.h"
#include "app/config.h"
#include "app/maths.h"
#include "app/random.h"
#include "flight/aircraftvisual.h"
#include "gx/gxtex.h"
#include "missions/mission.h"
#include "render/drawtree.h"
#include "render/model.h"
#include "render/scenebounds.h"
#include "render/ticks.h"
#include "sky/cockpit.h"
#include "sky/hudtext.h"
#include "sky/sky.h"
#include "sky/vfx.h"
#include "views/view.h"
#include "views/vieweye.h"
#include "views/devtools/devtools.h"
#include "views/keys.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "render/terrain_draw.h"

// Prepares a frame up to the point where the world can be drawn. SceneRenderView opens the
// viewport, sets projection, clear colour and fog, places the camera and only then measures the
// view bounds, on which the terrain step depends. Fog and lights stay in globals that the world
// pass reads afterwards. ModelSelectLod walks an entity's linked models by their size on screen,
// unless the key handler has left a forced level in SceneViewState.
GXLight SceneAmbientLight = {0, {0.54f, 0.54f, 0.52f, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1},
                             {0, 0, 0, 0}, 0, 0, {1, 0, 0}, {0, 0}, 0.66f, 0};
GXLight SceneWorldLight = {1, {1, 1, 0.91f, 0}, {1, 1, 0.93f, 1}, {0.77f, 0.77f, 0.72f, 1}, {0, 0, 0, 1},
                           {0.44f, -1, 0, 0}, 0, 0, {1, 0, 0}, {0, 0}, 1.0f, 0};
GXLight SceneObjectLight2 = {1, {0, 0, 0, 0}, {0.32f, 0.32f, 0.5f, 1}, {0.15f, 0.15f, 0.25f, 1}, {0, 0, 0, 1},
                             {0, 1, 0, 0}, 0, 0, {1, 0, 0}, {0, 0}, 0.42f, 0};
float SceneCockpitLightDirections[7][3] = {{0.3f, -1, 0.5f},  {0.3f, -1, 0.5f}, {0.3f, -1, 0.5f}, {0.3f, -1, 0.5f},
                                           {0.3f, -1, 0.5f}, {0.3f, -1, 0.5f}, {0.3f, -1, 0.5f}};
SceneFogRecord SceneFog = {3, 0, 0, 0, 0};
SceneViewStateRecord SceneViewState = {1, 1, 0, 0, 0};

namespace {

constexpr float kFarFactor[5] = {0.66f, 0.71f, 0.76f, 0.82f, 0.87f};
constexpr float kFogFactor[5] = {0.000138f, 0.000131f, 0.000125f, 0.000117f, 0.000114f};
constexpr float kTwoPi = 6.2831853f;

// Settings outside their range are held to it: a configuration file may say anything.
int TerrainDetailIndex() {
  int d = ConfigValues.terrainDetail;
  return d < 0 ? 0 : (d > 4 ? 4 : d);
}

// Rounds and clamps, so the result fits one byte of a packed colour and can index a gamma table:
// 0.5 gives 128, 1.2 gives 255.
int Channel255(float c) {
  long v = std::lround(c * 255.0f);
  return static_cast<int>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

void BeginViewFrame() {
  const ViewState& v = ViewMain;
  if (!TriggerCinemaFlag) {
    GXBeginFrame(v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]);
    return;
  }
  // Blacks out the whole viewport in a frame of its own, since the cinema frame below covers only
  // 89 percent of the height. The count falls by one per call, and only while a cinema runs.
  if (SceneViewState.blackFrames > 0) {
    GXBeginFrame(v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]);
    GXPerspective(v.fov * 0.017453292f, 4.0f / 3.0f, 2.0f, 15500.0f);
    GXClear(0xFF000000u, 3);
    GXEndFrame();
    SceneViewState.blackFrames--;
  }
  GXBeginFrame(v.viewport[0], static_cast<int>(v.viewport[1] + 0.11f * v.viewport[3]), v.viewport[2],
               static_cast<int>(0.89f * v.viewport[3]));
}

float ShakeValue() {
  if (!PlayerAircraft) return 0;
  // Channel 1 is the one the views use.
  const CockpitShake* shake = PlayerAircraft->shake;
  if (!shake || !shake->active[1]) return 0;
  return shake->amplitude[1] * std::sin(shake->timeLeft[1] * shake->frequency[1] * kTwoPi);
}

// The eye offset and head turn of the main view's mode.
void EyeOffset(int mode, float s, float out[3]) {
  // Besides filling out, several modes turn the current matrix, so the view matrix must be
  // selected before the call. Modes not listed keep a zero offset.
  out[0] = out[1] = out[2] = 0;
  float heading = 0, pitch = 0, roll = 0;
  if (PlayerAircraft) heading = PlayerAircraft->attitude[0], pitch = PlayerAircraft->attitude[1], roll = PlayerAircraft->attitude[2];
  float y = 0, z = 0, ax = 0, az = 0;
  switch (mode) {
    case 2: y = 0.52f, z = -0.63f, ax = s - pitch, az = s - roll; break;
    case 3: GXRotateY(1.41f); y = 0.46f, z = -0.53f, ax = s - pitch, az = roll + s; break;
    case 4: GXRotateY(-1.41f); y = 0.56f, z = -0.63f, ax = s - pitch, az = roll + s; break;
    case 5:
      GXRotateY(s - 3.141f);
      GXRotateX(s);
      y = 0.56f, z = -0.65f, ax = -pitch, az = roll + s;
      break;
    case 6:
    case 11:
      GXRotateX(HeadPitch + s);
      GXRotateY(s - HeadYaw);
      CockpitEyePosition(out);
      return;
    case 12: ax = -pitch, az = -roll; break;
    default: return;
  }
  // The offset is given in the aircraft's axes; turning it by the attitude lets the caller add it
  // to the eye's world position.
  MatRotation m;
  MatIdentity(&m);
  MatRotateYXZ(&m, ax, az, heading);
  out[0] = 0, out[1] = y, out[2] = z;
  MatTransformPoint(out, &m);
}

}  // namespace

// Altitude adds reach only above 2600 and at most 8500, a cap met near 13500. At altitude 5000,
// detail 4 and a non-zero resolution the result is (1872 + 18100) x 0.87, about 17376.
float SceneFarPlane(float eyeAltitude, int terrainDetail, int resolution) {
  float a = eyeAltitude <= 2600.0f ? 0 : std::min((eyeAltitude - 2600.0f) * 0.78f, 8500.0f);
  int d = terrainDetail < 0 ? 0 : (terrainDetail > 4 ? 4 : terrainDetail);
  return (a + (resolution == 0 ? 16900.0f : 18100.0f)) * kFarFactor[d];
}

void SceneSetLightAhead(int index, const GXLight* light) {
  GXLight copy = *light;
  for (int i = 0; i < 3; i++) copy.ambient[i] += 0.66f * copy.diffuse[i];
  for (int i = 0; i < 4; i++) copy.diffuse[i] = copy.specular[i] = 0;
  GXSetLight(index, &copy);
}

void CockpitSetRenderStates() {
  GXSetState(GX_RS_DITHER, static_cast<uint32_t>(SceneViewState.dither));
  uint32_t filter = SceneViewState.filtering ? 2 : 1;
  GXSetState(GX_RS_MIN_FILTER, filter);
  GXSetState(GX_RS_MAG_FILTER, filter);
}

void SceneDisplayReset() {
  SceneViewState.dither = 1;
  SceneViewState.filtering = 1;
  GXVecNormalize(SceneWorldLight.direction);
  for (float* d : SceneCockpitLightDirections) GXVecNormalize(d);
  ModelCacheForget();
  SceneViewState.blackFrames = 3;
  CockpitLoad();
}

void SceneRenderView() {
  GXC* c = GXCurrentContext;
  TickTimersAdvance();
  ModelDrawTreeNewFrame();
  BeginViewFrame();
  const ViewState& v = ViewMain;
  float e = v.eye[1];
  int detail = TerrainDetailIndex();
  GXPerspective(v.fov * 0.017453292f, TriggerCinemaFlag ? 16.0f / 9.0f : 4.0f / 3.0f, 2.0f,
                SceneFarPlane(e, detail, ConfigValues.resolution));
  DevMenuSkyUpdate();
  const float* sky = SkyState.skyColour;
  GXClear(0xFF000000u | static_cast<uint32_t>(Channel255(sky[0])) << 16 | static_cast<uint32_t>(Channel255(sky[1])) << 8 |
              static_cast<uint32_t>(Channel255(sky[2])),
          3);
  CockpitSetRenderStates();
  if (DevMenuShown) DevMenuDraw(DevMenuItem, DevMenuSubItem);
  SceneFog.mode = 3;
  // Fog thins with height: at detail 4 the density is about 0.000123 at altitude 0 and 0.000112 at
  // 6000.
  SceneFog.density = (1.08f - e * 1.6666667e-05f) * kFogFactor[detail];
  SceneFog.red = c->gammaRed[Channel255(SkyState.fogColour[0])] / 255.0f;
  SceneFog.green = c->gammaGreen[Channel255(SkyState.fogColour[1])] / 255.0f;
  SceneFog.blue = c->gammaBlue[Channel255(SkyState.fogColour[2])] / 255.0f;
  c->SetFog(SceneFog.mode, SceneFog.red, SceneFog.green, SceneFog.blue, 0, 0, SceneFog.density);
  GXSetState(GX_RS_BLEND, 0);
  GXSetState(GX_RS_ADDRESS_V, 1);
  GXSetState(GX_RS_ADDRESS_U, 1);
  GXMatrixMode(1);
  float s = ShakeValue();
  float offset[3];
  EyeOffset(v.mode, s, offset);
  float eyeAltitude = std::max(e + offset[1], 2.0f);
  float r[3] = {0, 0, 0};
  // Each angle gets a random push of at most 0.01. SceneRenderWorld clears the flag, so the jolt
  // lasts only while something keeps raising it.
  if (VfxCameraJolt)
    for (float& x : r) x = static_cast<float>(RandomRuntime() % 8191) * 1.2208521e-06f;
  float ground[3] = {v.eye[0] + offset[0], eyeAltitude, v.eye[2] + offset[2]};
  float h = TerrainHeightAt(ground, nullptr);
  // Lifts the eye to 2.1 above the terrain, slightly more than the near plane's distance of 2:
  // over terrain at 100, an eye at 101 goes to 102.1.
  if (h + 2.1f > eyeAltitude) eyeAltitude = h + 2.1f;
  GXSetCamera(ground[0], eyeAltitude, ground[2], r[0] + v.angles[2], r[1] + v.angles[1], r[2] - v.angles[0]);
  GXMatrixMode(0);
  GXSetState(GX_RS_BLEND, 1);
  SceneFrustumBounds();
  VfxExplosionLights();
  // Terrain is skipped when even the lowest frustum corner is at 1600 or higher. The directional
  // light needs detail above 0 and an eye below 3000; otherwise the flat copy is used.
  if (SceneBounds.minY < 1600.0f) {
    if (detail > 0 && eyeAltitude < 3000.0f)
      GXSetLight(0, &SceneWorldLight);
    else
      SceneSetLightAhead(0, &SceneWorldLight);
    TerrainUpdateAroundViewer();
  }
  if (ConfigValues.objectDetail > 0)
    GXSetLight(0, &SceneWorldLight);
  else
    SceneSetLightAhead(0, &SceneWorldLight);
  GXSetState(GX_RS_BLEND, 1);
  GXSetState(GX_RS_MIN_FILTER, 2);
  GXSetState(GX_RS_MAG_FILTER, 2);
  // Overwrites the current material in place instead of pushing one, so the stack depth does not
  // grow from frame to frame.
  if (c->currentMaterial) *c->currentMaterial = GXDefaultMaterial;
}

namespace {

// The damaged model of the list whose first level is `first` (the model after its last
// level), or null when the list names none.
Model* ListDamaged(Model* first) {
  if (!first->listName[0] || first->levelCount < 1) return nullptr;
  Model* m = first;
  // With five levels, four steps reach the last one, and the model after it counts only if marked
  // as damaged. A chain that ends early gives null.
  for (int i = 1; i < first->levelCount && m; i++) m = m->next;
  return m && m->next && m->next->damagedModel ? m->next : nullptr;
}

}  // namespace

SceneLodRecord SceneLodPublished = {0, nullptr, 0, 0};

// The screen size of a fixed sphere at the entity's position drives the choice. The sphere is a
// tenth smaller for an entity that is not the viewed one, so it drops to coarser levels sooner.
Model* ModelSelectLod(Entity* e, int pass) {
  Model* first = e->models[0];
  if (!first) return nullptr;
  bool viewed = e == ViewedEntity;
  float r = ViewMain.mode == 6 ? 9.605f : 11.3f;
  if (!viewed) r *= 0.9f;
  float size = 0, height = 0;
  GXSphereScreenSize(&size, &height, e->position, r);
  bool structure = e->ClassWord() == kClassStructure;
  if (size < (structure ? 0.2f : 0.8f)) return nullptr;
  // In pass 1 a structure gets its damaged model from size 0.3 up. Others get nothing below 2 and
  // the damaged model above 12; from 2 to 12 they fall through to the ordinary choice of level.
  if (pass == 1) {
    Model* damaged = ListDamaged(first);
    if (!damaged) return nullptr;
    if (structure) return size < 0.3f ? nullptr : damaged;
    if (size < 2.0f) return nullptr;
    if (size > 12.0f) return damaged;
  }
  int levels = first->listName[0] && first->levelCount > 0 ? first->levelCount : 1;
  int& forced = SceneViewState.forcedLevel;
  if (viewed && ViewCurrent == 0 && forced > 0) {
    // forced is a reference, so the cut is kept: level 5 on a model with three levels becomes 3
    // from then on.
    if (forced > levels) forced = levels;
    Model* m = first;
    for (int i = 1; i < forced && m->next; i++) m = m->next;
    SceneLodPublished = SceneLodRecord{forced, e, size, m->switchSize};
    return m;
  }
  Model* chosen = nullptr;
  Model* m = first;
  // Takes the first level whose switch size is below the measured size, which relies on the list
  // running from large to small: with 40, 15 and 5, a size of 20 picks the second. If no level
  // qualifies, the result is null.
  for (int i = 0; i < levels && m; i++, m = m->next)
    if (m->switchSize < size) {
      chosen = m;
      break;
    }
  if (chosen == first && levels == 5 && first->next) {
    // The first of five levels is held back at low settings: at detail 3 only the viewed entity
    // outside view 1 still gets it, and below 2 no entity does.
    int detail = ConfigValues.objectDetail;
    if ((detail < 4 && (!viewed || ViewCurrent == 1)) || detail < 2) chosen = first->next;
  }
  return chosen;
}

void SceneScreenshotName(char* out, size_t size) {
  // Held to the first free name: counting from 0 at every start would overwrite the
  // screenshots of earlier runs.
  do {
    // The counter moves on with every try, so the next call starts after this name. Once it
    // reaches 100000 the search ends with the last name tried.
    std::snprintf(out, size, "screen%.3d", SceneViewState.screenshotCounter++);
  } while (std::filesystem::exists(std::string(out) + ".bmp") && SceneViewState.screenshotCounter < 100000);
}

void SceneKeyHandler(int scan, int shift, int ctrl, int alt) {
  if (KeyCommandPressed(50, scan, shift, ctrl, alt)) {
    char name[32];
    SceneScreenshotName(name, sizeof name);
    // Remembered so that HUD text that was already hidden stays hidden after the screenshot.
    bool wasHidden = HudText && HudText->hidden;
    HudTextHide(HudText);
    GXSaveScreenBMP(name, 0, 0, ViewMain.viewport[2], ViewMain.viewport[3], 0);
    if (!wasHidden) HudTextShow(HudText);
  }
  if (shift && ctrl) {
    if (scan >= 2 && scan <= 6) SceneViewState.forcedLevel = scan - 1;
    if (scan == 11) SceneViewState.forcedLevel = 0, SceneLodPublished.level = 0;
  }
}
