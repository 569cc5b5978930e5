// The hub dialog: every place of the shell in four columns, opened by the menu button.
#include "frontend/hub.h"

#include <new>

#include "app/mem.h"
#include "frontend/mode.h"
#include "frontend/screens.h"
#include "frontend/shell.h"
#include "gui/guicontrols.h"
#include "sound/music.h"

// Builds the hub dialog and carries out what is chosen in it. HubRootProc creates the dialog when
// the session opens, puts HubCommandProc in front of its handler and has HubBuildLists turn the
// item tables into rows. A row's id comes back as the command's first parameter, so the ids here
// and the ranges tested in HubCommandProc have to agree. Choosing a place requests the shell's
// next screen and then leaves the hub's GUI session.
const HubItem HubHangarItems[] = {{0, "P-38"},   {1, "P-51"},   {2, "P-47"},  {3, "SPITFIRE"},
                                  {4, "Bf 109"}, {5, "FW 190"}, {6, "Me 262"}, {-1, nullptr}};
const HubItem HubInfoItems[] = {{10, "WELCOME"}, {7, "AIR FORCES"}, {9, "GROUND FORCES"}, {8, "HISTORY"}, {-1, nullptr}};
// Ids 12 to 15 go unchanged to ShellOpenModeScreen as the mode kind, so renumbering them would
// open another screen.
const HubItem HubWarItems[] = {{11, "ACES"},          {12, "SINGLE MISSION"}, {13, "CAMPAIGN"},
                               {15, "QUICK MISSION"}, {14, "MULTIPLAY"},      {16, "MISSION BUILDER"},
                               {-1, nullptr}};
const HubItem HubOptionItems[] = {{200, "GAME OPTIONS"}, {300, "EXIT GAME"}, {-1, nullptr}};

// The bounds test protects the table lookup: 2 gives panel 7, while -1 or 7 gives 6.
int32_t ShellAircraftPanel(int aircraft) {
  static const int32_t kPanels[7] = {23, 15, 7, 27, 11, 31, 19};
  return aircraft >= 0 && aircraft < 7 ? kPanels[aircraft] : 6;
}

namespace {

// The rows of one list from y down, each h high; answers the bottom of the last row.
int32_t AddRows(GuiWindow* dialog, const HubItem* items, int32_t left, int32_t right, int32_t y, int32_t h) {
  static const uint32_t kColours[5] = {0x00FFFFFF, 0x00C8FFC8, 0x00808080, 0x00000000, 0x00000000};
  for (const HubItem* item = items; item->id != -1; ++item) {
    void* storage = PoolGUIWindow ? PoolAllocFixed(PoolGUIWindow) : nullptr;
    // With no pool, or none of its storage left, the list ends early and the result is the bottom
    // of the rows that were made.
    if (!storage) break;
    GuiWindow* row = new (storage) GuiWindow();
    // Has to follow the placement new, since the constructor runs on the raw storage.
    row->storagePool = PoolGUIWindow;
    GuiRect r{left, y, right, y + h};
    GuiConstructWindow(row, dialog, &r, item->id, 0x1212, item->text, nullptr, 2, nullptr);
    GuiSetColors(row, kColours);
    y += h;
  }
  return y;
}

GuiWindow* Heading(GuiWindow* dialog, int32_t left, int32_t top, int32_t right, int32_t bottom, const char* text) {
  GuiRect r{left, top, right, bottom};
  GuiWindow* label = GuiCreateTextLabel(dialog, &r, text, -1, 0);
  if (label) GuiSetFont(label, 0);
  return label;
}

}  // namespace

