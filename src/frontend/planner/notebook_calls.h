// What the planner reads of the editor notebook and the notebook services it calls.
#pragma once

#include <cstdint>

#include "gui/gui.h"

class Entity;
struct NotebookPage;

// One mode of the notebook: built flag (-1 not yet) and its pages.
struct NotebookModeRecord {
  int32_t built;
  NotebookPage* pages[3];
};

// The notebook's record (the notebook window's user word 0 points to it).
struct EditorNotebook {
  uint32_t selectionKind;  // 0 none, 2 group, 3 way point, 4 unit
  int32_t currentItem;     // plane index in the flight or way point index in its set
  void* selected;          // group, way point record or entity
  void* selectedTrigger;
  uintptr_t previousHandler;
  uint32_t currentTab;
  int32_t currentWaySet;  // 0..47
  GuiWindow* window;
  NotebookModeRecord modes[8];
  uint32_t mode;  // 0..7
  uint32_t page;  // 0..2
};

// The notebook's record of the window, null without one.
inline EditorNotebook* NotebookOf(GuiWindow* notebook) {
  return notebook ? reinterpret_cast<EditorNotebook*>(notebook->user[0]) : nullptr;
}

// Builds the pages of a mode not built yet.
void NotebookBuildMode(GuiWindow* notebook, NotebookModeRecord* record, uint32_t mode);
// The name a group shows in lists: its call sign and flight, or its division name.
const char* AggregateDisplayName(Entity* group);
// The window of the page of the notebook's current mode (null when not built) and that page's
// current tab button.
GuiWindow* NotebookPageWindow(EditorNotebook* notebook, uint32_t page);
GuiWindow* NotebookTabButton(EditorNotebook* notebook, uint32_t page, uint32_t tab);
