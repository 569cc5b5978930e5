// The in-game data streams over a socket pair: packing into type 5 packets, framing on the
// read event, reading back as one stream, chat picked out on the way, bad framing dropped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "multi/chat.h"
#include "multi/net_fixture.h"
#include "platform/bytes.h"

using nettest::NetTest;

namespace {

using Pair = nettest::SocketPair;

// The 4-byte header counts toward the packet's length, so body "\x05abcd" makes a 9-byte packet.
// The vector starts zeroed, which makes the extra byte of `terminate` the text's closing zero;
// without it the body ends with the packet.
std::vector<uint8_t> Packet(uint16_t type, const std::string& body, bool terminate = false) {
  std::vector<uint8_t> p(4 + body.size() + (terminate ? 1 : 0));
  std::memcpy(p.data() + 4, body.data(), body.size());
  NetPacketHeader(p.data(), type, static_cast<uint16_t>(p.size()));
  return p;
}

// A function-local static shared by Record and the tests. It outlives a test, so SetUp empties it
// before the callback can add to it.
std::vector<std::pair<int, std::string>>& Events() {
  static std::vector<std::pair<int, std::string>> events;
  return events;
}
// The body is read as a C string, so the network code has to hand over terminated text even when
// the packet carried none. A length of 0 is recorded as an empty string without touching the
// pointer.
int Record(int kind, int, const void* body, size_t length) {
  Events().emplace_back(kind, length ? std::string(static_cast<const char*>(body)) : std::string());
  return 1;
}

class Streams : public NetTest {
 protected:
  Pair pair;
  NetConnection* peer = nullptr;
  // The order matters: the base fixture comes first, and the link must exist before the record,
  // since NetRecordCreate is given what NetLinkFind returns for the socket. The tests then run as
  // player 0 with the remote end as player 1.
  void SetUp() override {
    NetTest::SetUp();
    Events().clear();
    Net.transport = NetTransportTcp();
    Net.callback = Record;
    NetRecordCreateOwn("Me", 0);
    Net.ownIndex = 0;
    ASSERT_TRUE(NetLinkAdd(pair.mine, NetGameLinkProc, 1));
    peer = NetRecordCreate("Peer", NetLinkFind(pair.mine), 1);
    ASSERT_NE(peer, nullptr);
  }
  // Calls the link's handler directly, as a read notice would, so a test decides when bytes are
  // taken. The link is looked up afresh because an earlier event may have closed it; then nothing
  // happens.
  void ReadEvent() {
    if (NetLink* l = NetLinkFind(pair.mine)) NetGameLinkProc(pair.mine, kSockEventRead, 0, l);
  }
};

}  // namespace

// A packet body holds 1024 bytes, so 3000 bytes fill two packets of 1028 with their headers, and
// 3000 - 2048 = 952 stay in the record until a flush.
TEST_F(Streams, ThreeThousandBytesMakeTwoPacketsAnd952Pending) {
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(NetSend(1, data.data(), 3000, 0), 3000);
  auto got = pair.ReadAll();
  ASSERT_EQ(got.size(), 2u * 1028u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(NetPacketType(got.data() + 1028 * k), kPktData);
    EXPECT_EQ(NetPacketLength(got.data() + 1028 * k), 1028);
  }
  EXPECT_EQ(peer->outPending, 952u);
  EXPECT_EQ(NetFlush(1), 1);
  got = pair.ReadAll();
  ASSERT_EQ(got.size(), 956u);
  // The flushed packet is 4 + 952 = 956 bytes and must continue at offset 2048, where the second
  // full packet stopped.
  EXPECT_EQ(std::memcmp(got.data() + 4, data.data() + 2048, 952), 0);
  EXPECT_EQ(NetFlush(1), 1) << "nothing pending counts as success";
  EXPECT_EQ(NetSend(1, data.data(), 0, 0), 0);
  EXPECT_TRUE(pair.ReadAll().empty());
  // Unknown players and the own index.
  for (int p : {-1, 0, 2, 7, 8}) {
    // Index 0 is the own player and the others have no record. Send, receive and peek all answer
    // -1, which keeps an unknown player apart from the 0 of an empty send; NetFlush below answers
    // 0 instead.
    EXPECT_EQ(NetSend(p, data.data(), 10, 0), -1) << p;
    EXPECT_EQ(NetReceive(p, data.data(), 10, 0), -1) << p;
    EXPECT_EQ(NetPeekSize(p), -1) << p;
  }
  EXPECT_EQ(NetFlush(5), 0);
}

