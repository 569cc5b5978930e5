// Explosions and impacts: explosion records (shock ring, flash, light), fragment systems and
// their debris smoke, ground bursts and puffs coloured by the terrain, hit sparks.
#include <cmath>

#include "app/clock.h"
#include "gx/gxtex.h"
#include "sky/clouds.h"
#include "sky/vfx.h"
#include "sky/vfx/effects.h"
#include "views/vieweye.h"
#include "world/entity.h"
#include "world/terrain.h"

namespace {

// Spawns and draws short-lived combat effects. A spawn function takes a record from the shared
// pool, fills it and inserts it into a list chosen by cloud band, or by band and slot for
// fragments. The matching draw function walks that list, works out age and fade from the effect
// clock, draws sprites and releases expired records to the free list. Record fields change meaning
// from effect to effect, so a spawn function and its draw function must be changed together.
// Motion advances in the main view pass alone, which keeps further views from moving things twice.
float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Maps a level from 0 to 255 through the red gamma ramp, which serves for green and blue too;
// without a context the level passes unchanged.
uint8_t Gamma(int level) {
  const GXC* c = GXCurrentContext;
  return c ? c->gammaRed[level] : static_cast<uint8_t>(level);
}

// Back-dates an emission to the moment the round met the point.
float BackDated(const float position[3], const float point[3], const float velocity[3]) {
  // A position 30 units from the point at speed 300 gives Vfx.now - 0.1. The negated test also
  // sends a NaN speed to the present time.
  float speed = Length(velocity);
  if (!(speed > 0.0001f)) return Vfx.now;
  float d[3] = {position[0] - point[0], position[1] - point[1], position[2] - point[2]};
  return Vfx.now - Length(d) / speed;
}

// The lit colour of the ring and flash: a vertex lit under a material (3, 3, 3, 1) at the
// origin, its colour channels.
uint32_t LitColour() {
  GXMaterial m{};
  for (int i = 0; i < 3; i++) m.ambient[i] = m.diffuse[i] = 3.0f;
  m.ambient[3] = m.diffuse[3] = 1.0f;
  GXPushMaterial(&m);
  GXVertex v{0, 0, 0, 1, 0, 1, 0, 0, 0, 0};
  GXLitVertex lit{};
  uint16_t idx = 0;
  GXLightVertices(&lit, &v, 1, &idx, 1);
  GXPopMaterial();
  // Alpha is cleared because the callers OR their own fade into that byte.
  return lit.diffuse & 0x00FFFFFFu;
}

// The camera-shake test of a ring or flash of radius r around the point.
void ShakeTest(const float at[3], float r) {
  float eye[3];
  ViewGetEye(eye);
  float d2 = 0;
  for (int i = 0; i < 3; i++) d2 += (eye[i] - at[i]) * (eye[i] - at[i]);
  // A negative d puts the eye inside the sphere, so the jolt comes just after the front has
  // passed. With r = 200, an eye 160 away gives -40 and jolts, while one 230 or 100 away does not.
  float d = VfxFastSqrt(d2) - r;
  if (d > -60 && d < 0) VfxCameraJolt = 1;
}

}  // namespace

// Sorts a terrain colour into bright (1), blue-green (2) or other (3); the class then picks
// colour, shape and life of a burst or puff. The limits go through the gamma ramp as well. With an
// identity ramp 0xF0F0F0 gives 1, 0x205080 gives 2 and 0x806040 gives 3.
int VfxGroundClass(uint32_t colour) {
  int r = (colour >> 16) & 255, g = (colour >> 8) & 255, b = colour & 255;
  int g192 = Gamma(192), g64 = Gamma(64), g69 = Gamma(69);
  if (r > g192 && g > g192 && b > g192) return 1;
  if (r < g69 && g > g64 && g < g192 && b > g64) return 2;
  return 3;
}

