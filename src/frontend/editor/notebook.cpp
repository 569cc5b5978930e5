// The notebook's framework: its page table, lazy page building, row controls, selection,
// refresh and apply cycle, tabs and commands.
#include "frontend/editor/notebook.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "app/mem.h"
#include "frontend/editor/plannerlinks.h"
#include "frontend/planner/notebook_calls.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"
#include "missions/triggers.h"
#include "multi/netcore.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"
#include "world/waypoints.h"

uint32_t NotebookShownMode = 0, NotebookShownPage = 0;
int NotebookFillGuard = 0;
int32_t NotebookVisibleRows[17] = {-1};

namespace {

const uint32_t kRowColours[5] = {0x000000, 0xFFFFFF, 0x808080, 0, 0};
constexpr int kTabDataSlot = 3;  // the user word in which a tab button keeps its data

// ---- The page table ----------------------------------------------------------------------------

enum PageIndex {
  kPageEmpty, kPageFlightAllied, kPageFlightAxis, kPagePlaneAllied, kPagePlaneAxis, kPageWayPoint, kPageType,
  kPageAction, kPageDivisionAllied, kPageDivisionAxis, kPageTriggerInfo, kPageTriggerCheck, kPageTriggerAction,
  kPageUnit, kPageCount
};
NotebookPage Pages[kPageCount];

struct PageBuilder {
  NotebookPage* p;
  int n = 0;
  PageBuilder(PageIndex index, int32_t id) : p(&Pages[index]) {
    *p = NotebookPage{};
    p->pageId = id;
    p->rect = {4, 240, 212, 566};
  }
  // A row with its caption slot (no caption rect: none).
  PageBuilder& Row(uint32_t id, const RowDesc* desc, GuiRect control, GuiRect caption = {}) {
    if (n >= kNotebookRows) return *this;
    p->rows[n] = {id, desc, nullptr, control};
    if (caption.right > caption.left) p->captions[n] = {id, desc, nullptr, caption};
    n++;
    return *this;
  }
  // The usual row: caption from x 4 to `split`, control from `left` to 204, 22 high at y.
  PageBuilder& Std(uint32_t id, const RowDesc* desc, int32_t y, int32_t split, int32_t left) {
    return Row(id, desc, {left, y, 204, y + 22}, {4, y, split, y + 22});
  }
  // A row laid out at run time.
  PageBuilder& Dyn(uint32_t id, const RowDesc* desc) { return Std(id, desc, 84, 70, 71); }
};

constexpr GuiRect kHeader{69, 34, 172, 56};

void DefinePages() {
  PageBuilder(kPageEmpty, 0);
  for (int side = 0; side < 2; side++) {
    PageBuilder f(side ? kPageFlightAxis : kPageFlightAllied, side ? 512 : 256);
    f.Row(1, &RowSide, kHeader);
    const RowDesc* rows[] = {side ? &RowSquadAxis : &RowSquadAllied, side ? &RowFlightAxis : &RowFlightAllied,
                             side ? &RowNationAxis : &RowNationAllied, side ? &RowAircraftAxis : &RowAircraftAllied,
                             &RowSpread, &RowFlightAltitude, &RowSpeed, &RowHeading, &RowMeterX, &RowMeterY,
                             &RowWaySet};
    const uint32_t ids[] = {2, 3, 8, 4, 9, 21, 23, 22, 20, 19, 25};
    for (int i = 0; i < 11; i++) f.Std(ids[i], rows[i], 66 + 22 * i, 104, 104);

    PageBuilder pl(side ? kPagePlaneAxis : kPagePlaneAllied, side ? 1280 : 768);
    pl.Row(16, &RowCallsign, kHeader);
    pl.Std(17, &RowPilot, 66, 104, 104).Std(18, &RowRating, 88, 104, 104).Std(8, &RowInternalFuel, 110, 104, 104);
    pl.Std(24, &RowLoadout, 132, side ? 71 : 75, side ? 70 : 74);

    PageBuilder d(side ? kPageDivisionAxis : kPageDivisionAllied, side ? 4608 : 4096);
    const RowDesc* drows[] = {side ? &RowDivisionAxis : &RowDivisionAllied, side ? &RowNationAxis : &RowNationAllied,
                              &RowMeterX, &RowMeterY, &RowStance, &RowHealth, &RowHeading};
    const uint32_t dids[] = {57, 64, 66, 65, 67, 69, 71};
    for (int i = 0; i < 7; i++) d.Std(dids[i], drows[i], 66 + 22 * i, 70, 76);
  }
  PageBuilder w(kPageWayPoint, 1792);
  w.Row(24, &RowHeader, kHeader);
  w.Std(33, &RowDistanceToNext, 66, 104, 104).Std(34, &RowEta, 88, 104, 104);
  w.Std(25, &RowMeterX, 110, 104, 104).Std(32, &RowMeterY, 132, 104, 104);
  w.Row(35, &RowNotes, {54, 154, 204, 308}, {4, 154, 54, 176});

  PageBuilder t(kPageType, 2048);
  t.Row(48, &RowHeader, kHeader);
  t.Std(36, &RowWaypointType, 66, 70, 76);
  t.Dyn(49, &RowRunway).Dyn(39, &RowTarget).Dyn(41, &RowSpeed).Dyn(40, &RowWaypointAltitude);
  t.Dyn(37, &RowMeterX).Dyn(38, &RowMeterY);

  PageBuilder a(kPageAction, 2304);
  a.Row(24, &RowHeader, kHeader);
  a.Std(49, &RowAction, 66, 104, 104);
  a.Dyn(53, &RowPatrolRadius).Dyn(55, &RowTargetClass).Dyn(52, &RowWaypointAltitude).Dyn(56, &RowMinutesToPatrol);

  PageBuilder i(kPageTriggerInfo, 5376);
  i.Dyn(128, &RowTriggerInfoName).Dyn(129, &RowTriggerType).Dyn(130, &RowTriggerType);
  i.Dyn(131, &RowTriggerAction).Dyn(132, &RowTriggerAction).Dyn(133, &RowLogic).Dyn(135, &RowObjective);

  PageBuilder c(kPageTriggerCheck, 5120);
  const RowDesc* crows[] = {&RowTriggerType,     &RowTriggerFlight,   &RowTriggerFlight, &RowTriggerPlane,
                            &RowTriggerWaypoint, &RowTriggerAmount,   &RowTriggerDivision, &RowTriggerTime,
                            &RowTriggerName,     &RowTriggerNumber,   &RowFuelLeft,      &RowChance,
                            &RowTriggerDistance, &RowTriggerSquad,    &RowTargetClass};
  for (int k = 0; k < 15; k++) c.Dyn(96 + k, crows[k]);

  // Mended: the action page had the info page's window id (5376), so a search for either
  // page's window by id found the other; it has an id of its own.
  PageBuilder ac(kPageTriggerAction, 6144);
  const RowDesc* arows[] = {&RowTriggerAction, &RowTriggerWaypoint, &RowTriggerFlight, &RowTriggerSound,
                            &RowTriggerMessage, &RowTriggerAmount, &RowTriggerName, &RowTriggerPlane,
                            &RowTriggerDivision};
  for (int k = 0; k < 9; k++) ac.Dyn(112 + k, arows[k]);

  PageBuilder u(kPageUnit, 5632);
  u.Dyn(145, &RowUnitName).Dyn(146, &RowMeterX).Dyn(147, &RowMeterY).Dyn(150, &RowUnitSpeed);
  u.Dyn(149, &RowHeading).Dyn(148, &RowSide).Dyn(151, &RowUnitObjective);
}

// ---- Tabs ----------------------------------------------------------------------------------------

struct TabRow {
  uint32_t data;
  const char* caption;
  const char* bitmap;
  uint32_t flags;
  GuiRect rect;
};
constexpr TabRow kFlightTabs[] = {{0, "Flight", "btab.bmp", 0, {0, 0, 66, 30}},
                                  {1, "1", "stab.bmp", 0, {66, 0, 100, 30}},
                                  {2, "2", "stab.bmp", 0, {100, 0, 134, 30}},
                                  {3, "3", "stab.bmp", 0, {134, 0, 168, 30}},
                                  {4, "4", "stab.bmp", 0, {168, 0, 202, 30}}};
constexpr TabRow kWaypointTabs[] = {{0, "WayPoint", "btab.bmp", 0, {0, 0, 68, 30}},
                                    {1, "Type", "btab.bmp", 0, {68, 0, 136, 30}},
                                    {2, "Action", "btab.bmp", 0, {136, 0, 204, 30}}};
constexpr TabRow kDivisionTabs[] = {{0, "Division", "btab.bmp", 0, {0, 0, 68, 30}}};
constexpr TabRow kUnitTabs[] = {{0, "Unit", "btab.bmp", 0, {0, 0, 68, 30}}};
constexpr TabRow kTriggerTabs[] = {{0, "Info", "mtab.bmp", 0, {0, 0, 66, 30}},
                                   {1, "Check", "stab.bmp", 0, {66, 0, 100, 30}},
                                   {2, "Check", "stab.bmp", 0, {100, 0, 134, 30}},
                                   {3, "Action", "stab.bmp", 0, {134, 0, 168, 30}},
                                   {4, "Action", "stab.bmp", 0, {168, 0, 202, 30}}};
constexpr TabRow kEmptyTabs[] = {{0, "", "mtab.bmp", 1, {0, 0, 66, 30}}};

struct ModeTable {
  PageIndex pages[3];
  int pageCount;
  const TabRow* tabs;
  int tabCount;
};
const ModeTable kModes[kNotebookModes] = {
    {{kPageEmpty}, 1, kEmptyTabs, 1},
    {{kPageFlightAllied, kPagePlaneAllied}, 2, kFlightTabs, 5},
    {{kPageFlightAxis, kPagePlaneAxis}, 2, kFlightTabs, 5},
    {{kPageWayPoint, kPageType, kPageAction}, 3, kWaypointTabs, 3},
    {{kPageDivisionAllied}, 1, kDivisionTabs, 1},
    {{kPageDivisionAxis}, 1, kDivisionTabs, 1},
    {{kPageTriggerInfo, kPageTriggerCheck, kPageTriggerAction}, 3, kTriggerTabs, 5},
    {{kPageUnit}, 1, kUnitTabs, 1},
};

GuiWindow* TabOf(NotebookPage* page, uint32_t data) {
  for (GuiWindow* t : page->tabs)
    if (t && t->user[kTabDataSlot] == data) return t;
  return nullptr;
}

void TabState(EditorNotebook* s, uint32_t data, uint32_t message) {
  if (s->mode >= kNotebookModes) return;
  for (NotebookPage* p : s->modes[s->mode].pages)
    if (p)
      if (GuiWindow* t = TabOf(p, data)) GuiSendMessage(t, message, 0, 0);
}

// ---- Modes, pages and the cycle ---------------------------------------------------------------

void EnsureBuilt(EditorNotebook* s, uint32_t mode) {
  if (mode < kNotebookModes && s->modes[mode].built != 0) NotebookBuildMode(s->window, &s->modes[mode], mode);
}

uint32_t ModePageCount(uint32_t mode) { return mode < kNotebookModes ? kModes[mode].pageCount : 0; }

void MenuStates(uint32_t plane, uint32_t waypoint, uint32_t del, uint32_t dup, uint32_t hidden, uint32_t add) {
  PlannerSetMenuItem(0x2420, 0x2423, plane);
  PlannerSetMenuItem(0x2420, 0x2424, waypoint);
  PlannerSetMenuItem(0x2400, 0x2401, del);
  PlannerSetMenuItem(0x2400, 0x2402, dup);
  PlannerSetMenuItem(0x2400, 0x2403, hidden);
  PlannerSetMenuItem(0x2400, 0x2420, add);
}

bool IsGroupOf(const void* object, uint32_t kind, uint32_t typeCode) {
  if (kind != kSelectGroup || !object) return false;
  const Entity* e = static_cast<const Entity*>(object);
  return e->type && e->type->classWord == kClassAggregate && e->Subtype() == typeCode;
}

void Apply(EditorNotebook* s) {
  EnsureBuilt(s, s->mode);
  NotebookPage* page = NotebookCurrentPage(s);
  if (!page) return;
  GuiWindow* parent = s->window ? s->window->parent : nullptr;
  auto* group = static_cast<Aggregate*>(s->selected);
  switch (s->mode) {
    case 1: case 2:
      if (!IsGroupOf(s->selected, s->selectionKind, 0x6000)) break;
      if (s->page == 0) {
        if (FlightPageApply(s, page, group) && parent)
          GuiSendMessage(parent, kNotebookGroupChanged, GuiParam(group), 0);
      } else {
        PlanePageApply(s, page, group);
      }
      break;
    case 3:
      if (s->selectionKind == kSelectWaypoint && s->selected && WaypointPagesApply(s, page, s->page) && parent)
        GuiSendMessage(parent, kNotebookWaypointChanged, GuiParam(s->selected), 0);
      break;
    case 4: case 5:
      if (!IsGroupOf(s->selected, s->selectionKind, 0x6002)) break;
      DivisionPageApply(s, page, group);
      if (parent) GuiSendMessage(parent, kNotebookGroupChanged, GuiParam(group), 0);
      break;
    case 6:
      if (s->selectedTrigger) TriggerPagesApply(s, page, s->page);
      break;
    case 7:
      UnitPageApply(s->window, s);
      break;
    default: break;
  }
}

void Fill(EditorNotebook* s, NotebookPage* page) {
  auto* group = static_cast<Aggregate*>(s->selected);
  switch (s->mode) {
    case 1: case 2:
      if (!IsGroupOf(s->selected, s->selectionKind, 0x6000)) break;
      if (s->page == 0) FlightPageFill(s, page, group);
      else PlanePageFill(s, page, group);
      break;
    case 3:
      if (s->selectionKind == kSelectWaypoint && s->selected) WaypointPagesFill(s, page, s->page);
      break;
    case 4: case 5:
      if (IsGroupOf(s->selected, s->selectionKind, 0x6002)) DivisionPageFill(s, page, group);
      break;
    case 6:
      if (s->selectedTrigger) TriggerPagesFill(s, page, s->page);
      break;
    case 7:
      if (s->selected && (s->selectionKind == kSelectUnit || IsGroupOf(s->selected, s->selectionKind, 0x6003)))
        UnitPageFill(s, page, static_cast<Entity*>(s->selected));
      break;
    default:
      PlannerSetMenuItem(0x2420, 0x2423, 0);
      PlannerSetMenuItem(0x2420, 0x2424, 0);
      break;
  }
}

void Select(EditorNotebook* s, void* object, uint32_t kind) {
  if (!object) {
    s->selected = nullptr;
    s->selectionKind = kSelectNone;
    s->currentItem = 0;
    s->currentTab = 0;
    s->mode = 0;
    s->page = 0;
    EnsureBuilt(s, 0);
    if (NotebookPage* p = s->modes[0].pages[0]; p && p->window) {
      NotebookHideOtherPages(s, p->window);
      GuiSetState(p->window, kGuiStateHidden, 0);
      GuiBringToFront(p->window);
    }
    PlannerSetMenuItem(0x2420, 0x2423, 0);
    PlannerSetMenuItem(0x2420, 0x2424, 0);
    PlannerSetMenuItem(0x2400, 0x2403, 1);
    return;
  }
  s->selected = object;
  s->selectionKind = kind;
  if (PlannerLargeMap) GuiInvalidateRect(reinterpret_cast<GuiWindow*>(PlannerLargeMap), nullptr);
  auto* e = static_cast<Entity*>(object);
  uint32_t mode;
  if (kind == kSelectGroup && e->type && e->type->classWord == kClassAggregate) {
    uint32_t hidden = e->hidden ? 3 : 1;
    switch (e->Subtype()) {
      case 0x6000: {
        mode = e->side == 1 ? 1 : 2;
        uint32_t room = static_cast<Aggregate*>(e)->count <= 3 ? 1 : 0;
        MenuStates(room, 0, 1, 1, hidden, room);
        break;
      }
      case 0x6002:
        mode = e->side == 1 ? 4 : 5;
        MenuStates(0, 0, 1, 1, hidden, 1);
        break;
      case 0x6003:
        mode = 7;
        MenuStates(0, 0, 0, 0, 0, 0);
        break;
      default: return;
    }
  } else if (kind == kSelectWaypoint) {
    mode = 3;
    MenuStates(0, 1, 1, 1, static_cast<FlightWaypoint*>(object)->iconHidden ? 3 : 1, 1);
  } else if (kind == kSelectUnit) {
    mode = 7;
    if (e->flags & kEntityKeep) MenuStates(0, 0, 0, 0, 0, 0);
    else MenuStates(0, 0, 1, 0, e->hidden ? 3 : 1, 0);
  } else {
    return;
  }
  TabState(s, s->currentTab, kGuiTabDeselect);
  if (s->window) GuiInvalidateRect(s->window, nullptr);
  s->currentItem = 0;
  NotebookShowPage(s, mode, 0, 0);
  NotebookRefresh(s);
}

void TabPressed(EditorNotebook* s, uint32_t d) {
  if (d == s->currentTab) return;
  NotebookEndPick();
  EnsureBuilt(s, s->mode);
  TabState(s, s->currentTab, kGuiTabDeselect);
  uint32_t page = s->page;
  bool any = s->selected != nullptr;
  switch (s->mode) {
    case 1: case 2:
      if (!any) return;
      page = d == 0 ? 0 : 1;
      if (d) s->currentItem = int32_t(d) - 1;
      break;
    case 3:
      if (!any || d > 2) return;
      page = d;
      break;
    case 4: case 5:
      if (!any || d != 0) return;
      page = 0;
      break;
    case 6:
      if (d == 0) {
        page = 0;
      } else if (d <= 2) {
        page = 1;
        NotebookVisibleRows[0] = 96, NotebookVisibleRows[1] = -1;
      } else {
        page = 2;
        NotebookVisibleRows[0] = 112, NotebookVisibleRows[1] = -1;
      }
      break;
    default: break;
  }
  s->page = page;
  s->currentTab = d;
  TabState(s, d, kGuiTabSelect);
  if (s->mode != 0) NotebookRefresh(s);
}

// The window's bitmap at its full size from the window's origin.
void PaintBitmap(GuiWindow* w) {
  if (!w->bitmap) return;
  gdi::DC* dc = GuiGetWindowDC(w, 0);
  if (!dc) return;
  GuiRect source{0, 0, w->bitmap->info.width, w->bitmap->info.height};
  GuiRect dest{w->rect.left, w->rect.top, w->rect.left + source.right, w->rect.top + source.bottom};
  GuiDrawBitmap(w->bitmap, dc, &dest, &source, 0);
  GuiReleaseWindowDC(dc);
}

void Command(EditorNotebook* s, GuiWindow* w, int32_t id, GuiParam value) {
  switch (id) {
    case 6:
      if (w->parent) GuiSendMessage(w->parent, kGuiMenuChosen, 1000, 9999);
      return;
    case 7:
      if (!s->selected) return;
      Apply(s);
      NotebookRefresh(s);
      return;
    case 8: {
      // Mended: in the modes of one page (and on the trigger pages) the page index ran on past
      // the mode's pages; it now stays within them.
      if (s->mode == 1 || s->mode == 2 || s->mode == 3) s->page = s->page == 0 ? 1 : 0;
      else s->page = 0;
      if (s->mode == 1 || s->mode == 2) s->currentTab = s->page == 0 ? 0 : uint32_t(s->currentItem + 1);
      else if (s->mode == 3) s->currentTab = s->page;
      NotebookShowPage(s, s->mode, s->page, s->currentTab);
      NotebookRefresh(s);
      return;
    }
    case 9: {
      if ((s->mode == 1 || s->mode == 2) && s->page == 1 && s->selected) {
        auto* g = static_cast<Aggregate*>(s->selected);
        if (g->count > 0) s->currentItem = (s->currentItem + 1) % g->count;
        s->currentTab = uint32_t(s->currentItem + 1);
      } else if (s->mode == 3 && s->currentWaySet >= 0 && s->currentWaySet < kFlights) {
        for (int k = 1; k <= kFlightSlots; k++) {
          int slot = (s->currentItem + k) % kFlightSlots;
          if (FlightWaypointTable[s->currentWaySet][slot]) {
            s->currentItem = slot;
            s->selected = FlightWaypointTable[s->currentWaySet][slot];
            break;
          }
        }
      }
      NotebookRefresh(s);
      return;
    }
    case 10:
      if (IsGroupOf(s->selected, s->selectionKind, 0x6000)) PlannerAddPlane(static_cast<Aggregate*>(s->selected));
      NotebookRefresh(s);
      return;
    case 11:
      NotebookAppendWaypoint(s);
      return;
    default: return;
  }
}

}  // namespace

