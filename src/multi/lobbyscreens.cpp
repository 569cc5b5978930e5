// The connect, lobby, host and join screens, their network event handlers and the opening of
// the multiplayer briefing.
#include "multi/lobbyscreens.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/config.h"
#include "app/netprofile.h"
#include "app/path.h"
#include "app/res.h"
#include "flight/flight.h"
#include "frontend/mode.h"
#include "frontend/mpsetup.h"
#include "frontend/mpsetupnet.h"
#include "frontend/screens.h"
#include "frontend/shell.h"
#include "game/session.h"
#include "gui/guicontrols.h"
#include "missions/quicksetup.h"
#include "multi/chat.h"
#include "multi/lobby.h"
#include "multi/netcore.h"
#include "multi/nethost.h"
#include "multi/netstart.h"
#include "platform/bytes.h"

// Set by the quick-mission start (message 200): the set-up reads "QuickMission.mis".
int LobbyMissionTransferred = 0;
// Becomes 1 when a connection is picked on the connect screen or started from the command line,
// even if that start failed, and goes back to 0 on the connect screen's Cancel.
int LobbyNetworkMode = 0;
// Set by HostScreenOpen and cleared by JoinScreenOpen. The briefing reads it much later, when it
// seats the players, so it has to outlive the screen that set it.
int LobbyHostFlag = 0;
// One record shared by the connect, lobby, host and join screens. Each fills in the controls it
// builds and CloseScreen sets them back to null, so a pointer left null means the current screen
// has no such control.
LobbyScreenState LobbyScreen{};
// The clock behind game expiry and the title delay. Being a pointer, it can be replaced; its
// values are compared by signed difference, so it may wrap.
uint32_t (*LobbyClock)() = NetNow;

