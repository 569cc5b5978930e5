// The briefing's seat tables between peers: the host's seating, the rows a client asks for,
// requests that compete for one aircraft, and what a message may not reach. Each peer keeps
// its own lobby state; the messages one sends are handed to the others' dispatch as the
// network would raise them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "multi/lobby.h"
#include "platform/bytes.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

struct Player {
  const char* callsign;
  int side;  // 0 Allied, 1 Axis
};
std::vector<Player> Players;
int Own = 0;
struct Sent {
  int from, target;
  std::vector<uint8_t> bytes;
};
std::vector<Sent> Wire;
std::vector<std::string> Boxes;

int Send(int target, const void* data, int length) {
  auto* p = static_cast<const uint8_t*>(data);
  Wire.push_back({Own, target, std::vector<uint8_t>(p, p + length)});
  return 1;
}
int HostIndex() { return 0; }
int OwnIndex() { return Own; }
int List(LobbyPlayer out[kNetPlayers]) {
  int n = 0;
  for (const Player& p : Players) {
    out[n] = {};
    out[n].index = n;
    std::snprintf(out[n].callsign, sizeof out[n].callsign, "%s", p.callsign);
    out[n].side = p.side;
    ++n;
  }
  return n;
}
void Callsign(char out[30]) {
  std::memset(out, 0, 30);
  std::snprintf(out, 30, "%s", Players[size_t(Own)].callsign);
}
void Box(const char* title, const char* text) { Boxes.push_back(std::string(title) + "|" + text); }
int Left = 0;
void Leave() { ++Left; }

struct Peer {
  LobbyState state{};
  Aircraft* player = nullptr;
};

class SeatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LobbyNet = LobbyNetDefaults();
    LobbyNet.sendBlob = Send;
    LobbyNet.hostIndex = HostIndex;
    LobbyNet.ownIndex = OwnIndex;
    LobbyNet.players = List;
    LobbyNet.ownCallsign = Callsign;
    LobbyNet.showError = Box;
    LobbyNet.leaveGame = Leave;
    Wire.clear();
    Boxes.clear();
    Left = 0;
    saved_ = PlayerAircraft;
  }
  void TearDown() override {
    LobbyNet = LobbyNetDefaults();
    Lobby = LobbyState{};
    PlayerAircraft = saved_;
  }
  // Makes the peer current (its tables, its player aircraft).
  void Use(int index) {
    Own = index;
    Lobby = peers_[index].state;
    PlayerAircraft = peers_[index].player;
  }
  void Keep() {
    peers_[Own].state = Lobby;
    peers_[Own].player = PlayerAircraft;
  }
  // Hands every message on the wire to the peers it is for, in order, until the wire is quiet.
  void Deliver() {
    while (!Wire.empty()) {
      Sent m = Wire.front();
      Wire.erase(Wire.begin());
      for (size_t to = 0; to < Players.size(); ++to) {
        bool echo = int(to) == m.from;
        if (m.target == kLobbyAll ? false : int(to) != m.target) continue;
        if (echo && m.target != kLobbyAll) continue;
        NetEvent e{};
        e.kind = 18;
        e.subKind = echo ? kNetEventLocalEcho : uint16_t(m.from);
        std::memcpy(e.body, m.bytes.data(), m.bytes.size());
        e.bodyLength = uint32_t(m.bytes.size());
        Use(int(to));
        LobbyDispatch(&e, to == 0);
        Keep();
      }
    }
  }
  void Planes(const std::vector<int>& sides) {
    planes_.clear();
    planes_.resize(sides.size());
    for (size_t i = 0; i < sides.size(); ++i) {
      planes_[i].side = sides[i];
      std::snprintf(planes_[i].callSign, sizeof planes_[i].callSign, "Plane%zu", i);
    }
  }
  // Opens the briefing on every peer: the same aircraft in each table, then the seating.
  void Brief() {
    for (size_t p = 0; p < Players.size(); ++p) {
      Use(int(p));
      SeatTableClear();
      for (Aircraft& a : planes_) SeatTableAddPlane(&a);
      Keep();
    }
    for (size_t p = 0; p < Players.size(); ++p) {
      Use(int(p));
      LobbyBriefingSeatPlayers(p == 0);
      Keep();
      Deliver();
    }
  }
  // The peer's view: each player slot's name and plane.
  std::vector<std::string> Seats(int peer) {
    Use(peer);
    std::vector<std::string> rows;
    for (int i = 0; i < kSeatPlayers; ++i) {
      char name[31] = {};
      uint32_t value = 0;
      int plane = 0;
      SeatTableGetPlayer(i, name, &value, &plane);
      if (name[0]) rows.push_back(std::string(name) + ":" + std::to_string(value) + ":" + std::to_string(plane));
    }
    return rows;
  }

  std::map<int, Peer> peers_;
  std::vector<Aircraft> planes_;
  Aircraft* saved_ = nullptr;
};

