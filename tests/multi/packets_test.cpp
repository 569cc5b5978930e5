// Packets: whole-packet reads over a socket pair, the layouts and their checks, the outgoing
// ring.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "multi/net_fixture.h"
#include "platform/bytes.h"

using nettest::NetTest;

namespace {

using Pair = nettest::SocketPair;

// Starts with room for the header and the longest text, then shrinks to the length NetBuildText
// returns, so size() is exactly what goes on the wire. "stalled" gives 4 + 7 + 1 = 12 bytes.
std::vector<uint8_t> Chat(const std::string& text) {
  std::vector<uint8_t> p(4 + 512);
  p.resize(static_cast<size_t>(NetBuildText(p.data(), kPktChat, text.c_str())));
  return p;
}

// Allocates at least the 4 header bytes, so lengths such as 0 or 3 can be declared without writing
// past the vector. The payload is zero, which the layout cases below rely on.
std::vector<uint8_t> Header(uint16_t type, uint16_t length) {
  std::vector<uint8_t> p(length < 4 ? 4 : length);
  NetPacketHeader(p.data(), type, length);
  return p;
}

}  // namespace

TEST_F(NetTest, PacketOfLengthFourCompletesAtOnce) {
  Pair pair;
  ASSERT_TRUE(NetLinkAdd(pair.mine, nullptr, 1));
  auto p = Header(kPktReady, 4);
  pair.Write(p.data(), 4);
  uint8_t buffer[kNetPacketMax];
  EXPECT_EQ(pkt_sock_read(buffer, pair.mine), 1);
  EXPECT_EQ(NetPacketType(buffer), kPktReady);
  // The read answers 1 for a whole packet, 2 when more bytes are needed and 0 when the link has
  // failed.
  EXPECT_EQ(pkt_sock_read(buffer, pair.mine), 2) << "nothing more: would block";
}

TEST_F(NetTest, PacketLengthsOutsideFourTo1028AreRefused) {
  // 3 and 1029 sit just outside the limits. Only the header is written below, so the refusal has
  // to come from the length field alone, without waiting for a payload.
  for (uint16_t length : {0, 3, 1029, 65535}) {
    Pair pair;
    ASSERT_TRUE(NetLinkAdd(pair.mine, nullptr, 1));
    auto p = Header(kPktData, length);
    pair.Write(p.data(), 4);
    uint8_t buffer[kNetPacketMax];
    EXPECT_EQ(pkt_sock_read(buffer, pair.mine), 0) << length;
    NetLinkClose(pair.mine);
  }
}

TEST_F(NetTest, PacketSplitAtEveryOffsetArrivesWhole) {
  auto whole = Chat("a packet that the peer's stream delivers in two pieces");
  // Cuts 1 to 3 split the header itself, so even the length is not yet complete at the first read;
  // cut 4 falls between header and payload.
  for (size_t cut = 1; cut < whole.size(); ++cut) {
    Pair pair;
    ASSERT_TRUE(NetLinkAdd(pair.mine, nullptr, 1));
    uint8_t buffer[kNetPacketMax] = {};
    pair.Write(whole.data(), cut);
    ASSERT_EQ(pkt_sock_read(buffer, pair.mine), 2) << cut;
    pair.Write(whole.data() + cut, whole.size() - cut);
    ASSERT_EQ(pkt_sock_read(buffer, pair.mine), 1) << cut;
    EXPECT_EQ(std::memcmp(buffer, whole.data(), whole.size()), 0) << cut;
    // The next packet starts on its boundary.
    auto next = Header(kPktStart, 4);
    pair.Write(next.data(), 4);
    ASSERT_EQ(pkt_sock_read(buffer, pair.mine), 1) << cut;
    EXPECT_EQ(NetPacketType(buffer), kPktStart);
    NetLinkClose(pair.mine);
  }
}

