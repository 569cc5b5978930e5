// Link networks: creation checks, nets and ports, broadcasts and what a network leaves behind.
#include <string>

#include "qavlnk/lnk_fixture.h"

namespace {

using namespace lnktest;

using Networks = LnkTest;

// A net can be found from either of its ends, and the answer is the opposite end. Port 0 of object
// 2 is touched by the first net (far side 1, 5) and by the third (far side 0, 7), so nth 0 and 1
// succeed and nth 2 finds no net.
TEST_F(Networks, FindLNKNetCountsEverySideThatTouchesThePort) {
  NetDescription d;
  for (int i = 0; i < 4; ++i) d.Add(Named("V" + std::to_string(i)));
  d.Join(2, 0, 1, 5);
  d.Join(3, 1, 0, 0);
  d.Join(0, 7, 2, 0);
  d.Join(3, 3, 3, 3);  // a net from a port to itself
  const uint32_t network = Make(d);
  void* at = nullptr;
  // The network number is also a memory handle; locking it gives the block that the find and port
  // calls work on.
  ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, network, QAVLEN_LOCK_SHARED, &at), QAVLEN_OK);
  auto* block = static_cast<LnkNetworkBlock*>(at);
  struct Case {
    uint32_t nth, object, port;
    QAVLEN_Result rc;
    uint32_t farObject, farPort;
  };
  // The net from port 3 of object 3 to itself has both sides on the port asked for, so it answers
  // for nth 0 and again for nth 1. Object 1 is joined on port 5 only, so its port 0 has no net.
  const Case cases[] = {
      {0, 2, 0, QAVLEN_OK, 1, 5}, {1, 2, 0, QAVLEN_OK, 0, 7}, {2, 2, 0, QAVLEN_ERR_LNK_NO_NET, 0, 0},
      {0, 3, 3, QAVLEN_OK, 3, 3}, {1, 3, 3, QAVLEN_OK, 3, 3}, {2, 3, 3, QAVLEN_ERR_LNK_NO_NET, 0, 0},
      {0, 0, 0, QAVLEN_OK, 3, 1}, {0, 1, 0, QAVLEN_ERR_LNK_NO_NET, 0, 0},
  };
  for (const Case& c : cases) {
    uint32_t fo = 0, fp = 0;
    EXPECT_EQ(QAVLEN_FindLNKNet(block, c.nth, c.object, c.port, &fo, &fp), c.rc) << c.nth << " " << c.object;
    // The zeros in the failing rows are only fillers, so the far side is compared on success
    // alone.
    if (c.rc == QAVLEN_OK) {
      EXPECT_EQ(fo, c.farObject);
      EXPECT_EQ(fp, c.farPort);
    }
  }
  // Both far-side outputs may be null when only the existence of a net matters.
  EXPECT_EQ(QAVLEN_FindLNKNet(block, 0, 2, 0, nullptr, nullptr), QAVLEN_OK);
  LnkPortRecord port{};
  // Four objects have the indices 0 to 3, so 4 is the first one out of range.
  EXPECT_EQ(QAVLEN_GetLNKPort(block, 4, 0, &port), QAVLEN_ERR_LNK_BAD_INDEX);
  // The block pointer must not be used after this.
  QAVLEN_UnlockMEMBuffer(nullptr, network, QAVLEN_LOCK_SHARED);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
}

// Each description breaks one rule: a net to an object that is not there, an unknown function, and
// a name without an end. Heap use is taken before the first attempt and has to be the same after
// the refusals and again after a good network has come and gone.
TEST_F(Networks, CreationRefusesBadDescriptionsAndLeavesNothingBehind) {
  const uint32_t before = Used(QAVLEN_MEM_VARIABLE);
  uint32_t network = 0;
  NetDescription outOfRange;
  outOfRange.Add(Builtin("AND"));
  outOfRange.Add(Builtin("NOT"));
  // The two objects are 0 and 1, so the far object 2 is one past the end.
  outOfRange.Join(0, 8, 2, 0);
  EXPECT_EQ(outOfRange.Create(&network), QAVLEN_ERR_LNK_BAD_INDEX);
  NetDescription unknown;
  unknown.Add(Builtin("AND"));
  unknown.Add(Builtin("XOR"));
  EXPECT_EQ(unknown.Create(&network), QAVLEN_ERR_LNK_NOT_FOUND);
  NetDescription longName;
  LnkObjectRecord o = Named("");
  // Filling the whole field leaves no terminating zero. Named would cut the name short and end it,
  // so the record is written to directly.
  std::memset(o.a, 'N', sizeof o.a);
  longName.Add(o);
  EXPECT_EQ(longName.Create(&network), QAVLEN_ERR_LNK_NAME);
  EXPECT_EQ(Used(QAVLEN_MEM_VARIABLE), before);
  // The service stays usable.
  NetDescription fine;
  fine.Add(Builtin("AND"));
  EXPECT_EQ(fine.Create(&network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
  EXPECT_EQ(Used(QAVLEN_MEM_VARIABLE), before);
}

// Object 1 exists but is a named value, while object 2 is past the end of the list; the two cases
// give different errors. The AND answers a tick even though it has not been initialised.
TEST_F(Networks, CommandsToObjectsThatAreNotFunctionsOrNotThere) {
  NetDescription d;
  d.Add(Builtin("AND"));
  d.Add(Named("RPM"));
  const uint32_t network = Make(d);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_TICK, nullptr, network, 1), QAVLEN_ERR_LNK_NOT_FUNCTION);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_TICK, nullptr, network, 2), QAVLEN_ERR_LNK_BAD_INDEX);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_TICK, nullptr, network, 0), QAVLEN_OK);
  // AND's output needs a net.
  EXPECT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_ERR_NET_REQUIRED_PORT);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
}

