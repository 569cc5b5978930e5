// The network event queue from two threads, and the list rows kept in step with events.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gui/gui.h"
#include "gui/gui_fixture.h"
#include "multi/lobby.h"
#include "multi/netcore.h"
#include "multi/netevents.h"
#include "platform/bytes.h"
#include "world/classes.h"

// Drives the network event queue and two things fed by the network, the list rows and the message
// boxes. The queue tests start with NetEventsInit for an empty queue, post numbered or tiny
// bodies, and let a drain hand them to a handler that gets its state through a void pointer. The
// row tests skip the queue: they build an event by hand, pass it to the list update and read the
// row back from a real list box. The last test seats two players, has the host ask for the taken
// plane, and inspects the resulting box from inside its modal loop.
TEST(NetEvents, PostedFromTwoThreadsWhileDraining) {
  NetEventsInit();
  constexpr int kEach = 5000;
  // Each poster lowers this after its last post, so zero means that nothing more will be queued.
  std::atomic<int> running{2};
  auto poster = [&](int kind) {
    for (int i = 0; i < kEach; ++i) {
      uint32_t n = static_cast<uint32_t>(i);
      NetEventsPost(kind, 0, &n, sizeof n);
    }
    running--;
  };
  std::thread a(poster, 1), b(poster, 2);
  struct Seen {
    // Indexed by event kind: the posters use 1 and 2, so slot 0 stays zero.
    int next[3] = {0, 0, 0};
    bool inOrder = true;
  } seen;
  auto handler = [](void* c, const NetEvent* e) {
    auto* s = static_cast<Seen*>(c);
    // The two kinds may interleave freely, so order is checked within a kind. A lost event shows
    // too: if body 7 vanished, 8 would arrive while 7 is expected.
    if (LeU32(e->body) != static_cast<uint32_t>(s->next[e->kind])) s->inOrder = false;
    s->next[e->kind]++;
  };
  while (running > 0) NetEventsDrain(&seen, handler);
  a.join();
  b.join();
  // Posts can land after the loop's last drain has finished and before it reads zero, so one more
  // drain is needed once both threads have ended.
  NetEventsDrain(&seen, handler);
  EXPECT_EQ(seen.next[1], kEach);
  EXPECT_EQ(seen.next[2], kEach);
  EXPECT_TRUE(seen.inOrder);
}

TEST(NetEvents, DrainDeliversWhatAHandlerPosts) {
  NetEventsInit();
  int calls = 0;
  NetEventsDrain(&calls, [](void* c, const NetEvent*) { ++*static_cast<int*>(c); });
  EXPECT_EQ(calls, 0) << "an empty queue calls nothing";
  NetEventsPost(5, 0, "hi", 3);
  NetEventsDrain(&calls, [](void* c, const NetEvent* e) {
    // Posts on the first call only; a post on every call would keep refilling the queue. Kind 5
    // makes calls 1, and the kind 10 posted here makes it 2 within the same drain.
    if (++*static_cast<int*>(c) == 1) NetEventsPost(10, 0, nullptr, 0);
    (void)e;
  });
  EXPECT_EQ(calls, 2);
}

TEST(NetEvents, AQueueNobodyDrainsKeepsItsNewestEvents) {
  NetEventsInit();
  // Posts ten more than the queue holds, with bodies counting from 0. Bodies 0 to 9 give way, so
  // the first one drained is 10.
  for (uint32_t i = 0; i < kNetEventsMax + 10; ++i) NetEventsPost(11, 0, &i, sizeof i);
  EXPECT_EQ(NetEventsCount(), kNetEventsMax);
  uint32_t first = 0;
  int drained = 0;
  struct Got {
    uint32_t* first;
    int* drained;
  } got{&first, &drained};
  NetEventsDrain(&got, [](void* c, const NetEvent* e) {
    auto* g = static_cast<Got*>(c);
    if ((*g->drained)++ == 0) *g->first = LeU32(e->body);
  });
  EXPECT_EQ(first, 10u);
  EXPECT_EQ(drained, kNetEventsMax);
}

