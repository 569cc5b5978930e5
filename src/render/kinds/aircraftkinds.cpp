// The four callbacks of every aircraft kind: draw, part filter, part animation and damage
// effects, each reading the kind's row (fighters.cpp, bombers.cpp).
#include "render/kinds/aircraftkinds.h"

#include "render/drawtree.h"
#include "render/model.h"
#include "render/kindcallbacks.h"
#include "render/partnames.h"
#include "render/parts.h"
#include "render/sceneview.h"
#include "sky/vfx.h"
#include "world/classes.h"

namespace aircraftrules {

// Draws, filters, animates and damages every aircraft kind through one set of callbacks that look
// up the kind's row by subtype. Draw sets up material and lights and walks the model, while the
// other three hand the row's tables to the rule interpreter. An entity without a row draws
// nothing.
const EffectRow kWingFires[2] = {
    {"WingLft_Grp", Effect::Fire, Field::LeftWing, 60, 95},
    {"WingRgt_Grp", Effect::Fire, Field::RightWing, 60, 95},
};
// The zero limits are unused: EmitEffects reads low and high for fire rows only.
const EffectRow kSmokeTrails[5] = {
    {"FuseFntFlmAft", Effect::Smoke, Field::Fuselage, 0, 0},
    {"FuseAftFlmFnt", Effect::Smoke, Field::Tail, 0, 0},
    {"FuseCtrFlmAft", Effect::Smoke, Field::Tail, 0, 0},
    {"WingRootLftFlmAft", Effect::Smoke, Field::LeftWing, 0, 0},
    {"WingRootRgtFlmAft", Effect::Smoke, Field::RightWing, 0, 0},
};

// The class is checked first because the callbacks cast to Aircraft once a row is found.
const AircraftKindSpec* AircraftKindOf(const Entity* e) {
  if (!e || e->ClassWord() != kClassAircraft) return nullptr;
  uint32_t kind = e->Subtype();
  const AircraftKindSpec* k = FighterKind(kind);
  return k ? k : BomberKind(kind);
}

namespace {

GunFlashLightDef Light(const LightRow& row) {
  GunFlashLightDef l{row.guns, row.count, {row.point[0], row.point[1], row.point[2], row.point[3]}, 0};
  // Without a part name the id stays 0.
  if (row.part) l.partId = PartIdFromName(row.part);
  return l;
}

void Draw(Entity* e, int pass) {
  const AircraftKindSpec* k = AircraftKindOf(e);
  if (!k || (pass == 1 && !k->damageLook)) return;
  Model* model = ModelSelectLod(e, pass);
  if (!model) return;
  // Pushes and pops hang on the same conditions, so the material and light stacks stay balanced;
  // other passes touch neither.
  bool body = pass == 0 || pass == 1;
  if (body) {
    PartMaterialPush(&k->material);
    if (k->lights) {
      const GunFlashLightDef defs[3] = {Light(k->lights[0]), Light(k->lights[1]), Light(k->lights[2])};
      VfxPushGunFlashLights(e, e->models[0], 1.0f, k->gunLight, defs);
    }
  }
  ModelDrawEntity(e, model, pass);
  if (body) {
    GXPopMaterial();
    if (k->lights) VfxPopGunFlashLights();
  }
}

int PartFilter(PartPostFn* post, Entity* e, ModelNode* node, int pass) {
  const AircraftKindSpec* k = AircraftKindOf(e);
  // Answer 1 drops the node and its sub-tree.
  if (!k || pass < 0 || pass > 2 || !k->filters[pass]) return 1;
  return Filter(*k->filters[pass], post, static_cast<Aircraft*>(e), node);
}

void PartAnimate(Entity* e, ModelNode* node) {
  const AircraftKindSpec* k = AircraftKindOf(e);
  if (!k) return;
  if (Animate(*k->animate, static_cast<Aircraft*>(e), node)) return;
  // Reached when no rule handled the part, including one whose only rows are None.
  if (k->cockpit && (node->partId != 0 || k->animatesIdZero)) k->cockpit(e, node);
}

void DamageEffects(Entity* e) {
  const AircraftKindSpec* k = AircraftKindOf(e);
  if (k) EmitEffects(static_cast<Aircraft*>(e), k->effects, 3, k->effectMode);
}

const KindCallbacks kCallbacks = {Draw, PartAnimate, PartFilter, DamageEffects};

}  // namespace

}  // namespace aircraftrules

const KindCallbacks* AircraftKindCallbacksOf(uint32_t subtype) {
  if (aircraftrules::FighterKind(subtype) || aircraftrules::BomberKind(subtype)) return &aircraftrules::kCallbacks;
  return nullptr;
}
