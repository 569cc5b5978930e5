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

// An index of a list's nodes by entity id for one refresh: a refresh looks up every entity of
// the world in the lists, which would be quadratic in the list length walked node by node.
class NodeIndex {
 public:
  // Empties the index, sized for about as many nodes as it held last time.
  void Reset() {
    size_t size = 16;
    while (size < 2 * count_ + 2) size <<= 1;
    slots_.assign(size, nullptr);
    mask_ = size - 1;
    count_ = 0;
  }
  ContactNode* Find(uint32_t id) const {
    for (size_t i = Hash(id) & mask_;; i = (i + 1) & mask_) {
      ContactNode* c = slots_[i];
      if (!c) return nullptr;
      if (c->id == id) return c;
    }
  }
  void Insert(ContactNode* node) {
    if (2 * (count_ + 1) >= slots_.size()) {  // keep it at most half full
      std::vector<ContactNode*> old;
      old.swap(slots_);
      slots_.assign(old.size() * 2, nullptr);
      mask_ = slots_.size() - 1;
      count_ = 0;
      for (ContactNode* c : old)
        if (c) Insert(c);
    }
    size_t i = Hash(node->id) & mask_;
    while (slots_[i] && slots_[i] != node) {
      if (slots_[i]->id == node->id) {  // two nodes of one id: the first one found answers
        return;
      }
      i = (i + 1) & mask_;
    }
    if (!slots_[i]) count_++;
    slots_[i] = node;
  }
  void Erase(const ContactNode* node) {
    // Rebuilt from what is left: removals are rare (a contact leaving range or destroyed).
    std::vector<ContactNode*> left;
    for (ContactNode* c : slots_)
      if (c && c != node) left.push_back(c);
    std::fill(slots_.begin(), slots_.end(), nullptr);
    count_ = 0;
    for (ContactNode* c : left) Insert(c);
  }

 private:
  static size_t Hash(uint32_t id) { return (id * 2654435761u) >> 7; }
  std::vector<ContactNode*> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

NodeIndex FriendIndex, EnemyIndex;

float RangeSquared(const Entity* a, const Entity* b) {
  float dx = b->position[0] - a->position[0], dy = b->position[1] - a->position[1], dz = b->position[2] - a->position[2];
  return dx * dx + dy * dy + dz * dz;
}
float Range(const Entity* a, const Entity* b) { return std::sqrt(RangeSquared(a, b)); }

void RemoveStale(ContactNode** head) {
  ContactNode** link = head;
  while (ContactNode* c = *link) {
    if (c->flags & kContactStale) {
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

void AIContactsUpdateAircraft(AIController* c, int includeFriends) {
  if (!c || !c->owner) return;
  Entity* owner = c->owner;
  EnemyIndex.Reset();
  for (ContactNode* n = c->enemyAircraft; n; n = n->next) {
    n->flags = (n->flags & ~kContactCurrent) | kContactStale;
    EnemyIndex.Insert(n);
  }
  FriendIndex.Reset();
  if (includeFriends)
    for (ContactNode* n = c->friendAircraft; n; n = n->next) {
      n->flags = (n->flags & ~kContactCurrent) | kContactStale;
      FriendIndex.Insert(n);
    }
  for (Entity* e = EntityFirstAircraft(); e; e = EntityNextAircraft()) {
    bool enemy = e->side != owner->side;
    if (!includeFriends && !enemy) continue;
    auto* a = static_cast<Aircraft*>(e);
    float range2 = RangeSquared(owner, e);  // squared: no root for every pair of aircraft
    if (range2 == 0.0f) continue;           // the owner itself
    bool usable = range2 < kContactRange * kContactRange && !(a->damagePercent > 80.0f) && AircraftDamageState(a) != 2;
    ContactNode** head = enemy ? &c->enemyAircraft : &c->friendAircraft;
    NodeIndex& index = enemy ? EnemyIndex : FriendIndex;
    ContactNode* node = index.Find(e->id);
    if (usable) {
      if (node) {
        node->flags = kContactCurrent;
        continue;
      }
      if (enemy && !*head && owner != PlayerAircraft) RadioContactReport(owner, e);
      if (ContactNode* fresh = ContactNodeNew(e, *head)) {
        fresh->flags = kContactCurrent;
        *head = fresh;
        index.Insert(fresh);
      }
    } else if (node) {
      index.Erase(node);
      ContactListRemove(node, head);
    }
  }
  RemoveStale(&c->enemyAircraft);
  if (includeFriends) RemoveStale(&c->friendAircraft);
}

void AIContactsUpdateVehicles(AIController* c, int includeFriends) {
  if (!c || !c->owner) return;
  Entity* owner = c->owner;
  EnemyIndex.Reset();
  for (ContactNode* n = c->enemyVehicles; n; n = n->next) {
    n->flags &= ~kContactCurrent;
    EnemyIndex.Insert(n);
  }
  FriendIndex.Reset();
  if (includeFriends)
    for (ContactNode* n = c->friendVehicles; n; n = n->next) {
      n->flags &= ~kContactCurrent;
      FriendIndex.Insert(n);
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
        index.Insert(node);
      }
      node->flags = kContactCurrent;
      node->range = range;
    } else if (node) {
      index.Erase(node);
      ContactListRemove(node, head);
    }
  }
}
