// The quick-mission generator.
#include "missions/quick.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/random.h"
#include "app/res.h"
#include "flight/flightmodel.h"
#include "flight/weapons.h"
#include "frontend/mpsetup.h"
#include "frontend/planner.h"
#include "frontend/plannergroups.h"
#include "frontend/plannermissions.h"
#include "game/session.h"
#include "gui/guicontrols.h"
#include "missions/filetokens.h"
#include "missions/kills.h"
#include "missions/missionfile.h"
#include "missions/quicksetup.h"
#include "missions/triggers.h"
#include "render/visual.h"
#include "sound/music.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/waypoints.h"

// Builds a quick mission in the live world from the choices in the global QuickSetup record and
// saves it to a mission file. QuickMissionGenerate drives the work: it reads the screen, resets
// the session, settles the target kind and place, creates the flights and then the objective
// trigger, and writes the file. The order matters, because the flight and trigger builders read
// targetKind and firstEnemyPending from the record and enter their objects into the session that
// was just reset. PlayerAircraft is shared too: while it is null, the next flight with an aircraft
// supplies it.
QuickSetupRecord QuickSetup;

namespace {

using missionfile::CopyCut;

// Altitudes on the screen are in feet and separations in miles, while positions are in world
// units. One mile is 5280 / 3.275, about 1612 units.
constexpr float kFeetPerUnit = 3.275f;
constexpr float kFeetPerMile = 5280.0f;
// In world units, about 93 miles.
constexpr float kAirfieldReach = 150000.0f;

bool Same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The comparison is exact, case included; any other text counts as no target.
int TargetKindOf(const char* text) {
  if (!std::strcmp(text, "Bridge")) return kQuickTargetBridge;
  if (!std::strcmp(text, "City")) return kQuickTargetCity;
  if (!std::strcmp(text, "Airbase")) return kQuickTargetAirbase;
  if (!std::strcmp(text, "Small Division")) return kQuickTargetDivision;
  return kQuickTargetNone;
}

bool IsAxisType(const char* type) {
  // Exact names, as the screen writes them.
  for (const char* axis : {"Bf109", "Me262", "Fw190", "Ar234", "Ju88", "He111", "V-1"})
    if (!std::strcmp(type, axis)) return true;
  return false;
}

// Airfields are told from towns by the lower-case "af" that begins their city field. An empty
// field fails on the first letter.
bool Airfield(const Structure* s) { return s->city[0] == 'a' && s->city[1] == 'f'; }

// The random place: the centre of a random terrain tile of columns 14..42 and rows 9..26.
constexpr int kPlaceColumn0 = 14, kPlaceColumns = 29, kPlaceRow0 = 9, kPlaceRows = 18;
constexpr float kTileUnits = 4004.0f;

// Tile n is taken to span (n - 1) * 4004 to n * 4004, so tile 14 has its centre at 14 * 4004 -
// 2002 = 54054.
float TileCentre(int tile) { return static_cast<float>(tile) * kTileUnits - kTileUnits / 2; }

// False as well while no resource system exists. RandomPlace then finds no tile at all and falls
// back to the plain range formula.
bool TileFilePresent(int tx, int tz) {
  if (!ResCreated() || !TerrainTileExists(tx, tz)) return false;
  ResFindCursor cursor;
  TerrainTileName(cursor.name, tx, tz);
  return ResFindNode(&cursor) != nullptr;
}

// Changed from the original, which takes any tile of the range: a world that lays only part
// of the range (the data kit's sample region) would start the flights over no ground. The
// place keeps to the tiles the world has, preferring those whose friendly start (the separation
// east of it) lies over a tile too; a world with every tile of the range, or with none of it,
// takes the original formula and its random numbers.
void RandomPlace(QuickTarget* t, float separationUnits) {
  struct Tile { int x, z; };
  // startOnGround is a subset of present: its tiles also have ground under the friendly side's
  // start.
  std::vector<Tile> present, startOnGround;
  for (int tx = kPlaceColumn0; tx < kPlaceColumn0 + kPlaceColumns; tx++)
    for (int tz = kPlaceRow0; tz < kPlaceRow0 + kPlaceRows; tz++) {
      if (!TileFilePresent(tx, tz)) continue;
      present.push_back({tx, tz});
      float startX = TileCentre(tx) + separationUnits;
      // A huge separation can overflow to infinity, which must not reach the conversion to a tile
      // number.
      if (std::isfinite(startX) && TileFilePresent(TerrainTileNumber(startX), tz)) startOnGround.push_back({tx, tz});
    }
  const std::vector<Tile>& from = startOnGround.empty() ? present : startOnGround;
  // The full range is 29 * 18 = 522 tiles. This branch draws two random numbers, column first, and
  // the other draws one, so the branch taken also shifts the random numbers drawn later.
  if (from.empty() || present.size() == static_cast<size_t>(kPlaceColumns * kPlaceRows)) {
    t->x = TileCentre(RandomRuntime() % kPlaceColumns + kPlaceColumn0);
    t->z = TileCentre(RandomRuntime() % kPlaceRows + kPlaceRow0);
  } else {
    const Tile& tile = from[static_cast<size_t>(RandomRuntime()) % from.size()];
    t->x = TileCentre(tile.x), t->z = TileCentre(tile.z);
  }
  // x and z must be settled before this, as the height is sampled at them. y is therefore ground
  // level, not a flying height.
  float p[3] = {t->x, 0, t->z};
  t->y = TerrainHeightAt(p, nullptr);
}

// The flight's cruising speed in the generator's units for an altitude in feet.
float CruiseSpeed(float feet) {
  // Below 20000 feet the speed rises in a line: 10000 feet gives 28.67 + 342 = 370.67, times
  // 0.44777778 is about 166. Above that a parabola dips to 397 at 25000 feet, is back at 402 at
  // 30000 and climbs from there. The two branches do not quite meet: the line ends near 399.3 and
  // the curve starts at 402.
  double v;
  if (feet < 20000) {
    v = feet / 348.83722 + 342;
  } else {
    double d = feet - 20000.0;
    v = 402 + 0.002 * d * (0.0001 * d - 1);
  }
  return static_cast<float>(v * 0.44777778);
}

}  // namespace

