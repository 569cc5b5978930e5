// Dead reckoning of networked entities and the firing state list, on entities of a world
// session (the world's own test fixture).
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <vector>

#include "app/clock.h"
#include "flight/weapons.h"
#include "multi/net.h"
#include "multi/netsync.h"
#include "multi/netsynclist.h"
#include "platform/bytes.h"
#include "world/fixture.h"

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

// A state message as the owner posts it: id, position, velocity, block[11], angles, rates, time.
void Message(uint32_t out[25], uint32_t id, const float position[3], const float velocity[3], float time,
             const float angles[3] = nullptr) {
  float m[24] = {};
  for (int i = 0; i < 3; ++i) {
    m[i] = position[i];
    m[3 + i] = velocity[i];
    if (angles) m[17 + i] = angles[i];
  }
  m[6 + 3] = 1.0f;  // a unit quaternion
  m[6 + 7] = 1.0f;
  m[23] = time;
  out[0] = id;
  std::memcpy(out + 1, m, sizeof m);
}

}  // namespace

class DeadReckon : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    DeadReckonInstall();
    SimClock.simTime = 0;
    SimClock.scaledStep = 0;
  }
  Aircraft* Plane(uint32_t owner) {
    auto* a = static_cast<Aircraft*>(Make("P51", 0));
    a->id = (owner << 24) | (a->id & 0xFFFFFF);
    return a;
  }
};

TEST_F(DeadReckon, ReplicaBlendsOneMetreOutOverHalfASecondWhileFollowingTheNewVelocity) {
  Aircraft* a = Plane(1);
  DeadReckonState s;
  DeadReckonInit(&s, a);
  EXPECT_EQ(s.remote, 1u);
  // The state says 10 m at t = 1 s moving at 10 m/s; the replica shows it 1 m short of that.
  a->position[0] = 9;
  uint32_t msg[25];
  const float at[3] = {10, 0, 0}, v[3] = {10, 0, 0};
  Message(msg, a->id, at, v, 1.0f);
  DeadReckonReceive(&s, msg, kClassAircraft);
  EXPECT_FLOAT_EQ(s.velocity[0], 10.0f);
  EXPECT_FLOAT_EQ(s.error[0], -1.0f);
  SimClock.scaledStep = 0.05f;
  float last = a->position[0];
  for (int frame = 1; frame <= 10; ++frame) {
    EXPECT_EQ(DeadReckonUpdate(&s, a), 1);
    float moved = a->position[0] - last;
    last = a->position[0];
    EXPECT_NEAR(moved, 0.6f, 1e-4f) << "frame " << frame;  // 0.5 m of travel + 0.1 m of the error
  }
  EXPECT_NEAR(a->position[0], 15.0f, 1e-4f);  // where the state's motion has it after 0.5 s
  DeadReckonUpdate(&s, a);
  EXPECT_NEAR(a->position[0], 15.5f, 1e-4f);  // then plain extrapolation
  EXPECT_TRUE(std::isfinite(a->attitude[0]) && std::isfinite(a->attitude[1]) && std::isfinite(a->attitude[2]));
}

