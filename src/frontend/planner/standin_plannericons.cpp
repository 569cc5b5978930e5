// NOT YET BUILT: the icon windows, the map views' own classes and the operations on the
// selection. Until they land the large and small maps are plain image views, the way point and
// loaded icons are not made, and each operation is only noted.
#include "frontend/planner/planner.h"
#include "gui/guimenus.h"
#include "world/standin_calls.h"

GuiWindow* PlannerMapBands[2] = {nullptr, nullptr};
const GuiImageViewClass PlannerLargeMapOps = GuiImageViewOps;
const GuiImageViewClass PlannerSmallMapOps = GuiImageViewOps;

GuiImageView* PlannerConstructLargeMap(GuiImageView* self, GuiWindow* parent, const gdi::Rect* rect, int32_t id,
                                       uint32_t style, const char* bitmapName) {
  StandinCall("PlannerConstructLargeMap");
  GuiConstructImageView(self, parent, rect, id, style | 0x30000, bitmapName);
  GuiSetImageViewZoom(self, 1, 0);
  return self;
}

int PlannerStartWaySet(GuiImageView*, const int32_t[2]) {
  StandinCall("PlannerStartWaySet");
  return -1;
}

int PlannerAddWayPointIcon(GuiImageView*, const int32_t[2]) {
  StandinCall("PlannerAddWayPointIcon");
  return -1;
}

void PlannerApplyViewFilter(GuiWindow*) { StandinCall("PlannerApplyViewFilter"); }
void PlannerDeleteSelection(GuiWindow*) { StandinCall("PlannerDeleteSelection"); }
void PlannerDuplicateSelection() { StandinCall("PlannerDuplicateSelection"); }
void PlannerToggleHidden() { StandinCall("PlannerToggleHidden"); }

int PlannerAddLoadedIcons(GuiImageView*) {
  StandinCall("PlannerAddLoadedIcons");
  return 0;
}
