// Unit groups: the member storage of aggregates, the members of new flights, and divisions
// filled with a random mix from the per-side compositions and laid out over the ground.
#pragma once

#include <cstdint>

class Entity;
class Aggregate;
struct EntityType;

constexpr int kGroupCapacity = 40;
constexpr int kDivisionNumbers = 35;
constexpr int kDivisionCategories = 5;

// The creation record the planner's entity creator reads: the type name first, the side in
// the eleventh word.
struct PlannerCreationRecord {
  char typeName[32];
  int32_t words[2];
  int32_t side;
};

// The group's extra record; the planner's initialiser gives its defaults.
struct GroupExtra {
  int32_t division;    // index into the composition tables, 0 .. 34
  int32_t layoutKind;  // 2: the categories' facing offsets apply
  float strength;
  int32_t words[11];
  float factors[5];
};

struct DivisionCategory {
  struct Pair {
    const char* name;  // empty: never drawn
    float probability;
  } pairs[3];
  float share;        // trunc(share x 40) members
  int32_t words[2];   // not read here
};

struct DivisionComposition {
  DivisionCategory categories[kDivisionCategories];
};

struct DivisionLayout {
  struct Area {
    int32_t x0, y0, x1, y1;  // percent of the layout square; y0 the far edge
  } areas[kDivisionCategories];
  float facing[kDivisionCategories];
  float size;
};

// The composition and layout of a division number for a side (1 Allied, any other Axis);
// null for a number outside 0 .. 34.
const DivisionComposition* DivisionCompositionFor(int side, int number);
const DivisionLayout* DivisionLayoutFor(int side, int number);
// Members a category asks for, and the whole composition's total.
int DivisionCategoryCount(const DivisionCategory& category);
int DivisionCompositionTotal(const DivisionComposition& composition);

int GroupAllocMembers(Aggregate* group);
// True while the group has member storage with a free slot.
bool GroupHasRoom(const Aggregate* group);
// Adds a new member: into the world, under the group's commander, owner of its weapons.
void GroupAddMember(Aggregate* group, Entity* member);
int GroupCapacity(Aggregate* group);
void GroupCreateDivision(Aggregate* group);
int GroupLayoutMembers(Aggregate* group, const DivisionLayout* layout, const DivisionComposition* composition);
void GroupAreaPoint(Aggregate* group, const int32_t point[2], float out[3], float size);
void GroupSpreadPoint(Aggregate* group, float point[3], int placed);
// Makes the aggregate the owner of its commander.
void AggregateBindCommander(Aggregate* group);
// Creates a group's members: a flight's of the type, a division's at random; answers 1.
int GroupCreateMembers(Entity* group, const EntityType* type);
