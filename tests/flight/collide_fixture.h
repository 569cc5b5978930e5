// Aircraft for the collision tests: a world session with the event bus and the damage routines
// (flat ground at height 0 everywhere), aircraft with their flight records and weapons, tyre
// points of our own, and one frame run as the flight frame runs it.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "damage/damage_fixture.h"
#include "flight/collide.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/model/ground.h"
#include "missions/mission.h"
#include "render/model.h"
#include "render/partnames.h"
#include "world/registry.h"
#include "world/worlddata.h"

namespace collidetest {

class CollideTest : public damagetest::DamageTest {
 protected:
  void SetUp() override {
    DamageTest::SetUp();
    ConfigValues.midAirCollision = 1;
    TriggerCinemaFlag = 0;
    FlightGroundRollReset();
    for (int i = 0; i < kAirbaseCount; i++) airbases_[i] = AirbaseTable[i];
  }
  void TearDown() override {
    for (int i = 0; i < kAirbaseCount; i++) AirbaseTable[i] = airbases_[i];
    ConfigValues.midAirCollision = 0;
    TriggerCinemaFlag = 0;
    FlightGroundRollReset();
    DamageTest::TearDown();
  }

  // An aircraft of the kind flying: flight records, guns, engines running, level at the altitude.
  Aircraft* Flyer(const char* type, float altitude, float x = 0, float z = 0) {
    Aircraft* a = Plane(type, x, z);
    FlightInitAircraft(a);
    Arm(a, 0);
    a->position[1] = altitude;
    a->flightStep = FlightStepAirborne;
    return a;
  }
  static void Attitude(Aircraft* a, float heading, float pitch, float roll) {
    a->attitude[0] = heading, a->attitude[1] = pitch, a->attitude[2] = roll;
    FlightSetOrientation(a);
  }
  static void Move(Aircraft* a, float vx, float vy, float vz) {
    a->velocity[0] = vx, a->velocity[1] = vy, a->velocity[2] = vz;
    a->airspeed = std::sqrt(vx * vx + vy * vy + vz * vz);
  }
  // Gives the aircraft a model with tyre points (body frame, metres) and lowers its gear.
  void Tyres(Aircraft* a, const std::vector<float>& left, const std::vector<float>& right,
             const std::vector<float>& third, const char* thirdName = "GearTailTirePnt") {
    auto* m = static_cast<Model*>(PoolAlloc(PoolSimNoFree, sizeof(Model), 1));
    auto* nodes = static_cast<ModelNode*>(PoolAlloc(PoolSimNoFree, 4 * sizeof(ModelNode), 1));
    *m = Model{};
    const char* names[3] = {"GearMainTirePntLft", "GearMainTirePntRgt", thirdName};
    const std::vector<float>* at[3] = {&left, &right, &third};
    nodes[0] = ModelNode{};
    nodes[0].child = &nodes[1];
    for (int i = 1; i < 4; i++) {
      nodes[i] = ModelNode{};
      nodes[i].partId = PartIdFromName(names[i - 1]);
      for (int k = 0; k < 3; k++) nodes[i].offset[k] = (*at[i - 1])[k];
      nodes[i].parent = &nodes[0];
      nodes[i].next = i < 3 ? &nodes[i + 1] : nullptr;
    }
    m->nodes = m->nodes2 = nodes;
    m->nodeCount = 4;
    a->models[0] = m;
    a->gearCommand = 1;
    for (float& g : a->gearPosition) g = 0;
  }

  // One frame of the flight frame for the aircraft: its update and its three tests.
  static void Step(Aircraft* a) {
    a->Update(SimClock.scaledStep);
    if (!a->flightStep) return;
    CollisionGroundContact(a);
    EntityPushAircraftCursor();
    CollisionMidAir(a);
    EntityPopAircraftCursor();
    CollisionStructures(a);
  }

  const AircraftCollisionShape& ShapeOf(const Aircraft* a) const {
    return CollisionAircraftShapes[CollisionAircraftIndex(a->Subtype())];
  }

  // The events in the game queue, taken off it, as {type, damage record (for damage events)}.
  struct Posted {
    uint32_t type;
    DamageEvent damage;
    ImpactEvent impact;
  };
  static std::vector<Posted> TakeEvents() {
    std::vector<Posted> out;
    while (const GameEvent* e = EventNext(EventGameQueue)) {
      Posted p{e->Type(), {}, {}};
      if (p.type == kEventDamage) DecodeDamage(e->Payload(), e->Size(), &p.damage);
      if (p.type == kEventImpact) DecodeImpact(e->Payload(), e->Size(), &p.impact);
      out.push_back(p);
    }
    return out;
  }

  // The damage events of the queue, taken off it with every other event.
  static std::vector<DamageEvent> Hits() {
    std::vector<DamageEvent> out;
    for (const auto& e : TakeEvents())
      if (e.type == kEventDamage) out.push_back(e.damage);
    return out;
  }

  AirbaseEntry airbases_[kAirbaseCount];
};

}  // namespace collidetest
