// The debriefing screen's services that the mission results use.
#pragma once

struct DebriefRect {
  int left, top, right, bottom;
};

// Fits the rectangle to the text (its right and bottom move) and draws the text word-wrapped in
// black in the window's font.
void DebriefDrawText(void* deviceContext, void* window, DebriefRect* rect, const char* text);
// Forgets the mission planner's pop-up menu.
void PlannerForgetPopupMenu();
