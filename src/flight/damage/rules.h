// The rule tables of the damage routines: every routine runs one frame (scaling, spread,
// slices) and applies each slice by its type's rules, written as short lists of actions.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "flight/damage.h"

namespace dmg {

// Fields an action reads or writes: the 32 damage values in their order, then four per engine.
enum Field : int16_t {
  LW, RW, FUS, TAIL, FIN, LSTAB, RSTAB, LFLAP, RFLAP, LELEV, RELEV, RUD, LAIL, RAIL, CAN,
  FUEL1, FUEL2, FUEL3, FUEL4, LGEAR, RGEAR, NGEAR, CREW0, CREW1, CREW2, CREW3, CREW4, CREW5, CREW6,
  CREW7, CREW8, PILOT,
  kEngineFields = 32,
};
// Engine e's damage, propeller damage, cooling damage and secondary damage.
constexpr int16_t EngDmg(int e) { return static_cast<int16_t>(kEngineFields + 4 * e); }
constexpr int16_t EngProp(int e) { return static_cast<int16_t>(kEngineFields + 4 * e + 1); }
constexpr int16_t EngCool(int e) { return static_cast<int16_t>(kEngineFields + 4 * e + 2); }
constexpr int16_t EngSec(int e) { return static_cast<int16_t>(kEngineFields + 4 * e + 3); }

enum Src : uint8_t { kSlice, kRest };  // the slice s, or the undistributed rest R

enum Op : uint8_t {
  kAdd,       // field += m x src
  kSet,       // field := m
  kPart,      // DmgAddPartDamage(field, m x src, kind k); piece p when it crossed
  kSurface,   // unless gated (k) and the field is above 95: field += m x src; crossed when it passes 95;
              // piece p then
  kIf,        // runs the next k actions only when field (compare p) m holds
  kIfCrossed, // runs the next k actions only when the last part or surface crossed
  kChance,    // runs the next k actions only when RandomInt(f) <= m
  kPiece,     // a fragment of piece k
  kGun,       // DmgDamageGun(gun k, m x src)
  kLose,      // DmgLoseGun(gun k), raising the gun-lost flag
  kLoseQuiet, // DmgLoseGun(gun k)
  kStore,     // DmgHitStore(part k)
  kKill,      // DmgKillEngine(k)
  kSound,     // effect k on the aircraft
  kSmoke,     // DmgAttachSet(part k, kind p, param m, level by f: a field at most 100, or 3 x s when f < 0)
  kSmokeEngine,  // the same with the level = damage + propeller + secondary damage of engine f
  kMove,      // DmgAttachMoveKind(last fragment, part k)
  kWingTip,   // field := 75.1
  kFlapBump,  // field += 40 when below 50
  kSelf,      // the routine on itself with 100 at location k
  kRestTimes, // R *= m
  kPickGun,   // DmgDamageGun of gun k, p or f by RandomInt(3), with s
};

enum Compare : int16_t { kAbove, kAtMost, kBelow, kAtLeast, kZero };

struct Action {
  Op op;
  int16_t f = 0;
  int32_t k = 0;
  int32_t p = 0;
  float m = 0;
  Src src = kSlice;
};

using Actions = std::initializer_list<Action>;

// A range of values of the location's draw and what it does.
struct Band {
  int lo, hi;
  Actions actions;
};

struct WingRule {
  int16_t wing;
  bool gate95;         // hit while the wing is 95 or less; otherwise only while below 75
  float mult;          // share of the slice the wing takes
  float restTimes;     // the rest grows by this before any test (1 for none)
  int draw;
  std::initializer_list<Band> bands;
  Actions lostWhole;     // the wing lost while it was whole (below 75)
  Actions lostAfterTip;  // the wing lost once the tip had gone
  Actions tipLost;
};

struct BodyRule {
  int16_t field;    // FUS or TAIL
  float gate;       // hit only while the field is at most this (0 for no limit)
  bool cockpit;     // the cockpit test with the slice first
  float mult;
  Actions after;    // right after the field grew (self-calls, losses when above a limit)
  float passAt;     // the pass actions run when the field passes this from below (0 none)
  Actions pass;
  int draw;
  std::initializer_list<Band> bands;
  Actions post;     // after the values
};

enum Percent : uint8_t { kEight, kSpitfire, kFw190, kB17 };
enum Raise : uint8_t { kBelowOne, kNever, kExactlyZero };

struct Profile {
  float factor;
  bool endStep;      // stamp or report at the end
  bool directGuns;   // guns damaged and lost in place, nothing reported (P-38)
  bool noStores;
  Percent percent;
  Raise raise;
  WingRule wings[4];  // locations 1..4
  BodyRule fuselage;
  BodyRule tail;
};

extern const Profile P51, P38, P47, Spitfire, Bf109, Fw190, Me262;
extern const Profile He111, B26, C47, Ar234, Ju88, B24, B17;

// The frame of every routine.
int Run(const Profile& profile, DamageModelFn self, Aircraft* aircraft, float amount, int location, int kind);

// Action helpers.
constexpr Action Add(int16_t f, float m, Src s = kSlice) { return {kAdd, f, 0, 0, m, s}; }
constexpr Action Set(int16_t f, float v = 100) { return {kSet, f, 0, 0, v, kSlice}; }
constexpr Action Part(int16_t f, float m, int kind, Src s = kSlice, int piece = -1) { return {kPart, f, kind, piece, m, s}; }
constexpr Action Surface(int16_t f, float m, bool gated, int piece = -1, Src s = kSlice) {
  return {kSurface, f, gated ? 1 : 0, piece, m, s};
}
constexpr Action If(int16_t f, Compare c, float v, int count) { return {kIf, f, count, c, v, kSlice}; }
constexpr Action IfCrossed(int count) { return {kIfCrossed, 0, count, 0, 0, kSlice}; }
constexpr Action Chance(int draw, int most, int count) { return {kChance, static_cast<int16_t>(draw), count, 0, static_cast<float>(most), kSlice}; }
constexpr Action Piece(int c) { return {kPiece, 0, c, 0, 0, kSlice}; }
constexpr Action Gun(int id, float m = 1, Src s = kSlice) { return {kGun, 0, id, 0, m, s}; }
constexpr Action Lose(int id) { return {kLose, 0, id, 0, 0, kSlice}; }
constexpr Action LoseQuiet(int id) { return {kLoseQuiet, 0, id, 0, 0, kSlice}; }
constexpr Action Store(int part) { return {kStore, 0, part, 0, 0, kSlice}; }
constexpr Action Kill(int e) { return {kKill, 0, e, 0, 0, kSlice}; }
constexpr Action Sound(int fx) { return {kSound, 0, fx, 0, 0, kSlice}; }
constexpr Action Smoke(int part, int kind, float param, int16_t levelField) { return {kSmoke, levelField, part, kind, param, kSlice}; }
constexpr Action SmokeSlice(int part, int kind, float param) { return {kSmoke, -1, part, kind, param, kSlice}; }
constexpr Action SmokeEngine(int part, int engine) { return {kSmokeEngine, static_cast<int16_t>(engine), part, 1, 999, kSlice}; }
constexpr Action Move(int part) { return {kMove, 0, part, 0, 0, kSlice}; }
constexpr Action WingTip(int16_t f) { return {kWingTip, f, 0, 0, 0, kSlice}; }
constexpr Action FlapBump(int16_t f) { return {kFlapBump, f, 0, 0, 0, kSlice}; }
constexpr Action Self(int location) { return {kSelf, 0, location, 0, 0, kSlice}; }
constexpr Action RestTimes(float m) { return {kRestTimes, 0, 0, 0, m, kSlice}; }
constexpr Action PickGun(int a, int b, int c) { return {kPickGun, static_cast<int16_t>(c), a, b, 1, kSlice}; }

// Part kinds and effects used by the tables.
constexpr int kAil = kPartAileron, kFlap = kPartFlap, kCan = kPartCanopy, kGear = kPartGearLeg, kCool = kPartCooling,
              kPilot = kPartPilot;
constexpr int kHitCanopy = 60;

}  // namespace dmg
