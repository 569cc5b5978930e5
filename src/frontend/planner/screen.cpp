// The mission planner's screen: its windows and state, the root handler (opening, switches,
// keys, file and fly commands, placing, selecting, the notebook's notices and dragging),
// loading and clearing a mission, and the briefing panel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "app/path.h"
#include "app/res.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "frontend/debrief.h"
#include "frontend/planner.h"
#include "frontend/planner/notebook_calls.h"
#include "frontend/planner/planner.h"
#include "frontend/planner/plannerscreen.h"
#include "frontend/plannergroups.h"
#include "frontend/plannermissions.h"
#include "frontend/screens.h"
#include "frontend/shell.h"
#include "game/events.h"
#include "game/session.h"
#include "gui/guimenus.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "multi/lobby.h"
#include "multi/lobbyevents.h"
#include "multi/netcore.h"
#include "multi/netevents.h"
#include "sound/music.h"
#include "views/input.h"
#include "world/classes.h"
#include "world/entity.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/waypoints.h"

// Drives the planner from the messages of one root window, which PlannerScreenProc hands to small
// helpers. Opening resets the session, builds the windows and adds the world's icons; closing
// drops every window pointer. A left click carries out the pending PlannerPlacementRequest, and
// the new group, way point or object comes back to the root as a select message, which highlights
// its icon and informs the notebook. Loading a mission starts with PlannerReset, which empties the
// icon tables before the entities they point to are destroyed.
void* PlannerMenuBar = nullptr;
GuiWindow* PlannerZoomSwitch = nullptr;
GuiWindow* PlannerScrollSwitch = nullptr;
GuiWindow* PlannerFlyButton = nullptr;
GuiWindow* PlannerChatWindow = nullptr;
char PlannerMissionsFolder[260] = "";
GuiFileRequest PlannerFileRequest = {};
PlannerDragState PlannerDrag = {};
uint32_t PlannerChatShown = 0;

