// The quick-mission set-up screen.
#include "missions/quicksetup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/random.h"
#include "frontend/mpsetup.h"
#include "frontend/shellcalls.h"
#include "gui/guicontrols.h"
#include "missions/loadouts.h"
#include "missions/quick.h"
#include "missions/screenchain.h"
#include "multi/chat.h"

// Builds the quick-mission set-up screen, keeps its window handles in QuickScreen and turns the
// player's selections into QuickSetup. QuickSetupScreenCreate makes the frames, chains the message
// handlers, fills the table and the options, and only then picks the starting entries, since the
// load-out lists depend on the chosen types. While the screen is up, a new TYPE refills the
// LOADOUT list of its row, and FLY starts the generator, which reads the controls back through
// QuickSetupReadControls. The same screen serves single player (mode 0) and a multiplayer lobby
// (mode 1), where host and client get other handlers and the client's controls are disabled.
// QuickSetupReset destroys the windows and clears the handles.
QuickSetupControls QuickScreen;

// Each entry's position equals its number: PlanesZero tests for position 0 and the starting
// selections use position 1 to mean one plane.
const char* const QuickPlanesEntries[5] = {"0", "1", "2", "3", "4"};
// The order carries meaning, as the record stores position + 1: "Ace" at 0 becomes skill 1 and
// "Rookie" at 3 becomes 4.
const char* const QuickSkillEntries[4] = {"Ace", "Veteran", "Experienced", "Rookie"};
// The multiplayer starting types are positions in this list and the enemy one, so reordering
// either changes which aircraft a flight starts with.
const char* const QuickFriendTypes[7] = {"Fw190", "Bf109", "Me262", "P38", "P47", "P51", "Spitfire"};
const char* const QuickEnemyTypes[14] = {"Fw190", "Bf109", "Me262", "P38", "P47",   "P51",  "Spitfire",
                                         "B17",   "B24",   "B26",   "C47", "Ar234", "Ju88", "He111"};
// Read back with atof, so every entry must stay a plain number in feet. DropDown selects the first
// entry, which makes 30000 the starting altitude.
const char* const QuickAltitudes[8] = {"30000", "20000", "10000", "5000", "2000", "1000", "500", "100"};
const char* const QuickTimesOfDay[4] = {"Dawn", "Noon", "Dusk", "Night"};
const char* const QuickSituations[3] = {"None", "Advantage", "Disadvantage"};
const char* const QuickSeparations[4] = {"1", "2", "3", "5"};
const char* const QuickTargets[5] = {"None", "Small Division", "City", "Airbase", "Bridge"};
const char* const QuickDefenses[3] = {"None", "Light AA", "Heavy AA"};

