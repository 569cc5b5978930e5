// The multiplayer set-up handlers on a fake network that records what they send and hands them
// the events a test injects; the loop joins a host's and a client's screen through it.
#include "frontend/mpsetupnet.h"

#include <deque>
#include <string>
#include <vector>

#include "../gui/gui_fixture.h"
#include "app/statestack.h"
#include "missions/missionfile.h"
#include "missions/quick.h"
#include "missions/quicksetup.h"
#include "multi/netevents.h"
#include "platform/bytes.h"
#include "world/netdriver.h"

namespace {

using guitest::GuiTest;

enum Side { kHost = 0, kClient = 1 };

struct Send {
  int side, target;
  std::vector<uint8_t> data;
};

// The fake network: one event queue per side; `side` says whose handler is running.
struct FakeNet {
  int side = kHost;
  bool joined = false;  // route sends to the other side's queue (the loop)
  int clientIndex = 1;
  uint32_t ownIndex = 1;
  std::vector<Send> sends;
  std::deque<NetEvent> queues[2];
  std::vector<std::string> log;  // generate / read, in order
  int starts = 0;
};
FakeNet fake;

void Post(int side, uint16_t kind, uint16_t sender, const void* data, uint32_t length) {
  NetEvent e{};
  e.kind = kind;
  e.subKind = sender;
  if (data) std::memcpy(e.body, data, std::min<uint32_t>(length, sizeof e.body));
  e.bodyLength = length;
  fake.queues[side].push_back(e);
}

int FakeSend(int target, const void* data, int length) {
  const auto* p = static_cast<const uint8_t*>(data);
  fake.sends.push_back({fake.side, target, std::vector<uint8_t>(p, p + length)});
  if (!fake.joined) return 1;
  if (fake.side == kHost) {
    Post(kClient, 18, 0, data, uint32_t(length));
    if (target == -2) Post(kHost, 18, kNetEventLocalEcho, data, uint32_t(length));
  } else {
    Post(kHost, 18, uint16_t(fake.clientIndex), data, uint32_t(length));
  }
  return 1;
}
void FakeList(NetPlayerList* out) {
  *out = NetPlayerList{};
  out->ownIndex = fake.side == kHost ? 0 : fake.ownIndex;
}
int FakeHostIndex() { return 0; }
int FakeStartGame() { return ++fake.starts, 1; }
void FakeStartNow() {
  if (!fake.joined) return;
  Post(kHost, 10, 0, nullptr, 0);
  Post(kClient, 10, 0, nullptr, 0);
}
void FakeDrain(void* context, void (*handler)(void*, const NetEvent*)) {
  auto& q = fake.queues[fake.side];
  while (!q.empty()) {
    NetEvent e = q.front();
    q.pop_front();
    handler(context, &e);
  }
}
int FakeGenerate(int multiplayer) {
  fake.log.push_back((fake.side == kHost ? "host generate " : "client generate ") + std::to_string(multiplayer));
  return 1;
}
int FakeRead(const char* name, int seat) {
  fake.log.push_back((fake.side == kHost ? "host read " : "client read ") + std::string(name) + " " + std::to_string(seat));
  return 1;
}

// A set-up screen as the quick-mission screen builds it for a network game: the main window
// with the host's or client's handler chained before its own, the table frame with the
// forwarder, and the eight PLANES drop-downs (rows "0" .. "4").
struct Screen {
  GuiWindow* main = nullptr;
  GuiWindow* table = nullptr;
  GuiWindow* planes[2][4] = {};
};

void Chain(GuiWindow* w, GuiHandler h) { GuiSetUserSlot(w, 15, reinterpret_cast<uintptr_t>(GuiSetHandler(w, h))); }

Screen MakeScreen(GuiWindow* root, int side) {
  Screen s;
  GuiRect m{0, 40, 800, 460}, t{40, 50, 520, 380};
  s.main = GuiCreateWindow(root, &m, GuiWindowProc, -1, 0, nullptr, 1);
  s.table = GuiCreateWindow(s.main, &t, GuiWindowProc, -1, 0, nullptr, 1);
  Chain(s.main, side == kHost ? MpSetupHostProc : MpSetupClientProc);
  Chain(s.table, MpSetupForwardSelection);
  for (int side2 = 0; side2 < 2; ++side2)
    for (int f = 0; f < 4; ++f) {
      GuiRect r{10, 10 + 30 * (side2 * 4 + f), 60, 30 + 30 * (side2 * 4 + f)};
      GuiWindow* d = GuiCreateDropDown(s.table, &r, QuickRowId(side2, f), 0);
      for (const char* text : {"0", "1", "2", "3", "4"}) {
        GuiListItem item{};
        std::snprintf(item.text, sizeof item.text, "%s", text);
        GuiSendMessage(d, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
      }
      s.planes[side2][f] = d;
    }
  if (side == kHost) {
    QuickScreen = QuickSetupControls{};
    QuickScreen.main = s.main;
    QuickScreen.table = s.table;
    for (int a = 0; a < 2; ++a)
      for (int f = 0; f < 4; ++f) QuickScreen.flights[a][f][kQuickPlanes] = s.planes[a][f];
  }
  return s;
}

void Timer(const Screen& s, int side) {
  fake.side = side;
  GuiSendMessage(s.main, kGuiTimer, 0, 0);
}
void Select(const Screen& s, int side, int flightSide, int flight, int row) {
  fake.side = side;
  GuiSendMessage(s.planes[flightSide][flight], kGuiListSelect, GuiParam(row), 0);
}
int32_t Row(GuiWindow* list) { return GuiSendMessage(list, kGuiListGetSelection, 0, 0); }

std::vector<uint8_t> Selection(int32_t row, int32_t control, int32_t list) {
  std::vector<uint8_t> m(kMpSetupSelectionSize);
  MpSetupPackSelection(m.data(), row, control, list);
  return m;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> v, size_t n) {
  v.resize(n);
  return v;
}

class MpSetupTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    fake = FakeNet{};
    MpSetup = MpSetupState{};
    MpSetupNet = {FakeSend, FakeList, FakeHostIndex, FakeStartGame, FakeStartNow, FakeDrain, FakeGenerate, FakeRead};
    LobbyMissionTransferred = 1;
    MissionLoaded = 0;
    depth = StateStackDepth();
  }
  void TearDown() override {
    while (StateStackDepth() > depth) StateStackPop(&GameStates);
    MpSetupNet = MpSetupNetDefaults();
    QuickScreen = QuickSetupControls{};
    GuiTest::TearDown();
  }
  static int StateStackDepth() { return int(GameStates.count); }
  int depth = 0;
};