// Matches without regard to case, unlike IsAxisType. The result is -1 for a null or unknown name.
// The codes are listed singly because they are not contiguous: 0x100d has no name here.
int QuickAircraftTypeCode(const char* name) {
  static const struct { const char* name; int code; } kCodes[] = {
      {"P51", 0x1000},   {"P38", 0x1001},   {"P47", 0x1002}, {"Bf109", 0x1003}, {"Me262", 0x1004},
      {"Fw190", 0x1005}, {"B24", 0x1006},   {"Ar234", 0x1007}, {"He111", 0x1008}, {"Ju88", 0x1009},
      {"B17", 0x100a},   {"B26", 0x100b},   {"Spitfire", 0x100c}, {"C47", 0x100e}, {"V-1", 0x100f}};
  if (!name) return -1;
  for (const auto& c : kCodes)
    if (Same(name, c.name)) return c.code;
  return -1;
}

// Takes the first match in the registry's order, not the nearest or a random one. The result is
// null for the kinds without a structure and when the world holds no match.
Entity* QuickTargetFind() {
  int kind = QuickSetup.targetKind;
  if (kind != kQuickTargetBridge && kind != kQuickTargetCity && kind != kQuickTargetAirbase) return nullptr;
  for (Entity* e = EntityFirstStructure(); e; e = EntityNextStructure()) {
    if (e->ClassWord() != kClassStructure || !e->type) continue;
    uint32_t sub = e->type->subtype;
    auto* s = static_cast<Structure*>(e);
    if (kind == kQuickTargetBridge) {
      if (sub == 0x2000 || sub == 0x2002 || sub == 0x2004) return e;
      continue;
    }
    bool town = sub == 0x2013 || sub == 0x201c || sub == 0x2035 || sub == 0x2037 || sub == 0x2038 || sub == 0x2039;
    if (!town) continue;
    // Cities and airbases share the same town subtypes; only the airfield mark separates them.
    if (kind == kQuickTargetAirbase ? Airfield(s) : !Airfield(s)) return e;
  }
  return nullptr;
}

