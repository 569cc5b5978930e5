// `datakit screens [--world W] OUT_DIR`: the mission screens in one headless GUI session on the
// software display, walked through by injected pointer events as `datakit gui` drives its
// pages: the mission browser, the single-player and multiplayer quick-mission set-up and the
// campaign list. Writes missions.bmp, quick.bmp and quick_mp.bmp and prints what each step
// showed.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/random.h"
#include "app/res.h"
#include "datakit/lib/guidata.h"
#include "datakit/lib/quickrun.h"
#include "datakit/lib/terrain_scene.h"
#include "flight/flight.h"
#include "frontend/mpsetup.h"
#include "frontend/shellcalls.h"
#include "gui/gui_internal.h"
#include "gui/guicontrols.h"
#include "missions/browser.h"
#include "missions/campaign.h"
#include "missions/campaignscreen.h"
#include "missions/quick.h"
#include "missions/quicksetup.h"
#include "missions/screenchain.h"

namespace datakit {
namespace {

// Queues one raw input event for the GUI. Nothing reacts until frames run, so callers follow their
// clicks with Frames() or rely on a waiting box to go on running passes.
void Push(uint32_t kind, uint32_t a, uint32_t b) {
  GuiInputEvent e{kind, a, b};
  GuiPushInputEvent(&e);
}
// Events of kind 2 carry the action in the first word and the position packed in the second, x in
// the high half and y in the low: (400, 300) becomes 0x0190012C. Coordinates must lie between 0
// and 65535, since a negative y would set every bit of the x half.
void Pointer(uint32_t action, int32_t x, int32_t y) { Push(2, action, (uint32_t(x) << 16) | uint32_t(y)); }
// Moves to the point, presses and releases there, in that order, without running a frame in
// between.
void ClickAt(int32_t x, int32_t y) {
  Pointer(9, x, y);
  Pointer(1, x, y);
  Pointer(2, x, y);
}
void Frames(int n = 3) {
  for (int i = 0; i < n; ++i) GuiRunFrame();
}

// The list fills in the struct whose address travels as the second parameter, so the message must
// be a sent one: a posted one would arrive after item is gone.
std::string ItemText(GuiWindow* list, int32_t index) {
  GuiListItem item{};
  GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(index)), reinterpret_cast<GuiParam>(&item));
  return item.text;
}

// A click on row `index` of a list box (scrolled into view first).
void ClickRow(GuiWindow* list, int32_t index) {
  // The row is counted from the first visible one. With first 4, index 6 and rows 16 high, the
  // click lands 2 * 16 + 8 = 40 pixels below the top of the item area, the middle of that row.
  GuiListView* v = GuiListViewOf(list);
  if (!v) return;
  int32_t row = index - v->first;
  ClickAt(list->rect.left + v->itemArea.left + 8, list->rect.top + v->itemArea.top + row * v->itemHeight + v->itemHeight / 2);
  Frames();
}

// Opens a drop-down on its arrow and lets go over entry `index` of its pop-up.
void ChooseEntry(GuiWindow* drop, int32_t index) {
  // The press on the arrow is held while frames run, because the pop-up exists only after the list
  // has handled it; the release then happens over the wanted entry, which picks it.
  GuiListView* v = GuiListViewOf(drop);
  if (!v) return;
  int32_t ax = drop->rect.left + v->arrowLeft + 4, ay = (drop->rect.top + drop->rect.bottom) / 2;
  Pointer(9, ax, ay);
  Pointer(1, ax, ay);
  Frames();
  if (v->popup) {
    // The pop-up keeps its layout behind user[0]. With a top margin of 2, rows 14 high and first
    // 0, entry 3 is hit at 2 + 42 + 7 = 51 pixels below the pop-up's top.
    auto* m = reinterpret_cast<GuiDropListMetrics*>(v->popup->user[0]);
    int32_t x = v->popup->rect.left + m->leftMargin + 10;
    int32_t y = v->popup->rect.top + m->topMargin + (index - m->first) * m->rowHeight + m->rowHeight / 2;
    Pointer(9, x, y);
    Pointer(2, x, y);
  }
  Frames();
}

