// The built-in collision shapes and their one preparation per run.
#include <algorithm>
#include <cstring>

#include "app/config.h"
#include "flight/collide.h"

namespace {

// Values at model scale.
const AircraftCollisionShape kAircraft[kAircraftShapeCount] = {
    {5.6f, {0, -0.2f, -0.2f}, {5.6f, 0.15f, 1}, {0, 0.1f, -1}, {0.4f, 0.6f, 4.3f}, 0x1000},       // P51
    {7.7f, {0, 0.5f, -0.2f}, {7.7f, 0.2f, 1.2f}, {0, 0, -2}, {3, 0.6f, 5}, 0x1001},               // P38
    {5, {0, 0.2f, 0}, {5, 0.15f, 1}, {0, 0.2f, -1.3f}, {0.6f, 0.7f, 4.5f}, 0x1002},                // P47
    {4.8f, {0, -0.2f, 0.2f}, {4.8f, 0.15f, 0.8f}, {0, 0.2f, -1.1f}, {0.4f, 0.6f, 4.4f}, 0x1003},  // BF109
    {6, {0, -0.3f, 0}, {6, 0.15f, 1.1f}, {0, 0.1f, -1.1f}, {0.6f, 0.6f, 5.4f}, 0x1004},            // ME262
    {5.5f, {0, -0.2f, -0.1f}, {5.4f, 0.2f, 1.15f}, {0, 0.2f, -1.6f}, {0.6f, 0.6f, 4.4f}, 0x1005}, // FW190
    {16.4f, {0, 1, 0}, {16.4f, 0.2f, 2}, {0, 0, -2}, {1, 1.2f, 9.2f}, 0x1006},                     // B24
    {7.5f, {0, 0.2f, 0.2f}, {7.5f, 0.2f, 1.2f}, {0, -0.4f, -0.5f}, {0.7f, 0.6f, 5.9f}, 0x1007},   // AR234
    {11.5f, {0, 0.3f, 0.5f}, {11.5f, 0.4f, 2.2f}, {0, 0.3f, -2.3f}, {0.8f, 0.8f, 7.6f}, 0x1008},  // HE111
    {10, {0, 0.4f, 0.4f}, {10, 0.2f, 1.6f}, {0, 0, -1.6f}, {0.5f, 0.8f, 6.8f}, 0x1009},            // JU88
    {10, {0, 0.4f, 0.4f}, {10, 0.2f, 1.6f}, {0, 0, -1.6f}, {0.7f, 0.8f, 6.8f}, 0x100E},            // C47
    {6, {0, 0.4f, 0.4f}, {10, 0.2f, 1.6f}, {0, 0, -1.6f}, {0.7f, 0.8f, 6.8f}, 0x100F},             // V1
    {15.5f, {0, 0, 0}, {15.5f, 0.4f, 2.4f}, {0, 0.6f, -3}, {1, 1.2f, 11}, 0x100A},                 // B17
    {9.7f, {0, 0.7f, -0.4f}, {9.7f, 0.2f, 1.9f}, {0, 0.1f, -1.4f}, {1, 1.1f, 8.2f}, 0x100B},      // B26
    {5, {0, -0.2f, 0.2f}, {5, 0.2f, 1}, {0, 0.1f, -1}, {0.4f, 0.6f, 3.9f}, 0x100C},                // SPITFIRE
};

// The index starts at -1 and gets its value from CollisionInitTables once the rows are sorted. The
// arguments run radius, box centre, box half extents.
constexpr VehicleCollisionShape V(uint32_t kind, float r, float cx, float cy, float cz, float hx, float hy, float hz) {
  return {-1, r, {cx, cy, cz}, {hx, hy, hz}, kind};
}

// As stored, before sorting.
const VehicleCollisionShape kVehicles[kVehicleShapeCount] = {
    V(0x3000, 3, 0, 0.5f, -0.5f, 2, 2.2f, 3.3f),      // KINGTIGER
    V(0x3001, 3, 0, 0, 0, 1.5f, 1.5f, 1.5f),          // JEEP
    V(0x3002, 3, 0, 0.5f, 0, 1.5f, 2.1f, 2.8f),       // PANZER
    V(0x3003, 3, 0, 0, 0, 1.5f, 1.5f, 1.5f),          // RUNWAY
    V(0x3004, 3, 0, 0.5f, -1, 2.2f, 2.3f, 3.3f),      // PANTHER
    V(0x3005, 3, 0, 1.2f, 0, 1.5f, 1.5f, 1.5f),       // PZKB1
    V(0x3006, 3, 0, 1.2f, -0.5f, 1.5f, 2, 2.7f),      // SHERMANM4
    V(0x3007, 3, 0, 1.2f, -0.5f, 1.5f, 2, 2.7f),      // SHERMANM4A3
    V(0x3008, 3, 0, 0, 0, 1.5f, 2.4f, 2.4f),          // M5
    V(0x3009, 3, 0, 0, 0, 2.5f, 2.3f, 2.5f),          // ALLIEDFLAKGUN
    V(0x300A, 3, 0, 1.2f, -0.2f, 1, 1.4f, 3.1f),      // GMCTRUCK
    V(0x300B, 3, 0, 0.5f, 0, 1.5f, 2.4f, 3),          // M16
    V(0x300C, 3, 0, 0, 0, 1.5f, 2.4f, 3),             // M3
    V(0x300D, 3, 0, 0, 0, 1.5f, 2.4f, 3),             // SDKFZ
    V(0x300E, 3, 0, 0.5f, 0, 1.5f, 1.7f, 2.5f),       // M18
    V(0x300F, 3, 0, 0.5f, 0, 1.5f, 1.5f, 1.5f),       // PZKV
    V(0x3010, 3, 0, 0, 0, 1.5f, 1.9f, 2.4f),          // STUG3
    V(0x3011, 3, 0, 0, 0, 1.5f, 1.7f, 2.8f),          // US105MM
    V(0x3012, 3, 0, 0, 0, 1.5f, 2.2f, 2.8f),          // US150MM
    V(0x3013, 3, 0, 0, 0, 1.5f, 1.7f, 2.8f),          // AXIS105MM
    V(0x3014, 3, 0, 0, 0, 1.5f, 1.7f, 2.8f),          // AXIS150MM
    V(0x3015, 3, 0.4f, 0.5f, 0, 0.9f, 1, 1.3f),       // AXISMOTO
    V(0x3016, 3, 0, 0.5f, 0, 1.5f, 2, 2.7f),          // WESPE
    V(0x3017, 3, 0, 0.5f, -1, 1.7f, 1.9f, 3.3f),      // M40
    V(0x3018, 3, 0, 0, 0, 1, 2.2f, 3),                // WRECKER
    V(0x3019, 3, 0, 0, 0, 1.3f, 1.8f, 2),             // KUBEL
    V(0x301A, 3, 0, 0.5f, 0, 1.5f, 1.5f, 2.7f),       // JAGPANZERIV
    V(0x301B, 3, 0, 0, 0, 1, 1.4f, 3.1f),             // OPEL
    V(0x301C, 3, 0, 0, 0, 1, 1.4f, 3.1f),             // GMCSMALL
    V(0x301D, 3, 0, 0, 0, 1.5f, 1.5f, 1.5f),          // HUMANRUN
    V(0x301E, 3, 0, 0, 0, 1.5f, 1.5f, 1.5f),          // (no kind)
    V(0x301F, 3, 0, 0, 0, 1.5f, 1.8f, 1.5f),          // AXISFLAKGUN
    V(0x3020, 3, 0, 0.5f, 0, 1.5f, 2, 2.7f),          // WHIRLWIND
    V(0x3021, 3, 0, 0.5f, 0, 1.5f, 2.4f, 3),          // W40
    V(0x3022, 3, 0, 0, 0, 0.9f, 1.5f, 1.7f),          // KETTEN
    V(0x3023, 3, 0, 0, 0, 1.3f, 1.8f, 2.8f),          // HORSEWAGON
    V(0x3024, 3, 0, 0, 0, 5.2f, 37.3f, 4.2f),         // FLAKTOWER
    V(0x301D, 3, 0, 1.2f, 0, 0.8f, 0.8f, 0.8f),       // HUMANRUN
    V(0x3025, 10, 0, 1.2f, 0, 9.5f, 9.5f, 9.5f),      // HUMANGROUP
};

// The order of these rows matters: CollisionRoundScenery takes row 0 for 0x4015 and row 1 for
// anything else, without a search, and this table is not sorted.
const SceneryCollisionShape kScenery[kSceneryShapeCount] = {
    {3, {0, 0, 0}, {3, 3, 3}, 0x4015},        // DEER
    {3, {0, 0, 0}, {0.9f, 0.9f, 0.9f}, 0x4014},  // PARACHUTE
};

// True while the working tables are scaled and the vehicle table is sorted. It keeps the scale
// from being applied twice and tells CollisionVehicleRecord whether it may search by halves.
bool Prepared = false;

void Scale(float* values, int n, float s) {
  for (int i = 0; i < n; i++) values[i] *= s;
}

}  // namespace

