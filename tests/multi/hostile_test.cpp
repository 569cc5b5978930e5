// Hostile and vanishing peers against the host and the client roles over TCP on loopback, the
// other side played by the test on raw sockets: stray answers and notices, names that only
// differ past the kept length, a stranger's welcome, a line to a backed-up player, players who
// leave or go silent (their machine gone without closing the connection) before and during the
// start.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frontend/mpsetupnet.h"
#include "gui/gui_fixture.h"
#include "missions/quicksetup.h"
#include "multi/chat.h"
#include "multi/host_fixture.h"
#include "multi/lobbyscreens.h"
#include "world/registry.h"

using namespace hosttest;

namespace {

// The silence limit for one test (the game's 15 s would make the cases long).
struct SilenceLimit {
  uint32_t saved = NetSilenceLimitMs;
  explicit SilenceLimit(uint32_t ms) { NetSilenceLimitMs = ms; }
  ~SilenceLimit() { NetSilenceLimitMs = saved; }
};

int CountOf(const std::vector<int>& kinds, int kind) { return static_cast<int>(std::count(kinds.begin(), kinds.end(), kind)); }

const uint8_t* Last(const Client& c, uint16_t type) {
  for (auto it = c.packets.rbegin(); it != c.packets.rend(); ++it)
    if (NetPacketType(it->data()) == type) return it->data();
  return nullptr;
}

}  // namespace

// A joined player repeats pongs nobody asked for and notice codes: the others see nothing of
// it (a pong used to run the player's join again, introducing it to everybody each time) and
// the host's screen gets one notice, not a box per packet. The player stays.
TEST_F(Host, StrayPongsAndNoticesMultiplyNothing) {
  Client a(0x7F000002), b(0x7F000003);
  a.Join("Able");
  b.Join("Baker");
  ASSERT_TRUE(Until({&a, &b}, [&] { return Net.joinedCount == 3 && a.Introduced().size() == 3; }));
  Until({&a, &b}, [] { return false; }, 100);
  size_t seenByB = b.packets.size();
  Kinds().clear();
  std::vector<uint8_t> burst;
  for (int i = 0; i < 60; ++i) {  // 120 packets: within the lobby's budget a second
    uint8_t pong[12] = {}, code[8];
    NetPacketHeader(pong, kPktPong, 12);
    NetPacketHeader(code, kPktCode, 8);
    PutLeU32(code + 4, 4);
    burst.insert(burst.end(), pong, pong + 12);
    burst.insert(burst.end(), code, code + 8);
  }
  ASSERT_EQ(SockSend(a.s, burst.data(), static_cast<int>(burst.size()), 0), static_cast<int>(burst.size()));
  Until({&a, &b}, [] { return false; }, 500);
  EXPECT_EQ(b.packets.size(), seenByB) << "Baker was sent " << b.packets.size() - seenByB << " packets";
  EXPECT_EQ(a.Count(kPktPlayerJoined), 3) << "Able was introduced again";
  EXPECT_EQ(CountOf(Kinds(), 3), 1) << "notices raised";
  EXPECT_EQ(CountOf(Kinds(), 1), 0) << "joins raised again";
  ASSERT_NE(Net.records[1], nullptr);
  EXPECT_EQ(Net.joinedCount, 3);
}

// Players whose programs say nothing in the lobby but answer the pings that ask for an answer,
// one with pongs of 12 bytes, one with the header alone, are heard through their answers and
// stay well past the silence limit; their pongs, which answer no measurement, change no
// round-trip figure.
TEST_F(Host, PlayersThatOnlyAnswerPingsStay) {
  SilenceLimit limit(2600);  // above the keep-alive's 2 s, as the game's 15 s is
  Client a(0x7F000002), b(0x7F000003);
  a.pongLength = 12;
  b.pongLength = 4;
  a.Join("Quiet");
  b.Join("Terse");
  ASSERT_TRUE(Until({&a, &b}, [&] { return Net.joinedCount == 3; }));
  testing::internal::CaptureStderr();
  auto t0 = std::chrono::steady_clock::now();
  Until({&a, &b}, [&] { return !Net.records[1] || !Net.records[2]; }, 6000);
  double stayed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_GE(stayed, 5.9) << log;
  for (int i : {1, 2}) {
    SCOPED_TRACE(i == 1 ? "pongs of 12 bytes" : "pongs of 4 bytes");
    ASSERT_NE(Net.records[i], nullptr);
    EXPECT_EQ(Net.records[i]->pingAverage, 0u);
    EXPECT_EQ(Net.records[i]->pingAccumulated, 0);
    EXPECT_EQ(Net.records[i]->pingSent, 0);
  }
  EXPECT_GE(a.keepalives, 2);
  EXPECT_GE(b.keepalives, 2);
  EXPECT_EQ(log, "");
}