// Moves the explosion to the terrain hit, if there is one, and picks the band from that final
// point. Bit 4 of flags adds the record behind ring, flash and light, bit 2 adds fragments; the
// ground burst and four fire puffs come regardless of flags.
int VfxExplosion(const float position[3], const float velocity[3], float size, int flags) {
  if (!Vfx.ready) return 3;
  float hit[4];
  uint32_t colour = 0;
  float point[3] = {position[0], position[1], position[2]};
  float t0 = Vfx.now;
  if (TerrainSegmentHit(hit, &colour, position, velocity, 0)) {
    Vfx.lastGroundColour = colour | 0xFF000000u;
    point[0] = hit[0], point[1] = hit[1], point[2] = hit[2];
    t0 = BackDated(position, point, velocity);
  } else {
    // This colour has no red and no blue, so it falls into class 3 whatever the gamma ramp holds.
    Vfx.lastGroundColour = 0xFF00FF00u;
  }
  int band = CloudBandAt(point[1]);
  if (flags & 4) {
    EffectRecord* r = VfxTakeRecord();
    // Here colour is a flag: the ring and flash draws choose their depth function by it.
    // Visibility is tested once, at the spawn, and then stays fixed.
    r->colour = TerrainVisibleFromViewer(point[0], point[1], point[2], 0.01f, 4000) ? 1u : 0u;
    for (int i = 0; i < 3; i++) r->position[i] = point[i], r->velocity[i] = 0;
    // The nominal life is size / 300 seconds, while the ring grows by size units a second. A size
    // of 120 gives rate 2.5, life 0.4 and a radius heading for 48. Size divides here, so it must
    // not be zero.
    r->rate = 300.0f / size;
    r->fadeExponent = 3.0f;
    r->size = size;
    r->time = r->birth = t0;
    EffectListInsert(Vfx.explosions[band], r);
  }
  if (flags & 2) {
    const float none[3] = {0, 0, 0};
    VfxSpawnFragmentSystem(point, none, 180, 180, 1.0f, 2.0f, 40, 18, 0);
  }
  int cls = VfxSpawnGroundBurst(t0, point, Vfx.groundBursts[band], Vfx.lastGroundColour, size / 12);
  for (int i = 0; i < 4; i++) {
    float v[3] = {0, 0.4f + VfxRandom(), 0};
    VfxSpawnFirePuff(Vfx.now, point, v, Vfx.fire[band], 0x01010101u);
  }
  return cls;
}

// Claims the slot at the cursor and fills that slot's list in the band of the position. Fragment
// positions are offsets from the slot's centre, and the centre and u are replaced when the cursor
// comes round again. A count of 0 still uses up a slot.
void VfxSpawnFragmentSystem(const float position[3], const float base[3], float vmin, float vmax, float smin, float smax,
                            float, int count, uint32_t flags) {
  if (!Vfx.ready) return;
  int band = CloudBandAt(position[1]);
  EffectList* list = Vfx.fragments[band * kVfxSlots + Vfx.cursor];
  for (int i = 0; i < count; i++)
    VfxSpawnFragment(Vfx.now - 0.6f * VfxRandom(), base, vmin, vmax, smin, smax, list, band, flags);
  FragmentSlot& s = Vfx.slots[Vfx.cursor];
  for (int i = 0; i < 3; i++) s.centre[i] = position[i];
  s.u = VfxRandom();
  Vfx.cursor = (Vfx.cursor + 1) % kVfxSlots;
}

// Several fields are reused here and read back by VfxDrawFragments: kind is the base scale, drag
// the band number, size the downward acceleration, colour the flags (bit 1 leaves smoke) and
// fadeExponent the exponent handed to that smoke.
void VfxSpawnFragment(float birth, const float base[3], float vmin, float vmax, float smin, float smax, EffectList* list,
                      int band, uint32_t flags) {
  EffectRecord* r = VfxTakeRecord();
  r->time = r->birth = birth;
  float d[3];
  VfxRandomDirection(d);
  float speed = vmin + (vmax - vmin) * VfxRandom();
  for (int i = 0; i < 3; i++) r->velocity[i] = base[i] + d[i] * speed, r->position[i] = 0;
  r->kind = (smax - smin) + smin * VfxRandom();
  r->rate = 1.0f / (2.0f + VfxRandom());
  r->drag = static_cast<float>(band);
  r->spin = 0.2f;
  r->fadeExponent = 40;
  r->size = -25.0f - 50.0f * VfxRandom();
  r->colour = flags;
  EffectListInsert(list, r);
}