namespace {

const char* const kWeathers[1] = {"Clear"};

// A view of a text array, which it does not own; the array has to outlive the DropDown call that
// reads it.
struct EntryList {
  const char* const* texts;
  int count;
};
// Takes the count from the array's type, so adding an entry to a list needs no second change
// elsewhere.
template <int N>
constexpr EntryList List(const char* const (&texts)[N]) {
  return {texts, N};
}

const char* const kOptionLabels[kQuickOptions] = {"ALTITUDE", "WEATHER", "TIME OF DAY", "SITUATION",
                                                  "SEPARATION", "TARGET", "DEFENSE"};
// Must keep the order of kOptionLabels: one index picks the label, the entries, the control's id
// and its place in QuickScreen.options.
const EntryList kOptionEntries[kQuickOptions] = {List(QuickAltitudes), List(kWeathers),        List(QuickTimesOfDay),
                                                 List(QuickSituations), List(QuickSeparations), List(QuickTargets),
                                                 List(QuickDefenses)};

// Columns of the table: left and right of each drop-down and its label.
struct Column {
  const char* label;
  int32_t left, right;
};
// Column 0 heads the flight numbers and has no drop-down; the four drop-downs of a row use columns
// 1 to 4.
const Column kColumns[5] = {{"FLIGHT", 40, 88}, {"PLANES", 90, 143}, {"SKILL", 145, 238}, {"TYPE", 240, 318},
                            {"LOADOUT", 320, 448}};
// Indexed by side, then flight. The closest rows are 26 apart (56 and 82), so a height of 22
// leaves at least 4 between drop-downs.
const int32_t kRowTops[2][4] = {{56, 82, 110, 138}, {182, 210, 238, 266}};
constexpr int32_t kRowHeight = 22;


using screenchain::CallPrevious;
using screenchain::Chain;
using screenchain::Label;


// Text longer than the item's buffer is cut, not overrun. The data value travels with the entry
// and is read back from data1.
void AddEntry(GuiWindow* list, const char* text, uintptr_t data) {
  GuiListItem item{};
  std::snprintf(item.text, sizeof item.text, "%s", text);
  item.data1 = data;
  GuiSendMessage(list, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
}

// Gives each entry its position as data and selects the first, so a new list starts with a
// selection. Null when the control cannot be made, which the callers turn into a failed build.
GuiWindow* DropDown(GuiWindow* parent, GuiRect r, int32_t id, EntryList entries) {
  GuiWindow* list = GuiCreateDropDown(parent, &r, id, kGuiStyleTextLeft);
  if (!list) return nullptr;
  for (int i = 0; i < entries.count; ++i) AddEntry(list, entries.texts[i], uintptr_t(i));
  GuiSendMessage(list, kGuiListSelect, 0, 0);
  return list;
}

// A missing or destroyed control reads as -1, the same as no selection, so callers need only one
// test.
int32_t Selected(GuiWindow* list) {
  return list && GuiIsWindowAlive(list) ? GuiSendMessage(list, kGuiListGetSelection, 0, 0) : -1;
}

// The selected entry; false when there is none.
bool SelectedItem(GuiWindow* list, GuiListItem* out) {
  // On false the caller's item is left untouched; on true it is cleared before the list fills it.
  int32_t index = Selected(list);
  if (index < 0) return false;
  *out = GuiListItem{};
  GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(index)), reinterpret_cast<GuiParam>(out));
  return true;
}

void Select(GuiWindow* list, int32_t index) {
  if (list) GuiSendMessage(list, kGuiListSelect, GuiParam(intptr_t(index)), 0);
}

// A missing control gives -1 and so does not count as zero planes.
bool PlanesZero(GuiWindow* planes) { return Selected(planes) == 0; }

// The state sent is "disabled", hence the inverted value: 1 greys the control, 0 frees it.
void SetRowEnabled(int side, int flight, bool enabled) {
  for (int column = 0; column < 4; ++column)
    if (GuiWindow* w = QuickScreen.flights[side][flight][column]) GuiSetState(w, kGuiStateDisabled, enabled ? 0 : 1);
}

}  // namespace

// ---- Load-outs -------------------------------------------------------------------------------

void QuickLoadoutListFill(GuiWindow* list, const char* typeName) {
  // Replaces the whole content of a LOADOUT list with the rows that belong to the named aircraft
  // type.
  if (!list || !GuiIsWindowAlive(list)) return;
  // Deletes entry 0 until the list is empty; stopping at a refused delete keeps this from looping
  // forever.
  while (GuiSendMessage(list, kGuiListCount, 0, 0) > 0)
    if (!GuiSendMessage(list, kGuiListDelete, 0, 0)) break;
  int code = QuickAircraftTypeCode(typeName);
  int first = 0;
  // Relies on a type's rows standing together in the table: this finds the first one, and the loop
  // below stops at the first row of another type. A null or empty key ends the table.
  while (first < kLoadoutRows && LoadoutRows[first].key && LoadoutRows[first].key[0] && LoadoutRows[first].ownerType != code)
    ++first;
  // An unknown aircraft name has code -1 and adds no rows. Each entry carries the load-out's own
  // index as data, because its position in this list says nothing about its place among all
  // load-outs.
  if (code >= 0)
    for (int i = first; i < kLoadoutRows && LoadoutRows[i].key && LoadoutRows[i].key[0] && LoadoutRows[i].ownerType == code; ++i)
      AddEntry(list, LoadoutRows[i].text, uintptr_t(intptr_t(LoadoutRows[i].index)));
  Select(list, 0);
}

