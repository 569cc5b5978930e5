// The seat tables of the multiplayer briefing (which player flies which aircraft), the host's
// seating and arbitration, a player's requests, and the launch of the briefed mission.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/path.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "frontend/planner.h"
#include "gui/gui.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "multi/lobby.h"
#include "world/classes.h"
#include "world/netdriver.h"
#include "world/registry.h"

namespace {

bool SameName(const char* a, const char* b) { return std::strncmp(a, b, kLobbyNameSize) == 0; }

void CopyName(char* out, const char* name) {
  std::memset(out, 0, kLobbyNameSize);
  if (name) std::memcpy(out, name, strnlen(name, kLobbyNameSize));
}

std::string Name30(const char* field) { return std::string(field, strnlen(field, kLobbyNameSize)); }

bool PlaneInTable(int plane) { return plane >= 0 && plane < Lobby.planeCount; }

void Seat(int plane, const char* name) {
  Aircraft* a = Lobby.planeAircraft[plane];
  if (!a) return;
  CopyName(a->mpCallSign, name);
  a->flags |= kEntityPlayerUnit;
}

void Unseat(int plane) {
  Lobby.planes[plane].link = -1;
  Aircraft* a = Lobby.planeAircraft[plane];
  if (!a) return;
  std::memcpy(a->mpCallSign, Lobby.planes[plane].name, kLobbyNameSize);
  a->flags &= ~kEntityPlayerUnit;
}

std::string OwnName() {
  char own[30];
  LobbyNet.ownCallsign(own);
  return Name30(own);
}

// The seat-table slot of a player's network index; -1 when the player has none.
int SlotOfIndex(int index) {
  for (int i = 0; i < Lobby.playerCount; ++i)
    if (Lobby.playerNetIndex[i] == index) return i;
  return -1;
}

// The player slot holding the own callsign; -1 when the table has none.
int OwnSlot() {
  std::string own = OwnName();
  for (int i = 0; i < kSeatPlayers; ++i)
    if (Lobby.players[i].name[0] && SameName(Lobby.players[i].name, own.c_str())) return i;
  return -1;
}

// The aircraft this player flies is the one its own row sits in, held both ways in the tables;
// a player without a seat flies none (never the one the mission file named, which may be
// another player's).
void FollowOwnSeat() {
  int own = OwnSlot();
  int plane = own >= 0 ? Lobby.players[own].link : -1;
  PlayerAircraft = PlaneInTable(plane) && Lobby.planes[plane].link == own ? Lobby.planeAircraft[plane] : nullptr;
}

}  // namespace

// ---- Seat tables ----

void SeatTableInitPlayers() {
  if (Lobby.playersMade) return;
  std::memset(Lobby.players, 0, sizeof Lobby.players);
  // An empty slot sits in no plane (a zeroed slot read as sitting in plane 0).
  for (SeatTableSlot& s : Lobby.players) s.link = -1;
  for (int& i : Lobby.playerNetIndex) i = -1;
  Lobby.playerCount = 0;
  Lobby.playersMade = true;
}

void SeatTableInitPlanes() {
  if (Lobby.planesMade) return;
  std::memset(Lobby.planes, 0, sizeof Lobby.planes);
  for (Aircraft*& a : Lobby.planeAircraft) a = nullptr;
  Lobby.planeCount = 0;
  Lobby.planesMade = true;
}

void SeatTableClear() {
  Lobby.playersMade = Lobby.planesMade = false;
  SeatTableInitPlayers();
  SeatTableInitPlanes();
  Lobby.previousAircraft = nullptr;
  Lobby.asked.reset();
}

