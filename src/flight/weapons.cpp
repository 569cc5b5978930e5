// The weapon block: its lists, triggering and firing guns, marking and releasing stores,
// jettison and the bomb and rocket sequences.
#include "flight/weapons.h"

#include "ai/ai.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/maths.h"
#include "app/mem.h"
#include "flight/flightrecords.h"
#include "flight/gunround.h"
#include "flight/ordnance.h"
#include "flight/weaponowner.h"
#include "multi/netsync.h"
#include "render/model.h"
#include "sky/vfx.h"
#include "sound/sfx.h"
#include "views/vieweye.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

constexpr int kSfxGuns = 121, kSfxCannon = 119;

// The null test matters: without it a block with no owner would match while PlayerAircraft is
// null, and would get the player's unlimited ammunition.
bool IsPlayer(const WeaponBlock* b) { return b->owner && b->owner == static_cast<Entity*>(PlayerAircraft); }
bool PlayerUnlimitedGuns(const WeaponBlock* b) { return IsPlayer(b) && ConfigValues.unlimitedGuns; }
bool PlayerUnlimitedStores(const WeaponBlock* b) { return IsPlayer(b) && ConfigValues.unlimitedWeapons; }

// The class flags of a burst by owner kind: machine-gun bits, cannon bits.
struct FireClass {
  uint32_t kind, machineGuns, cannons;
};
// Bit n stands for gun id n. For kind 0x1001 the mask 0x1E names guns 1 to 4 as machine guns and
// 0x01 names gun 0 as a cannon.
constexpr FireClass kFireClasses[] = {
    {0x1000, 0x3F, 0},  {0x1006, 0x3F, 0}, {0x1001, 0x1E, 0x01}, {0x1002, 0xFF, 0},    {0x1003, 0x06, 0x19},
    {0x1004, 0, 0x0F},  {0x1005, 0x30, 0x3CF}, {0x1007, 0, 0x01}, {0x1008, 0x3E, 0x01}, {0x1009, 0x01, 0},
    {0x100A, 0x7F, 0},  {0x100B, 0x7FF, 0}, {0x100C, 0x0F, 0x30},
};

// Any group other than 0 and 1 is charged to the third total, so the index stays inside the array.
void TakeFromGroup(WeaponBlock* b, int group, float amount) {
  b->groupAmmo[group == 0 ? 0 : group == 1 ? 1 : 2] -= amount;
}

// The record after r in the cyclic list (the first after the last).
StoreRecord* After(const WeaponBlock* b, StoreRecord* r) { return r && r->next ? r->next : b->stores; }

// The partner of a rocket station: the next station of the other wing; -1 for none.
int RocketPartner(int s) {
  // Following partners visits every station of a set while changing wings each time: 10, 22, 11,
  // 23 and so on to 21, 33, then back to 10. The sets from 42, 59 and 75 close in the same way,
  // such as 75, 78, 76, 79, 77, 80, 75.
  if (s >= 10 && s <= 21) return s + 12;
  if (s >= 22 && s <= 32) return s - 11;
  if (s == 33) return 10;
  if ((s >= 42 && s <= 46) || (s >= 59 && s <= 63)) return s + 5;
  if ((s >= 47 && s <= 50) || (s >= 64 && s <= 67)) return s - 4;
  if (s == 51) return 42;
  if (s == 68) return 59;
  if (s >= 75 && s <= 77) return s + 3;
  if (s == 78 || s == 79) return s - 2;
  if (s == 80) return 75;
  return -1;
}

bool Releasable(const StoreRecord* r) { return r->stock > 0 && !r->blocked; }

}  // namespace

