// Flight services that the renderer reads: the damage routine of each aircraft kind, the
// re-initialisation of an aircraft's flight records, the ground test, the stores carried on
// model nodes and the cockpit shake channels.
#pragma once

#include <cstdint>

#include "world/classes.h"

struct Model;

int DmgModelP51(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelP38(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelP47(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelBf109(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelMe262(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelFw190(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelB24(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelAr234(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelHe111(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelJu88(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelB17(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelB26(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelSpitfire(Aircraft* aircraft, float amount, int location, int kind);
int DmgModelC47(Aircraft* aircraft, float amount, int location, int kind);

// Builds the aircraft's attitude record and flight state again for its (new) type, freeing
// the old ones.
void FlightInitAircraft(Aircraft* aircraft);
// 1 while the aircraft rolls on the ground (its step routine is the ground roll).
int FlightIsOnGround(const Aircraft* aircraft);

// A store on a weapon station: its pylon slot (0..86), the part id of the node that carries
// it, its stock and its model.
struct StoreRecord {
  int32_t slot;
  uint32_t partId;
  int32_t stock;
  Model* model;
};
// The store mounted on the node of that part id, or null.
StoreRecord* WeaponStoreOnNode(WeaponBlock* weapons, uint32_t partId);

// One cockpit shake channel of an aircraft.
struct CockpitShakeChannel {
  int32_t active;
  float amplitude;
  float frequency;
  float timeLeft;
};
// The aircraft's three cockpit shake channels, or null when it has none.
CockpitShakeChannel* FlightCockpitShake(Aircraft* aircraft);