// Advances fragments in fixed steps of 0.03 seconds until their own time passes Vfx.now, so motion
// and smoke spacing do not depend on the frame rate and a back-dated fragment catches up at once.
// Outside the main view pass the loop leaves before changing anything.
void VfxDrawFragments(EffectList* list, const FragmentSlot& slot) {
  bool main = VfxMainViewPass();
  float keep = VfxFastPow(0.2f, 0.03f);
  for (EffectRecord *r = list->first, *next; r; r = next) {
    // Saved first because a release relinks the record into the free list, where r->next no longer
    // leads along this list.
    next = r->next;
    float t, a, s;
    bool released = false;
    for (;;) {
      t = (r->time - r->birth) * r->rate;
      // The factor 1.2 makes a start near 2.07, which VfxByte clamps, so a fragment stays opaque
      // until t is about 0.17. It drops below 0.05, and is released, near t = 0.61.
      float f = (1 - t) * 1.2f;
      a = f * f * f * f;
      s = (1 - t) + r->kind;
      if (!main || r->time > Vfx.now) break;
      r->time += 0.03f;
      if (t > 1 || a < 0.05f) {
        VfxReleaseRecord(list, r);
        released = true;
        break;
      }
      r->velocity[1] += r->size * 0.03f;
      for (float& v : r->velocity) v *= keep;
      r->position[0] += (r->velocity[0] + 20 * VfxRandom() - 10) * 0.03f;
      r->position[2] += (r->velocity[2] + 20 * VfxRandom() - 10) * 0.03f;
      r->position[1] += r->velocity[1] * 0.03f;
      if (a > 0.1f && (r->colour & 1)) {
        // Debris smoke is drawn without the slot's translation, so it needs the centre added to
        // get a world position.
        float p[3] = {slot.centre[0] + r->position[0], slot.centre[1] + r->position[1], slot.centre[2] + r->position[2]};
        int band = static_cast<int>(r->drag);
        if (band >= 0 && band < kVfxBands) VfxSpawnDebrisSmoke(r->time, p, s * 0.5f, r->fadeExponent, Vfx.debris[band]);
      }
    }
    if (released) continue;
    VfxSprite sp;
    for (int i = 0; i < 3; i++) sp.position[i] = r->position[i];
    sp.fullOrientation = true;
    sp.scale[0] = sp.scale[1] = sp.scale[2] = s;
    sp.colour = VfxByte(a * 255) << 24;
    sp.outcodeTest = false;
    GXScreenVertex v[4];
    if (VfxProjectSprite(sp, v)) VfxBufferQuad(v);
  }
  // Buffered quads take the texture pushed at the flush, so this must happen before the caller
  // pops it.
  VfxFlushBuffer();
}

void VfxSpawnDebrisSmoke(float time, const float position[3], float size, float k, EffectList* list) {
  EffectRecord* r = VfxTakeRecord();
  r->birth = r->time = time;
  float d[3] = {0.35f * VfxRandom(), 1, 0};
  float n = Length(d);
  float a = VfxRandom() * 360.0f * 0.017453292f;
  float x = d[0] / n, y = d[1] / n;
  r->velocity[0] = 500 * x * std::cos(a);
  r->velocity[1] = 500 * y;
  r->velocity[2] = -500 * x * std::sin(a);
  r->spin = VfxRandom() * 360;
  for (int i = 0; i < 3; i++) r->position[i] = position[i];
  r->fadeExponent = k;
  // The nominal life of 28 to 32 seconds is cut short by the exponent: with k = 40 the fade
  // reaches 0.005 near t = 0.12, or after about 3.5 to 4 seconds.
  r->rate = 1.0f / (28 + 4 * VfxRandom());
  r->size = size;
  EffectListInsert(list, r);
}

