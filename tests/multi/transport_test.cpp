// The transports on loopback inside one process: SAP datagrams between 127.0.0.1 and
// 127.0.0.2, the SAP parser, ports already in use, and the accept rule for one address.
#include <gtest/gtest.h>

#include <string>

#include "multi/net_fixture.h"
#include "multi/nethost.h"
#include "platform/bytes.h"

using nettest::NetTest;

namespace {

// A SAP response of `count` entries; entry i has the server type given.
std::vector<uint8_t> SapResponse(std::initializer_list<uint16_t> types, uint16_t hops = 1) {
  // The two leading bytes are the operation in big-endian order, 2 for a response. The 64-byte
  // entries follow: type at 0, name at 2, network at 50, node at 54, socket at 60 and hops at 62.
  std::vector<uint8_t> d = {0, 2};
  int i = 0;
  for (uint16_t type : types) {
    uint8_t e[64] = {};
    e[0] = static_cast<uint8_t>(type >> 8);
    e[1] = static_cast<uint8_t>(type);
    std::snprintf(reinterpret_cast<char*>(e + 2), 48, "ZRGAME.KQ7.Entry%d.", i);
    const uint8_t net[4] = {0, 0, 0, 1};
    std::memcpy(e + 50, net, 4);
    // The last node byte and the name both carry the entry's number, so a test can tell which
    // entry was yielded: entry 1 ends in 0x51.
    const uint8_t node[6] = {0, 0xA0, 0x24, 0x12, 0x34, static_cast<uint8_t>(0x50 + i)};
    std::memcpy(e + 54, node, 6);
    e[60] = 0x87;
    e[61] = 0xEC;
    e[62] = static_cast<uint8_t>(hops >> 8);
    e[63] = static_cast<uint8_t>(hops);
    d.insert(d.end(), e, e + 64);
    ++i;
  }
  return d;
}

}  // namespace

TEST(NetSap, ResponseYieldsOnlyTheGamesEntries) {
  auto d = SapResponse({0x0004, 0x08BE, 0x0278});
  uint8_t packet[kNetPacketMax];
  NetAddress sender{};
  // `it` carries the position from one call to the next and must start at -1 for each new
  // datagram.
  int it = -1, yielded = 0;
  while (NetSapParse(d.data(), static_cast<int>(d.size()), packet, &sender, &it)) {
    ++yielded;
    EXPECT_EQ(NetPacketType(packet), kPktAdvert);
    EXPECT_EQ(NetPacketLength(packet), 66);
    // Entry 1 is the one with type 0x08BE. Name, port and node byte must all come from it, which
    // shows that the skipped entry before it did not shift the offsets.
    EXPECT_STREQ(reinterpret_cast<char*>(packet + 4), "ZRGAME.KQ7.Entry1.");
    EXPECT_EQ(sender.family, 2);
    EXPECT_EQ(sender.port, 0x87EC);
    EXPECT_EQ(sender.node[5], 0x51);
  }
  EXPECT_EQ(yielded, 1);
}