StationClass WeaponStationClass(int s) {
  switch (s) {
    case 0: case 5: case 40: case 41: case 57: case 58: case 73: case 74: case 83: return kStationDropTank;
    case 1: case 2: case 6: case 7: case 36: case 37: case 38: case 39: case 56: return kStationMount;
    case 3: case 4: case 8: case 9: case 34: case 35: case 52: case 53: case 54: case 55: case 69: case 70:
    case 71: case 72: case 81: case 82: case 84: case 85: return kStationBomb;
    case 86: return kStationCentreBomb;
    default: break;
  }
  // These are the four sets that RocketPartner walks, so a change to one needs the same change in
  // the other. Stations above 86 fall through to kStationNone, and the counting code handles them
  // by number.
  if ((s >= 10 && s <= 33) || (s >= 42 && s <= 51) || (s >= 59 && s <= 68) || (s >= 75 && s <= 80))
    return kStationRocket;
  return kStationNone;
}

GunRecord* WeaponMakeGun(const GunMountRow* row) {
  auto* g = static_cast<GunRecord*>(PoolAlloc(PoolSimNoFree, sizeof(GunRecord), 1));
  *g = GunRecord{};
  g->mount = row;
  g->gunId = row->gunId;
  g->roundType = row->roundType;
  g->group = row->group;
  g->ammunition = row->ammunition;
  for (int i = 0; i < 3; i++) {
    // Only lengths are scaled to the world; the angles, limits, rate and muzzle speed are taken
    // from the row as they stand.
    g->muzzle[i] = row->muzzle[i] * WorldScale;
    g->caseOffset[i] = row->caseOffset[i] * WorldScale;
  }
  g->ejectsCases = row->ejectsCases;
  g->aimYaw = row->restYaw;
  g->aimPitch = row->restPitch;
  g->thirdAngle = row->thirdAngle;
  g->yawUpper = row->yawUpper, g->yawLower = row->yawLower;
  g->pitchUpper = row->pitchUpper, g->pitchLower = row->pitchLower;
  g->rate = row->rate;
  g->muzzleSpeed = row->muzzleSpeed;
  g->firing = row->firing;
  return g;
}

WeaponBlock* WeaponBlockInit(WeaponBlock* b) {
  // The mode list, the store counters and the readout times are not set here; WeaponLoadoutText
  // starts them.
  b->owner = nullptr;
  b->stores = nullptr;
  b->guns = nullptr;
  b->fireMask = 0;
  return b;
}

void WeaponBlockFree(WeaponBlock* b) {
  for (StoreRecord* r = b->stores; r;) {
    // The link is read before the record goes back to the pool, since the record may not be
    // touched after that.
    StoreRecord* next = r->next;
    PoolFree(r);
    r = next;
  }
  for (GunRecord* g = b->guns; g;) {
    GunRecord* next = g->next;
    PoolFree(g);
    g = next;
  }
  // The mode list is cyclic only in use: it ends at a null link.
  for (WeaponMode* m = b->modes; m;) {
    WeaponMode* next = m->next;
    PoolFree(m);
    m = next;
  }
  b->stores = nullptr, b->guns = nullptr, b->modes = nullptr;
}

int WeaponPushStore(WeaponBlock* b, StoreRecord* s) {
  // New records go to the front, so the list runs in reverse order of pushing. The rocket and bomb
  // cursors are read from the first record, so a push after they are set hides them behind the new
  // head.
  s->next = b->stores;
  b->stores = s;
  return 1;
}

int WeaponPushGun(WeaponBlock* b, GunRecord* g) {
  g->next = b->guns;
  b->guns = g;
  return 1;
}

GunRecord* WeaponGunById(WeaponBlock* b, int id) {
  if (!b) return nullptr;
  for (GunRecord* g = b->guns; g; g = g->next)
    if (g->gunId == id) return g;
  return nullptr;
}

StoreRecord* WeaponStoreOnNode(WeaponBlock* b, int partId) {
  if (!b) return nullptr;
  for (StoreRecord* r = b->stores; r; r = r->next)
    if (r->node == partId) return r;
  return nullptr;
}

int WeaponTriggerGun(WeaponBlock* b, int id) {
  GunRecord* g = WeaponGunById(b, id);
  if (!g) return 0;
  // An empty gun gives -1 and its firing flag stays as it was.
  if (!(g->ammunition > 0)) return -1;
  g->firing = 1;
  return id;
}

