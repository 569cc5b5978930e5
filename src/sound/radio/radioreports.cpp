// Radio reports (damage, contact, target update) and the small numbers the voice scripts
// speak: places in the player's flight, live counts, entity kinds and target categories,
// clock positions, compass buckets, ranges, callsigns and nationalities.
#include <cmath>

#include "ai/controllers.h"
#include "ai/pilot.h"
#include "app/random.h"
#include "missions/missionfile.h"
#include "sound/radio.h"
#include "sound/radio/radiostate.h"
#include "sound/radiocalls.h"
#include "sound/soundstate.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

// Turns entities and the geometry between them into small integers and hands these to RadioSay as
// script arguments. Three reports decide whether anything is said, by side, class, damage, elapsed
// time and chance; the other functions supply the numbers. PlayerAircraft is the reference for
// side, distance and clock position, and without it the reports return silently. The contact and
// target reports keep their last times and values in the shared Radio, so an earlier call can
// silence a later one.
constexpr float kP = 3.14159f;
constexpr float kTwoPi = 6.2831855f;

// The class word is tested before the cast, because a parent need not be a flight; null stands for
// no flight.
Aggregate* FlightOf(Entity* e) {
  Entity* f = e ? e->parent : nullptr;
  return f && f->ClassWord() == kClassAggregate ? static_cast<Aggregate*>(f) : nullptr;
}

bool LiveAircraft(Entity* m) { return m && m->ClassWord() == kClassAircraft && !m->IsDestroyed(); }

bool IsAircraftCode(Entity* e, uint32_t code) { return e && e->ClassWord() == kClassAircraft && e->Subtype() == code; }

// trunc((fmod(a - P / n, 2 pi) + 2 pi) x n / 2 pi) mod n, plus 1; a non-finite angle counts as 0.
int Bucket(float a, int n) {
  if (n < 1) return 1;
  if (!std::isfinite(a)) a = 0;
  // Taking off half a sector centres bucket n on angle 0, and the added turn keeps a negative
  // remainder from truncating towards zero. With n = 12, angle 0 gives 11.5, so 11 + 1 = 12; 30
  // degrees gives 12.5, so 12 % 12 + 1 = 1.
  float v = (std::fmod(a - kP / float(n), kTwoPi) + kTwoPi) * float(n) / kTwoPi;
  return int(v) % n + 1;
}

// Unit and range of a distance for the player's side (long form only when `longOnly`).
void RangeOf(uint32_t d, int* unit, int* range) {
  bool axis = PlayerAircraft && PlayerAircraft->side == kSideAxis;
  if (axis) {
    // Unit 2 counts hundreds of metres and unit 1 kilometres, both truncated: 850 gives 8 and 2500
    // gives 2.
    if (d <= 1000) *unit = 2, *range = int(d / 100);
    else *unit = 1, *range = int(d / 1000);
  } else {
    // Here unit 2 counts hundreds of yards and unit 1 miles. Adding 0.6 before truncation rounds
    // up from a fraction of about 0.4: 5000 m is 3.1 miles, 3.7 after the addition, so 3.
    if (d <= 1610) *unit = 2, *range = int(float(d) * 1.0936f / 100 + 0.6f);
    else *unit = 1, *range = int(float(d) * 0.000621212f + 0.6f);
  }
}

// Truncates without the 0.6 of RangeOf: 2500 m is 1.55 miles and gives 1 here, but 2 there.
int LongRange(uint32_t d) {
  bool axis = PlayerAircraft && PlayerAircraft->side == kSideAxis;
  return axis ? int(d / 1000) : int(float(d) * 0.000621212f);
}

// Converting a float outside the range of uint32_t is undefined, so NaN, infinite and negative
// distances become 0 and huge ones are capped first.
uint32_t Metres(float d) { return std::isfinite(d) && d > 0 ? (d < 4.0e9f ? uint32_t(d) : 4000000000u) : 0; }

}  // namespace

// Gives the slot number 1 to 4 in the player's flight, or -1 for anyone who cannot speak from it:
// outsiders, destroyed aircraft and pilots bailing out. Reports pass it on as the speaker.
int RadioFlightPosition(Entity* e) {
  if (!e || !PlayerAircraft || e->ClassWord() != kClassAircraft || e->IsDestroyed()) return -1;
  Aggregate* flight = FlightOf(e);
  // The null test must come first, or an aircraft without a flight would match a player without
  // one.
  if (!flight || flight != FlightOf(PlayerAircraft) || !flight->members) return -1;
  AIPilot* pilot = static_cast<Aircraft*>(e)->ai ? static_cast<Aircraft*>(e)->ai->AsPilot() : nullptr;
  if (pilot && pilot->state == kPilotBailOut) return -1;
  for (int i = 0; i < 4 && i < flight->capacity; i++)
    if (flight->members[i] == e) return i + 1;
  return -1;
}