// A callsign of 30 characters is kept as its first 29: one whose first 29 are a joined
// player's is in use (code 10), not a second player of the same name.
TEST_F(Host, ACallsignIsComparedAsItIsKept) {
  Client a(0x7F000002), b(0x7F000003);
  a.Join("ABCDEFGHIJKLMNOPQRSTUVWXYZabc");
  ASSERT_TRUE(Until({&a}, [&] { return Net.joinedCount == 2; }));
  b.Join("ABCDEFGHIJKLMNOPQRSTUVWXYZabcX");
  ASSERT_TRUE(Until({&b}, [&] { return b.Count(kPktCode) == 1; }));
  EXPECT_EQ(LeU32(b.packets[0].data() + 4), 10u);
  EXPECT_EQ(Net.joinedCount, 2);
}

// A player leaves before the game starts, or while the start waits for its ready: by closing
// its connection, or by going silent (its machine gone, its program stopped: the connection
// stays open and nothing comes). The host tells the other player, frees the seat, and the
// start goes on without it: the list skips the free index, which stays an empty entry so
// that every player keeps its own index, and the remaining player's ready starts the game.
// The live player's keep-alives keep it in; an idle one is sent the host's.
TEST_F(Host, APlayerWhoLeavesIsAnnouncedAndTheStartGoesOn) {
  SilenceLimit limit(1500);
  struct Case {
    const char* what;
    bool silent;
    bool duringStart;
  } cases[] = {{"closes its connection in the lobby", false, false},
               {"goes silent in the lobby", true, false},
               {"goes silent while the start waits for it", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = std::make_unique<Client>(0x7F000002);
    Client b(0x7F000003);
    a->Join("Able");
    b.Join("Baker");
    ASSERT_TRUE(Until({a.get(), &b}, [&] { return Net.joinedCount == 3 && b.Introduced().size() == 3; }));
    // Baker lives: it says something every half second, as a player's network does.
    auto last = std::chrono::steady_clock::now();
    auto alive = [&] {
      if (std::chrono::steady_clock::now() - last > std::chrono::milliseconds(500)) {
        b.Keepalive();
        last = std::chrono::steady_clock::now();
      }
    };
    if (c.duringStart) {
      ASSERT_EQ(HostStartGame(), 1);
      ASSERT_TRUE(Until({a.get(), &b}, [&] { return a->Count(kPktMeshStart) == 1; }));
      EXPECT_EQ(b.Count(kPktMeshStart), 0) << "Baker waits for Able";
    }
    if (!c.silent) a.reset();
    auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(Until({&b}, [&] {
      alive();
      return Last(b, kPktPlayerLeft) != nullptr;
    }, 4000));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(LeU16(Last(b, kPktPlayerLeft) + 8), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(Last(b, kPktPlayerLeft) + 28), "Able");
    if (c.silent) EXPECT_GE(took, 1.3) << "not before the silence limit";
    EXPECT_EQ(Net.records[1], nullptr);
    EXPECT_EQ(Net.joinedCount, 2);
    if (c.silent && !c.duringStart) {
      // Nothing else goes to Baker now: the host's keep-alive does, and Baker stays.
      ASSERT_TRUE(Until({&b}, [&] {
        alive();
        return b.keepalives > 0;
      }));
      EXPECT_NE(Net.records[2], nullptr);
    }
    if (!c.duringStart) ASSERT_EQ(HostStartGame(), 1);
    ASSERT_TRUE(Until({&b}, [&] {
      alive();
      return b.Count(kPktMeshStart) == 1;
    })) << "the list goes to Baker";
    const uint8_t* list = Last(b, kPktMeshStart);
    ASSERT_EQ(LeU16(list + 4), 3u) << "entries up to Baker's index";
    EXPECT_EQ(NetPacketLength(list), 8 + 48 * 3);
    EXPECT_EQ(NetAddressRead(list + 8 + 48).family, 0) << "index 1 is free";
    EXPECT_STREQ(reinterpret_cast<const char*>(list + 8 + 96 + 18), "Baker");
    b.Send(kPktReady);
    ASSERT_TRUE(Until({&b}, [&] { return b.Count(kPktStart) == 1; }));
    EXPECT_EQ(Net.gameStarted, 1);
    // The next case starts a fresh game.
    a.reset();
    ASSERT_NO_FATAL_FAILURE(RestartGame());
  }
}

// The host's line to a player whose connection is backed up (it does not read, so what was
// sent to it waits in its outgoing ring) comes after what waited, whole: the player's stream
// still reads packet by packet once it reads again.
TEST_F(Host, AChatLineToABackedUpPlayerKeepsItsStreamWhole) {
  Client a(0x7F000002, 4096);
  a.Join("Able");
  ASSERT_TRUE(Until({&a}, [&] { return Net.joinedCount == 2 && a.Introduced().size() == 2; }));
  a.packets.clear();
  // Lobby messages of 500 bytes until the socket (its buffers kept small) takes no more and
  // the ring holds some.
  uint8_t message[500];
  int sent = 0;
  {
    NetGuard guard(NetLock());
    int small = 4096;
    ASSERT_EQ(SockSetOption(Net.records[1]->socket, kSockLevelSocket, kSockOptSendBuffer, &small, sizeof small), 0);
    for (; sent < 2000 && Net.records[1] && Net.records[1]->out.used == 0; ++sent) {
      std::memset(message, sent & 0xFF, sizeof message);
      ASSERT_EQ(NetSendBlob(1, message, sizeof message), 1);
    }
    ASSERT_NE(Net.records[1], nullptr);
    ASSERT_GT(Net.records[1]->out.used, 0u) << "after " << sent << " messages the ring holds nothing";
    EXPECT_EQ(NetChatSend("over"), 1);
  }
  // Able reads again: every packet frames, the messages in order, then the line.
  ASSERT_TRUE(Until({&a}, [&] { return a.Count(kPktChat) == 1; }, 5000))
      << a.packets.size() << " packets, " << a.bytes.size() << " bytes left over";
  int raw = 0;
  for (const auto& p : a.packets) {
    ASSERT_EQ(NetPacketCheck(p.data(), static_cast<int>(p.size())), 1) << NetLastErrorText();
    if (NetPacketType(p.data()) == kPktRaw) {
      EXPECT_EQ(p[4], raw & 0xFF) << "message " << raw;
      ++raw;
    }
  }
  EXPECT_EQ(raw, sent);
  EXPECT_EQ(NetPacketType(a.packets.back().data()), kPktChat);
  EXPECT_STREQ(reinterpret_cast<const char*>(a.packets.back().data() + 4), "Boss: over");
}

// Somebody connects to a client's listen socket and welcomes it as its host, with a free
// index: it is not taken for the host (whose start and messages would then be ignored), its
// start counts for nothing, and the real host's start still does.
TEST_F(ClientSide, AStrangersWelcomeDoesNotMakeItTheHost) {
  SockSetLocalAddress(0x7F000006);
  SockHandle stranger = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
  SockAddrInet to{};
  to.family = kSockFamilyInet;
  to.port = SockHtons(kClientPort);
  to.address = SockNtohl(0x7F000001);
  SockConnect(stranger, &to, sizeof to);
  SockSetLocalAddress(0x7F000001);
  uint8_t welcome[74], start[4];
  NetBuildWelcome(welcome, 5, "Evil", 0);
  NetPacketHeader(start, kPktStart, 4);
  Kinds().clear();
  testing::internal::CaptureStderr();
  SockSend(stranger, welcome, sizeof welcome, 0);
  SockSend(stranger, start, sizeof start, 0);
  Pump(500, [] { return false; });
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "network: dropped 127.0.0.6 \"\": welcomed this player on a link it did not open to its host\n");
  EXPECT_EQ(Net.hostIndex, 0);
  EXPECT_EQ(Net.records[5], nullptr);
  EXPECT_TRUE(Kinds().empty()) << "events raised: " << Kinds().size();
  SockSend(host, start, sizeof start, 0);
  EXPECT_TRUE(Pump(3000, [] { return CountOf(Kinds(), 10) == 1; }));
  SockClose(stranger);
}

