// Flak bursts: one to five dark puffs in a random walk of 50-unit steps that bloom quickly,
// drift with the wind and fade over several seconds.
#include <cmath>
#include <initializer_list>

#include "sky/clouds.h"
#include "sky/flakburst.h"
#include "sky/vfx.h"
#include "sky/vfx/effects.h"
#include "sound/sfx.h"

namespace {
// Turns one burst position into a sound and a cluster of puffs, then animates those puffs until
// they fade. The burst adds records to the flak list of the starting height's band, and the draw
// moves them in the main view pass and releases spent ones. The sound plays even while the effect
// pools are not ready.
constexpr float kSpread = 50;
}

void VfxFlakBurst(float x, float y, float z) {
  float p[3] = {x, y, z};
  SfxPlayEffectAt(122, p, 0);
  if (!Vfx.ready) return;
  EffectList* list = Vfx.flak[CloudBandAt(y)];
  VfxSpawnFlakPuff(Vfx.now, p, list);
  // A failed roll skips the step as well as the puff, and later rolls still happen. The average is
  // 1 + 0.5 + 0.4 + 0.5 + 0.4 = 2.8 puffs.
  for (float chance : {0.5f, 0.4f, 0.5f, 0.4f}) {
    if (!(VfxRandom() < chance)) continue;
    for (float& c : p) c += (2 * VfxRandom() - 1) * kSpread;
    VfxSpawnFlakPuff(Vfx.now, p, list);
  }
}

void VfxSpawnFlakPuff(float time, const float position[3], EffectList* list) {
  EffectRecord* r = VfxTakeRecord();
  r->birth = r->time = time;
  float d[3] = {0.35f * VfxRandom(), 1, 0};
  float n = std::sqrt(d[0] * d[0] + 1);
  float a = VfxRandom() * 360.0f * 0.017453292f;
  float speed = 25 * VfxRandom();
  r->velocity[0] = d[0] / n * std::cos(a) * speed;
  r->velocity[1] = 1 / n * speed;
  r->velocity[2] = -d[0] / n * std::sin(a) * speed;
  r->spin = 0.45f;
  for (int i = 0; i < 3; i++) r->position[i] = position[i];
  r->rate = VfxAlphaTextures() ? 0.05f : 0.2f;
  r->fadeExponent = 4 + 2 * VfxRandom();
  r->size = VfxRandom() * 360;
  EffectListInsert(list, r);
}

void VfxDrawFlakPuffs(EffectList* list, float lift, const float wind[3]) {
  bool main = VfxMainViewPass();
  bool alpha = VfxAlphaTextures();
  float dt = Vfx.now - Vfx.previous;
  for (EffectRecord *r = list->first, *next; r; r = next) {
    next = r->next;
    float t = (Vfx.now - r->birth) * r->rate;
    // The bloom ends at t = 1/160, which is 0.125 seconds at rate 0.05; the next lines clamp and
    // smooth it.
    float g = 160 * t;
    g = g < 0 ? 0 : (g > 1 ? 1 : g);
    float e = g * g * (3 - 2 * g);
    // Here fadeExponent is a multiplier from 4 to 6, so a starts at 3 to 4.5 and VfxByte holds it
    // at full. With 4, fading becomes visible from t = 0.44.
    float a = (1 - std::sqrt(t > 0 ? t : 0)) * r->fadeExponent * 0.75f;
    if (a <= 0.0099f || t > 1) {
      VfxReleaseRecord(list, r);
      continue;
    }
    if (main) {
      r->velocity[1] += lift * dt;
      for (int i = 0; i < 3; i++) r->position[i] += (r->velocity[i] + wind[i]) * dt;
    }
    VfxSprite sp;
    for (int i = 0; i < 3; i++) sp.position[i] = r->position[i];
    float s = (e + 2 * t) * (4 + r->size / 4) + 5;
    sp.scale[0] = sp.scale[1] = sp.scale[2] = s;
    sp.rollDegrees = r->size;
    sp.outcodeTest = false;
    sp.colour = alpha ? VfxByte(a * 255) << 24 : VfxByte(a * 255) * 0x010101u;
    int tex = MathClampInt(static_cast<int>(std::nearbyint(r->size * 0.0972222f)), 0, kVfxPuffSet - 1);
    VfxDrawSprite(sp, Vfx.puffSet[tex]);
  }
}
