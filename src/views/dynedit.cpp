// The in-flight (dynamic mission) edit mode: the keypad moves and turns the entity the main view
// looks at and the selection in the live world, vehicles and route marks stay seated on the
// ground, the edited entities wear translucent spheres, a title and a help text show over the
// view, and Ctrl+Shift+S writes the whole mission to "missions\testsave.mis". The labels of
// the route marks are drawn here too, under a switch of their own.
#include "views/dynedit.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/res.h"
#include "flight/flightmodel.h"
#include "gx/gxtex.h"
#include "missions/missionfile.h"
#include "render/ambient.h"
#include "sky/hudtext.h"
#include "views/devtools/devtext.h"
#include "views/devtools/devtools.h"
#include "views/input.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/waypoints.h"

int DevDisplayMode = 0;
uint32_t DevOverlayColour = 0xFFFFFFFFu;
int DynEditActive = 0;
Entity* DynEditCurrent = nullptr;
Entity* DynEditSelection[kDynEditSlots] = {};
int DynEditHelpShown = 0;
int WaypointMarksShown = 0;

namespace {

constexpr int kScanA = 30, kScanB = 48, kScanH = 35, kScanS = 31, kScanU = 22;
constexpr int kPad8 = 72, kPad2 = 80, kPad4 = 75, kPad6 = 77, kPad9 = 73, kPad3 = 81;
constexpr float kTurn = 0.033f;

bool IsClass(const Entity* e, uint32_t word) { return e && e->ClassWord() == word; }

// The ground under a vehicle or mark becomes its altitude, and it is tilted to the ground.
void Seat(Entity* e) {
  float n[3] = {0, 1, 0};
  e->position[1] = TerrainHeightAt(e->position, n);
  float h = e->attitude[0];
  float pitch = -std::atan2(n[2] * std::cos(h) + n[0] * std::sin(h), n[1]);
  if (n[2] > 0) pitch = -pitch;
  e->attitude[1] = pitch;
  e->attitude[2] = std::atan2(n[1], n[2] * std::sin(h) - n[0] * std::cos(h)) - 1.5708f;
}

void Save() {
  char folder[260] = "";
  char path[300];
  // A folder that cannot be found is reported: the file is not written under some other name
  // relative to wherever the program runs.
  if (!ResResolvePath("missions", folder, nullptr)) {
    std::snprintf(path, sizeof path, "missions\\testsave.mis");
  } else {
    int n = std::snprintf(path, sizeof path, "%smissions\\testsave.mis", folder);
    if (n > 0 && static_cast<size_t>(n) < sizeof path && MissionSave(path)) {
      char line[340];
      std::snprintf(line, sizeof line, "Mission saved to %s", path);
      HudTextAddLogLine(HudText, line, 0xFF00AF00u);
      std::snprintf(MissionFileName, sizeof MissionFileName, "%s", "testsave.mis");
      return;
    }
  }
  char line[340];
  std::snprintf(line, sizeof line, "Failed to open file handle for %s", path);
  HudTextAddLogLine(HudText, line, 0xFF00AF00u);
}

void NextMark() {
  Entity* v = ViewedEntity;
  if (IsClass(v, kClassMarker) && EntityFindWaypointMark(v->id) == v)
    ViewedEntity = EntityNextWaypointMarkAfterId(v->id);
  else
    ViewedEntity = EntityFirstWaypointMark();
}

// While a vehicle is current only the marks of its own route show.
void ShowOnlyRouteOf(const GroundVehicle* v) {
  for (Entity* m = EntityFirstWaypointMark(); m; m = EntityNextWaypointMark()) m->hidden = 1;
  // A vehicle without a route (route below 0) would index before the route table.
  if (v->route < 0 || v->route >= kRoutes) return;
  for (RoutePoint* p : RouteTable[v->route])
    if (p && p->marker) p->marker->hidden = 0;
}

void LabelMarks() {
  if (!GXCurrentContext) return;
  const ViewState& view = ViewCurrent == 1 ? ViewPopup : ViewMain;
  for (Entity* e = EntityFirstWaypointMark(); e; e = EntityNextWaypointMark()) {
    if (e->hidden) continue;
    auto* m = static_cast<WaypointMarker*>(e);
    const float* p = m->position;
    float d[3] = {view.eye[0] - p[0], view.eye[1] - p[1], view.eye[2] - p[2]};
    float dist = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(dist >= 8 && dist <= 4000)) continue;
    float anchor[4] = {p[0] + d[0] * 60 / dist, p[1] + d[1] * 60 / dist, p[2] + d[2] * 60 / dist, 1};
    float screen[4];
    if (!GXProjectWorldPoint(screen, anchor)) continue;
    if (!std::isfinite(screen[0]) || !std::isfinite(screen[1]) || std::fabs(screen[0]) > 1e6f || std::fabs(screen[1]) > 1e6f)
      continue;
    int x = static_cast<int>(std::lround(screen[0])), y = static_cast<int>(std::lround(screen[1]));
    char set[32], id[32];
    std::snprintf(set, sizeof set, "Set: %d", m->point ? m->point->route + 1 : 0);
    std::snprintf(id, sizeof id, "ID: %d", m->point ? m->point->number : 0);
    DevHudPrint(set, x, y, 0xFF0000FFu);
    DevHudPrint(id, x, y + 12, 0xFF0000FFu);
  }
}

}  // namespace

void DynEditReset() {
  DynEditCurrent = nullptr;
  EditorMarkerForget(0);
}

void DynEditClearSelection() {
  for (Entity*& slot : DynEditSelection) slot = nullptr;
}

void DynEditForget(const Entity* entity) {
  if (!entity) return;
  if (DynEditCurrent == entity) DynEditCurrent = nullptr;
  for (Entity*& slot : DynEditSelection)
    if (slot == entity) slot = nullptr;
}

