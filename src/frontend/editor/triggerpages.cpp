// The trigger pages (info, check, action), the trigger commands of the planner's menu, the
// rebuilt "edit" and "delete" sub-menus and the map pick through which a row takes its target
// from a click on the planner's map.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/mem.h"
#include "app/statestack.h"
#include "frontend/editor/notebook.h"
#include "frontend/editor/plannerlinks.h"
#include "frontend/planner.h"
#include "frontend/plannermissions.h"
#include "frontend/screens.h"
#include "gui/gui_internal.h"
#include "gui/guimenus.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/waypoints.h"

namespace {

// Shows and edits a mission's triggers on notebook pages. A fill takes the check or action of the
// current tab, wraps it in Params, sets the visible rows for its type and writes the parameter
// slots to the controls; an apply reads the controls back the same way. Slot numbers follow from
// NotebookVisibleRows, so that must be right before either pass. A target row can instead start a
// map pick, held in the one shared Pick until NotebookMapPick stores the clicked object. Creating
// or deleting a trigger rebuilds the planner's sub-menus, whose item ids carry the trigger's
// number.
struct TypeName {
  int32_t type;
  const char* name;
};
// List position and type code are unrelated, so the code travels as the entry's data: "Plane
// Damaged" is entry 2 but type 7. A check type missing from this table makes TriggerIsEditable
// refuse the trigger.
constexpr TypeName kCheckTypes[] = {
    {0, "Time"}, {2, "Waypoint Reached"}, {7, "Plane Damaged"}, {15, "Remaining in Squad"}, {16, "Alive in Squad"},
    {9, "Object Damaged"}, {18, "Division Damaged"}, {17, "Division Healthy"}, {21, "Units Destroyed"},
    {22, "Fuel Level"}, {23, "Random"}, {25, "Close To Flight"}, {27, "Close to Target"}, {28, "Close to Division"},
    {29, "None"}};
constexpr TypeName kActionTypes[] = {
    {1, "Change Waypoint"}, {2, "Play Sound"}, {4, "Display Text"}, {22, "Damage Plane"}, {21, "Damage Division"},
    {9, "Damage Object"}, {20, "Awaken Object"}, {8, "End Sim"}, {18, "Para Drop"}, {20, "Awaken Object"},
    {19, "Start a Trigger"}, {23, "No Action"}};

template <size_t N>
bool Offered(const TypeName (&table)[N], int32_t type) {
  for (const TypeName& t : table)
    if (t.type == type) return true;
  return false;
}

// Rebuilds the list and selects the first entry whose code matches. A current type that is not in
// the table, such as the -1 passed for an absent check, leaves found at -1, which is sent as the
// selection.
template <size_t N>
void FillTypes(GuiWindow* list, const TypeName (&table)[N], int32_t current) {
  NotebookListClear(list);
  int found = -1;
  for (size_t i = 0; i < N; i++) {
    NotebookListAdd(list, table[i].name, table[i].type);
    if (found < 0 && table[i].type == current) found = int(i);
  }
  if (list) GuiSendMessage(list, kGuiListSelect, GuiParam(intptr_t(found)), 0);
}

// Marks a parameter slot as not given. Whatever else is stored there counts as given, be it a row
// id, 1 or an entity id.
constexpr uint32_t kUnset = 0xFFFFFFFFu;

// ---- Map pick ------------------------------------------------------------------------------------

struct PickState {
  bool active = false;
  NotebookPage* page = nullptr;
  uint32_t row = 0;
  void* record = nullptr;  // check, action or way point
  uint32_t mode = 0, pageIndex = 0, tab = 0;
  int kind = 0;    // 1 flight, 2 division, 3 object, 7 air base
  int second = 0;  // the second target of a check
  int slot = 0;    // the row's first parameter slot
  int32_t rows[17] = {-1};
} Pick;

// Remembers where the pick came from, because another page may be showing when the map is clicked.
// The record is kept as a pointer, so the check, action or way point must outlive the pick. There
// is one Pick, so a new pick replaces a running one.
void StartPick(EditorNotebook* s, NotebookPage* page, uint32_t row, void* record, int kind, int second, int slot) {
  Pick.active = true;
  Pick.page = page;
  Pick.row = row;
  Pick.record = record;
  Pick.mode = s->mode, Pick.pageIndex = s->page, Pick.tab = s->currentTab;
  Pick.kind = kind;
  Pick.second = second;
  Pick.slot = slot;
  std::memcpy(Pick.rows, NotebookVisibleRows, sizeof Pick.rows);
}

// ---- Parameter slots ---------------------------------------------------------------------------

struct Params {
  // One mark per slot, parallel to the blocks in p. The pointers here lead into the record itself,
  // so a Params passed by value still writes to the same check or action.
  uint32_t* given;
  TriggerBlock* p;
  int count;
  int32_t* target;  // check: first target; action: target
  int32_t* second;  // check only
  int32_t* type;
  bool check;
};

// A check has 6 slots and two targets, an action 5 slots and one target. For an action second is
// null, so shared code must test check or second before using it.
Params Of(TriggerCheck* c) { return {c->given, c->p, 6, &c->target, &c->second, &c->type, true}; }
Params Of(TriggerAction* a) { return {a->given, a->p, 5, &a->target, nullptr, &a->type, false}; }

// These rows take two slots, the squad name and then the flight name, which is why SlotOf steps
// over them by 2.
bool IsFlightRow(int32_t id) { return id == 97 || id == 98 || id == 114; }

// The first slot of a row among the visible rows after the type row; -1 when not shown.
int SlotOf(uint32_t row) {
  // Visible rows 96, 97, 98, 108 put row 97 at slot 0, row 98 at slot 2 and row 108 at slot 4.
  // Blank rows take no slot.
  int slot = 0;
  for (int n = 1; n < 16 && NotebookVisibleRows[n] != -1; n++) {
    int32_t id = NotebookVisibleRows[n];
    if (id == kNotebookBlankRow) continue;
    if (uint32_t(id) == row) return slot;
    slot += IsFlightRow(id) ? 2 : 1;
  }
  return -1;
}

Aggregate* AsGroup(Entity* e, uint32_t typeCode) {
  return e && e->ClassWord() == kClassAggregate && (typeCode == 0 || e->Subtype() == typeCode) ? static_cast<Aggregate*>(e)
                                                                                                 : nullptr;
}

Entity* Find(int32_t id) { return id ? EntityFindById(uint32_t(id)) : nullptr; }

// The flight of a target: the flight itself or an aircraft's flight.
Aggregate* FlightOf(int32_t id) {
  Entity* e = Find(id);
  // Once a plane row is applied the target is an aircraft, and this step lets the flight rows
  // still find its flight.
  if (e && e->ClassWord() == kClassAircraft) e = e->parent;
  return AsGroup(e, 0x6000);
}

// A block's real as a whole number; a value from a file may be anything, so it is held to
// what an int holds (none: 0).
int Whole(float f) {
  // Converting a NaN or an out-of-range float to int is undefined in C++, so both are settled
  // before the cast. 2e9 lies just under the int limit of 2147483647.
  if (!std::isfinite(f)) return 0;
  return f > 2e9f ? 2000000000 : f < -2e9f ? -2000000000 : int(f);
}

void SelectIndex(GuiWindow* list, int index) {
  if (list) GuiSendMessage(list, kGuiListSelect, GuiParam(intptr_t(index)), 0);
}

// Finds the entry by its text, not its id, so the list must be filled with display names first.
// Without a group or a name the selection is dropped.
void SelectDisplayName(NotebookPage* page, uint32_t row, Entity* group) {
  char name[64] = "";
  if (Aggregate* g = AsGroup(group, 0)) AggregateDisplayName(name, g);
  if (*name) NotebookSelectText(name, NotebookRow(page, row), 0);
  else SelectIndex(NotebookRowControl(page, row), -1);
}

// The limit counts characters without the end mark; longer text is cut to it or to the block's
// size, whichever is smaller. Null is stored as an empty string.
void CopyText(TriggerBlock& block, const char* text, size_t limit) {
  std::snprintf(block.text, limit + 1 < sizeof block.text ? limit + 1 : sizeof block.text, "%s", text ? text : "");
}

// The square of a distance in whole metres, within what the 64-bit block holds.
int64_t Squared(double metres) {
  // Mended: the square of a large distance ran past the block's 64 bits; the distance is held
  // to the largest whose square fits.
  constexpr double kLargest = 3037000499.0;
  // The fraction and the sign are dropped: -2000.7 becomes 2000 and is stored as 4000000.
  double m = std::fabs(std::trunc(metres));
  if (m > kLargest) m = kLargest;
  auto n = int64_t(m);
  return n * n;
}

// Shows one row, but may also change the record: rows 103, 105 and 108 store a default when
// nothing was given, and some references that no longer resolve are marked unset.
void FillParamRow(EditorNotebook* s, NotebookPage* page, uint32_t row, Params& q, int slot) {
  GuiWindow* c = NotebookRowControl(page, row);
  if (!c || slot < 0 || slot >= q.count) return;
  TriggerBlock& b = q.p[slot];
  bool set = q.given[slot] != kUnset;
  char text[64];
  switch (row) {
    case 97: case 98: case 114:
      PlannerFillFlightTargets(c, 0);
      SelectDisplayName(page, row, FlightOf(row == 98 ? *q.second : *q.target));
      break;
    case 99: case 119: {
      NotebookListClear(c);
      Aggregate* f = FlightOf(*q.target);
      // Empty places are skipped, so list position and member index can differ; k goes along as
      // data to keep the index. The limit of 4 is the size of PlaneNames.
      for (int k = 0; f && k < f->count && k < 4; k++)
        if (f->members && f->members[k]) NotebookListAdd(c, PlaneNames[k], k);
      int found = set ? NotebookSelectText(b.text, NotebookRow(page, row), 0) : -1;
      if (!set) SelectIndex(c, -1);
      if (row == 119 && found < 0) q.given[slot] = kUnset;
      break;
    }
    case 100: case 113: {
      Aggregate* f = FlightOf(*q.target);
      Entity* leader = f && f->count > 0 && f->members ? f->members[0] : nullptr;
      int set48 = leader && leader->ClassWord() == kClassAircraft ? static_cast<Aircraft*>(leader)->flightIndex : kFlights;
      NotebookFillWaypointList(c, set48);
      // A way point number outside 1..20 (from a file) selects none.
      if (set && b.i >= 1 && b.i <= kFlightSlots) NotebookSelectData(b.i - 1, NotebookRow(page, row));
      else SelectIndex(c, -1);
      break;
    }
    case 101: case 117: {
      NotebookListClear(c);
      for (int k = 1; k <= 10; k++) {
        std::snprintf(text, sizeof text, "%d Percent", k * 10);
        NotebookListAdd(c, text, 0);
      }
      // Turns a percentage into a list entry, rounding down: 45 gives 4.5, then 4, then entry 3,
      // "40 Percent".
      int entry = set ? Whole(b.f / 10) - 1 : -1;
      // Row 117 replaces a value outside the list by 10 percent, while row 101 keeps its value and
      // shows no selection.
      if (row == 117 && set && (entry < 0 || entry > 9)) entry = 0, b.f = 10;
      SelectIndex(c, set && entry >= 0 && entry <= 9 ? entry : -1);
      break;
    }
    case 102:
      PlannerFillDivisionTargets(c, 0);
      // A division row at slot 0 is the first target; after a flight row it starts at slot 2 and
      // means the second.
      SelectDisplayName(page, row, Find(slot == 0 ? *q.target : *q.second));
      break;
    case 103:
      if (!set) b.f = 30, q.given[slot] = 103;
      std::snprintf(text, sizeof text, "%d", Whole(b.f));
      NotebookSetRowText(c, text);
      break;
    case 104: case 118: {
      int32_t id = q.check ? (slot == 0 ? *q.target : *q.second) : *q.target;
      Entity* e = Find(id);
      // An action's target can be a whole flight or division. The list is then filled for that
      // kind of group instead of with the map entry and one object.
      if (!q.check && (AsGroup(e, 0x6000) || AsGroup(e, 0x6002))) {
        if (AsGroup(e, 0x6000)) PlannerFillFlightTargets(c, 0);
        else PlannerFillDivisionTargets(c, 0);
        SelectDisplayName(page, row, e);
        break;
      }
      NotebookListClear(c);
      NotebookListAdd(c, "Select From Map", 0);
      if (set && id) {
        if (e) {
          const char* name = EntityTypeStaticRecord(e);
          // Entry 0 starts a map pick and entry 1 is the current object, with its id as data for
          // ApplyParamRow to read back.
          NotebookListAdd(c, name ? name : (e->type ? e->type->name : ""), id);
          SelectIndex(c, 1);
        } else {
          q.given[slot] = kUnset;
          SelectIndex(c, -1);
        }
      } else {
        SelectIndex(c, -1);
      }
      break;
    }
    case 105:
      if (!set) {
        b.i = 0, q.given[slot] = 105;
        NotebookSetRowText(c, "");
      } else {
        std::snprintf(text, sizeof text, "%d", b.i);
        NotebookSetRowText(c, text);
      }
      break;
    case 108:
      // The block holds the squared distance, so this default is shown as 2000. A negative value
      // from a file is shown as 0, which keeps the root defined.
      if (!set) b.wide = 4000000, q.given[slot] = 108;
      std::snprintf(text, sizeof text, "%lld", static_cast<long long>(std::sqrt(double(b.wide < 0 ? 0 : b.wide))));
      NotebookSetRowText(c, text);
      break;
    case 109: {
      NotebookListClear(c);
      NotebookListAdd(c, "None Selected", -1);
      for (int k = 0; k < 10; k++) NotebookListAdd(c, SquadNamesA[k], k);
      for (int k = 0; k < 10; k++) NotebookListAdd(c, SquadNamesB[k], 10 + k);
      if (set) NotebookSelectText(b.text, NotebookRow(page, row), 0);
      else SelectIndex(c, -1);
      break;
    }
    case 116:
      NotebookSetRowText(c, set ? b.text : "");
      break;
    default: break;  // 106, 107: nothing shown
  }
  (void)s;
}

// Applies one row; false when the row started a map pick.
void ApplyParamRow(EditorNotebook* s, NotebookPage* page, uint32_t row, Params& q, int slot, void* record) {
  // A started map pick is reported through Pick.active, which ApplyParamPage tests after each row.
  // A row without a control or outside the record's slots changes nothing.
  GuiWindow* c = NotebookRowControl(page, row);
  if (!c || slot < 0 || slot >= q.count) return;
  TriggerBlock& b = q.p[slot];
  int entry = NotebookListIndex(c);
  switch (row) {
    case 97: case 98: case 114: {
      if (entry < 0) break;
      if (entry == 0) {
        int count = GuiSendMessage(c, kGuiListCount, 0, 0);
        // For a check, the first entry starts a pick only if the list has further entries; for an
        // action it does so either way.
        if (!q.check || count > 1) StartPick(s, page, row, record, 1, row == 98, slot);
        break;
      }
      Aggregate* f = AsGroup(Find(int32_t(NotebookListData(c, entry))), 0x6000);
      // A flight needs two slots, so a row with no slot after it is refused before anything is
      // written.
      if (!f || slot + 1 >= q.count) break;
      q.given[slot] = q.given[slot + 1] = row;
      if (row == 98) *q.second = int32_t(f->id);
      else *q.target = int32_t(f->id);
      const auto* info = static_cast<const FlightInfo*>(f->extra);
      bool allied = f->side == 1;
      if (info && info->squad >= 0 && info->squad < 10 && info->flight >= 0 && info->flight < 4) {
        CopyText(q.p[slot], (allied ? SquadNamesA : SquadNamesB)[info->squad], 127);
        CopyText(q.p[slot + 1], (allied ? FlightNamesA : FlightNamesB)[info->flight], 127);
      }
      break;
    }
    case 99: case 119: {
      if (entry < 0) break;
      char name[64];
      NotebookListText(c, entry, name, sizeof name);
      CopyText(b, name, 127);
      q.given[slot] = row;
      Aggregate* f = FlightOf(*q.target);
      int k = int(NotebookListData(c, entry));
      // Narrows the target from the flight to one plane. The flight row has to be applied before
      // this one, as it sets the target to the whole flight again.
      if (f && f->members && k >= 0 && k < f->count && f->members[k]) *q.target = int32_t(f->members[k]->id);
      break;
    }
    case 100: case 113:
      if (entry < 0) break;
      // Blocks count way points from 1 and the list data from 0: data 4 is stored as 5, and
      // FillParamRow takes the 1 off again.
      b.i = int32_t(NotebookListData(c, entry)) + 1;
      q.given[slot] = row;
      break;
    case 101: case 117:
      if (entry < 0) break;
      b.f = float(entry + 1) * 10;
      q.given[slot] = row;
      break;
    case 102:
      if (entry < 0) break;
      if (entry == 0 && GuiSendMessage(c, kGuiListCount, 0, 0) > 1) {
        StartPick(s, page, row, record, 2, slot != 0, slot);
        break;
      }
      (slot != 0 ? *q.second : *q.target) = int32_t(NotebookListData(c, entry));
      q.given[slot] = 102;
      break;
    case 103: {
      double v;
      if (NotebookParseNumber(NotebookRowText(c), &v)) {
        b.f = float(v > 3600 ? 3600 : v);
        q.given[slot] = 103;
      } else {
        q.given[slot] = kUnset;
      }
      break;
    }
    case 104: case 118:
      if (entry < 0) break;
      if (entry == 0) {
        StartPick(s, page, row, record, 3, slot != 0, slot);
        break;
      }
      {
        char name[128];
        NotebookListText(c, entry, name, sizeof name);
        CopyText(b, name, 127);
        q.given[slot] = row;
        if (q.check) (slot != 0 ? *q.second : *q.target) = int32_t(NotebookListData(c, entry));
      }
      break;
    case 105: {
      double v;
      // The range is tested before the cast, because a double that does not fit an int32_t has no
      // defined conversion. Input that fails either test marks the slot unset.
      if (NotebookParseNumber(NotebookRowText(c), &v) && std::fabs(v) < 2147483647.0) {
        b.i = int32_t(v);
        q.given[slot] = 105;
      } else {
        q.given[slot] = kUnset;
      }
      break;
    }
    case 107:
      if (entry < 0) break;
      b.i = (entry + 1) * 100;
      q.given[slot] = 107;
      break;
    case 108: {
      double v;
      // Text that does not parse leaves the old distance in the block.
      if (NotebookParseNumber(NotebookRowText(c), &v)) b.wide = Squared(v);
      q.given[slot] = 108;
      break;
    }
    case 109: {
      if (entry <= 0) break;
      char name[64];
      NotebookListText(c, entry, name, sizeof name);
      CopyText(b, name, 127);
      q.given[slot] = 1;
      break;
    }
    case 116:
      CopyText(b, NotebookRowText(c), 127);
      q.given[slot] = 1;
      break;
    default: break;
  }
}

// Clears every row control of the page but the type row, under the fill guard.
void ClearRows(NotebookPage* page, uint32_t typeRow) {
  // The guard is a counter, raised and lowered in pairs, so clearing rows inside another guarded
  // section does not end that guard early.
  NotebookFillGuard++;
  for (NotebookRowSlot& r : page->rows) {
    if (!r.desc || !r.control || r.id == typeRow) continue;
    if (r.desc->kind == kRowList) {
      // A list without fixed options got its entries at run time and is emptied. One with fixed
      // captions must keep them, so it just loses its selection.
      if (RowOptionCount(*r.desc) == 0) NotebookListClear(r.control);
      else SelectIndex(r.control, -1);
    } else {
      NotebookSetRowText(r.control, "");
    }
  }
  NotebookFillGuard--;
}

void FillParamPage(EditorNotebook* s, NotebookPage* page, Params q, uint32_t typeRow, int visiblePage) {
  if (visiblePage == 1) FillTypes(NotebookRowControl(page, typeRow), kCheckTypes, *q.type);
  else FillTypes(NotebookRowControl(page, typeRow), kActionTypes, *q.type);
  // SlotOf works from the visible rows, so they must be those of this type before the loop below
  // fills a row.
  NotebookSetVisibleRows(visiblePage, *q.type);
  NotebookLayoutRows(page);
  for (int n = 1; n < 16 && NotebookVisibleRows[n] != -1; n++) {
    int32_t id = NotebookVisibleRows[n];
    if (id != kNotebookBlankRow) FillParamRow(s, page, uint32_t(id), q, SlotOf(uint32_t(id)));
  }
}

void ApplyParamPage(EditorNotebook* s, NotebookPage* page, Params q, uint32_t typeRow, int visiblePage, void* record) {
  GuiWindow* typeList = NotebookRowControl(page, typeRow);
  int entry = NotebookListIndex(typeList);
  if (entry >= 0) {
    auto type = int32_t(NotebookListData(typeList, entry));
    // After a type change the controls still hold values for the old type. The slots, rows and
    // targets are reset and the function returns without reading the parameter rows.
    if (type != *q.type) {
      for (int i = 0; i < q.count; i++) q.given[i] = kUnset;
      NotebookSetVisibleRows(visiblePage, type);
      ClearRows(page, typeRow);
      if (q.check) {
        auto* c = static_cast<TriggerCheck*>(record);
        if (type != kCheckNone) TriggerCheckSetType(c, type);
        else c->given[0] = kUnset, c->type = kCheckNone;
        c->target = c->second = 0;
      } else {
        auto* a = static_cast<TriggerAction*>(record);
        if (type != kActionNone) TriggerActionSetType(a, type);
        else a->type = kActionNone;
        a->target = 0;
      }
      // A pick still running would store its object in a slot chosen for the old type.
      NotebookEndPick();
      return;
    }
  }
  for (int n = 1; n < 16 && NotebookVisibleRows[n] != -1; n++) {
    int32_t id = NotebookVisibleRows[n];
    if (id == kNotebookBlankRow) continue;
    ApplyParamRow(s, page, uint32_t(id), q, SlotOf(uint32_t(id)), record);
    // Rows below the one that started the pick are not applied in this pass.
    if (Pick.active) break;
  }
}

// Tab 2 is the second check and other tabs mean the first; ActionOf does the same with tab 4.
// Either result may be null, so callers test it.
TriggerCheck* CheckOf(Trigger* t, uint32_t tab) { return t->checks[tab == 2 ? 1 : 0]; }
TriggerAction* ActionOf(Trigger* t, uint32_t tab) { return t->actions[tab == 4 ? 1 : 0]; }

// The trigger with the menu number (counting every trigger of the list from 1).
TriggerNode* NodeNumbered(int number, TriggerNode** before) {
  if (before) *before = nullptr;
  if (!MissionTriggers) return nullptr;
  int n = 1;
  // Trails one node behind, so that a delete can relink the list; for the first node the caller
  // gets null.
  TriggerNode* prev = nullptr;
  for (TriggerNode* node = MissionTriggers->list; node; prev = node, node = node->next, n++)
    if (n == number) {
      if (before) *before = prev;
      return node;
    }
  return nullptr;
}

// Searches child windows first and then, for a menu, its items and their sub-menus, so nested
// cascades are found too. Both id and ops must match, because the id alone does not show that a
// window is a cascade item.
GuiWindow* FindCascade(GuiWindow* w, int32_t id) {
  if (!w) return nullptr;
  if (w->id == id && w->ops == &GuiCascadeItemOps) return w;
  for (uint32_t i = 0; i < w->childCount; i++)
    if (GuiWindow* f = FindCascade(w->children[i], id)) return f;
  if (GuiIsMenu(w))
    for (GuiWindow* item : *static_cast<GuiMenu*>(w)->items)
      if (item && item->ops == &GuiCascadeItemOps) {
        if (item->id == id) return item;
        if (GuiWindow* f = FindCascade(static_cast<GuiCascadeItem*>(item)->subMenu, id)) return f;
      }
  return nullptr;
}

void MenuItem(GuiMenu* menu, int32_t id, const char* name) {
  GuiRect r{0, 0, 30, 10};
  GuiWindow* item = GuiCreateWindow(menu, &r, nullptr, id, 0x1200, nullptr, menu->font);
  if (!item) return;
  GuiSetText(item, name);
  static const uint32_t kColours[5] = {0xA9A9A9, 0xFFFFFF, 0x565656, 0x1E3A36, 0x226257};
  GuiSetColors(item, kColours);
  GuiInsertMenuItem(menu, item, -1);
}

}  // namespace

