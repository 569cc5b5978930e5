// The planner's icon tables, per-side counters and limits, and the pictures of new icons.
#include <algorithm>

#include "frontend/planner/planner.h"
#include "world/entity.h"

// Holds the planner's shared icon tables and counters, and turns entities or division indexes into
// positions in the PlannerIconImages list. PlannerPlaceLimit reads the counters to tell whether
// one more item fits, and PlannerCountGroup moves the per-side ones as groups come and go. In the
// per-side counters slot 0 is side 1 and slot 1 is any other side.
PlannerIconEntry PlannerGroupIcons[kPlannerGroupIcons];
PlannerWayPointIconEntry PlannerWayPointIcons[kPlannerWayPointIcons];
PlannerIconEntry PlannerObjectIcons[kPlannerObjectIcons];
int PlannerGroupIconCount, PlannerWayPointIconCount, PlannerObjectIconCount;
int PlannerFlightCounts[2], PlannerDivisionCounts[2];
int PlannerWaySetCount, PlannerCurrentWaySet;

// Works by joining adjacent string literals, so n must be a literal; each use fills two array
// slots, the plain picture and then its "hi" one.
#define PAIR(n) n ".bmp", n "hi.bmp"
#define LETTER(c) PAIR("ALwp_" c)
// Gives 30 entries for one side. The armor pair is added by hand after each use because its "hi"
// suffix is spelled HI for AL and Hi for AX.
#define SIDE(s)                                                                                              \
  PAIR(s "_fgter"), PAIR(s "_COMcmnd"), PAIR(s "_AIRreg"), PAIR(s "_bmber"), PAIR(s "_AIRdiv"),             \
      PAIR(s "_INFdiv"), PAIR(s "_ARMdiv"), PAIR(s "_MTRdiv"), PAIR(s "_MTRreg"), PAIR(s "_CALVreg"),       \
      PAIR(s "_INFreg"), s "_aa.BMP", s "_aaHi.BMP", s "_bldg.BMP", s "_bldgHi.BMP", s "_veh.BMP",         \
      s "_vehHi.BMP", s "_artil.BMP", s "_artilHi.BMP"
// The picture functions below return bare indexes into this list, so its order is fixed: letters
// at 0-49, AL at 50-81, AX at 82-113, airfields at 114-117 and the bridge at 118-119. The same AX
// picture lies 32 after the AL one, and the indexes returned are the odd, second entries of each
// pair.
const char* const PlannerIconImages[120] = {
    LETTER("B"), LETTER("C"), LETTER("D"), LETTER("E"), LETTER("F"), LETTER("G"), LETTER("H"), LETTER("I"),
    LETTER("J"), LETTER("K"), LETTER("L"), LETTER("M"), LETTER("N"), LETTER("O"), LETTER("P"), LETTER("Q"),
    LETTER("R"), LETTER("S"), LETTER("T"), LETTER("U"), LETTER("V"), LETTER("W"), LETTER("X"), LETTER("Y"),
    LETTER("Z"),
    SIDE("AL"), "AL_armor.BMP", "AL_armorHI.BMP",
    SIDE("AX"), "AX_armor.BMP", "AX_armorHi.BMP",
    "ALAirFld_sml.bmp", "ALAirFld_sml.bmp", "AXAirFld_sml.bmp", "AXAirFld_sml.bmp", "Bridge.bmp", "Bridge.bmp"};
#define SET(ss) "ALa" ss ".bmp", "ALa" ss "hi.bmp"
const char* const PlannerWaySetImages[38] = {
    SET("01"), SET("02"), SET("03"), SET("04"), SET("05"), SET("06"), SET("07"), SET("08"), SET("09"), SET("10"),
    SET("11"), SET("12"), SET("13"), SET("14"), SET("15"), SET("16"), SET("17"), SET("18"), SET("19")};
#undef SET
#undef SIDE
#undef LETTER
#undef PAIR

