// The lobby's messages (raw-data packets between the players before a game starts), the
// mission transfer, the seat tables of the multiplayer briefing and the mission launch.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "multi/netcore.h"

class Aircraft;

// ---- Messages ----

enum : uint16_t {
  kLobbyQuickStart = 200,
  kLobbyChunk = 311,
  kLobbyMissionSent = 312,
  kLobbySeatRequest = 321,
  kLobbySeatRow = 322,
  kLobbyPlaneAssigned = 332,
  kLobbyPlaneRequest = 333,
  kLobbyPlaneRefused = 334,
};
constexpr int kLobbyAll = -2;          // the target "every other player", echoed locally
constexpr int kLobbyMessageMax = 512;  // what a lobby event carries whole
constexpr uint32_t kLobbyChunkData = 502;
constexpr uint32_t kLobbyChunkHeader = 10;
constexpr uint32_t kLobbyTransferMax = 65535;  // 16-bit size fields
constexpr int kLobbyPathSize = 256;
constexpr int kLobbyNameSize = 30;
constexpr int kLobbySentSize = 2 + kLobbyPathSize;         // 258
constexpr int kLobbyRequestSize = 2 + 4 + kLobbyNameSize;  // 321, 332, 333, 334: 36
constexpr int kLobbyRowSize = 2 + 12 + kLobbyNameSize;     // 322: 44
constexpr char kLobbyReceivedName[] = "MultiPlayer.mis";

// A player as the host's seating sees it: the player's network index, callsign and side
// (0 Allied, 1 Axis; bits 8-15 of the status word).
struct LobbyPlayer {
  int index;
  char callsign[30];
  int side;
};

// The network as the lobby reaches it; the defaults are the real operations. Tests put a fake
// in place.
struct LobbyNetOps {
  int (*sendBlob)(int target, const void* data, int length);
  int (*hostIndex)();
  int (*ownIndex)();
  // The joined players in index order (own included); answers how many were written (at most 8).
  int (*players)(LobbyPlayer out[kNetPlayers]);
  // The own callsign (30 characters, not always terminated).
  void (*ownCallsign)(char out[30]);
  // An error box (tests record it).
  void (*showError)(const char* title, const char* text);
  // What the screens ask of the host and client roles.
  SockHandle (*queryGame)(const NetAddress* address);
  int (*startGame)();
  void (*publishGameInfo)(const uint8_t* gameInfo492);
  // Leaves the network game (the session ends; the other players see this one go).
  void (*leaveGame)();
};
extern LobbyNetOps LobbyNet;
LobbyNetOps LobbyNetDefaults();

// Sends one lobby message; a message longer than a lobby event holds is refused with a
// message (never cut). 1 when sent.
int LobbySend(int target, const void* data, int length);
// The whole transfer of a mission file to every player, then message 312. 0 when the file was
// refused (too large for the transfer; a message says so) and nothing was sent.
int LobbySendMission(const char* path);
int LobbySendSeatRow(int target, int playerSlot, const char* name, uint32_t sideValue, int planeSlot);
int LobbySendPlaneAssigned(int target, int planeSlot, const char* name);
int LobbySendPlaneRefused(int target, const char* occupant, int planeSlot);
int LobbySendSeatRequest(int target, int playerSlot, const char* callsign);
int LobbySendPlaneRequest(int target, int planeSlot, const char* callsign);

// Chunk counts of a compressed stream: ceiling(size / 502).
uint32_t LobbyChunkCount(uint32_t compressedSize);

// Takes one chunk of a transfer (the whole message). Answers 1 when the chunk completed the
// transfer and the file was written, 0 while more is awaited, -1 when the chunk was refused
// (the transfer is dropped and nothing is written).
int LobbyReceiveMissionChunk(const uint8_t* message, uint32_t length, const char* name);
// The received file's path in the missions folder ("MultiPlayer.mis" there).
void LobbyMissionPath(const char* name, char* out, size_t size);

// ---- Seat tables ----

