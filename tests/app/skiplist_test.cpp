/*
 * Tests the skip list, an ordered set of unique keys, through its link order, its node and byte
 * counts and the state of its level generator. The fixture builds one empty list in a pool of its
 * own and fixes the generator state, so node levels are the same on each run. After each test the
 * list is destroyed and the pool must hold no block.
 */
#include <algorithm>
#include <set>
#include <vector>

#include "app/skiplist.h"
#include "res_fixture.h"

namespace {

int CompareKeys(SkipKey a, SkipKey b) { return a < b ? -1 : a > b ? 1 : 0; }
// Compares only the tens: a partial key for look-ups.
int CompareTens(SkipKey a, SkipKey b) { return CompareKeys(a / 10, b / 10); }

class SkipListTest : public testsupport::TempFolderTest {
 protected:
  void SetUp() override {
    // The base class starts the memory system, which the pool needs; the list in turn needs the
    // pool.
    TempFolderTest::SetUp();
    PoolSimSkipList = PoolCreate(PoolFlagSerialize);
    SkipListRandomState = 0xA041C5E9u;
    SkipListCreate(&list_, 16, CompareKeys);
  }
  void TearDown() override {
    SkipListDestroy(&list_);
    EXPECT_EQ(PoolBlockCount(PoolSimSkipList), 0u);
    TempFolderTest::TearDown();
  }
  std::vector<SkipKey> Walk() {
    std::vector<SkipKey> keys;
    for (SkipNode* n = list_.head->Next(1); n; n = n->Next(1)) keys.push_back(n->key);
    return keys;
  }
  SkipList list_;
};

TEST_F(SkipListTest, GeneratorStepsAndFirstLevel) {
  // The step shifts right by one, 0xA041C5E9 to 0x5020E2F4, and here the bit fed in at the top is
  // 1.
  EXPECT_EQ(SkipListStep(0xA041C5E9u), 0xD020E2F4u);
  uint32_t before = list_.bytesUsed;
  SkipListInsert(&list_, 5);
  // The first draw from the initial state is level 1: one node pointer.
  EXPECT_EQ(list_.bytesUsed - before, sizeof(SkipNode) + sizeof(SkipNode*));
  EXPECT_EQ(SkipListRandomState, 0xD020E2F4u);
}

TEST_F(SkipListTest, KeysAreUniqueAndOrdered) {
  SkipNode* a = SkipListInsert(&list_, 42);
  EXPECT_EQ(SkipListInsert(&list_, 42), a);
  EXPECT_EQ(list_.nodeCount, 1u);
  EXPECT_EQ(SkipListDelete(&list_, 7), 0u);  // absent: nothing changes
  EXPECT_EQ(list_.nodeCount, 1u);
  EXPECT_EQ(SkipListFindPrev(&list_, a), nullptr);  // the first node
  SkipNode* b = SkipListInsert(&list_, 50);
  EXPECT_EQ(SkipListFindPrev(&list_, b), a);
  // 57 / 10 and 50 / 10 are both 5. Dividing keeps the keys in order, so a search by tens still
  // works on the full keys.
  EXPECT_EQ(SkipListFind(&list_, 57, CompareTens), b);  // a partial key
  EXPECT_EQ(SkipListFind(&list_, 60, CompareTens), nullptr);
}

TEST_F(SkipListTest, MatchesAnOrderedSetThroughInsertsAndDeletes) {
  std::set<SkipKey> model;
  uint32_t empty = list_.bytesUsed;
  uint32_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    x = x * 1103515245u + 12345u;
    // Keys start at 1 because SkipListDelete answers 0 for an absent key.
    SkipKey key = (x >> 8) % 500 + 1;
    if (x & 0x10000) {
      EXPECT_EQ(SkipListDelete(&list_, key), model.erase(key) ? key : 0u);
    } else {
      SkipListInsert(&list_, key);
      model.insert(key);
    }
    ASSERT_EQ(list_.nodeCount, model.size());
  }
  EXPECT_EQ(Walk(), std::vector<SkipKey>(model.begin(), model.end()));
  for (SkipKey k : model) {
    ASSERT_NE(SkipListFind(&list_, k, CompareKeys), nullptr);
    EXPECT_EQ(SkipListDelete(&list_, k), k);
  }
  EXPECT_EQ(list_.bytesUsed, empty);
  EXPECT_EQ(list_.head->Next(1), nullptr);
}

}  // namespace
