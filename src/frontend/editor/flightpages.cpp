// The flight, plane and division pages, the display name of a group and the formation
// placement of a flight's planes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/controllers.h"
#include "app/maths.h"
#include "flight/collide.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "frontend/editor/notebook.h"
#include "frontend/editor/plannerlinks.h"
#include "frontend/planner.h"
#include "frontend/plannermissions.h"
#include "missions/kills.h"
#include "missions/loadouts.h"
#include "missions/missionfile.h"
#include "render/visual.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/waypoints.h"
#include "world/worlddata.h"

namespace {

FlightInfo* InfoOf(Aggregate* g) { return static_cast<FlightInfo*>(g->extra); }
GroupExtra* ExtraOf(Aggregate* g) { return static_cast<GroupExtra*>(g->extra); }

Aircraft* Member(Aggregate* g, int k) {
  if (!g || !g->members || k < 0 || k >= g->count || k >= g->capacity) return nullptr;
  Entity* e = g->members[k];
  return e && e->ClassWord() == kClassAircraft ? static_cast<Aircraft*>(e) : nullptr;
}

float Ground(const float position[3]) { return TerrainHeightAt(position, nullptr); }

bool Flyable(uint32_t subtype) { return (subtype >= 0x1000 && subtype <= 0x1005) || subtype == 0x100C; }

void ShowCoordinate(GuiWindow* control, float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", double(value));
  NotebookSetRowText(control, text);
}

void SelectIndex(GuiWindow* list, int index) {
  if (list) GuiSendMessage(list, kGuiListSelect, GuiParam(intptr_t(index)), 0);
}

int ListEntry(NotebookPage* page, uint32_t id) { return NotebookListIndex(NotebookRowControl(page, id)); }

// The way sets that hold a way point, as list entries.
void FillWaySets(GuiWindow* list, int current) {
  NotebookListClear(list);
  NotebookListAdd(list, "None", kFlights);
  for (int set = 0; set < kFlights; set++) {
    bool any = false;
    for (int slot = 0; slot < kFlightSlots && !any; slot++) any = FlightWaypointTable[set][slot] != nullptr;
    if (!any) continue;
    char text[16];
    std::snprintf(text, sizeof text, "Set %d", set + 1);
    NotebookListAdd(list, text, set);
  }
  int count = list ? GuiSendMessage(list, kGuiListCount, 0, 0) : 0;
  int found = -1;
  for (int i = 0; i < count && found < 0; i++)
    if (NotebookListData(list, i) == current) found = i;
  SelectIndex(list, found);
}

void SetNation(Aggregate* g, const char* name) {
  for (int k = 0; k < g->count; k++)
    if (Aircraft* a = Member(g, k)) {
      std::snprintf(a->nation, sizeof a->nation, "%s", name);
      a->nationIndex = NationCodeByName(name);
    }
}

void Rearm(Aircraft* a, int loadout) {
  if (a->weapons) {
    WeaponBlockFree(a->weapons);
    a->weapons = nullptr;
  }
  if (WeaponBlock* w = WeaponLoadoutBuild(loadout, a->Subtype(), a)) {
    a->AttachWeapons(w);
    w->owner = a;
  }
}

int FirstLoadoutOf(uint32_t subtype) {
  int i = 0;
  while (i < kLoadoutRows - 1 && LoadoutRows[i].key[0] && LoadoutRows[i].ownerType != int32_t(subtype)) i++;
  return LoadoutRows[i].index;
}

// The aircraft type change of the "Aircraft" row; false when it is refused.
bool ChangeType(Aggregate* g, const char* name) {
  EntityType* type = EntityTypeGet(name);
  if (!type || type->classWord != kClassAircraft) return false;
  if (!Flyable(type->subtype))
    for (int k = 0; k < g->count; k++)
      if (Aircraft* a = Member(g, k); a && (a->flags & kEntityPlayerUnit)) return false;
  for (int k = 0; k < g->count; k++) {
    Aircraft* a = Member(g, k);
    if (!a) continue;
    if (a->type == type) break;
    a->type = type;
    EntitySetupVisual(a, 1);
    Rearm(a, FirstLoadoutOf(type->subtype));
  }
  for (int i = 0; i < PlannerGroupIconCount; i++)
    if (PlannerGroupIcons[i].object == g) PlannerSetIconImage(&PlannerGroupIcons[i], PlannerFlightPicture(Member(g, 0)));
  return true;
}

void MakeHuman(Aircraft* a) {
  if (!Flyable(a->Subtype()) || a == PlayerAircraft || (a->flags & kEntityPlayerUnit)) return;
  if (NotebookNetworkGame()) {
    LobbyRequestPlane(a);
    return;
  }
  if (PlayerAircraft) PlayerAircraft->flags &= ~(kEntityPlayerUnit | kEntityLocalPlayer);
  a->flags |= kEntityPlayerUnit | kEntityLocalPlayer;
  PlayerAircraft = a;
}

// The strength rows of a division: every sub-unit is whole until the flight begins.
bool DivisionStrength(int side, int nameIndex, int out[kDivisionCategories]) {
  if (nameIndex < 0 || nameIndex >= PlannerDivisionNameCount(side == 1 ? 1 : 2)) return false;
  for (int i = 0; i < kDivisionCategories; i++) out[i] = 100;
  return true;
}

}  // namespace