namespace {

// Control ids that also arrive as the command code in a handler's first parameter. Value 3 is both
// kIdHost and kIdLocal, which works because the two buttons sit on different screens with
// different handlers; ids on one screen must differ.
enum : int32_t {
  kIdCancel = 1,
  kIdJoin = 2,
  kIdHost = 3,
  kIdLocal = 3,
  kIdInternet = 4,
  kIdCancelConnect = 5,
  kIdPlay = 6,
  kIdReject = 7,
  kIdLoad = 8,
  kIdAddress = 11,
  kIdQuick = 12,
  kIdCallsign = 50,
  kIdGames = 51,
  kIdPlayers = 52,
  kIdTitle = 53,
  kIdHostPlayers = 57,
  kIdInfo = 58,
  kIdSide = 59,
  kIdPassword = 60,
  kIdHeader = 66,
  kIdDirectQuery = 100,
  kIdAllowJoin = 101,
  kIdNeedPassword = 102,
};
constexpr uint32_t kScanEscape = 1;
// How far each keystroke in the title pushes back its publishing, in LobbyClock's units.
constexpr uint32_t kTitleDelay = 1002;
constexpr uint32_t kTimer = 250;
// GameInfo offsets.
constexpr size_t kInfoAllowJoin = 0, kInfoPassword = 4, kInfoInProgress = 8, kInfoTitle = 92, kInfoMission = 172;

NetProfile& Profile() { return ConfigValues.netProfile; }

void ShowNetError(const char* text) { LobbyNet.showError("Error", text); }

// Gives an empty string instead of null for a missing or destroyed window, so callers can copy the
// result without a test.
const char* Text(GuiWindow* w) { return w && GuiIsWindowAlive(w) && w->text ? w->text : ""; }

// Hands a message to the handler that Chain put aside in user slot 0, or to the window class's own
// procedure when there was none. It must only be given windows whose slot 0 is used this way.
int32_t PassOn(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  auto previous = reinterpret_cast<GuiHandler>(w->user[0]);
  if (previous) return previous(w, message, a, b);
  return w->ops ? w->ops->proc(w, message, a, b) : 0;
}

// GuiSetHandler returns the handler it replaces, and that goes into slot 0 for PassOn. A second
// Chain on the same window would overwrite the slot with the first chained handler, which would
// then pass messages to itself.
void Chain(GuiWindow* w, GuiHandler handler) {
  if (w) GuiSetUserSlot(w, 0, reinterpret_cast<uintptr_t>(GuiSetHandler(w, handler)));
}

GuiWindow* Header(GuiWindow* parent, const char* bitmap) {
  GuiRect r{0, 0, 800, 40};
  return GuiCreateWindow(parent, &r, GuiFramedWindowProc, kIdHeader, 0, bitmap, 1);
}

GuiWindow* Button(GuiWindow* parent, int32_t x, int32_t y, int32_t w, const char* caption, int32_t id) {
  GuiRect r{x, y, x + w, y + GuiGetLineHeight()};
  return GuiCreateLabel(&r, caption, parent, id, GuiTextButtonProc, 0);
}

GuiWindow* Label(GuiWindow* parent, int32_t x, int32_t y, int32_t w, const char* text) {
  GuiRect r{x, y, x + w, y + GuiGetFontHeight(1) + 2};
  GuiWindow* label = GuiCreateTextLabel(parent, &r, text, -1, kGuiStyleSingleLine | kGuiStyleTextLeft);
  if (label) GuiSetFont(label, 1);
  return label;
}

// A limit of 0 sends no limit message, as used for the read-only fields. The limit is set before
// the text.
GuiWindow* Edit(GuiWindow* parent, GuiRect r, const char* bitmap, int32_t id, uint32_t style, int limit,
                const char* text) {
  GuiWindow* e = GuiCreateTextEdit(parent, &r, bitmap, id, style);
  if (!e) return nullptr;
  if (limit > 0) GuiSendMessage(e, kGuiEntryLimit, GuiParam(limit), 0);
  GuiSetText(e, text ? text : "");
  return e;
}

GuiWindow* Panel(GuiWindow* parent, GuiRect r) { return GuiCreateFramePanel(parent, &r, "metalpanel.bmp", -1, 0); }

GuiWindow* Check(GuiWindow* parent, GuiRect r, const char* caption, int32_t id, int checked) {
  GuiWindow* box = GuiCreateCheckBox(parent, &r, caption, id, 0);
  if (box) GuiSendMessage(box, kGuiSetCheck, GuiParam(checked ? 1 : 0), 0);
  return box;
}

int Checked(GuiWindow* box) { return box && GuiIsWindowAlive(box) ? int(GuiSendMessage(box, kGuiGetCheck, 0, 0)) : 0; }

GuiWindow* Background(GuiWindow* parent, const char* bitmap, GuiRect r, GuiHandler handler) {
  GuiWindow* w = GuiCreateWindow(parent, &r, GuiFramedWindowProc, -1, 2, bitmap, 1);
  if (handler) Chain(w, handler);
  return w;
}

// Takes the pointer by reference and clears it even when the window was already destroyed, so the
// shared state keeps no stale pointer.
void Close(GuiWindow*& w) {
  if (w && GuiIsWindowAlive(w)) GuiDestroyWindow(w);
  w = nullptr;
}

// Closes what the current screen built (header, background, chat) and forgets its controls.
void CloseScreen(bool chat) {
  // The background goes before the control pointers are cleared, because its handler's
  // kGuiDestroying case still uses them: it saves the title and password and frees the records of
  // the lists.
  Close(LobbyScreen.header);
  Close(LobbyScreen.background);
  // The chat window is a child of the screen's parent, not of the background, so it does not go
  // with the background and needs its own close. The connect and lobby screens create none and
  // pass false.
  if (chat) Close(LobbyScreen.chat);
  LobbyScreen.games = LobbyScreen.players = LobbyScreen.info = LobbyScreen.callsign = LobbyScreen.address = nullptr;
  LobbyScreen.title = LobbyScreen.password = LobbyScreen.side = LobbyScreen.allowJoin = nullptr;
  LobbyScreen.needPassword = nullptr;
}

GuiWindow* Alive(GuiWindow* w) { return w && GuiIsWindowAlive(w) ? w : nullptr; }

// Zero-fills the whole buffer, then copies at most size - 1 characters, so the result is
// terminated: a size of 31 keeps 30 characters. Size must be at least 1, and text must not lie
// inside out, which is wiped first.
void CopyText(char* out, size_t size, const char* text) {
  std::memset(out, 0, size);
  std::memcpy(out, text, strnlen(text, size - 1));
}

// "Save": the title and password edits into the profile.
void SaveHost() {
  // Each edit is tested on its own, so a profile field keeps its value when its edit does not
  // exist.
  if (Alive(LobbyScreen.title)) CopyText(Profile().title, sizeof Profile().title, Text(LobbyScreen.title));
  if (Alive(LobbyScreen.password)) CopyText(Profile().password, sizeof Profile().password, Text(LobbyScreen.password));
  ConfigSave();
}

// The returned record still belongs to the list and is valid only until the row is deleted or the
// list's data is freed; copy it before closing a screen. Gives null for a dead list, a negative
// index or an item that carries no record.
const NetListRow* RowOf(GuiWindow* list, int index) {
  if (!Alive(list) || index < 0) return nullptr;
  GuiListItem item{};
  GuiSendMessage(list, kGuiListGetItem, GuiParam(intptr_t(index)), reinterpret_cast<GuiParam>(&item));
  return reinterpret_cast<const NetListRow*>(item.data1);
}

// Gives -1 for a missing list, which RowOf turns into null, so the two can be nested without a
// test between them.
int Selected(GuiWindow* list) { return Alive(list) ? int(GuiSendMessage(list, kGuiListGetSelection, 0, 0)) : -1; }

// The order of the names fixes the side numbers: 0 is Allied and 1 is Axis. The selected index is
// what the host and join screens send as the player's side.
void AddSides(GuiWindow* dropDown) {
  if (!dropDown) return;
  const char* names[2] = {"Allied", "Axis"};
  for (int i = 0; i < 2; ++i) {
    GuiListItem item{};
    std::snprintf(item.text, sizeof item.text, "%s", names[i]);
    item.data1 = uintptr_t(i);
    GuiSendMessage(dropDown, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
  }
  GuiSendMessage(dropDown, kGuiListSelect, 0, 0);
}

void ChatLine(const NetEvent* e) {
  if (!Alive(LobbyScreen.chat)) return;
  // The body may fill its array without a terminator, so the copy is one byte longer and ends in
  // an explicit zero.
  char text[sizeof e->body + 1];
  std::memcpy(text, e->body, sizeof e->body);
  text[sizeof e->body] = 0;
  ChatWindowAddLine(LobbyScreen.chat, text);
}

// Mended: the host's players list was kept from events of kinds 1, 2 and 4 too, but the list
// update takes only kinds 11, 12 and 16, so a joining or leaving player never showed. Those
// events are taken as the players-list event they mean: 1 joined, 2 lost, 4 (sub-kind 0
// joined, 1 left).
void UpdatePlayers(GuiWindow* list, const NetEvent* e) {
  if (!Alive(list)) return;
  if (e->kind == 12 || e->kind == 16) {
    NetListUpdateFromEvent(list, e);
    return;
  }
  if (e->bodyLength < kNetInfoSize) return;  // a lost link without player information
  // The event is const, so a copy is rewritten. Example: a lost player, kind 2, becomes kind 12
  // with sub-kind 1 and its row goes; kind 1 becomes kind 12 with sub-kind 0 and the row is added.
  NetEvent copy = *e;
  copy.kind = 12;
  copy.subKind = e->kind == 2 ? 1 : e->kind == 4 ? e->subKind : 0;
  NetListUpdateFromEvent(list, &copy);
}

void Launch() { LobbyLaunchMission(); }

// ---- Quick mission (message 200) ----

// The players' status words in list order (at most 8).
int PlayerStatusWords(uint32_t out[kMpSetupPlayers]) {
  // Rows without a record are skipped, so the result can be smaller than the list's count. Needs
  // the list alive, so it must run before CloseScreen.
  int n = 0;
  int count = Alive(LobbyScreen.players) ? int(GuiSendMessage(LobbyScreen.players, kGuiListCount, 0, 0)) : 0;
  for (int i = 0; i < count && n < kMpSetupPlayers; ++i)
    if (const NetListRow* row = RowOf(LobbyScreen.players, i)) out[n++] = LeU32(row->info + kNetInfoStatus);
  return n;
}

// Takes each player's side from bits 8 to 15 of the status word and adds 1. An Axis player
// announces 1 * 256 = 256, which shifts down to 1 and becomes side 2; an Allied player's 0 becomes
// side 1. Players beyond kMpSetupPlayers are dropped.
void QuickSetup(int host, int count, const uint32_t* status) {
  MpSetupRequest request;
  request.host = host;
  for (int i = 0; i < count && i < kMpSetupPlayers; ++i)
    request.playerSides[request.playerCount++] = int32_t(((status[i] >> 8) & 0xFF) + 1);
  LobbyMissionTransferred = 1;
  CloseScreen(true);
  QuickSetupScreenCreate(GuiGetRootWindow(), 1, &request);
}

// LobbyDispatch handles the message and returns its code; just the quick start and the finished
// mission transfer lead to another screen. Both close the current one, so callers must not use its
// window afterwards.
void ScreenMessage(const NetEvent* e, int host) {
  switch (LobbyDispatch(e, host)) {
    case kLobbyQuickStart: {
      uint32_t status[kMpSetupPlayers] = {};
      // Collected while the players list still exists; the set-up called next closes the screen
      // and frees the rows.
      int count = PlayerStatusWords(status);
      if (host)
        LobbyHostQuickSetup(count, status);
      else
        LobbyClientQuickSetup(count, status);
      return;
    }
    case kLobbyMissionSent: {
      // The host opens the file it sent, a client the fixed name it stored the received mission
      // under. The name is held in a string of its own before the screen closes.
      std::string name = host ? LobbySentPath() : kLobbyReceivedName;
      CloseScreen(true);
      LobbyBriefingOpen(name.c_str());
      return;
    }
    default: return;
  }
}

// ---- Connect screen ----

int32_t NetConnectScreenProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiCommand) return PassOn(w, message, a, b);
  int32_t id = int32_t(intptr_t(a));
  if (id == kIdLocal || id == kIdInternet) {
    // This destroys the window whose handler is running, so w is not touched again and the case
    // returns without passing the message on.
    CloseScreen(false);
    // The start's own failure says so in its box; the lobby opens either way.
    if (id == kIdLocal)
      NetStartLocal();
    else
      NetStartInternet();
    LobbyOpen(GuiGetRootWindow());
    LobbyNetworkMode = 1;
    return 1;
  }
  if (id == kIdCancelConnect) {
    CloseScreen(false);
    GuiEndSession();
    LobbyNetworkMode = 0;
    return 1;
  }
  return PassOn(w, message, a, b);
}

