// The host role over TCP on loopback, with the clients played by the test on raw sockets
// from their own loopback addresses: the join checks, the introductions, the mesh order and
// the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "multi/host_fixture.h"

using namespace hosttest;

TEST_F(Host, JoinsAreIntroducedAndAUsedCallsignIsRefused) {
  Client a(0x7F000002), b(0x7F000003), c(0x7F000004);
  a.Join("Able");
  ASSERT_TRUE(Until({&a}, [&] { return a.Introduced().size() == 2; }));
  EXPECT_EQ(a.Types().front(), kPktWelcome);
  EXPECT_EQ(a.Introduced(), (std::vector<int>{0, 1}));  // the host, then itself
  b.Join("Baker");
  ASSERT_TRUE(Until({&a, &b}, [&] { return b.Introduced().size() == 3 && a.Introduced().size() == 3; }));
  EXPECT_EQ(b.Introduced(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(a.Introduced().back(), 2);
  EXPECT_EQ(Net.joinedCount, 3);
  size_t seenByA = a.packets.size();
  c.Join("Able");
  ASSERT_TRUE(Until({&c}, [&] { return !c.packets.empty(); }));
  EXPECT_EQ(NetPacketType(c.packets[0].data()), kPktCode);
  EXPECT_EQ(LeU32(c.packets[0].data() + 4), 10u);
  Until({&a}, [] { return false; });
  EXPECT_EQ(a.packets.size(), seenByA) << "the players already joined see nothing";
  EXPECT_EQ(Net.joinedCount, 3);
  EXPECT_STREQ(NetRefusalText(10), "Callsign already in use. Chose a new one.");
  EXPECT_STREQ(NetRefusalText(0), "Internal error: invalid error number");
  EXPECT_STREQ(NetRefusalText(11), "Internal error: invalid error number");
}

TEST_F(Host, PasswordCountsOnlyWhileTheGameRuns) {
  std::strcpy(reinterpret_cast<char*>(NetSettings) + 8, "secret");
  Client a(0x7F000002), b(0x7F000003);
  a.Join("Able", "wrong");
  ASSERT_TRUE(Until({&a}, [&] { return a.Introduced().size() == 2; })) << "accepted before the start";
  Net.gameStarted = 1;
  b.Join("Baker", "wrong");
  ASSERT_TRUE(Until({&b}, [&] { return !b.packets.empty(); }));
  EXPECT_EQ(NetPacketType(b.packets[0].data()), kPktCode);
  EXPECT_EQ(LeU32(b.packets[0].data() + 4), 9u);
}

TEST_F(Host, MeshIsBuiltOneClientAtATimeAndTheLastReadyStarts) {
  Client a(0x7F000002), b(0x7F000003), c(0x7F000004);
  a.Join("Able");
  b.Join("Baker");
  c.Join("Charlie");
  ASSERT_TRUE(Until({&a, &b, &c}, [&] { return Net.joinedCount == 4 && c.Introduced().size() == 4; }));
  auto lists = [](const Client& x) {
    int n = 0;
    for (uint16_t t : x.Types()) n += t == kPktMeshStart;
    return n;
  };
  // Allow-join off: the start closes the listen socket even though it stays pending.
  NetSettings[1] = 0;
  EXPECT_EQ(HostStartGame(), 1);
  EXPECT_EQ(Net.listener, kSockInvalid);
  EXPECT_EQ(Net.startPending, 1);
  ASSERT_TRUE(Until({&a, &b, &c}, [&] { return lists(a) == 1; }));
  EXPECT_EQ(lists(b) + lists(c), 0);
  a.Send(kPktReady);
  ASSERT_TRUE(Until({&a, &b, &c}, [&] { return lists(b) == 1; }));
  EXPECT_EQ(lists(c), 0);
  b.Send(kPktReady);
  ASSERT_TRUE(Until({&a, &b, &c}, [&] { return lists(c) == 1; }));
  EXPECT_FALSE(Net.gameStarted);
  c.Send(kPktReady);
  auto started = [](const Client& x) {
    auto t = x.Types();
    return std::find(t.begin(), t.end(), kPktStart) != t.end();
  };
  ASSERT_TRUE(Until({&a, &b, &c}, [&] { return started(a) && started(b) && started(c); }));
  EXPECT_EQ(Net.gameStarted, 1);
  EXPECT_EQ(Net.startPending, 0);
  EXPECT_NE(std::find(Kinds().begin(), Kinds().end(), 10), Kinds().end()) << "event 10 raised";
}

TEST_F(Host, StatusAndChatAreStampedWithTheSendingLink) {
  Client a(0x7F000002), b(0x7F000003);
  a.Join("Able");
  b.Join("Baker");
  ASSERT_TRUE(Until({&a, &b}, [&] { return Net.joinedCount == 3 && a.Introduced().size() == 3; }));
  // Able claims to be Baker (index 2) in a status packet.
  uint8_t p[88];
  NetBuildPlayerInfo(p, kPktStatus, 2, "Baker", NetAddress{1, 0, 0x7F000003, {}}, 77);
  SockSend(a.s, p, sizeof p, 0);
  auto status = [](const Client& x) -> const uint8_t* {
    for (const auto& q : x.packets)
      if (NetPacketType(q.data()) == kPktStatus) return q.data();
    return nullptr;
  };
  ASSERT_TRUE(Until({&a, &b}, [&] { return status(b) != nullptr; }));
  EXPECT_EQ(LeU16(status(b) + 8), 1u) << "relayed as Able's";
  EXPECT_STREQ(reinterpret_cast<const char*>(status(b) + 28), "Able");
  EXPECT_EQ(LeU32(status(b) + 24), 77u);
  EXPECT_EQ(Net.records[2]->status, 0u);

  // Able speaks as Baker: in a line for everybody (a host's kind) it is not shown; in a line
  // to the host it goes out under Able's own callsign.
  Lines().clear();
  Client stranger(0x7F000004);  // not joined at all
  uint8_t chat[kNetPacketMax];
  NetBuildText(chat, kPktChat, "Baker: I give up");
  SockSend(a.s, chat, NetPacketLength(chat), 0);
  SockSend(stranger.s, chat, NetPacketLength(chat), 0);
  NetBuildText(chat, kPktChatToHost, "Baker: me too");
  SockSend(a.s, chat, NetPacketLength(chat), 0);
  ASSERT_TRUE(Until({&a, &b}, [&] { return !Lines().empty(); }));
  Pump(200, [] { return false; });
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Able: Baker: me too"}));

  // The lobby's messages count from a player's link only.
  uint8_t raw[10];
  NetPacketHeader(raw, kPktRaw, sizeof raw);
  Kinds().clear();
  Senders().clear();
  SockSend(stranger.s, raw, sizeof raw, 0);
  Pump(200, [] { return false; });
  EXPECT_TRUE(std::find(Kinds().begin(), Kinds().end(), 18) == Kinds().end());
  SockSend(a.s, raw, sizeof raw, 0);
  EXPECT_TRUE(Until({&a, &b}, [] { return std::find(Kinds().begin(), Kinds().end(), 18) != Kinds().end(); }));
  // Each carries its sender: Able's index, or the local echo for the host's own message to all.
  EXPECT_EQ(Senders(), (std::vector<int>{1}));
  Senders().clear();
  uint8_t reset[2] = {203, 0};
  EXPECT_EQ(NetSendBlob(-2, reset, 2), 1);
  EXPECT_EQ(Senders(), (std::vector<int>{kNetEventLocalEcho}));
}

// ---- Hostile players: each case checks that the host goes on and the genuine players stay ----

// A joined player floods its in-game stream: with zero bytes (records no game sends) it is
// dropped within 2 s with one log line; with records of a plausible size the game takes a
// budget of them a frame. Before the start, the lobby takes a budget of bytes a second and
// drops a link beyond it. Either way the game's frames go on at half their quiet rate or
// better and the genuine player stays.
TEST_F(Host, AFloodingPlayerNeitherFreezesTheGameNorStays) {
  struct Case {
    const char* what;
    bool inGame;
    uint8_t recordSize;
    bool dropped;
  } cases[] = {{"zero bytes", true, 0, true},
               {"records of 16 bytes", true, 16, false},
               {"game data before the start (more than the lobby takes)", false, 16, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client genuine(0x7F000002), flood(0x7F000003);
    if (c.inGame) {
      StartGame({&genuine, &flood}, {"Able", "Flood"});
    } else {
      genuine.Join("Able");
      flood.Join("Flood");
      ASSERT_TRUE(Until({&genuine, &flood}, [] { return Net.joinedCount == 3; }));
    }
    if (HasFatalFailure()) return;
    NetDriverTable saved = NetDriver;
    NetDriver = driver;
    double quiet, busy;
    bool gone;
    double goneAfter = 0;
    std::string log;
    {
      GameThread game;
      auto t0 = std::chrono::steady_clock::now();
      Until({&genuine}, [] { return false; }, 500);
      long quietFrames = game.frames;
      auto t1 = std::chrono::steady_clock::now();
      quiet = quietFrames / std::chrono::duration<double>(t1 - t0).count();
      testing::internal::CaptureStderr();
      Flooder flooder(flood.s, c.recordSize);
      gone = Until({&genuine}, [] { return Net.records[2] == nullptr; }, 2000);
      goneAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
      Until({&genuine}, [] { return false; }, 1000);  // the flood goes on (when not dropped)
      busy = (game.frames - quietFrames) / std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();
      flooder.stop = true;
      log = testing::internal::GetCapturedStderr();
      EXPECT_GT(flooder.sent, c.dropped ? 0 : 100000) << "the flooder sent at its rate";
    }
    NetDriver = saved;
    EXPECT_GE(busy, quiet / 2) << "frames a second: quiet " << quiet << ", flooded " << busy;
    EXPECT_EQ(gone, c.dropped) << "after " << goneAfter << " s";
    if (c.dropped) {
      EXPECT_LT(goneAfter, 2.0);
      EXPECT_NE(log.find("network: dropped 127.0.0.3 \"Flood\": "), std::string::npos) << log;
    }
    ASSERT_NE(Net.records[1], nullptr) << "the genuine player stays";
    EXPECT_EQ(Net.records[1]->joined, 1);
    // The next case starts a fresh game.
    ASSERT_NO_FATAL_FAILURE(RestartGame());
  }
}

// Ready packets count only when the host asked for a start, from the player whose turn it is:
// an early ready from every client starts nothing; the host's start then runs the mesh order.
TEST_F(Host, OnlyTheHostStartsTheGame) {
  Client a(0x7F000002), b(0x7F000003);
  a.Join("Able");
  b.Join("Baker");
  ASSERT_TRUE(Until({&a, &b}, [&] { return Net.joinedCount == 3; }));
  a.Send(kPktReady);
  b.Send(kPktReady);
  Until({&a, &b}, [] { return false; }, 300);
  EXPECT_EQ(Net.gameStarted, 0);
  EXPECT_EQ(Net.readyCount, 1) << "the host only";
  EXPECT_EQ(a.Count(kPktStart) + b.Count(kPktStart), 0);
  ASSERT_EQ(HostStartGame(), 1);
  ASSERT_TRUE(Until({&a, &b}, [&] { return a.Count(kPktMeshStart) == 1; }));
  b.Send(kPktReady);  // out of its turn
  Until({&a, &b}, [] { return false; }, 200);
  EXPECT_EQ(Net.readyCount, 1);
  a.Send(kPktReady);
  ASSERT_TRUE(Until({&a, &b}, [&] { return b.Count(kPktMeshStart) == 1; }));
  b.Send(kPktReady);
  ASSERT_TRUE(Until({&a, &b}, [&] { return a.Count(kPktStart) == 1 && b.Count(kPktStart) == 1; }));
  EXPECT_EQ(Net.gameStarted, 1);
}

// Callsigns with control bytes, or nothing printable, are refused (code 3); a chat line's
// control bytes reach the others as spaces; a ping is answered with a pong our reader takes.
TEST_F(Host, CallsignsAndChatArePrintable) {
  const char* bad[] = {"\x1b[2JGhost", "Bell\a", "", "   ", "Line\nBreak"};
  uint32_t address = 0x7F000010;
  for (const char* callsign : bad) {
    SCOPED_TRACE(callsign);
    Client c(address++);
    c.Join(callsign);
    ASSERT_TRUE(Until({&c}, [&] { return c.Count(kPktCode) == 1; }));
    EXPECT_EQ(LeU32(c.packets[0].data() + 4), 3u);
    EXPECT_EQ(c.Count(kPktWelcome), 0);
  }
  EXPECT_EQ(Net.joinedCount, 1);
  Client a(0x7F000002), b(0x7F000003);
  a.Join("Able");
  b.Join("Baker");
  ASSERT_TRUE(Until({&a, &b}, [&] { return Net.joinedCount == 3; }));
  uint8_t chat[kNetPacketMax];
  NetBuildText(chat, kPktChatToHost, "hi\x1b[2J\a\r\nthere");
  SockSend(a.s, chat, NetPacketLength(chat), 0);
  ASSERT_TRUE(Until({&a, &b}, [&] { return b.Count(kPktChat) == 1; }));
  for (const auto& p : b.packets)
    if (NetPacketType(p.data()) == kPktChat) EXPECT_STREQ(reinterpret_cast<const char*>(p.data() + 4), "Able: hi [2J   there");

  uint8_t ping[12] = {};
  NetPacketHeader(ping, kPktPing, 12);
  PutLeU32(ping + 8, 1);
  SockSend(a.s, ping, sizeof ping, 0);
  ASSERT_TRUE(Until({&a}, [&] { return a.Count(kPktPong) == 1; }));
  for (const auto& p : a.packets)
    if (NetPacketType(p.data()) == kPktPong) EXPECT_EQ(NetPacketCheck(p.data(), static_cast<int>(p.size())), 1);
}

// 10,000 chat lines as fast as one player can send them reach the others as the budget (5
// lines a second) and the host is told once; the player stays.
TEST_F(Host, ChatIsRateLimitedPerPlayer) {
  Client a(0x7F000002), b(0x7F000003);
  a.Join("Able");
  b.Join("Baker");
  ASSERT_TRUE(Until({&a, &b}, [&] { return Net.joinedCount == 3; }));
  Lines().clear();
  std::vector<uint8_t> lines;
  uint8_t chat[kNetPacketMax];
  for (int i = 0; i < 10000; ++i) {
    int n = NetBuildText(chat, kPktChatToHost, ("line " + std::to_string(i)).c_str());
    lines.insert(lines.end(), chat, chat + n);
  }
  auto t0 = std::chrono::steady_clock::now();
  size_t off = 0;
  Until({&a, &b}, [&] {
    int n = off < lines.size() ? SockSend(a.s, lines.data() + off, static_cast<int>(lines.size() - off), 0) : 0;
    if (n > 0) off += static_cast<size_t>(n);
    return off == lines.size() && Net.records[1] && Net.records[1]->chatNoticed;
  });
  Until({&a, &b}, [] { return false; }, 300);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_EQ(off, lines.size());
  int relayed = b.Count(kPktChat);
  EXPECT_GE(relayed, 5);
  EXPECT_LE(relayed, 5 * (static_cast<int>(seconds) + 2)) << "in " << seconds << " s";
  int notices = 0;
  for (const std::string& l : Lines()) notices += l.find("too fast") != std::string::npos;
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(Net.joinedCount, 3);
}

// Idle connections from many addresses fill the link table: a genuine joiner still gets in (the
// oldest unidentified link gives way), and the idle ones are closed after a few seconds.
TEST_F(Host, IdleLinksNeitherLockOutAJoinerNorStay) {
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < 62; ++i) {
    idle.push_back(std::make_unique<Client>(0x7F000100 + static_cast<uint32_t>(i)));
    ASSERT_TRUE(Until({}, [&] { return Net.linksInUse == 3 + i; }));  // taken before the backlog fills
  }
  Client a(0x7F000002);
  a.Join("Able");
  ASSERT_TRUE(Until({&a}, [&] { return a.Count(kPktWelcome) == 1; })) << Net.linksInUse << " links";
  EXPECT_EQ(Net.joinedCount, 2);
  ASSERT_TRUE(Until({&a}, [] { return Net.linksInUse == 3; }, kNetIdentifyLimit + 2000))
      << "the listen socket, the advertiser and the player's link; " << Net.linksInUse << " links";
  EXPECT_NE(Net.records[1], nullptr);
}

// Datagrams that do not parse never close the advertiser; a short query is not answered (an
// answer larger than the query would make the host a reflector), a whole one is.
TEST_F(Host, BadDatagramsLeaveTheAdvertiserAnswering) {
  SockHandle u = SockOpen(kSockFamilyInet, kSockDatagram, kSockProtoUdp);
  SockAddrInet from{};
  from.family = kSockFamilyInet;
  from.address = SockNtohl(0x7F000009);
  ASSERT_EQ(SockBind(u, &from, sizeof from), 0);
  uint32_t on = 1;
  SockIoctl(u, kSockFionbio, &on);
  SockAddrInet to{};
  to.family = kSockFamilyInet;
  to.port = SockHtons(kPort);
  to.address = SockNtohl(0x7F000001);
  auto answers = [&] {
    uint8_t d[2048];
    int n, count = 0;
    while ((n = SockRecvFrom(u, d, sizeof d, 0, nullptr, nullptr)) > 0) count += n == 66 && NetPacketType(d) == kPktAdvert;
    return count;
  };
  std::vector<uint8_t> big(1029, 0xEE), junk(3, 1), shortQuery(4), query(66);
  NetPacketHeader(shortQuery.data(), kPktQuery, 4);
  NetPacketHeader(query.data(), kPktQuery, 66);
  int got = 0;
  for (const auto* d : {&big, &junk, &shortQuery}) SockSendTo(u, d->data(), static_cast<int>(d->size()), 0, &to, sizeof to);
  Pump(300, [&] { return (got += answers()) > 0; });
  EXPECT_EQ(got, 0) << "nothing answered";
  SockSendTo(u, query.data(), 66, 0, &to, sizeof to);
  EXPECT_TRUE(Pump(3000, [&] { return (got += answers()) > 0; }));
  EXPECT_NE(Net.advertiser, kSockInvalid);
  SockClose(u);
}

// A port held by another program is said.
TEST_F(Host, APortInUseIsSaid) {
  HostStop();
  NetSessionObject other = session;
  NetTargetWrite(other.target, NetTarget{0x7F000001, kPort + 10, 1});
  Net.transport->init(Net.transport, &other);
  SockHandle holder = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
  SockAddrInet at{};
  at.family = kSockFamilyInet;
  at.port = SockHtons(kPort + 10);
  ASSERT_EQ(SockBind(holder, &at, sizeof at), 0);
  ASSERT_EQ(SockListen(holder, 1), 0);
  EXPECT_EQ(HostAdvertiseStart(&other, "KQ7"), kSockInvalid);
  EXPECT_STREQ(NetLastErrorText(), "Error: TCP port already in use.");
  SockClose(holder);
}

TEST_F(ClientSide, JoinRequestToAClientIsAnsweredThree) {
  uint8_t join[124];
  NetBuildJoin(join, "Stranger", NetAddress{1, 0, 0x7F000005, {}}, "", 0);
  SockSend(host, join, sizeof join, 0);
  ASSERT_TRUE(Until([&] { return Has(kPktCode); }));
  for (size_t at = 0; at + 4 <= got.size(); at += NetPacketLength(got.data() + at))
    if (NetPacketType(got.data() + at) == kPktCode) EXPECT_EQ(LeU32(got.data() + at + 4), 3u);
}

TEST_F(ClientSide, FlagsChangeAllowJoinOnlyWithTheMaskBit) {
  uint8_t flags[12];
  NetPacketHeader(flags, kPktFlags, 12);
  PutLeU32(flags + 4, 2);  // mask: another bit
  PutLeU32(flags + 8, 3);
  SockSend(host, flags, sizeof flags, 0);
  PutLeU32(flags + 4, 1);
  PutLeU32(flags + 8, 0);
  SockSend(host, flags, sizeof flags, 0);
  NetSettings[1] = 0;
  Pump(300, [] { return false; });
  EXPECT_EQ(NetSettings[1], 0u);
  PutLeU32(flags + 4, 1);
  PutLeU32(flags + 8, 1);
  SockSend(host, flags, sizeof flags, 0);
  EXPECT_TRUE(Pump(3000, [] { return NetSettings[1] == 1; }));
}

// The start, the flags, a status and the game information count only from the host, the
// lobby's messages only from a player: from anybody else who connects, nothing counts.
TEST_F(ClientSide, StartFlagsAndStatusCountOnlyFromTheHost) {
  SockSetLocalAddress(0x7F000006);
  SockHandle stranger = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
  SockAddrInet to{};
  to.family = kSockFamilyInet;
  to.port = SockHtons(kClientPort);
  to.address = SockNtohl(0x7F000001);
  SockConnect(stranger, &to, sizeof to);
  SockSetLocalAddress(0x7F000001);
  uint8_t start[4], flags[12], status[88], info[kNetPacketMax];
  NetPacketHeader(start, kPktStart, 4);
  NetPacketHeader(flags, kPktFlags, 12);
  PutLeU32(flags + 4, 1);
  PutLeU32(flags + 8, 1);
  NetBuildPlayerInfo(status, kPktStatus, 0, "Boss", NetAddress{1, 0, 0x7F000005, {}}, 99);
  uint8_t game[492] = {};
  NetBuildGameInfo(info, game, 0);
  NetSettings[1] = 0;
  Kinds().clear();
  Senders().clear();
  uint8_t raw[10];
  NetPacketHeader(raw, kPktRaw, sizeof raw);
  uint8_t code[8];
  NetPacketHeader(code, kPktCode, 8);
  PutLeU32(code + 4, 3);
  for (const uint8_t* p : {status, info, flags, raw, start, code}) SockSend(stranger, p, NetPacketLength(p), 0);
  Pump(500, [] { return false; });
  EXPECT_EQ(NetSettings[1], 0u);
  EXPECT_TRUE(Kinds().empty());
  for (const uint8_t* p : {status, info, flags, raw, start}) SockSend(host, p, NetPacketLength(p), 0);
  ASSERT_TRUE(Pump(3000, [] { return Kinds().size() == 4; }));
  EXPECT_EQ(Kinds(), (std::vector<int>{16, 17, 18, 10}));
  EXPECT_EQ(Senders(), (std::vector<int>{0})) << "the host's message carries its index";
  EXPECT_EQ(NetSettings[1], 1u);
  SockClose(stranger);
}

TEST_F(ClientSide, OwnIndexIsTheOneTheHostAssigned) {
  // The host introduces itself and this player as 3; the list puts the host's loopback address
  // first (every player here shares it).
  uint8_t p[88];
  NetBuildPlayerInfo(p, kPktPlayerJoined, 3, "Joiner", NetAddress{1, 0, 0x7F000001, {}}, 0);
  SockSend(host, p, sizeof p, 0);
  uint8_t list[8 + 48 * 4] = {};
  NetPacketHeader(list, kPktMeshStart, sizeof list);
  PutLeU16(list + 4, 4);
  const char* names[] = {"Boss", "Other", "Third", "Joiner"};
  for (int i = 0; i < 4; ++i) {
    NetAddressWrite(list + 8 + 48 * i, NetAddress{1, 0, 0x7F000001, {}});
    std::strcpy(reinterpret_cast<char*>(list + 8 + 48 * i + 18), names[i]);
  }
  SockSend(host, list, sizeof list, 0);
  ASSERT_TRUE(Pump(3000, [] { return Net.ownIndex == 3; })) << "own index " << Net.ownIndex;
  EXPECT_NE(Net.records[3], nullptr);
  EXPECT_STREQ(Net.records[3]->callsign, "Joiner");
}

TEST_F(ClientSide, WelcomeWithABadHostIndexClosesTheLink) {
  // A second welcome (the link has its player): closed; so is an index outside the table.
  uint8_t welcome[74];
  NetBuildWelcome(welcome, 9, "Boss", 0);
  SockSend(host, welcome, sizeof welcome, 0);
  EXPECT_TRUE(Pump(3000, [] { return Net.records[0] == nullptr; }));
}

// Greetings on this player's listen socket count only from a player the host listed at that
// address and index: a stranger claiming a listed player's index, or an index nobody holds,
// is dropped; the listed player is taken; the host's link stays throughout.
TEST_F(ClientSide, AStrangersGreetingIsRefused) {
  uint8_t intro[88];
  NetBuildPlayerInfo(intro, kPktPlayerJoined, 2, "Baker", NetAddress{1, 0, 0x7F000007, {}}, 0);
  SockSend(host, intro, sizeof intro, 0);
  ASSERT_TRUE(Pump(3000, [] { return std::find(Kinds().begin(), Kinds().end(), 4) != Kinds().end(); }));
  auto greet = [](uint32_t from, int index, const char* callsign) {
    SockSetLocalAddress(from);
    SockHandle c = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
    SockAddrInet to{};
    to.family = kSockFamilyInet;
    to.port = SockHtons(kClientPort);
    to.address = SockNtohl(0x7F000001);
    SockConnect(c, &to, sizeof to);
    SockSetLocalAddress(0x7F000001);
    uint32_t on = 1;
    SockIoctl(c, kSockFionbio, &on);
    uint8_t p[88];
    NetBuildPlayerInfo(p, kPktGreeting, index, callsign, NetAddress{1, 0, from, {}}, 0);
    SockSend(c, p, sizeof p, 0);
    return c;
  };
  // Closed by the client: the stranger's end reads the end of the stream (or a reset).
  auto closed = [](SockHandle c) {
    uint8_t b[64];
    int n = SockRecv(c, b, sizeof b, 0);
    return n == 0 || (n < 0 && SockLastError() != kSockErrWouldBlock);
  };
  struct Case {
    const char* what;
    uint32_t from;
    int index;
  } strangers[] = {{"a listed index from another address", 0x7F000006, 2}, {"an index nobody holds", 0x7F000007, 5}};
  for (const Case& c : strangers) {
    SCOPED_TRACE(c.what);
    SockHandle s = greet(c.from, c.index, "Ghost");
    EXPECT_TRUE(Until([&] { return closed(s); }));
    EXPECT_EQ(Net.records[c.index], nullptr);
    SockClose(s);
  }
  SockHandle baker = greet(0x7F000007, 2, "Baker");
  ASSERT_TRUE(Until([] { return Net.records[2] != nullptr; }));
  EXPECT_STREQ(Net.records[2]->callsign, "Baker");
  uint8_t ready[4];
  ASSERT_TRUE(Pump(3000, [&] { return SockRecv(baker, ready, 4, 0) == 4; }));
  EXPECT_EQ(NetPacketType(ready), kPktReady);
  EXPECT_NE(Net.records[0], nullptr) << "the host's link stays";
  SockClose(baker);
}
