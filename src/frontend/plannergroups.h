// The planner's services that unit groups use: its current selection, its entity creator, the
// initialiser of a group's extra record and the members of a new flight.
#pragma once

#include <cstdint>

#include "world/groups.h"

class Entity;
class Aggregate;
struct EntityType;
struct GroupExtra;

// The creation record (PlannerCreationRecord) is in world/groups.h: groups fill one for each
// member of a division.

// A group template: how many members `GroupCreateMembers` makes for a new group.
struct PlannerGroupTemplate {
  uint32_t classWord;
  uint32_t subtype;
  uint32_t words[3];
  int32_t side;
  int32_t memberCount;
  uint32_t spare;
};

// The aircraft templates (the leader records) and flight templates, Allied [0] and Axis [1];
// the quick-mission generator writes the chosen type and plane count into them, and they stay so.
extern PlannerCreationRecord PlannerAircraftTemplates[2];
extern PlannerGroupTemplate PlannerFlightTemplates[2];
// The id of the player aircraft, set when the quick-mission generator makes it.
extern uint32_t PlannerPlayerId;

// The planner's current selection for a new flight aggregate.
struct PlannerSelectionRecord {
  int32_t count;  // members of the new group
  int32_t kind;   // 1 ground vehicles, 3 aircraft
};
extern PlannerSelectionRecord PlannerSelection;

// A new world entity of the record's type and side, not yet added to the world; null when the
// type is unknown. An aircraft is named "Leader" and carries its type's first load-out.
Entity* PlannerCreateEntity(const PlannerCreationRecord* record);
// The defaults of a group's extra record.
void PlannerInitWaypoint(GroupExtra* extra);
// The members of a new flight aggregate (subtype 0x6000) from the planner's selection: as many
// as the selection counts and the group holds, of the type and the group's side, each placed
// 50 metres further back; aircraft fly the default flight's waypoints.
void CreateFlightMembers(Aggregate* group, const EntityType* type);
