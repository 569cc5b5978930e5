// The part animations of the six fighter cockpits other than the Fw 190: needles, tapes,
// ammunition counters and control columns, each aircraft a table of part id and gauge formula.
#include <algorithm>
#include <cmath>

#include "app/clock.h"
#include "app/maths.h"
#include "flight/damage.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "gx/gx.h"
#include "render/model.h"
#include "sky/cockpit.h"
#include "sky/cockpit/gauges.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

using namespace cockpit;

constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2 * 3.1415927f;
constexpr uint32_t kProp3DGrp = 0x1009B;

// The gauge formulas; the parameter p of a row is the formula's constant (k, d, gun id).
enum class F {
  // Most names ending in J add a random offset to the formula without it, but AT47, VT, M3 and
  // others jitter too, so check the case in Apply.
  A700, A550, AT47, AT51, L, LJ, LM, V590, VT, V262, HZ, HZJ, CH, CM, CS, CHJ, CMJ, CSJ, C1, C2, TAPE, TR, TB,
  TK45, TK45J, SW, M38, M3, TMP, FP, OP, SU, AMS, AMC, MN109, TK109, R262L, R262R, ST, STJ, WH, YK, FL, FR, TU,
  TUT, FP47, OP47, TMP47, PR, Shift, C1J, C2J, TK45A,
};
struct Row {
  // The meaning of p depends on the formula: turns per unit of altitude for L, LJ and LM, a
  // divisor for M3 and YK, the gun id for AMS, the x offset for Shift. Only Shift reads q, as its
  // y offset.
  uint32_t id;
  F f;
  float p = 0, q = 0;
};

// The smoothed gauges of one cockpit, kept for the whole run.
struct Smoothing {
  // Running averages between 0 and about 1 that Apply advances once per drawn needle. Suction
  // starts near its sea-level value, so that needle does not sweep up from zero on the first
  // draws; the others do.
  float temperature = 0, fuelPressure = 0, oilPressure = 0, suction = 0.75f;
};

float JA() { return RandomFloat(0.016f) - 0.08f; }
float JB() { return RandomFloat(0.012f) - 0.06f; }
float JC() { return RandomFloat(0.002f) - 0.001f; }
// x minus its integer part, toward zero.
float Frac(float x) { return x - std::trunc(x); }
void Rz(float a) { GXRotateZ(a); }

// Pairs of mph and needle angle in radians, for an uneven scale: 250 to 300 mph turns the needle
// 0.8, while 300 to 500 turns it only 0.95.
const DialPoint kP47Airspeed[] = {{0, 0},     {50, 0.3f},  {100, 1.1f},  {150, 1.85f}, {200, 2.6f},
                                  {250, 3.4f}, {300, 4.2f}, {500, 5.15f}, {700, 6.15f}};
const DialPoint kP51Airspeed[] = {{0, 0},      {50, 0.3f},  {100, 1.1f},  {150, 1.75f}, {200, 2.44f},
                                  {250, 3.35f}, {300, 4.1f}, {500, 5.21f}, {700, 6.15f}};
// Feet per minute against radians, for climb only; Signed mirrors the angle for a descent.
const DialPoint kClimbFeet[] = {{0, 0}, {500, 0.4f}, {1000, 0.8f}, {2000, 1.45f}, {4000, 2.34f}, {6000, 3.04f}};
// The same in metres per second.
const DialPoint kClimbMetres[] = {{0, 0}, {5, 0.75f}, {10, 1.1f}, {20, 1.57f}, {30, 2.04f}, {40, 2.51f}};

float Ammo(Aircraft* a, int gun) {
  // A gun the aircraft does not carry reads as an empty counter.
  if (WeaponBlock* block = a->weapons)
    if (GunRecord* g = WeaponGunById(block, gun)) return Finite(g->ammunition);
  return 0;
}

// Gives a the sign of v, since the climb tables hold magnitudes only. A v of zero keeps a
// positive.
float Signed(float a, float v) { return v < 0 ? -a : a; }

