// The division commander: the enrolment of the division's vehicles into wedges, the division's
// strength, the repair of wedges whose leader died and the engagement of enemies in range.
#include <cmath>

#include "ai/ai.h"
#include "ai/pilot.h"
#include "ai/pilot_common.h"
#include "ai/vehicle.h"
#include "app/mem.h"
#include "flight/damage.h"
#include "render/ticks.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"

namespace {

// Runs a division: enrolment turns some of its members into wedge leaders, and each think then
// repairs the wedge list, refreshes contacts and sets leaders against enemies in range. The wedge
// list holds leaders only; a leader's own followers hang from its controller. Entities are turned
// into controllers through ControllerOf, which gives null for one that has gone, so list nodes may
// outlive their entities. Damage is kept as a pool of points on the commander and written back as
// a percentage to the owning group.
constexpr float kEngageRange = 4000.0f;
constexpr float kFlankDistance = 800.0f;
constexpr int kStride = 5;

// Wedge and member lists hold entities that may have left the world since: only one the
// registry still answers for is used.
VehicleAI* ControllerOf(Entity* e) {
  // The registry must answer with this very pointer, so another entity that now holds the same id
  // is refused.
  if (!e || EntityFindById(e->id) != e || e->ClassWord() != kClassVehicle) return nullptr;
  AIController* c = static_cast<GroundVehicle*>(e)->ai;
  return c ? c->AsVehicle() : nullptr;
}

GroupExtra* ExtraOf(DivisionCommander* d) {
  Entity* o = d->owner;
  if (!o || o->ClassWord() != kClassAggregate) return nullptr;
  return static_cast<GroupExtra*>(static_cast<Aggregate*>(o)->extra);
}

// Flags are numbered from 1: flag 13 reads ticks[12].
bool Tick(int flag) { return TickTimers.ticks[flag - 1] != 0; }

void MakeLeader(DivisionCommander* d, Entity* vehicle, VehicleAI* c) {
  auto* node = static_cast<EntityListNode*>(PoolAlloc(PoolSimNoFree, sizeof(EntityListNode), 1));
  // Tested before any field is written, so a failed allocation leaves both the division and the
  // vehicle unchanged.
  if (!node) return;
  d->wedgeCount++;
  c->groupFlags |= kGroupWedgeLeader | kGroupInWedge;
  // The count has already been raised, so the first wedge is number 1; -1 stands for no wedge.
  c->wedgeNum = d->wedgeCount;
  c->wedgePos = 0;
  c->wedgeLeader = nullptr;
  node->entity = vehicle;
  node->next = d->wedges;
  d->wedges = node;
}

int RandomWedgeState() {
  int r = RandomInt(3);
  return r == 1 ? kWedgeForm : r == 2 ? kWedgeLine : r == 3 ? kWedgeColumn : kWedgeLoose;
}

}  // namespace

void DivisionCommander::Think() { DivisionCommanderThink(this); }

void DivisionCommanderEnrol(AIController* commander) {
  DivisionCommander* d = commander ? commander->AsCommander() : nullptr;
  if (!d) return;
  int index = 0;
  for (EntityListNode* m = d->members; m; m = m->next, index++) {
    VehicleAI* c = ControllerOf(m->entity);
    if (!c) continue;
    c->general = d;
    // Members 0, 5, 10 and so on become leaders, so twelve members give three wedges. The index
    // also advances past members without a controller.
    if (index % kStride == 0) MakeLeader(d, m->entity, c);
  }
  AIContactsUpdateAircraft(d, 0);
  AIContactsUpdateVehicles(d, 0);
  if (d->owner && d->owner->ClassWord() == kClassAggregate) {
    auto* g = static_cast<Aggregate*>(d->owner);
    // Both bounds apply, as the count might exceed the array. The group's array and the member
    // list are separate, so each is walked to set its vehicles idle.
    for (int i = 0; g->members && i < g->count && i < g->capacity; i++)
      if (AIController* c = ControllerOf(g->members[i])) c->state = kVehicleIdle;
  }
  for (EntityListNode* m = d->members; m; m = m->next)
    if (VehicleAI* c = ControllerOf(m->entity)) c->state = kVehicleIdle;
  GroupExtra* extra = ExtraOf(d);
  // A group without a record, or with a strength that is not finite, starts at full strength.
  float percent = extra && std::isfinite(extra->strength) ? extra->strength : 100.0f;
  // Each member is worth 100 points: twelve members at 80 percent give a pool of 960.
  d->strengthPool = percent * 0.01f * static_cast<float>(d->memberCount) * 100;
}

void DivisionCommanderTakeDamage(AIController* commander, float amount) {
  DivisionCommander* d = commander ? commander->AsCommander() : nullptr;
  if (!d || !(amount <= 100)) return;  // also ignores an amount that is not a number
  // With twelve members, a pool of 960 less 60 leaves 900, which is 75 percent of 1200. An amount
  // above 100 never gets here; it is ignored, not cut down.
  d->strengthPool = std::fmax(d->strengthPool - amount, 0.0f);
  // A division without members has no strength (rather than a division by zero).
  float percent = d->memberCount > 0 ? std::fmin(d->strengthPool / (static_cast<float>(d->memberCount) * 100) * 100, 100.0f) : 0;
  if (GroupExtra* extra = ExtraOf(d)) extra->strength = percent;
}