void SeatTableAddPlayer(const char* name, int side, int netIndex) {
  SeatTableInitPlayers();
  if (!name || Lobby.playerCount >= kSeatPlayers) return;
  for (int i = 0; i < Lobby.playerCount; ++i)
    if (SameName(Lobby.players[i].name, name)) return;
  SeatTableSlot& s = Lobby.players[Lobby.playerCount];
  s.link = -1;
  s.value = uint32_t(side + 1);
  CopyName(s.name, name);
  Lobby.playerNetIndex[Lobby.playerCount] = netIndex;
  ++Lobby.playerCount;
}

int SeatTableGetPlayer(int slot, char name[30], uint32_t* value, int* planeSlot) {
  if (slot < 0 || slot >= kSeatPlayers) return 0;
  const SeatTableSlot& s = Lobby.players[slot];
  if (name) std::memcpy(name, s.name, kLobbyNameSize);
  if (value) *value = s.value;
  if (planeSlot) *planeSlot = s.link;
  return 1;
}

int SeatTableSetPlayer(int slot, const char* name, uint32_t value, int planeSlot) {
  if (slot < 0 || slot >= kSeatPlayers) return 0;
  SeatTableSlot& s = Lobby.players[slot];
  CopyName(s.name, name);
  s.value = value;
  s.link = planeSlot;
  return 1;
}

int SeatTablePlayerCount() { return Lobby.playerCount; }
int SeatTablePlaneCount() { return Lobby.planeCount; }

int SeatTablePlayerOfPlane(int planeSlot, char name[30]) {
  if (name) std::memset(name, 0, kLobbyNameSize);
  // Mended: with no counted player in the plane the slot after the last counted one was
  // read, past the table once all 8 were counted; the answer is now "none".
  for (int i = 0; i < Lobby.playerCount; ++i)
    if (Lobby.players[i].link == planeSlot) {
      if (name) std::memcpy(name, Lobby.players[i].name, kLobbyNameSize);
      return i;
    }
  return -1;
}

void SeatTableAddPlane(Aircraft* aircraft) {
  SeatTableInitPlanes();
  if (!aircraft || Lobby.planeCount >= kSeatPlanes) return;
  int n = Lobby.planeCount++;
  Lobby.planes[n].link = -1;
  Lobby.planes[n].value = 0;
  // The displayed name it had, given back when its player leaves it.
  std::memcpy(Lobby.planes[n].name, aircraft->mpCallSign, kLobbyNameSize);
  Lobby.planeAircraft[n] = aircraft;
}

int SeatTableFindPlane(const Aircraft* aircraft) {
  for (int i = 0; i < Lobby.planeCount; ++i)
    if (Lobby.planeAircraft[i] == aircraft) return i;
  return Lobby.planeCount;
}

Aircraft* SeatTablePlaneEntity(int planeSlot) {
  return PlaneInTable(planeSlot) ? Lobby.planeAircraft[planeSlot] : nullptr;
}

int SeatTablePlaneTaken(int planeSlot) { return PlaneInTable(planeSlot) && Lobby.planes[planeSlot].link != -1; }

void SeatTableAutoAssign() {
  for (int p = 0; p < Lobby.playerCount; ++p) {
    SeatTableSlot& player = Lobby.players[p];
    for (int i = 0; i < Lobby.planeCount; ++i) {
      Aircraft* a = Lobby.planeAircraft[i];
      if (Lobby.planes[i].link != -1 || !a || uint32_t(a->side) != player.value) continue;
      player.link = i;
      Lobby.planes[i].link = p;
      Seat(i, player.name);
      break;
    }
  }
}

int SeatTableAssign(const char* name, int planeSlot) {
  // Mended: a name no slot holds, or a plane slot from a message, reached outside the tables.
  if (!name || !PlaneInTable(planeSlot)) return 0;
  int p = -1;
  for (int i = 0; i < kSeatPlayers && p < 0; ++i)
    if (Lobby.players[i].name[0] && SameName(Lobby.players[i].name, name)) p = i;
  if (p < 0) return 0;
  SeatTableSlot& player = Lobby.players[p];
  if (PlaneInTable(player.link) && Lobby.planes[player.link].link == p) Unseat(player.link);
  player.link = planeSlot;
  Lobby.planes[planeSlot].link = p;
  Seat(planeSlot, player.name);
  return 1;
}