void VfxDrawDebrisSmoke(EffectList* list, float lift, const float wind[3]) {
  bool main = VfxMainViewPass();
  float dt = Vfx.now - Vfx.previous;
  for (EffectRecord *r = list->first, *next; r; r = next) {
    next = r->next;
    float t = (Vfx.now - r->birth) * r->rate;
    float p = t < 1 ? std::pow(1 - t, r->fadeExponent) : 0;
    if (t >= 1 || p <= 0.005f) {
      VfxReleaseRecord(list, r);
      continue;
    }
    if (main) {
      r->velocity[1] += lift * dt;
      r->position[0] += wind[0] * dt;
      r->position[2] += wind[2] * dt;
    }
    VfxSprite sp;
    for (int i = 0; i < 3; i++) sp.position[i] = r->position[i];
    float s = (r->size + 16) * t;
    sp.scale[0] = sp.scale[1] = sp.scale[2] = s;
    sp.rollDegrees = r->spin;
    sp.colour = VfxByte(p * 255) << 24;
    // The factor is 35 / 360, so sizes from 0 to 360 spread over indices 0 to 35; the clamp keeps
    // larger ones inside the set.
    int tex = MathClampInt(static_cast<int>(std::nearbyint(r->size * 0.0972222f)), 0, kVfxPuffSet - 1);
    VfxDrawSprite(sp, Vfx.puffSet[tex]);
  }
}

void VfxDrawShockRings(EffectList* list) {
  if (!list->first) return;
  bool alpha = VfxAlphaTextures();
  GXPushState();
  GXSetState(GX_RS_DEPTH_BIAS, 15);
  uint32_t lit = LitColour();
  for (EffectRecord *r = list->first, *next; r; r = next) {
    next = r->next;
    GXSetState(GX_RS_DEPTH_FUNC, r->colour == 1 ? 8 : 4);
    float age = Vfx.now - r->birth;
    float t = age * r->rate;
    float p = t < 1 ? std::pow(1 - t, 3.0f) : 0;
    if (t >= 1 || p <= 0.025f) {
      VfxReleaseRecord(list, r);
      continue;
    }
    float radius = age * r->size;
    VfxSprite sp;
    sp.position[0] = r->position[0], sp.position[1] = r->position[1] + 4, sp.position[2] = r->position[2];
    sp.flat = true;
    sp.scale[0] = sp.scale[1] = sp.scale[2] = radius;
    sp.colour = VfxByte(p * 255) << 24 | lit;
    sp.outcodeTest = false;
    GXTexture* tex = Vfx.cmprssn;
    if (!alpha) {
      const char* name = p > 0.8f ? "ringshock1" : p > 0.6f ? "ringshock2" : p > 0.4f ? "ringshock3"
                                                 : p > 0.2f ? "ringshock4" : "ringshock5";
      tex = GXLoadTexture(name, 37, 3);
    }
    VfxDrawSprite(sp, tex);
    ShakeTest(r->position, radius);
  }
  GXPopState();
}

// Skips finished flashes without releasing them, since the same records still feed the ring and
// the explosion lights; VfxDrawShockRings is what releases them. A flash lasts 0.09 seconds and
// grows three times as fast as the ring.
void VfxDrawShockFlashes(EffectList* list) {
  if (!list->first) return;
  GXPushState();
  GXSetState(GX_RS_DEPTH_BIAS, 15);
  uint32_t lit = LitColour();
  for (EffectRecord* r = list->first; r; r = r->next) {
    GXSetState(GX_RS_DEPTH_FUNC, r->colour == 1 ? 8 : 4);
    float age = Vfx.now - r->birth;
    float f = age * 11.1111f;
    if (!(f < 1) || f < 0) continue;
    float p = std::pow(1 - f, 0.2f);
    if (p <= 0.025f) continue;
    float s = age * r->size * 3;
    VfxSprite sp;
    sp.position[0] = r->position[0], sp.position[1] = r->position[1] + 8, sp.position[2] = r->position[2];
    sp.scale[0] = sp.scale[1] = sp.scale[2] = s;
    sp.colour = VfxByte(p * 255) << 24 | lit;
    sp.outcodeTest = false;
    VfxDrawSprite(sp, Vfx.blast);
    ShakeTest(r->position, s);
  }
  GXPopState();
}