// ---- Flight page -------------------------------------------------------------------------------

void FlightPageFill(EditorNotebook* s, NotebookPage* page, Aggregate* g) {
  FlightInfo* info = InfoOf(g);
  bool allied = g->side == 1;
  NotebookSetRowText(NotebookRowControl(page, 1), allied ? "Allied" : "AXIS");
  SelectIndex(NotebookRowControl(page, 2), info && info->squad >= 0 && info->squad < 10 ? info->squad : -1);
  SelectIndex(NotebookRowControl(page, 3), info && info->flight >= 0 && info->flight < 4 ? info->flight : -1);
  Aircraft* leader = Member(g, 0);
  // A plane made without a nation flies for its side's first.
  const char* nation = leader && leader->nation[0] ? leader->nation : allied ? NationNames[0] : NationNames[1];
  NotebookSelectText(nation, NotebookRow(page, 8), 0);
  NotebookSelectText(leader && leader->type ? leader->type->name : nullptr, NotebookRow(page, 4), 0);
  int spread = -1;
  for (int i = 0; i < 2; i++)
    if (info && uint32_t(info->spread) == SpreadValues[i]) spread = i;
  SelectIndex(NotebookRowControl(page, 9), spread);
  float height = (g->position[1] - Ground(g->position)) * kFeetPerMetre;
  NotebookSelectNearest(NotebookRowControl(page, 21), FlightAltitudeFeet, kFlightAltitudes, height);
  float mph = std::sqrt(g->velocity[0] * g->velocity[0] + g->velocity[2] * g->velocity[2]) / kMetresPerSecondPerMph;
  NotebookSelectNearest(NotebookRowControl(page, 23), SpeedMph, kSpeeds, mph);
  SelectIndex(NotebookRowControl(page, 22), HeadingEntry(g->attitude[0]));
  ShowCoordinate(NotebookRowControl(page, 20), g->position[0]);
  ShowCoordinate(NotebookRowControl(page, 19), g->position[2]);
  FillWaySets(NotebookRowControl(page, 25), leader ? leader->flightIndex : kFlights);
  for (int k = 0; k < 4; k++) NotebookShowTab(page, uint32_t(k + 1), Member(g, k) != nullptr);
  PlannerSetMenuItem(0x2420, 0x2423, g->count <= 3 ? 1 : 0);
  (void)s;
}

