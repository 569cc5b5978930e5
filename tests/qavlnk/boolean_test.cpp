// AND, OR, NOT and the control distributor DIST16.
#include <string>
#include <vector>

#include "qavlnk/lnk_fixture.h"

namespace {

using namespace lnktest;

class Boolean : public LnkTest {
 protected:
  // A constant value record: 8 bytes of header then the value.
  void Constant(const std::string& file, uint32_t value) {
    NamePair name{};
    std::strncpy(name.file, file.c_str(), sizeof name.file - 1);
    uint32_t handle = 0;
    ASSERT_EQ(QAVLEN_AllocMEMBuffer(&name, QAVLEN_MEM_FIXED, 12, nullptr, &handle), QAVLEN_OK);
    void* at = nullptr;
    ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE, &at), QAVLEN_OK);
    std::memset(at, 0, 12);
    std::memcpy(static_cast<uint8_t*>(at) + 8, &value, 4);
    QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE);
  }
  // A gate (object 0) whose output goes to a distributor (object 1); inputs named by port.
  uint32_t Gate(const std::string& function, const std::vector<std::pair<uint32_t, LnkObjectRecord>>& inputs) {
    NetDescription d;
    const uint32_t gate = d.Add(Builtin(function));
    const uint32_t sink = d.Add(Builtin("DIST16"));
    d.Join(gate, function == "NOT" ? 1 : 8, sink, 0);
    for (const auto& [port, object] : inputs) d.Join(d.Add(object), 0, gate, port);
    const uint32_t network = Make(d);
    EXPECT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_OK);
    return network;
  }
  static uint32_t Out(uint32_t network, uint32_t port) {
    uint32_t value = 0xDEAD;
    EXPECT_EQ(Read(network, 0, port, 0, &value), QAVLEN_OK);
    return value;
  }
  static void Done(uint32_t network) {
    EXPECT_EQ(QAVLEN_ShutDownLNKNetwork(network), QAVLEN_OK);
    EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
  }
};

TEST_F(Boolean, AndOfNamedInputs) {
  const uint32_t network = Gate("AND", {{0, Named("A")}, {2, Named("B")}});
  ASSERT_EQ(SetNamed(network, "A", LNK_ONE), QAVLEN_OK);
  ASSERT_EQ(SetNamed(network, "B", 0x8000), QAVLEN_OK);
  EXPECT_EQ(Out(network, 8), 0u);
  ASSERT_EQ(SetNamed(network, "B", LNK_ONE), QAVLEN_OK);
  EXPECT_EQ(Out(network, 8), LNK_ONE);
  ASSERT_EQ(SetNamed(network, "b", 0), QAVLEN_OK);  // names compare exactly
  EXPECT_EQ(Out(network, 8), LNK_ONE);
  EXPECT_EQ(Write(network, 0, 8, 0), QAVLEN_ERR_NET_BAD_PORT);
  EXPECT_EQ(Write(network, 0, 2, 0), QAVLEN_OK);
  EXPECT_EQ(Out(network, 8), 0u);
  Done(network);
  const uint32_t empty = Gate("AND", {});
  EXPECT_EQ(Out(empty, 8), LNK_ONE);
  Done(empty);
}

TEST_F(Boolean, OrOfConstantsAndNothing) {
  const uint32_t empty = Gate("OR", {});
  EXPECT_EQ(Out(empty, 8), 0u);
  Done(empty);
  Constant("ONE.PRE", LNK_ONE);
  const uint32_t one = Gate("OR", {{5, Object(LNKOBJ_CONSTVALUE, "ONE.PRE")}});
  EXPECT_EQ(Out(one, 8), LNK_ONE);
  Done(one);
}

TEST_F(Boolean, NotAtTheThreshold) {
  const uint32_t network = Gate("NOT", {{0, Named("N")}});
  struct Case {
    uint32_t in, out;
  };
  for (const Case c : {Case{0xFFFF, LNK_ONE}, Case{LNK_ONE, 0}, Case{0, LNK_ONE}, Case{0xFFFFFFFF, 0}}) {
    ASSERT_EQ(Write(network, 0, 0, c.in), QAVLEN_OK);
    EXPECT_EQ(Out(network, 1), c.out) << c.in;
  }
  EXPECT_EQ(Write(network, 0, 1, 0), QAVLEN_ERR_NET_BAD_PORT);
  Done(network);
}

// An OR fed back from its own output holds its last value: a latch, read without end before.
TEST_F(Boolean, AGateFedBackFromItsOutputLatches) {
  NetDescription d;
  const uint32_t gate = d.Add(Builtin("OR"));
  d.Join(gate, 8, gate, 0);
  d.Join(d.Add(Named("KICK")), 0, gate, 1);
  const uint32_t network = Make(d);
  ASSERT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_OK);
  EXPECT_EQ(Out(network, 8), 0u);
  ASSERT_EQ(SetNamed(network, "KICK", LNK_ONE), QAVLEN_OK);
  EXPECT_EQ(Out(network, 8), LNK_ONE);
  ASSERT_EQ(SetNamed(network, "KICK", 0), QAVLEN_OK);
  EXPECT_EQ(Out(network, 8), LNK_ONE);
  Done(network);
}