// The host goes silent after its welcome (its machine gone without closing the connection):
// the client keeps its side alive meanwhile, then gives the host up as lost.
TEST_F(ClientSide, AHostGoneSilentIsLost) {
  SilenceLimit limit(3000);
  Kinds().clear();
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_TRUE(Until([&] { return Has(kPktPing); })) << "the client's keep-alive";
  EXPECT_TRUE(Pump(3000, [] { return CountOf(Kinds(), 2) == 1; }));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(took, 2.8);
  EXPECT_EQ(Net.records[0], nullptr);
}

// A player sends statuses (which the host passes on to every other player): a few a second
// all reach the others; a flood of them, within the lobby's bytes, reaches the others only up
// to the packet budget and the sender is dropped. The host's frames go on at their rate.
TEST_F(Host, AStatusFloodIsNotPassedOnToTheOthers) {
  struct Case {
    const char* what;
    int perSecond;
    bool dropped;
  } cases[] = {{"a few a second", 5, false}, {"a thousand a second", 1000, true}};
  Client a(0x7F000002), b(0x7F000003);
  a.Join("Able");
  b.Join("Baker");
  ASSERT_TRUE(Until({&a, &b}, [&] { return Net.joinedCount == 3; }));
  NetDriverTable saved = NetDriver;
  NetDriver = driver;
  uint32_t address = 0x7F000004;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Until({&a, &b}, [] { return Net.joinedCount == 3; })) << "the last case's flooder has left";
    Client flood(address++);
    flood.Join("Flood");
    ASSERT_TRUE(Until({&a, &b, &flood}, [&] { return Net.joinedCount == 4 && Net.records[3]; }));
    int before = b.Count(kPktStatus);
    uint8_t p[88];
    NetBuildPlayerInfo(p, kPktStatus, 3, "Flood", NetAddress{1, 0, 0, {}}, 1);
    double quiet, busy;
    int sent = 0;
    testing::internal::CaptureStderr();
    {
      GameThread game;
      auto t0 = std::chrono::steady_clock::now();
      Until({&a, &b}, [] { return false; }, 300);
      quiet = game.frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      long quietFrames = game.frames;
      auto t1 = std::chrono::steady_clock::now();
      Until({&a, &b}, [&] {
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
        for (; sent < c.perSecond * t; ++sent) SockSend(flood.s, p, sizeof p, 0);
        return t > 1.5;
      });
      busy = (game.frames - quietFrames) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
    }
    std::string log = testing::internal::GetCapturedStderr();
    int relayed = b.Count(kPktStatus) - before;
    EXPECT_GE(busy, quiet / 2) << "frames a second: quiet " << quiet << ", flooded " << busy;
    EXPECT_EQ(Net.records[3] == nullptr, c.dropped) << log;
    if (c.dropped) {
      EXPECT_LE(relayed, 2 * static_cast<int>(kNetLobbyPacketsPerSecond)) << "of " << sent;
      EXPECT_NE(log.find(kNetLobbyBudgetText), std::string::npos) << log;
    } else {
      EXPECT_EQ(relayed, sent);
    }
    ASSERT_NE(Net.records[1], nullptr);
    ASSERT_NE(Net.records[2], nullptr);
  }
  NetDriver = saved;
}

