// The mission editor notebook: the planner screen's right-hand pane that shows and edits the
// selected flight, plane, division, way point, trigger, ground unit or air base. It is table
// driven: eight modes, each with up to three pages of up to fifteen rows (a caption and a
// control built from a row descriptor). A page's filler sets its controls from the record; a
// change of a control runs the mode's applier, which reads the rows back into the record.
#pragma once

#include <cstdint>

#include "frontend/editor/rows.h"
#include "gui/gui.h"

class Entity;
class Aggregate;
struct Trigger;
struct FlightWaypoint;

constexpr int kNotebookRows = 15;
constexpr int kNotebookModes = 8;
constexpr int kNotebookTabs = 5;

// Notebook messages (beside the GUI's own).
enum : uint32_t {
  kNotebookSelect = 0x2000,      // a: object, b: selection kind (0 none, 2 group, 3 way point, 4 unit)
  kNotebookFirstGroup = 0x2103,  // a mission was loaded
  kNotebookRefresh = 0x5000,     // to a page: fill it again
  kNotebookTriggerCreate = 0x2601,
  kNotebookTriggerEdit = 0x2640,
  kNotebookTriggerDelete = 0x2680,
  // To the planner after an edit.
  kNotebookWaypointChanged = 0x5100,
  kNotebookGroupChanged = 0x5101,
  kNotebookUnitChanged = 0x5102,
  kNotebookWaypointAppended = 0x5150,
};

enum : uint32_t { kSelectNone = 0, kSelectGroup = 2, kSelectWaypoint = 3, kSelectUnit = 4 };

struct NotebookRowSlot {
  uint32_t id;
  const RowDesc* desc;  // null: no row in this slot
  GuiWindow* control;   // null until built (or when it could not be made)
  GuiRect rect;         // page coordinates
};

struct NotebookPage {
  NotebookRowSlot rows[kNotebookRows];
  NotebookRowSlot captions[kNotebookRows];
  GuiWindow* window;
  GuiRect rect;
  int32_t pageId;
  GuiWindow* tabs[kNotebookTabs];
};

struct NotebookModeRecord {
  int32_t built;  // -1 until the pages are built
  NotebookPage* pages[3];
};

struct EditorNotebook {
  uint32_t selectionKind;
  int32_t currentItem;  // plane index within the flight, or way point slot within its set
  void* selected;
  Trigger* selectedTrigger;
  GuiHandler previousHandler;
  uint32_t currentTab;
  int32_t currentWaySet;  // 0..47
  GuiWindow* window;
  NotebookModeRecord modes[kNotebookModes];
  uint32_t mode;
  uint32_t page;
};

// The shared editor state the planner reads.
extern uint32_t NotebookShownMode, NotebookShownPage;
extern int NotebookFillGuard;

// The notebook window at the rect under the parent, 0 when it cannot be made.
GuiWindow* NotebookCreate(GuiWindow* parent, const GuiRect* rect);
EditorNotebook* NotebookState(GuiWindow* notebook);
// The mode the first flight, else division, else way point would use (the object recorded as
// the selection); 0 when there is none.
uint32_t NotebookFirstSelection(EditorNotebook* state);
void NotebookBuildMode(GuiWindow* notebook, NotebookModeRecord* record, uint32_t mode);
GuiWindow* NotebookCreateRowControl(GuiWindow* page, NotebookRowSlot* slot, int position);
void NotebookFillList(NotebookRowSlot* slot, const RowDesc* desc);
int NotebookSelectText(const char* text, NotebookRowSlot* slot, intptr_t data);
int NotebookSelectData(intptr_t data, NotebookRowSlot* slot);
void NotebookHideOtherPages(EditorNotebook* state, GuiWindow* page);
GuiWindow* EditorCreateText(GuiWindow* parent, const GuiRect* rect, const char* text, int32_t id);
int TextIsNumber(const char* text);
int32_t NotebookProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t NotebookPageProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);

// ---- Shared by the pages -----------------------------------------------------------------------

