// The planner's per-side bookings: flight call-sign slots (10 call signs x 4 flight numbers)
// and division names (33 Allied, 28 Axis). The mission reader, the quick-mission generator
// and the planner's own placing and copying book through these two calls.
#include "frontend/callsigns.h"
#include "frontend/plannermissions.h"
#include "missions/missionfile.h"
#include "world/classes.h"
#include "world/groups.h"

int32_t CallSignBookings[2][40];
int32_t DivisionNameBookings[2][35];

namespace {

constexpr int kSlots = 40;

int SideIndex(const Aggregate* g) { return g->side == 1 ? 0 : 1; }

}  // namespace

int PlannerDivisionNameCount(int side) { return side == 1 ? 33 : 28; }

int PlannerAssignCallsign(Aggregate* flight, int squad, int number) {
  if (!flight) return -1;
  auto* info = static_cast<FlightInfo*>(flight->extra);
  int32_t* book = CallSignBookings[SideIndex(flight)];
  // Mended: indexes from mission files reached the book unchecked; a call sign outside 0..9 or
  // a flight number outside 0..3 counts as -1 (the first free slot).
  if (squad < 0 || squad >= 10 || number < 0 || number >= 4) squad = -1;
  bool holds = info && info->squad >= 0 && info->squad < 10 && info->flight >= 0 && info->flight < 4;
  if (squad >= 0 && holds) book[info->squad * 4 + info->flight] = 0;
  auto take = [&](int slot) {
    book[slot] = 1;
    if (info) info->squad = slot / 4, info->flight = slot % 4;
    return slot;
  };
  int first = squad < 0 ? 0 : squad * 4 + number;
  for (int i = 0; i < kSlots; i++) {
    int slot = (first + i) % kSlots;
    if (!book[slot]) return take(slot);
  }
  return -1;
}

int PlannerAssignDivisionName(Aggregate* division, int nameIndex) {
  if (!division) return -1;
  auto* extra = static_cast<GroupExtra*>(division->extra);
  int size = PlannerDivisionNameCount(division->side == 1 ? 1 : 2);
  int32_t* book = DivisionNameBookings[SideIndex(division)];
  if (extra && extra->division >= 0 && extra->division < size) book[extra->division] = 0;
  // Mended: a name index outside the side's table (from a file) counts as -1.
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

void PlannerClearBookings() {
  for (auto& side : CallSignBookings)
    for (int32_t& w : side) w = 0;
  for (auto& side : DivisionNameBookings)
    for (int32_t& w : side) w = 0;
}
