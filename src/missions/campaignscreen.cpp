// The campaign screen's list, status, briefing and start.
#include "missions/campaignscreen.h"

#include <cstdio>
#include <cstring>

#include "app/res.h"
#include "frontend/shellcalls.h"
#include "game/session.h"
#include "gui/guicontrols.h"
#include "missions/browser.h"
#include "missions/campaign.h"
#include "missions/screenchain.h"

CampaignScreenControls CampaignScreen;

namespace {

using screenchain::CallPrevious;

bool Alive(GuiWindow* w) { return w && GuiIsWindowAlive(w); }

// The campaign index of the list's selected row; -1 when none is selected.
int SelectedCampaign() {
  GuiWindow* list = CampaignScreen.list;
  if (!Alive(list)) return -1;
  int32_t row = GuiSendMessage(list, kGuiListGetSelection, 0, 0);
  if (row < 0) return -1;
  GuiListItem item{};
  GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(row)), reinterpret_cast<GuiParam>(&item));
  int index = int(intptr_t(item.data1));
  return index >= 0 && index < CampaignCount ? index : -1;
}

}  // namespace

void CampaignScreenBind(GuiWindow* list, GuiWindow* status, GuiWindow* briefing, GuiWindow* start) {
  CampaignScreen = CampaignScreenControls{list, status, briefing, start};
}

int32_t CampaignListFill(GuiWindow* list) {
  static CampaignRow rows[kCampaignRecords];
  int count = CampaignListRead(rows, kCampaignRecords);
  if (!Alive(list)) return 0;
  for (int i = 0; i < count; ++i) {
    GuiListItem item{};
    std::snprintf(item.text, sizeof item.text, "%s", rows[i].name);
    item.data1 = uintptr_t(rows[i].index);
    GuiSendMessage(list, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
  }
  return GuiSendMessage(list, kGuiListSelect, 0, 0);
}

void CampaignShowStatus(int index) {
  if (index < 0 || index >= CampaignCount) return;
  const CampaignRecord& r = CampaignRecords[index];
  char text[96];
  std::snprintf(text, sizeof text, "Missions Completed: %d\nMissions Remaining: %d\n", r.completedShown, r.remaining);
  if (Alive(CampaignScreen.status)) GuiSetText(CampaignScreen.status, text);
  if (r.remaining <= 0) {
    if (Alive(CampaignScreen.briefing)) GuiSetText(CampaignScreen.briefing, "Finished");
    if (Alive(CampaignScreen.start)) GuiSetState(CampaignScreen.start, kGuiStateDisabled, 1);
    return;
  }
  if (Alive(CampaignScreen.start)) GuiSetState(CampaignScreen.start, kGuiStateDisabled, 0);
  MissionListReset();
  if (!Alive(CampaignScreen.briefing)) return;
  // The air file is found by its name like any mission file.
  MissionRegisterFiles();
  GuiSetText(CampaignScreen.briefing, " ");
  if (r.currentAir[0] && MissionListReadHeader(r.currentAir)) GuiSetText(CampaignScreen.briefing, MissionEntries[0].summary);
}

int32_t CampaignListHandler(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  int32_t result = CallPrevious(w, message, a, b);
  if (message == kGuiLeftDown || message == kGuiKeyDown) {
    int index = SelectedCampaign();
    if (index >= 0) CampaignShowStatus(index);
  }
  return result;
}

int32_t CampaignScreenCommand(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiCommand && a == kCampaignBack) {
    GuiEndSession();
    return 1;
  }
  if (message != kGuiCommand || a != kCampaignStart) return CallPrevious(w, message, a, b);
  // Mended: the start ran without a selected row, and for campaigns beyond the two that have
  // status files; it needs a listed campaign with missions left and a status file name.
  int index = SelectedCampaign();
  if (index < 0 || CampaignRecords[index].remaining <= 0 || !CampaignRecords[index].currentMission[0]) return 1;
  if (!CampaignBegin(index)) return 1;
  char mission[kCampaignNameSize];
  std::snprintf(mission, sizeof mission, "%s", CampaignRecords[index].currentMission);
  if (index == 0) ShellPlayMovie("AlliedIntro.wve");
  else if (index == 1) ShellPlayMovie("AxisIntro.wve");
  if (GuiWindow* root = GuiGetRootWindow()) GuiInvalidateRect(root, nullptr);
  DebriefPending = 1;
  // Mended: the session was closed at once, freeing this window while its own message was
  // still being handled; it ends at the end of the frame instead.
  GuiEndSession();
  ResMountPattern("*.sqs");
  ResMountPattern("*.sqg");
  SessionRegisterDataPatterns();
  ShellStartMission(mission);
  return 1;
}
