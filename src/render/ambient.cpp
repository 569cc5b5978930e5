// Deer, parachutes and the edit marker.
#include "render/ambient.h"

#include <cmath>

#include "app/maths.h"
#include "flight/damage.h"
#include "gx/gxtex.h"
#include "missions/triggeroffset.h"
#include "render/behaviour.h"
#include "render/drawnode.h"
#include "render/model.h"
#include "render/ticks.h"
#include "render/visual.h"
#include "sound/sfx.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"

// Spawns, moves and draws deer and parachutes, and starts or drops the edit marker. A spawn
// routine fills a new behaviour object and hands it to EntityAdd; after that the move routine does
// the physics and decides when the object ends, while the draw routine steps the animation. The
// two halves meet in frame, frameLimit and the killed flag: once drawing brings frame up to
// frameLimit, the next move posts the destroyed event. ParachuteMove also changes frames by
// height, so its frame numbers must agree with those in ParachuteDraw. EditorMarkedEntity is
// shared with EditorMarkerRoutine, which releases the entity when the marker's life ends.
Entity* EditorMarkedEntity = nullptr;

namespace {

const GXMaterial kDeerMaterial = {{0.2f, 0.2f, 0.2f, 0}, {0, 0, 0, 0.5f}, {0, 0, 0, 0}, {0.8f, 0.8f, 0.6f, 0}, 0};
const GXMaterial kParachuteMaterial = {{0.3f, 0.3f, 0.3f, 0}, {0, 0, 0, 0.5f}, {0, 0, 0, 0}, {0.7f, 0.7f, 0.6f, 0}, 0};

// The killed flag of deer and parachutes lives in the word that debris use as their part index;
// parachutes keep their tick countdown in the word after it.
int& Killed(BehaviourObject* b) { return b->partIndex; }
uint32_t& Countdown(BehaviourObject* b) { return b->debrisFlags; }

void PostDestroy(Entity* e) {
  uint32_t id = e->id;
  EventPost(4, kEventEntityDestroyed, &id, 256);
}

// The animation frame is used directly as an index into the nodes of the first model. A missing
// model or a frame outside the node array gives null.
ModelNode* FrameNode(Entity* e, int frame) {
  Model* m = e->models[0];
  if (!m || !m->nodes || frame < 0 || frame >= m->nodeCount) return nullptr;
  return &m->nodes[frame];
}

// Leaves one matrix, one material and one texture pushed, so each call needs a PopLook after the
// mesh is drawn.
void PushLook(Entity* e, const GXMaterial& material) {
  GXPushMatrix();
  GXPushMaterial(&material);
  Model* m = e->models[0];
  // Both branches push a texture, because PopLook pops one whichever was taken.
  if (m && m->textureNames)
    GXPushTextureByName(m->textureNames[0], 37, 259);
  else
    GXPushNullTexture();
  GXTranslate(e->position[0], e->position[1], e->position[2]);
  GXRotateY(e->attitude[0]);
  GXRotateX(-e->attitude[1]);
  GXRotateZ(-e->attitude[2]);
}

void PopLook() {
  GXPopMaterial();
  GXPopMatrix();
  GXPopTexture();
}

}  // namespace

// Pass a deer or a parachute and nothing else: on debris the same word is the part index, so this
// would turn the piece into part 1.
void AmbientSetKilled(BehaviourObject* b) { Killed(b) = 1; }

MeshGroup* DeerSpawn(float x, float y, float z, float life, uint32_t source) {
  BehaviourObject* d = BehaviourObjectNew("DEER");
  if (!d) return nullptr;
  d->routine = DeerMove;
  d->flags = 0;
  d->id = 0;
  // The height argument is not used. Starting at 0 passes the altitude test in DeerMove, and the
  // terrain clamp there lifts the deer to 0.2 above the ground.
  d->position[0] = x, d->position[1] = 0, d->position[2] = z;  // the first step puts it on the ground
  d->velocity[0] = 0, d->velocity[1] = 0, d->velocity[2] = 8.0f;
  d->attitude[0] = d->attitude[1] = d->attitude[2] = 0;
  d->life = life;
  d->source = source;
  d->frameLimit = 7;
  d->frame = 0;
  d->word1 = 1;
  Killed(d) = 0;
  EntityAdd(d, 1, -1);
  return ModelBakeRootOffset(d->models[0]);
}

void DeerMove(BehaviourObject* d, float dt) {
  d->life -= dt;
  // A living deer ends through its life, since DeerDraw wraps its frame before the limit. A killed
  // one ends when its death frames have run up to the limit of 14.
  if (d->life > 0 && d->frame < d->frameLimit && d->position[1] >= 0) {
    d->velocity[1] -= 9.8f * dt;
    for (int i = 0; i < 3; i++) d->position[i] += d->velocity[i] * dt, d->attitude[i] += d->rates[i] * dt;
    if (d->position[1] <= 1600) {
      float g = TerrainHeightAt(d->position, nullptr) + 0.2f;
      if (d->position[1] < g) {
        d->position[1] = g;
        // Landing reverses a fifth of the fall: a vertical speed of -5 becomes +1, so small hops
        // die out within a few steps.
        d->velocity[1] *= -0.2f;
        for (float& r : d->rates) r *= 0.1f;
      }
    }
    return;
  }
  PostDestroy(d);
}