// ---- Building ----------------------------------------------------------------------------------

int QuickSetupTableCreate(GuiWindow* table, int mode) {
  (void)mode;
  if (!Label(table, {15, 56, 60, 78}, "FRIEND") || !Label(table, {15, 182, 60, 206}, "ENEMY")) return 0;
  for (const Column& c : kColumns)
    if (!Label(table, {c.left, 26, c.right, 48}, c.label)) return 0;
  for (int side = 0; side < 2; ++side)
    for (int flight = 0; flight < 4; ++flight) {
      char number[2] = {char('1' + flight), 0};
      if (!Label(table, {55, kRowTops[side][flight], 88, kRowTops[side][flight] + kRowHeight}, number)) return 0;
    }
  for (int side = 0; side < 2; ++side)
    for (int flight = 0; flight < 4; ++flight) {
      // A control's id is its row's base id plus its column. QuickTypeSelectionHandler recognises
      // a TYPE by an id ending in 2, so the numbering and that test must change together.
      int32_t top = kRowTops[side][flight], id = QuickRowId(side, flight);
      // Takes a kColumns index, where FLIGHT is 0, so PLANES is 1 here although it is the row's
      // first drop-down.
      auto rect = [&](int column) { return GuiRect{kColumns[column].left, top, kColumns[column].right, top + kRowHeight}; };
      // A placeholder entry; QuickSetupScreenCreate replaces it through QuickLoadoutListFill once
      // the row has a type.
      const char* const standard[1] = {"Standard"};
      GuiWindow** row = QuickScreen.flights[side][flight];
      row[kQuickPlanes] = DropDown(table, rect(1), id + kQuickPlanes, List(QuickPlanesEntries));
      row[kQuickSkill] = DropDown(table, rect(2), id + kQuickSkill, List(QuickSkillEntries));
      row[kQuickType] = DropDown(table, rect(3), id + kQuickType, side == 0 ? List(QuickFriendTypes) : List(QuickEnemyTypes));
      row[kQuickLoadout] = DropDown(table, rect(4), id + kQuickLoadout, List(standard));
      for (int column = 0; column < 4; ++column)
        if (!row[column]) return 0;
    }
  return 1;
}

int QuickSetupOptionsCreate(GuiWindow* options) {
  for (int i = 0; i < kQuickOptions; ++i) {
    // Rows are 28 apart: the first starts at 26 and the seventh at 26 + 28 * 6 = 194, ending at
    // 216 within the frame's height of 250.
    int32_t top = 26 + 28 * i;
    // Mended: the labels were centred in 10..90 and the widest ("TIME OF DAY") ran up to its
    // drop-down at 95; their column is centred further left and the drop-downs start at 106.
    if (!Label(options, {4, top, 100, top + 24}, kOptionLabels[i])) return 0;
    QuickScreen.options[i] = DropDown(options, {106, top, 210, top + 22}, kQuickOptionId + i, kOptionEntries[i]);
    if (!QuickScreen.options[i]) return 0;
  }
  return 1;
}

