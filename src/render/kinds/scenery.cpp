// Tree and animal groups (one mesh drawn at many places), rockets with their motor flame and
// trail, gun rounds (drawn only as tracers) and the node callback of aircraft fragments.
#include <cmath>

#include "app/clock.h"
#include "gx/gxtex.h"
#include "render/behaviour.h"
#include "render/defaultdraw.h"
#include "render/drawnode.h"
#include "render/drawtree.h"
#include "render/kinds/groundkinds.h"
#include "render/model.h"
#include "render/partfilter.h"
#include "render/partnames.h"
#include "render/parts.h"
#include "render/sceneview.h"
#include "render/terrain_draw.h"
#include "render/visual.h"
#include "sky/vfx.h"
#include "world/classes.h"
#include "world/terrain.h"

namespace {

const GXMaterial kPartMaterialScenery = {{0.4f, 0.4f, 0.4f, 1.0f}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 20.0f};

enum : uint32_t {
  kRocketFlame = 0x2003A,
  kAileronLeft = 1,
  kAileronRight = 2,
  kGearMainLeft = 0x10053,
  kGearMainRight = 0x10057,
  kGearNose = 0x10063,
  kGearNoseStrut = 0x10069,
  kPropEffectFirst = 0x10096,
  kPropEffectLast = 0x1009A,
  kPropGlareFirst = 0x100A5,
  kPropGlareLast = 0x100A9,
  kWingTipLeft = 0x10175,
  kWingTipRight = 0x10176,
};

void NoOp(Entity*, ModelNode*) {}

// ---- tree and animal groups -------------------------------------------------------------

// The level of the chain whose switch size is at least the distance, or null. A single model
// (not read from a list) counts as one level, as in the level choice of the other kinds.
Model* GroupLevel(Model* first, float distance) {
  if (!first) return nullptr;
  int levels = first->listName[0] && first->levelCount > 0 ? first->levelCount : 1;
  Model* level = first;
  for (int i = 1; level && level->switchSize < distance; i++) level = i < levels ? level->next : nullptr;
  return level;
}

// One mesh at every instance position: the level's first node for animals (scaled), its first
// child for trees.
void DrawGroup(Entity* e, bool animals) {
  float d = 0;
  EntityDistanceToEye(e, &d);
  Model* level = GroupLevel(e->models[0], d);
  if (!level || !level->nodes) return;
  GXC* c = GXCurrentContext;
  *c->currentMaterial = kPartMaterialScenery;
  if (level->textureNames && level->textureCount > 0)
    GXPushTextureByName(level->textureNames[0], 37, 259);
  else
    GXPushNullTexture();
  int count = 0;
  const float* places = ForestTrees(static_cast<BehaviourObject*>(e), &count);
  ModelNode* node = animals ? level->nodes : level->nodes->child;
  for (int i = 0; places && node && i < count; i++) {
    GXPushMatrix();
    GXTranslate(places[i * 3], places[i * 3 + 1], places[i * 3 + 2]);
    if (animals) GXScale(2.1f, 2.1f, 2.1f);
    ModelDrawNodeMesh(node);
    GXPopMatrix();
  }
  *c->currentMaterial = GXDefaultMaterial;
  GXPopTexture();
}

void TreeGroupDraw(Entity* e, int) { DrawGroup(e, false); }
void AnimalGroupDraw(Entity* e, int) { DrawGroup(e, true); }

// ---- rockets and rounds -----------------------------------------------------------------

bool MotorBurning(Entity* e) { return e->ClassWord() == kClassStore && static_cast<Ordnance*>(e)->motor != 0; }

void RocketDraw(Entity* e, int pass) {
  Model* model = ModelSelectLod(e, pass);
  if (!model) return;
  bool lit = pass == 0 || pass == 1;
  if (lit) PartMaterialPush(&PartMaterialStandard);
  ModelDrawEntity(e, model, pass);
  if (lit) GXPopMaterial();
}

int RocketPartFilter(PartPostFn*, Entity* e, ModelNode* node, int pass) {
  if (pass == 0) return 0;
  if (pass != 2) return 1;
  if (node->partId == kPartRoot || node->partId == kPartAnglesOnly) return 2;
  if (node->partId != kRocketFlame) return 0;
  if (MotorBurning(e)) VfxExhaustFlame(e);
  return 1;
}

void RocketDamageFx(Entity* e) {
  if (MotorBurning(e)) VfxPartTrail(e, kRocketFlame);
}

void GunRoundDraw(Entity*, int) {}

const KindCallbacks kTreeGroup = {TreeGroupDraw, NoOp, PartFilterDefault, EntityDamageFxNone};
const KindCallbacks kAnimalGroup = {AnimalGroupDraw, NoOp, PartFilterDefault, EntityDamageFxNone};
const KindCallbacks kRocket = {RocketDraw, NoOp, RocketPartFilter, RocketDamageFx};
const KindCallbacks kGunRound = {GunRoundDraw, NoOp, PartFilterDefault, EntityDamageFxNone};

}  // namespace

const KindCallbacks* SceneryKindCallbacksOf(uint32_t subtype) {
  switch (subtype) {
    case 0x4005: return &kTreeGroup;
    case 0x400d: case 0x400e: case 0x400f: return &kAnimalGroup;
    case 0x5007: case 0x5008: return &kRocket;
    default: return (subtype & 0xF000u) == kClassGunRound ? &kGunRound : nullptr;
  }
}

int FragmentNodeFilter(void* owner, ModelNode* node) {
  auto* e = static_cast<Entity*>(owner);
  // Only fragments carry a piece number and flags: any other owner has every node drawn.
  if (!e || e->ClassWord() != kClassScenery) return 0;
  auto* fragment = static_cast<BehaviourObject*>(e);
  int piece = fragment->partIndex;
  uint32_t id = node->partId;
  bool wing = piece >= 0 && piece <= 5;
  if (id == kGearNose || id == kGearNoseStrut) return 1;
  if ((id >= kPropEffectFirst && id <= kPropEffectLast) || (id >= kPropGlareFirst && id <= kPropGlareLast)) return 1;
  if ((id == kGearMainLeft || id == kGearMainRight) && (fragment->debrisFlags & kDebrisSecond)) return 1;
  if ((id == kWingTipLeft && piece == 2) || (id == kWingTipRight && piece == 5)) return 1;
  if (!wing) return 0;
  float s = std::sin(6.28f * SimClock.simTime);
  if (piece <= 2 && id == kAileronLeft) {
    GXRotateX(0.009f + 0.184f * s);
    GXRotateY(0.16f - 0.067f * s);
  } else if (piece >= 3 && id == kAileronRight) {
    GXRotateX(0.082f - 0.237f * s);
    GXRotateZ(0.178f);
    GXRotateY(-0.174f + 0.077f * s);
  }
  return 0;
}
