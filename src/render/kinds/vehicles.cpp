// Ground vehicles, guns and flak positions: one family of draws, part filters and part
// animations, bound per kind by the members table.
#include <iterator>

#include "flight/weapons.h"
#include "render/drawtree.h"
#include "render/kinds/groundkinds.h"
#include "render/model.h"
#include "render/partfilter.h"
#include "render/partnames.h"
#include "render/parts.h"
#include "render/sceneview.h"
#include "sky/vfx.h"
#include "world/classes.h"

namespace {

// Binds each ground vehicle subtype to a draw, a part filter, a part animation and a damage effect
// through one table. A draw looks up its table row, picks the intact or the damaged model and
// hands it to ModelDrawEntity, with flash lights around the call for the armed kinds. The filters
// and animations act on single nodes: RunFilter starts the muzzle blast at the flame parts in pass
// 2, and RunAim turns turret and barrel by the aim of gun 0. Rules that differ between kinds are
// held as data, so a new kind is usually a new row.
const GXMaterial kPartMaterialVehicle = {
    {0.4f, 0.4f, 0.5f, 1.0f}, {0.6f, 0.6f, 0.7f, 1.0f}, {0.5f, 0.5f, 0.4f, 1.0f}, {0, 0, 0, 0}, 100.0f};

// Part ids the family looks for.
enum : uint32_t {
  kCockpit = 0xA,
  kBaseGrp = 0x10004,
  kGunGrp = 0x10073,
  kTurretGrp = 0x100D2,
  kTurretTopGrp = 0x100D4,
  kFlameCentre = 0x20016,
  kFlameLeftBottom = 0x2008E,
  kFlameLeftTop = 0x2008F,
  kFlameRightBottom = 0x20090,
  kFlameRightTop = 0x20091,
};

// The two ids for which RunFilter answers 2 instead of 0 in pass 2.
bool IsRoot(const ModelNode* n) { return n->partId == kPartRoot || n->partId == kPartAnglesOnly; }

// ---- members ----------------------------------------------------------------------------

struct VehicleMember {
  uint32_t kind;
  KindCallbacks callbacks;
  uint32_t firePart;      // 0: smoke only
  float fireUpper;        // no fire from this damage on
  bool damagedFrom100;    // the damaged model replaces the level of detail from 100 (else above)
  uint32_t mgOuterLights[2];  // the outer flash-light parts of the machine-gun draw
};

// Declared ahead because the draws need the table while the table needs the addresses of the
// draws.
const VehicleMember* MemberOf(uint32_t kind);

// An unchecked cast. It holds because these callbacks are handed out only for subtypes found in
// the table, so they must not be bound to entities of another class.
GroundVehicle* AsVehicle(Entity* e) { return static_cast<GroundVehicle*>(e); }

// The rows differ only at exactly 100: with damagedFrom100 set the vehicle is then already
// damaged, without it still intact. A subtype that has no row follows the second rule.
bool Intact(GroundVehicle* v, const VehicleMember* m) {
  return m && m->damagedFrom100 ? v->damagePercent < 100.0f : v->damagePercent <= 100.0f;
}

// The level of detail while intact, else the damaged model.
Model* ChooseModel(GroundVehicle* v, int pass, bool intact) { return intact ? ModelSelectLod(v, pass) : v->models[1]; }

// ---- draws ------------------------------------------------------------------------------

void GroundGunDraw(Entity* e, int pass) {
  // Three points in the frame of the centre flame part, at x of 2, 0 and -2 and all at z of 3.
  static const GroundFlashDef kLights[3] = {
      {{2, 0, 3, 1}, kFlameCentre}, {{0, 0, 3, 1}, kFlameCentre}, {{-2, 0, 3, 1}, kFlameCentre}};
  GroundVehicle* v = AsVehicle(e);
  PartMaterialPush(&PartMaterialStandard);
  if (Model* model = ChooseModel(v, pass, Intact(v, MemberOf(e->Subtype())))) {
    bool lit = pass == 0 || pass == 1;
    // Must come before the model is drawn so that the lights fall on it, and is paired with the
    // VfxPopGunFlashLights below under the same condition. Between the two there must be no early
    // return, or lights 4 to 6 would stay changed.
    if (lit) GroundGunFlashLights(e, model, 0.08f, kLights);
    ModelDrawEntity(e, model, pass);
    if (lit) {
      GroundGunGlow(e, kFlameCentre);
      VfxPopGunFlashLights();
    }
  }
  GXPopMaterial();
}

void VehiclePlainDraw(Entity* e, int pass) {
  // These kinds have no muzzle effects, so the later passes have nothing to add.
  if (pass != 0) return;
  GroundVehicle* v = AsVehicle(e);
  bool intact = Intact(v, MemberOf(e->Subtype()));
  // The damaged model is drawn with the standard material, the intact one with the family's own.
  PartMaterialPush(intact ? &kPartMaterialVehicle : &PartMaterialStandard);
  if (Model* model = ChooseModel(v, pass, intact)) ModelDrawEntity(e, model, 0);
  GXPopMaterial();
}

void VehicleMgDraw(Entity* e, int pass) {
  static const int kGuns[2] = {0, 0};
  GroundVehicle* v = AsVehicle(e);
  const VehicleMember* member = MemberOf(e->Subtype());
  PartMaterialPush(&PartMaterialStandard);
  Model* model = ChooseModel(v, pass, Intact(v, member));
  // Also false when there is no model, so that the pop at the end runs only if the push was made.
  bool lit = model && (pass == 0 || pass == 1);
  if (model) {
    // The outer lights normally sit on the two top flame parts. A row may name others: SDKFZ puts
    // both on its centre flame part, where only the x offsets of 2 and -2 keep them apart.
    uint32_t left = member ? member->mgOuterLights[0] : kFlameLeftTop;
    uint32_t right = member ? member->mgOuterLights[1] : kFlameRightTop;
    const GunFlashLightDef lights[3] = {
        {kGuns, 2, {2, 0, 4, 1}, left}, {nullptr, 0, {0, 0, 0, 0}, 0}, {kGuns, 2, {-2, 0, 4, 1}, right}};
    if (lit) VfxPushGunFlashLights(e, model, 1.0f, 0.08f, lights);
    ModelDrawEntity(e, model, pass);
  }
  GXPopMaterial();
  if (lit) VfxPopGunFlashLights();
}

// ---- part filters -----------------------------------------------------------------------

// What a filter does in pass 0 and at the flame points in pass 2.
enum class FirstPass { Draw, DamageParts, DamagePartsAndCockpit };
// Chooses the effect at a flame point: Ground runs GroundGunBlast, Gun runs VfxGunBlast.
enum class Blast { Ground, Gun };

// One rule describes a whole filter; the small functions after RunFilter only bind a rule to the
// callback signature.
struct FilterRule {
  FirstPass first;
  Blast blast;
  uint32_t flamePoints[4];  // 0 ends the list
};

// The unnamed places of flamePoints are filled with 0, which ends the list after the centre part.
const FilterRule kTankRule = {FirstPass::Draw, Blast::Ground, {kFlameCentre}};
const FilterRule kFlakGunRule = {FirstPass::DamageParts, Blast::Ground, {kFlameCentre}};
const FilterRule kJagpanzerRule = {FirstPass::DamagePartsAndCockpit, Blast::Ground, {kFlameCentre}};
// Uses all four places, so there is no closing 0 and the loop in RunFilter stops at the end of the
// array.
const FilterRule kQuadGunRule = {FirstPass::Draw, Blast::Gun, {kFlameLeftBottom, kFlameLeftTop, kFlameRightBottom, kFlameRightTop}};
const FilterRule kHalfTrackRule = {FirstPass::Draw, Blast::Gun, {kFlameCentre}};

// Pass 0 settles which parts appear, pass 2 looks for flame points, and other passes answer 1 for
// every node. The node itself decides when an effect runs, so a blast is drawn only if the model
// holds a part with a listed id.
int RunFilter(const FilterRule& rule, PartPostFn* post, Entity* e, ModelNode* node, int pass) {
  if (pass == 0) {
    if (rule.first == FirstPass::Draw) return 0;
    // Damage parts get the answer 1 until damage reaches 3, then 0 like ordinary parts. At 2.9 the
    // answer is still 1.
    if (node->partId & kPartDamage) return AsVehicle(e)->damagePercent < 3.0f ? 1 : 0;
    if (rule.first == FirstPass::DamagePartsAndCockpit && node->partId == kCockpit) {
      // This push is balanced by the PartMaterialPop handed back through post. Setting one without
      // the other would upset the material stack.
      PartMaterialPush(&PartMaterialStandard);
      *post = PartMaterialPop;
      return 0;
    }
    return 0;
  }
  if (pass != 2) return 1;
  if (IsRoot(node)) return 2;
  // GroundGunBlast moves the blast on each time it is called, so the Ground rules name a single
  // flame part. A second one would make the timers run at double speed.
  for (uint32_t point : rule.flamePoints) {
    if (!point) break;
    if (node->partId != point) continue;
    if (rule.blast == Blast::Ground)
      GroundGunBlast(e);
    else
      VfxGunBlast(e, 0, 1.0f);
    return 0;
  }
  return 0;
}

int TankPartFilter(PartPostFn* post, Entity* e, ModelNode* n, int pass) { return RunFilter(kTankRule, post, e, n, pass); }
int FlakGunPartFilter(PartPostFn* post, Entity* e, ModelNode* n, int pass) { return RunFilter(kFlakGunRule, post, e, n, pass); }
// Artillery shares the flak gun rule; the two kinds differ only in the part that turns.
int ArtilleryPartFilter(PartPostFn* post, Entity* e, ModelNode* n, int pass) { return RunFilter(kFlakGunRule, post, e, n, pass); }
int JagpanzerPartFilter(PartPostFn* post, Entity* e, ModelNode* n, int pass) { return RunFilter(kJagpanzerRule, post, e, n, pass); }
int QuadGunPartFilter(PartPostFn* post, Entity* e, ModelNode* n, int pass) { return RunFilter(kQuadGunRule, post, e, n, pass); }
int HalfTrackPartFilter(PartPostFn* post, Entity* e, ModelNode* n, int pass) { return RunFilter(kHalfTrackRule, post, e, n, pass); }

// ---- part animations --------------------------------------------------------------------

// The parts the main gun turns: one about Y by its aim yaw (0 none), one about X by minus its
// aim pitch.
struct AimRule {
  uint32_t yawPart, pitchPart;
};

// Runs for each node of the model, so the first test drops the parts that do not move before the
// gun is looked up. Without a weapon block or a gun 0 no turn is added and the parts keep their
// rest position.
void RunAim(const AimRule& rule, Entity* e, ModelNode* node) {
  if (node->partId != rule.pitchPart && (!rule.yawPart || node->partId != rule.yawPart)) return;
  WeaponBlock* weapons = AsVehicle(e)->weapons;
  GunRecord* gun = weapons ? WeaponGunById(weapons, 0) : nullptr;
  if (!gun) return;
  // The test for a yaw part of 0 matters, because 0 means none and must not match a node whose id
  // happens to be 0.
  if (rule.yawPart && node->partId == rule.yawPart) GXRotateY(gun->aimYaw);
  if (node->partId == rule.pitchPart) GXRotateX(-gun->aimPitch);
}

void TurretPartAnim(Entity* e, ModelNode* n) { RunAim({kTurretGrp, kGunGrp}, e, n); }
void FlakGunPartAnim(Entity* e, ModelNode* n) { RunAim({kBaseGrp, kGunGrp}, e, n); }
void ArtilleryPartAnim(Entity* e, ModelNode* n) { RunAim({kTurretTopGrp, kGunGrp}, e, n); }
void PanzerPartAnim(Entity* e, ModelNode* n) { RunAim({kTurretTopGrp, kGunGrp}, e, n); }
// No yaw part: only the barrel moves, for kinds whose gun has no turret of its own to turn.
void GunPartAnim(Entity* e, ModelNode* n) { RunAim({0, kGunGrp}, e, n); }

// ---- damage effects ---------------------------------------------------------------------

void VehicleDamageFx(Entity* e) {
  const VehicleMember* member = MemberOf(e->Subtype());
  float damage = AsVehicle(e)->damagePercent;
  // With an upper limit of 1000 a damage of 100 is still well inside the range, while rows with
  // 100 lose their fire there. A row with no fire part skips this call and leaves only the smoke
  // trail.
  if (member && member->firePart) EmitPartDamageEffect(e, member->firePart, damage, 60.0f, member->fireUpper);
  VfxEmitSmokeTrail(e, kPartRoot, damage, 0);
}

// ---- the members table ------------------------------------------------------------------

constexpr uint32_t kRoot = kPartRoot, kTurret = kTurretGrp;
// The usual pair of outer light parts for the machine-gun rows.
constexpr uint32_t kTop[2] = {kFlameLeftTop, kFlameRightTop};

// The macros take the filter first, but KindCallbacks wants the animation before the filter; they
// swap the two. Each macro also fixes the draw, so the choice of macro decides which muzzle
// effects a kind has.
#define GUN(filter, anim) KindCallbacks{GroundGunDraw, anim, filter, VehicleDamageFx}
// Takes no filter, since VehiclePlainDraw draws in pass 0 only. A null animation stands for a kind
// without moving parts.
#define PLAIN(anim) KindCallbacks{VehiclePlainDraw, anim, PartFilterDefault, VehicleDamageFx}
#define MG(filter, anim) KindCallbacks{VehicleMgDraw, anim, filter, VehicleDamageFx}

// Keys are whole subtypes in decimal: 12288 is 0x3000. Rows may stand in any order, but a key must
// appear once, because the search stops at the first match. Numbers left out, such as 12291, 12317
// and 12318, have no callbacks at all.
const VehicleMember kMembers[] = {
    {12288, GUN(TankPartFilter, TurretPartAnim), kTurret, 1000, false, {}},         // KINGTIGER
    {12289, PLAIN(nullptr), kRoot, 100, false, {}},                                  // JEEP
    {12290, GUN(TankPartFilter, TurretPartAnim), kTurret, 1000, false, {}},         // PANZER
    {12292, GUN(TankPartFilter, TurretPartAnim), kTurret, 1000, false, {}},         // PANTHER
    {12293, PLAIN(PanzerPartAnim), kRoot, 1000, false, {}},                          // PZKB1
    {12294, GUN(TankPartFilter, TurretPartAnim), kTurret, 1000, false, {}},         // SHERMANM4
    {12295, GUN(TankPartFilter, TurretPartAnim), kTurret, 1000, false, {}},         // SHERMANM4A3
    {12296, GUN(TankPartFilter, TurretPartAnim), kTurret, 1000, false, {}},         // M5
    {12297, GUN(FlakGunPartFilter, FlakGunPartAnim), kRoot, 1000, false, {}},       // ALLIEDFLAKGUN
    {12298, PLAIN(nullptr), kRoot, 1000, false, {}},                                 // GMCTRUCK
    {12299, MG(QuadGunPartFilter, TurretPartAnim), kTurret, 1000, false, {kTop[0], kTop[1]}},      // M16
    {12300, MG(HalfTrackPartFilter, TurretPartAnim), kTurret, 1000, true, {kTop[0], kTop[1]}},     // M3
    {12301, MG(HalfTrackPartFilter, GunPartAnim), kRoot, 1000, true, {kFlameCentre, kFlameCentre}},  // SDKFZ
    {12302, GUN(TankPartFilter, TurretPartAnim), kTurret, 1000, false, {}},         // M18
    {12303, PLAIN(PanzerPartAnim), kRoot, 1000, false, {}},                          // PZKV
    {12304, GUN(TankPartFilter, TurretPartAnim), kTurret, 1000, false, {}},         // STUG3
    {12305, GUN(ArtilleryPartFilter, ArtilleryPartAnim), kRoot, 1000, false, {}},   // US105MM
    {12306, GUN(ArtilleryPartFilter, ArtilleryPartAnim), kRoot, 1000, false, {}},   // US150MM
    {12307, GUN(ArtilleryPartFilter, ArtilleryPartAnim), kRoot, 1000, false, {}},   // AXIS105MM
    {12308, GUN(ArtilleryPartFilter, ArtilleryPartAnim), kRoot, 1000, false, {}},   // AXIS150MM
    {12309, PLAIN(nullptr), kRoot, 1000, false, {}},                                 // AXISMOTO
    {12310, GUN(TankPartFilter, GunPartAnim), kRoot, 1000, false, {}},              // WESPE
    {12311, GUN(TankPartFilter, TurretPartAnim), kTurret, 1000, false, {}},         // M40
    {12312, PLAIN(GunPartAnim), kRoot, 1000, false, {}},                             // WRECKER
    {12313, PLAIN(nullptr), kRoot, 1000, false, {}},                                 // KUBEL
    {12314, GUN(JagpanzerPartFilter, GunPartAnim), kTurret, 100, false, {}},        // JAGPANZERIV
    {12315, PLAIN(nullptr), kRoot, 1000, false, {}},                                 // OPEL
    {12316, PLAIN(nullptr), kRoot, 100, false, {}},                                  // GMCSMALL
    {12319, GUN(FlakGunPartFilter, FlakGunPartAnim), kRoot, 1000, false, {}},       // AXISFLAKGUN
    {12320, MG(QuadGunPartFilter, ArtilleryPartAnim), kTurret, 1000, false, {kTop[0], kTop[1]}},   // WHIRLWIND
    {12321, MG(HalfTrackPartFilter, TurretPartAnim), kTurret, 1000, true, {kTop[0], kTop[1]}},     // W40
    {12322, PLAIN(TurretPartAnim), kTurret, 100, false, {}},                         // KETTEN
    {12323, PLAIN(TurretPartAnim), 0, 0, false, {}},                                 // HORSEWAGON: smoke only
    {12324, GUN(FlakGunPartFilter, FlakGunPartAnim), kRoot, 1000, false, {}},       // FLAKTOWER
};

#undef GUN
#undef PLAIN
#undef MG

// Walks the table from the top on each call. The pointer stays valid for the whole run because the
// table is static; null means an unlisted kind, which callers must allow for.
const VehicleMember* MemberOf(uint32_t kind) {
  for (const VehicleMember& m : kMembers)
    if (m.kind == kind) return &m;
  return nullptr;
}

}  // namespace

// The pointer leads into the table row itself, so it must not be freed. An unlisted subtype gives
// null.
const KindCallbacks* VehicleKindCallbacksOf(uint32_t subtype) {
  const VehicleMember* m = MemberOf(subtype);
  return m ? &m->callbacks : nullptr;
}
