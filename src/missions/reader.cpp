// The mission readers: a mission file (single or pair) or a multiplayer slot into the world.
#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/mem.h"
#include "flight/driving.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/infantry.h"
#include "flight/vehicles.h"
#include "flight/weapons.h"
#include "frontend/plannermissions.h"
#include "missions/filetokens.h"
#include "missions/kills.h"
#include "missions/loadouts.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "render/visual.h"
#include "sky/vfx.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/netdriver.h"
#include "world/registry.h"
#include "world/types.h"
#include "world/waypoints.h"

using namespace missionfile;

char MissionFileName[kMissionNameSize];
char MissionSummary[kSummarySize];
ZoomInfo MissionZoom;
int MissionLoaded;
MissionTag* MissionTags;
int MissionEditMode;
char MissionReadFault[kMissionFaultSize];

namespace {

constexpr float kDegrees = 0.0174533f;
constexpr int kMaxAggregateDepth = 4;  // army groups hold flights and divisions, no deeper
constexpr int kMaxPairDepth = 2;       // a pair file names mission files, not pair files
int PairDepth = 0;
int AggregateDepth = 0;

// Mended: the reals of a file were taken as written, and a speed of 1e38 or a position of 1e30
// reached the flight model and the sky as infinities and not-a-number attitudes, and from there
// float-to-integer conversions used as indexes. They are held at read to ranges far beyond any
// mission: places within 1000 km (the world is some 232 km across), speeds within 1000 m/s,
// angles within ten turns and fuel within 0..100 percent.
constexpr float kPlaceLimit = 1e6f;
constexpr float kSpeedLimit = 1000;
constexpr float kAngleLimit = 3600;
float Within(float v, float limit) { return std::fmax(-limit, std::fmin(limit, v)); }
float NextPlace(TokenFile* f) { return Within(NextReal(f), kPlaceLimit); }
float NextSpeed(TokenFile* f) { return Within(NextReal(f), kSpeedLimit); }
float NextAngle(TokenFile* f) { return Within(NextReal(f), kAngleLimit) * kDegrees; }

// The multiplayer reader's slot while it reads; -1 for the single-player reader.
int ReadSlot = -1;

void AddTag(const char* name, uint32_t id) {
  auto* t = static_cast<MissionTag*>(PoolAlloc(PoolSimLiteUsage, sizeof(MissionTag), 1));
  CopyCut(t->name, sizeof t->name, name);
  t->id = id;
  MissionTag** at = &MissionTags;
  while (*at) at = &(*at)->next;
  *at = t;
}

int SideOf(TokenFile* f) {
  char t[kTokenSize];
  Next(f, t);
  if (Is(t, "=")) Next(f, t);
  return Is(t, "Allied") ? 1 : 2;
}

void SetSkill(Entity* e, const char* word) {
  int skill = 0;
  for (int i = 0; i < 4; i++)
    if (Is(word, SkillNames[i])) skill = i + 1;
  if (!skill || e->ClassWord() != kClassAircraft) return;
  // A skill before the entity has a controller has nowhere to go: it is read over.
  AIController* ai = static_cast<Aircraft*>(e)->ai;
  if (ai) static_cast<AIPilot*>(ai)->skill = skill;
}

void FetchFragmentTypes() {
  static const char* const kFrags[] = {"P51FRAG", "ME262FRAG", "P47FRAG",  "B17FRAG", "ME109FRAG",
                                       "HE111FRAG", "FW190FRAG", "SPITFRAG", "P38FRAG"};
  for (const char* n : kFrags) EntityTypeGet(n);
}

// Destroys an entity that never joined the world or is to leave it.
void Discard(Entity* e) {
  if (e) EntityDestroy(e, 1);
}

}  // namespace

void MissionTagsForget() { MissionTags = nullptr; }

int MissionResetState() {
  MissionLoaded = 0;
  MissionFileName[0] = 0;
  CraterForgetAll();  // each mission starts with no craters
  return 0;
}

int MissionClearTables() {
  WaypointTablesClear();
  MissionResetState();
  return 0;
}

