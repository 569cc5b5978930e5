// The planner's two map views as windows: the large map with its bands and the route of the
// selection, and the small overview map with its frame.
#include <cmath>

#include "frontend/planner/notebook_calls.h"
#include "frontend/planner/planner.h"
#include "gui/guibitmap.h"
#include "gui/guimenus.h"
#include "platform/gdi.h"
#include "sound/sfx.h"
#include "views/input.h"
#include "world/classes.h"
#include "world/entity.h"
#include "world/waypoints.h"

// Gives the two map views their painting, mouse and key handling and passes other messages to
// GuiImageViewProc. The large map draws the route of the selection over its image; the small map
// draws a frame for the visible area and lets the pointer drag it. The small map reports a moved
// frame to its parent, while a click on the large map can centre it and sync both maps directly.
// The shared map pointers are cleared when their views are destroyed.
GuiWindow* PlannerMapBands[2];

namespace {

constexpr uint32_t kMsgSelect = 0x2000, kMsgViewChanged = 52;
// Red sits in the low byte and blue in the third.
constexpr uint32_t kBlue = 0x00FF0000, kRed = 0x000000FF, kBlack = 0;

// The views forget themselves as they go, so no planner call reaches a view of a closed session.
void DestroyLarge(GuiWindow* w, int freeStorage) {
  // Tested first so that destroying some other view leaves the current one's pointers alone. The
  // base destroy comes last because it may free w.
  if (PlannerLargeMap == w) {
    PlannerLargeMap = nullptr;
    PlannerMapBands[0] = PlannerMapBands[1] = nullptr;
  }
  GuiImageViewOps.base.destroy(w, freeStorage);
}

void DestroySmall(GuiWindow* w, int freeStorage) {
  if (PlannerSmallMap == w) PlannerSmallMap = nullptr;
  GuiImageViewOps.base.destroy(w, freeStorage);
}

int32_t Update(GuiImageView* v) { return GuiImageViewUpdate(v); }

int32_t Truncate(double d) {
  if (!(d == d)) return 0;
  if (d > 2147483647.0) return 2147483647;
  if (d < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}

void DrawRoute(GuiImageView* v) {
  int32_t points[21][2];
  uint32_t colour = 0;
  int n = PlannerRoutePoints(v, points, &colour);
  if (n < 1) return;
  gdi::DC* dc = GuiGetWindowDC(v, 1);
  if (!dc) return;
  GuiPoint line[21];
  // Two pixels wide: the line and its copy one pixel lower.
  for (int pass = 0; pass < 2; pass++) {
    // Rebuilt from the unshifted points on both passes, so the copy lies exactly one pixel lower.
    for (int i = 0; i < n; i++) line[i] = {points[i][0], points[i][1] + pass};
    GuiDrawPolyline(dc, line, n, colour);
  }
  GuiReleaseWindowDC(dc);
}

// Moves the small map's frame so that its centre lies at the window point.
void CentreFrame(GuiImageView* v, int32_t x, int32_t y) {
  GuiRect& s = v->scroll;
  // The point and the frame are compared without scaling, since the small map's paint adds only
  // the window's origin to the frame. A frame of 50 to 100 is centred on 74.5; a point at 90 is
  // 15.5 away, so the frame moves by 15 to 65 to 115.
  double cx = (s.left + s.right - 1) * 0.5, cy = (s.top + s.bottom - 1) * 0.5;
  if (cx == x && cy == y) return;
  int32_t dx = Truncate(x - cx), dy = Truncate(y - cy);
  s.left += dx, s.right += dx, s.top += dy, s.bottom += dy;
  Update(v);
}

}  // namespace

// The base part comes first in both tables, which lets RunUpdate get from a view's ops pointer
// back to the whole class and its update.
const GuiImageViewClass PlannerLargeMapOps = {{DestroyLarge, GuiHitTest, PlannerLargeMapProc}, Update};
const GuiImageViewClass PlannerSmallMapOps = {{DestroySmall, GuiHitTest, PlannerSmallMapProc}, Update};

// Builds the view in storage the caller provides and returns null without it. The class table is
// set after the base constructor has run, so the planner's own table is the one that stays.
GuiImageView* PlannerConstructLargeMap(GuiImageView* self, GuiWindow* parent, const GuiRect* rect, int32_t id,
                                       uint32_t style, const char* bitmapName) {
  if (!self) return nullptr;
  GuiConstructImageView(self, parent, rect, id, style | kGuiImageViewCopy | kGuiImageViewAspect, bitmapName);
  self->ops = &PlannerLargeMapOps.base;
  const char* names[2] = {"MapTop.bmp", "MapBtm.bmp"};
  // The bands fill what the view leaves free of its home area above and below. A home of 0 to 600
  // and a view of 50 to 550 give bands of 0 to 50 and 550 to 600.
  GuiRect bands[2] = {{self->home.left, self->home.top, self->home.right, self->rect.top},
                      {self->home.left, self->rect.bottom, self->home.right, self->home.bottom}};
  for (int i = 0; i < 2; i++) {
    GuiRect r = bands[i];
    if (parent) GuiScreenToClientRect(parent, &r);
    PlannerMapBands[i] = GuiCreateWindow(parent, &r, nullptr, -1, kGuiStyleOutside, names[i], 1);
    if (PlannerMapBands[i]) GuiSetState(PlannerMapBands[i], kGuiStateDisabled, 1);
  }
  // The bands were created later, so the view is raised above them.
  GuiBringToFront(self);
  GuiSetImageViewZoom(self, 1, 0);
  return self;
}

// Collects window points for the current notebook mode. Modes 1 and 2 start at the selected group
// and follow its leader's way points; mode 3 shows the current way set alone. The colour is
// written only once a way set has been found, so use it only when the count is above 0.
int PlannerRoutePoints(GuiImageView* map, int32_t points[21][2], uint32_t* colour) {
  EditorNotebook* nb = PlannerNotebookRecord();
  if (!nb || !map) return 0;
  int n = 0;
  auto add = [&](const float position[3]) {
    // The limit guards the 21 places of the caller's array. A point that cannot be converted takes
    // no place.
    if (n < 21 && PlannerWorldToMapIn(map, position, points[n])) n++;
  };
  if (nb->mode == 1 || nb->mode == 2) {
    auto* g = static_cast<Entity*>(nb->selected);
    if (!g || g->ClassWord() != kClassAggregate) return 0;
    auto* flight = static_cast<Aggregate*>(g);
    Entity* leader = flight->members && flight->capacity > 0 ? flight->members[0] : nullptr;
    if (!leader || leader->ClassWord() != kClassAircraft) return 0;
    int set = static_cast<Aircraft*>(leader)->flightIndex;
    if (set < 0 || set >= kFlights) return 0;  // 48: no way set
    add(flight->position);
    // A null slot ends the row. Way points with a hidden icon are left out here but not in mode 3.
    for (int w = 0; w < kFlightSlots && FlightWaypointTable[set][w]; w++)
      if (!FlightWaypointTable[set][w]->iconHidden) add(FlightWaypointTable[set][w]->position);
    *colour = nb->mode == 1 ? kBlue : kRed;
    // The group's own position is already one point, so fewer than two means there is no line to
    // draw.
    return n >= 2 ? n : 0;
  }
  if (nb->mode == 3) {
    int set = nb->currentWaySet;
    if (set < 0 || set >= kFlights) return 0;
    for (int w = 0; w < kFlightSlots && FlightWaypointTable[set][w]; w++) add(FlightWaypointTable[set][w]->position);
    *colour = kBlack;
    return n;
  }
  return 0;
}

int32_t PlannerLargeMapProc(GuiWindow* w, uint32_t message, uintptr_t a, uintptr_t b) {
  auto* v = static_cast<GuiImageView*>(w);
  switch (message) {
    case kGuiPaint: {
      int32_t r = GuiImageViewProc(w, message, a, b);
      // Drawn after the base paint, which would otherwise cover the route with the image.
      DrawRoute(v);
      return r;
    }
    case kGuiLeftDown:
      if (PlannerPlacementRequest.active) {
        // The planner root places what the request asks for.
        return w->parent ? GuiSendMessage(w->parent, message, a, b) : 0;
      }
      if (w->parent) GuiSendMessage(w->parent, kMsgSelect, 0, 0);
      PlannerUnhighlightWaySets();
      PlannerUnhighlightIcons();
      if (PlannerAutoCentre) {
        // Must come before the sync, which reads the scroll rect this call moves.
        PlannerCentreUnderPointer(v);
        PlannerSyncMaps(v);
      }
      return 0;
    case kGuiKeyDown:
      return PlannerLargeMapKey(v, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    default:
      return GuiImageViewProc(w, message, a, b);
  }
}

int32_t PlannerSmallMapProc(GuiWindow* w, uint32_t message, uintptr_t a, uintptr_t b) {
  auto* v = static_cast<GuiImageView*>(w);
  switch (message) {
    case kGuiPaint: {
      gdi::DC* dc = GuiGetWindowDC(w, 0);
      if (!dc) return 0;
      if (w->bitmap) GuiDrawBitmap(w->bitmap, dc, &w->rect, nullptr, 0);
      // A copy, so shifting it to the window's origin for drawing leaves the scroll rect
      // unchanged.
      GuiRect frame = v->scroll;
      frame.left += w->rect.left, frame.right += w->rect.left;
      frame.top += w->rect.top, frame.bottom += w->rect.top;
      gdi::FrameRect(dc, frame, kRed);
      GuiReleaseWindowDC(dc);
      return 1;
    }
    case kGuiLeftDown:
      SfxPlayEffect(3, nullptr, 0);
      // Holds the mouse until the button is released, so the release reaches this window even
      // outside the map.
      GuiSetCapture(w);
      CentreFrame(v, static_cast<int32_t>(a), static_cast<int32_t>(b));
      // Sent after the frame has moved, so the parent finds the new scroll rect in the view it is
      // handed.
      if (w->parent) GuiSendMessage(w->parent, kMsgViewChanged, reinterpret_cast<GuiParam>(w), 0);
      return 0;
    case kGuiMouseMove:
      // While the button is held over the map the frame follows the pointer.
      if (GuiGetCapture() == w && (w->state & (kGuiStateOver | kGuiStateLeftDown)) == (kGuiStateOver | kGuiStateLeftDown)) {
        CentreFrame(v, static_cast<int32_t>(a), static_cast<int32_t>(b));
        if (w->parent) GuiSendMessage(w->parent, kMsgViewChanged, reinterpret_cast<GuiParam>(w), 0);
      }
      return 0;
    case kGuiLeftUp:
      GuiReleaseCapture(w);
      return 0;
    default:
      return GuiImageViewProc(w, message, a, b);
  }
}
