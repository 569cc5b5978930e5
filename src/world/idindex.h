// An index from entity id to the entity and the node that holds it in an ordered list, kept
// beside the list so that a look-up by id is one probe instead of a walk down the list's
// levels. Open addressing with linear probing; a slot is empty when its entity is null. Ids
// are unique within one list, as the list itself refuses a second entry with an id it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SkipNode;
class Entity;

class IdIndex {
 public:
  // The entity, or the node, listed under the id; null when the id is not listed.
  Entity* FindEntity(uint32_t id) const {
    // An empty slot holds id 0 and no entity, so a match on it answers null as well: the
    // probe chain of an id ends at the first empty slot.
    const Slot* slots = slots_.data();
    for (size_t i = Home(id);; i = (i + 1) & mask_) {
      if (slots[i].id == id) return slots[i].entity;
      if (!slots[i].entity) return nullptr;
    }
  }
  SkipNode* Find(uint32_t id) const {
    size_t i = Lookup(id);
    return i == kNone ? nullptr : nodes_[i];
  }

  // Adds the id with its entity and node; an id already present keeps what it has.
  void Insert(uint32_t id, Entity* entity, SkipNode* node) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    for (size_t i = Home(id);; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.entity) {
        s = {id, entity};
        nodes_[i] = node;
        ++count_;
        return;
      }
      if (s.id == id) return;
    }
  }

  void Erase(uint32_t id) {
    size_t i = Lookup(id);
    if (i == kNone) return;
    // Backward shift: entries after the hole that would no longer be reached move into it.
    for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
      if (!slots_[j].entity) break;
      size_t home = Home(slots_[j].id);
      bool reachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (reachable) continue;
      slots_[i] = slots_[j];
      nodes_[i] = nodes_[j];
      i = j;
    }
    slots_[i] = {};
    nodes_[i] = nullptr;
    --count_;
  }

  void Clear() { *this = IdIndex(); }
  size_t Count() const { return count_; }

 private:
  struct Slot {
    uint32_t id = 0;
    Entity* entity = nullptr;
  };
  static constexpr size_t kNone = ~size_t{0};

  // Ids count up from a player's base: the counter bits index the table directly, and the
  // player number in the top byte moves each player's ids to a range of their own.
  size_t Home(uint32_t id) const { return (id + (id >> 24) * 0x9E3779B1u) & mask_; }

  // The slot of the id, or kNone. The table always has an empty slot, so the probe ends.
  size_t Lookup(uint32_t id) const {
    for (size_t i = Home(id);; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.id == id && s.entity) return i;
      if (!s.entity) return kNone;
    }
  }

  void Grow() {
    std::vector<Slot> oldSlots(slots_.size() * 2);
    std::vector<SkipNode*> oldNodes(nodes_.size() * 2);
    oldSlots.swap(slots_);
    oldNodes.swap(nodes_);
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (size_t i = 0; i < oldSlots.size(); i++)
      if (oldSlots[i].entity) Insert(oldSlots[i].id, oldSlots[i].entity, oldNodes[i]);
  }

  std::vector<Slot> slots_ = std::vector<Slot>(32);
  std::vector<SkipNode*> nodes_ = std::vector<SkipNode*>(32);
  size_t mask_ = 31;
  size_t count_ = 0;
};
