// The control generators OSC, RANDOM and CTRLENV.
#include <set>

#include "qavlnk/data_fixture.h"

namespace {

using namespace lnktest;

constexpr uint32_t kOne = LNK_ONE;

class Controls : public DataTest {
 protected:
  // One generator (object 0) with the given objects joined to its ports.
  uint32_t Generator(const std::string& function, const std::vector<std::pair<uint32_t, LnkObjectRecord>>& inputs,
                     QAVLEN_Result init = QAVLEN_OK) {
    NetDescription d;
    d.Add(Builtin(function));
    for (const auto& [port, object] : inputs) {
      const uint32_t o = d.Add(object);
      if (std::string(object.b) == "TestControl") {
        // A scripted control: its script is named after the port.
        d.Join(d.Add(Resource("P" + std::to_string(port) + ".TST")), 0, o, 0);
        d.Join(o, 1, 0, port);
      } else if (object.kind == LNKOBJ_FUNCTION) {
        d.Join(0, port, o, 0);  // a downstream function: the generator's output feeds its port 0
      } else {
        d.Join(o, 0, 0, port);
      }
    }
    const uint32_t network = Make(d);
    EXPECT_EQ(QAVLEN_InitLNKNetwork(network), init);
    return network;
  }
  static uint32_t At(uint32_t network, uint32_t timeMs, uint32_t port = 0) {
    uint32_t value = 0xDEAD;
    EXPECT_EQ(Read(network, 0, port, timeMs, &value), QAVLEN_OK);
    return value;
  }
};

TEST_F(Controls, OscillatorTogglesAtItsRate) {
  PutResource("RATE10.PRE", PresetBytes(10 * kOne));
  const uint32_t n = Generator("OSC", {{0, Constant("RATE10.PRE")}});
  std::vector<uint32_t> seen;
  for (uint32_t t : {10u, 60u, 110u, 160u, 210u, 210u, 299u, 300u}) seen.push_back(At(n, t, 3));
  EXPECT_EQ(seen, (std::vector<uint32_t>{kOne, kOne, 0, 0, kOne, kOne, kOne, 0}));
  EXPECT_EQ(Write(n, 0, 3, 0), QAVLEN_ERR_NET_BAD_PORT);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_INIT, nullptr, n, 0), QAVLEN_ERR_NET_ALREADY_INITIALISED);
  Done(n);
}

TEST_F(Controls, OscillatorGateRestartsThePulseOnARisingEdge) {
  const uint32_t n = Generator("OSC", {{0, Named("RATE")}, {1, Named("GATE")}});
  ASSERT_EQ(SetNamed(n, "RATE", 10 * kOne), QAVLEN_OK);
  EXPECT_EQ(At(n, 10), kOne);  // a named gate is open until it is set; next toggle due at 100
  ASSERT_EQ(SetNamed(n, "GATE", 0), QAVLEN_OK);
  EXPECT_EQ(At(n, 20), 0u);
  ASSERT_EQ(SetNamed(n, "GATE", kOne), QAVLEN_OK);  // rises at the last read's time, 20
  EXPECT_EQ(At(n, 30), kOne);                        // next due at 120
  EXPECT_EQ(At(n, 119), kOne);
  EXPECT_EQ(At(n, 125), 0u);                         // next due at 220
  // A written gate does not restart the pulse.
  ASSERT_EQ(Write(n, 0, 1, 0), QAVLEN_OK);
  EXPECT_EQ(At(n, 130), 0u);
  ASSERT_EQ(Write(n, 0, 1, kOne), QAVLEN_OK);
  EXPECT_EQ(At(n, 140), 0u);
  EXPECT_EQ(At(n, 220), kOne);
  // A rate below 1.0 holds the output at 0.
  ASSERT_EQ(Write(n, 0, 0, 0xFFFF), QAVLEN_OK);
  EXPECT_EQ(At(n, 400), 0u);
  Done(n);
}