int QuickSetupScreenCreate(GuiWindow* parent, int mode, const MpSetupRequest* setup) {
  // Single player must come without a lobby request and multiplayer with one. The check precedes
  // the clearing below, so a refused call leaves the current handles as they were.
  if ((mode == 0 && setup) || (mode == 1 && !setup) || (mode != 0 && mode != 1) || !parent) return 0;
  // Only forgets the handles and destroys no window; QuickSetupReset does that.
  QuickScreen = QuickSetupControls{};
  QuickScreen.mode = mode;
  if (mode == 0) QuickScreen.parent = parent;
  QuickScreen.header = ShellCreateHeader(parent);
  QuickScreen.footer = ShellCreateFooter(parent);
  // The chat sits in the footer in multiplayer only, and the build goes on without it if it cannot
  // be made.
  if (mode == 1 && QuickScreen.footer) {
    GuiRect r{110, 10, 690, 130};
    QuickScreen.chat = ChatWindowCreate(QuickScreen.footer, &r);
    if (QuickScreen.chat) GuiSetTimer(QuickScreen.chat, 250);
  }
  GuiRect mainRect{0, 40, 800, 460};
  GuiWindow* main = GuiCreateWindow(parent, &mainRect, GuiFramedWindowProc, -1, 0, "DialogA.bmp", 1);
  if (!main) return 0;
  QuickScreen.main = main;
  // QuickSetupFlyHandler reads the mode from this slot to decide whether CANCEL is its to handle.
  GuiSetUserSlot(main, screenchain::kModeSlot, uintptr_t(mode));
  // QuickSetupReadControls looks for this mark before it touches any control.
  screenchain::Mark(main, &QuickScreen);
  if (mode == 0) {
    Chain(main, QuickSetupFlyHandler);
  } else {
    Chain(main, setup->host ? MpSetupHostProc : MpSetupClientProc);
    GuiSetTimer(main, 250);
  }
  GuiRect tableRect{40, 50, 520, 380}, optionsRect{540, 50, 760, 300};
  QuickScreen.table = GuiCreateWindow(main, &tableRect, GuiFramedWindowProc, -1, 0, "DialogB.bmp", 1);
  QuickScreen.optionsFrame = GuiCreateWindow(main, &optionsRect, GuiFramedWindowProc, -1, 0, "DialogB.bmp", 1);
  if (!QuickScreen.table || !QuickScreen.optionsFrame) return 0;
  if (mode == 0) {
    Chain(QuickScreen.table, QuickTypeSelectionHandler);
  } else {
    Chain(QuickScreen.table, MpSetupForwardSelection);
    Chain(QuickScreen.optionsFrame, MpSetupForwardSelection);
  }
  GuiRect flyRect{590, 310, 630, 360}, cancelRect{670, 310, 710, 360};
  QuickScreen.fly = GuiCreateBitmapButton(main, &flyRect, kQuickFly, 0x4002, "FLY", "ButBlk.bmp");
  QuickScreen.cancel = GuiCreateBitmapButton(main, &cancelRect, kQuickCancel, 0x4002, "CANCEL", "ButRed.bmp");
  if (!QuickScreen.fly || !QuickScreen.cancel) return 0;
  // Mended: CANCEL had no hot key, so Esc did nothing on this screen; like every front-end
  // CANCEL it answers Esc.
  QuickScreen.cancel->hotKeyScan = 1;
  // A client sees FLY but cannot press it; only the host can start.
  if (mode == 1 && !setup->host) GuiSetState(QuickScreen.fly, kGuiStateDisabled, 1);
  if (!QuickSetupTableCreate(QuickScreen.table, mode) || !QuickSetupOptionsCreate(QuickScreen.optionsFrame)) return 0;

  // Positions in the two type lists, one per flight: the first friendly flight gets 6, "Spitfire",
  // and the first enemy flight 0, "Fw190".
  static const int kMpFriendTypes[4] = {6, 2, 4, 3}, kMpEnemyTypes[4] = {0, 5, 1, 4};
  if (mode == 0) {
    // One plane in the first flight of each side, so FLY works on an untouched screen; without a
    // friendly plane there the generator refuses.
    Select(QuickScreen.flights[0][0][kQuickPlanes], 1);
    Select(QuickScreen.flights[1][0][kQuickPlanes], 1);
  }
  for (int side = 0; side < 2; ++side)
    for (int flight = 0; flight < 4; ++flight) {
      GuiWindow* type = QuickScreen.flights[side][flight][kQuickType];
      if (mode == 1) {
        Select(type, side == 0 ? kMpFriendTypes[flight] : kMpEnemyTypes[flight]);
      } else {
        // Mended: every TYPE started at rand() mod 13, beyond the seven friendly entries; each
        // starts at one of its own list's entries.
        int count = GuiSendMessage(type, kGuiListCount, 0, 0);
        Select(type, count > 0 ? RandomRuntime() % count : 0);
      }
    }
  // Has to follow the choice of types above, as each list is filled for the type its row now
  // shows.
  for (int side = 0; side < 2; ++side)
    for (int flight = 0; flight < 4; ++flight) {
      GuiListItem type;
      if (SelectedItem(QuickScreen.flights[side][flight][kQuickType], &type))
        QuickLoadoutListFill(QuickScreen.flights[side][flight][kQuickLoadout], type.text);
    }
  if (mode == 0) return 1;
  // The client's table and options are for viewing only, and its players are not placed here.
  if (!setup->host) {
    for (int side = 0; side < 2; ++side)
      for (int flight = 0; flight < 4; ++flight) SetRowEnabled(side, flight, false);
    for (GuiWindow* option : QuickScreen.options) GuiSetState(option, kGuiStateDisabled, 1);
    return 1;
  }
  // Clamped to 0..kMpSetupPlayers so the loop stays within the request's player entries.
  int players = setup->playerCount < 0 ? 0 : setup->playerCount > kMpSetupPlayers ? kMpSetupPlayers : setup->playerCount;
  for (int p = 0; p < players; ++p) {
    int sideNumber = setup->playerSides[p];
    // Mended: a side outside 1..2 indexed beyond the two sides' flights; such a player is skipped.
    if (sideNumber != 1 && sideNumber != 2) continue;
    // Each player takes the first flight of his side that still has zero planes, and setting it to
    // 1 marks it as taken: three players on side 1 fill friendly flights 1, 2 and 3.
    int side = sideNumber - 1, flight = 0;
    while (flight < 4 && !PlanesZero(QuickScreen.flights[side][flight][kQuickPlanes])) ++flight;
    if (flight < 4) {
      Select(QuickScreen.flights[side][flight][kQuickPlanes], 1);
    } else {
      // Mended: the box opened its own modal loop in the middle of the lobby's drain that
      // builds this screen, beside any other box the network raised. It is one of the
      // network's boxes, shown once the drain is over (the screen is whole by then).
      MpSetupShowBox("Hey that's not fair!", "Too many players on one side.  Maximum is 4.");
      break;
    }
  }
  // Runs after the players are placed, so the host can edit just the flights that have planes.
  for (int side = 0; side < 2; ++side)
    for (int flight = 0; flight < 4; ++flight)
      if (PlanesZero(QuickScreen.flights[side][flight][kQuickPlanes])) SetRowEnabled(side, flight, false);
  return 1;
}

