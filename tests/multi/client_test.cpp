// The client role against hosts and peers played by the test on raw loopback sockets: the
// games list's filters (another identity, the own advertisement's echo), the query link to one
// game, a host or a peer that cannot be reached, and a late joiner's mesh.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "multi/net_fixture.h"
#include "multi/nethost.h"
#include "platform/bytes.h"

using nettest::NetTest;

namespace {

// Runs the client through its real socket code while each test plays the other side and looks only
// at what crosses the wire or comes back as an event. Note is the callback given to NetInit and
// logs into Events(), which SetUp empties. Pump keeps the client going until a condition holds,
// and Accept and Until are built on it. Far gathers the bytes of an accepted socket, so a test
// first waits for a packet type and then checks its fields. Join sets up a welcomed host link, and
// SendMesh sends the player list over that link.
constexpr uint16_t kPort = 21795;

struct Seen {
  int kind, sub;
  std::string callsign;
  uint32_t status;
};
std::vector<Seen>& Events() {
  static std::vector<Seen> events;
  return events;
}
// The callsign and status are copied out here, so the log does not depend on the body after the
// return. Kinds 5, 8, 17 and 18 are not read as player info, and neither is a missing or short
// body; those are logged with an empty callsign and status 0. strnlen bounds the name at 32 bytes
// in case it has no terminator.
int Note(int kind, int sub, const void* body, size_t length) {
  Seen s{kind, sub, "", 0};
  if (body && length >= kNetInfoSize && kind != 5 && kind != 8 && kind != 17 && kind != 18) {
    const auto* b = static_cast<const uint8_t*>(body);
    s.callsign.assign(reinterpret_cast<const char*>(b + kNetInfoCallsign), strnlen(reinterpret_cast<const char*>(b + kNetInfoCallsign), 32));
    s.status = LeU32(b + kNetInfoStatus);
  }
  Events().push_back(s);
  return 1;
}
// A negative sub matches any sub: Count(12) counts every event of kind 12, Count(12, 0) only those
// with sub 0.
int Count(int kind, int sub = -1) {
  int n = 0;
  for (const Seen& e : Events()) n += e.kind == kind && (sub < 0 || e.sub == sub);
  return n;
}

// A listening socket of the test at 127.0.0.x on the test's port.
SockHandle ListenAt(uint32_t address) {
  SockSetLocalAddress(address);
  SockHandle s = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
  SockAddrInet at{};
  at.family = kSockFamilyInet;
  at.port = SockHtons(kPort);
  // Swapping the byte order is its own inverse, so SockNtohl also turns a host-order address into
  // network order.
  at.address = SockNtohl(address);
  int bound = SockBind(s, &at, sizeof at);
  SockListen(s, 4);
  SockSetLocalAddress(0x7F000001);
  if (bound != 0) {
    SockClose(s);
    return kSockInvalid;
  }
  // Non-blocking, since SockAccept is polled inside Pump conditions; a blocking accept would stall
  // the client under test.
  uint32_t on = 1;
  SockIoctl(s, kSockFionbio, &on);
  return s;
}

// The packets one accepted raw socket has received.
struct Far {
  SockHandle s = kSockInvalid;
  std::vector<uint8_t> bytes;
  bool closed = false;
  // Takes everything that has arrived. A negative result means nothing more for now (or an error)
  // and leaves `closed` alone; only 0, the peer's orderly end of the stream, sets it. Without a
  // socket it does nothing.
  void Read() {
    uint8_t b[2048];
    int n;
    while (s != kSockInvalid && (n = SockRecv(s, b, sizeof b, 0)) != 0) {
      if (n < 0) return;
      bytes.insert(bytes.end(), b, b + n);
    }
    if (s != kSockInvalid) closed = true;
  }
  // Steps from header to header by each packet's own length and returns the first of the type. A
  // length below 4 ends the walk, as a zero length would never advance. The pointer holds only
  // until the next Read, which may move the vector's storage.
  const uint8_t* Find(uint16_t type) const {
    for (size_t at = 0; at + 4 <= bytes.size() && NetPacketLength(bytes.data() + at) >= 4; at += NetPacketLength(bytes.data() + at))
      if (NetPacketType(bytes.data() + at) == type) return bytes.data() + at;
    return nullptr;
  }
  // The length comes from the packet's header, so the header must be filled in before the call.
  void Send(const uint8_t* p) { SockSend(s, p, static_cast<int>(NetPacketLength(p)), 0); }
  // A Far owns its socket. Hand it around by pointer, as a copy would close the same handle twice.
  ~Far() {
    if (s != kSockInvalid) SockClose(s);
  }
};

class Client : public NetTest {
 protected:
  NetDriverTable driver{};
  NetSessionObject session{};
  std::vector<SockHandle> listeners;
  void SetUp() override {
    NetTest::SetUp();
    Events().clear();
    session.kind = 4;
    std::strcpy(session.callsign, "Joiner");
    NetTargetWrite(session.target, NetTarget{0x7F000001, kPort, 1});
    char text[128];
    // Kind 4 makes TCP the transport in use, so this has to succeed before NetInit.
    ASSERT_EQ(NetTransportCheck(text, sizeof text, 4), 1) << text;
    ASSERT_EQ(NetInit(&session, &driver, Note), 1);
  }
  void TearDown() override {
    std::memset(NetSettings, 0, sizeof NetSettings);
    for (SockHandle s : listeners) SockClose(s);
    // The table starts zeroed, so the slot is still null when SetUp stopped before NetInit filled
    // it.
    if (driver.Shutdown) driver.Shutdown();
    char text[128];
    WinSockLoad(text, sizeof text);  // the fixture's tear-down unloads it
    NetTest::TearDown();
  }
  SockHandle Listen(uint32_t address) {
    SockHandle s = ListenAt(address);
    if (s != kSockInvalid) listeners.push_back(s);
    return s;
  }
  // Pumps while it waits, because the client has to run for its connect to complete. The test of
  // far->s keeps a later round from accepting again over a handle already held. The accepted
  // socket is made non-blocking for Far::Read.
  bool Accept(SockHandle listener, Far* far) {
    if (!Pump(3000, [&] {
          if (far->s == kSockInvalid) far->s = SockAccept(listener, nullptr, nullptr);
          return far->s != kSockInvalid;
        }))
      return false;
    uint32_t on = 1;
    SockIoctl(far->s, kSockFionbio, &on);
    return true;
  }
  // Reads every far socket before asking `done`, so the condition sees the bytes of the same
  // round.
  bool Until(std::vector<Far*> fars, const std::function<bool()>& done) {
    return Pump(3000, [&] {
      for (Far* f : fars) f->Read();
      return done();
    });
  }
  // Joins the host played by `host` (accepted at 127.0.0.5); `flags` is the welcome's.
  void Join(SockHandle listener, Far* host, uint32_t flags) {
    NetAddress to{1, kPort, 0x7F000005, {}};
    ASSERT_NE(ClientConnect(&session, &to, "", 5), kSockInvalid) << NetLastErrorText();
    ASSERT_TRUE(Accept(listener, host));
    ASSERT_TRUE(Until({host}, [&] { return host->Find(kPktJoin) != nullptr; }));
    uint8_t welcome[74];
    NetBuildWelcome(welcome, 0, "Boss", flags);
    host->Send(welcome);
    // The welcome counts as handled once the host has index 0 and a record; the mesh packets go
    // out only after that.
    ASSERT_TRUE(Pump(3000, [] { return Net.hostIndex == 0 && Net.records[0]; }));
  }
  // The mesh start of `names` at 127.0.0.(5 + position), this player introduced as `own`.
  static void SendMesh(Far* host, const std::vector<const char*>& names, int own) {
    uint8_t intro[88];
    NetBuildPlayerInfo(intro, kPktPlayerJoined, own, "Joiner", NetAddress{1, 0, 0x7F000001, {}}, 0);
    // Sent ahead of the list: the stream keeps its order, so the client is told its own index
    // before it sees the players.
    host->Send(intro);
    // An 8-byte head with the count at offset 4, then 48 bytes a player: the address at 0, a
    // status word at 14 (left zero here) and the name at 18. Three names make 8 + 3 * 48 = 152
    // bytes.
    std::vector<uint8_t> list(8 + 48 * names.size());
    NetPacketHeader(list.data(), kPktMeshStart, static_cast<uint16_t>(list.size()));
    PutLeU16(list.data() + 4, static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
      NetAddressWrite(list.data() + 8 + 48 * i, NetAddress{1, 0, 0x7F000005u + static_cast<uint32_t>(i), {}});
      std::strcpy(reinterpret_cast<char*>(list.data() + 8 + 48 * i + 18), names[i]);
    }
    host->Send(list.data());
  }
};

// A datagram from the test to the browsing client's advertiser port, from 127.0.0.x.
void Datagram(uint32_t from, const uint8_t* p, int length) {
  SockSetLocalAddress(from);
  SockHandle s = SockOpen(kSockFamilyInet, kSockDatagram, kSockProtoUdp);
  SockAddrInet at{};
  at.family = kSockFamilyInet;
  at.address = SockNtohl(from);
  // The port stays 0, so the system picks one; only the source address matters, as it tells the
  // client who is advertising.
  SockBind(s, &at, sizeof at);
  SockAddrInet to{};
  to.family = kSockFamilyInet;
  to.port = SockHtons(kPort);
  to.address = SockNtohl(0x7F000001);
  SockSendTo(s, p, length, 0, &to, sizeof to);
  SockClose(s);
  SockSetLocalAddress(0x7F000001);
}

void Advert(uint32_t from, const char* identity, const char* callsign) {
  uint8_t p[66] = {};
  NetPacketHeader(p, kPktAdvert, 66);
  NetAdvertName(reinterpret_cast<char*>(p + 4), 48, callsign, identity);
  Datagram(from, p, 66);
}

}  // namespace