// Measures on the ground plane only and ignores which side holds the field. The limit shrinks to
// each closer field found, so the first of two equally distant ones is kept, and one at exactly
// 150000 units is out of reach.
Entity* QuickNearestAirfield(const float position[3]) {
  Entity* best = nullptr;
  double limit = kAirfieldReach;
  for (Entity* e = EntityFirstStructure(); e; e = EntityNextStructure()) {
    if (e->ClassWord() != kClassStructure || !Airfield(static_cast<Structure*>(e))) continue;
    double dx = double(e->position[0]) - position[0], dz = double(e->position[2]) - position[2];
    double d = std::sqrt(dx * dx + dz * dz);
    if (d < limit) limit = d, best = e;
  }
  return best;
}

// Returns the id of the new division, which QuickTriggersCreate later uses to find it again, or -1
// when the aggregate type is missing.
int32_t QuickTargetDivisionCreate(const char* vehicleType, float x, float y, float z) {
  EntityType* type = EntityTypeGetByCodes(kClassAggregate, 0x6002);
  if (!type) return -1;
  auto* g = EntityNew<Aggregate>();
  g->type = type;
  EntitySetupVisual(g, 0);
  g->position[0] = x, g->position[1] = y, g->position[2] = z;
  g->velocity[0] = g->velocity[1] = g->velocity[2] = 0;
  // Side 2 is the side the enemy flights get in QuickMissionCreateFlights.
  g->side = 2;
  GroupAllocMembers(g);
  auto* extra = static_cast<GroupExtra*>(g->extra);
  if (extra) extra->division = -1;
  PlannerAssignDivisionName(g, -1);
  g->commander = DivisionCommanderCreate();
  AggregateBindCommander(g);
  if (extra) {
    extra->words[1] = 4;     // total size
    extra->strength = 100;   // total health
  }
  // Four vehicles of the chosen type in a short line abreast, each under the commander.
  PlannerCreationRecord record{};
  CopyCut(record.typeName, sizeof record.typeName, vehicleType);
  record.side = 2;
  for (int i = 0; i < 4 && g->count < g->capacity; i++) {
    Entity* m = PlannerCreateEntity(&record);
    if (!m) break;
    // Offsets are -37.5, -12.5, 12.5 and 37.5 units, centring the line on x. The height is sampled
    // last because it depends on the x and z set here.
    m->position[0] = x + 25.0f * (i - 1.5f);
    m->position[2] = z;
    m->position[1] = TerrainHeightAt(m->position, nullptr);
    GroupAddMember(g, m);
  }
  EntityAdd(g, 1, -1);
  return static_cast<int32_t>(g->id);
}

namespace {

// Makes the common part of an objective: its flag and a first action that shows the text. The
// caller still has to fill check 0 and hand the trigger to the manager.
Trigger* ObjectiveTrigger(const char* text) {
  Trigger* t = TriggerNew();
  CopyCut(t->name, sizeof t->name, "Trigger 1");
  t->flags = kTriggerObjective;
  TriggerActionSetType(t->actions[0], kActionDisplayText);
  CopyCut(t->actions[0]->p[0].text, kTriggerBlockSize, text);
  t->actions[0]->given[0] = 1;
  return t;
}

}  // namespace