void DivisionCommanderThink(DivisionCommander* d) {
  if (!d) return;
  // Repair comes first, so that the engagement below walks the wedge list with the new leader in
  // it.
  DivisionCommanderReorganise(d);
  d->state = kGenSearchEnemy;
  if (Tick(13)) {
    AIContactsUpdateAircraft(d, 0);
    AIContactsUpdateVehicles(d, 0);
  }
  AIBearingSolutionAll(d, d->enemyAircraft);
  AIBearingSolutionAll(d, d->enemyVehicles);
  if (Tick(9)) DivisionCommanderEngage(d, kEngageRange);
}

void DivisionCommanderReorganise(DivisionCommander* d) {
  if (!d || !d->wedges) return;
  // The first free vehicle of the division, for a dead leader without members.
  Entity* free = nullptr;
  for (EntityListNode* m = d->members; m && !free; m = m->next)
    if (VehicleAI* c = ControllerOf(m->entity))
      if (!(c->groupFlags & (kGroupInWedge | kGroupWedgeLeader)) && c->state != kVehicleDead) free = m->entity;
  // The walk holds the address of the link, so removing the first node needs no special case. It
  // returns after one replacement; further dead leaders wait for later calls.
  for (EntityListNode** link = &d->wedges; *link; link = &(*link)->next) {
    EntityListNode* w = *link;
    VehicleAI* dead = ControllerOf(w->entity);
    if (!dead || dead->state != kVehicleDead) continue;
    // With neither a follower nor a free vehicle, the dead leader stays listed and is tried again
    // on the next call.
    if (!dead->wedgeMembers && !free) continue;
    Entity* successor = dead->wedgeMembers ? dead->wedgeMembers->entity : free;
    dead->groupFlags &= ~(kGroupWedgeLeader | kGroupInWedge);
    dead->wedgeNum = dead->wedgePos = -1;
    VehicleAIDissolveWedge(dead);
    *link = w->next;
    // MakeLeader raises the count again, so a replacement leaves the number of wedges as it was.
    d->wedgeCount--;
    if (VehicleAI* c = ControllerOf(successor)) MakeLeader(d, successor, c);
    return;
  }
}

void DivisionCommanderEngage(DivisionCommander* d, float range) {
  if (!d) return;
  auto anyWithin = [range](ContactNode* list) {
    for (ContactNode* n = list; n; n = n->next)
      if (n->range <= range) return true;
    return false;
  };
  // Air: the anti-aircraft leaders; ground: the hunters. Answers the leader the walk stopped at.
  auto engage = [d](bool air, bool close) -> VehicleAI* {
    for (EntityListNode* w = d->wedges; w; w = w->next) {
      VehicleAI* c = ControllerOf(w->entity);
      if (!c || !(air ? VehicleAIIsAntiAircraft(c) : VehicleAIIsHunter(c))) continue;
      if (!close) {
        c->groupFlags &= ~kGroupEnemyClose;
        continue;
      }
      // The flag marks a leader already alerted, so his formation is not drawn anew on each call.
      // The walk ends at him.
      if (c->groupFlags & kGroupEnemyClose) return c;
      c->groupFlags |= kGroupEnemyClose;
      c->state = kVehicleGroup;
      c->wedgeState = RandomWedgeState();
    }
    return nullptr;
  };
  engage(true, anyWithin(d->enemyAircraft));
  bool close = anyWithin(d->enemyVehicles);
  VehicleAI* stopped = engage(false, close);
  // On the call that first alerts the hunters the walk reaches its end and answers null, so a
  // flank move can come only on a later one.
  if (!stopped || !Tick(13) || RandomInt(4) != 2) return;
  EntityListNode* flank = DivisionCommanderPickFlankWedge(d);
  VehicleAI* leader = flank ? ControllerOf(flank->entity) : nullptr;
  if (!leader || d->wedgeCount < 4 || !d->enemyVehicles) return;
  VehicleAIEngagePoint(leader, d->enemyVehicles, kFlankDistance);
  leader->state = kVehicleSearch;
  VehicleAISetWedgeState(leader, kVehicleFollowTarget);
}

EntityListNode* DivisionCommanderPickFlankWedge(DivisionCommander* d) {
  if (!d) return nullptr;
  EntityListNode* best = nullptr;
  int most = -1;
  for (EntityListNode* w = d->wedges; w; w = w->next) {
    VehicleAI* c = ControllerOf(w->entity);
    if (!c || !VehicleAIIsMobile(c) || VehicleAIIsPursuing(c)) continue;
    // Equal counts go to the later node: 3, 4, 4 picks the third. A wedge without children is
    // refused below.
    if (c->numChildren >= most) most = c->numChildren, best = w;
  }
  if (!best || most <= 0) return nullptr;
  return best;
}
