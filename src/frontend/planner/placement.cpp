// Placing flights, divisions and objects on the large map.
#include <cstring>
#include <vector>

#include "ai/controllers.h"
#include "app/mem.h"
#include "frontend/planner.h"
#include "frontend/planner/planner.h"
#include "gui/guicontrols.h"
#include "gui/guimenus.h"
#include "frontend/plannergroups.h"
#include "frontend/plannermissions.h"
#include "missions/missionfile.h"
#include "render/visual.h"
#include "world/classes.h"
#include "world/groups.h"
#include "flight/infantry.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"

// Turns a pending placement request or a creation record into a world entity and its icon on the
// large map. A new entity is stored in the free slot at its table's count, and the add-icon
// methods then read that slot, choose the picture, make the window and raise the count, so storing
// must come first. PlannerPlaceGroup and PlannerPlaceObject add the entity to the world before its
// icon and clear the request afterwards. PlannerAddWorldIcons uses the same slots for bridges and
// air bases already in the world.
PlannerPlacementRecord PlannerPlacementRequest = {0, 0, 0, 0, {0, -1}};

namespace {

// Only this kind is tested for; a request of any other kind that reaches PlannerPlaceGroup becomes
// a flight.
constexpr uint32_t kRequestDivision = 1;
constexpr float kFeet = 3.275f;      // feet per world unit
constexpr float kStartHeight = 5000.0f;  // feet above the ground under a new flight
constexpr uint32_t kInfantrySquad = 0x3025;

void ClearRequest() {
  PlannerPlacementRequest.active = 0;
  PlannerPlacementRequest.kind = 0;
  PlannerPlacementRequest.typeCode = 0;
  PlannerPlacementRequest.side = 0;
}

void AllNormal() {
  PlannerUnhighlightWaySets();
  PlannerUnhighlightIcons();
}

// Expects the object to be in table[*count] already. Older highlights are removed first because
// the new icon arrives with a highlighted picture. The count goes up even if no window could be
// made, so the entry stays in the table with a null window, and the answer is the slot just
// filled.
int AddIcon(PlannerIconEntry* table, int* count, int picture, GuiImageView* map, const int32_t point[2],
            uint32_t selection) {
  AllNormal();
  PlannerIconEntry& e = table[*count];
  e.image = picture;
  e.window = PlannerCreateIconWindow(map, point, PlannerIconImages[picture]);
  if (e.window && PlannerNotebook)
    GuiSendMessage(PlannerNotebook, 0x2000, reinterpret_cast<GuiParam>(e.object), selection);
  return (*count)++;
}

}  // namespace

int PlannerAddGroupIcon(GuiImageView* map, const int32_t point[2]) {
  if (PlannerGroupIconCount >= kPlannerGroupIcons) return -1;
  Entity* g = PlannerGroupIcons[PlannerGroupIconCount].object;
  // Picture for a slot that holds no object.
  int picture = 115;
  if (g && g->Subtype() == 0x6000) {
    auto* a = static_cast<Aggregate*>(g);
    // The picture follows the first plane, so a flight's members must exist before its icon is
    // made.
    picture = PlannerFlightPicture(a->members && a->count > 0 ? a->members[0] : nullptr);
  } else if (g && g->Subtype() == 0x6002) {
    auto* extra = static_cast<GroupExtra*>(static_cast<Aggregate*>(g)->extra);
    picture = PlannerDivisionPicture(g->side, extra ? extra->division : -1);
  } else if (g) {
    picture = PlannerAirBasePicture(g->side);
  }
  return AddIcon(PlannerGroupIcons, &PlannerGroupIconCount, picture, map, point, 0);
}

int PlannerAddObjectIcon(GuiImageView* map, const int32_t point[2]) {
  if (PlannerObjectIconCount >= kPlannerObjectIcons) return -1;
  int picture = PlannerObjectPicture(PlannerObjectIcons[PlannerObjectIconCount].object);
  return AddIcon(PlannerObjectIcons, &PlannerObjectIconCount, picture, map, point, 4);
}