void QuickTriggersCreate(const QuickTarget& target) {
  int kind = QuickSetup.targetKind;
  if (kind != kQuickTargetDivision && kind != kQuickTargetBridge) return;  // city and airbase: none
  if (!MissionTriggers) return;
  Trigger* t = ObjectiveTrigger("Mission accomplished.  Well done!");
  t->actions[0]->target = target.id;
  TriggerCheck* c = t->checks[0];
  if (kind == kQuickTargetDivision) {
    TriggerCheckSetType(c, kCheckDivisionHealthLess);
    c->target = target.id;
    // The division is created with a strength of 100, so it starts above this threshold.
    c->p[1].f = 90;
    if (Entity* d = EntityFindById(static_cast<uint32_t>(target.id)))
      if (auto* x = static_cast<GroupExtra*>(static_cast<Aggregate*>(d)->extra))
        if (x->division >= 0 && x->division < kDivisionNames) CopyCut(c->p[0].text, kTriggerBlockSize, AxisDivisionNames[x->division]);
  } else {
    TriggerCheckSetType(c, kCheckObjectDamaged);
    c->target = target.id;
    CopyCut(c->p[2].text, kTriggerBlockSize, "TagIdentifier");
    c->p[1].f = 100;
  }
  TriggerManagerAdd(MissionTriggers, t);
}

// The index picks from the ten names of SquadNamesB. A flight's record starts with squad -1, so a
// flight that got no squad makes no trigger here.
void QuickSquadTriggerCreate(int squadIndex) {
  if (!MissionTriggers || squadIndex < 0 || squadIndex >= 10) return;
  Trigger* t = ObjectiveTrigger("Mission Accomplished! Enemy Squadron destroyed.");
  TriggerCheck* c = t->checks[0];
  TriggerCheckSetType(c, kCheckPlanesRemainingInSquad);
  c->target = squadIndex;
  c->second = 2;
  CopyCut(c->p[0].text, kTriggerBlockSize, SquadNamesB[squadIndex]);
  c->p[1].i = 0;
  TriggerManagerAdd(MissionTriggers, t);
}