void MissionFreeWaypoints() {
  PlannerRebuildTriggerMenus();
  for (int s = 0; s < kFlights; s++)
    for (int p = 0; p < kFlightSlots; p++)
      if (FlightWaypoint* w = FlightWaypointTable[s][p]) {
        WaypointFree(w);
        FlightWaypointTable[s][p] = nullptr;
      }
  PlayerAircraft = nullptr;
  MissionResetState();
  MissionSummary[0] = 0;
}

Entity* MissionReadEntity(TokenFile* f, int member) {
  char t[kTokenSize];
  Next(f, t);  // ".TypeName"
  Next(f, t);
  EntityType* type = EntityTypeGet(t);
  uint32_t cls = type ? type->classWord : 0;
  if (cls != kClassAircraft && cls != kClassStructure && cls != kClassVehicle) {
    // An unknown type or one of another class makes no entity: its block is passed over.
    SkipTo(f, ".EndEntity");
    return nullptr;
  }
  Entity* e;
  Aircraft* air = nullptr;
  GroundVehicle* veh = nullptr;
  if (cls == kClassAircraft) {
    e = air = EntityNew<Aircraft>();
  } else if (cls == kClassVehicle) {
    e = veh = EntityNew<GroundVehicle>();
  } else {
    e = EntityNew<Structure>();
  }
  e->type = type;
  EntitySetupVisual(e, 0);
  if (air) {
    air->flightStep = FlightStepAirborne;
    air->callSign[0] = 0;
    air->mpCallSign[0] = 0;
  }
  char tag[20] = {};
  float speed = 0;
  bool haveSpeed = false;
  while (Next(f, t) && !Is(t, ".EndEntity")) {
    if (Is(t, ".TagIdentifier")) {
      e->missionKey = static_cast<int32_t>(NextKey(f));
    } else if (Is(t, ".WeaponLoadOut")) {
      Next(f, t);
      int index = LoadoutIndexByKey(t, type->subtype);
      if (WeaponBlock* w = WeaponLoadoutBuild(index, type->subtype, e)) {
        e->AttachWeapons(w);
        w->owner = e;
      }
    } else if (Is(t, ".IsPlayer")) {
      if (air) {
        PlayerAircraft = air;
        e->flags |= kEntityLocalPlayer;
        AircraftSetAI(air, 0);
        e->flags |= kEntityPlayerUnit;
      }
    } else if (Is(t, ".PlaneAI")) {
      int kind = NextInt(f);
      if (air) AircraftSetAI(air, kind);
    } else if (Is(t, ".VehicleAI")) {
      int kind = NextInt(f);
      if (veh) GroundVehicleSetAI(veh, kind);
    } else if (Is(t, ".Skill")) {
      Next(f, t);
      SetSkill(e, t);
    } else if (Is(t, ".PlaneWayPoints")) {
      // Mended: the number was used as written ("n - 1" overflowed at the smallest integer);
      // a set outside 1..48 reads as none.
      int n = NextInt(f);
      if (air) air->flightIndex = n >= 1 && n <= kFlights ? n - 1 : kDefaultFlight, air->waypointIndex = 0;
    } else if (Is(t, ".VehicleWayPoints")) {
      int n = NextInt(f);
      if (veh) veh->route = n >= 1 && n <= kRoutes ? n - 1 : -1, veh->routePoint = 0;
    } else if (Is(t, ".CallSign")) {
      Next(f, t);
      if (air) CopyCut(air->callSign, sizeof air->callSign, t), CopyCut(air->mpCallSign, sizeof air->mpCallSign, t);
    } else if (Is(t, ".MPCallSign")) {
      Next(f, t);
      if (air) CopyCut(air->mpCallSign, sizeof air->mpCallSign, t);
    } else if (Is(t, ".FuelPercent")) {
      float v = std::fmax(0.0f, std::fmin(100.0f, NextReal(f)));
      if (air) air->fuelLoad = v * 0.01f;
    } else if (Is(t, ".PositionX")) {
      e->position[0] = NextPlace(f);
    } else if (Is(t, ".PositionY")) {
      e->position[1] = NextPlace(f);
    } else if (Is(t, ".PositionZ")) {
      e->position[2] = NextPlace(f);
    } else if (Is(t, ".TileXYAlt")) {
      int x = NextInt(f), y = NextInt(f);
      e->position[0] = Within(static_cast<float>(static_cast<double>(x) * 4004 - 2002), kPlaceLimit);
      e->position[2] = Within(static_cast<float>(static_cast<double>(y) * 4004 - 2002), kPlaceLimit);
      e->position[1] = NextPlace(f);
    } else if (Is(t, ".Yaw")) {
      e->attitude[0] = NextAngle(f);
    } else if (Is(t, ".Pitch")) {
      e->attitude[1] = NextAngle(f);
    } else if (Is(t, ".Roll")) {
      e->attitude[2] = NextAngle(f);
    } else if (Is(t, ".Speed")) {
      speed = NextSpeed(f);
      haveSpeed = true;
      // Along the heading, as the aggregates and the flight model take it: (sin, cos). The
      // (cos, sin) of old files' reader sent an entity off sideways.
      e->velocity[0] = std::sin(e->attitude[0]) * speed;
      e->velocity[1] = 0;
      e->velocity[2] = std::cos(e->attitude[0]) * speed;
      e->airspeed = speed;
    } else if (Is(t, ".Side")) {
      e->side = SideOf(f);
    } else if (Is(t, ".NATION")) {
      Next(f, t);
      if (air) CopyCut(air->nation, sizeof air->nation, t), air->nationIndex = NationCodeByName(t);
    } else if (Is(t, ".Group")) {
      e->group = NextInt(f);
    } else if (Is(t, ".ICONHIDDEN")) {
      e->hidden = 1;
    } else if (Is(t, ".TAG")) {
      Next(f, t);
      CopyCut(tag, sizeof tag, t);
    }
  }
  (void)haveSpeed;
  if (air) {
    FlightInitAircraft(air);
    FetchFragmentTypes();
  } else if (veh) {
    VehicleAlignToGround(veh);
    VehicleCreatePhysics(veh);
    if (type->subtype == 0x3025) ScatterInfantry(veh, 8);
  }
  if (!member) {
    EntityAdd(e, 1, -1);
    if (tag[0]) AddTag(tag, e->id);
  }
  return e;
}