// ---- Interfaces ----------------------------------------------------------------------------------

EditorNotebook* NotebookState(GuiWindow* notebook) {
  return notebook ? reinterpret_cast<EditorNotebook*>(notebook->user[0]) : nullptr;
}

GuiWindow* NotebookCreate(GuiWindow* parent, const GuiRect* rect) {
  GuiWindow* w = GuiCreateWindow(parent, rect, GuiFramedWindowProc, -1, 0, nullptr, 1);
  if (!w) return nullptr;
  GuiSetFont(w, 2);
  auto* s = static_cast<EditorNotebook*>(PoolAlloc(PoolGUIGeneral, sizeof(EditorNotebook), 1));
  if (!s) {
    GuiDestroyWindow(w);
    return nullptr;
  }
  *s = EditorNotebook{};
  s->currentItem = -1;
  s->window = w;
  GuiSetUserSlot(w, 0, reinterpret_cast<uintptr_t>(s));
  s->previousHandler = GuiSetHandler(w, NotebookProc);
  DefinePages();
  for (uint32_t m = 0; m < kNotebookModes; m++) {
    s->modes[m].built = -1;
    for (int p = 0; p < kModes[m].pageCount; p++) s->modes[m].pages[p] = &Pages[kModes[m].pages[p]];
  }
  NotebookEndPick();
  NotebookVisibleRows[0] = -1;
  NotebookFillGuard = 0;
  NotebookBuildMode(w, &s->modes[0], 0);
  NotebookFirstSelection(s);
  GuiSendMessage(w, kNotebookRefresh, 0, 0);
  NotebookShownMode = NotebookShownPage = 0;
  if (NotebookPage* p = s->modes[0].pages[0]; p->window) {
    GuiSetState(p->window, kGuiStateHidden, 0);
    GuiBringToFront(p->window);
  }
  return w;
}

