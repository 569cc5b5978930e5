// The way-point pages ("WayPoint", "Type", "Action"), the append command and the way-point and
// runway lists.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/editor/notebook.h"
#include "frontend/editor/plannerlinks.h"
#include "frontend/planner.h"
#include "gui/guicontrols.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/waypoints.h"
#include "world/worlddata.h"

namespace {

// Fills the three way-point pages from the selected FlightWaypoint, writes their edits back, and
// builds the way-point and runway lists. Both directions first look the record up in
// FlightWaypointTable, since its set and slot give its name and its neighbours. Records hold an
// absolute height in position[1], while the pages work with height above ground, so the apply
// takes the ground off, edits, and adds the ground of the final place. Filling also stores the set
// in currentWaySet, which the append command uses later.
constexpr float kMetresPerMile = 5280.0f / kFeetPerMetre;

float Ground(const float p[3]) { return TerrainHeightAt(p, nullptr); }

// Sets count from 1 and slots are letters: set 2, slot 3 gives "3D".
void Name(char* out, size_t size, int set, int slot) { std::snprintf(out, size, "%d%c", set + 1, 'A' + slot); }

// The height difference counts too, so a climbing leg is longer than its track on the map.
float Distance(const FlightWaypoint* a, const FlightWaypoint* b) {
  float d[3] = {b->position[0] - a->position[0], b->position[1] - a->position[1], b->position[2] - a->position[2]};
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void SelectIndex(GuiWindow* list, int index) {
  if (list) GuiSendMessage(list, kGuiListSelect, GuiParam(intptr_t(index)), 0);
}

void Header(NotebookPage* page, uint32_t id, int set, int slot) {
  char text[32], name[8];
  Name(name, sizeof name, set, slot);
  std::snprintf(text, sizeof text, "WayPoint %s", name);
  NotebookSetRowText(NotebookRowControl(page, id), text);
}

// An id of 0 means no target and is not looked up. The result can also be null for an id that no
// longer finds an entity.
Entity* TargetOf(const FlightWaypoint* w) { return w->targetId ? EntityFindById(uint32_t(w->targetId)) : nullptr; }

// Types 1 and 2 get a planner list, in which only an aggregate target can be selected, by its
// display name. Type 4 gets a short list: entry 0 starts a map pick and entry 1, if there is a
// target, carries its id. Other types leave the list untouched.
void FillTarget(NotebookPage* page, FlightWaypoint* w) {
  GuiWindow* list = NotebookRowControl(page, 39);
  Entity* target = TargetOf(w);
  if (w->targetType == 1 || w->targetType == 2) {
    if (w->targetType == 1) PlannerFillFlightTargets(list, 0);
    else PlannerFillDivisionTargets(list, 0);
    if (target && target->ClassWord() == kClassAggregate) {
      char name[64] = "";
      AggregateDisplayName(name, static_cast<Aggregate*>(target));
      NotebookSelectText(name, NotebookRow(page, 39), 0);
    } else {
      SelectIndex(list, -1);
    }
  } else if (w->targetType == 4) {
    NotebookListClear(list);
    NotebookListAdd(list, "Select From Map", 0);
    const char* name = target ? EntityTypeStaticRecord(target) : nullptr;
    // The type's own name stands in when the static record gives none.
    if (target && !name && target->type) name = target->type->name;
    if (target) NotebookListAdd(list, name ? name : "", intptr_t(w->targetId));
    SelectIndex(list, target ? 1 : -1);
  }
}

// Starts a map pick for a way point row (the pick lives with the trigger pages).
void StartPick(EditorNotebook* s, FlightWaypoint* w, int row, int kind);

// Entry 0 is treated as the map pick command; later entries carry an entity id as their data. No
// selection, or an id without an entity, leaves the way point unchanged.
void ChooseTarget(EditorNotebook* s, FlightWaypoint* w, GuiWindow* list, int row, int pickKind) {
  int entry = NotebookListIndex(list);
  if (entry < 0) return;
  if (entry == 0) {
    int count = GuiSendMessage(list, kGuiListCount, 0, 0);
    // For kinds 1 and 2, entry 0 starts no pick when it is the only row.
    if ((pickKind == 1 || pickKind == 2) && count <= 1) return;
    StartPick(s, w, row, pickKind);
    return;
  }
  intptr_t id = NotebookListData(list, entry);
  Entity* e = EntityFindById(uint32_t(id));
  if (!e) return;
  w->targetId = int32_t(id);
  // The whole position is copied before the ground is taken off, so Ground is sampled at the
  // target's place. WaypointPagesApply samples the same place when it adds the ground back: an
  // entity at 130 over ground at 100 is held as 30 and ends at 130.
  for (int i = 0; i < 3; i++) w->position[i] = e->position[i];
  w->position[1] -= Ground(w->position);  // the apply makes it absolute again
}

}  // namespace

// The pick's start and answer are in triggerpages.cpp.
void NotebookStartWaypointPick(EditorNotebook* s, FlightWaypoint* w, int row, int kind);
namespace {
void StartPick(EditorNotebook* s, FlightWaypoint* w, int row, int kind) { NotebookStartWaypointPick(s, w, row, kind); }
}  // namespace

// Matches by address, not by content. The null test matters because empty slots are null too and
// would match a null record. On failure set and slot are not written, so callers must not use
// them.
bool NotebookFindWaypoint(const FlightWaypoint* record, int* set, int* slot) {
  for (int a = 0; a < kFlights; a++)
    for (int b = 0; b < kFlightSlots; b++)
      if (record && FlightWaypointTable[a][b] == record) {
        *set = a, *slot = b;
        return true;
      }
  return false;
}

void WaypointPagesFill(EditorNotebook* s, NotebookPage* page, uint32_t index) {
  auto* w = static_cast<FlightWaypoint*>(s->selected);
  int set, slot;
  if (!NotebookFindWaypoint(w, &set, &slot)) return;
  s->currentWaySet = set;
  s->currentItem = slot;
  if (index == 0) {
    Header(page, 24, set, slot);
    char text[64];
    // The last slot, or one followed by an empty slot, has no next point and shows 0.0 mi.
    FlightWaypoint* next = slot + 1 < kFlightSlots ? FlightWaypointTable[set][slot + 1] : nullptr;
    std::snprintf(text, sizeof text, "%.1f mi", double(next ? Distance(w, next) / kMetresPerMile : 0.0f));
    NotebookSetRowText(NotebookRowControl(page, 33), text);
    double seconds = 0;
    bool known = true;
    // Adds up the legs from slot 0 to this one, each flown at the speed of the point it ends at. A
    // leg with an empty slot at either end is left out. One leg of 6000 m at 100 m/s takes 60
    // seconds and shows "1 min"; slot 0 has no legs and shows "NA".
    for (int k = 1; k <= slot; k++) {
      FlightWaypoint* a = FlightWaypointTable[set][k - 1];
      FlightWaypoint* b = FlightWaypointTable[set][k];
      if (!a || !b) continue;
      float speed = b->speed * kMetresPerSecondPerMph;
      // Mended: a leg flown at a speed of 0 divided by it; the time is then not known.
      if (!(speed > 0)) {
        known = false;
        break;
      }
      seconds += Distance(a, b) / speed;
    }
    if (known && seconds > 0) std::snprintf(text, sizeof text, "%.0f min", seconds / 60);
    else std::snprintf(text, sizeof text, "NA");
    NotebookSetRowText(NotebookRowControl(page, 34), text);
    std::snprintf(text, sizeof text, "%.0f", double(w->position[0]));
    NotebookSetRowText(NotebookRowControl(page, 25), text);
    std::snprintf(text, sizeof text, "%.0f", double(w->position[2]));
    NotebookSetRowText(NotebookRowControl(page, 32), text);
    // Ends the text inside its buffer before it is read as a string.
    w->notes[sizeof w->notes - 1] = 0;
    NotebookSetRowText(NotebookRowControl(page, 35), w->notes);
  } else if (index == 1) {
    Header(page, 48, set, slot);
    SelectIndex(NotebookRowControl(page, 36), w->targetType >= 0 && w->targetType <= 4 ? w->targetType : -1);
    // The target type decides the rows: type 3 shows 49 and 41, types 1, 2 and 4 show 39 and 41,
    // type 0 shows 41 and 40. Any other value leaves just 41.
    int n = 0;
    if (w->targetType == 3) NotebookVisibleRows[n++] = 49;
    if (w->targetType == 1 || w->targetType == 2 || w->targetType == 4) NotebookVisibleRows[n++] = 39;
    NotebookVisibleRows[n++] = 41;
    if (w->targetType == 0) NotebookVisibleRows[n++] = 40;
    NotebookVisibleRows[n] = -1;
    NotebookLayoutRowsAt(page, 88, 70, 71, 2);
    // While a map pick is running the target lists are neither refilled nor reselected.
    if (!NotebookPickActive()) {
      if (w->targetType == 3) {
        GuiWindow* list = NotebookRowControl(page, 49);
        NotebookFillRunwayList(list);
        // The "Select From Map" row has 0 as its data, so a missing target is passed as -1 rather
        // than as 0.
        NotebookSelectData(w->targetId ? w->targetId : -1, NotebookRow(page, 49));
      } else {
        FillTarget(page, w);
      }
    }
    NotebookSelectNearest(NotebookRowControl(page, 41), SpeedMph, kSpeeds, w->speed);
    NotebookSelectNearest(NotebookRowControl(page, 40), FlightAltitudeFeet, kFlightAltitudes - 1,
                          (w->position[1] - Ground(w->position)) * kFeetPerMetre);
  } else {
    Header(page, 24, set, slot);
    SelectIndex(NotebookRowControl(page, 49), w->action >= 0 && w->action <= 5 ? w->action : -1);
    // Action 1 shows row 53, action 5 shows rows 53 and 55, and other actions show neither.
    int n = 0;
    if (w->action == 1 || w->action == 5) NotebookVisibleRows[n++] = 53;
    if (w->action == 5) NotebookVisibleRows[n++] = 55;
    NotebookVisibleRows[n] = -1;
    NotebookLayoutRowsAt(page, 88, 100, 101, 2);
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", double(w->radius));
    NotebookSetRowText(NotebookRowControl(page, 53), text);
    SelectIndex(NotebookRowControl(page, 55), w->targetClass >= 0 && w->targetClass <= 8 ? w->targetClass : 0);
    NotebookSelectNearest(NotebookRowControl(page, 52), FlightAltitudeFeet, kFlightAltitudes - 1,
                          w->altitude * kFeetPerMetre);
    std::snprintf(text, sizeof text, "%.0f", double(w->time));
    NotebookSetRowText(NotebookRowControl(page, 56), text);
  }
}

// Answers 1 after applying page 0 or 1, and 0 for the action page or when the record is not in the
// table.
int WaypointPagesApply(EditorNotebook* s, NotebookPage* page, uint32_t index) {
  auto* w = static_cast<FlightWaypoint*>(s->selected);
  int set, slot;
  if (!NotebookFindWaypoint(w, &set, &slot)) return 0;
  // From here to the end position[1] is height above ground, so a moved point keeps its clearance:
  // 300 over ground at 200 becomes 100, and over new ground at 350 it ends as 450. A return in
  // between would leave the record with the wrong height.
  w->position[1] -= Ground(w->position);
  if (index == 0) {
    NotebookApplyCoordinate(NotebookRowControl(page, 25), &w->position[0], kWorldMaxX);
    NotebookApplyCoordinate(NotebookRowControl(page, 32), &w->position[2], kWorldMaxZ);
    if (GuiWindow* c = NotebookRowControl(page, 35)) std::snprintf(w->notes, sizeof w->notes, "%s", NotebookRowText(c));
  } else if (index == 1) {
    int type = NotebookListIndex(NotebookRowControl(page, 36));
    bool changed = type >= 0 && type != w->targetType;
    if (type >= 0) w->targetType = type;
    // After a change of type the list still holds rows for the old type, so its selection must not
    // be read as a target of the new one.
    if (!changed) {
      if (w->targetType == 3) ChooseTarget(s, w, NotebookRowControl(page, 49), 49, 7);
      else if (w->targetType == 1 || w->targetType == 2 || w->targetType == 4)
        ChooseTarget(s, w, NotebookRowControl(page, 39), 39, w->targetType == 4 ? 3 : w->targetType);
    }
    int speed = NotebookListIndex(NotebookRowControl(page, 41));
    // Without a selected speed the way point gets 250 mph.
    w->speed = speed >= 0 ? SpeedMph[speed] : 250;
    int altitude = NotebookListIndex(NotebookRowControl(page, 40));
    // Only type 0 shows the altitude row. The height is above ground at this point, so the table's
    // feet need just the conversion to metres.
    if (w->targetType == 0 && altitude >= 0) w->position[1] = FlightAltitudeFeet[altitude] / kFeetPerMetre;
  } else {
    int action = NotebookListIndex(NotebookRowControl(page, 49));
    if (action >= 0) w->action = action;
    double v;
    if (GuiWindow* c = NotebookRowControl(page, 53); c && NotebookParseNumber(NotebookRowText(c), &v)) w->radius = float(v);
    int cls = NotebookListIndex(NotebookRowControl(page, 55));
    w->targetClass = cls >= 0 ? cls : 0;
    int altitude = NotebookListIndex(NotebookRowControl(page, 52));
    if (altitude >= 0) w->altitude = FlightAltitudeFeet[altitude] / kFeetPerMetre;
    // The fraction is dropped, not rounded: 12.7 is stored as 12. Text that does not parse keeps
    // the old time.
    if (GuiWindow* c = NotebookRowControl(page, 56); c && NotebookParseNumber(NotebookRowText(c), &v)) w->time = float(std::trunc(v));
  }
  w->position[1] += Ground(w->position);
  return index == 2 ? 0 : 1;
}

void NotebookAppendWaypoint(EditorNotebook* s) {
  int set = s->currentWaySet;
  // A set outside the table takes the same path as a full one, and WaypointAppend is not called
  // with it.
  int slot = set >= 0 && set < kFlights ? WaypointAppend(set, 0) : -1;
  if (slot < 0) {
    GuiMessageBox("                    ERROR", "OK", nullptr, nullptr, "Too Many Way Points In Set");
    return;
  }
  FlightWaypoint* w = FlightWaypointTable[set][slot];
  if (!w) return;
  // The parent handles the message while position[1] is height above ground; the absolute height
  // is restored afterwards.
  w->position[1] -= Ground(w->position);
  if (s->window && s->window->parent) GuiSendMessage(s->window->parent, kNotebookWaypointAppended, GuiParam(w), 0);
  w->position[1] += Ground(w->position);
}

// Each row carries its slot as data because empty slots are skipped: with slots 0 and 2 in use,
// row 1 stands for slot 2. The result counts rows, including the single "No Wayset" row.
int NotebookFillWaypointList(GuiWindow* list, int waySet) {
  NotebookListClear(list);
  if (waySet < 0 || waySet >= kFlights) {
    NotebookListAdd(list, "No Wayset", 0);
    return 1;
  }
  int n = 0;
  for (int slot = 0; slot < kFlightSlots; slot++)
    if (FlightWaypointTable[waySet][slot]) {
      char name[8];
      Name(name, sizeof name, waySet, slot);
      NotebookListAdd(list, name, slot);
      n++;
    }
  return n;
}

int NotebookFillRunwayList(GuiWindow* list) {
  NotebookListClear(list);
  NotebookListAdd(list, "Select From Map", 0);
  // Starts at 1 to count the map row, so a result of 1 means no runway was found.
  int n = 1;
  for (int i = 0; i < PlannerGroupIconCount; i++) {
    Entity* e = PlannerGroupIcons[i].object;
    if (!e || e->ClassWord() != kClassAggregate || e->Subtype() != 0x6003) continue;
    char name[64] = "";
    AggregateDisplayName(name, static_cast<Aggregate*>(e));
    NotebookListAdd(list, name, intptr_t(e->id));
    n++;
  }
  return n;
}