int FlightPageApply(EditorNotebook* s, NotebookPage* page, Aggregate* g) {
  (void)s;
  g->position[1] -= Ground(g->position);
  bool grounded = false;
  int result = 1;
  for (NotebookRowSlot& row : page->rows) {
    if (!row.desc || !row.control) continue;
    int entry = NotebookListIndex(row.control);
    switch (row.id) {
      case 2:
        if (entry >= 0) PlannerAssignCallsign(g, entry, 0);
        break;
      case 3:
        if (entry >= 0) PlannerAssignCallsign(g, InfoOf(g) ? InfoOf(g)->squad : -1, entry);
        break;
      case 8:
        if (entry >= 0) {
          char name[260];
          NotebookListText(row.control, entry, name, sizeof name);
          SetNation(g, name);
        }
        break;
      case 4:
        if (entry >= 0) {
          char name[260];
          NotebookListText(row.control, entry, name, sizeof name);
          if (!ChangeType(g, name)) result = 0;
        }
        break;
      case 9:
        if (FlightInfo* info = InfoOf(g)) info->spread = int32_t(entry >= 0 ? SpreadValues[entry] : 1);
        break;
      case 21:
        if (entry >= 0) g->position[1] = FlightAltitudeFeet[entry] / kFeetPerMetre;
        grounded = g->position[1] < 1.0f;
        if (grounded) g->velocity[0] = g->velocity[1] = g->velocity[2] = 0;
        break;
      case 23:
        if (entry >= 0 && !grounded) {
          float mph = SpeedMph[entry == kSpeeds - 1 ? kSpeeds - 2 : entry];
          float v = mph * kMetresPerSecondPerMph;
          g->velocity[0] = v * std::sin(g->attitude[0]);
          g->velocity[2] = v * std::cos(g->attitude[0]);
          g->velocity[1] = 0;
        }
        break;
      case 22:
        if (entry >= 0) g->attitude[0] = HeadingOfEntry(entry);
        break;
      case 20: NotebookApplyCoordinate(row.control, &g->position[0], kWorldMaxX); break;
      case 19: NotebookApplyCoordinate(row.control, &g->position[2], kWorldMaxZ); break;
      case 25:
        if (entry >= 0) {
          intptr_t set = NotebookListData(row.control, entry);
          for (int k = 0; k < g->count; k++)
            if (Aircraft* a = Member(g, k)) a->flightIndex = int32_t(set);
        }
        break;
      default: break;
    }
    if (!result) break;  // a refused type change ends the apply at its row
  }
  g->position[1] += Ground(g->position);
  return result;
}

// ---- Plane page ----------------------------------------------------------------------------------

void PlanePageFill(EditorNotebook* s, NotebookPage* page, Aggregate* g) {
  Aircraft* a = Member(g, s->currentItem);
  NotebookSetRowText(NotebookRowControl(page, 16), a ? (NotebookNetworkGame() ? a->mpCallSign : a->callSign) : "");
  SelectIndex(NotebookRowControl(page, 17), a ? ((a->flags & kEntityPlayerUnit) ? 0 : 1) : -1);
  int skill = a && a->ai ? static_cast<AIPilot*>(a->ai)->skill : 0;
  SelectIndex(NotebookRowControl(page, 18), skill >= 1 && skill <= 4 ? skill - 1 : -1);
  const float fuel[4] = {1, 0.75f, 0.5f, 0.25f};
  NotebookSelectNearest(NotebookRowControl(page, 8), fuel, 4, a ? a->fuelLoad : 1);
  GuiWindow* loadouts = NotebookRowControl(page, 24);
  NotebookListClear(loadouts);
  int current = -1;
  if (a) {
    int n = 0;
    int index = a->weapons ? a->weapons->loadout : -1;
    for (int i = 0; i < kLoadoutRows && LoadoutRows[i].key[0]; i++) {
      if (LoadoutRows[i].ownerType != int32_t(a->Subtype())) continue;
      NotebookListAdd(loadouts, LoadoutRows[i].text, LoadoutRows[i].index);
      if (index >= 0 && LoadoutRows[i].index == index && current < 0) current = n;
      n++;
    }
  }
  SelectIndex(loadouts, current);
  for (int k = 0; k < 4; k++) NotebookShowTab(page, uint32_t(k + 1), Member(g, k) != nullptr);
}