uint32_t NotebookFirstSelection(EditorNotebook* s) {
  Aggregate* division = nullptr;
  for (Entity* e = EntityFirstGroup(); e; e = EntityNextGroup()) {
    if (e->ClassWord() != kClassAggregate) continue;
    if (e->Subtype() == 0x6000) {
      s->selected = e;
      s->selectionKind = kSelectGroup;
      return e->side == 1 ? 1 : 2;
    }
    if (e->Subtype() == 0x6002 && !division) division = static_cast<Aggregate*>(e);
  }
  if (division) {
    s->selected = division;
    s->selectionKind = kSelectGroup;
    return division->side == 1 ? 4 : 5;
  }
  for (int set = 0; set < kFlights; set++)
    for (int slot = 0; slot < kFlightSlots; slot++)
      if (FlightWaypoint* wp = FlightWaypointTable[set][slot]) {
        s->selected = wp;
        s->selectionKind = kSelectWaypoint;
        return 3;
      }
  return 0;
}

void NotebookBuildMode(GuiWindow* notebook, NotebookModeRecord* record, uint32_t mode) {
  if (!notebook || !record || mode >= kNotebookModes) return;
  const ModeTable& table = kModes[mode];
  for (NotebookPage* page : record->pages) {
    if (!page || page->window) continue;
    GuiWindow* pw = GuiCreateWindow(notebook, &page->rect, GuiFramedWindowProc, page->pageId, 2, "Notebook.bmp", 1);
    page->window = pw;
    if (!pw) continue;
    GuiSetUserSlot(pw, 2, reinterpret_cast<uintptr_t>(GuiSetHandler(pw, NotebookPageProc)));
    for (int i = 0; i < kNotebookRows; i++) {
      NotebookRowSlot& row = page->rows[i];
      if (row.desc) row.control = NotebookCreateRowControl(pw, &row, i + 1);
      NotebookRowSlot& cap = page->captions[i];
      if (cap.desc) {
        cap.control = EditorCreateText(pw, &cap.rect, cap.desc->caption, 0);
        if (cap.control) GuiSetFont(cap.control, 5);
      }
    }
    GuiSetState(pw, kGuiStateHidden, 1);
  }
  for (NotebookPage* page : record->pages) {
    if (!page || !page->window) continue;
    for (int t = 0; t < table.tabCount; t++) {
      if (page->tabs[t]) continue;
      const TabRow& row = table.tabs[t];
      GuiWindow* tab = GuiCreateTabButton(page->window, &row.rect, row.bitmap, row.data);
      page->tabs[t] = tab;
      if (!tab) continue;
      if (row.flags & 1) {
        GuiSetState(tab, kGuiStateHidden, 1);
      } else {
        GuiSetText(tab, row.caption);
      }
      GuiSendMessage(tab, kGuiTabDeselect, 0, 0);
    }
    for (NotebookRowSlot& row : page->rows)
      if (row.desc) NotebookFillList(&row, row.desc);
  }
  record->built = 0;
}