// ---- Interfaces ----------------------------------------------------------------------------------

bool NotebookPickActive() { return Pick.active; }
void NotebookEndPick() { Pick.active = false; }

void NotebookStartWaypointPick(EditorNotebook* s, FlightWaypoint* w, int row, int kind) {
  StartPick(s, NotebookCurrentPage(s), uint32_t(row), w, kind, 0, 0);
  // Tells NotebookMapPick that there are no saved rows to restore, so a way-point page keeps the
  // rows it has after being shown again.
  Pick.rows[0] = -1;
}

// Writes the type row, 96 for checks or 112 for actions, then the rows of the type, then -1. Type
// 7 on page 1 gives 96, 97, 99, 101, -1. A type missing from the table leaves the rows as they
// were.
void NotebookSetVisibleRows(int page, int type) {
  static const int32_t kInfo[] = {128, 129, 133, 130, kNotebookBlankRow, 131, 132, kNotebookBlankRow, 135, -1};
  struct Rows {
    int32_t type;
    int32_t rows[4];
  };
  // The order of rows fixes the slots that SlotOf computes, so moving or inserting one changes
  // which block a row reads: for type 2 the way point sits in slot 2, after the flight's two.
  static const Rows kChecks[] = {{0, {103, -1}},        {2, {97, 100, -1}},      {7, {97, 99, 101, -1}},
                                 {9, {104, 101, -1}},   {15, {109, 105, -1}},    {16, {109, 105, -1}},
                                 {17, {102, 101, -1}},  {18, {102, 101, -1}},    {22, {97, 99, 106, -1}},
                                 {23, {107, -1}},       {25, {97, 98, 108, -1}}, {27, {97, 104, 108, -1}},
                                 {28, {97, 102, 108, -1}}, {21, {-1}},           {29, {-1}},
                                 {8, {-1}}};
  static const Rows kActions[] = {{1, {114, 113, -1}}, {2, {-1}},  {8, {-1}}, {19, {-1}}, {23, {-1}},
                                  {4, {116, -1}},      {9, {118, 117, -1}}, {18, {114, 119, -1}},
                                  {20, {118, -1}},     {21, {120, 117, -1}}, {22, {114, 119, 117, -1}}};
  if (page == 0) {
    std::memcpy(NotebookVisibleRows, kInfo, sizeof kInfo);
    return;
  }
  const Rows* table = page == 1 ? kChecks : kActions;
  size_t count = page == 1 ? std::size(kChecks) : std::size(kActions);
  for (size_t i = 0; i < count; i++) {
    if (table[i].type != type) continue;
    int n = 0;
    NotebookVisibleRows[n++] = page == 1 ? 96 : 112;
    for (int k = 0; k < 4 && table[i].rows[k] != -1; k++) NotebookVisibleRows[n++] = table[i].rows[k];
    NotebookVisibleRows[n] = -1;
    return;
  }
}