// ---- Lobby ----

void ClearGameInfo() {
  // Used when the game these details describe has left the list, so that its players and text do
  // not stay on show.
  NetListClear(Alive(LobbyScreen.players));
  if (Alive(LobbyScreen.info)) GuiSetText(LobbyScreen.info, "");
}

// Run from the lobby's timer. It frees the record of each game whose advertisement ran out and
// removes its row.
void ExpireGames() {
  GuiWindow* games = Alive(LobbyScreen.games);
  if (!games) return;
  uint32_t now = LobbyClock();
  int selected = Selected(games);
  // Goes from the last row to the first: a deletion shifts only rows already visited, so both i
  // and the selected index taken beforehand stay right.
  for (int i = int(GuiSendMessage(games, kGuiListCount, 0, 0)) - 1; i >= 0; --i) {
    const NetListRow* row = RowOf(games, i);
    // A lifetime of 0 never expires. The signed difference survives a wrap of the clock: with
    // expiry 0xFFFFFFF0 and now 0x10 it is 32, so the game has expired although now is the smaller
    // number. A difference of 0 counts as expired.
    if (!row || LeU32(row->info + kNetInfoLifetime) == 0 || int32_t(now - row->expiry) < 0) continue;
    // The selected game's query has to end with its row, or answers for a game no longer listed
    // could fill the panels again.
    if (i == selected) {
      ClearGameInfo();
      ClientCloseQuery();
    }
    // Freed before the row goes, as the row's item holds the pointer to it.
    delete row;
    GuiSendMessage(games, kGuiListDelete, GuiParam(intptr_t(i)), 0);
  }
}

// The callsign for joining or hosting: the edit's, or asked for. 0 when none was given.
int TakeCallsign() {
  char callsign[31] = {};
  CopyText(callsign, sizeof callsign, Text(LobbyScreen.callsign));
  if (!callsign[0]) {
    // The limit of 30 characters leaves room for the terminator in the 31-byte buffer. Confirming
    // an empty box counts as giving no callsign, just as Cancel does.
    if (GuiInputBox("You must enter a callsign first", "OK", "Cancel", nullptr, "", callsign, 30) != 1) return 0;
    if (!callsign[0]) return 0;
  }
  {
    // The lock covers only the session's copy; the profile is written after it is released.
    // Without a session the callsign is still kept in the profile.
    NetGuard guard(NetLock());
    if (Net.session) CopyText(Net.session->callsign, sizeof Net.session->callsign, callsign);
  }
  CopyText(Profile().callsign, sizeof Profile().callsign, callsign);
  ConfigSave();
  return 1;
}

// Gives 0 when no session exists, for instance after a failed start. DirectFlag answers that with
// null.
uint32_t SessionKind() {
  NetGuard guard(NetLock());
  return Net.session ? Net.session->kind : 0;
}

// Kind 1 uses the IPX setting, kinds 4 and 5 the TCP one. For other kinds the result is null, so
// callers must test it unless they have limited the kind themselves.
int* DirectFlag(uint32_t kind) {
  return kind == 1 ? &Profile().ipxDirectQuery : kind == 4 || kind == 5 ? &Profile().tcpDirectQuery : nullptr;
}
// Returns the profile's own buffer, not a copy, so writing to it changes the stored address. Any
// kind but 1 gets the TCP address and the result is never null.
char* DirectAddress(uint32_t kind, size_t* size) {
  if (kind == 1) {
    *size = sizeof Profile().ipxDirectAddress;
    return Profile().ipxDirectAddress;
  }
  *size = sizeof Profile().tcpDirectAddress;
  return Profile().tcpDirectAddress;
}

// Handles the lobby background's messages. The timer case expires old games and then drains the
// queue into LobbyHandleEvent; the commands lead to the connect, join or host screen or change the
// direct query.
int32_t LobbyScreenProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiTimer:
      // Mended: with the start-up switch "-s" the timer opened the host screen for a game
      // someone else advertised, without hosting it (a screen that could take no player);
      // the host screen opens through "Host new game" only.
      ExpireGames();
      NetEventsDrain(w, LobbyHandleEvent);
      return 1;
    case kGuiSelectionChanged: {
      int32_t row = int32_t(intptr_t(a));
      if (row < 0 || int32_t(intptr_t(b)) != kIdGames) return PassOn(w, message, a, b);
      const NetListRow* record = RowOf(LobbyScreen.games, row);
      // The old game's players are cleared before the new one is asked, and the list then fills
      // from the events LobbyHandleEvent receives. The info text stays until a kind 17 event
      // replaces it.
      NetListClear(Alive(LobbyScreen.players));
      if (record) {
        NetAddress address = NetAddressRead(record->info + kNetInfoAddress);
        LobbyNet.queryGame(&address);
      }
      return 1;
    }
    case kGuiDestroying:
      // The rows' records go with the lobby's lists (they were left behind when it closed).
      NetListFreeData(Alive(LobbyScreen.games));
      NetListFreeData(Alive(LobbyScreen.players));
      // The records were just freed, so the list pointers are cleared at once; RowOf on them would
      // hand out dangling records.
      LobbyScreen.games = LobbyScreen.players = nullptr;
      return PassOn(w, message, a, b);
    case kGuiCommand: break;
    default: return PassOn(w, message, a, b);
  }
  int32_t id = int32_t(intptr_t(a));
  uint32_t kind = SessionKind();
  switch (id) {
    case kIdCancel:
      ConfigSave();
      CloseScreen(false);
      NetConnectScreen(GuiGetRootWindow());
      return 1;
    case kIdJoin: {
      if (!TakeCallsign()) return 1;
      // Looked up after the callsign box has closed, so no pointer into the list is held while the
      // box is open.
      const NetListRow* row = RowOf(LobbyScreen.games, Selected(LobbyScreen.games));
      if (!row) return 1;
      // Copied by value because closing the lobby frees the row's record. The copy also serves
      // later, when LobbyClientHandleEvent compares its address with the sender's to recognise the
      // host.
      LobbyScreen.chosen = *row;
      CloseScreen(false);
      // The join screen is built before the connection starts, so its handler is in place to
      // receive the events the attempt produces.
      JoinScreenOpen(GuiGetRootWindow());
      LobbyJoinGame(&LobbyScreen.chosen);
      return 1;
    }
    case kIdHost:
      if (!TakeCallsign()) return 1;
      CloseScreen(false);
      // Reads the title and password from the profile, so it does not need the host screen's
      // edits, which are built next.
      LobbyStartHosting();
      HostScreenOpen(GuiGetRootWindow());
      return 1;
    case kIdAddress: {
      size_t size = 0;
      char* stored = DirectAddress(kind, &size);
      char text[32] = {};
      CopyText(text, sizeof text, stored);
      if (GuiInputBox("Enter host address", "OK", "Cancel", nullptr, "", text, kind == 1 ? 20 : 15) == 1) {
        CopyText(stored, size, text);
        if (Alive(LobbyScreen.address)) GuiSetText(LobbyScreen.address, stored);
      }
      LobbyApplyDirectQuery(kind);
      return 1;
    }
    case kIdDirectQuery:
      // LobbyScreen keeps no pointer to this check box, so it is found by id under the background.
      // Kinds without a flag store nothing.
      if (int* flag = DirectFlag(kind)) *flag = Checked(Alive(GuiFindDescendantById(w, kIdDirectQuery)));
      LobbyApplyDirectQuery(kind);
      return 1;
    default: return PassOn(w, message, a, b);
  }
}