// The return value is not a delivery count: with player 1 alone both calls answer 0 although the
// byte goes out. Once a player 2 exists they answer 1.
TEST_F(Streams, BroadcastAndFlushAllReportOnlyPlayersOfIndexTwoAndAbove) {
  uint8_t byte = 9;
  EXPECT_EQ(NetBroadcast(&byte, 1, 0), 0) << "player 1 took the byte, and does not count";
  EXPECT_EQ(NetFlushAllPlayers(), 0);
  // The 4-byte header plus the one byte sent: the packet did reach player 1 despite the 0 returned
  // above.
  EXPECT_EQ(pair.ReadAll().size(), 5u);
  Pair second;
  ASSERT_TRUE(NetLinkAdd(second.mine, NetGameLinkProc, 1));
  ASSERT_NE(NetRecordCreate("Third", NetLinkFind(second.mine), 2), nullptr);
  EXPECT_EQ(NetBroadcast(&byte, 1, 0), 1);
  EXPECT_EQ(NetFlushAllPlayers(), 1);
  EXPECT_EQ(second.ReadAll().size(), 5u);
  // `second` is a local and is gone before the fixture's tear-down runs, so its link is closed
  // while the socket pair still exists.
  NetLinkClose(second.mine);
}

TEST_F(Streams, GameDataAroundAChatLineReadsAsOneStream) {
  Net.hostIndex = 1;
  // The first byte of a record is its whole size, itself included: 5 for "\x05abcd", 3 for
  // "\x03xy". The literal is split because the hex escape would otherwise swallow the letters a to
  // d as digits.
  pair.Write(Packet(kPktData, "\x05" "abcd"));
  pair.Write(Packet(kPktChat, "Host: hello", true));
  pair.Write(Packet(kPktData, "\x03" "xy"));
  ReadEvent();
  // The count is of queued packets, chat included. Reading the event only queues them; the chat
  // reaches the callback later, when a peek or receive comes to it.
  EXPECT_EQ(peer->queueCount, 3u);
  EXPECT_TRUE(Net.dataWaitingMask & 2u);
  char buffer[32] = {};
  // Waiting for more than is queued takes nothing.
  EXPECT_EQ(NetReceive(1, buffer, 9, 1), 0);
  // The two data packets hold 5 + 3 = 8 bytes, so a request for 9 cannot be met. It must leave the
  // queue whole and must not handle the chat line on the way.
  EXPECT_EQ(peer->queueCount, 3u);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(NetPeekSize(1), 5);
  EXPECT_EQ(NetReceive(1, buffer, 5, 1), 5);
  EXPECT_TRUE(Events().empty()) << "the chat line is not reached yet";
  // With the first record gone the chat packet is at the front. The peek hands it to the callback,
  // removes it and answers with the size byte of the data behind it.
  EXPECT_EQ(NetPeekSize(1), 3);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0], (std::pair<int, std::string>{5, "Host: hello"}));
  EXPECT_EQ(NetReceive(1, buffer + 5, 3, 1), 3);
  EXPECT_EQ(std::string(buffer, 8), std::string("\x05" "abcd" "\x03" "xy"));
  EXPECT_EQ(NetPeekSize(1), -1);
  // Bit 1 of the mask stands for player 1. It has to clear once the queue is empty, and the ring
  // must have given back the chat's bytes as well as the data's.
  EXPECT_FALSE(Net.dataWaitingMask & 2u);
  EXPECT_EQ(peer->in.used, 0u);
}

TEST_F(Streams, PeekWithOnlyChatHandlesItAndAnswersNone) {
  Net.hostIndex = 1;
  pair.Write(Packet(kPktChat, "Host: one", true));
  pair.Write(Packet(kPktChat, "Host: two", true));
  ReadEvent();
  // One peek works through both chat lines, and as no game data follows them it answers -1, the
  // same as for an empty queue.
  EXPECT_EQ(NetPeekSize(1), -1);
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[1].second, "Host: two");
  EXPECT_EQ(peer->queueCount, 0u);
}