namespace {

void ReadFlightInfo(TokenFile* f, FlightInfo* info) {
  char t[kTokenSize], words[kTokenSize];
  while (Next(f, t) && !Is(t, ".EndInfo")) {
    words[0] = 0;
    if (Is(t, ".SquadName")) {
      ReadWordList(f, ".EndSquadName", words, sizeof words, true);
      SquadNameIndex(words, info, nullptr);
    } else if (Is(t, ".FlightName")) {
      ReadWordList(f, ".EndFlightName", words, sizeof words, true);
      FlightNameIndex(words, info, nullptr);
    } else if (Is(t, ".Spread")) {
      ReadWordList(f, ".EndSpreadType", words, sizeof words, true);
      for (int i = 0; i < 2; i++)
        if (Is(words, SpreadNames[i])) info->spread = i + 1;
    } else if (Is(t, ".Name")) {
      SkipTo(f, ".EndName");
    }
  }
}

void ReadArmyInfo(TokenFile* f, ArmyGroupInfo* info) {
  char t[kTokenSize];
  bool dotName = false;
  while (Next(f, t) && !Is(t, ".EndInfo")) {
    if (Is(t, "NAME")) {
      Next(f, t);
      Next(f, t);
      // "Name = w" as the writer's last line names only a group that had no ".Name" block:
      // it would cut a name of several words to its first.
      if (!dotName) {
        info->name[0] = 0;
        AppendCut(info->name, sizeof info->name, t, true);  // stored as ".Name" stores it
      }
    } else if (Is(t, "ID")) {
      Next(f, t);
      info->number = NextInt(f);
    } else if (Is(t, "WAYPOINT")) {
      Next(f, t);
      info->waypoint = NextInt(f);
    } else if (Is(t, "NEXT")) {
      // "Next Waypoint = n" is the next waypoint (it used to overwrite the waypoint).
      Next(f, t);
      if (Is(t, "WAYPOINT")) {
        Next(f, t);
        info->nextWaypoint = NextInt(f);
      }
    } else if (Is(t, "SIDE")) {
      Next(f, t);
      Next(f, t);
      info->side = Is(t, "ALLIED") ? 1 : 2;
    } else if (Is(t, "ORDERS")) {
      Next(f, t);
      Next(f, t);
      info->orders = Is(t, "ADVANCE") ? 1 : Is(t, "HOLD") ? 2 : Is(t, "RETREAT") ? 3 : 0;
    } else if (Is(t, "DOCUMENT")) {
      for (int i = 0; i < 7; i++) Next(f, t);
    } else if (Is(t, ".Name")) {
      info->name[0] = 0;
      ReadWordList(f, ".EndName", info->name, sizeof info->name, false);
      dotName = true;
    }
  }
}

void ReadDivisionInfo(TokenFile* f, GroupExtra* info, AIController* commander) {
  char t[kTokenSize], words[kTokenSize];
  while (Next(f, t) && !Is(t, ".EndInfo")) {
    if (Is(t, ".Name")) {
      words[0] = 0;
      ReadWordList(f, ".EndName", words, sizeof words, true);
      DivisionNameIndex(words, &info->division);
    } else if (Is(t, ".Stance")) {
      info->words[0] = NextInt(f);
    } else if (Is(t, ".TotalHealth")) {
      info->strength = NextReal(f);
    } else if (Is(t, ".TotalSize")) {
      info->words[1] = NextInt(f);
    } else if (Is(t, "DOCUMENT")) {
      for (int i = 0; i < 7; i++) Next(f, t);
    } else if (Is(t, "SUBTYPE")) {
      Next(f, t);
      Next(f, t);
      if (Is(t, "ENDSUBTYPE")) continue;
      while (Next(f, t) && !Is(t, "ENDSUBTYPE")) {
        int n = Is(t, "UNIT") || Is(t, "DAMAGE") ? 3 : Is(t, "HEALTH") || Is(t, "POWER") ? 2 : 0;
        for (int i = 0; i < n; i++) Next(f, t);
      }
    }
  }
  if (commander) commander->state = info->words[0] == 1 ? kGenAdvance : kGenIdle;
}

// Places a member; an aggregate that is full destroys the extra member instead.
void PlaceMember(Aggregate* g, Entity* m) {
  if (!g->members || g->count >= g->capacity) {
    // Member arrays hold 4, 8 or 40: members beyond them are read and dropped.
    Discard(m);
    return;
  }
  if (m->ClassWord() != kClassAggregate) EntityAdd(m, 1, -1);
  m->parent = g;
  g->members[g->count++] = m;
}

}  // namespace