TEST_F(NetTest, PeerStalledInTheMiddleOfAPacketFailsAfterOneSecond) {
  Pair pair;
  ASSERT_TRUE(NetLinkAdd(pair.mine, nullptr, 1));
  auto p = Chat("stalled");
  // The header and two of the eight payload bytes: enough to begin the packet, not to finish it.
  pair.Write(p.data(), 6);
  uint8_t buffer[kNetPacketMax];
  ASSERT_EQ(pkt_sock_read(buffer, pair.mine), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(1050));
  // The seventh of 12 bytes arrives 50 ms or more past the limit. Fresh data does not rescue the
  // packet: the read fails although there is something to receive.
  pair.Write(p.data() + 6, 1);
  EXPECT_EQ(pkt_sock_read(buffer, pair.mine), 0);
  EXPECT_NE(std::string(NetLastErrorText()).find("stopped in the middle"), std::string::npos) << NetLastErrorText();
}

TEST_F(NetTest, PeerClosingFailsTheRead) {
  Pair pair;
  ASSERT_TRUE(NetLinkAdd(pair.mine, nullptr, 1));
  SockClose(pair.peer);
  pair.peer = kSockInvalid;
  uint8_t buffer[kNetPacketMax];
  EXPECT_EQ(pkt_sock_read(buffer, pair.mine), 0);
}

TEST_F(NetTest, PacketLayoutsAreCheckedByType) {
  struct Case {
    const char* what;
    std::vector<uint8_t> packet;
    int ok;
  };
  // Four letters fill the whole payload of 8 - 4 bytes, which leaves no room for the terminating
  // zero.
  auto chatNoZero = Header(kPktChat, 8);
  std::memcpy(chatNoZero.data() + 4, "abcd", 4);
  auto listTooMany = Header(kPktPlayerList, 8);
  PutLeU16(listTooMany.data() + 4, 200);  // a count past what the packet holds
  // An entry takes 48 bytes after the 8 bytes in front of the list. A count of 2 would need 8 + 96
  // = 104 bytes, but this packet has 56.
  auto listShort = Header(kPktPlayerList, 8 + 48);
  PutLeU16(listShort.data() + 4, 2);
  auto listOk = Header(kPktPlayerList, 8 + 48);
  PutLeU16(listOk.data() + 4, 1);
  auto listNameNoZero = listOk;
  // The name begins 18 bytes into the entry and runs to its end, 18 + 30 = 48, so this overwrites
  // every possible terminator.
  std::memset(listNameNoZero.data() + 8 + 18, 'x', 30);
  auto infoNoZero = Header(kPktGameInfo, 260);
  // The text begins at offset 252. Eight letters reach the end of the 260 bytes with no zero,
  // while the 253-byte packet below holds just the terminator of an empty text.
  std::memset(infoNoZero.data() + 252, 'm', 8);
  auto infoOk = Header(kPktGameInfo, 253);
  std::vector<Case> cases = {
      {"code of 8 bytes", Header(kPktCode, 8), 1},
      {"code of 6 bytes", Header(kPktCode, 6), 0},
      {"welcome cut short", Header(kPktWelcome, 40), 0},
      {"join of 124 bytes", Header(kPktJoin, 124), 1},
      {"join of 200 bytes", Header(kPktJoin, 200), 0},
      {"player joined of 88", Header(kPktPlayerJoined, 88), 1},
      {"player status of 30", Header(kPktStatus, 30), 0},
      {"ready with a payload", Header(kPktReady, 8), 0},
      {"chat without terminator", chatNoZero, 0},
      {"chat of one zero", Chat(""), 1},
      {"list count past the packet", listTooMany, 0},
      {"list count and length differ", listShort, 0},
      {"list of one", listOk, 1},
      {"list name not terminated", listNameNoZero, 0},
      {"game information without terminator", infoNoZero, 0},
      {"game information, empty text", infoOk, 1},
      {"raw data of 1028", Header(kPktRaw, 1028), 1},
      {"unknown type", Header(77, 10), 1},
  };
  // The cases cover packets that are too long as well as too short. A type without a known layout
  // passes, so a new packet type is not refused here.
  for (const Case& c : cases) EXPECT_EQ(NetPacketCheck(c.packet.data(), static_cast<int>(c.packet.size())), c.ok) << c.what;
}

