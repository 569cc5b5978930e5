// The frame that every damage routine shares, the interpreter of its rule tables, and the
// binding of aircraft kinds to their routines.
#include <cmath>
#include <algorithm>

#include "flight/damage.h"
#include "flight/damage/rules.h"
#include "flight/weapons.h"
#include "render/behaviour.h"
#include "sound/sfx.h"
#include "world/classes.h"

namespace dmg {
namespace {

// Works out what one hit does to an aircraft. Run scales the amount, cuts it into random slices
// and hands each to ApplyWing or ApplyBody, which grow the struck part and carry out the profile's
// action lists through RunBands and RunActions. A Slice lasts for one Run call and holds what
// these steps share; its fragment and flags carry over from one slice to the next. Damage goes
// straight into the Aircraft, so nested calls through self see what earlier actions did.
// WeightedSum turns the part values into the overall percentage at the end.
struct Slice {
  Aircraft* a;
  const Profile* profile;
  DamageModelFn self;
  int kind;
  float s;
  float* rest;
  Entity* fragment = nullptr;
  bool crossed = false;
  bool gunLost = false;
};

// Fields from 32 up go four to an engine: 37 is 5 past the base, so engine 1 and its propeller
// damage. Below that, the pointer table must keep the order of the Field enum.
float* FieldOf(Aircraft* a, int16_t f) {
  AircraftDamage& d = a->damage;
  if (f >= kEngineFields) {
    AircraftEngine& e = a->engines[((f - kEngineFields) / 4) & 3];
    switch ((f - kEngineFields) % 4) {
      case 0: return &e.damage;
      case 1: return &e.propDamage;
      case 2: return &e.coolingDamage;
      default: return &e.secondaryDamage;
    }
  }
  float* fields[] = {&d.leftWing, &d.rightWing, &d.fuselage, &d.tail, &d.fin, &d.leftStabiliser,
                     &d.rightStabiliser, &d.leftFlap, &d.rightFlap, &d.leftElevator, &d.rightElevator, &d.rudder,
                     &d.leftAileron, &d.rightAileron, &d.canopy, &d.fuelTank[0], &d.fuelTank[1], &d.fuelTank[2],
                     &d.fuelTank[3], &d.leftGear, &d.rightGear, &d.noseGear};
  if (f < LGEAR + 3) return fields[f];
  // PILOT is 31 and CREW0 is 22, so the pilot is crew[9], the entry WeightedSum reads.
  return &d.crew[(f - CREW0) % 10];
}

// Run has already taken the current slice off the rest when this reads it.
float Amount(const Slice& c, const Action& x) { return x.m * (x.src == kRest ? *c.rest : c.s); }

bool Holds(float v, Compare cmp, float m) {
  switch (cmp) {
    case kAbove: return v > m;
    case kAtMost: return v <= m;
    case kBelow: return v < m;
    case kAtLeast: return v >= m;
    case kZero: return v == 0;
  }
  return false;
}

// kMove acts on the fragment kept here, so a list must put its piece before its moves.
void Spawn(Slice& c, int piece) { c.fragment = FragmentsSpawn(c.a, piece); }

// A direct gun gets 100, not the 200 that DmgReportLostGuns looks for, and its group's ammunition
// total stays as it was.
void LoseGun(Slice& c, int id) {
  if (c.profile->directGuns) {
    if (GunRecord* g = WeaponGunById(c.a->weapons, id)) g->damage = 100;
  } else {
    DmgLoseGun(c.a, id);
  }
}

void DamageGun(Slice& c, int id, float amount) {
  if (c.profile->directGuns) {
    if (GunRecord* g = WeaponGunById(c.a->weapons, id)) g->damage += amount;
  } else {
    DmgDamageGun(c.a, id, amount);
  }
}

// A failed condition skips its next k actions, nested conditions counted among them, and the skip
// is cut at the end of the list.
void RunActions(Slice& c, Actions actions) {
  const Action* x = actions.begin();
  const Action* end = actions.end();
  while (x < end) {
    const Action& act = *x++;
    Aircraft* a = c.a;
    int skip = 0;
    switch (act.op) {
      case kAdd: *FieldOf(a, act.f) += Amount(c, act); break;
      case kSet: *FieldOf(a, act.f) = act.m; break;
      case kPart:
        c.crossed = DmgAddPartDamage(FieldOf(a, act.f), Amount(c, act), a, act.k) != 0;
        if (c.crossed && act.p >= 0) Spawn(c, act.p);
        break;
      case kSurface: {
        float* f = FieldOf(a, act.f);
        // Cleared ahead of the gate, so that a kIfCrossed after a gated surface does not act on an
        // earlier crossing.
        c.crossed = false;
        if (act.k && *f > 95) break;
        float old = *f;
        *f += Amount(c, act);
        c.crossed = old < 95 && *f > 95;
        if (c.crossed && act.p >= 0) Spawn(c, act.p);
        break;
      }
      case kIf:
        if (!Holds(*FieldOf(a, act.f), static_cast<Compare>(act.p), act.m)) skip = act.k;
        break;
      case kIfCrossed:
        if (!c.crossed) skip = act.k;
        break;
      case kChance:
        // RandomInt counts from 1, so a draw of 10 with a limit of 8 passes about eight times in
        // ten.
        if (RandomInt(act.f) > static_cast<int>(act.m)) skip = act.k;
        break;
      case kPiece: Spawn(c, act.k); break;
      case kGun: DamageGun(c, act.k, Amount(c, act)); break;
      case kLose:
        LoseGun(c, act.k);
        c.gunLost = true;
        break;
      case kLoseQuiet: LoseGun(c, act.k); break;
      case kStore:
        if (!c.profile->noStores) DmgHitStore(a, act.k);
        break;
      case kKill: DmgKillEngine(a, act.k); break;
      case kSound: SfxPlayEffect(act.k, a, 0); break;
      case kSmoke: {
        float level = act.f < 0 ? 3 * c.s : std::min(*FieldOf(a, act.f), 100.0f);
        DmgAttachSet(&a->effects, act.k, act.p, act.m, level);
        break;
      }
      case kSmokeEngine: {
        const AircraftEngine& e = a->engines[act.f & 3];
        // Cooling damage stays out of the level; 60 + 30 + 20 makes 110 and is held to 100.
        DmgAttachSet(&a->effects, act.k, act.p, act.m, std::min(e.damage + e.propDamage + e.secondaryDamage, 100.0f));
        break;
      }
      case kMove: DmgAttachMoveKind(a, c.fragment, act.k); break;
      // Just over 75, so ApplyWing no longer takes the wing for whole and the tip cannot go twice,
      // yet still short of the loss at 95.
      case kWingTip: *FieldOf(a, act.f) = 75.0f - (-0.1f); break;
      case kFlapBump:
        if (*FieldOf(a, act.f) < 50) *FieldOf(a, act.f) += 40;
        break;
      // Runs a complete nested hit with its own rest and slices; its result is dropped because the
      // outer Run compares the percentage itself.
      case kSelf: c.self(a, 100, act.k, c.kind); break;
      case kRestTimes: *c.rest *= act.m; break;
      case kPickGun: {
        int v = RandomInt(3);
        // RandomInt(3) gives 4 when the generator returns its top value, and -1 then leaves all
        // three guns alone.
        int id = v == 1 ? act.k : v == 2 ? act.p : v == 3 ? act.f : -1;
        if (id >= 0) DamageGun(c, id, c.s);
        break;
      }
    }
    x += std::min<std::ptrdiff_t>(skip, end - x);
  }
}

// The first band holding the drawn value wins. A value outside the bands does nothing more, so
// gaps in a table are the chance of a plain hit.
void RunBands(Slice& c, int draw, std::initializer_list<Band> bands) {
  if (draw <= 0) return;
  int v = RandomInt(draw);
  for (const Band& b : bands)
    if (v >= b.lo && v <= b.hi) {
      RunActions(c, b.actions);
      return;
    }
}

void ApplyWing(Slice& c, const WingRule& w, bool inner) {
  *c.rest *= w.restTimes;
  float* wing = FieldOf(c.a, w.wing);
  if (w.gate95 ? !(*wing <= 95) : !(*wing < 75)) return;
  // Taken before the slice lands, since it decides which loss follows: 70 to 80 loses the tip, 70
  // to 100 the whole wing, 80 to 100 what the tip left.
  bool whole = *wing < 75;
  *wing += w.mult * c.s;
  RunBands(c, w.draw, w.bands);
  if (*wing > 95) {
    if (whole) RunActions(c, w.lostWhole);
    else if (inner) RunActions(c, w.lostAfterTip);
  } else if (whole && *wing > 75) {
    RunActions(c, w.tipLost);
  }
}

void ApplyBody(Slice& c, const BodyRule& b) {
  float* f = FieldOf(c.a, b.field);
  if (b.gate > 0 && !(*f <= b.gate)) return;
  if (b.cockpit) DmgCockpitDamaged(c.a, c.s);
  // Kept from before the after actions, which may call the routine again; the pass actions then
  // still see the limit crossed.
  float old = *f;
  *f += b.mult * c.s;
  RunActions(c, b.after);
  if (b.passAt > 0 && old < b.passAt && *f > b.passAt) RunActions(c, b.pass);
  RunBands(c, b.draw, b.bands);
  RunActions(c, b.post);
}

// The sum is not capped. In the first three formulas two parts at 100 already make 100, and engine
// 0 is the one engine they count.
float WeightedSum(const Profile& p, const Aircraft* a) {
  const AircraftDamage& d = a->damage;
  float e0 = a->engines[0].damage;
  switch (p.percent) {
    case kEight:
      return (d.crew[9] + d.tail + d.leftStabiliser + d.rightStabiliser + d.leftWing + d.rightWing + d.fuselage + e0) *
             0.5f;
    case kSpitfire: return (d.crew[9] + e0 + d.rightWing + d.leftWing + d.leftStabiliser + d.rightStabiliser) * 0.5f;
    case kFw190: return (d.crew[9] + e0 + d.tail + d.leftWing + d.rightWing + d.fuselage) * 0.5f;
    case kB17:
      return (a->engines[3].damage + a->engines[2].damage + a->engines[1].damage + e0) * 0.5f +
             (d.leftWing + d.rightWing) * 0.6666667f + (d.rightStabiliser + d.leftStabiliser) * 0.5f;
  }
  return 0;
}

}  // namespace

int Run(const Profile& p, DamageModelFn self, Aircraft* a, float amount, int location, int kind) {
  // Mended: an aircraft without a weapon block (load-out NONE) was immune to every hit, crash
  // and trigger damage. Every aircraft is damaged; the gun and store rules find no gun or store
  // on an unarmed aircraft and do nothing.
  float before = a->damagePercent;
  float rest = amount * p.factor;
  int slices = 5, spread = 0;
  // With a factor of 4, an amount of 18 gives 72 and five slices; 20 gives 80, ten slices and a
  // spread.
  if (rest > 75) {
    slices = 10;
    spread = DmgSpreadHit(self, a, rest, location, kind);
  }
  Slice c{a, &p, self, kind, 0, &rest};
  // Each slice takes half the rest on average, so five leave about 1/32 of it undealt unless a
  // rule rescales it. A rest of zero or less deals nothing, but the percentage is still worked
  // out.
  for (int i = 0; i < slices && rest > 0; i++) {
    c.s = RandomFloat(rest);
    rest -= c.s;
    if (location >= 1 && location <= 4) ApplyWing(c, p.wings[location - 1], location == 1 || location == 3);
    else if (location == 5) ApplyBody(c, p.fuselage);
    else if (location == 6) ApplyBody(c, p.tail);
  }
  if (p.endStep) {
    if (kind == 4) DmgStampMessageTime();
    else if (c.gunLost && DmgMessageDue()) DmgReportLostGuns(a, 0);
  }
  float percent = WeightedSum(p, a);
  if ((p.raise == kBelowOne && percent < 1) || (p.raise == kExactlyZero && percent == 0)) percent = 1;
  // A destroyed aircraft stays destroyed: an airframe wrecked on the ground is destroyed
  // whatever the sum of its parts says, and keeps the damage that killed its pilot.
  if (before >= 100) percent = std::fmax(percent, before);
  a->damagePercent = percent;
  // before dates from ahead of the spread and the self-calls, so a crossing of 100 inside them
  // still counts here.
  return (before < 100 && percent >= 100) || spread;
}

}  // namespace dmg