// While this client builds the mesh, the peer it waits for never answers (its program
// stopped), and the host lets that peer go: the client closes its link to it and, everybody
// else being ready, tells the host it is ready, instead of waiting until it gives up the game.
TEST_F(ClientSide, APeerTheHostLetsGoIsNotWaitedFor) {
  SockSetLocalAddress(0x7F000007);
  SockHandle bakerListens = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
  SockAddrInet at{};
  at.family = kSockFamilyInet;
  at.port = SockHtons(kClientPort);
  at.address = SockNtohl(0x7F000007);
  ASSERT_EQ(SockBind(bakerListens, &at, sizeof at), 0);
  ASSERT_EQ(SockListen(bakerListens, 2), 0);
  uint32_t on = 1;
  SockIoctl(bakerListens, kSockFionbio, &on);
  SockSetLocalAddress(0x7F000001);
  uint8_t intro[88];
  NetBuildPlayerInfo(intro, kPktPlayerJoined, 1, "Joiner", NetAddress{1, 0, 0x7F000001, {}}, 0);
  SockSend(host, intro, sizeof intro, 0);
  NetBuildPlayerInfo(intro, kPktPlayerJoined, 2, "Baker", NetAddress{1, 0, 0x7F000007, {}}, 0);
  SockSend(host, intro, sizeof intro, 0);
  uint8_t list[8 + 48 * 3] = {};
  NetPacketHeader(list, kPktMeshStart, sizeof list);
  PutLeU16(list + 4, 3);
  const char* names[] = {"Boss", "Joiner", "Baker"};
  const uint32_t addresses[] = {0x7F000005, 0x7F000001, 0x7F000007};
  for (int i = 0; i < 3; ++i) {
    NetAddressWrite(list + 8 + 48 * i, NetAddress{1, 0, addresses[i], {}});
    std::strcpy(reinterpret_cast<char*>(list + 8 + 48 * i + 18), names[i]);
  }
  SockSend(host, list, sizeof list, 0);
  SockHandle baker = kSockInvalid;
  ASSERT_TRUE(Until([&] {
    if (baker == kSockInvalid) baker = SockAccept(bakerListens, nullptr, nullptr);
    return baker != kSockInvalid;
  })) << "the client connects to the peer of higher index";
  SockIoctl(baker, kSockFionbio, &on);
  uint8_t greeting[88];
  ASSERT_TRUE(Until([&] { return SockRecv(baker, greeting, sizeof greeting, 0) == 88; }));
  EXPECT_EQ(NetPacketType(greeting), kPktGreeting);
  EXPECT_FALSE(Has(kPktReady)) << "not ready while Baker has not answered";
  uint8_t left[88];
  NetBuildPlayerInfo(left, kPktPlayerLeft, 2, "Baker", NetAddress{1, 0, 0x7F000007, {}}, 0);
  SockSend(host, left, sizeof left, 0);
  EXPECT_TRUE(Until([&] { return Has(kPktReady); })) << "ready without Baker";
  EXPECT_EQ(Net.records[2], nullptr);
  EXPECT_NE(Net.records[0], nullptr) << "the host's link stays";
  uint8_t b[16];
  EXPECT_TRUE(Pump(2000, [&] {
    int n = SockRecv(baker, b, sizeof b, 0);
    return n == 0 || (n < 0 && SockLastError() != kSockErrWouldBlock);
  })) << "the link to Baker is closed";
  SockClose(baker);
  SockClose(bakerListens);
}