Aggregate* MissionReadAggregate(TokenFile* f, int keepFlights) {
  char t[kTokenSize];
  Next(f, t);  // ".Type"
  Next(f, t);
  EntityType* type = EntityTypeGet(t);
  uint32_t sub = type && type->classWord == kClassAggregate ? type->subtype : 0;
  if (sub != 0x6000 && sub != 0x6001 && sub != 0x6002) {
    SkipTo(f, ".EndAggregate");
    return nullptr;
  }
  auto* g = EntityNew<Aggregate>();
  g->type = type;
  g->flags = 0;
  g->id = 0;
  FlightInfo* flight = nullptr;
  ArmyGroupInfo* army = nullptr;
  GroupExtra* division = nullptr;
  if (sub == 0x6000) {
    g->members = static_cast<Entity**>(PoolAlloc(PoolSimLiteUsage, 4 * sizeof(Entity*), 1));
    g->capacity = 4;
    flight = static_cast<FlightInfo*>(PoolAlloc(PoolSimLiteUsage, sizeof(FlightInfo), 1));
    g->extra = flight;
    EntitySetupVisual(g, 0);
  } else if (sub == 0x6001) {
    g->members = static_cast<Entity**>(PoolAlloc(PoolSimLiteUsage, 8 * sizeof(Entity*), 1));
    g->capacity = 8;
    army = static_cast<ArmyGroupInfo*>(PoolAlloc(PoolSimLiteUsage, sizeof(ArmyGroupInfo), 1));
    g->extra = army;
    EntitySetupVisual(g, 0);
  } else {
    EntitySetupVisual(g, 0);
    GroupAllocMembers(g);
    division = static_cast<GroupExtra*>(g->extra);
    g->commander = DivisionCommanderCreate();
    AggregateBindCommander(g);
  }
  g->count = 0;
  EntityAdd(g, 1, -1);
  AggregateDepth++;
  while (Next(f, t) && !Is(t, ".EndAggregate")) {
    if (Is(t, ".Entity")) {
      Entity* m = MissionReadEntity(f, 1);
      if (!m) continue;
      if (division) {
        Discard(m);  // a division's vehicles are made when the flight is entered
      } else if (flight && !keepFlights) {
        Discard(m);
        EntityDestroy(g, 1);
        SkipTo(f, ".EndAggregate");
        AggregateDepth--;
        return nullptr;
      } else {
        PlaceMember(g, m);
      }
    } else if (Is(t, ".Aggregate")) {
      if (AggregateDepth >= kMaxAggregateDepth) {
        // Groups nest only a few deep: a deeper block is passed over.
        SkipTo(f, ".EndAggregate");
        continue;
      }
      if (Aggregate* m = MissionReadAggregate(f, 1)) PlaceMember(g, m);
    } else if (Is(t, ".TagIdentifier")) {
      g->missionKey = static_cast<int32_t>(NextKey(f));
    } else if (Is(t, ".NATION")) {
      Next(f, t);  // aggregates keep no nation field of their own
    } else if (Is(t, ".SquadNameIndex")) {
      int v = NextInt(f);
      if (flight) flight->squad = v;
    } else if (Is(t, ".FlightNameIndex")) {
      int v = NextInt(f);
      if (flight) flight->flight = v;
    } else if (Is(t, ".Info")) {
      if (flight) {
        ReadFlightInfo(f, flight);
        PlannerAssignCallsign(g, flight->squad, flight->flight);
      } else if (army) {
        ReadArmyInfo(f, army);
        g->side = army->side;
      } else {
        ReadDivisionInfo(f, division, g->commander);
      }
    } else if (Is(t, ".PositionX")) {
      g->position[0] = NextPlace(f);
    } else if (Is(t, ".PositionY")) {
      g->position[1] = NextPlace(f);
    } else if (Is(t, ".PositionZ")) {
      g->position[2] = NextPlace(f);
    } else if (Is(t, ".Yaw")) {
      g->attitude[0] = NextAngle(f);
    } else if (Is(t, ".Pitch")) {
      g->attitude[1] = NextAngle(f);
    } else if (Is(t, ".Roll")) {
      g->attitude[2] = NextAngle(f);
    } else if (Is(t, ".Speed")) {
      float s = NextSpeed(f);
      g->velocity[0] = std::sin(g->attitude[0]) * s;
      g->velocity[1] = 0;
      g->velocity[2] = std::cos(g->attitude[0]) * s;
    } else if (Is(t, ".Side")) {
      g->side = SideOf(f);
    } else if (Is(t, ".ICONHIDDEN")) {
      g->hidden = 1;
    }
  }
  AggregateDepth--;
  for (int i = 0; i < g->count; i++)
    if (g->members[i]) g->members[i]->side = g->side;
  if (division) PlannerAssignDivisionName(g, division->division);
  return g;
}

