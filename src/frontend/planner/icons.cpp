// Moving and re-picturing the planner's group, way point and object icons.
#include <algorithm>
#include <cmath>

#include "frontend/planner/planner.h"
#include "gui/gui.h"
#include "world/classes.h"
#include "world/terrain.h"
#include "world/waypoints.h"

namespace {

// Moves planner icons together with the entity or way point behind them, and switches their
// pictures. PlannerMoveIcon turns a map point into a world position, writes it to the record found
// through the three icon tables, then recentres the window; PlannerDropIcon leads a drop on the
// map to it. Pictures come in pairs, even for plain and odd for highlighted.
constexpr uint32_t kMsgCentreAt = 0x1000, kMsgSetBitmap = 0x1001;

// Searches only the first count entries, so what lies beyond the count in the table is ignored.
PlannerIconEntry* FindIn(PlannerIconEntry* table, int count, GuiWindow* icon) {
  for (int i = 0; i < count; i++)
    if (table[i].window == icon) return &table[i];
  return nullptr;
}

PlannerWayPointIconEntry* FindWayPoint(GuiWindow* icon) {
  for (int i = 0; i < PlannerWayPointIconCount; i++)
    if (PlannerWayPointIcons[i].window == icon) return &PlannerWayPointIcons[i];
  return nullptr;
}

float Ground(const float p[3]) { return TerrainHeightAt(p, nullptr); }

void ShowImage(const PlannerIconEntry* e) {
  if (!e->window) return;
  // The clamp protects the lookup only: an image of 120 shows picture 119 while the entry keeps
  // 120.
  GuiSendMessage(e->window, kMsgSetBitmap, reinterpret_cast<GuiParam>(PlannerIconImages[std::clamp(e->image, 0, 119)]), 0);
  GuiInvalidateRect(e->window, nullptr);
}

}  // namespace

// Height is measured above the ground. If the map cannot convert the point, or the icon has no
// record, neither record nor window moves.
void PlannerMoveIcon(GuiWindow* icon, const int32_t mapPoint[2], float height) {
  if (!icon) return;
  float p[3] = {0, 0, 0};
  if (!PlannerMapToWorld(mapPoint, p)) return;
  if (!std::isfinite(height)) height = 0;
  // The map conversion gives x and z only. Ground at 120 and a height of 500 give 620.
  p[1] = Ground(p) + height;
  if (PlannerIconEntry* g = FindIn(PlannerGroupIcons, PlannerGroupIconCount, icon)) {
    Entity* e = g->object;
    if (!e) return;
    // Taken before the position is overwritten, since the members move by this same step.
    float d[3] = {p[0] - e->position[0], p[1] - e->position[1], p[2] - e->position[2]};
    for (int i = 0; i < 3; i++) e->position[i] = p[i];
    if (e->ClassWord() == kClassAggregate) {
      auto* group = static_cast<Aggregate*>(e);
      for (int m = 0; group->members && m < group->count; m++)
        if (Entity* member = group->members[m])
          for (int i = 0; i < 3; i++) member->position[i] += d[i];
    }
  } else if (PlannerWayPointIconEntry* w = FindWayPoint(icon)) {
    if (!w->record) return;
    for (int i = 0; i < 3; i++) w->record->position[i] = p[i];
  } else if (PlannerIconEntry* o = FindIn(PlannerObjectIcons, PlannerObjectIconCount, icon)) {
    if (!o->object) return;
    for (int i = 0; i < 3; i++) o->object->position[i] = p[i];
  } else {
    return;
  }
  GuiSendMessage(icon, kMsgCentreAt, static_cast<GuiParam>(static_cast<uint32_t>(mapPoint[0])),
                 static_cast<GuiParam>(static_cast<uint32_t>(mapPoint[1])));
}

int PlannerDropIcon(GuiWindow* icon, int32_t x, int32_t y, const GuiRect* mapRect, float height) {
  if (!icon) return 0;
  int moved = 0;
  // Widened to 64 bits so that adding 16 cannot overflow. With x 100 and a map starting at 40, the
  // map point is 76.
  int64_t px = int64_t(x) + 16, py = int64_t(y) + 16;
  if (mapRect && px >= mapRect->left && px < mapRect->right && py >= mapRect->top && py < mapRect->bottom) {
    int32_t point[2] = {int32_t(px - mapRect->left), int32_t(py - mapRect->top)};
    PlannerMoveIcon(icon, point, height);
    moved = 1;
  }
  // Done for a drop outside the map too, so the icon shows again where it was.
  GuiSetState(icon, kGuiStateHidden, 0);
  return moved;
}

// Gives the height PlannerMoveIcon takes. Object icons report 0 without looking at the object; -1
// stands for an unknown icon or a missing record.
float PlannerIconHeight(GuiWindow* icon) {
  if (!icon) return -1.0f;
  if (PlannerIconEntry* g = FindIn(PlannerGroupIcons, PlannerGroupIconCount, icon))
    return g->object ? g->object->position[1] - Ground(g->object->position) : -1.0f;
  if (PlannerWayPointIconEntry* w = FindWayPoint(icon))
    return w->record ? w->record->position[1] - Ground(w->record->position) : -1.0f;
  if (FindIn(PlannerObjectIcons, PlannerObjectIconCount, icon)) return 0.0f;
  return -1.0f;
}

// Image 6 becomes 7 and 7 stays 7, so a repeated call does not run on to the next pair.
void PlannerHighlightIcon(PlannerIconEntry* e) {
  if (!e) return;
  if (!(e->image & 1)) e->image++;
  ShowImage(e);
}

void PlannerUnhighlightIcons() {
  for (int i = 0; i < PlannerGroupIconCount; i++)
    if (PlannerGroupIcons[i].image & 1) PlannerGroupIcons[i].image--, ShowImage(&PlannerGroupIcons[i]);
  for (int i = 0; i < PlannerObjectIconCount; i++)
    if (PlannerObjectIcons[i].image & 1) PlannerObjectIcons[i].image--, ShowImage(&PlannerObjectIcons[i]);
}

void PlannerSetIconImage(PlannerIconEntry* e, int32_t image) {
  if (!e) return;
  e->image = image;
  ShowImage(e);
}