namespace {

constexpr int kDefaultPicture = 115;

bool In(uint32_t s, std::initializer_list<uint32_t> list) { return std::find(list.begin(), list.end(), s) != list.end(); }

}  // namespace

// Returns null when there is room, otherwise the message text; title may be null, and is set to
// null when nothing is refused. It only reads the counters, so the caller still has to record the
// new item.
const char* PlannerPlaceLimit(int kind, int side, const char** title) {
  const char* mission = "Mission Error";
  const char* placement = "Placement Error";
  const char* text = nullptr;
  const char* heading = mission;
  bool allied = side == 1;
  switch (kind) {
    case kPlaceFlight:
    case kPlaceDivision:
      // Flights and divisions share one table, so its limit is tested before the per-side ones and
      // keeps the mission heading.
      if (PlannerGroupIconCount >= kPlannerGroupIcons) {
        text = "Too Many Flights and Divisions";
      } else if (kind == kPlaceFlight && PlannerFlightCounts[allied ? 0 : 1] >= kPlannerFlightsPerSide) {
        text = allied ? "Exceeded Maximimum Allied Flights" : "Exceeded Maximimum Axis Flights";
        heading = placement;
      } else if (kind == kPlaceDivision && PlannerDivisionCounts[allied ? 0 : 1] >= (allied ? 33 : 28)) {
        text = allied ? "Exceeded Maximimum Allied Divisions" : "Exceeded Maximimum Axis Divisions";
        heading = placement;
      }
      break;
    case kPlaceObject:
      if (PlannerObjectIconCount >= kPlannerObjectIcons) text = "Too Many Flights and Divisions";
      break;
    case kPlaceWaySet:
      // A new way set is also refused when the way point table is full, even if the set count has
      // room.
      if (PlannerWaySetCount >= kPlannerWaySets) text = "Too Many Way Sets";
      else if (PlannerWayPointIconCount >= kPlannerWayPointIcons) text = "Too Many Waypoints";
      break;
    case kPlaceWayPoint:
      if (PlannerWayPointIconCount >= kPlannerWayPointIcons) text = "Too Many Waypoints";
      break;
    default: break;
  }
  if (title) *title = text ? heading : nullptr;
  return text;
}

// Kinds other than flight and division are ignored. The count stops at zero, so removing from an
// empty side (0 with delta -1) leaves 0; no upper limit is applied here.
void PlannerCountGroup(int kind, int side, int delta) {
  int* counts = kind == kPlaceFlight ? PlannerFlightCounts : kind == kPlaceDivision ? PlannerDivisionCounts : nullptr;
  if (!counts) return;
  int& c = counts[side == 1 ? 0 : 1];
  c = std::max(0, c + delta);
}

int PlannerFlightPicture(const Entity* m) {
  // A null or non-aircraft entity becomes subtype 0, which matches no list and falls through to
  // the default picture.
  uint32_t s = m && m->ClassWord() == kClassAircraft ? m->Subtype() : 0;
  if (In(s, {0x1000, 0x1002, 0x100C, 0x1001})) return 51;
  if (In(s, {0x1003, 0x1005, 0x1004})) return 83;
  if (In(s, {0x100A, 0x1006, 0x100B, 0x100E})) return 57;
  if (In(s, {0x1008, 0x100F, 0x1007, 0x1009})) return 89;
  return kDefaultPicture;
}

// The ranges cover indexes 0-32 for side 1 and 0-27 otherwise, matching the 33 and 28 divisions
// PlannerPlaceLimit allows; change them together. For example, index 5 gives 53 (AL_COMcmndhi.bmp)
// on side 1 but 97 (AX_MTRdivhi.bmp) on the other.
int PlannerDivisionPicture(int side, int i) {
  if (i < 0) return kDefaultPicture;
  if (side == 1) {
    if (i <= 3) return 59;
    if (i <= 5) return 53;
    if (i <= 14) return 63;
    if (i <= 32) return 61;
    return kDefaultPicture;
  }
  if (i <= 1) return 91;
  if (i <= 4) return 85;
  if (i <= 6) return 97;
  if (i <= 14) return 95;
  if (i <= 27) return 93;
  return kDefaultPicture;
}

