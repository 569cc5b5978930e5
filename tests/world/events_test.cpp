/*
 * Drives the event bus from a posted or received record to its effect on entities, kill tallies,
 * sounds, craters and the text log. Local events are posted and then dispatched with
 * EventHandleAll. Events from another player are encoded to wire bytes, put in the loopback
 * driver's queue, taken in by EventPollNetwork and only then dispatched. Results are read from the
 * entities, from the call notes and from the bytes waiting for a peer. The world, the notes and
 * the driver are global state, so the tests flush what their set-up queued before they measure,
 * and two tests restart the session as player 1 to see the other end of the exchange.
 */
#include <algorithm>
#include <cstring>
#include <limits>

#include "app/config.h"
#include "flight/driving.h"
#include "flight/flightrecords.h"
#include "missions/kills.h"
#include "missions/results.h"
#include "missions/triggers.h"
#include "multi/netsync.h"
#include "multi/netsynclist.h"
#include "sky/vfx.h"
#include "support/hud_overlay.h"
#include "fixture.h"
#include "loopback.h"
#include "flight/ordnance.h"

namespace {

// Replaces an aircraft's own damage routine so that the percentages in the tests are exact sums.
// It ignores location and kind, so any factor for the kind must already be in the amount: a hit of
// 20 with kind 4 arrives here as 30. The result is 1 from 100 percent on.
int TestDamageModel(Aircraft* a, float amount, int, int) {
  a->damagePercent += amount;
  return a->damagePercent >= 100.0f;
}

// The buffer must hold the payload plus the framing, because the encoder writes straight into it.
// A 4-byte payload gives a record of 16 bytes.
std::vector<unsigned char> Wire(uint32_t type, const void* payload, uint32_t size) {
  std::vector<unsigned char> out(size + kWireOverhead);
  EncodeWireRecord(type, size, payload, out.data());
  return out;
}

// Location and kind stay at 1, a plain hit below the part-hit codes, so acceptance depends only on
// who is named and on the amount.
std::vector<unsigned char> WireDamage(uint32_t attacker, uint32_t target, float amount) {
  DamageEvent d;
  d.attacker = attacker;
  d.target = target;
  d.location = 1;
  d.kind = 1;
  d.amount = amount;
  unsigned char p[kDamageSize];
  EncodeDamage(d, p);
  return Wire(kEventDamage, p, kDamageSize);
}

// The id is written lowest byte first whatever the host's order: 0x01000001 becomes 01 00 00 01.
std::vector<unsigned char> WireId(uint32_t type, uint32_t id) {
  unsigned char p[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                        static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
  return Wire(type, p, 4);
}

// The sender is free to differ from the player whose queue the record is put in, which is how a
// forged chat line is made.
std::vector<unsigned char> WireChat(uint32_t sender, const char* text) {
  ChatEvent c;
  c.sender = sender;
  // Stops one byte short of the field, so a long text cannot overwrite the last byte.
  std::strncpy(c.text, text, sizeof c.text - 1);
  unsigned char p[kChatSize];
  EncodeChat(c, p);
  return Wire(kEventChat, p, kChatSize);
}

// Fields not set here, the parent id among them, keep what EntityAnnouncement starts with. The
// flight test builds its own record because it needs a parent.
std::vector<unsigned char> WireAnnounce(uint32_t id, uint32_t cls, uint32_t subtype) {
  EntityAnnouncement a;
  a.id = id;
  a.classWord = cls;
  a.subtype = subtype;
  unsigned char p[kAnnouncementSize];
  EncodeAnnouncement(a, p);
  return Wire(kEventEntityCreated, p, kAnnouncementSize);
}

}  // namespace

// Adds the text overlay to the world session and undoes the global settings that single tests
// change. Tests that need peers install the loopback driver themselves.
class Events : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    hudtest::Open();
  }
  // The reverse of the set-up: the overlay closes before the session under it ends. The invincible
  // setting is global and would otherwise carry over into the next test, and the driver is removed
  // here even when a check ended the test early.
  void TearDown() override {
    ConfigValues.invincible = 0;
    LoopbackRemove();
    hudtest::Close();
    WorldTest::TearDown();
  }
  // A line the text overlay's log holds: "AARRGGBB text".
  static bool Logged(const std::string& line) {
    std::vector<std::string> lines = hudtest::LogLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // Make takes only x and z, so the height is set after the aircraft is registered. The airspeed
  // of 100 makes the slowdown from a collision knock easy to compute.
  Aircraft* Plane(float x = 0, float y = 0, float z = 0) {
    auto* a = static_cast<Aircraft*>(Make("P51", 1, x, z));
    a->position[1] = y;
    a->damageRoutine = TestDamageModel;
    a->airspeed = 100;
    return a;
  }
  // Posts one damage event and dispatches the queue. Everything waiting is handled, not just this
  // hit, so call Flush after creating entities. A null attacker is sent as kNoEntity.
  void Hit(Entity* target, Entity* attacker, int location, int kind, float amount) {
    DamageEvent d;
    d.attacker = attacker ? attacker->id : kNoEntity;
    d.target = target->id;
    d.location = location;
    d.kind = kind;
    d.amount = amount;
    EventPostDamage(d, kEventLocal);
    // Cleared between posting and dispatch, so that the notes and log lines a test then reads come
    // from handling the hit.
    CallNotes().clear();
    hudtest::Forget();
    EventHandleAll();
  }
  // Creating entities queues events of its own. Handling them here and dropping their notes keeps
  // them out of the next measurement.
  void Flush() {
    EventHandleAll();
    CallNotes().clear();
    hudtest::Forget();
  }
  // Entities of a kind in the world, the last of them, and whether one stands at (x, z) on
  // the side.
  int Spawned(const char* kind) {
    // EntityNext takes no argument, so the walk's position is kept outside this loop. The body
    // must not start a second walk.
    int n = 0;
    for (Entity* e = EntityFirst(); e; e = EntityNext()) n += std::strcmp(e->type->name, kind) == 0;
    return n;
  }
  // Last in the order of the registry's walk. The result is null when no entity of the kind
  // exists, and callers that read a field rely on having checked for one first.
  Entity* LastSpawned(const char* kind) {
    Entity* last = nullptr;
    for (Entity* e = EntityFirst(); e; e = EntityNext())
      if (std::strcmp(e->type->name, kind) == 0) last = e;
    return last;
  }
  // Exact float comparison works because the expected positions are small whole numbers. The
  // height is not compared.
  bool SpawnedAt(const char* kind, float x, float z, int side) {
    for (Entity* e = EntityFirst(); e; e = EntityNext())
      if (std::strcmp(e->type->name, kind) == 0 && e->position[0] == x && e->position[2] == z && e->side == side)
        return true;
    return false;
  }
};

