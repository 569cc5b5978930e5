// The front end's shell: the rooms and panels the player walks through between missions, drawn
// from BMP files into the display's flip chain with their hot spots, the splash screens, the
// movies, the hub and the mode screens opened over it, and the mission launch.
#pragma once

#include <cstdint>
#include <string>

#include "gui/gui.h"

namespace dd {
class Surface;
}

// ---- Entry, frame, display -------------------------------------------------------------------

void ShellStateEnter(uint32_t stateId, uint32_t argument);  // handler of the entry state (1 or 2)
void ShellEnter();
void ShellFrame(uint32_t stateId, uint32_t argument);       // handler of game state 1
void ShellRequestScreen(int32_t screen);
// Sets the time scale to 0, pushes game state 8 and opens a GUI session with the root handler.
void ShellRunGuiScreen(GuiHandler rootHandler);
void ShellStartMission(const char* missionFile);
void ShellReturnFromPlanner();
void ShellOpenBuilder();
void ShellExit();
void ShellPlayMovie(const char* name);
// The mission file and the movie last asked for ("" before the first). With ShellNoteOnly set
// (a GUI screen run without the shell: the tests and the data kit's walk-through) the two
// calls only note their names.
extern char ShellLastMission[260];
extern char ShellLastMovie[260];
extern bool ShellNoteOnly;
// Set by the campaign start: the front end opens the debriefing when it is entered again.
extern int32_t DebriefPending;
// 0: the opening screens (splash 1 and 2), answering the scan code of the key that ended the
// last wait; 1: the closing screen (splash 3), answering 0. A close request ends a wait (0).
int ShellShowSplash(int mode);
int ShellInitDisplay();  // 1 when the flip chain is made
void ShellShutdownDisplay();
void ShellPollInput();
void ShellClearBackBuffer();

// ---- Images ------------------------------------------------------------------------------------

// A slot holds one surface; loading releases what it held (a shared panel is never released by
// a load into another slot).
using ShellSlot = dd::Surface*;
// Loads a 24-bit BMP (rows padded to 4 bytes, bottom row first) into the slot in the display's
// format with black as its colour key; answers the width, 0 (and no surface) for a file that is
// missing, not 24-bit or shorter than its header says.
uint16_t ShellLoadBitmap(const char* name, ShellSlot* slot);
// The same from bytes in memory (the data kit's check and the tests).
dd::Surface* ShellBitmapFromBytes(const uint8_t* data, size_t size, uint16_t* width, uint16_t* height);
void ShellReleaseSurface(ShellSlot* slot);
// An off-screen plain surface of the display's format; null without a display or memory.
dd::Surface* ShellCreateSurface(uint32_t width, uint32_t height, bool videoMemory);
void ShellReleaseImages();
void ShellLoadCursor(const char* name);
void ShellDrawCursor();

// ---- Hot spots and scrolling -------------------------------------------------------------------

struct ShellHotSpotRect {
  uint16_t x, y, width, height;
};
bool ShellHotSpotClicked(const ShellHotSpotRect& rect);
// 0 none, 1 a left click, 2 a right click over the hit rectangle.
int ShellPanelHotSpot(const ShellHotSpotRect& draw, const ShellHotSpotRect& hit, dd::Surface* hover,
                      dd::Surface* normal);
void ShellScrollPanel(uint16_t width);
void ShellDrawScrolledPanel(dd::Surface* panel);
void ShellOpenGuiTopic(int kind);

// ---- The state, one home -----------------------------------------------------------------------

struct ShellCursorSlot {
  dd::Surface* save = nullptr;
  int32_t x = 0, y = 0;
  uint8_t valid = 0;
};

struct ShellStateRecord {
  int32_t currentScreen = 0, requestedScreen = 0;
  int16_t scrollOffset = 0;
  int32_t lastDrawnOffset = -1;
  uint8_t redrawCount = 0;
  int32_t skipFlag = 0;
  uint8_t clickByte = 0;
  int32_t pointerX = 0, pointerY = 0;
  uint8_t lastAircraft = 0;
  int32_t introPending = 1;
  int32_t flyNowFlag = 0;
  ShellCursorSlot cursorSlots[2];
  uint8_t cursorSlotIndex = 0;

  // Surfaces.
  dd::Surface* panelSlot = nullptr;
  dd::Surface* infoPanel = nullptr;
  dd::Surface* warPanel = nullptr;
  dd::Surface* hangarPanel = nullptr;
  uint16_t infoPanelWidth = 0, warPanelWidth = 0, hangarPanelWidth = 0;
  uint16_t aircraftPanelWidth = 0;
  dd::Surface* background = nullptr;
  dd::Surface* backButton = nullptr;
  dd::Surface* menuButton = nullptr;
  dd::Surface* cursor = nullptr;
  dd::Surface* viewCache = nullptr;
  int32_t viewCacheAvailable = 0;
  dd::Surface* movieSurface = nullptr;
  dd::Surface* splash = nullptr;
  int32_t splashShowing = 0;  // 1, 2, 3 while that splash screen waits; 0 none
  // A mission to brief on the planner once the GUI screen that chose it has ended.
  bool missionPending = false, pendingHasName = false;
  char pendingMission[260] = {};
};
extern ShellStateRecord Shell;

// The shell input words: the key word (scan code of the last key-down of the frame) and the
// button word (bit 1 left, bit 2 right, bits 4 and 8 the third and fourth buttons).
extern int32_t& ShellKeyWord;
extern uint32_t& ShellButtonWord;

// ---- The sample flight at start ------------------------------------------------------------------

// True when KQ7_PLAYER, KQ7_VIEW or KQ7_SHOT ask for the sample flight instead of the shell.
bool ShellSampleFlightRequested();
// Pushes the sample flight's entry (with the picture KQ7_SHOT asks for); false, with the reason
// on stderr, when it cannot start.
bool ShellEnterSampleFlight();

// ---- The input script ----------------------------------------------------------------------------

// Registers the shell's words in the input script's table (once): push TEXT, hit ID [CELL],
// menu M I, wait screen N, wait splash N.
void ShellRegisterScriptWords();
// The shell's line of the script's dump: "shell screen S state T".
std::string ShellDumpLine();
