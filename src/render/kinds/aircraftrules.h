// The rule tables of the aircraft kinds: each kind's part filters, part animation and damage
// effects are rows (a part name, what to do, with which field of the aircraft and which
// values) read by one interpreter, so a kind that differs from another in a few parts names
// only those parts and falls back to the other's table for the rest.
#pragma once

#include <cstdint>

#include "world/entity.h"

class Aircraft;

namespace aircraftrules {

// The aircraft values that rules read.
enum class Field : uint8_t {
  None,
  LeftWing, RightWing, Fuselage, Tail, Fin, LeftStab, RightStab, StabSum,
  LeftElevator, RightElevator, RudderDamage, LeftAileron, RightAileron,
  LeftLeg, RightLeg, NoseLeg,             // gear leg damage
  GearLeft, GearRight, GearNose, GearMainMax,  // gear positions (0 out, 100 up)
  GearCommand, Canopy, Pilot, Flap, Bay, Loadout, DamagePercent,
  Aileron, Elevator, Rudder,              // deflections in degrees
  Prop0, Prop1, Prop2, Prop3,             // propeller damage of engines 0..3
};

enum class Cmp : uint8_t { Never, Lt, Le, Gt, Ge, Eq, Ne };

struct Cond {
  Field field;
  Cmp cmp;
  float value;
};

enum class Op : uint8_t {
  None,         // names the part without a rule: a filter answers 0, an animation does nothing
                // of its own (a fighter hands the part to its cockpit animation)
  // Part filters.
  Answer,       // answer i0
  Test,         // i0 when the condition holds, else i1 (answers may be kStd, kNlt, kStdDraw)
  Band,         // damage band (a, b) of the field, in the table's look
  BandBurst,    // the band, with a particle burst first while a <= value <= b
  Store,        // with a weapon block: the store on the node, answer 1; else 0
  InlineStore,  // with a weapon block: the stocked store on the node, then 0
  PropStatic,   // static blades of engine i0
  PropFade,     // turning blades of engine i0, faded
  PropDisc,     // the disc of i0 blades, allied flag i1; answer 1
  Glass,        // the canopy glass hook
  Glare,        // the cockpit glare hook on the first child
  Overlay,      // the cockpit overlay hook on the first child
  Gunsight,     // the gunsight glass; answer 1
  GunBlast,     // the muzzle blast of gun i0 with size k[0]; answer 1
  JetWash,      // the jet wash; answer 1
  KillMark,     // numbered part n: 0 while the kill-mark count is at least n, else 1
  UnitMark,     // numbered part n: 0 when the unit marking index is n - 1, else 1
  // Part animations (the condition, when given, skips the row while it holds).
  Rotate,       // about axis i0 (0 X, 1 Y, 2 Z) by field x k[0] radians
  Translate,    // by field x (k[0], k[1], k[2])
  Deflect,      // about Z by k[0], X by k[1], then Y by k[2] (when not 0) radians
  FinDeflect,   // about Z and then X by (field - a) x k[0] radians
  NoseDroop,    // broken nose (fuselage damage above 95): Y and X by k[0], k[1] per unit, shaking
  TailDroop,    // broken tail (tail damage above 95, at most 15 counted): Y by k[0] per unit
  GearDoor,     // leg i0, axis i1, speed k[0], angle k[1], invert k[2]
  GearStrut,    // leg i0, axis i1, scale k[0]
  GearShock,    // leg i0
  GearWheel,    // leg i0, air spin rate k[0], wheel size k[1]
  PilotHead,
  PropBlade,    // engine i0, direction i1
  PropDiscSpin, // engine i0, direction i1
  BayStep,
  BayDoor,      // axis i0, angle k[0] degrees
  TurretYaw,    // gun i0's aim yaw + 3.1415
  TurretPitch,  // gun i0's aim pitch
  Slats,        // automatic slats by the angle of attack, shared by every aircraft of the kind
  CanopySlide,  // the sliding canopy, moved toward the canopy command
};

// Special answers of Test rows.
enum : int8_t { kStd = 4, kNlt = 5, kStdDraw = 6 };

struct Rule {
  const char* name;  // the part name; "%02d" in it with count > 0 names parts 1..count
  uint32_t id;       // the part id when name is null
  int8_t count;
  Op op;
  Cond cond[2];
  bool both;         // the two conditions joined by "and" (else "or")
  Field field;
  float a, b;
  int16_t i0, i1;
  float k[3];
};

// A list of rows.
struct Rules {
  const Rule* rows;
  int count;
};
template <int N>
constexpr Rules RowsOf(const Rule (&rows)[N]) {
  return {rows, N};
}
template <class Array>
constexpr Rules RowsOf(const Array& rows) {
  return {rows.data(), static_cast<int>(rows.size())};
}

// What a table does before its rows with the flag bits of a part id.
enum class DamFlag : uint8_t { None, SkipBelow3, Standard };

struct Index;

// The rows of one pass of a kind (or its part animation), looked up by part id; a part that
// no row names goes to the base table, then to the default (filter 0).
struct Table {
  Rules groups[3];
  const Table* base;
  uint8_t look;  // bands: 0 the intact look (3, 2, 1), 1 the damaged look (2, 3, 1)
  DamFlag dam;
  bool nsp, nlt;  // Nsp parts get the standard material, Nlt parts the unlit one
  mutable Index* index;
};

// The answer of the table's rows for the node (0..3), with its post-callback.
int Filter(const Table& table, PartPostFn* post, Aircraft* aircraft, ModelNode* node);
// Applies the rows of the part; 0 when no row (here or in a base) names it.
int Animate(const Table& table, Aircraft* aircraft, ModelNode* node);

// The aircraft's field.
float FieldValue(const Aircraft* aircraft, Field field);
bool Holds(const Aircraft* aircraft, const Rule& rule);
// The unit marking index of the aircraft's flight (the second word of its extra record), or
// -1 when it has no flight.
int MarkingIndex(const Aircraft* aircraft);

// The part ids the table's rows name (for tests: a name the part-name table does not know
// resolves to 0 or to a bare flag).
int TableNames(const Table& table, const char** names, uint32_t* ids, int capacity);

// The slats of the kind with automatic slats: extension and out flag, shared by every one.
struct SlatStateRecord {
  float extension;
  int32_t out;
};
extern SlatStateRecord SlatState;

// One effect row of a kind's damage effects.
enum class Effect : uint8_t { Fire, Smoke };
struct EffectRow {
  const char* part;
  Effect effect;
  Field field;
  float low, high;
};
struct EffectRows {
  const EffectRow* rows;
  int count;
};
template <int N>
constexpr EffectRows EffectsOf(const EffectRow (&rows)[N]) {
  return {rows, N};
}
// How a kind emits: its rows, or by walking its part-effect list.
enum class EffectMode : uint8_t { Rows, PartList, PartListWithFireFlag };
void EmitEffects(Aircraft* aircraft, const EffectRows* groups, int groupCount, EffectMode mode);

}  // namespace aircraftrules
