// The lobby and host screens driven by injected network events and a fake clock: the first
// game found is selected and queried, an expired game takes its players with it, the title is
// republished once typing stops, Play keeps the password rule, and the host's players list
// follows joins and losses.
#include "multi/lobbyscreens.h"

#include <string>
#include <vector>

#include "../gui/gui_fixture.h"
#include "multi/lobby.h"
#include "multi/netcore.h"
#include "app/config.h"
#include "platform/bytes.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

using guitest::GuiTest;

// The fakes are plain functions placed in LobbyNet's function pointers, so what they record sits
// in these globals. SetUp clears them for each test.
std::vector<NetAddress> Queries;
std::vector<std::string> Boxes;
int Published = 0, Starts = 0;
// Milliseconds added to NetNow by FakeClock. A test moves time forward by setting it, without
// waiting.
uint32_t Offset = 0;

// Keeps a copy of the address, since the pointer belongs to the caller, and returns an invalid
// handle because no query socket exists behind it.
SockHandle FakeQuery(const NetAddress* a) {
  Queries.push_back(*a);
  return kSockInvalid;
}
int FakeStart() { return ++Starts; }
void FakePublish(const uint8_t*) { ++Published; }
// Joins title and text with a bar so that one string comparison checks both, as in "Error|Lost
// Connection to host".
void FakeBox(const char* title, const char* text) { Boxes.push_back(std::string(title) + "|" + text); }
uint32_t FakeClock() { return NetNow() + Offset; }

// Builds an event whose body is one info record: address, status, callsign and lifetime at their
// offsets, with the rest zero. The lifetime is in seconds while the clock runs in milliseconds; 0
// means the entry does not expire.
NetEvent Info(uint16_t kind, uint16_t subKind, uint32_t address, const char* callsign, uint32_t lifetime = 0,
              uint32_t status = 0) {
  NetEvent e{};
  e.kind = kind;
  e.subKind = subKind;
  NetAddress a{};
  a.family = 1;
  a.port = 1791;
  a.address = address;
  NetAddressWrite(e.body + kNetInfoAddress, a);
  PutLeU32(e.body + kNetInfoStatus, status);
  std::snprintf(reinterpret_cast<char*>(e.body + kNetInfoCallsign), 32, "%s", callsign);
  PutLeU32(e.body + kNetInfoLifetime, lifetime);
  e.bodyLength = kNetInfoSize;
  return e;
}

int Rows(GuiWindow* list) { return int(GuiSendMessage(list, kGuiListCount, 0, 0)); }

class LobbyScreensTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // Starting from the defaults leaves every hook that is not replaced below with its normal
    // value.
    LobbyNet = LobbyNetDefaults();
    LobbyNet.queryGame = FakeQuery;
    LobbyNet.startGame = FakeStart;
    LobbyNet.publishGameInfo = FakePublish;
    LobbyNet.showError = FakeBox;
    LobbyClock = FakeClock;
    Queries.clear();
    Boxes.clear();
    Published = Starts = 0;
    Offset = 0;
    LobbyScreen = LobbyScreenState{};
    NetProfileReset(&ConfigValues.netProfile);
  }
  void TearDown() override {
    LobbyNet = LobbyNetDefaults();
    LobbyClock = NetNow;
    GuiTest::TearDown();
    // Reset only after the base tear-down, so code running during it still sees the screen's
    // window pointers.
    LobbyScreen = LobbyScreenState{};
  }
  // Calls a handler directly, with no event queue between. The background is read at the moment of
  // the call, so a screen must be open first.
  void Handle(void (*handler)(void*, const NetEvent*), const NetEvent& e) { handler(LobbyScreen.background, &e); }
};

TEST_F(LobbyScreensTest, TheFirstGameIsSelectedAndQueriedAndGoesWhenItExpires) {
  ASSERT_EQ(LobbyOpen(root), 1);
  GuiWindow* games = LobbyScreen.games;
  ASSERT_NE(games, nullptr);
  Handle(LobbyHandleEvent, Info(11, 0, 0x7F000001, "Hawk", 5));
  ASSERT_EQ(Rows(games), 1);
  EXPECT_EQ(GuiSendMessage(games, kGuiListGetSelection, 0, 0), 0);
  ASSERT_EQ(Queries.size(), 1u) << "selecting the game queries its players";
  EXPECT_EQ(Queries[0].address, 0x7F000001u);
  // A second game is listed and not selected.
  Handle(LobbyHandleEvent, Info(11, 0, 0x7F000002, "Raven", 0));
  EXPECT_EQ(Rows(games), 2);
  EXPECT_EQ(Queries.size(), 1u);
  // The selected game's players and information come in.
  Handle(LobbyHandleEvent, Info(12, 0, 0x7F000001, "Hawk", 0, 0x100));
  Handle(LobbyHandleEvent, Info(12, 0, 0x7F000005, "Kite"));
  EXPECT_EQ(Rows(LobbyScreen.players), 2);
  NetEvent info{};
  info.kind = 17;
  // The title field starts at byte 92 and holds 80 bytes; the second text follows at 172 with 320
  // bytes, which gives the body length of 492.
  std::snprintf(reinterpret_cast<char*>(info.body + 92), 80, "Evening patrol");
  info.bodyLength = 492;
  Handle(LobbyHandleEvent, info);
  EXPECT_EQ(std::string(LobbyScreen.info->text), "Game Title: Evening patrol\n ");
  // Its advertisement stops: after its lifetime it goes, and its players and text with it. The
  // game without a lifetime stays.
  Offset = 4000;
  GuiSendMessage(LobbyScreen.background, kGuiTimer, 0, 0);
  EXPECT_EQ(Rows(games), 2);
  Offset = 5100;
  GuiSendMessage(LobbyScreen.background, kGuiTimer, 0, 0);
  ASSERT_EQ(Rows(games), 1);
  EXPECT_EQ(Rows(LobbyScreen.players), 0);
  // A cleared text may be a null pointer, from which a std::string must not be built.
  EXPECT_EQ(std::string(LobbyScreen.info->text ? LobbyScreen.info->text : ""), "");
  GuiListItem item{};
  // Row 0 was Hawk's; with Hawk gone, Raven has moved up into it.
  GuiSendMessage(games, kGuiListGetItem, 0, reinterpret_cast<GuiParam>(&item));
  EXPECT_STREQ(item.text, "Raven");
}

