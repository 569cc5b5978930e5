// The multiplayer launch's cut of the briefed world: the host drops the aircraft that players
// on other machines fly (and a flight they leave empty), a client keeps only its own aircraft
// and flight and no ground vehicle; a flight's members close up so that all are written.
#include <gtest/gtest.h>

#include <set>

#include "fixture.h"
#include "multi/lobby.h"

namespace {

class LobbyLaunch : public WorldTest {
 protected:
  Aggregate* Flight(std::initializer_list<Entity*> members) {
    auto* g = static_cast<Aggregate*>(Make("Flight"));
    g->members = static_cast<Entity**>(PoolAlloc(PoolSimNoFree, 4 * sizeof(Entity*), 1));
    g->capacity = 4;
    for (Entity* m : members) {
      g->members[g->count++] = m;
      m->parent = g;
    }
    return g;
  }
  std::set<Entity*> World() {
    std::set<Entity*> all;
    for (Entity* e = EntityFirst(); e; e = EntityNext()) all.insert(e);
    return all;
  }
  void SetUp() override {
    WorldTest::SetUp();
    for (auto*& a : planes) a = static_cast<Aircraft*>(Make("P51"));
    first = Flight({planes[0], planes[1]});
    second = Flight({planes[2]});
    third = Flight({planes[3]});
    tank = Make("KINGTIGER");
    // The briefing seated players in planes 0, 1 and 2; this machine flies plane 1.
    for (int i : {0, 1, 2}) planes[i]->flags |= kEntityPlayerUnit;
    PlayerAircraft = planes[1];
  }
  void TearDown() override {
    PlayerAircraft = nullptr;
    WorldTest::TearDown();
  }
  Aircraft* planes[4] = {};
  Aggregate *first = nullptr, *second = nullptr, *third = nullptr;
  Entity* tank = nullptr;
};

TEST_F(LobbyLaunch, TheHostKeepsWhatNoOtherPlayerFlies) {
  LobbyReduceWorld(1);
  EXPECT_EQ(World(), (std::set<Entity*>{planes[1], planes[3], first, third, tank}));
  // The own aircraft closed up to the flight's first slot.
  EXPECT_EQ(first->members[0], planes[1]);
  EXPECT_EQ(first->members[1], nullptr);
  EXPECT_EQ(first->count, 1);
}

TEST_F(LobbyLaunch, AClientKeepsItsOwnAircraftAndFlightOnly) {
  LobbyReduceWorld(0);
  EXPECT_EQ(World(), (std::set<Entity*>{planes[1], first}));
  EXPECT_EQ(first->members[0], planes[1]);
  EXPECT_EQ(first->count, 1);
  EXPECT_EQ(PlayerAircraft, planes[1]);
}

}  // namespace