// ---- Host and join screens ----

void HostFrame(GuiWindow* parent, bool host, GuiHandler handler) {
  GuiRect screen{0, 0, 800, 600};
  GuiGetClientRect(parent, &screen);
  // Centres a 580-wide column: on an 800-wide screen it runs from 110 to 690. The chat window
  // below uses the same edges.
  int32_t left = (screen.Width() - 580) / 2;
  LobbyScreen.header = Header(parent, host ? "HdrHost.bmp" : "HdrJoin.bmp");
  GuiWindow* bg = LobbyScreen.background = Background(parent, "bkgrndwindow.BMP", {left, 50, left + 580, 470}, handler);
  if (!bg) return;
  int32_t line = GuiGetLineHeight(), font = GuiGetFontHeight(1) + 6;
  Panel(bg, {20, 20, 280, 110});
  Label(bg, 30, 28, 240, "GAME TITLE");
  // The host may type 79 characters, which with the terminator fill the 80 bytes given to the
  // title in the game information.
  LobbyScreen.title = Edit(bg, {30, 48, 270, 48 + font}, "textsinglelin.bmp", kIdTitle,
                           host ? kGuiStyleSingleLine : kGuiStyleSingleLine | kGuiEditReadOnly, host ? 79 : 0,
                           host ? Profile().title : "");
  Label(bg, 30, 76, 110, "selected side");
  GuiRect sideRect{150, 74, 270, 74 + font};
  LobbyScreen.side = GuiCreateDropDown(bg, &sideRect, kIdSide, kGuiStyleTextLeft);
  // Runs down the left column. The host's three extra buttons move it on by three lines, so what
  // follows sits lower on the host screen than on the join screen.
  int32_t y = 120;
  if (host) {
    for (auto [caption, id] :
         {std::pair{"Quick Mission", kIdQuick}, {"Load Mission", kIdLoad}, {"Reject Player", kIdReject}}) {
      Button(bg, 20, y, 260, caption, id);
      y += line;
    }
  }
  Button(bg, 20, y, 128, host ? "Play" : "Ready", kIdPlay);
  Button(bg, 152, y, 128, "Cancel", kIdCancel);
  y += line + 10;
  Panel(bg, {20, y, 280, y + 3 * font + 20});
  LobbyScreen.allowJoin =
      Check(bg, {30, y + 8, 270, y + 8 + font}, "ALLOW TO JOIN IN GAME", kIdAllowJoin, host && Profile().allowJoin);
  LobbyScreen.needPassword = Check(bg, {30, y + 8 + font, 270, y + 8 + 2 * font}, "REQUIRE PASSWORD", kIdNeedPassword,
                                   host && Profile().passwordRequired);
  // Only the host gets a password edit. On the join screen the pointer stays null.
  if (host)
    LobbyScreen.password = Edit(bg, {30, y + 10 + 2 * font, 270, y + 10 + 3 * font}, "textsinglelin.bmp", kIdPassword,
                                kGuiStyleSingleLine, 29, Profile().password);
  Label(bg, 300, 20, 260, "players");
  int32_t listLine = GuiGetFontHeight(1) + 2;
  GuiRect players{300, 40, 560, 40 + 8 * listLine + 8};
  LobbyScreen.players = GuiCreateListBox(bg, &players, kIdHostPlayers, 0);
  Label(bg, 300, players.bottom + 10, 260, "mission summary");
  LobbyScreen.info = Edit(bg, {300, players.bottom + 30, 560, players.bottom + 30 + 3 * listLine + 8},
                          "textmultilin.BMP", kIdInfo, kGuiEditReadOnly, 0, "");
  GuiRect chat{left, 470, left + 580, 590};
  LobbyScreen.chat = ChatWindowCreate(parent, &chat);
  // The event queue is drained from this timer, so without it no player, chat or mission message
  // would reach the screen.
  GuiSetTimer(bg, kTimer);
  // The stored side, the drop-down's first entry and the status sent to the network all start at
  // 0, Allied. They must agree, because a new status goes out only when the selection changes.
  LobbyScreen.side0 = 0;
  AddSides(LobbyScreen.side);
  NetSetPlayerStatus(0);
}

