// Objectives and mission results: judging at flight exit, failure reasons, kill tallies, the
// debriefing's page texts and the refly.
#include "missions/results.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "app/res.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "frontend/debrief.h"
#include "game/session.h"
#include "gui/gui.h"
#include "missions/mission.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "sound/sound.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

// Judges a flight's objectives and turns the outcome into the debriefing's text, and also launches
// stored missions. TriggerObjectivesMet walks the trigger list and hands each check that did not
// hold to MissionEvalObjective, which appends a failure line to the shared texts record.
// MissionCountKill feeds the tally that both the judging and the statistics pages read. The
// failure counters and the reason list only grow while judging, so MissionResultClear has to run
// before a new judgement. MissionLaunchStored tears down the old world before it reads the next
// mission.
KillTallyRecord KillTally;
MissionResultTextsRecord MissionResultTexts;
int MissionPlayerSide = 0;

namespace {

MissionResultTextsRecord& T = MissionResultTexts;

// The format attribute lets the compiler check the arguments against the format string. The text
// goes to T.reason, cut to its size, and is not yet part of the reason list.
void Reason(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Reason(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(T.reason, sizeof T.reason, format, args);
  va_end(args);
}

// Name tables of the aggregate's flight record; Axis tables for side 2.
void FlightNames(Entity* flight, const char** squad, const char** name) {
  *squad = *name = "";
  // The class and subtype are tested before the casts, and both indexes before the table lookups.
  // On any mismatch the caller keeps the two empty strings, so the results can be printed without
  // a null test.
  if (!flight || flight->ClassWord() != kClassAggregate || flight->Subtype() != 0x6000) return;
  auto* info = static_cast<FlightInfo*>(static_cast<Aggregate*>(flight)->extra);
  if (!info || info->squad < 0 || info->squad >= 10 || info->flight < 0 || info->flight >= 4) return;
  bool axis = flight->side == kSideAxis;
  *squad = (axis ? SquadNamesB : SquadNamesA)[info->squad];
  *name = (axis ? FlightNamesB : FlightNamesA)[info->flight];
}

// Id 0 means no entity and is never looked up.
Entity* Find(int32_t id) { return id ? EntityFindById(static_cast<uint32_t>(id)) : nullptr; }
Aggregate* FindFlight(int32_t id) {
  Entity* e = Find(id);
  return e && e->ClassWord() == kClassAggregate ? static_cast<Aggregate*>(e) : nullptr;
}

// Sums the live members of a squadron's flights; side is 1 or 2 and picks the table's first index,
// so side 2 reads row 1. An unknown squadron or side counts as 0.
int SquadAlive(int32_t squad, int32_t side) {
  if (squad < 0 || squad >= 10 || (side != 1 && side != 2)) return 0;
  int sum = 0;
  // An empty slot holds -1, which Find would otherwise look up as an id. Only positive counts are
  // added, because FlightCountAlive gives -1 for a missing flight and that would lower the sum.
  for (int32_t id : SquadronFlightTable[side - 1][squad])
    if (id != -1)
      if (int alive = FlightCountAlive(FindFlight(id)); alive > 0) sum += alive;
  return sum;
}

// The aircraft may be gone by the time of judging; the side stored by MissionResultSetSide then
// stands in.
int PlayerSide() { return PlayerAircraft ? PlayerAircraft->side : MissionPlayerSide; }

// The Part's rows: plane subtypes 0x1000.. in the tally's order.
constexpr int kPlaneRows[15] = {1, 3, 2, 7, 9, 8, 4, 11, 10, 12, 0, 5, 6, -1, 13};

// Rows 0 to 3 are Allied and 4 to 7 Axis, in the order armor, artillery, flak, other, so the row
// number is also the tally index. Unfilled places are null and skipped by the search.
const char* const kVehicleNames[8][8] = {
    {"SHERMANM4", "SHERMANM4A3", "M5", "M3", "M18"},
    {"US105MM", "US150MM"},
    {"ALLIEDFLAKGUN", "M16"},
    {"GMCTRUCK", "GMCSMALL"},
    {"KINGTIGER", "PANZER", "PANTHER", "PZKB1", "SDKFZ", "PZKV", "STUG3", "JAGPANZERIV"},
    {"AXIS105MM", "AXIS150MM", "WESPE", "M40", "W40"},
    {"AXISFLAKGUN", "WHIRLWIND"},
    {"OPEL", "HORSEWAGON"},
};

// The line must have room for kResultLine characters; longer text is cut and still terminated.
// Passing the text through "%s" keeps a percent sign in it from being read as a format.
void CopyLine(char* line, const char* text) { std::snprintf(line, kResultLine, "%s", text); }

}  // namespace

// The range test guards the 15-entry table. Subtype 0x1001 gives row 3, while 0x100D gives -1 and
// is not tallied.
int KillTallyPlaneRow(uint32_t subtype) {
  return subtype >= 0x1000 && subtype <= 0x100E ? kPlaneRows[subtype - 0x1000] : -1;
}

// Resolves each type name to its codes on every call and compares only the subtype; the first
// matching row wins.
int KillTallyVehicleRow(uint32_t subtype) {
  for (int row = 0; row < 8; row++)
    for (const char* name : kVehicleNames[row]) {
      uint32_t cls = 0, sub = 0;
      if (name && EntityTypeLookupCodes(name, &cls, &sub) && sub == subtype) return row;
    }
  return -1;
}

// A kill raises the count by one whatever the credit, while the credit adds up the player's share,
// so two kills with credit 0.5 each give 2 and 1.00. Planes are tried first; a subtype in neither
// table is not counted.
void MissionCountKill(uint32_t subtype, float credit) {
  if (int row = KillTallyPlaneRow(subtype); row >= 0) {
    KillTally.planes[row]++;
    KillTally.planeCredit[row] += credit;
  } else if (int v = KillTallyVehicleRow(subtype); v >= 0) {
    KillTally.vehicles[v]++;
    KillTally.vehicleCredit[v] += credit;
  }
}

void MissionResultSetSide(Entity* e) {
  if (e) MissionPlayerSide = e->side;
}

// Gives 1 when no objective trigger is still active or waiting, which includes a null manager and
// a mission without objectives. The walk goes on after the first failure so that the reasons of
// all open objectives are gathered.
int TriggerObjectivesMet(TriggerManager* m) {
  int result = 1;
  for (TriggerNode* n = m ? m->list : nullptr; n; n = n->next) {
    Trigger* t = n->trigger;
    if (!t || !(t->flags & kTriggerObjective)) continue;
    if (!(t->flags & kTriggerActive) && !(t->flags & kTriggerWaiting)) continue;  // fired or retired
    result = 0;
    for (TriggerCheck* c : t->checks)
      if (c && c->result == 0) MissionEvalObjective(c);
  }
  return result;
}

void MissionEvalObjective(TriggerCheck* c) {
  if (!c || c->type < 0 || c->type >= kCheckKinds) return;
  // An empty reason is the signal that a case found nothing to report; without this reset the
  // previous check's text would be appended again.
  T.reason[0] = 0;
  int32_t* failed = T.failed;
  // The cases raise their counter first, so a count of 1 marks the first failure of that kind.
  // General lines without a named target are limited this way.
  auto once = [&](int kind) { return failed[kind] <= 1; };
  Entity* target = Find(c->target);
  TriggerBlock* p = c->p;
  switch (c->type) {
    case kCheckPlaneReached: case kCheckFlightReached:
      if (target) {
        failed[c->type]++;
        Reason(target == PlayerAircraft ? "You failed to reach your destination." : "Failed to reached destination.");
      } else {
        // Both kinds count under kCheckPlaneReached here, so together they give one general line.
        failed[kCheckPlaneReached]++;
        if (once(kCheckPlaneReached)) Reason("Failed to reach destination.");
      }
      break;
    case kCheckPlaneDamaged:
      failed[c->type]++;
      if (target && target->ClassWord() == kClassAircraft) {
        // A named aircraft is reported only while its damage is below the limit: with p[3] at 100,
        // damage 60 gives a line and damage 100 gives none, though the failure is counted either
        // way.
        if (static_cast<Aircraft*>(target)->damagePercent < p[3].f)
          Reason("You didn't shoot down %s.", static_cast<Aircraft*>(target)->callSign);
      } else if (once(c->type)) {
        Reason("You didn't shoot down enough planes.");
      }
      break;
    case kCheckTankDamaged:
      if (++failed[c->type] <= 1) Reason("Tank took too much damage.");
      break;
    case kCheckObjectDamaged:
      if (++failed[c->type] <= 1) Reason("You failed to destroy your target.");
      break;
    case kCheckPlaneNotDamaged:
      failed[c->type]++;
      if (target && target->ClassWord() == kClassAircraft) {
        const char *squad, *flight;
        FlightNames(target->parent, &squad, &flight);
        Reason("You failed to take out %s in %s Squadron %s Flight.", static_cast<Aircraft*>(target)->callSign, squad,
               flight);
      } else if (once(c->type)) {
        Reason("You failed to take out a sufficient number of planes.");
      }
      break;
    case kCheckTankNotDamaged: {
      failed[c->type]++;
      GroundVehicle* tank = TriggerCheckTank(c);
      // A tank at or below the limit gets a line for each failed check. With no tank, or one above
      // the limit, only the first failure of this kind is reported.
      if ((tank && tank->damagePercent <= float(p[2].i)) || once(c->type)) Reason("You failed to cause enough tank damage");
      break;
    }
    case kCheckPlanesRemaining:
      failed[c->type]++;
      if (Aggregate* g = FindFlight(c->target)) {
        const char *squad, *flight;
        FlightNames(g, &squad, &flight);
        Reason("You failed to destroy enough planes from %s Squadron %s Flight.", squad, flight);
      } else if (once(c->type)) {
        Reason("You failed to destroy enough planes.");
      }
      break;
    case kCheckPlanesAliveMo: {
      failed[c->type]++;
      Aggregate* g = FindFlight(c->target);
      // An existing flight is compared strictly: with p[2] at 3, two live planes give the line and
      // three do not.
      if ((g && FlightCountAlive(g) < p[2].i) || (!g && once(c->type))) Reason("Not enough friendly planes left alive.");
      break;
    }
    case kCheckPlanesRemainingInSquad: {
      // Only the first failed check of this kind is judged; later ones are just counted.
      if (++failed[c->type] > 1) break;
      int alive = SquadAlive(c->target, c->second);
      // Here target is a squadron index and second its side. The same limit is read in opposite
      // ways: with p[1] at 4, the player's side fails with 3 alive and the other side with 4
      // alive.
      if (c->second == PlayerSide()) {
        if (alive < p[1].i) Reason("Not enough planes on your side survived.");
      } else if (alive >= p[1].i) {
        Reason("You failed to destroy enough enemy planes.");
      }
      break;
    }
    case kCheckDivisionHealthLess:
      if (++failed[c->type] <= 1) Reason("Insufficient damage to the enemy division.");
      break;
    case kCheckAlliedVehiclesDestroyed: case kCheckAxisVehiclesDestroyed: {
      if (++failed[c->type] > 1) break;
      int axis = c->type == kCheckAxisVehiclesDestroyed;
      int category = p[2].i;
      // The Axis rows start at 4, so Axis category 1 reads row 5. A category outside 0 to 3 counts
      // as no kills.
      int count = category >= 0 && category < 4 ? KillTally.vehicles[axis * 4 + category] : 0;
      if (count < p[1].i)
        Reason(axis ? "Not enough Axis vehicles destroyed. You took out %d, but you need to destroy %d."
                    : "Not enough Allied vehicles destroyed. You took out %d, but you need to destroy %d.",
               count, p[1].i);
      break;
    }
    case kCheckUnitsDestroyed: {
      failed[c->type]++;
      // p[2] holds an aircraft subtype; one without a tally row counts as 0 destroyed. Every
      // failed check may add its own line, since the numbers differ.
      int row = KillTallyPlaneRow(static_cast<uint32_t>(p[2].i));
      int count = row >= 0 ? KillTally.planes[row] : 0;
      if (count < p[1].i) Reason("Not enough units destroyed. You took out %d, but you need to destroy %d.", count, p[1].i);
      break;
    }
    default: break;
  }
  // Once all kResultReasons lines are used, further reasons are dropped while the failure counters
  // still rise.
  if (!T.reason[0] || T.reasonCount >= kResultReasons) return;
  CopyLine(T.reasons[T.reasonCount++], T.reason);
}

// Emptying the first character is enough to blank a line. The kill tally and the player's side are
// left alone, since the statistics are built from them.
void MissionResultClear() {
  for (auto* page : {T.summary, T.statsTitle})
    for (int i = 0; i < 8; i++) page[i][0] = 0;
  for (auto& line : T.reasons) line[0] = 0;
  for (auto& line : T.planes) line[0] = 0;
  T.reason[0] = 0;
  T.reasonCount = 0;
  for (int32_t& n : T.failed) n = 0;
  T.planesDestroyed = 0;
  T.creditTotal = 0;
}

void MissionSummaryText() {
  CopyLine(T.summary[0], "MISSION SUMMARY");
  const char* kind = MissionKind == 0 ? "Quick Mission" : MissionKind == 1 ? "Single Mission" : MissionKind == 2 ? "Campaign" : "Custom";
  std::snprintf(T.summary[1], kResultLine, "Type: %s", kind);
  if (MissionHasObjectives) std::snprintf(T.summary[2], kResultLine, "Outcome: %s", MissionResult == 1 ? "Success" : "Failure");
}

void MissionStatsTitle() { CopyLine(T.statsTitle[0], "MISSION STATISTICS"); }

void MissionStatsPlanes() {
  // The totals are built from zero on each call, so making the page twice does not double them.
  T.planesDestroyed = 0;
  T.creditTotal = 0;
  for (int i = 0; i < kTallyPlaneKinds; i++) {
    T.planesDestroyed += KillTally.planes[i];
    T.creditTotal += KillTally.planeCredit[i];
  }
  std::snprintf(T.planes[0], kResultLine, "Planes Destroyed: %d", T.planesDestroyed);
  std::snprintf(T.planes[1], kResultLine, "By This Pilot: %.2f", double(T.creditTotal));
}

void MissionStatsGroundRows(int axis, char rows[4][2][kResultLine]) {
  const char* word = axis ? "Axis" : "Allied";
  // In a quick mission the rows are named from the player's point of view: with the player on side
  // 1, the Axis rows read "Enemy" and the Allied rows "Friend".
  if (MissionKind == 0) word = MissionPlayerSide == (axis ? 2 : 1) ? "Friend" : "Enemy";
  static const char* const kFormats[4] = {"%s Armor Destroyed: %d", "%s Artillery Destroyed: %d",
                                          "%s Flak Destroyed: %d", "%s Other Destroyed: %d"};
  for (int i = 0; i < 4; i++) {
    std::snprintf(rows[i][0], kResultLine, kFormats[i], word, KillTally.vehicles[axis * 4 + i]);
    std::snprintf(rows[i][1], kResultLine, "By This Pilot: %.2f", double(KillTally.vehicleCredit[axis * 4 + i]));
  }
}

namespace {
void DrawGround(int axis, void* dc, void* window, DebriefRect* rect) {
  if (!rect) return;
  // One static buffer serves both sides, and each call overwrites it.
  static char rows[4][2][kResultLine];
  MissionStatsGroundRows(axis, rows);
  int left = rect->left, right = rect->right;
  for (auto& row : rows) {
    // Mended: the count line took the whole width, so a long one ("Enemy Artillery Destroyed:
    // 0") ran under the credit line 200 pixels to its right; it keeps to its column, and each
    // line stays on one line there (narrowed when wider).
    rect->left = left;
    // With left at 40 and right at 600 the count gets 40 to 232 and the credit 240 to 600, which
    // leaves a gap of 8 pixels.
    rect->right = std::min(right, left + 200 - 8);
    DebriefDrawTextLine(dc, window, rect, row[0]);
    int bottom = rect->bottom;
    rect->left = left + 200;
    rect->right = right;
    DebriefDrawTextLine(dc, window, rect, row[1]);
    // The next row starts below the taller of the two lines. The rectangle's top and bottom stay
    // moved on return, so the caller can go on drawing beneath.
    if (rect->bottom < bottom) rect->bottom = bottom;
    rect->top = rect->bottom;
  }
  rect->left = left;
}
}  // namespace

void MissionStatsGroundAllied(void* dc, void* window, DebriefRect* rect) { DrawGround(0, dc, window, rect); }
void MissionStatsGroundAxis(void* dc, void* window, DebriefRect* rect) { DrawGround(1, dc, window, rect); }

void MissionLaunchStored(const char* file, const char* extraMount) {
  MusicStopAll();
  PlannerForgetPopupMenu();
  ResMount("*.sqs");
  ResMountPattern("*.sqg");
  SessionRegisterDataPatterns();
  if (extraMount) ResMountPattern(extraMount);
  // Cleared before the entities are destroyed, so that the pointer does not outlive the aircraft.
  PlayerAircraft = nullptr;
  SessionReset();
  MissionClearTables();
  EntityDestroyAll();
  // The old list is freed only if a mission was loaded, and before MissionRead brings in the new
  // one.
  if (MissionLoaded) TriggerListFree(MissionTriggers);
  MissionRead(file, 0);
  MissionLoaded = 1;
  StateStackPush(&GameStates, kStateFlightEnter, FlightEnter, 0);
  SimClock.timeScale = 1.0f;
  GuiEndSession();
}

void MissionRefly() {
  // The copy of the first frame by its name alone, resolved through the data paths.
  const char* name = PreviousMissionPath;
  // Either kind of slash counts and the last one wins: "a/b\\c.mis" gives "c.mis". The name points
  // into PreviousMissionPath and is not a copy.
  for (const char* c = PreviousMissionPath; *c; c++)
    if (*c == '\\' || *c == '/') name = c + 1;
  MissionLaunchStored(name, nullptr);
}
