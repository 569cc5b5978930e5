// Member storage, flight members, random divisions and their layout.
#include "world/groups.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "app/mem.h"
#include "app/random.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/upcalls.h"
#include "world/waypoints.h"

namespace {

// Gives an aggregate storage for its members, creates them and sets them out on the ground.
// GroupAllocMembers has to run first, because GroupCreateDivision returns at once without the
// member array or the extra record. GroupCreateMembers picks the work by subtype. For a division,
// the side and division number select a composition and a layout, members are drawn and added
// category by category, and GroupLayoutMembers then walks the categories in the same order to
// place them.
constexpr float kTwoPi = 6.2831855f;
constexpr float kSpread = 18.0f;

float Uniform() { return static_cast<float>(RandomRuntime()) / 32767.0f; }

// The name of a composition's type as the static type table spells it.
const char* StaticName(const char* name) {
  // The row with class word 0 ends the table. The match ignores case, and a name without a row is
  // passed on unchanged.
  for (const TypeNameRow& row : TypeNameTable) {
    if (row.classWord == 0) break;
    if (strcasecmp(row.name, name) == 0) return row.name;
  }
  return name;
}

// Draws a type of the category: pair k when the draw is at most p(k-1) + p(k); else pair 0.
const char* DrawType(const DivisionCategory& c) {
  float before = 0;
  for (int k = 0; k < 3; k++) {
    // Each pair gets a fresh draw. With 0.5, 0.3 and 0.2 the limits are 0.5, 0.8 and 0.5.
    float r = Uniform();
    if (r <= before + c.pairs[k].probability) return c.pairs[k].name;
    before = c.pairs[k].probability;
  }
  return c.pairs[0].name;
}

}  // namespace

bool GroupHasRoom(const Aggregate* g) { return g->members && g->count < g->capacity; }

// Adds a new member: into the world, under the group's commander, owner of its weapons.
void GroupAddMember(Aggregate* g, Entity* member) {
  // Set before EntityAdd, whose announcement of an aircraft carries the parent's id.
  member->parent = g;
  EntityAdd(member, 1, -1);
  if (member->ClassWord() == kClassVehicle) {
    auto* v = static_cast<GroundVehicle*>(member);
    WorldUp.VehicleAISetGeneral(v, g->commander);
    WorldUp.DivisionCommanderAddMember(g->commander, member);
  }
  WorldUp.WeaponSetOwner(member->GetWeapons(), member);
  // Capacity is not tested here, so the caller asks GroupHasRoom first.
  g->members[g->count++] = member;
}

int GroupAllocMembers(Aggregate* g) {
  g->members = static_cast<Entity**>(PoolAlloc(PoolSimNoFree, sizeof(Entity*) * kGroupCapacity, 1));
  auto* extra = static_cast<GroupExtra*>(PoolAlloc(PoolSimNoFree, sizeof(GroupExtra), 1));
  g->extra = extra;
  g->capacity = kGroupCapacity;
  g->count = 0;
  // The registry scans up to the capacity, not the count, when it clears a destroyed member, so
  // unused slots must be null.
  for (int i = 0; i < kGroupCapacity; i++) g->members[i] = nullptr;
  WorldUp.PlannerInitWaypoint(extra);
  return 1;
}

int GroupCapacity(Aggregate*) { return kGroupCapacity; }

void AggregateBindCommander(Aggregate* g) { WorldUp.AIControllerSetOwner(g->commander, g); }

int GroupCreateMembers(Entity* e, const EntityType* type) {
  // The class test must precede the cast; null and other classes also answer 1.
  if (!e || e->ClassWord() != kClassAggregate) return 1;
  auto* g = static_cast<Aggregate*>(e);
  switch (g->Subtype()) {
    case 0x6000: WorldUp.CreateFlightMembers(g, type); break;
    case 0x6002: GroupCreateDivision(g); break;
    default: break;
  }
  return 1;
}

void GroupCreateDivision(Aggregate* g) {
  auto* extra = static_cast<GroupExtra*>(g->extra);
  if (!extra || !g->members) return;
  int side = g->side == 1 ? 1 : 2;
  // The division number comes from a mission file or the planner: outside the tables, or with
  // a composition that asks for more than a group holds, the division gets no members.
  const DivisionComposition* composition = DivisionCompositionFor(side, extra->division);
  const DivisionLayout* layout = DivisionLayoutFor(side, extra->division);
  if (!composition || !layout || DivisionCompositionTotal(*composition) > g->capacity) return;
  // Zeroed, and the copy below stops one byte short, so the type name stays terminated.
  PlannerCreationRecord record{};
  record.side = side;
  for (const DivisionCategory& c : composition->categories) {
    int n = DivisionCategoryCount(c);
    for (int i = 0; i < n; i++) {
      const char* name = DrawType(c);
      if (!name || !*name || !GroupHasRoom(g)) continue;
      std::strncpy(record.typeName, StaticName(name), sizeof record.typeName - 1);
      if (Entity* m = WorldUp.PlannerCreateEntity(&record)) GroupAddMember(g, m);
    }
  }
  GroupLayoutMembers(g, layout, composition);
}