// Works out one row's formula and applies it to the current matrix, or to the node's vertices for
// TAPE. The player must not be null, which Animate has checked. Case F::PR advances the propeller
// angle, and the averaging cases advance s, so an extra call per frame makes them run faster.
void Apply(const Row& r, Aircraft* player, Entity* drawn, ModelNode* node, Smoothing& s, float& propeller) {
  const Gauges g = Read(player);
  // Metres per second to feet per second to mph: 100 m/s gives about 224 mph.
  const float mph = g.ias * 3.28f * 0.6818f, ft = g.altitude * 3.28f;
  const float rpm1 = Finite(player->engines[0].rpm), thrust1 = Finite(player->engines[0].thrust);
  // Ammunition, stick, wheel and yoke follow the aircraft being drawn, falling back to the player
  // when the drawn entity is not an aircraft. The other readings come from the player.
  auto* self = drawn->ClassWord() == kClassAircraft ? static_cast<Aircraft*>(drawn) : player;
  const SimClockRecord& clock = SimClock;
  switch (r.f) {
    // A full turn stands for 700 mph, so 350 mph is half a turn. The limit of 6.15 stops the
    // needle just short of 2π, where it would seem to start again from zero.
    case F::A700: Rz(-std::clamp(mph * kTwoPi / 700, 0.0f, 6.15f)); break;
    case F::A550: Rz(-std::clamp(mph * kTwoPi / 550, 0.0f, 6.15f)); break;
    // The speed is held just below the table's last point at 700.
    case F::AT47: Rz(-(Dial(kP47Airspeed, std::clamp(mph, 0.0f, 699.5f)) + JA())); break;
    case F::AT51: Rz(-(Dial(kP51Airspeed, std::clamp(mph, 0.0f, 699.5f)) + JA())); break;
    // One formula serves all the altimeter pointers through p. At 12500 ft, 0.001 gives 12.5 turns
    // and shows half a turn, 0.0001 shows a quarter, and 0.00001 shows an eighth.
    case F::L: Rz(-Frac(ft * r.p) * kTwoPi); break;
    case F::LJ: Rz(-(Frac(ft * r.p) * kTwoPi + JA())); break;
    case F::LM: Rz(-Frac(g.altitude * r.p) * kTwoPi); break;
    case F::V590: Rz(-std::clamp(g.verticalSpeed * 3.28f, -590.0f, 590.0f) / 590 * kPi); break;
    case F::VT: {
      // 196.8 is 3.28 times 60, metres per second to feet per minute: 10 m/s is 1968, read between
      // the 1000 and 2000 points.
      float c = std::clamp(g.verticalSpeed * 196.8f, -5999.5f, 5999.5f);
      Rz(-(Signed(Dial(kClimbFeet, std::fabs(c)), c) + JA()));
      break;
    }
    case F::V262: {
      // The limits are uneven: climb reads up to 39.5 m/s, descent only to 25.
      float v = std::clamp(g.verticalSpeed, -25.0f, 39.5f);
      Rz(-Signed(Dial(kClimbMetres, std::fabs(v)), v));
      break;
    }
    case F::HZ: Rz(g.roll); HorizonPitch(g); break;
    case F::HZJ: Rz(g.roll + JA()); HorizonPitch(g); break;
    // Uses whole hours, so the hand jumps on the hour: 15 gives 3 of 12, a quarter turn.
    case F::CH: Rz(-static_cast<float>(clock.dayHours % 12) * 0.08333334f * kTwoPi); break;
    case F::CM: Rz(-static_cast<float>(clock.dayMinutes) / 60 * kTwoPi); break;
    case F::CS: Rz(-std::trunc(clock.daySeconds) / 60 * kTwoPi); break;
    case F::CHJ: Rz(-(static_cast<float>(clock.dayHours % 12) * 0.08333334f * kTwoPi + JA())); break;
    case F::CMJ: Rz(-(static_cast<float>(clock.dayMinutes) / 60 * kTwoPi + JA())); break;
    case F::CSJ: Rz(-(std::trunc(clock.daySeconds) / 60 * kTwoPi + JA())); break;
    case F::C1: Rz(-g.heading); break;
    case F::C2: {
      // Without a current waypoint the needle stays as the model holds it rather than reading
      // outside the waypoint table.
      float b;
      if (WaypointBearing(player, &b)) Rz(-b);
      break;
    }
    case F::TAPE: {
      // A tape mesh of fewer than four vertices is left as it is (the four writes would run
      // past its vertex array).
      MeshGroup* m = node->groups;
      if (!m || !m->vertices || m->vertexCount < 4) break;
      // The heading becomes a fraction of a turn, the centre of a strip 0.135 wide in texture u.
      // Vertices 0 and 3 take one edge, 1 and 2 the other, so the mesh's vertex order matters.
      // Near north u leaves the range 0 to 1, so the texture has to repeat.
      float h = MatWrapAngle(-g.heading) / kTwoPi;
      const float offsets[4] = {0.0675f, -0.0675f, -0.0675f, 0.0675f};
      for (int i = 0; i < 4; i++) m->vertices[i].u = h + offsets[i];
      break;
    }
    case F::TR: {
      // The wrapped angle puts negative rates just below 2π, hence two limits that hold the needle
      // within 0.4 of its rest position. A rate of -0.3 wraps to about 6.08 and passes; a rate of
      // 1 gives 0.67 and is held at 0.4.
      float w = MatWrapAngle(Finite(player->rates[0]) * 0.67f);
      if (w > 0.4f && w < kPi) Rz(-0.4f);
      else if (w >= kPi && w < kTwoPi - 0.4f) Rz(-(kTwoPi - 0.4f));
      else Rz(-w);
      break;
    }
    case F::TB: {
      // Beyond about 150 degrees the roll is folded back, so inverted level flight reads near
      // zero: 3.0 becomes 0.14. At the fold the value is 0.52, almost the 0.5236 limit below, so
      // the needle does not jump.
      float x = g.roll;
      if (x > 2.62f) x = 3.14f - x;
      if (x < -2.62f) x = -3.14f - x;
      Rz(-(1.2f * std::clamp(x, -0.5236f, 0.5236f) + JA()));
      break;
    }
    case F::C1J: Rz(-(g.heading + JA())); break;
    case F::C2J: {
      float b;
      if (WaypointBearing(player, &b)) Rz(-(b + JA()));
      break;
    }
    // 4500 rpm turns the needle 1.75π, or 315 degrees, on top of a 7 degree offset; higher speeds
    // stay there.
    case F::TK45A: Rz(-(std::min(rpm1, 4500.0f) / 4500 * 1.75f * kPi + 0.12217f + JA())); break;
    case F::TK45: Rz(-(std::min(rpm1, 4500.0f) / 4500 * 1.75f * kPi)); break;
    case F::TK45J: Rz(-(std::min(rpm1, 4500.0f) / 4500 * 1.75f * kPi + 0.12217f + JB())); break;
    case F::SW:
      // Subtracting 1 centres the mark in steady level flight. At 4 g it moves by -0.017; at 10 g
      // the result, -0.05, is held at -0.04.
      GXTranslate(std::clamp(g.lateral / 13, -0.064f, 0.064f), std::clamp(-(g.normal - 1) / 180, -0.04f, 0.04f), 0);
      break;
    case F::M38: Rz(-(std::min(thrust1, 4000.0f) / 4000 * 1.4f * kPi + 0.5f)); break;
    case F::M3: {
      // The cube keeps the needle low until the engine nears p rpm: half of p gives an eighth of
      // the sweep, about 0.69 plus the 0.1 offset. Nothing caps it above p.
      float x = rpm1 / r.p;
      Rz(-(1.75f * kPi * x * x * x + 0.1f + JA()));
      break;
    }
    case F::TMP:
      // A weighted average, 180 parts old to one part new, covers half of a change in about 125
      // draws. The lag thus depends on draws, not on elapsed time.
      s.temperature = (180 * s.temperature + std::min(thrust1 + rpm1, 6200.0f) / 6200) / 181;
      Rz(-(0.62f * kPi * s.temperature + 0.15f));
      break;
    case F::FP:
    case F::FP47: {
      // Each g above 1 counts as 300 units of load, so the needle stirs in manoeuvres. Jitter is
      // added to the angle afterwards and never enters the average. Unlike most needles, this one
      // turns in the positive direction.
      s.fuelPressure = (50 * s.fuelPressure + std::min(thrust1 + rpm1 + 300 * (g.normal - 1), 6200.0f) / 6200) / 51;
      float a = 0.45f * kPi * s.fuelPressure + 0.24f;
      Rz(r.f == F::FP47 ? a + JA() : a);
      break;
    }
    case F::OP:
    case F::OP47: {
      s.oilPressure = (70 * s.oilPressure + std::min(thrust1 + rpm1 + 200 * (g.normal - 1), 6200.0f) / 6200) / 71;
      float a = 0.62f * kPi * s.oilPressure + 0.15f;
      Rz(-(r.f == F::OP47 ? a + JA() : a));
      break;
    }
    case F::SU:
      // At sea level without thrust this tends to 20000/28000, about 0.71. Altitude lowers it:
      // 6000 m takes away 4000 units.
      s.suction = (120 * s.suction +
                   std::min(thrust1 + 20000 - 300 * (g.normal - 1) - g.altitude * 0.6666667f, 28000.0f) / 28000) /
                  121;
      Rz(-1.9f * kPi * s.suction);
      break;
    case F::TMP47:
      // Shares the temperature field with TMP but feeds it from rpm and altitude, without a cap;
      // 15000 m adds 0.087 to the target.
      s.temperature = (180 * s.temperature + rpm1 / 2750 + g.altitude * 0.087266462f / 15000) / 181;
      Rz(-(0.7f * kPi * s.temperature + 0.1f + JA()));
      break;
    // The bar's height shows the rounds left: 300 give 0.96. The 0.05 keeps a thin strip when the
    // gun is empty or absent.
    case F::AMS: GXScale(1, 0.05f + 0.91f * Ammo(self, static_cast<int>(r.p)) * 0.003333333f, 1); break;
    case F::AMC: GXScale(1, 0.05f + Ammo(self, 0) * 0.003333333f, 1); break;
    // The needle rests at 1.8 up to 2200 rpm, then turns 1.2π over the next 400, so it reads only
    // the upper range.
    case F::MN109: Rz(-(std::max(rpm1 - 2200, 0.0f) * 0.0025f * 1.2f * kPi + 1.8f + JA())); break;
    case F::TK109: Rz(-(std::min(rpm1, 2600.0f) / 2600 * 1.55f * kPi - 1.0f + JA())); break;
    case F::R262L: Rz(-(std::min(rpm1, 8750.0f) / 8750 * 0.65f * kPi)); break;
    case F::R262R: Rz(-(std::min(Finite(player->engines[1].rpm), 8750.0f) / 8750 * 0.65f * kPi)); break;
    case F::ST:
      Rz(Finite(self->aileron) / 75);
      GXRotateX(Finite(self->elevator) / 55);
      break;
    case F::STJ:
      Rz(Finite(self->aileron) / 75 + JC());
      GXRotateX(Finite(self->elevator) / 55 + JC());
      break;
    case F::WH: Rz(Finite(self->aileron) * 0.04f); break;
    case F::YK: GXRotateX(Finite(self->elevator) / r.p); break;
    case F::FL: Rz(Finite(player->fuelTanks[2]) * 0.017f); break;
    case F::FR: Rz(Finite(player->fuelTanks[1]) * -0.008780488f); break;
    // A full turn takes about 1515 rpm and then repeats; TUT is the coarse pointer beside it,
    // which does not wrap.
    case F::TU: Rz(-(Frac(rpm1 * 0.00066f) * kTwoPi + JA())); break;
    case F::TUT: Rz(-(0.087266462f + rpm1 * 0.00066f * 1.7f + JA())); break;
    case F::PR:
      // The angle steps once per draw and stands still while the simulation step is zero. It goes
      // on stepping even when the next test leaves the node unturned.
      if (SimClock.scaledStep > 0) propeller -= 0.28f;
      if (drawn->ClassWord() == kClassAircraft && static_cast<Aircraft*>(drawn)->flightStep) Rz(propeller);
      break;
    case F::Shift: GXTranslate(r.p, r.q, 0); break;
  }
}