int32_t HostScreenProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiTimer:
      NetEventsDrain(w, LobbyHostHandleEvent);
      // Publishes the title once typing has paused. Keys at 5000 and 5600 set the deadline to
      // 6602, and the first timer tick at or after that saves and sends once, not once per key.
      // The signed difference tolerates a clock wrap.
      if (LobbyScreen.titleEdited && int32_t(LobbyClock() - LobbyScreen.titleDeadline) >= 0) {
        SaveHost();
        HostUpdateGameInfo();
        LobbyScreen.titleEdited = 0;
      }
      return 1;
    case kGuiKeyFilter:
      if (int32_t(intptr_t(b)) != kIdTitle) return PassOn(w, message, a, b);
      LobbyScreen.titleEdited = 1;
      LobbyScreen.titleDeadline = LobbyClock() + kTitleDelay;
      return 1;
    case kGuiEditFinished:
      if (int32_t(intptr_t(b)) != kIdTitle) return PassOn(w, message, a, b);
      SaveHost();
      HostUpdateGameInfo();
      // The title has just been published, so the pending delayed update is dropped; otherwise the
      // timer would send it a second time.
      LobbyScreen.titleEdited = 0;
      return 1;
    case kGuiSelectionChanged:
      if (int32_t(intptr_t(b)) != kIdSide) return PassOn(w, message, a, b);
      // A negative index, meaning no selection, counts as side 0.
      LobbyScreen.side0 = int32_t(intptr_t(a)) < 0 ? 0 : int32_t(intptr_t(a));
      // Multiplying by 256 puts the side into bits 8 to 15 of the status word, where QuickSetup
      // reads it back.
      NetSetPlayerStatus(uint32_t(LobbyScreen.side0) * 256);
      return 1;
    case kGuiCreated: LobbyScreen.titleEdited = 0; return PassOn(w, message, a, b);
    case kGuiDestroying:
      LobbyScreen.titleEdited = 0;
      // Runs while the edits can still be read, so the last typed title and password are kept
      // whichever way the screen closes.
      SaveHost();
      NetListFreeData(Alive(LobbyScreen.players));
      LobbyScreen.players = nullptr;
      return PassOn(w, message, a, b);
    case kGuiCommand: break;
    default: return PassOn(w, message, a, b);
  }
  switch (int32_t(intptr_t(a))) {
    case kIdCancel:
      // Hosting stops first, then the edits are saved while they still exist, and the lobby opens
      // last, after the shared pointers have been cleared for it to fill.
      HostStop();
      SaveHost();
      CloseScreen(true);
      LobbyOpen(GuiGetRootWindow());
      return 1;
    case kIdPlay:
      SaveHost();
      // SaveHost ran just before, so this tests the password as typed now. Play is refused only
      // when joining during the game is allowed, a password is required and none is given.
      if (Profile().allowJoin && Profile().passwordRequired && !Profile().password[0]) {
        LobbyNet.showError("Error", "You Must specify a password if \"Require password\" is selected");
        return 1;
      }
      LobbyHostStartGame();
      return 1;
    case kIdReject: {
      const NetListRow* row = RowOf(LobbyScreen.players, Selected(LobbyScreen.players));
      if (!row) return 1;
      NetAddress address = NetAddressRead(row->info + kNetInfoAddress);
      // The callsign field is 32 bytes and may have no terminator; the 33rd byte supplies it.
      // Address and name are both copied out of the row before the call.
      char callsign[33] = {};
      std::memcpy(callsign, row->info + kNetInfoCallsign, 32);
      HostRejectPlayer(&address, callsign);
      return 1;
    }
    case kIdLoad: {
      SaveHost();
      char folder[kPathMax] = {};
      ResResolvePath("missions", folder, nullptr);
      // Stops the timer while the file dialog is open, so this screen does not drain events, some
      // of which close it, in the middle of the command.
      GuiSetTimer(w, 0);
      GuiFileRequest request{};
      request.flags = kGuiFileLoad | kGuiFileUseFilter | kGuiFileUseFolder;
      std::snprintf(request.filter, sizeof request.filter, "Mission Files,*.MIS");
      // The name is appended directly, so the resolved folder must end with its separator.
      std::snprintf(request.initialFolder, sizeof request.initialFolder, "%smissions", folder);
      if (GuiRunFileDialog(GuiGetRootWindow(), &request) && request.result == 1) LobbySendMission(request.path);
      // The screen may be gone by now, so the timer is started again only on a living window.
      if (GuiIsWindowAlive(w)) GuiSetTimer(w, kTimer);
      return 1;
    }
    case kIdQuick: {
      SaveHost();
      uint8_t m[2];
      // Only the order goes out here, as a two-byte little-endian code. The host's own set-up
      // opens from ScreenMessage, when LobbyDispatch reports the quick start.
      PutLeU16(m, kLobbyQuickStart);
      LobbySend(kLobbyAll, m, 2);
      HostUpdateGameInfo();
      return 1;
    }
    case kIdAllowJoin:
      // The change is published at once, but the profile is written out only at the next save, at
      // the latest when the screen closes.
      Profile().allowJoin = Checked(LobbyScreen.allowJoin);
      HostUpdateGameInfo();
      return 1;
    case kIdNeedPassword:
      Profile().passwordRequired = Checked(LobbyScreen.needPassword);
      HostUpdateGameInfo();
      return 1;
    default: return PassOn(w, message, a, b);
  }
}

int32_t JoinScreenProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    // The drain passes w on as the context, and LobbyClientHandleEvent may destroy it when the
    // host is lost or refuses. Nothing may use w after this call.
    case kGuiTimer: NetEventsDrain(w, LobbyClientHandleEvent); return 1;
    case kGuiSelectionChanged:
      if (int32_t(intptr_t(b)) != kIdSide) return PassOn(w, message, a, b);
      LobbyScreen.side0 = int32_t(intptr_t(a)) < 0 ? 0 : int32_t(intptr_t(a));
      NetSetPlayerStatus(uint32_t(LobbyScreen.side0) * 256);
      return 1;
    case kGuiCommand:
      if (int32_t(intptr_t(a)) != kIdCancel) return 1;
      ConfigSave();
      CloseScreen(true);
      LobbyOpen(GuiGetRootWindow());
      return 1;
    case kGuiDestroying:
      ConfigSave();
      NetListFreeData(Alive(LobbyScreen.players));
      LobbyScreen.players = nullptr;
      return PassOn(w, message, a, b);
    default: return PassOn(w, message, a, b);
  }
}

// ---- The command line's start ----

int32_t CommandLineRootProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  // The work is done once, when the GUI session opens; other messages go to the window class's own
  // procedure.
  if (message != kGuiSessionOpened) return window && window->ops ? window->ops->proc(window, message, a, b) : 0;
  GuiWindow* root = GuiGetRootWindow();
  if (root) GuiSetBitmapByName(root, "KioskMission.bmp", 0);
  MissionKind = 4;
  const NetStartRequest& r = NetCommandLineRequest();
  int started = r.kind == 1 ? NetStartLocal() : NetStartInternet();
  LobbyNetworkMode = 1;
  // A join names its host: the lobby asks that address for its game, so it shows at once.
  if (started && !r.host) {
    // The flag and address are written into the profile because LobbyOpen reads both from there
    // and applies the query itself. They must be stored before it is called.
    if (int* flag = DirectFlag(r.kind)) *flag = 1;
    size_t size = 0;
    char* stored = DirectAddress(r.kind, &size);
    char text[32] = {};
    NetAddress address = r.address;
    {
      // Held while the transport pointer is tested and called. Without a transport the text stays
      // empty, and an empty address is stored.
      NetGuard guard(NetLock());
      if (Net.transport && Net.transport->addressText) Net.transport->addressText(&address, text, sizeof text);
    }
    // The address text carries no port: the game's port is the default.
    if (char* colon = std::strchr(text, ':')) *colon = 0;
    CopyText(stored, size, text);
  }
  LobbyOpen(root);
  return 0;
}