// ---- The host's screen under a stream of notices ----

namespace {

uint32_t ScreenClock = 0;  // the GUI's milliseconds

// What a quick-mission set-up screen leaves behind for the next test.
void ForgetSetup() {
  QuickScreen = QuickSetupControls{};
  MpSetup = MpSetupState{};
  LobbyMissionTransferred = 0;
}

// The host's (or a client's) screen on a real session, as the game runs it: the screen's timer
// drains the network's events into real boxes, and the GUI's clock is the test's. The window
// thread's turn (the socket notices and the network's timer) comes between the GUI's frames,
// from the main loop and from the frames of a box's own loop alike.
template <class Role, void (*Open)(GuiWindow*)>
class ScreenOn : public Role {
 protected:
  static void SetUpTestSuite() { guitest::GuiEnvironment::Start(); }
  void SetUp() override {
    Role::SetUp();
    if (this->HasFatalFailure()) return;
    NetEventsInit();
    {
      NetGuard guard(NetLock());
      Net.callback = NetEventsPost;
    }
    GuiFlushInputEvents();
    ASSERT_EQ(GuiOpenSession(guitest::Recorder, 0), 1);
    GuiMillisecondClock = [] { return ScreenClock; };
    LobbyScreen = LobbyScreenState{};
    Open(GuiGetRootWindow());
    ASSERT_NE(LobbyScreen.background, nullptr);
  }
  void TearDown() override {
    GuiModalPassHook = nullptr;
    GuiMillisecondClock = nullptr;
    GuiCloseSession();
    LobbyScreen = LobbyScreenState{};
    ForgetSetup();
    Role::TearDown();
  }
  // The window thread's turn, and the time to the screen's next timer message.
  void Turn() {
    this->Pump(2, [] { return false; });
    ScreenClock += 250;
  }
  void Frame() {
    Turn();
    GuiRunFrame();
  }
};
class HostScreen : public ScreenOn<Host, HostScreenOpen> {};
// Its host played by the test.
class JoinScreen : public ScreenOn<ClientSide, JoinScreenOpen> {};

// Players join one after another, each sends a notice and leaves; someone asks for the game's
// information half-way. What the boxes' loops see.
struct Crowd {
  std::function<void()> network;  // the window thread's turn
  int total = 150, next = 0, welcomed = 0, steps = 0;
  std::unique_ptr<Client> player, browser;
  std::set<GuiWindow*> boxes;
  int mostUp = 0, passes = 0;
  // One slice: the network's turn, the screen's timer due, the current player's next move.
  void Step() {
    network();
    ScreenClock += 250;
    ++steps;
    if (browser) browser->Read();
    if (next >= total) return;
    if (!player) {
      char callsign[8];
      std::snprintf(callsign, sizeof callsign, "P%03d", next);
      player = std::make_unique<Client>(0x7F000002u + uint32_t(next));
      player->Join(callsign);
      return;
    }
    player->Read();
    if (player->Count(kPktWelcome) == 0) return;
    ++welcomed;
    uint8_t code[8];
    NetPacketHeader(code, kPktCode, 8);
    PutLeU32(code + 4, 4);
    SockSend(player->s, code, sizeof code, 0);
    player.reset();
    if (++next == total / 2) {
      browser = std::make_unique<Client>(0x7F0000F0u);
      browser->Send(kPktInfoRequest);
    }
  }
};
Crowd* TheCrowd = nullptr;

}  // namespace

