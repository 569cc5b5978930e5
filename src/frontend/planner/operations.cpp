// The planner's operations on groups and the notebook's selection: the player aircraft, a
// further plane, target lists, the view filter, hiding, duplicating and deleting, and the icons
// of a loaded mission.
#include <cstring>
#include <vector>

#include "ai/controllers.h"
#include "app/mem.h"
#include "flight/flight.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "missions/kills.h"
#include "frontend/callsigns.h"
#include "frontend/planner.h"
#include "frontend/planner/notebook_calls.h"
#include "frontend/planner/planner.h"
#include "frontend/screens.h"
#include "gui/guicontrols.h"
#include "gui/guimenus.h"
#include "missions/loadouts.h"
#include "missions/missionfile.h"
#include "render/visual.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"
#include "flight/vehicles.h"
#include "world/waypoints.h"

namespace {

// Carries out the planner's edits on the current selection while keeping world objects, icon
// tables, name bookings and the notebook in step. The notebook record's mode tells what its
// untyped `selected` pointer points to, and its page which part a deletion takes. The icon tables
// are dense: a removal moves the last entry into the gap, so an index is good only until the next
// removal. PlayerAircraft and MissionLoaded are shared state; when a deletion takes the player
// aircraft another is sought, and MissionLoaded is cleared if none is found.
constexpr uint32_t kPlayerFlag = 0x100, kPlayerFlags = 0x120, kHumanFlag = 0x20;
constexpr uint32_t kMsgSelect = 0x2000, kMsgRefresh = 0x5000, kTabNormal = 0x3001, kTabSelected = 0x3000;
constexpr uint32_t kFlight = 0x6000, kDivision = 0x6002, kAirBase = 0x6003;
const char* const kMemberNames[4] = {"Leader", "Wing1", "Wing2", "Wing3"};

// Accepts null, and tests `type` before asking for class and subtype, so icon entries can be
// passed in unchecked. Callers cast to Aggregate before this test but must not use the group's
// fields until it succeeds.
bool IsGroup(const Entity* e, uint32_t subtype) {
  return e && e->type && e->ClassWord() == kClassAggregate && e->Subtype() == subtype;
}

// These are the codes the create menu uses for P-51D, P-47D, P-38J, Spitfire IX, Bf 109G, Me 262A
// and Fw 190A. A new flyable type has to be added here or its flights are passed over in the
// search for a player.
bool FlyableByPlayer(uint32_t subtype) {
  for (uint32_t s : {0x1000u, 0x1002u, 0x1001u, 0x100Cu, 0x1003u, 0x1004u, 0x1005u})
    if (s == subtype) return true;
  return false;
}

// kPlayerFlags is 0x120, the player bit 0x100 together with the human bit 0x20. Other code tests
// the two separately, so both are set at once.
Aircraft* MakePlayer(Aircraft* a) {
  a->flags |= kPlayerFlags;
  PlayerAircraft = a;
  return a;
}

// The load-out of the type's first row (the scan stops at a row of a negative type).
int FirstLoadout(uint32_t subtype) {
  int i = 0;
  while (i < kLoadoutRows - 1 && LoadoutRows[i].ownerType >= 0 && LoadoutRows[i].ownerType != int32_t(subtype)) i++;
  return LoadoutRows[i].index;
}

bool Yes(const char* title, const char* text) { return GuiMessageBox(title, "Yes", "No", nullptr, text) == 1; }

// Tells the root window what is now selected; kind uses the notebook's numbering, 2 group, 3 way
// point, 4 unit, 0 nothing. Without a root the call does nothing.
void Select(GuiWindow* root, void* object, uint32_t kind) {
  if (root) GuiSendMessage(root, kMsgSelect, reinterpret_cast<GuiParam>(object), kind);
}

// Removes entry i of a table by moving its last used entry into it; the window is deleted.
template <typename Entry>
void RemoveEntry(Entry* table, int* count, int i) {
  if (table[i].window) GuiDestroyWindow(table[i].window);
  table[i] = table[*count - 1];
  table[*count - 1] = {};
  (*count)--;
}

// Compares pointers only and never reads the entity. The -1 for "no icon" must be tested before
// the result is used as an index.
int FindGroupIcon(const Entity* e) {
  for (int i = 0; i < PlannerGroupIconCount; i++)
    if (PlannerGroupIcons[i].object == e) return i;
  return -1;
}

int FindObjectIcon(const Entity* e) {
  for (int i = 0; i < PlannerObjectIconCount; i++)
    if (PlannerObjectIcons[i].object == e) return i;
  return -1;
}

int FindWayPointIcon(const FlightWaypoint* r) {
  for (int i = 0; i < PlannerWayPointIconCount; i++)
    if (PlannerWayPointIcons[i].record == r) return i;
  return -1;
}

// Walks the full capacity rather than the count, so a gap among the members does not hide a later
// one. `human` may be null when the caller does not care; it is only ever set to true, so a value
// found earlier survives.
void DestroyMembers(Aggregate* g, bool* human) {
  for (int i = 0; g->members && i < g->capacity; i++) {
    Entity* m = g->members[i];
    if (!m) continue;
    if (human && (m->flags & kHumanFlag)) *human = true;
    // The slot is cleared before the entity is destroyed, so the group never holds a pointer to a
    // dead member.
    g->members[i] = nullptr;
    EntityDestroy(m, 1);
  }
  g->count = 0;
}

void TabNormal(EditorNotebook* nb) {
  if (GuiWindow* tab = NotebookTabButton(nb, nb->page, nb->currentTab)) GuiSendMessage(tab, kTabNormal, 0, 0);
}

// A way point icon goes: its window, its entry (the last moves in), its record and its node.
void RemoveWayPointIcon(int i) {
  // The record pointer and the last index are both read before RemoveEntry, which overwrites the
  // entry and lowers the count. With six icons, `moved` is 5, the old place of the entry that now
  // sits at i, and the node removal needs both numbers.
  FlightWaypoint* r = PlannerWayPointIcons[i].record;
  int moved = PlannerWayPointIconCount - 1;
  RemoveEntry(PlannerWayPointIcons, &PlannerWayPointIconCount, i);
  if (r) WaypointFree(r);
  PlannerRemoveWaySetNode(i, moved);
}

// A flight is tied to a way point set through the flightIndex of its first member, so only that
// aircraft is asked. Flights without an icon are not seen.
bool SetUsedByFlight(int set) {
  for (int i = 0; i < PlannerGroupIconCount; i++) {
    auto* g = static_cast<Aggregate*>(PlannerGroupIcons[i].object);
    if (!IsGroup(g, kFlight) || !g->members || g->count < 1 || !g->members[0]) continue;
    if (g->members[0]->ClassWord() == kClassAircraft && static_cast<Aircraft*>(g->members[0])->flightIndex == set)
      return true;
  }
  return false;
}

void SelectFirstGroupOrWayPoint(GuiWindow* root) {
  if (PlannerGroupIconCount > 0) Select(root, PlannerGroupIcons[0].object, 2);
  else if (PlannerWayPointIconCount > 0) Select(root, PlannerWayPointIcons[0].record, 3);
  else Select(root, nullptr, 0);
}

void RefreshFlightPage(EditorNotebook* nb) {
  NotebookModeRecord* mode = &nb->modes[nb->mode & 7];
  // A mode's pages are built on demand, with -1 marking a mode not built yet. Building comes first
  // because the tab and page lookups below need the windows to exist.
  if (mode->built == -1) NotebookBuildMode(nb->window, mode, nb->mode);
  nb->currentTab = 0;
  if (GuiWindow* tab = NotebookTabButton(nb, nb->page, 0)) GuiSendMessage(tab, kTabSelected, 0, 0);
  if (GuiWindow* page = NotebookPageWindow(nb, nb->page))
    GuiSendMessage(page, kMsgRefresh, reinterpret_cast<GuiParam>(nb), 0);
}

void DeleteFlight(GuiWindow* root, EditorNotebook* nb, Aggregate* g) {
  // A flight holding a plane that carries the player flag but is not PlayerAircraft is refused
  // silently, before the question is asked.
  for (int i = 0; g->members && i < g->capacity; i++)
    if (g->members[i] && g->members[i] != PlayerAircraft && (g->members[i]->flags & kPlayerFlag)) return;
  if (!Yes("                                   Deletion Warning", "Are you sure you want to delete the flight?")) return;
  bool heldPlayer = false;
  // Must run before DestroyMembers: that call empties the slots, and afterwards the comparison
  // with PlayerAircraft could no longer be made.
  for (int i = 0; g->members && i < g->capacity; i++)
    if (g->members[i] && g->members[i] == PlayerAircraft) heldPlayer = true;
  DestroyMembers(g, &heldPlayer);
  int i = FindGroupIcon(g);
  if (i >= 0) {
    auto* info = static_cast<FlightInfo*>(g->extra);
    // The range tests protect the booking table, laid out as ten squads of four flights: squad 3,
    // flight 2 is entry 3 * 4 + 2 = 14. Clearing the entry frees the call sign for another flight.
    if (info && info->squad >= 0 && info->squad < 10 && info->flight >= 0 && info->flight < 4)
      CallSignBookings[g->side == 1 ? 0 : 1][info->squad * 4 + info->flight] = 0;
    // The side is read from the group here, so the count has to be adjusted before EntityDestroy.
    PlannerCountGroup(kPlaceFlight, g->side, -1);
    EntityDestroy(g, 1);
    RemoveEntry(PlannerGroupIcons, &PlannerGroupIconCount, i);
  }
  TabNormal(nb);
  if (heldPlayer) {
    // Cleared at once because the aircraft is gone. The groups with icons are then tried in table
    // order, and the first flight able to give a player becomes both the player's flight and the
    // new selection.
    PlayerAircraft = nullptr;
    for (int k = 0; k < PlannerGroupIconCount; k++)
      if (PlannerMakePlayer(PlannerGroupIcons[k].object, -1)) {
        Select(root, PlannerGroupIcons[k].object, 2);
        if (GuiWindow* plane = PlannerFindMenuItem(0x2420, 0x2423)) GuiSetState(plane, kGuiStateDisabled, 0);
        return;
      }
    PlayerAircraft = nullptr;
    // No remaining flight can supply a player, so the mission no longer counts as loaded.
    MissionLoaded = 0;
    if (PlannerGroupIconCount > 0) Select(root, PlannerGroupIcons[0].object, 2);
    else if (PlannerWayPointIconCount > 0) Select(root, PlannerWayPointIcons[0].record, 3);
    else nb->mode = 0;
  } else {
    SelectFirstGroupOrWayPoint(root);
  }
  RefreshFlightPage(nb);
}

// Refuses to take the last plane of a flight (count below 2); the whole flight has to be deleted
// for that. An index outside the members or an empty slot is ignored as well.
void DeletePlane(EditorNotebook* nb, Aggregate* g) {
  int m = nb->currentItem;
  if (!g->members || m < 0 || m >= g->count || !g->members[m] || g->count < 2) return;
  Entity* plane = g->members[m];
  if ((plane->flags & kPlayerFlag) && plane != PlayerAircraft) return;
  if (!Yes("                                   Deletion Warning", "Are you sure you want to delete the plane?")) return;
  bool wasPlayer = plane == PlayerAircraft;
  g->members[m] = nullptr;
  EntityDestroy(plane, 1);
  // Keeps the members packed from slot 0. With four planes, deleting index 1 moves member 3 into
  // slot 1, empties slot 3 and leaves a count of 3. When the last plane is the one deleted, the
  // null just written is copied onto itself.
  g->members[m] = g->members[g->count - 1];
  g->members[g->count - 1] = nullptr;
  g->count--;
  nb->currentItem = 0;
  if (wasPlayer) {
    PlayerAircraft = nullptr;
    // The replacement is sought in the same flight only; slot -1 lets PlannerMakePlayer choose the
    // plane and apply its test of the flight's type.
    if (!PlannerMakePlayer(g, -1)) MissionLoaded = 0;
    else if (nb->window) GuiSendMessage(nb->window, kMsgRefresh, reinterpret_cast<GuiParam>(nb), 0);
  }
  RefreshFlightPage(nb);
}

void DeleteWayPoint(GuiWindow* root, EditorNotebook* nb, FlightWaypoint* r) {
  int set = nb->currentWaySet;
  if (set < 0 || set >= kFlights) return;
  if (!Yes("                                         Deletion Warning", "Are you sure you want to delete the way point?"))
    return;
  FlightWaypoint** row = FlightWaypointTable[set];
  // The selected record is looked up by pointer in the current set, and w then tells its place. A
  // record that is not in this row is left untouched.
  int w = 0;
  while (w < kFlightSlots && row[w] != r) w++;
  if (w == kFlightSlots) return;
  int icon = FindWayPointIcon(r);
  // Deleting the only way point would empty the set, so it is refused while a flight still uses
  // that set.
  if (w == 0 && (kFlightSlots < 2 || !row[1])) {
    if (SetUsedByFlight(set)) return;
    if (icon >= 0) RemoveWayPointIcon(icon);
    else WaypointFree(r);
    row[0] = nullptr;
    for (int s = 0; s < kFlights; s++)
      if (FlightWaypointTable[s][0]) {
        Select(root, FlightWaypointTable[s][0], 3);
        break;
      }
    nb->mode = 0;
    nb->currentWaySet = 0;
    Select(root, nullptr, 0);
    return;
  }
  // The record is freed once on either path: RemoveWayPointIcon frees it together with its icon,
  // and WaypointFree is called directly only when there is no icon.
  if (icon >= 0) RemoveWayPointIcon(icon);
  else WaypointFree(r);
  if (w > 0) TabNormal(nb);
  // Closes the gap while keeping the route order, so entries are shifted rather than swapped with
  // the last: A B C D without B becomes A C D and a null. PlannerAddLoadedIcons stops at the first
  // null in a row, so a hole would cut off the points after it.
  for (int k = w; k < kFlightSlots - 1; k++) row[k] = row[k + 1];
  row[kFlightSlots - 1] = nullptr;
  if (row[0]) Select(root, row[0], 3);
}

void DeleteDivision(GuiWindow* root, EditorNotebook* nb, Aggregate* g) {
  if (!Yes("                                       Deletion Warning", "Are you sure you want to delete the division?"))
    return;
  PlannerCountGroup(kPlaceDivision, g->side, -1);
  // The name booking is released while the group still exists, since both its side and its
  // division index are needed. Side 1 uses booking row 0 and any other side row 1, with the index
  // checked against that side's own name count.
  auto* extra = static_cast<GroupExtra*>(g->extra);
  if (extra && extra->division >= 0 && extra->division < PlannerDivisionNameCount(g->side == 1 ? 1 : 2))
    DivisionNameBookings[g->side == 1 ? 0 : 1][extra->division] = 0;
  DestroyMembers(g, nullptr);
  int i = FindGroupIcon(g);
  EntityDestroy(g, 1);
  if (i >= 0) RemoveEntry(PlannerGroupIcons, &PlannerGroupIconCount, i);
  TabNormal(nb);
  if (PlannerGroupIconCount > 0)
    for (int k = 0; k < PlannerGroupIconCount; k++) Select(root, PlannerGroupIcons[k].object, 2);
  else if (PlannerWayPointIconCount > 0)
    for (int k = 0; k < PlannerWayPointIconCount; k++) Select(root, PlannerWayPointIcons[k].record, 3);
  else
    Select(root, nullptr, 0);
}

void DeleteUnit(GuiWindow* root, EditorNotebook* nb, Entity* e) {
  // Entities flagged kEntityKeep are part of the map and cannot be deleted; the user gets an error
  // box instead of the question.
  if (e->flags & kEntityKeep) {
    GuiMessageBox("                        Deletion Error", "OK", nullptr, nullptr, "You cannot delete this item!");
    return;
  }
  if (!Yes("                                 Deletion Warning", "Are you sure you want to delete this item?")) return;
  int i = FindObjectIcon(e);
  EntityDestroy(e, 1);
  if (i >= 0) RemoveEntry(PlannerObjectIcons, &PlannerObjectIconCount, i);
  TabNormal(nb);
  if (PlannerObjectIconCount > 0)
    for (int k = 0; k < PlannerObjectIconCount; k++) Select(root, PlannerObjectIcons[k].object, 4);
  else if (PlannerGroupIconCount > 0)
    for (int k = 0; k < PlannerGroupIconCount; k++) Select(root, PlannerGroupIcons[k].object, 2);
  else if (PlannerWayPointIconCount > 0)
    for (int k = 0; k < PlannerWayPointIconCount; k++) Select(root, PlannerWayPointIcons[k].record, 3);
  else
    Select(root, nullptr, 0);
}

// Brings the "hidden" item of the object menu into line with the selection: enabled, and checked
// when the object is hidden. The ops test comes before the cast because only a push button has the
// `checked` field used here.
void SetHiddenItem(bool hidden) {
  if (GuiWindow* item = PlannerFindMenuItem(0x2400, 0x2403)) {
    GuiSetState(item, kGuiStateDisabled, 0);
    if (item->ops == &GuiPushButtonOps) static_cast<GuiBitmapControl*>(item)->checked = hidden ? 1 : 0;
    GuiInvalidateRect(item, nullptr);
  }
}

void Limit(const char* text, const char* title) { GuiMessageBox(title, "OK", nullptr, nullptr, text); }

}  // namespace

