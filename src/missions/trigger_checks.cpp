// The 30 trigger checks: each tests its condition against the current world and changes
// nothing. An entity that cannot be found never satisfies a test.
#include <strings.h>

#include <algorithm>

#include "ai/controllers.h"
#include "app/clock.h"
#include "flight/damage.h"
#include "flight/flightrecords.h"
#include "missions/results.h"
#include "missions/triggers.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"
#include "world/types.h"
#include "world/waypoints.h"

namespace {

using Blocks = TriggerBlock*;

// Id 0 stands for "no entity" and gives null without a search. The class checks in the two finders
// below make their casts valid, so an entity of the wrong class counts as not found.
Entity* Find(int32_t id) { return id ? EntityFindById(static_cast<uint32_t>(id)) : nullptr; }
Aircraft* FindAircraft(int32_t id) {
  Entity* e = Find(id);
  return e && e->ClassWord() == kClassAircraft ? static_cast<Aircraft*>(e) : nullptr;
}
Aggregate* FindAggregate(int32_t id, bool alsoHeld = false) {
  Entity* e = id ? EntityFindByIdEx(static_cast<uint32_t>(id), alsoHeld ? 1 : 0) : nullptr;
  return e && e->ClassWord() == kClassAggregate ? static_cast<Aggregate*>(e) : nullptr;
}

// The damage value of an aircraft, a ground vehicle or a structure (the largest of its three).
bool DamageOf(Entity* e, float* out) {
  if (!e) return false;
  switch (e->ClassWord()) {
    case kClassAircraft: *out = static_cast<Aircraft*>(e)->damagePercent; return true;
    case kClassVehicle: *out = static_cast<GroundVehicle*>(e)->damagePercent; return true;
    case kClassStructure: {
      auto* s = static_cast<Structure*>(e);
      *out = std::max({s->damagePercent, s->damage2[0], s->damage2[1]});
      return true;
    }
    default: return false;  // no damage value: neither damaged nor undamaged
  }
}

bool Live(Entity* m) {
  if (!m || m->held) return false;
  float damage = 0;
  // Written as "not below 100" so that a damage value that is not a number counts as dead too.
  // Entities without a damage value pass this test and count as live.
  if (DamageOf(m, &damage) && !(damage < 100.0f)) return false;
  if (m->ClassWord() == kClassAircraft)
    if (AIPilot* p = AIPilotOf(m); p && p->state == kPilotDamaged) return false;
  return true;
}

// Present members: in the world, not held.
template <class Fn>
bool AnyMember(Aggregate* g, Fn fn) {
  // A null aggregate or one without a member array ends the loop at once and gives false. Slots
  // can be empty, so the walk covers the whole capacity and tests each pointer.
  for (int i = 0; g && g->members && i < g->capacity; i++)
    if (Entity* m = g->members[i]; m && !m->held && fn(m)) return true;
  return false;
}

// Compares squared distances, so no root is taken and the limit must already be squared. The test
// is strict: with a limit of 1000000, offsets of 600, 0 and 800 sum to exactly 1000000 and do not
// count as closer.
bool Closer(const Entity* a, const Entity* b, int64_t limit) {
  double s = 0;
  for (int i = 0; i < 3; i++) {
    double d = double(a->position[i]) - double(b->position[i]);
    s += d * d;
  }
  return s < double(limit);
}

// Waypoint numbers are 1..20; any other never holds.
bool Arrived(Aircraft* a, int32_t number) { return a && number >= 1 && number <= 20 && WaypointArrived(a, number - 1); }

float HeightAboveGround(Entity* e) { return e->position[1] - e->GroundHeight(nullptr); }

// The live members of the squadron's flights; a flight of the table that is gone counts 0.
int SquadAlive(int32_t squad, int32_t side) {
  // -1 marks a squadron index outside 0 to 9 or a side other than 1 or 2. Both squadron checks
  // require a count of at least 0, so a bad index satisfies neither, while a squadron with nobody
  // left gives a valid 0.
  if (squad < 0 || squad >= 10 || (side != 1 && side != 2)) return -1;
  int sum = 0;
  for (int32_t id : SquadronFlightTable[side - 1][squad]) {
    if (id == -1) continue;
    int alive = FlightCountAlive(FindAggregate(id));
    // A flight that is gone reports -1, which must not lower the sum of the others.
    if (alive > 0) sum += alive;
  }
  return sum;
}

// The ground vehicle a tank check watches: the division's first vehicle of the tank's type
// name, else its first vehicle.
GroundVehicle* DivisionTank(int32_t division, const char* typeName) {
  Aggregate* g = FindAggregate(division);
  GroundVehicle* first = nullptr;
  for (int i = 0; g && g->members && i < g->capacity; i++) {
    Entity* m = g->members[i];
    if (!m || m->held || m->ClassWord() != kClassVehicle) continue;
    if (m->type && typeName && strcasecmp(m->type->name, typeName) == 0) return static_cast<GroundVehicle*>(m);
    // Only the fallback is remembered here; the loop goes on because a later slot can still match
    // the type name.
    if (!first) first = static_cast<GroundVehicle*>(m);
  }
  if (!g) {
    // A file of the older form names the vehicle itself.
    Entity* e = Find(division);
    if (e && e->ClassWord() == kClassVehicle) return static_cast<GroundVehicle*>(e);
  }
  return first;
}

float DivisionHealth(Aggregate* g) {
  auto* x = g ? static_cast<GroupExtra*>(g->extra) : nullptr;
  // A group without extra data reads as strength 0.
  return x ? x->strength : 0;
}

int TestTime(Blocks p, int32_t, int32_t, TriggerCheck* c) {
  // The delay runs from the owner's start time, which TriggerEvaluate sets at the first
  // evaluation: with a start of 12 and a delay of 5 the check holds once the clock is past 17.
  // Without an owner there is nothing to measure from and it does not hold.
  return c->owner && SimClock.simTime - c->owner->startTime > p[0].f;
}
int TestPlaneReached(Blocks p, int32_t target, int32_t, TriggerCheck*) { return Arrived(FindAircraft(target), p[3].i); }
int TestFlightReached(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  return AnyMember(FindAggregate(target), [&](Entity* m) {
    return m->ClassWord() == kClassAircraft && Arrived(static_cast<Aircraft*>(m), p[2].i);
  });
}
int TestMinAlt(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  Entity* e = Find(target);
  return e && HeightAboveGround(e) <= float(p[3].i);
}
int TestMaxAlt(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  Entity* e = Find(target);
  return e && HeightAboveGround(e) >= float(p[3].i);
}
// The speed limits are compared with the indicated airspeed where the aircraft has a flight state,
// and with its plain airspeed field otherwise.
float Airspeed(Aircraft* a) { return a->flightState ? a->flightState->indicatedAirspeed : a->airspeed; }
int TestMinSpeed(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  Aircraft* a = FindAircraft(target);
  return a && Airspeed(a) <= float(p[3].i);
}
int TestMaxSpeed(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  Aircraft* a = FindAircraft(target);
  return a && Airspeed(a) >= float(p[3].i);
}
int TestPlaneDamaged(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  Aircraft* a = FindAircraft(target);
  return a && a->damagePercent >= p[3].f;
}
int TestPlaneNotDamaged(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  Aircraft* a = FindAircraft(target);
  return a && a->damagePercent <= p[3].f;
}
int TestTankDamaged(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  GroundVehicle* v = DivisionTank(target, p[1].text);
  return v && v->damagePercent >= float(p[2].i);
}
int TestTankNotDamaged(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  GroundVehicle* v = DivisionTank(target, p[1].text);
  return v && v->damagePercent <= float(p[2].i);
}
int TestObjectDamaged(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  float d = 0;
  return DamageOf(Find(target), &d) && d >= p[1].f;
}
int TestObjectNotDamaged(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  float d = 0;
  return DamageOf(Find(target), &d) && d <= p[1].f;
}
int TestPlanesRemaining(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  int alive = FlightCountAlive(FindAggregate(target));
  // FlightCountAlive gives -1 for a flight that is not found; without the lower bound that would
  // pass as "few remaining".
  return alive >= 0 && alive <= p[2].i;
}
int TestPlanesAliveMo(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  int alive = FlightCountAlive(FindAggregate(target));
  return alive >= 0 && alive >= p[2].i;
}
int TestSquadRemaining(Blocks p, int32_t target, int32_t second, TriggerCheck*) {
  int alive = SquadAlive(target, second);
  return alive >= 0 && alive <= p[1].i;
}
int TestSquadAliveMo(Blocks p, int32_t target, int32_t second, TriggerCheck*) {
  int alive = SquadAlive(target, second);
  return alive >= 0 && alive >= p[1].i;
}
int TestDivisionGreater(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  // Passing true lets held divisions take part, so one kept out of the world is still measured by
  // its strength.
  Aggregate* g = FindAggregate(target, true);
  return g && DivisionHealth(g) >= p[1].f;
}
int TestDivisionLess(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  Aggregate* g = FindAggregate(target, true);
  return g && DivisionHealth(g) <= p[1].f;
}
int VehicleCount(int axis, int category) {
  // The tally holds four categories per side, the Allied ones first: Axis FLAK is 1 * 4 + 2 = 6.
  // The category is filled in by TriggerBindAll, where an unknown word becomes -1 and so counts 0
  // here.
  return category >= 0 && category < 4 ? KillTally.vehicles[axis * 4 + category] : 0;
}
int TestAlliedVehicles(Blocks p, int32_t, int32_t, TriggerCheck*) { return VehicleCount(0, p[2].i) >= p[1].i; }
int TestAxisVehicles(Blocks p, int32_t, int32_t, TriggerCheck*) { return VehicleCount(1, p[2].i) >= p[1].i; }
int TestUnitsDestroyed(Blocks p, int32_t, int32_t, TriggerCheck*) {
  uint32_t subtype = static_cast<uint32_t>(p[2].i);
  // Only subtypes within these bounds reach the row lookup; any other, such as the 0 the reader
  // stores for an unknown type name, counts as 0 destroyed.
  int row = subtype >= 0x1000 && subtype <= 0x100C ? KillTallyPlaneRow(subtype) : -1;
  return (row >= 0 ? KillTally.planes[row] : 0) >= p[1].i;
}
int TestFuelLevel(Blocks p, int32_t target, int32_t, TriggerCheck*) {
  Aircraft* a = FindAircraft(target);
  if (!a) return 0;
  float sum = 0;
  for (float q : a->fuelTanks) sum += q;
  // The limit applies to all tanks together, and a sum equal to it does not yet hold.
  return sum < float(p[3].i);
}
// Each call rolls afresh. TriggerEvaluate retires a trigger whose deciding roll fails, so the
// chance is not simply taken again every frame.
int TestRandom(Blocks p, int32_t, int32_t, TriggerCheck*) { return RandomInt(100) <= p[0].i; }
int TestCloseToFlight(Blocks p, int32_t target, int32_t second, TriggerCheck*) {
  Aircraft* a = FindAircraft(target);
  Aggregate* g = FindAggregate(second);
  return a && g && AnyMember(g, [&](Entity* m) { return Closer(m, a, p[5].wide); });
}
int TestFlightCloseToFlight(Blocks p, int32_t target, int32_t second, TriggerCheck*) {
  Aggregate* f = FindAggregate(target);
  Aggregate* g = FindAggregate(second);
  // Tests pairs of present members from both flights and stops at the first pair within the limit.
  return f && g && AnyMember(f, [&](Entity* a) { return AnyMember(g, [&](Entity* b) { return Closer(a, b, p[4].wide); }); });
}
int TestCloseToTarget(Blocks p, int32_t target, int32_t second, TriggerCheck*) {
  Entity* a = Find(target);
  Entity* b = Find(second);
  return a && b && Closer(a, b, p[4].wide);
}
int TestFlightCloseToTarget(Blocks p, int32_t target, int32_t second, TriggerCheck*) {
  Aggregate* f = FindAggregate(target);
  Entity* b = Find(second);
  return f && b && AnyMember(f, [&](Entity* m) { return Closer(m, b, p[3].wide); });
}
int TestNever(Blocks, int32_t, int32_t, TriggerCheck*) { return 0; }

// Indexed by check kind, so the order must stay in step with CheckKeywords. The entry after the
// first TestFlightCloseToTarget belongs to a kind with an empty keyword, which the file reader
// cannot produce.
constexpr TriggerCheckTest kTests[kCheckKinds] = {
    TestTime,           TestPlaneReached,    TestFlightReached,    TestMinAlt,           TestMaxAlt,
    TestMinSpeed,       TestMaxSpeed,        TestPlaneDamaged,     TestTankDamaged,      TestObjectDamaged,
    TestObjectNotDamaged, TestPlaneNotDamaged, TestTankNotDamaged, TestPlanesRemaining,  TestPlanesAliveMo,
    TestSquadRemaining, TestSquadAliveMo,    TestDivisionGreater,  TestDivisionLess,     TestAlliedVehicles,
    TestAxisVehicles,   TestUnitsDestroyed,  TestFuelLevel,        TestRandom,           TestCloseToFlight,
    TestFlightCloseToFlight, TestCloseToTarget, TestFlightCloseToTarget, TestFlightCloseToTarget, TestNever,
};

}  // namespace

// Out-of-range kinds get TestNever, so the result can be called without a null test.
TriggerCheckTest TriggerCheckTestFor(int kind) { return kind >= 0 && kind < kCheckKinds ? kTests[kind] : TestNever; }

int FlightCountAlive(Aggregate* g) {
  // -1 means "no such flight" and differs from 0, a flight that exists but has no live member;
  // callers rely on the difference.
  if (!g) return -1;
  int n = 0;
  for (int i = 0; g->members && i < g->capacity; i++)
    if (Live(g->members[i])) n++;
  return n;
}

// Picks the vehicle by the same rule as the two tank checks, so a caller sees the one whose damage
// they test.
GroundVehicle* TriggerCheckTank(const TriggerCheck* c) { return c ? DivisionTank(c->target, c->p[1].text) : nullptr; }
