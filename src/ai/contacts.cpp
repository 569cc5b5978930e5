// Contact lists: the refresh of the aircraft and vehicle lists of a controller, and their nodes.
#include <cmath>
#include <cstring>
#include <vector>

#include "ai/controllers.h"
#include "ai/pilot.h"
#include "app/mem.h"
#include "sound/radio.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

constexpr float kContactRange = 11286.0f;

// An index of a list's nodes by entity id for one refresh, with a mark per node seen in it: a
// refresh looks up every entity of the world in the lists, which would be quadratic in the list
// length walked node by node, and it sweeps the list only when some node went unseen.
class NodeIndex {
 public:
  // Indexes the list, sized for about as many nodes as it held last time; answers their number.
  size_t Build(ContactNode* head) {
    size_t size = 16;
    while (size < 2 * count_ + 2) size <<= 1;
    slots_.assign(size, Slot{});
    mask_ = size - 1;
    count_ = 0;
    seen_ = 0;
    size_t n = 0;
    for (ContactNode* c = head; c; c = c->next, n++) Insert(c, false);
    return n;
  }
  ContactNode* Find(uint32_t id) const {
    const Slot* s = Lookup(id);
    return s ? s->node : nullptr;
  }
  // Marks a listed node as seen in this refresh (once).
  void See(const ContactNode* node) {
    Slot* s = Lookup(node->id);
    if (s && s->node == node && !s->seen) s->seen = true, seen_++;
  }
  bool Seen(const ContactNode* node) const {
    const Slot* s = Lookup(node->id);
    return s && s->node == node && s->seen;
  }
  size_t SeenCount() const { return seen_; }
  void Insert(ContactNode* node, bool seen) {
    if (2 * (count_ + 1) >= slots_.size()) Grow();
    size_t i = Hash(node->id) & mask_;
    while (slots_[i].node) {
      if (slots_[i].node->id == node->id) return;  // two nodes of one id: the first one answers
      i = (i + 1) & mask_;
    }
    slots_[i] = Slot{node, seen};
    count_++;
    seen_ += seen ? 1 : 0;
  }
  void Erase(const ContactNode* node) {
    // Rebuilt from what is left: removals are rare (a contact leaving range or destroyed).
    std::vector<Slot> left;
    for (const Slot& s : slots_)
      if (s.node && s.node != node) left.push_back(s);
    std::fill(slots_.begin(), slots_.end(), Slot{});
    count_ = seen_ = 0;
    for (const Slot& s : left) Insert(s.node, s.seen);
  }

 private:
  struct Slot {
    ContactNode* node = nullptr;
    bool seen = false;
  };
  static size_t Hash(uint32_t id) { return (id * 2654435761u) >> 7; }
  Slot* Lookup(uint32_t id) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = Hash(id) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.node) return nullptr;
      if (s.node->id == id) return const_cast<Slot*>(&s);
    }
  }
  void Grow() {
    std::vector<Slot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    count_ = seen_ = 0;
    for (const Slot& s : old)
      if (s.node) Insert(s.node, s.seen);
  }
  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
  size_t seen_ = 0;
};

NodeIndex FriendIndex, EnemyIndex;

float RangeSquared(const Entity* a, const Entity* b) {
  float dx = b->position[0] - a->position[0], dy = b->position[1] - a->position[1], dz = b->position[2] - a->position[2];
  return dx * dx + dy * dy + dz * dz;
}
float Range(const Entity* a, const Entity* b) { return std::sqrt(RangeSquared(a, b)); }

// Drops the nodes that the refresh did not see (the stale ones); none to drop when every
// node left in the list was seen.
void RemoveUnseen(ContactNode** head, const NodeIndex& index, size_t listed) {
  if (index.SeenCount() == listed) return;
  ContactNode** link = head;
  while (ContactNode* c = *link) {
    if (!index.Seen(c)) {
      *link = c->next;
      PoolFree(c);
    } else {
      link = &c->next;
    }
  }
}

}  // namespace

ContactNode* ContactNodeNew(Entity* entity, ContactNode* next) {
  auto* c = static_cast<ContactNode*>(PoolAlloc(PoolSimHeavyUsage, sizeof(ContactNode), 1));
  if (!c) return nullptr;
  std::memset(c, 0, sizeof *c);
  c->id = entity ? entity->id : 0;
  c->flags = 0;
  c->next = next;
  return c;
}