void MissionReadWaypoint(TokenFile* f, int keep) {
  char t[kTokenSize];
  auto* w = static_cast<FlightWaypoint*>(PoolAlloc(PoolSimNoFree, sizeof(FlightWaypoint), 1));
  WaypointInit(w);
  int set = 0, place = 0;
  while (Next(f, t) && !Is(t, ".EndWayPoint")) {
    if (Is(t, ".Set")) {
      set = NextInt(f);
    } else if (Is(t, ".ID")) {
      place = NextInt(f);
    } else if (Is(t, ".PosX")) {
      w->position[0] = NextPlace(f);
    } else if (Is(t, ".PosY")) {
      w->position[1] = NextPlace(f);
    } else if (Is(t, ".PosZ")) {
      w->position[2] = NextPlace(f);
    } else if (Is(t, ".Type")) {
      Next(f, t);
      for (int i = 0; i < 6; i++)
        if (Is(t, WaypointKindNames[i])) w->targetType = i;
    } else if (Is(t, ".TargetID")) {
      w->targetId = NextInt(f);
    } else if (Is(t, ".TargetSpeed")) {
      w->speed = NextSpeed(f);
    } else if (Is(t, ".ICONHIDDEN")) {
      w->iconHidden = 1;
    } else if (Is(t, ".Notes")) {
      w->notes[0] = 0;
      ReadWordList(f, ".EndNotes", w->notes, sizeof w->notes, false);
    } else if (Is(t, ".Action")) {
      Next(f, t);
      static const struct { const char* word; int action; } kActions[] = {
          {"Continue", 0}, {"Takeoff", 0}, {"None", 0},      {"Cap", 1},       {"Escort", 2},
          {"Land", 3},     {"Strike", 4},  {"Intercept", 4}, {"Armed", 5}};
      for (const auto& a : kActions)
        if (Is(t, a.word)) {
          w->action = a.action;
          if (a.action == 5) Next(f, t);  // "Armed Recon"
        }
    } else if (Is(t, ".ActionInfo")) {
      while (Next(f, t) && !Is(t, ".EndActionInfo")) {
        if (Is(t, ".Radius")) {
          w->radius = NextPlace(f);
        } else if (Is(t, ".Time")) {
          w->time = NextPlace(f);
        } else if (Is(t, ".Altitude")) {
          w->altitude = NextPlace(f);
        } else if (Is(t, ".TargetClass")) {
          char words[kTokenSize] = {};
          ReadWordList(f, ".EndTargetClass", words, sizeof words, true);
          w->targetClass = 0;
          for (int i = 0; i < 9; i++)
            if (Is(words, TargetClassNames[i])) w->targetClass = i;
        }
      }
    } else if (Is(t, ".Condition")) {
      Next(f, t);
      if (Is(t, "None")) w->condition = 0;
    } else if (Is(t, ".TAG")) {
      Next(f, t);  // a tag in a waypoint names nothing the waypoint keeps
    }
  }
  // A set or place outside the table (or missing) drops the waypoint.
  if (keep && set >= 1 && set <= kFlights && place >= 1 && place <= kFlightSlots) {
    w->slot = place - 1;
    FlightWaypointTable[set - 1][place - 1] = w;
  } else {
    WaypointFree(w);
  }
}