NotebookPage* NotebookCurrentPage(EditorNotebook* state);
NotebookRowSlot* NotebookRow(NotebookPage* page, uint32_t id);
GuiWindow* NotebookRowControl(NotebookPage* page, uint32_t id);
// The selected index of a list row, -1 for none or an index not below the item count.
int NotebookListIndex(GuiWindow* list);
intptr_t NotebookListData(GuiWindow* list, int index);
void NotebookListText(GuiWindow* list, int index, char* out, int size);
void NotebookListClear(GuiWindow* list);
void NotebookListAdd(GuiWindow* list, const char* text, intptr_t data);
void NotebookSetRowText(GuiWindow* control, const char* text);
const char* NotebookRowText(GuiWindow* control);  // "" for none
// Selects the entry whose value is nearest to the value (ties to the earlier entry).
int NotebookSelectNearest(GuiWindow* list, const float* values, int count, float value);
// Shows or hides the page's tab with the data.
void NotebookShowTab(NotebookPage* page, uint32_t data, int shown);
// Reads a text as a decimal number when TextIsNumber accepts it.
bool NotebookNumber(const char* text, double* out);
// Reads a text that is wholly one decimal number (a sign and blanks around it allowed).
bool NotebookParseNumber(const char* text, double* out);
// A text row's number into a field, clamped to 0..limit; a text that is no number leaves it.
void NotebookApplyCoordinate(GuiWindow* control, float* field, float limit);

// The heading entry (0..7) of a heading in radians, and the heading of an entry.
int HeadingEntry(float heading);
float HeadingOfEntry(int entry);
constexpr float kEditorPi = 3.14159f;
constexpr float kFeetPerMetre = 3.275f;
constexpr float kMetresPerSecondPerMph = 0.44722718f;
constexpr float kWorldMaxX = 236236.0f, kWorldMaxZ = 152152.0f;

// Runs the refresh of the current page (0x5000).
void NotebookRefresh(EditorNotebook* state);
// Makes a mode and page current with a tab (building the mode when needed) without filling.
void NotebookShowPage(EditorNotebook* state, uint32_t mode, uint32_t page, uint32_t tab);

// The visible-row list of the pages laid out at run time: up to 16 row ids, -1 ends it,
// kNotebookBlankRow a blank line.
constexpr int32_t kNotebookBlankRow = 0x10000;
extern int32_t NotebookVisibleRows[17];
void NotebookLayoutRows(NotebookPage* page);
// The same from a place of the page's own, leaving the rows before the slot where they are.
void NotebookLayoutRowsAt(NotebookPage* page, int32_t top, int32_t captionRight, int32_t controlLeft, int firstSlot);

// ---- The pages of the modes --------------------------------------------------------------------

// Flights, planes and divisions.
void FlightPageFill(EditorNotebook* state, NotebookPage* page, Aggregate* flight);
int FlightPageApply(EditorNotebook* state, NotebookPage* page, Aggregate* flight);  // 1: notify
void PlanePageFill(EditorNotebook* state, NotebookPage* page, Aggregate* flight);
void PlanePageApply(EditorNotebook* state, NotebookPage* page, Aggregate* flight);
void DivisionPageFill(EditorNotebook* state, NotebookPage* page, Aggregate* division);
void DivisionPageApply(EditorNotebook* state, NotebookPage* page, Aggregate* division);
// The health of a division from its strength record; -1 when its name index has none.
int DivisionHealth(const Aggregate* division);
// The "Health" entry of a health value, -1 when the list has none.
int HealthEntry(int health);

// Way points.
void WaypointPagesFill(EditorNotebook* state, NotebookPage* page, uint32_t index);
int WaypointPagesApply(EditorNotebook* state, NotebookPage* page, uint32_t index);  // 1: notify
void NotebookAppendWaypoint(EditorNotebook* state);
int NotebookFillWaypointList(GuiWindow* list, int waySet);
int NotebookFillRunwayList(GuiWindow* list);
// The set and slot of a way point record; false when it is in no set.
bool NotebookFindWaypoint(const FlightWaypoint* record, int* set, int* slot);

// Triggers.
void TriggerPagesFill(EditorNotebook* state, NotebookPage* page, uint32_t index);
void TriggerPagesApply(EditorNotebook* state, NotebookPage* page, uint32_t index);
void NotebookTriggerCommand(GuiWindow* notebook, EditorNotebook* state, uint32_t command, uint32_t item);
int TriggerIsEditable(const Trigger* trigger);
// Sets the visible rows for a page: 0 info, 1 check of the type, 2 action of the type.
void NotebookSetVisibleRows(int page, int type);
// The map pick: while one is active the notebook hands each map selection to it.
bool NotebookPickActive();
void NotebookMapPick(EditorNotebook* state, void* object, uint32_t kind);
void NotebookEndPick();

// Units and air bases.
void UnitPageFill(EditorNotebook* state, NotebookPage* page, Entity* object);
void UnitPageApply(GuiWindow* notebook, EditorNotebook* state);

// The script word `row CAPTION TEXT`: sets the shown page's row of that caption as a user does;
// false when the notebook shows no such row.
bool NotebookScriptRow(const char* caption, const char* text);
// The planner's notebook window while its screen is open (null otherwise).
extern GuiWindow* PlannerNotebook;
