// Data kit: the flights of the sample flight, the patrol scene and the tracker.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ai/pilot.h"
#include "app/clock.h"
#include "app/mem.h"
#include "datakit/lib/fly.h"
#include "datakit/lib/fly_patrol.h"
#include "flight/sampleflight.h"
#include "flight/flightmodel.h"
#include "flight/pilot.h"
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
constexpr float kMph = 0.44704f;  // m/s per mph

// Turns an aircraft in level flight to a heading, keeping its speed.
void TurnTo(Aircraft* a, float heading) {
  float speed = std::sqrt(a->velocity[0] * a->velocity[0] + a->velocity[2] * a->velocity[2]);
  a->attitude[0] = heading;
  a->velocity[0] = speed * std::sin(heading);
  a->velocity[2] = speed * std::cos(heading);
  FlightSetOrientation(a);
}

Aircraft* Place(const char* kind, const float at[3], float mph, float heading, std::vector<Aircraft*>* all) {
  Aircraft* a = FlyLevelFlight(kind, kSideAllied, at, mph * kMph);
  if (!a || !a->flightStep) return nullptr;
  TurnTo(a, heading);
  all->push_back(a);
  return a;
}

// The wingmen of a leader, in level flight at their formation slots.
bool PlaceWingmen(const char* kind, Aircraft* leader, int count, float mph, std::vector<Aircraft*>* flight,
                  std::vector<Aircraft*>* all) {
  flight->push_back(leader);
  float size = AITargetHalfSize(leader);
  float s = std::sin(leader->attitude[0]), c = std::cos(leader->attitude[0]);
  for (int place = 1; place <= count; place++) {
    float slot[3];
    AIFormationSlot(place, slot);
    float at[3] = {leader->position[0] + (slot[0] * c + slot[2] * s) * size, leader->position[1] + slot[1] * size,
                   leader->position[2] + (slot[2] * c - slot[0] * s) * size};
    Aircraft* a = Place(kind, at, mph, leader->attitude[0], all);
    if (!a) return false;
    flight->push_back(a);
  }
  return true;
}

// Four waypoints `leg` metres apart round a wide right-hand curve: the first `ahead` metres
// straight ahead of the start (heading north), each further leg turned `turn` degrees to the right.
// The flight flies the curve in the two minutes of the scene; the turn back from the last
// waypoint to the first comes after it.
std::vector<std::array<float, 3>> Curve(float x, float z, float altitude, float ahead, float leg, float turn) {
  std::vector<std::array<float, 3>> points;
  float heading = 0;
  z += ahead;
  for (int i = 0; i < 4; i++) {
    points.push_back({x, altitude, z});
    heading += turn * kPi / 180;
    x += leg * std::sin(heading);
    z += leg * std::cos(heading);
  }
  return points;
}

}  // namespace

bool BuildPatrolScene(PatrolScene* scene, std::string* error) {
  // Over the plain south of Liege: the fighters' square to the north-east, the bombers' to the
  // west at 2000 m, the P-47 alone further east.
  const float x0 = 78300, z0 = 86000;
  std::vector<Aircraft*> fighters, bombers;
  const float player[3] = {x0, 1000, z0};
  Aircraft* lead = Place("P51", player, 250, 0, &scene->aircraft);
  if (!lead || !PlaceWingmen("P51", lead, 4, 250, &fighters, &scene->aircraft)) {
    if (error) *error = "the sample world lacks the P-51";
    return false;
  }
  scene->player = lead;
  SampleFlightMakeFlight(kSideAllied, fighters, Curve(x0, z0, 1000, 6000, 3000, 10), 250);
  const float bomber[3] = {x0 - 5000, 2000, z0};
  Aircraft* b17 = Place("B17", bomber, 180, 0, &scene->aircraft);
  if (!b17 || !PlaceWingmen("B17", b17, 2, 180, &bombers, &scene->aircraft)) {
    if (error) *error = "the sample world lacks the B-17";
    return false;
  }
  SampleFlightMakeFlight(kSideAllied, bombers, Curve(x0 - 5000, z0, 2000, 3000, 3000, 5), 180);
  const float lone[3] = {x0 + 5000, 1500, z0};
  scene->p47 = Place("P47", lone, 250, 0, &scene->aircraft);
  if (!scene->p47) {
    if (error) *error = "the sample world lacks the P-47";
    return false;
  }
  SampleFlightMakeFlight(kSideAllied, {scene->p47}, {{x0 + 5000, 1500, z0 + 20000}}, 250);
  return true;
}

void PatrolSceneFrame(PatrolScene* scene, float t) {
  if (!scene->crippled && t >= 20 && scene->p47) {
    scene->p47->damage.leftWing = 80;
    scene->crippled = true;
  }
}

void FlyTracker::Frame(float t) {
  char line[320];
  for (Entity* e = EntityFirstAircraft(); e; e = EntityNextAircraft()) {
    auto* a = static_cast<Aircraft*>(e);
    auto seen = waypoint_.find(a->id);
    if (seen == waypoint_.end()) {
      waypoint_[a->id] = a->waypointIndex;
    } else if (seen->second != a->waypointIndex) {
      seen->second = a->waypointIndex;
      std::snprintf(line, sizeof line, "waypoint t=%.2f id=%u wp=%d", static_cast<double>(t), a->id, a->waypointIndex);
      sink_(line);
    }
  }
  for (Entity* e = EntityFirstScenery(); e; e = EntityNextScenery()) {
    if (!e->type || std::strcmp(e->type->name, "PARACHUTE") != 0 || parachutes_.count(e->id)) continue;
    parachutes_.insert(e->id);
    std::snprintf(line, sizeof line, "parachute t=%.2f from=%u", static_cast<double>(t),
                  static_cast<BehaviourObject*>(e)->source);
    sink_(line);
  }
  if (!(period_ > 0) || t + slack_ < next_) return;
  next_ += period_;
  for (Entity* e = EntityFirstAircraft(); e; e = EntityNextAircraft()) {
    auto* a = static_cast<Aircraft*>(e);
    AIPilot* p = AIPilotOf(a);
    int place = 0;
    if (auto* g = a->parent ? static_cast<Aggregate*>(a->parent) : nullptr)
      for (int i = 0; i < g->count && g->members && g->members[i] != a; i++) place += g->members[i] != nullptr;
    float heading = std::fmod(a->attitude[0] * 180 / kPi, 360.0f);
    if (heading < 0) heading += 360;
    float agl = a->position[1] - TerrainHeightAt(a->position, nullptr);
    std::snprintf(line, sizeof line,
                  "track t=%.2f id=%u type=%s flight=%d place=%d state=%d mode=%d status=%d x=%.1f y=%.1f z=%.1f "
                  "agl=%.1f speed=%.1f heading=%.1f wp=%d target=%d tactic=%d",
                  static_cast<double>(t), a->id, a->type ? a->type->name : "?", a->flightIndex, place, p ? p->state : -1,
                  p ? p->steeringMode : -1, p ? p->status : -1, static_cast<double>(a->position[0]),
                  static_cast<double>(a->position[1]), static_cast<double>(a->position[2]), static_cast<double>(agl),
                  static_cast<double>(a->airspeed), static_cast<double>(heading), a->waypointIndex,
                  p ? p->targetIds[0] : -1, p ? p->combatTactic : -1);
    sink_(line);
  }
}

}  // namespace datakit
