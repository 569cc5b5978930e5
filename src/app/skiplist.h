// Skip list: an ordered set of keys (usually pointers to records) under a caller's
// comparison, with node levels drawn from a shift register of its own. All memory comes from
// the "SimSkipList" pool.
#pragma once

#include <cstddef>
#include <cstdint>

using SkipKey = uintptr_t;
using SkipCompare = int (*)(SkipKey a, SkipKey b);  // <0 a before b, 0 equal, >0 after

// A node: its key, then one next pointer per level of the node (level 1 first). The level-1
// chain from the head visits every node in order.
struct SkipNode {
  SkipKey key;
  SkipNode** Next() { return reinterpret_cast<SkipNode**>(this + 1); }
  SkipNode* Next(int level) { return Next()[level - 1]; }  // level from 1
};

struct SkipList {
  SkipCompare compare = nullptr;
  int32_t levelCount = 0;    // fixed at creation, 1..31
  uint32_t nodeCount = 0;
  uint32_t bytesUsed = 0;    // the list record, the head and all nodes
  SkipNode* head = nullptr;  // level-count next pointers
};

constexpr int kSkipListMaxLevels = 31;

void SkipListCreate(SkipList* list, int levelCount, SkipCompare compare);
SkipNode* SkipListFind(SkipList* list, SkipKey key, SkipCompare compare);
SkipNode* SkipListFindPrev(SkipList* list, SkipNode* node);
SkipNode* SkipListInsert(SkipList* list, SkipKey key);
SkipKey SkipListDelete(SkipList* list, SkipKey key);  // the stored key, or 0
void SkipListDestroy(SkipList* list);

// The level generator shared by all lists (initial state 0xA041C5E9).
extern uint32_t SkipListRandomState;
uint32_t SkipListStep(uint32_t state);
