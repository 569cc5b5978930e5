// Developer tools in flight: the debug pages over the flight view (flight and AI readouts with
// the 3D debug lines, the history graph, the camera page), the tuning menu, and the switch that
// reaches them. The page number is DevDisplayMode (views/dynedit.h), 0 none, 1 flight and AI,
// 2 history graph, 3 camera; its text colour DevOverlayColour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Entity;
class Aircraft;
struct GXFont;

// ---- The switch ----

// Set by kq7's "-dev" (and by tools); off by default. While it is 0 the debug keys do nothing.
extern int DevToolsEnabled;
// The developer key handler beside DeviceInfoKey: Debug_InfoDisplay steps the page 0, 1, 2, 3,
// 0; Debug_DynamicMissionEdit switches the in-flight edit mode.
void DevToolsKey(int scan, int shift, int ctrl, int alt);

// ---- The pages (one frame of the flight frame) ----

// Running average, seconds since the shown value changed, shown value.
struct DebugFpsFilterRecord {
  float average, sinceUpdate, shown;
};
extern DebugFpsFilterRecord DebugFpsFilter;

// Set by the fixed-gun aim when a forward gun of the player's aircraft bears on its target;
// the flight frame clears it at the start of every frame; the AI page shows "SHOOT".
extern int32_t DebugGunsCanBear;

void DebugOverlayAI(GXFont* font, int x, int y, uint32_t colour, Aircraft* aircraft);
void DebugOverlayFlightModel(GXFont* font, int x, int y, uint32_t colour, Aircraft* aircraft);
void DebugOverlayCamera(GXFont* font, int x, int y, uint32_t colour, Entity* entity);
// The readouts of a viewed ground vehicle on page 1.
void DebugOverlayVehicle(GXFont* font, int x, int y, uint32_t colour, Entity* vehicle);

// The flight frame's steps: at its start (the line lists, their flag, the can-bear flag and the
// texts of the last frame emptied); inside the world's 3D frame after the edit mode; after the
// cockpit (page 1's readouts, pages 2 and 3 in a 2D frame of their own).
void DebugFrameStart();
void DebugPagesInWorld();
void DebugPagesAfterCockpit();

// What the pages drew in the last frame, for tools and tests: each text with its place and
// colour, and the count of 2D lines.
struct DebugTextLine {
  std::string text;
  int x, y;
  uint32_t colour;
};
const std::vector<DebugTextLine>& DebugTextsDrawn();
int DebugLinesDrawn();

// ---- Geometry and history graph ----

constexpr int kDebugLinePoints = 30;
struct DebugLineListRecord {
  float points[kDebugLinePoints][3];  // x, altitude, z; taken in pairs
  int32_t count;
};
// Red, green and blue.
extern DebugLineListRecord DebugLineList[3];
extern int32_t DebugLineContent;  // set by every adder
// The material template: the drawings write their colour into its first three floats and copy
// the 17 floats over the current material.
extern float DebugLineMaterial[17];
// Adds one segment to list 0 (red), 1 (green) or 2 (blue); 0 when the list is full, the list
// number is out of range or a point is not finite.
int DebugLineAdd(int list, const float from[3], const float to[3]);
void DebugLineClear();

void DebugDrawLineList();
void DebugDrawStructureBoxes();
void DebugDrawEntityGeometry(GXFont* font, uint32_t colour, Aircraft* aircraft);
void DebugDrawHistoryGraph(GXFont* font, int x, int y, uint32_t colour, Entity* entity);

// ---- The tuning menu (DevMenuShown and DevMenuDraw are in views/viewstate.h) ----

extern uint16_t DevMenuItem;     // 0 Sky, 1 Fog, 2 Horizon, 3 Cloud, 4 Sun, 5 CocKpits
extern uint16_t DevMenuSubItem;  // 0..2 in the Sun column, 3..16 in the CocKpits column
// The menu's translucent bar across the top of the view, drawn over the world in the frame in
// which the menu was drawn (the flight frame calls it after the world pass).
void DevMenuDrawBar();
// The sky colour update of the scene pass: while the menu is shown the sky's bands keep the
// values they have (the clock does not blend them).
void DevMenuSkyUpdate();