// The class sets tint, life and height: kind stretches the sprite upwards and spin holds its base
// width, both read by DrawGround. The class is returned to the caller.
int VfxSpawnGroundBurst(float t0, const float point[3], EffectList* list, uint32_t colour, float s) {
  EffectRecord* r = VfxTakeRecord();
  int cls = VfxGroundClass(colour);
  switch (cls) {
    case 1: r->colour = 0xFFFFFF, r->kind = 1, r->fadeExponent = 2.0f, r->rate = 1.0f / (2 + 0.25f * VfxRandom()); break;
    case 2: r->colour = 0xFFFFFF, r->kind = 2, r->fadeExponent = 0.8f, r->rate = 1.0f / (1 + 0.25f * VfxRandom()); break;
    default: r->colour = 0x393929, r->kind = 1, r->fadeExponent = 0.8f, r->rate = 1.0f; break;
  }
  for (int i = 0; i < 3; i++) r->position[i] = point[i], r->velocity[i] = 0;
  r->spin = s / 2;
  r->size = 0;
  r->birth = r->time = t0;
  EffectListInsert(list, r);
  return cls;
}

int VfxSpawnGroundPuff(float t0, const float point[3], EffectList* list, uint32_t colour, float s) {
  EffectRecord* r = VfxTakeRecord();
  int cls = VfxGroundClass(colour);
  switch (cls) {
    case 1: r->colour = 0xFFFFFF, r->kind = 1, r->rate = 1.0f / (2 + 0.15f * VfxRandom()); break;
    case 2: r->colour = 0xFFFFFF, r->kind = 3, r->rate = 1.0f / (2 + 0.15f * VfxRandom()); break;
    default: r->colour = 0x393929, r->kind = 1, r->rate = 3.0303f; break;
  }
  r->fadeExponent = 3.0f;
  r->spin = s;
  r->size = 0;
  for (int i = 0; i < 3; i++) r->position[i] = point[i], r->velocity[i] = 0;
  r->birth = r->time = t0;
  EffectListInsert(list, r);
  return cls;
}

namespace {

// Ground bursts (puffs false) and ground puffs (puffs true).
void DrawGround(EffectList* list, bool puffs) {
  bool draw = VfxAlphaTextures();
  for (EffectRecord *r = list->first, *next; r; r = next) {
    next = r->next;
    float t = (Vfx.now - r->birth) * r->rate;
    float p = t < 1 ? std::pow(1 - t, r->fadeExponent) : 0;
    if (!(t < 1) || p <= 0.025f) {
      VfxReleaseRecord(list, r);
      continue;
    }
    if (!draw) continue;
    // For spin 5 at t = 0.5 this is 0.483 * 5 * 8, about 19.3. A burst with kind 1 then scales to
    // 29 across and 38.6 upwards.
    float s = std::pow(t > 0 ? t : 0, 1.05f) * r->spin * 8;
    uint32_t colour = VfxByte(p * 255) << 24 | r->colour;
    VfxSprite sp;
    for (int i = 0; i < 3; i++) sp.position[i] = r->position[i];
    sp.standing = true;
    sp.scale[0] = puffs ? s : s * 1.5f, sp.scale[1] = 2 * r->kind * s, sp.scale[2] = s;
    sp.colour = colour;
    VfxDrawSprite(sp, puffs ? Vfx.hitpf2 : Vfx.expuff);
    // Kind 3 is set just for class 2 puffs, which get a flat ring on the ground as well.
    if (puffs && r->kind == 3) {
      VfxSprite ring;
      ring.position[0] = r->position[0], ring.position[1] = r->position[1] + 0.5f, ring.position[2] = r->position[2];
      ring.flat = true;
      ring.scale[0] = ring.scale[1] = ring.scale[2] = s;
      ring.colour = colour;
      VfxDrawSprite(ring, Vfx.ripplex);
    }
  }
}

}  // namespace

void VfxDrawGroundBursts(EffectList* list) { DrawGround(list, false); }
void VfxDrawGroundPuffs(EffectList* list) { DrawGround(list, true); }

void VfxGroundPuffBelow(const float position[3], const float*, const float*, float, int) {
  if (!Vfx.ready) return;
  float from[3] = {position[0], position[1] + 1, position[2]}, down[3] = {0, 100, 0}, hit[4];
  uint32_t colour = 0;
  if (!TerrainSegmentHit(hit, &colour, from, down, 0)) return;
  Vfx.lastGroundColour = colour | 0xFF000000u;
  VfxSpawnGroundPuff(Vfx.now, hit, Vfx.groundPuffs[CloudBandAt(hit[1])], Vfx.lastGroundColour, 1.0f);
}