TEST_F(NetTest, MalformedPacketFailsTheRead) {
  Pair pair;
  ASSERT_TRUE(NetLinkAdd(pair.mine, nullptr, 1));
  // Length 6 is within the general limits of 4 to 1028, so it is the layout check by type that has
  // to fail this read.
  auto p = Header(kPktCode, 6);
  pair.Write(p.data(), p.size());
  uint8_t buffer[kNetPacketMax];
  EXPECT_EQ(pkt_sock_read(buffer, pair.mine), 0);
}

TEST_F(NetTest, SizeTableRows) {
  uint8_t p[kNetPacketMax];
  std::string long600(600, 'c');
  // 600 characters do not fit the 512-byte text field: the builder keeps 511 and puts the zero in
  // the last byte.
  EXPECT_EQ(NetBuildText(p, kPktChat, long600.c_str()), 4 + 512);
  EXPECT_EQ(NetPacketLength(p), 4 + 512);
  EXPECT_EQ(p[4 + 510], 'c');
  EXPECT_EQ(p[4 + 511], 0);

  // The count is read anew for each player, so the three records take indexes 0, 1 and 2. The list
  // is then 8 + 3 * 48 = 152 bytes long.
  for (const char* c : {"Blue1", "Red2", "Green3"}) NetRecordCreateOwn(c, Net.joinedCount);
  EXPECT_EQ(NetBuildPlayerList(p, kPktPlayerList), 152);
  EXPECT_EQ(NetPacketLength(p), 152);
  EXPECT_EQ(LeU16(p + 4), 3);
  EXPECT_STREQ(reinterpret_cast<char*>(p + 8 + 48 * 2 + 18), "Green3");
  EXPECT_EQ(NetPacketCheck(p, 152), 1);

  uint8_t info[492] = {};
  EXPECT_EQ(NetBuildGameInfo(p, info, 0), 253);
  EXPECT_EQ(NetPacketLength(p), 253);
  EXPECT_EQ(NetPacketType(p), kPktGameInfo);

  // The table itself, as the layouts give it.
  EXPECT_EQ(NetPayloadSize[9], 4u);
  // The rows give payload sizes without the 4-byte header: row 29 has 120 for the join packet of
  // 124 bytes.
  EXPECT_EQ(NetPayloadSize[20], 62u);
  EXPECT_EQ(NetPayloadSize[28], 70u);
  EXPECT_EQ(NetPayloadSize[29], 120u);
  EXPECT_EQ(NetPayloadSize[36], 84u);
  EXPECT_EQ(NetPayloadSize[38], 0u);
}

TEST_F(NetTest, JoinRequestMatchesItsLayoutByteForByte) {
  // Written by hand from the layout: type 29, length 124, 2, the address, the status, 1, the
  // identity, the password and the callsign.
  uint8_t expected[124] = {29, 0, 124, 0, 2, 0, 0, 0,
                           1, 0, 0x0F, 0x07, 0x05, 0x00, 0x00, 0x7F, 0, 0, 0, 0, 0, 0,  // address 127.0.0.5:1807
                           0x01, 0x01, 0, 0,                                            // status 0x0101
                           1, 'K', 'Q', '7', 0, 0, 0, 0};
  std::memcpy(expected + 34, "secret", 6);
  std::memcpy(expected + 64, "Blue1", 5);
  NetAddress a{1, 1807, 0x7F000005, {}};
  // Left uninitialized on purpose of the comparison below: the builder must write all 124 bytes,
  // including the zeros after the password and the callsign.
  uint8_t p[124];
  ASSERT_EQ(NetBuildJoin(p, "Blue1", a, "secret", 0x0101), 124);
  EXPECT_EQ(std::memcmp(p, expected, 124), 0);
  // The welcome: a 30-character callsign fills its field without a terminator.
  std::string thirty(30, 'w');
  NetBuildWelcome(p, 3, thirty.c_str(), 1);
  EXPECT_EQ(NetPacketLength(p), 74);
  EXPECT_EQ(LeU32(p + 8), 1u);
  EXPECT_EQ(LeU16(p + 12), 3);
  // The callsign occupies bytes 14 to 43, so byte 44 shows that nothing ran over the field. Code
  // that reads this name must limit it to 30 characters, not look for a zero.
  EXPECT_EQ(p[14 + 29], 'w');
  EXPECT_EQ(p[44], 0);
}