TEST_F(SeatsTest, MorePlayersThanPlanesOfTheirSide) {
  Players = {{"Hawk", 0}, {"Raven", 0}, {"Kite", 0}, {"Adler", 1}};
  Planes({2, 1, 1, 2});  // Axis, Allied, Allied, Axis
  Use(0);
  SeatTableClear();
  for (Aircraft& a : planes_) SeatTableAddPlane(&a);
  LobbyBriefingSeatPlayers(1);
  Keep();
  EXPECT_EQ(Seats(0), (std::vector<std::string>{"Hawk:1:1", "Raven:1:2", "Kite:1:-1", "Adler:2:0"}));
  // One row per player to all, the third without a plane.
  std::vector<int> planes;
  for (const Sent& m : Wire) {
    ASSERT_EQ(LeU16(m.bytes.data()), kLobbySeatRow);
    EXPECT_EQ(m.target, kLobbyAll);
    planes.push_back(int32_t(LeU32(m.bytes.data() + 6)));
  }
  EXPECT_EQ(planes, (std::vector<int>{1, 2, -1, 0}));
  EXPECT_STREQ(planes_[1].mpCallSign, "Hawk");
  EXPECT_TRUE(planes_[1].flags & kEntityPlayerUnit);
  EXPECT_EQ(PlayerAircraft, &planes_[1]) << "the host flies where it was seated";
  // A player named twice is counted once; the ninth is not taken.
  SeatTableAddPlayer("Hawk", 0);
  EXPECT_EQ(SeatTablePlayerCount(), 4);
  for (int i = 0; i < 10; ++i) SeatTableAddPlayer(("P" + std::to_string(i)).c_str(), 0);
  EXPECT_EQ(SeatTablePlayerCount(), kSeatPlayers);
}

TEST_F(SeatsTest, TwoPeersAgreeOnTheSeats) {
  Players = {{"Hawk", 0}, {"Raven", 1}};
  Planes({1, 2, 2, 1});
  Brief();
  std::vector<std::string> expected = {"Hawk:1:0", "Raven:2:1"};
  EXPECT_EQ(Seats(0), expected);
  EXPECT_EQ(Seats(1), expected) << "the client asked for every row and took them";
  Use(1);
  EXPECT_EQ(PlayerAircraft, &planes_[1]) << "the row naming the client gives it that aircraft";
  // The client picks another free aircraft: taken at once, confirmed by the host to all.
  EXPECT_EQ(LobbyRequestPlane(&planes_[2]), 1);
  Keep();
  EXPECT_EQ(PlayerAircraft, &planes_[2]);
  Deliver();
  EXPECT_EQ(Seats(0), (std::vector<std::string>{"Hawk:1:0", "Raven:2:2"}));
  EXPECT_EQ(Seats(1), Seats(0));
  Use(0);
  EXPECT_EQ(SeatTablePlaneTaken(1), 0) << "the aircraft left is free again";
  EXPECT_STREQ(planes_[1].mpCallSign, "none") << "and shows its own name again";
  EXPECT_FALSE(planes_[1].flags & kEntityPlayerUnit);
  // A new briefing starts from empty tables.
  SeatTableClear();
  EXPECT_EQ(SeatTablePlayerCount(), 0);
  EXPECT_EQ(SeatTablePlaneCount(), 0);
}

