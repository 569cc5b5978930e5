// The quick-mission set-up screen, single player and multiplayer: the table of four friendly
// and four enemy flights (PLANES, SKILL, TYPE, LOADOUT), the mission options and FLY / CANCEL.
#pragma once

#include <cstdint>

#include "gui/gui.h"

struct MpSetupRequest;

// Control ids: flight row r (0..3 friendly, 4..7 enemy) has PLANES 10 (r + 1), SKILL one more,
// TYPE two more (ids ending in 2) and LOADOUT three more; the options 200..206.
constexpr int32_t QuickRowId(int side, int flight) { return 10 * (side * 4 + flight + 1); }
enum : int32_t { kQuickPlanes = 0, kQuickSkill = 1, kQuickType = 2, kQuickLoadout = 3 };
enum : int32_t { kQuickOptionAltitude = 0, kQuickOptionWeather, kQuickOptionTime, kQuickOptionSituation,
                 kQuickOptionSeparation, kQuickOptionTarget, kQuickOptionDefense, kQuickOptions };
constexpr int32_t kQuickOptionId = 200;
constexpr int32_t kQuickFly = 101, kQuickCancel = 100;

// The screen's controls (null while the screen is not built).
struct QuickSetupControls {
  GuiWindow* flights[2][4][4];  // side, flight, column (kQuickPlanes .. kQuickLoadout)
  GuiWindow* options[kQuickOptions];
  GuiWindow* main;
  GuiWindow* table;
  GuiWindow* optionsFrame;
  GuiWindow* chat;
  GuiWindow* header;
  GuiWindow* footer;
  GuiWindow* fly;
  GuiWindow* cancel;
  GuiWindow* parent;
  int32_t mode;
};
extern QuickSetupControls QuickScreen;

// The drop-downs' entries.
extern const char* const QuickPlanesEntries[5];
extern const char* const QuickSkillEntries[4];
extern const char* const QuickFriendTypes[7];
extern const char* const QuickEnemyTypes[14];
extern const char* const QuickAltitudes[8];
extern const char* const QuickTimesOfDay[4];
extern const char* const QuickSituations[3];
extern const char* const QuickSeparations[4];
extern const char* const QuickTargets[5];
extern const char* const QuickDefenses[3];

// Mode 0 single player (no set-up), mode 1 multiplayer (the set-up given): 1 when built, 0
// for a wrong argument or a control that could not be made.
int QuickSetupScreenCreate(GuiWindow* parent, int mode, const MpSetupRequest* setup);
int QuickSetupTableCreate(GuiWindow* table, int mode);
int QuickSetupOptionsCreate(GuiWindow* options);
// FLY (101) generates and starts the mission; CANCEL (100) ends the session in mode 0.
int32_t QuickSetupFlyHandler(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// The table frame's handler: a TYPE drop-down's change refills its row's LOADOUT.
int32_t QuickTypeSelectionHandler(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// Forwards the PLANES selection of the flight to the table frame: 1, or 0 (nothing forwarded)
// when it is "0".
int32_t QuickSetupNotifySelection(int side, int flight);
// Destroys the main window, the header, the footer and the chat window.
void QuickSetupReset();
// Empties the load-out list and fills it with the load-outs of the aircraft type (data: the
// load-out index), the first selected.
void QuickLoadoutListFill(GuiWindow* list, const char* typeName);
// The first steps of the generator: the screen's selections into QuickSetup: 1; 0 (nothing
// read) while the screen is not built; -1 when a flight with planes has no TYPE chosen.
int QuickSetupReadControls();
