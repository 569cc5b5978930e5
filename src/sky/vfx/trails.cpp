// Smoke trails of damaged entities, fire at damaged parts and the constant part plumes:
// puffs for every 1/30 s emission tick since the entity's last emission, back-dated and
// carried forward to the present.
#include <cmath>

#include "app/clock.h"
#include "render/model.h"
#include "render/parts.h"
#include "sky/clouds.h"
#include "sky/vfx.h"
#include "sky/vfx/effects.h"
#include "world/entity.h"

namespace {

// Each emission loop steps a birth time from the entity's effectTime up to and including
// Vfx.previous, so the puff count follows elapsed time and not the frame rate. A gap of 0.05 s
// yields two puffs, at 0 and 0.033. The loops only read effectTime, so smoke, fire and part trails
// of one entity can cover the same interval.
constexpr float kTick = 1.0f / 30.0f;

// Start values shared by all puffs of one emission call: origin p, base velocity b, the speed
// factor k that sets the drag, and the cloud band that selects the effect list.
struct Head {
  float p[3];
  float b[3];
  float k;
  int band;
};

// The current model matrix's origin.
void MatrixOrigin(float out[3]) {
  // The context is dereferenced untested, so callers check GXCurrentContext first. Elements 12 to
  // 14 are the translation of the matrix on top of stack 0.
  const GXC* c = GXCurrentContext;
  const GXMatrix& m = c->stacks[0].matrices[c->stacks[0].depth];
  out[0] = static_cast<float>(m.m[12]), out[1] = static_cast<float>(m.m[13]), out[2] = static_cast<float>(m.m[14]);
}

// Base velocity sign x 0.1 x the entity's velocity, raised by 200 k (k = 1 / (v + 1)).
void BaseVelocity(Head* h, const Entity* e, float sign) {
  float v2 = 0;
  for (int i = 0; i < 3; i++) h->b[i] = sign * 0.1f * e->velocity[i], v2 += h->b[i] * h->b[i];
  float v = std::sqrt(v2);
  // v is a tenth of the entity's speed. Anything below 5 counts as 4, which caps k at 0.2 and the
  // upward raise at 40. The raise is added after v is taken, so it does not feed back into k.
  if (v < 5) v = 4;
  h->k = 1.0f / (v + 1);
  h->b[1] += 200 * h->k;
}

// The common head of the smoke and fire emitters; false when nothing is emitted. The matrix
// is pushed on success (the caller pops it).
bool EmitterHead(Head* h, Entity* e, uint32_t partId) {
  // The negated comparison stops emission while the simulation stands still, and would also refuse
  // a NaN step.
  if (!Vfx.ready || !GXCurrentContext || !(SimClock.scaledStep > 0) || !e->models[0]) return false;
  ModelNode* node = ModelFindNode(e->models[0], partId);
  if (!node) return false;
  GXMatrixMode(0);
  // All failing returns lie above this push, so a false result leaves the matrix stack balanced
  // and only a true one obliges the caller to pop.
  GXPushMatrix();
  PartDrawEffects(e, node, 0);
  MatrixOrigin(h->p);
  h->band = CloudBandAt(h->p[1]);
  BaseVelocity(h, e, -1);
  return true;
}

// Zero means "use the default", so a caller cannot request pure black with it. The emitters call
// this once before their loop, so the puffs of one call share a shade.
uint32_t DefaultSmoke(uint32_t colour) {
  if (colour) return colour;
  uint32_t g = VfxByte(255 * 0.03f * VfxRandom()), b = VfxByte(255 * 0.03f * VfxRandom());
  return g << 8 | b;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void VfxEmitSmokeTrail(Entity* e, uint32_t partId, float damage, int colourArg) {
  // Damage below 5 leaves no trail.
  if (!e || 2 * damage < 10) return;
  Head h;
  if (!EmitterHead(&h, e, partId)) return;
  // The drag is the base of a power of the age, so a smaller value stops a puff sooner. At v = 4
  // the product is 5.6 and the cap of 0.97 applies; at v = 55 it is 28/56 = 0.5.
  float drag = Clamp(28 * h.k, 0, 0.97f);
  uint32_t colour = DefaultSmoke(static_cast<uint32_t>(colourArg));
  float height = e->position[1] - e->GroundHeight(nullptr);
  // The drawer multiplies the sprite size by lift to raise the puff: at height 4 that is 0.75 of
  // its size. The test keeps zero and negative heights out of the division.
  float lift = height > 1 ? 1 - 1 / height : 1;
  // Smoke has one list per cloud band and entity slot, because the drawer measures each puff
  // against the first one of its own list.
  EffectList* list = Vfx.trails[h.band * kVfxSlots + VfxEntitySlot(e)];
  for (float tau = e->effectTime; tau <= Vfx.previous; tau += kTick) {
    float s = 0.66f * damage * (VfxRandom() + VfxRandom() + VfxRandom());
    if (s > 100) s = 100;
    // More damage gives a smaller fade exponent and so a longer visible puff. With all draws at
    // 0.5, damage 100 gives s = 99 and an exponent of 11.25, while damage 10 gives 9.9 and 100.35.
    // The cap on s keeps the exponent at 0.25 or more.
    float kf = 100 - s + 20 * VfxRandom() + 0.25f;
    VfxSpawnTrailPuff(tau, h.p, h.b, lift, drag, VfxRandom(), kf, list, colour);
  }
  GXPopMatrix();
}

void VfxSpawnTrailPuff(float birth, const float p[3], const float b[3], float lift, float drag, float u, float k,
                       EffectList* list, uint32_t colour) {
  float age = Vfx.now - birth;
  // The longest lifetime set below is 16 s, so an older puff would already be over. Leaving before
  // VfxTakeRecord avoids taking a record that is never inserted.
  if (age > 16) return;
  EffectRecord* r = VfxTakeRecord();
  float v[3];
  VfxJitter(v, b, 2);
  float keep = VfxFastPow(drag, age);
  for (int i = 0; i < 3; i++) r->velocity[i] = v[i] * keep;
  for (int i = 0; i < 3; i++) r->position[i] = p[i] + (kVfxWind[i] + r->velocity[i]) * age;
  r->birth = r->time = birth;
  r->colour = colour;
  r->drag = drag;
  r->spin = VfxRandom() * 360;
  float q = VfxRandom();
  // The fourth power reaches 0.6 only for draws of about 0.88 and up, so roughly one puff in eight
  // gets kind 1. The drawer adds kind to the opacity factor, which keeps these puffs visible even
  // when the trail is seen end on.
  r->kind = q * q * q * q >= 0.6f ? 1.0f : 0.0f;
  r->lift = lift;
  r->size = u;
  r->fadeExponent = k;
  r->rate = 1.0f / (10 + 6 * VfxRandom());
  EffectListInsert(list, r);
}

namespace {

// The trail and part-trail drawer; part trails differ as the flag says.
void DrawTrail(EffectList* list, const float axis[3], bool part) {
  EffectRecord* newest = list->first;
  if (!newest) return;
  bool main = VfxMainViewPass();
  bool alpha = VfxAlphaTextures();
  float dt = Vfx.now - Vfx.previous;
  // The position is copied because the first pass of the loop may move or release that record,
  // while the later puffs are still measured from it.
  float n[3] = {newest->position[0], newest->position[1], newest->position[2]};
  for (EffectRecord *r = list->first, *next; r; r = next) {
    // The successor is read first, since r may be released before the loop advances.
    next = r->next;
    float f;
    if (r == newest) {
      f = part ? 0.1f : 0.0f;
    } else {
      float d[3] = {n[0] - r->position[0], n[1] - r->position[1], n[2] - r->position[2]};
      float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      float c = len > 0 ? (axis[0] * d[0] + axis[1] * d[1] + axis[2] * d[2]) / len : 0;
      float c2 = c * c, c4 = c2 * c2;
      // Puffs whose line to the newest one runs along the axis are thinned out. With a cosine of
      // 0.9 and kind 0, smoke uses the fourth power and keeps 0.34, while part trails use the
      // sixteenth and keep 0.81.
      f = r->kind + 1 - (part ? c4 * c4 * c4 * c4 : c4);
    }
    float age = Vfx.now - r->birth;
    float t = age * r->rate;
    float p = t < 1 ? std::pow(1 - t, r->fadeExponent) : 0;
    // A large exponent ends a puff long before its lifetime: at 100, p drops to the limit of
    // 0.0125 when t is about 0.043. The test on p excludes view angle and ramp, because a puff
    // hidden by those may become visible later.
    if (!(t < 1) || 2 * p <= 0.025f) {
      VfxReleaseRecord(list, r);
      continue;
    }
    // Only the main pass advances the records; otherwise a further pass in the same frame would
    // move them by dt again.
    if (main) {
      float keep = VfxFastPow(r->drag, dt);
      for (float& v : r->velocity) v *= keep;
      if (part) {
        for (int i = 0; i < 3; i++) r->position[i] += r->velocity[i] * dt;
      } else {
        r->position[0] += (r->velocity[0] + kVfxWind[0]) * dt;
        r->position[2] += r->velocity[2] * dt;
        r->position[1] += r->velocity[1] * dt;
        r->spin += 80 * p * p * dt;
      }
    }
    // Smoke gains opacity over its first ten seconds, so a puff aged 2 s has a fifth of it. Part
    // trails start at full strength.
    float ramp = part ? 1.0f : (age / 10 < 1 ? age / 10 : 1.0f);
    float a = 2 * p * f * ramp;
    if (a <= 0.025f) continue;
    float s = part ? 37 * std::pow(t > 0 ? t : 0, 1.35f) + 2 * r->size : 120 * std::pow(t > 0 ? t : 0, 1.05f) + 2 * r->size;
    VfxSprite sp;
    sp.position[0] = r->position[0];
    sp.position[1] = r->position[1] + (part ? 0 : r->lift * s);
    sp.position[2] = r->position[2];
    sp.scale[0] = sp.scale[1] = sp.scale[2] = s;
    sp.rollDegrees = r->spin;
    sp.colour = alpha ? (VfxByte(a * 255) << 24 | r->colour) : (0xFF000000u | VfxByte(a * 255) * 0x010101u);
    int tex = MathClampInt(static_cast<int>(std::nearbyint(r->size * 0.0972222f)), 0, kVfxPuffSet - 1);
    VfxDrawSprite(sp, Vfx.puffSet[tex]);
  }
}

}  // namespace

void VfxDrawTrailPuffs(EffectList* list, const float axis[3]) { DrawTrail(list, axis, false); }
void VfxDrawPartTrailPuffs(EffectList* list, const float axis[3]) { DrawTrail(list, axis, true); }

void VfxEmitFire(Entity* e, uint32_t partId, float strength) {
  // Strength below 40 gives no fire.
  if (!e || strength / 4 < 10) return;
  Head h;
  if (!EmitterHead(&h, e, partId)) return;
  // Fire lists are indexed by cloud band alone and shared by all entities in it. That works
  // because the fire drawer compares no puff with another.
  for (float tau = e->effectTime; tau <= Vfx.previous; tau += kTick)
    VfxSpawnFirePuff(tau, h.p, h.b, Vfx.fire[h.band], 0xFFFFFFFFu);
  GXPopMatrix();
}

void VfxSpawnFirePuff(float birth, const float p[3], const float v[3], EffectList* list, uint32_t colour) {
  float age = Vfx.now - birth;
  EffectRecord* r = VfxTakeRecord();
  float j[3];
  VfxJitter(j, v, 1);
  // The fire drawer uses its own literal 0.88 instead of this field, so both places must change
  // together.
  r->drag = 0.88f;
  float keep = VfxFastPow(0.88f, age);
  for (int i = 0; i < 3; i++) r->velocity[i] = j[i] * keep;
  for (int i = 0; i < 3; i++) r->position[i] = p[i] + (kVfxWind[i] + r->velocity[i]) * age;
  r->birth = r->time = birth;
  r->colour = colour;
  r->spin = VfxRandom() * 360;
  r->kind = VfxRandom() >= 0.6f ? 1.0f : 0.0f;
  r->fadeExponent = 1.0f;
  r->size = VfxRandom();
  // The size draw also sets the lifetime: 0 lives 0.75 s and 1 lives 2.25 s. A back-dated puff
  // that is already over is still inserted, and the drawer releases it on its next pass.
  r->rate = 1.0f / (0.75f + 1.5f * r->size);
  EffectListInsert(list, r);
}

void VfxDrawFirePuffs(EffectList* list) {
  bool main = VfxMainViewPass();
  bool alpha = VfxAlphaTextures();
  float dt = Vfx.now - Vfx.previous;
  float keep = VfxFastPow(0.88f, dt);
  for (EffectRecord *r = list->first, *next; r; r = next) {
    next = r->next;
    float t = (Vfx.now - r->birth) * r->rate;
    float p = 1 - t;
    if (!(t < 1) || 2 * p <= 0.025f) {
      VfxReleaseRecord(list, r);
      continue;
    }
    float a = 2 * p;
    if (main) {
      for (float& v : r->velocity) v *= keep;
      r->position[0] += (r->velocity[0] + kVfxWind[0]) * dt;
      r->position[2] += r->velocity[2] * dt;
      r->position[1] += r->velocity[1] * dt;
      r->spin += 80 * p * p * dt;
    }
    float s = r->size + 12 * std::pow(t > 0 ? t : 0, 1.45f) + 0.75f;
    VfxSprite sp;
    for (int i = 0; i < 3; i++) sp.position[i] = r->position[i];
    sp.scale[0] = sp.scale[1] = sp.scale[2] = s;
    sp.rollDegrees = r->spin;
    sp.colour = alpha ? (VfxByte(a * 255) << 24 | 0xFFFFFFu) : VfxByte(a * 255) * 0x010101u;
    // The size draw also picks the texture, so a puff keeps the same one for life: 0.5 selects
    // index 4, subject to the clamp.
    int tex = MathClampInt(static_cast<int>(std::nearbyint(r->size * 8)), 0, kVfxBurstSet - 1);
    VfxDrawSprite(sp, Vfx.burstSet[tex]);
  }
}

void VfxPartTrail(Entity* e, uint32_t partId) {
  if (!e || !Vfx.ready || !GXCurrentContext || !(SimClock.scaledStep > 0) || !e->models[0]) return;
  ModelNode* node = ModelFindNode(e->models[0], partId);
  if (!node) return;
  GXMatrixMode(0);
  // VfxEmitPartTrail reads its origin from the current matrix, so the part's transform must be in
  // place before the call and is undone afterwards.
  GXPushMatrix();
  PartDrawEffects(e, node, 0);
  VfxEmitPartTrail(e, 0, 400, 0x999999u);
  GXPopMatrix();
}

// Neither pushes nor pops a matrix: the caller must already have placed the current one at the
// emitting part.
void VfxEmitPartTrail(Entity* e, int, float d, uint32_t colour) {
  if (!e || !Vfx.ready || !GXCurrentContext || !(SimClock.scaledStep > 0) || !(d > 10)) return;
  Head h;
  MatrixOrigin(h.p);
  h.band = CloudBandAt(h.p[1]);
  BaseVelocity(&h, e, 1);
  float drag = Clamp(28 * h.k, 0, 0.97f);
  colour = DefaultSmoke(colour);
  EffectList* list = Vfx.partTrails[h.band * kVfxSlots + VfxEntitySlot(e)];
  for (float tau = e->effectTime; tau <= Vfx.previous; tau += kTick) {
    float s = 0.33f * d * (VfxRandom() + VfxRandom() + VfxRandom());
    float kf = 100 - (s < 100 ? s : 100) + 20 * VfxRandom() + 0.25f;
    VfxSpawnPartTrailPuff(tau, h.p, h.b, drag, VfxRandom(), kf, list, colour);
  }
}

// Part puffs live a fixed 4 s and ignore the wind, here as in the drawer. Their lift is not set
// because the drawer does not read it for part trails.
void VfxSpawnPartTrailPuff(float birth, const float p[3], const float b[3], float drag, float u, float k,
                           EffectList* list, uint32_t colour) {
  float age = Vfx.now - birth;
  EffectRecord* r = VfxTakeRecord();
  float v[3];
  VfxJitter(v, b, 0.5f);
  float keep = VfxFastPow(drag, age);
  for (int i = 0; i < 3; i++) r->position[i] = p[i] - v[i] * age, r->velocity[i] = v[i] * keep;
  r->birth = r->time = birth;
  r->colour = colour;
  r->drag = drag;
  r->spin = VfxRandom() * 360;
  r->rate = 0.25f;
  r->size = u;
  r->fadeExponent = k;
  r->kind = VfxRandom();
  EffectListInsert(list, r);
}
