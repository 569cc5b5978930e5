// The weapon modes of the secondary trigger, the load-out texts, the two ammunition readouts,
// and the refill, re-arm and recounts of a revive.
#include <cstdio>
#include <ctime>

#include "app/clock.h"
#include "app/config.h"
#include "app/mem.h"
#include "flight/weapons.h"
#include "gx/gx.h"
#include "sky/hudtext.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/entity.h"

namespace {

// Readouts are timed by real time rather than the simulation clock, so they run out even while the
// simulation stands still.
int32_t WallClock() { return static_cast<int32_t>(std::time(nullptr)); }
WeaponClockFn Clock = WallClock;

struct BombCaption {
  // A -1 ends a shorter row. The unused places after it are filled with 0, which is itself a
  // station number, so the search must stop at the -1. The row with six stations is full and needs
  // no end mark.
  int stations[6];
  const char* train;
  const char* both;
};
const BombCaption kBombCaptions[] = {
    {{3, 8, -1}, "Train 500 kg: ", nullptr},
    {{4, 9, -1}, "Train 250 kg: ", nullptr},
    {{34, 35, -1}, "Train 250 kg: ", "Both 250 kg: "},
    {{52, 53, 69, 70, 81, 82}, "Train 500 lb: ", "Both 500 lb: "},
    {{54, 55, 71, 72, -1}, "Train 1000 lb: ", "Both 1000 lb: "},
    {{84, 85, -1}, "Train 250 lb: ", "Both 250 lb: "},
};

const BombCaption* CaptionOf(int station) {
  for (const BombCaption& c : kBombCaptions)
    for (int s : c.stations) {
      if (s < 0) break;
      if (s == station) return &c;
    }
  return nullptr;
}

// Counts one record's stock by its station's class, as the load-out texts and the re-arm do.
void CountStore(WeaponBlock* b, const StoreRecord* r) {
  switch (WeaponStationClass(r->station)) {
    case kStationDropTank: b->dropTankCount += r->stock; break;
    case kStationMount: break;
    case kStationBomb: b->bombCount += r->stock; break;
    // The centre bomb adds to both counters. Two wing bombs and one centre bomb give a bombCount
    // of 3 and a centreBombCount of 1, and the readouts subtract to show the 2 wing bombs.
    case kStationCentreBomb: b->centreBombCount += r->stock, b->bombCount += r->stock; break;
    case kStationRocket: b->rocketCount += r->stock; break;
    case kStationNone:
      if (r->station > 86) b->rocketCount += r->stock;
      break;
  }
}

WeaponMode* Push(WeaponBlock* b, const char* text, int code) {
  auto* m = static_cast<WeaponMode*>(PoolAlloc(PoolSimNoFree, sizeof(WeaponMode), 1));
  *m = WeaponMode{text, 0, code, b->modes};
  b->modes = m;
  return m;
}

bool AnyCurrent(const WeaponBlock* b) {
  for (const WeaponMode* m = b->modes; m; m = m->next)
    if (m->current) return true;
  return false;
}

WeaponMode* Current(const WeaponBlock* b) {
  for (WeaponMode* m = b->modes; m; m = m->next)
    if (m->current) return m;
  return nullptr;
}

struct GunModes {
  // The load-out range is inclusive at both ends. The label is for group 0, the next two texts are
  // the modes of groups 1 and 2 (null for no mode), and the last field marks a block without an
  // "all guns" choice.
  int first, last;
  const char* label;
  const char* code1;
  const char* code2;
  int single;
};
const GunModes kGunModes[] = {
    {0, 1, "30 mm: ", "13 mm: ", nullptr, 0},   {2, 3, "30 mm: ", "13 mm: ", "20 mm: ", 0},
    {4, 5, "30 mm: ", "13 mm: ", nullptr, 0},   {6, 7, "20 mm: ", "13 mm: ", nullptr, 0},
    {8, 9, "20 mm: ", "13 mm: ", "30 mm: ", 0}, {10, 11, "20 mm: ", "13 mm: ", nullptr, 0},
    {12, 12, "30 mm: ", "30 mm: ", nullptr, 0}, {13, 14, "30 mm: ", nullptr, nullptr, 1},
    {15, 21, ".50 cal: ", "20 mm: ", nullptr, 0}, {35, 39, ".303 in: ", "20 mm: ", nullptr, 0},
};
// Used for load-outs that no row covers, such as 22 to 34.
const GunModes kOtherGuns = {0, 0, ".50 cal: ", nullptr, nullptr, 1};

// The left edge of a readout line.
int ReadoutX(int width) {
  int w = ConfigValues.resolution == 1 ? 120 : ConfigValues.resolution == 2 ? 155 : 90;
  // At resolution setting 1 a display 1024 wide gives 1024 - 120 - 10 = 894.
  return width - w - 10;
}

}  // namespace

