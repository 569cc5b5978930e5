// The lobby's messages and the mission transfer: chunking, reassembly between two peers (a
// fake network that hands each message to the other side's dispatch), and what a peer may
// not do to the transfer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/mem.h"
#include "app/res.h"
#include "datakit/lib/archive.h"
#include "datakit/lib/datakit.h"
#include "datakit/lib/missions_samples.h"
#include "multi/lobby.h"
#include "platform/bytes.h"
#include "support/tempdir.h"

// Takes a stream that is already compressed, so the chunk test can pick exact stream lengths
// without needing the codec. `compressed` ends up at offset 2 of each chunk and `size` at offset
// 4.
void LobbySendStreamForTest(const uint8_t* stream, uint32_t compressed, uint32_t size);

namespace {

namespace fs = std::filesystem;

// One captured message. It owns a copy of the bytes, so a test can reorder, repeat or alter
// messages before delivering them.
struct Sent {
  int target;
  std::vector<uint8_t> bytes;
};
std::vector<Sent> Outbox;
std::vector<std::string> Errors;
// Both peers run in this one process, and the side under test is chosen by FakeOwn: equal to
// FakeHost it is the host, 1 makes it the client. A test must set it before the call it concerns.
int FakeHost = 0, FakeOwn = 0;

// Records the message instead of sending it. The 1 is the success result that LobbySend hands back
// for a message it accepts.
int FakeSend(int target, const void* data, int length) {
  auto* p = static_cast<const uint8_t*>(data);
  Outbox.push_back({target, std::vector<uint8_t>(p, p + length)});
  return 1;
}
int FakeHostIndex() { return FakeHost; }
int FakeOwnIndex() { return FakeOwn; }
int FakePlayers(LobbyPlayer out[kNetPlayers]) {
  const char* names[2] = {"Hawk", "Raven"};
  for (int i = 0; i < 2; ++i) {
    out[i] = {};
    out[i].index = i;
    std::snprintf(out[i].callsign, sizeof out[i].callsign, "%s", names[i]);
    out[i].side = 0;
  }
  return 2;
}
void FakeCallsign(char out[30]) {
  std::memset(out, 0, 30);
  std::snprintf(out, 30, "%s", FakeOwn == 0 ? "Hawk" : "Raven");
}
void FakeError(const char* title, const char* text) { Errors.push_back(std::string(title) + "|" + text); }

// Wraps message bytes as the event that LobbyDispatch takes, with the sending link in `subKind`.
// The copy and `bodyLength` share one limit, so a message longer than the body arrives cut with a
// length that matches what was copied, and the bytes after a short one stay zero.
NetEvent EventOf(const std::vector<uint8_t>& bytes, uint16_t sender) {
  NetEvent e{};
  e.kind = 18;
  e.subKind = sender;
  std::memcpy(e.body, bytes.data(), std::min<size_t>(bytes.size(), sizeof e.body));
  e.bodyLength = uint32_t(std::min<size_t>(bytes.size(), sizeof e.body));
  return e;
}

class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::UniqueTempDir("lobby");
    saved_ = fs::current_path();
    // The lobby gets relative paths such as missions\sent.mis, so the current directory must be
    // the temporary one for files to be read and written there.
    fs::current_path(dir_);
    // The memory kit may be up already (another test of this program started it).
    ownsMemory_ = MemInit() == 1;
    fs::create_directories(dir_ / "missions");
    ResMount("nothing");
    ASSERT_NE(PoolFILM, nullptr);
    ASSERT_NE(PoolKQ7General, nullptr);
    Outbox.clear();
    Errors.clear();
    FakeHost = 0;
    FakeOwn = 0;
    Lobby = LobbyState{};
    LobbyNet = LobbyNetDefaults();
    LobbyNet.sendBlob = FakeSend;
    LobbyNet.hostIndex = FakeHostIndex;
    LobbyNet.ownIndex = FakeOwnIndex;
    LobbyNet.players = FakePlayers;
    LobbyNet.ownCallsign = FakeCallsign;
    LobbyNet.showError = FakeError;
  }
  void TearDown() override {
    LobbyNet = LobbyNetDefaults();
    Lobby = LobbyState{};
    ResShutdown();
    if (ownsMemory_) MemShutdown();
    // Leave the directory before deleting it: Windows refuses to remove a process's current
    // directory.
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  // The host sends `path`; the client (index 1) takes each message, from the link `sender`.
  std::vector<Sent> SendFromHost(const std::string& path) {
    FakeOwn = 0;
    Outbox.clear();
    LobbySendMission(path.c_str());
    return Outbox;
  }
  // Feeds messages to the client in the order given. FakeOwn stays 1 afterwards and Lobby is not
  // reset, so consecutive calls act on one continuing session.
  void Deliver(const std::vector<Sent>& messages, uint16_t sender) {
    FakeOwn = 1;
    for (const Sent& m : messages) {
      NetEvent e = EventOf(m.bytes, sender);
      LobbyDispatch(&e, 0);
    }
  }
  fs::path Received() const { return dir_ / "missions" / kLobbyReceivedName; }
  fs::path dir_, saved_;
  bool ownsMemory_ = false;
};