GuiWindow* NotebookCreateRowControl(GuiWindow* page, NotebookRowSlot* slot, int position) {
  if (!page || !slot || !slot->desc) return nullptr;
  GuiWindow* c = nullptr;
  switch (slot->desc->kind) {
    case kRowList: case kRowListAlt:
      c = GuiCreateTransList(page, &slot->rect, int32_t(slot->id) | page->id, 2);
      if (c) GuiSetFont(c, 5);
      break;
    case kRowText: case kRowReadOnly:
      c = GuiCreateTextEdit(page, &slot->rect, "Transsingleline.bmp", position,
                            slot->desc->kind == kRowText ? 0x11002 : 0x31002);
      if (c) {
        GuiSetFont(c, 5);
        GuiSendMessage(c, kGuiEntryLimit, slot->desc->kind == kRowText ? 128 : 16, 0);
      }
      break;
    case kRowCaption:
      c = EditorCreateText(page, &slot->rect, slot->desc->caption, 0x1002);
      if (c) GuiSetFont(c, 5);
      break;
    case kRowChecks: {
      GuiWindow* boxes[kRowOptions] = {};
      int n = RowOptionCount(*slot->desc);
      GuiRect r = slot->rect;
      for (int i = 0; i < n; i++) {
        boxes[i] = GuiCreateCheckBox(page, &r, slot->desc->options[i], int32_t(slot->id) + i, 1);
        r.top += slot->rect.Height(), r.bottom += slot->rect.Height();
      }
      if (n > 0 && boxes[0]) {
        GuiGroupCheckBoxes(boxes, n);
        GuiSendMessage(boxes[0], kGuiSetCheck, 1, 0);
      }
      c = boxes[0];
      break;
    }
    case kRowMultiLine:
      c = GuiCreateTextEdit(page, &slot->rect, "Transsingleline.bmp", position, 0x102002);
      if (c) GuiSetFont(c, 5);
      break;
    default:
      c = EditorCreateText(page, &slot->rect, "", 0x1002);
      if (c) GuiSetFont(c, 6);
      break;
  }
  if (c) GuiSetColors(c, kRowColours);
  return c;
}