// The message is written field by field, little-endian, whatever the host's byte order.
TEST(MpSetupMessage, SelectionIsFourteenLittleEndianBytes) {
  uint8_t m[kMpSetupSelectionSize];
  MpSetupPackSelection(m, 3, 0x1234, -1);
  const uint8_t expected[] = {201, 0, 3, 0, 0, 0, 0x34, 0x12, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(m, m + 14), std::vector<uint8_t>(expected, expected + 14));
  int32_t row, control, list;
  EXPECT_EQ(MpSetupUnpackSelection(m, 13, &row, &control, &list), 0);
  ASSERT_EQ(MpSetupUnpackSelection(m, 14, &row, &control, &list), 1);
  EXPECT_EQ(row, 3);
  EXPECT_EQ(control, 0x1234);
  EXPECT_EQ(list, -1);
}

// Between two timer messages one selection leaves; the second waits for a change after the
// next timer message. The host sends to all, a client to its host.
TEST_F(MpSetupTest, OneSelectionBetweenTwoTimerMessages) {
  for (int side : {kHost, kClient}) {
    SCOPED_TRACE(side == kHost ? "host" : "client");
    fake.sends.clear();
    MpSetup = MpSetupState{};
    Screen s = MakeScreen(root, side);
    Select(s, side, 0, 0, 2);  // before the first timer message: nothing is sent
    EXPECT_TRUE(fake.sends.empty());
    Timer(s, side);
    fake.sends.clear();  // the host's first announcement
    Select(s, side, 1, 2, 3);
    Select(s, side, 0, 1, 4);
    ASSERT_EQ(fake.sends.size(), 1u);
    EXPECT_EQ(fake.sends[0].target, side == kHost ? -2 : 0);
    EXPECT_EQ(fake.sends[0].data, Selection(3, QuickRowId(1, 2), -1));
    fake.sends.clear();
    Timer(s, side);
    fake.sends.clear();
    Select(s, side, 0, 1, 1);
    ASSERT_EQ(fake.sends.size(), 1u);
    EXPECT_EQ(fake.sends[0].data, Selection(1, QuickRowId(0, 1), -1));
    GuiDestroyWindow(s.main);
  }
}