TEST_F(DeadReckon, RefusedStatesLeaveTheReplicaAlone) {
  Aircraft* a = Plane(1);
  DeadReckonState s;
  DeadReckonInit(&s, a);
  uint32_t msg[25];
  const float at[3] = {10, 0, 0}, v[3] = {10, 0, 0}, later[3] = {50, 0, 0};
  Message(msg, a->id, at, v, 1.0f);
  DeadReckonReceive(&s, msg, kClassAircraft);
  // The same time again: ignored (it would also divide by zero).
  Message(msg, a->id, later, v, 1.0f);
  DeadReckonReceive(&s, msg, kClassAircraft);
  EXPECT_FLOAT_EQ(s.lastPosition[0], 10.0f);
  // Not-a-number or infinity anywhere in a newer state: refused whole.
  for (int word : {1, 5, 12, 18, 22, 24}) {
    Message(msg, a->id, later, v, 2.0f);
    float bad = word % 2 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    std::memcpy(&msg[word], &bad, 4);
    DeadReckonReceive(&s, msg, kClassAircraft);
    EXPECT_FLOAT_EQ(s.lastPosition[0], 10.0f) << word;
    EXPECT_FLOAT_EQ(s.lastTime, 1.0f) << word;
  }
  // Finite numbers far outside any theatre, whose travel or extrapolation overflows: refused
  // as well, and the replica flies on as before.
  const float far[3] = {-3e38f, 0, 0}, back[3] = {3e38f, 0, 0}, fast[3] = {0, 3e38f, 0};
  Message(msg, a->id, far, v, 2.0f);
  DeadReckonReceive(&s, msg, kClassAircraft);
  Message(msg, a->id, back, v, 2.5f);
  DeadReckonReceive(&s, msg, kClassAircraft);
  Message(msg, a->id, later, fast, 3.0f);
  DeadReckonReceive(&s, msg, kClassAircraft);
  EXPECT_FLOAT_EQ(s.lastTime, 1.0f);
  // Nor is a replica announced there.
  EntityAnnouncement told{};
  told.id = 0x01000077;
  told.classWord = kClassAircraft;
  told.subtype = a->Subtype();
  for (const float* where : {far, later}) {
    std::memcpy(told.position, where, sizeof told.position);
    std::memcpy(told.velocity, where == far ? v : fast, sizeof told.velocity);
    EventCreateRemoteEntity(told);
    EXPECT_EQ(EntityFindById(told.id), nullptr);
  }
  std::memcpy(told.velocity, v, sizeof told.velocity);
  EventCreateRemoteEntity(told);
  EXPECT_NE(EntityFindById(told.id), nullptr) << "a plausible one is";
  SimClock.scaledStep = 0.05f;
  for (int frame = 0; frame < 100; ++frame) DeadReckonUpdate(&s, a);
  for (float f : {a->position[0], s.velocity[0], s.error[0]}) EXPECT_TRUE(std::isfinite(f)) << f;
  EXPECT_EQ(DeadReckonUpdate(nullptr, a), 0);
}

TEST_F(DeadReckon, SteadyOwnEntitySendsNothingUntilItTurns) {
  Aircraft* a = Plane(0);
  a->velocity[0] = 100;
  a->velocity[2] = 20;
  DeadReckonState s;
  DeadReckonInit(&s, a);
  EXPECT_EQ(s.remote, 0u);
  SimClock.scaledStep = 0.02f;
  for (int frame = 0; frame < 200; ++frame) {
    SimClock.simTime += 0.02f;
    for (int i = 0; i < 3; ++i) a->position[i] += a->velocity[i] * 0.02f;
    ASSERT_EQ(DeadReckonUpdate(&s, a), 1) << "frame " << frame;
  }
  // It turns: the drift passes the angle threshold and a state goes out at once.
  a->attitude[0] += 0.01f;
  EXPECT_EQ(DeadReckonUpdate(&s, a), 2);
  EXPECT_FLOAT_EQ(s.lastTime, SimClock.simTime);
  EXPECT_FLOAT_EQ(s.convergeLeft, 0.5f);
}

TEST_F(DeadReckon, FirstStateAtTimeZeroStaysFinite) {
  Aircraft* a = Plane(0);
  a->velocity[0] = 80;
  DeadReckonState s;
  DeadReckonInit(&s, a);
  a->position[0] += 10;  // moved 10 m before the clock ran
  EXPECT_EQ(DeadReckonUpdate(&s, a), 2);
  for (float v : s.velocity) EXPECT_TRUE(std::isfinite(v));
  EXPECT_FLOAT_EQ(s.velocity[0], 80.0f);
}