int WeaponStopGun(WeaponBlock* b, int id) {
  GunRecord* g = WeaponGunById(b, id);
  if (!g) return 0;
  g->firing = 0;
  return id;
}

int WeaponTriggerAllGuns(WeaponBlock* b) {
  int any = -1;
  for (GunRecord* g = b->guns; g; g = g->next)
    if (g->ammunition > 0) g->firing = 1, any = 1;
  return any;
}

void WeaponStopAllGuns(WeaponBlock* b) {
  for (GunRecord* g = b->guns; g; g = g->next) g->firing = 0;
}

void WeaponTriggerGroup0(WeaponBlock* b) {
  // Each gun's flag is written, not only those of group 0, so guns of other groups stop here.
  for (GunRecord* g = b->guns; g; g = g->next) g->firing = g->group == 0 && g->ammunition > 0;
}

// Fires each gun that is triggered, loaded and not knocked out, once per call. For each one it
// works out the muzzle in world space, hands the round to GunRoundFire and takes the ammunition
// for the step. The gun's bit is added to fireMask, which is never cleared here, so bits from
// earlier calls stay until other code resets it.
int WeaponFireGuns(WeaponBlock* b) {
  Entity* owner = b->owner;
  if (!owner) return 1;
  bool replica = (owner->flags & kEntityReplica) != 0;
  bool fired = false;
  float step = SimClock.scaledStep;
  for (GunRecord* g = b->guns; g; g = g->next) {
    if (!g->firing || !(g->ammunition > 0) || !(g->damage < 100)) continue;
    MountPoint mount = {{g->muzzle[0], g->muzzle[1], g->muzzle[2]}, g->aimYaw, g->aimPitch};
    // The case position starts at the owner's own position and keeps that value for a gun that
    // ejects no cases.
    float angles[3], muzzle[3], casePos[3] = {owner->position[0], owner->position[1], owner->position[2]};
    MathMountToWorld(angles, muzzle, &mount, owner->attitude);
    for (int i = 0; i < 3; i++) muzzle[i] += owner->position[i];
    if (g->ejectsCases) {
      float turned[3];
      MathBodyToWorld(owner->attitude, g->caseOffset, turned);
      for (int i = 0; i < 3; i++) casePos[i] += turned[i];
    }
    if ((owner->flags & kEntityLocalPlayer) && !replica && owner->ClassWord() == kClassAircraft)
      if (AIController* pilot = static_cast<Aircraft*>(owner)->ai) AIAimTurretAtTarget(pilot, g, 0);
    GunRoundFire(g, muzzle, casePos, owner->velocity, angles, replica, owner);
    // The remainder keeps the shift below 32; gun ids 32 apart therefore share a bit.
    b->fireMask |= 1u << (static_cast<uint32_t>(g->gunId) % 32);
    fired = true;
    if (!PlayerUnlimitedGuns(b)) {
      // Ammunition is a fraction, not a count of shots: at 12 rounds per second a step of 0.05 s
      // takes 0.6. The gun and its group total lose the same amount, which keeps the readouts in
      // step. The last step can take a gun below zero, so the readouts clamp their totals.
      float used = step * g->rate;
      g->ammunition -= used;
      TakeFromGroup(b, g->group, used);
      // The firing flag stays set when a gun runs dry; the ammunition test at the top of the loop
      // is what keeps it silent from then on.
      if (g->ammunition <= 0) SfxStopEffect(g->roundType == kRound50cal ? kSfxGuns : kSfxCannon, owner);
    }
  }
  if (!fired) return 1;
  if (owner->ClassWord() == kClassAircraft)
    for (const FireClass& c : kFireClasses)
      if (c.kind == owner->Subtype()) {
        // The two high bits sum up which class of gun has fired, on top of the bits of the single
        // guns. They are added only for aircraft kinds listed in kFireClasses, and before the mask
        // is passed to NetSyncMarkHit.
        if (b->fireMask & c.machineGuns) b->fireMask |= 0x40000000u;
        if (b->fireMask & c.cannons) b->fireMask |= 0x20000000u;
      }
  NetSyncMarkHit(owner->id, b->fireMask);
  return 1;
}