// 150 players in turn join, each sends one notice (a refusal code) and leaves. Each notice asks
// for a box; the boxes' own loops run the screen's timer, whose drain used to open the next box
// inside the first, without end. At most one box is up at any time; meanwhile every player is
// welcomed and a browsing player gets the game's information.
TEST_F(HostScreen, ABoxAtATimeWhilePlayersComeAndGo) {
  Crowd crowd;
  crowd.network = [this] { Pump(2, [] { return false; }); };
  TheCrowd = &crowd;
  GuiModalPassHook = [](GuiWindow* panel) {
    Crowd& c = *TheCrowd;
    c.boxes.insert(panel);
    int up = 0;
    for (GuiWindow* w : c.boxes) up += GuiIsWindowAlive(w) ? 1 : 0;
    c.mostUp = std::max(c.mostUp, up);
    c.Step();
    // The player reads the box and presses OK after a while.
    if (++c.passes % 12 == 0 && GuiIsWindowAlive(panel)) GuiDestroyWindow(panel);
  };
  testing::internal::CaptureStderr();
  auto t0 = std::chrono::steady_clock::now();
  while ((crowd.next < crowd.total || crowd.player) && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(90)) {
    crowd.Step();
    GuiRunFrame();
  }
  for (int i = 0; i < 20; ++i) {  // the last notices reach the screen
    crowd.Step();
    GuiRunFrame();
  }
  std::string log = testing::internal::GetCapturedStderr();
  GuiModalPassHook = nullptr;
  TheCrowd = nullptr;
  EXPECT_EQ(crowd.welcomed, crowd.total);
  EXPECT_GE(crowd.boxes.size(), 1u) << "the notices were shown";
  EXPECT_EQ(crowd.mostUp, 1) << crowd.boxes.size() << " boxes";
  EXPECT_NE(log.find("network: box dropped (one is up): Error: There are too many players."), std::string::npos);
  ASSERT_NE(crowd.browser, nullptr);
  EXPECT_EQ(crowd.browser->Count(kPktGameInfo), 1);
  EXPECT_EQ(crowd.browser->Count(kPktPlayerList), 1);
  EXPECT_TRUE(GuiIsWindowAlive(LobbyScreen.background));
  EXPECT_EQ(Net.joinedCount, 1);
}

// ---- The quick-mission set-up under a stream of messages ----

namespace {

// The boxes a screen's loops open, as the player meets them: how many are up at once, and the
// title of each (a box is closed after a few passes, as a player reads it and presses OK).
struct Boxes {
  std::function<void(int pass)> step;  // the network's turn and whatever the peers send
  std::set<GuiWindow*> up;
  std::vector<std::string> titles;
  int mostUp = 0, passes = 0, closeAfter = 8;
};
Boxes* TheBoxes = nullptr;

void WatchBoxes(GuiWindow* panel) {
  Boxes& b = *TheBoxes;
  if (b.up.insert(panel).second) b.titles.push_back(panel->text ? panel->text : "");
  int alive = 0;
  for (GuiWindow* w : b.up) alive += GuiIsWindowAlive(w) ? 1 : 0;
  b.mostUp = std::max(b.mostUp, alive);
  b.step(b.passes);
  if (++b.passes % b.closeAfter == 0 && GuiIsWindowAlive(panel)) {
    b.up.erase(panel);  // its memory may serve the next box
    GuiDestroyWindow(panel);
  }
}

std::vector<uint8_t> LobbyPacket(std::vector<uint8_t> message) {
  std::vector<uint8_t> p(4 + message.size());
  NetBuildRaw(p.data(), message.data(), int(message.size()));
  return p;
}
std::vector<uint8_t> Bare(uint16_t type) {
  std::vector<uint8_t> m(2);
  PutLeU16(m.data(), type);
  return LobbyPacket(m);
}
std::vector<uint8_t> Selection(int32_t row, int32_t control) {
  std::vector<uint8_t> m(14);
  PutLeU16(m.data(), 201);
  PutLeU32(m.data() + 2, uint32_t(row));
  PutLeU32(m.data() + 6, uint32_t(control));
  PutLeU32(m.data() + 10, uint32_t(-1));  // the set-up window's own id
  return LobbyPacket(m);
}
void SendAll(SockHandle s, const std::vector<uint8_t>& p, int times = 1) {
  std::vector<uint8_t> burst;
  for (int i = 0; i < times; ++i) burst.insert(burst.end(), p.begin(), p.end());
  SockSend(s, burst.data(), int(burst.size()), 0);
}

}  // namespace