std::string SampleMission() {
  const auto& samples = datakit::SampleMissions();
  return samples.empty() ? std::string(3000, 'x') : samples.front().second;
}

TEST_F(LobbyTest, ChunksAre502BytesWithTheRemainderLast) {
  struct Case {
    uint32_t size;
    // A chunk is a 10-byte header plus at most 502 stream bytes. 1005 bytes split into 502 + 502 +
    // 1, giving messages of 512, 512 and 11; 1004 divides evenly and must not produce an empty
    // third chunk.
    std::vector<int> lengths;
  } cases[] = {{1004, {512, 512}}, {1005, {512, 512, 11}}, {502, {512}}, {1, {11}}};
  for (const Case& c : cases) {
    std::vector<uint8_t> stream(c.size);
    // The pattern makes each chunk's first byte distinct: stream offsets 0, 502 and 1004 hold 0,
    // 186 and 116, so a chunk cut from the wrong place shows up.
    for (size_t i = 0; i < stream.size(); ++i) stream[i] = uint8_t(i * 7);
    Outbox.clear();
    LobbySendStreamForTest(stream.data(), c.size, 9000);
    std::vector<int> lengths;
    for (size_t n = 0; n < Outbox.size(); ++n) {
      const auto& b = Outbox[n].bytes;
      lengths.push_back(int(b.size()));
      EXPECT_EQ(Outbox[n].target, kLobbyAll);
      // Header layout, words little-endian: type at 0, stream size at 2, `size` at 4, this chunk's
      // data length at 6, then one byte for the chunk number counted from 1 and one for the chunk
      // count. Data starts at 10.
      EXPECT_EQ(LeU16(b.data()), kLobbyChunk);
      EXPECT_EQ(LeU16(b.data() + 2), c.size);
      EXPECT_EQ(LeU16(b.data() + 4), 9000);
      EXPECT_EQ(LeU16(b.data() + 6), b.size() - 10);
      EXPECT_EQ(b[8], n + 1);
      EXPECT_EQ(b[9], Outbox.size());
      EXPECT_EQ(b[10], uint8_t(502 * n * 7)) << "each chunk starts 502 bytes further into the stream";
    }
    EXPECT_EQ(lengths, c.lengths) << c.size;
    EXPECT_EQ(LobbyChunkCount(c.size), c.lengths.size());
  }
}