// A negative slot means "choose for me": the group must be a flight, a leading aircraft must be of
// a flyable type, and the first aircraft not already flagged as a player is taken. A slot of 0 or
// more names one member and skips the flight and type tests. Returns 1 on success and 0 with
// nothing changed.
int PlannerMakePlayer(Entity* group, int slot) {
  if (!group || group->ClassWord() != kClassAggregate) return 0;
  auto* g = static_cast<Aggregate*>(group);
  if (!g->members) return 0;
  if (slot < 0) {
    if (!IsGroup(g, kFlight)) return 0;
    Entity* first = g->capacity > 0 ? g->members[0] : nullptr;
    if (first && first->ClassWord() == kClassAircraft && !FlyableByPlayer(first->Subtype())) return 0;
    for (int i = 0; i < g->capacity; i++) {
      Entity* m = g->members[i];
      if (m && m->ClassWord() == kClassAircraft && !(m->flags & kPlayerFlag)) return MakePlayer(static_cast<Aircraft*>(m)) != nullptr;
    }
    return 0;
  }
  if (slot >= g->count || slot >= g->capacity) return 0;
  Entity* m = g->members[slot];
  if (!m || m->ClassWord() != kClassAircraft || (m->flags & kPlayerFlag)) return 0;
  return MakePlayer(static_cast<Aircraft*>(m)) != nullptr;
}