void NotebookFillList(NotebookRowSlot* slot, const RowDesc* desc) {
  if (!slot || !desc || !slot->control || (desc->kind != kRowList && desc->kind != kRowListAlt)) return;
  int n = RowOptionCount(*desc);
  for (int i = 0; i < n; i++) NotebookListAdd(slot->control, desc->options[i], 0);
}

int NotebookSelectText(const char* text, NotebookRowSlot* slot, intptr_t data) {
  if (!slot || !slot->desc) return -1;
  uint32_t kind = slot->desc->kind;
  GuiWindow* c = slot->control;
  if (!text) {
    if (c && (kind == kRowList || kind == kRowListAlt)) GuiSendMessage(c, kGuiListSelect, GuiParam(intptr_t(-1)), 0);
    return -1;
  }
  if (kind == kRowText || kind == kRowReadOnly) {
    NotebookSetRowText(c, text);
    return 0;
  }
  if (kind != kRowList && kind != kRowListAlt) return data > 0 ? 1 : -1;
  if (!c) return -1;
  int count = GuiSendMessage(c, kGuiListCount, 0, 0);
  for (int i = 0; i < count; i++) {
    char item[260];
    NotebookListText(c, i, item, sizeof item);
    if (strcasecmp(item, text) == 0) {
      GuiSendMessage(c, kGuiListSelect, GuiParam(intptr_t(i)), 0);
      return i;
    }
  }
  if (data > 0) {
    NotebookListAdd(c, text, data);
    GuiSendMessage(c, kGuiListSelect, GuiParam(intptr_t(count)), 0);
    return 1;
  }
  GuiSendMessage(c, kGuiListSelect, GuiParam(intptr_t(-1)), 0);
  return -1;
}