TEST_F(Controls, OscillatorFunctionInputsAndTheirFailures) {
  PutControl("P0.TST", 10 * kOne);  // rate
  PutControl("P1.TST", 0);          // gate
  const uint32_t n = Generator("OSC", {{0, Plugin("TestControl")}, {1, Plugin("TestControl")}});
  EXPECT_EQ(At(n, 5), 0u);
  ControlScript("P1.TST")->value = kOne;
  EXPECT_EQ(At(n, 50), kOne);  // the gate rose at 50: next due at 150
  EXPECT_EQ(ControlScript("P0.TST")->lastTime, 50u);
  ControlScript("P0.TST")->answer = QAVLEN_ERR_NET_BAD_PORT;
  uint32_t value = 0;
  EXPECT_EQ(Read(n, 0, 3, 160, &value), QAVLEN_ERR_NET_BAD_PORT);
  ControlScript("P0.TST")->answer = 0;
  EXPECT_EQ(At(n, 160), kOne);  // the failed read took its time stamp: the output stands
  EXPECT_EQ(At(n, 170), 0u);
  const uint32_t reads = ControlScript("P0.TST")->reads;
  EXPECT_EQ(At(n, 170), 0u);    // once per time stamp
  EXPECT_EQ(ControlScript("P0.TST")->reads, reads);
  Done(n);
}

TEST_F(Controls, OscillatorJitterStaysWithinItsPercentage) {
  for (const uint32_t percent : {0u, 50u, 127u}) {
    const uint32_t n = Generator("OSC", {{0, Named("RATE")}, {2, Named("JITTER")}});
    ASSERT_EQ(SetNamed(n, "RATE", 10 * kOne), QAVLEN_OK);
    ASSERT_EQ(SetNamed(n, "JITTER", percent * kOne), QAVLEN_OK);
    std::vector<uint32_t> toggles;
    uint32_t last = 0;
    for (uint32_t t = 1; t <= 5000; ++t) {
      const uint32_t v = At(n, t);
      if (v != last) toggles.push_back(t);
      last = v;
    }
    std::set<uint32_t> intervals;
    for (size_t i = 2; i < toggles.size(); ++i) intervals.insert(toggles[i] - toggles[i - 1]);
    ASSERT_FALSE(intervals.empty());
    if (percent == 0) {
      EXPECT_EQ(intervals, std::set<uint32_t>{100});
    } else {
      EXPECT_GT(intervals.size(), 3u);
      // Due times stay ahead of 0 even when a draw above 100 percent takes more than the
      // interval; a toggle comes at most once per read.
      EXPECT_GE(*intervals.begin(), 1u);
      EXPECT_LE(*intervals.rbegin(), 100 + percent + 1);
      if (percent == 50) EXPECT_GE(*intervals.begin(), 49u);
    }
    Done(n);
  }
}

// An oscillator whose rate follows its own pulse through an envelope: the reads meet the
// time stamp each generator took and end there.
TEST_F(Controls, AGeneratorFedBackIntoItselfIsReadOncePerTimeStamp) {
  PutResource("E.ENV", EnvelopeBytes({{0, 10 * kOne}, {kOne, 20 * kOne}}));
  NetDescription d;
  const uint32_t osc = d.Add(Builtin("OSC"));
  const uint32_t env = d.Add(Builtin("CTRLENV"));
  d.Join(env, 5, osc, 0);
  d.Join(osc, 3, env, 0);
  d.Join(d.Add(Resource("E.ENV")), 0, env, 1);
  const uint32_t n = Make(d);
  ASSERT_EQ(QAVLEN_InitLNKNetwork(n), QAVLEN_OK);
  ASSERT_EQ(Write(n, env, 0, kOne / 2), QAVLEN_OK);  // so the first pulse read is a change
  std::vector<uint32_t> toggles;
  uint32_t last = 0;
  for (uint32_t t = 1; t <= 400; ++t) {
    const uint32_t v = At(n, t, 3);
    if (v != last) toggles.push_back(t);
    last = v;
  }
  // The rate of each interval is read before its toggle: 10.0 while low, 20.0 while high.
  EXPECT_EQ(toggles, (std::vector<uint32_t>{1, 100, 150, 250, 300, 400}));
  Done(n);
}

