// NOT YET BUILT: the debriefing's text routine and the planner's pop-up menu; until the front
// end lands the text is measured in 8 x 16 pixel cells and noted, nothing is drawn.
#include <cstring>

#include "frontend/debrief.h"
#include "world/standin_calls.h"

void DebriefDrawText(void*, void*, DebriefRect* rect, const char* text) {
  if (!rect || !text) return;
  rect->right = rect->left + static_cast<int>(std::strlen(text)) * 8;
  rect->bottom = rect->top + 16;
  StandinCall("DebriefDrawText %d %d %s", rect->left, rect->top, text);
}

void PlannerForgetPopupMenu() { StandinCall("PlannerForgetPopupMenu"); }