// Creates one flight with its route, aircraft and weapons. Returns 0, also when the aggregate type
// is missing, and -1 only when the first enemy flight cannot be found again by its id.
int QuickMissionCreateFlights(QuickSetupRecord* setup, int side, int flight, int multiplayer, const QuickTarget& target) {
  const QuickFlightChoice& choice = setup->flights[side][flight];
  EntityType* type = EntityTypeGetByCodes(kClassAggregate, 0x6000);
  if (!type) return 0;
  auto* g = EntityNew<Aggregate>();
  g->type = type;
  g->flags = 0;
  g->id = 0;
  auto* info = static_cast<FlightInfo*>(PoolAlloc(PoolSimLiteUsage, sizeof(FlightInfo), 1));
  // Stands for "no squad yet"; the value is read again for the squadron objective, after
  // PlannerAssignCallsign has run.
  info->squad = -1;
  info->flight = 0;
  info->spread = 1;
  info->spare = 0;
  g->extra = info;
  EntitySetupVisual(g, 0);

  // Place and speed.
  float ground[3] = {target.x, target.y, target.z};
  float groundHeight = TerrainHeightAt(ground, nullptr);
  g->position[0] = target.x;
  // The enemy starts at the target and the friendly side the separation east of it: 10 miles is
  // about 16122 units.
  if (side == 0) g->position[0] += setup->separation * kFeetPerMile / kFeetPerUnit;
  // Flights of one side are spaced 1000 units apart, so the fourth lies 3000 units from the first.
  g->position[2] = target.z + 1000.0f * flight;
  // Altitude counts from the ground at the target, for both sides alike: 10000 feet is about 3053
  // units above it.
  float y = setup->altitude / kFeetPerUnit + groundHeight;
  // The situation is told from the friendly side's view, so "Disadvantage" lifts the enemy. Any
  // other text lifts neither side. The extra tenth applies to the whole height, ground included.
  bool advantage = (side == 0 && !std::strcmp(setup->situation, "Advantage")) ||
                   (side == 1 && !std::strcmp(setup->situation, "Disadvantage"));
  if (advantage) y *= 1.1f;
  g->position[1] = y;
  float v = CruiseSpeed(y * kFeetPerUnit);
  if (!std::strcmp(choice.type, "Me262")) v += 100;
  g->velocity[0] = g->velocity[1] = 0;
  g->velocity[2] = side == 0 ? v : -v;
  // 4.72 faces west and 1.572 east, in radians. Normally the friendly side, starting in the east,
  // faces west and the enemy east, so they meet head on. With "Advantage" the enemy faces west too
  // and has the friendly side behind it; with "Disadvantage" both face east and the enemy is
  // behind.
  float heading;
  if (side == 0) heading = !std::strcmp(setup->situation, "Disadvantage") ? 1.572f : 4.72f;
  else heading = !std::strcmp(setup->situation, "Advantage") ? 4.72f : 1.572f;
  g->attitude[0] = heading;
  g->attitude[1] = g->attitude[2] = 0;

  // Route.
  float first[3];
  if (setup->targetKind == kQuickTargetNone) {
    // Without a target the first point lies 50 units straight ahead; the sine is close to 1 for
    // east and -1 for west.
    first[0] = g->position[0] + 50.0f * std::sin(heading);
    first[1] = g->position[1];
    first[2] = g->position[2];
  } else {
    first[0] = target.x, first[1] = target.y, first[2] = target.z;
  }
  int set = WaypointAddPathPoint(first);
  if (set >= 0) {
    FlightWaypoint* w = FlightWaypointTable[set][0];
    if (setup->targetKind == kQuickTargetDivision) {
      w->targetType = 0;  // Location
      if (side == 0) {
        w->action = kActionArmedRecon;
        w->speed = 50;
        w->radius = 5;
        w->time = 0;
        w->targetClass = 5;
        w->targetId = 0;
      } else {
        w->action = kActionEscort;
      }
    } else if (setup->targetKind != kQuickTargetNone) {
      // Puts the point 2000 units, 6550 feet, above the structure for both sides; only the
      // friendly side is told to strike it.
      w->position[1] += 2000;
      if (side == 0) {
        w->targetType = 4;  // Object
        w->action = kActionStrike;
        w->speed = 0;
        w->targetId = target.id;
      }
    }
    // Mended: with no airfield within reach the way home had no place to take; it is then not
    // made at all.
    if (Entity* home = QuickNearestAirfield(g->position)) {
      int slot = WaypointAppend(set, 0);
      if (slot >= 0) {
        FlightWaypoint* h = FlightWaypointTable[set][slot];
        for (int i = 0; i < 3; i++) h->position[i] = home->position[i];
        h->targetType = 0;
        h->action = kActionTransit;
        h->speed = 0;
        h->targetId = 0;
      }
    }
  }

  g->side = side == 0 ? 1 : 2;
  // Alone, the player has the first friendly flight; in a network game the first flight of either
  // side is a player's.
  bool player = (!multiplayer && side == 0 && flight == 0) || (multiplayer && flight == 0);
  if (player) {
    g->flags |= kEntityPlayerUnit;
    // Lets this flight's first aircraft become PlayerAircraft further down, even if the other
    // side's flight has already supplied one.
    if (multiplayer) PlayerAircraft = nullptr;
  }

  // Members.
  g->members = static_cast<Entity**>(PoolAlloc(PoolSimLiteUsage, 4 * sizeof(Entity*), 1));
  g->capacity = 4;
  g->count = 0;
  PlannerAssignCallsign(g, -1, -1);
  EntityAddWithNewId(g);
  // The template follows the aircraft type, not the side flown for. The templates are shared
  // globals, so the type and count written here stay in them afterwards.
  int templateSide = IsAxisType(choice.type) ? 1 : 0;
  PlannerCreationRecord& aircraft = PlannerAircraftTemplates[templateSide];
  CopyCut(aircraft.typeName, sizeof aircraft.typeName, choice.type);
  PlannerGroupTemplate& flightTemplate = PlannerFlightTemplates[templateSide];
  flightTemplate.memberCount = choice.planes;
  // The member array allocated above holds four pointers, so the count must stay within 0 to 4.
  int planes = choice.planes < 0 ? 0 : choice.planes > 4 ? 4 : choice.planes;
  for (int i = 0; i < planes; i++) {
    Entity* e = PlannerCreateEntity(&aircraft);
    // The code below casts to Aircraft, so anything else is destroyed and the flight keeps the
    // members made so far.
    if (!e || e->ClassWord() != kClassAircraft) {
      if (e) EntityDestroy(e, 1);
      break;
    }
    auto* a = static_cast<Aircraft*>(e);
    a->parent = g;
    a->position[0] = g->position[0] - 50.0f * i;
    a->position[1] = g->position[1];
    a->position[2] = g->position[2] - 50.0f * i;
    for (int k = 0; k < 3; k++) a->velocity[k] = g->velocity[k];
    a->attitude[0] = g->attitude[0];
    a->flightIndex = set;
    a->waypointIndex = 0;
    if (a->ai) static_cast<AIPilot*>(a->ai)->skill = choice.skill;
    g->members[g->count++] = a;
    const char* name = i == 0 ? ((g->flags & kEntityPlayerUnit) ? "Player" : "Leader") : nullptr;
    char wing[16];
    if (!name) std::snprintf(wing, sizeof wing, "Wing%d", i), name = wing;
    CopyCut(a->callSign, sizeof a->callSign, name);
    CopyCut(a->mpCallSign, sizeof a->mpCallSign, name);
  }
  AggregatePlaceMembers(g);
  for (int i = 0; i < g->count; i++) {
    auto* a = static_cast<Aircraft*>(g->members[i]);
    // A bad load-out index yields null, and the aircraft then gets no weapon block here.
    if (WeaponBlock* w = WeaponLoadoutBuild(choice.loadout, a->type->subtype, a)) {
      a->AttachWeapons(w);
      w->owner = a;
    }
    if (setup->targetKind == kQuickTargetNone) a->attitude[0] = g->attitude[0];
    EntityAddWithNewId(a);
  }
  // Must follow the loop above, which gives the aircraft the id stored in PlannerPlayerId.
  if (!PlayerAircraft && g->count > 0) {
    auto* a = static_cast<Aircraft*>(g->members[0]);
    PlayerAircraft = a;
    PlannerPlayerId = a->id;
    CopyCut(a->callSign, sizeof a->callSign, "Player");
    a->waypointIndex = 0;
    a->flags |= kEntityLocalPlayer;
  }
  // Only the first enemy flight created makes the squadron objective; clearing the flag keeps
  // later ones from adding their own.
  if (setup->targetKind == kQuickTargetNone && side == 1 && setup->firstEnemyPending) {
    Entity* again = EntityFindById(g->id);
    if (!again) return -1;
    QuickSquadTriggerCreate(info->squad);
    setup->firstEnemyPending = 0;
  }
  return 0;
}