// ---- Handlers -------------------------------------------------------------------------------------

int32_t QuickSetupFlyHandler(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiCommand) {
    if (a == kQuickCancel && w->user[screenchain::kModeSlot] == 0) {
      GuiEndSession();
      return 1;
    }
    if (a == kQuickFly) {
      // When the generator returns 0, as for a missing friendly plane, no mission starts and the
      // screen stays up.
      if (QuickMissionGenerate(0)) ShellStartMission("QuickMission.mis");
      return 1;
    }
  }
  return CallPrevious(w, message, a, b);
}

int32_t QuickTypeSelectionHandler(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiSelectionChanged && int32_t(intptr_t(b)) % 10 == 2) {
    // Mended: the control with the next id was refilled whatever it was; only the LOADOUT
    // drop-down of the TYPE's own row is.
    int32_t id = int32_t(intptr_t(b));
    // Searches for the row by id and also by parent, so a control elsewhere with the same id
    // changes nothing. The message still goes on to the previous handler afterwards.
    for (int side = 0; side < 2; ++side)
      for (int flight = 0; flight < 4; ++flight) {
        GuiWindow** row = QuickScreen.flights[side][flight];
        if (!row[kQuickType] || row[kQuickType]->id != id || row[kQuickType]->parent != w) continue;
        GuiListItem type;
        if (SelectedItem(row[kQuickType], &type)) QuickLoadoutListFill(row[kQuickLoadout], type.text);
      }
  }
  return CallPrevious(w, message, a, b);
}

