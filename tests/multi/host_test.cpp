// The host role over TCP on loopback, with the clients played by the test on raw sockets
// from their own loopback addresses: the join checks, the introductions, the mesh order and
// the start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "multi/net_fixture.h"
#include "multi/nethost.h"
#include "platform/bytes.h"

using nettest::NetTest;

namespace {

// Below the system's ephemeral range, so no outgoing connection of another test holds it.
constexpr uint16_t kPort = 21791;

std::vector<int>& Kinds() {
  static std::vector<int> kinds;
  return kinds;
}
std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
int Note(int kind, int, const void* body, size_t size) {
  Kinds().push_back(kind);
  if (kind == 5 && body && size) Lines().emplace_back(static_cast<const char*>(body));
  return 1;
}

// A client played by the test: a raw socket and the packets it has received.
struct Client {
  SockHandle s = kSockInvalid;
  std::vector<uint8_t> bytes;
  std::vector<std::vector<uint8_t>> packets;
  explicit Client(uint32_t local) {
    SockSetLocalAddress(local);
    s = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
    SockAddrInet to{};
    to.family = kSockFamilyInet;
    to.port = SockHtons(kPort);
    to.address = SockNtohl(0x7F000001);
    SockConnect(s, &to, sizeof to);
    SockSetLocalAddress(0x7F000001);
    uint32_t on = 1;
    SockIoctl(s, kSockFionbio, &on);
  }
  ~Client() {
    if (s != kSockInvalid) SockClose(s);
  }
  void Join(const char* callsign, const char* password = "") {
    uint8_t p[124];
    NetBuildJoin(p, callsign, NetAddress{1, 0, 0x7F000001, {}}, password, 0);
    SockSend(s, p, sizeof p, 0);
  }
  void Send(uint16_t type) {
    uint8_t p[4];
    NetPacketHeader(p, type, 4);
    SockSend(s, p, 4, 0);
  }
  // Takes what arrived; true when the peer closed.
  bool Read() {
    uint8_t buffer[4096];
    int n;
    bool closed = false;
    while ((n = SockRecv(s, buffer, sizeof buffer, 0)) != 0) {
      if (n < 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    if (n == 0) closed = true;
    while (bytes.size() >= 4 && bytes.size() >= NetPacketLength(bytes.data())) {
      size_t length = NetPacketLength(bytes.data());
      if (length < 4) break;
      packets.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(length));
      bytes.erase(bytes.begin(), bytes.begin() + static_cast<long>(length));
    }
    return closed;
  }
  std::vector<uint16_t> Types() const {
    std::vector<uint16_t> t;
    for (const auto& p : packets) t.push_back(NetPacketType(p.data()));
    return t;
  }
  // The indexes of the type 32 packets received.
  std::vector<int> Introduced() const {
    std::vector<int> out;
    for (const auto& p : packets)
      if (NetPacketType(p.data()) == kPktPlayerJoined) out.push_back(LeU16(p.data() + 8));
    return out;
  }
};

class Host : public NetTest {
 protected:
  NetDriverTable driver{};
  NetSessionObject session{};
  void SetUp() override {
    NetTest::SetUp();
    Kinds().clear();
    session.kind = 4;
    std::strcpy(session.callsign, "Boss");
    NetTargetWrite(session.target, NetTarget{0x7F000001, kPort, 1});
    char text[128];
    ASSERT_EQ(NetTransportCheck(text, sizeof text, 4), 1) << text;
    ASSERT_EQ(NetInit(&session, &driver, Note), 1);
    ASSERT_NE(HostAdvertiseStart(&session, "KQ7"), kSockInvalid) << NetLastErrorText();
  }
  void TearDown() override {
    std::memset(NetSettings, 0, sizeof NetSettings);
    if (driver.Shutdown) driver.Shutdown();
    char text[128];
    WinSockLoad(text, sizeof text);  // the fixture's tear-down unloads it
    NetTest::TearDown();
  }
  bool Until(std::vector<Client*> clients, const std::function<bool()>& done) {
    return Pump(3000, [&] {
      for (Client* c : clients) c->Read();
      return done();
    });
  }
};

}  // namespace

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
  SockSend(stranger.s, raw, sizeof raw, 0);
  Pump(200, [] { return false; });
  EXPECT_TRUE(std::find(Kinds().begin(), Kinds().end(), 18) == Kinds().end());
  SockSend(a.s, raw, sizeof raw, 0);
  EXPECT_TRUE(Until({&a, &b}, [] { return std::find(Kinds().begin(), Kinds().end(), 18) != Kinds().end(); }));
}

