// NOT YET BUILT: the quick-mission set-up screen's controls, its announcement of a flight's
// PLANES choice and its reset, until that screen lands. The announcement reports the flight's
// PLANES selection to the table frame as the screen does; the reset destroys the main window.
#include "missions/quicksetup.h"

QuickSetupControls QuickScreen{};

int32_t QuickSetupNotifySelection(int side, int flight) {
  if (side < 0 || side > 1 || flight < 0 || flight > 3) return 0;
  GuiWindow* planes = QuickScreen.flights[side][flight][kQuickPlanes];
  if (!planes || !GuiIsWindowAlive(planes) || !QuickScreen.table || !GuiIsWindowAlive(QuickScreen.table)) return 0;
  int32_t entry = GuiSendMessage(planes, kGuiListGetSelection, 0, 0);
  if (entry <= 0) return 0;
  GuiSendMessage(QuickScreen.table, kGuiSelectionChanged, GuiParam(intptr_t(entry)), GuiParam(intptr_t(planes->id)));
  return 1;
}

void QuickSetupReset() {
  if (QuickScreen.main && GuiIsWindowAlive(QuickScreen.main)) GuiDestroyWindow(QuickScreen.main);
  QuickScreen = QuickSetupControls{};
}
