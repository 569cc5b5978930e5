// The muzzle effects of the ground guns: flash lights, the glow on the ground and the blast,
// driven by the blast state that starts when the vehicle fires.
#include <algorithm>
#include <cmath>

#include "app/clock.h"
#include "app/random.h"
#include "flight/driving.h"
#include "gx/gxtex.h"
#include "render/kinds/groundkinds.h"
#include "render/parts.h"
#include "render/sceneview.h"
#include "sky/vfx.h"
#include "world/classes.h"
#include "world/terrain.h"

// Draws the firing effects of a ground vehicle from the blast state kept in its dynamics: three
// flash lights, a glow laid on the terrain, and the blast quads. GroundGunBlast is the step here
// that moves the timers, scales and alpha on. The lights and the glow read that state without
// changing it, so they show what the last GroundGunBlast call left. All three entry points do no
// drawing for an entity of another class or without dynamics, or while no blast is active.
GXLight GunFlashLight = {2, {0, 0, 0, 0}, {0.12f, 0.1f, 0, 1.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
                         0, 0, {0.06f, 0, 0}, {0, 0}, 0, 0};

namespace {

const GXMaterial kGroundGlowMaterial = {
    {0.6f, 0.6f, 0.6f, 1.0f}, {0.9f, 0.9f, 0.85f, 1.0f}, {0, 0, 0, 1.0f}, {0, 0, 0, 0}, 10.5f};
const GXMaterial kBlastMaterial = {{0, 0, 0, 1.0f}, {0, 0, 0, 1.0f}, {0, 0, 0, 0}, {1.0f, 1.0f, 1.0f, 0}, 0};

// Limits for the two blast timers, in the units of SimClock.scaledStep. With steps of 0.04 the
// fourth step (0.16) starts the fade and the eighth (0.32) ends the blast.
constexpr float kFadeAfter = 0.15f, kEndAfter = 0.3f;

// The class test must come before the cast, since other entities have no dynamics field. The
// result can still be null for a vehicle without dynamics, so callers test it before use.
VehicleDynamics* Blast(Entity* e) {
  if (!e || e->ClassWord() != kClassVehicle) return nullptr;
  return static_cast<GroundVehicle*>(e)->dynamics;
}

// A textured quad of four corners (x, y, z), drawn as the two triangles given.
void DrawQuad(const float corners[4][3], const float normal[3], const float uv[4][2], const uint16_t triangles[6]) {
  GXVertex v[4];
  for (int i = 0; i < 4; i++)
    v[i] = GXVertex{corners[i][0], corners[i][1], corners[i][2], 1, normal[0], normal[1], normal[2], 0, uv[i][0], uv[i][1]};
  GXTLR_TriList(v, 4, triangles, 6, nullptr, 1);
}

// Does nothing on a context that has no SetFog entry.
void SetFog(int mode, float r, float g, float b, float density) {
  GXC* c = GXCurrentContext;
  if (c->SetFog) c->SetFog(mode, r, g, b, 0, 0, density);
}

// Works on a copy because the materials are shared constants; only the diffuse alpha follows the
// blast.
GXMaterial WithAlpha(const GXMaterial& m, float alpha) {
  GXMaterial out = m;
  out.diffuse[3] = alpha;
  return out;
}

// Sets no position of its own: both quads are placed relative to the matrix that is current when
// the part filter calls GroundGunBlast. The first quad is scaled by the inner scale, the second by
// the outer one.
void DrawBlastQuads(const VehicleDynamics& d) {
  static const float kUp[3] = {0, 1, 0}, kBack[3] = {0, 0, -1};
  static const float kUv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  static const uint16_t kTriangles[6] = {0, 1, 2, 0, 2, 3};
  static const float kFlame[4][3] = {{-4, 0, 10.5f}, {4, 0, 10.5f}, {4, 0, 0}, {-4, 0, 0}};
  static const float kFront[4][3] = {{-8, 8, 0}, {8, 8, 0}, {8, -8, 0}, {-8, -8, 0}};
  GXPushState();
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXMaterial material = WithAlpha(kBlastMaterial, d.blastAlpha);
  GXPushMaterial(&material);

  GXPushMatrix();
  GXPushTextureByName("Tankblast", 67, 3);
  VfxFaceCameraRotation();
  GXScale(d.innerBlastScale, d.innerBlastScale, d.innerBlastScale);
  DrawQuad(kFlame, kUp, kUv, kTriangles);
  GXPopTexture();
  GXPopMatrix();

  GXPushMatrix();
  GXSetState(GX_RS_TWO_SIDED, 1);
  GXPushTextureByName("FrontBlast", 67, 3);
  GXTranslate(0, 0, 0.5f);
  GXScale(d.outerBlastScale, d.outerBlastScale, d.outerBlastScale);
  DrawQuad(kFront, kBack, kUv, kTriangles);
  GXPopTexture();
  GXPopMatrix();

  GXPopMaterial();
  GXPopState();
}

}  // namespace

void GroundGunFlashLights(Entity* e, Model* model, float attenuation, const GroundFlashDef defs[3]) {
  // The saves come before the test for a blast, so that the caller's VfxPopGunFlashLights has
  // something to restore even when no light is placed.
  GXSaveLight(4);
  GXSaveLight(5);
  GXSaveLight(6);
  VehicleDynamics* d = Blast(e);
  if (!d || !d->blastActive) return;
  static const int kSlots[3] = {4, 6, 5};
  for (int i = 0; i < 3; i++) {
    PartDrawEffectAt(GunFlashLight.position, defs[i].point, e, model, defs[i].partId);
    GunFlashLight.intensity = 1.0f;
    // Written once is enough: the record is shared by the three passes of the loop, which
    // otherwise change only its position and intensity.
    if (i == 0) GunFlashLight.attenuation[0] = attenuation;
    GXSetLight(kSlots[i], &GunFlashLight);
  }
}

void GroundGunGlow(Entity* e, uint32_t partId) {
  VehicleDynamics* d = Blast(e);
  if (!d || !d->blastActive) return;
  static const float kOrigin[4] = {0, 0, 0, 1};
  float p[4], n[3] = {0, 1, 0};
  // Takes the origin of the part, and from models[0] whichever level of detail is being drawn.
  PartDrawEffectAt(p, kOrigin, e, e->models[0], partId);
  // The normal is preset to straight up before the terrain call; the two tilts below are worked
  // out from it.
  float ground = TerrainHeightAt(p, n);
  float psi = e->attitude[0], c = std::cos(psi), s = std::sin(psi);
  GXPushMatrix();
  // Keeps x and z of the part but takes the height from the terrain, raised by 0.05 so that the
  // quad does not lie in the same plane as the ground.
  GXTranslate(p[0], ground + 0.05f, p[2]);
  GXRotateY(psi);
  // The normal is split along and across the heading, because the quad has already been turned by
  // psi. On flat ground, n = (0, 1, 0), this angle is atan2(0, 1) = 0 and the next is 1.5708 -
  // atan2(1, 0), also about 0, so the quad stays level.
  GXRotateX(std::atan2(n[2] * c + n[0] * s, n[1]));
  GXRotateZ(1.5708f - std::atan2(n[1], n[2] * s - n[0] * c));
  // The quad reaches 5 units each way, so at the full blast scale of 1 the glow reaches 20.
  float scale = d->outerBlastScale * 4.0f;
  GXScale(scale, scale, scale);
  GXPushState();
  SetFog(0, 0, 0, 0, 0);
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_ADDRESS_U, 3);
  GXSetState(GX_RS_ADDRESS_V, 3);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXSetState(GX_RS_DITHER, 1);
  GXMaterial material = WithAlpha(kGroundGlowMaterial, d->blastAlpha);
  GXPushMaterial(&material);
  GXPushTextureByName("sun", 67, 3);
  static const float kQuad[4][3] = {{-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}};
  static const float kUp[3] = {0, 1, 0};
  static const float kUv[4][2] = {{0, 1}, {1, 1}, {0, 0}, {1, 0}};
  static const uint16_t kTriangles[6] = {0, 3, 1, 0, 2, 3};
  DrawQuad(kQuad, kUp, kUv, kTriangles);
  GXPopTexture();
  // Fog was switched off through the context for the glow and is put back here from the scene's
  // own values.
  SetFog(SceneFog.mode, SceneFog.red, SceneFog.green, SceneFog.blue, SceneFog.density);
  GXPopMaterial();
  GXPopState();
  GXPopMatrix();
}

