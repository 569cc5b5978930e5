// Debris, explosions and the edit marker's motion.
#include "render/behaviour.h"

#include <cmath>

#include "app/config.h"
#include "app/maths.h"
#include "flight/damage.h"
#include "missions/triggeroffset.h"
#include "render/ambient.h"
#include "render/model.h"
#include "render/visual.h"
#include "sound/sfx.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"

namespace {

// Creates behaviour objects, spawns debris and explosions, and moves debris and the edit marker.
// BehaviourObjectNew is the common first step: the spawners fill in the object it returns and then
// pass it to EntityAdd. From there a motion routine runs the object step by step, counting down
// its life and posting a destroyed event at the end. The edit marker's routine also works on
// EditorMarkedEntity, which EditorMarkerSpawn sets and holds.
constexpr int kSfxMetalRip = 31;

// A subtype without its own entry falls back to the P47 debris, so an unlisted aircraft still
// breaks up into pieces.
const char* DebrisTypeName(uint32_t subtype) {
  switch (subtype) {
    case 0x1000: return "P51FRAG";
    case 0x1001: return "P38FRAG";
    case 0x1003: return "ME109FRAG";
    case 0x1004: return "ME262FRAG";
    case 0x1005: return "FW190FRAG";
    case 0x1008: return "HE111FRAG";
    case 0x100a: return "B17FRAG";
    case 0x100c: return "SPITFRAG";
    default: return "P47FRAG";
  }
}

// Part ids of the sixteen debris parts in the debris models.
const uint32_t kDebrisPartIds[16] = {0x1014e, 0x10175, 0x150, 0x1014f, 0x10176, 0x16a, 0x10037, 1,
                                     2,       0x18,    0x19,  0xc3,    0x27,    0x2b,  0x1003b, 0xc};

}  // namespace

// The type is looked up before anything is allocated, so an unknown name leaves nothing behind.
// The object is not yet in the world: the caller sets position, life and the other fields first
// and then calls EntityAdd.
BehaviourObject* BehaviourObjectNew(const char* typeName) {
  EntityType* type = EntityTypeGet(typeName);
  if (!type) return nullptr;
  auto* b = EntityNew<BehaviourObject>();
  b->type = type;
  EntitySetupVisual(b, 0);
  return b;
}

void FragmentMotion(BehaviourObject* b, float dt) {
  b->life -= dt;
  if (b->life <= 0 || b->frame >= b->frameLimit || b->position[1] < 0) {
    EventPostDestroyed(b->id);
    return;
  }
  // Drag multiplies speed by 0.92 per unit of time whatever the step length. Against a gravity of
  // 9.8 this makes a long fall level off at a speed of about 117.
  float k = std::pow(0.92f, dt);
  b->velocity[1] = k * b->velocity[1] - 9.8f * dt;
  b->velocity[0] *= k;
  b->velocity[2] *= k;
  for (float& r : b->rates) r *= k;
  for (int i = 0; i < 3; i++) b->attitude[i] += dt * b->rates[i];
  for (int i = 0; i < 3; i++) b->position[i] += dt * b->velocity[i];
  // Above 1600 the terrain is not looked up at all, which spares the query for high debris.
  if (b->position[1] > 1600) return;
  float g = TerrainHeightAt(b->position, nullptr);
  if (b->position[1] >= g + 0.2f) return;
  // A bounce.
  b->position[1] = g + 0.2f;
  // The bounce returns a fifth of the fall speed and keeps a quarter of the sideways speed:
  // hitting at -10 vertical and 8 sideways leaves +2 and 2.
  b->velocity[1] *= -0.2f;
  b->velocity[0] *= 0.25f;
  b->velocity[2] *= 0.25f;
  for (float& r : b->rates) r *= 0.1f;
  // True for impacts slower than 1.5, since a fifth of that is 0.3. The extra damping lets a piece
  // come to rest instead of hopping on.
  if (std::fabs(b->velocity[1]) < 0.3f) {
    for (float& v : b->velocity) v *= 0.6f;
    for (float& r : b->rates) r *= 0.6f;
  }
  if (std::fabs(b->velocity[0]) < 0.3f) b->velocity[0] *= 0.6f;
  if (std::fabs(b->velocity[2]) < 0.3f) b->velocity[2] *= 0.6f;
  // The speeds are already cut to a quarter here, so the sideways parts must have added up to more
  // than 48 before the impact for the piece to get a new tumble.
  if (std::fabs(b->velocity[0]) + std::fabs(b->velocity[2]) > 12.0f)
    for (float& r : b->rates) r += RandomFloat(0.4f) - 0.2f;
}

void ExplosionSpawn(const float position[3], const float velocity[3], const float attitude[3], float life,
                    uint32_t source) {
  BehaviourObject* b = BehaviourObjectNew("BOOM");
  if (!b) return;
  // With less than 4 megabytes of texture memory the fireball runs over the shorter range from
  // frame 8 to 34. Otherwise it goes up to 42 and starts at a random frame from 4 on, so that
  // explosions side by side do not look alike.
  bool smallTextures = ConfigValues.megsOfTextureMem < 4;
  b->frameLimit = smallTextures ? 34 : 42;
  b->flags = 0;
  b->id = 0;
  for (int i = 0; i < 3; i++) {
    b->position[i] = position[i];
    b->velocity[i] = velocity[i];
    b->attitude[i] = attitude[i];
  }
  b->source = source;
  b->life = life;
  b->frame = smallTextures ? 8 : RandomInt(3) + 4;
  EntityAdd(b, 1, -1);
  ModelBakeRootOffset(b->models[0]);
}

