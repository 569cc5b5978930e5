// The hub dialog: the shell's menu over every place of the shell, and the exit confirmation.
#pragma once

#include <cstdint>

#include "gui/gui.h"

struct HubItem {
  int32_t id;
  const char* text;
};
// The four lists (HANGER, INFO ROOM, WAR ROOM, OPTIONS), each ended by a row with id -1.
extern const HubItem HubHangarItems[], HubInfoItems[], HubWarItems[], HubOptionItems[];

int32_t HubRootProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t HubCommandProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int HubBuildLists(GuiWindow* dialog);
// The aircraft panel of an aircraft of the hub's numbering (0 P-38 .. 6 Me 262); 6 (the hangar)
// for any other value.
int32_t ShellAircraftPanel(int aircraft);