TEST_F(LobbyScreensTest, TheTitleIsRepublishedOnceTypingStops) {
  HostScreenOpen(root);
  GuiWindow* host = LobbyScreen.background;
  ASSERT_NE(host, nullptr);
  auto key = [&] { GuiSendMessage(host, kGuiKeyFilter, 0, 53); };
  auto tick = [&](uint32_t at) {
    Offset = at;
    GuiSendMessage(host, kGuiTimer, 0, 0);
  };
  key();
  tick(500);
  key();  // the deadline moves on with each key
  // More than a second after the first key but only 900 ms after the second, at 500. A publish
  // here would mean that the second key had not moved the deadline.
  tick(1400);
  EXPECT_EQ(Published, 0);
  // 1001 ms after the last key is still too early; the next millisecond publishes.
  tick(1501);
  EXPECT_EQ(Published, 0);
  tick(1502);
  EXPECT_EQ(Published, 1);
  tick(5000);
  EXPECT_EQ(Published, 1) << "once";
  // Enter republishes at once.
  key();
  // Finishing the edit also cancels the deadline the key has just set, otherwise the tick at 9000
  // would publish a third time.
  GuiSendMessage(host, kGuiEditFinished, 0, 53);
  EXPECT_EQ(Published, 2);
  tick(9000);
  EXPECT_EQ(Published, 2);
  // Choosing a player does not change the host's side.
  GuiSendMessage(host, kGuiSelectionChanged, 0, 57);
  EXPECT_EQ(LobbyScreen.side0, 0);
  GuiSendMessage(host, kGuiSelectionChanged, 1, 59);
  EXPECT_EQ(LobbyScreen.side0, 1);
}

TEST_F(LobbyScreensTest, PlayKeepsThePasswordRule) {
  // The host has an aircraft of its own (without one Play starts nothing, whatever the rule).
  Aircraft own;
  // The fixture does not restore this pointer, and it would outlive the local aircraft. The checks
  // below are EXPECTs because a failing ASSERT would return before the restore at the end.
  Aircraft* saved = PlayerAircraft;
  PlayerAircraft = &own;
  // Play is refused only when joining is allowed, a password is required and none is given. With
  // joining off, {0, 1, ""} starts.
  struct Case {
    int allow, require;
    const char* password;
    bool starts;
  } cases[] = {
      {1, 1, "", false}, {1, 1, "secret", true}, {0, 1, "", true}, {1, 0, "", true}, {0, 0, "", true},
  };
  for (const Case& c : cases) {
    LobbyScreen = LobbyScreenState{};
    NetProfileReset(&ConfigValues.netProfile);
    ConfigValues.netProfile.allowJoin = c.allow;
    ConfigValues.netProfile.passwordRequired = c.require;
    HostScreenOpen(root);
    GuiSetText(LobbyScreen.password, c.password);
    Starts = 0;
    Boxes.clear();
    GuiSendMessage(LobbyScreen.background, kGuiCommand, 6, 0);
    EXPECT_EQ(Starts, c.starts ? 1 : 0) << c.allow << c.require << c.password;
    EXPECT_EQ(Boxes.size(), c.starts ? 0u : 1u);
    // A failed size check does not stop the test, so the emptiness test guards the access to the
    // first box.
    if (!c.starts && !Boxes.empty())
      EXPECT_EQ(Boxes[0], "Error|You Must specify a password if \"Require password\" is selected");
    // The next pass resets LobbyScreen and loses these pointers, so each case destroys its own
    // windows.
    GuiDestroyWindow(LobbyScreen.background);
    GuiDestroyWindow(LobbyScreen.header);
    GuiDestroyWindow(LobbyScreen.chat);
  }
  PlayerAircraft = saved;
}

