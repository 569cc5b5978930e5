// Row builders of the aircraft kinds' rule tables (see aircraftrules.h), so that a table reads
// as a list of parts and what each does.
#pragma once

#include "render/kinds/aircraftrules.h"
#include "render/partnames.h"

namespace aircraftrules::rows {

using F = Field;

// Builds the rule rows that the interpreter in aircraftrules.cpp reads. Make sets the name and
// operation, the With functions return a copy with operands filled in, and the named builders
// combine them into one row per part. The meaning of i0, i1, k, a and b depends on the operation,
// so each builder must put its arguments where FilterRow or AnimateRow looks for that operation.
constexpr float Deg(float degrees) { return degrees * 0.017453292f; }

constexpr Cond Lt(Field f, float v) { return {f, Cmp::Lt, v}; }
constexpr Cond Le(Field f, float v) { return {f, Cmp::Le, v}; }
constexpr Cond Gt(Field f, float v) { return {f, Cmp::Gt, v}; }
constexpr Cond Ge(Field f, float v) { return {f, Cmp::Ge, v}; }
constexpr Cond Eq(Field f, float v) { return {f, Cmp::Eq, v}; }
constexpr Cond Ne(Field f, float v) { return {f, Cmp::Ne, v}; }

constexpr Rule Make(const char* name, Op op) {
  Rule r{};
  r.name = name;
  r.op = op;
  return r;
}
// Both values are narrowed to 16 bits, and an omitted i1 overwrites an earlier one with 0.
constexpr Rule WithI(Rule r, int i0, int i1 = 0) {
  r.i0 = static_cast<int16_t>(i0);
  r.i1 = static_cast<int16_t>(i1);
  return r;
}
// Replaces all three constants, so a second call does not add to the first.
constexpr Rule WithK(Rule r, float k0, float k1 = 0, float k2 = 0) {
  r.k[0] = k0, r.k[1] = k1, r.k[2] = k2;
  return r;
}
constexpr Rule WithField(Rule r, Field f, float a = 0, float b = 0) {
  r.field = f, r.a = a, r.b = b;
  return r;
}

// A part by id rather than by name.
constexpr Rule ById(uint32_t id, Rule r) {
  // A null name makes RuleId use the id directly.
  r.name = nullptr;
  r.id = id;
  return r;
}
// Parts numbered 1..count: the name holds "%02d".
constexpr Rule Numbered(Rule r, int count) {
  // The count is held in 8 bits, so it must not exceed 127.
  r.count = static_cast<int8_t>(count);
  return r;
}
// The row answers 1 (a filter) or does nothing (an animation) while the condition holds.
constexpr Rule Unless(Rule r, Cond c) {
  r.cond[0] = c;
  return r;
}
// Either condition is enough; UnlessBoth needs the two together. Holds reads the choice from
// `both`.
constexpr Rule UnlessEither(Rule r, Cond c0, Cond c1) {
  r.cond[0] = c0, r.cond[1] = c1, r.both = false;
  return r;
}
constexpr Rule UnlessBoth(Rule r, Cond c0, Cond c1) {
  r.cond[0] = c0, r.cond[1] = c1, r.both = true;
  return r;
}

// Part filters.
constexpr Rule None(const char* n) { return Make(n, Op::None); }
// The value goes to the tree walk as it is: 0 inherit, 1 skip, 2 hide, 3 draw.
constexpr Rule Answer(const char* n, int v) { return WithI(Make(n, Op::Answer), v); }
// Here the condition selects an answer instead of switching the row off. With Ge(F::Tail, 95), 1,
// 3 a tail at 95 is skipped and one at 94 is drawn.
constexpr Rule Test(const char* n, Cond c, int yes, int no) { return WithI(Unless(Make(n, Op::Test), c), yes, no); }
constexpr Rule TestEither(const char* n, Cond c0, Cond c1, int yes, int no) {
  return WithI(UnlessEither(Make(n, Op::Test), c0, c1), yes, no);
}
constexpr Rule TestBoth(const char* n, Cond c0, Cond c1, int yes, int no) {
  return WithI(UnlessBoth(Make(n, Op::Test), c0, c1), yes, no);
}
// The standard material (and inherit), or with StdDraw the standard material and draw.
constexpr Rule Std(const char* n) { return WithI(Make(n, Op::Test), 0, kStd); }
// Without a condition Holds is false, so FilterRow takes the second value.
constexpr Rule StdDraw(const char* n) { return WithI(Make(n, Op::Test), 0, kStdDraw); }
// With 60 and 95, the intact look draws below 60, the damaged look from 60 to below 95, and
// neither from 95 on.
constexpr Rule Band(const char* n, Field f, float lo, float hi) { return WithField(Make(n, Op::Band), f, lo, hi); }
constexpr Rule BandBurst(const char* n, Field f, float lo, float hi) {
  return WithField(Make(n, Op::BandBurst), f, lo, hi);
}
constexpr Rule Store(const char* n) { return Make(n, Op::Store); }
constexpr Rule InlineStore(const char* n) { return Make(n, Op::InlineStore); }
constexpr Rule PropStatic(const char* n, int engine) { return WithI(Make(n, Op::PropStatic), engine); }
constexpr Rule PropFade(const char* n, int engine) { return WithI(Make(n, Op::PropFade), engine); }
constexpr Rule PropDisc(const char* n, int blades, int allied) { return WithI(Make(n, Op::PropDisc), blades, allied); }
constexpr Rule Glass(const char* n) { return Make(n, Op::Glass); }
constexpr Rule Glare(const char* n) { return Make(n, Op::Glare); }
constexpr Rule Overlay(const char* n) { return Make(n, Op::Overlay); }
constexpr Rule Gunsight(const char* n) { return Make(n, Op::Gunsight); }
constexpr Rule GunBlast(const char* n, int gun, float size) { return WithK(WithI(Make(n, Op::GunBlast), gun), size); }
constexpr Rule JetWash(const char* n) { return Make(n, Op::JetWash); }
// Mark n shows once the aircraft's marking reaches n, so a marking of 3 shows marks 1 to 3.
constexpr Rule KillMarks(const char* pattern) { return Numbered(Make(pattern, Op::KillMark), 20); }
// Exactly one mark can match: names count from 1 and the marking index from 0, so index 4 shows
// name 05.
constexpr Rule UnitMarks(const char* pattern) { return Numbered(Make(pattern, Op::UnitMark), 10); }

// Part animations.
constexpr Rule RotX(const char* n, Field f, float k) { return WithK(WithField(WithI(Make(n, Op::Rotate), 0), f), k); }
// k is in radians per unit of the field.
constexpr Rule RotY(const char* n, Field f, float k) { return WithK(WithField(WithI(Make(n, Op::Rotate), 1), f), k); }
constexpr Rule Slide(const char* n, Field f, float kx, float ky, float kz) {
  return WithK(WithField(Make(n, Op::Translate), f), kx, ky, kz);
}
// Fixed angles, applied in full once the field reaches `from`. The parameters run z, x, y, the
// order of rotation.
constexpr Rule Deflect(const char* n, Field f, float from, float z, float x, float y = 0) {
  return WithK(Unless(Make(n, Op::Deflect), Lt(f, from)), z, x, y);
}
// `from` is stored twice, as the condition and as the zero point, so the bend starts smoothly:
// from 60 with perUnit 0.01, a fin at 70 turns 0.1 radian.
constexpr Rule FinDeflect(const char* n, float from, float perUnit) {
  return WithK(WithField(Unless(Make(n, Op::FinDeflect), Lt(F::Fin, from)), F::Fin, from), perUnit);
}
constexpr Rule NoseDroop(const char* n, float y, float x) { return WithK(Make(n, Op::NoseDroop), y, x); }
constexpr Rule TailDroop(const char* n, float y) { return WithK(Make(n, Op::TailDroop), y); }
// The invert flag travels as a float in k[2] and is cast back when the row runs.
constexpr Rule Door(const char* n, int leg, int axis, float speed, float angle, int invert) {
  return WithK(WithI(Make(n, Op::GearDoor), leg, axis), speed, angle, static_cast<float>(invert));
}
constexpr Rule Strut(const char* n, int leg, int axis, float scale) {
  return WithK(WithI(Make(n, Op::GearStrut), leg, axis), scale);
}
constexpr Rule Shock(const char* n, int leg) { return WithI(Make(n, Op::GearShock), leg); }
constexpr Rule Wheel(const char* n, int leg, float airRate, float size) {
  return WithK(WithI(Make(n, Op::GearWheel), leg), airRate, size);
}
constexpr Rule Head(const char* n) { return Make(n, Op::PilotHead); }
constexpr Rule Blades(const char* n, int engine, int direction) { return WithI(Make(n, Op::PropBlade), engine, direction); }
constexpr Rule Disc(const char* n, int engine, int direction) { return WithI(Make(n, Op::PropDiscSpin), engine, direction); }
// Advances the bay position; BayDoor rows merely read it.
constexpr Rule Bay(const char* n) { return Make(n, Op::BayStep); }
constexpr Rule BayDoor(const char* n, int axis, float angle) { return WithK(WithI(Make(n, Op::BayDoor), axis), angle); }
// `gun` is the id looked up in the aircraft's weapons; without such a gun the part stays unturned.
constexpr Rule TurretYaw(const char* n, int gun) { return WithI(Make(n, Op::TurretYaw), gun); }
constexpr Rule TurretPitch(const char* n, int gun) { return WithI(Make(n, Op::TurretPitch), gun); }
constexpr Rule Slats(const char* n) { return Make(n, Op::Slats); }
constexpr Rule CanopySlide(const char* n) { return Make(n, Op::CanopySlide); }

}  // namespace aircraftrules::rows