// Each routine hands itself to Run, so that spread and self-calls come back to the same profile.
int DmgModelP51(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::P51, DmgModelP51, a, x, l, k); }
int DmgModelP38(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::P38, DmgModelP38, a, x, l, k); }
int DmgModelP47(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::P47, DmgModelP47, a, x, l, k); }
int DmgModelBf109(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::Bf109, DmgModelBf109, a, x, l, k); }
int DmgModelMe262(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::Me262, DmgModelMe262, a, x, l, k); }
int DmgModelFw190(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::Fw190, DmgModelFw190, a, x, l, k); }
int DmgModelSpitfire(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::Spitfire, DmgModelSpitfire, a, x, l, k); }
int DmgModelAr234(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::Ar234, DmgModelAr234, a, x, l, k); }
int DmgModelB17(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::B17, DmgModelB17, a, x, l, k); }
int DmgModelB24(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::B24, DmgModelB24, a, x, l, k); }
int DmgModelB26(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::B26, DmgModelB26, a, x, l, k); }
int DmgModelC47(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::C47, DmgModelC47, a, x, l, k); }
int DmgModelHe111(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::He111, DmgModelHe111, a, x, l, k); }
int DmgModelJu88(Aircraft* a, float x, int l, int k) { return dmg::Run(dmg::Ju88, DmgModelJu88, a, x, l, k); }

// 0x1000 and 0x100D have no case and, like unknown kinds, get the P-51's routine.
DamageModelFn DmgModelForKind(uint32_t kind) {
  switch (kind) {
    case 0x1001: return DmgModelP38;
    case 0x1002: return DmgModelP47;
    case 0x1003: return DmgModelBf109;
    case 0x1004: return DmgModelMe262;
    case 0x1005: return DmgModelFw190;
    case 0x1006: return DmgModelB24;
    case 0x1007: return DmgModelAr234;
    case 0x1008: return DmgModelHe111;
    case 0x1009: case 0x100F: return DmgModelJu88;
    case 0x100A: return DmgModelB17;
    case 0x100B: return DmgModelB26;
    case 0x100C: return DmgModelSpitfire;
    case 0x100E: return DmgModelC47;
    default: return DmgModelP51;
  }
}
