// The gun round entity (class 0x7000): a shot that flies ballistically for about two seconds.
#pragma once

#include <cstdint>

#include "world/classes.h"

struct GunRecord;

// The gun round's record (class GunRound) is one of the world's entity classes: world/classes.h.

// A round's flight in closed form, as GunRound::Update flies it: each second its velocity loses
// kGunRoundDrag of itself, and gravity pulls it down. Aim solutions use these so that where a
// gun aims and where its rounds go agree.
constexpr float kGunRoundDrag = 0.7f;
constexpr float kGunRoundLifeAircraft = 2.0f;  // seconds of flight of a round of an aircraft's gun
constexpr float kGunRoundLifeGround = 1.9f;    // and of a ground gun's
// How far a round fired at `speed` has flown along its line after `time` seconds.
float GunRoundReach(float speed, float time);
// The time a round fired at `speed` takes to fly `distance` along its line; `limit` when it
// gets no further within that time.
float GunRoundTimeTo(float speed, float distance, float limit);
// How far gravity has pulled a round below its line after `time` seconds.
float GunRoundDrop(float time);

// Spawns the rounds of one gun that are due since its last shot. Positions and velocity are
// world vectors; the angles are heading, pitch and roll of the line of fire.
void GunRoundFire(GunRecord* gun, const float muzzle[3], const float casePosition[3], const float shooterVelocity[3],
                  const float angles[3], int replica, Entity* shooter);