TEST_F(Client, GamesOfAnotherIdentityAndTheOwnAdvertisementsEchoAreNotListed) {
  ASSERT_EQ(NetBrowseStart(), 1) << NetLastErrorText();
  Advert(0x7F000001, "KQ7", "Myself");   // the own address: the echo of a game hosted here
  Advert(0x7F000008, "OTHER", "Stranger");  // another program's game
  Advert(0x7F000008, "KQ7", "Real");
  ASSERT_TRUE(Pump(3000, [] { return Count(11) >= 1; }));
  // The condition never holds, so this runs its full time and gives a wrongly listed game the
  // chance to show up before the count is checked.
  Pump(200, [] { return false; });
  ASSERT_EQ(Count(11), 1);
  EXPECT_EQ(Events().back().callsign, "Real");
}

TEST_F(Client, QueryLinkListsPlayersLastFirstAndEndsOnABadList) {
  SockHandle listener = Listen(0x7F000005);
  ASSERT_NE(listener, kSockInvalid);
  NetAddress game{1, kPort, 0x7F000005, {}};
  ASSERT_NE(ClientQueryGame(&game), kSockInvalid);
  Far host;
  ASSERT_TRUE(Accept(listener, &host));
  ASSERT_TRUE(Until({&host}, [&] { return host.Find(kPktInfoRequest) != nullptr; }));
  uint8_t info[492] = {};
  PutLeU32(info, 1);  // allow-join
  std::strcpy(reinterpret_cast<char*>(info + 92), "Title");
  uint8_t packet[kNetPacketMax];
  NetBuildGameInfo(packet, info, 0);
  host.Send(packet);
  uint8_t list[8 + 48 * 2] = {};
  NetPacketHeader(list, kPktPlayerList, sizeof list);
  PutLeU16(list + 4, 2);
  const char* names[] = {"Boss", "Able"};
  for (int i = 0; i < 2; ++i) {
    NetAddressWrite(list + 8 + 48 * i, NetAddress{1, 0, 0x7F000005u + static_cast<uint32_t>(i), {}});
    // Gives each player a status of its own: 1 for Boss at i = 0, 0x101 for Able at i = 1. The
    // players are reported last first, so the final event must carry Boss's 1.
    PutLeU32(list + 8 + 48 * i + 14, 0x100u * static_cast<uint32_t>(i) + 1);
    std::strcpy(reinterpret_cast<char*>(list + 8 + 48 * i + 18), names[i]);
  }
  host.Send(list);
  ASSERT_TRUE(Pump(3000, [] { return Count(12, 0) == 2; }));
  EXPECT_EQ(Count(17), 1);
  std::vector<std::string> order;
  for (const Seen& e : Events())
    if (e.kind == 12) order.push_back(e.callsign);
  EXPECT_EQ(order, (std::vector<std::string>{"Able", "Boss"}));
  EXPECT_EQ(Events().back().status, 1u);

  // A list that counts more players than the table holds ends the query link.
  PutLeU16(list + 4, 9);
  host.Send(list);
  ASSERT_TRUE(Pump(3000, [] { return Count(13) == 1; }));
  // Still the two from the good list: the bad one is refused before any of its players is
  // reported.
  EXPECT_EQ(Count(12), 2);
  EXPECT_EQ(Net.query, kSockInvalid);
  EXPECT_TRUE(Until({&host}, [&] { return host.closed; }));

  // A second query replaces nothing left open; closing it raises nothing.
  Far again;
  ASSERT_NE(ClientQueryGame(&game), kSockInvalid);
  ASSERT_TRUE(Accept(listener, &again));
  ClientCloseQuery();
  EXPECT_EQ(Net.query, kSockInvalid);
  EXPECT_TRUE(Until({&again}, [&] { return again.closed; }));
  EXPECT_EQ(Count(13), 1);
}