// A trigger with a type that the pages cannot list stays out of the edit and delete menus. Null
// gives 0 too, which lets PlannerRebuildTriggerMenus read the name after this test. Absent checks
// and actions do not count against a trigger.
int TriggerIsEditable(const Trigger* t) {
  if (!t) return 0;
  for (TriggerCheck* c : t->checks)
    if (c && !Offered(kCheckTypes, c->type)) return 0;
  for (TriggerAction* a : t->actions)
    if (a && !Offered(kActionTypes, a->type)) return 0;
  return 1;
}

void TriggerPagesFill(EditorNotebook* s, NotebookPage* page, uint32_t index) {
  Trigger* t = s->selectedTrigger;
  if (!t) return;
  if (index == 0) {
    NotebookSetVisibleRows(0, 0);
    NotebookLayoutRows(page);
    NotebookSetRowText(NotebookRowControl(page, 128), t->name);
    for (int k = 0; k < 2; k++) {
      GuiWindow* check = NotebookRowControl(page, 129 + k);
      FillTypes(check, kCheckTypes, t->checks[k] ? t->checks[k]->type : -1);
      GuiWindow* action = NotebookRowControl(page, 131 + k);
      FillTypes(action, kActionTypes, t->actions[k] ? t->actions[k]->type : -1);
      // The types are only displayed on this page and are changed on the check and action pages;
      // TriggerPagesApply does not read these lists back.
      for (GuiWindow* c : {check, action})
        if (c) GuiSetState(c, kGuiStateDisabled, 1);
    }
    // A logic value outside 0 to 2 shows no selection, and applying the page in that state stores
    // 0.
    SelectIndex(NotebookRowControl(page, 133), t->logic >= 0 && t->logic <= 2 ? t->logic : -1);
    SelectIndex(NotebookRowControl(page, 135), (t->flags & kTriggerObjective) ? 1 : 0);
  } else if (index == 1) {
    if (TriggerCheck* c = CheckOf(t, s->currentTab)) FillParamPage(s, page, Of(c), 96, 1);
  } else if (TriggerAction* a = ActionOf(t, s->currentTab)) {
    FillParamPage(s, page, Of(a), 112, 2);
  }
}