TEST_F(LobbyScreensTest, TheHostsPlayersListFollowsJoinsAndLosses) {
  HostScreenOpen(root);
  GuiWindow* players = LobbyScreen.players;
  ASSERT_NE(players, nullptr);
  Handle(LobbyHostHandleEvent, Info(12, 0, 0x7F000001, "Hawk"));
  Handle(LobbyHostHandleEvent, Info(1, 0, 0x7F000002, "Raven"));
  Handle(LobbyHostHandleEvent, Info(4, 0, 0x7F000003, "Kite"));
  ASSERT_EQ(Rows(players), 3);
  // Raven's address is already listed, so this event updates row 1 instead of adding a fourth;
  // status 0x100 shows as "Axis".
  Handle(LobbyHostHandleEvent, Info(16, 0, 0x7F000002, "Raven", 0, 0x100));
  GuiListItem item{};
  GuiSendMessage(players, kGuiListGetItem, 1, reinterpret_cast<GuiParam>(&item));
  EXPECT_STREQ(item.text, "Raven  Axis  ");
  Handle(LobbyHostHandleEvent, Info(2, 7, 0x7F000002, "Raven"));
  // Kind 4 added Kite with subKind 0; with subKind 1 it removes the row that has the same address.
  Handle(LobbyHostHandleEvent, Info(4, 1, 0x7F000003, "Kite"));
  EXPECT_EQ(Rows(players), 1);
  // With an empty body there is no address to match, so no row may go.
  NetEvent lostWithoutInfo{};
  lostWithoutInfo.kind = 2;
  lostWithoutInfo.subKind = 65535;
  Handle(LobbyHostHandleEvent, lostWithoutInfo);
  EXPECT_EQ(Rows(players), 1);
}

TEST_F(LobbyScreensTest, TheJoinScreenShowsTheHostsGameAndLeavesWithTheHost) {
  LobbyScreen.chosen = NetListRow{};
  NetEvent host = Info(11, 0, 0x7F000001, "Hawk");
  // The join screen takes its host from the chosen row, so the record must be there before the
  // screen opens. The event serves only to build it.
  std::memcpy(LobbyScreen.chosen.info, host.body, kNetInfoSize);
  JoinScreenOpen(root);
  GuiWindow* join = LobbyScreen.background;
  ASSERT_NE(join, nullptr);
  NetEvent info{};
  info.kind = 17;
  PutLeU32(info.body + 0, 1);  // joining allowed
  std::snprintf(reinterpret_cast<char*>(info.body + 92), 80, "Evening\tpatrol");
  std::snprintf(reinterpret_cast<char*>(info.body + 172), 320, "Escort the bombers");
  info.bodyLength = 492;
  Handle(LobbyClientHandleEvent, info);
  EXPECT_STREQ(LobbyScreen.title->text, "Evening patrol") << "a peer's text is made printable";
  EXPECT_STREQ(LobbyScreen.info->text, "Escort the bombers");
  EXPECT_EQ(GuiSendMessage(LobbyScreen.allowJoin, kGuiGetCheck, 0, 0), 1);
  EXPECT_EQ(GuiSendMessage(LobbyScreen.needPassword, kGuiGetCheck, 0, 0), 0);
  // Another player's link is lost: nothing closes. The host's: the join window goes.
  Handle(LobbyClientHandleEvent, Info(2, 3, 0x7F000005, "Kite"));
  EXPECT_TRUE(GuiIsWindowAlive(join));
  EXPECT_TRUE(Boxes.empty());
  // Same kind and subKind as Kite's loss above; only the player in the record differs, and this
  // one matches the chosen host.
  Handle(LobbyClientHandleEvent, Info(2, 3, 0x7F000001, "Hawk"));
  EXPECT_FALSE(GuiIsWindowAlive(join));
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Error|Lost Connection to host");
}

TEST_F(LobbyScreensTest, TheConnectScreensCancelLeavesTheNetwork) {
  // Set to 1 beforehand so that the 0 at the end shows that Cancel cleared it.
  LobbyNetworkMode = 1;
  ASSERT_EQ(NetConnectScreen(root), 1);
  GuiWindow* connect = LobbyScreen.background;
  ASSERT_NE(connect, nullptr);
  for (int32_t id : {3, 4, 5}) EXPECT_NE(GuiFindDescendantById(connect, id), nullptr) << id;
  GuiSendMessage(connect, kGuiCommand, 5, 0);
  EXPECT_FALSE(GuiIsWindowAlive(connect));
  EXPECT_EQ(LobbyScreen.header, nullptr);
  EXPECT_EQ(LobbyNetworkMode, 0);
}

// Esc on the connect box is its Cancel, as on every front-end screen.
TEST_F(LobbyScreensTest, EscCancelsTheConnectBox) {
  LobbyNetworkMode = 1;
  ASSERT_EQ(NetConnectScreen(root), 1);
  GuiWindow* connect = LobbyScreen.background;
  ASSERT_NE(connect, nullptr);
  // The key is only injected here; the frame that follows delivers it to the box.
  guitest::Key(1);
  GuiRunFrame();
  EXPECT_FALSE(GuiIsWindowAlive(connect));
  EXPECT_EQ(LobbyNetworkMode, 0);
}

}  // namespace
