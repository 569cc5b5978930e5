// Data kit: quick missions and campaigns without their screens.
#include "datakit/lib/quickrun.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/random.h"
#include "datakit/lib/datakit.h"
#include "datakit/lib/terrain_scene.h"
#include "missions/campaign.h"
#include "missions/loadouts.h"
#include "missions/missionfile.h"
#include "missions/quick.h"
#include "missions/triggers.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

namespace datakit {
namespace {

// Runs the quick mission generator and the campaign debriefings from the command line and prints
// the outcome as plain lines. QuickMain gathers the KEY=VALUE pairs, opens a world session, fills
// the global QuickSetup record with the help of ParseFlight and Number, generates, then lists the
// target, flights and triggers found in the world. CampaignMain checks its whole results list
// first, then takes one result at a time through list read, begin and debriefing. Once a session
// is open, both close it before returning. Exit codes are 0 for success, 1 for a run that could
// not be done and 2 for bad arguments.
int QuickUsage() {
  std::fprintf(stderr,
               "usage: datakit quick [--world W] [--mp] KEY=VALUE...\n"
               "         friend1..4, enemy1..4 = TYPE:PLANES[:SKILL[:LOADOUT]] (SKILL 1-4 or Ace, Veteran,\n"
               "         Experienced, Rookie; LOADOUT a load-out key); altitude (feet), time (Dawn, Noon,\n"
               "         Dusk, Night), situation (None, Advantage, Disadvantage), separation (miles),\n"
               "         target (None, Small Division, City, Airbase, Bridge)\n"
               "       datakit campaign [--world W] INDEX RESULTS   (RESULTS like 1,1,0,1)\n");
  return 2;
}

// Accepts text that is a number from end to end and lies within lo to hi, both included. On
// refusal *out is left untouched, so callers must test the result before reading it.
bool Number(const std::string& text, double lo, double hi, double* out) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // Empty text needs its own test because strtod then stops on the terminator, just as it does
  // after a good number. NaN needs isfinite, since both range comparisons are false for it.
  if (text.empty() || *end || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Fills one flight from text such as "P51:4:2". The record is written while the checks go on, so
// after a false return it may be half filled and must not be used.
bool ParseFlight(const std::string& value, QuickFlightChoice* c, std::string* why) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t colon = value.find(':', at);
    // Empty parts are kept and counted: "P51:" gives two parts, and the empty second one is then
    // refused as a plane count.
    parts.push_back(value.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
    if (colon == std::string::npos) break;
    at = colon + 1;
  }
  // The type must be shorter than its field, so that the copy below keeps the whole name and its
  // terminator.
  if (parts.size() < 2 || parts.size() > 4 || parts[0].empty() || parts[0].size() >= sizeof c->type) {
    *why = "a flight is TYPE:PLANES[:SKILL[:LOADOUT]]";
    return false;
  }
  double planes;
  // The floor comparison refuses fractions such as 2.5. Zero is accepted here, for a flight that
  // stays out of the mission; QuickMain refuses it for friend1.
  if (!Number(parts[1], 0, 4, &planes) || planes != std::floor(planes)) {
    *why = "PLANES is 0 to 4";
    return false;
  }
  std::snprintf(c->type, sizeof c->type, "%s", parts[0].c_str());
  c->planes = static_cast<int>(planes);
  c->skill = 1;
  if (parts.size() >= 3) {
    double skill;
    // Zero means that no name matched. A name at position i of SkillNames gives skill i + 1, and a
    // digit is tried after the names.
    int named = 0;
    for (int i = 0; i < 4; i++)
      if (!strcasecmp(parts[2].c_str(), SkillNames[i])) named = i + 1;
    if (named) c->skill = named;
    else if (Number(parts[2], 1, 4, &skill) && skill == std::floor(skill)) c->skill = static_cast<int>(skill);
    else {
      *why = "SKILL is 1 to 4 or a skill name";
      return false;
    }
  }
  // The type's first load-out row unless one is named (as the screen selects its list's first).
  EntityType* type = EntityTypeGet(c->type);
  if (!type || type->classWord != kClassAircraft) {
    *why = "no aircraft type " + parts[0];
    return false;
  }
  // Stays -1 when the table has no row for this type. The scan ends at the first row with an empty
  // key or at the table's size, whichever comes first.
  c->loadout = -1;
  for (int i = 0; i < kLoadoutRows && LoadoutRows[i].key[0]; i++)
    if (LoadoutRows[i].ownerType == static_cast<int32_t>(type->subtype)) {
      c->loadout = LoadoutRows[i].index;
      break;
    }
  if (parts.size() == 4) {
    // A named load-out replaces the default found above. A negative index is an error unless the
    // word is NONE in upper or lower case, which keeps the negative index as its result.
    c->loadout = LoadoutIndexByKey(parts[3].c_str(), type->subtype);
    if (c->loadout < 0 && strcasecmp(parts[3].c_str(), "NONE") != 0) {
      *why = "no load-out " + parts[3] + " for " + parts[0];
      return false;
    }
  }
  return true;
}

// Cuts the text to size - 1 characters and terminates it, so an overlong value cannot run past its
// field.
void Copy(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

const char* CheckName(int kind) {
  switch (kind) {
    case kCheckDivisionHealthLess: return "DIVISIONHEALTHLESSTHAN";
    case kCheckObjectDamaged: return "OBJECTDAMAGED";
    case kCheckPlanesRemainingInSquad: return "PLANESREMAININGINSQUAD";
    default: return "OTHER";
  }
}

}  // namespace

int QuickMain(int argc, char** argv) {
  fs::path world;
  bool mp = false;
  std::vector<std::pair<std::string, std::string>> settings;
  // Starts at 2 because argv[1] is the subcommand's name. A pair is split at its first '=', so
  // later ones stay in the value. A closing --world without a path matches no branch and ends in
  // the usage text.
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--world" && i + 1 < argc) world = fs::absolute(argv[++i]);
    else if (a == "--mp") mp = true;
    else if (a.find('=') != std::string::npos && a[0] != '-') settings.emplace_back(a.substr(0, a.find('=')), a.substr(a.find('=') + 1));
    else return QuickUsage();
  }
  SampleWorldSession session;
  session.Open("quick", -1, world);
  // The generator gets no record as an argument: choices go in through this global, and the file
  // name and target kind are read back from it afterwards. It is reset first so that nothing from
  // before remains.
  QuickSetupRecord& s = QuickSetup;
  s = QuickSetupRecord{};
  Copy(s.timeOfDay, sizeof s.timeOfDay, "Noon");
  Copy(s.situation, sizeof s.situation, "None");
  Copy(s.target, sizeof s.target, "None");
  // Weather and defense have no key in the loop below, so these two values hold for all runs.
  Copy(s.weather, sizeof s.weather, "Clear");
  Copy(s.defense, sizeof s.defense, "None");
  s.altitude = 10000;
  s.separation = 5;
  std::string why;
  bool ok = true;
  for (const auto& [key, value] : settings) {
    double v;
    // The size test lets a bare "enemy" fall through to the unknown choice at the end. A bare
    // "friend" passes it but leaves an empty number, which is refused just below.
    if ((key.rfind("friend", 0) == 0 || key.rfind("enemy", 0) == 0) && key.size() >= 6) {
      int side = key[0] == 'f' ? 0 : 1;
      std::string n = key.substr(side == 0 ? 6 : 5);
      // The digit is checked before it becomes an index: "enemy3" gives side 1 and flight 2. If a
      // key is repeated, the later value overwrites the earlier one.
      if (n.size() != 1 || n[0] < '1' || n[0] > '4') ok = false, why = "unknown choice " + key;
      else if (!ParseFlight(value, &s.flights[side][n[0] - '1'], &why)) ok = false;
    } else if (key == "altitude") {
      if (Number(value, 0, 60000, &v)) s.altitude = float(v);
      else ok = false, why = "altitude is 0 to 60000 feet";
    } else if (key == "separation") {
      if (Number(value, 0, 100, &v)) s.separation = float(v);
      else ok = false, why = "separation is 0 to 100 miles";
    } else if (key == "time") {
      Copy(s.timeOfDay, sizeof s.timeOfDay, value);
    } else if (key == "situation") {
      Copy(s.situation, sizeof s.situation, value);
    } else if (key == "target") {
      Copy(s.target, sizeof s.target, value);
    } else {
      ok = false, why = "unknown choice " + key;
    }
    if (!ok) break;
  }
  // Tested after the loop because friend1 may come anywhere among the arguments, and only when
  // they all parsed, so that a parse error is reported first.
  if (ok && s.flights[0][0].planes <= 0) {
    // What the screen's box says; the generator would show it and make nothing.
    std::fprintf(stderr, "datakit: quick: Plane Required: First flight on Friend side must have at least one plane.\n");
    session.Close();
    return 1;
  }
  if (!ok) {
    std::fprintf(stderr, "datakit: quick: %s\n", why.c_str());
    session.Close();
    return 2;
  }
  // A fixed seed starts the random sequence at the same point on each run, so equal choices can be
  // compared between runs.
  RandomSeed(1);
  int written = QuickMissionGenerate(mp ? 1 : 0);
  std::printf("file %s %s\n", s.fileName, written ? "written" : "NOT WRITTEN");
  static const char* const kKinds[] = {"None", "Small Division", "City", "Airbase", "Bridge"};
  Entity* target = nullptr;
  // A division is looked up as an aggregate of its own subtype; the loop has no break, so the last
  // match is kept. Other kinds go through QuickTargetFind, and a null result prints as "none".
  if (s.targetKind == kQuickTargetDivision) {
    for (Entity* e = EntityFirst(); e; e = EntityNext())
      if (e->ClassWord() == kClassAggregate && e->Subtype() == 0x6002) target = e;
  } else {
    target = QuickTargetFind();
  }
  if (target)
    std::printf("target %s %.1f %.1f %.1f %u\n", kKinds[s.targetKind], double(target->position[0]), double(target->position[1]),
                double(target->position[2]), target->id);
  else
    std::printf("target %s none\n", kKinds[s.targetKind]);
  for (Entity* e = EntityFirst(); e; e = EntityNext()) {
    if (e->ClassWord() != kClassAggregate || e->Subtype() != 0x6000) continue;
    auto* g = static_cast<Aggregate*>(e);
    // Speed comes from components 0 and 2 and leaves out component 1: velocities of 3 and 4 print
    // as 5.00.
    double speed = std::sqrt(double(g->velocity[0]) * g->velocity[0] + double(g->velocity[2]) * g->velocity[2]);
    std::printf("flight %d %d %.1f %.1f %.1f heading %.3f speed %.2f\n", g->side, g->count, double(g->position[0]),
                double(g->position[1]), double(g->position[2]), double(g->attitude[0]), speed);
  }
  if (MissionTriggers)
    for (TriggerNode* n = MissionTriggers->list; n; n = n->next) {
      Trigger* t = n->trigger;
      // One line per trigger, showing its first check and first action; the objective flag is
      // reduced to 1 or 0.
      std::printf("trigger \"%s\" objective %d check %s target %d action \"%s\"\n", t->name, (t->flags & kTriggerObjective) ? 1 : 0,
                  CheckName(t->checks[0]->type), t->checks[0]->target, t->actions[0]->p[0].text);
    }
  session.Close();
  return written ? 0 : 1;
}

int CampaignMain(int argc, char** argv) {
  fs::path world;
  std::vector<std::string> rest;
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--world" && i + 1 < argc) world = fs::absolute(argv[++i]);
    else rest.push_back(a);
  }
  if (rest.size() != 2) return QuickUsage();
  double index;
  // The bound keeps the index inside CampaignRecords, which is read with it directly further down.
  if (!Number(rest[0], 0, kCampaignRecords - 1, &index)) return QuickUsage();
  std::vector<int> results;
  // The condition is <= so that a trailing comma yields one more, empty item, which is refused.
  // Empty RESULTS are refused the same way, so at least one result is played.
  for (size_t at = 0; at <= rest[1].size();) {
    size_t comma = rest[1].find(',', at);
    std::string item = rest[1].substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    if (item != "0" && item != "1") return QuickUsage();
    results.push_back(item == "1");
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  SampleWorldSession session;
  session.Open("campaign", -1, world);
  CampaignRow rows[kCampaignRecords];
  int code = 0;
  for (int result : results) {
    // The list is read anew in each round, since the debriefing of the round before has moved the
    // campaign on.
    CampaignListRead(rows, kCampaignRecords);
    // The row is found by its index field, because a campaign's place in the list need not equal
    // its index.
    int row = -1;
    for (int i = 0; i < CampaignCount; i++)
      if (rows[i].index == int(index)) row = i;
    if (row < 0 || !CampaignStatusFileName(rows[row].index)) {
      std::fprintf(stderr, "datakit: campaign: no campaign %d with a status file\n", int(index));
      code = 1;
      break;
    }
    // As the screen: a finished campaign (or one whose next mission has no name) is not
    // started, and no debriefing is played past its end.
    if (!CampaignBegin(rows[row].index)) {
      // CampaignBegin gives one failure for two cases; the remaining count tells a finished
      // campaign from a mission without a name. The break, unlike a return, still reaches
      // session.Close().
      const CampaignRecord& r = CampaignRecords[rows[row].index];
      if (r.remaining <= 0)
        std::fprintf(stderr, "datakit: campaign: campaign %d is finished (%d of %d missions completed)\n", int(index),
                     r.completed, r.missionCount);
      else
        std::fprintf(stderr, "datakit: campaign: campaign %d cannot start: its mission %d has no usable name\n",
                     int(index), r.completed + 1);
      code = 1;
      break;
    }
    // Must follow a successful CampaignBegin. Any return but 1 is reported as a failed write and
    // sets the exit code, while the loop carries on to the print.
    if (CampaignDebriefDone(2, result ? 1 : 0) != 1) {
      std::fprintf(stderr, "datakit: campaign: the status file %s could not be written\n", CampaignProgress.statusFile);
      code = 1;
    }
    CampaignListRead(rows, kCampaignRecords);
    const CampaignRecord& r = CampaignRecords[int(index)];
    std::printf("completed %d branch1 %d branch2 %d next %s air %s\n", r.completed, r.branch1Choice, r.branch2Choice,
                r.remaining > 0 && r.currentMission[0] ? r.currentMission : "(finished)", r.currentAir[0] ? r.currentAir : "(none)");
  }
  session.Close();
  return code;
}

}  // namespace datakit