namespace {

// The selection memory cleared at every opening (nothing reads it).
int32_t SelectionMemory[8];

// For kMsgSelect the second parameter says what the first one points to: 0 an icon window, 2 a
// group, 3 a way point, 4 an object. A null first parameter clears the selection.
constexpr uint32_t kMsgSelect = 0x2000, kMsgFirstGroup = 0x2103, kMsgRefresh = 0x5000;
constexpr uint32_t kMsgWayPointChanged = 0x5100, kMsgGroupChanged = 0x5101, kMsgEntityChanged = 0x5102;
constexpr uint32_t kMsgWayPointAppended = 0x5150, kMsgViewChanged = 52, kMsgCentreAt = 0x1000;
// These are not the PlannerPlaceKind values that the limits and counters take: a flight is 3 here
// but 0 there, so PlaceGroup translates.
constexpr uint32_t kRequestDivision = 1, kRequestFlight = 3, kRequestWaySet = 5, kRequestObject = 6;
// The ids the two switches are created with in MakeWindows and recognised by in Switch.
constexpr int32_t kScrollSwitch = 257, kZoomSwitch = 262;
constexpr float kFeet = 3.275f;  // feet per world unit
constexpr uint32_t kKeep = 0x400;

bool Alive(GuiWindow* w) { return w && GuiIsWindowAlive(w); }

// Does nothing while the notebook is missing or already destroyed, so callers need no check of
// their own.
void SendNotebook(uint32_t message, GuiParam a, GuiParam b) {
  if (Alive(PlannerNotebook)) GuiSendMessage(PlannerNotebook, message, a, b);
}

// The cast relies on ops pointing at the base part of a GuiImageViewClass, as MakeWindows sets it
// for the small map. A view without a class gets the common update.
void RunUpdate(GuiImageView* v) {
  if (v->ops) static_cast<const GuiImageViewClass*>(static_cast<const void*>(v->ops))->update(v);
  else GuiImageViewUpdate(v);
}

void ClearRequest() {
  PlannerPlacementRequest.active = 0;
  PlannerPlacementRequest.kind = PlannerPlacementRequest.typeCode = PlannerPlacementRequest.side = 0;
}

// Callers take an answer of 1 as the first button, the "yes" choice.
int Box(const char* title, const char* yes, const char* no, const char* text) {
  return GuiMessageBox(title, yes, no, nullptr, text);
}

// ---- Files ---------------------------------------------------------------------------------------

void FillRequest(uint32_t flags) {
  PlannerFileRequest.flags = flags;
  std::snprintf(PlannerFileRequest.filter, sizeof PlannerFileRequest.filter, "%s", "MissionFiles,*.MIS");
  std::snprintf(PlannerFileRequest.initialFolder, sizeof PlannerFileRequest.initialFolder, "%s", PlannerMissionsFolder);
  // The request is reused for every dialog, so the last result and path are wiped; otherwise a
  // cancelled dialog could look like a repeat of the previous choice.
  PlannerFileRequest.result = 0;
  PlannerFileRequest.path[0] = 0;
}

void SaveMission(GuiWindow* root, bool needPlayer) {
  // MissionLoaded is set by the first player flight or by PlannerLoadMission. The save offered
  // before flying or leaving passes false and skips this test.
  if (needPlayer && !MissionLoaded) {
    Box("                        ERROR", "Ok", nullptr, "Create a player aircraft before saving!");
    return;
  }
  FillRequest(14);
  GuiRunFileDialog(root, &PlannerFileRequest);
  if (!PlannerFileRequest.result) return;
  if (!MissionSave(PlannerFileRequest.path)) {
    // Mended: a save that failed (a folder that cannot be written, a full disk) said nothing;
    // the user is told, and the mission stays as planned.
    char text[400];
    std::snprintf(text, sizeof text, "The mission could not be saved as %s.", PlannerFileRequest.path);
    Box("                        ERROR", "Ok", nullptr, text);
  }
}

void LoadMissionCommand(GuiWindow* root) {
  FillRequest(13);
  GuiRunFileDialog(root, &PlannerFileRequest);
  // A cancelled dialog leaves the present mission untouched, because the reset happens inside
  // PlannerLoadMission.
  if (PlannerFileRequest.result) PlannerLoadMission(root, PlannerFileRequest.path, 9);
  if (Alive(root)) GuiInvalidateRect(root, nullptr);
}

// ---- Placing -------------------------------------------------------------------------------------

// Shows the refusal of a placement of the kind, if any, and clears the request; true when refused.
bool Refused(int kind, int side) {
  const char* title = nullptr;
  const char* text = PlannerPlaceLimit(kind, side, &title);
  if (!text) return false;
  // Cleared before the box opens, so no request is pending while the message is up.
  ClearRequest();
  Box(title, "OK", nullptr, text);
  return true;
}

void PlaceGroup(GuiWindow* root, int32_t x, int32_t y) {
  // Translates the request's kind and side into the values the limit and the counter expect; both
  // must use the same pair, or the wrong count is raised.
  int kind = PlannerPlacementRequest.kind == kRequestDivision ? kPlaceDivision : kPlaceFlight;
  int side = PlannerPlacementRequest.side == 1 ? 1 : 2;
  if (Refused(kind, side)) return;
  PlannerCountGroup(kind, side, 1);
  int index = PlannerPlaceGroup(PlannerLargeMap, x, y);
  if (index < 0) {
    // Mended: a group that could not be made (an unknown type) kept its side's count raised
    // and the request pending.
    PlannerCountGroup(kind, side, -1);
    ClearRequest();
    return;
  }
  // A successful PlannerPlaceGroup has already cleared the request. Selecting through the root
  // highlights the icon and shows the group in the notebook.
  GuiSendMessage(root, kMsgSelect, reinterpret_cast<GuiParam>(PlannerGroupIcons[index].object), 2);
}

void PlaceWaySet(GuiWindow* root, int32_t x, int32_t y) {
  if (Refused(kPlaceWaySet, 0)) return;
  int32_t point[2] = {x, y};
  float p[3] = {0, 0, 0};
  if (!PlannerMapToWorld(point, p)) {
    ClearRequest();
    return;
  }
  int s = WaypointAddPathPoint(p);
  // The answer is used as a row of the way point table, and the new set's first point is entry 0
  // of that row. An index out of range is treated as a failure.
  FlightWaypoint* record = s >= 0 && s < kFlights ? FlightWaypointTable[s][0] : nullptr;
  if (!record) {
    ClearRequest();
    return;
  }
  // 10000 / 3.275 is about 3053 world units above the ground at this point.
  record->position[1] = TerrainHeightAt(record->position, nullptr) + 10000.0f / kFeet;
  // PlannerStartWaySet takes its record from the slot at the count, so the record is stored before
  // the call.
  PlannerWayPointIcons[PlannerWayPointIconCount].record = record;
  PlannerStartWaySet(PlannerLargeMap, point);
  ClearRequest();
  GuiSendMessage(root, kMsgSelect, reinterpret_cast<GuiParam>(record), 3);
}

void PlaceObject(GuiWindow* root, int32_t x, int32_t y) {
  if (PlannerObjectIconCount >= kPlannerObjectIcons) {
    ClearRequest();
    Box("Mission Error", "OK", nullptr, "Too Many Flights and Divisions");
    return;
  }
  uint32_t type = PlannerPlacementRequest.typeCode;
  PlannerCreationRecord record{};
  // Masking off the low 12 bits gives the class code, for example 0x3000 for type 0x3025. A code
  // without a name leaves typeName empty, as the record starts zeroed.
  if (const char* name = EntTypeStaticFind(EntityTypeGetByCodes(type & 0xFFFFF000u, type)))
    std::snprintf(record.typeName, sizeof record.typeName, "%s", name);
  record.side = static_cast<int32_t>(PlannerPlacementRequest.side);
  int32_t point[2] = {x, y};
  // PlannerPlaceObject answers 0 both for a failure and for the first icon, so success is judged
  // by the count having grown.
  int before = PlannerObjectIconCount;
  PlannerPlaceObject(PlannerLargeMap, point, &record);
  // Mended: a type without an entity (no row in the table) left the request pending.
  ClearRequest();
  if (PlannerObjectIconCount > before)
    GuiSendMessage(root, kMsgSelect, reinterpret_cast<GuiParam>(PlannerObjectIcons[PlannerObjectIconCount - 1].object), 4);
  // Flags 0 disable both items, the state Open also gives them.
  PlannerSetMenuItem(kPlannerMenuAdd, 0x2423, 0);
  PlannerSetMenuItem(kPlannerMenuAdd, 0x2424, 0);
}

void Place(GuiWindow* root, int32_t x, int32_t y) {
  // Clicks reach this whether or not something waits to be placed; without an active request they
  // have no effect.
  if (!PlannerPlacementRequest.active || !PlannerLargeMap) return;
  switch (PlannerPlacementRequest.kind) {
    case kRequestDivision:
    case kRequestFlight: PlaceGroup(root, x, y); break;
    case kRequestWaySet: PlaceWaySet(root, x, y); break;
    case kRequestObject: PlaceObject(root, x, y); break;
    default: break;
  }
}

// ---- Selecting -----------------------------------------------------------------------------------

void Select(GuiWindow* icon, void* object, uint32_t kind) {
  // Everything returns to its normal picture first, so the icon found below is the only one
  // highlighted.
  PlannerUnhighlightWaySets();
  PlannerUnhighlightIcons();
  // Kind 0 looks for the icon's window, any other kind for the object's address. The number itself
  // does not narrow the search: all three tables are tried in turn, and the notebook is told the
  // kind of the table that matched.
  auto match = [&](GuiWindow* w, const void* o) { return kind == 0 ? w == icon : o == object; };
  for (int i = 0; i < PlannerGroupIconCount; ++i)
    if (match(PlannerGroupIcons[i].window, PlannerGroupIcons[i].object)) {
      PlannerHighlightIcon(&PlannerGroupIcons[i]);
      SendNotebook(kMsgSelect, reinterpret_cast<GuiParam>(PlannerGroupIcons[i].object), 2);
      return;
    }
  for (int i = 0; i < PlannerWayPointIconCount; ++i)
    if (match(PlannerWayPointIcons[i].window, PlannerWayPointIcons[i].record)) {
      PlannerHighlightWaySetNode(i);
      // Choosing a way point also makes its set the current one, the set that further lettered
      // points join.
      PlannerSelectWaySet(i);
      SendNotebook(kMsgSelect, reinterpret_cast<GuiParam>(PlannerWayPointIcons[i].record), 3);
      return;
    }
  // If this last table has no match either, the highlights stay off and the notebook hears
  // nothing; PlannerLoadMission covers that case for a hidden flight.
  for (int i = 0; i < PlannerObjectIconCount; ++i)
    if (match(PlannerObjectIcons[i].window, PlannerObjectIcons[i].object)) {
      PlannerHighlightIcon(&PlannerObjectIcons[i]);
      SendNotebook(kMsgSelect, reinterpret_cast<GuiParam>(PlannerObjectIcons[i].object), 4);
      return;
    }
}

void CentreIcon(GuiWindow* icon, const float position[3]) {
  int32_t p[2];
  // The pixel is filled in only when PlannerWorldToMap succeeds, so it must not be used otherwise.
  if (Alive(icon) && PlannerWorldToMap(position, p))
    GuiSendMessage(icon, kMsgCentreAt, GuiParam(uint32_t(p[0])), GuiParam(uint32_t(p[1])));
}

// ---- Dragging ------------------------------------------------------------------------------------

void DragStart(GuiWindow* root, GuiWindow* icon) {
  // An icon whose drag owner is 0 cannot be picked up. PlannerAddWorldIcons sets this for bridges
  // and air bases.
  if (!Alive(icon) || !PlannerLargeMap || !GuiSendMessage(icon, kGuiDragGetOwner, 0, 0)) return;
  // The map's rectangle is recorded at the start of the drag, and Drop passes this copy on when it
  // places the icon.
  PlannerDrag.mapRect = PlannerLargeMap->rect;
  PlannerDrag.icon = icon;
  PlannerDrag.dragging = 1;
  GuiSetPointerPicture(icon->bitmap);
  MouseSetPosition(icon->rect.left, icon->rect.top, 0);
  // Read now so that Drop can give the object the same height above the ground at its new place.
  PlannerDrag.height = PlannerIconHeight(icon);
  GuiSetState(icon, kGuiStateHidden, 1);
  // The root takes the capture so that the release of the right button reaches Drop wherever the
  // pointer is by then.
  GuiSetCapture(root);
}

void Drop(GuiWindow* root, int32_t x, int32_t y) {
  // The right button also comes up without a drag; that is ignored.
  if (!PlannerDrag.dragging) return;
  GuiWindow* icon = PlannerDrag.icon;
  // DragStart put the pointer on the icon's top left corner; it now moves 16 pixels in on both
  // axes. The drop itself uses the unshifted x and y.
  MouseSetPosition(x + 16, y + 16, 0);
  GuiSetPointerPicture(nullptr);
  PlannerDrag.dragging = 0;
  PlannerDrag.icon = nullptr;
  // The icon may have been destroyed during the drag. The pointer picture, the drag state and the
  // capture are restored in either case.
  if (Alive(icon)) {
    PlannerDropIcon(icon, x, y, &PlannerDrag.mapRect, PlannerDrag.height);
    // Kind 0, because only the icon's window is known here; Select finds the entry behind it.
    GuiSendMessage(root, kMsgSelect, reinterpret_cast<GuiParam>(icon), 0);
  }
  GuiReleaseCapture(root);
}

// ---- Opening -------------------------------------------------------------------------------------

void ResolveMissionsFolder() {
  char folder[kPathMax] = {}, name[kPathMax] = {};
  // Stays empty when the folder cannot be resolved, and file dialogs then start without an initial
  // folder. Otherwise a folder "data\" gives "data\missions\".
  PlannerMissionsFolder[0] = 0;
  if (ResResolvePath("missions", folder, name))
    std::snprintf(PlannerMissionsFolder, sizeof PlannerMissionsFolder, "%smissions\\", folder);
}

void MakeWindows(GuiWindow* root) {
  GuiRect notebookRect{574, 38, 800, 600};
  // The notebook comes first because the small map, both switches and the fly button are its
  // children; without it none of them is made.
  PlannerNotebook = NotebookCreate(root, &notebookRect);
  if (PlannerNotebook) {
    GuiSendMessage(PlannerNotebook, 2000, reinterpret_cast<GuiParam>("NoteBook.BMP"), 0);
    GuiSendMessage(PlannerNotebook, kGuiSetBitmapName, reinterpret_cast<GuiParam>("missionpane.BMP"), 0);
  }
  PlannerCreateMenuBar(root);
  if (void* block = GuiAllocWindowStorage(sizeof(GuiImageView))) {
    auto* large = new (block) GuiImageView;
    large->storagePool = PoolGUIGeneral;
    GuiRect r{0, 38, 574, 600};
    PlannerLargeMap = PlannerConstructLargeMap(large, root, &r, -1, 8, "LargeMap.BMP");
  }
  if (PlannerNotebook) {
    GuiRect r{32, 17, 193, 120};
    if (GuiImageView* small = GuiCreateImageView(PlannerNotebook, &r, -1, 0, "SmallMap.bmp")) {
      if (small->imageWidth > 0 && small->imageHeight > 0) GuiSizeWindowBy(small, small->imageWidth, small->imageHeight, 0);
      // Replaces the class the image view was created with, so the small map gets its own
      // behaviour.
      small->ops = &PlannerSmallMapOps.base;
      GuiMoveWindowBy(small, 0, 10, 1);
      PlannerSmallMap = small;
    }
  }
  // Both views exist now, or are null, so the small map can be brought in step with the large one.
  PlannerSyncMaps(PlannerLargeMap);
  if (PlannerNotebook) {
    GuiRect zoom{28, 134, 86, 212}, scroll{88, 134, 161, 212}, fly{162, 134, 208, 212};
    PlannerZoomSwitch = GuiCreateSwitch(PlannerNotebook, &zoom, kZoomSwitch, 0x200002, nullptr, "MapZoom.bmp");
    if (PlannerZoomSwitch) GuiSetFont(PlannerZoomSwitch, 1);
    PlannerScrollSwitch = GuiCreateSwitch(PlannerNotebook, &scroll, kScrollSwitch, 0x200002, nullptr, "MapScroll.bmp");
    if (PlannerScrollSwitch) GuiSetFont(PlannerScrollSwitch, 1);
    PlannerFlyButton = GuiCreateBitmapButton(PlannerNotebook, &fly, 6, 0x4002, "FLY", "FlyMission.bmp");
    if (PlannerFlyButton) GuiSetFont(PlannerFlyButton, 2);
  }
}

void Open(GuiWindow* root) {
  // Set before anything else, since the steps below make and fill windows under this root.
  PlannerRoot = root;
  PlannerDrag = {};
  MissionSummary[0] = 0;
  MissionLoaded = 0;
  PlayerAircraft = nullptr;
  SessionReset();
  MissionClearTables();
  PlannerPlacementRequest = {0, 0, 0, 0, {0, -1}};
  ResolveMissionsFolder();
  // A newly placed flight has one plane, because PlannerPlaceGroup takes its member count from
  // these templates.
  PlannerFlightTemplates[0].memberCount = PlannerFlightTemplates[1].memberCount = 1;
  MusicStopAll();
  // Must run before PlannerAddWorldIcons, which fills the tables from the counts this clears.
  PlannerClearTables();
  for (int32_t& w : SelectionMemory) w = -1;
  MakeWindows(root);
  PlannerSetMenuItem(kPlannerMenuAdd, 0x2423, 0);
  PlannerSetMenuItem(kPlannerMenuAdd, 0x2424, 0);
  PlannerRebuildTriggerMenus();
  PlannerWaySetCount = 0;
  // Needs the large map from MakeWindows, both as the icons' parent and to turn world points into
  // pixels.
  PlannerAddWorldIcons();
  // The check is inverted before the filter runs, because the filter reads the view menu's checks.
  PlannerToggleMenuCheck(kPlannerMenuView, 0x2507);
  PlannerApplyViewFilter(root);
  GuiSendMessage(root, kMsgSelect, 0, 0);
  PlannerFlightCounts[0] = PlannerFlightCounts[1] = 0;
  PlannerDivisionCounts[0] = PlannerDivisionCounts[1] = 0;
  if (PlannerNetworkGame()) {
    // The timer message is what makes Timer handle network events; outside a network game none is
    // requested.
    GuiSetTimer(root, 250);
    // Only the host can start a network game. Fly refuses a client as well, so the menu's fly
    // command does not get round the disabled button.
    if (!Net.isHost && PlannerFlyButton) GuiSetState(PlannerFlyButton, kGuiStateDisabled, 1);
  }
}

// Mended: the planner's window pointers outlived its session, so a later call on the menu bar
// or the maps (the notebook's menu states, a reset from the main loop) reached freed windows.
void Closing() {
  PlannerRoot = PlannerNotebook = nullptr;
  PlannerMenuBar = nullptr;
  PlannerLargeMap = PlannerSmallMap = nullptr;
  PlannerZoomSwitch = PlannerScrollSwitch = PlannerFlyButton = nullptr;
  PlannerMapBands[0] = PlannerMapBands[1] = nullptr;
  PlannerDrag = {};
  // Only the window pointers are dropped; the objects, records and counts in the tables stay.
  for (auto& e : PlannerGroupIcons) e.window = nullptr;
  for (auto& e : PlannerWayPointIcons) e.window = nullptr;
  for (auto& e : PlannerObjectIcons) e.window = nullptr;
}

// ---- Commands ------------------------------------------------------------------------------------

void Fly(GuiWindow* root) {
  if (!MissionLoaded) return;
  bool network = PlannerNetworkGame();
  // In a network game the host's start launches every machine (a client's FLY does nothing); a
  // host without an aircraft of its own is refused and the briefing stays as it was.
  if (network && (!Net.isHost || !LobbyHostStartGame())) return;
  // The answer only decides about saving; the flight starts after "No" too. Since MissionLoaded
  // was checked above, the save does not ask for a player again.
  if (!network && Box("  WARNING", "Yes", "No", "Save Mission?") == 1) SaveMission(root, false);
  PlannerFreeWaySets();
  PlannerResetWaySetLetters();
  // In a network game LobbyHostStartGame has already begun the launch, so the flight state is not
  // pushed here and the session is not ended.
  if (network) return;
  StateStackPush(&GameStates, kStateFlightEnter, FlightEnter, 0);
  SimClock.timeScale = 1.0f;
  GuiEndSession();
}

void NewMission() {
  if (Box("              New Mission", "Yes", "No", "Reset Mission?") != 1) return;
  PlannerReset();
  if (EditorNotebook* nb = PlannerNotebookRecord()) {
    nb->mode = 0;
    nb->page = 0;
    // The notebook is back on its first page, and that page is refreshed so that it stops showing
    // the mission just cleared.
    if (GuiWindow* page = NotebookPageWindow(nb, 0)) GuiSendMessage(page, kMsgRefresh, reinterpret_cast<GuiParam>(nb), 0);
  }
}

void PreviousScreen(GuiWindow* root) {
  // There is no way to cancel here: after either answer the planner is left.
  if (Box("  WARNING", "Yes", "No", "Save Mission?") == 1) SaveMission(root, false);
  GuiEndSession();
  SessionTeardown();
  if (EditorNotebook* nb = PlannerNotebookRecord()) {
    nb->mode = 0;
    nb->page = 0;
    // The selection is dropped so that the notebook's record keeps no pointer into the session
    // that was torn down.
    nb->selected = nullptr;
  }
  PlannerFreeWaySets();
  PlannerResetWaySetLetters();
  StateStackPop(&GameStates);
  ShellReturnFromPlanner();
}

void MenuCommand(GuiWindow* root, int32_t menu, int32_t item) {
  // Menu and item are compared together because the numbers overlap: 0x2100 is both the create
  // menu and the file menu's new mission item.
  if (menu == kPlannerFlyMenu && item == kPlannerFlyItem) return Fly(root);
  if (menu == kPlannerMenuFile && item == kPlannerNewMission) return NewMission();
  if (menu == kPlannerMenuFile && item == kPlannerLoadMission) return LoadMissionCommand(root);
  if (menu == kPlannerMenuFile && item == kPlannerSaveMission) return SaveMission(root, true);
  if (menu == kPlannerMenuExit && item == kPlannerPreviousScreen) return PreviousScreen(root);
  if (menu == kPlannerMenuExit && item == kPlannerToWindows) {
    if (Box("            WARNING", "Yes", "No", "Exit To Windows?") == 1)
      StateStackPush(&GameStates, kStateExit, NoOp, 0);
    return;
  }
  PlannerCommand(root, menu, item);
}

// Mended: the shortcuts asked for both Ctrl keys held together; either Ctrl key (or both)
// makes one, as long as no Shift or Alt key is held.
bool Shortcut(uint32_t modifiers) { return (modifiers & 0x0C00) && !(modifiers & 0x3300); }

int32_t Key(GuiWindow* root, uint32_t scan, uint32_t modifiers) {
  if (!Shortcut(modifiers)) return 0;
  int32_t menu = 0, item = 0;
  // These are the PC keyboard scan codes of S, L, X and N: save, load, leave and new.
  switch (scan) {
    case 0x1F: menu = kPlannerMenuFile, item = kPlannerSaveMission; break;
    case 0x26: menu = kPlannerMenuFile, item = kPlannerLoadMission; break;
    case 0x2D: menu = kPlannerMenuExit, item = kPlannerPreviousScreen; break;
    case 0x31: menu = kPlannerMenuFile, item = kPlannerNewMission; break;
    default: break;
  }
  // Another key held with Ctrl arrives here as menu 0, item 0, a pair without a command, and still
  // counts as handled.
  MenuCommand(root, menu, item);
  return 1;
}

void Switch(int32_t id) {
  GuiImageView* large = PlannerLargeMap;
  if (!large) return;
  if (id == kScrollSwitch && PlannerScrollSwitch) {
    // Indexed by the switch position minus 1: left, right, up, down. Position 2, for example, adds
    // 10 to both the left and right edges, so the visible part moves without changing size.
    static const int32_t steps[4][2] = {{-10, 0}, {10, 0}, {0, -10}, {0, 10}};
    int32_t position = static_cast<GuiBitmapControl*>(PlannerScrollSwitch)->checked;
    // Any other position has no row in the table and does not scroll.
    if (position >= 1 && position <= 4) {
      large->scroll.left += steps[position - 1][0], large->scroll.right += steps[position - 1][0];
      large->scroll.top += steps[position - 1][1], large->scroll.bottom += steps[position - 1][1];
      RunUpdate(large);
    }
    PlannerSyncMaps(large);
  } else if (id == kZoomSwitch && PlannerZoomSwitch) {
    int32_t position = static_cast<GuiBitmapControl*>(PlannerZoomSwitch)->checked;
    // The last argument 1 makes the number a step from the present zoom; PlannerLoadMission passes
    // 0 to set a level outright.
    if (position == 1) GuiSetImageViewZoom(large, 1, 1);
    else if (position == 2) GuiSetImageViewZoom(large, -1, 1);
    PlannerSyncMaps(large);
  }
}

void Notice(GuiWindow* root, uint32_t message, GuiParam a) {
  switch (message) {
    case kMsgWayPointChanged: {
      auto* r = reinterpret_cast<FlightWaypoint*>(a);
      for (int i = 0; r && i < PlannerWayPointIconCount; ++i)
        if (PlannerWayPointIcons[i].record == r) CentreIcon(PlannerWayPointIcons[i].window, r->position);
      GuiInvalidateRect(root, nullptr);
      // The same address is then looked up among the groups. It is only compared there, and a
      // position is read through it only after a match.
      return Notice(root, kMsgGroupChanged, a);
    }
    case kMsgGroupChanged:
    case kMsgEntityChanged: {
      auto* e = reinterpret_cast<Entity*>(a);
      // Both notices work alike and differ only in the table searched. Several entries may match,
      // as the loop does not stop at the first.
      PlannerIconEntry* table = message == kMsgGroupChanged ? PlannerGroupIcons : PlannerObjectIcons;
      int count = message == kMsgGroupChanged ? PlannerGroupIconCount : PlannerObjectIconCount;
      for (int i = 0; e && i < count; ++i)
        if (table[i].object == e) CentreIcon(table[i].window, e->position);
      GuiInvalidateRect(root, nullptr);
      return;
    }
    case kMsgWayPointAppended: {
      auto* r = reinterpret_cast<FlightWaypoint*>(a);
      // Mended: an appended way point past the icon table's end was written beyond it.
      if (!r || PlannerWayPointIconCount >= kPlannerWayPointIcons || !PlannerLargeMap) return;
      // Stored at the count before PlannerAddWayPointIcon, which reads the record from that slot.
      PlannerWayPointIcons[PlannerWayPointIconCount].record = r;
      // Moves the way point itself, not just its icon, so it comes before the pixel is worked out.
      // Each step is 6000 / zoom world units, for example 3000 at zoom 2.
      PlannerNudgeIntoMap(r->position, 0, PlannerLargeMap->zoom);
      int32_t point[2] = {0, 0};
      PlannerWorldToMap(r->position, point);
      PlannerAddWayPointIcon(PlannerLargeMap, point);
      return;
    }
    default: return;
  }
}

void Timer(GuiWindow* root) {
  if (!PlannerNetworkGame()) return;
  // Host and client differ only in the handler that receives the drained events; the general event
  // queue is then worked off for both.
  NetEventsDrain(root, Net.isHost ? LobbyHostHandleEvent : LobbyClientHandleEvent);
  EventHandleAll();
}

}  // namespace