void TriggerPagesApply(EditorNotebook* s, NotebookPage* page, uint32_t index) {
  Trigger* t = s->selectedTrigger;
  if (!t) return;
  if (index == 0) {
    if (GuiWindow* c = NotebookRowControl(page, 128)) std::snprintf(t->name, sizeof t->name, "%s", NotebookRowText(c));
    int logic = NotebookListIndex(NotebookRowControl(page, 133));
    t->logic = logic >= 0 ? logic : 0;
    int objective = NotebookListIndex(NotebookRowControl(page, 135));
    if (objective == 1) t->flags |= kTriggerObjective;
    else if (objective == 0) t->flags &= ~kTriggerObjective;
  } else if (index == 1) {
    if (TriggerCheck* c = CheckOf(t, s->currentTab)) ApplyParamPage(s, page, Of(c), 96, 1, c);
  } else if (TriggerAction* a = ActionOf(t, s->currentTab)) {
    ApplyParamPage(s, page, Of(a), 112, 2, a);
  }
}

void NotebookTriggerCommand(GuiWindow* notebook, EditorNotebook* s, uint32_t command, uint32_t item) {
  if (!s) return;
  if (command == kNotebookTriggerCreate) {
    if (!MissionTriggers) TriggerManagerCreate();
    Trigger* t = TriggerNew();
    if (!t || !MissionTriggers) return;
    for (TriggerCheck* c : t->checks)
      if (c) c->type = kCheckNone;
    NotebookShowPage(s, 6, 0, 0);
    NotebookVisibleRows[0] = 96, NotebookVisibleRows[1] = -1;
    TriggerManagerAdd(MissionTriggers, t);
    t->flags |= kTriggerActive;
    // The new trigger is already in the list, so the others number one less than the names tried
    // and cannot use them all up. With others called "Trigger 1" and "trigger 3" the count is 3
    // and the new one becomes "Trigger 2", as case is ignored.
    int count = 0;
    for (TriggerNode* n = MissionTriggers->list; n; n = n->next) count++;
    for (int k = 1; k <= count; k++) {
      char name[kTriggerNameSize];
      std::snprintf(name, sizeof name, "Trigger %d", k);
      bool taken = false;
      for (TriggerNode* n = MissionTriggers->list; n && !taken; n = n->next)
        taken = n->trigger != t && n->trigger && strcasecmp(n->trigger->name, name) == 0;
      if (!taken) {
        std::snprintf(t->name, sizeof t->name, "%s", name);
        break;
      }
    }
    s->selectedTrigger = t;
    PlannerRebuildTriggerMenus();
  } else if (command == kNotebookTriggerEdit || command == kNotebookTriggerDelete) {
    // Mended: the trigger's number was taken from the item id's low four bits, so the 17th
    // trigger edited or deleted the 1st; the number is the whole offset from the menu's id.
    int number = int(item) - int(command);
    TriggerNode* before = nullptr;
    TriggerNode* node = NodeNumbered(number, &before);
    if (!node) return;
    if (command == kNotebookTriggerEdit) {
      s->selectedTrigger = node->trigger;
      NotebookShowPage(s, 6, 0, 0);
    } else {
      // The node leaves the list before it is freed; a null before means it was the head.
      if (before) before->next = node->next;
      else MissionTriggers->list = node->next;
      if (node->trigger == s->selectedTrigger) s->selectedTrigger = nullptr;
      TriggerDestruct(node->trigger);
      PoolFree(node->trigger);
      PoolFree(node);
      // Selection passes to the first remaining trigger, so the page does not refer to the freed
      // one. With none left, mode 0 is shown instead of 6.
      s->selectedTrigger = MissionTriggers->list ? MissionTriggers->list->trigger : nullptr;
      NotebookShowPage(s, s->selectedTrigger ? 6 : 0, 0, 0);
      PlannerRebuildTriggerMenus();
    }
  }
  NotebookRefresh(s);
  (void)notebook;
}

