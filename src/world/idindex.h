// An index from entity id to the entity and the node that holds it in an ordered list, kept
// beside the list so that a look-up by id is one probe instead of a walk down the list's
// levels. Open addressing with linear probing; a slot is empty when its entity is null. Ids
// are unique within one list, as the list itself refuses a second entry with an id it holds.
// The ids, the entities and the nodes of the slots are three arrays: a probe reads the ids
// alone, packed sixteen to a cache line, and the entity of the matching slot.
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
    const uint32_t* ids = ids_.data();
    Entity* const* entities = entities_.data();
    for (size_t i = Home(id);; i = (i + 1) & mask_) {
      if (ids[i] == id) return entities[i];
      if (!entities[i]) return nullptr;
    }
  }
  SkipNode* Find(uint32_t id) const {
    size_t i = Lookup(id);
    return i == kNone ? nullptr : nodes_[i];
  }

  // Adds the id with its entity and node; an id already present keeps what it has.
  void Insert(uint32_t id, Entity* entity, SkipNode* node) {
    if ((count_ + 1) * 2 > ids_.size()) Grow();
    for (size_t i = Home(id);; i = (i + 1) & mask_) {
      if (!entities_[i]) {
        Set(i, id, entity, node);
        ++count_;
        return;
      }
      if (ids_[i] == id) return;
    }
  }

  void Erase(uint32_t id) {
    size_t i = Lookup(id);
    if (i == kNone) return;
    // Backward shift: entries after the hole that would no longer be reached move into it.
    for (size_t j = (i + 1) & mask_;; j = (j + 1) & mask_) {
      if (!entities_[j]) break;
      size_t home = Home(ids_[j]);
      bool reachable = i <= j ? (home > i && home <= j) : (home > i || home <= j);
      if (reachable) continue;
      Set(i, ids_[j], entities_[j], nodes_[j]);
      i = j;
    }
    Set(i, 0, nullptr, nullptr);
    --count_;
  }

  void Clear() { *this = IdIndex(); }
  size_t Count() const { return count_; }

 private:
  static constexpr size_t kNone = ~size_t{0};

  void Set(size_t i, uint32_t id, Entity* entity, SkipNode* node) {
    ids_[i] = id;
    entities_[i] = entity;
    nodes_[i] = node;
  }

  // Ids count up from a player's base: twice the counter bits index the table, and the player
  // number in the top byte moves each player's ids to a range of their own. As the table is
  // never more than half full, consecutive ids take every other slot with an empty one between:
  // a look-up of ids in order still reads them eight to a cache line, and the occupied runs stay
  // short. (With the counter bits indexing the table directly, consecutive ids made one run, and
  // an erase walked the whole run after its hole: destroying 10,000 entities cost N^2/2 probes.)
  size_t Home(uint32_t id) const { return (size_t(id) * 2 + (id >> 24) * 0x9E3779B1u) & mask_; }

  // The slot of the id, or kNone. The table always has an empty slot, so the probe ends.
  size_t Lookup(uint32_t id) const {
    for (size_t i = Home(id);; i = (i + 1) & mask_) {
      if (!entities_[i]) return kNone;
      if (ids_[i] == id) return i;
    }
  }

  void Grow() {
    std::vector<uint32_t> oldIds(ids_.size() * 2);
    std::vector<Entity*> oldEntities(entities_.size() * 2);
    std::vector<SkipNode*> oldNodes(nodes_.size() * 2);
    oldIds.swap(ids_);
    oldEntities.swap(entities_);
    oldNodes.swap(nodes_);
    mask_ = ids_.size() - 1;
    count_ = 0;
    for (size_t i = 0; i < oldIds.size(); i++)
      if (oldEntities[i]) Insert(oldIds[i], oldEntities[i], oldNodes[i]);
  }

  std::vector<uint32_t> ids_ = std::vector<uint32_t>(32);
  std::vector<Entity*> entities_ = std::vector<Entity*>(32);
  std::vector<SkipNode*> nodes_ = std::vector<SkipNode*>(32);
  size_t mask_ = 31;
  size_t count_ = 0;
};