void PlanePageApply(EditorNotebook* s, NotebookPage* page, Aggregate* g) {
  Aircraft* a = Member(g, s->currentItem);
  if (!a) return;
  if (GuiWindow* c = NotebookRowControl(page, 16)) {
    char sign[28];
    std::snprintf(sign, sizeof sign, "%s", NotebookRowText(c));
    for (char* p = sign; *p; p++)
      if (*p == ' ' || *p == '\t') *p = '_';
    std::snprintf(a->callSign, sizeof a->callSign, "%s", sign);
    std::snprintf(a->mpCallSign, sizeof a->mpCallSign, "%s", sign);
  }
  if (ListEntry(page, 17) == 0) MakeHuman(a);
  int rating = ListEntry(page, 18);
  if (a->ai) static_cast<AIPilot*>(a->ai)->skill = int32_t(rating >= 0 ? RatingSkills[rating] : 4);
  int fuel = ListEntry(page, 8);
  a->fuelLoad = 1.0f - 0.25f * float(fuel >= 0 ? fuel : 0);
  GuiWindow* loadouts = NotebookRowControl(page, 24);
  int entry = NotebookListIndex(loadouts);
  if (entry >= 0) {
    int index = int(NotebookListData(loadouts, entry));
    if (!a->weapons || a->weapons->loadout != index) Rearm(a, index);
  }
}

// ---- Division page -------------------------------------------------------------------------------

int DivisionHealth(const Aggregate* g) {
  const auto* x = static_cast<const GroupExtra*>(g->extra);
  int rows[kDivisionCategories];
  // Mended: a division without a name (index -1) read the strength table before its start; it
  // has no health.
  if (!x || !DivisionStrength(g->side, x->division, rows)) return -1;
  int sum = 0;
  for (int r : rows) sum += r;
  return sum / kDivisionCategories;
}

int HealthEntry(int health) {
  if (health < 0) return -1;
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", health / 10 * 10);
  int n = RowOptionCount(RowHealth);
  for (int i = 0; i < n; i++)
    if (std::strcmp(RowHealth.options[i], text) == 0) return i;
  return -1;
}

void DivisionPageFill(EditorNotebook* s, NotebookPage* page, Aggregate* g) {
  (void)s;
  GroupExtra* x = ExtraOf(g);
  int names = PlannerDivisionNameCount(g->side == 1 ? 1 : 2);
  SelectIndex(NotebookRowControl(page, 57), x && x->division >= 0 && x->division < names ? x->division : -1);
  // Divisions keep no nation of their own: the nation of their side.
  NotebookSelectText(g->side == 1 ? NationNames[0] : NationNames[1], NotebookRow(page, 64), 0);
  ShowCoordinate(NotebookRowControl(page, 66), g->position[0]);
  ShowCoordinate(NotebookRowControl(page, 65), g->position[2]);
  SelectIndex(NotebookRowControl(page, 67), x && x->words[0] == 1 ? 0 : 1);
  int health = DivisionHealth(g);
  if (x && health >= 0) x->strength = float(health);
  SelectIndex(NotebookRowControl(page, 69), HealthEntry(health));
  SelectIndex(NotebookRowControl(page, 71), HeadingEntry(g->attitude[0]));
}