void WeaponSetClock(WeaponClockFn clock) { Clock = clock ? clock : WallClock; }

// Rebuilds the counters, mode list, labels and group totals from the stores, guns and load-out
// number, so those must be in place first. The order of pushing sets both the player's stepping
// order and which mode starts as current.
WeaponMode* WeaponLoadoutText(WeaponBlock* b) {
  b->modeReadoutUntil = b->gunReadoutUntil = 0;
  b->rocketCount = b->dropTankCount = b->bombCount = b->centreBombCount = 0;
  b->modes = nullptr;
  const char* train = nullptr;
  const char* both = nullptr;
  bool centre = false, rockets = false;
  for (StoreRecord* r = b->stores; r; r = r->next) {
    CountStore(b, r);
    StationClass c = WeaponStationClass(r->station);
    if (c == kStationBomb) {
      const BombCaption* cap = CaptionOf(r->station);
      // The first caption that has a "both" text wins and replaces any plain train text found
      // earlier; a plain one counts only while nothing is chosen. Stations 3 and then 34 give
      // "Train 250 kg: " and "Both 250 kg: ".
      if (cap && cap->both && !both) train = cap->train, both = cap->both;
      else if (cap && !cap->both && !train && !both) train = cap->train;
    } else if (c == kStationCentreBomb) {
      centre = true;
    } else if ((c == kStationRocket || r->station > 86) && !rockets) {
      // The flag lets the first rocket station add the pair of modes once, however many stations
      // follow. The single shot starts as current.
      rockets = true;
      bool r4m = b->loadout == 13;
      Push(b, r4m ? "Single R4M: " : "Single HVAR: ", 4)->current = 1;
      Push(b, r4m ? "Auto R4M: " : "Auto HVAR: ", 6);
    }
  }
  // A later mode becomes current only if none is yet, so rockets come before the train, and the
  // train before the centre bomb.
  if (train) Push(b, train, 8)->current = !AnyCurrent(b);
  if (centre) Push(b, "500 LB: ", 9)->current = !AnyCurrent(b);
  if (both) Push(b, both, 7)->current = !AnyCurrent(b);
  b->singleGroup = 0;
  const GunModes* g = &kOtherGuns;
  for (const GunModes& row : kGunModes)
    if (b->loadout >= row.first && b->loadout <= row.last) g = &row;
  b->group0Label = g->label;
  if (g->code1) Push(b, g->code1, 1);
  if (g->code2) Push(b, g->code2, 2);
  b->singleGroup = g->single;
  // With no store mode the head of the list is chosen, which is the group 2 gun mode if there is
  // one, otherwise group 1. The list can also be empty, as for load-out 13 without stores.
  if (!AnyCurrent(b) && b->modes) b->modes->current = 1;
  WeaponCountGunAmmo(b);
  return b->modes;
}

void WeaponNextMode(WeaponBlock* b) {
  WeaponMode* m = Current(b);
  if (!m) return;
  m->current = 0;
  (m->next ? m->next : b->modes)->current = 1;
}

void WeaponToggleGunSelection(WeaponBlock* b) {
  b->gunSelection = b->gunSelection ? 0 : 3;
  b->gunReadoutUntil = Clock() + 3;
}

void WeaponShowGuns(WeaponBlock* b) {
  if (!GXCurrentContext) return;
  int x = ReadoutX(GXCurrentContext->displayWidth);
  int y = WeaponReadoutRow == 0 ? GXCurrentContext->displayHeight - 24 : 24;
  // A block with a single gun group is held to group 0 here, which undoes a toggle to "all guns".
  if (b->singleGroup) b->gunSelection = 0;
  float sum = b->groupAmmo[0] + b->groupAmmo[1] + b->groupAmmo[2];
  if (sum < 0) sum = 0;
  if (b->groupAmmo[0] < 0) b->groupAmmo[0] = 0;
  char line[64];
  if (b->gunSelection == 3)
    std::snprintf(line, sizeof line, "%s%5.0f", "All Guns: ", sum);
  else
    std::snprintf(line, sizeof line, "%s%5.0f", b->group0Label ? b->group0Label : "", b->groupAmmo[0]);
  // At time scale 0 the line is not drawn, but the expiry below still runs.
  if (SimClock.timeScale != 0) HudTextPrintAt(HudText, line, x, y, 0xFFFFFFFFu);
  if (b->gunReadoutUntil < Clock()) b->gunReadoutUntil = 0;
}

