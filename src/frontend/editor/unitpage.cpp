// The unit page: a ground vehicle, a structure or an air base selected on the map.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "frontend/editor/notebook.h"
#include "world/classes.h"
#include "world/types.h"
#include "world/worlddata.h"

namespace {

// Shows the selected ground entity in the rows of a notebook page and writes edited rows back to
// it. UnitPageFill picks the rows by class word, leaves them in NotebookVisibleRows, lays out the
// page and fills it. UnitPageApply reads that same list through Shown to learn which rows it may
// take values from, so the page has to be filled for an entity before it is applied.
bool IsVehicle(const Entity* e) {
  uint32_t c = e->ClassWord();
  return c != kClassAggregate && c != kClassStructure;
}

// Aggregates and structures get no rows 150 and 148, so UnitPageApply leaves their velocity alone.
// The closing -1 is written as well, because Shown stops there.
void SetRows(const Entity* e) {
  static const int32_t kFixed[] = {145, 146, 147, 149, -1};
  static const int32_t kVehicle[] = {145, 146, 147, 150, 149, 148, -1};
  const int32_t* rows = IsVehicle(e) ? kVehicle : kFixed;
  int n = 0;
  for (; rows[n] != -1; n++) NotebookVisibleRows[n] = rows[n];
  NotebookVisibleRows[n] = -1;
}

bool Shown(int32_t id) {
  for (int n = 0; n < 16 && NotebookVisibleRows[n] != -1; n++)
    if (NotebookVisibleRows[n] == id) return true;
  return false;
}

// A missing control, blank text or text that is not a number leaves the field as it was. A value
// above the limit is cut to it: with a limit of 1000, 1200 is stored as 1000.
void Coordinate(GuiWindow* c, float* field, float limit) {
  double v;
  if (!c || !*NotebookRowText(c) || !NotebookNumber(NotebookRowText(c), &v)) return;
  *field = float(v > limit ? limit : v);
}

}  // namespace

void UnitPageFill(EditorNotebook* s, NotebookPage* page, Entity* e) {
  if (!e) return;
  SetRows(e);
  NotebookLayoutRows(page);
  const char* name = nullptr;
  if (e->ClassWord() == kClassAggregate) {
    // Entries with id 0 are passed over. Without a match the name stays null and row 145 is
    // blanked.
    for (const AirbaseEntry& b : AirbaseTable)
      if (b.id && uint32_t(b.id) == e->id) name = b.name;
  } else {
    name = EntityTypeStaticRecord(e);
  }
  NotebookSetRowText(NotebookRowControl(page, 145), name ? name : "");
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", double(e->position[0]));
  NotebookSetRowText(NotebookRowControl(page, 146), text);
  std::snprintf(text, sizeof text, "%.0f", double(e->position[2]));
  NotebookSetRowText(NotebookRowControl(page, 147), text);
  if (GuiWindow* c = NotebookRowControl(page, 150))
    GuiSendMessage(c, kGuiListSelect, GuiParam(intptr_t(e->velocity[0] > 0 || e->velocity[2] > 0 ? 0 : 1)), 0);
  if (GuiWindow* c = NotebookRowControl(page, 149))
    GuiSendMessage(c, kGuiListSelect, GuiParam(intptr_t(HeadingEntry(e->attitude[0]))), 0);
  NotebookSetRowText(NotebookRowControl(page, 148), e->side == 1 ? "Allied" : "AXIS");
  NotebookShownMode = s->mode;
  NotebookShownPage = s->page;
  if (page->window) GuiBringToFront(page->window);
}

void UnitPageApply(GuiWindow* notebook, EditorNotebook* s) {
  if (!s || s->mode != 7 || s->page != 0 || !s->selected) return;
  auto* e = static_cast<Entity*>(s->selected);
  // An entity with kEntityKeep set is left unchanged, and the parent gets no message.
  if (e->flags & kEntityKeep) return;
  NotebookPage* page = NotebookCurrentPage(s);
  if (!page) return;
  if (Shown(146)) Coordinate(NotebookRowControl(page, 146), &e->position[0], kWorldMaxX);
  if (Shown(147)) Coordinate(NotebookRowControl(page, 147), &e->position[2], kWorldMaxZ);
  if (Shown(150)) {
    int entry = NotebookListIndex(NotebookRowControl(page, 150));
    if (entry >= 0) {
      float v = UnitSpeeds[entry];
      e->velocity[0] = v * std::sin(e->attitude[0]);
      e->velocity[2] = v * std::cos(e->attitude[0]);
    }
  }
  if (Shown(149)) {
    int entry = NotebookListIndex(NotebookRowControl(page, 149));
    if (entry >= 0) e->attitude[0] = HeadingOfEntry(entry);
  }
  if (notebook && notebook->parent) GuiSendMessage(notebook->parent, kNotebookUnitChanged, GuiParam(e), 0);
}
