// Gun blasts, the gun-flash lights, muzzle smoke, jet wash and the backward exhaust flame. The
// flames, wash and glow are drawn at once at the current model matrix (the gun's or nozzle's
// node); only the muzzle smoke is a particle.
#include <cmath>

#include "app/clock.h"
#include "flight/weapons.h"
#include "gx/gxtex.h"
#include "render/parts.h"
#include "sky/clouds.h"
#include "sky/sky.h"
#include "sky/vfx.h"
#include "sky/vfx/effects.h"
#include "world/entity.h"

namespace {

// Draws gun flashes, jet wash and exhaust flames directly at the current model matrix, and emits
// muzzle smoke as pooled particles. For a firing gun, VfxPushGunFlashLights must run before
// VfxGunBlast because it stores the flash scale that the blast reads, and VfxPopGunFlashLights
// must follow to restore the lights. Flames and lights share one flicker function, so they pulse
// together. The smoke takes its position from the matrix and its motion from the entity, then
// lives in a band list until VfxDrawMuzzleSmoke releases it.
int FlashScale = 0;     // the flash scale of the entity being drawn
float FlashAttenuation = 0.06f;  // kept from set A for sets B and C

// The back order reverses the winding, because a flame of negative length would otherwise face the
// other way.
const uint16_t kFlameIdx[3] = {0, 1, 2}, kFlameBackIdx[3] = {0, 2, 1};
const uint16_t kQuadIdx[6] = {0, 1, 2, 0, 2, 3}, kGlowIdx[6] = {0, 2, 1, 0, 3, 2};

GXVertex V(float x, float y, float z, float u, float v) { return GXVertex{x, y, z, 1, 0, 0, -1, 0, u, v}; }

bool Firing(Entity* e, int g) {
  // The range check comes first because shifting a 32-bit mask by 32 or more, or by a negative
  // count, is undefined.
  if (!e || g < 0 || g > 31) return false;
  WeaponBlock* w = e->GetWeapons();
  return w && (w->fireMask >> g & 1u);
}

// The flicker of gun g: 1.4 - 0.1 phi with phi = round(g + 100 now) mod 10.
float Flicker(int g) {
  // The result runs from 0.5 to 1.4 and depends on gun and time alone. Gun 3 at 12.34 seconds
  // gives 1237, phi 7 and 0.7. A negative remainder is lifted back into 0 to 9.
  long phi = std::lround(static_cast<double>(g) + 100.0 * Vfx.now) % 10;
  if (phi < 0) phi += 10;
  return 1.4f - 0.1f * static_cast<float>(phi);
}

GXMaterial Material(float a15, float a, float n) {
  GXMaterial m{};
  m.ambient[3] = a15;
  m.diffuse[3] = a;
  m.emissive[0] = m.emissive[1] = m.emissive[2] = n;
  return m;
}

void DrawFlame(float length, float scale, bool backward) {
  GXVertex f[3] = {V(0.3f, 0, 0, 0, 1), V(-0.3f, 0, 0, 0, 0), V(0, 0, length, 1, 0.5f)};
  GXScale(scale, scale, scale);
  GXTLR_TriList(f, 3, backward ? kFlameBackIdx : kFlameIdx, 3, nullptr, 1);
}

void DrawStar() { GXTLR_TriList(Vfx.centredQuad, 4, kQuadIdx, 6, nullptr, 1); }

float SkyLightLevel() {
  float level = SkyState.horizon[0];
  return level < 0 ? 0 : (level > 1 ? 1 : level);
}

}  // namespace

// Turns the current matrix about Z until the object's Y axis points towards the eye, so a flame
// lying in the XZ plane shows its broad side. An eye exactly on the Z axis gives no direction and
// leaves the matrix alone. Callers must have pushed the matrix.
void VfxFaceCameraRotation() {
  GXC* c = GXCurrentContext;
  if (!c) return;
  // The eye in the object frame: the inverse of the model-view matrix applied to the origin.
  GXMatrix mv, inv;
  GXMatMultiply(&mv, &c->stacks[0].matrices[c->stacks[0].depth], &c->stacks[1].matrices[c->stacks[1].depth]);
  if (!GXMatInverseAffine(&inv, &mv)) return;
  float x = static_cast<float>(inv.m[12]), y = static_cast<float>(inv.m[13]);
  if (x * x + y * y == 0) return;
  GXRotateZ(-std::atan2(x, y));
}

