// The built-in gun mount table: one row per gun of an owner kind. Rows whose positions and
// limits are not fixed elsewhere carry values of our own, chosen to sit on the models' wings,
// noses and turrets; they are data, not rules.
#include <cstddef>

#include "flight/weapons.h"

namespace {

constexpr float kFree = 9.0f;  // a turret limit that does not limit

// A fixed gun firing ahead, with or without cases ejected just behind the muzzle.
constexpr GunMountRow Fixed(uint32_t kind, int group, int id, int round, float ammo, float x, float y, float z,
                            int ejects, float yaw, float pitch, float rate, float speed) {
  return {kind, group, id, round, ammo, {x, y, z}, ejects, {ejects ? x : 0, ejects ? y : 0, ejects ? z - 1.4f : 0},
          yaw, pitch, 0, 0, 0, 0, 0, rate, speed, 0};
}

// A gun on a turret with its traverse limits.
constexpr GunMountRow Turret(uint32_t kind, int id, int round, float ammo, float x, float y, float z, float yaw,
                             float pitch, float yawUp, float yawLow, float pitchUp, float pitchLow, float rate,
                             float speed) {
  return {kind, 0, id, round, ammo, {x, y, z}, 0, {0, 0, 0}, yaw, pitch, 0, yawUp, yawLow, pitchUp, pitchLow,
          rate, speed, 0};
}

constexpr int M = kRound50cal, C20 = kRound20mm, C30 = kRound30mm, TS = kRoundTankShell, LA = kRoundLightAA,
              HA = kRoundHeavyAA;

// A ground gun on a free turret. Its barrel dips 0.17 rad (about 10 degrees) below level: the
// muzzle stands 2 to 4 m above the ground and the vehicles it aims at stand on it, so a gun
// that could not dip would find every target nearer than about 800 m below its arc and never
// fire at it (the turret would always have further to move).
constexpr float kGroundDip = -0.17f;
constexpr GunMountRow Ground(uint32_t kind, int id, int round, float ammo, float y, float rate, float speed) {
  return Turret(kind, id, round, ammo, 0, y, 0, 0, 0.017f, kFree, -kFree, 0.4f, kGroundDip, rate, speed);
}

const GunMountRow kRows[] = {
    // P-51: three guns in each wing (0..2 left, 3..5 right).
    {0x1000, 0, 0, M, 270, {-2.36f, -0.25f, 1.45f}, 1, {-2.36f, -0.25f, 0.05f}, 0.006f, 0.035f, 0, 0, 0, 0, 0, 13.3f, 710, 0},
    Fixed(0x1000, 0, 1, M, 270, -2.56f, -0.24f, 1.4f, 1, 0.006f, 0.035f, 13.3f, 710),
    Fixed(0x1000, 0, 2, M, 500, -2.16f, -0.26f, 1.5f, 1, 0.006f, 0.035f, 13.3f, 710),
    Fixed(0x1000, 0, 3, M, 270, 2.36f, -0.25f, 1.45f, 1, -0.006f, 0.035f, 13.3f, 710),
    Fixed(0x1000, 0, 4, M, 270, 2.56f, -0.24f, 1.4f, 1, -0.006f, 0.035f, 13.3f, 710),
    Fixed(0x1000, 0, 5, M, 500, 2.16f, -0.26f, 1.5f, 1, -0.006f, 0.035f, 13.3f, 710),
    // P-38: the cannon and four machine guns in the nose.
    Fixed(0x1001, 1, 0, C20, 150, 0, -0.15f, 3.3f, 0, 0, 0.02f, 12.5f, 705),
    Fixed(0x1001, 0, 1, M, 500, -0.2f, 0.1f, 3.6f, 0, 0, 0.02f, 13.3f, 710),
    Fixed(0x1001, 0, 2, M, 500, 0.2f, 0.1f, 3.6f, 0, 0, 0.02f, 13.3f, 710),
    Fixed(0x1001, 0, 3, M, 500, -0.3f, -0.05f, 3.5f, 0, 0, 0.02f, 13.3f, 710),
    Fixed(0x1001, 0, 4, M, 500, 0.3f, -0.05f, 3.5f, 0, 0, 0.02f, 13.3f, 710),
    // P-47: four guns in each wing (0..3 right, 4..7 left).
    Fixed(0x1002, 0, 0, M, 425, 2.3f, -0.2f, 1.2f, 1, -0.006f, 0.035f, 13.3f, 850),
    Fixed(0x1002, 0, 1, M, 425, 2.5f, -0.19f, 1.15f, 1, -0.006f, 0.035f, 13.3f, 850),
    Fixed(0x1002, 0, 2, M, 425, 2.7f, -0.18f, 1.1f, 1, -0.006f, 0.035f, 13.3f, 850),
    Fixed(0x1002, 0, 3, M, 425, 2.9f, -0.17f, 1.05f, 1, -0.006f, 0.035f, 13.3f, 850),
    Fixed(0x1002, 0, 4, M, 425, -2.3f, -0.2f, 1.2f, 1, 0.006f, 0.035f, 13.3f, 850),
    Fixed(0x1002, 0, 5, M, 425, -2.5f, -0.19f, 1.15f, 1, 0.006f, 0.035f, 13.3f, 850),
    Fixed(0x1002, 0, 6, M, 425, -2.7f, -0.18f, 1.1f, 1, 0.006f, 0.035f, 13.3f, 850),
    Fixed(0x1002, 0, 7, M, 425, -2.9f, -0.17f, 1.05f, 1, 0.006f, 0.035f, 13.3f, 850),
    // Bf 109: the engine cannon, two cowling guns, a cannon pod under each wing.
    Fixed(0x1003, 0, 0, C30, 60, 0, 0, 2.0f, 0, 0, 0.02f, 10, 490),
    Fixed(0x1003, 1, 1, M, 300, -0.2f, 0.55f, 1.7f, 0, 0, 0.02f, 13.3f, 710),
    Fixed(0x1003, 1, 2, M, 300, 0.2f, 0.55f, 1.7f, 0, 0, 0.02f, 13.3f, 710),
    Fixed(0x1003, 2, 3, C20, 120, -2.1f, 0.4f, 1.5f, 0, 0.005f, 0.03f, 15.5f, 705.5f),
    Fixed(0x1003, 2, 4, C20, 120, 2.1f, 0.4f, 1.5f, 0, -0.005f, 0.03f, 15.5f, 705.5f),
    // Me 262: four cannons in the nose.
    Fixed(0x1004, 1, 0, C30, 80, -0.25f, 0.2f, 4.2f, 1, 0, 0.02f, 10, 490),
    Fixed(0x1004, 0, 1, C30, 100, -0.25f, -0.1f, 4.0f, 1, 0, 0.02f, 10, 490),
    Fixed(0x1004, 0, 2, C30, 100, 0.25f, -0.1f, 4.0f, 1, 0, 0.02f, 10, 490),
    Fixed(0x1004, 1, 3, C30, 80, 0.25f, 0.2f, 4.2f, 1, 0, 0.02f, 10, 490),
    // Fw 190: wing-root and outer cannons (2, 3, 6 left; 0, 1, 8 right), two cowling guns.
    Fixed(0x1005, 0, 0, C20, 200, 1.0f, -0.2f, 1.3f, 1, -0.003f, 0.03f, 12.5f, 705),
    Fixed(0x1005, 0, 1, C20, 200, 2.4f, -0.3f, 0.9f, 1, -0.006f, 0.03f, 12.5f, 705),
    Fixed(0x1005, 0, 2, C20, 200, -1.0f, -0.2f, 1.3f, 1, 0.003f, 0.03f, 12.5f, 705),
    Fixed(0x1005, 0, 3, C20, 200, -2.4f, -0.3f, 0.9f, 1, 0.006f, 0.03f, 12.5f, 705),
    Fixed(0x1005, 1, 4, M, 475, -0.2f, 0.55f, 1.8f, 1, 0, 0.02f, 13.3f, 710),
    Fixed(0x1005, 1, 5, M, 475, 0.2f, 0.55f, 1.8f, 1, 0, 0.02f, 13.3f, 710),
    // The pod guns stand 8 before 6: the gun list runs in reverse table order.
    Fixed(0x1005, 2, 8, C30, 55, 2.8f, -0.4f, 0.9f, 1, -0.006f, 0.03f, 10, 710),
    Fixed(0x1005, 2, 6, C30, 55, -2.8f, -0.4f, 0.9f, 1, 0.006f, 0.03f, 10, 710),
    // Spitfire: four machine guns (0, 1 left outer, 2, 3 right outer) and two cannons.
    Fixed(0x100C, 0, 0, M, 350, -2.9f, -0.2f, 0.9f, 0, 0.006f, 0.035f, 13.3f, 850),
    Fixed(0x100C, 0, 1, M, 350, -3.2f, -0.18f, 0.85f, 0, 0.006f, 0.035f, 13.3f, 850),
    Fixed(0x100C, 0, 2, M, 350, 3.2f, -0.18f, 0.85f, 0, -0.006f, 0.035f, 13.3f, 850),
    Fixed(0x100C, 0, 3, M, 350, 2.9f, -0.2f, 0.9f, 0, -0.006f, 0.035f, 13.3f, 850),
    Fixed(0x100C, 1, 4, C20, 120, -2.0f, -0.25f, 1.1f, 0, 0.004f, 0.03f, 12.5f, 850),
    Fixed(0x100C, 1, 5, C20, 120, 2.0f, -0.25f, 1.1f, 0, -0.004f, 0.03f, 12.5f, 850),
    // B-17 turrets, by station: top, ball, left waist, right waist, tail, nose, chin.
    Turret(0x100A, kGunTop, M, 500, 0, 1.8f, 3.5f, 0, 0.2f, kFree, -kFree, 1.22f, 0.08f, 13.3f, 850),
    Turret(0x100A, kGunBall, M, 500, 0, -1.3f, -2.5f, 3.1f, -0.4f, kFree, -kFree, 0, -1.5f, 13.3f, 850),
    Turret(0x100A, kGunLeftWaist, M, 500, -0.2f, 0.5f, -7, -1.6f, 0, -1, -2.3f, 0.8f, -0.4f, 13.3f, 850),
    Turret(0x100A, kGunRightWaist, M, 500, 0.2f, 0.5f, -7, 1.6f, 0, 2.3f, 1, 0.8f, -0.4f, 13.3f, 850),
    Turret(0x100A, kGunTail, M, 500, 0, 0.6f, -11.5f, 3.1f, 0, 3.9f, 2.4f, 0.6f, -0.6f, 13.3f, 850),
    Turret(0x100A, kGunNose, M, 500, 0, 0.2f, 10.5f, 0, 0, 0.8f, -0.8f, 0.5f, -0.5f, 13.3f, 850),
    Turret(0x100A, kGunChin, M, 500, 0, -0.8f, 9.5f, 0, -0.2f, 1.2f, -1.2f, 0.3f, -1.2f, 13.3f, 850),
    // B-24 turrets, by station: top, ball, left waist, right waist, tail, nose.
    Turret(0x1006, kGunTop, M, 500, 0, 1.9f, 3.0f, 0, 0.2f, kFree, -kFree, 1.4f, 0, 13.3f, 850),
    Turret(0x1006, kGunBall, M, 500, 0, -1.4f, -2, 3.14f, -0.4f, kFree, -kFree, 0, -1.5f, 13.3f, 850),
    Turret(0x1006, kGunLeftWaist, M, 500, -0.3f, 0.4f, -5, -1.6f, 0, -1, -2.3f, 0.8f, -0.4f, 13.3f, 850),
    Turret(0x1006, kGunRightWaist, M, 500, 0.3f, 0.4f, -5, 1.6f, 0, 2.3f, 1, 0.8f, -0.4f, 13.3f, 850),
    Turret(0x1006, kGunTail, M, 500, 0, 0.6f, -10, 3.14f, 0, 3.9f, 2.4f, 0.6f, -0.6f, 13.3f, 850),
    Turret(0x1006, kGunNose, M, 500, 0, 0.3f, 9.5f, 0, 0, 1.2f, -1.2f, 0.8f, -0.8f, 13.3f, 850),
    // B-26: fixed nose and package guns, turrets.
    Fixed(0x100B, 0, 0, M, 500, 0, 0.1f, 8.0f, 0, 0, 0, 13.3f, 850),
    Turret(0x100B, 1, M, 500, 0, 0.4f, -9.0f, 3.14f, 0, 3.9f, 2.4f, 0.6f, -0.6f, 13.3f, 850),
    Turret(0x100B, 2, M, 500, 0, 0.4f, -9.0f, 3.14f, 0, 3.9f, 2.4f, 0.6f, -0.6f, 13.3f, 850),
    Turret(0x100B, 3, M, 500, -0.3f, 0.3f, -5.5f, -1.6f, 0, -1, -2.3f, 0.8f, -0.4f, 13.3f, 850),
    Turret(0x100B, 4, M, 500, 0.3f, 0.3f, -5.5f, 1.6f, 0, 2.3f, 1, 0.8f, -0.4f, 13.3f, 850),
    Fixed(0x100B, 0, 5, M, 500, -0.8f, -0.2f, 4.5f, 0, 0, 0, 13.3f, 850),
    Fixed(0x100B, 0, 6, M, 500, 0.8f, -0.2f, 4.5f, 0, 0, 0, 13.3f, 850),
    Fixed(0x100B, 0, 7, M, 500, -0.9f, -0.3f, 4.3f, 0, 0, 0, 13.3f, 850),
    Fixed(0x100B, 0, 8, M, 500, 0.9f, -0.3f, 4.3f, 0, 0, 0, 13.3f, 850),
    Turret(0x100B, 9, M, 500, 0, 1.6f, -1.0f, 3.14f, 0.2f, kFree, -kFree, 1.4f, 0, 13.3f, 850),
    Turret(0x100B, 10, M, 500, 0, 1.6f, -1.0f, 3.14f, 0.2f, kFree, -kFree, 1.4f, 0, 13.3f, 850),
    // He 111: nose cannon, dorsal gun, ventral and side guns.
    Turret(0x1008, 0, C20, 200, 0, 0, 7.5f, 0, 0, 0.6f, -0.6f, 0.5f, -0.5f, 12.5f, 705),
    {0x1008, 0, 1, M, 1000, {0, 1.9f, -3.5f}, 0, {0, 0, 0}, 3.14f, 0.22f, 0, 0, 0, 0, 0, 13.3f, 710, 0},
    Turret(0x1008, 2, M, 500, 0, -1.2f, -2.5f, 3.14f, -0.3f, 3.9f, 2.4f, 0, -0.8f, 13.3f, 710),
    Turret(0x1008, 3, M, 500, -0.8f, 0.2f, -2.0f, -1.6f, 0, -1, -2.3f, 0.8f, -0.4f, 13.3f, 710),
    Turret(0x1008, 4, M, 500, 0.8f, 0.2f, -2.0f, 1.6f, 0, 2.3f, 1, 0.8f, -0.4f, 13.3f, 710),
    Turret(0x1008, 5, M, 500, 0, -1.0f, 6.0f, 0, -0.2f, 0.6f, -0.6f, 0.3f, -0.8f, 13.3f, 710),
    // Ju 88: the rear gun of the cockpit.
    Turret(0x1009, 0, M, 1000, 0, 1.2f, 1.0f, 3.14f, 0.2f, 3.9f, 2.4f, 0.8f, 0, 13.3f, 710),
    // Ar 234: the tail cannon.
    Fixed(0x1007, 0, 0, C20, 200, 0, -0.3f, -5.5f, 0, 3.14f, 0, 15.5f, 710),
    // Tanks and tank destroyers.
    Ground(0x3000, 0, TS, 5000, 2.4f, 0.25f, 900),
    Ground(0x3002, 0, TS, 5000, 2.2f, 0.25f, 900),
    Turret(0x3004, 0, TS, 5000, 0, 2.4f, 0, 0, 0.017f, kFree, -kFree, 0.4f, 0, 0.25f, 900),
    Ground(0x3006, 0, TS, 5000, 2.3f, 0.25f, 900),
    Ground(0x3007, 0, TS, 5000, 2.3f, 0.25f, 900),
    Ground(0x3008, 0, TS, 5000, 2.0f, 0.25f, 900),
    Ground(0x300E, 0, TS, 5000, 2.1f, 0.25f, 900),
    Ground(0x300F, 0, TS, 5000, 2.2f, 0.25f, 900),
    Ground(0x3010, 0, TS, 5000, 1.6f, 0.25f, 900),
    Ground(0x3016, 0, TS, 5000, 2.0f, 0.25f, 900),
    Ground(0x3017, 0, TS, 5000, 2.0f, 0.25f, 900),
    Ground(0x301A, 0, TS, 5000, 1.7f, 0.25f, 900),
    // Light flak: the four barrels of the quad gun, single guns.
    Turret(0x3005, 0, LA, 10000, -0.3f, 2.0f, 1.0f, 0, 0.3f, kFree, -kFree, 1.5f, 0, 15.5f, 850),
    Turret(0x3005, 1, LA, 10000, 0.3f, 2.0f, 1.0f, 0, 0.3f, kFree, -kFree, 1.5f, 0, 15.5f, 850),
    Turret(0x3005, 2, LA, 10000, -0.3f, 1.6f, 1.0f, 0, 0.3f, kFree, -kFree, 1.5f, 0, 15.5f, 850),
    Turret(0x3005, 3, LA, 10000, 0.3f, 1.6f, 1.0f, 0, 0.3f, kFree, -kFree, 1.5f, 0, 15.5f, 850),
    Turret(0x300B, 0, LA, 10000, 0, 2.2f, 0, 0, 0.3f, kFree, -kFree, 1.5f, 0, 10.5f, 705),
    Turret(0x3020, 0, LA, 10000, 0, 2.6f, 0, 0, 0.3f, kFree, -kFree, 1.5f, 0, 10.5f, 705),
    // Heavy flak.
    Turret(0x3009, 0, HA, 8000, 0, 2.5f, 0, 0, 0.6f, kFree, -kFree, 1.5f, 0, 0.25f, 850),
    Turret(0x301F, 0, HA, 8000, 0, 2.0f, 0, 0, 0.6f, kFree, -kFree, 1.5f, 0, 0.25f, 850),
    Turret(0x3024, 0, HA, 8000, 0, 60.0f, 0, 0, 0.6f, kFree, -kFree, 1.5f, 0, 0.25f, 850),
    // Artillery.
    Ground(0x3011, 0, C30, 10000, 1.5f, 0.25f, 900),
    Ground(0x3012, 0, C30, 10000, 1.7f, 0.25f, 900),
    Ground(0x3013, 0, C30, 10000, 1.5f, 0.25f, 900),
    Ground(0x3014, 0, C30, 10000, 1.7f, 0.25f, 900),
    Ground(0x3018, 0, C30, 10000, 2.0f, 0.25f, 900),
    // Other armed vehicles.
    Ground(0x300A, 0, C30, 10000, 2.2f, 10, 600),
    Ground(0x300C, 0, C30, 10000, 2.0f, 10, 600),
    Ground(0x300D, 0, C30, 10000, 2.0f, 10, 600),
    Ground(0x3015, 0, C30, 10000, 1.2f, 10, 600),
    Ground(0x3019, 0, C30, 10000, 1.5f, 10, 600),
    Ground(0x301B, 0, C30, 10000, 2.2f, 10, 600),
    Ground(0x301C, 0, C30, 10000, 2.2f, 10, 600),
    Ground(0x3021, 0, C30, 10000, 2.0f, 10, 600),
    Ground(0x3022, 0, C30, 10000, 1.4f, 10, 600),
    // The horse wagon's machine gun.
    Ground(0x3023, 0, M, 1000, 1.6f, 10, 600),
};

static_assert(sizeof kRows / sizeof kRows[0] == 110, "one row per gun");

}  // namespace

const GunMountRow* GunMountTable(int* count) {
  if (count) *count = static_cast<int>(sizeof kRows / sizeof kRows[0]);
  return kRows;
}

const GunMountRow* GunMountFind(uint32_t ownerKind, int gunId) {
  for (const GunMountRow& r : kRows)
    if (r.ownerKind == ownerKind && r.gunId == gunId) return &r;
  return nullptr;
}
