// The world pass: clouds, sun and moon, the entity pass, the sorted translucent pass, the close
// tracers and the sky objects.
#include "render/sceneworld.h"

#include <cmath>
#include <cstring>

#include "app/clock.h"
#include "app/config.h"
#include "flight/ordnance.h"
#include "gx/gxtex.h"
#include "render/devicecaps.h"
#include "render/scenebounds.h"
#include "render/scenelist.h"
#include "render/sceneview.h"
#include "render/shadows.h"
#include "sky/clouds.h"
#include "sky/hudtext.h"
#include "sky/sky.h"
#include "sky/vfx.h"
#include "views/view.h"
#include "views/vieweye.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

// Draws the world once the frame's camera, view bounds, fog and lights are set. SceneRenderWorld
// clears the draw list, lets the clouds and then the entity pass add translucent items, and only
// afterwards sorts and draws them over what is already there. The entity pass culls in several
// steps, advances effects, draws what remains with its damage pass and label, and queues
// translucent entities by distance and altitude band.
constexpr uint32_t kHumanRun = 0x301d, kHumanGroup = 0x3025;

float SquaredDistance(const float a[3], const float b[3]) {
  float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

bool InViewBox(const Entity* e) {
  const SceneBoundsRecord& b = SceneBounds;
  const float* p = e->position;
  // Tests the position alone, with 40 to spare: with maxX at 1000, an entity at x 1035 still
  // passes.
  return p[0] >= b.minX - 40 && p[0] <= b.maxX + 40 && p[1] >= b.minY - 40 && p[1] <= b.maxY + 40 &&
         p[2] >= b.minZ - 40 && p[2] <= b.maxZ + 40;
}

bool PlayerAircraftShown() {
  if (ViewCurrent == 1) return true;
  switch (ViewMain.mode) {
    case 1: case 7: case 8: case 12: case 13: case 14: case 15: case 16: return true;
    default: return false;
  }
}

void EffectsStep(Entity* e) {
  float dt = SimClock.simTime - e->effectTime;
  if (!(dt > 0.001f)) return;
  // A long backlog is cut to 8 seconds, which bounds the loop below to about 240 steps. The
  // callback runs before that loop advances effectTime in whole steps: from 10.00 with the clock
  // at 10.08 it stops near 10.067.
  if (dt > 8.0f) e->effectTime = SimClock.simTime - 8.0f;
  if (e->damageEffects) e->damageEffects(e);
  while (e->effectTime + 1.0f / 30.0f < SimClock.simTime) e->effectTime += 1.0f / 30.0f;
}

bool Damaged(Entity* e) {
  uint32_t cls = e->ClassWord();
  if (cls == kClassAircraft) return static_cast<Aircraft*>(e)->damagePercent > 0;
  if (cls == kClassStructure) {
    auto* s = static_cast<Structure*>(e);
    return s->damagePercent + s->damage2[0] + s->damage2[1] > 0;
  }
  return false;
}

void SetFog(int mode, float r, float g, float b, float density) {
  GXC* c = GXCurrentContext;
  if (c->SetFog) c->SetFog(mode, r, g, b, 0, 0, density);
}

}  // namespace

// Compares squares to spare the root: the limits are 10000 for structures, 3500 for scenery,
// stores and vehicles, 1000 for two vehicle subtypes and 6000 for other classes.
int SceneWithinClassRange(Entity* e, const float eye[3]) {
  float d2 = SquaredDistance(e->position, eye);
  switch (e->ClassWord()) {
    case kClassStructure: return d2 <= 1e8f;
    case kClassScenery:
    case kClassStore: return d2 <= 1.225e7f;
    case kClassVehicle: {
      uint32_t kind = e->Subtype();
      if (kind == kHumanRun || kind == kHumanGroup) return d2 <= 1e6f;
      return d2 <= 1.225e7f;
    }
    default: return d2 <= 3.6e7f;
  }
}

void SceneRenderWorld() {
  GXC* c = GXCurrentContext;
  CloudRebuildDecks();
  SceneDrawListClear();
  // Cleared after SceneRenderView has used it; an effect that sets it again later jolts the next
  // frame's camera.
  VfxCameraJolt = 0;
  SceneDrawList.viewerBand = CloudBandAt(SceneBounds.camera[1]);
  CloudQueueDecks();
  CloudQueueTopLayer(&CloudDecks[1]);
  VfxClockUpdate();
  CloudDrawHorizonBand();
  // The sun's place follows the sky's own choice of sprites: the one-bit sun as background
  // before the world, the translucent one after it.
  if (!SceneTranslucentTextures(c)) SkyDrawSun();
  SkyDrawStarsAndMoon();
  if (ConfigValues.clouds3D) CloudQueuePuffs();
  // The entity pass runs with fog mode 0 and zero density; the frame's fog is put back from
  // SceneFog for the translucent items.
  SetFog(0, c->gammaRed[0] / 255.0f, c->gammaGreen[0] / 255.0f, c->gammaBlue[0] / 255.0f, 0);
  SceneDrawEntities();
  SetFog(SceneFog.mode, SceneFog.red, SceneFog.green, SceneFog.blue, SceneFog.density);
  SceneDrawListSort();
  SceneDrawTranslucent();
  // Light 1 may still hold the fill light from the entity pass; these tracers are drawn with it
  // off, then it is restored.
  GXSaveLight(1);
  GXSetLight(1, &GXOffLight);
  SceneDrawTracers(0, 120.0f);
  GXRestoreLight(1);
  CloudDrawAnimated();
  if (SceneTranslucentTextures(c)) SkyDrawSun();
  SkyDrawLensFlare();
  VfxDrawDeviceInfo();
}