TEST_F(NetTest, FlagsPacketSetsMaskAndValue) {
  uint8_t p[12];
  NetFlagsInit(p);
  NetFlagsSet(p, 0, 1);
  EXPECT_EQ(LeU32(p + 4), 1u);
  EXPECT_EQ(LeU32(p + 8), 1u);
  // Clearing a flag leaves its mask bit set, which tells a flag turned off from one that the
  // packet does not mention.
  NetFlagsSet(p, 0, 0);
  EXPECT_EQ(LeU32(p + 4), 1u);
  EXPECT_EQ(LeU32(p + 8), 0u);
}

namespace {

// A joined player whose link is one end of a socket pair.
NetConnection* PlayerOn(SockHandle s, int index) {
  // The link must exist first, because the record is created with the link that NetLinkFind looks
  // up by socket.
  EXPECT_TRUE(NetLinkAdd(s, nullptr, 1));
  return NetRecordCreate("Peer", NetLinkFind(s), index);
}

}  // namespace

TEST_F(NetTest, FullSendRingDropsWholePacketsNeverHalf) {
  Pair pair;
  // A small socket buffer, with a peer that reads nothing during the loop, makes packets back up
  // into the ring before the 400 are through.
  int small = 4096;
  SockSetOption(pair.mine, kSockLevelSocket, kSockOptSendBuffer, &small, sizeof small);
  NetConnection* r = PlayerOn(pair.mine, 1);
  ASSERT_NE(r, nullptr);
  uint8_t p[1000];
  int sent = 0;
  for (int i = 0; i < 400; ++i) {
    NetPacketHeader(p, kPktData, sizeof p);
    std::memset(p + 4, 0, sizeof p - 4);
    // A serial number in each packet lets the end of the test detect loss, repetition and changed
    // order.
    PutLeU32(p + 4, static_cast<uint32_t>(i));
    if (!NetSendPacket(p, 1)) break;
    ++sent;
  }
  ASSERT_LT(sent, 400) << "the ring never filled";
  // Less than one packet's room was left, so the refusal did not come too early.
  EXPECT_GT(r->out.used, kNetRingSize - sizeof p) << "the ring was full";
  // Everything queued reaches the peer, whole packets in order, and nothing of the refused one.
  std::vector<uint8_t> got;
  // Reading the peer's end makes room for the next drain. The loop goes on until the ring is empty
  // and the bytes received end on a packet boundary; the round limit keeps a fault from hanging
  // it.
  for (int round = 0; round < 2000 && (r->out.used || got.size() % sizeof p); ++round) {
    uint8_t buffer[65536];
    int n;
    while ((n = SockRecv(pair.peer, buffer, sizeof buffer, 0)) > 0) got.insert(got.end(), buffer, buffer + n);
    NetDrainOutgoing(r);
  }
  // The last drain in the loop may have emptied the ring after the peer was read, so its bytes are
  // collected here.
  uint8_t buffer[65536];
  int n;
  while ((n = SockRecv(pair.peer, buffer, sizeof buffer, 0)) > 0) got.insert(got.end(), buffer, buffer + n);
  ASSERT_EQ(got.size(), static_cast<size_t>(sent) * sizeof p);
  for (int i = 0; i < sent; ++i) {
    const uint8_t* q = got.data() + static_cast<size_t>(i) * sizeof p;
    ASSERT_EQ(NetPacketType(q), kPktData);
    ASSERT_EQ(NetPacketLength(q), sizeof p);
    ASSERT_EQ(LeU32(q + 4), static_cast<uint32_t>(i));
  }
  EXPECT_EQ(Net.deferredCount, 1) << "the refused send put the link on the deferred list";
}