// Working copies that the collision tests read and CollisionInitTables changes in place; the
// constant tables above keep the unscaled values for CollisionRestoreTables.
AircraftCollisionShape CollisionAircraftShapes[kAircraftShapeCount];
VehicleCollisionShape CollisionVehicleShapes[kVehicleShapeCount];
SceneryCollisionShape CollisionSceneryShapes[kSceneryShapeCount];

namespace {
// The constructor fills the tables during static initialization, so they hold unscaled shapes even
// before CollisionInitTables runs. Scaling is left to that call, which reads WorldScale.
struct Loader {
  Loader() { CollisionRestoreTables(); }
} LoadTables;
}  // namespace

// Returns all three tables to model scale and stored order. Clearing Prepared is what lets the
// next CollisionInitTables scale and sort again; until then vehicle records are searched row by
// row.
void CollisionRestoreTables() {
  std::memcpy(CollisionAircraftShapes, kAircraft, sizeof kAircraft);
  std::memcpy(CollisionVehicleShapes, kVehicles, sizeof kVehicles);
  std::memcpy(CollisionSceneryShapes, kScenery, sizeof kScenery);
  Prepared = false;
}

int32_t CollisionVehicleCompare(const VehicleCollisionShape* a, const VehicleCollisionShape* b) {
  // The unsigned difference wraps and the cast gives it a sign: 0x3000 - 0x3001 becomes -1. The
  // order holds while kinds lie less than 2^31 apart.
  return static_cast<int32_t>(a->kind - b->kind);
}