int PlannerAirBasePicture(int side) { return side == 1 ? 115 : 117; }

int PlannerObjectPicture(const Entity* e) {
  if (!e) return kDefaultPicture;
  uint32_t s = e->Subtype();
  // Bridges are tested before the side, so both sides share one picture.
  if (EntityIsBridge(e)) return 119;
  if (e->side == 1) {
    if (In(s, {0x300C, 0x3006, 0x3008, 0x300E})) return 81;
    if (In(s, {0x300B, 0x3009})) return 73;
    if (In(s, {0x300A, 0x3018, 0x301C, 0x3025})) return 77;
    if (In(s, {0x3011, 0x3012, 0x3017})) return 79;
    return 75;  // the listed structures and everything else
  }
  // Subtype 0x3025 is in the vehicle lists of both sides, so the side must be settled before the
  // subtype is looked up.
  if (In(s, {0x3015, 0x301B, 0x3019, 0x3023, 0x3022, 0x3025})) return 109;
  if (In(s, {0x3024, 0x3020, 0x301F})) return 105;
  if (In(s, {0x3002, 0x301A, 0x3004, 0x3000, 0x3010, 0x300D})) return 113;
  if (In(s, {0x3021, 0x3016, 0x3013, 0x3014})) return 111;
  return 107;
}

void PlannerNudgeIntoMap(float p[3], int bits, int zoom) {
  // Mended: the step divided by the map's zoom unchecked; a zoom below 1 counts as 1.
  float step = 6000.0f / static_cast<float>(std::max(1, zoom));
  // A point that is not a number never comes inside the map: it is left as it is.
  if (!(p[0] == p[0]) || !(p[2] == p[2])) return;
  // A point farther out than one step (a file's or an overflowed one) is first brought to
  // within a step of the edge, so the stepping below ends promptly.
  p[0] = std::clamp(p[0], -step, 236236.0f + step);
  p[2] = std::clamp(p[2], -step, 152152.0f + step);
  // The first pass always moves the point, even one already inside: bits 0 steps both axes up,
  // other values pick directions. Later passes only push back from a crossed edge. At zoom 1 the
  // step is 6000, so x 236000 with bits 0 goes to 242000, sets bit 4 and returns to 236000.
  for (;;) {
    if (bits == 0) p[0] += step, p[2] += step;
    if (bits & 1) p[2] -= step;
    if (bits & 4) p[0] -= step;
    if (bits & 2) p[2] += step;
    if (bits & 8) p[0] += step;
    bits = 0;
    if (p[0] > 236236.0f) bits = 4;
    if (p[2] > 152152.0f) bits |= 1;
    if (p[0] < 0.0f) bits |= 8;
    if (p[2] < 0.0f) bits |= 2;
    if (!bits) return;
  }
}

// Entries and counts are cleared together because PlannerPlaceLimit looks only at the counts; a
// stale count would refuse new items while the tables stood empty.
void PlannerClearTables() {
  for (auto& e : PlannerGroupIcons) e = {};
  for (auto& e : PlannerWayPointIcons) e = {};
  for (auto& e : PlannerObjectIcons) e = {};
  PlannerGroupIconCount = PlannerWayPointIconCount = PlannerObjectIconCount = 0;
  PlannerFlightCounts[0] = PlannerFlightCounts[1] = 0;
  PlannerDivisionCounts[0] = PlannerDivisionCounts[1] = 0;
  PlannerFreeWaySets();
  PlannerResetWaySetLetters();
  PlannerWaySetCount = 0;
  PlannerClearBookings();
}