bool PlannerNetworkGame() { return MissionKind == 4; }

void PlannerForgetPopupMenu() { PlannerMenuBar = nullptr; }

int32_t PlannerScreenProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiSessionOpened:
      Open(window);
      return 0;
    case kGuiSessionClosing:
      // The pointers are dropped before the default handler closes the session, so nothing called
      // during the closing can use them.
      Closing();
      return GuiWindowProc(window, message, a, b);
    case kGuiTimer:
      Timer(window);
      return 0;
    case kGuiCommand:
      if (PlannerLargeMap) Switch(static_cast<int32_t>(a));
      return 0;
    case kMsgViewChanged:
      // The message carries the map that changed, and the other one follows it. With only one map
      // there is nothing to bring in step.
      if (PlannerLargeMap && PlannerSmallMap && a == reinterpret_cast<GuiParam>(PlannerSmallMap))
        PlannerSyncMaps(PlannerSmallMap);
      else if (PlannerLargeMap && PlannerSmallMap && a == reinterpret_cast<GuiParam>(PlannerLargeMap))
        PlannerSyncMaps(PlannerLargeMap);
      return 0;
    case kGuiSetBitmapName:
      GuiSetBitmapByName(window, reinterpret_cast<const char*>(a), 0);
      GuiInvalidateRect(window, nullptr);
      return 0;
    case kGuiKeyDown:
      return Key(window, static_cast<uint32_t>(a), static_cast<uint32_t>(b));
    case kGuiMenuChosen:
      MenuCommand(window, static_cast<int32_t>(a), static_cast<int32_t>(b));
      return 0;
    case kGuiLeftDown:
      Place(window, static_cast<int32_t>(a), static_cast<int32_t>(b));
      return 0;
    case kMsgSelect:
      if (!a) SendNotebook(kMsgSelect, 0, 0);
      else Select(b == 0 ? reinterpret_cast<GuiWindow*>(a) : nullptr, reinterpret_cast<void*>(a), static_cast<uint32_t>(b));
      return 0;
    case kMsgWayPointChanged:
    case kMsgGroupChanged:
    case kMsgEntityChanged:
    case kMsgWayPointAppended:
      Notice(window, message, a);
      return 0;
    case kGuiDragRight:
      DragStart(window, reinterpret_cast<GuiWindow*>(a));
      return 0;
    case kGuiRightUp:
      Drop(window, static_cast<int32_t>(a), static_cast<int32_t>(b));
      return 0;
    default:
      return GuiWindowProc(window, message, a, b);
  }
}

