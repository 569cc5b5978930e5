// The built-in division compositions and layouts, and which division number uses which.
#include "world/groups.h"

namespace {

using C = DivisionCategory;

// Holds the fixed make-up and layout of army divisions and picks them by side and division number.
// A composition has five categories, each with up to three types and their fractions plus the
// category's share of the group; an empty name with fraction 0 fills an unused place.
// DivisionCompositionFor and DivisionLayoutFor choose a table, and the count functions turn shares
// into whole members. The shares add up to 1 in every table, which keeps the total within the
// group's capacity.
constexpr C Cat(const char* a, float pa, const char* b, float pb, const char* c, float pc, float share) {
  return C{{{a, pa}, {b, pb}, {c, pc}}, share, {40, 100}};
}

// Allied divisions 0 to 3.
const DivisionComposition kA1 = {{
    Cat("M18", 0.7f, "M5", 0.3f, "", 0, 0.2f),
    Cat("M3", 0.2f, "HUMANRUN", 0.8f, "", 0, 0.3f),
    Cat("M40", 0.6f, "US105MM", 0.4f, "", 0, 0.2f),
    Cat("M16", 1.0f, "", 0, "", 0, 0.15f),
    Cat("GMCTRUCK", 0.7f, "GMCSMALL", 0.3f, "", 0, 0.15f),
}};
// Allied divisions 4 to 14. GMCTRUCK stands in two categories, so a type name does not identify a
// category.
const DivisionComposition kA2 = {{
    Cat("SHERMANM4", 0.5f, "M5", 0.2f, "M18", 0.3f, 0.2f),
    Cat("M3", 0.4f, "HUMANRUN", 0.4f, "GMCTRUCK", 0.2f, 0.3f),
    Cat("M40", 0.6f, "US105MM", 0.4f, "", 0, 0.2f),
    Cat("M16", 1.0f, "", 0, "", 0, 0.15f),
    Cat("GMCTRUCK", 0.5f, "GMCSMALL", 0.3f, "wrecker", 0.2f, 0.15f),
}};
// Allied divisions 15 to 32.
const DivisionComposition kA3 = {{
    Cat("M18", 0.5f, "M5", 0.5f, "", 0, 0.2f),
    Cat("M3", 0.2f, "HUMANRUN", 0.8f, "", 0, 0.3f),
    Cat("US150MM", 0.6f, "US105MM", 0.4f, "", 0, 0.2f),
    Cat("M16", 1.0f, "", 0, "", 0, 0.15f),
    Cat("GMCTRUCK", 0.5f, "GMCSMALL", 0.5f, "", 0, 0.15f),
}};
// Allied divisions from 33 up; differs from kA3 only in the even split between M3 and HUMANRUN.
const DivisionComposition kA4 = {{
    Cat("M18", 0.5f, "M5", 0.5f, "", 0, 0.2f),
    Cat("M3", 0.5f, "HUMANRUN", 0.5f, "", 0, 0.3f),
    Cat("US150MM", 0.6f, "US105MM", 0.4f, "", 0, 0.2f),
    Cat("M16", 1.0f, "", 0, "", 0, 0.15f),
    Cat("GMCTRUCK", 0.5f, "GMCSMALL", 0.5f, "", 0, 0.15f),
}};
// Axis divisions 0 and 1. The fourth category takes 0.3 here, against 0.15 in the other tables,
// and the third and fifth give way with 0.1 each.
const DivisionComposition kX1 = {{
    Cat("JAGPANZERIV", 0.3f, "STUG3", 0.7f, "", 0, 0.2f),
    Cat("SDKFZ", 0.2f, "HUMANRUN", 0.5f, "AXISMOTO", 0.3f, 0.3f),
    Cat("W40", 0.6f, "AXIS105MM", 0.4f, "", 0, 0.1f),
    Cat("WHIRLWIND", 1.0f, "", 0, "", 0, 0.3f),
    Cat("OPEL", 0.3f, "HORSEWAGON", 0.5f, "kubel", 0.2f, 0.1f),
}};
// Axis divisions 2 to 4.
const DivisionComposition kX2 = {{
    Cat("PANZER", 0.5f, "PANTHER", 0.5f, "", 0, 0.2f),
    Cat("SDKFZ", 0.4f, "HUMANRUN", 0.6f, "", 0, 0.3f),
    Cat("W40", 1.0f, "", 0, "", 0, 0.2f),
    Cat("WHIRLWIND", 1.0f, "", 0, "", 0, 0.15f),
    Cat("OPEL", 0.3f, "KETTEN", 0.3f, "kubel", 0.4f, 0.15f),
}};
// Axis divisions 5 and 6.
const DivisionComposition kX3 = {{
    Cat("JAGPANZERIV", 0.3f, "STUG3", 0.5f, "SDKFZ", 0.2f, 0.2f),
    Cat("SDKFZ", 0.5f, "HUMANRUN", 0.5f, "", 0, 0.3f),
    Cat("AXIS150MM", 0.6f, "AXIS105MM", 0.4f, "", 0, 0.2f),
    Cat("WHIRLWIND", 1.0f, "", 0, "", 0, 0.15f),
    Cat("OPEL", 0.3f, "HORSEWAGON", 0.5f, "kubel", 0.2f, 0.15f),
}};
// Axis divisions 7 to 10.
const DivisionComposition kX4 = {{
    Cat("PANZER", 0.5f, "PANTHER", 0.5f, "", 0, 0.2f),
    Cat("SDKFZ", 0.4f, "HUMANRUN", 0.4f, "AXISMOTO", 0.2f, 0.3f),
    Cat("AXIS150MM", 0.4f, "AXIS105MM", 0.4f, "W40", 0.2f, 0.2f),
    Cat("WHIRLWIND", 1.0f, "", 0, "", 0, 0.15f),
    Cat("OPEL", 0.4f, "KETTEN", 0.3f, "kubel", 0.2f, 0.15f),
}};
// Axis divisions 11 to 14, the only ones with KINGTIGER.
const DivisionComposition kX5 = {{
    Cat("PANZER", 0.3f, "PANTHER", 0.4f, "KINGTIGER", 0.3f, 0.2f),
    Cat("SDKFZ", 0.3f, "HUMANRUN", 0.4f, "AXISMOTO", 0.3f, 0.3f),
    Cat("AXIS150MM", 0.3f, "W40", 0.3f, "AXIS105MM", 0.4f, 0.2f),
    Cat("WHIRLWIND", 1.0f, "", 0, "", 0, 0.15f),
    Cat("OPEL", 0.4f, "kubel", 0.3f, "KETTEN", 0.3f, 0.15f),
}};
// Axis divisions 15 to 29.
const DivisionComposition kX6 = {{
    Cat("JAGPANZERIV", 0.3f, "STUG3", 0.5f, "kubel", 0.2f, 0.2f),
    Cat("SDKFZ", 0.2f, "HUMANRUN", 0.5f, "AXISMOTO", 0.3f, 0.3f),
    Cat("W40", 0.6f, "AXIS105MM", 0.4f, "", 0, 0.2f),
    Cat("WHIRLWIND", 1.0f, "", 0, "", 0, 0.15f),
    Cat("OPEL", 0.3f, "HORSEWAGON", 0.5f, "kubel", 0.2f, 0.15f),
}};
// Axis divisions from 30 up.
const DivisionComposition kX7 = {{
    Cat("JAGPANZERIV", 0.3f, "STUG3", 0.7f, "", 0, 0.2f),
    Cat("SDKFZ", 0.2f, "HUMANRUN", 0.8f, "", 0, 0.3f),
    Cat("AXIS150MM", 0.6f, "AXIS105MM", 0.4f, "", 0, 0.2f),
    Cat("WHIRLWIND", 1.0f, "", 0, "", 0, 0.15f),
    Cat("OPEL", 0.3f, "HORSEWAGON", 0.5f, "kubel", 0.2f, 0.15f),
}};

// Used for Allied numbers up to 32 and Axis numbers up to 27; kL2 serves the numbers above.
const DivisionLayout kL1 = {{{6, 84, 94, 58}, {20, 100, 80, 76}, {32, 16, 68, 0}, {16, 42, 84, 26}, {26, 64, 74, 36}},
                            {0, 0, 0, 0, 0},
                            3000.0f};
const DivisionLayout kL2 = {{{0, 80, 100, 48}, {20, 100, 80, 76}, {40, 10, 60, 0}, {0, 78, 100, 20}, {20, 60, 80, 20}},
                            {0, 0, 0, 0, 0},
                            3000.0f};

const DivisionComposition* AlliedComposition(int n) { return n <= 3 ? &kA1 : n <= 14 ? &kA2 : n <= 32 ? &kA3 : &kA4; }
const DivisionLayout* AlliedLayout(int n) { return n <= 32 ? &kL1 : &kL2; }

// The tests must stay in rising order, as each relies on the earlier ones having failed: 14 gives
// kX5 and 15 gives kX6.
const DivisionComposition* AxisComposition(int n) {
  if (n <= 1) return &kX1;
  if (n <= 4) return &kX2;
  if (n <= 6) return &kX3;
  if (n <= 10) return &kX4;
  if (n <= 14) return &kX5;
  if (n <= 29) return &kX6;
  return &kX7;
}
const DivisionLayout* AxisLayout(int n) { return n <= 27 ? &kL1 : &kL2; }

}  // namespace

