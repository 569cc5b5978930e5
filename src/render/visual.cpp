// The visual set-up of every new entity: its models, its kind callbacks, the world pass's
// flags and, for aircraft and ground vehicles, side, damage routine and drive routine.
#include "render/visual.h"

#include "app/config.h"
#include "flight/aircraftvisual.h"
#include "flight/driving.h"
#include "flight/infantry.h"
#include "flight/vehicles.h"
#include "render/ambient.h"
#include "render/defaultdraw.h"
#include "render/kindcallbacks.h"
#include "render/model.h"
#include "render/partfilter.h"
#include "render/parts.h"
#include "world/classes.h"
#include "world/types.h"

namespace {

// Gives an entity the models, callbacks, flags and side that its class and subtype call for.
// EntitySetupVisual installs defaults, then switches on the class to a set-up function that
// overrides them from the tables below or through BindKind. Later steps win, so the defaults must
// be in place before the switch. The empty callbacks keep the draw and animate members non-null
// where there is nothing to do.
void NoDraw(Entity*, int) {}
void NoAnimate(Entity*, ModelNode*) {}

// The shadow names go to model slots 2 and 3, loaded only when shadows are on; a null shadow2
// leaves slot 3 alone.
struct AircraftVisual {
  uint32_t kind;
  DamageModelFn damage;
  int side;
  const char* shadow1;
  const char* shadow2;
};

// Kind 0x100d has no row and so gets the fallback in SetupAircraft; 0x100f repeats the values of
// 0x1009.
const AircraftVisual kAircraft[] = {
    {0x1000, DmgModelP51, 1, "P51D.q5d", "P51D2.q5d"},
    {0x1001, DmgModelP38, 1, "P38D.q5d", "P38D2.q5d"},
    {0x1002, DmgModelP47, 1, "P47D.q5d", "P47D2.q5d"},
    {0x1003, DmgModelBf109, 2, "ME109D.q5d", "ME109D2.q5d"},
    {0x1004, DmgModelMe262, 2, "ME262D.q5d", "ME262D2.q5d"},
    {0x1005, DmgModelFw190, 2, "FW190D.q5d", "FW190D2.q5d"},
    {0x1006, DmgModelB24, 1, "B24D.q5d", nullptr},
    {0x1007, DmgModelAr234, 2, "AR234D.q5d", nullptr},
    {0x1008, DmgModelHe111, 2, "HE111D.q5d", nullptr},
    {0x1009, DmgModelJu88, 2, "JU88D.q5d", nullptr},
    {0x100a, DmgModelB17, 1, "B17D.q5d", nullptr},
    {0x100b, DmgModelB26, 1, "B26D.q5d", nullptr},
    {0x100c, DmgModelSpitfire, 1, "spitfired.q5d", "spitd2.q5d"},
    {0x100e, DmgModelC47, 1, "C47D.q5d", nullptr},
    {0x100f, DmgModelJu88, 2, "JU88D.q5d", nullptr},
};

struct VehicleVisual {
  uint32_t kind;
  int translucent;
  int side;  // 0: not set
  const char* damaged;  // null: the default
};

// Kind 0x301e has no row: such a vehicle gets its drive routine and otherwise keeps the defaults.
const VehicleVisual kVehicles[] = {
    {0x3000, 1, 2, "DAMKINGTIGERL1.q5d"}, {0x3001, 0, 0, nullptr},
    {0x3002, 1, 2, "DAMPANZERL1.q5d"},    {0x3003, 0, 0, nullptr},
    {0x3004, 1, 2, "DAMPANTHERl1.q5d"},   {0x3005, 0, 2, "DAMPZKB1L1.q5d"},
    {0x3006, 1, 1, "shermanm4a3d_1.q5d"}, {0x3007, 1, 1, "shermanm4a3d_1.q5d"},
    {0x3008, 1, 1, "stuartd_1.q5d"},      {0x3009, 1, 1, "DAMALLIEDFLAKl1.q5d"},
    {0x300a, 0, 1, "gmc1D_1.q5d"},        {0x300b, 1, 1, "DAMM3l1.q5d"},
    {0x300c, 1, 1, "DAMM3l1.q5d"},        {0x300d, 1, 2, "RocketLaunchD_1.q5d"},
    {0x300e, 1, 1, "hellcatd_1.q5d"},     {0x300f, 0, 2, nullptr},
    {0x3010, 1, 2, "DAMSTUG3l1.q5d"},     {0x3011, 1, 1, "DAMUS105MMl1.q5d"},
    {0x3012, 1, 1, "DAMUS150MMl1.q5d"},   {0x3013, 1, 2, "DAMAXIS105MMl1.q5d"},
    {0x3014, 1, 2, "DAMAXIS150MMl1.q5d"}, {0x3015, 0, 2, "motorcycleD_1.q5d"},
    {0x3016, 1, 2, "wespeD_1.q5d"},       {0x3017, 1, 1, "M40D_1.q5d"},
    {0x3018, 0, 2, "wreckerD_1.q5d"},     {0x3019, 0, 2, "kubelwagond_1.q5d"},
    {0x301a, 1, 2, "DAMJAGPANZERL1.q5d"}, {0x301b, 0, 2, "opelblitzd_1.q5d"},
    {0x301c, 0, 1, "gmcsmallD_1.q5d"},    {0x301d, 0, 0, nullptr},
    {0x301f, 1, 2, "DAMAXISFLAKl1.q5d"},  {0x3020, 1, 2, "damwhirlwind.q5d"},
    {0x3021, 1, 2, "RocketLaunchD_1.q5d"}, {0x3022, 0, 2, "damkettenl1.q5d"},
    {0x3023, 0, 2, "damhorsewagonl1.q5d"}, {0x3024, 1, 2, "FLAKTOWERL1.q5d"},
    {0x3025, 0, 0, nullptr},
};

constexpr const char* kDefaultDamaged = "shermanm4a3d_1.q5d";

const AircraftVisual* FindAircraft(uint32_t kind) {
  for (const AircraftVisual& a : kAircraft)
    if (a.kind == kind) return &a;
  return nullptr;
}

const VehicleVisual* FindVehicle(uint32_t kind) {
  for (const VehicleVisual& v : kVehicles)
    if (v.kind == kind) return &v;
  return nullptr;
}

// Never returns null. Only vehicles look in the table; the two rocket kinds are matched by kind
// alone, and everything else, aircraft included, gets the default model.
const char* DamagedName(uint32_t cls, uint32_t kind) {
  if (cls == kClassVehicle)
    if (const VehicleVisual* v = FindVehicle(kind); v && v->damaged) return v->damaged;
  if (kind == 0x5007) return "usarocket2.q5d";
  if (kind == 0x5008) return "grmrocket2.q5d";
  return kDefaultDamaged;
}

// Both ranges are inclusive; the gap between them holds kinds that SetupScenery binds through
// their modules.
bool IsFragmentKind(uint32_t kind) { return (kind >= 0x4006 && kind <= 0x400a) || (kind >= 0x4010 && kind <= 0x4013); }

// The kind module's callbacks over the defaults (members it leaves null stay).
void BindKind(Entity* e, uint32_t kind) {
  const KindCallbacks* k = KindCallbacksOf(kind);
  // A kind without a module keeps every default.
  if (!k) return;
  if (k->draw) e->draw = k->draw;
  if (k->animate) e->animateParts = k->animate;
  if (k->filter) e->filterPart = k->filter;
  if (k->effects) e->damageEffects = k->effects;
}

// The drive routine is set before the table lookup, so unlisted kinds can drive too.
void SetupVehicle(GroundVehicle* v, uint32_t kind) {
  v->drive = VehicleStepDrive;
  const VehicleVisual* row = FindVehicle(kind);
  if (!row) return;
  if (kind == 0x301d) {
    v->draw = InfantryDraw;
  } else if (kind == 0x3025) {
    // Kind 0x3003 has a row but skips BindKind, so it stays with the default draw.
    v->draw = InfantryGroupDraw;
  } else if (kind != 0x3003) {
    BindKind(v, kind);
  }
  v->translucent = static_cast<uint32_t>(row->translucent);
  // A row with side 0 leaves the side as it was: 0 after a fresh set-up, the earlier side on a
  // rebind.
  if (row->side) v->side = row->side;
  // The infantry set-ups run last, so nothing above overwrites what they store.
  if (kind == 0x301d) InfantryInit(v);
  if (kind == 0x3025) InfantryGroupInit(v);
}

// Kinds not named here, such as 0x4001, keep the default draw; only 0x4000 is marked translucent
// directly.
void SetupScenery(Entity* e, uint32_t kind) {
  if (kind == 0x4000) {
    e->draw = ExplosionDraw;
    e->translucent = 1;
  } else if (kind == 0x4005 || kind == 0x400d || kind == 0x400e || kind == 0x400f) {
    BindKind(e, kind);
  } else if (IsFragmentKind(kind)) {
    e->draw = FragmentDraw;
  } else if (kind == 0x4014) {
    e->draw = ParachuteDraw;
  } else if (kind == 0x4015) {
    e->draw = DeerDraw;
  }
}

// Kinds up to 0x5004 share one shadow model. Of the higher kinds only the two rockets get anything
// beyond the defaults.
void SetupStore(Entity* e, uint32_t kind) {
  if (kind <= 0x5004) {
    if (ConfigValues.shadows) e->models[2] = ModelLoad("Bombshadow_1.Q5D", WorldScale);
  } else if (kind == 0x5007 || kind == 0x5008) {
    e->animateParts = NoAnimate;
    BindKind(e, kind);
    e->effectsAlways = 1;
    e->translucent = 1;
  }
}

// Runs on a rebind too, so fuel load and side return to their starting values even for an aircraft
// already in use.
void SetupAircraft(Aircraft* a, uint32_t kind) {
  a->fuelLoad = 1.0f;
  const AircraftVisual* row = FindAircraft(kind);
  // An unlisted kind borrows the P51 damage routine and side 1, and returns without kind
  // callbacks, flags or shadows.
  if (!row) {
    a->damageRoutine = DmgModelP51;
    a->side = 1;
    return;
  }
  BindKind(a, kind);
  a->effectsAlways = 1;
  a->translucent = 1;
  a->damageRoutine = row->damage;
  a->side = row->side;
  // With shadows off the slots keep what they held: null after a fresh set-up, the earlier models
  // on a rebind.
  if (ConfigValues.shadows) {
    a->models[2] = ModelLoad(row->shadow1, WorldScale);
    if (row->shadow2) a->models[3] = ModelLoad(row->shadow2, WorldScale);
  }
}

}  // namespace