// ---- The briefing's seats and requests ----

void LobbyBriefingAddPlanes() {
  SeatTableInitPlanes();
  for (Entity* e = EntityFirstAircraft(); e; e = EntityNextAircraft()) SeatTableAddPlane(static_cast<Aircraft*>(e));
}

void LobbyBriefingSeatPlayers(int host) {
  SeatTableInitPlayers();
  if (host) {
    LobbyPlayer players[kNetPlayers];
    int n = LobbyNet.players(players);
    for (int i = 0; i < n; ++i)
      SeatTableAddPlayer(Name30(players[i].callsign).c_str(), players[i].side, players[i].index);
    SeatTableAutoAssign();
    for (int i = 0; i < Lobby.playerCount; ++i) {
      const SeatTableSlot& s = Lobby.players[i];
      LobbySendSeatRow(kLobbyAll, i, Name30(s.name).c_str(), s.value, s.link);
    }
  } else {
    LobbySendSeatRequest(LobbyNet.hostIndex(), -2, OwnName().c_str());
  }
  // Mended: a player the seating left without an aircraft (more players of a side than its
  // planes) kept the aircraft the mission file names as the player's, the host's own seat or
  // another player's, and flew a copy of it. The host flies the aircraft it was seated in, a
  // client the one its row from the host gives it, and a player without a seat none.
  FollowOwnSeat();
  Lobby.previousAircraft = PlayerAircraft;
}

void LobbyHostSendSeats(int playerSlot, int requester) {
  // Mended: the answer went to whichever player the request's callsign named; it goes to the
  // link the request came on.
  int first = playerSlot == -2 ? 0 : playerSlot, last = playerSlot == -2 ? kSeatPlayers - 1 : playerSlot;
  if (first < 0 || last >= kSeatPlayers) return;
  for (int i = first; i <= last; ++i) {
    const SeatTableSlot& s = Lobby.players[i];
    LobbySendSeatRow(requester, i, Name30(s.name).c_str(), s.value, s.link);
  }
}

void LobbyApplySeatRow(int playerSlot, const char* name, uint32_t value, int planeSlot) {
  // Mended: the slots of a row indexed the tables unchecked.
  if (playerSlot < 0 || playerSlot >= kSeatPlayers || (planeSlot != -1 && !PlaneInTable(planeSlot))) return;
  // The plane the slot sat in is given up first: the row may move the player or leave it
  // without a plane.
  int before = Lobby.players[playerSlot].link;
  if (PlaneInTable(before) && Lobby.planes[before].link == playerSlot) Unseat(before);
  SeatTableSetPlayer(playerSlot, name, value, planeSlot);
  if (planeSlot != -1) SeatTableAssign(name, planeSlot);
  FollowOwnSeat();
  if (name && SameName(name, OwnName().c_str())) Lobby.previousAircraft = PlayerAircraft;
}