TEST_F(NetTest, RingWrapsAtItsEnd) {
  Pair pair;
  NetConnection* r = PlayerOn(pair.mine, 2);
  ASSERT_NE(r, nullptr);
  // Equal positions with nothing used mean an empty ring. The packet's first 10 bytes go at the
  // end and the rest at the start, which leaves the write position at size - 10.
  r->out.read = r->out.write = kNetRingSize - 10;
  auto p = Chat("a packet that wraps around the end of the ring");
  ASSERT_TRUE(NetQueueOutgoing(r, p.data(), static_cast<uint32_t>(p.size())));
  EXPECT_EQ(r->out.write, p.size() - 10);
  NetDrainOutgoing(r);
  EXPECT_EQ(r->out.used, 0u);
  uint8_t buffer[kNetPacketMax];
  ASSERT_EQ(SockRecv(pair.peer, buffer, sizeof buffer, 0), static_cast<int>(p.size()));
  EXPECT_EQ(std::memcmp(buffer, p.data(), p.size()), 0);
}

TEST_F(NetTest, SendBlobRefusesMoreThanAPacketHolds) {
  Net.transport = NetTransportTcp();
  // A packet holds at most 1028 bytes, 4 of them header, so 1024 is the largest blob and 1025 is
  // one too many.
  std::vector<uint8_t> big(1025, 1);
  EXPECT_EQ(NetSendBlob(-2, big.data(), 1025), 0);
  EXPECT_EQ(NetSendBlob(-2, big.data(), 1024), 1);
}

TEST_F(NetTest, PongCompletesTheMeasurement) {
  Pair pair;
  NetConnection* r = PlayerOn(pair.mine, 1);
  ASSERT_NE(r, nullptr);
  r->counterFrequency = NetCounterFrequency();
  // The first pong uses up this remaining ping by sending it and answers 0; the second finds none
  // left, completes the average and answers 1.
  r->pingsLeft = 1;
  r->pingSent = NetCounterNow();
  uint8_t pong[12] = {};
  NetPacketHeader(pong, kPktPong, 12);
  EXPECT_EQ(NetPongReceived(pong, 1), 0) << "one ping left: the next goes out";
  uint8_t buffer[64];
  ASSERT_EQ(SockRecv(pair.peer, buffer, sizeof buffer, 0), 12);
  EXPECT_EQ(NetPacketType(buffer), kPktPing);
  EXPECT_EQ(LeU32(buffer + 8), 1u);
  EXPECT_EQ(NetPongReceived(pong, 1), 1);
  EXPECT_LT(r->pingAverage, 1000u);
}

TEST_F(NetTest, ClosingALinkNeverSleepsAndWhatWasSentArrivesFirst) {
  Pair pair;
  ASSERT_TRUE(NetLinkAdd(pair.mine, nullptr, 1));
  ASSERT_EQ(NetSendCode(4, pair.mine), 1);
  auto t0 = std::chrono::steady_clock::now();
  NetLinkClose(pair.mine);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(took, std::chrono::milliseconds(50)) << "the reset's grace is kept off the calling thread";
  EXPECT_EQ(NetLinkFind(pair.mine), nullptr);
  EXPECT_GE(SockPendingResets(), 1);
  uint8_t p[8];
  // The bytes are read after the close: a reset sent at once could have discarded them, which is
  // why it is delayed.
  ASSERT_EQ(SockRecv(pair.peer, p, sizeof p, 0), 8);
  EXPECT_EQ(LeU32(p + 4), 4u);
  // Waits for at most about a second, and stops as soon as no reset is pending.
  for (int i = 0; i < 100 && SockPendingResets() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(SockPendingResets(), 0) << "closed after its grace";
  // The link's close has already disposed of this socket, so the pair must not keep the old
  // handle.
  pair.mine = kSockInvalid;
}