int PlannerPlaceGroup(GuiImageView* map, int32_t x, int32_t y) {
  if (PlannerGroupIconCount >= kPlannerGroupIcons) return -1;
  int32_t point[2] = {x, y};
  float p[3] = {0, 0, 0};
  // All refusals come before EntityNew, so a failed placement leaves neither an entity nor a
  // changed table behind.
  if (!PlannerMapToWorldIn(map, point, p)) return -1;
  bool division = PlannerPlacementRequest.kind == kRequestDivision;
  // A side other than 1 counts as 2, the same reading PlaceGroup in the screen uses for its
  // counters.
  int side = PlannerPlacementRequest.side == 1 ? 1 : 2;
  EntityType* type = EntityTypeGetByCodes(kClassAggregate, division ? 0x6002 : 0x6000);
  if (!type) return -1;
  auto* g = EntityNew<Aggregate>();
  g->flags = 0;
  g->id = 0;
  g->type = type;
  EntitySetupVisual(g, 0);
  const EntityType* leader = nullptr;
  if (division) {
    g->position[0] = p[0];
    g->position[2] = p[2];
  } else {
    auto* info = static_cast<FlightInfo*>(PoolAlloc(PoolSimNoFree, sizeof(FlightInfo), 1));
    if (info) *info = FlightInfo{-1, 0, 0, 0};
    g->extra = info;
    g->position[0] = p[0];
    // 5000 / 3.275 puts the flight about 1527 world units above the ground under the clicked
    // point.
    g->position[1] = TerrainHeightAt(p, nullptr) + kStartHeight / kFeet;
    g->position[2] = p[2];
    bool allied = side == 1;
    // The two sides start about half a turn apart: 4.72 - 1.572 = 3.148, close to pi.
    g->attitude[0] = allied ? 1.572f : 4.72f;
    g->attitude[1] = g->attitude[2] = 0;
    g->velocity[0] = g->velocity[1] = 0;
    g->velocity[2] = allied ? 100.0f : -100.0f;
    PlannerCreationRecord& record = PlannerAircraftTemplates[allied ? 0 : 1];
    if (const char* name = EntTypeStaticFind(EntityTypeGetByCodes(kClassAircraft, PlannerPlacementRequest.typeCode))) {
      // Clearing the field and copying one character less than its size keeps the name terminated.
      // If the type code has no name, the template keeps its earlier type and the flight is made
      // of that.
      std::memset(record.typeName, 0, sizeof record.typeName);
      std::strncpy(record.typeName, name, sizeof record.typeName - 1);
    }
    leader = EntityTypeGet(record.typeName);
  }
  g->side = side;
  EntityAdd(g, 1, -1);
  if (division) {
    GroupAllocMembers(g);
    PlannerAssignDivisionName(g, -1);
    g->commander = DivisionCommanderCreate();
    AggregateBindCommander(g);
  } else {
    g->members = static_cast<Entity**>(PoolAlloc(PoolSimNoFree, 4 * sizeof(Entity*), 1));
    // Four empty slots, whatever the template's member count; if the allocation failed, the
    // capacity is 0.
    if (g->members)
      for (int i = 0; i < 4; i++) g->members[i] = nullptr;
    g->capacity = g->members ? 4 : 0;
    g->count = 0;
    PlannerAssignCallsign(g, -1, -1);
    PlannerSelection = {PlannerFlightTemplates[side == 1 ? 0 : 1].memberCount, 3};
    GroupCreateMembers(g, leader);
  }
  // The members exist by now, so PlannerAddGroupIcon can choose the picture from them.
  PlannerGroupIcons[PlannerGroupIconCount].object = g;
  ClearRequest();
  // The first flight placed while there is no player supplies one. MissionLoaded then lets the
  // screen save and fly the mission.
  if (!division && !PlayerAircraft && PlannerMakePlayer(g, -1)) MissionLoaded = 1;
  return PlannerAddGroupIcon(map, point);
}

int PlannerPlaceObject(GuiImageView* map, const int32_t point[2], const PlannerCreationRecord* record) {
  // 0 is also the index of the first icon, so a caller must compare PlannerObjectIconCount before
  // and after to know whether an object was made.
  if (PlannerObjectIconCount >= kPlannerObjectIcons) return 0;
  float p[3] = {0, 0, 0};
  if (!PlannerMapToWorldIn(map, point, p)) return 0;
  Entity* e = PlannerCreateEntity(record);
  if (!e) return 0;
  PlannerObjectIcons[PlannerObjectIconCount].object = e;
  EntityAdd(e, 1, -1);
  e->parent = nullptr;
  e->position[0] = p[0];
  e->position[1] = TerrainHeightAt(p, nullptr);
  e->position[2] = p[2];
  // An infantry squad is spread out by ScatterInfantry; other objects start at rest.
  if (e->Subtype() == kInfantrySquad && e->ClassWord() == kClassVehicle)
    ScatterInfantry(static_cast<GroundVehicle*>(e), 8);
  else
    e->velocity[0] = e->velocity[1] = e->velocity[2] = 0;
  int index = PlannerAddObjectIcon(map, point);
  ClearRequest();
  return index;
}

void PlannerAddWorldIcons() {
  // The list is read whole first: the notebook, told of each new icon, may walk it too.
  std::vector<Entity*> all;
  for (Entity* e = EntityFirst(); e; e = EntityNext()) all.push_back(e);
  for (Entity* e : all) {
    int32_t point[2] = {0, 0};
    PlannerWorldToMap(e->position, point);
    if (EntityIsBridge(e) && (e->flags & kEntityKeep)) {
      // A full table skips this entity only, since the other table may still have room.
      if (PlannerObjectIconCount >= kPlannerObjectIcons) continue;
      PlannerObjectIcons[PlannerObjectIconCount].object = e;
      int i = PlannerAddObjectIcon(PlannerLargeMap, point);
      // With the drag owner set to 0, DragStart in the screen refuses to pick the icon up.
      if (i >= 0 && PlannerObjectIcons[i].window) GuiSendMessage(PlannerObjectIcons[i].window, kGuiDragSetOwner, 0, 0);
    } else if (e->ClassWord() == kClassAggregate && e->Subtype() == 0x6003) {
      if (PlannerGroupIconCount >= kPlannerGroupIcons) continue;
      PlannerGroupIcons[PlannerGroupIconCount].object = e;
      int i = PlannerAddGroupIcon(PlannerLargeMap, point);
      if (i >= 0 && PlannerGroupIcons[i].window) GuiSendMessage(PlannerGroupIcons[i].window, kGuiDragSetOwner, 0, 0);
    }
  }
}