// Any side other than 1 gets the Axis tables. The result points to a constant table that the
// caller must not free, or is null for a number out of range.
const DivisionComposition* DivisionCompositionFor(int side, int n) {
  if (n < 0 || n >= kDivisionNumbers) return nullptr;
  return side == 1 ? AlliedComposition(n) : AxisComposition(n);
}

// Uses the same number range as DivisionCompositionFor, so both are null together. The layout
// changes at its own numbers, though: Axis 28 pairs kX6 with kL2.
const DivisionLayout* DivisionLayoutFor(int side, int n) {
  if (n < 0 || n >= kDivisionNumbers) return nullptr;
  return side == 1 ? AlliedLayout(n) : AxisLayout(n);
}

int DivisionCategoryCount(const DivisionCategory& c) {
  float members = c.share * kGroupCapacity;
  // The fraction is cut off, not rounded: were the capacity 50, a share of 0.15 would give 7.5 and
  // so 7. A share that is negative, not a number or above the whole group gives 0.
  return members > 0 && members <= kGroupCapacity ? static_cast<int>(members) : 0;
}

// Adds the counts after each is cut to a whole number, so the total can fall short of the
// capacity: with a capacity of 50, kA1 would give 10 + 15 + 10 + 7 + 7 = 49.
int DivisionCompositionTotal(const DivisionComposition& composition) {
  int total = 0;
  for (const auto& c : composition.categories) total += DivisionCategoryCount(c);
  return total;
}