int LobbyRequestPlane(Aircraft* aircraft) {
  // The box of a refusal is shown once the lock is given back: a modal loop under the
  // network's lock would stop the network's own thread for as long as the box is up.
  NetBoxScope boxes;
  NetGuard guard(NetLock());
  int plane = SeatTableFindPlane(aircraft);
  // Mended: an aircraft outside the table was taken as the slot past its end.
  if (!aircraft || !PlaneInTable(plane)) return 0;
  std::string own = OwnName();
  int host = LobbyNet.hostIndex() == LobbyNet.ownIndex();
  int ownSlot = -1;
  for (int i = 0; i < kSeatPlayers && ownSlot < 0; ++i)
    if (Lobby.players[i].name[0] && SameName(Lobby.players[i].name, own.c_str())) ownSlot = i;
  if (host && Lobby.planes[plane].link != -1 && Lobby.planes[plane].link != ownSlot) {
    // Mended: the host took a plane a player sat in, and that player was never told; the
    // host's own request is refused as a player's would be.
    char held[30];
    std::memcpy(held, Lobby.players[Lobby.planes[plane].link].name, kLobbyNameSize);
    char text[96];
    std::snprintf(text, sizeof text, "Requested plane already assigned to: %s ", Name30(held).c_str());
    LobbyNet.showError("ERROR", text);
    return 0;
  }
  // A client takes the aircraft at once and gives it back on a refusal: back to the aircraft
  // the host last gave it, however many requests are still unanswered.
  if (host || Lobby.asked.none()) Lobby.previousAircraft = PlayerAircraft;
  PlayerAircraft = aircraft;
  SeatTableAssign(own.c_str(), plane);
  if (host) {
    LobbySendPlaneAssigned(kLobbyAll, plane, own.c_str());
  } else {
    Lobby.asked.set(size_t(plane));
    LobbySendPlaneRequest(LobbyNet.hostIndex(), plane, own.c_str());
  }
  return 1;
}

void LobbyHostPlaneRequest(int requester, int planeSlot) {
  int slot = SlotOfIndex(requester);
  if (slot < 0 || !PlaneInTable(planeSlot)) return;
  std::string name = Name30(Lobby.players[slot].name);
  int occupant = Lobby.planes[planeSlot].link;
  if (occupant == -1 || occupant == slot) {
    SeatTableAssign(name.c_str(), planeSlot);
    LobbySendPlaneAssigned(kLobbyAll, planeSlot, name.c_str());
    return;
  }
  char held[30];
  SeatTablePlayerOfPlane(planeSlot, held);
  if (!held[0]) std::memcpy(held, Lobby.players[occupant].name, kLobbyNameSize);
  LobbySendPlaneRefused(requester, Name30(held).c_str(), planeSlot);
}

void LobbyApplyPlaneAssigned(const char* name, int planeSlot) {
  if (!SeatTableAssign(name, planeSlot)) return;
  if (SameName(name, OwnName().c_str())) {
    Lobby.asked.reset(size_t(planeSlot));
    Lobby.previousAircraft = Lobby.planeAircraft[planeSlot];
  }
  FollowOwnSeat();
}

void LobbyPlaneRefused(int planeSlot, const char* occupant) {
  // Mended: a refusal of a plane this player never asked for (or one already answered) still
  // took its aircraft away, with a box each: a host's stream of them left the player without
  // an aircraft and stacked boxes. Only the answer to a request counts.
  if (!PlaneInTable(planeSlot) || !Lobby.asked.test(size_t(planeSlot))) return;
  Lobby.asked.reset(size_t(planeSlot));
  char text[96];
  std::snprintf(text, sizeof text, "Requested plane already assigned to: %.30s ", occupant ? occupant : "");
  LobbyNet.showError("ERROR", text);
  int own = OwnSlot();
  // Still in the refused plane (no later request moved it): the player leaves it.
  bool current = own >= 0 && Lobby.players[own].link == planeSlot;
  if (current) {
    if (Lobby.planes[planeSlot].link == own) Unseat(planeSlot);
    Lobby.players[own].link = -1;
  }
  SeatTableAssign(occupant, planeSlot);
  if (current) {
    int back = SeatTableFindPlane(Lobby.previousAircraft);
    if (PlaneInTable(back)) SeatTableAssign(Lobby.players[own].name, back);
  }
  FollowOwnSeat();
}

// ---- The launch ----

namespace {

bool MembersLeft(const Aggregate* g) {
  for (int i = 0; g->members && i < g->capacity; ++i)
    if (g->members[i]) return true;
  return false;
}

}  // namespace