// Sends the table the message a PLANES selection would cause, with the entry first and the
// control's id second. Returns 0 and sends nothing for an index out of range, no selection or zero
// planes.
int32_t QuickSetupNotifySelection(int side, int flight) {
  if (side < 0 || side > 1 || flight < 0 || flight > 3) return 0;
  GuiWindow* planes = QuickScreen.flights[side][flight][kQuickPlanes];
  int32_t entry = Selected(planes);
  if (entry <= 0 || !QuickScreen.table || !GuiIsWindowAlive(QuickScreen.table)) return 0;
  GuiSendMessage(QuickScreen.table, kGuiSelectionChanged, GuiParam(intptr_t(entry)), GuiParam(intptr_t(planes->id)));
  return 1;
}

void QuickSetupReset() {
  // The table and options frame are children of main and are not listed. Testing each window just
  // before destroying it matters for the chat, a child of the footer handled before it.
  for (GuiWindow* w : {QuickScreen.main, QuickScreen.header, QuickScreen.footer, QuickScreen.chat})
    if (w && GuiIsWindowAlive(w)) GuiDestroyWindow(w);
  QuickScreen = QuickSetupControls{};
}

// ---- The generator's first steps ------------------------------------------------------------------

int QuickSetupReadControls() {
  // Returns 0 with the record untouched when the screen is not up, 1 when everything was read, and
  // -1 for a flight with planes but no type; flights read before that one are already stored.
  if (!screenchain::Marked(QuickScreen.main, &QuickScreen)) return 0;
  QuickSetupRecord& s = QuickSetup;
  for (int side = 0; side < 2; ++side)
    for (int flight = 0; flight < 4; ++flight) {
      GuiWindow** row = QuickScreen.flights[side][flight];
      QuickFlightChoice& c = s.flights[side][flight];
      GuiListItem item;
      c.planes = SelectedItem(row[kQuickPlanes], &item) ? std::atoi(item.text) : 0;
      // A flight with no planes keeps its earlier skill, type and load-out in the record, so
      // planes must be checked before they are used.
      if (c.planes <= 0) continue;
      // No selection gives -1 + 1 = 0, which the next line raises to 1, the lowest valid skill.
      c.skill = Selected(row[kQuickSkill]) + 1;
      if (c.skill < 1) c.skill = 1;
      // Mended: a flight with planes but no TYPE chosen was made with whatever type the record
      // held from an earlier generation; FLY then makes nothing.
      if (!SelectedItem(row[kQuickType], &item) || !item.text[0]) return -1;
      std::snprintf(c.type, sizeof c.type, "%s", item.text);
      // Takes the index stored with the entry by QuickLoadoutListFill, not the entry's position;
      // -1 means none was selected.
      c.loadout = SelectedItem(row[kQuickLoadout], &item) ? int32_t(intptr_t(item.data1)) : -1;
    }
  // An option with no selection clears its text, so nothing from an earlier generation stays in
  // the record.
  auto text = [](int option, char* out, size_t size) {
    GuiListItem item;
    if (SelectedItem(QuickScreen.options[option], &item)) std::snprintf(out, size, "%s", item.text);
    else if (size) out[0] = 0;
  };
  char number[32];
  text(kQuickOptionAltitude, number, sizeof number);
  s.altitude = float(std::atof(number));
  text(kQuickOptionWeather, s.weather, sizeof s.weather);
  text(kQuickOptionTime, s.timeOfDay, sizeof s.timeOfDay);
  text(kQuickOptionSituation, s.situation, sizeof s.situation);
  text(kQuickOptionSeparation, number, sizeof number);
  s.separation = float(std::atof(number));
  text(kQuickOptionTarget, s.target, sizeof s.target);
  text(kQuickOptionDefense, s.defense, sizeof s.defense);
  return 1;
}