TEST_F(SeatsTest, CompetingRequestsTheFirstWins) {
  Players = {{"Hawk", 0}, {"Raven", 0}, {"Kite", 0}};
  Planes({1, 1, 1, 1});
  Brief();
  std::vector<std::string> seated = {"Hawk:1:0", "Raven:1:1", "Kite:1:2"};
  ASSERT_EQ(Seats(2), seated);
  // Both clients ask for the free plane 3 before either hears back.
  Use(1);
  LobbyRequestPlane(&planes_[3]);
  Keep();
  Use(2);
  LobbyRequestPlane(&planes_[3]);
  Keep();
  Deliver();
  std::vector<std::string> after = {"Hawk:1:0", "Raven:1:3", "Kite:1:2"};
  for (int p = 0; p < 3; ++p) EXPECT_EQ(Seats(p), after) << "peer " << p;
  Use(2);
  EXPECT_EQ(PlayerAircraft, &planes_[2]) << "the refused player is back in its aircraft";
  EXPECT_STREQ(planes_[3].mpCallSign, "Raven");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "ERROR|Requested plane already assigned to: Raven ");
  // The host may not take a seated plane from under a player.
  Use(0);
  EXPECT_EQ(LobbyRequestPlane(&planes_[3]), 0);
  EXPECT_EQ(Seats(0), after);
}

// A player the seating leaves without an aircraft flies none: not the aircraft the mission
// file names as the player's (here the host's seat, as the planner loaded it on every machine),
// which another player flies. At the start it is told so and leaves the game.
TEST_F(SeatsTest, APlayerWithoutASeatFliesNoOnesAircraft) {
  struct Case {
    const char* what;
    std::vector<Player> players;
    std::vector<int> planes;
    int unseated;
    std::vector<std::string> seats;
  } cases[] = {
      {"a third Allied player for two Allied aircraft", {{"Hawk", 0}, {"Raven", 0}, {"Kite", 0}}, {1, 1, 2}, 2,
       {"Hawk:1:0", "Raven:1:1", "Kite:1:-1"}},
      {"a host on a side without aircraft", {{"Hawk", 1}, {"Raven", 0}}, {1, 1}, 0, {"Hawk:2:-1", "Raven:1:0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Players = c.players;
    Planes(c.planes);
    peers_.clear();
    for (size_t p = 0; p < Players.size(); ++p) peers_[int(p)].player = &planes_[0];
    Brief();
    for (size_t p = 0; p < Players.size(); ++p) EXPECT_EQ(Seats(int(p)), c.seats) << "peer " << p;
    for (size_t p = 0; p < Players.size(); ++p) {
      Use(int(p));
      if (int(p) == c.unseated)
        EXPECT_EQ(PlayerAircraft, nullptr);
      else
        EXPECT_NE(PlayerAircraft, nullptr);
    }
    Use(c.unseated);
    Boxes.clear();
    Left = 0;
    EXPECT_EQ(LobbyLaunchMission(), 0);
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], "Error|No aircraft was left for you in this mission: you cannot fly it.");
    EXPECT_EQ(Left, 1) << "it leaves the game";
  }
}

// A host (or whoever speaks for it) sends refusals of planes this player never asked for:
// nothing changes and no box opens. Only the answer to a request counts, once.
TEST_F(SeatsTest, OnlyARequestIsRefused) {
  Players = {{"Hawk", 0}, {"Raven", 0}};
  Planes({1, 1, 1});
  Brief();
  std::vector<std::string> seated = {"Hawk:1:0", "Raven:1:1"};
  ASSERT_EQ(Seats(1), seated);
  std::vector<uint8_t> refusal(kLobbyRequestSize, 0);
  PutLeU16(refusal.data(), kLobbyPlaneRefused);
  std::memcpy(refusal.data() + 6, "Hawk", 4);
  for (int i = 0; i < 5000; ++i) {
    PutLeU32(refusal.data() + 2, uint32_t(i % 3));
    Wire.push_back({0, 1, refusal});
  }
  Deliver();
  Use(1);
  EXPECT_EQ(PlayerAircraft, &planes_[1]);
  EXPECT_EQ(Seats(1), seated);
  EXPECT_TRUE(Boxes.empty()) << Boxes.size() << " boxes";
  // Raven asks for plane 2; the answer is a refusal, then the same refusal again.
  Use(1);
  ASSERT_EQ(LobbyRequestPlane(&planes_[2]), 1);
  Keep();
  Wire.clear();  // the request goes unanswered by the host
  PutLeU32(refusal.data() + 2, 2);
  Wire = {{0, 1, refusal}, {0, 1, refusal}};
  Deliver();
  Use(1);
  EXPECT_EQ(PlayerAircraft, &planes_[1]) << "back in the aircraft the host gave it";
  EXPECT_EQ(Seats(1), (std::vector<std::string>{"Hawk:1:2", "Raven:1:1"}));
  EXPECT_EQ(Boxes.size(), 1u);
}