// Returns 0 when the set-up is refused, otherwise the writer's result: 1 when the file was
// written, 0 when not. A refusal comes before the session is reset, so the current world is left
// standing.
int QuickMissionGenerate(int multiplayer) {
  QuickSetupRecord& s = QuickSetup;
  // The screen's selections first, while the set-up screen is up; without it the record is
  // taken as it was filled. Nothing is made for a flight without a type.
  if (QuickSetupReadControls() < 0) return 0;
  if (s.flights[0][0].planes <= 0) {
    const char* title = "Plane Required";
    const char* text = "First flight on Friend side must have at least one plane.";
    // Mended: in a network game the host's generate message raises this box inside the
    // set-up's drain, and the box's own loop drained the next one into a box over it: a stream
    // of them stacked boxes without end. There it is one of the network's boxes.
    if (multiplayer)
      MpSetupShowBox(title, text);
    else
      GuiMessageBox(title, "OK", nullptr, nullptr, text);
    return 0;
  }
  // Any other text leaves the hour already in the record.
  if (!std::strcmp(s.timeOfDay, "Dawn")) s.hour = 5;
  else if (!std::strcmp(s.timeOfDay, "Noon")) s.hour = 12;
  else if (!std::strcmp(s.timeOfDay, "Dusk")) s.hour = 19;
  else if (!std::strcmp(s.timeOfDay, "Night")) s.hour = 23;
  // Non-finite or absurd numbers from the screen's text would carry into every position.
  if (!std::isfinite(s.altitude)) s.altitude = 0;
  if (!std::isfinite(s.separation)) s.separation = 0;

  MusicStopAll();
  char folder[kPathMax] = "";
  // Mended: without a missions folder the name became "\QuickMission.mis", the root of the
  // drive; the file then goes to the current folder.
  if (ResResolvePath("missions", folder, nullptr)) std::snprintf(s.fileName, sizeof s.fileName, "%smissions\\QuickMission.mis", folder);
  else std::snprintf(s.fileName, sizeof s.fileName, "QuickMission.mis");

  ResMountPattern("*.sqs");
  ResMountPattern("*.sqg");
  SessionRegisterDataPatterns();
  // A pointer left from an earlier mission would keep QuickMissionCreateFlights from choosing the
  // new player aircraft in a single-player game.
  PlayerAircraft = nullptr;
  SessionReset();
  MissionClearTables();

  SimClock.dayHours = static_cast<uint32_t>(s.hour);
  SimClock.dayMinutes = static_cast<uint32_t>(RandomRuntime() % 60);
  SimClock.daySeconds = static_cast<float>(RandomRuntime() % 60);

  // Must be stored before the target search and the flights, which read the kind from the record.
  s.targetKind = TargetKindOf(s.target);
  QuickTarget target;
  if (s.targetKind == kQuickTargetBridge || s.targetKind == kQuickTargetCity || s.targetKind == kQuickTargetAirbase) {
    if (Entity* e = QuickTargetFind()) {
      target.x = e->position[0], target.y = e->position[1], target.z = e->position[2];
      target.id = static_cast<int32_t>(e->id);
    } else {
      // Mended: a world without a structure of that kind gave no target at all; the mission is
      // then made as for "None" (a random place, the squadron objective).
      s.targetKind = kQuickTargetNone;
      RandomPlace(&target, s.separation * kFeetPerMile / kFeetPerUnit);
    }
  } else if (s.targetKind == kQuickTargetDivision) {
    RandomPlace(&target, s.separation * kFeetPerMile / kFeetPerUnit);
    const char* type = s.flights[0][0].type;
    // The division is armed against the player: these three fighters meet Shermans, any other type
    // meets STUG3s.
    bool axisPlayer = !std::strcmp(type, "Bf109") || !std::strcmp(type, "Me262") || !std::strcmp(type, "Fw190");
    target.id = QuickTargetDivisionCreate(axisPlayer ? "SHERMANM4" : "STUG3", target.x, target.y, target.z);
  } else {
    RandomPlace(&target, s.separation * kFeetPerMile / kFeetPerUnit);
  }

  // Friendly flights come first, so in a single-player game flight 0 of side 0 is the first to
  // offer a player aircraft.
  s.firstEnemyPending = 1;
  for (int side = 0; side < 2; side++)
    for (int f = 0; f < 4; f++)
      if (s.flights[side][f].planes > 0) QuickMissionCreateFlights(&s, side, f, multiplayer, target);
  // With no target the objective has already been made along with the first enemy flight.
  if (s.targetKind != kQuickTargetNone) QuickTriggersCreate(target);
  return multiplayer ? QuickMissionSave(s.fileName) : MissionSave(s.fileName);
}