// ---- Loading and clearing ------------------------------------------------------------------------

int PlannerLoadMission(GuiWindow*, const char* name, int mode) {
  // Clears the old mission first, so the reader fills an empty world and the icons added below do
  // not mix with earlier ones.
  PlannerReset();
  char base[kPathMax] = {}, extension[kPathMax] = {}, file[2 * kPathMax] = {};
  // The first attempt uses the bare file name: "missions\day1.mis" becomes "day1.mis". A null name
  // leaves it empty.
  if (name) PathSplit(name, nullptr, nullptr, base, extension);
  std::snprintf(file, sizeof file, "%s%s", base, extension);
  auto readAs = [mode](const char* n) { return mode == 9 ? MissionRead(n, 0) : MissionReadMulti(n, mode); };
  int read = readAs(file);
  // Mended: a mission saved in this session is not yet known to the resource files by its
  // name alone, so loading it right after saving failed; the chosen path is read then.
  if (!read && name && std::strcmp(name, file) != 0) read = readAs(name);
  MissionLoaded = 1;
  if (!read && PlannerRoot) {
    // Mended: a mission that could not be read was reported nowhere; the reader's reason shows.
    char text[kMissionFaultSize + 300];
    std::snprintf(text, sizeof text, "The mission %s cannot be read. %s", file, MissionReadFault);
    Box("                        ERROR", "Ok", nullptr, text);
  }
  // Icons are made from the entities and way points now in the world, so this has to follow the
  // read.
  PlannerAddLoadedIcons(PlannerLargeMap);
  SendNotebook(kMsgFirstGroup, 0, 0);
  GuiImageView* large = PlannerLargeMap;
  if (MissionZoom.present && large) {
    // Mended: the file's zoom and centre were taken as written; the zoom is kept to 1..12 and
    // the centre to the image (a centre that is not a number is the image's centre).
    int32_t level = std::clamp<int32_t>(MissionZoom.level, 1, 12);
    // The zoom is set before the centre, because the scroll rectangle's edges read below depend on
    // it.
    GuiSetImageViewZoom(large, level, 0);
    float cx = MissionZoom.centreX, cy = MissionZoom.centreY;
    if (!std::isfinite(cx)) cx = large->imageWidth / 2.0f;
    if (!std::isfinite(cy)) cy = large->imageHeight / 2.0f;
    cx = std::clamp(cx, 0.0f, static_cast<float>(std::max(0, large->imageWidth - 1)));
    cy = std::clamp(cy, 0.0f, static_cast<float>(std::max(0, large->imageHeight - 1)));
    // The right and bottom edges are exclusive, hence the 1 taken off: edges 100 and 674 have
    // their centre at 386.5.
    float lx = (large->scroll.left + large->scroll.right - 1) / 2.0f;
    float ly = (large->scroll.top + large->scroll.bottom - 1) / 2.0f;
    if (lx != cx || ly != cy) {
      // The shift is cut to whole pixels. From 386.5 to a wanted 400 it is 13, which leaves the
      // centre at 399.5, within a pixel of the target.
      int32_t dx = static_cast<int32_t>(cx - lx), dy = static_cast<int32_t>(cy - ly);
      large->scroll.left += dx, large->scroll.right += dx;
      large->scroll.top += dy, large->scroll.bottom += dy;
      RunUpdate(large);
    }
    PlannerSyncMaps(large);
  }
  if (PlannerRoot) {
    // The player is shown through its flight. Without a player the group is null and the select
    // message clears the selection.
    Entity* group = PlayerAircraft ? PlayerAircraft->parent : nullptr;
    GuiSendMessage(PlannerRoot, kMsgSelect, reinterpret_cast<GuiParam>(group), 2);
    // A hidden player's flight has no icon to select through: the notebook is told directly.
    bool shown = false;
    for (int i = 0; i < PlannerGroupIconCount; ++i) shown |= PlannerGroupIcons[i].object == group;
    if (group && !shown) SendNotebook(kMsgSelect, reinterpret_cast<GuiParam>(group), 2);
  }
  return 1;
}