int NotebookSelectData(intptr_t data, NotebookRowSlot* slot) {
  if (!slot || !slot->desc || !slot->control) return -1;
  if (slot->desc->kind != kRowList && slot->desc->kind != kRowListAlt) return -1;
  GuiWindow* c = slot->control;
  int count = GuiSendMessage(c, kGuiListCount, 0, 0);
  for (int i = 0; i < count; i++)
    if (NotebookListData(c, i) == data) {
      GuiSendMessage(c, kGuiListSelect, GuiParam(intptr_t(i)), 0);
      return i;
    }
  GuiSendMessage(c, kGuiListSelect, GuiParam(intptr_t(-1)), 0);
  return -1;
}

void NotebookHideOtherPages(EditorNotebook* s, GuiWindow* keep) {
  for (NotebookModeRecord& m : s->modes) {
    if (m.built != 0) continue;
    for (NotebookPage* p : m.pages)
      if (p && p->window && p->window != keep) GuiSetState(p->window, kGuiStateHidden, 1);
  }
}

namespace {

// Mended: the notebook's texts grew to their text on the layout pass that follows their
// construction, and a long caption ("Objective", "Nationality") ran under its row's control;
// a text keeps the place the page gives it (a line too wide for it is drawn narrowed).
int32_t EditorTextProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiLayout) return 1;
  return GuiWindowProc(w, message, a, b);
}

}  // namespace

GuiWindow* EditorCreateText(GuiWindow* parent, const GuiRect* rect, const char* text, int32_t id) {
  void* block = PoolGUIWindow ? PoolAllocFixed(PoolGUIWindow) : nullptr;
  if (!block) return nullptr;
  auto* w = new (block) GuiWindow;
  w->storagePool = PoolGUIWindow;
  GuiConstructWindow(w, parent, rect, id, 0x1002, text, nullptr, 1, EditorTextProc);
  GuiSetColors(w, kRowColours);
  return w;
}

int TextIsNumber(const char* text) {
  if (!text) return 1;
  for (const char* p = text; *p; p++)
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return 0;
  return 1;
}

int32_t NotebookProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  EditorNotebook* s = NotebookState(w);
  auto pass = [&] { return s && s->previousHandler ? s->previousHandler(w, message, a, b) : GuiWindowProc(w, message, a, b); };
  if (!s) return GuiWindowProc(w, message, a, b);
  switch (message) {
    case kNotebookSelect:
      if (NotebookPickActive()) NotebookMapPick(s, reinterpret_cast<void*>(a), uint32_t(b));
      else Select(s, reinterpret_cast<void*>(a), uint32_t(b));
      return 0;
    case kNotebookFirstGroup: {
      s->selected = nullptr;
      s->selectionKind = kSelectNone;
      for (Entity* e = EntityFirstGroup(); e; e = EntityNextGroup())
        if (!e->hidden && e->Subtype() != 0x3003) {
          s->selected = e;
          s->selectionKind = kSelectGroup;
          break;
        }
      return 0;
    }
    case kGuiSelectionChanged:
    case kGuiEditFinished:
      if (message == kGuiEditFinished && !s->selected && !s->selectedTrigger) return 0;
      Apply(s);
      EnsureBuilt(s, s->mode);
      NotebookRefresh(s);
      return 0;
    case kGuiCommand: {
      int32_t id = int32_t(a);
      if (id >= 0x101 && id <= 0x106) return w->parent ? GuiSendMessage(w->parent, message, a, b) : 0;
      if (id >= 6 && id <= 11) Command(s, w, id, b);
      return 0;
    }
    case kGuiTabChosen:
      TabPressed(s, uint32_t(a));
      return 0;
    case kGuiTextButtonPressed:
      if (int32_t(a) >= 0x101 && int32_t(a) <= 0x104 && w->parent) return GuiSendMessage(w->parent, message, a, b);
      return 0;
    case 52:
      return w->parent ? GuiSendMessage(w->parent, message, a, b) : 0;
    case kGuiPaint:
      PaintBitmap(w);
      return 0;
    case kNotebookTriggerCreate:
    case kNotebookTriggerEdit:
    case kNotebookTriggerDelete:
      NotebookTriggerCommand(w, s, message, uint32_t(a));
      return 0;
    case kGuiDestroyed:
      NotebookEndPick();
      for (NotebookPage& p : Pages) p = NotebookPage{};
      return pass();
    default: return pass();
  }
}

