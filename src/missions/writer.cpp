// The two mission writers: the full writer and the multiplayer quick writer.
#include <strings.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/res.h"
#include "flight/weapons.h"
#include "frontend/planner.h"
#include "missions/loadouts.h"
#include "platform/files.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"
#include "world/types.h"
#include "world/waypoints.h"

namespace {

// The reader turns degrees into radians by x 0.0174533; dividing by the same factor keeps
// angles from drifting upwards with every save and read (x 57.29578 gained 2 in 10^7 a time).
constexpr double kToDegrees = 1.0 / 0.0174533;
bool WriteOk = true;
int QuickFlights = 0;
bool Quick = false;

void Put(std::FILE* f, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Put(std::FILE* f, const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (std::vfprintf(f, format, args) < 0) WriteOk = false;
  va_end(args);
}

float Horizontal(const float velocity[3]) { return std::sqrt(velocity[0] * velocity[0] + velocity[2] * velocity[2]); }
float Horizontal(const Entity* e) { return Horizontal(e->velocity); }

const char* SideWord(const Entity* e) { return e->side == 2 ? "Axis" : "Allied"; }

// Mended: a text that the reader took as one quoted token ("Yorkshire Blue 1") was written
// bare and read back as three. A text is written so that it reads as the one token it is:
// quoted when it holds a blank or could be taken for a quote or a comment (inside quotes, a
// quote mark becomes an apostrophe and a line break a blank).
const char* OneToken(const char* text, char* out, size_t size) {
  bool quote = text[0] == '"' || (text[0] == '/' && text[1] == '/');
  for (const char* c = text; *c && !quote; c++) quote = *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r';
  if (!quote) return text;
  size_t n = 0;
  out[n++] = '"';
  for (const char* c = text; *c && n + 2 < size; c++) out[n++] = *c == '"' ? '\'' : (*c == '\n' || *c == '\r') ? ' ' : *c;
  out[n++] = '"';
  out[n] = 0;
  return out;
}

// Aggregates keep no nation of their own: the nation of their side.
const char* NationOf(const Aggregate* g) { return g->side == 2 ? "German" : "American"; }

// An aggregate that another aggregate holds is written inside its holder only: written at
// the top level as well, it was read back twice.
bool HeldByAggregate(const Entity* e) { return e->parent && e->parent->ClassWord() == kClassAggregate; }

void WriteWaypoint(std::FILE* f, int set, int place, const FlightWaypoint* w, bool quick) {
  static const char* const kActionNames[6] = {"Transit", "CAP", "Escort", "Land", "Strike", "Armed Recon"};
  Put(f, ".WayPoint\n.Set  %d\n.ID  %d\n", set + 1, place + 1);
  Put(f, ".Posx  %.0f\n.Posy  %.0f\n.Posz  %.0f\n", w->position[0], w->position[1], w->position[2]);
  int kind = w->targetType >= 0 && w->targetType < 6 ? w->targetType : 0;
  Put(f, ".Type \t%s\n", WaypointKindNames[kind]);
  Put(f, ".TargetSpeed \t%.1f\n", w->speed);
  if (!quick) {
    if (w->iconHidden) Put(f, ".ICONHIDDEN\n");
    Put(f, ".TargetID   %d\n", w->targetId);
  }
  int action = w->action >= 0 && w->action < 6 ? w->action : 0;
  Put(f, ".Action \t%s\n", kActionNames[action]);
  Put(f, ".ActionInfo\n");
  if (action == 1 || (!quick && action == 5)) {
    Put(f, ".Radius\t\t%.0f\n.Time\t\t\t%.0f\n.Altitude\t\t%.0f\n", w->radius, w->time, w->altitude);
    if (action == 5) {
      int c = w->targetClass;
      Put(f, ".TargetClass\t%s\t.EndTargetClass\n", c >= 0 && c < 9 ? TargetClassNames[c] : "None");
    }
  }
  Put(f, ".EndActionInfo\n");
  if (!quick) {
    Put(f, ".Notes\n");
    char line[300];
    int n = 0;
    for (const char* p = w->notes; *p; p++) {
      line[n++] = *p;
      bool blank = *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r';
      if ((n > 40 && blank) || n >= 256) {
        line[n++] = '\n';
        line[n] = 0;
        Put(f, "%s", line);
        n = 0;
      }
    }
    line[n++] = '\n';
    line[n] = 0;
    Put(f, "%s", line);
    Put(f, ".EndNotes\n");
  }
  Put(f, ".EndWayPoint\n");
}

void WriteWaypoints(std::FILE* f, bool quick) {
  for (int s = 0; s < kFlights; s++) {
    if (!FlightWaypointTable[s][0]) continue;
    for (int p = 0; p < kFlightSlots; p++)
      if (const FlightWaypoint* w = FlightWaypointTable[s][p]) WriteWaypoint(f, s, p, w, quick);
  }
}

void WriteRoutes(std::FILE* f) {
  for (int r = 0; r < kRoutes; r++) {
    if (!RouteTable[r][0]) continue;
    for (int p = 0; p < kRouteSlots; p++) {
      const RoutePoint* rp = RouteTable[r][p];
      if (!rp) continue;
      int a = rp->action >= 6 && rp->action <= 9 ? rp->action - 6 : 0;
      Put(f, ".WaypointVeh\n\t.TagIdentifier %u\n\t.Set  %d\n\t.ID  %d\n", rp->marker ? rp->marker->id : 0u, r + 1,
          p + 1);
      Put(f, "\t.PosX  %.0f\n\t.PosY  %.0f\n\t.PosZ  %.0f\n", rp->position[0], rp->position[1], rp->position[2]);
      Put(f, "\t.Action \t%s\n.EndWayPoint\n", RouteActionNames[a]);
    }
  }
}

void WriteAggregate(std::FILE* f, Entity* e) {
  if (e->ClassWord() != kClassAggregate) return;
  auto* g = static_cast<Aggregate*>(e);
  uint32_t s = g->Subtype();
  if (s == 0x6000) {
    if (Quick)
      QuickMissionWriteFlight(f, g);
    else
      MissionWriteFlight(f, g);
  } else if (s == 0x6001 || s == 0x6002) {
    MissionWriteGroup(f, g);
  }
}

std::string TempName(const std::string& name) { return name + ".tmp"; }

// Opens the temporary file beside the target; the caller renames it on success.
std::FILE* Begin(const char* name, std::string* target) {
  char out[kMissionNameSize * 2];
  MissionSaveName(name, out, sizeof out);
  // The name is a game path (backslashes, any case): written where the game finds it.
  std::string host = FilesHostPath(out, false);
  *target = host.empty() ? std::string(out) : host;
  WriteOk = true;
  return std::fopen(TempName(*target).c_str(), "w");
}

int Finish(std::FILE* f, const std::string& target) {
  // Write and close errors fail the save and leave the old file as it was.
  // Flushed to the disk before the rename, so a crash never puts an empty file in the old one's place.
  bool ok = WriteOk && std::fflush(f) == 0 && !std::ferror(f) && ::fsync(fileno(f)) == 0;
  ok = std::fclose(f) == 0 && ok;
  std::string temp = TempName(target);
  if (!ok || !FilesRename(temp, target)) {
    std::remove(temp.c_str());
    std::fprintf(stderr, "mission: %s could not be written; the old file is kept\n", target.c_str());
    return 0;
  }
  ResMountPattern(target.c_str());
  return 1;
}

int WriteEntityBlock(std::FILE* f, Entity* e, bool quick, const AggregateMemberPlace* place = nullptr);

void WriteFlightBlock(std::FILE* f, Aggregate* g, bool quick) {
  auto* info = static_cast<FlightInfo*>(g->extra);
  Put(f, ".Type Flight\n");
  if (!quick) Put(f, ".TagIdentifier %u\n", g->id);
  const Entity* at = g;
  if (!quick && MissionEditMode && g->members && g->members[0]) at = g->members[0];
  Put(f, ".PositionX %.2f\n.PositionY %.2f\n.PositionZ %.2f\n", at->position[0], at->position[1], at->position[2]);
  Put(f, ".Yaw %.5f\n", at->attitude[0] * kToDegrees);
  Put(f, ".Speed %.4f\n", Horizontal(g));
  Put(f, g->side == 2 ? ".Side = Axis\n" : ".Side = Allied\n");
  Put(f, ".Nation\t %s\n", NationOf(g));
  if (!quick && g->hidden) Put(f, ".ICONHIDDEN\n");
  Put(f, ".Info\n");
  int squad = info && info->squad >= 0 && info->squad < 10 ? info->squad : 0;
  int flight = info && info->flight >= 0 && info->flight < 4 ? info->flight : 0;
  if (g->side == 2) {
    Put(f, ".SquadName %s \n.EndSquadName\n", SquadNamesB[squad]);
    Put(f, ".FlightName %s \n.EndFlightName\n", FlightNamesB[flight]);
  } else {
    Put(f, ".SquadName %s \n.EndSquadName \n", SquadNamesA[squad]);
    Put(f, ".FlightName %s \n.EndFlightName \n", FlightNamesA[flight]);
  }
  if (info && (info->spread == 1 || info->spread == 2)) Put(f, ".Spread\t%s \n.EndSpreadType\n", SpreadNames[info->spread - 1]);
  Put(f, ".EndInfo\n");
  // Mended: the members were written as they stood (a planned flight's as they were first
  // placed, 5,000 ft up, heading north, at rest) while the flight's start places them from the
  // flight; they are written as they will start. In the in-flight edit mode they are written
  // where they fly.
  for (int i = 0; g->members && i < g->capacity && g->members[i]; i++) {
    AggregateMemberPlace place;
    bool placed = !(!quick && MissionEditMode) && AggregateMemberPlacement(g, i, &place);
    WriteEntityBlock(f, g->members[i], quick, placed ? &place : nullptr);
  }
  Put(f, ".EndAggregate\n");
}

int WriteEntityBlock(std::FILE* f, Entity* e, bool quick, const AggregateMemberPlace* place) {
  if (e->flags & kEntityKeep) return 0;
  const float* position = place ? place->position : e->position;
  const float* attitude = place ? place->attitude : e->attitude;
  const char* tab = quick ? "" : "\t";
  const char* name = EntTypeStaticFind(e->type);
  if (!name) name = e->type ? e->type->name : "";
  Put(f, ".Entity\n%s.TypeName %s\n", tab, name);
  if (!quick) Put(f, "\t.TagIdentifier %u\n", e->id);
  if (e->ClassWord() == kClassAircraft) {
    auto* a = static_cast<Aircraft*>(e);
    if (a == PlayerAircraft)
      Put(f, "%s.IsPlayer\n", tab);
    else
      Put(f, "%s.PlaneAI  0\n", tab);
    // A set outside the table (none among them) is written as none: the number after the
    // last set, which reads back as none.
    int set = a->flightIndex >= 0 && a->flightIndex < kFlights ? a->flightIndex : kDefaultFlight;
    Put(f, "%s.PlaneWayPoints\t%d\n", tab, set + 1);
    // An empty call sign would leave the keyword without its word, and the reader would take
    // the next keyword as the call sign: it is written as "none".
    char word[2 * sizeof a->callSign + 3];
    Put(f, "%s.Callsign  %s\n", tab, OneToken(a->callSign[0] ? a->callSign : "none", word, sizeof word));
    Put(f, "\t.MPCallsign  %s\n", OneToken(a->mpCallSign[0] ? a->mpCallSign : "none", word, sizeof word));
    Put(f, "%s.FuelPercent \t %f\n", tab, a->fuelLoad * 100.0f);
    int skill = a->ai ? static_cast<AIPilot*>(a->ai)->skill : 0;
    if (skill >= 1 && skill <= 4) Put(f, "%s.Skill\t%s\n", tab, SkillNames[skill - 1]);
  } else if (e->ClassWord() == kClassVehicle) {
    auto* v = static_cast<GroundVehicle*>(e);
    Put(f, "%s.VehicleAI  1\n", tab);
    if (!quick && v->route >= 0 && v->route < kRoutes) Put(f, "\t.VehicleWayPoints\t%d\n", v->route + 1);
  }
  Put(f, "%s.PositionX %.2f\n%s.PositionY %.2f\n%s.PositionZ %.2f\n", tab, position[0], tab, position[1], tab,
      position[2]);
  Put(f, "%s.Yaw %.5f\n%s.Pitch %.5f\n%s.Roll %.5f\n", tab, attitude[0] * kToDegrees, tab, attitude[1] * kToDegrees,
      tab, attitude[2] * kToDegrees);
  Put(f, "%s.Speed %.3f\n", tab, Horizontal(place ? place->velocity : e->velocity));
  Put(f, "%s.Side = %s\n", tab, SideWord(e));
  if (!quick && e->hidden) Put(f, "\t.ICONHIDDEN\n");
  const char* key = nullptr;
  if (WeaponBlock* w = e->GetWeapons()) key = LoadoutKeyByIndex(w->loadout);
  Put(f, "%s.WeaponLoadOut  %s\n", tab, key ? key : "NONE");
  Put(f, ".EndEntity\n");
  return 1;
}

int Save(const char* name, bool quick) {
  std::string target;
  std::FILE* f = Begin(name, &target);
  if (!f) return 0;
  Quick = quick;
  QuickFlights = 0;
  Put(f, ".Mission\t\t0.1\n\n");
  if (!quick) {
    if (SimClock.dayHours > 24) SimClock.dayHours = 24;
    if (SimClock.dayMinutes > 59) SimClock.dayMinutes = 59;
    Put(f, ".TimeNDate\n.Hour\t%d\n.Minute\t%d\n\n\n", static_cast<int>(SimClock.dayHours),
        static_cast<int>(SimClock.dayMinutes));
    if (MissionZoom.present)
      Put(f, ".ZoomInfo\n.Centerx  %f\n.Centery  %f\n.ZoomLevel %d\n\n", MissionZoom.centreX, MissionZoom.centreY,
          MissionZoom.level);
  }
  for (Entity* e = EntityFirstLocalGroup(); e; e = EntityNextLocalGroup())
    if (!HeldByAggregate(e)) WriteAggregate(f, e);
  if (!quick)
    for (Entity* e = EntityFirstHeld(); e; e = EntityNextHeld())
      if (!HeldByAggregate(e)) WriteAggregate(f, e);
  for (Entity* e = EntityFirstLocal(); e; e = EntityNextLocal()) {
    uint32_t c = e->ClassWord();
    if (e->parent || c == kClassAggregate || c == kClassScenery || c == kClassStore || c == kClassGunRound ||
        c == kClassMarker || c == 0)
      continue;
    if (quick)
      QuickMissionWriteEntity(f, e);
    else
      MissionWriteEntity(f, e);
  }
  if (!quick)
    for (Entity* e = EntityFirstHeld(); e; e = EntityNextHeld())
      if (e->ClassWord() == kClassVehicle) MissionWriteEntity(f, e);
  Put(f, "\n\n");
  WriteWaypoints(f, quick);
  if (!quick) {
    Put(f, "\n\n");
    WriteRoutes(f);
  }
  if (!MissionWriteTriggers(f)) WriteOk = false;
  Put(f, quick ? ".MissionSummary\n" : ".MissionSummary");
  Put(f, "%s\n.EndMissionSummary\n.EndMission\n", MissionSummary);
  Quick = false;
  return Finish(f, target);
}

}  // namespace

void MissionSaveName(const char* name, char* out, int size) {
  const char* dot = std::strrchr(name, '.');
  bool has = dot && strncasecmp(dot, ".mis", 4) == 0;
  std::snprintf(out, static_cast<size_t>(size), has ? "%s" : "%s.mis", name);
}

const char* EntTypeStaticFind(const EntityType* type) {
  if (!type) return nullptr;
  for (const TypeNameRow& r : TypeNameTable)
    if (r.classWord == type->classWord && r.subtype == type->subtype) return r.name;
  return nullptr;
}

int MissionSave(const char* name) { return Save(name, false); }
int QuickMissionSave(const char* name) { return Save(name, true); }

int MissionWriteFlight(std::FILE* f, Aggregate* g) {
  Put(f, ".Aggregate\n");
  WriteFlightBlock(f, g, false);
  return 1;
}

int QuickMissionWriteFlight(std::FILE* f, Aggregate* g) {
  // A file holds the host's block and seven slave blocks: a ninth flight has no block to go in.
  if (QuickFlights >= 8) return 0;
  if (QuickFlights == 0)
    Put(f, ".Aggregate\n");
  else
    Put(f, ".Slave%dAggregate\n", QuickFlights);
  QuickFlights++;
  WriteFlightBlock(f, g, true);
  return 1;
}

int MissionWriteEntity(std::FILE* f, Entity* e) { return WriteEntityBlock(f, e, false); }
int QuickMissionWriteEntity(std::FILE* f, Entity* e) { return WriteEntityBlock(f, e, true); }

int MissionWriteGroupInfoArmy(std::FILE* f, Aggregate* g) {
  ArmyGroupInfo empty{};
  auto* info = g->extra ? static_cast<ArmyGroupInfo*>(g->extra) : &empty;
  Put(f, ".Info\n.Name  %s .EndName\n", info->name);
  Put(f, "ID = %d\nWorld Position X = %f, y = %f\n", info->number, info->worldX, info->worldY);
  Put(f, "Waypoint = %d\nNext Waypoint = %d\n", info->waypoint, info->nextWaypoint);
  // The real field's label begins with no word the reader acts on.
  Put(f, "Strength = %f\n", info->value);
  Put(f, "Speed = %d\nFuel = %d\n", info->speed, info->fuel);
  static const char* const kOrders[4] = {"NONE", "ADVANCE", "HOLD POSITION", "RETREAT"};
  Put(f, "Orders = %s\n", kOrders[info->orders >= 1 && info->orders <= 3 ? info->orders : 0]);
  Put(f, "objectiveID = %d\nSide = %s\n", info->objectiveId, g->side == 2 ? "AXIS" : "ALLIED");
  Put(f, "Name = %s \n.EndInfo\n", info->name[0] == ' ' ? info->name + 1 : info->name);
  return 1;
}

int MissionWriteGroupInfoDivision(std::FILE* f, Aggregate* g) {
  GroupExtra empty{};
  auto* info = g->extra ? static_cast<GroupExtra*>(g->extra) : &empty;
  int i = info->division >= 0 && info->division < kDivisionNames ? info->division : 0;
  Put(f, ".Info\n.Name %s \n.EndName \n", g->side == 1 ? AlliedDivisionNames[i] : AxisDivisionNames[i]);
  Put(f, ".TotalHealth %f \n.TotalSize %d \n.Stance %d \n.EndInfo\n", info->strength, info->words[1], info->words[0]);
  return 1;
}

int MissionWriteGroup(std::FILE* f, Aggregate* g) {
  bool army = g->Subtype() == 0x6001;
  Put(f, ".Aggregate\n%s", army ? ".Type ArmyGroup\n" : ".Type Division\n");
  Put(f, ".PositionX %.2f\n.PositionY %.2f\n.PositionZ %.2f\n", g->position[0], g->position[1], g->position[2]);
  Put(f, ".Yaw %.5f\n.Speed %.4f\n", g->attitude[0] * kToDegrees, Horizontal(g));
  Put(f, ".SIDE = %s", g->side == 2 ? "Axis\n" : "Allied\n");
  Put(f, ".Nation\t %s\n", NationOf(g));
  if (!Quick && g->hidden) Put(f, ".ICONHIDDEN\n");
  if (army)
    MissionWriteGroupInfoArmy(f, g);
  else
    MissionWriteGroupInfoDivision(f, g);
  int places = army ? 8 : 40;
  for (int i = 0; g->members && i < places && i < g->capacity && g->members[i]; i++) {
    Entity* m = g->members[i];
    if (m->ClassWord() != kClassAggregate) continue;
    if (m->Subtype() == 0x6000) {
      if (Quick)
        QuickMissionWriteFlight(f, static_cast<Aggregate*>(m));
      else
        MissionWriteFlight(f, static_cast<Aggregate*>(m));
    } else if (m->Subtype() == 0x6001 || m->Subtype() == 0x6002) {
      MissionWriteGroup(f, static_cast<Aggregate*>(m));
    }
  }
  Put(f, ".EndAggregate\n");
  return 1;
}