TEST_F(Controls, RandomValuesKeepToTheirBounds) {
  uint32_t n = Generator("RANDOM", {{0, Named("LO")}, {1, Named("HI")}, {2, Builtin("DIST16")}});
  ASSERT_EQ(SetNamed(n, "HI", 0), QAVLEN_OK);
  for (uint32_t t = 1; t < 20; ++t) EXPECT_EQ(At(n, t, 2), 0u);
  ASSERT_EQ(SetNamed(n, "LO", 0x8000), QAVLEN_OK);
  ASSERT_EQ(SetNamed(n, "HI", 0x10000), QAVLEN_OK);
  std::set<uint32_t> seen;
  for (uint32_t t = 20; t < 220; ++t) {
    const uint32_t v = At(n, t, 2);
    EXPECT_GE(v, 0x8000u);
    EXPECT_LE(v, 0x10000u);
    EXPECT_EQ(At(n, t, 2), v);  // the same time stamp, the same value
    seen.insert(v);
  }
  EXPECT_GT(seen.size(), 50u);
  // No value lies between bounds that cross: the lower one is the answer.
  ASSERT_EQ(Write(n, 0, 0, 0x30000), QAVLEN_OK);
  EXPECT_EQ(At(n, 300, 2), 0x30000u);
  // Bounds that the halving can hardly ever land in end after a bounded search.
  ASSERT_EQ(Write(n, 0, 0, 0x12345), QAVLEN_OK);
  ASSERT_EQ(Write(n, 0, 1, 0x12345), QAVLEN_OK);
  EXPECT_EQ(At(n, 301, 2), 0x12345u);
  EXPECT_EQ(Write(n, 0, 2, 0), QAVLEN_ERR_NET_BAD_PORT);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPMODE, nullptr, n, 0), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  Done(n);

  n = Generator("RANDOM", {{2, Builtin("DIST16")}});  // unjoined bounds: 0 and 0x7FFFFFFF
  for (uint32_t t = 1; t < 50; ++t) EXPECT_LE(At(n, t, 2), 0x7FFF7FFFu);
  Done(n);
  n = Generator("RANDOM", {}, QAVLEN_ERR_NET_REQUIRED_PORT);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SHUTDOWN, nullptr, n, 0), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(n), QAVLEN_OK);
}

class Envelope : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    PutResource("E.ENV", EnvelopeBytes({{0, 0}, {kOne, 2 * kOne}}));
  }
};

TEST_F(Envelope, MapsThroughItsPoints) {
  const uint32_t n = Generator("CTRLENV", {{0, Named("X")}, {1, Resource("E.ENV")}, {5, Builtin("DIST16")}});
  struct Case {
    uint32_t in, out;
  };
  uint32_t t = 1;
  for (const Case c : {Case{kOne / 2, kOne}, Case{0xFFF9, 129761}, Case{3 * kOne, 2 * kOne}, Case{0, 0}}) {
    ASSERT_EQ(SetNamed(n, "X", c.in), QAVLEN_OK);
    EXPECT_EQ(At(n, t++, 5), c.out) << c.in;
  }
  ASSERT_EQ(Write(n, 0, 0, kOne / 4), QAVLEN_OK);
  EXPECT_EQ(At(n, t - 1, 5), 0u);  // the same time stamp: no new computation
  EXPECT_EQ(At(n, t, 5), kOne / 2);
  EXPECT_EQ(Write(n, 0, 1, 0), QAVLEN_ERR_NET_BAD_PORT);
  EXPECT_EQ(Write(n, 0, 5, 0), QAVLEN_ERR_NET_BAD_PORT);
  Done(n);
}

TEST_F(Envelope, SmoothingGlidesTowardsEachNewTarget) {
  PutResource("QUARTER.PRE", PresetBytes(kOne / 4));
  PutResource("E.ENV", EnvelopeBytes({{0, 0}, {2 * kOne, 2 * kOne}}));
  const uint32_t n = Generator("CTRLENV", {{0, Named("X")}, {1, Resource("E.ENV")}, {4, Constant("QUARTER.PRE")}});
  ASSERT_EQ(SetNamed(n, "X", kOne), QAVLEN_OK);
  std::vector<uint32_t> seen;
  for (uint32_t t = 1; t <= 6; ++t) seen.push_back(At(n, t));
  EXPECT_EQ(seen, (std::vector<uint32_t>{0, kOne / 4, kOne / 2, 3 * kOne / 4, kOne, kOne}));
  Done(n);
}

TEST_F(Envelope, AFunctionInputComputesOnlyWhenItChanges) {
  PutControl("P0.TST", kOne / 2);
  PutControl("P4.TST", 0);  // smoothing
  const uint32_t n = Generator("CTRLENV", {{0, Plugin("TestControl")}, {1, Resource("E.ENV")}, {4, Plugin("TestControl")}});
  EXPECT_EQ(At(n, 1), kOne);
  EXPECT_EQ(ControlScript("P4.TST")->reads, 1u);
  EXPECT_EQ(At(n, 2), kOne);
  EXPECT_EQ(ControlScript("P4.TST")->reads, 1u);  // unchanged input: the others are not read
  ControlScript("P0.TST")->value = kOne / 4;
  ControlScript("P4.TST")->answer = QAVLEN_ERR_NET_BAD_PORT;
  uint32_t value = 0;
  EXPECT_EQ(Read(n, 0, 5, 3, &value), QAVLEN_ERR_NET_BAD_PORT);
  ControlScript("P4.TST")->answer = 0;
  EXPECT_EQ(At(n, 3), kOne);  // the failed read took its time stamp and the new input
  EXPECT_EQ(At(n, 4), kOne);  // so nothing has changed since
  ControlScript("P0.TST")->value = 3 * kOne / 4;
  EXPECT_EQ(At(n, 5), 3 * kOne / 2);
  Done(n);
}

