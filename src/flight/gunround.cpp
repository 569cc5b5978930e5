// The gun round: spawning the rounds of a gun at its rate, with dispersion, tracers, cartridge
// cases and the wear of a damaged gun, and the round's ballistic flight.
#include "flight/gunround.h"

#include <algorithm>
#include <cmath>

#include "ai/ai.h"
#include "app/clock.h"
#include "app/maths.h"
#include "app/random.h"
#include "flight/damage.h"
#include "flight/ordnance.h"
#include "flight/weapons.h"
#include "render/visual.h"
#include "sound/sfx.h"
#include "views/vieweye.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

// Turns the fire of one gun into round entities and flies them until their time is up.
// GunRoundFire works out from the gun's lastShotTime how many rounds are due, gives each the age
// it would have by now and adds it to the world; GunRound::Update then moves it every step. The
// three closed-form functions solve that same motion, with the same drag and gravity, so aiming
// code must change together with Update.
struct RoundSound {
  int effect, loops;
};

RoundSound SoundOf(int kind) {
  switch (kind) {
    case kRound20mm: case kRound30mm: return {119, 1};
    case kRound50cal: return {121, 1};
    case kRoundTankShell: return {42, 0};
    case kRoundLightAA: return {43, 0};
    case kRoundHeavyAA: return {44, 0};
    default: return {0, 0};
  }
}

void EjectCase(const float position[3], const float velocity[3], const float angles[3], int replica, Entity* shooter) {
  bool negativeG = PlayerAircraft && PlayerAircraft->loads[2] <= 0;
  float eject[3] = {0, negativeG ? -3.5f : -1.9f, 0}, world[3], v[3];
  MathBodyToWorld(angles, eject, world);
  for (int i = 0; i < 3; i++) v[i] = (velocity[i] + world[i]) * (0.9975f + RandomFloat(0.005f));
  OrdnanceRelease(kStoreCartridge, position, v, angles, shooter, replica, 1);
}

// The angle is in radians and centred on zero: a draw of 0 gives -0.00333, a draw of 16384 gives
// 0.
float Dispersion() { return static_cast<float>(RandomRuntime() - 16384) * 2.0324707e-7f; }

}  // namespace

// Drag bounds the distance at speed / 0.7. A round at 700 flies about 503 in the first second and
// never passes 1000.
float GunRoundReach(float speed, float time) {
  return speed * (1 - std::exp(-kGunRoundDrag * time)) / kGunRoundDrag;
}

// The inverse of GunRoundReach. The reach test also keeps the logarithm's argument above zero: at
// speed 700 and limit 2 the reach is about 753, so a distance of 800 returns 2.
float GunRoundTimeTo(float speed, float distance, float limit) {
  if (!(distance > 0)) return 0;
  if (!(speed > 0) || !(GunRoundReach(speed, limit) > distance)) return limit;
  return -std::log(1 - kGunRoundDrag * distance / speed) / kGunRoundDrag;
}

// Drag slows the fall too: after one second the drop is about 3.93, against 4.9 without drag.
float GunRoundDrop(float time) {
  constexpr float kGravity = 9.8f;
  return kGravity / kGunRoundDrag * (time - GunRoundReach(1, time));
}

GunRound::GunRound() { birthTime = SimClock.simTime; }

void GunRound::Update(float) {
  float dt = SimClock.scaledStep;
  life -= dt;
  if (life <= 0) {
    EventPostDestroyed(id);
    return;
  }
  // The position moves with the velocity from before this step's drag and gravity. At 700 and a
  // step of 0.02 the round moves 14, then slows by 9.8.
  for (int i = 0; i < 3; i++) position[i] += dt * velocity[i];
  for (int i = 0; i < 3; i++) velocity[i] -= dt * velocity[i] * kGunRoundDrag;
  velocity[1] -= dt * 9.8f;
}

