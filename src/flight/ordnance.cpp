// Store release and the four store flight routines.
#include "flight/ordnance.h"

#include <cmath>

#include "app/clock.h"
#include "app/random.h"
#include "flight/damage.h"
#include "flight/collide.h"
#include "flight/driving.h"
#include "render/visual.h"
#include "sound/radio.h"
#include "sound/radiocalls.h"
#include "sound/sfx.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"

namespace {

// The 1000 kg bomb is a bomb too: the impact table has its crater, so it flies as one.
bool IsBomb(uint32_t subtype) { return subtype >= kStoreBomb250Lbs && subtype <= kStoreBomb1000Kg; }
bool IsRocket(uint32_t subtype) { return subtype == kStoreRocket || subtype == kStoreRocket262; }
// Relies on the drop tank subtypes being numbered without a gap.
bool IsDropTank(uint32_t subtype) { return subtype >= kStoreDropTankFirst && subtype <= kStoreDropTankLast; }

// Names the launcher, not the store, as the source, and takes the store's position as it stands,
// so a corrected hit point must be written to the store beforehand.
void PostImpact(Ordnance* s, float size) {
  ImpactEvent i;
  i.source = s->launcherId;
  i.subtype = s->Subtype();
  i.size = size;
  for (int k = 0; k < 3; k++) i.position[k] = s->position[k], i.velocity[k] = s->velocity[k];
  EventPostImpact(i);
}

void BombRadioCall(Entity* launcher) {
  int arg;
  int speaker;
  if (RadioIsBomberType(launcher)) {
    speaker = 8;
    arg = 2;
  } else {
    speaker = RadioFlightPosition(launcher);
    arg = 1;
  }
  RadioSayArgs(3, speaker, 1, &arg);
}

// The end of a store. A store released here for an entity of this player was announced to the
// other players, whose copies have no flight routine and would never end: its destroy event
// goes to them too (mode 512), so that every copy ends with the store. Stores released for
// another player's entity and cartridge cases were never announced and end here only.
void PostEnd(Ordnance* s) {
  // The top byte of an id is the player: a launcher 0x03000012 belongs to player 3.
  bool announced = !(s->flags & kEntityReplica) && s->Subtype() != kStoreCartridge &&
                   (s->launcherId >> 24) == (EntityIdBase >> 24) && s->Owner() == (EntityIdBase >> 24);
  EventPostDestroyed(s->id, announced ? kEventAll : kEventLocal);
}

float Length(const float v[3]) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

}  // namespace

// Returns null for an unknown subtype. The launcher must not be null, as its id is read. The
// subtype picks lifetime, flight routine and sounds; a non-zero remote files the store in the
// remote list.
Ordnance* OrdnanceRelease(int subtype, const float position[3], const float velocity[3], const float attitude[3],
                          Entity* launcher, int remote, int armed) {
  EntityType* type = EntityTypeGetByCodes(kClassStore, static_cast<uint32_t>(subtype));
  if (!type) return nullptr;
  auto* s = EntityNew<Ordnance>();
  s->flags = 0;
  s->id = 0;
  s->type = type;
  EntitySetupVisual(s, 0);
  for (int i = 0; i < 3; i++) {
    s->position[i] = position[i];
    s->velocity[i] = velocity[i];
    s->attitude[i] = attitude[i];
  }
  s->launcherId = launcher->id;
  s->armed = armed != 0;
  uint32_t kind = type->subtype;
  if (IsBomb(kind)) {
    s->life = 60.0f;
    // An unarmed bomb flies the same routine, which then leaves out the impact event.
    s->routine = OrdnanceFlyBomb;
    if (s->armed) {
      BombRadioCall(launcher);
      SfxPlayEffect(kSfxBombRelease, launcher, 0);
      SfxPlayEffect(kSfxBombDrop, s, 1);
    } else {
      SfxPlayEffect(kSfxTankRelease, launcher, 0);
    }
  } else if (IsRocket(kind)) {
    s->life = 60.0f;
    int r1 = RandomRuntime();
    // Small aiming scatter around zero: a draw of 0 turns the rocket by -16384 * 2.03e-7, about
    // -0.0033 radians.
    s->attitude[1] += (r1 - 16384) * 2.0324707e-7f;
    int r2 = RandomRuntime();
    s->attitude[0] += (r2 - 16384) * 2.0324707e-7f;
    // The inert routine never lights a motor, so an unarmed rocket just falls.
    s->routine = s->armed ? OrdnanceFlyRocket : OrdnanceFlyInert;
    if (s->armed) {
      SfxPlayEffect(kSfxRocket, launcher, 0);
      SfxPlayEffect(kSfxEngineWeapon, s, 1);
    } else {
      SfxPlayEffect(kSfxTankRelease, launcher, 0);
    }
  } else if (kind == kStoreCartridge) {
    s->life = 1.5f;
    s->routine = OrdnanceFlyCartridge;
  } else if (IsDropTank(kind)) {
    s->life = 60.0f;
    s->routine = OrdnanceFlyInert;
    SfxPlayEffect(kSfxTankRelease, launcher, 0);
  } else {
    s->life = 10.0f;
    s->routine = OrdnanceFlyInert;
  }
  if (!s->armed) {  // tumbles away from the station
    s->velocity[0] += 2.5f - RandomFloat(5.0f);
    s->velocity[1] -= RandomFloat(2.5f);
    s->velocity[2] += 2.5f - RandomFloat(5.0f);
    // These rates turn the store in the inert and cartridge routines; the bomb routine works out
    // its attitude without them.
    s->rates[2] = 0;
    s->rates[1] = 0.2618f - RandomFloat(0.5236f);
    s->rates[0] = 0.2618f - RandomFloat(0.5236f);
  }
  if (remote)
    EntityAddRemote(s);
  else
    EntityAdd(s, 1, -1);
  return s;
}