// One sequence on three aircraft, where later steps build on earlier damage: a goes from 30 to 31
// and then to 111, which destroys it. Reordering the hits changes the attackers remembered and the
// credit shared.
TEST_F(Events, DamageToAircraft) {
  Aircraft* a = Plane();
  Aircraft* b = Plane();
  Aircraft* c = Plane();
  Flush();

  int fire = VfxCountLive().fire;
  Hit(a, b, 2, 4, 20);  // kind 4 counts one and a half
  EXPECT_FLOAT_EQ(a->damagePercent, 30);
  EXPECT_EQ(VfxCountLive().fire, fire + 1);  // the gunner-fire burst
  EXPECT_EQ(CallNotes().back(), "SfxDamageEvents 1 0");
  EXPECT_EQ(a->lastAttacker, int32_t(b->id));
  // A new attacker moves the former one to second place. The shared kill credit further down needs
  // both of them on record.
  Hit(a, c, 2, 1, 1);
  EXPECT_EQ(a->lastAttacker, int32_t(c->id));
  EXPECT_EQ(a->secondLastAttacker, int32_t(b->id));

  fire = VfxCountLive().fire;
  Hit(b, nullptr, 1, 1, 0.25f);  // a scratch still shows as 1 percent
  EXPECT_FLOAT_EQ(b->damagePercent, 1.0f);
  EXPECT_EQ(VfxCountLive().fire, fire);

  // The part is found from the code less 10, so 12 is index 2. The overall percentage stays at 1,
  // which shows that a part hit does not add to it.
  Hit(b, nullptr, 12, 1, 5);  // locations from 10 go to the part hits
  EXPECT_EQ(b->engines[2].propDamage, 5);  // code 12: the propeller of engine 2
  EXPECT_FLOAT_EQ(b->damagePercent, 1.0f);

  Hit(b, nullptr, 1, 3, 100);  // a collision knock slows a local aircraft
  // 100 * 0.00033333 is 0.033333, so the airspeed falls from 100 to about 96.667.
  EXPECT_NEAR(b->airspeed, 100 * (1 - 100 * 0.00033333f), 1e-3);

  // Must be set before the hit, since the tally counts kills of the player's aircraft. The tally
  // is global, so the checks compare with a copy taken beforehand instead of with fixed totals.
  PlayerAircraft = c;  // the player's kill: full credit
  const int row = KillTallyPlaneRow(a->Subtype());
  const KillTallyRecord before = KillTally;
  Hit(a, c, 1, 1, 80);
  EXPECT_EQ(KillTally.planes[row] - before.planes[row], 1);
  EXPECT_FLOAT_EQ(KillTally.planeCredit[row] - before.planeCredit[row], 0.5f);  // shared with b

  // The player's aircraft is still c here, and the setting protects that one alone. The sound
  // event is expected although the damage stays at 0.
  ConfigValues.invincible = 1;  // the invincible player hears the hit and takes nothing
  Hit(c, a, 1, 1, 50);
  EXPECT_FLOAT_EQ(c->damagePercent, 0);
  EXPECT_TRUE(Called("SfxDamageEvents 3 0"));
}