TEST_F(LobbyTest, AMissionCrossesByteExactAndBothSidesBrief) {
  if (!datakit::CodecAvailable()) GTEST_SKIP() << "no codec in this build";
  std::string text = SampleMission();
  datakit::WriteText(dir_ / "missions" / "sent.mis", text);
  auto messages = SendFromHost("missions\\sent.mis");
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(LeU16(messages.back().bytes.data()), kLobbyMissionSent);
  // Two bytes of type and a fixed 256-byte path field.
  EXPECT_EQ(messages.back().bytes.size(), 258u);
  // The host opens the briefing on its own echo of 312, on the path it kept.
  NetEvent echo = EventOf(messages.back().bytes, kNetEventLocalEcho);
  EXPECT_EQ(LobbyDispatch(&echo, 1), kLobbyMissionSent);
  EXPECT_STREQ(LobbySentPath(), "missions\\sent.mis");
  // Its own chunks are not taken back.
  NetEvent chunk = EventOf(messages.front().bytes, kNetEventLocalEcho);
  LobbyDispatch(&chunk, 1);
  EXPECT_FALSE(fs::exists(Received()));
  // The closing 312 is held back, which proves that the last chunk alone completes the file.
  Deliver({messages.begin(), messages.end() - 1}, 0);
  ASSERT_TRUE(fs::exists(Received()));
  auto bytes = datakit::ReadFile(Received());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
  NetEvent sent = EventOf(messages.back().bytes, 0);
  FakeOwn = 1;
  EXPECT_EQ(LobbyDispatch(&sent, 0), kLobbyMissionSent);
  EXPECT_TRUE(fs::exists(Received())) << "the file the transfer wrote is what the client briefs";
}

TEST_F(LobbyTest, ABrokenTransferLeavesNoFile) {
  if (!datakit::CodecAvailable()) GTEST_SKIP() << "no codec in this build";
  std::string text;
  // Scattered numbers (0, 919, 838, ...) keep the text from compressing into fewer than the three
  // chunks the sequences below index.
  for (int i = 0; text.size() < 6000; ++i) text += ".Waypoint " + std::to_string(i * 7919 % 1000) + "\r\n";
  datakit::WriteText(dir_ / "missions" / "sent.mis", text);
  auto messages = SendFromHost("missions\\sent.mis");
  std::vector<Sent> chunks(messages.begin(), messages.end() - 1);
  ASSERT_GE(chunks.size(), 3u) << "the case needs three chunks";
  auto oversized = chunks;
  oversized.back().bytes.push_back(0);  // one byte more than its length word says
  auto bigLength = chunks;
  PutLeU16(bigLength[0].bytes.data() + 6, 600);  // a length past the chunk's data
  auto lying = chunks;
  PutLeU16(lying[1].bytes.data() + 2, LeU16(lying[1].bytes.data() + 2) + 502);  // another transfer's size
  struct Case {
    const char* name;
    std::vector<Sent> sequence;
    uint16_t sender;
  } cases[] = {
      {"reordered", {chunks[0], chunks[2], chunks[1]}, 0},
      {"duplicated", {chunks[0], chunks[1], chunks[1], chunks[2]}, 0},
      {"first duplicated", {chunks[0], chunks[0], chunks[1], chunks[2]}, 0},
      {"oversized", oversized, 0},
      {"length past the data", bigLength, 0},
      {"sizes change midway", lying, 0},
      {"from a peer, not the host", chunks, 2},
      {"as a local echo", chunks, kNetEventLocalEcho},
      {"without its first chunk", {chunks[1], chunks[2]}, 0},
  };
  for (const Case& c : cases) {
    // Each case starts with no transfer under way and no file, so neither can carry over from the
    // case before.
    Lobby = LobbyState{};
    fs::remove(Received());
    Deliver(c.sequence, c.sender);
    EXPECT_FALSE(fs::exists(Received())) << c.name;
    // A rejected sequence must also drop the bytes gathered so far, or a later chunk could
    // continue from them.
    EXPECT_TRUE(Lobby.stream.empty()) << c.name;
  }
  // A failed transfer does not leave the previous mission in its place to be briefed.
  Lobby = LobbyState{};
  Deliver(chunks, 0);
  ASSERT_TRUE(fs::exists(Received()));
  Deliver({chunks[0], chunks[2]}, 0);
  EXPECT_FALSE(fs::exists(Received()));
  // A 312 with no transfer before it (the host's file could not be read) removes a stale file.
  Deliver(chunks, 0);
  // The first 312 follows a finished transfer, so it keeps the file and uses that transfer up. The
  // second has none before it and removes the file.
  Deliver({messages.back()}, 0);
  ASSERT_TRUE(fs::exists(Received()));
  Deliver({messages.back()}, 0);
  EXPECT_FALSE(fs::exists(Received()));
}