// A click in the middle of a button's image.
void Press(GuiWindow* button) {
  // Null is accepted, so the result of ChildById can be passed straight in. Anything else must be
  // a bitmap control, as the cast below is unchecked.
  if (!button) return;
  GuiRect cell = static_cast<GuiBitmapControl*>(button)->imageCell;
  ClickAt(button->rect.left + (cell.left + cell.right) / 2, button->rect.top + (cell.top + cell.bottom) / 2);
}

// Searches direct children only. A null parent ends the loop before it is dereferenced and gives
// nullptr.
GuiWindow* ChildById(GuiWindow* parent, int32_t id) {
  for (uint32_t i = 0; parent && i < parent->childCount; ++i)
    if (parent->children[i]->id == id) return parent->children[i];
  return nullptr;
}

// Makes window text fit one output line: null becomes empty, each CR or LF becomes a space, and
// trailing spaces go. "Won\r\nLost\n" comes out as "Won  Lost", with two spaces.
std::string OneLine(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The message box as it waits: its title printed, the picture taken when asked, then OK.
struct BoxWatch {
  // Empty means that no picture is wanted.
  fs::path picture;
  // Set only when a picture was written, so it also stays false when no box ever came up.
  bool saved = false;
  // Counts the hook's calls for the box, not the boxes.
  int seen = 0;
};
// Global because the hook receives nothing but the panel. A step assigns a fresh BoxWatch before
// it installs AnswerBox.
BoxWatch watch;

// Runs from GuiModalPassHook and ignores every panel but the message box.
void AnswerBox(GuiWindow* panel) {
  if (panel != GuiMessageBoxPanel()) return;
  // The hook may be called many times while the box waits; only the first call sees seen at 0, so
  // the title is printed and the button clicked once. Another box needs a fresh BoxWatch to be
  // answered.
  if (!watch.seen++) {
    std::printf("box %s\n", panel->text ? panel->text : "");
    // The picture is taken before the click, while the box is still on the display.
    if (!watch.picture.empty()) watch.saved = SavePrimaryBmp(watch.picture);
    Press(ChildById(panel, 1));
  }
}

int32_t ScreenRoot(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) { return GuiWindowProc(w, message, a, b); }

// Starts a new GUI session, so each step begins with an empty root. May return null, which the
// steps test before building anything.
GuiWindow* OpenRoot() {
  GuiOpenSession(ScreenRoot, 0);
  GuiWindow* root = GuiGetRootWindow();
  const uint32_t colours[5] = {0xE0F0E0, 0xFFFFFF, 0x808080, 0x182024, 0x182024};
  if (root) GuiSetColors(root, colours);
  return root;
}

bool Browser(const fs::path& out, std::string* error) {
  GuiWindow* root = OpenRoot();
  MissionKind = 1;
  if (!root || !MissionTypeDialog(root)) {
    *error = "the mission browser could not be built";
    return false;
  }
  // The dialog needs frames to be drawn before the display is saved.
  Frames();
  if (!SavePrimaryBmp(out / "missions.bmp")) {
    *error = "cannot write missions.bmp";
    return false;
  }
  static const char* const kTypes[5] = {"Allied", "Axis", "Allied Training", "Axis Training", "Custom"};
  // Goes from the last type to the first so that the browser is left on "Allied", whose first
  // mission is then used for the summary below.
  for (int type = 4; type >= 0; --type) {
    ChooseEntry(MissionBrowser.types, type);
    std::string line = std::string("type ") + kTypes[type] + ":";
    int32_t rows = GuiSendMessage(MissionBrowser.list, kGuiListCount, 0, 0);
    for (int32_t i = 0; i < rows; ++i) line += " " + ItemText(MissionBrowser.list, i);
    std::printf("%s\n", line.c_str());
  }
  if (GuiSendMessage(MissionBrowser.list, kGuiListCount, 0, 0) > 0) {
    ClickRow(MissionBrowser.list, 0);
    std::printf("summary %s: %s\n", ItemText(MissionBrowser.list, 0).c_str(), OneLine(MissionBrowser.summary->text).c_str());
  }
  GuiCloseSession();
  return true;
}

bool SinglePlayer(const fs::path& out, std::string* error) {
  GuiWindow* root = OpenRoot();
  MissionKind = 0;
  // A fixed seed, set before the screen is built, makes anything it draws from the generator the
  // same in every run.
  RandomSeed(7);
  if (!root || !QuickSetupScreenCreate(root, 0, nullptr)) {
    *error = "the quick-mission set-up could not be built";
    return false;
  }
  Frames();
  if (!SavePrimaryBmp(out / "quick.bmp")) {
    *error = "cannot write quick.bmp";
    return false;
  }
  // Me262 in the second friendly flight: its load-outs.
  GuiWindow** row = QuickScreen.flights[0][1];
  ChooseEntry(row[kQuickType], 2);
  // The type is read back from the drop-down, not assumed, so the output shows which entry the
  // pointer really chose. The load-outs follow in the form "loadout TYPE: A|B|C".
  std::string line = "loadout " + ItemText(row[kQuickType], GuiSendMessage(row[kQuickType], kGuiListGetSelection, 0, 0)) + ":";
  int32_t count = GuiSendMessage(row[kQuickLoadout], kGuiListCount, 0, 0);
  for (int32_t i = 0; i < count; ++i) line += (i ? "|" : " ") + ItemText(row[kQuickLoadout], i);
  std::printf("%s\n", line.c_str());
  // FLY without a friendly plane: the box; then one plane again and FLY.
  ChooseEntry(QuickScreen.flights[0][0][kQuickPlanes], 0);
  watch = BoxWatch{};
  // Installed before FLY is pressed, since the box waits in its own loop and could not be answered
  // from here.
  GuiModalPassHook = AnswerBox;
  Press(QuickScreen.fly);
  Frames();
  ChooseEntry(QuickScreen.flights[0][0][kQuickPlanes], 2);
  // Cleared so that a name found afterwards can only come from the second FLY; with ShellNoteOnly
  // set, the shell notes the mission instead of running it.
  ShellLastMission[0] = 0;
  Press(QuickScreen.fly);
  Frames();
  // Removed before the result is checked, so neither exit leaves the hook behind.
  GuiModalPassHook = nullptr;
  if (!ShellLastMission[0]) {
    *error = std::string("FLY started no mission (") + QuickSetup.fileName + ")";
    GuiCloseSession();
    return false;
  }
  std::printf("start %s\n", ShellLastMission);
  std::printf("file %s\n", QuickSetup.fileName);
  GuiCloseSession();
  return true;
}

// The box comes up while the screen is being created, so the hook has to be in place before that
// call and the picture is taken inside it.
bool Multiplayer(const fs::path& out, std::string* error) {
  GuiWindow* root = OpenRoot();
  MissionKind = 4;
  MpSetupRequest setup;
  setup.host = 1;
  setup.playerCount = 5;
  for (int i = 0; i < 5; ++i) setup.playerSides[i] = 1;
  watch = BoxWatch{out / "quick_mp.bmp"};
  GuiModalPassHook = AnswerBox;
  Frames(1);
  int built = root ? QuickSetupScreenCreate(root, 1, &setup) : 0;
  // Hook and session are both gone before the checks, so the error returns need no cleanup of
  // their own.
  GuiModalPassHook = nullptr;
  GuiCloseSession();
  if (!built) {
    *error = "the multiplayer set-up could not be built";
    return false;
  }
  // AnswerBox sets saved after a successful write, so passing this test shows both that the box
  // appeared and that its picture exists.
  if (!watch.saved) {
    *error = "the multiplayer set-up showed no box";
    return false;
  }
  return true;
}

// The campaign screen's list, two text windows and start button, as the front end will make
// them.
bool Campaigns(std::string* error) {
  GuiWindow* root = OpenRoot();
  MissionKind = 2;
  GuiRect frame{50, 65, 750, 435};
  // A null root or frame window makes everything created after it null, so the single test below
  // covers the whole chain.
  GuiWindow* w = root ? GuiCreateWindow(root, &frame, GuiFramedWindowProc, -1, 0, "DialogA.bmp", 1) : nullptr;
  GuiRect listRect{50, 65, 225, 275}, statusRect{245, 50, 650, 100}, briefRect{245, 110, 650, 270}, startRect{387, 275, 427, 325};
  GuiWindow* list = w ? GuiCreateListBox(w, &listRect, 1, 0) : nullptr;
  GuiWindow* status = w ? GuiCreateTextEdit(w, &statusRect, "TxtFldC.bmp", 2, kGuiEditReadOnly) : nullptr;
  GuiWindow* brief = w ? GuiCreateTextEdit(w, &briefRect, "TxtFldC.bmp", 3, kGuiEditReadOnly) : nullptr;
  GuiWindow* start = w ? GuiCreateBitmapButton(w, &startRect, kCampaignStart, 0x4002, "START", "ButBlk.bmp") : nullptr;
  if (!list || !status || !brief || !start) {
    *error = "the campaign screen could not be built";
    GuiCloseSession();
    return false;
  }
  // The handlers are chained and the controls bound before the list is filled and clicked, so that
  // they are in place for the messages this causes.
  screenchain::Chain(w, CampaignScreenCommand);
  screenchain::Chain(list, CampaignListHandler);
  CampaignScreenBind(list, status, brief, start);
  CampaignListFill(list);
  Frames();
  int32_t rows = GuiSendMessage(list, kGuiListCount, 0, 0);
  // ClickRow runs frames before it returns, so status already holds the text for the row just
  // clicked.
  for (int32_t i = 0; i < rows; ++i) {
    ClickRow(list, i);
    std::printf("campaign %s: %s\n", ItemText(list, i).c_str(), OneLine(status->text).c_str());
  }
  GuiCloseSession();
  return true;
}

// Exit code 2 marks a bad command line; a step that fails gives 1.
int Usage() {
  std::fprintf(stderr, "usage: datakit screens [--world W] OUT_DIR\n");
  return 2;
}

}  // namespace