int WeaponShowSelected(WeaponBlock* b) {
  if (!GXCurrentContext) return 0;
  int x = ReadoutX(GXCurrentContext->displayWidth);
  int y = WeaponReadoutRow == 0 ? GXCurrentContext->displayHeight - 10 : 44;
  if (b->modeReadoutUntil < Clock()) b->modeReadoutUntil = 0;
  WeaponMode* m = Current(b);
  if (!m) return 0;
  char line[64];
  switch (m->code) {
    case 1:
    case 2: {
      // This is a reference, so the clamp also corrects the stored total that firing may have
      // taken below zero.
      float& total = b->groupAmmo[m->code];
      if (total < 0) total = 0;
      std::snprintf(line, sizeof line, "%s%5.0f", m->text, total);
      break;
    }
    case 4:
    case 6: std::snprintf(line, sizeof line, "%s%d", m->text, b->rocketCount); break;
    case 7:
      // Only load-out 39 leaves the centre bomb out of the "both" count; the train readout always
      // does.
      std::snprintf(line, sizeof line, "%s%d", m->text,
                    b->loadout == 39 ? b->bombCount - b->centreBombCount : b->bombCount);
      break;
    case 8: std::snprintf(line, sizeof line, "%s%d", m->text, b->bombCount - b->centreBombCount); break;
    case 9: std::snprintf(line, sizeof line, "%s%d", m->text, b->centreBombCount); break;
    default: line[0] = 0; break;
  }
  if (SimClock.timeScale != 0) HudTextPrintAt(HudText, line, x, y, 0xFFFFFFFFu);
  return m->code == 1 || m->code == 2;
}

void WeaponRefillGuns(WeaponBlock* b) {
  if (!b || !b->owner) return;
  // The group totals are not touched, so WeaponCountGunAmmo has to run afterwards for the readouts
  // to show the refill. A gun without a row for the owner's kind keeps what it has.
  for (GunRecord* g = b->guns; g; g = g->next)
    if (const GunMountRow* row = GunMountFind(b->owner->Subtype(), g->gunId)) g->ammunition = row->ammunition;
}

// Counted by station class as the load-out texts count: by store type the 1000 kg bomb, the
// jet's bombs and every store on a mount were taken for drop tanks.
void WeaponRearmStores(WeaponBlock* b) {
  if (!b->stores) return;
  b->rocketCount = b->dropTankCount = b->bombCount = b->centreBombCount = 0;
  // Both sequences start again at the head of the list.
  b->stores->rocketCursor = b->stores->bombCursor = b->stores;
  for (StoreRecord* r = b->stores; r; r = r->next) {
    r->stock = 1;
    // Clearing the mark keeps an old release order from dropping the fresh store at the next
    // WeaponReleaseStores.
    r->mark = 0;
    r->blocked = 0;
    CountStore(b, r);
  }
}

void WeaponCountGunAmmo(WeaponBlock* b) {
  b->groupAmmo[0] = b->groupAmmo[1] = b->groupAmmo[2] = 0;
  // Guns with a group outside 0 to 2 are left out here, while WeaponTotalAmmo includes them.
  for (GunRecord* g = b->guns; g; g = g->next)
    if (g->group >= 0 && g->group <= 2) b->groupAmmo[g->group] += g->ammunition;
}

int WeaponTotalAmmo(WeaponBlock* b) {
  float sum = 0;
  for (GunRecord* g = b->guns; g; g = g->next) sum += g->ammunition;
  // The cast cuts off the fraction: 2.9 rounds give 2.
  return static_cast<int>(sum);
}

int WeaponCountBombs(WeaponBlock* b) {
  int n = 0;
  // Counts records that still hold stock, not the stock itself, and goes by store type rather than
  // station class.
  for (StoreRecord* r = b->stores; r; r = r->next) n += r->stock != 0 && r->storeType >= 0x5000 && r->storeType <= 0x5005;
  return n;
}

int WeaponCountRockets(WeaponBlock* b) {
  int n = 0;
  for (StoreRecord* r = b->stores; r; r = r->next) n += r->stock != 0 && r->storeType == 0x5007;
  return n;
}

int WeaponLoadoutIndex(const WeaponBlock* b) { return b ? b->loadout : 0; }