namespace {

// A client joining a host played by the test on raw sockets at 127.0.0.5.
class ClientSide : public NetTest {
 protected:
  static constexpr uint16_t kClientPort = 21792;
  NetDriverTable driver{};
  NetSessionObject session{};
  SockHandle listener = kSockInvalid, host = kSockInvalid;
  std::vector<uint8_t> got;
  void SetUp() override {
    NetTest::SetUp();
    Kinds().clear();
    session.kind = 4;
    std::strcpy(session.callsign, "Joiner");
    NetTargetWrite(session.target, NetTarget{0x7F000005, kClientPort, 1});
    char text[128];
    ASSERT_EQ(NetTransportCheck(text, sizeof text, 4), 1) << text;
    ASSERT_EQ(NetInit(&session, &driver, Note), 1);
    SockSetLocalAddress(0x7F000005);
    listener = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
    SockAddrInet at{};
    at.family = kSockFamilyInet;
    at.port = SockHtons(kClientPort);
    at.address = SockNtohl(0x7F000005);
    ASSERT_EQ(SockBind(listener, &at, sizeof at), 0);
    ASSERT_EQ(SockListen(listener, 4), 0);
    SockSetLocalAddress(0x7F000001);
    NetAddress to{1, kClientPort, 0x7F000005, {}};
    ASSERT_NE(ClientConnect(&session, &to, "", 5), kSockInvalid) << NetLastErrorText();
    ASSERT_TRUE(Pump(3000, [&] {
      if (host == kSockInvalid) host = SockAccept(listener, nullptr, nullptr);
      return host != kSockInvalid;
    }));
    uint32_t on = 1;
    SockIoctl(host, kSockFionbio, &on);
    ASSERT_TRUE(Until([&] { return Has(kPktJoin); }));
    uint8_t welcome[74];
    NetBuildWelcome(welcome, 0, "Boss", 0);
    SockSend(host, welcome, sizeof welcome, 0);
    ASSERT_TRUE(Pump(3000, [] { return Net.hostIndex == 0 && Net.records[0]; }));
  }
  void TearDown() override {
    std::memset(NetSettings, 0, sizeof NetSettings);
    if (host != kSockInvalid) SockClose(host);
    if (listener != kSockInvalid) SockClose(listener);
    if (driver.Shutdown) driver.Shutdown();
    char text[128];
    WinSockLoad(text, sizeof text);
    NetTest::TearDown();
  }
  bool Has(uint16_t type) {
    for (size_t at = 0; at + 4 <= got.size() && NetPacketLength(got.data() + at) >= 4; at += NetPacketLength(got.data() + at))
      if (NetPacketType(got.data() + at) == type) return true;
    return false;
  }
  bool Until(const std::function<bool()>& done) {
    return Pump(3000, [&] {
      uint8_t b[2048];
      int n;
      while (host != kSockInvalid && (n = SockRecv(host, b, sizeof b, 0)) > 0) got.insert(got.end(), b, b + n);
      return done();
    });
  }
};

}  // namespace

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
  uint8_t raw[10];
  NetPacketHeader(raw, kPktRaw, sizeof raw);
  for (const uint8_t* p : {status, info, flags, raw, start}) SockSend(stranger, p, NetPacketLength(p), 0);
  Pump(500, [] { return false; });
  EXPECT_EQ(NetSettings[1], 0u);
  EXPECT_TRUE(Kinds().empty());
  for (const uint8_t* p : {status, info, flags, raw, start}) SockSend(host, p, NetPacketLength(p), 0);
  ASSERT_TRUE(Pump(3000, [] { return Kinds().size() == 4; }));
  EXPECT_EQ(Kinds(), (std::vector<int>{16, 17, 18, 10}));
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