// The second half of every release: other functions mark records, and this one turns marks into
// ordnance. A marked record that is empty or blocked is passed over and keeps its mark. Without an
// owner nothing is released, since position, attitude and velocity come from it.
int WeaponReleaseStores(WeaponBlock* b) {
  Entity* owner = b->owner;
  if (!owner) return 1;
  int replica = (owner->flags & kEntityReplica) ? 1 : 0;
  for (StoreRecord* r = b->stores; r; r = r->next) {
    if (r->mark == 0 || !Releasable(r)) continue;
    // With no model nodes to search, the offset stays zero and the store leaves from the owner's
    // origin.
    float offset[3] = {0, 0, 0};
    if (owner->models[0] && owner->models[0]->nodes)
      ModelFindNodeOffset(owner->models[0]->nodes, static_cast<uint32_t>(r->node), 1, offset);
    if (IsPlayer(b) && WeaponStationClass(r->station) == kStationRocket) {
      // For the player's rockets these view modes look the node up through CockpitFindNodeOffset
      // as well, after the model's own lookup.
      int mode = ViewMain.mode;
      if ((mode >= 2 && mode <= 6) || mode == 11) CockpitFindNodeOffset(static_cast<uint32_t>(r->node), offset);
    }
    float turned[3], position[3], velocity[3];
    MathBodyToWorld(owner->attitude, offset, turned);
    for (int i = 0; i < 3; i++) position[i] = owner->position[i] + turned[i];
    float pitchRate = owner->rates[1], rollRate = owner->rates[2];
    float spin[3] = {-offset[1] * rollRate, offset[2] * pitchRate - offset[0] * rollRate, offset[1] * pitchRate};
    MathBodyToWorld(owner->attitude, spin, turned);
    for (int i = 0; i < 3; i++) velocity[i] = owner->velocity[i] + turned[i];
    // The last argument is 0 for a jettisoned store and 1 for a normal release. It is read from
    // the mark, so the mark may be reset only after this call.
    OrdnanceRelease(r->storeType, position, velocity, owner->attitude, owner, replica, r->mark == 2 ? 0 : 1);
    if (WeaponStationClass(r->station) == kStationDropTank) {
      if (owner->ClassWord() == kClassAircraft) FlightDropTankReleased(static_cast<Aircraft*>(owner), r->station);
      r->mark = -1;
    } else {
      r->mark = 0;
    }
    // With unlimited weapons the stock stays as it is, so the same station can be marked and
    // released again.
    if (!PlayerUnlimitedStores(b)) r->stock -= 1;
  }
  return 1;
}

void WeaponJettisonStores(WeaponBlock* b) {
  // Everything but the mount stations is marked, including stations without a class. The counters
  // are then set to zero outright instead of being counted down record by record.
  for (StoreRecord* r = b->stores; r; r = r->next)
    if (WeaponStationClass(r->station) != kStationMount) r->mark = 2;
  WeaponReleaseStores(b);
  b->rocketCount = b->dropTankCount = b->bombCount = b->centreBombCount = 0;
}

void WeaponReleaseBombs(WeaponBlock* b) {
  // Only marks the bombs; WeaponReleaseStores must follow to drop them. The counter goes down
  // here, at marking time, under the same Releasable test that the release applies, so marking
  // twice without a release between would count a bomb twice. The centre bomb has its own class
  // and is left alone.
  for (StoreRecord* r = b->stores; r; r = r->next) {
    if (WeaponStationClass(r->station) != kStationBomb) continue;
    r->mark = 1;
    if (Releasable(r) && !PlayerUnlimitedStores(b)) b->bombCount--;
  }
}

