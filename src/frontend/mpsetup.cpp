// The multiplayer set-up screen's handlers: the host announces its choices and relays every
// selection, a client asks the host for its changes; both drain the network's events on the
// screen's timer and start the agreed quick mission on the game start.
#include "frontend/mpsetupnet.h"

#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "app/res.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "frontend/planner.h"
#include "frontend/planner/planner.h"
#include "game/session.h"
#include "gui/guicontrols.h"
#include "missions/missionfile.h"
#include "missions/quick.h"
#include "missions/quicksetup.h"
#include "missions/triggers.h"
#include "multi/chat.h"
#include "multi/netcore.h"
#include "multi/netevents.h"
#include "multi/nethost.h"
#include "platform/bytes.h"
#include "world/entity.h"
#include "world/netdriver.h"
#include "world/registry.h"

MpSetupState MpSetup{};

namespace {

// The mission screens keep a window's own handler in user slot 15 when they chain theirs in
// front of it (the toolkit's lists keep their state in slots 0 and 1).
constexpr uint32_t kPreviousSlot = 15;
constexpr uint32_t kListSlot = 5;  // the set-up window: the id of the list that reported last
constexpr uint32_t kArmyGroupSubtype = 0x6001;  // the aggregate class, kind 1

int32_t CallPrevious(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  auto previous = reinterpret_cast<GuiHandler>(w->user[kPreviousSlot]);
  if (previous) return previous(w, message, a, b);
  return w->ops ? w->ops->proc(w, message, a, b) : 0;
}

int NetHostIndex() {
  NetGuard guard(NetLock());
  return Net.hostIndex;
}

int ReadMission(const char* fileName, int seat) { return MissionReadMulti(fileName, seat); }

void SendSelection(GuiWindow* w, int target, GuiParam a, GuiParam b) {
  uint8_t message[kMpSetupSelectionSize];
  MpSetupPackSelection(message, int32_t(intptr_t(a)), int32_t(intptr_t(b)), int32_t(w->user[kListSlot]));
  MpSetupNet.sendBlob(target, message, kMpSetupSelectionSize);
}

void SendBare(uint16_t type) {
  uint8_t message[2];
  PutLeU16(message, type);
  MpSetupNet.sendBlob(-2, message, 2);
}

void ApplySelection(GuiWindow* setup, const NetEvent* e) {
  int32_t row, control, list;
  // Mended: a short message was read past its end and one naming no window reached a null
  // window; both are dropped.
  if (!MpSetupUnpackSelection(e->body, e->bodyLength, &row, &control, &list)) return;
  // A reset earlier in the same drain may have taken the screen away.
  if (!GuiIsWindowAlive(setup)) return;
  GuiWindow* frame = GuiFindWindowById(setup, list);
  GuiWindow* target = frame ? GuiFindDescendantById(frame, control) : nullptr;
  if (!target) return;
  GuiSendMessage(target, kGuiListSelect, GuiParam(intptr_t(row)), 0);
}

void UnknownType() {
  // Mended: each unknown message opened its own modal box inside the timer's drain, so a peer
  // could stack them without end. It is one of the network's boxes: shown once the drain has
  // finished, the rest dropped with a line on stderr while one is noted or up.
  MpSetupShowBox("Under Development", "Please Try Again Later!");
}

// Drains the queued events, then shows the box one of them asked for.
void Drain(GuiWindow* w, void (*entry)(void*, const NetEvent*)) {
  NetBoxScope boxes;
  MpSetupNet.drain(w, entry);
}

void ChatLine(const NetEvent* e) {
  GuiWindow* chat = QuickScreen.chat;
  if (!chat || !GuiIsWindowAlive(chat)) return;
  char text[sizeof e->body + 1];
  std::memcpy(text, e->body, sizeof e->body);
  text[sizeof e->body] = 0;
  ChatWindowAddLine(chat, text);
}

// The lobby message of a set-up event. `client`: this machine is a client.
void LobbyMessage(GuiWindow* setup, const NetEvent* e, bool client) {
  if (e->bodyLength < 2) return;
  uint16_t type = LeU16(e->body);
  // Mended: any peer's messages drove the set-up. At a client only the host's count; at the
  // host, a generate or reset only as its own echo, a selection from any player (a request).
  // The host's own echo of a selection is not applied again: it would send it once more on
  // every timer message.
  bool fromHost = e->subKind == MpSetupNet.hostIndex();
  bool echo = e->subKind == kNetEventLocalEcho;
  bool player = e->subKind < kNetPlayers;
  switch (type) {
    case kMpSetupSelection:
      if (client ? !fromHost : !player) return;
      if (client) {
        // Mended: the host's selection, applied, went straight back to the host as a request
        // and came back again, once a timer message, for as long as the screen was up.
        MpSetup.applying = 1;
        ApplySelection(setup, e);
        MpSetup.applying = 0;
      } else {
        ApplySelection(setup, e);
      }
      return;
    case kMpSetupGenerate:
      if (client ? !fromHost : !echo) return;
      MpSetupNet.generate(1);
      return;
    case kMpSetupReset:
      if (client ? !fromHost : !echo) return;
      QuickSetupReset();
      return;
    default:
      if (client ? !fromHost : !(player || echo)) return;
      UnknownType();
      return;
  }
}

void HostEventEntry(void* context, const NetEvent* e) { MpSetupHostEvent(static_cast<GuiWindow*>(context), e); }
void ClientEventEntry(void* context, const NetEvent* e) { MpSetupClientEvent(static_cast<GuiWindow*>(context), e); }

}  // namespace