// Targets without TestDamageModel: the amounts are added as they are, and what follows depends on
// the target's kind.
TEST_F(Events, DamageToVehiclesStructuresAndOthers) {
  auto* tank = static_cast<GroundVehicle*>(Make("KINGTIGER", 1, 100, 200));
  auto* soldier = static_cast<GroundVehicle*>(Make("HUMANRUN"));
  auto* dump = static_cast<Structure*>(Make("FULCMPLX1"));
  Entity* cow = Make("COW");
  Aircraft* player = Plane();
  PlayerAircraft = player;
  Flush();

  // Starting at 95 lets one hit of 10 cross 100 and reach 105. The second hit starts above 100 and
  // must neither tally nor spawn a crew again.
  tank->damagePercent = 95;
  const int axisArmor = KillTallyVehicleRow(tank->Subtype());
  ASSERT_EQ(axisArmor, 4);
  const KillTallyRecord before = KillTally;
  Hit(tank, player, 1, 1, 10);  // destroyed by this hit: crew bails out, one kill
  EXPECT_FLOAT_EQ(tank->damagePercent, 105);
  EXPECT_EQ(Spawned("HUMANRUN"), 1 + 2);  // the soldier above and the crew
  // The tank stands at (100, 200) on side 1, so this crew member appears 1 and 3 units away and
  // keeps the tank's side.
  EXPECT_TRUE(SpawnedAt("HUMANRUN", 101, 203, 1));
  EXPECT_EQ(KillTally.vehicles[axisArmor] - before.vehicles[axisArmor], 1);
  EXPECT_FLOAT_EQ(KillTally.vehicleCredit[axisArmor] - before.vehicleCredit[axisArmor], 1.0f);
  Hit(tank, player, 1, 1, 10);  // already destroyed: no second kill
  EXPECT_EQ(KillTally.vehicles[axisArmor] - before.vehicles[axisArmor], 1);
  EXPECT_EQ(Spawned("HUMANRUN"), 3);

  int fire = VfxCountLive().fire;
  Hit(soldier, nullptr, 1, 1, 120);  // soldiers leave no crew and make no burst
  EXPECT_EQ(Spawned("HUMANRUN"), 3);
  EXPECT_EQ(VfxCountLive().fire, fire);
  EXPECT_EQ(KillTallyVehicleRow(soldier->Subtype()), -1);  // soldiers are not tallied

  Hit(dump, nullptr, 0, 7, 5);  // a fuel complex below 10 percent explodes
  EXPECT_FLOAT_EQ(dump->damagePercent, 5);
  EXPECT_EQ(Spawned("BOOM"), 1);
  EXPECT_TRUE(Called("SfxPlayEffectAt 76"));
  // The damage before the hit decides: it is 5 on arrival and 11 afterwards, so this hit still
  // explodes and the next one does not.
  Hit(dump, nullptr, 0, 7, 6);
  EXPECT_EQ(Spawned("BOOM"), 2);  // still below 10 when hit
  Hit(dump, nullptr, 0, 7, 1);
  EXPECT_EQ(Spawned("BOOM"), 2);  // 11: no further explosion

  // An entity that is neither aircraft, vehicle nor structure takes the event without a sound or
  // other noted call.
  Hit(cow, nullptr, 1, 1, 50);
  EXPECT_TRUE(CallNotes().empty());
}

// The impact is at the origin, and the four targets stand just inside and just outside the reach:
// aircraft at 21 and 23 units along x, buildings at 39 and 41 along z.
TEST_F(Events, ImpactCratersAndBlastReach) {
  // The blast damage waits in the triggers: a manager on the mission pools of its own.
  PoolSimLiteUsage = PoolCreate(0);
  // The fixture neither creates nor destroys these two pools, so the end of this test has to do
  // it.
  PoolSimHeavyUsage = PoolCreate(0);
  TriggerManagerCreate();
  Aircraft* near = Plane(21, 1, 0);
  Aircraft* far = Plane(23, 1, 0);
  Entity* hut = Make("CHATEAU", 1, 0, 39);
  Entity* barn = Make("BARN1", 1, 0, 41);
  Flush();
  struct Case {
    uint32_t subtype;
    bool crater;
  } cases[] = {{0x5009, false}, {0x5002, true}, {0x5006, true}};
  CraterForgetAll();
  for (const Case& c : cases) {
    // Craters and explosions add up over the rounds, so each round compares with its own starting
    // counts.
    int craters = CraterCount(), explosions = VfxCountLive().explosions;
    SCOPED_TRACE(c.subtype);
    ImpactEvent i;
    i.source = near->id;
    i.subtype = c.subtype;
    i.size = 100;
    EventPostImpact(i);
    CallNotes().clear();
    EventHandleAll();
    EXPECT_TRUE(SpawnedAt("BOOM", 0, 0, 0));
    EXPECT_FLOAT_EQ(static_cast<BehaviourObject*>(LastSpawned("BOOM"))->life, 2.0f);
    EXPECT_TRUE(Called("SfxPlayEffectAt 76"));
    EXPECT_EQ(CraterCount() - craters, c.crater ? 1 : 0);
    EXPECT_EQ(VfxCountLive().explosions - explosions, c.crater ? 1 : 0);
    // Searches by the trigger's name and the target of its first action. Without a manager the
    // list counts as empty and the answer is false.
    auto scheduled = [&](Entity* e) {
      // The blast damage waits in a temporary trigger of the mission's manager.
      for (TriggerNode* n = MissionTriggers ? MissionTriggers->list : nullptr; n; n = n->next)
        if (std::strcmp(n->trigger->name, "DAMAGEME") == 0 && n->trigger->actions[0]->target == int32_t(e->id))
          return true;
      return false;
    };
    EXPECT_TRUE(scheduled(near));
    EXPECT_FALSE(scheduled(far));
    EXPECT_TRUE(scheduled(hut));
    EXPECT_FALSE(scheduled(barn));
  }
  CraterForgetAll();
  // The manager is freed while its pools still exist. The loop then works on the addresses of the
  // globals, so each is set to null and no stale pool handle is left for a later test.
  TriggerManagerFree(MissionTriggers);
  for (PoolHandle* pool : {&PoolSimLiteUsage, &PoolSimHeavyUsage}) {
    PoolDestroy(*pool);
    *pool = nullptr;
  }
}

