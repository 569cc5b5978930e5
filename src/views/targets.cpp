// Target selection and viewed-entity cycling.
#include "views/targets.h"

#include <cmath>
#include <strings.h>

#include <cstring>
#include <vector>

#include "app/config.h"
#include "views/dynedit.h"
#include "views/view.h"
#include "views/viewcommon.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

// The entities of one class's list in list order (the registry's cursors stay where they are).
std::vector<Entity*> ListOf(uint32_t classWord) {
  // A snapshot of pointers for use within one call: callers index it and step round it as a ring.
  // The vector reaches the plain callback through its void pointer.
  std::vector<Entity*> out;
  EntityForEachOfClass(classWord, [](Entity* e, void* c) { static_cast<std::vector<Entity*>*>(c)->push_back(e); }, &out);
  return out;
}

// Distance from the player's aircraft; without one nothing is in range.
float FromPlayer(const Entity* e) {
  if (!e || !PlayerAircraft) return 1e30f;
  return Vec3Distance(e->position, PlayerAircraft->position);
}

// Classes without a damage figure here, structures among them, count as undamaged.
float DamageOf(const Entity* e) {
  switch (e->ClassWord()) {
    case kClassAircraft: return static_cast<const Aircraft*>(e)->damagePercent;
    case kClassVehicle: return static_cast<const GroundVehicle*>(e)->damagePercent;
    default: return 0;
  }
}

// What one kind of search looks for, and the message for each outcome. Search works from this
// alone, so another kind of target needs a row and, for a class with its own conditions, a case in
// Passes.
struct Category {
  uint32_t classWord;
  bool enemy;
  const char* found;
  const char* notFound;
};
constexpr Category kEnemyAir = {kClassAircraft, true, "Enemy Air Target Found", "Enemy Air Target Not Found"};
constexpr Category kFriendlyAir = {kClassAircraft, false, "Friendly Air Target Found", "Friendly Air Target Not Found"};
constexpr Category kEnemyGround = {kClassVehicle, true, "Enemy Ground Target Found", "Enemy Ground Target Not Found"};
constexpr Category kFriendlyGround = {kClassVehicle, false, "Friendly Ground Target Found",
                                      "Friendly Ground Target Not Found"};
constexpr Category kEnemyStructure = {kClassStructure, true, "Enemy Structure Found", "Enemy Structure Not Found"};
constexpr Category kFriendlyStructure = {kClassStructure, false, "Friendly Structure Found",
                                         "Friendly Structure Not Found"};

// An enemy is anything whose side differs from the player's, not one particular side.
bool SideRule(const Category& c, const Entity* e) {
  int side = PlayerAircraft ? PlayerAircraft->side : 0;
  return c.enemy ? e->side != side : e->side == side;
}

bool Passes(const Category& c, const Entity* e, bool cycling) {
  // Written as a negated "less than" so that a distance that is not a number is refused too.
  if (!(FromPlayer(e) < kTargetRange) || !SideRule(c, e)) return false;
  if (c.classWord == kClassAircraft) {
    if (e == PlayerAircraft || !(DamageOf(e) < 100)) return false;
    // The limits differ at exactly 10: such an aircraft can be reached by cycling but is not
    // picked by a fresh search.
    return cycling ? e->airspeed >= 10 : e->airspeed > 10;
  }
  if (c.classWord == kClassVehicle) return DamageOf(e) < 100;
  return true;
}

void OpenPopup() {
  ViewPopupSetTrack();
  PopupOpen = 1;
}

void LookAhead() {
  // The head is left alone unless the padlock was on.
  if (ViewPadlock) ViewHeadReset();
}

void Search(const Category& c, bool cycle, bool backwards) {
  Entity* t = ViewTarget;
  // A target out of range, on the wrong side or of another class is dropped first, so what follows
  // becomes a fresh search for the nearest.
  if (t && (!(FromPlayer(t) < kTargetRange) || !SideRule(c, t) || t->ClassWord() != c.classWord)) t = ViewTarget = nullptr;
  // Without cycling a target that still fits is kept and no message is given. For aircraft the
  // pop-up is also pointed back at it, even when it was already open.
  if (t && !cycle) {
    if (c.classWord == kClassAircraft) {
      if (!PopupOpen && ConfigValues.autoLockCamera) OpenPopup();
      PopupViewedEntity = ViewTarget;
    } else if (!PopupOpen && ConfigValues.autoLockCamera) {
      OpenPopup();
    }
    return;
  }
  std::vector<Entity*> list = ListOf(c.classWord);
  if (t) {
    size_t n = list.size(), at = 0;
    while (at < n && list[at] != t) at++;
    if (at < n) {
      size_t i = at;
      // Walks the list as a ring from the present target. With three entries and the target at 2,
      // going forwards tries 0, then 1, then ends at 2 itself, which stays the target without
      // being tested again.
      do {
        i = backwards ? (i == 0 ? n - 1 : i - 1) : (i + 1 == n ? 0 : i + 1);
      } while (i != at && !Passes(c, list[i], true));
      ViewTarget = list[i];
    }
  } else {
    // The nearest entity that passes wins; at equal distance the earlier in the list is kept. If
    // none passes, t stays null and the target is cleared.
    float best = 100000.0f;
    for (Entity* e : list) {
      if (!Passes(c, e, false)) continue;
      float d = FromPlayer(e);
      if (d < best) best = d, t = e;
    }
    ViewTarget = t;
  }
  if (ViewTarget) {
    // With autoLockCamera off the search changes only the target and leaves the pop-up as it was.
    if (ConfigValues.autoLockCamera) {
      if (!PopupOpen) OpenPopup();
      PopupViewedEntity = ViewTarget;
      ViewPopup.mode = 7;
    }
    ViewSay(c.found);
    return;
  }
  // With no target left the pop-up is closed, with its sound only if it was open.
  if (PopupOpen) {
    ViewPlay(kSfxKeyPress);
    PopupOpen = 0;
  }
  LookAhead();
  ViewSay(c.notFound);
}