// Four players join the host on the Allied side and the host starts a quick mission: its
// set-up tells it "Hey that's not fair!". Meanwhile a player sends choices and unknown messages
// in a stream, in the drain that builds the set-up and in every drain while the box is up.
// That box is one of the network's: while it is up no other box opens, then or after it (the
// unknown messages' boxes are dropped), the player's choices reach the set-up and a browsing
// player gets the game's information.
TEST_F(HostScreen, TheSetupsBoxIsTheOneUp) {
  std::vector<std::unique_ptr<Client>> players;
  for (int i = 0; i < 4; ++i) {
    players.push_back(std::make_unique<Client>(0x7F000002u + uint32_t(i)));
    char callsign[8];
    std::snprintf(callsign, sizeof callsign, "P%d", i + 1);
    players.back()->Join(callsign);
  }
  auto network = [&] {
    Turn();
    for (auto& p : players) p->Read();
  };
  // The host's row and the four players'.
  for (int i = 0; i < 400 && GuiSendMessage(LobbyScreen.players, kGuiListCount, 0, 0) < 5; ++i) {
    network();
    GuiRunFrame();
  }
  ASSERT_EQ(Net.joinedCount, 5);
  Client& hostile = *players[0];
  std::unique_ptr<Client> browser;
  Boxes boxes;
  int last = -1;  // the row of the last choice sent
  boxes.closeAfter = 40;
  boxes.step = [&](int pass) {
    network();
    if (pass % 4 == 0 && boxes.titles.size() == 1 && !boxes.up.empty()) {
      last = pass % 5;
      SendAll(hostile.s, Selection(last, QuickRowId(1, 2) + kQuickType));
      SendAll(hostile.s, Bare(77));
    }
    if (pass == 20) {
      browser = std::make_unique<Client>(0x7F0000F0u);
      browser->Send(kPktInfoRequest);
    }
    if (browser) browser->Read();
  };
  TheBoxes = &boxes;
  GuiModalPassHook = WatchBoxes;
  testing::internal::CaptureStderr();
  GuiSendMessage(LobbyScreen.background, kGuiCommand, 12, 0);  // Quick Mission
  // In the drain that takes the quick start: choices and unknown messages, within the lobby's
  // budget.
  SendAll(hostile.s, Selection(3, QuickRowId(1, 2) + kQuickType), 30);
  SendAll(hostile.s, Bare(77), 30);
  for (int i = 0; i < 300 && (boxes.passes < 100 || !boxes.up.empty()); ++i) {
    boxes.step(boxes.passes++);
    GuiRunFrame();
  }
  std::string log = testing::internal::GetCapturedStderr();
  GuiModalPassHook = nullptr;
  TheBoxes = nullptr;
  EXPECT_EQ(boxes.mostUp, 1);
  EXPECT_EQ(boxes.titles, std::vector<std::string>{"hey that's not fair!"}) << log;
  EXPECT_NE(log.find("network: box dropped (one is up): Under Development: Please Try Again Later!"), std::string::npos)
      << log;
  ASSERT_TRUE(GuiIsWindowAlive(QuickScreen.main)) << "the set-up is up";
  for (int flight = 0; flight < 4; ++flight)
    EXPECT_EQ(GuiSendMessage(QuickScreen.flights[0][flight][kQuickPlanes], kGuiListGetSelection, 0, 0), 1);
  GuiWindow* chosen = QuickScreen.flights[1][2][kQuickType];
  ASSERT_GE(last, 0) << "choices came while the box was up";
  EXPECT_EQ(GuiSendMessage(chosen, kGuiListGetSelection, 0, 0), last) << "the last choice taken";
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->Count(kPktGameInfo), 1);
  EXPECT_EQ(Net.joinedCount, 5);
}

