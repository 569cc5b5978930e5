/*
 * Exercises the entity registry: how ids are handed out, which adds are announced locally and to
 * peers, how walks survive the destruction of the entity they stand on, and whether look-ups agree
 * with the lists. Tests with peers install the loopback driver and decode its queues through Sent.
 * DrainTypes empties the pending local events, so it is called before a step whose events are to
 * be checked. A test that installs the loopback also removes it, since the driver slots are
 * global.
 */
#include <cstring>

#include "fixture.h"
#include "loopback.h"

using Registry = WorldTest;

namespace {
// Announcements waiting from one player to another, decoded.
std::vector<EntityAnnouncement> Sent(int from, int to) {
  std::vector<EntityAnnouncement> out;
  auto& q = LoopbackQueue(from, to);
  // Works on a copy, so the queue keeps its bytes and can be read again.
  std::vector<unsigned char> bytes(q.begin(), q.end());
  for (size_t at = 0; at < bytes.size();) {
    uint32_t type, size;
    const unsigned char* payload;
    // Records lie back to back and each opens with its length in one byte; other record types are
    // stepped over, and a record that does not decode ends the walk.
    uint32_t length = bytes[at];
    if (!DecodeWireRecord(&bytes[at], length, &type, &size, &payload)) break;
    EntityAnnouncement a;
    if (type == kEventEntityCreated && DecodeAnnouncement(payload, size, &a)) out.push_back(a);
    at += length;
  }
  return out;
}
}  // namespace

TEST_F(Registry, IdsAndAnnouncementModes) {
  // Announce flag 0 keeps the id and posts nothing.
  Entity* quiet = EntityNew<Structure>();
  quiet->type = EntityTypeGet("CHATEAU");
  DrainTypes();
  quiet->id = 0x1234;
  EntityAdd(quiet, 0, -1);
  EXPECT_EQ(quiet->id, 0x1234u);
  EXPECT_TRUE(DrainTypes().empty());

  // Without a session the announcement stays local.
  Entity* a = Make("P51");
  EXPECT_EQ(a->id, 1u);
  EXPECT_EQ(DrainTypes().back(), kEventEntityCreated);
  Entity* b = Make("P51");
  EXPECT_EQ(b->id, 2u);

  // In a session as player 3: ids carry the player, announcements go local and to peers.
  EndSession();
  // Mask 0b1011 joins players 0, 1 and 3, so the peers of player 3 are 0 and 1.
  LoopbackInstall(0b1011, 3);
  StartSession(3);
  Entity* c = Make("KINGTIGER", 1, 10, 20);
  // The player number sits in the top byte and the counter starts over with the session: 3 << 24 |
  // 1.
  EXPECT_EQ(c->id, 0x03000001u);
  EXPECT_EQ(DrainTypes().back(), kEventEntityCreated);
  auto sent = Sent(3, 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, 0x03000001u);
  EXPECT_EQ(sent[0].subtype, 0x3000u);
  EXPECT_FLOAT_EQ(sent[0].position[2], 20.0f);
  EXPECT_EQ(Sent(3, 1).size(), 1u);
  for (char ch : sent[0].callSign) EXPECT_EQ(ch, 0);  // unset fields go out as zeros
  LoopbackRemove();
}

