// NOT YET BUILT: the editor notebook's services the planner calls; until the notebook lands
// each call is only noted.
#include "frontend/planner/notebook_calls.h"
#include "world/standin_calls.h"

void NotebookBuildMode(GuiWindow*, NotebookModeRecord* record, uint32_t mode) {
  StandinCall("NotebookBuildMode %u", mode);
  if (record) record->built = 0;
}

const char* AggregateDisplayName(Entity*) {
  StandinCall("AggregateDisplayName");
  return "";
}

GuiWindow* NotebookPageWindow(EditorNotebook*, uint32_t page) {
  StandinCall("NotebookPageWindow %u", page);
  return nullptr;
}

GuiWindow* NotebookTabButton(EditorNotebook*, uint32_t page, uint32_t tab) {
  StandinCall("NotebookTabButton %u %u", page, tab);
  return nullptr;
}