void GroundGunBlast(Entity* e) {
  VehicleDynamics* d = Blast(e);
  if (!d) return;
  // Both flags are worked out anew from the timers on each call, so they never carry over from an
  // earlier frame.
  d->fade = 0;
  d->end = 0;
  float dt = SimClock.scaledStep;
  // With a step of zero, as when time stands still, nothing advances and no quads are drawn
  // either.
  if (!d->blastActive || !(dt > 0)) return;
  d->blastTimer1 += dt;
  d->blastTimer2 += dt;
  if (d->blastTimer1 >= kFadeAfter) d->fade = 1;
  if (d->blastTimer2 >= kEndAfter) d->end = 1;
  // The end is handled before drawing: the timers and scales go back to 0 and the alpha to 1,
  // ready for the next blast, and this call draws nothing.
  if (d->end) {
    d->blastTimer1 = d->blastTimer2 = 0;
    d->fade = d->end = d->blastActive = 0;
    d->innerBlastScale = d->outerBlastScale = 0;
    d->blastAlpha = 1.0f;
    return;
  }
  // Growth is counted per call, not by dt. From 0 the outer scale is cut to 1 on the first call,
  // while the inner one grows by a third each time.
  d->outerBlastScale = std::min(d->outerBlastScale + 1.111111f, 1.0f);
  d->innerBlastScale = std::min(d->innerBlastScale + 0.3333333f, 1.0f);
  if (d->fade) d->blastAlpha -= 0.2222222f;
  DrawBlastQuads(*d);
  // The last argument runs from 3.0 to just under 6.0, since the remainder is 0 to 8190 and 8190 *
  // 0.00036625564 is about 2.9996.
  if (d->fade) VfxBlastSprite(e, 0, 0.1f, 0x10101, 3.0f + static_cast<float>(RandomRuntime() % 8191) * 0.00036625564f);
}
