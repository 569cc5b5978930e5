// The sample flight: placing the aircraft and the tank, their trim, and the entry of the flight.
#include "flight/sampleflight.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "ai/controllers.h"
#include "ai/pilot.h"
#include "app/mem.h"
#include "app/statestack.h"
#include "flight/driving.h"
#include "flight/flight.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/weaponowner.h"
#include "flight/weapons.h"
#include "flight/gfxstart.h"
#include "gx/gx.h"
#include "missions/kills.h"
#include "missions/loadouts.h"
#include "missions/triggers.h"
#include "render/visual.h"
#include "views/input.h"
#include "views/viewstate.h"
#include "views/view.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"
#include "world/types.h"
#include "flight/vehicles.h"
#include "world/waypoints.h"

// Well inside the sample ground (its tiles run from z = 88088 to 104104): the old start, 212 m
// from its southern edge, showed no ground behind the aircraft.
const float SampleFlightStart[3] = {79400, 1000, 92300};

namespace {

// The speeds within which the trim looks for the one each aircraft holds by itself, m/s.
constexpr float kTrimLow = 60, kTrimHigh = 160;

// The bomber 250 m ahead and 15 m higher; the tank on the road (north along x = 80000) ahead.
constexpr float kBomberAhead = 250, kBomberAbove = 15;
constexpr float kRoadX = 80000, kTankAhead = 1500;
// A Bf 109 comes head-on from far ahead and a little higher: the fighters and the bomber's
// gunners take it on.
constexpr float kFighterAhead = 9000, kFighterAbove = 100;

// Each aircraft of the sample flight flies a flight of its own towards a waypoint this far ahead.
constexpr float kWaypointAhead = 20000;
constexpr float kMph = 0.44704f;  // m/s per mph

std::string PlayerKind = "P51";
int ViewModeAtEntry = 0;

// Entry state of the sample flight: the flight's own entry in the view mode asked for.
void EnterInView(uint32_t stateId, uint32_t argument) {
  // A flight asked to start in a view mode starts there, not with the start camera (which
  // would hold the world still until it arrives).
  uint32_t startCamera = StartCameraEnabled;
  if (ViewModeAtEntry > 0) StartCameraEnabled = 0;
  FlightEnter(stateId, argument);
  StartCameraEnabled = startCamera;
  if (ViewModeAtEntry > 0) ViewSetMode(0, ViewModeAtEntry);
}

// An aircraft of the sample flight: placed and trimmed at the speed it holds by itself, the
// player's with its input at the trim, an AI pilot holding the trim's throttle.
Aircraft* TrimmedAircraft(const char* kind, const float at[3], bool player, FlightTrim* trim) {
  if (player) *FlightInputVector() = FlightInput{0, 0, 0, 0, 0, 0};
  Aircraft* a = SampleFlightPlaceAircraft(kind, kSideAllied, at, 0, player, trim);
  if (!a || !a->flightStep) return a;
  if (player) FlightInputVector()->throttle = trim->throttleWord;
  else if (AIPilot* pilot = AIPilotOf(a)) pilot->throttle = static_cast<float>(trim->throttleWord);
  return a;
}

// The entity's guns and stores of a load-out (by its key), or else every gun mount row of its
// kind, owned by it.
void Arm(Entity* e, const char* key) {
  if (!e) return;
  int index = key ? LoadoutIndexByKey(key, e->Subtype()) : -1;
  WeaponBlock* w = index >= 0 ? WeaponLoadoutBuild(index, e->Subtype(), e) : nullptr;
  if (!w) {
    w = WeaponBlockInit(static_cast<WeaponBlock*>(PoolAlloc(PoolSimNoFree, sizeof(WeaponBlock), 1)));
    int rows = 0;
    const GunMountRow* table = GunMountTable(&rows);
    for (int i = 0; i < rows; i++)
      if (table[i].ownerKind == e->Subtype()) WeaponPushGun(w, WeaponMakeGun(&table[i]));
    w->gunSelection = 3;
  }
  WeaponSetOwner(w, e);
  e->AttachWeapons(w);
  WeaponCountGunAmmo(w);
}

// The enemy fighter, heading south towards the flight.
Aircraft* Attacker() {
  const float at[3] = {SampleFlightStart[0], SampleFlightStart[1] + kFighterAbove, SampleFlightStart[2] + kFighterAhead};
  Aircraft* a = SampleFlightPlaceAircraft("BF109", kSideAxis, at, 0, false, nullptr);
  if (!a || !a->flightStep) return a;
  float speed = std::sqrt(a->velocity[0] * a->velocity[0] + a->velocity[2] * a->velocity[2]);
  a->attitude[0] = 3.14159265f;
  a->velocity[0] = 0, a->velocity[2] = -speed;
  FlightSetOrientation(a);
  Arm(a, "ME109_FIGHTER");
  return a;
}

GroundVehicle* TankOnRoad(float z) {
  EntityType* type = EntityTypeGet("SHERMANM4");
  if (!type) return nullptr;
  auto* t = EntityNew<GroundVehicle>();
  t->type = type;
  EntitySetupVisual(t, 0);
  t->side = kSideAllied;
  t->position[0] = kRoadX, t->position[2] = z;
  GroundVehicleSetAI(t, 1);
  VehicleCreatePhysics(t);
  VehicleAlignToGround(t);
  // It drives on up the road (no route: straight ahead).
  if (VehicleAI* ai = t->ai ? t->ai->AsVehicle() : nullptr) ai->state = kVehicleAdvance;
  EntityAdd(t, 1, -1);
  return t;
}

// The sample flight's triggers: a line of briefing after two seconds, the objective of keeping
// the Fortress whole for its first five seconds, which says so when it is met, and the
// Fortress's radio call after twelve.
Trigger* SampleTrigger(const char* name, int check, int action, const char* text) {
  Trigger* t = TriggerNew();
  std::snprintf(t->name, sizeof t->name, "%s", name);
  TriggerCheckSetType(t->checks[0], check);
  TriggerActionSetType(t->actions[0], action);
  std::snprintf(t->actions[0]->p[0].text, sizeof t->actions[0]->p[0].text, "%s", text);
  TriggerManagerAdd(MissionTriggers, t);
  return t;
}

void AddSampleTriggers(const SampleFlight& f) {
  if (!MissionTriggers) return;
  SampleTrigger("Briefing", kCheckTime, kActionDisplayText, "Escort the Fortress north along the road.")
      ->checks[0]->p[0].f = 2.0f;
  Trigger* escort = SampleTrigger("Escort", kCheckTime, kActionDisplayText, "The Fortress is through.");
  escort->flags |= kTriggerObjective;
  escort->logic = 2;
  escort->checks[0]->p[0].f = 5.0f;
  TriggerCheckSetType(escort->checks[1], kCheckPlaneNotDamaged);
  escort->checks[1]->target = static_cast<int32_t>(f.bomber->id);
  escort->checks[1]->p[3].f = 50.0f;
  // The Fortress calls in on the radio (radio cue 0: "Bomber: Target in sight."), once the
  // kind's ten seconds have passed in the flight.
  Trigger* call = SampleTrigger("Bomber call", kCheckTime, kActionPlaySound, "");
  call->checks[0]->p[0].f = 12.0f;
  call->actions[0]->p[0].i = 0;
}

// The first free row of the flight waypoint table, or -1.
int FreeFlightRow() {
  for (int f = 0; f < kFlights; f++)
    if (!FlightWaypointTable[f][0]) return f;
  return -1;
}

FlightWaypoint* NewWaypoint(const std::array<float, 3>& at, float mph) {
  auto* w = static_cast<FlightWaypoint*>(PoolAlloc(PoolSimNoFree, sizeof(FlightWaypoint), 1));
  if (!w) return nullptr;
  WaypointInit(w);
  w->slot = 1;
  w->words[1] = 65535;
  w->action = kActionTransit;
  for (int i = 0; i < 3; i++) w->position[i] = at[i];
  w->speed = mph;
  w->radius = 1000;
  return w;
}

// A flight of its own for the aircraft, towards the waypoint straight ahead at its speed.
void FlyAhead(Aircraft* a) {
  SampleFlightMakeFlight(a->side, {a}, {{a->position[0], a->position[1], a->position[2] + kWaypointAhead}},
                         a->airspeed / kMph);
}

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

}  // namespace