// The ground test precedes the movement, so it judges the position reached in the previous step.
// Vehicles are searched only once the rocket is at or below the ground.
void OrdnanceFlyRocket(Ordnance* s, float dt) {
  s->life -= dt;
  float g = TerrainHeightAt(s->position, nullptr);
  if (s->position[1] <= g) {
    float point[3];
    // The vehicle walk uses a shared cursor. Saving it lets a caller that is itself walking the
    // vehicles go on from its place, and the break still passes the restore.
    EntityPushVehicleCursor();
    for (Entity* v = EntityFirstVehicle(); v; v = EntityNextVehicle())
      if (OrdnanceHitVehicle(s, v, point)) {
        // Moves the rocket back to the hit point, so that the impact event reports that place.
        for (int i = 0; i < 3; i++) s->position[i] = point[i];
        break;
      }
    EntityPopVehicleCursor();
    if (s->armed) PostImpact(s, 80.0f);
    PostEnd(s);
    return;
  }
  if (s->life < 0) {
    PostEnd(s);
    return;
  }
  float thrust = 0;
  s->motor = 0;
  if (s->life > 56.5f) {  // the motor burns for the first 3.5 seconds
    // Apart from the random part, thrust falls from 78 + 17 * 3.5 = 137.5 at launch to 78 at
    // burnout.
    thrust = RandomFloat(10.0f) + 78.0f + 17.0f * (s->life - 56.5f);
    s->motor = 1;
  }
  float yaw = s->attitude[0], pitch = s->attitude[1];
  // Yaw 0 points along +z and a quarter turn along +x; positive pitch points up.
  s->velocity[0] += thrust * std::cos(pitch) * std::sin(yaw) * dt;
  s->velocity[2] += thrust * std::cos(pitch) * std::cos(yaw) * dt;
  s->velocity[1] += thrust * std::sin(pitch) * dt - 9.8f * dt;
  float path = std::atan2(s->velocity[1], std::sqrt(s->velocity[0] * s->velocity[0] + s->velocity[2] * s->velocity[2]));
  float speed = Length(s->velocity);
  s->airspeed = speed;
  for (int i = 0; i < 3; i++) s->position[i] += dt * s->velocity[i];
  // The nose swings toward the flight path faster with speed. At 200 the rate is 20 per second, so
  // a step of 0.05 or more sets the path angle outright instead of overshooting it.
  float k = speed * speed * 0.0005f;
  if (k * dt >= 1.0f)
    s->attitude[1] = path;
  else
    s->attitude[1] += (path - s->attitude[1]) * k * dt;
}