void DeerDraw(Entity* e, int pass) {
  auto* d = static_cast<BehaviourObject*>(e);
  // The first draw after the kill jumps to the death frames 8 to 13 and raises the limit to match.
  // The frame is then at least 8, so the sound starts once and the jump is not repeated.
  if (Killed(d) && d->frame < 8) {
    d->frameLimit = 14;
    d->frame = 8;
    SfxPlayEffect(kSfxAnimalDie, d, 0);
  }
  ModelNode* node = FrameNode(d, d->frame);
  PushLook(d, kDeerMaterial);
  if (TickSeventh()) {
    d->frame++;
    // A living deer loops over frames 1 to 6: reaching 7 goes back to 1, and frame 0 is shown just
    // after the spawn. A killed deer is not wrapped, so it reaches 14 and DeerMove removes it.
    if (d->frame >= d->frameLimit && !Killed(d)) d->frame = 1;
  }
  ModelDrawNodeMesh(node);
  PopLook();
}

MeshGroup* ParachuteSpawn(float x, float y, float z, float vx, float vy, float vz, float heading, float pitch,
                          float roll, float life, uint32_t source) {
  BehaviourObject* p = BehaviourObjectNew("PARACHUTE");
  if (!p) return nullptr;
  p->routine = ParachuteMove;
  p->flags = 0;
  p->id = 0;
  p->position[0] = x, p->position[1] = y, p->position[2] = z;
  p->velocity[0] = vx, p->velocity[1] = vy, p->velocity[2] = vz;
  p->attitude[0] = heading, p->attitude[1] = pitch, p->attitude[2] = roll;
  p->frameLimit = 20;
  p->word1 = 1;
  p->life = life;
  p->source = source;
  // ParachuteDraw counts this down on its ticks. From 1, the first tick brings it to 0 and the
  // second moves frame 0 on to frame 1.
  Countdown(p) = 1;
  Killed(p) = 0;
  p->frame = 0;
  EntityAdd(p, 1, -1);
  SfxPlayEffect(kSfxParachuteWind, p, 1);
  return ModelBakeRootOffset(p->models[0]);
}

// Applies drag and gravity, then uses the height above ground to push the animation through
// opening, landing or death. The waiting frames 6 and 7 are left here and not by the timer in
// ParachuteDraw.
void ParachuteMove(BehaviourObject* p, float dt) {
  p->life -= dt;
  if (!(p->life > 0 && p->frame < p->frameLimit && p->position[1] >= 0)) {
    PostDestroy(p);
    return;
  }
  // Raising the factor to dt keeps the drag independent of the step length: two steps of 0.5 slow
  // the fall as much as one step of 1.
  float q = std::pow(0.92f, dt);
  for (int i = 0; i < 3; i++) p->velocity[i] *= q, p->rates[i] *= q;
  p->velocity[1] -= 9.8f * dt;
  for (int i = 0; i < 3; i++) p->position[i] += p->velocity[i] * dt, p->attitude[i] += p->rates[i] * dt;
  if (p->position[1] > 1600) return;
  float g = TerrainHeightAt(p->position, nullptr) + 0.2f;
  float h = p->position[1] - g;
  // This test stands before the one that moves frame 6 to 7, so a fast drop through both heights
  // still spends one step on frame 7 before the landing frame 8. A killed jumper skips to frame 10
  // instead.
  if (p->position[1] < g + 1) {
    p->velocity[1] *= 0.3f;
    if (p->frame == 7) p->frame = 8;
    if (Killed(p) && p->frame < 10) p->frame = 10;
  }
  // Opens early when the ground is near, but not before nine ticks of free fall: the countdown
  // starts at 20 on frame 1 and must have come down to 11.
  if (h < 250 && p->frame == 1 && Countdown(p) < 12) p->frame = 2;
  // A canopy that has not reached frame 6 by 40 above the ground is too late, and the jumper
  // counts as killed.
  if (h < 40 && p->frame < 6) Killed(p) = 1;
  if (p->position[1] < g + 20) {
    p->velocity[0] *= 0.02f, p->velocity[2] *= 0.02f;
    if (p->frame == 6) p->frame = 7;
  }
  if (p->position[1] < g) {
    p->position[1] = g;
    p->velocity[1] = 0;
    p->velocity[0] *= 0.25f * 0.6f, p->velocity[2] *= 0.25f * 0.6f;
    for (float& r : p->rates) r *= 0.1f * 0.6f;
    if (std::fabs(p->velocity[0]) < 0.3f) p->velocity[0] *= 0.6f;
    if (std::fabs(p->velocity[2]) < 0.3f) p->velocity[2] *= 0.6f;
    if (std::fabs(p->velocity[0]) + std::fabs(p->velocity[2]) > 12)
      for (float& r : p->rates) r += RandomFloat(0.4f) - 0.2f;
  }
}

