// The interpreter of the aircraft kinds' rule tables.
#include "render/kinds/aircraftrules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/clock.h"
#include "flight/aircraftvisual.h"
#include "render/defaultdraw.h"
#include "render/gear.h"
#include "render/model.h"
#include "render/partnames.h"
#include "render/parts.h"
#include "render/props.h"
#include "sky/vfx.h"
#include "sound/sfx.h"
#include "world/classes.h"

namespace aircraftrules {

// Interprets the aircraft kinds' rule tables: given a model node, it finds the rows for the part
// id and either answers the draw walk's filter question, transforms the current matrix, or emits
// damage effects. Filter and Animate search a table and then its base tables through an index
// sorted by part id, built on first use. Filter applies one row, while Animate runs every row of
// the part in table order. Conditions and operands read aircraft state through FieldValue. The
// slat rows also keep their motion in the single SlatState record.
SlatStateRecord SlatState = {0, 0};

// Entries point into the table's own rows, so those rows must stay in place and unchanged once the
// index exists.
struct Index {
  struct Entry {
    uint32_t id;
    int16_t number;  // 1..count of a numbered name, else 0
    const Rule* rule;
  };
  std::vector<Entry> entries;  // by id; rows of one id in table order
};

namespace {

enum : int { kSfxCanopyOpen = 37, kSfxCanopyClose = 38 };
constexpr uint32_t kAirbaseKind = 0x6003;

uint32_t RuleId(const Rule& r, int number) {
  if (!r.name) return r.id;
  if (r.count <= 0) return PartIdFromName(r.name);
  char name[64];
  // Number 7 in a "%02d" pattern becomes "07"; the buffer cuts names longer than 63 characters.
  std::snprintf(name, sizeof name, r.name, number);
  return PartIdFromName(name);
}

const Index& IndexOf(const Table& t) {
  if (t.index) return *t.index;
  auto* index = new Index;  // one per table for the life of the program
  for (const Rules& g : t.groups)
    for (int i = 0; i < g.count; i++) {
      const Rule& r = g.rows[i];
      int n = r.count > 0 ? r.count : 0;
      // An unnumbered row gives one entry with number 0; a row with count 20 gives entries 1 to
      // 20, each with its own part id.
      for (int k = n ? 1 : 0; k <= n; k++) index->entries.push_back({RuleId(r, k), static_cast<int16_t>(k), &r});
    }
  // The sort must be stable: Filter uses the first row of an id, and Animate applies transforms in
  // row order, which changes the result.
  std::stable_sort(index->entries.begin(), index->entries.end(),
                   [](const Index::Entry& a, const Index::Entry& b) { return a.id < b.id; });
  t.index = index;
  return *index;
}

// Returns the half-open range of entries for the id, or two nulls when there are none.
std::pair<const Index::Entry*, const Index::Entry*> Find(const Table& t, uint32_t id) {
  const std::vector<Index::Entry>& e = IndexOf(t).entries;
  auto r = std::equal_range(e.begin(), e.end(), Index::Entry{id, 0, nullptr},
                            [](const Index::Entry& a, const Index::Entry& b) { return a.id < b.id; });
  if (r.first == r.second) return {nullptr, nullptr};
  // The end is computed from the first entry because the range may stop at the vector's end, which
  // must not be dereferenced.
  return {&*r.first, &*r.first + (r.second - r.first)};
}

bool Compare(float v, const Cond& c) {
  switch (c.cmp) {
    case Cmp::Lt: return v < c.value;
    case Cmp::Le: return v <= c.value;
    case Cmp::Gt: return v > c.value;
    case Cmp::Ge: return v >= c.value;
    case Cmp::Eq: return v == c.value;
    case Cmp::Ne: return v != c.value;
    default: return false;
  }
}

// The pop is handed back through `post`, which ModelDrawEntityNode calls after the node's
// children, so the material covers the whole sub-tree before it is removed.
int Material(PartPostFn* post, const GXMaterial* m, int answer) {
  PartMaterialPush(m);
  if (post) *post = PartMaterialPop;
  return answer;
}

// Turns the table's material codes into answers the tree walk knows: kStd and kNlt become 0,
// kStdDraw becomes 3, each with a material pushed. Plain answers pass through.
int Result(PartPostFn* post, int answer) {
  switch (answer) {
    case kStd: return Material(post, &PartMaterialStandard, 0);
    case kNlt: return Material(post, &PartMaterialNlt, 0);
    case kStdDraw: return Material(post, &PartMaterialStandard, 3);
    default: return answer;
  }
}

// Damage band (lo, hi): the intact look draws below lo, hides up to hi; the damaged look the
// other way round; neither from hi on.
int BandAnswer(float v, float lo, float hi, int look) {
  // Answer 1 ends the whole sub-tree, while 2 still visits the children, which may answer 3 for
  // themselves.
  if (v >= hi) return 1;
  bool intact = v < lo;
  return look == 0 ? (intact ? 3 : 2) : (intact ? 2 : 3);
}

int FilterRow(const Rule& r, int number, int look, PartPostFn* post, Aircraft* a, ModelNode* node) {
  // For most operations a condition that holds skips the part; Test is exempt because it uses the
  // condition to choose between its two answers.
  if (r.op != Op::Test && Holds(a, r)) return 1;
  uint32_t p = node->partId;
  switch (r.op) {
    case Op::Answer: return r.i0;
    case Op::Test: return Result(post, Holds(a, r) ? r.i0 : r.i1);
    case Op::Band: return BandAnswer(FieldValue(a, r.field), r.a, r.b, look);
    case Op::BandBurst: {
      float v = FieldValue(a, r.field);
      // The burst range includes the upper limit, where the part itself is already gone: with 60
      // and 95, a value of 95 bursts and then answers 1.
      if (v >= r.a && v <= r.b) EmitPartBurst(a);
      return BandAnswer(v, r.a, r.b, look);
    }
    case Op::Store: return a->weapons ? PartDrawStore(a, p) : 0;
    case Op::InlineStore:
      // The store's slot offset is kept to the store: the pylon drawn after it stays in place.
      if (a->weapons)
        if (StoreRecord* s = WeaponStoreOnNode(a->weapons, static_cast<int>(p)); s && s->stock >= 1) {
          GXPushMatrix();
          StoreDrawAtSlot(s);
          GXPopMatrix();
        }
      return 0;
    case Op::PropStatic: return PropStaticHidden(post, a, r.i0);
    case Op::PropFade: return PropBladesFade(post, a, r.i0);
    // The disc is drawn right here, so answer 1 keeps the walk from drawing the node's own mesh as
    // well.
    case Op::PropDisc: PropDiscDraw(a, node, r.i0, r.i1); return 1;
    case Op::Glass: return PartHookTranslucent(post, a, node);
    case Op::Glare: return PartHookCockpitGlare(post, a, node->child);
    case Op::Overlay: return PartHookCockpitOverlay(post, a, node->child, 0, p);
    case Op::Gunsight: PartDrawGunsight(a, node); return 1;
    // The node only marks a place for the effect; its mesh is not drawn.
    case Op::GunBlast: VfxGunBlast(a, r.i0, r.k[0]); return 1;
    case Op::JetWash: VfxJetWash(a, 1.0f, 0); return 1;
    case Op::KillMark: return a->marking >= number ? 0 : 1;
    // Numbers start at 1 and the index at 0; an aircraft without a unit marking has index -1,
    // which matches none of the numbered names.
    case Op::UnitMark: return MarkingIndex(a) == number - 1 ? 0 : 1;
    default: return 0;
  }
}

void CanopySlide(Aircraft* a) {
  float& p = a->canopyPosition;
  // The full travel of 100 takes about 3.6 units of scaled time.
  float step = 27.625f * SimClock.scaledStep;
  if (a->canopyCommand == 1 && p > 0) {
    // The sound plays on leaving the end position, so reversing midway is silent.
    if (p >= 100.0f) SfxPlayEffect(kSfxCanopyOpen, a, 0);
    p = std::max(p - step, 0.0f);
  } else if (a->canopyCommand == 0 && p <= 100.0f) {
    if (p <= 0) SfxPlayEffect(kSfxCanopyClose, a, 0);
    p = std::min(p + step, 100.0f);
  }
  // Despite the name this is a rotation: position 100 turns the canopy 107.2 degrees about Z,
  // position 0 not at all.
  GXRotateZ(p * 1.072f * 0.017453292f);
}

void AnimateRow(const Rule& r, Aircraft* a, ModelNode* node) {
  // A condition that holds suspends the movement, yet Animate still counts the part as handled.
  if (Holds(a, r)) return;
  switch (r.op) {
    case Op::Rotate: {
      float angle = FieldValue(a, r.field) * r.k[0];
      if (r.i0 == 0) GXRotateX(angle);
      else if (r.i0 == 1) GXRotateY(angle);
      else GXRotateZ(angle);
      break;
    }
    case Op::Translate: {
      float v = FieldValue(a, r.field);
      GXTranslate(v * r.k[0], v * r.k[1], v * r.k[2]);
      break;
    }
    case Op::Deflect:
      // Rotations do not commute, so the order Z, X, Y is part of the pose the row's angles
      // describe.
      GXRotateZ(r.k[0]);
      GXRotateX(r.k[1]);
      if (r.k[2] != 0) GXRotateY(r.k[2]);
      break;
    case Op::FinDeflect: {
      // Measured from the threshold, so the part does not jump when the condition releases it.
      float d = (FieldValue(a, r.field) - r.a) * r.k[0];
      GXRotateZ(d);
      GXRotateX(d);
      break;
    }
    case Op::NoseDroop: {
      float f = a->damage.fuselage;
      if (!(f > 95.0f)) break;
      // The droop grows with damage beyond 95: at 100 the angles are five times the row's
      // constants.
      GXRotateY((f - 95.0f) * r.k[0]);
      GXRotateX((f - 95.0f) * r.k[1]);
      // A quick shake of about 3 degrees either way, driven by simulation time.
      GXRotateZ(std::sin(SimClock.simTime * 100.0f) * 0.05235f);
      break;
    }
    case Op::TailDroop: {
      float t = a->damage.tail;
      if (!(t > 95.0f)) break;
      // The droop stops growing at tail damage 110; at that cap the fixed factors give about 1.5
      // degrees about Z and 7.5 about X.
      float v = std::min(t - 95.0f, 15.0f);
      GXRotateY(v * r.k[0]);
      GXRotateZ(v * 0.0017452007f);
      GXRotateX(v * 0.008726004f);
      break;
    }
    case Op::GearDoor: GearDoorRotate(a, r.i0, r.i1, r.k[0], r.k[1], static_cast<int>(r.k[2])); break;
    case Op::GearStrut: GearStrutRotate(a, r.i0, r.i1, r.k[0]); break;
    case Op::GearShock: GearLegDamageSkew(a, r.i0); break;
    case Op::GearWheel: GearWheelSpin(a, r.i0, r.k[0], r.k[1]); break;
    case Op::PilotHead: PartAimPilotHead(a, node); break;
    case Op::PropBlade: PropBladeSpin(a, node, r.i0, r.i1); break;
    case Op::PropDiscSpin: PropDiscSpin(a, node, r.i0, r.i1); break;
    case Op::BayStep: BombBayStep(a); break;
    case Op::BayDoor: BombBayDoorRotate(a, r.i0, r.k[0]); break;
    case Op::TurretYaw:
    case Op::TurretPitch: {
      // An aircraft without weapons, or without this gun, leaves the turret at its modelled rest
      // position.
      GunRecord* g = a->weapons ? WeaponGunById(a->weapons, r.i0) : nullptr;
      if (!g) break;
      if (r.op == Op::TurretYaw)
        GXRotateY(g->aimYaw + 3.1415f);
      else
        GXRotateX(g->aimPitch);
      break;
    }
    case Op::Slats: {
      // Slats come out from an alpha of 13. Without a flight state the last choice stands.
      if (a->flightState) SlatState.out = a->flightState->alpha >= 13.0f ? 1 : 0;
      // The full travel of 0.16 takes two units of scaled time.
      float step = 0.08f * SimClock.scaledStep;
      SlatState.extension = SlatState.out ? std::min(SlatState.extension + step, 0.16f)
                                          : std::max(SlatState.extension - step, 0.0f);
      GXTranslate(0, 0, SlatState.extension);
      break;
    }
    case Op::CanopySlide:
      // Held still once jettisoned: the slide would otherwise bring a thrown-off canopy
      // (position 999) back down onto the aircraft.
      if (a->canopyPosition != 999.0f) CanopySlide(a);
      break;
    default: break;
  }
}

}  // namespace

float FieldValue(const Aircraft* a, Field f) {
  const AircraftDamage& d = a->damage;
  switch (f) {
    case Field::LeftWing: return d.leftWing;
    case Field::RightWing: return d.rightWing;
    case Field::Fuselage: return d.fuselage;
    case Field::Tail: return d.tail;
    case Field::Fin: return d.fin;
    case Field::LeftStab: return d.leftStabiliser;
    case Field::RightStab: return d.rightStabiliser;
    // Lets one condition test the two stabilisers' combined damage.
    case Field::StabSum: return d.leftStabiliser + d.rightStabiliser;
    case Field::LeftElevator: return d.leftElevator;
    case Field::RightElevator: return d.rightElevator;
    case Field::RudderDamage: return d.rudder;
    case Field::LeftAileron: return d.leftAileron;
    case Field::RightAileron: return d.rightAileron;
    case Field::LeftLeg: return d.leftGear;
    case Field::RightLeg: return d.rightGear;
    case Field::NoseLeg: return d.noseGear;
    case Field::GearLeft: return a->gearPosition[0];
    case Field::GearRight: return a->gearPosition[1];
    case Field::GearNose: return a->gearPosition[2];
    // The higher position is the less extended leg, so a condition on it waits for the slower one.
    case Field::GearMainMax: return std::max(a->gearPosition[0], a->gearPosition[1]);
    case Field::GearCommand: return a->gearCommand;
    case Field::Canopy: return a->canopyPosition;
    case Field::Pilot: return static_cast<float>(a->pilotPresent);
    case Field::Flap: return a->flap;
    case Field::Bay: return a->bayPosition;
    // -1 tells an aircraft without weapons from one with loadout 0.
    case Field::Loadout: return a->weapons ? static_cast<float>(a->weapons->loadout) : -1.0f;
    case Field::DamagePercent: return a->damagePercent;
    case Field::Aileron: return a->aileron;
    case Field::Elevator: return a->elevator;
    case Field::Rudder: return a->rudder;
    case Field::Prop0: return a->engines[0].propDamage;
    case Field::Prop1: return a->engines[1].propDamage;
    case Field::Prop2: return a->engines[2].propDamage;
    case Field::Prop3: return a->engines[3].propDamage;
    default: return 0;
  }
}

bool Holds(const Aircraft* a, const Rule& r) {
  // Unset conditions count as false, so a rule without conditions never holds.
  bool c0 = r.cond[0].cmp != Cmp::Never && Compare(FieldValue(a, r.cond[0].field), r.cond[0]);
  bool c1 = r.cond[1].cmp != Cmp::Never && Compare(FieldValue(a, r.cond[1].field), r.cond[1]);
  // With `both` set, one unset condition is enough to keep the rule from holding.
  return r.both ? c0 && c1 : c0 || c1;
}

int MarkingIndex(const Aircraft* a) {
  // An aircraft outside a flight has no unit marking (it used to read the flight's record
  // through a null parent). An airbase's extra record is a single word: not a flight's.
  const Entity* parent = a->parent;
  if (!parent || parent->ClassWord() != kClassAggregate || parent->Subtype() == kAirbaseKind) return -1;
  const void* extra = static_cast<const Aggregate*>(parent)->extra;
  if (!extra) return -1;
  int32_t word;
  // Reads the record's second 32-bit word; memcpy avoids assuming its type or alignment.
  std::memcpy(&word, static_cast<const uint8_t*>(extra) + 4, sizeof word);
  return word;
}

int Filter(const Table& table, PartPostFn* post, Aircraft* a, ModelNode* node) {
  uint32_t p = node->partId;
  // The damage flag is tested ahead of the rows. In Standard mode it settles the answer; otherwise
  // parts below 3 percent damage are skipped and the rest go on to the checks below.
  if (table.dam != DamFlag::None && (p & kPartDamage)) {
    if (table.dam == DamFlag::Standard) return Material(post, &PartMaterialStandard, 0);
    if (a->damagePercent < 3.0f) return 1;
  }
  if (table.nsp && p == kPartNsp) return Material(post, &PartMaterialStandard, 0);
  if (table.nlt && p == kPartNlt) return Material(post, &PartMaterialNlt, 0);
  // The nearest table that knows the part wins, so a kind overrides its base by listing the part
  // again.
  for (const Table* t = &table; t; t = t->base) {
    auto [first, last] = Find(*t, p);
    // The look comes from the table asked for, not from the base where the row was found, so both
    // looks can share base rows.
    if (first) return FilterRow(*first->rule, first->number, table.look, post, a, node);
  }
  return 0;
}

int Animate(const Table& table, Aircraft* a, ModelNode* node) {
  for (const Table* t = &table; t; t = t->base) {
    auto [first, last] = Find(*t, node->partId);
    // Base tables are consulted only while the id is absent; rows from two tables are not
    // combined.
    if (!first) continue;
    int handled = 0;
    for (const Index::Entry* e = first; e != last; e++) {
      // A None row does nothing itself but stops the search, hiding the base's rows. If it is the
      // only row, the result is 0 and the caller may use its cockpit animation.
      if (e->rule->op == Op::None) continue;
      AnimateRow(*e->rule, a, node);
      handled = 1;
    }
    return handled;
  }
  return 0;
}

int TableNames(const Table& table, const char** names, uint32_t* ids, int capacity) {
  int n = 0;
  for (const Index::Entry& e : IndexOf(table).entries) {
    if (!e.rule->name) continue;
    // Counting goes on past the capacity, so a result above it tells the caller how much room is
    // needed. Numbered rows report their pattern once per number, each with its own id.
    if (n < capacity) names[n] = e.rule->name, ids[n] = e.id;
    n++;
  }
  return n;
}

void EmitEffects(Aircraft* a, const EffectRows* groups, int groupCount, EffectMode mode) {
  // Rows mode takes the effects from the kind's tables; the other modes walk the aircraft's own
  // effect list.
  if (mode == EffectMode::Rows) {
    for (int g = 0; g < groupCount; g++)
      for (int i = 0; i < groups[g].count; i++) {
        const EffectRow& r = groups[g].rows[i];
        uint32_t id = PartIdFromName(r.part);
        float v = FieldValue(a, r.field);
        if (r.effect == Effect::Fire)
          EmitPartDamageEffect(a, id, v, r.low, r.high);
        else
          VfxEmitSmokeTrail(a, id, v, 0);
      }
    return;
  }
  bool fighter = mode == EffectMode::PartListWithFireFlag;
  // Cleared on every call and set again by a kind 4 entry, so the flag follows the current list.
  if (fighter) a->fireFlag = 0;
  for (PartEffectNode* n = a->effects; n; n = n->next) {
    uint32_t id = static_cast<uint32_t>(n->partId);
    if (n->kind == 1 || (fighter && n->kind == 2)) {
      // Fighter levels are scaled up for the smoke trail: level 5 becomes 70. Kind 2 entries smoke
      // in fighter mode only.
      VfxEmitSmokeTrail(a, id, fighter ? n->level * 14.0f : n->level, 0);
    } else if (n->kind == 3 || n->kind == 4) {
      if (fighter && n->kind == 4) a->fireFlag = 1;
      // List entries carry no limits of their own, so a wide range of 0 to 1000 is passed.
      EmitPartDamageEffect(a, id, n->level, 0, 1000.0f);
    }
  }
}

}  // namespace aircraftrules