void MissionReadVehicleWaypoint(TokenFile* f) {
  char t[kTokenSize];
  int set = 0, place = 0, action = -1;
  bool haveKey = false;
  uint32_t key = 0;
  float p[3] = {};
  bool have[3] = {};
  while (Next(f, t) && !Is(t, ".EndWayPoint")) {
    if (Is(t, ".Set")) {
      set = NextInt(f);
    } else if (Is(t, ".ID")) {
      place = NextInt(f);
    } else if (Is(t, ".TagIdentifier")) {
      key = NextKey(f), haveKey = true;
    } else if (Is(t, ".PosX")) {
      p[0] = NextPlace(f), have[0] = true;
    } else if (Is(t, ".PosY")) {
      p[1] = NextPlace(f), have[1] = true;
    } else if (Is(t, ".PosZ")) {
      p[2] = NextPlace(f), have[2] = true;
    } else if (Is(t, ".Action")) {
      Next(f, t);
      for (int i = 0; i < 4; i++)
        if (Is(t, RouteActionNames[i])) action = 6 + i;
    }
  }
  // Every keyword is required and the point must lie in the table: else it is dropped.
  if (set < 1 || set > kRoutes || place < 1 || place > kRouteSlots || !haveKey || action < 0 || !have[0] ||
      !have[1] || !have[2])
    return;
  int slot = place - 1;
  if (RoutePointAdd(set - 1, p, &slot, static_cast<int32_t>(key)) < 0) return;
  if (RoutePoint* rp = RouteTable[set - 1][slot]) rp->action = action;
}