TEST_F(LobbyTest, UnreadableAndOversizedFiles) {
  // An unreadable file: no chunk, 312 as usual, and both sides open the briefing.
  auto messages = SendFromHost("missions\\missing.mis");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(LeU16(messages[0].bytes.data()), kLobbyMissionSent);
  NetEvent echo = EventOf(messages[0].bytes, kNetEventLocalEcho);
  EXPECT_EQ(LobbyDispatch(&echo, 1), kLobbyMissionSent);
  NetEvent atClient = EventOf(messages[0].bytes, 0);
  EXPECT_EQ(LobbyDispatch(&atClient, 0), kLobbyMissionSent);
  // A plain return, not a skip: the checks above needed no codec and have already counted.
  if (!datakit::CodecAvailable()) return;
  // Over 65,535 bytes: refused with a message, nothing sent.
  std::string big;
  // The size travels in a 16-bit header word, so 70,000 could not be represented there.
  for (int i = 0; big.size() < 70000; ++i) big += ".Entity " + std::to_string(i) + "\r\n";
  datakit::WriteText(dir_ / "missions" / "big.mis", big);
  Errors.clear();
  EXPECT_EQ(SendFromHost("missions\\big.mis").size(), 0u);
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find("too large"), std::string::npos) << Errors[0];
}

TEST_F(LobbyTest, WhoMayMoveWhat) {
  // A 312 a peer sends does not move the host; a 312 from a peer, or a 200 not from the host,
  // does not move a client; the host moves on its own echo only.
  std::vector<uint8_t> sent(258, 0), quick = {200, 0};
  PutLeU16(sent.data(), kLobbyMissionSent);
  std::snprintf(reinterpret_cast<char*>(sent.data() + 2), 256, "/etc/passwd");
  // Set directly in place of a real send, so the final check can tell the host's kept path from
  // the different one carried in the messages, its own echo included.
  std::snprintf(Lobby.sentPath, sizeof Lobby.sentPath, "missions\\mine.mis");
  struct Case {
    const char* name;
    std::vector<uint8_t> message;
    uint16_t sender;
    int host;
    uint16_t result;
  } cases[] = {
      {"host: a peer's 312", sent, 1, 1, 0},     {"host: its own 312", sent, kNetEventLocalEcho, 1, kLobbyMissionSent},
      {"client: a peer's 312", sent, 2, 0, 0},   {"client: the host's 312", sent, 0, 0, kLobbyMissionSent},
      {"host: a peer's 200", quick, 1, 1, 0},    {"host: its own 200", quick, kNetEventLocalEcho, 1, kLobbyQuickStart},
      {"client: a peer's 200", quick, 2, 0, 0},  {"client: the host's 200", quick, 0, 0, kLobbyQuickStart},
      {"a short 312", {0x38, 0x01, 0}, 0, 0, 0}, {"an unknown type", {0x99, 0x01, 0, 0}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The fake index and the host flag passed to LobbyDispatch must describe the same side.
    FakeOwn = c.host ? 0 : 1;
    NetEvent e = EventOf(c.message, c.sender);
    EXPECT_EQ(LobbyDispatch(&e, c.host), c.result) << c.name;
  }
  EXPECT_STREQ(LobbySentPath(), "missions\\mine.mis") << "the host opens only the path it sent";
}

TEST_F(LobbyTest, NoLobbyMessageIsSentCut) {
  std::vector<uint8_t> long_(600, 0);
  PutLeU16(long_.data(), kLobbyChunk);
  // Anything too long is refused whole, with one error shown and nothing sent. The limit has to
  // admit 512 bytes, the size of a full chunk, which the last check confirms.
  EXPECT_EQ(LobbySend(kLobbyAll, long_.data(), 600), 0);
  EXPECT_TRUE(Outbox.empty());
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(LobbySend(kLobbyAll, long_.data(), 512), 1);
}

}  // namespace