void PlannerReset() {
  if (PlannerDrag.dragging) {
    // A drag in progress ends with the icons it may carry.
    GuiSetPointerPicture(nullptr);
    if (PlannerRoot) GuiReleaseCapture(PlannerRoot);
    PlannerDrag = {};
  }
  MissionFreeWaypoints();
  TriggerListFree(MissionTriggers);
  PlannerFreeWaySets();
  RoutePointsFreeAll();
  PlannerResetWaySetLetters();
  // While the flight state is on top, the icon tables and their windows are left alone and only
  // the mission's data is cleared.
  bool inFlight = StateStackTop(&GameStates) == kStateFlight;
  // Icons of kept objects (the world's bridges and air bases) stay, moved to the front in their
  // order; the others go with their windows.
  auto sweep = [inFlight](PlannerIconEntry* table, int* count, int size) {
    if (inFlight) return;
    int kept = 0;
    for (int i = 0; i < *count && i < size; ++i) {
      // The entry is copied and its slot cleared before it is stored again, since the target may
      // be the same slot. With kept entries in slots 1 and 3 of four, they end in slots 0 and 1
      // and the count becomes 2.
      PlannerIconEntry e = table[i];
      table[i] = {};
      if (e.object && (e.object->flags & kKeep)) {
        table[kept++] = e;
      } else if (e.window && GuiIsWindowAlive(e.window)) {
        GuiDestroyWindow(e.window);
      }
    }
    *count = kept;
  };
  // Both sweeps read the objects' flags, so they must run before EntityDestroyAll.
  sweep(PlannerGroupIcons, &PlannerGroupIconCount, kPlannerGroupIcons);
  sweep(PlannerObjectIcons, &PlannerObjectIconCount, kPlannerObjectIcons);
  if (!inFlight) {
    // Way point icons have no kept entries, so all of them go.
    for (int i = 0; i < PlannerWayPointIconCount && i < kPlannerWayPointIcons; ++i) {
      if (PlannerWayPointIcons[i].window && GuiIsWindowAlive(PlannerWayPointIcons[i].window))
        GuiDestroyWindow(PlannerWayPointIcons[i].window);
      PlannerWayPointIcons[i] = {};
    }
    PlannerWayPointIconCount = 0;
  }
  EntityDestroyAll();
  // Bookings and side counts start again together, as no placed flight or division is left to hold
  // them.
  PlannerClearBookings();
  PlannerFlightCounts[0] = PlannerFlightCounts[1] = 0;
  PlannerDivisionCounts[0] = PlannerDivisionCounts[1] = 0;
  // The player goes with the other entities. With MissionLoaded at 0, Fly does nothing until a new
  // player is placed or a mission is loaded.
  PlayerAircraft = nullptr;
  MissionLoaded = 0;
  PlannerRebuildTriggerMenus();
  if (!inFlight && PlannerLargeMap) GuiInvalidateRect(PlannerLargeMap, nullptr);
  SimClock.dayHours = 12;
  SimClock.dayMinutes = 0;
  PlannerWaySetCount = 0;
}