struct SeatTableSlot {
  int32_t link;    // players: plane slot (-1 none); planes: player slot (-1 free)
  uint32_t value;  // players: side value (side + 1); planes: unused
  char name[30];   // players: callsign; planes: the aircraft's displayed name when added
};
constexpr int kSeatPlayers = 8;
constexpr int kSeatPlanes = 128;

void SeatTableInitPlayers();
void SeatTableInitPlanes();
// Empties both tables (each briefing starts from empty tables).
void SeatTableClear();
void SeatTableAddPlayer(const char* name, int side, int netIndex = -1);
int SeatTableGetPlayer(int slot, char name[30], uint32_t* value, int* planeSlot);
int SeatTableSetPlayer(int slot, const char* name, uint32_t value, int planeSlot);
int SeatTablePlayerCount();
// The counted player slot seated in the plane, its name in `name`; -1 (and an empty name) when
// none is.
int SeatTablePlayerOfPlane(int planeSlot, char name[30]);
void SeatTableAddPlane(Aircraft* aircraft);
int SeatTableFindPlane(const Aircraft* aircraft);
Aircraft* SeatTablePlaneEntity(int planeSlot);
int SeatTablePlaneTaken(int planeSlot);
int SeatTablePlaneCount();
void SeatTableAutoAssign();
// 1 when the player named was seated there; 0 when no slot holds the name or the plane slot
// is outside the table.
int SeatTableAssign(const char* name, int planeSlot);

// ---- Briefing seats, requests and the launch ----

// What the briefing opens with (after the planner has the mission): every aircraft of the
// world in the tables, then the host seats the players and broadcasts the rows, a client asks
// for them.
void LobbyBriefingAddPlanes();
void LobbyBriefingSeatPlayers(int host);
void LobbyHostSendSeats(int playerSlot, int requester);
void LobbyApplySeatRow(int playerSlot, const char* name, uint32_t value, int planeSlot);
int LobbyRequestPlane(Aircraft* aircraft);
void LobbyHostPlaneRequest(int requester, int planeSlot);
void LobbyApplyPlaneAssigned(const char* name, int planeSlot);
void LobbyPlaneRefused(int planeSlot, const char* occupant);

// The host's start of the game (the briefing's FLY, the host screen's Play): while the host
// itself has no aircraft to fly it is refused with a box and nothing goes out, and the host
// stays on its screen to change the mission or the seats. 1 when the start was asked for.
int LobbyHostStartGame();
// The launch on the game start (network event 10): the world is cut down to what this machine
// simulates, saved, read back and flown. 1 when the flight state was pushed. A player without
// a seat is told so and leaves the game instead (0).
int LobbyLaunchMission();
// The launch's first cut of the world (host: 1).
void LobbyReduceWorld(int host);

// The seat and transfer messages of a lobby event (kind 18). `host`: this machine hosts.
// Answers the message type when it is one the screens act on (200, 312), else 0.
uint16_t LobbyDispatch(const NetEvent* event, int host);

// The host's path of the last mission it sent (what its own 312 opens).
const char* LobbySentPath();

// The module's state, as one record (tests keep one per peer).
struct LobbyState {
  SeatTableSlot players[kSeatPlayers];
  int playerNetIndex[kSeatPlayers];
  int playerCount;
  bool playersMade;
  SeatTableSlot planes[kSeatPlanes];
  Aircraft* planeAircraft[kSeatPlanes];
  int planeCount;
  bool planesMade;
  // The aircraft the host last gave this player (where a refused request goes back to), and
  // the planes asked for and not yet answered.
  Aircraft* previousAircraft;
  std::bitset<kSeatPlanes> asked;
  // The transfer under way: the stream so far, the sizes and chunk count of its first chunk,
  // the next chunk number awaited (0: no transfer).
  std::vector<uint8_t> stream;
  uint32_t compressedSize, fileSize, chunkCount, nextChunk;
  bool received;  // a transfer completed since the last 312
  char sentPath[kLobbyPathSize];
};
extern LobbyState Lobby;