TEST(NetEvents, BodyCopiesOnlyWhatWasGiven) {
  NetEventsInit();
  char three[3] = {'a', 'b', 'c'};  // a 512-byte copy from here would read past it
  NetEventsPost(5, 0, three, sizeof three);
  NetEventsDrain(nullptr, [](void*, const NetEvent* e) {
    EXPECT_EQ(e->bodyLength, 3u);
    EXPECT_EQ(e->body[2], 'c');
    // The byte just past the given length reads as zero.
    EXPECT_EQ(e->body[3], 0);
  });
  // A second start frees the first queue and what it held (the leak checker sees it).
  NetEventsPost(1, 0, nullptr, 0);
  NetEventsInit();
  EXPECT_EQ(NetEventsCount(), 0);
}

namespace {

NetEvent InfoEvent(int kind, int sub, uint32_t address, uint32_t status, const char* callsign, uint32_t lifetime) {
  NetEvent e{};
  e.kind = static_cast<uint16_t>(kind);
  e.subKind = static_cast<uint16_t>(sub);
  NetAddressWrite(e.body, NetAddress{1, 0, address, {}});
  PutLeU32(e.body + kNetInfoStatus, status);
  // Cuts a callsign to 31 characters plus its terminator.
  std::snprintf(reinterpret_cast<char*>(e.body + kNetInfoCallsign), 32, "%s", callsign);
  PutLeU32(e.body + kNetInfoLifetime, lifetime);
  return e;
}

std::string RowText(GuiWindow* list, int i) {
  GuiListItem item{};
  GuiSendMessage(list, kGuiListGetItem, i, reinterpret_cast<intptr_t>(&item));
  return item.text;
}

// Points at the row data the list item refers to, so read it before an event or a clear removes
// the row.
NetListRow* Row(GuiWindow* list, int i) {
  GuiListItem item{};
  GuiSendMessage(list, kGuiListGetItem, i, reinterpret_cast<intptr_t>(&item));
  return reinterpret_cast<NetListRow*>(item.data1);
}

// The rows live in a real list box: a GUI session on the data kit's GUI data.
class NetListRows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { guitest::GuiEnvironment::Start(); }
  void SetUp() override { ASSERT_EQ(GuiOpenSession(guitest::Recorder, 0), 1); }
  void TearDown() override { GuiCloseSession(); }
  GuiWindow* MakeList(int32_t id) {
    GuiRect r{10, 10, 210, 210};
    return GuiCreateListBox(GuiGetRootWindow(), &r, id, 0);
  }
};

}  // namespace

TEST_F(NetListRows, GamesKeepTheirTextAndGetANewExpiry) {
  GuiWindow* list = MakeList(1);
  NetEvent found = InfoEvent(11, 0, 0x7F000001, 0, "Blue1", 18);
  NetListUpdateFromEvent(list, &found);
  ASSERT_EQ(GuiSendMessage(list, kGuiListCount, 0, 0), 1);
  EXPECT_EQ(RowText(list, 0), "Blue1");
  uint32_t first = Row(list, 0)->expiry;
  found = InfoEvent(11, 0, 0x7F000001, 0, "Other", 75);
  NetListUpdateFromEvent(list, &found);
  EXPECT_EQ(GuiSendMessage(list, kGuiListCount, 0, 0), 1);
  EXPECT_EQ(RowText(list, 0), "Blue1");
  // Lifetimes are in seconds and expiries in milliseconds: 75 - 18 = 57 s, or 57000. Time passing
  // between the two updates can only add to that, and the unsigned difference survives a wrap of
  // the clock.
  EXPECT_GE(Row(list, 0)->expiry - first, 57000u);
  // The callsign is empty here, so the row has to be found by its address.
  NetEvent gone = InfoEvent(11, 1, 0x7F000001, 0, "", 0);
  NetListUpdateFromEvent(list, &gone);
  EXPECT_EQ(GuiSendMessage(list, kGuiListCount, 0, 0), 0);
  GuiDestroyWindow(list);
}

