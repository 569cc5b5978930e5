// The mission planner's screen: its windows and state, the root handler with its keys, file
// and fly commands, loading and clearing a mission, the briefing panel, and the menu bar with
// the commands it carries.
#pragma once

#include <cstdint>

#include "gui/gui.h"
#include "gui/guicontrols.h"
#include "gui/guimenus.h"


// ---- Windows and state (one set for the program) -------------------------------------------------

extern GuiWindow* PlannerZoomSwitch;
extern GuiWindow* PlannerScrollSwitch;
extern GuiWindow* PlannerFlyButton;
// The menu bar as a menu (screens.h's PlannerMenuBar is the same window).
GuiMenu* PlannerMenu();
// "<folder>missions\" where the resource files found "missions", else empty.
extern char PlannerMissionsFolder[260];
// The planner's one file request, reused for every load and save.
extern GuiFileRequest PlannerFileRequest;
// An icon being dragged: the icon, the large map's screen rectangle at the start and the
// dragged object's height above the ground.
struct PlannerDragState {
  uint32_t dragging;
  GuiWindow* icon;
  GuiRect mapRect;
  float height;
};
extern PlannerDragState PlannerDrag;
extern uint32_t PlannerChatShown;
// The network chat window on the briefing (null outside a network game).
extern GuiWindow* PlannerChatWindow;

// The root handler of the planner's GUI session.
int32_t PlannerScreenProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// Clears the planner and loads the mission file into the world and onto the map (mode 9 reads
// the whole mission; any other value is the player mask of a network read). 1.
int PlannerLoadMission(GuiWindow* window, const char* name, int mode);
void PlannerShowBriefing();
int32_t PlannerBriefingProc(GuiWindow* panel, uint32_t message, GuiParam a, GuiParam b);
// True while the planner serves a network session (the briefing of a multiplayer game).
bool PlannerNetworkGame();

// ---- Menu bar ------------------------------------------------------------------------------------

// Menu ids of the cascades and the items the screen itself handles.
enum : int32_t {
  kPlannerMenuFile = 0x2000, kPlannerNewMission = 0x2100, kPlannerLoadMission = 0x2101, kPlannerSaveMission = 0x2102,
  kPlannerMenuCreate = 0x2100, kPlannerMenuObject = 0x2400, kPlannerMenuAdd = 0x2420, kPlannerMenuView = 0x2500,
  kPlannerMenuWorld = 0x2800, kPlannerMenuTrigger = 0x2600, kPlannerMenuExit = 0x2700,
  kPlannerPreviousScreen = 0x2005, kPlannerToWindows = 0x2103, kPlannerFlyMenu = 1000, kPlannerFlyItem = 9999,
};
constexpr int kPlannerMenuTopItems = 7;
// The descriptor tree of the menu bar (seven top items).
GuiMenuItemDesc* PlannerMenuDescriptors();
// Makes the menu bar on the root; null when it cannot be made.
GuiMenu* PlannerCreateMenuBar(GuiWindow* root);
// The commands of the create, object, view, world and trigger menus; any other pair does nothing.
void PlannerCommand(GuiWindow* root, int32_t menuId, int32_t itemId);
// Enables (flags bit 0) or disables an item and sets a check item's check (bit 1).
void PlannerSetMenuItem(int32_t menuId, int32_t itemId, uint32_t flags);
// Inverts a check item's check.
void PlannerToggleMenuCheck(int32_t menuId, int32_t itemId);
// A check item's check (0 when the item is missing or no check item).
int PlannerMenuChecked(int32_t menuId, int32_t itemId);

// ---- The notebook's services the screen calls ---------------------------------------------------

// The editor notebook on the parent at the rectangle; null when it cannot be made.
GuiWindow* NotebookCreate(GuiWindow* parent, const GuiRect* rect);