TEST(NetSap, WithdrawQueryAndCutEntries) {
  uint8_t packet[kNetPacketMax];
  NetAddress sender{};
  // A hop count of 16 marks a service as going away. The parser then yields a bare 4-byte header
  // without the name.
  auto withdrawn = SapResponse({0x08BE}, 16);
  int it = -1;
  ASSERT_EQ(NetSapParse(withdrawn.data(), static_cast<int>(withdrawn.size()), packet, &sender, &it), 1);
  EXPECT_EQ(NetPacketType(packet), kPktWithdrawn);
  EXPECT_EQ(NetPacketLength(packet), 4);

  // Queries hold just the operation and the wanted type. Operations 1 (general) and 3 (nearest)
  // both become kPktQuery.
  const uint8_t query[4] = {0, 1, 0x08, 0xBE}, nearest[4] = {0, 3, 0x08, 0xBE};
  for (const uint8_t* q : {query, nearest}) {
    it = -1;
    ASSERT_EQ(NetSapParse(q, 4, packet, &sender, &it), 1);
    EXPECT_EQ(NetPacketType(packet), kPktQuery);
    EXPECT_EQ(NetSapParse(q, 4, packet, &sender, &it), 0) << "a query yields once";
  }
  // An operation outside the known ones yields nothing, even on the first call.
  const uint8_t other[4] = {0, 9, 0, 0};
  it = -1;
  EXPECT_EQ(NetSapParse(other, 4, packet, &sender, &it), 0);

  auto cut = SapResponse({0x08BE, 0x08BE});
  // The datagram shrinks from 2 + 2 * 64 = 130 bytes to 129, leaving 63 for the second entry. A
  // partial entry must end the loop and not be read past the end.
  cut.resize(cut.size() - 1);  // the second entry is one byte short
  it = -1;
  int n = 0;
  while (NetSapParse(cut.data(), static_cast<int>(cut.size()), packet, &sender, &it)) ++n;
  EXPECT_EQ(n, 1);

  auto full = SapResponse({0x08BE});
  // Offset 2 skips the operation and another 2 the entry's type. With no zero left in the field,
  // the parser has to give up the last character: 47 remain.
  std::memset(full.data() + 2 + 2, 'N', 48);  // a name that fills its 48 bytes
  it = -1;
  ASSERT_EQ(NetSapParse(full.data(), static_cast<int>(full.size()), packet, &sender, &it), 1);
  EXPECT_EQ(std::strlen(reinterpret_cast<char*>(packet + 4)), 47u) << "the name is terminated";
}