// Makes no vehicle search of its own: reaching the ground posts the impact if armed, and running
// out of life ends the bomb without one.
void OrdnanceFlyBomb(Ordnance* s, float dt) {
  s->life -= dt;
  float g = TerrainHeightAt(s->position, nullptr);
  if (s->position[1] <= g) {
    if (s->armed) PostImpact(s, 500.0f);
    PostEnd(s);
    return;
  }
  if (s->life < 0) {
    PostEnd(s);
    return;
  }
  s->velocity[1] -= 9.8f * dt;
  for (int i = 0; i < 3; i++) s->position[i] += dt * s->velocity[i];
  int r1 = RandomRuntime();
  // Random wobble scaled by the step; a draw of 0 gives -0.1 radians per second in pitch and,
  // below, -0.15 in yaw.
  float a = (r1 - 16384) * dt * 6.1035157e-6f;
  int r2 = RandomRuntime();
  float b = (r2 - 16384) * dt * 9.155274e-6f;
  s->attitude[0] += b;
  // Beyond 75 degrees from level the wobble stops, and only the pull toward the flight path still
  // changes the pitch.
  if (std::fabs(s->attitude[1]) < 1.308996939f) s->attitude[1] += a;
  float horizontal = std::sqrt(s->velocity[0] * s->velocity[0] + s->velocity[2] * s->velocity[2]);
  float path = std::atan2(s->velocity[1], horizontal);
  float heading = std::atan2(s->velocity[0], s->velocity[2]);
  float speed = Length(s->velocity);
  s->airspeed = speed;
  float k = speed * speed * 0.0001f;
  // Caps the blend on long steps: at a speed of 200, k is 4, so a step of 0.3 closes 0.4 of the
  // gap rather than 1.2 times it.
  float blend = dt > 0.1f ? 0.1f : dt;
  s->attitude[1] += (path - s->attitude[1]) * k * blend;
  // Turns the horizontal velocity by a third of the yaw wobble, which makes the fall drift
  // sideways without changing the speed. Both old components are saved because the first
  // assignment overwrites one of them.
  float c = std::cos(b / 3), n = std::sin(b / 3);
  float vx = s->velocity[0], vz = s->velocity[2];
  s->velocity[0] = vz * n + vx * c;
  s->velocity[2] = vz * c - vx * n;
  s->attitude[0] += (heading - s->attitude[0]) * k * blend;
}

// Ends at the ground or when its life runs out, with no impact event in either case. Drag follows
// gravity: a step of 0.1 keeps 0.978 of the velocity.
void OrdnanceFlyInert(Ordnance* s, float dt) {
  s->life -= dt;
  if (s->position[1] > TerrainHeightAt(s->position, nullptr) && s->life >= 0) {
    float f = 1 - 0.22f * dt;
    s->velocity[1] -= 9.8f * dt;
    for (float& v : s->velocity) v *= f;
    for (int i = 0; i < 3; i++) s->attitude[i] += s->rates[i] * dt;
    for (int i = 0; i < 3; i++) s->position[i] += dt * s->velocity[i];
    return;
  }
  PostEnd(s);
}

// Compares with height 0 and not with the terrain, and falls with a weaker pull than the other
// stores.
void OrdnanceFlyCartridge(Ordnance* s, float dt) {
  s->life -= dt;
  if (s->position[1] > 0 && s->life >= 0) {
    float f = 1 - 0.39f * dt;
    s->velocity[1] -= 4.1f * dt;
    for (float& v : s->velocity) v *= f;
    for (int i = 0; i < 3; i++) s->attitude[i] += s->rates[i] * dt;
    for (int i = 0; i < 3; i++) s->position[i] += dt * s->velocity[i];
    return;
  }
  PostEnd(s);
}

// Looks back along the store's last step for a point inside a cube around the vehicle, whose half
// side is the shape's radius. Returns 1 with the point nearest the present position; on a miss
// pointOut is left alone.
int OrdnanceHitVehicle(Ordnance* s, Entity* v, float pointOut[3]) {
  int32_t row = CollisionVehicleRecord(v->Subtype());
  if (row < 0) return 0;
  float r = CollisionVehicleShapes[row].radius;
  float h = SimClock.scaledStep;
  for (int i = 0; i < 3; i++) {
    // Quick rejection by axis: 30 away with a radius of 5 leaves a gap of 25, which a relative
    // speed of 300 over 0.05 seconds, or 15, cannot have crossed.
    float d = std::fabs(s->position[i] - v->position[i]) - r;
    if (d > 0 && std::fabs(s->velocity[i] - v->velocity[i]) * h < d) return 0;
  }
  if (!(r > 0)) return 0;
  // A box of size 1 or less would divide by zero or a negative: the sweep then steps by the
  // box's own size.
  float stride = r > 1.0f ? r - 1.0f : r;
  // Samples lie closer together than the radius. With radius 5, speed 300 and a step of 0.05, 15 /
  // 4 = 3.75 gives four samples 3.75 apart.
  float steps = Length(s->velocity) * h / stride;
  int n = 1;
  // The limit keeps the conversion to int in range; a speed of zero or one that is not finite
  // leaves the single sample at the present position.
  if (std::isfinite(steps) && steps > 0) n = static_cast<int>(std::fmin(steps, 100000.0f)) + 1;
  float back[3];
  for (int i = 0; i < 3; i++) back[i] = h * s->velocity[i] / n;
  for (int k = 0; k < n; k++) {
    float p[3];
    bool inside = true;
    for (int i = 0; i < 3; i++) {
      p[i] = s->position[i] - k * back[i];
      // Written as a negation so that a NaN coordinate counts as outside.
      if (!(std::fabs(p[i] - v->position[i]) < r)) inside = false;
    }
    if (inside) {
      for (int i = 0; i < 3; i++) pointOut[i] = p[i];
      return 1;
    }
  }
  return 0;
}
