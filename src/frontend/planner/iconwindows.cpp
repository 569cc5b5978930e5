// The planner's icon windows (draggable pictures over the large map) and the way point icons.
#include "frontend/planner/notebook_calls.h"
#include "frontend/planner/planner.h"
#include "gui/guicontrols.h"
#include "gui/guimenus.h"
#include "world/waypoints.h"

GuiWindow* PlannerRoot;
GuiWindow* PlannerNotebook;
PlannerViewFlags PlannerVisible = {1, 1, 1, 1, 0};
uint32_t PlannerAutoCentre = 1;

namespace {

constexpr uint32_t kMsgCentreAt = 0x1000, kMsgSetBitmap = 0x1001, kMsgSelect = 0x2000;
constexpr uint32_t kSelectWayPoint = 3;

GuiHandler PanelOf(GuiWindow* icon) { return reinterpret_cast<GuiHandler>(icon->user[1]); }

int AddWayPoint(GuiImageView* map, const int32_t point[2], bool start) {
  if (PlannerWayPointIconCount >= kPlannerWayPointIcons) return -1;
  int index = PlannerWayPointIconCount;
  PlannerUnhighlightIcons();
  // The node shows its picture on the window once both exist; the window comes first.
  GuiWindow* w = PlannerCreateIconWindow(map, point, nullptr);
  PlannerWayPointIcons[index].window = w;
  if (start) PlannerStartWaySetNode(index);
  else PlannerAddWayPointNode(index);
  PlannerWayPointIconCount++;
  if (PlannerNotebook && PlannerWayPointIcons[index].record)
    GuiSendMessage(PlannerNotebook, kMsgSelect, reinterpret_cast<GuiParam>(PlannerWayPointIcons[index].record),
                   kSelectWayPoint);
  if (map) GuiInvalidateRect(map, nullptr);
  return index;
}

}  // namespace

int32_t PlannerIconProc(GuiWindow* icon, uint32_t message, uintptr_t a, uintptr_t b) {
  switch (message) {
    case kGuiCreated:
      GuiSetUserSlot(icon, 1, reinterpret_cast<uintptr_t>(&GuiDragPanelProc));
      return GuiDragPanelProc(icon, message, a, b);
    case kGuiDestroyed: {
      int32_t r = PanelOf(icon) ? PanelOf(icon)(icon, message, a, b) : 0;
      icon->user[1] = icon->user[2] = 0;
      // The tables outlive the planner's session: an entry keeps no window that is gone.
      for (PlannerIconEntry& e : PlannerGroupIcons)
        if (e.window == icon) e.window = nullptr;
      for (PlannerIconEntry& e : PlannerObjectIcons)
        if (e.window == icon) e.window = nullptr;
      for (PlannerWayPointIconEntry& e : PlannerWayPointIcons)
        if (e.window == icon) e.window = nullptr;
      return r;
    }
    case kMsgCentreAt:
      if (auto* d = reinterpret_cast<GuiDragPanelData*>(icon->user[0])) {
        d->centreX = static_cast<int32_t>(a);
        d->centreY = static_cast<int32_t>(b);
      }
      return GuiSendMessage(icon, kGuiBitmapChanged, 0, 0);
    default:
      // The paint (the bitmap onto the off-screen surface through the clip), the picture, the
      // clicks and the owner and drag flags are the drag panel's.
      return PanelOf(icon) ? PanelOf(icon)(icon, message, a, b) : 0;
  }
}

GuiWindow* PlannerCreateIconWindow(GuiImageView* map, const int32_t point[2], const char* picture) {
  if (!map) return nullptr;
  GuiRect placeholder{0, 1, 2, 4};
  GuiWindow* w = GuiCreateWindow(map, &placeholder, PlannerIconProc, -1, kGuiStyleShaped, nullptr, 1);
  if (!w) return nullptr;
  if (picture) GuiSendMessage(w, kMsgSetBitmap, reinterpret_cast<GuiParam>(picture), 0);
  GuiSendMessage(w, kGuiDragSetDraggable, 0, 0);
  GuiSendMessage(w, kMsgCentreAt, static_cast<GuiParam>(static_cast<uint32_t>(point[0])),
                 static_cast<GuiParam>(static_cast<uint32_t>(point[1])));
  return w;
}

int PlannerStartWaySet(GuiImageView* map, const int32_t point[2]) { return AddWayPoint(map, point, true); }

int PlannerAddWayPointIcon(GuiImageView* map, const int32_t point[2]) { return AddWayPoint(map, point, false); }