TEST_F(Client, UnreachableHostIsRetriedUntilTheDeadlineThenReported) {
  // Nobody listens at 127.0.0.9: every connect is refused until the 1 s deadline passes.
  NetAddress nowhere{1, kPort, 0x7F000009, {}};
  auto begin = std::chrono::steady_clock::now();
  SockHandle s = ClientConnect(&session, &nowhere, "", 1);
  // ClientConnect may already give up by itself; then there is nothing to wait for. Either way
  // exactly one event of kind 2 must have come.
  if (s != kSockInvalid) ASSERT_TRUE(Pump(5000, [] { return Count(2) > 0; }));
  EXPECT_EQ(Count(2), 1);
  // 900 ms rather than the full second leaves room for coarse timers.
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(900)) << "retried until the deadline";
  EXPECT_EQ(Count(1), 0);
}

TEST_F(Client, UnreachablePeerMakesTheClientLeaveWithALineToTheHost) {
  SockHandle listener = Listen(0x7F000005);
  ASSERT_NE(listener, kSockInvalid);
  Far host;
  Join(listener, &host, 0);
  // This player is 1; player 2 at 127.0.0.7 does not answer.
  SendMesh(&host, {"Boss", "Joiner", "Ghost"}, 1);
  // Waiting for the close is enough to have the chat line too, since the stream delivers all bytes
  // sent before its end.
  ASSERT_TRUE(Until({&host}, [&] { return host.closed; }));
  const uint8_t* line = host.Find(kPktChatToHost);
  ASSERT_NE(line, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(line + 4), "'Joiner' could not connect to 'Ghost'.");
  EXPECT_GE(Count(2), 1);
}