// Appends a copy of the leader's type and motion to the flight. Returns null when the flight is
// full, has no member array or has no aircraft in slot 0 to copy from.
Aircraft* PlannerAddPlane(Aggregate* flight) {
  if (!flight || !flight->members || flight->capacity < 1 || flight->count >= flight->capacity) return nullptr;
  Entity* first = flight->members[0];
  if (!first || first->ClassWord() != kClassAircraft) return nullptr;
  auto* leader = static_cast<Aircraft*>(first);
  int n = flight->count;
  auto* a = EntityNew<Aircraft>();
  a->type = leader->type;
  EntitySetupVisual(a, 0);
  for (int i = 0; i < 3; i++) {
    a->position[i] = leader->position[i];
    a->velocity[i] = leader->velocity[i];
    a->attitude[i] = leader->attitude[i];
    a->rates[i] = leader->rates[i];
  }
  // Each plane stands 50 units further along both axes than the one before: with two planes
  // present n is 2, and the new one is offset by 100. Without this it would sit exactly on the
  // leader.
  a->position[0] += 50.0f * n;
  a->position[2] += 50.0f * n;
  a->flightStep = FlightStepAirborne;
  // n is the new plane's slot, so the second plane is "Wing1"; from slot 3 on the name stays
  // "Wing3", which keeps the index inside the table.
  std::strncpy(a->callSign, kMemberNames[n < 4 ? n : 3], sizeof a->callSign - 1);
  AircraftSetAI(a, 0);
  a->flightIndex = leader->flightIndex;
  a->waypointIndex = leader->waypointIndex;
  a->parent = flight;
  FlightInitAircraft(a);
  if (WeaponBlock* w = WeaponLoadoutBuild(FirstLoadout(a->Subtype()), a->Subtype(), a)) {
    a->AttachWeapons(w);
    w->owner = a;
  }
  EntityAdd(a, 1, -1);
  // Slot n is the first free one because members are kept packed; the count goes up only after the
  // slot is filled.
  flight->members[n] = a;
  flight->count = n + 1;
  return a;
}

