// The shell's 33 screens: their images, scroll offsets, back targets and hot spots (the data
// kit draws its pictures from the same table).
#pragma once

#include <cstdint>

#include "frontend/shell.h"

enum ShellScreenKind : uint8_t { kShellRoom, kShellSharedPanel, kShellAircraftPanel };
enum ShellInitialOffset : uint8_t { kOffsetZero, kOffsetPointer, kOffsetCentre };

struct ShellScreenInfo {
  int32_t screen;
  const char* image;
  ShellScreenKind kind;
  ShellInitialOffset initial;
  int32_t back;  // 0: the end of the program
};
extern const ShellScreenInfo ShellScreens[];
extern const int kShellScreenCount;
// The row of a screen 2..34; null for any other number.
const ShellScreenInfo* ShellScreenRow(int32_t screen);

enum ShellAction : uint8_t { kActScreen, kActTopic, kActMode, kActBuilder, kActFlyNow };

struct ShellHotSpot {
  int32_t screen;
  ShellHotSpotRect draw, hit;
  const char* hover;   // null: a bare region
  const char* normal;
  ShellAction action;
  int32_t argument;
};
extern const ShellHotSpot ShellHotSpots[];
extern const int kShellHotSpotCount;
void ShellReleaseHotSpotImages();
// The surfaces of the hot spots' images, in the table's order (hover, normal).
extern dd::Surface* ShellHotSpotSurfaces[][2];

// Loads the screen's images and sets its initial scroll offset (the screen change of a frame).
void ShellEnterScreen(int32_t screen);
// The current screen's input and drawing.
void ShellScreenInput();
// The width of the current screen's panel; 0 for a room.
uint16_t ShellPanelWidth();