TEST_F(Streams, ChatIsTakenOnlyAsItsLinkMaySendIt) {
  // A client's line for everybody from a player who is not the host: dropped.
  Net.hostIndex = 0;
  pair.Write(Packet(kPktChat, "Host: I am the host", true));
  // On the host a client's line is relayed under the link's own callsign; an unterminated
  // text ends at the packet's end.
  Net.isHost = 1;
  // The line already opens with the link's callsign and stays as it is. The next one claims "Boss"
  // and gets the real callsign put in front, giving "Peer: Boss: obey".
  pair.Write(Packet(kPktChatToHost, "Peer: hi"));
  pair.Write(Packet(kPktChatToHost, "Boss: obey", true));
  ReadEvent();
  EXPECT_EQ(NetPeekSize(1), -1);
  // Three packets were read but two lines arrive: the kPktChat from a player who is not the host
  // leaves no event.
  ASSERT_EQ(Events().size(), 2u);
  EXPECT_EQ(Events()[0].second, "Peer: hi");
  EXPECT_EQ(Events()[1].second, "Peer: Boss: obey");
  Net.isHost = 0;
}

TEST_F(Streams, PacketSplitOverTwoReadsIsQueuedWhenWhole) {
  auto p = Packet(kPktData, std::string(600, 'q'));
  // The packet is 604 bytes. The first cut falls inside the 4-byte header, before its length can
  // be known, and the second at byte 300, inside the body. Neither part may be queued or seen by a
  // peek.
  pair.Write(std::vector<uint8_t>(p.begin(), p.begin() + 3));
  ReadEvent();
  EXPECT_EQ(peer->queueCount, 0u);
  pair.Write(std::vector<uint8_t>(p.begin() + 3, p.begin() + 300));
  ReadEvent();
  EXPECT_EQ(peer->queueCount, 0u);
  EXPECT_EQ(NetPeekSize(1), -1);
  pair.Write(std::vector<uint8_t>(p.begin() + 300, p.end()));
  ReadEvent();
  EXPECT_EQ(peer->queueCount, 1u);
  std::vector<char> out(600);
  EXPECT_EQ(NetReceive(1, out.data(), 600, 1), 600);
  EXPECT_EQ(std::string(out.begin(), out.end()), std::string(600, 'q'));
}

TEST_F(Streams, BytesReadAheadByTheLobbyHandlerComeFirst) {
  NetLink* link = NetLinkFind(pair.mine);
  auto first = Packet(kPktData, "\x02" "A");
  // Puts a whole packet into the link's own buffer, as if an earlier handler had read it from the
  // socket. The game handler has to take these `inHave` bytes before the socket's, or the stream
  // would read B before A.
  std::memcpy(link->inBuffer, first.data(), first.size());
  link->inHave = static_cast<uint32_t>(first.size());
  pair.Write(Packet(kPktData, "\x02" "B"));
  ReadEvent();
  char out[4] = {};
  EXPECT_EQ(NetReceive(1, out, 4, 1), 4);
  EXPECT_EQ(std::string(out, 4), std::string("\x02" "A" "\x02" "B"));
}

TEST_F(Streams, ImpossiblePacketLengthsDropTheLink) {
  // 0 and 3 are shorter than the header itself, 1029 is one more than the largest packet of 4 +
  // 1024 bytes, and 65535 is the field's maximum.
  for (uint16_t length : {0, 3, 1029, 65535}) {
    SCOPED_TRACE(length);
    Pair other;
    ASSERT_TRUE(NetLinkAdd(other.mine, NetGameLinkProc, 1));
    // The bad link sits at index 3, apart from player 1. Creating it again in the next round works
    // because the handler cleared the slot in the round before.
    ASSERT_NE(NetRecordCreate("Bad", NetLinkFind(other.mine), 3), nullptr);
    std::vector<uint8_t> p(8, 0);
    NetPacketHeader(p.data(), kPktData, length);
    other.Write(p);
    NetGameLinkProc(other.mine, kSockEventRead, 0, NetLinkFind(other.mine));
    EXPECT_EQ(NetLinkFind(other.mine), nullptr);
    EXPECT_EQ(Net.records[3], nullptr);
    EXPECT_EQ(NetReceive(3, p.data(), 1, 0), -1);
  }
  EXPECT_NE(Net.records[1], nullptr) << "the other player's link stays";
}

TEST_F(Streams, PeerClosingClosesTheRecord) {
  SockClose(pair.peer);
  pair.peer = kSockInvalid;
  ReadEvent();
  // A read on a stream the other end has closed yields no bytes, which the handler takes as the
  // end of the link. The record table is asked, not `peer`, since the record it pointed to is
  // gone.
  EXPECT_EQ(Net.records[1], nullptr);
  uint8_t b = 0;
  EXPECT_EQ(NetSend(1, &b, 1, 0), -1);
}