namespace {

void ReadSummary(TokenFile* f, bool lineFeeds) {
  char t[kTokenSize];
  MissionSummary[0] = 0;
  if (lineFeeds) {
    TokenizerRemoveWhitespace(&f->tokenizer, '\n');
    TokenizerAddDelimiter(&f->tokenizer, '\n');
  }
  while (Next(f, t) && !Is(t, ".EndMissionSummary")) AppendCut(MissionSummary, sizeof MissionSummary, t, true);
  if (lineFeeds) {
    TokenizerRemoveDelimiter(&f->tokenizer, '\n');
    TokenizerAddWhitespace(&f->tokenizer, '\n');
  }
  // The line feed before ".EndMissionSummary" is the writer's, not the text's: without
  // dropping it every save and read added one.
  size_t n = std::strlen(MissionSummary);
  while (n >= 2 && MissionSummary[n - 1] == '\n' && MissionSummary[n - 2] == ' ') MissionSummary[n -= 2] = 0;
}

bool SafeRelative(const char* name) {
  if (!name[0] || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':')) return false;
  for (const char* p = name; *p; p++)
    if (p[0] == '.' && p[1] == '.') return false;
  return true;
}

}  // namespace

void MissionNameBeside(const char* pairName, const char* name, char* out, size_t size) {
  const char* slash = nullptr;
  for (const char* p = pairName; *p; p++)
    if (*p == '/' || *p == '\\') slash = p;
  out[0] = 0;
  if (slash) {
    size_t n = static_cast<size_t>(slash - pairName) + 1;
    if (n >= size) n = size - 1;
    std::memcpy(out, pairName, n);
    out[n] = 0;
  }
  AppendCut(out, size, name, false);
}

namespace {

void Refuse(const char* why, const char* name) {
  std::snprintf(MissionReadFault, sizeof MissionReadFault, "%s: %s", name, why);
  Printable(MissionReadFault);
}

// 1 when both files the pair names were read.
int ReadPair(TokenFile* f, const char* pairName) {
  char t[6][kTokenSize] = {};
  for (auto& token : t) Next(f, token);
  // Names from outside stay beside the pair file: a name that climbs out of its folder, is
  // absolute or names another pair file beyond the nesting bound is refused.
  if (PairDepth >= kMaxPairDepth) return Refuse("a pair file names another pair file", pairName), 0;
  const char* air = t[1];
  const char* ground = t[3];
  // Mended: the bytes of a file that is no text were taken for the names of two files, and
  // the refusal showed them as a name; names are printable text, else the file is no pair file.
  if (!SafeRelative(ground) || !SafeRelative(air) || !IsPrintable(ground) || !IsPrintable(air))
    return Refuse("not a mission file (nor a pair file naming two beside it)", pairName), 0;
  char path[2 * kTokenSize];
  PairDepth++;
  MissionNameBeside(pairName, ground, path, sizeof path);
  int read = MissionRead(path, 1);
  if (read) {
    MissionNameBeside(pairName, air, path, sizeof path);
    read = MissionRead(path, 2);
  }
  PairDepth--;
  if (!read) {
    char inner[kMissionFaultSize];
    CopyCut(inner, sizeof inner, MissionReadFault);
    std::snprintf(MissionReadFault, sizeof MissionReadFault, "%s: a pair file naming what cannot be read (%s)", pairName,
                  inner);
    Printable(MissionReadFault);
  }
  return read;
}

}  // namespace