TEST_F(DeadReckon, ReplicaTakesTheOwnersFirstStateAtTimeZeroAndKeepsPace) {
  // Announced at z = 0 before the first frame; the owner's first frame (time 0) moved it a
  // step of 4 m at 120 m/s and sent that state; the next one comes at 0.3 s.
  Aircraft* a = Plane(1);
  a->velocity[2] = 120;
  DeadReckonState s;
  DeadReckonInit(&s, a);
  uint32_t msg[25];
  const float v[3] = {0, 0, 120}, first[3] = {0, 0, 4}, next[3] = {0, 0, 4 + 36};
  Message(msg, a->id, first, v, 0.0f);
  DeadReckonReceive(&s, msg, kClassAircraft);
  EXPECT_FLOAT_EQ(s.lastPosition[2], 4.0f) << "taken, not dropped as not newer";
  EXPECT_FLOAT_EQ(s.velocity[2], 120.0f) << "with the velocity it carries";
  Message(msg, a->id, next, v, 0.3f);
  DeadReckonReceive(&s, msg, kClassAircraft);
  EXPECT_NEAR(s.velocity[2], 120.0f, 1e-3f) << "the travel over the time it took, not from the announced place";
  // A second state at time 0 is still not newer.
  Message(msg, a->id, first, v, 0.0f);
  DeadReckonReceive(&s, msg, kClassAircraft);
  EXPECT_FLOAT_EQ(s.lastPosition[2], 40.0f);
}

TEST_F(DeadReckon, AngleDriftWrapsRoundTheCircle) {
  Aircraft* a = Plane(0);
  DeadReckonState s;
  struct Case {
    float record, entity;
    int sends;
  } cases[] = {
      {359 * kDeg, 1 * kDeg, 2},  // 358° apart is 2°: sent
      {0.0f, 2 * 3.14159265f - 0.004f, 1},     // 359.77° apart is 0.23°: kept
      {0.002f, 2 * 3.14159265f - 0.002f, 1},   // 0.23° across zero
      {0.0f, 0.006f, 2},
  };
  for (const Case& c : cases) {
    DeadReckonInit(&s, a);
    s.angles[0] = c.record;
    a->attitude[0] = c.entity;
    EXPECT_EQ(DeadReckonUpdate(&s, a), c.sends) << c.record << " " << c.entity;
    a->attitude[0] = 0;
  }
}

TEST_F(DeadReckon, IntegratorKeepsAUnitQuaternionAndGivesTheSetAngles) {
  DeadReckonState s{};
  s.angles[0] = 0.3f;
  s.angles[1] = 0.2f;
  s.angles[2] = 0.1f;
  DeadReckonSetAttitude(&s);
  float angles[3] = {0, 0, 0};
  DeadReckonIntegrateAttitude(&s.attitude[1], 0, 0, 0, angles);
  EXPECT_NEAR(angles[0], 0.3f, 1e-4f);
  EXPECT_NEAR(angles[1], 0.2f, 1e-4f);
  EXPECT_NEAR(angles[2], 0.1f, 1e-4f);
  for (int i = 0; i < 100; ++i) DeadReckonIntegrateAttitude(&s.attitude[1], 0.01f, 0.02f, 0.03f, angles);
  const float* q = s.attitude[1].quat;
  EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-3f);
}

// What peers' streams carry is taken only as its sender's own player could post it: motion
// states only for the sender's own entities, revives only with finite numbers.
namespace {
std::deque<unsigned char> Incoming[8];
void Masks(uint32_t* connected, uint32_t* waiting) {
  if (connected) *connected = 0b110;
  uint32_t w = 0;
  for (int p = 0; p < 8; ++p)
    if (!Incoming[p].empty()) w |= 1u << p;
  if (waiting) *waiting = w;
}
int Peek(int p) { return Incoming[p].empty() ? -1 : Incoming[p].front(); }
int Take(int p, void* buffer, int size, int) {
  if (static_cast<int>(Incoming[p].size()) < size) return 0;
  for (int i = 0; i < size; ++i) static_cast<unsigned char*>(buffer)[i] = Incoming[p][i];
  Incoming[p].erase(Incoming[p].begin(), Incoming[p].begin() + size);
  return size;
}
}  // namespace