void VfxPushGunFlashLights(Entity* e, Model* model, float flashScale, float attenuation, const GunFlashLightDef defs[3]) {
  // The three lights are saved whether or not a gun fires, so the pop can restore them
  // unconditionally. The cast below drops the fraction of the scale.
  GXSaveLight(4);
  GXSaveLight(5);
  GXSaveLight(6);
  FlashScale = static_cast<int>(flashScale);
  for (int set = 0; set < 3; set++) {
    const GunFlashLightDef& d = defs[set];
    float intensity = 0;
    for (int i = 0; i < d.gunCount && d.guns; i++)
      if (Firing(e, d.guns[i])) intensity += Flicker(d.guns[i]);
    if (!(intensity > 0)) continue;
    // While the first set is silent, the other sets use the value from its last firing, or 0.06
    // before the first.
    if (set == 0) FlashAttenuation = attenuation;
    GXLight l{};
    l.kind = 2;
    l.diffuse[0] = 0.12f, l.diffuse[1] = 0.1f, l.diffuse[2] = 0, l.diffuse[3] = 1.0f;
    l.attenuation[1] = FlashAttenuation;
    l.unused29 = 4;
    float at[4];
    PartDrawEffectAt(at, d.point, e, model, d.partId);
    for (int i = 0; i < 3; i++) l.position[i] = at[i];
    l.position[3] = 1;
    l.intensity = intensity;
    GXSetLight(4 + set, &l);
  }
}

void VfxPopGunFlashLights() {
  GXRestoreLight(6);
  GXRestoreLight(5);
  GXRestoreLight(4);
}

void VfxGunBlast(Entity* e, int g, float size) {
  if (!GXCurrentContext || !Firing(e, g)) return;
  GXPushState();
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXMaterial flame = Material(1, 1, 1);
  GXPushMaterial(&flame);
  float length = Flicker(g) * size;
  float scale = static_cast<float>(FlashScale);
  GXPushMatrix();
  GXPushTextureByName("Gunblast", 67, 3);
  VfxFaceCameraRotation();
  DrawFlame(length, scale, false);
  GXPopTexture();
  GXPopMatrix();
  GXPushMatrix();
  GXSetState(GX_RS_TWO_SIDED, 1);
  GXPushTextureByName("FrontBlast", 67, 3);
  GXTranslate(0, 0, 0.15f);
  float star = scale * length * 0.7f;
  GXScale(star, star, star);
  DrawStar();
  GXPopTexture();
  GXPopMatrix();
  GXPopMaterial();
  GXPopState();
  // Runs after the matrices are popped, so the smoke starts at the gun's own origin; about 70
  // percent of calls emit a puff.
  if (VfxRandom() > 0.3f) VfxEmitMuzzleSmoke(e, 0, 0.1f, 0x00010101u);
}

namespace {

void EmitMuzzle(Entity* e, const float local[3], uint32_t colour, float kfBase, float s) {
  // A zero step means the clock stands still, and smoke emitted then would pile up in one place.
  if (!Vfx.ready || !GXCurrentContext || !e || !(SimClock.scaledStep > 0)) return;
  const GXC* c = GXCurrentContext;
  float in[4] = {local[0], local[1], local[2], 1}, p[4];
  GXTransformPoint4(p, in, &c->stacks[0].matrices[c->stacks[0].depth]);
  int band = CloudBandAt(p[1]);
  float b[3] = {e->velocity[0], e->velocity[1], e->velocity[2]};
  float v = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  // Speeds below 5 count as 4, so k is 0.2, the rise 10 and drag 5.6, clamped to 0.95. At speed 99
  // k is 0.01, the rise 0.5 and drag 0.28, so smoke from a fast entity loses its speed much
  // sooner.
  if (v < 5) v = 4;
  float k = 1 / (v + 1);
  b[1] += 50 * k;
  float drag = 28 * k;
  drag = drag < 0 ? 0 : (drag > 0.95f ? 0.95f : drag);
  float kf = kfBase - 5 * VfxRandom();
  // Zero asks for a random dark green-blue tint, so a caller wanting near-black passes 0x00010101.
  if (colour == 0) {
    uint32_t g = VfxByte(25.5f * VfxRandom()), bl = VfxByte(25.5f * VfxRandom());
    colour = g << 8 | bl;
  }
  VfxSpawnMuzzleSmoke(Vfx.now, p, b, drag, s < 0 ? VfxRandom() : s, kf, Vfx.muzzle[band], colour);
}

}  // namespace

void VfxEmitMuzzleSmoke(Entity* e, int, float, uint32_t colour) {
  const float origin[3] = {0, 0, 0};
  EmitMuzzle(e, origin, colour, 200.25f, -1);
}

void VfxBlastSprite(Entity* e, int, float, uint32_t colour, float size) {
  const float point[3] = {0, 2, 5};
  EmitMuzzle(e, point, colour, 100.25f, size);
}