// ---- Briefing ------------------------------------------------------------------------------------

void PlannerShowBriefing() {
  GuiWindow* root = PlannerRoot;
  if (!Alive(root)) return;
  GuiWindow* panel = GuiCreateDialogPanel(400, 312, "                    Mission Briefing", root, GuiDialogPanelProc,
                                          -1, 0);
  if (!panel) return;
  // Slot 0 keeps the panel's former handler, to which PlannerBriefingProc passes what it does not
  // handle itself. Slot 1 below holds the text field it reads on OK.
  GuiSetUserSlot(panel, 0, reinterpret_cast<uintptr_t>(GuiSetHandler(panel, PlannerBriefingProc)));
  GuiRect editRect{25, 25, 375, 262};
  GuiWindow* edit = GuiCreateTextEdit(panel, &editRect, "textmultilin.BMP", -1, 0);
  // An empty summary is shown as two spaces, and confirming it unchanged stores those spaces.
  if (edit) GuiSetText(edit, MissionSummary[0] ? MissionSummary : "  ");
  GuiSetUserSlot(panel, 1, reinterpret_cast<uintptr_t>(edit));
  GuiRect ok{185, 262, 225, 282};
  // The id 1 is the command PlannerBriefingProc waits for.
  GuiCreateLabel(&ok, "OK", panel, 1, GuiTextButtonProc, 0);
}

int32_t PlannerBriefingProc(GuiWindow* panel, uint32_t message, GuiParam a, GuiParam b) {
  auto previous = reinterpret_cast<GuiHandler>(panel->user[0]);
  // Only OK writes the text back; closing the panel any other way leaves MissionSummary as it was.
  // The copy is cut to at most 8191 characters and to the size of the buffer.
  if (message == kGuiCommand && a == 1) {
    auto* edit = reinterpret_cast<GuiWindow*>(panel->user[1]);
    if (edit && GuiIsWindowAlive(edit) && edit->text)
      std::snprintf(MissionSummary, sizeof MissionSummary, "%.8191s", edit->text);
    GuiCloseDialogPanel(panel);
    return 1;
  }
  if (previous) return previous(panel, message, a, b);
  return GuiWindowProc(panel, message, a, b);
}
