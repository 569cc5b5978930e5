// The id index beside the registry's lists: it answers as a plain map would, through growth,
// colliding homes and removals that shift later entries back.
#include <gtest/gtest.h>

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