// The top byte of an id is the player who owns it, so 0x01000001 belongs to player 1. Records are
// put in as coming from player 1, and the bus must compare that sender with the ids inside them.
TEST_F(Events, PeersActOnlyAsTheirOwnPlayerCould) {
  LoopbackInstall(0b111, 0);
  Aircraft* mine = Plane();
  Entity* hut = Make("CHATEAU");
  // Built by hand and added with EntityAddRemote because Make would register it as one of our own
  // entities, and the records need this exact id.
  auto* theirs = EntityNew<Aircraft>();
  theirs->type = EntityTypeGet("P51");
  theirs->id = 0x01000001;
  theirs->flags = kEntityReplica;
  theirs->damageRoutine = TestDamageModel;
  std::strcpy(theirs->mpCallSign, "Blue Two");
  EntityAddRemote(theirs);
  Flush();

  struct Case {
    const char* what;
    std::vector<unsigned char> record;
    bool accepted;
  } cases[] = {
      {"damage by its own aircraft", WireDamage(0x01000001, mine->id, 10), true},
      {"damage in the name of ours", WireDamage(mine->id, mine->id, 10), false},
      {"damage by nobody to an aircraft", WireDamage(kNoEntity, mine->id, 10), false},
      {"negative damage", WireDamage(0x01000001, mine->id, -50), false},
      {"damage by nobody to a structure", WireDamage(kNoEntity, hut->id, 10), true},
      {"destroying ours", WireId(kEventEntityDestroyed, mine->id), false},
      {"destroying its own", WireId(kEventEntityDestroyed, 0x01000001), true},
      {"announcing for another player", WireAnnounce(0x02000001, 0x1000, 0x1000), false},
      {"announcing an id no counter gives", WireAnnounce(0x01050001, 0x1000, 0x1000), false},
      {"announcing a round of its own guns", WireAnnounce(0x01000009, 0x7000, 0x7001), true},
      {"announcing a round of another player's guns", WireAnnounce(0x02000009, 0x7000, 0x7001), false},
      {"announcing a round of no round kind", WireAnnounce(0x0100000A, 0x7000, 0x7009), false},
      {"announcing its own aircraft", WireAnnounce(0x01000009, 0x1000, 0x1000), true},
  };
  // The order of the cases matters. The hit by player 1's aircraft must come before that aircraft
  // is destroyed. Id 0x01000009 can serve twice because a gun round is drawn under an id given
  // here, which leaves the announced one free for the aircraft.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A record counts as accepted when the summed damage of our two targets or the number of
    // entities changes. This one measure covers hits, removals and new replicas.
    float before = mine->damagePercent + static_cast<Structure*>(hut)->damagePercent;
    size_t entities = 0;
    for (Entity* e = EntityFirst(); e; e = EntityNext()) entities++;
    LoopbackInject(1, c.record);
    EventPollNetwork();
    EventHandleAll();
    size_t after = 0;
    for (Entity* e = EntityFirst(); e; e = EntityNext()) after++;
    bool changed = mine->damagePercent + static_cast<Structure*>(hut)->damagePercent != before || after != entities;
    EXPECT_EQ(changed, c.accepted);
  }
  // A refused destruction must leave our aircraft registered as the same object.
  EXPECT_EQ(EntityFindById(mine->id), mine);
}