void DivisionPageApply(EditorNotebook* s, NotebookPage* page, Aggregate* g) {
  (void)s;
  GroupExtra* x = ExtraOf(g);
  int name = ListEntry(page, 57);
  if (name >= 0 && PlannerAssignDivisionName(g, name) >= 0 && x)
    for (int i = 0; i < PlannerGroupIconCount; i++)
      if (PlannerGroupIcons[i].object == g)
        PlannerSetIconImage(&PlannerGroupIcons[i], PlannerDivisionPicture(g->side, x->division));
  NotebookApplyCoordinate(NotebookRowControl(page, 66), &g->position[0], kWorldMaxX);
  NotebookApplyCoordinate(NotebookRowControl(page, 65), &g->position[2], kWorldMaxZ);
  int stance = ListEntry(page, 67);
  if (x && stance >= 0) x->words[0] = stance == 0 ? 1 : 2;
  int heading = ListEntry(page, 71);
  if (heading >= 0) g->attitude[0] = HeadingOfEntry(heading);
}

// ---- Display names -------------------------------------------------------------------------------

int AggregateDisplayName(char* out, const Aggregate* g) {
  if (!out || !g || !g->type) return 1;
  constexpr size_t kSize = 64;
  switch (g->Subtype()) {
    case 0x6000: {
      const auto* info = static_cast<const FlightInfo*>(g->extra);
      if (!info || info->squad < 0 || info->squad >= 10 || info->flight < 0 || info->flight >= 4) break;
      bool allied = g->side == 1;
      std::snprintf(out, kSize, "%s %s", (allied ? SquadNamesA : SquadNamesB)[info->squad],
                    (allied ? FlightNamesA : FlightNamesB)[info->flight]);
      break;
    }
    case 0x6002: {
      const auto* x = static_cast<const GroupExtra*>(g->extra);
      if (!x || x->division < 0 || x->division >= PlannerDivisionNameCount(g->side == 1 ? 1 : 2)) break;
      std::snprintf(out, kSize, "%s", (g->side == 1 ? AlliedDivisionNames : AxisDivisionNames)[x->division]);
      break;
    }
    case 0x6001:
      if (const auto* a = static_cast<const ArmyGroupInfo*>(g->extra)) std::snprintf(out, kSize, "%.39s", a->name);
      break;
    case 0x6003:
      for (const AirbaseEntry& b : AirbaseTable)
        if (b.id && uint32_t(b.id) == g->id) std::snprintf(out, kSize, "%s", b.name);
      break;
    default: break;
  }
  return 1;
}

// ---- Formation placement -------------------------------------------------------------------------