namespace {

int FillTargets(GuiWindow* list, int append, uint32_t subtype) {
  if (!list) return 0;
  // Without append the list is emptied and given its "Select From Map" line; with append the names
  // go after what is already there, so two fills can share one list. The return value counts
  // groups only, not that first line.
  if (!append) {
    // Deletes the first row until none is left. The break matters: if a deletion fails the count
    // would stay above zero and the loop would never end.
    while (GuiSendMessage(list, kGuiListCount, 0, 0) > 0)
      if (!GuiSendMessage(list, kGuiListDelete, 0, 0)) break;
    GuiListItem item{};
    std::strcpy(item.text, "Select From Map");
    GuiSendMessage(list, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
  }
  int added = 0;
  for (int i = 0; i < PlannerGroupIconCount; i++) {
    auto* g = static_cast<Aggregate*>(PlannerGroupIcons[i].object);
    if (!IsGroup(g, subtype)) continue;
    const char* name = nullptr;
    char display[64] = "";
    if (subtype == kDivision) {
      auto* extra = static_cast<GroupExtra*>(g->extra);
      int index = extra ? extra->division : -1;
      if (index >= 0 && index < PlannerDivisionNameCount(g->side == 1 ? 1 : 2))
        name = (g->side == 1 ? AlliedDivisionNames : AxisDivisionNames)[index];
    } else {
      AggregateDisplayName(display, g);
      name = display;
    }
    GuiListItem item{};
    std::strncpy(item.text, name ? name : "", sizeof item.text - 1);
    // The row carries the group's id, so a choice can be traced back to its group without relying
    // on the text, which is empty for a division without a valid name index.
    item.data1 = g->id;
    GuiSendMessage(list, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
    added++;
  }
  return added;
}

}  // namespace

int PlannerFillDivisionTargets(GuiWindow* list, int append) { return FillTargets(list, append, kDivision); }
int PlannerFillFlightTargets(GuiWindow* list, int append) { return FillTargets(list, append, kFlight); }

namespace {

// The cascade item with the id below `w`. Mended: the lookup took the first window with the
// menu id, and the tree repeats ids across kinds ("save mission" and the "division" cascade are
// both 0x2102, "new mission" and "create" 0x2100, "to windows" and "other vehicles" 0x2103), so
// the division, other-vehicle and create items could not be reached; only cascades count now.
GuiCascadeItem* FindCascade(GuiWindow* w, int32_t id) {
  for (uint32_t i = 0; i < w->childCount; i++) {
    GuiWindow* c = w->children[i];
    if (c->id == id && c->ops == &GuiCascadeItemOps) return static_cast<GuiCascadeItem*>(c);
    if (GuiCascadeItem* found = FindCascade(c, id)) return found;
  }
  return nullptr;
}

}  // namespace

GuiWindow* PlannerFindMenuItem(int32_t menuId, int32_t itemId) {
  auto* bar = static_cast<GuiWindow*>(PlannerMenuBar);
  if (!bar || !GuiIsWindowAlive(bar)) return nullptr;
  GuiCascadeItem* cascade = FindCascade(bar, menuId);
  GuiMenu* sub = cascade ? cascade->subMenu : nullptr;
  if (!sub) return nullptr;
  GuiWindow* item = GuiFindDescendantById(sub, itemId);
  // The id search covers the whole subtree, so a match deeper down, in a nested cascade, is
  // rejected by requiring the sub-menu itself as parent.
  return item && item->parent == sub ? item : nullptr;
}

// Works in two passes: the check marks are first copied into PlannerVisible, then the icon windows
// are hidden or shown from it. Nothing happens for mission kind 4 or without a live menu bar.
void PlannerApplyViewFilter(GuiWindow*) {
  if (MissionKind == 4 || !PlannerMenuBar || !GuiIsWindowAlive(static_cast<GuiWindow*>(PlannerMenuBar))) return;
  auto checked = [](int32_t id, uint32_t* flag) {
    GuiWindow* item = PlannerFindMenuItem(0x2500, id);
    // When an item is not found its flag keeps the earlier value, so a missing menu entry does not
    // hide icons.
    if (item && item->ops == &GuiPushButtonOps) *flag = static_cast<GuiBitmapControl*>(item)->checked ? 1 : 0;
  };
  checked(0x2501, &PlannerVisible.flights);
  checked(0x2502, &PlannerVisible.divisions);
  checked(0x2503, &PlannerVisible.wayPoints);
  checked(0x2504, &PlannerVisible.airBases);
  checked(0x2507, &PlannerVisible.bridges);
  auto show = [](GuiWindow* w, uint32_t visible) {
    if (w) GuiSetState(w, kGuiStateHidden, visible ? 0 : 1);
  };
  for (int i = 0; i < PlannerGroupIconCount; i++) {
    Entity* g = PlannerGroupIcons[i].object;
    if (IsGroup(g, kFlight)) show(PlannerGroupIcons[i].window, PlannerVisible.flights);
    else if (IsGroup(g, kDivision)) show(PlannerGroupIcons[i].window, PlannerVisible.divisions);
    else if (IsGroup(g, kAirBase)) show(PlannerGroupIcons[i].window, PlannerVisible.airBases);
  }
  // Bridges are the only objects the filter touches; other object icons keep their state.
  for (int i = 0; i < PlannerObjectIconCount; i++)
    if (EntityIsBridge(PlannerObjectIcons[i].object)) show(PlannerObjectIcons[i].window, PlannerVisible.bridges);
  for (int i = 0; i < PlannerWayPointIconCount; i++) show(PlannerWayPointIcons[i].window, PlannerVisible.wayPoints);
}

void PlannerToggleHidden() {
  EditorNotebook* nb = PlannerNotebookRecord();
  if (!nb || !nb->selected) return;
  // The mode decides which table is searched and how `selected` may be read. Entities are matched
  // by id, while way points are matched by the address of their record. An object without an icon
  // is not found and stays as it is.
  switch (nb->mode) {
    case 1: case 2: case 4: case 5: {
      uint32_t id = static_cast<Entity*>(nb->selected)->id;
      for (int i = 0; i < PlannerGroupIconCount; i++)
        if (Entity* g = PlannerGroupIcons[i].object; g && g->id == id) {
          g->hidden = !g->hidden;
          SetHiddenItem(g->hidden);
        }
      break;
    }
    case 7: {
      uint32_t id = static_cast<Entity*>(nb->selected)->id;
      for (int i = 0; i < PlannerObjectIconCount; i++)
        if (Entity* e = PlannerObjectIcons[i].object; e && e->id == id) {
          e->hidden = !e->hidden;
          SetHiddenItem(e->hidden);
        }
      break;
    }
    case 3:
      for (int i = 0; i < PlannerWayPointIconCount; i++)
        if (FlightWaypoint* r = PlannerWayPointIcons[i].record; r && r == nb->selected) {
          r->iconHidden = !r->iconHidden;
          SetHiddenItem(r->iconHidden);
        }
      break;
    default: break;
  }
}

void PlannerDuplicateSelection() {
  EditorNotebook* nb = PlannerNotebookRecord();
  if (!nb || !nb->selected || PlannerGroupIconCount >= kPlannerGroupIcons) return;
  uint32_t mode = nb->mode;
  if (mode != 1 && mode != 2 && mode != 4 && mode != 5 && mode != 7) return;
  const char* message = nullptr;
  const char* title = nullptr;
  PlannerDuplicate(static_cast<Entity*>(nb->selected), &message, &title);
  // PlannerDuplicate reports a refusal through `message`; null means there is nothing to report,
  // and the notebook page is then refreshed.
  if (message) {
    Limit(message, title);
    return;
  }
  if (GuiWindow* page = NotebookPageWindow(nb, nb->page))
    GuiSendMessage(page, kMsgRefresh, reinterpret_cast<GuiParam>(nb), 0);
}

// `selected` is untyped, so the casts rest on mode and selection having been set together. In the
// flight modes page 0 deletes the flight and page 1 the current plane; divisions and units can be
// deleted from page 0 only, while way points ignore the page.
void PlannerDeleteSelection(GuiWindow* root) {
  EditorNotebook* nb = PlannerNotebookRecord();
  if (!nb || !nb->selected) return;
  switch (nb->mode) {
    case 1:
    case 2: {
      auto* g = static_cast<Aggregate*>(nb->selected);
      if (nb->page == 0) DeleteFlight(root, nb, g);
      else if (nb->page == 1) DeletePlane(nb, g);
      break;
    }
    case 3: DeleteWayPoint(root, nb, static_cast<FlightWaypoint*>(nb->selected)); break;
    case 4:
    case 5:
      if (nb->page == 0) DeleteDivision(root, nb, static_cast<Aggregate*>(nb->selected));
      break;
    case 7:
      if (nb->page == 0) DeleteUnit(root, nb, static_cast<Entity*>(nb->selected));
      break;
    default: break;
  }
}

int PlannerAddLoadedIcons(GuiImageView* map) {
  // Mended: loading filled the icon tables without bound; each table now stops at its limit
  // (the objects stay in the world without an icon) and each limit's message shows once.
  int dropped = 0;
  const char* messages[2] = {nullptr, nullptr};
  // Counts every refused item but stores each text once. Two slots are enough for the two texts
  // used below; a third text would be counted but never shown, so the array must grow with it.
  auto refuse = [&](const char* text) {
    dropped++;
    for (const char*& m : messages) {
      if (m && std::strcmp(m, text) == 0) return;
      if (!m) {
        m = text;
        return;
      }
    }
  };
  // The lists are read whole first: the notebook, told of each new icon, may walk them too.
  std::vector<Entity*> groups, objects;
  for (Entity* e = EntityFirstGroup(); e; e = EntityNextGroup()) groups.push_back(e);
  for (Entity* e = EntityFirst(); e; e = EntityNext()) objects.push_back(e);
  for (Entity* e : groups) {
    // Hidden groups, air bases and groups of subtype 0x6001 get no icon. The check after it skips
    // groups that already have one, so a second call does not give them another.
    if (e->ClassWord() != kClassAggregate || e->hidden || IsGroup(e, 0x6001) || IsGroup(e, kAirBase)) continue;
    if (FindGroupIcon(e) >= 0) continue;
    if (PlannerGroupIconCount >= kPlannerGroupIcons) {
      refuse("Too Many Flights and Divisions");
      continue;
    }
    int32_t p[2] = {0, 0};
    PlannerWorldToMapIn(map, e->position, p);
    PlannerGroupIcons[PlannerGroupIconCount].object = e;
    PlannerAddGroupIcon(map, p);
  }
  for (Entity* e : objects) {
    // An entity with a parent belongs to something else, such as a plane in its flight, and gets
    // no icon of its own. Structures marked kEntityKeep are skipped too; what remains are free
    // structures and vehicles.
    if (e->ClassWord() == kClassAggregate || e->parent || e->hidden) continue;
    if (e->ClassWord() == kClassStructure && (e->flags & kEntityKeep)) continue;
    if (e->ClassWord() != kClassStructure && e->ClassWord() != kClassVehicle) continue;
    if (FindObjectIcon(e) >= 0) continue;
    if (PlannerObjectIconCount >= kPlannerObjectIcons) {
      refuse("Too Many Flights and Divisions");
      continue;
    }
    int32_t p[2] = {0, 0};
    PlannerWorldToMapIn(map, e->position, p);
    // The entry at the current count is filled before the call that adds its icon; the count is
    // not raised in this function.
    PlannerObjectIcons[PlannerObjectIconCount].object = e;
    PlannerAddObjectIcon(map, p);
  }
  // An existing player is kept. Otherwise MissionLoaded follows the search: 1 if a flight could
  // supply a player, 0 if not.
  if (!PlayerAircraft) {
    MissionLoaded = 0;
    // Mended: every flight that could give a player marked one of its planes as the player;
    // the first success is the player and the search stops there.
    for (int i = 0; i < PlannerGroupIconCount; i++)
      if (PlannerMakePlayer(PlannerGroupIcons[i].object, -1)) {
        MissionLoaded = 1;
        break;
      }
  }
  for (int s = 0; s < kFlights; s++)
    for (int w = 0; w < kFlightSlots && FlightWaypointTable[s][w]; w++) {
      FlightWaypoint* r = FlightWaypointTable[s][w];
      if (r->iconHidden) continue;
      if (PlannerWayPointIconCount >= kPlannerWayPointIcons) {
        refuse("Too Many Waypoints");
        continue;
      }
      int32_t p[2] = {0, 0};
      PlannerWorldToMapIn(map, r->position, p);
      PlannerWayPointIcons[PlannerWayPointIconCount].record = r;
      // The first point of a row opens a new way set and later points extend it, so the rows must
      // be walked in order.
      if (w == 0) PlannerStartWaySet(map, p);
      else PlannerAddWayPointIcon(map, p);
    }
  // The messages wait until the loops are done, so a mission with many refused items shows at most
  // one box per text. The return value is the number of items refused, not of boxes.
  for (const char* m : messages)
    if (m) Limit(m, "Mission Error");
  return dropped;
}
