// The session core, the socket library binding, error texts, address parsing, the transports'
// rules and the network start.
#include <gtest/gtest.h>

#include <string>

#include "app/config.h"
#include "gui/gui.h"
#include "multi/net.h"
#include "multi/net_fixture.h"
#include "multi/nethost.h"
#include "multi/netstart.h"
#include "platform/bytes.h"

using nettest::NetTest;

// Checks the building blocks under the network session one at a time, mostly as tables of input
// and expected result. The plain tests need no session, while those on NetTest work on the shared
// Net state: its links, player records, timer period and transport. Tests that set the library's
// hooks or change the stored profile put them back before they end, because both outlive a single
// test. The later cases join the pieces together, from the command line and the profile up to
// session setup and a failed start.
TEST(NetParse, IPv4Table) {
  struct Case {
    const char* text;
    int ok;
    uint32_t value;
  };
  const Case cases[] = {
      {"192.168.1.7", 1, 0xC0A80107}, {"127.0.0.1", 1, 0x7F000001}, {"0.0.0.0", 1, 0},
      {"255.255.255.255", 1, 0xFFFFFFFF}, {"192.168.1", 0, 0},       {"10.0.0.", 0, 0},
      {"300.1.1.1", 0, 0},  // refused, not wrapped to 44.1.1.1
      {"1.2.3.256", 0, 0},  {"1..2.3", 0, 0},   {"", 0, 0}, {"1.2.3.4.5", 0, 0}, {"a.b.c.d", 0, 0},
      {"1.2.3.4x", 0, 0},
  };
  for (const Case& c : cases) {
    // A filler that no row expects, so an accepted text that leaves the output unwritten is
    // noticed. After a refusal the output is not looked at.
    uint32_t v = 0xDEADBEEF;
    EXPECT_EQ(NetParseIPv4(c.text, &v), c.ok) << c.text;
    if (c.ok) EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(NetParse, HexTable) {
  uint8_t b[6] = {};
  // The count is in digits, two to a byte: 4 digits fill b[0] and b[1].
  EXPECT_EQ(NetParseHex("0A0b", b, 4), 1);
  EXPECT_EQ(b[0], 0x0A);
  EXPECT_EQ(b[1], 0x0B);
  EXPECT_EQ(NetParseHex("0A0b", b, 6), 0) << "the text ends before the count";
  EXPECT_EQ(NetParseHex("0G", b, 2), 0);
  // Six digits give FF EE 99; the reading stops before the first z.
  EXPECT_EQ(NetParseHex("ffEE99zz", b, 6), 1) << "characters after the count are ignored";
  EXPECT_EQ(b[2], 0x99);
}

TEST(NetErrors, NamesAndSeverities) {
  EXPECT_STREQ(NetErrorText(10035), "WSAEWOULDBLOCK");
  // A listed code without a symbolic name shows as its bare number; an unlisted one such as 9999
  // gets a whole sentence.
  EXPECT_STREQ(NetErrorText(10090), "10090");
  EXPECT_STREQ(NetErrorText(10101), "WSAEDISCON");
  EXPECT_STREQ(NetErrorText(11004), "WSANO_DATA");
  EXPECT_STREQ(NetErrorText(9999), "Unknown socket error number 9999");
  EXPECT_STREQ(NetSeverityName(7), "Bad Error Severity level");
  NetErrorReportCode(10061, "Connect failed", 1, "multi\\tcp", 12);
  EXPECT_STREQ(NetLastErrorText(),
               "Error: Connect failed: The attempt to connect was forcefully rejected. (WSAECONNREFUSED)");
  // Severity 3 adds the source file and line and puts the number before the text; severity 1 above
  // leaves the place out and ends with the symbolic name.
  NetErrorReportCode(10048, "Bind", 3, "multi\\udp", 40);
  EXPECT_STREQ(NetLastErrorText(),
               "Internal Error: multi\\udp:40 : Bind: (10048)Requested IPX socket or TCP port is already in use");
  NetErrorReportCode(10035, "x", 7, "multi\\net", 1);
  // rfind from position 0 can match only at the start, so this tests the prefix alone.
  EXPECT_EQ(std::string(NetLastErrorText()).rfind("Bad Error Severity level", 0), 0u);
  // A text longer than the buffer is cut, never written past it.
  std::string huge(2000, 'e');
  NetErrorReportCode(10035, huge.c_str(), 1, "multi\\net", 1);
  // One place of the buffer is kept for the terminator.
  EXPECT_EQ(std::strlen(NetLastErrorText()), kNetErrorText - 1);
}

TEST(NetLibrary, TheThreeFailuresOfLoading) {
  char text[256];
  SockLibraryTestHooks hooks;
  hooks.missing = true;
  SockLibrarySetTestHooks(hooks);
  EXPECT_EQ(WinSockLoad(text, sizeof text), 0);
  EXPECT_STREQ(text, "Could not start network. wsock32.dll not found.");
  EXPECT_EQ(WinSock.loaded, 0);

  // Cleared first, so that each failure is provoked alone; a hook left from the case before would
  // hide the new one.
  hooks = {};
  hooks.missingSymbol = "getsockname";
  SockLibrarySetTestHooks(hooks);
  EXPECT_EQ(WinSockLoad(text, sizeof text), 0);
  EXPECT_EQ(WinSock.loaded, 0);
  EXPECT_EQ(WinSock.socket, nullptr) << "nothing of a half-bound library stays";

  hooks = {};
  // The low byte is the major version and the high byte the minor one, so 1.1 would be 0x0101.
  hooks.version = 0x0001;  // 1.0
  SockLibrarySetTestHooks(hooks);
  EXPECT_EQ(WinSockLoad(text, sizeof text), 0);
  EXPECT_STREQ(text, "Needed Windows Sockets version 1.1 \nFound wsock32.dll with version 1.0 \n");

  SockLibrarySetTestHooks({});
  ASSERT_EQ(WinSockLoad(text, sizeof text), 1);
  EXPECT_NE(WinSock.WSAAsyncSelect, nullptr);
  WinSockUnload();
  EXPECT_EQ(WinSock.loaded, 0);
}

TEST_F(NetTest, TransportCheckNamesTheMissingDriver) {
  // Unloaded first, so that the check has to load the library again and meets the hook.
  WinSockUnload();
  SockLibraryTestHooks hooks;
  hooks.missing = true;
  SockLibrarySetTestHooks(hooks);
  char text[128];
  EXPECT_EQ(NetTransportCheck(text, sizeof text, 1), 0);
  EXPECT_STREQ(text, "The Microsoft IPX/SPX driver is required for net play.");
  EXPECT_EQ(NetTransportCheck(text, sizeof text, 2), 0);
  // For kind 2 only blanks stand where kind 1 names IPX/SPX.
  EXPECT_STREQ(text, "The Microsoft   driver is required for net play.");
  SockLibrarySetTestHooks({});
  EXPECT_EQ(NetTransportCheck(text, sizeof text, 4), 1);
  EXPECT_EQ(Net.transport, NetTransportTcp());
}

TEST_F(NetTest, BuffersAreRaisedTo8192AndLargerOnesKept) {
  SockHandle s = SockOpen(kSockFamilyInet, kSockStream, kSockProtoTcp);
  int small = 2048, large = 65536, got = 0, length = sizeof got;
  SockSetOption(s, kSockLevelSocket, kSockOptSendBuffer, &small, sizeof small);
  SockSetOption(s, kSockLevelSocket, kSockOptReceiveBuffer, &large, sizeof large);
  ASSERT_EQ(NetSockBuffers(s), 1);
  SockGetOption(s, kSockLevelSocket, kSockOptReceiveBuffer, &got, &length);
  EXPECT_EQ(got, 65536);
  SockGetOption(s, kSockLevelSocket, kSockOptSendBuffer, &got, &length);
  // Only the lower bound counts here, while the larger receive buffer above must come back exactly
  // as it was set.
  EXPECT_GE(got, 8192);
  SockClose(s);
}

// Pairs of the period asked for and the one used. 54 and 80 are the outer values tested that give
// 53, and 81 just past them stays as it is; 110 drops to 107, and 0 is raised to 1.
TEST(NetTimer, PeriodRule) {
  const uint32_t cases[][2] = {{54, 53}, {80, 53}, {81, 81}, {100, 100}, {60, 53}, {110, 107}, {10, 10}, {0, 1}};
  for (auto& c : cases) EXPECT_EQ(NetTimerPeriodFor(c[0]), c[1]) << c[0];
}

TEST_F(NetTest, SetTimerPeriodComparesTitles) {
  uint8_t a[124] = {}, b[124] = {};
  PutLeU32(a, 100);
  PutLeU32(b, 80);
  std::memcpy(a + 38, "Game A", 6);
  std::memcpy(b + 38, "Game A", 6);
  // Equal titles at offset 38 give 0, and the period comes from the second block: its 80 becomes
  // 53, where the first block's 100 would have stayed 100.
  EXPECT_EQ(NetSetTimerPeriod(a, b), 0);
  EXPECT_EQ(Net.timerPeriod, 53u);
  std::memcpy(b + 38, "Game B", 6);
  EXPECT_NE(NetSetTimerPeriod(a, b), 0);
}

// The leading byte picks the class. Class A gives the all-ones address, class B keeps two bytes,
// class C three, and classes D and E only the first.
TEST(NetTcp, BroadcastRuleTable) {
  const uint32_t cases[][2] = {
      {0xC0A80514, 0xC0A805FF},  // 192.168.5.20 -> 192.168.5.255
      {0x0A010203, 0xFFFFFFFF},  // 10.1.2.3 -> 255.255.255.255
      {0xAC100901, 0xAC10FFFF},  // 172.16.9.1 -> 172.16.255.255
      {0x7F000001, 0xFFFFFFFF},  // 127.0.0.1: class A
      {0xE0010203, 0xE0FFFFFF},  // 224.1.2.3: class D
      {0xF0010203, 0xF0FFFFFF},  // 240.1.2.3: class E
  };
  for (auto& c : cases) EXPECT_EQ(NetBroadcastAddress(c[0]), c[1]) << std::hex << c[0];
}

TEST_F(NetTest, TargetPortZeroIsTheDefaultPort) {
  NetSessionObject s{};
  NetTargetWrite(s.target, NetTarget{0x7F000002, 0, 1});
  NetTarget t = NetTcpTargetFor(&s);
  // Only the port is filled in; the address and the explicit flag pass through unchanged.
  EXPECT_EQ(t.address, 0x7F000002u);
  EXPECT_EQ(t.port, 1791);
  EXPECT_EQ(t.isExplicit, 1u);
}

TEST(NetAddress, EqualityAndText) {
  NetAddress a{1, 10, 0x7F000001, {}}, b{1, 20, 0x7F000001, {}};
  EXPECT_EQ(NetAddressEqual(&a, &b), 1) << "ports are not compared";
  b.address = 0x7F000002;
  EXPECT_EQ(NetAddressEqual(&a, &b), 0);
  NetAddress x{2, 1, 0, {0, 0xA0, 0x24, 0x12, 0x34, 0x56}}, y = x;
  y.address = 0x01020304;
  EXPECT_EQ(NetAddressEqual(&x, &y), 1) << "IPX network numbers are not compared";
  NetAddress z{3, 0, 0, {}};
  // An address of a kind other than 1 and 2 equals nothing, not even itself.
  EXPECT_EQ(NetAddressEqual(&z, &z), 0);
  const uint8_t network[4] = {0, 0, 0, 1};
  // Copied as raw bytes, since the IPX network number is kept in the order it has on the wire;
  // read as an integer its value would depend on the machine.
  std::memcpy(&x.address, network, 4);
  char text[32];
  ASSERT_EQ(NetTransportIpx()->addressText(&x, text, sizeof text), 1);
  EXPECT_STREQ(text, "0000000100A024123456");
  // A transport refuses to write an address of another kind: `a` is an IP address.
  EXPECT_EQ(NetTransportIpx()->addressText(&a, text, sizeof text), 0);
  ASSERT_EQ(NetTransportTcp()->addressText(&a, text, sizeof text), 1);
  EXPECT_STREQ(text, "127.0.0.1");
  uint8_t wire[14];
  NetAddressWrite(wire, x);
  EXPECT_EQ(wire[4], 0);
  EXPECT_EQ(wire[7], 1) << "the IPX network number as it stands";
  NetAddress back = NetAddressRead(wire);
  EXPECT_EQ(std::memcmp(&back.address, network, 4), 0);
}

TEST_F(NetTest, LinkTableReusesAFreeEntryAndClearsRoles) {
  SockHandle s[3];
  for (auto& h : s) h = SockOpen(kSockFamilyInet, kSockDatagram, kSockProtoUdp);
  ASSERT_TRUE(NetLinkAdd(s[0], nullptr, 1));
  ASSERT_TRUE(NetLinkAdd(s[1], nullptr, 1));
  NetLink* second = NetLinkFind(s[1]);
  Net.advertiser = s[0];
  NetLinkClose(s[0]);
  EXPECT_EQ(Net.advertiser, kSockInvalid);
  // linksUsed is a high-water mark, not a count, so freeing entry 0 below it leaves it at 2;
  // linksInUse is the number that falls.
  EXPECT_EQ(Net.linksUsed, 2);
  ASSERT_TRUE(NetLinkAdd(s[2], nullptr, 1));
  EXPECT_EQ(Net.linksUsed, 2) << "the free entry below the high-water mark is reused";
  EXPECT_EQ(NetLinkFind(s[2]), &Net.links[0]);
  // Entries do not move when another is closed or reused, so a NetLink pointer holds as long as
  // its own link is open.
  EXPECT_EQ(NetLinkFind(s[1]), second);
  // 64 in use: the next is refused.
  std::vector<SockHandle> more;
  while (Net.linksInUse < kNetLinks) {
    more.push_back(SockOpen(kSockFamilyInet, kSockDatagram, kSockProtoUdp));
    ASSERT_TRUE(NetLinkAdd(more.back(), nullptr, 1));
  }
  SockHandle extra = SockOpen(kSockFamilyInet, kSockDatagram, kSockProtoUdp);
  EXPECT_EQ(NetLinkAdd(extra, nullptr, 1), 0);
  // A refused handle stays with the caller, who has to close it.
  SockClose(extra);
}

TEST_F(NetTest, DeferredListHoldsNoDuplicates) {
  NetLinkCloseLater(5);
  NetLinkCloseLater(5);
  NetLinkCloseLater(6);
  EXPECT_EQ(Net.deferredCount, 2);
  // 5 and 6 are no real sockets; the list is emptied so that nothing tries to close them later.
  Net.deferredCount = 0;
}

TEST_F(NetTest, DropPlayerOfOwnOrUnknownIndexDoesNothing) {
  NetRecordCreateOwn("Me", 0);
  Net.ownIndex = 0;
  NetDropPlayer(0);
  // Index 5 is an empty slot, while -3 and 99 lie outside the table; the call has to check the
  // range before it looks at a record.
  NetDropPlayer(5);
  NetDropPlayer(-3);
  NetDropPlayer(99);
  EXPECT_NE(Net.records[0], nullptr);
  EXPECT_EQ(Net.joinedCount, 1);
}

TEST_F(NetTest, PlayerIndexChoice) {
  EXPECT_EQ(NetChoosePlayerIndex(), 0);
  NetRecordCreateOwn("A", 0);
  NetRecordCreateOwn("B", 1);
  NetRecordCreateOwn("C", 2);
  EXPECT_EQ(NetChoosePlayerIndex(), 3);
  // Takes B away by hand: the record is freed, its slot cleared and the count lowered together, as
  // the three have to agree.
  std::free(Net.records[1]);
  Net.records[1] = nullptr;
  Net.joinedCount--;
  EXPECT_EQ(NetChoosePlayerIndex(), 1) << "a hole below the slots used";
  EXPECT_EQ(NetRecordCreateOwn("D", 0), nullptr) << "an index in use";
}

TEST(NetCommandLine, Switches) {
  struct Case {
    std::vector<const char*> args;
    int requested;
  };
  // A switch takes - or / and either case, and an unknown one before it is passed over. Joining
  // needs a complete address, hosting only the transport. An SPX address has 20 hex digits, 8 of
  // network and 12 of node, so the one with 19 is refused.
  const Case cases[] = {
      {{"kq7", "-j", "tcp", "10.0.0.5"}, 1},
      {{"kq7", "-j", "tcp"}, 0},
      {{"kq7", "-h", "spx"}, 1},
      {{"kq7", "/H", "TCP"}, 1},
      {{"kq7", "-s", "-J", "SPX", "0000000100A024123456"}, 1},
      {{"kq7", "-J", "SPX", "0000000100A02412345"}, 0},
      {{"kq7", "-j", "tcp", "300.0.0.1"}, 0},
      {{"kq7", "-h", "udp"}, 0},
      {{"kq7", "-h"}, 0},
      {{"kq7", "-x", "tcp"}, 0},
      {{"kq7"}, 0},
  };
  for (const Case& c : cases) {
    std::vector<char*> argv;
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    NetParseCommandLine(static_cast<int>(argv.size()), argv.data());
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    // A row expecting 0 right after one expecting 1 also shows that each parse replaces the
    // previous request.
    EXPECT_EQ(NetStartRequested(), c.requested) << line;
  }
  std::vector<const char*> join = {"kq7", "-j", "tcp", "10.0.0.5"};
  NetParseCommandLine(4, const_cast<char**>(join.data()));
  EXPECT_EQ(NetCommandLineRequest().kind, 4u);
  EXPECT_EQ(NetCommandLineRequest().address.address, 0x0A000005u);
  EXPECT_EQ(NetCommandLineRequest().host, 0);
  char* none[] = {const_cast<char*>("kq7")};
  // Also leaves no request behind for the tests that follow.
  NetParseCommandLine(1, none);
  EXPECT_EQ(LobbyStart(), 0);
}

TEST_F(NetTest, SessionObjectTakesTheProfile) {
  NetProfile& p = ConfigValues.netProfile;
  // A copy, because p refers to the program's own settings; it is written back at the end.
  NetProfile saved = p;
  NetProfileReset(&p);
  std::strcpy(p.callsign, "Blue1");
  std::strcpy(p.hostAddress, "Default");
  NetSessionObject* s = NetSessionCreate(4);
  NetTarget t = NetTargetRead(s->target);
  EXPECT_STREQ(s->callsign, "Blue1");
  EXPECT_EQ(t.port, 1791);
  EXPECT_EQ(t.isExplicit, 0u);
  EXPECT_EQ(t.address, 0xFFFFFFFFu) << "127.0.0.1 is of class A";

  std::strcpy(p.port, "2000");
  t = NetTargetRead(NetSessionCreate(4)->target);
  EXPECT_EQ(t.port, 2000);
  // A port of its own is enough to make the target explicit, although the address is still the
  // broadcast one.
  EXPECT_EQ(t.isExplicit, 1u);
  EXPECT_EQ(t.address, 0xFFFFFFFFu);

  // Above 65535, zero, negative, followed by letters, and too large for an integer: each falls
  // back to 1791 and does not make the target explicit.
  for (const char* bad : {"70000", "0", "-5", "12ab", "99999999999999999"}) {
    std::snprintf(p.port, sizeof p.port, "%s", bad);
    t = NetTargetRead(NetSessionCreate(4)->target);
    EXPECT_EQ(t.port, 1791) << bad;
    EXPECT_EQ(t.isExplicit, 0u) << bad;
  }
  std::strcpy(p.port, "default");
  std::strcpy(p.hostAddress, "127.0.0.9");
  t = NetTargetRead(NetSessionCreate(4)->target);
  EXPECT_EQ(t.address, 0x7F000009u);
  EXPECT_EQ(t.isExplicit, 1u);
  std::strcpy(p.hostAddress, "not.an.address");
  t = NetTargetRead(NetSessionCreate(4)->target);
  EXPECT_EQ(t.isExplicit, 0u);
  p = saved;
}

TEST_F(NetTest, SessionSetupOfAnotherKindStillInstallsTheSettingsSlots) {
  NetSessionObject s{};
  s.kind = 2;
  EXPECT_EQ(NetSessionSetup(&s, NetEventsPost), 0);
  EXPECT_NE(NetDriver.SettingsGet, nullptr);
  EXPECT_NE(NetDriver.SettingsSet, nullptr);
  // Setup failed for kind 2, yet the shutdown slot is filled, so a caller can shut down the same
  // way after either result. ListPlayers stays null, as no session runs.
  EXPECT_NE(NetDriver.DriverShutdown, nullptr);
  EXPECT_EQ(NetDriver.ListPlayers, nullptr);
  NetDriverShutdown();
  EXPECT_EQ(NetDriver.SettingsGet, nullptr) << "after a failed start it only empties the table";
}

TEST_F(NetTest, SettingsBlockRoundTrip) {
  NetSessionObject s{};
  s.kind = 4;
  char text[128];
  ASSERT_EQ(NetTransportCheck(text, sizeof text, 4), 1);
  ASSERT_EQ(NetSessionSetup(&s, NetEventsPost), 1);
  // 31 words are the 124 bytes of a settings block.
  uint32_t w[31];
  NetDriver.SettingsGet(w);
  EXPECT_EQ(w[0], 100u);
  w[0] = 54;
  NetDriver.SettingsSet(w);
  // The block set is the one just read, so its title matches and the new period is accepted; 54
  // becomes 53 by the period rule.
  EXPECT_EQ(Net.timerPeriod, 53u);
  NetDriverShutdown();
  EXPECT_EQ(WinSock.loaded, 0);
}

TEST_F(NetTest, StartWithoutTheLibraryShowsTheErrorBox) {
  WinSockUnload();
  SockLibraryTestHooks hooks;
  hooks.missing = true;
  SockLibrarySetTestHooks(hooks);
  EXPECT_EQ(NetStartLocal(), 0);
  // The recorder joins the box's title and its text with a bar.
  EXPECT_STREQ(NetLastShownError(), "Error|The Microsoft IPX/SPX driver is required for net play.");
  SockLibrarySetTestHooks({});
  NetShowErrorDetail("Could not initialize the network");  // no GUI session: nobody answers
  EXPECT_EQ(std::string(NetLastShownError()).rfind("Error|Could not initialize the network: ", 0), 0u);
}
