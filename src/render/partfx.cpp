// Effects emitted at parts and entities, the default damage-effects callback and the
// explosion billboard.
#include <cstdio>

#include "app/clock.h"
#include "app/config.h"
#include "flight/damage.h"
#include "gx/gxtex.h"
#include "render/model.h"
#include "render/parts.h"
#include "render/ticks.h"
#include "render/visual.h"
#include "sky/vfx.h"
#include "world/classes.h"
#include "world/terrain.h"

// Emits nothing, but still stamps effectTime with the current simulation time.
void EntityDamageFxNone(Entity* e) { e->effectTime = SimClock.simTime; }

// The range is half-open: a value equal to low emits and one equal to high does not, so bands that
// share a bound never both fire. Nothing is emitted while the scaled step is zero.
void EmitPartDamageEffect(Entity* e, uint32_t partId, float value, float low, float high) {
  if (low <= value && value < high && SimClock.scaledStep > 0) VfxEmitFire(e, partId, value);
}

namespace {

// The class word is tested before the cast, so flightStep is read only from an aircraft.
bool HasFlightStep(Entity* e) {
  return e->ClassWord() == kClassAircraft && static_cast<Aircraft*>(e)->flightStep != nullptr;
}

}  // namespace

// The burst starts at the translation of the current model matrix, so call this while the part's
// own transform is on top of the stack.
void EmitPartBurst(Entity* e) {
  if (!TickTwelfth()) return;
  GXC* c = GXCurrentContext;
  if (!c) return;
  const GXMatrix& m = c->stacks[0].matrices[c->stacks[0].depth];
  float p[3] = {static_cast<float>(m.m[12]), static_cast<float>(m.m[13]), static_cast<float>(m.m[14])};
  float v[3] = {e->velocity[0] * 0.95f, e->velocity[1] * 0.95f + 0.3f, e->velocity[2] * 0.95f};
  if (p[1] >= TerrainHeightAt(e->position, nullptr) + 15.0f && HasFlightStep(e)) {
    // Each component draws its own random divisor, so the direction shifts slightly as well as the
    // speed.
    for (float& x : v) x /= 1.0f + RandomFloat(80) * 0.001f;
  } else {
    // Near the ground, or without a flight step, the entity's climb or sink is discarded for a
    // fixed upward speed plus a random part.
    v[0] *= 0.3f;
    v[1] = 16.0f + RandomFloat(6);
    v[2] *= 0.3f;
    p[1] += 1.0f;
  }
  for (float& x : p) x += RandomFloat(0.6f) - 0.3f;
  p[1] += 0.25f;
  // Backs the start along the velocity; an upward speed of 16 lowers it by 0.176.
  for (int i = 0; i < 3; i++) p[i] -= v[i] * 0.011f;
  VfxSmallBurst(p, v);
}

// Works from the entity's position, not the matrix stack, and has no tick gate, so the caller sets
// the rate. Unlike in EmitPartBurst, a high entity that is not an aircraft keeps its own velocity.
void EmitGunnerFire(Entity* e) {
  float p[3] = {e->position[0], e->position[1] + 0.7f, e->position[2]};
  float v[3] = {e->velocity[0] * 0.962f, e->velocity[1] * 0.962f + 0.8f, e->velocity[2] * 0.962f};
  bool aircraftWithoutStep = e->ClassWord() == kClassAircraft && !HasFlightStep(e);
  if (p[1] < TerrainHeightAt(e->position, nullptr) + 15.0f || aircraftWithoutStep) {
    v[0] *= 0.3f;
    v[1] = 16.0f + RandomFloat(6);
    v[2] *= 0.3f;
    p[0] -= v[0] * 0.011f;
    p[2] -= v[2] * 0.011f;
    p[1] += 1.0f;
  } else {
    for (float& x : v) x /= 1.0f + RandomFloat(80) * 0.001f;
    for (int i = 0; i < 3; i++) p[i] -= v[i] * 0.011f;
  }
  p[0] += RandomFloat(4) - 2;
  p[1] += RandomFloat(3) - 1.5f;
  p[2] += RandomFloat(4) - 2;
  VfxSmallBurst(p, v);
}

void ExplosionDraw(Entity* e, int pass) {
  if (pass != 2 || e->ClassWord() != kClassScenery) return;
  auto* b = static_cast<BehaviourObject*>(e);
  int frame = b->frame;
  if (TickTwelfth()) {
    frame += 1;
    // With little texture memory each tick advances two frames, so 10 goes to 12 and every other
    // texture is skipped.
    if (ConfigValues.megsOfTextureMem < 4) frame += 1;
  }
  float w = 0, h = 0;
  Model* model = b->models[0];
  // Drawing stops short of the limit: with a frameLimit of 30, frame 25 is the last one drawn.
  if (frame + 4 < b->frameLimit && GXSphereScreenSize(&w, &h, b->position, 14.5f) && h > 2.0f && model &&
      model->nodes && model->nodes[0].groups) {
    GXC* c = GXCurrentContext;
    PartMaterialPush(&PartMaterialFlak);
    GXPushMatrix();
    GXTranslate(b->position[0], b->position[1], b->position[2]);
    GXPushState();
    GXSetState(GX_RS_BLEND, 2);
    GXSetState(GX_RS_DEPTH_WRITE, 0);
    // The view's rotation undone, at the place of the current model matrix: a billboard.
    GXMatrix view = c->stacks[1].matrices[c->stacks[1].depth], inverse;
    // Clearing the translation leaves only the view's rotation to invert; the place is copied in
    // from the model matrix below.
    view.m[12] = view.m[13] = view.m[14] = 0;
    if (!GXMatInverseAffine(&inverse, &view)) inverse = GXIdentityMatrix;
    const GXMatrix& model0 = c->stacks[0].matrices[c->stacks[0].depth];
    for (int i = 12; i < 15; i++) inverse.m[i] = model0.m[i];
    GXPushMatrixValue(&inverse);
    GXRotateY(3.141f);
    char name[16];
    // The remainder keeps the number to two digits: frame 103 gives "flak03".
    std::snprintf(name, sizeof name, "flak%02d", frame < 0 ? 0 : frame % 100);
    GXPushTextureByName(name, 68, 3);
    MeshGroup* g = model->nodes[0].groups;
    GXTLR_TriList(g->vertices, g->vertexCount, g->indices, g->faceCount * 3, g->planes, 1);
    GXPopTexture();
    GXPopState();
    // The first pop drops the billboard matrix, the second the translated one, which gives the
    // caller's matrix back.
    GXPopMatrix();
    GXPopMatrix();
    GXPopMaterial();
  }
  // Stored even when nothing was drawn, so an explosion that is off screen or too small still runs
  // on.
  b->frame = frame;
}
