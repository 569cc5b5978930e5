// Ordnance: bombs, rockets, drop tanks and cartridge cases released from weapon stations,
// with their flight routines and the rocket's test against ground vehicles.
#pragma once

#include <cstdint>

class Entity;
class Ordnance;

// Store subtypes.
enum : uint32_t {
  kStoreBomb250Lbs = 0x5000,
  kStoreBomb1000Kg = 0x5005,
  kStoreCartridge = 0x5006,
  kStoreRocket = 0x5007,
  kStoreRocket262 = 0x5008,
  kStoreDropTankFirst = 0x5009,
  kStoreDropTankLast = 0x500c,
};

// Sound effects of releases.
enum : int {
  kSfxBombDrop = 47,
  kSfxEngineWeapon = 91,
  kSfxTankRelease = 107,
  kSfxRocket = 117,
  kSfxBombRelease = 120,
};

// Creates, sets up and registers a store of that subtype; null (and nothing created) when
// the type database has no store of it. The launcher must not be null.
Ordnance* OrdnanceRelease(int subtype, const float position[3], const float velocity[3], const float attitude[3],
                          Entity* launcher, int remote, int armed);

void OrdnanceFlyRocket(Ordnance* store, float dt);
void OrdnanceFlyBomb(Ordnance* store, float dt);
void OrdnanceFlyInert(Ordnance* store, float dt);
void OrdnanceFlyCartridge(Ordnance* store, float dt);

// 1 when the store's last step passed through the vehicle's box, with the point written.
int OrdnanceHitVehicle(Ordnance* store, Entity* vehicle, float pointOut[3]);