// Held to one turn of the list: a block without a bomb station would otherwise be searched
// for ever.
void WeaponReleaseNextBomb(WeaponBlock* b) {
  if (!b->stores) return;
  // The cursor is kept in the first record of the list; a null cursor starts the search at that
  // record.
  StoreRecord* start = b->stores->bombCursor ? b->stores->bombCursor : b->stores;
  StoreRecord* r = start;
  do {
    if (WeaponStationClass(r->station) == kStationBomb) {
      if (Releasable(r)) {
        r->mark = 1;
        if (!PlayerUnlimitedStores(b)) b->bombCount--;
      }
      // The cursor moves on even when the station found was empty or blocked, so such a station
      // uses up one call and the next call tries the bomb after it.
      b->stores->bombCursor = After(b, r);
      return;
    }
    r = After(b, r);
  } while (r != start);
}

// Held to one turn of the list, as the bomb train.
void WeaponReleaseRockets(WeaponBlock* b) {
  if (!b->stores) return;
  StoreRecord* start = b->stores->rocketCursor ? b->stores->rocketCursor : b->stores;
  StoreRecord* r = start;
  do {
    if (WeaponStationClass(r->station) == kStationRocket) {
      if (Releasable(r)) {
        r->mark = 1;
        if (!PlayerUnlimitedStores(b)) b->rocketCount--;
      }
      // The next rocket comes from the other wing, which keeps the load balanced: after station 10
      // the cursor goes to 22, then to 11. It moves only when the partner is in the list.
      int partner = RocketPartner(r->station);
      StoreRecord* next = nullptr;
      for (StoreRecord* p = b->stores; p; p = p->next)
        if (p->station == partner) next = p;
      if (next) b->stores->rocketCursor = next;
      return;
    }
    r = After(b, r);
  } while (r != start);
}

void WeaponReleaseFirstStore(WeaponBlock* b) {
  for (StoreRecord* r = b->stores; r; r = r->next)
    if (r->stock >= 1) {
      r->mark = 1;
      break;
    }
  WeaponReleaseStores(b);
}

void WeaponFireSelected(WeaponBlock* b) {
  // Acts on the first mode flagged current; with none flagged nothing happens. For gun modes the
  // code is also the gun group, and guns outside that group are stopped. The store modes mark
  // their records first and then call WeaponReleaseStores, an order that must be kept for the
  // store to leave in the same call.
  WeaponMode* m = b->modes;
  while (m && !m->current) m = m->next;
  if (!m) return;
  switch (m->code) {
    case 1:
    case 2:
      for (GunRecord* g = b->guns; g; g = g->next) g->firing = g->group == m->code && g->ammunition > 0;
      WeaponFireGuns(b);
      break;
    case 4:
      WeaponReleaseRockets(b);
      WeaponReleaseStores(b);
      break;
    case 6:
      for (StoreRecord* r = b->stores; r; r = r->next)
        if (WeaponStationClass(r->station) == kStationRocket && Releasable(r)) {
          r->mark = 1;
          if (!PlayerUnlimitedStores(b)) b->rocketCount--;
        }
      WeaponReleaseStores(b);
      break;
    case 7:
      WeaponReleaseBombs(b);
      WeaponReleaseStores(b);
      break;
    case 8:
      WeaponReleaseNextBomb(b);
      WeaponReleaseStores(b);
      break;
    case 9:
      for (StoreRecord* r = b->stores; r; r = r->next)
        if (r->station == 86) {
          if (Releasable(r)) {
            r->mark = 1;
            // Both counters go down because the centre bomb is counted in both when the stores are
            // tallied.
            if (!PlayerUnlimitedStores(b)) b->bombCount--, b->centreBombCount--;
          }
          break;
        }
      WeaponReleaseStores(b);
      break;
    default:
      break;
  }
}

void WeaponSetOwner(WeaponBlock* b, Entity* owner) {
  // Firing and releasing do nothing until an owner is set, so this has to come before either.
  if (b) b->owner = owner;
}