int32_t NotebookPageProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  auto previous = reinterpret_cast<GuiHandler>(w->user[2]);
  GuiWindow* notebook = w->parent;
  switch (message) {
    case kGuiSelectionChanged:
    case kGuiEditFinished:
      if (!NotebookFillGuard && notebook) GuiPostMessage(notebook, message, a, b, 0);
      return 0;
    case kGuiCommand:
    case kGuiTabChosen:
      return notebook ? GuiSendMessage(notebook, message, a, b) : 0;
    case kGuiKeyDown:
    case kGuiKeyUp:
      // Mended: the page took every key, and as keys are offered to the windows before the
      // screen's own handler, the planner's keys (its shortcuts, the map's N and arrows) never
      // arrived while a page was shown. A key typed into one of the page's edits is the edit's,
      // which hears it first; the page passes the others on.
      return 0;
    case kNotebookRefresh:
      if (EditorNotebook* s = NotebookState(notebook)) NotebookRefresh(s);
      return 0;
    case kGuiPaint:
      PaintBitmap(w);
      return 0;
    default:
      return previous ? previous(w, message, a, b) : GuiWindowProc(w, message, a, b);
  }
}

// ---- Shared by the pages ---------------------------------------------------------------------

NotebookPage* NotebookCurrentPage(EditorNotebook* s) {
  if (!s || s->mode >= kNotebookModes || s->page >= 3) return nullptr;
  return s->modes[s->mode].pages[s->page];
}

NotebookRowSlot* NotebookRow(NotebookPage* page, uint32_t id) {
  if (!page) return nullptr;
  for (NotebookRowSlot& r : page->rows)
    if (r.desc && r.id == id) return &r;
  return nullptr;
}

GuiWindow* NotebookRowControl(NotebookPage* page, uint32_t id) {
  NotebookRowSlot* r = NotebookRow(page, id);
  return r ? r->control : nullptr;
}

int NotebookListIndex(GuiWindow* list) {
  if (!list) return -1;
  int index = GuiSendMessage(list, kGuiListGetSelection, 0, 0);
  int count = GuiSendMessage(list, kGuiListCount, 0, 0);
  return index >= 0 && index < count ? index : -1;
}

intptr_t NotebookListData(GuiWindow* list, int index) {
  GuiListItem item{};
  if (!list || index < 0 || index >= GuiSendMessage(list, kGuiListCount, 0, 0)) return -1;
  GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(index)), GuiParam(&item));
  return intptr_t(item.data1);
}

void NotebookListText(GuiWindow* list, int index, char* out, int size) {
  GuiListItem item{};
  if (size > 0) out[0] = 0;
  if (!list || index < 0 || index >= GuiSendMessage(list, kGuiListCount, 0, 0)) return;
  GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(index)), GuiParam(&item));
  std::snprintf(out, size_t(size), "%s", item.text);
}

void NotebookListClear(GuiWindow* list) {
  if (!list) return;
  while (GuiSendMessage(list, kGuiListCount, 0, 0) > 0)
    if (!GuiSendMessage(list, kGuiListDelete, 0, 0)) break;
}

void NotebookListAdd(GuiWindow* list, const char* text, intptr_t data) {
  if (!list) return;
  GuiListItem item{};
  std::snprintf(item.text, sizeof item.text, "%s", text ? text : "");
  item.data1 = uintptr_t(data);
  GuiSendMessage(list, kGuiListAdd, GuiParam(&item), 0);
}

void NotebookSetRowText(GuiWindow* c, const char* text) {
  if (c) GuiSetText(c, text ? text : "");
}

const char* NotebookRowText(GuiWindow* c) { return c && c->text ? c->text : ""; }