TEST_F(Boolean, CommandsBeforeInitialisationAndUnknownOnes) {
  NetDescription d;
  d.Add(Builtin("AND"));
  d.Add(Builtin("DIST16"));
  const uint32_t network = Make(d);
  uint32_t value = 0;
  LnkNamedValue named = NamedValue("A", 1);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETNAMED, &named, network, 0), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(Read(network, 0, 8, 0, &value), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(Write(network, 1, 0, 0), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SHUTDOWN, nullptr, network, 0), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SHUTDOWN, nullptr, network, 1), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPMODE, nullptr, network, 0), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPMODE, nullptr, network, 1), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETFORMAT, nullptr, network, 1), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
}

// A distributor (object 0) fed by the named value "EDGE" with plugs 2, 5 and 9 joined to the
// inputs of an AND (object 1) whose output feeds a second distributor (object 2) without plugs.
class Distributor : public Boolean {
 protected:
  void SetUp() override {
    Boolean::SetUp();
    NetDescription d;
    d.Add(Builtin("DIST16"));
    d.Add(Builtin("AND"));
    d.Add(Builtin("DIST16"));
    d.Add(Named("EDGE"));
    d.Join(3, 0, 0, 0);
    d.Join(0, 2, 1, 0);
    d.Join(1, 1, 0, 5);
    d.Join(0, 9, 1, 2);
    d.Join(1, 8, 2, 0);
    network_ = Make(d);
    ASSERT_EQ(QAVLEN_InitLNKNetwork(network_), QAVLEN_OK);
  }
  void TearDown() override {
    Done(network_);
    Boolean::TearDown();
  }
  uint32_t Lit(uint32_t object = 0) {
    uint32_t lit = 0;
    for (uint32_t p = 1; p <= 16; ++p) {
      uint32_t value = 0;
      EXPECT_EQ(Read(network_, object, p, 0, &value), QAVLEN_OK);
      if (value == LNK_ONE) lit = lit ? 99 : p;
      else EXPECT_EQ(value, 0u);
    }
    return lit;
  }
  uint32_t network_ = 0;
};

TEST_F(Distributor, RisingEdgesLightTheConnectedPlugsInTurn) {
  EXPECT_EQ(Lit(), 0u);
  std::vector<uint32_t> seen;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(Write(network_, 0, 0, LNK_ONE), QAVLEN_OK);
    ASSERT_EQ(Write(network_, 0, 0, LNK_ONE), QAVLEN_OK);  // no new edge
    seen.push_back(Lit());
    ASSERT_EQ(Write(network_, 0, 0, 0xFFFF), QAVLEN_OK);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{2, 5, 9, 2}));
  // Named values reach a distributor only by a write.
  ASSERT_EQ(SetNamed(network_, "EDGE", LNK_ONE), QAVLEN_OK);
  EXPECT_EQ(Lit(), 2u);
  uint32_t value = 0;
  EXPECT_EQ(Read(network_, 0, 0, 0, &value), QAVLEN_ERR_NET_BAD_PORT);
  EXPECT_EQ(Read(network_, 0, 17, 0, &value), QAVLEN_ERR_NET_BAD_PORT);
}

TEST_F(Distributor, AFunctionInputIsReadOncePerTimeStampAndNoPlugEndsTheSearch) {
  // The second distributor reads the AND, which reads plugs 2, 5 and 9 of the first: only one
  // is ever lit, so the AND stays 0 and nothing rises.
  uint32_t value = 7;
  EXPECT_EQ(Read(network_, 2, 1, 10, &value), QAVLEN_OK);
  EXPECT_EQ(value, 0u);
  // With a write the second distributor sees a rising edge but has no plug to light.
  ASSERT_EQ(Write(network_, 2, 0, LNK_ONE), QAVLEN_OK);
  EXPECT_EQ(Lit(2), 0u);
  // The AND reads 0 at a later time: the input falls, ready for the next edge.
  EXPECT_EQ(Read(network_, 2, 1, 20, &value), QAVLEN_OK);
  // Same time stamp: the input is not read again, so a write in between stands.
  ASSERT_EQ(Write(network_, 2, 0, LNK_ONE), QAVLEN_OK);
  EXPECT_EQ(Read(network_, 2, 1, 20, &value), QAVLEN_OK);
  LnkNamedValue probe = NamedValue("EDGE", 0);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETNAMED, &probe, network_, 2), QAVLEN_OK);
}

}  // namespace
