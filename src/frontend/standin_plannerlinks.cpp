// NOT YET BUILT: the planner's menu states, added planes and target lists, until the planner's
// menus and placement land. The target lists are complete; a plane is never added.
#include <cstdio>

#include "frontend/editor/notebook.h"
#include "frontend/editor/plannerlinks.h"
#include "frontend/planner.h"
#include "missions/missionfile.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/standin_calls.h"

void PlannerSetMenuItem(int32_t menuId, int32_t itemId, uint32_t flags) {}

Entity* PlannerAddPlane(Aggregate*) {
  StandinCall("PlannerAddPlane");
  return nullptr;
}

namespace {

int FillTargets(GuiWindow* list, int append, uint32_t typeCode) {
  if (!append) {
    NotebookListClear(list);
    NotebookListAdd(list, "Select From Map", 0);
  }
  int n = 0;
  for (int i = 0; i < PlannerGroupIconCount; i++) {
    Entity* e = PlannerGroupIcons[i].object;
    if (!e || e->ClassWord() != kClassAggregate || e->Subtype() != typeCode) continue;
    char name[64] = "";
    AggregateDisplayName(name, static_cast<Aggregate*>(e));
    NotebookListAdd(list, name, intptr_t(e->id));
    n++;
  }
  return n;
}

}  // namespace

int PlannerFillFlightTargets(GuiWindow* list, int append) { return FillTargets(list, append, 0x6000); }
int PlannerFillDivisionTargets(GuiWindow* list, int append) { return FillTargets(list, append, 0x6002); }