TEST_F(Envelope, DeviationsStayWithinTheirPercentage) {
  PutResource("E.ENV", EnvelopeBytes({{0, 0}, {100 * kOne, 100 * kOne}}));
  struct Case {
    uint32_t mode;
    uint32_t low, high;  // bounds of the output for an input of 50.0, random 11.0 (r < 11)
  };
  for (const Case c : {Case{0, 45 * kOne, 50 * kOne}, Case{kOne, 50 * kOne, 55 * kOne},
                       Case{2 * kOne, 45 * kOne, 55 * kOne}, Case{3 * kOne, 45 * kOne, 50 * kOne},
                       Case{4 * kOne, 50 * kOne, 55 * kOne}, Case{5 * kOne, 50 * kOne, 50 * kOne}}) {
    const uint32_t n =
        Generator("CTRLENV", {{0, Named("X")}, {1, Resource("E.ENV")}, {2, Named("R")}, {3, Named("M")}});
    ASSERT_EQ(SetNamed(n, "X", 50 * kOne), QAVLEN_OK);
    ASSERT_EQ(SetNamed(n, "R", 11 * kOne), QAVLEN_OK);
    ASSERT_EQ(SetNamed(n, "M", c.mode), QAVLEN_OK);
    std::set<uint32_t> seen;
    for (uint32_t t = 1; t <= 300; ++t) {
      const uint32_t v = At(n, t);
      EXPECT_GE(v, c.low) << c.mode;
      EXPECT_LE(v, c.high) << c.mode;
      seen.insert(v);
    }
    EXPECT_EQ(seen.size() > 1, c.low != c.high) << c.mode;
    Done(n);
  }
}

TEST_F(Envelope, RefusesEnvelopesItCannotHold) {
  std::vector<std::pair<uint32_t, uint32_t>> nine;
  for (uint32_t i = 0; i < 9; ++i) nine.push_back({i * kOne, i * kOne});
  std::vector<uint8_t> truncated = EnvelopeBytes({{0, 0}, {kOne, kOne}});
  truncated.resize(truncated.size() - 1);
  for (const std::vector<uint8_t>& bad : {EnvelopeBytes(nine), EnvelopeBytes({}), truncated}) {
    PutResource("E.ENV", bad);
    const uint32_t before = Used(QAVLEN_MEM_FIXED);
    const uint32_t n = Generator("CTRLENV", {{0, Named("X")}, {1, Resource("E.ENV")}}, QAVLEN_ERR_NET_INCOMPATIBLE);
    EXPECT_EQ(Used(QAVLEN_MEM_FIXED), before);
    EXPECT_EQ(QAVLEN_DestroyLNKNetwork(n), QAVLEN_OK);
  }
  // Eight points are held; the output plug leads only to functions taking control values.
  nine.pop_back();
  PutResource("E.ENV", EnvelopeBytes(nine));
  uint32_t n = Generator("CTRLENV", {{0, Named("X")}, {1, Resource("E.ENV")}});
  ASSERT_EQ(SetNamed(n, "X", 7 * kOne + 5), QAVLEN_OK);
  EXPECT_EQ(At(n, 1), 7 * kOne);
  Done(n);
  n = Generator("CTRLENV", {{0, Named("X")}, {1, Resource("E.ENV")}, {5, Plugin("TestSink")}},
                QAVLEN_ERR_NET_INCOMPATIBLE);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(n), QAVLEN_OK);
  n = Generator("CTRLENV", {{1, Resource("E.ENV")}}, QAVLEN_ERR_NET_REQUIRED_PORT);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(n), QAVLEN_OK);
  n = Generator("CTRLENV", {{0, Named("X")}, {1, Named("E.ENV")}}, QAVLEN_ERR_NET_INCOMPATIBLE);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(n), QAVLEN_OK);
}

}  // namespace