void ParachuteDraw(Entity* e, int pass) {
  auto* p = static_cast<BehaviourObject*>(e);
  bool killed = Killed(p) != 0;
  // Ends the tumble of frame 1 by setting the body nearly upright before the canopy frames. The
  // zero heading also makes the swing on frame 6 start afresh.
  if ((p->frame == 1 || p->frame == 2) && Countdown(p) == 1) p->attitude[0] = 0, p->attitude[1] = 0, p->attitude[2] = 0.11f;
  if (p->frame == 5) {
    SfxPlayEffect(kSfxParachuteOpen, p, 0);
    p->velocity[1] *= 0.4f;
  }
  if (p->frame == 8) {
    SfxStopEffect(kSfxParachuteWind, p);
    SfxPlayEffect(kSfxJumpLanding, p, 0);
  }
  PushLook(p, kParachuteMaterial);
  if (TickTwelfth()) {
    if (p->frame == 1) p->attitude[1] -= 0.3f;
    if (p->frame == 6) {
      // The heading word holds the swing direction while hanging.
      float& dir = p->attitude[0];
      float& roll = p->attitude[2];
      // Exact comparison works because the heading is assigned these same literals. On the first
      // tick of frame 6 it matches neither, so the swing starts from roll 0; then roll moves by
      // 0.005 a tick and turns round near 0.18 on either side.
      if (dir == 0.001f) {
        roll -= 0.005f;
        if (roll < -0.18f) dir = -0.001f;
      } else if (dir == -0.001f) {
        roll += 0.005f;
        if (roll >= 0.18f) dir = 0.001f;
      } else {
        dir = 0.001f;
        roll = 0;
      }
    }
    // With the countdown reset to 1, a frame lasts two ticks, one to reach 0 and one to advance.
    // Frame 1 gets 20 instead and so lasts 21 ticks unless ParachuteMove cuts it short.
    if (Countdown(p) > 0) {
      Countdown(p)--;
    } else {
      Countdown(p) = 1;
      bool hold = p->frame == 6 || p->frame == 7 || (killed && p->frame >= 3 && p->frame <= 9);
      if (!hold) {
        p->frame++;
        if (p->frame == 1) Countdown(p) = 20;
      }
    }
    // A killed jumper's canopy folds back one frame a tick, for example 6, 5, 4, 3, and is held at
    // 3 until ParachuteMove sees the ground and sets frame 10.
    if (killed && p->frame >= 4 && p->frame <= 9) p->frame--;
  }
  if (p->frame < p->frameLimit) {
    // A killed jumper stops at frame 12: jumping to the limit skips the remaining frames and lets
    // the next ParachuteMove post the end.
    if (killed && p->frame == 12)
      p->frame = p->frameLimit;
    else
      ModelDrawNodeMesh(FrameNode(p, p->frame));
  }
  PopLook();
}

void EditorMarkerForget(int releaseFixture) {
  Entity* e = EditorMarkedEntity;
  EditorMarkedEntity = nullptr;
  // The entity goes back only if it is keep-flagged, still marked as held, and the held lookup for
  // its id gives this same object. In other cases the pointer is just dropped.
  if (e && releaseFixture && (e->flags & kEntityKeep) && e->held && EntityFindHeld(e->id) == e) EntityRelease(e);
}

Entity* EditorMarkerSpawn(Entity* entity, int which) {
  if (EditorMarkedEntity) return EditorMarkedEntity;
  if (!entity || (which != 0 && which != 1)) return nullptr;
  BehaviourObject* m = BehaviourObjectNew(which == 0 ? "UFO" : "UFO2");
  if (!m) return nullptr;
  // The hold comes after the marker object exists, so a failed creation leaves the entity in the
  // world. EditorMarkerRoutine or EditorMarkerForget undoes it.
  EntityHold(entity);
  EditorMarkedEntity = entity;
  m->routine = EditorMarkerRoutine;
  m->flags = 0;
  m->id = 0;
  // The marker has no animation, so frame keeps which marker it is and frameLimit keeps the state
  // of EditorMarkerRoutine, starting at 0 for the descent.
  m->frame = which;
  m->frameLimit = 0;
  float ahead[3];
  TriggerOffsetByBearing(ahead, entity, 0, 60);
  m->position[0] = ahead[0], m->position[1] = entity->position[1] + 1000, m->position[2] = ahead[2];
  float aim[3] = {ahead[0], entity->position[1] + 40, ahead[2]};
  MathAnglesToPoint(m->position, aim, &m->attitude[0], &m->attitude[1], nullptr);
  m->attitude[2] = 0;
  // From 1000 above down to the hover height of 20, a descent at 200 takes 4.9 of the 15 of life
  // if the entity stays level. The departure takes the last 5, which leaves about 5 for hovering.
  m->velocity[0] = 0, m->velocity[1] = -200, m->velocity[2] = 0;
  m->rates[0] = 0.1f, m->rates[1] = 0, m->rates[2] = 0;
  m->life = 15;
  EntityAdd(m, 1, -1);
  SfxPlayEffect(which == 0 ? kSfxUfo1 : kSfxUfo2, m, 1);
  if (which == 0) ModelBakeRootOffset(m->models[0]);
  return m;
}
