// Skip list over the "SimSkipList" pool.
#include "app/skiplist.h"

#include <algorithm>
#include <cstring>

#include "app/mem.h"

// Must stay non-zero: from zero every step gives zero again, and every node would get level 1.
uint32_t SkipListRandomState = 0xA041C5E9u;

namespace {

size_t NodeBytes(int level) { return sizeof(SkipNode) + sizeof(SkipNode*) * static_cast<size_t>(level); }

// Flag 1 asks for zeroed memory, so the links of a new head start null and the list starts empty.
SkipNode* NewNode(int level) { return static_cast<SkipNode*>(PoolAlloc(PoolSimSkipList, NodeBytes(level), 1)); }

// Each low bit of 1 raises the level by one, up to levelCount. From 0xA041C5E9 the first step
// gives 0xD020E2F4, whose low bit is 0, so that node gets level 1.
int DrawLevel(int levelCount) {
  SkipListRandomState = SkipListStep(SkipListRandomState);
  int level = 1;
  while ((SkipListRandomState & 1) && level < levelCount) {
    ++level;
    SkipListRandomState = SkipListStep(SkipListRandomState);
  }
  return level;
}

}  // namespace

uint32_t SkipListStep(uint32_t s) {
  uint32_t feedback = (s ^ (s >> 1) ^ (s >> 2) ^ (s >> 4) ^ (s >> 6) ^ (s >> 31)) & 1;
  return (s >> 1) | (feedback << 31);
}

void SkipListCreate(SkipList* list, int levelCount, SkipCompare compare) {
  levelCount = std::clamp(levelCount, 1, kSkipListMaxLevels);
  list->compare = compare;
  list->levelCount = levelCount;
  list->nodeCount = 0;
  list->head = NewNode(levelCount);
  list->bytesUsed = static_cast<uint32_t>(sizeof(SkipList) + NodeBytes(levelCount));
}

// compare must order keys as the list's own comparison does, since the search drops a level at the
// first key past the target.
SkipNode* SkipListFind(SkipList* list, SkipKey key, SkipCompare compare) {
  SkipNode* x = list->head;
  for (int level = list->levelCount; level >= 1; --level) {
    SkipNode* next;
    while ((next = x->Next(level)) != nullptr) {
      int c = compare(next->key, key);
      if (c == 0) return next;
      if (c > 0) break;
      x = next;
    }
  }
  return nullptr;
}

SkipNode* SkipListFindPrev(SkipList* list, SkipNode* node) {
  if (!node) return nullptr;
  SkipNode* x = list->head;
  for (int level = list->levelCount; level >= 1; --level) {
    SkipNode* next;
    while ((next = x->Next(level)) != nullptr && list->compare(next->key, node->key) < 0) x = next;
  }
  // x is now the last node before the key, or the head. The head holds no key of the set, so the
  // first node has no predecessor.
  SkipNode* found = x->Next(1);
  if (!found || list->compare(found->key, node->key) != 0) return nullptr;
  return x == list->head ? nullptr : x;
}

SkipNode* SkipListInsert(SkipList* list, SkipKey key) {
  SkipNode* update[kSkipListMaxLevels];
  SkipNode* x = list->head;
  for (int level = list->levelCount; level >= 1; --level) {
    SkipNode* next;
    while ((next = x->Next(level)) != nullptr) {
      int c = list->compare(next->key, key);
      // A duplicate hands back the existing node before a level is drawn or memory taken.
      if (c == 0) return next;
      if (c > 0) break;
      x = next;
    }
    update[level - 1] = x;
  }
  int level = DrawLevel(list->levelCount);
  SkipNode* node = NewNode(level);
  node->key = key;
  for (int i = 1; i <= level; ++i) {
    node->Next()[i - 1] = update[i - 1]->Next(i);
    update[i - 1]->Next()[i - 1] = node;
  }
  ++list->nodeCount;
  list->bytesUsed += static_cast<uint32_t>(NodeBytes(level));
  return node;
}

SkipKey SkipListDelete(SkipList* list, SkipKey key) {
  SkipNode* update[kSkipListMaxLevels];
  SkipNode* x = list->head;
  int top = 0;  // highest level at which the node was met
  for (int level = list->levelCount; level >= 1; --level) {
    SkipNode* next;
    while ((next = x->Next(level)) != nullptr) {
      int c = list->compare(next->key, key);
      if (c == 0 && top == 0) top = level;
      // Stops before an equal key rather than returning, so the descent goes on and update gets
      // the predecessor at every level.
      if (c >= 0) break;
      x = next;
    }
    update[level - 1] = x;
  }
  if (top == 0) return 0;
  SkipNode* node = update[0]->Next(1);
  for (int i = 1; i <= top; ++i) update[i - 1]->Next()[i - 1] = node->Next(i);
  SkipKey stored = node->key;
  PoolFree(node);
  --list->nodeCount;
  // top equals the node's own level, so this takes off exactly what the insert added.
  list->bytesUsed -= static_cast<uint32_t>(NodeBytes(top));
  return stored;
}

void SkipListDestroy(SkipList* list) {
  if (!list->head) return;
  for (SkipNode* n = list->head->Next(1); n;) {
    // The link is read before the node that holds it is freed.
    SkipNode* next = n->Next(1);
    PoolFree(n);
    n = next;
  }
  PoolFree(list->head);
  list->head = nullptr;
  list->nodeCount = 0;
  list->bytesUsed = 0;
}