// A second call does nothing: with WorldScale 2 a radius of 5.6 becomes 11.2, and would become
// 22.4 without the guard. A vehicle row number kept from before the sort may afterwards name
// another vehicle.
void CollisionInitTables() {
  if (Prepared) return;
  float s = WorldScale;
  for (auto& a : CollisionAircraftShapes) {
    a.radius *= s;
    Scale(a.wingCentre, 3, s), Scale(a.wingHalf, 3, s), Scale(a.fuselageCentre, 3, s), Scale(a.fuselageHalf, 3, s);
  }
  // Kind 0x301D has two rows, so the sort must be stable: the one with half extents of 1.5 stays
  // ahead of the one with 0.8, whatever the library's sorting method.
  std::stable_sort(std::begin(CollisionVehicleShapes), std::end(CollisionVehicleShapes),
                   [](const VehicleCollisionShape& a, const VehicleCollisionShape& b) {
                     return CollisionVehicleCompare(&a, &b) < 0;
                   });
  for (int i = 0; i < kVehicleShapeCount; i++) {
    VehicleCollisionShape& v = CollisionVehicleShapes[i];
    // The index is set after the sort, because CollisionVehicleRecord returns it as the row's
    // place in this table.
    v.index = i;
    v.radius *= s;
    Scale(v.boxCentre, 3, s), Scale(v.boxHalf, 3, s);
  }
  for (auto& c : CollisionSceneryShapes) {
    c.radius *= s;
    Scale(c.boxCentre, 3, s), Scale(c.boxHalf, 3, s);
  }
  Prepared = true;
}

// An unknown kind falls back to row 0, the P51 shape, so callers can use the result as a subscript
// directly. The vehicle search returns -1 instead, and its callers must test for it.
uint32_t CollisionAircraftIndex(uint32_t kind) {
  for (uint32_t i = 0; i < kAircraftShapeCount; i++)
    if (CollisionAircraftShapes[i].kind == kind) return i;
  return 0;
}

int32_t CollisionVehicleRecord(uint32_t kind) {
  // The search needs the sorted table: an unprepared one is searched in full.
  if (!Prepared) {
    // Before preparation the stored index is still -1, so the row number is worked out from the
    // row's address.
    for (const auto& v : CollisionVehicleShapes)
      if (v.kind == kind) return static_cast<int32_t>(&v - CollisionVehicleShapes);
    return -1;
  }
  VehicleCollisionShape key{};
  key.kind = kind;
  int lo = 0, hi = kVehicleShapeCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int32_t c = CollisionVehicleCompare(&key, &CollisionVehicleShapes[mid]);
    // Halving need not meet the first of two equal rows. With the 39 rows above, 0x301D is
    // compared at row 19 and then found at row 29, which is the first of its pair.
    if (c == 0) return CollisionVehicleShapes[mid].index;
    if (c < 0) hi = mid - 1; else lo = mid + 1;
  }
  return -1;
}