// NOT (object 0) → DIST16 (object 1) with the NOT fed by a named value and plug 2 of the
// distributor driving an AND (object 3) whose output goes to a second distributor.
NetDescription Chain() {
  NetDescription d;
  const uint32_t gate = d.Add(Builtin("NOT"));
  const uint32_t dist = d.Add(Builtin("DIST16"));
  const uint32_t named = d.Add(Named("IN"));
  const uint32_t both = d.Add(Builtin("AND"));
  const uint32_t sink = d.Add(Builtin("DIST16"));
  // Port 0 is the input of each function here. The outputs used are port 1 of the NOT, port 2 of
  // the first distributor and port 8 of the AND.
  d.Join(named, 0, gate, 0);
  d.Join(gate, 1, dist, 0);
  d.Join(dist, 2, both, 0);
  d.Join(both, 8, sink, 0);
  return d;
}

// The NOT is object 0 and so gets the command first; its error is the result of the whole
// broadcast. A second initialisation is refused too, but the network can still be shut down and
// destroyed normally.
TEST_F(Networks, ABroadcastStopsAtTheFirstFailure) {
  const uint32_t network = Make(Chain());
  ASSERT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_OK);
  // NOT answers 506 to a write on port 5: the distributors after it never see the rising edge.
  LnkControlValue v = Control(5, 0, LNK_ONE);
  EXPECT_EQ(QAVLEN_SendLNKNetwork(LNKCMD_WRITE, &v, network), QAVLEN_ERR_NET_BAD_PORT);
  uint32_t value = 1;
  EXPECT_EQ(Read(network, 1, 2, 0, &value), QAVLEN_OK);
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(QAVLEN_SendLNKNetwork(LNKCMD_TALK, nullptr, network), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  // The list also holds the named value IN, which a broadcast passes by, although a command sent
  // straight to a named value is refused.
  EXPECT_EQ(QAVLEN_SendLNKNetwork(LNKCMD_TICK, nullptr, network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_ERR_NET_ALREADY_INITIALISED);
  EXPECT_EQ(QAVLEN_ShutDownLNKNetwork(network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
}

// The functions' states take room in the fixed heap, so its use shows whether any state is left
// over, after a failed initialisation as well as after a destroy without a shut-down.
TEST_F(Networks, PartialInitialisationsAndUnshutNetworksFreeEveryState) {
  const uint32_t fixed = Used(QAVLEN_MEM_FIXED), variable = Used(QAVLEN_MEM_VARIABLE);
  NetDescription d = Chain();
  d.Add(Builtin("OR"));  // no output net: its initialisation fails after the others
  uint32_t network = Make(d);
  EXPECT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_ERR_NET_REQUIRED_PORT);
  // A failed initialisation does not undo itself: the states made before the OR failed stay until
  // the shut-down, which is therefore needed here too.
  EXPECT_GT(Used(QAVLEN_MEM_FIXED), fixed);
  EXPECT_EQ(QAVLEN_ShutDownLNKNetwork(network), QAVLEN_OK);
  EXPECT_EQ(Used(QAVLEN_MEM_FIXED), fixed);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
  // Destroyed without a shut-down.
  network = Make(Chain());
  ASSERT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
  EXPECT_EQ(Used(QAVLEN_MEM_FIXED), fixed);
  EXPECT_EQ(Used(QAVLEN_MEM_VARIABLE), variable);
}

// The distributor has its socket on port 0 and plugs on ports 1 to 16, so plug 16 is port 16 and
// port 17 is the first that does not exist. A named value has no port records, and asking for one
// gives a different error from a missing port.
TEST_F(Networks, PortRecordsOfFunctions) {
  NetDescription d;
  d.Add(Builtin("DIST16"));
  d.Add(Named("X"));
  const uint32_t network = Make(d);
  void* at = nullptr;
  ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, network, QAVLEN_LOCK_SHARED, &at), QAVLEN_OK);
  auto* block = static_cast<LnkNetworkBlock*>(at);
  LnkPortRecord r{};
  EXPECT_EQ(QAVLEN_GetLNKPort(block, 0, 0, &r), QAVLEN_OK);
  EXPECT_EQ(r.type, 5u);
  EXPECT_EQ(r.accepts, 2u);
  EXPECT_STREQ(r.name, "Control Input Socket");
  EXPECT_EQ(QAVLEN_GetLNKPort(block, 0, 16, &r), QAVLEN_OK);
  EXPECT_STREQ(r.name, "Control Output Plug 16");
  EXPECT_EQ(QAVLEN_GetLNKPort(block, 0, 17, &r), QAVLEN_ERR_LNK_NO_PORT);
  EXPECT_EQ(QAVLEN_GetLNKPort(block, 1, 0, &r), QAVLEN_ERR_LNK_NOT_FOUND);
  QAVLEN_UnlockMEMBuffer(nullptr, network, QAVLEN_LOCK_SHARED);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
}

}  // namespace