// A peer announces aircraft without end (each would stay as a replica here): the first 512 of
// a mission are built and the rest refused, one line saying so; the peer's gun rounds and
// another peer's aircraft still come.
TEST_F(Events, APeersAnnouncementsEndAtTheMissionsBound) {
  LoopbackInstall(0b111, 0);
  Flush();
  // Counts by the owner in the id's top byte and by class, so aircraft of one player are not mixed
  // with those of another.
  auto count = [](uint32_t owner) {
    int n = 0;
    for (Entity* e = EntityFirst(); e; e = EntityNext()) n += e->id >> 24 == owner && e->ClassWord() == 0x1000;
    return n;
  };
  auto deliver = [](int from, const std::vector<unsigned char>& records) {
    LoopbackInject(from, records);
    // Repeated polling gives the whole flood time to be read, without relying on one poll taking
    // in all 600 records.
    for (int frame = 0; frame < 100; ++frame) {
      EventPollNetwork();
      EventHandleAll();
    }
  };
  std::vector<unsigned char> flood;
  for (uint32_t i = 1; i <= 600; ++i) {
    auto r = WireAnnounce(0x01000000 | i, 0x1000, 0x1000);
    flood.insert(flood.end(), r.begin(), r.end());
  }
  // The whole error output is compared with a single line, so the 88 refusals (600 less 512) must
  // not print one each.
  testing::internal::CaptureStderr();
  deliver(1, flood);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count(1), 512);
  EXPECT_EQ(log, "network: player 1 announced more than 512 aircraft, vehicles and flights; the rest are refused\n");
  // Counts rounds of any owner, since a peer's round does not keep the announced id and its top
  // byte cannot be used to find it.
  auto rounds = [] {
    int n = 0;
    for (Entity* e = EntityFirst(); e; e = EntityNext()) n += e->ClassWord() == 0x7000;
    return n;
  };
  int before = rounds();
  deliver(1, WireAnnounce(0x01000400, 0x7000, 0x7001));  // drawn here under an id of its own
  EXPECT_EQ(rounds(), before + 1) << "a round of its guns still comes";
  // Player 2 is still served after player 1 has used up the limit, so the count is kept for each
  // player.
  deliver(2, WireAnnounce(0x02000001, 0x1000, 0x1000));
  EXPECT_EQ(count(2), 1);
}

TEST_F(Events, ChatNamesTheSendingPlayerOnce) {
  LoopbackInstall(0b11, 0);
  auto* theirs = EntityNew<Aircraft>();
  theirs->type = EntityTypeGet("P51");
  theirs->id = 0x01000001;
  std::strcpy(theirs->mpCallSign, "Blue Two");
  EntityAddRemote(theirs);
  Aircraft* mine = Plane();
  std::strcpy(mine->mpCallSign, "Red One");
  Flush();
  // Creating our aircraft was announced to player 1. Without this the later check that nothing is
  // sent back would find those bytes.
  LoopbackQueue(0, 1).clear();

  LoopbackInject(1, WireChat(mine->id, "I am Red One"));  // forged sender
  LoopbackInject(1, WireChat(0x01000001, "hello"));
  EventPollNetwork();
  EventHandleAll();
  EXPECT_TRUE(CallNotes().empty());
  EXPECT_EQ(hudtest::LogLines(), (std::vector<std::string>{"FF00AF00 Blue Two: hello"}));
  EXPECT_TRUE(LoopbackQueue(0, 1).empty());  // not sent back

  // A record that does not decode is dropped whole; one whose length no record has (a
  // stream of zero bytes) ends the sender's stream: the player is dropped.
  auto joinedRemote = [] {
    // Asks the driver for the remote players still in the session, as a bit mask: 0b10 is player 1
    // alone, 0 is nobody.
    NetPlayerList list{};
    NetDriver.ListPlayers(&list);
    return list.remoteMask;
  };
  CallNotes().clear();
  auto bad = WireChat(0x01000001, "x");
  bad[5] = 9;  // payload size disagrees with the length
  LoopbackInject(1, bad);
  EventPollNetwork();
  EventHandleAll();
  EXPECT_TRUE(CallNotes().empty());
  EXPECT_TRUE(LoopbackQueue(1, 0).empty());
  // A record that is framed correctly but does not decode costs only itself, and its sender stays
  // in the session.
  EXPECT_EQ(joinedRemote(), 0b10u);
  LoopbackInject(1, {3, 0, 0});
  // A valid record behind the broken one. The queue must end up empty all the same, because the
  // rest of a dropped player's stream is discarded.
  LoopbackInject(1, WireChat(0x01000001, "after"));
  EventPollNetwork();
  EventHandleAll();
  EXPECT_TRUE(CallNotes().empty());
  EXPECT_TRUE(LoopbackQueue(1, 0).empty());
  EXPECT_EQ(joinedRemote(), 0u) << "dropped";

  // A driver that frames a record longer than any wire record: read without overrun, dropped.
  LoopbackInstall(0b11, 0);
  // Installing the driver again brings player 1 back. This replacement then reports everything
  // queued as one record, here 1000 bytes, and -1 for an empty queue.
  NetDriver.PeekSize = [](int p) { return LoopbackQueue(p, 0).empty() ? -1 : static_cast<int>(LoopbackQueue(p, 0).size()); };
  LoopbackInject(1, std::vector<unsigned char>(1000, 0));
  EventPollNetwork();
  EventHandleAll();
  EXPECT_TRUE(CallNotes().empty());
  EXPECT_TRUE(LoopbackQueue(1, 0).empty());
  EXPECT_EQ(joinedRemote(), 0u);
}