// The host starts a quick mission and then, with no aircraft in the first friendly flight,
// asks again and again for the mission to be made: a burst of requests in one drain and one
// more in every drain after. Each one's "Plane Required" box used to open inside the last one's
// loop, without end. One is up at a time; the client's set-up still takes its host's choices
// and its link to the host stays.
TEST_F(JoinScreen, AStreamOfGeneratesLeavesOneBoxUp) {
  SendAll(host, Bare(200));
  for (int i = 0; i < 100 && !GuiIsWindowAlive(QuickScreen.main); ++i) Frame();
  ASSERT_TRUE(GuiIsWindowAlive(QuickScreen.main)) << "the client's set-up";
  Boxes boxes;
  int sent = 0;
  boxes.step = [&](int) {
    Turn();
    if (sent < 300) {
      SendAll(host, Bare(202));
      ++sent;
    }
  };
  TheBoxes = &boxes;
  GuiModalPassHook = WatchBoxes;
  testing::internal::CaptureStderr();
  SendAll(host, Bare(202), 200);
  sent += 200;
  for (int i = 0; i < 2000 && (sent < 300 || !boxes.up.empty() || boxes.passes < 50); ++i) {
    boxes.step(boxes.passes++);
    GuiRunFrame();
  }
  std::string log = testing::internal::GetCapturedStderr();
  GuiModalPassHook = nullptr;
  TheBoxes = nullptr;
  EXPECT_EQ(boxes.mostUp, 1) << boxes.titles.size() << " boxes";
  ASSERT_FALSE(boxes.titles.empty());
  for (const std::string& t : boxes.titles) EXPECT_EQ(t, "plane required");
  EXPECT_NE(log.find("network: box dropped (one is up): Plane Required: First flight on Friend side must have at least "
                     "one plane."),
            std::string::npos);
  // The host's next choice: the first friendly flight gets two aircraft.
  SendAll(host, Selection(2, QuickRowId(0, 0) + kQuickPlanes));
  ASSERT_TRUE(GuiIsWindowAlive(QuickScreen.main));
  GuiWindow* planes = QuickScreen.flights[0][0][kQuickPlanes];
  for (int i = 0; i < 100 && GuiSendMessage(planes, kGuiListGetSelection, 0, 0) != 2; ++i) Frame();
  EXPECT_EQ(GuiSendMessage(planes, kGuiListGetSelection, 0, 0), 2);
  EXPECT_NE(Net.records[0], nullptr) << "the link to the host";
}

// The host presses Play with no aircraft of its own (no mission loaded, or the seating left it
// none): the game would start on every machine and, at the launch, the host, having nothing to
// fly, would leave it and end it for everybody. The start is refused with a box, nothing goes
// to the players, and the host screen stays.
TEST_F(HostScreen, PlayWithoutAnAircraftStartsNothing) {
  ASSERT_EQ(PlayerAircraft, nullptr) << "no mission loaded";
  Client a(0x7F000002);
  a.Join("Able");
  ASSERT_TRUE(Until({&a}, [] { return Net.joinedCount == 2; }));
  Boxes boxes;
  boxes.closeAfter = 1;
  boxes.step = [&](int) { Turn(); };
  TheBoxes = &boxes;
  GuiModalPassHook = WatchBoxes;
  GuiSendMessage(LobbyScreen.background, kGuiCommand, 6, 0);  // Play
  for (int i = 0; i < 20; ++i) Frame();
  Until({&a}, [] { return false; }, 300);
  GuiModalPassHook = nullptr;
  TheBoxes = nullptr;
  EXPECT_EQ(boxes.titles, std::vector<std::string>{"error"});
  EXPECT_STREQ(NetLastShownError(),
               "Error|You have no aircraft in this game: take one in the briefing, or load a mission with one for "
               "your side, before you start it.");
  EXPECT_EQ(a.Count(kPktMeshStart), 0);
  EXPECT_EQ(a.Count(kPktStart), 0);
  EXPECT_EQ(Net.startPending, 0);
  EXPECT_TRUE(GuiIsWindowAlive(LobbyScreen.background));
  EXPECT_EQ(Net.joinedCount, 2);
}
