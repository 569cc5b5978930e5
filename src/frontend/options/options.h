// The game options: a frame with five page links (3D SETUP, 3D OPTIONS, SOUND, GAMEPLAY,
// CONTROLLERS) laid over the GUI screen that opens it, and the pages, each editing a group of
// the settings of "kq7.ini" with switches, a slider or list boxes. OK stores the page's values,
// saves the file and reads it again; CANCEL reads it again.
#pragma once

#include <cstdint>
#include <string>

#include "gui/gui.h"

struct GuiSwitch;

// ---- The options' state (one set for the whole family) ----
struct OptionsState {
  uint8_t pageIndex = 0;              // 0 frame, 1 3D setup, 2 3D options, 3 sound, 4 gameplay, 5 controllers
  GuiWindow* parent = nullptr;        // the window that opened the options; the pages live on it too
  GuiWindow* frameHeader = nullptr;
  GuiWindow* pageHeader = nullptr;
  // The settings without a key, as they were when the open page opened (with its OK's edits).
  int32_t narrationVolume = 127, durabilityLevel = 1, flakLevel = 1, invincible = 0;
  // The 3D setup's choice; kept here, applied nowhere.
  std::string driverName;
  int32_t colourDepth = 0, screenWidth = 0, screenHeight = 0;
};
extern OptionsState Options;

// Window ids of the family.
enum : int32_t {
  kOptionsFramePanel = 50, kOptionsPage3DSetup = 51, kOptionsPage3D = 52, kOptionsPageSound = 53,
  kOptionsPageGameplay = 54, kOptionsPageControllers = 55, kOptionsHeader = 700,
  kOptionsCancel = 100, kOptionsOk = 101, kOptionsNext = 102, kOptionsPrevious = 103, kOptionsDefault = 104,
  kOptionsMute = 109, kOptionsLinkFirst = 110,
};

// ---- The frame and the shared routines ----
// The frame on `parent`: 1, or 0 (nothing left on the screen) when its panel cannot be made.
int OptionsOpen(GuiWindow* parent);
int32_t OptionsFrameProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
GuiWindow* OptionsCreateHeader(GuiWindow* parent);
int OptionsCreateCaption(GuiWindow* parent, const GuiRect& rect, const char* text, int32_t id, uint32_t style);
int OptionsSetSwitch(GuiWindow* control, int32_t position);
int OptionsSwitchIsOn(int32_t position);
void OptionsLabelRotary(GuiWindow* control, const char* low, const char* high);
void OptionsLabelTwoWay(GuiWindow* control, const char* text1, const char* text2);
void OptionsLabelThreeWay(GuiWindow* control, const char* text1, const char* text2, const char* text3);
// The label rectangles of a switch (in its parent's coordinates), in the order they are made;
// `kind` 5 rotary, 2 two-way, 3 three-way. Empty when the switch has no bitmap.
int OptionsLabelRects(GuiWindow* control, int kind, const char* const texts[3], GuiRect out[3]);

// ---- The pages ----
GuiWindow* Options3DSetupOpen(GuiWindow* parent);
int32_t Options3DSetupProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int Options3DSetupBuildStep(GuiWindow* page, int step);
int32_t Options3DSetupPanelProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int Options3DSetupReadStep(int step);
// The resolution text "W X H" as width and height (each 0 when missing).
void Options3DSetupReadResolution(const char* text, int32_t* width, int32_t* height);
GuiWindow* Options3DOpen(GuiWindow* parent);
int32_t Options3DProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
GuiWindow* OptionsSoundOpen(GuiWindow* parent);
int32_t OptionsSoundProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
GuiWindow* OptionsGameplayOpen(GuiWindow* parent);
int32_t OptionsGameplayProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int OptionsGameplayDefaults();
GuiWindow* OptionsControllersOpen(GuiWindow* parent);
int32_t OptionsControllersProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t OptionsVolumeForPosition(int32_t index);

// Positions from values, as the pages show them.
int32_t OptionsDetailPosition(int32_t value);      // 1..5
int32_t OptionsFontSizePosition(int32_t value);    // 1..3
int32_t OptionsGammaSlider(float gamma);           // 0..100
int32_t OptionsVolumePosition(int32_t volume);     // 1..5
int32_t OptionsGunAccuracyPosition(int32_t value); // 1..3

// ---- For the pages (options.cpp) ----
// A page window (id) with the page's handler and header; 0 when it cannot be made.
GuiWindow* OptionsCreatePage(GuiWindow* parent, int32_t id, uint8_t pageIndex, GuiHandler handler);
GuiWindow* OptionsCreateButton(GuiWindow* page, const GuiRect& rect, int32_t id, const char* text, const char* bitmap,
                               uint32_t hotKey);
GuiWindow* OptionsCreateSwitch(GuiWindow* page, const GuiRect& rect, int32_t id, const char* bitmap);
// The page's header, then the page; the frame shows again.
void OptionsClosePage(GuiWindow* page);
// ConfigLoad, then the settings without a key back to what the open page keeps.
void OptionsReload();
// The settings without a key as the page opens (kept across its reloads).
void OptionsKeepKeyless();
int32_t OptionsPosition(GuiWindow* page, int32_t id);  // a switch's position, 0 when missing