// The mode chooses the destination: kEventLocal fills this process's queues, kEventPeers only the
// wire, and a player number that player's queue. Motion states go to a queue apart from the other
// events.
TEST_F(Events, ModesReachTheRightPlaces) {
  LoopbackInstall(0b11, 0);
  unsigned char motion[kMotionStateSize] = {};
  unsigned char id[4] = {1, 0, 0, 0};
  EventPost(sizeof motion, kEventMotionState, motion, kEventLocal);
  EventPost(4, kEventEntityDestroyed, id, kEventLocal);
  EXPECT_TRUE(LoopbackQueue(0, 1).empty());
  EXPECT_EQ(DrainTypes(), (std::vector<uint32_t>{kEventEntityDestroyed}));
  const GameEvent* m = EventNext(EventMotionQueue);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->Type(), kEventMotionState);
  EXPECT_EQ(EventNext(EventMotionQueue), nullptr);

  EventPost(4, kEventObjectives, id, kEventPeers);
  EXPECT_TRUE(DrainTypes().empty());
  // 4 bytes of payload and 12 of framing.
  EXPECT_EQ(LoopbackQueue(0, 1).size(), 16u);
  LoopbackQueue(0, 1).clear();

  EventPost(4, kEventObjectives, id, 1);  // one player
  EXPECT_EQ(LoopbackQueue(0, 1).size(), 16u);
  // An oversized payload is refused with -1. The temporary vector lives until the end of the whole
  // expression, so its data stays valid during the call.
  EXPECT_EQ(EventPost(300, kEventRadio, std::vector<unsigned char>(300).data(), kEventPeers), -1);
}

// Player 0 creates a flight and a bomber, then the process becomes player 1 and builds both from
// the bytes left in the loopback queue.
TEST_F(Events, ReplicaOnThePeerKeepsTheId) {
  LoopbackInstall(0b11, 0);
  Entity* flight = Make("Flight");
  // Not made with Make, because names, speed and parent have to be in place before EntityAdd
  // announces the aircraft. The flight is created first so that the parent is known when the
  // bomber arrives.
  auto* a = EntityNew<Aircraft>();
  a->type = EntityTypeGet("B17");
  EntitySetupVisual(a, 0);
  a->position[0] = 500;
  a->velocity[2] = 80;
  std::strcpy(a->callSign, "Fortress 1");
  std::strcpy(a->mpCallSign, "Bomber Joe");
  a->parent = flight;
  EntityAdd(a, 1, -1);
  // Only the ids outlive the session. EndSession destroys the pools, after which the pointers
  // above must not be used.
  uint32_t flightId = flight->id, id = a->id;

  // The same process now plays player 1 and reads what player 0 sent.
  EndSession();
  LoopbackAct(1);
  StartSession(1);
  // Has to follow StartSession, since the firing list lives in a pool that the session creates.
  NetSyncListCreate();
  EventPollNetwork();
  EventHandleAll();
  Entity* replicaFlight = EntityFindById(flightId);
  auto* replica = static_cast<Aircraft*>(EntityFindById(id));
  ASSERT_NE(replicaFlight, nullptr);
  ASSERT_NE(replica, nullptr);
  EXPECT_EQ(replica->flags, kEntityReplica);
  EXPECT_EQ(replica->Subtype(), 0x100au);
  EXPECT_FLOAT_EQ(replica->position[0], 500);
  // The replica's airspeed follows from the velocity sent, (0, 0, 80), as no airspeed was set on
  // the original.
  EXPECT_FLOAT_EQ(replica->airspeed, 80);
  EXPECT_STREQ(replica->callSign, "Fortress 1");
  EXPECT_STREQ(replica->mpCallSign, "Bomber Joe");
  EXPECT_EQ(replica->parent, replicaFlight);
  EXPECT_EQ(static_cast<Aggregate*>(replicaFlight)->members[0], replica);
  EXPECT_EQ(replica->engineCount, 4);
  EXPECT_EQ(replica->engines[3].running, 1u);
  EXPECT_NE(replica->motion, nullptr);
  // No flight routine: a replica is moved by its motion state and not flown here.
  EXPECT_EQ(replica->flightStep, nullptr);
  EXPECT_EQ(EntityFirstRemoteAircraft(), replica);
  EXPECT_EQ(EntityFirstLocalAircraft(), nullptr);
  ASSERT_NE(NetSyncSession, nullptr);
  ASSERT_NE(NetSyncSession->head, nullptr);
  EXPECT_EQ(NetSyncSession->head->id, id);  // on the firing list

  // The same announcement again makes no second replica.
  EntityAnnouncement again;
  again.id = id;
  again.classWord = 0x1000;
  // Differs from the bomber's 0x100a on purpose. An unchanged subtype below shows that the repeat
  // did not overwrite the existing replica either.
  again.subtype = 0x1000;
  EventCreateRemoteEntity(again);
  EXPECT_EQ(EntityFindById(id), replica);
  EXPECT_EQ(replica->Subtype(), 0x100au);
}