// Every case must still be announced locally exactly once while the queue to player 1 stays empty.
// The B17 at the end does reach the peer, which proves that the link works and the empty queues
// mean something.
TEST_F(Registry, SomeKindsAreNeverAnnouncedToPeers) {
  LoopbackInstall(0b11, 0);
  struct Case {
    const char* type;
    bool keep;
  } cases[] = {{"50CAL", false}, {"LARGEPINE", false}, {"CARTRIDGE", false}, {"CHATEAU", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EntityType* type = EntityTypeGet(c.type);
    ASSERT_NE(type, nullptr);
    Entity* e = type->classWord == kClassStore ? static_cast<Entity*>(EntityNew<Ordnance>())
                                               : static_cast<Entity*>(EntityNew<BehaviourObject>());
    e->type = type;
    EntitySetupVisual(e, 0);
    if (c.keep) e->flags = kEntityKeep;
    // Drained after the type and visual are set up, so that only the event of the add itself is
    // left to compare.
    DrainTypes();
    EntityAdd(e, 1, -1);
    EXPECT_EQ(DrainTypes(), (std::vector<uint32_t>{kEventEntityCreated}));
    EXPECT_TRUE(LoopbackQueue(0, 1).empty());
  }
  Make("B17");
  EXPECT_EQ(Sent(0, 1).size(), 1u);
  LoopbackRemove();
}

TEST_F(Registry, ShutdownDestroysEveryEntityOnceAndNewIdsStayLocal) {
  LoopbackInstall(0b11, 0);
  for (const char* type : {"P51", "KINGTIGER", "CHATEAU", "Flight"}) {
    EntityType* t = EntityTypeGet(type);
    Entity* e = t->classWord == kClassAircraft  ? static_cast<Entity*>(EntityNew<Aircraft>())
                : t->classWord == kClassVehicle ? static_cast<Entity*>(EntityNew<GroundVehicle>())
                : t->classWord == kClassAggregate ? static_cast<Entity*>(EntityNew<Aggregate>())
                                                  : static_cast<Entity*>(EntityNew<Structure>());
    e->type = t;
    // A sound voice per entity, so that its destruction leaves a SfxStopOwner note to count.
    e->soundVoices = 1;
    EntityAddWithNewId(e);
  }
  EXPECT_TRUE(LoopbackQueue(0, 1).empty());
  EXPECT_EQ(DrainTypes().size(), 4u + 4u);  // four type notices and four local announcements
  EntityRegistryShutdown();
  // Four notes in all and one for each id from 1 to 4 together show that no entity is destroyed
  // twice.
  EXPECT_EQ(CallCount("SfxStopOwner"), 4);
  for (uint32_t id = 1; id <= 4; id++) EXPECT_TRUE(Called("SfxStopOwner " + std::to_string(id)));
  EntityRegistry();
  LoopbackRemove();
}

TEST_F(Registry, IdCounterWrapsPastLiveIds) {
  Entity* keeper = Make("P51");  // id 1 stays live
  ASSERT_EQ(keeper->id, 1u);
  Entity* second = Make("P51");  // id 2 stays live too
  // The counter fills the low 16 bits, so n = 0x10000 expects id 0. After that 1 and 2 are still
  // taken and the next free id is 3.
  for (uint32_t n = 3; n <= 0x10000; n++) {  // 3 .. 65535, then 0
    Entity* e = Make("P51");
    ASSERT_EQ(e->id, n & 0xFFFF);
    EntityDestroy(e, 1);
    // Emptied every 256 rounds so that events do not pile up over the 65534 adds.
    if ((n & 0xFF) == 0) DrainTypes();
  }
  Entity* next = Make("P51");
  EXPECT_EQ(next->id, 3u);  // 1 and 2 are skipped
  EXPECT_EQ(EntityFindById(1), keeper);
  EXPECT_EQ(EntityFindById(2), second);
}

TEST_F(Registry, DestroyingTheEntityUnderAWalkingCursor) {
  struct Case {
    int count;
    int destroyAt;
  } cases[] = {{3, 0}, {3, 1}, {3, 2}, {1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.destroyAt);
    std::vector<Entity*> made;
    for (int i = 0; i < c.count; i++) made.push_back(Make("P51"));
    std::vector<Entity*> seen;
    int i = 0;
    // The step to the next aircraft runs after the current one may be gone, so the registry has to
    // move the cursor itself. For {3, 1} the walk still sees all three.
    for (Entity* e = EntityFirstAircraft(); e; e = EntityNextAircraft(), i++) {
      seen.push_back(e);
      if (i == c.destroyAt) EntityDestroy(e, 1);
    }
    // Compares pointers only; the destroyed entity is not read.
    EXPECT_EQ(seen, made);
    // Restarts from the first aircraft each time until none is left, so the next case begins with
    // an empty list.
    for (Entity* e = EntityFirstAircraft(); e; e = EntityFirstAircraft()) EntityDestroy(e, 1);
  }

  // A walk of the local half stays in it when its entity goes, also with replicas present.
  Entity* l1 = Make("P51");
  Entity* l2 = Make("P51");
  Entity* remote = EntityNew<Aircraft>();
  remote->type = EntityTypeGet("P51");
  remote->id = 0x01000001;
  // Added between l2 and l3, so a local walk that strayed into the remote half would show the
  // replica in seen.
  EntityAddRemote(remote);
  Entity* l3 = Make("P51");
  std::vector<Entity*> seen;
  for (Entity* e = EntityFirstLocalAircraft(); e; e = EntityNextLocalAircraft()) {
    seen.push_back(e);
    if (e == l2) EntityDestroy(e, 1);
  }
  EXPECT_EQ(seen, (std::vector<Entity*>{l1, l2, l3}));

  // A saved position on the entity moves off it as well.
  EXPECT_EQ(EntityFirstAircraft(), l1);
  // The saved cursor stands on l1 when it is destroyed. l2 is already gone, so the step after the
  // pop gives l3, ahead of the replica that was added before it.
  EntityPushAircraftCursor();
  EntityDestroy(l1, 1);
  EntityPopAircraftCursor();
  EXPECT_EQ(EntityNextAircraft(), l3);
}

TEST_F(Registry, HoldReleaseFindAndCycle) {
  Entity* a = Make("P51");
  Entity* b = Make("KINGTIGER");
  a->missionKey = 7;
  Entity* marker = EntityNew<WaypointMarker>();
  marker->type = EntityTypeGet("WPMARKFRIEND");
  marker->missionKey = 9;
  EntityAddWaypointMark(marker);
  DrainTypes();

  // Holding takes the entity out of the walks and the plain id look-up, while the look-up by key
  // and EntityFindByIdEx with 1 still reach it.
  EntityHold(a);
  EXPECT_EQ(EntityFindById(a->id), nullptr);
  EXPECT_EQ(EntityFindByIdEx(a->id, 1), a);
  EXPECT_EQ(EntityFindByKey(7), a);
  EXPECT_EQ(EntityFindByKey(9), marker);
  EXPECT_EQ(EntityFirstAircraft(), nullptr);
  uint32_t id = a->id;
  EntityRelease(a);
  EXPECT_EQ(a->id, id);
  EXPECT_EQ(EntityFirstAircraft(), a);
  EXPECT_EQ(EntityFindHeld(id), nullptr);
  EXPECT_TRUE(DrainTypes().empty());  // no announcement

  // The cycle crosses kinds: from the aircraft it goes on to the ground vehicle.
  EXPECT_EQ(EntityNextAfterId(a->id), b);
  EXPECT_EQ(EntityNextAfterId(b->id), a);       // wraps
  EXPECT_EQ(EntityNextAfterId(0x7777), a);      // unknown: the first
  EXPECT_EQ(EntityLastStructure(), nullptr);
  Entity* s1 = Make("CHATEAU");
  Entity* s2 = Make("BARN1");
  EXPECT_EQ(EntityLastStructure(), s2);
  EXPECT_EQ(EntityPrevStructure(), s1);
  EXPECT_EQ(EntityPrevStructure(), nullptr);

  // Ending the mission keeps the fixtures only.
  s1->flags |= kEntityKeep;
  // s2, both units and the waypoint marker lack the keep flag and go; s1 alone stays in the walk.
  EntityDestroyAll();
  EXPECT_EQ(EntityFirst(), s1);
  EXPECT_EQ(EntityNext(), nullptr);
  EXPECT_EQ(EntityFirstWaypointMark(), nullptr);
}

TEST_F(Registry, FindByIdAgreesWithAWalkThroughAddsHoldsAndDestroys) {
  // Look-ups by id answer what a walk of the lists finds, whatever was added, held, released
  // or destroyed before, and ids of destroyed entities are no longer found.
  std::vector<Entity*> live;
  std::vector<uint32_t> gone;
  for (int i = 0; i < 300; i++) live.push_back(Make(i % 2 ? "P51" : "KINGTIGER", 1, float(i), 0));
  for (size_t i = 0; i < live.size(); i += 3) {
    // The id is noted first because the entity cannot be read once destroyed.
    gone.push_back(live[i]->id);
    EntityDestroy(live[i], 1);
    live[i] = nullptr;
  }
  std::vector<Entity*> held;
  // Indices 1, 6, 11 and so on give 60 candidates, of which 20 are multiples of 3 and already
  // destroyed, so 40 are held.
  for (size_t i = 1; i < live.size(); i += 5) {
    if (!live[i]) continue;
    EntityHold(live[i]);
    held.push_back(live[i]);
    live[i] = nullptr;
  }
  // Every second held entity goes back, which leaves 20 held and 200 - 40 + 20 = 180 live.
  for (size_t i = 0; i < held.size(); i += 2) {
    EntityRelease(held[i]);
    live.push_back(held[i]);
    held[i] = nullptr;
  }
  for (Entity* e : live) {
    if (!e) continue;
    EXPECT_EQ(EntityFindById(e->id), e);
    EXPECT_EQ(EntityFindHeld(e->id), nullptr);
  }
  for (Entity* e : held) {
    if (!e) continue;
    EXPECT_EQ(EntityFindById(e->id), nullptr);
    EXPECT_EQ(EntityFindHeld(e->id), e);
    EXPECT_EQ(EntityFindByIdEx(e->id, 1), e);
  }
  for (uint32_t id : gone) EXPECT_EQ(EntityFindByIdEx(id, 1), nullptr);
  int walked = 0;
  // Checks the other direction, from the lists to the look-up. The count afterwards keeps an empty
  // or cut-off walk from passing unnoticed; 180 live entities clear the bound of 150.
  for (Entity* e = EntityFirst(); e; e = EntityNext(), walked++) EXPECT_EQ(EntityFindById(e->id), e);
  EXPECT_GT(walked, 150);
}
