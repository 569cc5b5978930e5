// The planner's two map views: the world <-> large-map transforms and keeping the maps and the
// icons in step.
#include <cmath>

#include "frontend/planner/planner.h"
#include "gui/gui.h"
#include "gui/guimenus.h"
#include "missions/missionfile.h"
#include "world/entity.h"
#include "world/waypoints.h"

GuiImageView* PlannerLargeMap;
GuiImageView* PlannerSmallMap;

namespace {

constexpr uint32_t kMsgCentreAt = 0x1000;

// Mended: the transforms divided by the scroll rect's, the image's and the window's sizes
// unchecked; with any of them empty they now move nothing.
bool Usable(const GuiImageView* v) {
  return v && v->scroll.Width() > 0 && v->scroll.bottom > v->scroll.top && v->imageWidth > 0 && v->imageHeight > 0 &&
         v->rect.Width() > 0 && v->rect.bottom > v->rect.top;
}

int32_t Clamp32(double d) {
  if (!(d == d)) return 0;
  if (d > 2147483647.0) return 2147483647;
  if (d < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

void RunUpdate(GuiImageView* v) {
  if (v->ops) static_cast<const GuiImageViewClass*>(static_cast<const void*>(v->ops))->update(v);
  else GuiImageViewUpdate(v);
}

void Centre(GuiWindow* icon, const float position[3]) {
  int32_t p[2];
  if (icon && PlannerWorldToMap(position, p))
    GuiSendMessage(icon, kMsgCentreAt, static_cast<GuiParam>(static_cast<uint32_t>(p[0])),
                   static_cast<GuiParam>(static_cast<uint32_t>(p[1])));
}

}  // namespace

int PlannerWorldToMapIn(const GuiImageView* v, const float world[3], int32_t out[2]) {
  if (!Usable(v)) return 0;
  const GuiRect& s = v->scroll;
  double w = v->rect.Width(), h = v->rect.bottom - v->rect.top;
  double x = world[0], z = world[2];
  out[0] = Clamp32(w * (x / kPlannerWorldWidth * v->imageWidth - s.left) / (s.right - s.left));
  out[1] = Clamp32(h * ((1.0 - z / kPlannerWorldHeight) * v->imageHeight - s.top) / (s.bottom - s.top));
  return 1;
}

int PlannerMapToWorldIn(const GuiImageView* v, const int32_t p[2], float out[3]) {
  if (!Usable(v)) return 0;
  const GuiRect& s = v->scroll;
  double w = v->rect.Width(), h = v->rect.bottom - v->rect.top;
  out[0] = static_cast<float>((s.left + (s.right - s.left) * p[0] / w) * kPlannerWorldWidth / v->imageWidth);
  out[2] = static_cast<float>((v->imageHeight - (s.top + (s.bottom - s.top) * p[1] / h)) * kPlannerWorldHeight /
                              v->imageHeight);
  return 1;
}

int PlannerWorldToMap(const float world[3], int32_t out[2]) { return PlannerWorldToMapIn(PlannerLargeMap, world, out); }
int PlannerMapToWorld(const int32_t p[2], float out[3]) { return PlannerMapToWorldIn(PlannerLargeMap, p, out); }

void PlannerSyncMaps(GuiImageView* v) {
  GuiImageView* large = PlannerLargeMap;
  GuiImageView* small = PlannerSmallMap;
  if (!large || !small) return;
  bool sizes = large->imageWidth > 0 && large->imageHeight > 0 && small->imageWidth > 0 && small->imageHeight > 0;
  if (v == large && sizes) {
    double kx = static_cast<double>(large->imageWidth) / small->imageWidth;
    double ky = static_cast<double>(large->imageHeight) / small->imageHeight;
    GuiRect frame;
    frame.left = Clamp32(large->scroll.left / kx);
    frame.right = Clamp32(large->scroll.right / kx);
    frame.top = Clamp32(large->scroll.top / ky);
    frame.bottom = Clamp32(large->scroll.bottom / ky);
    if (!(frame == small->scroll)) {
      small->scroll = frame;
      RunUpdate(small);
    }
  } else if (v == small && sizes) {
    double cx = (small->scroll.left + small->scroll.right - 1) * 0.5;
    double cy = (small->scroll.top + small->scroll.bottom - 1) * 0.5;
    double tx = static_cast<double>(large->imageWidth) * cx / small->imageWidth;
    double ty = static_cast<double>(large->imageHeight) * cy / small->imageHeight;
    double lx = (large->scroll.left + large->scroll.right - 1) / 2.0;
    double ly = (large->scroll.top + large->scroll.bottom - 1) / 2.0;
    if (tx != lx || ty != ly) {
      int32_t dx = Clamp32(tx - lx), dy = Clamp32(ty - ly);
      large->scroll.left += dx, large->scroll.right += dx;
      large->scroll.top += dy, large->scroll.bottom += dy;
      RunUpdate(large);
    }
  }
  for (int i = 0; i < PlannerGroupIconCount && PlannerGroupIcons[i].window; i++)
    if (PlannerGroupIcons[i].object) Centre(PlannerGroupIcons[i].window, PlannerGroupIcons[i].object->position);
  for (int i = 0; i < PlannerWayPointIconCount && PlannerWayPointIcons[i].window; i++)
    if (PlannerWayPointIcons[i].record) Centre(PlannerWayPointIcons[i].window, PlannerWayPointIcons[i].record->position);
  for (int i = 0; i < PlannerObjectIconCount && PlannerObjectIcons[i].window; i++)
    if (PlannerObjectIcons[i].object) Centre(PlannerObjectIcons[i].window, PlannerObjectIcons[i].object->position);
  MissionZoom.present = 1;
  MissionZoom.centreX = static_cast<float>((large->scroll.left + large->scroll.right - 1) / 2.0);
  MissionZoom.centreY = static_cast<float>((large->scroll.top + large->scroll.bottom - 1) / 2.0);
  MissionZoom.level = large->zoom;
}