// The owner's store is announced to the peer, whose copy has no flight routine: when the
// owner's store ends, the peer's copy ends with it. Stores that were never announced (released
// for another player's aircraft, cartridge cases) tell the peers nothing.
TEST_F(Events, APeersCopyOfAStoreEndsWithTheOwnersStore) {
  LoopbackInstall(0b11, 0);
  Entity* plane = Make("P51");
  auto* theirs = EntityNew<Aircraft>();
  theirs->type = EntityTypeGet("P51");
  theirs->id = 0x01000002;
  theirs->flags = kEntityReplica;
  EntityAddRemote(theirs);
  Flush();
  // Takes the bytes queued between two players and empties the queue, so each call returns only
  // what was sent since the previous one.
  auto take = [](int from, int to) {
    std::deque<unsigned char>& q = LoopbackQueue(from, to);
    std::vector<unsigned char> bytes(q.begin(), q.end());
    q.clear();
    return bytes;
  };
  take(0, 1);
  const float at[3] = {0, 0.5f, 0}, still[3] = {0, -10, 0}, zero[3] = {};
  struct Case {
    const char* what;
    uint32_t subtype;
    bool ours;
    int armed;
    bool told;
  } cases[] = {
      {"our bomb", 0x5000, true, 1, true},
      {"our rocket", 0x5007, true, 1, true},
      {"our drop tank", 0x5009, true, 0, true},
      {"a bomb released for their aircraft", 0x5000, false, 1, false},
      {"our cartridge case", 0x5006, true, 0, false},
  };
  struct Sent {
    uint32_t id;
    std::vector<unsigned char> announced, ended;
    bool told;
  };
  std::vector<Sent> sent;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ordnance* s = OrdnanceRelease(static_cast<int>(c.subtype), at, still, zero, c.ours ? plane : theirs, !c.ours, c.armed);
    ASSERT_NE(s, nullptr);
    // The id and the announcement are saved at once. The store may be gone after any step of the
    // loop below, and the bytes are played back later.
    Sent out{s->id, take(0, 1), {}, c.told};
    // The id is looked up before every step because Flush can remove the store, after which s must
    // not be touched. The limit of 50 steps ends the loop if the store never does.
    for (int i = 0; i < 50 && EntityFindById(out.id); i++) {
      s->Update(0.1f);
      Flush();
    }
    EXPECT_EQ(EntityFindById(out.id), nullptr);
    out.ended = take(0, 1);
    EXPECT_EQ(!out.ended.empty(), c.told);
    EXPECT_EQ(!out.announced.empty(), c.told);
    sent.push_back(out);
  }

  // The same process now plays player 1.
  EndSession();
  LoopbackAct(1);
  StartSession(1);
  for (const Sent& s : sent) {
    if (!s.told) continue;
    LoopbackInject(0, s.announced);
    EventPollNetwork();
    EventHandleAll();
    Entity* copy = EntityFindById(s.id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->flags, kEntityReplica);
    LoopbackInject(0, s.ended);
    EventPollNetwork();
    EventHandleAll();
    EXPECT_EQ(EntityFindById(s.id), nullptr);
  }
}