Aircraft* SampleFlightPlaceAircraft(const char* kind, int side, const float at[3], float speed, bool player,
                                    FlightTrim* trim) {
  EntityType* type = EntityTypeGet(kind);
  if (!type) return nullptr;
  auto* a = EntityNew<Aircraft>();
  a->type = type;
  EntitySetupVisual(a, 0);
  a->side = side;
  a->fuelLoad = 1.0f;
  for (int i = 0; i < 3; i++) a->position[i] = at[i];
  FlightInitAircraft(a);
  AircraftSetAI(a, 0);
  if (player) {
    a->flags |= kEntityLocalPlayer | kEntityPlayerUnit;
    PlayerAircraft = a;
  }
  if (a->coefficients && a->flightState) {
    FlightTrim t;
    a->airspeed = speed > 0 ? speed : 110;
    if (speed > 0) {
      FlightTrimLevel(a, &t);
    } else if (!FlightTrimLevelSpeed(a, kTrimLow, kTrimHigh, &t)) {
      // A heavy aircraft may hold itself at a speed past what its engines give level (a
      // B-17 at 115 m/s at 1000 m, its top speed 102): then the fastest level speed below it
      // that they hold, in steps of 2 m/s.
      for (float v = a->airspeed - 2; v >= kTrimLow && !t.reachable; v -= 2) {
        a->airspeed = v;
        FlightTrimLevel(a, &t);
      }
    }
    if (trim) *trim = t;
    a->flightStep = FlightStepAirborne;
  }
  EntityAdd(a, 1, -1);
  return a;
}