MpSetupNetOps MpSetupNetDefaults() {
  return {NetSendBlob, NetListPlayers, NetHostIndex, HostStartGame, HostStartGameNow, NetEventsDrain, QuickMissionGenerate,
          ReadMission};
}
MpSetupNetOps MpSetupNet = MpSetupNetDefaults();

int MpSetupShowBox(const char* title, const char* text) { return NetShowBox(title, text); }

void MpSetupPackSelection(uint8_t out[kMpSetupSelectionSize], int32_t row, int32_t control, int32_t list) {
  PutLeU16(out, kMpSetupSelection);
  PutLeU32(out + 2, uint32_t(row));
  PutLeU32(out + 6, uint32_t(control));
  PutLeU32(out + 10, uint32_t(list));
}

int MpSetupUnpackSelection(const uint8_t* data, uint32_t length, int32_t* row, int32_t* control, int32_t* list) {
  if (!data || length < kMpSetupSelectionSize || LeU16(data) != kMpSetupSelection) return 0;
  *row = int32_t(LeU32(data + 2));
  *control = int32_t(LeU32(data + 6));
  *list = int32_t(LeU32(data + 10));
  return 1;
}

int32_t MpSetupHostProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiTimer:
      if (!MpSetup.hostStarted) {
        MpSetup.hostStarted = 1;
        MpSetup.stepColumn = 0;
        MpSetup.stepRow = 0;
      }
      if (MpSetup.stepColumn < 2 && w == QuickScreen.main) {
        if (MpSetup.stepRow < 4) QuickSetupNotifySelection(MpSetup.stepColumn, MpSetup.stepRow);
        if (++MpSetup.stepRow > 3) {
          MpSetup.stepRow = 0;
          ++MpSetup.stepColumn;
        }
      }
      MpSetup.hostSent = 0;
      Drain(w, HostEventEntry);
      return 1;
    case kGuiSelectionChanged:
      if (MpSetup.hostStarted && !MpSetup.hostSent) {
        SendSelection(w, -2, a, b);
        MpSetup.hostSent = 1;
      }
      return 1;
    case kGuiCommand:
      if (a == 100) {
        SendBare(kMpSetupReset);
      } else if (a == 101) {
        // Changed from the original, which sent the generate and the start whatever the
        // choices: without a plane in the first friendly flight no machine can make the
        // mission, and each then flew whatever quick mission file lay there from before. The
        // host is told, and nothing goes to the players.
        if (QuickSetupReadControls() < 0) return 1;
        if (QuickSetup.flights[0][0].planes <= 0) {
          MpSetupShowBox("Plane Required", "First flight on Friend side must have at least one plane.");
          return 1;
        }
        SendBare(kMpSetupGenerate);
        MpSetupNet.startGame();
        MpSetupNet.startGameNow();
      }
      return 1;
    case kGuiDestroying:
      MpSetup.hostStarted = 0;
      break;
    default: break;
  }
  return CallPrevious(w, message, a, b);
}

