// The mission browser: the mission files on disk and in the archives, by mission type, with
// the briefing of the selected one; LOAD starts it. The campaign screen reads its briefings
// with the same header reader.
#pragma once

#include <cstdint>

#include "gui/gui.h"

constexpr int kMissionListEntries = 300;
constexpr int kMissionFileNameSize = 256;      // at most 255 characters
constexpr int kMissionTitleSize = 128;     // at most 127
constexpr int kMissionSummarySize = 8192;  // at most 8191

enum : int32_t { kMissionAllied = 0, kMissionAxis = 1, kMissionAlliedTraining = 2, kMissionAxisTraining = 3,
                 kMissionCustom = 4, kMissionTypeUnset = -1 };

struct MissionListEntry {
  char fileName[kMissionFileNameSize];  // upper case
  char title[kMissionTitleSize];    // the file name up to its first "."
  char summary[kMissionSummarySize];
  int32_t type;                     // unset outside the single-mission mode
};

extern MissionListEntry MissionEntries[kMissionListEntries];
extern int32_t MissionEntryCount;  // read by the last scan
extern int32_t MissionEntryTotal;

// The browser's controls (null while it is not built).
struct MissionBrowserControls {
  GuiWindow* parent;
  GuiWindow* window;
  GuiWindow* list;
  GuiWindow* types;
  GuiWindow* summary;
  GuiWindow* load;
  GuiWindow* cancel;
};
extern MissionBrowserControls MissionBrowser;

constexpr int32_t kMissionBrowserLoad = 101, kMissionBrowserCancel = 100;

// Builds the browser on the parent: 1, or 0 when a control could not be made.
int MissionTypeDialog(GuiWindow* parent);
// Registers the mission files with the resource file system: the archives, the data folder's
// and the installation's MISSIONS folder.
void MissionRegisterFiles();
// Scans the mission files and fills the list with the Allied ones.
void MissionListFill(GuiWindow* list);
// Reads the header and summary of the file into the entry at the current count: 1 when the
// file is accepted, 0 when it is rejected or cannot be loaded (the caller advances the count).
int MissionListReadHeader(const char* name);
void MissionListReset();
int32_t MissionBrowserCommand(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t MissionListHandler(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t MissionTypeListHandler(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
void MissionBrowserShowSummary();