Aggregate* SampleFlightMakeFlight(int side, const std::vector<Aircraft*>& members,
                                  const std::vector<std::array<float, 3>>& waypoints, float mph) {
  EntityType* type = EntityTypeGetByCodes(kClassAggregate, 0x6000);
  int row = FreeFlightRow();
  if (!type || row < 0 || members.empty()) return nullptr;
  auto* g = EntityNew<Aggregate>();
  g->type = type;
  EntitySetupVisual(g, 0);
  GroupAllocMembers(g);
  g->side = side;
  // The flight carries its leader's place, attitude and velocity: the flight's start puts the
  // members in formation from them.
  for (int i = 0; i < 3; i++) {
    g->position[i] = members[0]->position[i];
    g->attitude[i] = members[0]->attitude[i];
    g->velocity[i] = members[0]->velocity[i];
  }
  for (int slot = 0; slot < static_cast<int>(waypoints.size()) && slot < kFlightSlots; slot++)
    FlightWaypointTable[row][slot] = NewWaypoint(waypoints[slot], mph);
  for (Aircraft* a : members) {
    if (g->count >= g->capacity) break;
    a->parent = g;
    a->flightIndex = row;
    a->waypointIndex = 0;
    g->members[g->count++] = a;
    if (AIPilot* p = AIPilotOf(a)) WaypointGetCurrent(a, p->steerPoint, &p->desiredSpeed);
  }
  EntityAdd(g, 1, -1);
  return g;
}

bool SampleFlightEnter(SampleFlight* out, std::string* error) {
  SampleFlight f;
  FlightTrim playerTrim, bomberTrim;
  f.player = TrimmedAircraft(PlayerKind.c_str(), SampleFlightStart, true, &playerTrim);
  const float bomberAt[3] = {SampleFlightStart[0], SampleFlightStart[1] + kBomberAbove,
                             SampleFlightStart[2] + kBomberAhead};
  f.bomber = TrimmedAircraft("B17", bomberAt, false, &bomberTrim);
  f.tank = TankOnRoad(SampleFlightStart[2] + kTankAhead);
  Arm(f.player, PlayerKind == "P51" ? "P51_FIGHTER" : nullptr);
  Arm(f.bomber, "B17_EMPTY");
  f.attacker = Attacker();
  if (out) *out = f;
  if (!f.player) {
    if (error) *error = "the sample world has no aircraft type " + PlayerKind;
    return false;
  }
  if (!f.bomber || !f.tank || !f.player->flightStep || !f.bomber->flightStep)
    return Fail(error, "the sample world lacks the aircraft or the tank");
  if (!playerTrim.reachable) {
    if (error) *error = "the player's " + PlayerKind + " finds no trim for level flight";
    return false;
  }
  FlyAhead(f.player);
  FlyAhead(f.bomber);
  if (Aircraft* a = f.attacker)
    SampleFlightMakeFlight(a->side, {a}, {{a->position[0], a->position[1], a->position[2] - kWaypointAhead}},
                           a->airspeed / kMph);
  AddSampleTriggers(f);
  SampleFlightPushEntry();
  return true;
}

void SampleFlightSetPlayerKind(const char* kind) { PlayerKind = kind && *kind ? kind : "P51"; }
void SampleFlightSetViewMode(int mode) { ViewModeAtEntry = mode >= 1 && mode <= 12 ? mode : 0; }

void SampleFlightPushEntry() { StateStackPush(&GameStates, kStateFlightEnter, EnterInView, 0); }