TEST_F(NetListRows, PlayerStatusRewritesTheText) {
  GuiWindow* list = MakeList(2);
  NetEvent joined = InfoEvent(12, 0, 0x7F000002, 0x0101, "Red2", 0);
  NetListUpdateFromEvent(list, &joined);
  EXPECT_EQ(RowText(list, 0), "Red2  Axis  Ready");
  // Same address as the join, so the row is reused, but here its text is rebuilt from the new
  // status, unlike a game's row.
  NetEvent status = InfoEvent(16, 0, 0x7F000002, 0x0000, "Red2", 0);
  NetListUpdateFromEvent(list, &status);
  EXPECT_EQ(RowText(list, 0), "Red2  Allied  ");
  NetEvent other = InfoEvent(12, 0, 0x7F000003, 0, "Green3", 0);
  NetListUpdateFromEvent(list, &other);
  EXPECT_EQ(GuiSendMessage(list, kGuiListCount, 0, 0), 2);
  NetListClear(list);
  EXPECT_EQ(GuiSendMessage(list, kGuiListCount, 0, 0), 0);
  GuiDestroyWindow(list);
}

// ---- The network's boxes ----

namespace {

struct BoxWatch {
  int shown = 0;
  bool lockFree = false;
};
// At namespace scope so that the captureless hook and the thread it starts can both reach it.
BoxWatch Watch;

void OwnHawk(char out[30]) {
  std::memset(out, 0, 30);
  std::memcpy(out, "Hawk", 4);
}
int IndexZero() { return 0; }

class NetBoxes : public guitest::GuiTest {
 protected:
  void TearDown() override {
    LobbyNet = LobbyNetDefaults();
    Lobby = LobbyState{};
    guitest::GuiTest::TearDown();
  }
};

}  // namespace

// The host asks for an aircraft another player sits in and is refused with a box. The box is up
// while the network's lock is free (a modal loop under it would stop the network's thread for as
// long as the box stays), and a box raised while it is up is dropped, not stacked on it.
TEST_F(NetBoxes, TheHostsRefusedRequestWaitsForNoLock) {
  LobbyNet.ownCallsign = OwnHawk;
  LobbyNet.hostIndex = IndexZero;
  // Own index equal to host index makes this player the host.
  LobbyNet.ownIndex = IndexZero;
  std::vector<Aircraft> planes(2);
  for (Aircraft& a : planes) a.side = 1;
  SeatTableClear();
  for (Aircraft& a : planes) SeatTableAddPlane(&a);
  SeatTableAddPlayer("Hawk", 0);
  SeatTableAddPlayer("Raven", 0);
  SeatTableAutoAssign();
  // Confirms the seating the refusal depends on: Raven, player 1, holds plane 1.
  ASSERT_EQ(SeatTablePlayerOfPlane(1, nullptr), 1);
  Watch = {};
  GuiModalPassHook = [](GuiWindow* panel) {
    ++Watch.shown;
    // Tried from another thread, because a try by the thread that might hold the lock would not
    // give a reliable answer. The join makes the result ready before the hook goes on.
    std::thread([] {
      Watch.lockFree = NetLock().try_lock();
      if (Watch.lockFree) NetLock().unlock();
    }).join();
    // Raised only from the first box; if boxes did stack, the hook would run again, and this check
    // keeps it from recursing without end.
    if (Watch.shown == 1) NetShowError("a second box");
    GuiDestroyWindow(panel);
  };
  testing::internal::CaptureStderr();
  EXPECT_EQ(LobbyRequestPlane(&planes[1]), 0);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Watch.shown, 1);
  EXPECT_TRUE(Watch.lockFree);
  EXPECT_EQ(log, "network: box dropped (one is up): Error: a second box\n");
  // The dropped box leaves the last shown error alone.
  EXPECT_STREQ(NetLastShownError(), "ERROR|Requested plane already assigned to: Raven ");
}
