// A world session for the class tests: flat ground, unit time scale, the session's default
// waypoint, and a frame step that carries out the stores' and objects' own destroy events
// while noting the impacts they post.
#pragma once

#include <cstring>
#include <vector>

#include "app/clock.h"
#include "app/config.h"
#include "app/random.h"
#include "fixture.h"
#include "world/terrain.h"
#include "world/waypoints.h"

class ClassTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    TerrainForgetAll();
    SimClock.timeScale = 1;
    SimClock.scaledStep = 0.05f;
    ConfigValues.megsOfTextureMem = 8;
    WaypointTablesClear();
    WaypointMakeDefault();
    RandomSeed(7);
  }
  void TearDown() override {
    WaypointTablesClear();
    for (auto& slot : FlightWaypointTable[kDefaultFlight]) slot = nullptr;
    SimClock = SimClockRecord{};
    WorldTest::TearDown();
  }

  // Reads the game-event queue: impacts are kept, destroy events carried out.
  void Dispatch() {
    std::vector<uint32_t> doomed;
    while (const GameEvent* e = EventNext(EventGameQueue)) {
      if (e->Type() == kEventImpact) {
        ImpactEvent i;
        if (DecodeImpact(e->Payload(), e->Size(), &i)) impacts.push_back(i);
      } else if (e->Type() == kEventEntityDestroyed) {
        uint32_t id;
        std::memcpy(&id, e->Payload(), 4);
        doomed.push_back(id);
      }
    }
    for (uint32_t id : doomed)
      if (Entity* e = EntityFindById(id)) {
        EntityDestroy(e, 1);
        destroyed.push_back(id);
      }
  }

  // Updates one entity once per frame of dt until it is destroyed or the time runs out;
  // answers the seconds it lived.
  float RunUntilGone(Entity* e, float dt, float limit) {
    uint32_t id = e->id;
    float t = 0;
    SimClock.scaledStep = dt;
    while (t < limit && EntityFindById(id)) {
      e->Update(dt);
      t += dt;
      Dispatch();
    }
    return t;
  }

  bool Gone(uint32_t id) const {
    for (uint32_t d : destroyed)
      if (d == id) return true;
    return false;
  }

  std::vector<ImpactEvent> impacts;
  std::vector<uint32_t> destroyed;
};