void ContactListRemove(ContactNode* node, ContactNode** head) {
  if (!node || !head) return;
  for (ContactNode** link = head; *link; link = &(*link)->next)
    if (*link == node) {
      *link = node->next;
      PoolFree(node);
      return;
    }
}

namespace {

// Changed from the original: an aircraft whose damage is past 80 was dropped from every list
// though its pilot might fight on at full speed; such a fighter attacked on unseen, its enemies
// back in cruise (a Bf 109 at 84 percent chased a P-51 for the last minute of a fight while
// both P-51s flew their waypoints). It stays listed while its pilot is in air combat.
bool FightsOn(Entity* aircraft) {
  const AIPilot* p = AIPilotOf(aircraft);
  return p && AIPilotIsActive(p) && (p->state == kPilotTurnFight || p->state == kPilotSlash || p->state == kPilotCombat);
}

}  // namespace

void AIContactsUpdateAircraft(AIController* c, int includeFriends) {
  if (!c || !c->owner) return;
  Entity* owner = c->owner;
  // Every listed node counts as stale until the walk sees it; a seen node's flags become
  // exactly "current", and what stays unseen is dropped at the end.
  size_t enemies = EnemyIndex.Build(c->enemyAircraft);
  size_t friends = includeFriends ? FriendIndex.Build(c->friendAircraft) : 0;
  for (Entity* e = EntityFirstAircraft(); e; e = EntityNextAircraft()) {
    bool enemy = e->side != owner->side;
    if (!includeFriends && !enemy) continue;
    auto* a = static_cast<Aircraft*>(e);
    float range2 = RangeSquared(owner, e);  // squared: no root for every pair of aircraft
    if (range2 == 0.0f) continue;           // the owner itself
    bool usable = range2 < kContactRange * kContactRange && (!(a->damagePercent > 80.0f) || FightsOn(a)) &&
                  AircraftDamageState(a) != 2;
    ContactNode** head = enemy ? &c->enemyAircraft : &c->friendAircraft;
    NodeIndex& index = enemy ? EnemyIndex : FriendIndex;
    size_t& listed = enemy ? enemies : friends;
    ContactNode* node = index.Find(e->id);
    if (usable) {
      if (node) {
        if (node->flags != kContactCurrent) node->flags = kContactCurrent;
        index.See(node);
        continue;
      }
      if (enemy && !*head && owner != PlayerAircraft) RadioContactReport(owner, e);
      if (ContactNode* fresh = ContactNodeNew(e, *head)) {
        fresh->flags = kContactCurrent;
        *head = fresh;
        index.Insert(fresh, true);
        listed++;
      }
    } else if (node) {
      index.Erase(node);
      ContactListRemove(node, head);
      listed--;
    }
  }
  RemoveUnseen(&c->enemyAircraft, EnemyIndex, enemies);
  if (includeFriends) RemoveUnseen(&c->friendAircraft, FriendIndex, friends);
}

void AIContactsUpdateVehicles(AIController* c, int includeFriends) {
  if (!c || !c->owner) return;
  Entity* owner = c->owner;
  for (ContactNode* n = c->enemyVehicles; n; n = n->next) n->flags &= ~kContactCurrent;
  EnemyIndex.Build(c->enemyVehicles);
  if (includeFriends) {
    for (ContactNode* n = c->friendVehicles; n; n = n->next) n->flags &= ~kContactCurrent;
    FriendIndex.Build(c->friendVehicles);
  }
  for (Entity* e = EntityFirstVehicle(); e; e = EntityNextVehicle()) {
    bool enemy = e->side != owner->side;
    if (!includeFriends && !enemy) continue;
    float range = Range(owner, e);
    if (range == 0.0f) continue;
    bool usable = !(static_cast<GroundVehicle*>(e)->damagePercent > 100.0f);
    ContactNode** head = enemy ? &c->enemyVehicles : &c->friendVehicles;
    NodeIndex& index = enemy ? EnemyIndex : FriendIndex;
    ContactNode* node = index.Find(e->id);
    if (range < kContactRange && usable) {
      if (!node) {
        node = ContactNodeNew(e, *head);
        if (!node) continue;
        *head = node;
        index.Insert(node, true);
      }
      node->flags = kContactCurrent;
      node->range = range;
    } else if (node) {
      index.Erase(node);
      ContactListRemove(node, head);
    }
  }
}