// Draws among the live aircraft of the player's flight, the player's own included. The result is a
// place from 1, and `out` is null whenever -1 is returned.
int RadioPickFlightMember(void*, Entity** out) {
  if (out) *out = nullptr;
  Aggregate* flight = PlayerAircraft ? FlightOf(PlayerAircraft) : nullptr;
  if (!flight || !flight->members) return -1;
  Entity* live[4] = {};
  int places[4] = {}, n = 0;
  // The limit on n keeps the two four-element arrays from overflowing when the flight has more
  // slots.
  for (int i = 0, k = 0; i < flight->capacity && n < 4; i++) {
    Entity* m = flight->members[i];
    if (!m || m->ClassWord() != kClassAircraft) continue;
    // Destroyed aircraft still advance k, so survivors keep their places: with the second of three
    // lost, the result is 1 or 3.
    if (!m->IsDestroyed()) live[n] = m, places[n++] = k;
    k++;
  }
  if (!n) return -1;
  uint32_t pick = RandomBelow(uint32_t(n));
  if (out) *out = live[pick];
  return places[pick] + 1;
}

// Counts live aircraft in the entity's own flight and stops at four; without a flight the count is
// 0.
int RadioLiveMemberCount(Entity* e) {
  Aggregate* flight = FlightOf(e);
  if (!flight || !flight->members) return 0;
  int n = 0;
  for (int i = 0; i < flight->capacity && n < 4; i++) n += LiveAircraft(flight->members[i]);
  return n;
}

// Unlisted codes fall back by class: 16 for aircraft, 23 for structures, 20 for vehicles. Null,
// other scenery and other classes give 0.
int RadioEntityKind(Entity* e) {
  if (!e) return 0;
  uint32_t code = e->Subtype();
  switch (e->ClassWord()) {
    case kClassAircraft:
      switch (code) {
        case 0x1003: return 2;   // BF109
        case 0x1005: return 3;   // FW190
        case 0x1004: return 4;   // ME262
        case 0x1000: return 5;   // P51
        case 0x1002: return 6;   // P47
        case 0x1001: return 7;   // P38
        case 0x100c: return 8;   // SPITFIRE
        case 0x100e: return 9;   // C47
        case 0x1009: return 10;  // JU88
        case 0x1008: return 11;  // HE111
        case 0x1007: return 12;  // AR234
        case 0x100a: return 13;  // B17
        case 0x1006: return 14;  // B24
        case 0x100b: return 15;  // B26
        case 0x100d: return 27;
        default: return 16;
      }
    case kClassStructure:
      return code == 0x2000 || code == 0x2002 || code == 0x2004 ? 24 : 23;  // the three bridges
    case kClassVehicle:
      switch (code) {
        case 0x3000: case 0x3002: case 0x3004: case 0x3006: case 0x3007: case 0x3008:  // tanks
        case 0x300b: case 0x300c: case 0x300e: case 0x3010: case 0x301a:  // M16, M3, M18, STUG3, JAGPANZERIV
          return 18;
        case 0x3011: case 0x3012: case 0x3013: case 0x3014: case 0x3016: case 0x3017:  // artillery
          return 19;
        case 0x3009: return 21;                 // ALLIEDFLAKGUN
        case 0x301d: case 0x3025: return 22;    // HUMANRUN, HUMANGROUP
        case 0x3024: return 23;                 // FLAKTOWER
        case 0x301e: return 25;
        case 0x300a: case 0x301b: case 0x301c: return 28;  // GMCTRUCK, OPEL, GMCSMALL
        default: return 20;
      }
    case kClassScenery:
      if (code == 0x4001) return 26;
      if (code == 0x4014) return 27;  // PARACHUTE
      return 0;
    default:
      return 0;
  }
}

// Folds kinds into coarser groups, so that RadioTargetUpdate sees no new category when a target
// changes only from one fighter type to another. Kind 0 also lands in category 1.
int RadioTargetCategory(Entity* e) {
  int k = RadioEntityKind(e);
  switch (k) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 10: case 11: case 12: case 16:
      return 1;
    case 9: case 13: case 14: case 15:
      return 9;
    case 20: case 28:
      return 28;
    case 21: case 26:
      return 26;
    case 17: case 18: case 19: case 22: case 23: case 24: case 25: case 27: case 29:
      return k;
    default:
      return 0;
  }
}