void GunRoundFire(GunRecord* g, const float muzzle[3], const float casePosition[3], const float shooterVelocity[3],
                  const float angles[3], int replica, Entity* shooter) {
  if (g->damage >= 100) return;
  float rate = g->rate;
  // Held to a running clock: at time scale 0 the gate divides by zero, and a rate of 0 or less
  // has no period.
  if (!(SimClock.timeScale > 0) || !(rate > 0)) return;
  float now = SimClock.simTime;
  if (now < g->lastShotTime + 1 / (SimClock.timeScale * rate)) return;
  if (g->ejectsCases) {
    int mode = ViewMain.mode;
    // Longer steps make a case less likely, so a slow frame rate spawns fewer: a step of 0.02
    // gives a threshold of 36, and the cap is 73.
    int threshold = std::min(43, static_cast<int>(SimClock.step * 340)) + 30;
    if (mode != 6 && mode != 11 && RandomInt(100) > threshold) EjectCase(casePosition, shooterVelocity, angles, replica, shooter);
  }
  EntityType* type = EntityTypeGetByCodes(kClassGunRound, static_cast<uint32_t>(g->roundType));
  if (!type) return;
  float period = 1 / rate;
  float e = now - g->lastShotTime;
  // At 10 rounds a second and 0.25 s since the last shot, with a step of 0.2, two rounds are due.
  // The loop below leaves an age of 0.05 for the newest; the other is 0.15 old.
  int n = static_cast<int>(e * rate);
  float age;
  // A gap longer than a step plus one period means the gun had paused, so it fires one fresh round
  // instead of making up for the pause.
  if (e > SimClock.scaledStep + period) {
    n = 1;
    age = 0;
  } else {
    if (e > 0) do e -= period; while (e > 0);
    age = e + period;
  }
  // Dating the shot back by the age carries the leftover time into the next call, which keeps the
  // average rate independent of the frame rate.
  g->lastShotTime = now - age;
  bool aircraft = shooter->ClassWord() == kClassAircraft;
  for (int k = 0; k < n; k++) {
    if (shooter->ClassWord() == kClassVehicle && !(shooter->flags & kEntityReplica) &&
        VehicleAIIsArmoured(static_cast<GroundVehicle*>(shooter)->ai)) {
      uint32_t id = shooter->id;
      unsigned char p[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                            static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
      EventPost(4, kEventEntityFlag, p, kEventAll);
    }
    auto* r = EntityNew<GunRound>();
    r->type = type;
    EntitySetupVisual(r, 0);
    r->tracer = RandomInt(100) > std::min(40, static_cast<int>(SimClock.step * 320)) + 38;
    r->ownerId = shooter->id;
    r->burstIndex = static_cast<float>(k);
    r->flags = 0;
    r->id = 0;
    for (int i = 0; i < 3; i++) r->position[i] = muzzle[i], r->velocity[i] = shooterVelocity[i];
    float a = Dispersion(), b = Dispersion();
    r->attitude[0] = angles[0] + b;
    r->attitude[1] = angles[1] + a;
    r->attitude[2] = angles[2];
    float h = r->attitude[0], p = r->attitude[1], s = g->muzzleSpeed;
    r->velocity[0] += s * std::sin(h) * std::cos(p);
    r->velocity[1] += s * std::sin(p);
    r->velocity[2] += s * std::cos(h) * std::cos(p);
    float speed = std::sqrt(r->velocity[0] * r->velocity[0] + r->velocity[1] * r->velocity[1] +
                            r->velocity[2] * r->velocity[2]);
    r->airspeed = speed;
    r->damageFactor = 1.0f;
    // The round starts where its age would have carried it, plus 2 units ahead of the muzzle: at
    // age 0.05 and speed 800, 42 units on.
    float lead = age + (speed > 0 ? 2.0f / speed : 0);
    for (int i = 0; i < 3; i++) r->position[i] += lead * r->velocity[i];
    r->life = (aircraft ? kGunRoundLifeAircraft : kGunRoundLifeGround) - age;
    // Wear feeds on itself: at damage 40 a round has about 40 chances in 100 of adding a random
    // part of 40 more. From 100 on, the next call returns at once.
    if (g->damage > 0 && g->damage < 100 && RandomInt(100) < static_cast<int>(g->damage)) {
      g->damage += RandomFloat(g->damage);
      if (aircraft && g->damage >= 100) {
        DmgLoseGun(static_cast<Aircraft*>(shooter), g->gunId);
        DmgReportLostGuns(static_cast<Aircraft*>(shooter), 1);
      }
    }
    if (replica) EntityAddRemote(r);
    else EntityAdd(r, 1, -1);
    age += period;
  }
  RoundSound sound = SoundOf(g->roundType);
  if (sound.effect) SfxPlayEffect(sound.effect, shooter, sound.loops);
}
