// The multiplayer set-up screen's handlers (the host's and a client's) and what the quick
// mission set-up reads of the multiplayer set-up.
#pragma once

#include <cstdint>

#include "gui/gui.h"

constexpr int kMpSetupPlayers = 8;

// The multiplayer set-up as the quick-mission screen reads it: whether this machine hosts, and
// the side of each player (1 friend, 2 enemy).
struct MpSetupRequest {
  int32_t host = 0;
  int32_t playerCount = 0;
  int32_t playerSides[kMpSetupPlayers] = {};
};

// The host's and a client's handlers of the set-up's main window (timer-driven; chained
// before the window's own, whose handler is kept in user slot 15). Their state, the event
// handlers and the mission start: frontend/mpsetupnet.h.
int32_t MpSetupHostProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
int32_t MpSetupClientProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// Forwards a list's selection change (11) to the window's parent with the list id (the
// frame's own handler is kept in user slot 15).
int32_t MpSetupForwardSelection(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
// A box the set-up raises while a network event is handled (an unknown message, a mission the
// host's choices cannot make, too many players on a side) is one of the network's boxes: one
// is up at a time, and one raised during a drain of the events waits for its end.
int MpSetupShowBox(const char* title, const char* text);