// Effect 2 for the view, but not for the pop-up view while its window is closed.
void CycleSound(int view) {
  if (view == 0 || PopupOpen) ViewPlay(kSfxKeyPress);
}

ViewState& ViewOf(int view) { return view == 1 ? ViewPopup : ViewMain; }

}  // namespace

float Vec3Distance(const float a[3], const float b[3]) {
  float x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return std::sqrt(x * x + y * y + z * z);
}

int TargetWithinRange(Entity* e) { return e && FromPlayer(e) < kTargetRange ? 1 : 0; }

// The six selectors differ only in their category. A cycle of 0 keeps a fitting target; any other
// value steps on from it.
void TargetSelectEnemyAir(uint8_t cycle, uint8_t backwards) { Search(kEnemyAir, cycle, backwards); }
void TargetSelectFriendlyAir(uint8_t cycle, uint8_t backwards) { Search(kFriendlyAir, cycle, backwards); }
void TargetSelectEnemyGround(uint8_t cycle, uint8_t backwards) { Search(kEnemyGround, cycle, backwards); }
void TargetSelectFriendlyGround(uint8_t cycle, uint8_t backwards) { Search(kFriendlyGround, cycle, backwards); }
void TargetSelectEnemyStructure(uint8_t cycle, uint8_t backwards) { Search(kEnemyStructure, cycle, backwards); }
void TargetSelectFriendlyStructure(uint8_t cycle, uint8_t backwards) { Search(kFriendlyStructure, cycle, backwards); }

namespace {

// Stays within the class and side of the present target, and starts with enemy aircraft when there
// is none. The default case treats every remaining class as a structure; Search then drops a
// target that is not one.
void CycleTarget(uint8_t backwards) {
  Entity* t = ViewTarget;
  if (!t) {
    TargetSelectEnemyAir(1, backwards);
    return;
  }
  bool friendly = PlayerAircraft && t->side == PlayerAircraft->side;
  switch (t->ClassWord()) {
    case kClassAircraft: Search(friendly ? kFriendlyAir : kEnemyAir, true, backwards); break;
    case kClassVehicle: Search(friendly ? kFriendlyGround : kEnemyGround, true, backwards); break;
    default: Search(friendly ? kFriendlyStructure : kEnemyStructure, true, backwards); break;
  }
}

}  // namespace

void TargetNextVisible() { CycleTarget(0); }
void TargetPrevVisible() { CycleTarget(1); }

// Answers the aircraft nearest to the player, of either side, and not one chosen by where it
// appears on the screen. ViewTarget is left alone; the result is null when the nearest is out of
// range.
Entity* TargetFindCentral() {
  Entity* found = nullptr;
  float best = 100000.0f;
  for (Entity* e : ListOf(kClassAircraft)) {
    if (e == PlayerAircraft || !(DamageOf(e) < 100) || !(e->airspeed > 10)) continue;
    float d = FromPlayer(e);
    if (d < best) best = d, found = e;
  }
  return found && best < kTargetRange ? found : nullptr;
}

// TargetViewOn ends up telling whether there is a target: a present one is kept, otherwise one
// search for enemy aircraft decides.
void TargetEnsureForView() {
  if (!ViewTarget) {
    TargetSelectEnemyAir(1, 0);
    TargetViewOn = ViewTarget ? 1 : 0;
    return;
  }
  TargetViewOn = 1;
}

// ---- Cycling the viewed entities ----

