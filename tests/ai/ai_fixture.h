// A world for the AI tests: the world session of the world tests plus the contact pool, a
// frame clock of 1/30 s, a seeded generator, and aircraft with their flight records and pilots.
#pragma once

#include <cmath>

#include "ai/ai.h"
#include "ai/pilot.h"
#include "app/clock.h"
#include "app/random.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/pilot.h"
#include "flight/vehicles.h"
#include "views/view.h"
#include "world/fixture.h"
#include "world/terrain.h"
#include "world/waypoints.h"

class AITest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    PoolSimHeavyUsage = PoolCreate(PoolFlagSerialize);
    TerrainForgetAll();
    WaypointMakeDefault();
    SimClock.timeScale = 1;
    SimClock.scaledStep = 1 / 30.0f;
    SimClock.simTime = 0;
    RandomSeed(5);
    AutopilotFlag = 0;
    PlayerAircraft = nullptr;
    ViewedEntity = nullptr;
  }
  void TearDown() override {
    PlayerAircraft = nullptr;
    ViewedEntity = nullptr;
    AutopilotFlag = 0;
    WaypointTablesForget();
    EntityDestroyAll();
    PoolDestroy(PoolSimHeavyUsage);
    PoolSimHeavyUsage = nullptr;
    WorldTest::TearDown();
  }

  // An aircraft of the kind with its pilot at (x, altitude, z), heading north at `speed` m/s.
  Aircraft* Plane(const char* kind, int side, float x, float y, float z, float speed = 100) {
    auto* a = static_cast<Aircraft*>(Make(kind, 1, x, z));
    if (!a) return nullptr;
    a->side = side;
    a->position[1] = y;
    a->fuelLoad = 1;
    FlightInitAircraft(a);
    AircraftSetAI(a, 0);
    a->velocity[2] = speed;
    a->airspeed = speed;
    if (a->flightState) a->flightState->indicatedAirspeed = speed;
    a->loads[2] = 1;
    return a;
  }
  static AIPilot* Pilot(Aircraft* a) { return AIPilotOf(a); }
  static int Count(const ContactNode* list) {
    int n = 0;
    for (; list; list = list->next) n++;
    return n;
  }
  static const ContactNode* Find(const ContactNode* list, const Entity* e) {
    for (; list; list = list->next)
      if (list->id == e->id) return list;
    return nullptr;
  }
};