// The rows the six cockpits share, then each one's own.
template <size_t N>
void Animate(const Row (&rows)[N], Entity* entity, ModelNode* node, Smoothing& s, float& propeller) {
  Aircraft* player = PlayerAircraft;
  if (!entity || !node || !player) return;
  for (const Row& r : rows)
    if (r.id == node->partId) {
      // The first matching row wins, so an id must appear once per table. A part without a row
      // keeps the model's own pose.
      Apply(r, player, entity, node, s, propeller);
      return;
    }
}

// The clock, the compass needles and the altimeter's place in every table.
#define CLOCK(h, m, sec) {387, F::h}, {388, F::m}, {389, F::sec}
#define COMPASS {403, F::C1}, {404, F::C2}

const Row kMe109[] = {
    {376, F::A700}, {377, F::L, 0.00001f}, {378, F::L, 0.001f}, {379, F::L, 0.0001f}, {380, F::AMS, 1},
    {382, F::AMC}, {383, F::AMS, 2}, {385, F::HZ}, CLOCK(CH, CM, CS), {390, F::TAPE}, {400, F::MN109}, COMPASS,
    {405, F::ST}, {407, F::TK109}, {408, F::Shift, -0.015f, -0.01f}, {410, F::TR}, {413, F::V590},
};
const Row kMe262[] = {
    {376, F::A550}, {377, F::LJ, 0.00001f}, {378, F::LM, 0.001f}, {379, F::LM, 0.0001f}, {385, F::HZ},
    CLOCK(CH, CM, CS), {392, F::R262L}, {393, F::R262R}, COMPASS, {408, F::Shift, -0.02f, 0},
    {413, F::V262}, {kProp3DGrp, F::PR},
};
const Row kP38[] = {
    {376, F::A700}, {377, F::L, 0.00001f}, {378, F::L, 0.001f}, {379, F::L, 0.0001f}, {385, F::HZ},
    CLOCK(CH, CM, CS), {390, F::TAPE}, {396, F::FP}, {400, F::M38}, {401, F::OP}, COMPASS, {406, F::SU},
    {407, F::TK45}, {408, F::SW}, {409, F::TMP}, {410, F::TR}, {413, F::V590}, {414, F::WH}, {415, F::YK, 45},
};
// The 2750 here, against 3000 in the P-51's table, is the rpm at which that needle reaches its
// full sweep.
const Row kP47[] = {
    {376, F::AT47}, {377, F::LJ, 0.00001f}, {378, F::LJ, 0.001f}, {379, F::LJ, 0.0001f}, {385, F::HZJ},
    CLOCK(CHJ, CMJ, CSJ), {390, F::TAPE}, {394, F::FL}, {396, F::FP47}, {397, F::FR}, {400, F::M3, 2750},
    {401, F::OP47}, COMPASS, {405, F::STJ}, {406, F::SU}, {407, F::TK45J}, {408, F::SW}, {409, F::TMP47},
    {410, F::TB}, {411, F::TU}, {412, F::TUT}, {413, F::VT},
};
const Row kP51[] = {
    {376, F::AT51}, {377, F::LJ, 0.00001f}, {378, F::LJ, 0.001f}, {379, F::LJ, 0.0001f}, {385, F::HZ},
    CLOCK(CH, CM, CS), {390, F::TAPE}, {396, F::FP}, {400, F::M3, 3000}, {401, F::OP}, COMPASS, {406, F::SU},
    {407, F::TK45J}, {408, F::SW}, {409, F::TMP}, {410, F::TB}, {413, F::VT},
};
const Row kSpitfire[] = {
    {376, F::A700}, {377, F::LJ, 0.00001f}, {378, F::L, 0.001f}, {379, F::L, 0.0001f}, {385, F::HZ},
    CLOCK(CH, CM, CS), {390, F::TAPE}, {396, F::FP}, {400, F::M38}, {401, F::OP}, COMPASS, {406, F::SU},
    {407, F::TK45}, {408, F::SW}, {409, F::TMP}, {410, F::TR}, {413, F::V590}, {414, F::WH}, {415, F::YK, 65},
};
// The pop-up instruments (and the front views' sight) of the shared drawer and of the Spitfire's.
const Row kPopup[] = {
    {376, F::AT47}, {377, F::LJ, 0.00001f}, {378, F::LJ, 0.001f}, {379, F::LJ, 0.0001f}, {385, F::HZJ},
    {403, F::C1J}, {404, F::C2J}, {407, F::TK45A}, {413, F::VT},
};
const Row kPopupSpitfire[] = {
    {376, F::A700}, {377, F::L, 0.00001f}, {378, F::L, 0.001f}, {379, F::L, 0.0001f}, {385, F::HZJ},
    COMPASS, {407, F::TK45}, {413, F::V590},
};
#undef CLOCK
#undef COMPASS

