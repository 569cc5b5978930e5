// What the planner reads of the editor notebook and the notebook services it calls.
#pragma once

#include <cstdint>

#include "frontend/editor/notebook.h"
#include "gui/gui.h"

// The notebook's record of the window, null without one.
inline EditorNotebook* NotebookOf(GuiWindow* notebook) { return NotebookState(notebook); }

// The record of the planner's notebook while its window lives, else null.
inline EditorNotebook* PlannerNotebookRecord() {
  extern GuiWindow* PlannerNotebook;
  return PlannerNotebook && GuiIsWindowAlive(PlannerNotebook) ? NotebookOf(PlannerNotebook) : nullptr;
}

// The window of a page of the notebook's current mode (null when not built) and that page's
// tab button with the data.
GuiWindow* NotebookPageWindow(EditorNotebook* notebook, uint32_t page);
GuiWindow* NotebookTabButton(EditorNotebook* notebook, uint32_t page, uint32_t tab);