// The first eight timer messages announce the eight flights, one each, column by column.
TEST_F(MpSetupTest, HostAnnouncesEightFlightsOnePerTimerMessage) {
  Screen s = MakeScreen(root, kHost);
  for (int a = 0; a < 2; ++a)
    for (int f = 0; f < 4; ++f) Select(s, kHost, a, f, 1 + (a * 4 + f) % 4);
  ASSERT_TRUE(fake.sends.empty());
  for (int t = 0; t < 11; ++t) {
    fake.sends.clear();
    Timer(s, kHost);
    if (t < 8) {
      ASSERT_EQ(fake.sends.size(), 1u) << "timer " << t;
      EXPECT_EQ(fake.sends[0].data, Selection(1 + t % 4, QuickRowId(t / 4, t % 4), -1)) << "timer " << t;
    } else {
      EXPECT_TRUE(fake.sends.empty()) << "timer " << t;
    }
  }
}

// A 202 at a client writes its quick mission before the start event reads it with the own
// seat; a client whose index is not a seat does not start.
TEST_F(MpSetupTest, ClientGeneratesBeforeTheStartAndStartsOnlyFromASeat) {
  Screen s = MakeScreen(root, kClient);
  uint8_t generate[2] = {202, 0};
  for (uint32_t own : {5u, 8u}) {
    fake.log.clear();
    fake.ownIndex = own;
    Post(kClient, 18, 0, generate, 2);
    Post(kClient, 10, 0, nullptr, 0);
    int before = StateStackDepth();
    Timer(s, kClient);
    if (own == 5) {
      EXPECT_EQ(fake.log, (std::vector<std::string>{"client generate 1", "client read QuickMission.mis 5"}));
      EXPECT_EQ(StateStackDepth(), before + 1);
    } else {
      EXPECT_EQ(fake.log, (std::vector<std::string>{"client generate 1"}));
      EXPECT_EQ(StateStackDepth(), before);
    }
  }
}

