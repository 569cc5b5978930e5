// Weapons of an armed entity: its guns, the stores on its stations, the store counters,
// the ammunition totals of its gun groups, the player's cyclic weapon modes and the mask of
// guns that fired.
#pragma once

#include <cstdint>

class Entity;
struct Model;

// Round kinds (entity kinds of class 0x7000).
enum : int32_t {
  kRound20mm = 0x7000, kRound50cal = 0x7001, kRound30mm = 0x7002,
  kRoundTankShell = 0x7003, kRoundLightAA = 0x7004, kRoundHeavyAA = 0x7005,
};

// One row of the built-in gun mount table.
struct GunMountRow {
  uint32_t ownerKind;
  int32_t group, gunId, roundType;
  float ammunition;
  float muzzle[3];
  int32_t ejectsCases;
  float caseOffset[3];
  float restYaw, restPitch, thirdAngle;
  float yawUpper, yawLower, pitchUpper, pitchLower;
  float rate, muzzleSpeed;
  int32_t firing;
};

struct GunRecord {
  GunRecord* next;
  const GunMountRow* mount;
  int32_t gunId;
  int32_t roundType;
  int32_t group;
  float ammunition;
  float muzzle[3];      // owner's frame, metres (table value x world scale)
  int32_t ejectsCases;
  float caseOffset[3];  // owner's frame (x world scale)
  float aimYaw, aimPitch, thirdAngle;
  float yawUpper, yawLower, pitchUpper, pitchLower;
  float rate;           // rounds per second
  float muzzleSpeed;    // m/s
  float lastShotTime;
  int32_t firing;
  float damage;         // below 100 works; 200 lost, 500 lost and reported
};

struct StoreRecord {
  StoreRecord* next;
  StoreRecord* rocketCursor;  // first record only
  StoreRecord* bombCursor;    // first record only
  int32_t station;
  int32_t node;               // model part id of the station's node
  int32_t storeType;          // 0x5000..0x5015
  int32_t stock;
  int32_t words[2];
  int32_t mark;               // 0 none, 1 release, 2 jettison, -1 a released drop tank
  float position[3];
  float values[3];
  Model* model;
  int32_t blocked;
};

struct WeaponMode {
  const char* text;
  int32_t current;
  int32_t code;  // 1, 2 gun groups; 4 one rocket; 6 all rockets; 7 all bombs; 8 train; 9 centre bomb
  WeaponMode* next;
};

struct WeaponBlock {
  Entity* owner;
  StoreRecord* stores;
  GunRecord* guns;
  int32_t loadout;
  WeaponMode* modes;
  int32_t gunSelection;  // 0 group 0, 3 every gun
  uint32_t fireMask;
  int32_t modeReadoutUntil, gunReadoutUntil;  // wall-clock seconds; 0 none
  const char* group0Label;
  int32_t rocketCount, dropTankCount, bombCount, centreBombCount;
  float groupAmmo[3];
  int32_t singleGroup;
};

// Station classes.
enum StationClass : int { kStationNone, kStationDropTank, kStationMount, kStationBomb, kStationCentreBomb, kStationRocket };
StationClass WeaponStationClass(int station);

// The gun stations of the heavy bombers (B-17, B-24) by gun id. The gunners, the turrets of
// the models, the gunner stations' crew damage and the damage rules all count them so: each
// of the first five covers one sector of the sky (above, below, left, right, behind). The
// B-24 has no chin gun.
enum BomberGunStation : int {
  kGunTop = 0,
  kGunBall = 1,
  kGunLeftWaist = 2,
  kGunRightWaist = 3,
  kGunTail = 4,
  kGunNose = 5,
  kGunChin = 6,
};

// The gun mount table and the rows of a kind.
const GunMountRow* GunMountTable(int* count);
const GunMountRow* GunMountFind(uint32_t ownerKind, int gunId);
// A gun record from a mount row, in the per-mission pool (for the load-out builder).
GunRecord* WeaponMakeGun(const GunMountRow* row);

WeaponBlock* WeaponBlockInit(WeaponBlock* block);
void WeaponBlockFree(WeaponBlock* block);
int WeaponPushStore(WeaponBlock* block, StoreRecord* store);
int WeaponPushGun(WeaponBlock* block, GunRecord* gun);
GunRecord* WeaponGunById(WeaponBlock* block, int gunId);
StoreRecord* WeaponStoreOnNode(WeaponBlock* block, int partId);
int WeaponTriggerGun(WeaponBlock* block, int gunId);
int WeaponStopGun(WeaponBlock* block, int gunId);
int WeaponTriggerAllGuns(WeaponBlock* block);
void WeaponStopAllGuns(WeaponBlock* block);
void WeaponTriggerGroup0(WeaponBlock* block);
int WeaponFireGuns(WeaponBlock* block);
int WeaponReleaseStores(WeaponBlock* block);
void WeaponJettisonStores(WeaponBlock* block);
void WeaponReleaseBombs(WeaponBlock* block);
void WeaponReleaseNextBomb(WeaponBlock* block);
void WeaponReleaseRockets(WeaponBlock* block);
void WeaponReleaseFirstStore(WeaponBlock* block);
void WeaponFireSelected(WeaponBlock* block);
WeaponMode* WeaponLoadoutText(WeaponBlock* block);
void WeaponNextMode(WeaponBlock* block);
void WeaponToggleGunSelection(WeaponBlock* block);
void WeaponShowGuns(WeaponBlock* block);
int WeaponShowSelected(WeaponBlock* block);
void WeaponRefillGuns(WeaponBlock* block);
void WeaponRearmStores(WeaponBlock* block);
void WeaponCountGunAmmo(WeaponBlock* block);
int WeaponTotalAmmo(WeaponBlock* block);
int WeaponCountBombs(WeaponBlock* block);
int WeaponCountRockets(WeaponBlock* block);
int WeaponLoadoutIndex(const WeaponBlock* block);  // the load-out the block was built from

// The wall clock of the readouts, in whole seconds; tests may put their own.
using WeaponClockFn = int32_t (*)();
void WeaponSetClock(WeaponClockFn clock);