// A replica may name any parent, but it is attached only if the sender owns that flight. In the
// refused cases the aircraft is still created, with no parent.
TEST_F(Events, APeersAircraftJoinsOnlyItsOwnFlight) {
  LoopbackInstall(0b111, 0);
  Entity* ours = Make("Flight");
  auto* theirFlight = EntityNew<Aggregate>();
  theirFlight->type = EntityTypeGet("Flight");
  theirFlight->id = 0x01000001;
  theirFlight->flags = kEntityReplica;
  // Room for four members, taken from the session's pool, which the tear-down destroys as a whole.
  theirFlight->members = static_cast<Entity**>(PoolAlloc(PoolSimNoFree, 4 * sizeof(Entity*), 1));
  theirFlight->capacity = 4;
  EntityAddRemote(theirFlight);
  Flush();
  struct Case {
    const char* what;
    int from;
    uint32_t id, parent;
    Aggregate* joins;  // null: the replica stands alone
  } cases[] = {
      {"into our flight", 1, 0x01000005, ours->id, nullptr},
      {"into a third player's flight", 2, 0x02000005, 0x01000001, nullptr},
      {"into its own flight", 1, 0x01000006, 0x01000001, theirFlight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntityAnnouncement a;
    a.id = c.id;
    a.parentId = c.parent;
    a.classWord = 0x1000;
    a.subtype = 0x1000;
    unsigned char p[kAnnouncementSize];
    EncodeAnnouncement(a, p);
    LoopbackInject(c.from, Wire(kEventEntityCreated, p, kAnnouncementSize));
    EventPollNetwork();
    EventHandleAll();
    Entity* replica = EntityFindById(c.id);
    ASSERT_NE(replica, nullptr);
    EXPECT_EQ(replica->parent, c.joins);
  }
  auto* flight = static_cast<Aggregate*>(ours);
  // A flight may have no member array yet, hence the test of the pointer. Any slot that exists
  // must still be empty.
  for (int i = 0; flight->members && i < flight->capacity; i++) EXPECT_EQ(flight->members[i], nullptr);
  EXPECT_EQ(flight->count, 0);
  EXPECT_EQ(theirFlight->count, 1);
}

TEST_F(Events, StateFiringObjectivesAndEffects) {
  LoopbackInstall(0b11, 0);
  Aircraft* mine = Plane();
  auto* theirs = EntityNew<Aircraft>();
  theirs->type = EntityTypeGet("P51");
  theirs->id = 0x01000001;
  theirs->velocity[2] = 50;
  auto* motion = static_cast<DeadReckonState*>(PoolAlloc(PoolSimNoFree, sizeof(DeadReckonState), 1));
  theirs->motion = motion;
  EntityAddRemote(theirs);
  // Starts at 60 so that the 0 checked below can only come from the state record, which replaces
  // the damage and does not add to it.
  mine->damagePercent = 60;
  Flush();

  EntityStateEvent s;
  s.id = mine->id;
  s.altitude = 1500;
  s.yaw = 1.5f;
  unsigned char state[kEntityStateSize];
  EncodeEntityState(s, state);
  EventPost(kEntityStateSize, kEventEntityState, state, kEventLocal);
  unsigned char firing[8] = {1, 0, 0, 1, 0, 0, 0, 0x40};  // id 0x01000001, bit 0x40000000
  EventPost(8, kEventFiring, firing, kEventLocal);
  unsigned char open[4] = {0, 0, 0, 0};
  EventPost(4, kEventObjectives, open, kEventLocal);
  EventHandleAll();
  EXPECT_FLOAT_EQ(mine->position[1], 1500);
  EXPECT_FLOAT_EQ(mine->attitude[0], 1.5f);
  EXPECT_FLOAT_EQ(mine->damagePercent, 0);
  EXPECT_EQ(motion->firing, 1u);
  EXPECT_FALSE(Called("SfxStopEffect 121"));
  // 16777217 is 0x01000001 in decimal, the aircraft named in the firing record.
  EXPECT_TRUE(Called("SfxStopEffect 119 16777217"));
  EXPECT_EQ(MissionObjectivesOpen, 0);
  EXPECT_TRUE(Logged("FF00AF00 You have completed all of the mission objectives."));

  CallNotes().clear();
  LoopbackQueue(0, 1).clear();
  EventPostEffectOnEntity(91, 0x7777);  // unknown entity: played without an owner
  float at[3] = {1, 2, 3};
  EventPostEffectAt(47, at);
  // 12 bytes of framing for each record, plus 8 for an effect and an entity id and 16 for an
  // effect and three coordinates: 48 in all.
  EXPECT_EQ(LoopbackQueue(0, 1).size(), 2u * kWireOverhead + 8 + 16);  // both go to the peers too
  EventHandleAll();
  EXPECT_EQ(CallNotes(), (std::vector<std::string>{"SfxPlayEffect 91 0", "SfxPlayEffectAt 47"}));
}

// The three damage events are handled together, and only the first may turn the aircraft. Yaw must
// change by -0.5 once, not twice, although the last event still carries valid yaw and pitch kicks:
// one bad number voids all three.
TEST_F(Events, CollisionKicksTurnTheAircraftAndAFiringVehicleStartsItsBlast) {
  Aircraft* a = Plane();
  FlightState own{};
  // A local state is lent only if the aircraft has none. It lives on this function's stack, so it
  // is taken away again before the session is torn down.
  if (!a->flightState) a->flightState = &own;
  FlightState before = *a->flightState;
  Flush();
  DamageEvent d;
  d.target = a->id;
  d.location = 1;
  d.kind = 3;  // a collision: its kicks are applied
  d.amount = 10;
  d.kick[0] = 0.25f, d.kick[1] = -0.5f, d.kick[2] = 0.125f;  // roll, yaw, pitch
  EventPostDamage(d, kEventLocal);
  d.kind = 4;  // a crash: its kicks are not
  d.kick[0] = 100;
  EventPostDamage(d, kEventLocal);
  d.kind = 3;  // a kick that is not a number changes nothing
  d.kick[0] = std::numeric_limits<float>::quiet_NaN();
  EventPostDamage(d, kEventLocal);
  EventHandleAll();
  EXPECT_FLOAT_EQ(a->flightState->p, before.p + 0.25f);
  EXPECT_FLOAT_EQ(a->flightState->r, before.r - 0.5f);
  EXPECT_FLOAT_EQ(a->flightState->q, before.q + 0.125f);
  if (a->flightState == &own) a->flightState = nullptr;

  auto* tank = static_cast<GroundVehicle*>(Make("KINGTIGER", 1, 100, 200));
  VehicleDynamics dynamics{};
  if (!tank->dynamics) tank->dynamics = &dynamics;
  // Set to 0 first, so that the 1 checked below comes from the event. Lending and taking back the
  // dynamics follows the same rule as the flight state above.
  tank->dynamics->blastActive = 0;
  unsigned char fired[4] = {static_cast<unsigned char>(tank->id), static_cast<unsigned char>(tank->id >> 8),
                            static_cast<unsigned char>(tank->id >> 16), static_cast<unsigned char>(tank->id >> 24)};
  EventPost(4, kEventEntityFlag, fired, kEventLocal);
  EventHandleAll();
  EXPECT_EQ(tank->dynamics->blastActive, 1u);
  if (tank->dynamics == &dynamics) tank->dynamics = nullptr;
}