TEST_F(Client, LateJoinerConnectsToEveryPlayerAndGreets) {
  SockHandle host5 = Listen(0x7F000005), peer6 = Listen(0x7F000006), peer7 = Listen(0x7F000007);
  ASSERT_NE(host5, kSockInvalid);
  ASSERT_NE(peer6, kSockInvalid);
  ASSERT_NE(peer7, kSockInvalid);
  Far host, a, b;
  Join(host5, &host, 1);  // the game runs already
  EXPECT_EQ(Net.gameStarted, 1);
  SendMesh(&host, {"Boss", "Able", "Baker", "Joiner"}, 3);
  // Players 1 and 2 are of lower index: a player joining before the start would wait for
  // their connections; a late joiner connects to them.
  ASSERT_TRUE(Accept(peer6, &a));
  ASSERT_TRUE(Accept(peer7, &b));
  ASSERT_TRUE(Until({&a, &b}, [&] { return a.Find(kPktGreeting) && b.Find(kPktGreeting); }));
  // The greeting carries the sender's index at offset 8 and its callsign at offset 28.
  EXPECT_EQ(LeU16(a.Find(kPktGreeting) + 8), 3u);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.Find(kPktGreeting) + 28), "Joiner");
  EXPECT_EQ(Net.ownIndex, 3);
}

TEST_F(Client, EarlyJoinerWaitsForThePlayersOfLowerIndex) {
  SockHandle host5 = Listen(0x7F000005), peer6 = Listen(0x7F000006), peer8 = Listen(0x7F000008);
  ASSERT_NE(peer6, kSockInvalid);
  ASSERT_NE(peer8, kSockInvalid);
  Far host, low, high;
  Join(host5, &host, 0);
  SendMesh(&host, {"Boss", "Able", "Joiner", "Charlie"}, 2);
  ASSERT_TRUE(Accept(peer8, &high)) << "connects to the player of higher index";
  // Proves an absence, so it runs the whole time and polls for a connection in each round.
  Pump(300, [&] {
    if (low.s == kSockInvalid) low.s = SockAccept(peer6, nullptr, nullptr);
    return false;
  });
  EXPECT_EQ(low.s, kSockInvalid) << "and not to the one of lower index";
}