BehaviourObject* FragmentsSpawn(Aircraft* a, int part) {
  if (part < 0 || part > 15) return nullptr;
  BehaviourObject* b = BehaviourObjectNew(DebrisTypeName(a->Subtype()));
  if (!b) return nullptr;
  b->flags = 0;
  b->id = 0;
  // Used as it stands when the debris model has no nodes: the piece then starts one unit from the
  // aircraft's origin along the first body axis.
  float offset[3] = {1, 0, 0};
  if (b->models[0] && b->models[0]->nodes) ModelFindNodeOffset(b->models[0]->nodes, kDebrisPartIds[part], 1, offset);
  float scatter = 1.0f, spin = 1.0f;
  if (part == 12 || part == 13) scatter = 0.05f, spin = 2.0f;
  float turned[3];
  MathBodyToWorld(a->attitude, offset, turned);
  for (int i = 0; i < 3; i++) b->position[i] = a->position[i] + turned[i];
  float s = std::sqrt(a->velocity[0] * a->velocity[0] + a->velocity[1] * a->velocity[1] +
                      a->velocity[2] * a->velocity[2]);
  // The scatter grows with the aircraft's speed: at 200 it is a random value up to 100 less 50, on
  // each axis. Parts 12 and 13 get a twentieth of that, but twice the random spin on the second
  // rate.
  for (int i = 0; i < 3; i++) b->velocity[i] = a->velocity[i] + (RandomFloat(0.5f * s) - 0.25f * s) * scatter;
  for (int i = 0; i < 3; i++) b->attitude[i] = a->attitude[i], b->rates[i] = a->rates[i];
  b->rates[1] += (RandomFloat(0.6f) - 0.3f) * spin;
  b->rates[0] += RandomFloat(0.6f) - 0.3f;
  b->rates[2] += RandomFloat(0.6f) - 0.3f;
  uint32_t bits = 0;
  if (part == 1 && a->damage.leftAileron >= 100) bits |= kDebrisBurning;
  if (part == 4 && a->damage.rightAileron >= 100) bits |= kDebrisBurning;
  if (part <= 5 && a->gearCommand == 0) bits |= kDebrisSecond;
  b->debrisFlags = bits;
  b->word1 = 0;
  // FragmentDraw reads this index to choose which piece of the debris model to show.
  b->partIndex = part;
  b->source = a->id;
  b->life = 23.0f;
  EntityAdd(b, 1, -1);
  if (part != 15) SfxPlayEffect(kSfxMetalRip, b, 0);
  return b;
}

void EditorMarkerRoutine(BehaviourObject* m, float dt) {
  m->life -= dt;
  if (m->life <= 0) {
    // Gives back the hold taken in EditorMarkerSpawn. The pointer is cleared with it, which allows
    // a new marker to be spawned.
    if (EditorMarkedEntity) EntityRelease(EditorMarkedEntity);
    EditorMarkedEntity = nullptr;
    EventPostDestroyed(m->id);
    return;
  }
  Entity* e = EditorMarkedEntity;
  m->attitude[1] = m->attitude[2] = 0;
  if (!e) return;  // released elsewhere: the marker only waits for its end
  float d = m->frame == 0 ? 100.0f : 200.0f, h = m->frame == 0 ? 20.0f : 30.0f;
  float p[3];
  TriggerOffsetByBearing(p, e, 0, d);
  p[1] = e->position[1] + h;
  switch (m->frameLimit) {  // the state
    case 0: {
      // Compares the pitch towards the hover point before and after the step. While the marker is
      // above, the change is a small fraction of a radian and the cast makes it 0; passing the
      // point swings the pitch from straight down to straight up, about 3.14, which the cast
      // leaves as 3.
      float before, after;
      MathAnglesToPoint(m->position, p, nullptr, &before, nullptr);
      m->position[0] = p[0], m->position[2] = p[2];
      m->position[1] += m->velocity[1] * dt;
      MathAnglesToPoint(m->position, p, nullptr, &after, nullptr);
      // The pitch flips when the marker reaches or passes the hover point's altitude.
      if (static_cast<int>(before - after) != 0) {
        for (int i = 0; i < 3; i++) m->position[i] = p[i], m->velocity[i] = e->velocity[i];
        m->rates[0] = 3.14f;
        m->frameLimit = 1;
      }
      break;
    }
    case 1:
      for (int i = 0; i < 3; i++) m->position[i] = p[i];
      m->attitude[0] += 3.14f * dt;
      // Leaves for the departure with 5 of life remaining, however long the descent took.
      if (m->life <= 5.0f) m->frameLimit = 2;
      break;
    // Flies off along the entity's bearing at 2000 while climbing at 100, so the last 5 of life
    // carry it about 10000 away and 500 up. The heading is worked out anew each step and follows
    // the entity's turns.
    default: {
      float away[3];
      TriggerOffsetByBearing(away, e, 0, 1000);
      away[1] = e->position[1] + 1000;
      MathAnglesToPoint(e->position, away, &m->attitude[0], nullptr, nullptr);
      m->velocity[0] = 2000 * std::sin(m->attitude[0]);
      m->velocity[2] = 2000 * std::cos(m->attitude[0]);
      m->position[0] += dt * m->velocity[0];
      m->position[1] += dt * 100;
      m->position[2] += dt * m->velocity[2];
      break;
    }
  }
}