int NotebookSelectNearest(GuiWindow* list, const float* values, int count, float value) {
  int best = -1;
  float bestDistance = 0;
  for (int i = 0; i < count; i++) {
    float d = std::fabs(values[i] - value);
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  if (list) GuiSendMessage(list, kGuiListSelect, GuiParam(intptr_t(best)), 0);
  return best;
}

void NotebookShowTab(NotebookPage* page, uint32_t data, int shown) {
  if (GuiWindow* t = page ? TabOf(page, data) : nullptr) GuiSetState(t, kGuiStateHidden, shown ? 0 : 1);
}

bool NotebookNumber(const char* text, double* out) {
  if (!text || !TextIsNumber(text)) return false;
  *out = std::strtod(text, nullptr);
  return std::isfinite(*out);
}

bool NotebookParseNumber(const char* text, double* out) {
  if (!text) return false;
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text) return false;
  while (*end == ' ' || *end == '\t') end++;
  if (*end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

void NotebookApplyCoordinate(GuiWindow* control, float* field, float limit) {
  double v;
  if (!control || !NotebookParseNumber(NotebookRowText(control), &v)) return;
  *field = float(v < 0 ? 0 : v > limit ? limit : v);
}

int HeadingEntry(float heading) {
  constexpr float kTwoPi = 2 * kEditorPi;
  float r = std::fmod(heading + kEditorPi / 8, kTwoPi);
  if (!std::isfinite(r)) return 0;
  if (r < 0) r += kTwoPi;
  int k = int((r + 0.01f) / (kEditorPi / 4));
  return k & 7;
}

float HeadingOfEntry(int entry) { return float(entry) * kEditorPi / 4; }

void NotebookRefresh(EditorNotebook* s) {
  if (!s || NotebookFillGuard) return;
  NotebookFillGuard++;
  EnsureBuilt(s, s->mode);
  NotebookPage* page = NotebookCurrentPage(s);
  if (page && page->window) {
    NotebookHideOtherPages(s, page->window);
    GuiSetState(page->window, kGuiStateHidden, 0);
    Fill(s, page);
    NotebookShownMode = s->mode;
    NotebookShownPage = s->page;
    GuiBringToFront(page->window);
    GuiInvalidateRect(page->window, nullptr);
  }
  NotebookFillGuard--;
}

void NotebookShowPage(EditorNotebook* s, uint32_t mode, uint32_t page, uint32_t tab) {
  if (mode >= kNotebookModes) return;
  if (s->mode != mode) TabState(s, s->currentTab, kGuiTabDeselect);
  EnsureBuilt(s, mode);
  if (page >= ModePageCount(mode)) page = 0;
  TabState(s, s->currentTab, kGuiTabDeselect);
  s->mode = mode;
  s->page = page;
  s->currentTab = tab;
  TabState(s, tab, kGuiTabSelect);
}

void NotebookLayoutRowsAt(NotebookPage* page, int32_t top, int32_t captionRight, int32_t controlLeft, int firstSlot) {
  if (!page) return;
  for (int i = firstSlot; i < kNotebookRows; i++) {
    for (NotebookRowSlot* r : {&page->rows[i], &page->captions[i]})
      if (r->control) {
        GuiSetState(r->control, kGuiStateHidden, 1);
        GuiSetState(r->control, kGuiStateDisabled, 1);
      }
  }
  // Page places into the GUI's screen coordinates.
  int32_t ox = page->window ? page->window->rect.left : 0, oy = page->window ? page->window->rect.top : 0;
  int32_t y = top;
  for (int n = 0; n < 16 && NotebookVisibleRows[n] != -1; n++) {
    int32_t id = NotebookVisibleRows[n];
    if (id != kNotebookBlankRow) {
      for (int i = firstSlot; i < kNotebookRows; i++) {
        if (!page->rows[i].desc || page->rows[i].id != uint32_t(id)) continue;
        GuiRect control{controlLeft, y, 204, y + 22}, caption{4, y, captionRight, y + 22};
        page->rows[i].rect = control;
        control = {control.left + ox, control.top + oy, control.right + ox, control.bottom + oy};
        caption = {caption.left + ox, caption.top + oy, caption.right + ox, caption.bottom + oy};
        if (GuiWindow* c = page->rows[i].control) {
          GuiMoveWindow(c, &control);
          GuiSetState(c, kGuiStateHidden, 0);
          GuiSetState(c, kGuiStateDisabled, 0);
          GuiSendMessage(c, kGuiLayout, 0, 0);
        }
        if (GuiWindow* c = page->captions[i].control) {
          GuiMoveWindow(c, &caption);
          GuiSetState(c, kGuiStateHidden, 0);
          GuiSetState(c, kGuiStateDisabled, 0);
          GuiSendMessage(c, kGuiTextChanged, 0, 0);
          GuiBringToFront(c);
        }
        break;
      }
    }
    y += 22;
  }
}

void NotebookLayoutRows(NotebookPage* page) { NotebookLayoutRowsAt(page, 84, 70, 71, 0); }

int NotebookNetworkGame() { return Net.session != nullptr; }

bool NotebookScriptRow(const char* caption, const char* text) {
  EditorNotebook* s = PlannerNotebook && GuiIsWindowAlive(PlannerNotebook) ? NotebookState(PlannerNotebook) : nullptr;
  NotebookPage* page = NotebookCurrentPage(s);
  if (!page || !page->window || (page->window->state & kGuiStateHidden) || !caption || !text) return false;
  for (int i = 0; i < kNotebookRows; i++) {
    NotebookRowSlot& row = page->rows[i];
    const NotebookRowSlot& cap = page->captions[i];
    GuiWindow* c = row.control;
    if (!row.desc || !c || (c->state & (kGuiStateHidden | kGuiStateDisabled))) continue;
    // A header row has no caption of its own: its descriptor's names it.
    const char* name = cap.control ? NotebookRowText(cap.control) : row.desc->caption;
    if (!name || strcasecmp(name, caption) != 0) continue;
    switch (row.desc->kind) {
      case kRowList: case kRowListAlt: {
        int count = GuiSendMessage(c, kGuiListCount, 0, 0);
        for (int k = 0; k < count; k++) {
          char item[260];
          NotebookListText(c, k, item, sizeof item);
          if (strcasecmp(item, text) == 0) {
            // What the opened list's pop-up does when its item is clicked.
            GuiSendMessage(c, kGuiSelectionChanged, GuiParam(intptr_t(k)), 0);
            return true;
          }
        }
        return false;
      }
      case kRowText: case kRowMultiLine:
        GuiSetFocus(c);
        GuiSetText(c, "");
        GuiSetText(c, text);
        if (c->parent) GuiSendMessage(c->parent, kGuiEditFinished, 0, GuiParam(intptr_t(c->id)));
        return true;
      default: return false;
    }
  }
  return false;
}

GuiWindow* NotebookPageWindow(EditorNotebook* s, uint32_t page) {
  if (!s || s->mode >= kNotebookModes || page >= 3) return nullptr;
  NotebookPage* p = s->modes[s->mode].pages[page];
  return p ? p->window : nullptr;
}

GuiWindow* NotebookTabButton(EditorNotebook* s, uint32_t page, uint32_t tab) {
  if (!s || s->mode >= kNotebookModes || page >= 3) return nullptr;
  NotebookPage* p = s->modes[s->mode].pages[page];
  return p ? TabOf(p, tab) : nullptr;
}