void VfxSpawnMuzzleSmoke(float time, const float p[3], const float b[3], float drag, float s, float k, EffectList* list,
                         uint32_t colour) {
  EffectRecord* r = VfxTakeRecord();
  r->birth = r->time = time;
  r->colour = colour;
  r->drag = drag;
  r->spin = VfxRandom() * 360;
  r->kind = VfxRandom() >= 0.6f ? 1.0f : 0.0f;
  VfxJitter(r->velocity, b, 2);
  for (int i = 0; i < 3; i++) r->position[i] = p[i];
  r->size = s;
  r->fadeExponent = k;
  // The exponent ends the puff long before this nominal life of 10 to 16 seconds: with 200 it is
  // released near t = 0.022, after 0.2 to 0.35 seconds.
  r->rate = 1.0f / (10 + 6 * VfxRandom());
  EffectListInsert(list, r);
}

void VfxDrawMuzzleSmoke(EffectList* list) {
  bool main = VfxMainViewPass();
  float dt = Vfx.now - Vfx.previous;
  for (EffectRecord *r = list->first, *next; r; r = next) {
    next = r->next;
    float t = (Vfx.now - r->birth) * r->rate;
    float p = t < 1 ? std::pow(1 - t, r->fadeExponent) : 0;
    if (!(t < 1) || 2 * p <= 0.025f) {
      VfxReleaseRecord(list, r);
      continue;
    }
    if (main) {
      float keep = VfxFastPow(r->drag, dt);
      for (int i = 0; i < 3; i++) r->velocity[i] *= keep, r->position[i] += r->velocity[i] * dt;
      r->spin += 80 * p * p * dt;
    }
    float s = r->size + 80 * std::pow(t > 0 ? t : 0, 1.05f);
    VfxSprite sp;
    for (int i = 0; i < 3; i++) sp.position[i] = r->position[i];
    sp.scale[0] = sp.scale[1] = sp.scale[2] = s;
    sp.rollDegrees = r->spin;
    sp.colour = VfxByte(2 * p * 255) << 24 | r->colour;
    int tex = MathClampInt(static_cast<int>(std::nearbyint(r->size * 0.0972222f)), 0, kVfxPuffSet - 1);
    VfxDrawSprite(sp, Vfx.puffSet[tex]);
  }
}

void VfxJetWash(Entity*, float size, float offset) {
  if (!GXCurrentContext) return;
  float n = 1 - SkyLightLevel();
  GXMaterial wash = Material(0.15f, 0.25f + 0.75f * n, n);
  GXPushState();
  GXSetState(GX_RS_TWO_SIDED, 1);
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXPushMaterial(&wash);
  GXPushMatrix();
  GXPushTextureByName("jetwash", 68, 3);
  VfxFaceCameraRotation();
  // The length is negative because the wash points backwards. With a flicker of 1 it is -1.7 under
  // a bright sky (n = 0) and -1.2 in the dark (n = 1), before the scale of 3.
  float length = -(0.5f * (Flicker(1) * (n + 0.4f) + 1) + (1 - n));
  GXScale(1, 1, 3);
  GXTranslate(0, 0, -0.25f);
  GXVertex q[4] = {V(0.8f, 0, 0, 0.7f, 0), V(0.7f, 0, length, 0.7f, 1), V(-0.7f, 0, length, 0.3f, 1),
                   V(-0.8f, 0, 0, 0.3f, 0)};
  GXTLR_TriList(q, 4, kQuadIdx, 6, nullptr, 1);
  GXPopTexture();
  GXPopMatrix();
  GXPushMatrix();
  GXPushTextureByName("jetengine", 67, 3);
  GXTranslate(0, 0, offset);
  GXScale(size * 0.45f, size * 0.45f, size * 0.45f);
  GXTLR_TriList(Vfx.centredQuad, 4, kGlowIdx, 6, nullptr, 1);
  GXPopTexture();
  GXPopMatrix();
  GXPopMaterial();
  GXPopState();
}

void VfxExhaustFlame(Entity*) {
  if (!GXCurrentContext) return;
  GXMaterial back = Material(0.15f, 1, 1);
  GXPushState();
  GXSetState(GX_RS_TWO_SIDED, 1);
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXPushMaterial(&back);
  GXPushMatrix();
  GXPushTextureByName("Gunblast", 67, 3);
  VfxFaceCameraRotation();
  // Halves the swing of the flicker, so m runs from 0.75 to 1.2.
  float m = (Flicker(1) + 1) * 0.5f;
  DrawFlame(-m, 1, true);
  GXPopTexture();
  GXPopMatrix();
  GXPushMatrix();
  GXSetState(GX_RS_TWO_SIDED, 1);
  GXPushTextureByName("FrontBlast", 67, 3);
  GXTranslate(0, 0, -0.15f);
  GXScale(m * 0.7f, m * 0.7f, m * 0.7f);
  DrawStar();
  GXPopTexture();
  GXPopMatrix();
  GXPopMaterial();
  GXPopState();
}