// ---- Briefing ----

std::string BriefingName;

int32_t BriefingRootProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiSessionOpened) return PlannerScreenProc(window, message, a, b);
  // The planner handles the opening first, so that its screen is set up before the mission is
  // loaded into it.
  PlannerScreenProc(window, message, a, b);
  GuiWindow* root = GuiGetRootWindow();
  PlannerLoadMission(root, BriefingName.c_str(), 9);
  // LobbyBriefingOpen cleared the pointer together with the old session, so the briefing makes its
  // own chat window, which starts hidden.
  if (!Alive(LobbyScreen.chat)) {
    GuiRect r{110, 480, 690, 580};
    LobbyScreen.chat = ChatWindowCreate(root, &r);
    if (LobbyScreen.chat) {
      GuiSetState(LobbyScreen.chat, kGuiStateHidden, 1);
      GuiSetTimer(LobbyScreen.chat, kTimer);
    }
  }
  // Mended: the seat tables were made once and kept, so a second briefing in the same run
  // listed the planes of the first; each briefing starts from empty tables.
  SeatTableClear();
  // The planes go in before the players, since the players are seated in the tables the planes
  // fill.
  LobbyBriefingAddPlanes();
  LobbyBriefingSeatPlayers(LobbyHostFlag);
  return 0;
}

}  // namespace

// ---- Public ----

int32_t NetConnectScreen(GuiWindow* parent) {
  if (!parent) return 1;
  LobbyScreen.header = Header(parent, "HdrConnect.bmp");
  int32_t line = GuiGetFontHeight(2) + 4;
  GuiRect area{0, 0, 800, 600};
  GuiGetClientRect(parent, &area);
  // Three button lines with 20 above and below. With a line of 20 the height is 100, and on an 800
  // by 600 screen the panel spans 250 to 550 across and 250 to 350 down. The bottom is reckoned
  // from the top, so an odd remainder cannot change the height.
  int32_t w = 300, h = 3 * line + 40;
  GuiRect r{(area.Width() - w) / 2, (area.Height() - h) / 2, (area.Width() + w) / 2, (area.Height() - h) / 2 + h};
  GuiWindow* bg = LobbyScreen.background = Background(parent, "BkGrndWindow.BMP", r, NetConnectScreenProc);
  if (!bg) return 1;
  const char* captions[3] = {"Local Network", "Internet", "Cancel"};
  const int32_t ids[3] = {kIdLocal, kIdInternet, kIdCancelConnect};
  for (int i = 0; i < 3; ++i) {
    GuiRect b{20, 20 + i * line, 280, 20 + (i + 1) * line};
    GuiWindow* button = GuiCreateLabel(&b, captions[i], bg, ids[i], GuiTextButtonProc, 0);
    // Mended: Esc did nothing here; Cancel answers it as every front-end cancel does.
    if (button && ids[i] == kIdCancelConnect) button->hotKeyScan = kScanEscape;
  }
  return 1;
}

// Builds the lobby under parent and starts its timer. Gives 0 without a parent or when the
// background cannot be made. The session must be started beforehand, because its kind decides
// which direct query settings are shown.
int LobbyOpen(GuiWindow* parent) {
  if (!parent) return 0;
  LobbyScreen.header = Header(parent, "HdrLobby.bmp");
  GuiRect area{0, 0, 800, 600};
  GuiGetClientRect(parent, &area);
  int32_t x0 = (area.Width() - 580) / 2, y0 = (area.Height() - 480) / 2;
  GuiWindow* bg = LobbyScreen.background =
      Background(parent, "bkgrndwindow.BMP", {x0, y0, x0 + 580, y0 + 480}, LobbyScreenProc);
  if (!bg) return 0;
  int32_t listLine = GuiGetFontHeight(1) + 2, font = GuiGetFontHeight(1) + 6, line = GuiGetLineHeight();
  Label(bg, 35, 20, 300, "games");
  GuiRect games{35, 40, 335, 40 + 4 * listLine + 8};
  LobbyScreen.games = GuiCreateListBox(bg, &games, kIdGames, 0);
  Label(bg, 35, games.bottom + 8, 300, "players");
  GuiRect players{35, games.bottom + 28, 335, games.bottom + 28 + 8 * listLine + 8};
  LobbyScreen.players = GuiCreateListBox(bg, &players, kIdPlayers, 0);
  Label(bg, 35, players.bottom + 8, 300, "game info");
  LobbyScreen.info = Edit(bg, {35, players.bottom + 28, 335, players.bottom + 28 + 3 * listLine + 8},
                          "textmultilin.BMP", kIdInfo, kGuiEditReadOnly, 0, "");
  uint32_t kind = SessionKind();
  Panel(bg, {355, 20, 555, 90});
  Label(bg, 365, 28, 180, "CALLSIGN");
  // The profile's callsign is read for at most 30 characters and copied into a string, so it does
  // not depend on a terminator within them.
  LobbyScreen.callsign = Edit(bg, {365, 50, 545, 50 + font}, "textsinglelin.bmp", kIdCallsign, kGuiStyleSingleLine, 29,
                              std::string(Profile().callsign, strnlen(Profile().callsign, 30)).c_str());
  Panel(bg, {355, 100, 555, 110 + line + 2 * font + 10});
  int* flag = DirectFlag(kind);
  Check(bg, {365, 108, 545, 108 + font}, "DIRECT QUERY", kIdDirectQuery, flag && *flag);
  Button(bg, 365, 112 + font, 180, "Change Address", kIdAddress);
  size_t size = 0;
  // Without a flag for this kind of session the address field is left empty, although
  // DirectAddress would return the TCP address.
  const char* address = flag ? DirectAddress(kind, &size) : "";
  LobbyScreen.address = Edit(bg, {365, 116 + font + line, 545, 116 + 2 * font + line}, "textsinglelin.bmp", -1,
                             kGuiStyleSingleLine | kGuiEditReadOnly, 0, address);
  int32_t y = 130 + line + 2 * font;
  for (auto [caption, id] :
       {std::pair{"Join selected game", kIdJoin}, {"Host new game", kIdHost}, {"Cancel", kIdCancel}}) {
    Button(bg, 355, y, 200, caption, id);
    y += line;
  }
  Panel(bg, {355, 380, 555, 460});
  char transport[64] = {}, title[96], local[128] = {};
  NetTransportName(transport, sizeof transport);
  std::snprintf(title, sizeof title, "LOCAL %s ADDRESS:", transport);
  // Mended: the two lines stood at the panel's left in font 1, and a label grows to its text
  // (with the GUI's spacing) and centres it: "LOCAL IPX/SPX ADDRESS:" ran out of the panel. Each
  // is centred in the panel, in font 2 where font 1 is too wide for it.
  NetLocalAddressText(local, sizeof local);
  for (auto [text, y] : {std::pair<const char*, int32_t>{title, 392}, {local, 416}}) {
    int font = GuiGetTextWidth(1, text) + 2 <= 180 ? 1 : 2;
    // Need is the text's width plus 2, at most 180, and 455 is the middle of the panel from 355 to
    // 555. A text 150 wide in font 1 needs 152, keeps font 1 and starts at 455 - 76 = 379.
    int32_t need = std::min(GuiGetTextWidth(uint32_t(font), text) + 2, 180);
    if (GuiWindow* label = Label(bg, 455 - need / 2, y, need, text)) GuiSetFont(label, font);
  }
  GuiSetTimer(bg, kTimer);
  // Comes last because it may show an error box for a bad stored address, and the lobby is
  // complete by then.
  LobbyApplyDirectQuery(kind);
  return 1;
}