int ScreensMain(int argc, char** argv) {
  fs::path world, out;
  // Arguments start at 2, after the program and the command name. A second folder, an unknown
  // option or --world without a value ends in Usage.
  for (int i = 2; i < argc; i++) {
    std::string a = argv[i];
    // Paths are made absolute at once, so a later change of working directory cannot redirect
    // them.
    if (a == "--world" && i + 1 < argc) world = fs::absolute(argv[++i]);
    else if (out.empty() && a[0] != '-') out = fs::absolute(a);
    else return Usage();
  }
  if (out.empty()) return Usage();
  fs::create_directories(out);
  SampleWorldSession session;
  session.Open("screens", -1, world);
  ResMount("UI\\*.*");
  std::string error;
  // No shell runs in this walk-through: its mission start and movies only note their names.
  ShellNoteOnly = true;
  bool ok = GuiDisplayOpen(&error);
  if (ok) {
    GuiInit();
    // The first failing step stops the rest, and error keeps its message.
    ok = Browser(out, &error) && SinglePlayer(out, &error) && Multiplayer(out, &error) && Campaigns(&error);
    GuiModalPassHook = nullptr;
    GuiDisplayClose();
  }
  // Flushed before anything goes to stderr, so the steps' lines come before the error when both
  // streams share one output.
  std::fflush(stdout);
  session.Close();
  if (!ok) {
    std::fprintf(stderr, "datakit: screens: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace datakit