TEST_F(DeadReckon, PeersStreamsSteerOnlyTheirOwnEntities) {
  NetDriverTable saved = NetDriver;
  NetDriver = NetDriverTable{};
  NetDriver.GetMasks = Masks;
  NetDriver.PeekSize = Peek;
  NetDriver.Receive = Take;
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  auto record = [](uint32_t type, uint32_t id, std::initializer_list<float> words, uint32_t size) {
    std::vector<unsigned char> payload(size, 0);
    PutLeU32(payload.data(), id);
    int at = 4;
    for (float f : words) PutLeF32(payload.data() + at, f), at += 4;
    return payload;
  };
  struct Case {
    const char* what;
    int from;
    uint32_t type;
    std::vector<unsigned char> payload;
    bool taken;
  } cases[] = {
      {"motion of its own aircraft", 1, kEventMotionState, record(kEventMotionState, 0x01000005, {1, 2, 3}, kMotionStateSize), true},
      {"motion of another player's", 2, kEventMotionState, record(kEventMotionState, 0x01000005, {1, 2, 3}, kMotionStateSize), false},
      {"motion of ours", 1, kEventMotionState, record(kEventMotionState, 0x00000005, {1, 2, 3}, kMotionStateSize), false},
      {"revive of its own", 1, kEventEntityState, record(kEventEntityState, 0x01000005, {100, 1, 2, 3, 0, 0, 0}, kEntityStateSize), true},
      {"revive at no altitude", 1, kEventEntityState, record(kEventEntityState, 0x01000005, {nan, 1, 2, 3, 0, 0, 0}, kEntityStateSize), false},
      {"revive turned without end", 1, kEventEntityState, record(kEventEntityState, 0x01000005, {100, 1, 2, 3, 0, 0, inf}, kEntityStateSize), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    while (EventNext(EventGameQueue)) {
    }
    while (EventNext(EventMotionQueue)) {
    }
    unsigned char wire[256];
    uint32_t length = EncodeWireRecord(c.type, static_cast<uint32_t>(c.payload.size()), c.payload.data(), wire);
    ASSERT_GT(length, 0u);
    Incoming[c.from].assign(wire, wire + length);
    EventPollNetwork();
    EXPECT_TRUE(Incoming[c.from].empty());
    const GameEvent* e = EventNext(c.type == kEventMotionState ? EventMotionQueue : EventGameQueue);
    EXPECT_EQ(e != nullptr, c.taken);
  }
  NetDriver = saved;
}

class FiringList : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    NetSyncListCreate();
  }
  void TearDown() override {
    NetSyncListFree();
    WorldTest::TearDown();
  }
  int FiringEvents(std::vector<uint32_t>* words = nullptr) {
    int n = 0;
    while (const GameEvent* e = EventNext(EventGameQueue))
      if (e->Type() == kEventFiring) {
        ++n;
        if (words) words->push_back(LeU32(e->Payload() + 4));
      }
    return n;
  }
};

TEST_F(FiringList, ThreeFramesOfFireThenStopSendTwoEvents) {
  ASSERT_NE(NetSyncSession, nullptr);
  auto* a = static_cast<Aircraft*>(Make("P51", 0));
  WeaponBlock block{};
  a->weapons = &block;
  ASSERT_NE(NetSyncAdd(NetSyncSession, a->id), nullptr);
  FiringEvents();
  std::vector<uint32_t> words;
  int total = 0;
  for (int frame = 0; frame < 5; ++frame) {
    NetSyncClearMarks();
    if (frame < 3) {
      block.fireMask = 0x40000001u;
      NetSyncMarkHit(a->id, block.fireMask);
      EXPECT_EQ(NetSyncSession->head->mark, 1u);
    }
    NetSyncSend();
    EXPECT_EQ(block.fireMask, 0u);
    total += FiringEvents(&words);
  }
  EXPECT_EQ(total, 2);
  EXPECT_EQ(words, (std::vector<uint32_t>{0x40000001u, 0u}));
  a->weapons = nullptr;
}

TEST_F(FiringList, UnknownIdsChangeNothing) {
  EXPECT_EQ(NetSyncAdd(NetSyncSession, 0x00FFFFFFu), nullptr);
  EXPECT_EQ(NetSyncSession->head, nullptr);
  Entity* a = Make("P51", 0);
  ASSERT_NE(NetSyncAdd(NetSyncSession, a->id), nullptr);
  NetSyncMarkHit(a->id + 1000, 1);
  EXPECT_EQ(NetSyncSession->head->mark, 0u);
  // No list (before the reset, after the teardown): every call is harmless.
  NetSyncListFree();
  NetSyncAdd(a->id);
  NetSyncMarkHit(a->id, 1);
  NetSyncClearMarks();
  NetSyncSend();
  EXPECT_EQ(NetSyncSession, nullptr);
}
