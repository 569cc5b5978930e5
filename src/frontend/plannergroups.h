// The planner's services that unit groups use: its current selection, its entity creator and
// the initialiser of a group's extra record.
#pragma once

#include <cstdint>

class Entity;
struct GroupExtra;

// The creation record the planner's entity creator reads: the type name first, the side in
// the eleventh word.
struct PlannerCreationRecord {
  char typeName[32];
  int32_t words[2];
  int32_t side;
};

// The planner's current selection for a new flight aggregate.
struct PlannerSelectionRecord {
  int32_t count;  // members of the new group
  int32_t kind;   // 1 ground vehicles, 3 aircraft
};
extern PlannerSelectionRecord PlannerSelection;

// A new world entity of the record's type and side, not yet added to the world; null when the
// type is unknown.
Entity* PlannerCreateEntity(const PlannerCreationRecord* record);
// The defaults of a group's extra record.
void PlannerInitWaypoint(GroupExtra* extra);
