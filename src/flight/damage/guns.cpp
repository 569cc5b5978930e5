// Gun damage, lost guns and the player's lost-gun messages.
#include <cstdio>
#include <cstring>

#include "ai/ai.h"
#include "ai/controllers.h"
#include "app/clock.h"
#include "flight/damage.h"
#include "flight/weapons.h"
#include "sky/hudtext.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

constexpr uint32_t kMessageColour = 0xFF00AF00;  // opaque green
float MessageTime = 0;

// Takes a gun that changes into lost off its group's total and marks it lost.
void MarkLost(WeaponBlock* w, GunRecord* g) {
  // Held to the change into lost: a gun already lost that is hit or lost again took its rounds
  // off the total once already.
  if (g->damage != 200 && g->group >= 0 && g->group <= 2) w->groupAmmo[g->group] -= g->ammunition;
  g->damage = 200;
}

}  // namespace

void DmgDamageGun(Aircraft* a, int gunId, float amount) {
  GunRecord* g = WeaponGunById(a->weapons, gunId);
  if (!g || g->damage == 500) return;
  float before = g->damage;
  g->damage += amount;
  if (g->damage < 100) return;
  g->damage = before;  // MarkLost tells a gun already lost by its value before this hit
  MarkLost(a->weapons, g);
  DmgReportLostGuns(a, 0);
}

void DmgLoseGun(Aircraft* a, int gunId) {
  GunRecord* g = WeaponGunById(a->weapons, gunId);
  if (!g || g->damage == 500) return;
  MarkLost(a->weapons, g);
}

// A stamp of an earlier flight lies ahead of the simulation time, which restarts at every
// flight entry: it no longer holds the reports off.
int DmgMessageDue() { return SimClock.simTime - MessageTime >= 3.0f || SimClock.simTime < MessageTime; }
void DmgStampMessageTime() { MessageTime = SimClock.simTime; }
void DmgResetMessageTime() { MessageTime = 0; }

int DmgGunClass(Aircraft* a, int id) {
  switch (a->Subtype()) {
    case 0x1000: return id >= 0 && id <= 5 ? 1 : 0;
    case 0x1001: return id == 0 ? 3 : id >= 1 && id <= 4 ? 1 : 0;
    case 0x1002: return id >= 0 && id <= 7 ? 1 : 0;
    case 0x1003: return id == 0 ? 4 : id == 1 || id == 2 ? 2 : id == 3 || id == 4 ? 3 : 0;
    case 0x1004: return id >= 0 && id <= 3 ? 4 : 0;
    case 0x1005: return id >= 0 && id <= 3 ? 3 : id == 4 || id == 5 ? 2 : id == 6 || id == 8 ? 4 : 0;
    case 0x100C: return id >= 0 && id <= 3 ? 1 : id == 4 || id == 5 ? 3 : 0;
    default: return 0;
  }
}

char* DmgGunClassName(char* out, int c) {
  static const char* const kNames[] = {"machine gun", ".50-cal machine gun", "13mm cannon", "20mm cannon", "30mm cannon"};
  std::strcpy(out, c >= 0 && c <= 4 ? kNames[c] : "unknown gun type");
  return out;
}

char* DmgCountWord(char* out, int count) {
  static const char* const kWords[] = {"One", "Two", "Three", "Four", "Five"};
  std::strcpy(out, count >= 1 && count <= 5 ? kWords[count - 1] : "UNKNOWN");
  return out;
}

void DmgReportLostGuns(Aircraft* a, int state) {
  if (a != PlayerAircraft || !AIPilotIsActive(a->ai) || !a->weapons) return;
  int counts[5] = {};
  for (GunRecord* g = a->weapons->guns; g; g = g->next)
    if (g->damage == 200) {
      int c = DmgGunClass(a, g->gunId);
      if (c >= 1 && c <= 4) counts[c]++;
      g->damage = 500;
    }
  const char* stateWord = state == 0 ? "destroyed" : state == 1 ? "jammed" : "disabled";
  for (int c = 1; c <= 4; c++) {
    if (counts[c] <= 0) continue;
    char word[8], name[32], plural[40], line[96];
    DmgCountWord(word, counts[c]);
    DmgGunClassName(name, c);
    if (counts[c] > 1) std::snprintf(plural, sizeof plural, "%ss", name);
    else std::snprintf(plural, sizeof plural, "%s", name);
    std::snprintf(line, sizeof line, "%s %s %s!", word, plural, stateWord);
    HudTextAddLogLine(HudText, line, kMessageColour);
  }
}
