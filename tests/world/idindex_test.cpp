// The id index beside the registry's lists: it answers as a plain map would, through growth,
// colliding homes and removals that shift later entries back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <unordered_map>

#include "app/skiplist.h"
#include "world/idindex.h"

TEST(IdIndex, AgreesWithAMapThroughChurn) {
  IdIndex index;
  std::unordered_map<uint32_t, SkipNode*> map;
  std::mt19937 rng(5);
  std::vector<SkipNode> nodes(4096);
  for (int step = 0; step < 40000; step++) {
    // Ids from a small range collide often; some carry a player number in the top byte.
    uint32_t id = (rng() % 3000) | (rng() % 4 == 0 ? 0x03000000u : 0u);
    SkipNode* node = &nodes[rng() % nodes.size()];
    if (rng() % 3) {
      index.Insert(id, reinterpret_cast<Entity*>(node), node);
      map.emplace(id, node);  // the first node of an id stays
    } else {
      index.Erase(id);
      map.erase(id);
    }
    if (step % 97 == 0) {
      ASSERT_EQ(index.Count(), map.size());
      for (uint32_t probe = 0; probe < 3000; probe += 7) {
        auto it = map.find(probe);
        ASSERT_EQ(index.Find(probe), it == map.end() ? nullptr : it->second) << probe;
        ASSERT_EQ(index.FindEntity(probe), reinterpret_cast<Entity*>(index.Find(probe)));
      }
    }
  }
  for (auto& [id, node] : map) EXPECT_EQ(index.Find(id), node);
  index.Clear();
  EXPECT_EQ(index.Find(map.begin()->first), nullptr);
  EXPECT_EQ(index.Count(), 0u);
}

// Consecutive ids, as the game hands them out, destroyed in every order: each erase leaves the
// others found, and a table of 50,000 is emptied in time close to filling it (an erase that
// walked every later entry of a run took seconds here).
TEST(IdIndex, ConsecutiveIdsErasedInEveryOrder) {
  constexpr uint32_t kCount = 50000;
  std::vector<SkipNode> nodes(kCount);
  std::vector<uint32_t> ids(kCount);
  for (uint32_t i = 0; i < kCount; i++) ids[i] = (i % 2 ? 0x02000000u : 0u) + 1 + i;  // two players' ranges
  struct Order {
    const char* name;
    std::vector<uint32_t> ids;
  };
  std::vector<Order> orders = {{"ascending", ids}, {"descending", {ids.rbegin(), ids.rend()}}, {"shuffled", ids}, {"evens first", {}}};
  std::shuffle(orders[2].ids.begin(), orders[2].ids.end(), std::mt19937(9));
  for (uint32_t i = 0; i < kCount; i += 2) orders[3].ids.push_back(ids[i]);
  for (uint32_t i = 1; i < kCount; i += 2) orders[3].ids.push_back(ids[i]);
  for (const Order& order : orders) {
    IdIndex index;
    for (uint32_t i = 0; i < kCount; i++) index.Insert(ids[i], reinterpret_cast<Entity*>(&nodes[i]), &nodes[i]);
    auto start = std::chrono::steady_clock::now();
    for (size_t k = 0; k < order.ids.size(); k++) {
      index.Erase(order.ids[k]);
      if (k % 4999 == 0) {
        ASSERT_EQ(index.Find(order.ids[k]), nullptr) << order.name;
        for (size_t later = k + 1; later < order.ids.size(); later += 97) ASSERT_NE(index.Find(order.ids[later]), nullptr) << order.name;
      }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(index.Count(), 0u) << order.name;
    EXPECT_LT(seconds, 0.5) << order.name;
  }
}