namespace {

constexpr float kSlots[3][2] = {{-3.57f, -1.78f}, {3.57f, -1.78f}, {7.14f, -3.57f}};

void FormationOffset(float h, const Aircraft* a, int k, float position[3]) {
  // Mended: a member past the fourth had no slot and was read from beyond the table; each
  // further one steps back by the third slot's offset.
  float across = kSlots[k <= 3 ? k - 1 : 2][0], along = kSlots[k <= 3 ? k - 1 : 2][1];
  if (k > 3) across *= float(k - 2), along *= float(k - 2);
  float d = CollisionAircraftShapes[CollisionAircraftIndex(a->Subtype())].radius;
  position[0] += (along * std::sin(h) + across * std::cos(h)) * d;
  position[2] += (along * std::cos(h) - across * std::sin(h)) * d;
}

bool Grounded(const Aggregate* g) { return g->position[1] - Ground(g->position) < 1.0f; }

// The flight's heading once it starts: towards the leader's current way point when the leader
// has a way set, else its own.
float StartHeading(const Aggregate* g, Aircraft* leader) {
  float target[3] = {}, speed = 0, heading = 0, pitch = 0, across = 0;
  WaypointGetCurrent(leader, target, &speed);
  MathAnglesToPoint(leader->position, target, &heading, &pitch, &across);
  // Mended: a way point straight above or below the leader gave the heading of no direction
  // (north); the flight then keeps its own.
  return leader->flightIndex != kFlights && across > 0.01f ? heading : g->attitude[0];
}

// Member k of a flight standing on the ground: on its wheels at the flight's place.
AggregateMemberPlace GroundPlace(const Aggregate* g, Aircraft* a, int k) {
  AggregateMemberPlace m{};
  for (int i = 0; i < 3; i++) m.position[i] = g->position[i], m.attitude[i] = g->attitude[i], m.velocity[i] = 0.1f;
  m.airspeed = 0.173f;
  float wheels[9];
  int tail = 0;
  FlightCheckWheels(a, wheels, &tail);
  const float* left = wheels;
  const float* third = wheels + 6;
  float pitch = tail ? std::atan2(third[1] - left[1], left[2] - third[2]) : 0.0f;
  m.attitude[1] = pitch;
  m.position[1] -= std::cos(pitch) * left[1] + std::sin(pitch) * left[2] + 0.005f;
  if (k >= 1) FormationOffset(g->attitude[0], a, k, m.position);
  return m;
}

// Member k of a flight in the air on heading h: the leader at the flight's place with its
// velocity, the others in their slots at the same speed along the heading.
AggregateMemberPlace AirPlace(const Aggregate* g, float h, const Aircraft* a, int k) {
  AggregateMemberPlace m{};
  for (int i = 0; i < 3; i++) m.position[i] = g->position[i], m.attitude[i] = g->attitude[i];
  m.attitude[0] = h;
  float s = std::sqrt(g->velocity[0] * g->velocity[0] + g->velocity[1] * g->velocity[1] + g->velocity[2] * g->velocity[2]);
  if (!(s >= 0.0001f)) s = 0.0001f;
  m.airspeed = s;
  float p = g->attitude[1];
  if (k == 0) {
    for (int i = 0; i < 3; i++) m.velocity[i] = g->velocity[i];
  } else {
    m.velocity[0] = s * std::sin(h) * std::cos(p);
    m.velocity[1] = s * std::sin(p);
    m.velocity[2] = s * std::cos(h) * std::cos(p);
    FormationOffset(h, a, k, m.position);
  }
  return m;
}

void Apply(const Aggregate* g, Aircraft* a, const AggregateMemberPlace& m) {
  for (int i = 0; i < 3; i++) a->position[i] = m.position[i], a->attitude[i] = m.attitude[i], a->velocity[i] = m.velocity[i];
  a->side = g->side;
  a->airspeed = m.airspeed;
  if (a->flightState) a->flightState->alpha = m.attitude[1] * 57.3f;
  FlightSetOrientation(a);
}

}  // namespace

int AggregateMemberPlacement(Entity* group, int k, AggregateMemberPlace* out) {
  if (!group || group->ClassWord() != kClassAggregate || !out) return 0;
  auto* g = static_cast<Aggregate*>(group);
  Aircraft* leader = Member(g, 0);
  Aircraft* a = Member(g, k);
  if (!leader || !a) return 0;
  *out = Grounded(g) ? GroundPlace(g, a, k) : AirPlace(g, StartHeading(g, leader), a, k);
  return 1;
}

void AggregatePlaceOnGround(Entity* group) {
  if (!group || group->ClassWord() != kClassAggregate) return;
  auto* g = static_cast<Aggregate*>(group);
  for (int k = 0; k < g->count; k++) {
    Aircraft* a = Member(g, k);
    if (!a) continue;
    a->flightStep = FlightStepOnGround;
    a->gearCommand = 1;
    for (float& p : a->gearPosition) p = 0;
    if (a->flightState) a->flightState->groundFlagA = a->flightState->groundFlagB = 1;
    Apply(g, a, GroundPlace(g, a, k));
  }
}

void AggregatePlaceMembers(Entity* group) {
  if (!group || group->ClassWord() != kClassAggregate) return;
  auto* g = static_cast<Aggregate*>(group);
  Aircraft* leader = Member(g, 0);
  if (!leader) return;
  if (Grounded(g)) {
    AggregatePlaceOnGround(g);
    return;
  }
  g->attitude[0] = StartHeading(g, leader);
  for (int k = 0; k < g->count; k++)
    if (Aircraft* a = Member(g, k)) Apply(g, a, AirPlace(g, g->attitude[0], a, k));
}