// Host: the aircraft that players on other machines fly go (their machines create them), and
// a group left empty with them. Client: only the own aircraft and its group stay, and no
// ground vehicle.
void LobbyReduceWorld(int host) {
  std::vector<Aggregate*> groups;
  for (Entity* e = EntityFirstGroup(); e; e = EntityNextGroup()) groups.push_back(static_cast<Aggregate*>(e));
  Aircraft* own = PlayerAircraft;
  for (Aggregate* g : groups) {
    bool ownGroup = false;
    std::vector<Entity*> doomed;
    for (int i = 0; g->members && i < g->capacity; ++i) {
      Entity* m = g->members[i];
      if (m && m == own) ownGroup = true;
      if (!m || m == own) continue;
      if (host ? (m->ClassWord() == kClassAircraft && (m->flags & kEntityPlayerUnit)) : true) doomed.push_back(m);
    }
    bool hadMembers = MembersLeft(g);
    for (Entity* m : doomed) EntityDestroy(m, 1);
    if (host ? (hadMembers && !MembersLeft(g)) : !ownGroup) {
      EntityDestroy(g, 1);
      continue;
    }
    // The members left close up: a group is written (and read back) up to its first empty slot.
    int kept = 0;
    for (int i = 0; g->members && i < g->capacity; ++i)
      if (Entity* m = g->members[i]) {
        g->members[i] = nullptr;
        g->members[kept++] = m;
      }
    if (!doomed.empty()) g->count = kept;
  }
  if (!host) {
    std::vector<Entity*> vehicles;
    for (Entity* e = EntityFirstVehicle(); e; e = EntityNextVehicle()) vehicles.push_back(e);
    for (Entity* e : vehicles) EntityDestroy(e, 1);
  }
}

int LobbyHostStartGame() {
  // Mended: a host that the seating left without an aircraft started the game all the same,
  // and at the launch, having nothing to fly, it left the game and ended it for every player.
  if (!PlayerAircraft) {
    LobbyNet.showError("Error",
                       "You have no aircraft in this game: take one in the briefing, or load a mission "
                       "with one for your side, before you start it.");
    return 0;
  }
  return LobbyNet.startGame();
}

int LobbyLaunchMission() {
  if (!PlayerAircraft) {
    // A player the seating left without an aircraft has nothing to fly here: it is told so and
    // leaves the game, and stays on the briefing, from which it goes back as usual.
    LobbyNet.showError("Error", "No aircraft was left for you in this mission: you cannot fly it.");
    if (LobbyNet.leaveGame) LobbyNet.leaveGame();
    return 0;
  }
  NetPlayerList players{};
  int own = 0;
  if (NetDriver.ListPlayers) {
    NetDriver.ListPlayers(&players);
    own = int(players.ownIndex);
  }
  int host = LobbyNet.hostIndex() == LobbyNet.ownIndex();
  LobbyReduceWorld(host);
  // The aircraft kept get the own player's number in their ids when they are read back.
  EntityIdBase = NetDriver.ListPlayers ? uint32_t(own) << 24 : 0;
  char path[kPathMax + 32];
  LobbyMissionPath(kLobbyReceivedName, path, sizeof path);
  if (!MissionSave(path)) {
    std::fprintf(stderr, "lobby: the briefed mission cannot be saved to %s\n", path);
    return 0;
  }
  PlannerReset();
  if (MissionLoaded) {
    TriggerListFree(MissionTriggers);
    EntityDestroyAll();
  }
  MissionLoaded = 0;
  // Mended: a mission that could not be read back still entered the flight with nothing in it.
  if (!MissionRead(path, 0)) {
    std::fprintf(stderr, "lobby: %s cannot be read back: %s\n", path, MissionReadFault);
    return 0;
  }
  MissionLoaded = 1;
  // The screen ends with the launch: a box noted by the same drain would hold it open.
  NetBoxForget();
  StateStackPush(&GameStates, kStateFlightEnter, FlightEnter, 0);
  SimClock.timeScale = 1.0f;
  GuiEndSession();
  return 1;
}