// Kept for the whole run: the values carry over from flight to flight.
Smoothing gP38, gP47, gP51, gSpitfire, gUnsmoothed;
// Only the Me 262's table has a PR row; the other tables pass gNoPropeller to fill the argument.
// In the same way gUnsmoothed is shared by tables without averaging formulas; adding such a row to
// one of them calls for a Smoothing of its own, or the tables would mix their averages.
float gMe262Propeller = 0, gNoPropeller = 0;

}  // namespace

void CockpitAnimateMe109(Entity* e, ModelNode* n) { Animate(kMe109, e, n, gUnsmoothed, gNoPropeller); }
void CockpitAnimateMe262(Entity* e, ModelNode* n) { Animate(kMe262, e, n, gUnsmoothed, gMe262Propeller); }
void CockpitAnimateP38(Entity* e, ModelNode* n) { Animate(kP38, e, n, gP38, gNoPropeller); }
void CockpitAnimateP47(Entity* e, ModelNode* n) { Animate(kP47, e, n, gP47, gNoPropeller); }
void CockpitAnimateP51(Entity* e, ModelNode* n) { Animate(kP51, e, n, gP51, gNoPropeller); }
void CockpitAnimateSpitfire(Entity* e, ModelNode* n) { Animate(kSpitfire, e, n, gSpitfire, gNoPropeller); }

int CockpitPopupGaugeHook(void*, ModelNode* node) {
  // The player is both the drawn entity and the source of the readings.
  if (PlayerAircraft) Animate(kPopup, PlayerAircraft, node, gUnsmoothed, gNoPropeller);
  return 0;
}
int CockpitPopupGaugeHookSpitfire(void*, ModelNode* node) {
  if (PlayerAircraft) Animate(kPopupSpitfire, PlayerAircraft, node, gUnsmoothed, gNoPropeller);
  return 0;
}
