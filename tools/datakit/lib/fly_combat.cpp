// Data kit: the combat scenes and their tracker.
#include "datakit/lib/fly_combat.h"

#include <array>
#include <cmath>
#include <algorithm>
#include <cstdio>

#include "ai/controllers.h"
#include "ai/pilot.h"
#include "app/mem.h"
#include "datakit/lib/fly.h"
#include "datakit/lib/fly_patrol.h"
#include "flight/driving.h"
#include "flight/flightmodel.h"
#include "flight/gunround.h"
#include "flight/sampleflight.h"
#include "flight/vehicles.h"
#include "flight/weaponowner.h"
#include "flight/weapons.h"
#include "missions/kills.h"
#include "missions/loadouts.h"
#include "render/visual.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/waypoints.h"

namespace datakit {

namespace {

constexpr float kPi = 3.14159265f;
// Metres per second in one mile per hour: 250 mph is 111.76 m/s.
constexpr float kMph = 0.44704f;
// Open ground south of Liege.
constexpr float kX0 = 78300, kZ0 = 86000;

// Armed with the load-out of the key, or else every gun mount row of its kind.
void Arm(Entity* e, const char* key) {
  uint32_t subtype = e->Subtype();
  // Without a key, or with one that gives a negative index, the block is built below from the gun
  // mount table.
  int index = key ? LoadoutIndexByKey(key, subtype) : -1;
  WeaponBlock* w = index >= 0 ? WeaponLoadoutBuild(index, subtype, e) : nullptr;
  if (!w) {
    w = WeaponBlockInit(static_cast<WeaponBlock*>(PoolAlloc(PoolSimNoFree, sizeof(WeaponBlock), 1)));
    int rows = 0;
    const GunMountRow* table = GunMountTable(&rows);
    // The table holds the mounts of all owners, so the rows are filtered by the entity's subtype.
    // A kind without rows gets a block with no guns.
    for (int i = 0; i < rows; i++)
      if (table[i].ownerKind == subtype) WeaponPushGun(w, WeaponMakeGun(&table[i]));
    w->gunSelection = 3;
  }
  // The block gets its owner before it is attached, and the ammunition is counted last, when the
  // guns are in place.
  WeaponSetOwner(w, e);
  e->AttachWeapons(w);
  WeaponCountGunAmmo(w);
}

// Keeps the horizontal speed and the climb rate and changes the direction. The velocity must turn
// with the attitude, or the aircraft would start out flying sideways.
void TurnTo(Aircraft* a, float heading) {
  float speed = std::sqrt(a->velocity[0] * a->velocity[0] + a->velocity[2] * a->velocity[2]);
  a->attitude[0] = heading;
  // Heading 0 points along +z and a quarter turn along +x. For 111.76 m/s and a heading of kPi, x
  // becomes practically 0 and z -111.76.
  a->velocity[0] = speed * std::sin(heading);
  a->velocity[2] = speed * std::cos(heading);
  FlightSetOrientation(a);
}

Aircraft* Plane(const char* kind, int side, float x, float y, float z, float mph, float heading, const char* loadout,
                CombatScene* s) {
  const float at[3] = {x, y, z};
  Aircraft* a = SampleFlightPlaceAircraft(kind, side, at, mph * kMph, false, nullptr);
  // An aircraft without a flight step is treated like an unknown kind, and the scene then fails to
  // build.
  if (!a || !a->flightStep) return nullptr;
  a->side = side;
  TurnTo(a, heading);
  Arm(a, loadout);
  // The tracker learns its units from this list, so whatever is to appear in the kill and round
  // lines has to be entered here.
  s->units.push_back(a);
  return a;
}

// A flight of planes abreast behind a leader (formation slots), heading along `heading`.
bool Flight(const char* kind, int side, int count, float x, float y, float z, float mph, float heading, const char* loadout,
            std::vector<Aircraft*>* out, CombatScene* s) {
  for (int i = 0; i < count; i++) {
    float slot[3] = {0, 0, 0};
    AIFormationSlot(i, slot);
    float size = 12;  // the slots in units of 12 m: wingmen some 40 m apart
    float sn = std::sin(heading), cs = std::cos(heading);
    // Turns the slot from the formation's axes into the world's. With a heading of kPi, a slot of
    // 3 and -2 lands 36 m towards -x and 24 m towards +z of the given point, which is behind and
    // to the right for an aircraft flying towards -z.
    Aircraft* a = Plane(kind, side, x + (slot[0] * cs + slot[2] * sn) * size, y, z + (slot[2] * cs - slot[0] * sn) * size,
                        mph, heading, loadout, s);
    if (!a) return false;
    out->push_back(a);
  }
  return true;
}

GroundVehicle* Vehicle(const char* kind, int side, float x, float z, float heading, CombatScene* s) {
  EntityType* type = EntityTypeGet(kind);
  // An unknown kind is turned away before anything has been created or added to the world.
  if (!type) return nullptr;
  auto* v = EntityNew<GroundVehicle>();
  v->type = type;
  EntitySetupVisual(v, 0);
  v->side = side;
  // The height is not set here; aligning the vehicle to the ground further down takes care of it.
  v->position[0] = x, v->position[2] = z;
  v->attitude[0] = heading;
  GroundVehicleSetAI(v, 1);
  VehicleCreatePhysics(v);
  VehicleAlignToGround(v);
  Arm(v, "TANK");
  // Added to the world last, when its controller, physics and weapons are complete.
  EntityAdd(v, 1, -1);
  s->units.push_back(v);
  return v;
}

// A division of the vehicles (its commander enrols them when the flight is entered).
Aggregate* Division(int side, const std::vector<GroundVehicle*>& members) {
  EntityType* type = EntityTypeGetByCodes(kClassAggregate, 0x6002);
  if (!type || members.empty()) return nullptr;
  auto* g = EntityNew<Aggregate>();
  g->type = type;
  EntitySetupVisual(g, 0);
  // The member table has to exist before the loop below, which writes into it up to its capacity.
  GroupAllocMembers(g);
  g->side = side;
  if (auto* extra = static_cast<GroupExtra*>(g->extra)) {
    extra->division = -1;  // no drawn members: these are the division
    extra->strength = 100;
  }
  // Created and bound before the members are enrolled, since enrolling a vehicle goes through the
  // commander.
  g->commander = DivisionCommanderCreate();
  AggregateBindCommander(g);
  for (int i = 0; i < 3; i++) g->position[i] = members[0]->position[i];
  for (GroundVehicle* v : members) {
    // Vehicles beyond the capacity stay in the world without a parent and outside the division.
    if (g->count >= g->capacity) break;
    v->parent = g;
    DivisionCommanderAddMember(g->commander, v);
    g->members[g->count++] = v;
  }
  EntityAdd(g, 1, -1);
  return g;
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// The first waypoint of the leader's flight made an armed one: the vehicles of the target
// class within 2 miles.
bool ArmedFirstWaypoint(Aircraft* leader, int targetClass, std::string* error) {
  // Looks the waypoint up by the leader's flight index, so the flight must have been made first.
  // Both callers do this after SampleFlightMakeFlight.
  FlightWaypoint* w = FlightWaypointTable[leader->flightIndex][0];
  if (!w) return Fail(error, "no waypoint");
  w->action = kActionArmedRecon;
  w->targetClass = targetClass;
  w->radius = 2;
  return true;
}

bool Dogfight(CombatScene* s, std::string* error) {
  std::vector<Aircraft*> fighters, bombers, axis;
  // The escort trails the bombers by 800 m; the enemy comes head-on from 6 km ahead of them.
  if (!Flight("P51", kSideAllied, 2, kX0 + 100, 1500, kZ0 - 800, 250, 0, "P51_FIGHTER", &fighters, s) ||
      !Flight("B17", kSideAllied, 2, kX0, 1500, kZ0, 180, 0, "B17_EMPTY", &bombers, s) ||
      !Flight("BF109", kSideAxis, 3, kX0, 1500, kZ0 + 6000, 250, kPi, "ME109_FIGHTER", &axis, s))
    return Fail(error, "the sample world lacks the P-51, the B-17 or the Bf 109");
  // The leader of the escort is the player's aircraft. Its flight gets a waypoint 20 km north, the
  // same distance as the bombers', while the enemy's lies 14 km south, so the two sides fly
  // through each other. Bombers at 180 mph and fighters at 250 close at about 192 m/s and cover
  // the 6 km in some 31 s.
  s->player = fighters[0];
  SampleFlightMakeFlight(kSideAllied, fighters, {{kX0 + 100, 1500, kZ0 + 20000}}, 250);
  SampleFlightMakeFlight(kSideAllied, bombers, {{kX0, 1500, kZ0 + 20000}}, 180);
  SampleFlightMakeFlight(kSideAxis, axis, {{kX0, 1500, kZ0 - 14000}}, 250);
  return true;
}

bool Armour(CombatScene* s, std::string* error) {
  std::vector<GroundVehicle*> allied, axis;
  // Each division in a column 25 m apart, the two heads 800 m apart and facing each other.
  for (int i = 0; i < 6; i++) {
    // Vehicle i stands 25 m behind the one before it. The heads are at kZ0 and kZ0 + 800, and the
    // sixth vehicles at kZ0 - 125 and kZ0 + 925.
    GroundVehicle* a = Vehicle("SHERMANM4", kSideAllied, kX0, kZ0 - 25 * i, 0, s);
    GroundVehicle* b = Vehicle("PANZER", kSideAxis, kX0, kZ0 + 800 + 25 * i, kPi, s);
    if (!a || !b) return Fail(error, "the sample world lacks the SHERMANM4 or the PANZER");
    allied.push_back(a), axis.push_back(b);
  }
  if (!Division(kSideAllied, allied) || !Division(kSideAxis, axis)) return Fail(error, "no division type");
  std::vector<Aircraft*> fighters;
  if (!Flight("P51", kSideAllied, 1, kX0 - 1500, 1000, kZ0 - 1000, 250, 0, "P51_FIGHTER", &fighters, s))
    return Fail(error, "the sample world lacks the P-51");
  s->player = fighters[0];
  // A square round the field, twice over.
  std::vector<std::array<float, 3>> square;
  for (int lap = 0; lap < 2; lap++)
    for (auto p : {std::array<float, 3>{kX0 - 1500, 1000, kZ0 + 2000}, {kX0 + 1500, 1000, kZ0 + 2000},
                   {kX0 + 1500, 1000, kZ0 - 1200}, {kX0 - 1500, 1000, kZ0 - 1200}})
      square.push_back(p);
  if (!SampleFlightMakeFlight(kSideAllied, fighters, square, 250)) return Fail(error, "no flight");
  // The first waypoint is an armed one over the Panzers: class 5 (Axis armour). With plain
  // waypoints the P-51 had nothing to attack and circled the fight without a shot.
  return ArmedFirstWaypoint(fighters[0], 5, error);
}

bool Strafe(CombatScene* s, std::string* error) {
  std::vector<Aircraft*> fighters;
  if (!Flight("P51", kSideAllied, 2, kX0, 300, kZ0, 250, 0, "P51_FIGHTER", &fighters, s))
    return Fail(error, "the sample world lacks the P-51");
  s->player = fighters[0];
  // The trucks stand in a row across the line of flight at -60, -20, 20 and 60 m from it, 6 km
  // ahead of the fighters, which need about 54 s to get there.
  for (int i = 0; i < 4; i++)
    if (!Vehicle("OPEL", kSideAxis, kX0 - 60 + 40 * i, kZ0 + 6000, 0, s)) return Fail(error, "the sample world lacks the OPEL");
  // The first waypoint lies over the trucks, and the second 20 km beyond gives the flight
  // somewhere to go after the attack.
  Aggregate* g = SampleFlightMakeFlight(kSideAllied, fighters, {{kX0, 300, kZ0 + 6000}, {kX0, 300, kZ0 + 26000}}, 250);
  if (!g) return Fail(error, "no flight");
  // The first waypoint is an armed one: class 8 (Axis other vehicles).
  return ArmedFirstWaypoint(fighters[0], 8, error);
}

std::string TypeName(const Entity* e) { return e->type ? e->type->name : "?"; }

// Adds up the chain of guns, and gives 0 for an entity without a weapon block.
float TotalAmmo(Entity* e) {
  WeaponBlock* w = e->GetWeapons();
  float sum = 0;
  for (GunRecord* g = w ? w->guns : nullptr; g; g = g->next) sum += g->ammunition;
  return sum;
}

}  // namespace

// The names must match those BuildCombatScene tells apart: RunFly uses this test to accept a scene
// before it opens the world.
bool IsCombatScene(const std::string& name) { return name == "dogfight" || name == "armour" || name == "strafe"; }

bool BuildCombatScene(const std::string& name, CombatScene* s, std::string* error) {
  if (name == "dogfight") return Dogfight(s, error);
  if (name == "armour") return Armour(s, error);
  if (name == "strafe") return Strafe(s, error);
  return Fail(error, "unknown scene " + name);
}

// Keeps ids and copies of the type and side instead of pointers, because a unit can be removed
// from the world and must still be named afterwards. The ammunition read here is the starting
// point for the count of rounds fired.
CombatTracker::CombatTracker(const CombatScene& scene, std::function<void(const std::string&)> sink) : sink_(std::move(sink)) {
  for (Entity* e : scene.units) {
    Unit u{e->id, TypeName(e), e->side, e->ClassWord() == kClassAircraft};
    u.ammoStart = u.ammoLeft = TotalAmmo(e);
    units_.push_back(u);
  }
}

std::string CombatTracker::Name(int id) const {
  // A negative id means that no shooter is known; it is tested first because the cast to unsigned
  // would turn it into a large id.
  if (id >= 0)
    for (const Unit& u : units_)
      if (u.id == static_cast<unsigned>(id)) {
        char line[96];
        std::snprintf(line, sizeof line, "%u %s side=%d", u.id, u.type.c_str(), u.side);
        return line;
      }
  return "none";
}

void CombatTracker::BeforeFrame() {
  // Takes a fresh picture of the gun rounds before the simulation moves them. AfterFrame compares
  // against it to tell new rounds from old and to find those that have gone.
  rounds_.clear();
  for (Entity* e = EntityFirstLocalProjectile(); e; e = EntityNextLocalProjectile()) {
    if (e->ClassWord() != kClassGunRound) continue;
    Round r{static_cast<GunRound*>(e)->ownerId, {}, {}};
    for (int i = 0; i < 3; i++) r.position[i] = e->position[i], r.velocity[i] = e->velocity[i];
    rounds_[e->id] = r;
  }
}

void CombatTracker::AfterFrame(float t, float step) {
  // Rounds new in this frame, by their owner (the player's guns may not use up their ammunition).
  for (Entity* e = EntityFirstLocalProjectile(); e; e = EntityNextLocalProjectile())
    if (e->ClassWord() == kClassGunRound && !rounds_.count(e->id)) {
      unsigned owner = static_cast<GunRound*>(e)->ownerId;
      for (Unit& u : units_)
        if (u.id == owner) u.roundsSeen++;
    }
  for (Unit& u : units_) {
    // A unit is reported lost once and then left out of the checks.
    if (u.lost) continue;
    Entity* e = EntityFindById(u.id);
    // When the entity has gone, the last reading stands and is used for the count at the end.
    if (e) u.ammoLeft = TotalAmmo(e);
    const char* how = nullptr;
    if (!e) {
      how = "destroyed";
    } else if (u.aircraft) {
      auto* a = static_cast<Aircraft*>(e);
      AIPilot* p = AIPilotOf(a);
      // Remembered while it is known, so that a later crash or bail-out can still be credited to
      // the last attacker.
      if (a->lastAttacker >= 0) u.lastShooter = a->lastAttacker;
      float agl = a->position[1] - TerrainHeightAt(a->position, nullptr);
      // The first cause that fits is the one reported, so a destroyed aircraft lying on the ground
      // counts as "destroyed" and not as "crash". The crash limit is 3 m above the terrain.
      if (a->IsDestroyed()) how = "destroyed";
      else if (p && p->status == kPilotDead) how = "pilot";
      else if (p && p->state == kPilotBailOut) how = "bailout";
      else if (agl < 3) how = "crash";
    } else {
      auto* v = static_cast<GroundVehicle*>(e);
      // A rise in damage means a hit in this frame. The vehicle gives no attacker here, so one is
      // worked out from the rounds that vanished.
      if (v->damagePercent > u.damage) {
        // The shooter: the round gone this frame that would have come nearest the vehicle.
        float best = 60;
        for (const auto& [id, r] : rounds_) {
          // A round that still exists has not hit anything, and the vehicle's own rounds are left
          // out.
          if (EntityFindById(id) || r.owner == u.id) continue;
          float d2 = 0;
          for (int i = 0; i < 3; i++) {
            // The round is carried one step on from where it was before the frame. At 900 m/s and
            // a step of 1/30 s that is 30 m, too far to ignore beside the 60 m limit.
            float d = r.position[i] + r.velocity[i] * step - v->position[i];
            d2 += d * d;
          }
          if (std::sqrt(d2) < best) best = std::sqrt(d2), u.lastShooter = static_cast<int>(r.owner);
        }
        // Raised to the new level, so the same damage is not credited again in the next frame.
        u.damage = v->damagePercent;
      }
      if (v->damagePercent >= 100) how = "destroyed";
    }
    if (!how) continue;
    u.lost = true;
    char line[256];
    std::snprintf(line, sizeof line, "kill t=%.2f victim=%s by=%s how=%s", static_cast<double>(t), Name(static_cast<int>(u.id)).c_str(),
                  Name(u.lastShooter).c_str(), how);
    sink_(line);
  }
}

void CombatTracker::Finish() {
  for (const Unit& u : units_) {
    if (!u.aircraft) continue;
    char line[128];
    // Takes the larger of ammunition used and rounds seen. With 0 used and 120 seen it reports
    // 120, and with 180 used and 170 seen it reports 180. Ammunition that grew counts as 0 used.
    std::snprintf(line, sizeof line, "rounds id=%u type=%s fired=%ld", u.id, u.type.c_str(),
                  std::max(std::lround(std::fmax(u.ammoStart - u.ammoLeft, 0.0f)), u.roundsSeen));
    sink_(line);
  }
}

}  // namespace datakit
