// The screens that lead into a networked game: connect, lobby, host and join, their event
// handlers (which the multiplayer briefing goes on using) and the briefing's opening.
#pragma once

#include <cstdint>

#include "gui/gui.h"
#include "multi/lobbyevents.h"
#include "multi/netevents.h"

// 1 after the connect screen (or the command line) started a session, 0 after its Cancel; the
// planner reads it.
extern int LobbyNetworkMode;
// 1 while this machine hosts (set by the host screen, cleared by the join screen); the planner
// picks its event handler by it.
extern int LobbyHostFlag;

int32_t NetConnectScreen(GuiWindow* parent);
int LobbyOpen(GuiWindow* parent);
void HostScreenOpen(GuiWindow* parent);
void JoinScreenOpen(GuiWindow* parent);
void LobbyStartHosting();
void LobbyJoinGame(const NetListRow* entry);
void HostUpdateGameInfo();
void LobbyApplyDirectQuery(uint32_t kind);

// NetEventsDrain callback of the lobby (the host's and the join screen's, which the briefing
// goes on using, are in multi/lobbyevents.h).
void LobbyHandleEvent(void* context, const NetEvent* event);

// The host's dispatch of a lobby message (kind 18); the quick-mission set-up opened for the
// players with their status words (message 200).
void LobbyHostMessage(const NetEvent* event);
void LobbyHostQuickSetup(int count, const uint32_t* status);
void LobbyClientQuickSetup(int count, const uint32_t* status);

// Opens the multiplayer briefing on the mission (the planner in network mode).
void LobbyBriefingOpen(const char* name);

// The screens' windows and state (game thread), for the planner and tests.
struct LobbyScreenState {
  GuiWindow* header;
  GuiWindow* background;
  GuiWindow* chat;
  GuiWindow* games;         // lobby: id 51
  GuiWindow* players;       // lobby 52; host and join 57
  GuiWindow* info;          // lobby: game info (58); host and join: mission summary (58)
  GuiWindow* callsign;      // lobby: 50
  GuiWindow* address;       // lobby: the direct-query address
  GuiWindow* title;         // host and join: 53
  GuiWindow* password;      // host: 60
  GuiWindow* side;          // host and join: 59
  GuiWindow* allowJoin;     // 101
  GuiWindow* needPassword;  // 102
  int side0;                // the side chosen on the host or join screen
  int titleEdited;
  uint32_t titleDeadline;
  NetListRow chosen;  // the chosen game's row record
};
extern LobbyScreenState LobbyScreen;
// The lobby's millisecond clock (the title's republishing and the games' expiry); tests put a
// fake in place.
extern uint32_t (*LobbyClock)();
