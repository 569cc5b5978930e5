// NOT YET BUILT: the planner's trigger menus; until the planner lands the rebuild is only noted.
// The call-sign and division-name books are the planner's own rules.
#include "frontend/plannermissions.h"

#include "frontend/callsigns.h"
#include "missions/missionfile.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/standin_calls.h"

void PlannerRebuildTriggerMenus() { StandinCall("PlannerRebuildTriggerMenus"); }

int PlannerAssignCallsign(Aggregate* flight, int squad, int number) {
  StandinCall("PlannerAssignCallsign %d %d", squad, number);
  if (!flight) return -1;
  auto* info = static_cast<FlightInfo*>(flight->extra);
  int32_t* book = CallSignBookings[flight->side == 1 ? 0 : 1];
  auto take = [&](int slot) {
    book[slot] = 1;
    if (info) info->squad = slot / 4, info->flight = slot % 4;
    return slot;
  };
  if (squad < 0) {
    for (int slot = 0; slot < 40; slot++)
      if (!book[slot]) return take(slot);
    return -1;
  }
  // The slot the flight held is given back before another is booked.
  if (info && info->squad >= 0 && info->squad < 10 && info->flight >= 0 && info->flight < 4)
    book[info->squad * 4 + info->flight] = 0;
  // Indexes from files are outside the book as often as inside it: those count as "any".
  int first = squad < 10 && number >= 0 && number < 4 ? squad * 4 + number : 0;
  for (int i = 0; i < 40; i++) {
    int slot = (first + i) % 40;
    if (!book[slot]) return take(slot);
  }
  return -1;
}

int PlannerAssignDivisionName(Aggregate* division, int nameIndex) {
  StandinCall("PlannerAssignDivisionName %d", nameIndex);
  if (!division) return -1;
  auto* extra = static_cast<GroupExtra*>(division->extra);
  int side = division->side == 1 ? 0 : 1;
  int size = side == 0 ? 33 : 28;
  int32_t* book = DivisionNameBookings[side];
  if (extra && extra->division >= 0 && extra->division < size) book[extra->division] = 0;
  int first = nameIndex >= 0 && nameIndex < size ? nameIndex : 0;
  for (int i = 0; i < size; i++) {
    int n = (first + i) % size;
    if (!book[n]) {
      book[n] = 1;
      if (extra) extra->division = n;
      return n;
    }
  }
  return -1;
}