// Returns 0 when no puff was made, otherwise the ground class from 1 to 3, so callers can tell a
// ground hit from none.
int VfxImpactDust(Entity* round) {
  if (!Vfx.ready || !round) return 0;
  float hit[4];
  uint32_t colour = 0;
  if (!TerrainSegmentHit(hit, &colour, round->position, round->velocity, round->id)) return 0;
  Vfx.lastGroundColour = colour | 0xFF000000u;
  float t0 = BackDated(round->position, hit, round->velocity);
  return VfxSpawnGroundPuff(t0, hit, Vfx.groundPuffs[CloudBandAt(hit[1])], Vfx.lastGroundColour, 1.0f);
}

int VfxHitSparks(Entity*, Entity* target, const float position[3]) {
  if (!Vfx.ready) return 4;
  int band = CloudBandAt(position[1]);
  int sparks = 4 + static_cast<int>(std::nearbyint(4 * VfxRandom()));
  for (int i = 0; i < sparks; i++) VfxSpawnHitSpark(Vfx.now, position, Vfx.sparks[band], 0xFFFFFFFFu);
  int n = static_cast<int>(std::nearbyint(10 * VfxRandom())) * 8;
  int m = static_cast<int>(std::nearbyint(5 * VfxRandom()));
  const float none[3] = {0, 0, 0};
  const float* v = target ? target->velocity : none;
  // n is a multiple of 8 from 0 to 80, so this passes from 56 up. It splits the m fragments: k of
  // them trail smoke, the rest do not.
  if (n > 50) {
    int k = static_cast<int>(std::nearbyint(VfxRandom() * m));
    VfxSpawnFragmentSystem(position, v, 5, 10, 0.05f, 0.1f, static_cast<float>(n), k, 1);
    m -= k;
  }
  VfxSpawnFragmentSystem(position, v, 5, 10, 0.05f, 0.1f, static_cast<float>(n), m, 0);
  return 4;
}

void VfxSpawnHitSpark(float time, const float position[3], EffectList* list, uint32_t colour) {
  EffectRecord* r = VfxTakeRecord();
  r->birth = r->time = time;
  r->colour = colour;
  r->spin = VfxRandom() * 360;
  for (int i = 0; i < 3; i++) r->position[i] = position[i];
  float d[3];
  VfxRandomDirection(d);
  float speed = 30 + 10 * VfxRandom();
  for (int i = 0; i < 3; i++) r->velocity[i] = d[i] * speed;
  r->rate = 2.0f;
  r->fadeExponent = 0.2f;
  r->size = 0;
  r->drag = 0.92f + 0.4f * VfxRandom();
  EffectListInsert(list, r);
}

void VfxDrawHitSparks(EffectList* list) {
  bool main = VfxMainViewPass();
  float dt = Vfx.now - Vfx.previous;
  for (EffectRecord *r = list->first, *next; r; r = next) {
    next = r->next;
    float t = (Vfx.now - r->birth) * r->rate;
    float p = t < 1 ? std::pow(1 - t, 0.2f) : 0;
    if (!(t < 1) || p <= 0.025f) {
      VfxReleaseRecord(list, r);
      continue;
    }
    if (main) {
      // Drag is the share of speed kept over one second; raising it to dt makes the slowing
      // independent of frame length.
      float keep = VfxFastPow(r->drag, dt);
      for (int i = 0; i < 3; i++) r->velocity[i] *= keep, r->position[i] += r->velocity[i] * dt;
    }
    VfxSprite sp;
    for (int i = 0; i < 3; i++) sp.position[i] = r->position[i];
    float s = std::pow(t > 0 ? t : 0, 1.05f) * 8 * 0.35f;
    sp.scale[0] = sp.scale[1] = sp.scale[2] = s;
    sp.rollDegrees = r->spin;
    sp.colour = VfxByte(p * 255) << 24 | 0xFFFFBFu;
    VfxDrawSprite(sp, Vfx.blast);
  }
}

void VfxSmallBurst(const float position[3], const float velocity[3]) {
  if (!Vfx.ready) return;
  VfxSpawnFirePuff(Vfx.now, position, velocity, Vfx.fire[CloudBandAt(position[1])], 0x01010101u);
}