// Turns percentages of the layout square into a world point, with 50, 50 at the group's position
// and the square turned by its heading. With size 1000 and heading 0, point 75, 50 lies 250 along
// x.
void GroupAreaPoint(Aggregate* g, const int32_t point[2], float out[3], float size) {
  float a = (point[0] - 50) * size * 0.01f, b = (point[1] - 50) * size * 0.01f;
  float h = g->attitude[0];
  out[0] = g->position[0] + a * std::cos(h) - b * std::sin(h);
  out[1] = g->position[1];
  out[2] = g->position[2] + a * std::sin(h) + b * std::cos(h);
}

// Moves the point once, by 18 in a random direction, when one of the first placed members is
// nearer than that on the ground plane; the new point is not tested again.
void GroupSpreadPoint(Aggregate* g, float point[3], int placed) {
  float nearest = 1000000.0f;
  for (int i = 0; i < placed && i < g->count; i++) {
    Entity* m = g->members[i];
    if (!m) continue;
    float dx = m->position[0] - point[0], dz = m->position[2] - point[2];
    nearest = std::fmin(nearest, std::sqrt(dx * dx + dz * dz));
  }
  if (nearest >= kSpread) return;
  float t = kTwoPi * Uniform();
  point[0] += kSpread * std::sin(t);
  point[2] += kSpread * std::cos(t);
}

int GroupLayoutMembers(Aggregate* g, const DivisionLayout* layout, const DivisionComposition* composition) {
  if (!layout || !composition || !g->members) return 0;
  auto* extra = static_cast<GroupExtra*>(g->extra);
  float h = g->attitude[0];
  int i = 0;
  for (int c = 0; c < kDivisionCategories; c++) {
    const DivisionLayout::Area& area = layout->areas[c];
    float W = (area.x1 - area.x0) * layout->size * 0.01f;
    float H = (area.y0 - area.y1) * layout->size * 0.01f;
    int n = DivisionCategoryCount(composition->categories[c]);
    if (n == 0) continue;
    // Columns over rows should match W over H while their product is n, so n * W / H is the
    // columns squared: 12 members in 300 by 100 give 36, hence 6 columns and 2 rows.
    double ratio = H > 0 ? n * W / H : n;
    int cols = ratio > 1 ? static_cast<int>(std::sqrt(ratio)) : 1;
    if (cols < 1) cols = 1;
    int rows = n / cols;
    if (rows < 1) rows = 1;
    // Rounding down can leave too few cells, so the larger side grows, or the rows on a tie: 10
    // members in a square start at 3 by 3 and end with 4 rows.
    if (cols > rows)
      while (cols * rows < n) cols++;
    else
      while (cols * rows < n) rows++;
    float dx = W / cols, dy = H / rows;
    float heading = h;
    if (extra && extra->layoutKind == 2) {
      heading += layout->facing[c] * 360.0f / kTwoPi;
      if (heading > kTwoPi) heading -= kTwoPi;
    }
    const int32_t corner[2] = {area.x0, area.y0};
    float start[3], cell[3];
    GroupAreaPoint(g, corner, start, layout->size);
    for (int k = 0; k < 3; k++) cell[k] = start[k];
    int left = n;
    for (int r = 1; r <= rows && left > 0; r++) {
      for (int col = 0; col < cols && left > 0; col++, left--) {
        // Fewer members may exist than the composition asks for; the layout ends with the last
        // one.
        if (i >= g->count) return i;
        float radius = std::sqrt(dx * dx + dy * dy) / 3 * Uniform();
        float t = kTwoPi * Uniform();
        float p[3] = {cell[0] + radius * std::sin(t), cell[1], cell[2] + radius * std::cos(t)};
        // Passing i compares the point only with members already placed, not with this one's old
        // position.
        GroupSpreadPoint(g, p, i);
        // A destroyed member leaves a null slot, which still uses up its cell.
        if (Entity* m = g->members[i]) {
          for (int k = 0; k < 3; k++) {
            m->position[k] = p[k];
            m->velocity[k] = g->velocity[k];
            m->attitude[k] = g->attitude[k];
            m->rates[k] = g->rates[k];
          }
          // Replaces the group's heading copied by the loop above.
          m->attitude[0] = heading;
          float normal[3];
          m->position[1] = TerrainHeightAt(p, normal);
          float sh = std::sin(heading), ch = std::cos(heading);
          // Tilts the member to the ground from the normal's parts along and across its heading.
          // On flat ground, normal 0, 1, 0, both angles come out as about zero.
          m->attitude[1] = -std::atan2(sh * normal[0] + ch * normal[2], normal[1]);
          m->attitude[2] = std::atan2(normal[1], sh * normal[2] - ch * normal[0]) - 1.5708f;
        }
        i++;
        cell[0] += dx * std::cos(h);
        cell[2] += dx * std::sin(h);
      }
      // Each new row is measured from the area's corner, since the cell has moved along the
      // columns.
      cell[0] = start[0] + r * dy * std::sin(h);
      cell[2] = start[2] - r * dy * std::cos(h);
    }
  }
  return i;
}