int DynEditModeActive() { return DynEditActive; }

void DynEditMoveEntity(Entity* e, int scan, int shift, int ctrl, int alt) {
  if (!e) return;
  float step = ctrl ? 21.0f : 1.0f;
  if (alt) step += 4004.0f;
  bool vehicle = IsClass(e, kClassVehicle);
  float* pos = e->position;
  float* ang = e->attitude;
  switch (scan) {
    case kPad8:
      if (!shift) pos[2] += step;
      else if (!vehicle) ang[1] += kTurn;
      break;
    case kPad2:
      if (!shift) pos[2] -= step;
      else if (!vehicle) ang[1] -= kTurn;
      break;
    case kPad4:
      if (!shift) pos[0] -= step;
      else ang[0] -= kTurn;
      break;
    case kPad6:
      if (!shift) pos[0] += step;
      else ang[0] += kTurn;
      break;
    case kPad9:
      if (!vehicle) (shift ? ang[2] : pos[1]) += shift ? kTurn : step;
      break;
    case kPad3:
      if (!vehicle) (shift ? ang[2] : pos[1]) -= shift ? kTurn : step;
      break;
    default: break;
  }
  if (scan == kScanA && ctrl && IsClass(DynEditCurrent, kClassVehicle)) {
    int route = static_cast<GroundVehicle*>(DynEditCurrent)->route;
    // A vehicle without a route has nothing to append to (its route number is below 0).
    if (route >= 0 && route < kRoutes) {
      int slot = RoutePointAdd(route, nullptr, nullptr, -1);
      if (slot >= 0 && RouteTable[route][slot]) RouteTable[route][slot]->action = kActionContinue;
    }
  }
  if (scan == kScanU) EditorMarkerSpawn(ViewedEntity, shift ? 1 : 0);
  uint32_t kind = e->ClassWord();
  if (kind == kClassAircraft) FlightSetOrientation(static_cast<Aircraft*>(e));
  if (kind == kClassMarker) {
    auto* m = static_cast<WaypointMarker*>(e);
    if (m->placeRoutine) m->placeRoutine(m);
  }
  if (kind == kClassVehicle || kind == kClassMarker) Seat(e);
}

void DynEditOnKey(int scan, int shift, int ctrl, int alt) {
  if (!DynEditActive) return;
  ViewHandleKeys(scan, shift, ctrl, alt);
  DeviceInfoKey(scan, shift, ctrl, alt);
  DevToolsKey(scan, shift, ctrl, alt);  // the developer keys, the way out of the mode among them
  DynEditMoveEntity(DynEditCurrent, scan, shift, ctrl, alt);
  for (Entity* e : DynEditSelection)
    if (e) DynEditMoveEntity(e, scan, shift, ctrl, alt);
  if (scan == kScanS && shift && ctrl) Save();
  if (scan == kScanH && shift && ctrl) DynEditHelpShown = !DynEditHelpShown;
  if (scan == kScanB) NextMark();
}

void DynEditDrawMarks() {
  if (!GXCurrentContext) return;
  auto sphere = [](const Entity* e) {
    uint32_t colour;
    if (IsClass(e, kClassMarker)) colour = 0x64FF6400u;
    // With no player aircraft every entity counts as the other side's.
    else if (PlayerAircraft && e->side == PlayerAircraft->side) colour = 0x640000FFu;
    else colour = 0x64FF0000u;
    GXDrawColouredSphere(colour, e->position[0], e->position[1], e->position[2], 10.0f);
  };
  if (DynEditCurrent) sphere(DynEditCurrent);
  for (const Entity* e : DynEditSelection)
    if (e) sphere(e);
}

void DynEditDrawHelp() {
  struct Line {
    const char* text;
    uint32_t colour;
  };
  static const Line kHelp[14] = {
      {"Use the numeric keypad to move the entity", 0xFFFFFFFFu},
      {"8 - Move entity to the north", 0xFFFFFFFFu},
      {"4 - Move entity to the west", 0xFFFFFFFFu},
      {"2 - Move entity to the south", 0xFFFFFFFFu},
      {"6 - Move entity to the east", 0xFFFFFFFFu},
      {"9 - Increase altitude", 0xFFFFFFFFu},
      {"3 - Decrease altitude", 0xFFFFFFFFu},
      {"Hold Shift and use numbers to rotate plane", 0xFFFF0000u},
      {"Hold Control to move 20 times faster", 0xFFFFFFFFu},
      {"Press N to move to the next entity (all normal KQ7 keys should work)", 0xFFFFFFFFu},
      {"Use the mouse to selected visible entities, hold down control key for multiple select.", 0xFFFF0000u},
      {"Press Control+Shift+S to save to testsave.mis (warning! it will overwrite old file)", 0xFFFFFFFFu},
      {"Press Control+Shift+Y to leave Dynamic Mission Edit Mode", 0xFFFFFFFFu},
      {"Press Control+Shift+H to hide these instructions", 0xFFFFFFFFu},
  };
  DevHudPrint("In Dynamic Mission Edit Mode", 20, 30, 0xFF0000FFu);
  if (!DynEditHelpShown) return;
  for (int i = 0; i < 14; i++) DevHudPrint(kHelp[i].text, 20, 42 + 12 * i, kHelp[i].colour);
}

void DynEditFrame() {
  if (DynEditActive) {
    DynEditDrawMarks();
    if (IsClass(DynEditCurrent, kClassVehicle)) ShowOnlyRouteOf(static_cast<GroundVehicle*>(DynEditCurrent));
    DynEditDrawHelp();
  }
  if (WaypointMarksShown) LabelMarks();
}
