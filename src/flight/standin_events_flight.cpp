// NOT YET BUILT: the flight module's damage services, weapons and gun rounds; until it lands
// these keep to the plainest behaviour that the world core's callers rely on.
#include <cmath>

#include "app/random.h"
#include "flight/damage.h"
#include "flight/gunround.h"
#include "flight/weapons.h"
#include "world/classes.h"
#include "world/standin_calls.h"

float RandomFloat(float x) { return static_cast<float>(RandomRuntime()) * x / 32767.0f; }
int RandomInt(int n) { return RandomRuntime() * n / 32767 + 1; }

void DmgApplyHit(Aircraft* a, int location, float amount) { StandinCall("DmgApplyHit %u %d %.2f", a->id, location, amount); }
float DmgKillShare(Aircraft* a, uint32_t player) {
  int matches = (uint32_t)a->lastAttacker == player;
  matches += (uint32_t)a->secondLastAttacker == player;
  if (!matches) return 0;
  if (matches == 2 || a->secondLastAttacker == -1) return 1.0f;
  return 0.5f;
}
int DmgClearSystems(Aircraft* a) {
  a->damagePercent = 0;
  for (float& d : a->partDamage) d = 0;
  for (float& d : a->moreDamage) d = 0;
  return 0;
}
void DmgResetAll(Aircraft* a) {
  a->damagePercent = 0;
  a->crippled = 0;
  StandinCall("DmgResetAll %u", a->id);
}
void CollisionScaleVelocity(Entity* e, float factor) {
  for (float& v : e->velocity) v *= factor;
  e->airspeed *= factor;
}
void FlightStateAddRates(FlightState*, float, float, float) {}
void VehicleDynamicsRecoil(VehicleDynamics*, float) {}

void WeaponRefillGuns(WeaponBlock*) {}
// No weapon record is made before the weapons land, so no store list has records.
void WeaponVisitStores(const WeaponBlock*, void (*)(const StoreView&, void*), void*) {}
int WeaponLoadoutIndex(const WeaponBlock*) { return 0; }

GunRound::GunRound() = default;
void GunRound::Update(float step) {
  for (int i = 0; i < 3; i++) position[i] += velocity[i] * step;
  life -= step;
}