TEST(ChatHistory, KeepsFiveLinesCutTo80) {
  ChatHistory h;
  for (int i = 1; i <= 6; ++i) ChatHistoryAdd(&h, ("line " + std::to_string(i)).c_str());
  EXPECT_EQ(h.count, 5);
  EXPECT_EQ(h.joined, "line 2\nline 3\nline 4\nline 5\nline 6\n");
  ChatHistoryAdd(&h, std::string(100, 'x').c_str());
  EXPECT_EQ(h.lines[4], std::string(80, 'x'));
  ChatHistoryAdd(&h, "");
  ChatHistoryAdd(&h, nullptr);
  // Empty and null text are stored as a single space, so both still take up a line and push older
  // ones out.
  EXPECT_EQ(h.lines[4], " ");
  EXPECT_EQ(h.lines[3], " ");
}

TEST_F(Streams, ClientLineGoesToTheHostAndComesBackOnce) {
  std::strcpy(Net.ownCallsign, "Me");
  Net.hostIndex = 1;  // the peer is the host
  EXPECT_EQ(NetChatSend(""), 0) << "an empty line is not sent";
  EXPECT_TRUE(pair.ReadAll().empty());
  EXPECT_EQ(NetChatSend("hello"), 1);
  auto got = pair.ReadAll();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(NetPacketType(got.data()), kPktChatToHost);
  EXPECT_STREQ(reinterpret_cast<const char*>(got.data() + 4), "Me: hello");
  EXPECT_TRUE(Events().empty()) << "shown when the host's relay comes back";
  pair.Write(Packet(kPktChat, "Me: hello", true));
  ReadEvent();
  // Called for its side effect: the peek is what takes the queued chat and passes it to the
  // callback.
  NetPeekSize(1);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].second, "Me: hello");
}

TEST_F(Streams, HostLineGoesToEveryPlayerAndIsShownAtOnce) {
  std::strcpy(Net.ownCallsign, "Boss");
  Net.isHost = 1;
  Net.hostIndex = 0;
  EXPECT_EQ(NetChatSend("go"), 1);
  auto got = pair.ReadAll();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(NetPacketType(got.data()), kPktChat);
  // The event is there without any ReadEvent: the host shows its own line directly, since no relay
  // will bring it back.
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].second, "Boss: go");
  Net.isHost = 0;
}

// A peer that sends faster than the game reads fills the ring: reads stop (no notice is asked
// for while nothing can be taken) until the game has drained a quarter of it.
TEST_F(Streams, AFullRingHoldsReadsUntilTheGameDrainsIt) {
  std::vector<uint8_t> p(1028, 0);
  NetPacketHeader(p.data(), kPktData, 1028);
  // Splits the 1024-byte body into 64 records of 16 bytes, each opening with its size, so the
  // receives below stay aligned to records.
  for (int at = 4; at + 16 <= 1028; at += 16) p[static_cast<size_t>(at)] = 16;
  std::vector<uint8_t> many;
  for (int i = 0; i < 100; ++i) many.insert(many.end(), p.begin(), p.end());
  pair.Write(many);  // 102,800 bytes: more than the ring's 81,920
  ReadEvent();
  EXPECT_EQ(peer->in.used, peer->in.capacity);
  EXPECT_TRUE(peer->readHeld);
  uint8_t record[16];
  // At most 64 * 20 = 1280 receives of 16 bytes, which is 20,480 bytes or a quarter of the ring.
  // Reads must be released by then; the loop stops at the first receive that does so.
  for (int i = 0; i < 64 * 20 && peer->readHeld; ++i) ASSERT_EQ(NetReceive(1, record, 16, 1), 16);
  EXPECT_FALSE(peer->readHeld);
  EXPECT_LE(peer->in.used, peer->in.capacity / 4 * 3);
}

// On a client whose host link already carries the game, an introduction with an index outside
// the table closes the link; nothing is read after it.
TEST_F(Streams, AHostIntroductionThatClosesTheLinkEndsTheRead) {
  Net.hostIndex = 1;
  uint8_t intro[88];
  NetBuildPlayerInfo(intro, kPktPlayerJoined, 9, "Ghost", NetAddress{1, 0, 0x7F000009, {}}, 0);
  std::vector<uint8_t> bytes(intro, intro + sizeof intro);
  auto data = Packet(kPktData, std::string(20, 'x'));
  // Both packets go out in one write, so the handler finds the data behind the introduction in the
  // same read. It must stop once the introduction with index 9 has closed the link, instead of
  // going on with a link that no longer exists.
  bytes.insert(bytes.end(), data.begin(), data.end());
  pair.Write(bytes);
  ReadEvent();
  EXPECT_EQ(Net.records[1], nullptr);
  EXPECT_EQ(NetLinkFind(pair.mine), nullptr);
}