void HostScreenOpen(GuiWindow* parent) {
  LobbyHostFlag = 1;
  HostFrame(parent, true, HostScreenProc);
  // Cleared after the frame is built, so that nothing raised by filling the edits counts as typing
  // and triggers a publish.
  LobbyScreen.titleEdited = 0;
}

void JoinScreenOpen(GuiWindow* parent) {
  LobbyHostFlag = 0;
  HostFrame(parent, false, JoinScreenProc);
}

// Builds the game information from the profile and publishes it, so callers must store their
// changes there first.
void HostUpdateGameInfo() {
  // The mission text starts at 172 and takes 320 bytes, which gives 492. The block starts zeroed,
  // so the in-progress word and the mission stay empty here and the title, at most 79 characters,
  // keeps a terminator in its 80 bytes.
  uint8_t info[492] = {};
  PutLeU32(info + kInfoAllowJoin, uint32_t(Profile().allowJoin));
  PutLeU32(info + kInfoPassword, uint32_t(Profile().passwordRequired));
  std::memcpy(info + kInfoTitle, Profile().title, strnlen(Profile().title, 79));
  LobbyNet.publishGameInfo(info);
}

void LobbyStartHosting() {
  // The search stops but its datagram socket stays, to become the game's advertiser: closed
  // and opened again at once, its port would still be held (a closed socket keeps a short
  // grace here) and the advertisement could not start.
  NetTaskDisable(1);
  ClientCloseQuery();
  uint32_t words[31];
  // The settings are read first so that the words not replaced below keep their values.
  NetSettingsGet(words);
  auto* bytes = reinterpret_cast<uint8_t*>(words);
  words[1] = uint32_t(Profile().allowJoin);
  // These are byte offsets into the word array: bytes 4 to 7 are words[1], 8 to 37 the password
  // and 38 to 117 the title. The last ends within the array's 124 bytes.
  std::memcpy(bytes + 8, Profile().password, 30);
  std::memcpy(bytes + 38, Profile().title, 80);
  NetSettingsSet(words);
  HostUpdateGameInfo();
  NetSessionObject* session;
  {
    // The lock covers only the reading of the pointer; the advertisement is started after it is
    // released.
    NetGuard guard(NetLock());
    session = Net.session;
  }
  if (HostAdvertiseStart(session, "KQ7") == kSockInvalid) NetShowErrorDetail("Could not start game advertisement");
}

void LobbyJoinGame(const NetListRow* entry) {
  if (!entry) return;
  // A joining player needs no advertiser, so the search is stopped outright, unlike in
  // LobbyStartHosting, which keeps its socket.
  NetStopSearch();
  ClientCloseQuery();
  NetAddress address = NetAddressRead(entry->info + kNetInfoAddress);
  char name[33] = {};
  std::memcpy(name, entry->info + kNetInfoCallsign, 32);
  NetSessionObject* session;
  {
    NetGuard guard(NetLock());
    session = Net.session;
  }
  // A failure only shows a message; the join screen, already open, stays until the player cancels.
  if (ClientConnect(session, &address, name, 20) == kSockInvalid) ShowNetError("Failed to initialize slave");
}

// Brings the network's direct query in line with the profile, after a change and when the lobby
// opens. Only kinds 1 and 4 pass, and for both DirectFlag gives a pointer, so the flag is read
// without a test.
void LobbyApplyDirectQuery(uint32_t kind) {
  if (kind != 1 && kind != 4) return;
  int* flag = DirectFlag(kind);
  size_t size = 0;
  const char* text = DirectAddress(kind, &size);
  if (!*flag) {
    NetSetDirectQuery(0, nullptr);
    return;
  }
  // With the flag set but no address yet, the current query stays as it is and no error appears.
  if (!text[0]) return;
  NetAddress address{};
  if (NetParseAddress(text, &address)) {
    NetSetDirectQuery(1, &address);
    return;
  }
  // An address that cannot be parsed turns the query off but leaves the flag and text in the
  // profile, so the player can correct it.
  NetSetDirectQuery(0, nullptr);
  LobbyNet.showError("Error", kind == 1 ? "Invalid direct query address. Must be a valid 20-digit IPX address"
                                        : "Invalid direct query address. Must be a valid IP address");
}

// Receives the lobby's events from the timer's drain and updates its lists and info text; kinds
// without a case are ignored.
void LobbyHandleEvent(void* context, const NetEvent* e) {
  (void)context;
  if (!e) return;
  switch (e->kind) {
    case 3: ShowNetError(NetRefusalText(e->subKind)); return;
    case 8: {
      char text[sizeof e->body + 1] = {};
      std::memcpy(text, e->body, sizeof e->body);
      ShowNetError(text);
      return;
    }
    case 11: {
      GuiWindow* games = Alive(LobbyScreen.games);
      if (!games) return;
      int before = int(GuiSendMessage(games, kGuiListCount, 0, 0));
      NetListUpdateFromEvent(games, e);
      int after = int(GuiSendMessage(games, kGuiListCount, 0, 0));
      // The first game to appear in an empty list is selected for the player. The counts before
      // and after show whether the update really added a row.
      if (before == 0 && e->subKind == 0 && after > 0) GuiSendMessage(games, kGuiListSelect, 0, 0);
      // Once the last game has gone, the players and text shown would describe nothing that is
      // listed.
      if (e->subKind == 1 && after == 0) ClearGameInfo();
      return;
    }
    case 12:
    case 16: NetListUpdateFromEvent(Alive(LobbyScreen.players), e); return;
    case 13: NetListClear(Alive(LobbyScreen.players)); return;
    // Game information for the queried game. The 80-byte title and 320-byte mission may lack
    // terminators, so each buffer has one byte more. The lines on joining and passwords are added
    // only while the game is in progress.
    case 17: {
      if (!Alive(LobbyScreen.info)) return;
      const uint8_t* g = e->body;
      char title[81] = {}, mission[321] = {};
      std::memcpy(title, g + kInfoTitle, 80);
      std::memcpy(mission, g + kInfoMission, 320);
      NetCleanText(title, sizeof title);
      NetCleanText(mission, sizeof mission);
      std::string text = std::string("Game Title: ") + title + "\n ";
      if (LeU32(g + kInfoInProgress)) {
        text += "Game is in progress.";
        text += std::string("Players may connect during game: ") + (LeU32(g + kInfoAllowJoin) ? "YES" : "NO") + "\n";
        text += std::string("Password required: ") + (LeU32(g + kInfoPassword) ? "YES" : "NO") + "\n";
      }
      if (mission[0]) text += std::string("Mission:\n ") + mission + "\n";
      GuiSetText(LobbyScreen.info, text.c_str());
      return;
    }
    default: return;
  }
}