TEST_F(SeatsTest, MessagesReachOnlyWhatTheirSenderOwns) {
  Players = {{"Hawk", 0}, {"Raven", 0}, {"Kite", 0}};
  Planes({1, 1, 1, 1});
  Brief();
  std::vector<std::string> seated = Seats(0);
  auto message = [](uint16_t type, int32_t slot, int32_t plane, const char* name) {
    std::vector<uint8_t> m(type == kLobbySeatRow ? kLobbyRowSize : kLobbyRequestSize, 0);
    PutLeU16(m.data(), type);
    PutLeU32(m.data() + 2, uint32_t(slot));
    if (type == kLobbySeatRow) {
      PutLeU32(m.data() + 6, uint32_t(plane));
      PutLeU32(m.data() + 10, 1);
      std::memcpy(m.data() + 14, name, std::strlen(name));
    } else {
      std::memcpy(m.data() + 6, name, std::strlen(name));
    }
    return m;
  };
  struct Case {
    const char* name;
    int from, to;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"a row past the player table", 0, 1, message(kLobbySeatRow, 8, 0, "Kite")},
      {"a row naming a plane past the table", 0, 1, message(kLobbySeatRow, 2, 128, "Kite")},
      {"a negative plane slot", 0, 1, message(kLobbySeatRow, 2, -5, "Kite")},
      {"a row from a peer", 2, 1, message(kLobbySeatRow, 1, 3, "Raven")},
      {"an assignment from a peer", 2, 1, message(kLobbyPlaneAssigned, 1, 0, "Kite")},
      {"an assignment past the table", 0, 1, message(kLobbyPlaneAssigned, 4000, 0, "Raven")},
      {"a refusal from a peer", 2, 1, message(kLobbyPlaneRefused, 1, 0, "Kite")},
      {"a request for a plane past the table", 1, 0, message(kLobbyPlaneRequest, 1000, 0, "Raven")},
      {"a seat request for a slot past the table", 1, 0, message(kLobbySeatRequest, 9, 0, "Raven")},
  };
  for (const Case& c : cases) {
    Wire = {{c.from, c.to, c.bytes}};
    Deliver();
    for (int p = 0; p < 3; ++p) EXPECT_EQ(Seats(p), seated) << c.name << ", peer " << p;
  }
  // A request naming another player is taken as the sender's own.
  Wire = {{2, 0, message(kLobbyPlaneRequest, 3, 0, "Raven")}};
  Deliver();
  EXPECT_EQ(Seats(0), (std::vector<std::string>{"Hawk:1:0", "Raven:1:1", "Kite:1:3"}));
  // The name it carries goes to the log printable: no escape code, no forged line of its own.
  testing::internal::CaptureStderr();
  Wire = {{2, 0, message(kLobbyPlaneRequest, 3, 0, "\x1b[2J\nnetwork: dropped x")}};
  Deliver();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "lobby: plane request naming \" [2J network: dropped x\" on Kite's link taken as Kite's\n");
  // The rows go to the link that asked, whatever callsign the request names.
  Wire = {{2, 0, message(kLobbySeatRequest, 0, 0, "Raven")}};
  Use(0);
  LobbyDispatch(nullptr, 1);
  Sent request = Wire.front();
  Wire.clear();
  NetEvent e{};
  e.kind = 18;
  e.subKind = 2;
  std::memcpy(e.body, request.bytes.data(), request.bytes.size());
  e.bodyLength = uint32_t(request.bytes.size());
  LobbyDispatch(&e, 1);
  ASSERT_EQ(Wire.size(), 1u);
  EXPECT_EQ(Wire[0].target, 2);
  // Table look-ups outside the tables answer "none".
  char name[30];
  EXPECT_EQ(SeatTableAssign("Nobody", 0), 0);
  EXPECT_EQ(SeatTableAssign("Hawk", kSeatPlanes), 0);
  EXPECT_EQ(SeatTablePlayerOfPlane(2, name), -1);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(SeatTablePlaneEntity(-1), nullptr);
  EXPECT_EQ(SeatTableFindPlane(nullptr), SeatTablePlaneCount());
}

}  // namespace
