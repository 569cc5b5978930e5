// The network side of the multiplayer set-up screen: its state, the handlers of the network
// events it drains, the start of the agreed mission, and the network operations it uses.
#pragma once

#include <cstdint>

#include "frontend/mpsetup.h"
#include "gui/gui.h"

struct NetEvent;
struct NetPlayerList;

// The set-up state (game thread).
struct MpSetupState {
  int32_t hostStarted, clientStarted;  // set on the screen's first timer message
  int32_t stepColumn, stepRow;         // the host's announcements: column 0..2, row 0..4
  int32_t hostSent, clientSent;        // a selection went out since the last timer message
  int32_t applying;                    // a client is applying its host's selection
};
extern MpSetupState MpSetup;

// The lobby message types of the set-up.
enum : uint16_t { kMpSetupSelection = 201, kMpSetupGenerate = 202, kMpSetupReset = 203 };
constexpr int kMpSetupSelectionSize = 14;

// The network and the mission files as the set-up reaches them; the defaults are the real
// operations. Tests put a fake in place.
struct MpSetupNetOps {
  int (*sendBlob)(int target, const void* data, int length);
  void (*listPlayers)(NetPlayerList* out);
  int (*hostIndex)();
  int (*startGame)();
  void (*startGameNow)();
  void (*drain)(void* context, void (*handler)(void* context, const NetEvent* event));
  // Writes the quick mission from the current choices; defaults to QuickMissionGenerate.
  int (*generate)(int multiplayer);
  // Reads the agreed mission for the seat; defaults to MissionReadMulti.
  int (*readMission)(const char* fileName, int seat);
};
extern MpSetupNetOps MpSetupNet;
MpSetupNetOps MpSetupNetDefaults();

// Message 201, little-endian, field by field: type, row, control id, list window id.
void MpSetupPackSelection(uint8_t out[kMpSetupSelectionSize], int32_t row, int32_t control, int32_t list);
// 0 when the message is shorter than 14 bytes or not a 201.
int MpSetupUnpackSelection(const uint8_t* data, uint32_t length, int32_t* row, int32_t* control, int32_t* list);

void MpSetupHostEvent(GuiWindow* window, const NetEvent* event);
void MpSetupClientEvent(GuiWindow* window, const NetEvent* event);
// Reads the agreed mission for the seat (8 the host, 0..7 a client) and enters the flight.
// 0 when the seat is refused or the mission cannot be read.
int SetupStartMission(int seat);

// The lobby's word (set on start message 200): a quick mission was chosen, so
// "QuickMission.mis" is read and the data is already mounted.
extern int LobbyMissionTransferred;
