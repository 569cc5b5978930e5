// The planner's two map views: the world <-> large-map transforms and keeping the maps and the
// icons in step.
#include <cmath>

#include "frontend/planner/planner.h"
#include "gui/gui.h"
#include "gui/guimenus.h"
#include "missions/missionfile.h"
#include "views/input.h"
#include "world/entity.h"
#include "world/waypoints.h"

// Converts between world positions and window points of a map view, and keeps the large and small
// maps on the same area. A view's scroll rect is the part of its image on show, in image pixels,
// and its rect is the window that part is stretched over. PlannerSyncMaps takes the view that
// changed, adjusts the other, then recentres the icons and records the large map's centre and zoom
// in MissionZoom. The key and pointer functions move the scroll rect and leave the other map to a
// later sync.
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

// Casting a double outside the int32 range is undefined, so such values stop at the limits and NaN
// gives 0. Fractions are cut towards zero.
int32_t Clamp32(double d) {
  if (!(d == d)) return 0;
  if (d > 2147483647.0) return 2147483647;
  if (d < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

// Uses the view's own update when it has a class table. The cast relies on ops pointing at the
// start of a GuiImageViewClass.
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

// Scales the position to image pixels, takes off the scroll origin and stretches the rest over the
// window. With an image 1000 wide, a scroll of 400 to 600 and a window 400 wide, a position
// halfway across the world lies at image 500 and window 200. Points outside the window are not
// clipped; on failure out is not written.
int PlannerWorldToMapIn(const GuiImageView* v, const float world[3], int32_t out[2]) {
  if (!Usable(v)) return 0;
  const GuiRect& s = v->scroll;
  double w = v->rect.Width(), h = v->rect.bottom - v->rect.top;
  double x = world[0], z = world[2];
  out[0] = Clamp32(w * (x / kPlannerWorldWidth * v->imageWidth - s.left) / (s.right - s.left));
  // World z grows upwards while image rows grow downwards, so z 0 falls on the image's bottom
  // edge.
  out[1] = Clamp32(h * ((1.0 - z / kPlannerWorldHeight) * v->imageHeight - s.top) / (s.bottom - s.top));
  return 1;
}

// The reverse of PlannerWorldToMapIn. It leaves out[1] alone, so the caller must supply the
// height.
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

// Give it the view that has just changed. With any other value neither map scrolls, but the icons
// and MissionZoom are still refreshed; nothing at all happens until both maps exist.
void PlannerSyncMaps(GuiImageView* v) {
  GuiImageView* large = PlannerLargeMap;
  GuiImageView* small = PlannerSmallMap;
  if (!large || !small) return;
  bool sizes = large->imageWidth > 0 && large->imageHeight > 0 && small->imageWidth > 0 && small->imageHeight > 0;
  if (v == large && sizes) {
    // Image size ratios: 4096 against 256 gives 16, so a large scroll of 800 to 1600 becomes a
    // small frame of 50 to 100.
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
    // Right and bottom are exclusive, hence the -1: a frame of 50 to 100 has its centre at 74.5.
    // At a ratio of 16 that is 1192 on the large map; a scroll of 800 to 1600 is centred on
    // 1199.5, so both its edges move by -7.
    double cx = (small->scroll.left + small->scroll.right - 1) * 0.5;
    double cy = (small->scroll.top + small->scroll.bottom - 1) * 0.5;
    double tx = static_cast<double>(large->imageWidth) * cx / small->imageWidth;
    double ty = static_cast<double>(large->imageHeight) * cy / small->imageHeight;
    double lx = (large->scroll.left + large->scroll.right - 1) / 2.0;
    double ly = (large->scroll.top + large->scroll.bottom - 1) / 2.0;
    if (tx != lx || ty != ly) {
      int32_t dx = Clamp32(tx - lx), dy = Clamp32(ty - ly);
      // Both edges take the same step, so the visible size and with it the zoom stay as they were.
      large->scroll.left += dx, large->scroll.right += dx;
      large->scroll.top += dy, large->scroll.bottom += dy;
      RunUpdate(large);
    }
  }
  // This loop and the two after it end at the first entry without a window rather than skipping
  // it.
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

namespace {

constexpr uint32_t kScanN = 0x31, kScanUp = 200, kScanLeft = 203, kScanRight = 205, kScanDown = 208;
constexpr uint32_t kCtrlOrAlt = 0x3C00;
constexpr uint32_t kMsgViewChanged = 52;

// Writes x and y even when it returns false. The right and bottom edges count as outside.
bool PointerIn(const GuiImageView* v, int32_t* x, int32_t* y) {
  int32_t z;
  MouseGetPosition(x, y, &z);
  const GuiRect& r = v->rect;
  return *x >= r.left && *x < r.right && *y >= r.top && *y < r.bottom;
}

void Offset(GuiImageView* v, int32_t dx, int32_t dy) {
  v->scroll.left += dx, v->scroll.right += dx;
  v->scroll.top += dy, v->scroll.bottom += dy;
  RunUpdate(v);
}

}  // namespace

// Returns true when the pointer is over a usable view, even if the view is already centred and
// does not move.
bool PlannerCentreUnderPointer(GuiImageView* v) {
  // Mended: the pointer's image point divided by the window's size unchecked; a view of no
  // width or height is not centred.
  int32_t px, py;
  if (!v || !PointerIn(v, &px, &py) || v->rect.Width() <= 0 || v->rect.bottom <= v->rect.top) return false;
  const GuiRect& s = v->scroll;
  // Turns the pointer into an image point: 100 pixels into a window 400 wide, with a scroll of 400
  // to 600, gives 450. The centre is 499, so the view moves by -49.
  double ix = s.left + double(s.right - s.left) * (px - v->rect.left) / v->rect.Width();
  double iy = s.top + double(s.bottom - s.top) * (py - v->rect.top) / (v->rect.bottom - v->rect.top);
  int32_t cx = (s.left + s.right - 1) / 2, cy = (s.top + s.bottom - 1) / 2;
  int32_t dx = Clamp32(ix) - cx, dy = Clamp32(iy) - cy;
  if (dx || dy) Offset(v, dx, dy);
  return true;
}

// Returns 1 when the key was used and 0 otherwise; only a used key is reported to the parent.
int32_t PlannerLargeMapKey(GuiImageView* v, uint32_t scan, uint32_t modifiers) {
  // Either Ctrl key or either Alt key makes the key a shortcut, not a map key; Shift does not.
  if (!v || (modifiers & kCtrlOrAlt)) return 0;
  switch (scan) {
    case kScanN: {
      if (!PlannerCentreUnderPointer(v)) return 0;
      const GuiRect& r = v->rect;
      // The spot under the pointer is now at the centre, so the pointer is moved there to stay on
      // it.
      MouseSetPosition((r.left + r.right - 1) / 2, (r.top + r.bottom - 1) / 2, 0);
      break;
    }
    case kScanUp: Offset(v, 0, -10); break;
    case kScanLeft: Offset(v, -10, 0); break;
    case kScanRight: Offset(v, 10, 0); break;
    case kScanDown: Offset(v, 0, 10); break;
    default: return 0;
  }
  if (v->parent) GuiSendMessage(v->parent, kMsgViewChanged, reinterpret_cast<GuiParam>(v), 0);
  return 1;
}
