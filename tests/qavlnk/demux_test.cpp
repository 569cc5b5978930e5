// The control demultiplexer CTRLDEMUX: routing by selector, with and without a sync input.
#include "qavlnk/data_fixture.h"

namespace {

using namespace lnktest;

constexpr uint32_t kOne = LNK_ONE;

// A demultiplexer (object 0) whose input is the scripted control "IN.TST" and whose selector is
// the named value "SEL"; the sync input is the scripted control "SYNC.TST", the named value
// "SYNC", or none.
class Demux : public DataTest {
 protected:
  enum class Sync { None, Function, Named };
  uint32_t Build(Sync sync) {
    PutControl("IN.TST", 0);
    PutControl("SYNC.TST", 0);
    NetDescription d;
    d.Add(Builtin("CTRLDEMUX"));
    d.Join(AddScripted(d, "TestControl", "IN.TST"), 1, 0, 0);
    d.Join(d.Add(Named("SEL")), 0, 0, 1);
    if (sync == Sync::Function) d.Join(AddScripted(d, "TestControl", "SYNC.TST"), 1, 0, 2);
    if (sync == Sync::Named) d.Join(d.Add(Named("SYNC")), 0, 0, 2);
    return Started(d);
  }
  // The eight plugs at time t.
  static std::vector<uint32_t> Plugs(uint32_t network, uint32_t t) {
    std::vector<uint32_t> out;
    for (uint32_t port = 3; port <= 10; ++port) {
      uint32_t v = 0xDEAD;
      EXPECT_EQ(Read(network, 0, port, t, &v), QAVLEN_OK);
      out.push_back(v);
    }
    return out;
  }
  static void Input(uint32_t value) { ControlScript("IN.TST")->value = value; }
};

TEST_F(Demux, RoutesTheInputToTheSelectedPlugOncePerTimeStamp) {
  const uint32_t n = Build(Sync::None);
  ASSERT_EQ(SetNamed(n, "SEL", 2 * kOne), QAVLEN_OK);
  std::vector<uint32_t> plug3;
  uint32_t t = 1;
  for (uint32_t pulse : {0u, kOne, 0u}) {
    Input(pulse);
    plug3.push_back(Plugs(n, t++)[2]);
  }
  EXPECT_EQ(plug3, (std::vector<uint32_t>{0, kOne, 0}));
  Input(kOne);
  EXPECT_EQ(Plugs(n, t++), (std::vector<uint32_t>{0, 0, kOne, 0, 0, 0, 0, 0}));
  ASSERT_EQ(SetNamed(n, "SEL", 3 * kOne), QAVLEN_OK);
  EXPECT_EQ(Plugs(n, t++), (std::vector<uint32_t>{0, 0, kOne, kOne, 0, 0, 0, 0}));  // plug 3 keeps its value
  // A time stamp not greater than the last routes nothing.
  Input(5 * kOne);
  EXPECT_EQ(Plugs(n, t - 1)[3], kOne);
  EXPECT_EQ(Plugs(n, 1)[3], kOne);
  // Selector 8.0 or more routes nothing; 7.5 routes to plug 8.
  ASSERT_EQ(SetNamed(n, "SEL", 8 * kOne), QAVLEN_OK);
  EXPECT_EQ(Plugs(n, t++), (std::vector<uint32_t>{0, 0, kOne, kOne, 0, 0, 0, 0}));
  ASSERT_EQ(SetNamed(n, "SEL", 7 * kOne + kOne / 2), QAVLEN_OK);
  EXPECT_EQ(Plugs(n, t++)[7], 5 * kOne);
  Done(n);
}

TEST_F(Demux, ASyncFunctionRoutesOnlyOnItsRisingEdges) {
  const uint32_t n = Build(Sync::Function);
  ASSERT_EQ(SetNamed(n, "SEL", 0), QAVLEN_OK);
  Input(kOne);
  EXPECT_EQ(Plugs(n, 1)[0], 0u);  // sync low: nothing routed
  ControlScript("SYNC.TST")->value = kOne;
  EXPECT_EQ(Plugs(n, 2)[0], kOne);  // the rise routes
  Input(2 * kOne);
  EXPECT_EQ(Plugs(n, 3)[0], kOne);  // still high: no new routing
  ControlScript("SYNC.TST")->value = 0;
  EXPECT_EQ(Plugs(n, 4)[0], kOne);
  ControlScript("SYNC.TST")->value = kOne;
  Input(3 * kOne);
  // A failing read of the input is returned and routes nothing.
  ControlScript("IN.TST")->answer = QAVLEN_ERR_NET_BAD_PORT;
  uint32_t v = 0;
  EXPECT_EQ(Read(n, 0, 3, 5, &v), QAVLEN_ERR_NET_BAD_PORT);
  ControlScript("IN.TST")->answer = 0;
  EXPECT_EQ(Plugs(n, 5)[0], kOne);  // the sync's rise was taken by the failed read
  Done(n);
}

TEST_F(Demux, ANamedSyncRoutesWhenItRises) {
  const uint32_t n = Build(Sync::Named);
  ASSERT_EQ(SetNamed(n, "SEL", 4 * kOne), QAVLEN_OK);
  Input(6 * kOne);
  ASSERT_EQ(SetNamed(n, "SYNC", kOne), QAVLEN_OK);
  EXPECT_EQ(ControlScript("IN.TST")->lastTime, 0u);  // read with time stamp 0
  std::vector<uint32_t> plugs;
  for (uint32_t port = 3; port <= 10; ++port) {
    uint32_t v = 0;
    ASSERT_EQ(Read(n, 0, port, 0, &v), QAVLEN_OK);  // time 0: no routing of its own
    plugs.push_back(v);
  }
  EXPECT_EQ(plugs, (std::vector<uint32_t>{0, 0, 0, 0, 6 * kOne, 0, 0, 0}));
  Input(7 * kOne);
  ASSERT_EQ(SetNamed(n, "SYNC", 2 * kOne), QAVLEN_OK);  // no edge
  EXPECT_EQ(Plugs(n, 0)[4], 6 * kOne);
  Done(n);
}

// An output fed back to the input through an OR: the read of the output meets the time stamp
// the demultiplexer took and ends there.
TEST_F(Demux, AnOutputFedBackToTheInputIsReadOncePerTimeStamp) {
  NetDescription d;
  const uint32_t demux = d.Add(Builtin("CTRLDEMUX"));
  const uint32_t any = d.Add(Builtin("OR"));
  d.Join(demux, 3, any, 0);
  d.Join(d.Add(Named("KICK")), 0, any, 1);
  d.Join(any, 8, demux, 0);
  d.Join(any, 8, d.Add(Builtin("DIST16")), 0);
  const uint32_t n = Started(d);
  EXPECT_EQ(Plugs(n, 1)[0], 0u);
  ASSERT_EQ(SetNamed(n, "KICK", kOne), QAVLEN_OK);
  EXPECT_EQ(Plugs(n, 2)[0], kOne);
  ASSERT_EQ(SetNamed(n, "KICK", 0), QAVLEN_OK);
  EXPECT_EQ(Plugs(n, 3)[0], kOne);  // the OR reads the plug's last value: the loop holds it
  Done(n);
}

TEST_F(Demux, PortsAndCommands) {
  const uint32_t n = Build(Sync::None);
  uint32_t v = 0;
  EXPECT_EQ(Read(n, 0, 2, 1, &v), QAVLEN_ERR_NET_BAD_PORT);
  EXPECT_EQ(Read(n, 0, 11, 1, &v), QAVLEN_ERR_NET_BAD_PORT);
  EXPECT_EQ(Write(n, 0, 0, 0), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_TALK, nullptr, n, 0), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPMODE, nullptr, n, 0), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPING, nullptr, n, 0), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_INIT, nullptr, n, 0), QAVLEN_ERR_NET_ALREADY_INITIALISED);
  EXPECT_EQ(QAVLEN_ShutDownLNKNetwork(n), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SHUTDOWN, nullptr, n, 0), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(Read(n, 0, 3, 9, &v), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(Read(n, 0, 2, 9, &v), QAVLEN_ERR_NET_BAD_PORT);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(n), QAVLEN_OK);

  // The input is required; a plug must lead to a function that takes control values.
  struct Case {
    bool input;
    LnkObjectRecord plug;
    QAVLEN_Result rc;
  };
  for (const Case& c : {Case{false, Builtin("DIST16"), QAVLEN_ERR_NET_REQUIRED_PORT},
                        Case{true, Named("P"), QAVLEN_ERR_NET_INCOMPATIBLE},
                        Case{true, Plugin("TestSink"), QAVLEN_ERR_NET_INCOMPATIBLE},
                        Case{true, Builtin("DIST16"), QAVLEN_OK}}) {
    NetDescription d;
    d.Add(Builtin("CTRLDEMUX"));
    if (c.input) d.Join(d.Add(Named("IN")), 0, 0, 0);
    d.Join(0, 6, d.Add(c.plug), 0);
    const uint32_t m = Make(d);
    EXPECT_EQ(QAVLEN_InitLNKNetwork(m), c.rc);
    if (c.rc == QAVLEN_OK) {
      ASSERT_EQ(SetNamed(m, "IN", 9 * kOne), QAVLEN_OK);  // the named selector is 0 until set
      EXPECT_EQ(Plugs(m, 1)[0], 9 * kOne);
      EXPECT_EQ(QAVLEN_ShutDownLNKNetwork(m), QAVLEN_OK);
    }
    EXPECT_EQ(QAVLEN_DestroyLNKNetwork(m), QAVLEN_OK);
  }
}

}  // namespace