void PlannerRebuildTriggerMenus() {
  auto* bar = static_cast<GuiMenu*>(PlannerMenuBar);
  if (!bar || !GuiIsWindowAlive(bar) || StateStackTop(&GameStates) == 3) return;
  GuiMenu* del = GuiFindSubMenu(bar, 0x2680);
  GuiMenu* edit = GuiFindSubMenu(bar, 0x2640);
  if (del) GuiRemoveAllMenuItems(del);
  if (edit) GuiRemoveAllMenuItems(edit);
  // n counts every trigger and added just those listed, so item numbers agree with NodeNumbered
  // across gaps: if the second of three is not editable, the edit ids are 0x2641 and 0x2643.
  int added = 0, n = 1;
  for (TriggerNode* node = MissionTriggers ? MissionTriggers->list : nullptr; node; node = node->next, n++) {
    // Mended: the item ids kept only the number's low bits; at most 63 triggers are listed so
    // that every id stays within its menu's block.
    if (n > 63 || !TriggerIsEditable(node->trigger)) continue;
    if (del) MenuItem(del, 0x2680 + n, node->trigger->name);
    if (edit) MenuItem(edit, 0x2640 + n, node->trigger->name);
    added++;
  }
  // With no trigger listed, the entries that open the two sub-menus are disabled.
  for (int32_t id : {0x2680, 0x2640})
    if (GuiWindow* cascade = FindCascade(bar, id)) GuiSetState(cascade, kGuiStateDisabled, added ? 0 : 1);
}