float RadioDistance(Entity* a, Entity* b) {
  if (!a || !b) return 0;
  float dx = b->position[0] - a->position[0], dy = b->position[1] - a->position[1], dz = b->position[2] - a->position[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The azimuth is relative to the heading of `from`, the elevation to the horizontal and not to its
// pitch. Both stay 0 for a null entity or coinciding positions, and either output may be null.
void RadioBearing(Entity* from, Entity* to, float* azimuth, float* elevation) {
  float az = 0, el = 0;
  if (from && to) {
    float dx = to->position[0] - from->position[0], dy = to->position[1] - from->position[1];
    float dz = to->position[2] - from->position[2];
    if (dx != 0 || dy != 0 || dz != 0) {
      // The difference is not wrapped and can pass half a turn; Bucket does the wrapping.
      az = std::atan2(dx, dz) - from->attitude[0];
      el = std::atan2(dy, std::sqrt(dx * dx + dz * dz));
    }
  }
  if (azimuth) *azimuth = az;
  if (elevation) *elevation = el;
}

int RadioAngleBucket(float angle, int n) { return Bucket(angle, n); }

// The hour 1 to 12 carries the height as an offset: 0 for low, 12 for level, 24 for high. The
// limits are 20 degrees up and 10 degrees down, so a target dead ahead at 30 degrees up gives 12 +
// 24 = 36.
int RadioClockPosition(Entity* from, Entity* to) {
  float az = 0, el = 0;
  RadioBearing(from, to, &az, &el);
  int h = Bucket(az, 12);
  if (el > 0.34907f) return h + 24;
  if (el <= -0.174532925f) return h;
  return h + 12;
}

// The type test comes before the side, so aircraft code 0x100c gives 3 on either side.
int RadioNationality(Entity* e) {
  if (IsAircraftCode(e, 0x100c)) return 3;
  return e && e->side == kSideAxis ? 1 : 2;
}

void RadioFlightNumbers(Entity* e, int* callsign, int* number, int withMember) {
  int c = 1, n = 1;
  if (e) {
    Aggregate* flight = FlightOf(e);
    // `extra` is read as FlightInfo only for subtype 0x6000; other flights keep callsign 1 and
    // base number 1.
    auto* info = flight && flight->Subtype() == 0x6000 ? static_cast<FlightInfo*>(flight->extra) : nullptr;
    if (info) {
      c = info->squad + 1;
      n = 5 * info->flight + 1;
    }
    // Adds the member's slot from 1 to the flight's base: flight index 2 gives 5 * 2 + 1 = 11, and
    // its first slot makes 12.
    if (withMember && flight && flight->members)
      for (int i = 0; i < flight->capacity; i++)
        if (flight->members[i] == e) n += i + 1;
  }
  if (callsign) *callsign = c;
  if (number) *number = n;
}

int RadioIsBomberType(Entity* e) {
  if (!e || e->ClassWord() != kClassAircraft) return 0;
  switch (e->Subtype()) {
    case 0x1006: case 0x1007: case 0x1008: case 0x1009: case 0x100a: case 0x100b: case 0x100e:
      return 1;  // B24, AR234, HE111, JU88, B17, B26, C47
    default:
      return 0;
  }
}

// The victim speaks when it is on the player's side, otherwise the attacker does, except that a
// bomber hit by the enemy uses speaker 8. An attacker id that no longer resolves drops the report.
void RadioDamageReport(Entity* victim, uint32_t attackerId, int) {
  Entity* attacker = EntityFindById(attackerId);
  if (!attacker || !victim || !PlayerAircraft) return;
  if (victim->side == PlayerAircraft->side) {
    if (attacker->side == victim->side) RadioSay(7, RadioFlightPosition(victim), 0);
    else if (RadioIsBomberType(victim)) RadioSay(29, 8, 0);
    else RadioSay(10, RadioFlightPosition(victim), 0);
    return;
  }
  if (victim->ClassWord() == kClassAircraft && AircraftDamageState(static_cast<Aircraft*>(victim)) == 2) {
    RadioSay(38, RadioFlightPosition(attacker), 0);
  } else if (victim->ClassWord() == kClassVehicle && static_cast<GroundVehicle*>(victim)->IsDestroyed()) {
    // Changed from the original: a vehicle was called "destroyed" above 70 % damage, while it
    // fights on until 100 %: a strafed tank at 85 % had the wingmen calling a kill that was
    // never made. The victory call is for a vehicle destroyed, as for an aircraft.
    RadioSay(39, RadioFlightPosition(attacker), 0);
  } else if (attacker == PlayerAircraft) {
    // Reached only for a hit by the player that did not finish the target, so a random flight
    // member comments.
    RadioSay(6, RadioPickFlightMember(nullptr), 0);
  }
}

// The third argument of RadioSay must match the number of values after it, which differs in each
// branch below.
void RadioContactReport(Entity* reporter, Entity* contact, int, int force) {
  if (!reporter || !contact || !PlayerAircraft) return;
  if (contact->side == PlayerAircraft->side || contact->side == reporter->side) return;
  uint32_t now = SoundMilliseconds();
  // Unsigned subtraction keeps the interval right when the millisecond clock wraps.
  if (!force && now - Radio.lastContactReport < 4000) return;
  // Bombers obey the four-second interval but return before the end, so their calls do not restart
  // it.
  if (RadioIsBomberType(reporter)) {
    if (contact->ClassWord() != kClassAircraft) return;
    int nationality = RandomPercent(25) ? 0 : RadioNationality(contact);
    RadioSay(28, 8, 3, RadioLiveMemberCount(contact), nationality, RadioClockPosition(PlayerAircraft, contact));
    return;
  }
  int place = RadioFlightPosition(reporter);
  if (place == -1) return;
  uint32_t d = Metres(RadioDistance(PlayerAircraft, contact));
  if (d > 1610) {
    int callsign = 1, number = 1;
    RadioFlightNumbers(reporter, &callsign, &number, 1);
    RadioSay(14, place, 7, callsign, number, RadioLiveMemberCount(contact), RadioEntityKind(contact),
             RadioClockPosition(PlayerAircraft, contact), RadioAngleBucket(contact->attitude[0], 8), LongRange(d));
  } else if (RandomPercent(int16_t(d / 16))) {
    // The chance grows with distance, d / 16 percent: 50 at 800 m, 100 at 1600 m. With d at most
    // 1610 here the cast cannot overflow.
    RadioSay(35, place, 3, RadioEntityKind(contact), RadioClockPosition(PlayerAircraft, contact), LongRange(d));
  } else {
    float az = 0;
    RadioBearing(PlayerAircraft, contact, &az, nullptr);
    // Four buckets centred on the quarter turns: 4 is ahead, 1 a quarter turn on, 2 behind.
    RadioSay(5, place, 2, RadioNationality(contact), RadioAngleBucket(az, 4));
  }
  Radio.lastContactReport = now;
}

void RadioTargetUpdate() {
  Entity* wingman = nullptr;
  int place = RadioPickFlightMember(nullptr, &wingman);
  Entity* target = ViewTarget;
  uint32_t now = SoundMilliseconds();
  if (!target || !PlayerAircraft || target->IsDestroyed()) return;
  if (target->ClassWord() == kClassAircraft && AircraftDamageState(static_cast<Aircraft*>(target)) == 2) return;
  // The place is -1 when the flight has no live aircraft, and then nobody can make the call.
  if (place == -1 || now - Radio.lastTargetUpdate < 6500 || target->side == PlayerAircraft->side) return;
  uint32_t d = Metres(RadioDistance(PlayerAircraft, target));
  int clock = RadioClockPosition(PlayerAircraft, target);
  int category = RadioTargetCategory(target);
  int unit = 0, range = 0;
  RangeOf(d, &unit, &range);
  RadioModule& r = Radio;
  // Nothing is said while unit, range, category and clock all stand still. In unit 2 a change of
  // clock alone must also wait until more than 8000 ms have passed, since bearings swing quickly
  // at close range.
  if (unit == r.previousUnit && range == r.previousRange && category == r.previousCategory &&
      (clock == r.previousClock || (unit == 2 && now - r.lastTargetUpdate <= 8000)))
    return;
  bool sameCategory = category == r.previousCategory;
  int word = sameCategory && RandomPercent(33) ? 0 : category;
  // A new category is spoken without a draw; a repeated one depends on chance and may have its
  // word replaced by 0.
  if (!sameCategory || RandomPercent(60)) RadioSay(20, place, 4, word, clock, range, unit);
  // The memory is updated even when the draw kept silent, so the 6500 ms wait starts again either
  // way.
  r.previousUnit = unit;
  r.previousRange = range;
  r.previousClock = clock;
  r.previousCategory = category;
  r.lastTargetUpdate = now;
}