int MissionRead(const char* name, int mode) {
  TokenFile file;
  TokenFile* f = &file;
  TokenFileInit(f, 0);
  TriggerListFree(MissionTriggers);
  MissionZoom.present = 0;
  MissionSummary[0] = 0;
  if (mode != 2) {
    WaypointTablesClear();
    MissionResetState();
  }
  CopyCut(MissionFileName, sizeof MissionFileName, name);
  MissionReadFault[0] = 0;
  if (!TokenFileOpen(f, name, 0) && !TokenFileOpen(f, name, 1)) {
    TokenFileDestroy(f);
    Refuse("cannot be opened", name);
    return 0;
  }
  ReadSlot = -1;
  char t[kTokenSize];
  // Mended: an empty file, random bytes and a pair file whose files are missing were read
  // "successfully" into an empty world without a player. A file is a mission only when it
  // starts with ".Mission", or when it is a pair file both of whose files read.
  if (!Next(f, t)) {
    TokenFileDestroy(f);
    Refuse("empty", name);
    return 0;
  }
  if (!Is(t, ".Mission")) {
    int read = ReadPair(f, name);
    TokenFileDestroy(f);
    return read;
  }
  Next(f, t);  // version
  SimClock.dayHours = 12;
  SimClock.dayMinutes = 0;
  SimClock.daySeconds = 0;
  while (Next(f, t) && !Is(t, ".EndMission")) {
    if (Is(t, ".TimeNDate")) {
      Next(f, t);
      int h = NextInt(f);
      Next(f, t);
      int m = NextInt(f);
      SimClock.dayHours = static_cast<uint32_t>(h);
      SimClock.dayMinutes = static_cast<uint32_t>(m);
    } else if (Is(t, ".ZoomInfo")) {
      Next(f, t);
      MissionZoom.centreX = NextPlace(f);
      Next(f, t);
      MissionZoom.centreY = NextPlace(f);
      Next(f, t);
      MissionZoom.level = NextInt(f);
      MissionZoom.present = 1;
    } else if (Is(t, ".Entity")) {
      MissionReadEntity(f, 0);
    } else if (Is(t, ".Waypoint")) {
      MissionReadWaypoint(f, mode != 1);
    } else if (Is(t, ".WaypointVeh")) {
      MissionReadVehicleWaypoint(f);
    } else if (Is(t, ".Aggregate")) {
      MissionReadAggregate(f, mode != 1);
    } else if (std::strlen(t) == 16 && strncasecmp(t, ".Slave", 6) == 0 && Is(t + 7, "Aggregate")) {
      SkipTo(f, ".EndAggregate");  // a multiplayer slot's flight: not the single player's
    } else if (Is(t, ".Trigger")) {
      MissionReadTrigger(f);
    } else if (Is(t, ".MissionSummary")) {
      ReadSummary(f, true);
    }
  }
  PlannerRebuildTriggerMenus();
  TokenFileDestroy(f);
  return 1;
}

int MissionReadMulti(const char* name, int player) {
  if (player < 0 || player > 8) return 0;  // a peer's player number beyond the slots is refused
  TokenFile file;
  TokenFile* f = &file;
  TokenFileInit(f, 0);
  MissionSummary[0] = 0;
  int slot = 8;
  if (player != 8) {
    uint32_t connected = 0, waiting = 0;
    if (NetDriver.GetMasks) NetDriver.GetMasks(&connected, &waiting);
    slot = __builtin_popcount(connected & ((1u << player) - 1u));
  }
  WaypointTablesClear();
  MissionResetState();
  if (!TokenFileOpen(f, name, 0)) {
    TokenFileDestroy(f);
    return 0;
  }
  ReadSlot = slot;
  char t[kTokenSize];
  Next(f, t);
  Next(f, t);
  while (Next(f, t) && !Is(t, ".EndMission")) {
    if (Is(t, ".TimeNDate")) {
      int v[6];
      for (int i = 0; i < 6; i++) {
        Next(f, t);
        v[i] = i == 5 ? 0 : NextInt(f);
        if (i == 5) SimClock.daySeconds = std::fmax(0.0f, std::fmin(86400.0f, NextReal(f)));
      }
      SimClock.days = static_cast<uint32_t>(v[2]);
      SimClock.dayHours = static_cast<uint32_t>(v[3]);
      SimClock.dayMinutes = static_cast<uint32_t>(v[4]);
    } else if (Is(t, ".Entity")) {
      if (slot == 8)
        MissionReadEntity(f, 0);
      else
        SkipTo(f, ".EndEntity");
    } else if (Is(t, ".Waypoint")) {
      MissionReadWaypoint(f, 1);
    } else if (Is(t, ".WaypointVeh")) {
      MissionReadVehicleWaypoint(f);
    } else if (Is(t, ".Aggregate")) {
      if (slot == 8)
        MissionReadAggregate(f, 1);
      else
        SkipTo(f, ".EndAggregate");
    } else if (std::strlen(t) == 16 && strncasecmp(t, ".Slave", 6) == 0 && Is(t + 7, "Aggregate") && t[6] >= '0' &&
               t[6] <= '7') {
      if (t[6] - '0' == slot)
        MissionReadAggregate(f, 1);
      else
        SkipTo(f, ".EndAggregate");
    } else if (Is(t, ".Trigger")) {
      MissionReadTrigger(f);
    } else if (Is(t, ".MissionSummary")) {
      ReadSummary(f, false);
    }
  }
  ReadSlot = -1;
  PlannerRebuildTriggerMenus();
  TokenFileDestroy(f);
  return 1;
}