void SceneDrawEntities() {
  GXMatrixMode(0);
  GXResetMatrixStack();
  GXPushState();
  SceneDrawShellCases();
  if (ConfigValues.objectDetail == 0)
    SceneSetLightAhead(0, &SceneWorldLight);
  else
    GXSetLight(0, &SceneWorldLight);
  SceneDrawTracers(1, 120.0f);
  CraterDrawAll();
  if (ConfigValues.objectDetail > 2) GXSetLight(1, &SceneObjectLight2);
  float eye[3];
  ViewGetEye(eye);
  for (Entity* e = EntityFirst(); e; e = EntityNext()) {
    uint32_t cls = e->ClassWord();
    if (cls == kClassAggregate || cls == kClassGunRound || e->Subtype() == kStoreCartridge) continue;
    // Entities with effectsAlways step before the culling, the others only after passing it, so
    // none steps twice in a frame.
    if (e->effectsAlways) EffectsStep(e);
    if (!InViewBox(e)) continue;
    float radius = 18.0f;
    if (e->flags & kEntityForest) radius = 600.0f;
    if (cls == kClassStructure) radius = 800.0f;
    // Shadows come before the range and sphere tests, since a shadow can be in view while its
    // caster is not.
    if ((cls == kClassAircraft || cls == kClassStore) && e->models[2]) ShadowDrawEntity(e, radius);
    if (!SceneWithinClassRange(e, eye)) continue;
    if (!GXSphereInView(e->position, radius)) continue;
    if ((e->flags & kEntityLocalPlayer) && !PlayerAircraftShown()) continue;
    if (!e->effectsAlways) EffectsStep(e);
    if (e->draw) {
      // Set for each drawn entity, or a structure's 15 would carry over to the next one.
      GXSetState(GX_RS_DEPTH_BIAS, cls == kClassStructure ? 15 : 0);
      e->draw(e, 0);
      if (Damaged(e)) e->draw(e, 1);
      EntityDrawLabel(e);
    }
    if (e->translucent) {
      float d2 = SquaredDistance(SceneBounds.camera, e->position);
      // Only the size of the difference matters to the sort: viewer band 3 and entity band 5 give
      // 2.
      int band = SceneDrawList.viewerBand - CloudBandAt(e->position[1]);
      SceneDrawListAppend(0, SceneApproxSqrt(d2), band < 0 ? -band : band, e);
    }
  }
  GXPopState();
}

void EntityDrawLabel(Entity* e) {
  if (!LabelsShown || !HudText || HudText->hidden) return;
  if (ViewCurrent == 1 && e == ViewTarget) return;
  uint32_t cls = e->ClassWord();
  if (cls != kClassAircraft && cls != kClassVehicle && e != ViewedEntity && e != ViewTarget && e != PopupViewedEntity)
    return;
  if (e != PlayerAircraft && e->IsDestroyed()) return;
  uint32_t colour = e->side == 1 ? 0xFF0000FFu : 0xFFFF0000u;
  float eye[3];
  ViewGetEye(eye);
  float d = std::sqrt(SquaredDistance(e->position, eye));
  if (!(d >= 8.0f && d <= 6500.0f)) return;
  float move = cls == kClassStructure ? 60.0f : 14.0f;
  float point[4], screen[4];
  // Moves the label's point toward the eye: an entity 1000 away is labelled at 986, a structure at
  // 940. The distance check above also keeps d from being zero here.
  for (int i = 0; i < 3; i++) point[i] = e->position[i] + (eye[i] - e->position[i]) / d * move;
  point[3] = 1.0f;
  if (!GXProjectWorldPoint(screen, point)) return;
  GXSelectFont(HudText->fontLoaded[0] ? &HudText->fonts[0] : &GXCurrentContext->defaultFont);
  const char* name = nullptr;
  uint32_t kind = e->Subtype();
  if (kind == 0x2000 || kind == 0x2002 || kind == 0x2004)
    name = static_cast<Structure*>(e)->city;
  else
    name = EntityTypeStaticRecord(e);
  float x = std::round(screen[0]), y = std::round(screen[1]);
  if (name) GXPrint(colour, name, x, y);
  if (cls == kClassAircraft) {
    auto* a = static_cast<Aircraft*>(e);
    // mpCallSign wins unless it is empty or reads "none".
    const char* sign = std::strcmp(a->mpCallSign, "none") != 0 && a->mpCallSign[0] ? a->mpCallSign : a->callSign;
    GXPrint(colour, sign, x, y + 11.0f);
  }
  GXEndText();
}