void LobbyHostHandleEvent(void* context, const NetEvent* e) {
  (void)context;
  if (!e) return;
  switch (e->kind) {
    case 1:
    case 2:
    case 4:
    case 12:
    case 16: UpdatePlayers(LobbyScreen.players, e); return;
    case 3: {
      // The player is taken from the list only if the body holds a whole player record. The copy
      // becomes a kind 12 event with sub-kind 1, which removes the row; the refusal is shown in
      // either case.
      if (Alive(LobbyScreen.players) && e->bodyLength >= kNetInfoSize) {
        NetEvent gone = *e;
        gone.kind = 12;
        gone.subKind = 1;
        NetListUpdateFromEvent(LobbyScreen.players, &gone);
      }
      ShowNetError(NetRefusalText(e->subKind));
      return;
    }
    case 5: ChatLine(e); return;
    case 8: {
      char text[sizeof e->body + 1] = {};
      std::memcpy(text, e->body, sizeof e->body);
      ShowNetError(text);
      return;
    }
    case 10: Launch(); return;
    case 18: LobbyHostMessage(e); return;
    default: return;
  }
}

void LobbyClientHandleEvent(void* context, const NetEvent* e) {
  if (!e) return;
  auto* window = static_cast<GuiWindow*>(context);
  // The chosen game's address stands for the host, and the event's sender is compared with it to
  // tell a lost or refusing host from another player.
  NetAddress host = NetAddressRead(LobbyScreen.chosen.info + kNetInfoAddress);
  NetAddress from = NetAddressRead(e->body + kNetInfoAddress);
  // The address read from the body counts only when the body is long enough to hold a record; a
  // shorter event is never taken as the host's.
  bool fromHost = e->bodyLength >= kNetInfoSize && NetAddressEqual(&host, &from);
  switch (e->kind) {
    case 1:
    case 4:
    case 12:
    case 16: UpdatePlayers(LobbyScreen.players, e); return;
    case 2:
      if (!fromHost) return;
      // The context is the join screen's background. Destroying it runs JoinScreenProc's
      // kGuiDestroying case, which saves the settings and frees the players' records.
      if (Alive(window)) GuiDestroyWindow(window);
      if (window == LobbyScreen.background) LobbyScreen.background = nullptr;
      ShowNetError("Lost Connection to host");
      return;
    case 3:
      // A refusal that is not the host's concerns a single player, whose row is removed while the
      // screen stays. One from the host closes the screen. The reason is shown both times.
      if (!fromHost) {
        if (Alive(LobbyScreen.players) && e->bodyLength >= kNetInfoSize) {
          NetEvent gone = *e;
          gone.kind = 12;
          gone.subKind = 1;
          NetListUpdateFromEvent(LobbyScreen.players, &gone);
        }
      } else if (Alive(window)) {
        GuiDestroyWindow(window);
        if (window == LobbyScreen.background) LobbyScreen.background = nullptr;
      }
      ShowNetError(NetRefusalText(e->subKind));
      return;
    case 5: ChatLine(e); return;
    case 8: {
      char text[sizeof e->body + 1] = {};
      std::memcpy(text, e->body, sizeof e->body);
      ShowNetError(text);
      return;
    }
    case 10: Launch(); return;
    // Copies the host's settings into this screen's title, check boxes and summary, which the join
    // screen leaves empty when built.
    case 17: {
      const uint8_t* g = e->body;
      char title[81] = {}, mission[321] = {};
      std::memcpy(title, g + kInfoTitle, 80);
      std::memcpy(mission, g + kInfoMission, 320);
      NetCleanText(title, sizeof title);
      NetCleanText(mission, sizeof mission);
      if (Alive(LobbyScreen.title)) GuiSetText(LobbyScreen.title, title);
      if (Alive(LobbyScreen.allowJoin))
        GuiSendMessage(LobbyScreen.allowJoin, kGuiSetCheck, LeU32(g + kInfoAllowJoin) ? 1 : 0, 0);
      if (Alive(LobbyScreen.needPassword))
        GuiSendMessage(LobbyScreen.needPassword, kGuiSetCheck, LeU32(g + kInfoPassword) ? 1 : 0, 0);
      if (Alive(LobbyScreen.info)) GuiSetText(LobbyScreen.info, mission);
      return;
    }
    case 18: ScreenMessage(e, 0); return;
    default: return;
  }
}

void LobbyHostMessage(const NetEvent* e) { ScreenMessage(e, 1); }
void LobbyHostQuickSetup(int count, const uint32_t* status) { QuickSetup(1, count, status); }
void LobbyClientQuickSetup(int count, const uint32_t* status) { QuickSetup(0, count, status); }

void LobbyBriefingOpen(const char* name) {
  // The text is copied before anything closes, so it does not matter what happens to the caller's
  // buffer. Null becomes an empty name.
  BriefingName = name ? name : "";
  LobbyMissionTransferred = 0;
  if (GuiSessionOpen) GuiCloseSession();
  // The chat window went with the closed session; a pointer left here would stop BriefingRootProc
  // from making a new one.
  LobbyScreen.chat = nullptr;
  ResMount("*.sqs");
  ResMountPattern("*.sqg");
  SessionRegisterDataPatterns();
  // The planner reads the mission by its name: the missions folder's files (the one just
  // received among them) are found by name.
  char folder[kPathMax] = {}, pattern[kPathMax + 16];
  // The pattern relies on the folder ending with its separator, like the Load command. If the
  // folder is not found, the briefing still opens without these files mounted.
  if (ResResolvePath("missions", folder, nullptr)) {
    std::snprintf(pattern, sizeof pattern, "%smissions\\*.mis", folder);
    ResMountPattern(pattern);
  }
  ShellRunGuiScreen(BriefingRootProc);
}

// The command line's request (-h or -j): the session it names starts and the lobby opens.
int LobbyOpen() {
  // The work is done in CommandLineRootProc once the session opens; the return value is 1 whether
  // or not the network started.
  ShellRunGuiScreen(CommandLineRootProc);
  return 1;
}
