#include "frontend/campaignselect.h"

#include "frontend/mode.h"
#include "frontend/shellcalls.h"
#include "gui/guicontrols.h"
#include "missions/campaign.h"
#include "missions/campaignscreen.h"
#include "missions/screenchain.h"

namespace {

// What the screen keeps.
struct CampaignSelectScreen {
  GuiWindow* root;
  GuiWindow* list;
  GuiWindow* status;
  GuiWindow* next;
  GuiWindow* sides[2];
  GuiHandler panelPrevious;  // the panel's handler before the side boxes' own
};
CampaignSelectScreen Screen{};

const uint32_t kSideColours[5] = {0x00DCDCDC, 0x00FFFFFF, 0x00808080, 0, 0};

// A frame with "DialogB.bmp" holding a read-only text field of the given size.
GuiWindow* TextBox(GuiWindow* panel, GuiRect frame, GuiRect text) {
  GuiWindow* f = GuiCreateWindow(panel, &frame, GuiFramedWindowProc, -1, 2, "DialogB.bmp", 1);
  return f ? GuiCreateTextEdit(f, &text, "TxtFldC.bmp", -1, kGuiEditReadOnly) : nullptr;
}

// The side box: a metal frame with the caption and the two check boxes, which show the side and
// do not choose it.
// Mended: both boxes were set checked before they were grouped, and grouping checks only the
// first, so both showed checked; they are left unchecked, the group checks the first, and the
// box of the selected campaign's side becomes the checked one (ShowSide).
void SideBox(GuiWindow* panel) {
  GuiRect r{245, 75, 395, 150};
  GuiWindow* box = GuiCreateFramePanel(panel, &r, "metalpanel.bmp", 0, 0);
  if (!box) return;
  GuiGrowHeightByFrame(box);
  int32_t border[4] = {0, 0, 0, 0};
  GuiGetFrameBorders(box, border);
  int32_t line = GuiGetFontHeight(0);
  GuiRect caption{border[0], border[1], border[0] + GuiGetTextWidth(0, "select side") + 20, border[1] + line};
  if (GuiWindow* label = GuiCreateTextLabel(box, &caption, "select side", -1, kGuiStyleSingleLine)) GuiSetFont(label, 0);
  int32_t top = caption.bottom;
  const char* names[2] = {"Allied", "Axis"};
  const int32_t ids[2] = {kCampaignSideAllied, kCampaignSideAxis};
  for (int i = 0; i < 2; ++i) {
    top += 5;
    GuiRect c{border[0] + 20, top, box->rect.Width() - border[2], top + line};
    top += line;
    GuiWindow* check = GuiCreateCheckBox(box, &c, names[i], ids[i], 0);
    Screen.sides[i] = check;
    if (!check) continue;
    GuiSetFont(check, 0);
    GuiSetColors(check, kSideColours);
  }
  if (Screen.sides[0] && Screen.sides[1]) GuiGroupCheckBoxes(Screen.sides, 2);
  for (GuiWindow* check : Screen.sides)
    if (check) GuiSetState(check, kGuiStateDisabled, 1);
}

// The side of the campaign on list row `row`: campaign 0 is the Allied one, 1 the Axis one; a
// row of any other campaign leaves the boxes as they are.
void ShowSide(int32_t row) {
  if (row < 0 || !Screen.list || !GuiIsWindowAlive(Screen.list)) return;
  GuiListItem item{};
  GuiSendMessage(Screen.list, kGuiListGetItem, GuiParam(intptr_t(row)), reinterpret_cast<GuiParam>(&item));
  intptr_t index = intptr_t(item.data1);
  if (index != 0 && index != 1) return;
  GuiWindow* check = Screen.sides[index];
  // In the group, setting a box checks it and clears the other.
  if (check && GuiIsWindowAlive(check)) GuiSendMessage(check, kGuiSetCheck, 1, 0);
}

// In front of the panel's handler: the list tells the panel of every change of its selection.
int32_t SidePanelProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiSelectionChanged && Screen.list && GuiIsWindowAlive(Screen.list) &&
      intptr_t(b) == Screen.list->id)
    ShowSide(int32_t(intptr_t(a)));
  if (Screen.panelPrevious) return Screen.panelPrevious(w, message, a, b);
  return GuiWindowProc(w, message, a, b);
}

GuiWindow* Button(GuiWindow* panel, GuiRect r, int32_t id, const char* caption, const char* look, uint32_t scan) {
  GuiPushButton* b = GuiCreateBitmapButton(panel, &r, id, 0x4002, caption, look);
  if (!b) return nullptr;
  b->hotKeyScan = scan;
  b->hotKeyModifiers = 0;
  return b;
}

}  // namespace

int CampaignScreenCreate(GuiWindow* parent) {
  if (!parent) return 0;
  Screen = CampaignSelectScreen{};
  Screen.root = parent;
  ShellCreateHeader(parent);
  ShellCreateFooter(parent);
  GuiRect main{0, 40, 800, 460};
  GuiWindow* panel = GuiCreateWindow(parent, &main, GuiFramedWindowProc, -1, 0, "DialogA.bmp", 1);
  if (!panel) return 0;
  screenchain::Chain(panel, CampaignScreenCommand);
  Screen.panelPrevious = GuiSetHandler(panel, SidePanelProc);
  if (!ShellCreateLabel(panel, 50, 50, 225, 60, "CAMPAIGN", 0, 0)) return 0;
  GuiRect listRect{50, 65, 225, 370};
  Screen.list = GuiCreateListBox(panel, &listRect, 0, kGuiListSortNoCase);
  if (Screen.list) screenchain::Chain(Screen.list, CampaignListHandler);
  SideBox(panel);
  GuiWindow* ok = Button(panel, {295, 210, 345, 260}, kCampaignStart, "OK", "ButBlk.bmp", 28);
  Button(panel, {295, 280, 345, 330}, kCampaignBack, "CANCEL", "ButRed.bmp", 1);
  if (!ShellCreateLabel(panel, 415, 50, 750, 60, "STATUS", 0, 0)) return 0;
  Screen.status = TextBox(panel, {415, 65, 750, 195}, {30, 25, 305, 105});
  if (!ShellCreateLabel(panel, 415, 200, 750, 210, "NEXT MISSION", 0, 0)) return 0;
  Screen.next = TextBox(panel, {415, 215, 750, 370}, {30, 25, 305, 130});
  CampaignScreenBind(Screen.list, Screen.status, Screen.next, ok);
  if (!Screen.list) return 1;
  CampaignListFill(Screen.list);
  int32_t row = GuiSendMessage(Screen.list, kGuiListGetSelection, 0, 0);
  if (row < 0) return 1;
  GuiListItem item{};
  GuiSendMessage(Screen.list, kGuiListGetItem, GuiParam(intptr_t(row)), reinterpret_cast<GuiParam>(&item));
  intptr_t index = intptr_t(item.data1);
  if (index >= 0 && index < CampaignCount) {
    CampaignShowStatus(int(index));
  } else {
    // Mended: a row whose index lies outside the campaign table read a record past its end; it
    // shows empty texts.
    if (Screen.status) GuiSetText(Screen.status, "");
    if (Screen.next) GuiSetText(Screen.next, "");
  }
  return 1;
}