// Who may drive the set-up: at a client its host alone; at the host a selection from any
// player, a generate or reset only as its own echo. Short or stray selections change nothing.
TEST_F(MpSetupTest, OnlyTheRightSenderDrivesTheSetup) {
  struct Case {
    const char* what;
    int side;
    std::vector<uint8_t> message;
    uint16_t sender;
    int planesRow;      // flight (0, 1)'s PLANES row afterwards (-1: none chosen)
    bool generated, reset;
  } cases[] = {
      {"client: the host's selection", kClient, Selection(3, QuickRowId(0, 1), -1), 0, 3, false, false},
      {"client: a peer's selection", kClient, Selection(3, QuickRowId(0, 1), -1), 2, -1, false, false},
      {"client: a peer's reset", kClient, {203, 0}, 2, -1, false, false},
      {"client: the host's reset", kClient, {203, 0}, 0, -1, false, true},
      {"client: a peer's generate", kClient, {202, 0}, 3, -1, false, false},
      {"host: a player's selection", kHost, Selection(2, QuickRowId(0, 1), -1), 4, 2, false, false},
      {"host: a player's generate", kHost, {202, 0}, 4, -1, false, false},
      {"host: its own generate", kHost, {202, 0}, kNetEventLocalEcho, -1, true, false},
      {"host: a player's reset", kHost, {203, 0}, 1, -1, false, false},
      {"a short selection", kHost, Cut(Selection(2, QuickRowId(0, 1), -1), 13), 1, -1, false, false},
      {"a selection naming no window", kHost, Selection(2, QuickRowId(0, 1), 777), 1, -1, false, false},
      {"a selection naming no control", kHost, Selection(2, 999, -1), 1, -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake = FakeNet{};
    MpSetup = MpSetupState{};
    Screen s = MakeScreen(root, c.side);
    if (c.side == kClient) {  // the reset acts on the quick-mission screen
      QuickScreen = QuickSetupControls{};
      QuickScreen.main = s.main;
    }
    Timer(s, c.side);
    Post(c.side, 18, c.sender, c.message.data(), uint32_t(c.message.size()));
    Timer(s, c.side);
    bool alive = GuiIsWindowAlive(s.main);
    EXPECT_EQ(!alive, c.reset);
    if (alive) EXPECT_EQ(Row(s.planes[0][1]), c.planesRow);
    EXPECT_EQ(!fake.log.empty(), c.generated);
    if (alive) GuiDestroyWindow(s.main);
  }
}

// A reset from the host takes the screen away; a selection behind it in the same drain finds
// no screen and changes nothing.
TEST_F(MpSetupTest, SelectionAfterAResetInOneDrain) {
  Screen s = MakeScreen(root, kClient);
  QuickScreen = QuickSetupControls{};
  QuickScreen.main = s.main;
  Timer(s, kClient);
  uint8_t reset[2] = {203, 0};
  std::vector<uint8_t> select = Selection(2, QuickRowId(0, 1), -1);
  Post(kClient, 18, 0, reset, 2);
  Post(kClient, 18, 0, select.data(), uint32_t(select.size()));
  Timer(s, kClient);
  EXPECT_FALSE(GuiIsWindowAlive(s.main));
  EXPECT_TRUE(fake.sends.empty());
}

// Unknown lobby types in one drain open one box; the rest are dropped.
TEST_F(MpSetupTest, UnknownTypesOpenOneBox) {
  Screen s = MakeScreen(root, kClient);
  Timer(s, kClient);
  static int boxes;
  boxes = 0;
  GuiModalPassHook = [](GuiWindow* panel) {
    ++boxes;  // each box is closed on its first pass
    GuiDestroyWindow(panel);
  };
  for (uint16_t type : {77, 300, 9999}) {
    uint8_t m[2];
    PutLeU16(m, type);
    Post(kClient, 18, 0, m, 2);
  }
  Timer(s, kClient);
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(fake.queues[kClient].empty());
  uint8_t m[2] = {77, 0};
  Post(kClient, 18, 0, m, 2);
  Timer(s, kClient);
  EXPECT_EQ(boxes, 2) << "a later drain may show the box again";
}

// The host's FLY with no plane in the first friendly flight: no machine could make the mission,
// so nothing is sent or started and the host is told why.
TEST_F(MpSetupTest, HostFlyWithoutAFriendlyPlaneStartsNothing) {
  fake.joined = true;
  Screen host = MakeScreen(root, kHost);
  Timer(host, kHost);
  static std::vector<std::string> titles;
  titles.clear();
  GuiModalPassHook = [](GuiWindow* panel) {
    titles.push_back(panel->text ? panel->text : "");
    GuiDestroyWindow(panel);
  };
  fake.sends.clear();
  fake.side = kHost;
  QuickSetup.flights[0][0].planes = 0;
  GuiSendMessage(host.main, kGuiCommand, 101, 0);
  GuiModalPassHook = nullptr;
  EXPECT_EQ(fake.starts, 0);
  EXPECT_TRUE(fake.sends.empty());
  EXPECT_EQ(titles, std::vector<std::string>{"plane required"});
}

// The scenario: a host's and a client's set-up screen joined through the fake network. The
// client's PLANES change reaches the host's control (and comes back once from the host), and
// the host's FLY makes both write the quick mission and read it with their seats.
TEST_F(MpSetupTest, MpSetupLoop) {
  fake.joined = true;
  fake.ownIndex = 1;
  Screen client = MakeScreen(root, kClient);
  Screen host = MakeScreen(root, kHost);
  auto tick = [&] {
    Timer(host, kHost);
    Timer(client, kClient);
  };
  for (int t = 0; t < 9; ++t) tick();  // the host's announcements (all "0": none) are over
  fake.sends.clear();
  Select(client, kClient, 1, 2, 4);
  for (int t = 0; t < 4; ++t) tick();
  EXPECT_EQ(Row(host.planes[1][2]), 4);
  EXPECT_EQ(Row(client.planes[1][2]), 4);
  // The request, the host's relay, and nothing more: no echo goes round again.
  size_t settled = fake.sends.size();
  EXPECT_EQ(settled, 2u);
  for (int t = 0; t < 4; ++t) tick();
  EXPECT_EQ(fake.sends.size(), settled);

  fake.side = kHost;
  QuickSetup.flights[0][0].planes = 2;
  GuiSendMessage(host.main, kGuiCommand, 101, 0);
  EXPECT_EQ(fake.starts, 1);
  tick();
  EXPECT_EQ(fake.log, (std::vector<std::string>{"host generate 1", "host read QuickMission.mis 8", "client generate 1",
                                                 "client read QuickMission.mis 1"}));
}

}  // namespace