void ViewCycleAircraft(int view, Entity** slot) {
  // Comes before the cockpit test, so the key is heard even when nothing is cycled.
  CycleSound(view);
  ViewState& v = ViewOf(view);
  if (ViewIsCockpitMode(v.mode)) return;
  CameraDistance = CameraDefaultDistance;
  // The eye is about to jump to another entity; clearing this keeps the jump from being taken for
  // movement.
  v.velocityValid = 0;
  // From the slot's entity through the world to the next aircraft. A world without aircraft
  // would be walked for ever: the walk ends after one wrap and the slot stays.
  Entity* first = EntityFirst();
  Entity* e = *slot ? *slot : first;
  int firsts = 0;
  while (e) {
    e = EntityNextAfterId(e->id);
    if (!e) e = EntityFirst();
    // The first arrival at the head of the world list is still examined, the second ends the walk.
    // That lets a lone aircraft be found again from its own slot.
    if (!e || (e == first && ++firsts > 1)) break;
    if (ViewIsAircraft(e)) {
      *slot = e;
      break;
    }
  }
  if (view == 0 && ViewMain.mode == 8 && *slot) ViewFlyByRestart(*slot);
  if (view == 0) ViewAfterCycle();
}

void ViewCycleGroundVehicle(int view, Entity** slot) {
  CycleSound(view);
  ViewState& v = ViewOf(view);
  if (ViewIsCockpitMode(v.mode)) return;
  CameraDistance = CameraDefaultDistance;
  v.velocityValid = 0;
  Entity* next = *slot ? EntityNextVehicleAfterId((*slot)->id) : EntityFirstVehicle();
  // When there is no next vehicle the slot is emptied, so the following call starts again from the
  // first vehicle. This path skips ViewAfterCycle.
  if (!next) {
    if (PopupOpen) {
      ViewPlay(kSfxKeyPress);
      PopupOpen = 0;
    }
    ViewSay("Ground Target Not Found");
    *slot = nullptr;
    return;
  }
  *slot = next;
  if (view == 0 && ViewMain.mode == 8) ViewFlyByRestart(next);
  if (view == 0) ViewAfterCycle();
}

namespace {

bool InNoCity(const Structure* s) {
  char town[sizeof s->city + 1];
  std::memcpy(town, s->city, sizeof s->city);
  town[sizeof s->city] = '\0';  // a town name read from a file need not end inside its field
  return std::strstr(town, "No City") != nullptr;
}

}  // namespace

void ViewCycleTown(int view, Entity** slot) {
  // The zeroed 33 bytes keep a terminator after the copied name only while the city field is at
  // most 32 bytes; both buffers must grow with it.
  char previous[33] = {};
  bool hasPrevious = false;
  if (*slot && (*slot)->ClassWord() == kClassStructure) {
    const auto* s = static_cast<const Structure*>(*slot);
    if (!InNoCity(s)) {
      std::memcpy(previous, s->city, sizeof s->city);
      hasPrevious = true;
    }
  }
  CycleSound(view);
  CameraDistance = CameraDefaultDistance;
  ViewOf(view).velocityValid = 0;
  Entity* start = *slot ? *slot : EntityFirst();
  Entity* e = start;
  int count = 0;
  Entity* taken = nullptr;
  while (!taken) {
    e = e ? EntityNextAfterId(e->id) : EntityFirst();
    // Reaching the end of the list and coming back to the start each count once, and the second
    // ends the walk. From a start in the middle that makes one full round.
    if (!e || e == start) {
      if (++count > 1) break;
      if (!e) continue;
    }
    if (e->ClassWord() != kClassStructure || !(FromPlayer(e) < kTargetRange)) continue;
    const auto* s = static_cast<const Structure*>(e);
    if (!InNoCity(s)) {
      char town[33] = {};
      std::memcpy(town, s->city, sizeof s->city);
      // Structures of the town just left are skipped, ignoring case, so each call moves on to
      // another town and not to the next building. Structures with no city are not grouped and are
      // taken one by one.
      if (hasPrevious && strcasecmp(town, previous) == 0) continue;
      CameraDistance = 460.0f;
    } else {
      CameraDistance = 100.0f;
    }
    // About 0.21 radians, or 12 degrees, short of a full turn.
    CameraPitch = 6.07f;
    taken = e;
  }
  *slot = taken ? taken : (e ? e : static_cast<Entity*>(PlayerAircraft));
  if (view == 0) ViewAfterCycle();
}

void ViewAfterCycle() {
  if (ViewMain.mode == 7 && TargetViewOn == 1) {
    // From a null or non-aircraft target the walk starts at the list's first entry; it stops
    // after one round, where the aircraft list cannot offer another.
    std::vector<Entity*> list = ListOf(kClassAircraft);
    size_t n = list.size();
    if (n > 0) {
      size_t at = 0;
      while (at < n && list[at] != ViewTarget) at++;
      size_t i = at < n ? (at + 1) % n : 0;
      // The new target must not be the entity already in view. With aircraft A, B, C, target A and
      // B in view, B is passed over and C becomes the target.
      for (size_t steps = 0; list[i] == ViewedEntity && steps < n; steps++) {
        if (at < n && i == at) break;
        i = (i + 1) % n;
      }
      ViewTarget = list[i];
    }
  }
  // The edit mode's current entity follows the main view.
  DynEditCurrent = ViewedEntity;
  // The padlock survives a change of entity only in mode 6.
  if (ViewMain.mode != 6) ViewPadlock = 0;
}