TEST_F(NetTest, SapAdvertGoesFromOneLoopbackAddressToAnother) {
  // The receiver: an IPX datagram socket at 127.0.0.2, SAP socket.
  SockHandle r = SockOpen(kSockFamilyIpx, kSockDatagram, kSockProtoIpx);
  SockAddrIpx at{};
  at.family = kSockFamilyIpx;
  at.node[0] = 127;
  at.node[3] = 2;
  at.node[4] = nettest::kIpxPortBase >> 8;
  at.node[5] = nettest::kIpxPortBase & 0xFF;
  at.socket = SockHtons(kIpxSocketSap);
  ASSERT_EQ(SockBind(r, &at, sizeof at), 0);
  uint32_t on = 1;
  // Non-blocking, so the receive loop below can give up after 200 tries of 5 ms, about a second,
  // instead of hanging when no datagram comes.
  SockIoctl(r, kSockFionbio, &on);

  Net.transport = NetTransportIpx();
  char text[128];
  SockHandle s = NetSapOpenAdvertiser(Net.transport, nullptr, 4, text, sizeof text);
  ASSERT_NE(s, kSockInvalid) << text;
  ASSERT_TRUE(NetSapSendAdvert(s, nullptr, "ZRGAME.KQ7.Blue1.", 0));

  uint8_t d[128] = {};
  SockAddrIpx from{};
  int fromLength = sizeof from;
  int n = -1;
  for (int i = 0; i < 200 && n < 0; ++i) {
    n = SockRecvFrom(r, d, sizeof d, 0, &from, &fromLength);
    if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Two bytes of operation and one 64-byte entry, the layout that SapResponse builds.
  ASSERT_EQ(n, 66);
  EXPECT_EQ(d[0], 0);
  EXPECT_EQ(d[1], 2) << "general service response";
  EXPECT_EQ(d[2] << 8 | d[3], 0x08BE);
  EXPECT_STREQ(reinterpret_cast<char*>(d + 4), "ZRGAME.KQ7.Blue1.");
  const uint8_t node[6] = {127, 0, 0, 1, nettest::kIpxPortBase >> 8, nettest::kIpxPortBase & 0xFF};
  EXPECT_EQ(std::memcmp(d + 2 + 54, node, 6), 0) << "the sender's node: its IPv4 address and port base";
  EXPECT_EQ(d[2 + 60] << 8 | d[2 + 61], 0x87EC);
  EXPECT_EQ(d[2 + 62] << 8 | d[2 + 63], 1);
  // The datagram's source has to agree with the node written inside the advert, as both name the
  // same sender.
  EXPECT_EQ(std::memcmp(from.node, node, 6), 0);
  EXPECT_EQ(SockHtons(from.socket), kIpxSocketSap);

  // A second advertiser on the same address finds the SAP socket taken.
  SockHandle again = NetSapOpenAdvertiser(Net.transport, nullptr, 4, text, sizeof text);
  // `s` is still open and holds the SAP socket on 127.0.0.1. The receiver uses the same socket
  // number without conflict because it is bound to 127.0.0.2.
  EXPECT_EQ(again, kSockInvalid);
  EXPECT_STREQ(text, "Error: SAP is in use by another program.");
  SockClose(s);
  SockClose(r);
}

TEST_F(NetTest, UdpAdvertiserFindsItsPortTaken) {
  Net.transport = NetTransportTcp();
  ASSERT_TRUE(Net.transport->probe(Net.transport));
  NetSessionObject session{};
  NetTargetWrite(session.target, NetTarget{0x7F000001, 21793, 1});
  char text[128];
  SockHandle a = NetUdpOpenAdvertiser(Net.transport, &session, 4, text, sizeof text);
  ASSERT_NE(a, kSockInvalid) << text;
  // `a` has to stay open here, since it is what occupies port 21793. The failure is reported both
  // by the invalid handle and in `text`.
  SockHandle b = NetUdpOpenAdvertiser(Net.transport, &session, 4, text, sizeof text);
  EXPECT_EQ(b, kSockInvalid);
  EXPECT_STREQ(text, "Error: TCP port already in use.");
  SockClose(a);
}

TEST_F(NetTest, LocalAddressIsTheOneSetNeverTheHostsFileName) {
  NetTransport* t = NetTransportTcp();
  ASSERT_TRUE(t->probe(t));
  ASSERT_EQ(t->localCount, 1u);
  EXPECT_EQ(t->local[0].address, 0x7F000001u);
  SockSetLocalAddress(0);
  ASSERT_TRUE(t->probe(t));
  for (uint32_t i = 0; i < t->localCount; ++i)
    EXPECT_TRUE(t->local[i].address == 0x7F000001u || (t->local[i].address >> 24) != 127) << std::hex << t->local[i].address;
  // The setting belongs to the process, not to this transport, so it is put back for whatever runs
  // next.
  SockSetLocalAddress(0x7F000001);
}

namespace {

int Accepted = 0;
// Passes itself on as the handler of the accepted link and adds NetAccept's result to the counter
// the tests wait on. Other events are ignored, so nothing is read from the accepted links.
void CountingProc(SockHandle s, int event, int, NetLink*) {
  if (event == kSockEventAccept) Accepted += NetAccept(s, CountingProc);
}

SockHandle ConnectFrom(uint32_t local, uint16_t port) {
  // The local address is switched for this one connection, which makes the listener see it as
  // coming from `local`, and is restored before returning.
  SockSetLocalAddress(local);
  SockHandle c = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
  SockAddrInet to{};
  to.family = kSockFamilyInet;
  to.port = SockHtons(port);
  to.address = SockNtohl(0x7F000001);
  SockConnect(c, &to, sizeof to);
  SockSetLocalAddress(0x7F000001);
  return c;
}

}  // namespace

TEST_F(NetTest, SecondLinkFromOneAddressReplacesOrRefuses) {
  Net.transport = NetTransportTcp();
  ASSERT_TRUE(Net.transport->probe(Net.transport));
  NetSessionObject session{};
  NetTargetWrite(session.target, NetTarget{0x7F000001, 21794, 1});
  Net.transport->init(Net.transport, &session);
  SockHandle l = Net.transport->listen();
  ASSERT_NE(l, kSockInvalid) << NetLastErrorText();
  ASSERT_TRUE(NetLinkAdd(l, CountingProc, 3));
  // Asks for the listen socket's events; without them Pump would have no accept to deliver to
  // CountingProc.
  set_wsaselect(l);
  Accepted = 0;
  SockHandle c1 = ConnectFrom(0x7F000003, 21794);
  ASSERT_TRUE(Pump(3000, [] { return Accepted == 1; }));
  // The listen socket counts as a link, so 2 means one client.
  EXPECT_EQ(Net.linksInUse, 2);
  SockHandle c2 = ConnectFrom(0x7F000003, 21794);
  ASSERT_TRUE(Pump(3000, [] { return Accepted == 2; }));
  EXPECT_EQ(Net.linksInUse, 2) << "the older link without a player closed";

  // Now the remaining link carries a player: a third connection is refused with code 5, and
  // the player stays (anybody behind the player's address could otherwise kick it).
  NetLink* withPlayer = nullptr;
  // Besides the listener one link is in use, so the loop ends with the link of the second
  // connection.
  for (int i = 0; i < Net.linksUsed; ++i)
    if (Net.links[i].inUse && Net.links[i].socket != l) withPlayer = &Net.links[i];
  ASSERT_NE(withPlayer, nullptr);
  ASSERT_NE(NetRecordCreate("Taken", withPlayer, 1), nullptr);
  SockHandle c3 = ConnectFrom(0x7F000003, 21794);
  uint32_t on = 1;
  // The receive runs inside Pump's condition and must not block, or the accept that produces the
  // refusal would not be handled.
  SockIoctl(c3, kSockFionbio, &on);
  uint8_t p[8];
  int n = -1;
  // The refusal is a 4-byte header and a 4-byte code, 8 bytes in all.
  ASSERT_TRUE(Pump(3000, [&] { return (n = SockRecv(c3, p, 8, 0)) == 8; }));
  EXPECT_EQ(Net.linksInUse, 2);
  EXPECT_EQ(NetPacketType(p), kPktCode);
  EXPECT_EQ(LeU32(p + 4), 5u);
  EXPECT_EQ(Net.joinedCount, 1);
  EXPECT_NE(Net.records[1], nullptr);
  for (SockHandle c : {c1, c2, c3}) SockClose(c);
}

TEST_F(NetTest, AdvertNameAndParse) {
  char name[64], identity[32], callsign[32];
  NetAdvertName(name, sizeof name, "Blue1", "KQ7");
  EXPECT_STREQ(name, "ZRGAME.KQ7.Blue1.");
  ASSERT_EQ(NetAdvertParse(name, identity, sizeof identity, callsign, sizeof callsign), 1);
  EXPECT_STREQ(identity, "KQ7");
  EXPECT_STREQ(callsign, "Blue1");
  // The first name lacks the dot after the prefix and the second has neither a callsign nor the
  // closing dot; both are refused.
  EXPECT_EQ(NetAdvertParse("ZRGAMEKQ7.X.", identity, sizeof identity, callsign, sizeof callsign), 0);
  EXPECT_EQ(NetAdvertParse("ZRGAME.KQ7", identity, sizeof identity, callsign, sizeof callsign), 0);
}

TEST_F(NetTest, ShutdownLeavesNothingBehindAndASecondSessionStarts) {
  // Both rounds use port 45793, so a socket left open by the first would make the second fail to
  // start.
  for (int round = 0; round < 2; ++round) {
    NetSessionObject session{};
    session.kind = 4;
    std::strcpy(session.callsign, "Host");
    NetTargetWrite(session.target, NetTarget{0x7F000001, 45793, 1});
    char text[128];
    ASSERT_EQ(NetTransportCheck(text, sizeof text, 4), 1) << text;
    NetDriverTable driver{};
    ASSERT_EQ(NetInit(&session, &driver, NetEventsPost), 1);
    // Taken after NetInit, so that the differences below count just the two sockets
    // HostAdvertiseStart opens.
    int watchedBefore = SockWatchedCount();
    ASSERT_NE(HostAdvertiseStart(&session, "KQ7"), kSockInvalid) << round << ": " << NetLastErrorText();
    EXPECT_EQ(Net.linksInUse, 2) << "the listen socket and the advertiser";
    EXPECT_EQ(SockWatchedCount(), watchedBefore + 2);
    ASSERT_NE(driver.Shutdown, nullptr);
    driver.Shutdown();
    EXPECT_EQ(Net.linksInUse, 0);
    EXPECT_EQ(Net.joinedCount, 0);
    for (NetConnection* r : Net.records) EXPECT_EQ(r, nullptr);
    EXPECT_EQ(SockWatchedCount(), watchedBefore);
    EXPECT_EQ(Net.callback, nullptr);
    EXPECT_EQ(WinSock.loaded, 0);
    // Killing a timer that does not exist fails, so a false result shows that Shutdown had already
    // stopped it.
    EXPECT_FALSE(WindowKillTimer(window, 1)) << "the network timer stopped";
    // The fixture's library for the next round (and for its own tear-down).
    ASSERT_EQ(WinSockLoad(text, sizeof text), 1);
  }
}