void NotebookMapPick(EditorNotebook* s, void* object, uint32_t kind) {
  if (!Pick.active) return;
  // Brings back the page the pick began on, using the mode, page and tab that StartPick saved. The
  // rows are restored after the page is shown, so that the saved ones are in force.
  if (NotebookCurrentPage(s) != Pick.page) {
    NotebookShowPage(s, Pick.mode, Pick.pageIndex, Pick.tab);
    if (Pick.rows[0] != -1) std::memcpy(NotebookVisibleRows, Pick.rows, sizeof Pick.rows);
  }
  Pick.active = false;
  // A click on anything but a group or a unit ends the pick and leaves the record unchanged.
  if ((kind != kSelectGroup && kind != kSelectUnit) || !object) {
    NotebookRefresh(s);
    return;
  }
  auto* e = static_cast<Entity*>(object);
  bool group = kind == kSelectGroup && e->ClassWord() == kClassAggregate;
  uint32_t code = group ? e->Subtype() : 0;
  if (Pick.row == 39 || Pick.row == 49) {
    auto* w = static_cast<FlightWaypoint*>(Pick.record);
    // Groups of subtype 0x6000, 0x6002 and 0x6003 need kind 1, 2 and 7 in turn, while a group of
    // another subtype fits whatever the kind. A unit fits kinds 3 and 7.
    bool fits = group ? ((Pick.kind == 1 && code == 0x6000) || (Pick.kind == 2 && code == 0x6002) ||
                         (Pick.kind == 7 && code == 0x6003) || (code != 0x6000 && code != 0x6002 && code != 0x6003))
                      : (Pick.kind == 3 || Pick.kind == 7);
    if (fits) {
      w->targetId = int32_t(e->id);
      for (int i = 0; i < 3; i++) w->position[i] = e->position[i];
      if (GuiWindow* root = GuiGetRootWindow()) GuiSendMessage(root, kNotebookWaypointChanged, GuiParam(w), 0);
    }
    NotebookRefresh(s);
    return;
  }
  bool flightRow = IsFlightRow(int32_t(Pick.row));
  // A flight row takes flights, row 102 takes any group, and the other rows take whichever group
  // or unit was clicked.
  bool fits = flightRow ? group && code == 0x6000 : Pick.row == 102 ? group : true;
  if (fits && Pick.record) {
    // The record is an untyped pointer, so the row id has to tell what it is: the check table uses
    // rows in this range and the action table uses higher ones. A new row id must respect that
    // split, or the cast below would be wrong.
    bool check = Pick.row >= 96 && Pick.row <= 110;
    Params q = check ? Of(static_cast<TriggerCheck*>(Pick.record)) : Of(static_cast<TriggerAction*>(Pick.record));
    if (Pick.second && q.second) *q.second = int32_t(e->id);
    else *q.target = int32_t(e->id);
    for (int i = 0; i < q.count; i++)
      if (q.given[i] == kUnset) {
        q.given[i] = e->id;
        if (flightRow && i + 1 < q.count) q.given[i + 1] = e->id;
        break;
      }
    if (flightRow && Pick.slot + 1 < q.count) {
      const auto* info = static_cast<const FlightInfo*>(static_cast<Aggregate*>(e)->extra);
      bool allied = e->side == 1;
      if (info && info->squad >= 0 && info->squad < 10 && info->flight >= 0 && info->flight < 4) {
        CopyText(q.p[Pick.slot], (allied ? SquadNamesA : SquadNamesB)[info->squad], 127);
        CopyText(q.p[Pick.slot + 1], (allied ? FlightNamesA : FlightNamesB)[info->flight], 127);
      }
    } else if (!flightRow && Pick.slot < q.count) {
      const char* name = EntityTypeStaticRecord(e);
      char display[64] = "";
      if (group) AggregateDisplayName(display, static_cast<Aggregate*>(e));
      // Uses the group's display name if there is one, then the type's name, then an empty string.
      CopyText(q.p[Pick.slot], *display ? display : name ? name : "", 127);
    }
  }
  NotebookRefresh(s);
}
