// The mode screens opened from the war room, the header, footer and label every front-end GUI
// screen is framed with, and the launch of a chosen mission.
#include "frontend/mode.h"

#include <cstdio>

#include "app/clock.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "frontend/screens.h"
#include "frontend/shell.h"
#include "game/session.h"
#include "gui/guicontrols.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "world/registry.h"

uint8_t ShellModeKind = 12;

const char* ShellHeaderBitmap(int kind) {
  static const char* const kHeaders[8] = {"HdrSM.bmp",      "HdrCMPN.bmp",  "HdrQM.bmp",   "HdrQM.bmp",
                                          "HdrConnect.bmp", "HdrLobby.bmp", "HdrHost.bmp", "HdrJoin.bmp"};
  return kind >= 12 && kind <= 19 ? kHeaders[kind - 12] : nullptr;
}

void ShellOpenModeScreen(int kind) {
  ShellModeKind = uint8_t(kind);
  ShellRunGuiScreen(ShellModeRootProc);
}

int32_t ShellModeRootProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiSessionOpened) return window && window->ops ? window->ops->proc(window, message, a, b) : 0;
  GuiWindow* root = GuiGetRootWindow();
  if (root) GuiSetBitmapByName(root, "KioskMission.bmp", 0);
  switch (ShellModeKind) {
    case 12:
      MissionKind = 1;
      MissionTypeDialog(root);
      break;
    case 13:
      MissionKind = 2;
      CampaignScreenCreate(root);
      break;
    case 14:
      MissionKind = 4;
      return NetConnectScreen(root);
    case 15:
      MissionKind = 0;
      QuickSetupScreenCreate(root, 0, nullptr);
      break;
    default:
      break;
  }
  return 0;
}

GuiWindow* ShellCreateHeader(GuiWindow* parent) {
  GuiRect r{0, 0, 800, 40};
  GuiWindow* w = GuiCreateWindow(parent, &r, GuiFramedWindowProc, -1, 0, nullptr, 1);
  if (!w) return nullptr;
  // Mended: a kind outside 12..19 read past the end of the header table; such a header has no
  // bitmap.
  if (const char* name = ShellHeaderBitmap(ShellModeKind))
    GuiSendMessage(w, kGuiSetBitmapName, reinterpret_cast<GuiParam>(name), 0);
  return w;
}

GuiWindow* ShellCreateFooter(GuiWindow* parent) {
  GuiRect r{0, 460, 800, 600};
  GuiWindow* w = GuiCreateWindow(parent, &r, GuiFramedWindowProc, -1, 2, nullptr, 1);
  if (w) GuiSendMessage(w, kGuiSetBitmapName, reinterpret_cast<GuiParam>("FooterWR.bmp"), 0);
  return w;
}

int ShellCreateLabel(GuiWindow* parent, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text,
                     int32_t id, uint32_t style) {
  GuiRect r{left, top, right, bottom};
  GuiWindow* label = GuiCreateTextLabel(parent, &r, text, id, style | kGuiStyleSingleLine);
  if (!label) return 0;
  GuiSetFont(label, 2);
  return 1;
}

int ShellLaunchMission(const char* missionFile) {
  if (MissionKind == 0) {
    PlannerMenuBar = nullptr;
    // The world's session was torn down when the last flight ended: a fresh one takes the
    // mission (reading into the freed pools would lose it).
    SessionReset();
    MissionClearTables();
    EntityDestroyAll();
    if (MissionLoaded) {
      TriggerListFree(MissionTriggers);
      EntityDestroyAll();
    }
    // Mended: a mission file that could not be read still entered a flight with nothing in
    // it; the shell stays, with a message box naming the file.
    if (!missionFile || !MissionRead(missionFile, 0)) {
      char text[320];
      std::snprintf(text, sizeof text, "The mission %s cannot be read.", missionFile ? missionFile : "(none)");
      GuiMessageBox("mission", "OK", nullptr, nullptr, text);
      return 0;
    }
    MissionLoaded = 1;
    StateStackPush(&GameStates, kStateFlightEnter, FlightEnter, 0);
    SimClock.timeScale = 1.0f;
    GuiEndSession();
    return 1;
  }
  if (MissionKind == 1 || MissionKind == 2) {
    ShellRunGuiScreen(PlannerScreenProc);
    if (missionFile) PlannerLoadMission(GuiGetRootWindow(), missionFile, 9);
    return 1;
  }
  return 0;
}