// Positions follow the font heights. With h0 at 20 and h2 at 16 rows are 26 high and start at 80;
// the four info rows end at 184 and the options heading starts at 210. A heading that cannot be
// made stops the build with 0, keeping what is already there.
int HubBuildLists(GuiWindow* dialog) {
  const int32_t h0 = GuiGetFontHeight(0), h2 = GuiGetFontHeight(2);
  const int32_t rowHeight = h2 + 10;
  if (!Heading(dialog, 100, 50, 300, h0 + 50, "HANGER")) return 0;
  AddRows(dialog, HubHangarItems, 100, 300, h0 + 60, rowHeight);
  if (!Heading(dialog, 325, 50, 525, h0 + 50, "INFO ROOM")) return 0;
  int32_t infoBottom = AddRows(dialog, HubInfoItems, 325, 525, h0 + 60, rowHeight);
  const int32_t y = infoBottom + rowHeight;
  if (!Heading(dialog, 325, y, 525, y + h0, "OPTIONS")) return 0;
  AddRows(dialog, HubOptionItems, 325, 525, y + h0 + 10, rowHeight);
  if (!Heading(dialog, 550, 50, 750, h0 + 50, "WAR ROOM")) return 0;
  AddRows(dialog, HubWarItems, 550, 750, h0 + 60, rowHeight);
  return 1;
}

int32_t HubRootProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiSessionOpened) return window && window->ops ? window->ops->proc(window, message, a, b) : 0;
  GuiRect r{0, 0, 800, 600};
  GuiWindow* dialog = GuiCreateWindow(window, &r, GuiFramedWindowProc, -1, 0x10, "OptionDialog.bmp", 1);
  if (!dialog) return 0;
  GuiHandler previous = GuiSetHandler(dialog, HubCommandProc);
  // HubCommandProc reads user slot 0 as the handler to pass other messages to, so it is stored
  // before the dialog gets its children.
  GuiSetUserSlot(dialog, 0, reinterpret_cast<uintptr_t>(previous));
  GuiRect back{700, 490, 750, 550};
  if (GuiPushButton* button = GuiCreateBitmapButton(dialog, &back, 100, 0x4002, "BACK", "ButRed.bmp")) {
    button->hotKeyScan = 1;
    button->hotKeyModifiers = 0;
  }
  HubBuildLists(dialog);
  MusicStopAll();
  return 0;
}

// Messages other than commands go to the replaced handler, or to the window's own procedure if
// there was none.
int32_t HubCommandProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  auto previous = reinterpret_cast<GuiHandler>(window->user[0]);
  if (message != kGuiCommand) {
    if (previous) return previous(window, message, a, b);
    return window->ops ? window->ops->proc(window, message, a, b) : 0;
  }
  const int32_t id = int32_t(a);
  if (id >= 0 && id <= 6) {
    Shell.lastAircraft = uint8_t(id);
    ShellRequestScreen(ShellAircraftPanel(id));
    GuiEndSession();
  } else if (id >= 7 && id <= 10) {
    // Ids 7 to 16 keep one order: request the screen to return to, close the hub's session, then
    // open the new place.
    ShellRequestScreen(5);
    GuiCloseSession();
    RefViewerOpen(id);
  } else if (id == 11) {
    ShellRequestScreen(2);
    GuiCloseSession();
    RefViewerOpen(11);
  } else if (id >= 12 && id <= 15) {
    ShellRequestScreen(2);
    GuiCloseSession();
    ShellOpenModeScreen(id);
  } else if (id == 16) {
    ShellRequestScreen(2);
    GuiCloseSession();
    ShellOpenBuilder();
  } else if (id == 100) {
    GuiEndSession();
    // Opening the hub stopped all music, so going back starts the current screen's music again.
    MusicPlayForScreen(Shell.currentScreen);
  } else if (id == 200) {
    GuiSetBitmapByName(GuiGetRootWindow(), "kioskMission.bmp", 0);
    GuiSetUserSlot(window, 1, 0);
    return OptionsOpen(window);
  } else if (id == 300) {
    // Only answer 1 exits; with any other the hub stays open.
    if (GuiMessageBox("confirm exit", "Yes", "No", nullptr, "Are you sure you wish to exit Falvoren?") == 1)
      ShellExit();
  }
  return 0;
}