int32_t MpSetupClientProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  switch (message) {
    case kGuiTimer:
      MpSetup.clientStarted = 1;
      MpSetup.clientSent = 0;
      Drain(w, ClientEventEntry);
      return 1;
    case kGuiSelectionChanged:
      if (MpSetup.clientStarted && !MpSetup.clientSent && !MpSetup.applying) {
        SendSelection(w, MpSetupNet.hostIndex(), a, b);
        MpSetup.clientSent = 1;
      }
      return 1;
    case kGuiCommand:
      if (a != 100) break;
      QuickSetupReset();
      return 1;
    case kGuiDestroying:
      MpSetup.clientStarted = 0;
      break;
    default: break;
  }
  return CallPrevious(w, message, a, b);
}

int32_t MpSetupForwardSelection(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiSelectionChanged && w->parent) {
    GuiSetUserSlot(w->parent, kListSlot, uintptr_t(intptr_t(w->id)));
    GuiSendMessage(w->parent, kGuiSelectionChanged, a, b);
    return 1;
  }
  return CallPrevious(w, message, a, b);
}

void MpSetupHostEvent(GuiWindow* w, const NetEvent* e) {
  if (!e) return;
  switch (e->kind) {
    case 5: ChatLine(e); return;
    case 10: SetupStartMission(8); return;
    case 18: LobbyMessage(w, e, false); return;
    default: return;
  }
}

void MpSetupClientEvent(GuiWindow* w, const NetEvent* e) {
  if (!e) return;
  switch (e->kind) {
    case 5: ChatLine(e); return;
    case 10: {
      NetPlayerList players{};
      MpSetupNet.listPlayers(&players);
      if (players.ownIndex < 8) SetupStartMission(int(players.ownIndex));
      return;
    }
    case 18: LobbyMessage(w, e, true); return;
    default: return;
  }
}

int SetupStartMission(int seat) {
  if (seat < 0 || seat > 8) return 0;
  if (!LobbyMissionTransferred) {
    ResMount("*.sqs");
    ResMountPattern("*.sqg");
    SessionReset();
    MissionClearTables();
    SessionRegisterDataPatterns();
  }
  if (MissionLoaded) {
    TriggerListFree(MissionTriggers);
    EntityDestroyAll();
  }
  const char* name = LobbyMissionTransferred ? "QuickMission.mis" : "MultiPlayer.mis";
  if (!MpSetupNet.readMission(name, seat)) {
    // Mended: a mission that could not be read still entered the flight with nothing in it.
    std::fprintf(stderr, "set-up: %s cannot be read for seat %d\n", name, seat);
    MissionLoaded = 0;
    return 0;
  }
  MissionLoaded = 1;
  PlannerGroupIconCount = 0;
  for (Entity* g = EntityFirstLocalGroup(); g; g = EntityNextLocalGroup()) {
    if (g->Subtype() == kArmyGroupSubtype) continue;
    // Mended: the table was filled without a bound; a mission with more groups ran past it.
    if (PlannerGroupIconCount >= kPlannerGroupIcons) break;
    PlannerGroupIcons[PlannerGroupIconCount++] = {nullptr, g, 0};
  }
  if (!PlayerAircraft) {
    MissionLoaded = 0;
    for (int i = 0; i < PlannerGroupIconCount && !MissionLoaded; ++i)
      if (PlannerMakePlayer(PlannerGroupIcons[i].object, -1)) MissionLoaded = 1;
  }
  // The screen ends with the start: a box noted by the same drain would hold it open.
  NetBoxForget();
  StateStackPush(&GameStates, kStateFlightEnter, FlightEnter, 0);
  SimClock.timeScale = 1.0f;
  GuiEndSession();
  return 1;
}