void EntitySetupVisual(Entity* e, int rebind) {
  // A rebind skips this block, so the entity keeps its position, motion, group and parent while
  // its models and callbacks are chosen anew.
  if (!rebind) {
    e->side = 0;
    for (int i = 0; i < 3; i++) e->position[i] = e->attitude[i] = e->velocity[i] = e->rates[i] = 0;
    for (int i = 0; i < 3; i++) e->shadowPoint[i] = 0;
    e->shadowFlip = e->shadowBank = 0;
    e->spare = 0;
    e->flags = 0;
    e->group = 0;
    e->parent = nullptr;
    e->models[2] = e->models[3] = nullptr;
  }
  const EntityType* type = e->type;
  // An entity without a type counts as class 0, kind 0 and loads no models.
  uint32_t cls = type ? type->classWord : 0, kind = type ? type->subtype : 0;
  if (type && type->modelName[0]) {
    // Markers load at scale 15, structures at 1 and the rest at WorldScale; the damaged model uses
    // WorldScale for every class.
    float scale = cls == kClassMarker ? 15.0f : (cls == kClassStructure ? 1.0f : WorldScale);
    e->models[0] = ModelLoad(type->modelName, scale);
    e->models[1] = ModelLoad(DamagedName(cls, kind), WorldScale);
  }
  e->draw = cls == kClassAggregate ? NoDraw : EntityDrawDefault;
  e->animateParts = NoAnimate;
  e->filterPart = PartFilterDefault;
  e->draw2 = NoDraw;
  e->translucent = 0;
  switch (cls) {
    case kClassVehicle: SetupVehicle(static_cast<GroundVehicle*>(e), kind); break;
    case kClassAggregate: e->draw = NoDraw; break;
    case kClassMarker: e->draw = EntityDrawFacingCamera; break;
    case kClassScenery: SetupScenery(e, kind); break;
    case kClassStructure:
    case kClassGunRound: BindKind(e, kind); break;
    case kClassStore: SetupStore(e, kind); break;
    default:
      if (cls == kClassAircraft) SetupAircraft(static_cast<Aircraft*>(e), kind);
      break;
  }
  // Comes after the switch, when SetupAircraft has already set the fuel load, side and damage
  // routine.
  if (rebind && cls == kClassAircraft) FlightInitAircraft(static_cast<Aircraft*>(e));
}
