// The weapon block: the mode list, the rocket and bomb sequences, jettison, re-arm, firing and
// the readouts.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "damage_fixture.h"
#include "gx/gx.h"
#include "multi/netsync.h"
#include "multi/netsynclist.h"
#include "render/model.h"
#include "sky/cockpit.h"
#include "views/viewstate.h"
#include "world/registry.h"

namespace {

using damagetest::DamageTest;
using damagetest::Station;

constexpr int kRocket = 0x5007, kTank75 = 0x500B;

// Helpers that read the block's linked lists into plain vectors and strings, so that a whole
// sequence can be compared at once.
class Weapons : public DamageTest {
 protected:
  // A P-51 with load-out 30: six rockets (75 first in the list) and two drop tanks.
  WeaponBlock* P51Rockets(Aircraft* a) {
    // Entries are station, model part and type. The last one given, station 75, ends up at the
    // head of the store list.
    return Arm(a, 30,
               {{74, 124, kTank75}, {73, 123, kTank75}, {80, 176, kRocket}, {79, 175, kRocket}, {78, 174, kRocket},
                {77, 173, kRocket}, {76, 172, kRocket}, {75, 171, kRocket}});
  }
  // An asterisk marks the current mode, so one comparison checks both the order and the selection.
  std::vector<std::string> Modes(WeaponBlock* w) {
    std::vector<std::string> out;
    for (WeaponMode* m = w->modes; m; m = m->next) out.push_back(std::string(m->text) + (m->current ? "*" : ""));
    return out;
  }
  const char* CurrentMode(WeaponBlock* w) {
    for (WeaponMode* m = w->modes; m; m = m->next)
      if (m->current) return m->text;
    // An empty string, not null, so the result can go straight into a string comparison.
    return "";
  }
  // The station whose stock a release just took, or -1.
  int Released(WeaponBlock* w, std::vector<int>& stock) {
    // Compares each record with the stock noted before and then updates the note, so the next call
    // sees just the next release. The vector must come from Stock on the same list, since the two
    // are walked in step. If several stations changed, the last one is returned.
    int station = -1, i = 0;
    for (StoreRecord* r = w->stores; r; r = r->next, i++) {
      if (r->stock != stock[i]) station = r->station;
      stock[i] = r->stock;
    }
    return station;
  }
  std::vector<int> Stock(WeaponBlock* w) {
    std::vector<int> out;
    for (StoreRecord* r = w->stores; r; r = r->next) out.push_back(r->stock);
    return out;
  }
};

TEST_F(Weapons, RocketLoadoutStartsOnTheSingleRocket) {
  WeaponBlock* w = P51Rockets(Plane());
  EXPECT_STREQ(CurrentMode(w), "Single HVAR: ");
  EXPECT_EQ(w->gunSelection, 3);
  EXPECT_STREQ(w->group0Label, ".50 cal: ");
  EXPECT_EQ(w->singleGroup, 1);
  EXPECT_EQ(w->rocketCount, 6);
  EXPECT_EQ(w->dropTankCount, 2);
  // Four guns with 270 rounds and two with 500 make 2080.
  EXPECT_FLOAT_EQ(w->groupAmmo[0], 4 * 270 + 2 * 500);
}

TEST_F(Weapons, ModesCycleThroughEveryOtherModeBeforeTheAutoRocket) {
  WeaponBlock* w = Arm(Plane("P38"), 15,
                       {{86, 122, 0x5001}, {53, 134, 0x5001}, {52, 124, 0x5001}, {11, 172, kRocket}, {10, 171, kRocket}});
  EXPECT_EQ(Modes(w), (std::vector<std::string>{"20 mm: ", "Both 500 lb: ", "500 LB: ", "Train 500 lb: ",
                                                "Auto HVAR: ", "Single HVAR: *"}));
  std::vector<std::string> seen;
  // The block starts on the last mode, so the first press wraps round to the head of the list and
  // the sixth comes back to where it began.
  for (int i = 0; i < 6; i++) {
    WeaponNextMode(w);
    seen.push_back(CurrentMode(w));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"20 mm: ", "Both 500 lb: ", "500 LB: ", "Train 500 lb: ", "Auto HVAR: ",
                                            "Single HVAR: "}));
  EXPECT_EQ(w->bombCount, 3);
  // Of the three bombs the one on station 86 is the centre bomb; it is included in bombCount as
  // well.
  EXPECT_EQ(w->centreBombCount, 1);
}

TEST_F(Weapons, SingleRocketsAlternateWingsInboardToOutboard) {
  for (bool unlimited : {false, true}) {
    SCOPED_TRACE(unlimited);
    Aircraft* a = Plane();
    WeaponBlock* w = P51Rockets(a);
    PlayerAircraft = a;
    ConfigValues.unlimitedWeapons = unlimited;
    std::vector<int> stock = Stock(w), order;
    // Stations 75 to 77 are one wing and 78 to 80 the other. The sequence changes wing with each
    // press and moves one place outwards after each pair.
    int stations[] = {75, 78, 76, 79, 77, 80};
    for (int i = 0; i < 6; i++) {
      WeaponFireSelected(w);
      if (unlimited) {
        // Nothing is used up; the sequence still moves on.
        EXPECT_EQ(Stock(w), stock);
        continue;
      }
      order.push_back(Released(w, stock));
    }
    if (!unlimited) EXPECT_EQ(order, std::vector<int>(std::begin(stations), std::end(stations)));
    EXPECT_EQ(w->rocketCount, unlimited ? 6 : 0);
    // The cursor is read from the head record of the store list. Six presses use up the six
    // stations, so it wraps round to 75 whether or not rockets were spent.
    EXPECT_EQ(a->weapons->stores->rocketCursor->station, 75);  // back to the start
  }
}

TEST_F(Weapons, RocketsLeaveFromTheCockpitModelsNodeInTheCockpitViews) {
  // A cockpit model of two nodes: station 75's part 171 sits 1, 2, 3 from the root.
  ModelNode nodes[2] = {};
  nodes[0].child = &nodes[1];
  nodes[1].parent = &nodes[0];
  nodes[1].partId = 171;
  nodes[1].offset[0] = 1, nodes[1].offset[1] = 2, nodes[1].offset[2] = 3;
  Model cockpit{};
  cockpit.nodes = cockpit.nodes2 = nodes;
  CockpitModelSet.cockpit = &cockpit;
  CockpitKind = 2;
  struct Case {
    int mode;
    bool player, cockpit;
  } cases[] = {{6, true, true}, {11, true, true}, {2, true, true}, {1, true, false}, {12, true, false}, {6, false, false}};
  // Modes 2, 6 and 11 use the cockpit model, 1 and 12 the outside one. An aircraft that is not the
  // player's uses its outside model even in mode 6.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Aircraft* a = Plane("P51", 500, 700);
    a->position[1] = 1000;
    WeaponBlock* w = P51Rockets(a);
    PlayerAircraft = c.player ? a : nullptr;
    ViewMain.mode = c.mode;
    float model[3] = {0, 0, 0};
    if (a->models[0] && a->models[0]->nodes) ModelFindNodeOffset(a->models[0]->nodes, 171, 1, model);
    // The release does not hand back the new entity, so the rocket is found as the store that was
    // not in the world before.
    std::set<Entity*> before;
    for (Entity* e = EntityFirst(); e; e = EntityNext()) before.insert(e);
    WeaponReleaseRockets(w);
    WeaponReleaseStores(w);
    Entity* rocket = nullptr;
    for (Entity* e = EntityFirst(); e; e = EntityNext())
      if (!before.count(e) && e->ClassWord() == kClassStore) rocket = e;
    ASSERT_NE(rocket, nullptr);
    const float* want = c.cockpit ? nodes[1].offset : model;
    for (int k = 0; k < 3; k++) EXPECT_NEAR(rocket->position[k] - a->position[k], want[k], 1e-3f) << k;
  }
  ViewMain.mode = 0;
  // The set points at a model on this function's stack, so it must be cleared before the function
  // returns.
  CockpitModelSet = CockpitModelSetRecord{};
  CockpitKind = 0;
}

// The search for the next bomb or rocket station goes round in a ring. With a tank and a mount
// aboard it finds none, and it has to give up after one turn instead of circling for ever.
TEST_F(Weapons, SequencesWithoutTheirStationsStopAfterOneTurn) {
  WeaponBlock* w = Arm(Plane(), 29, {{73, 123, kTank75}, {1, 133, 0x500D}});
  WeaponReleaseNextBomb(w);
  WeaponReleaseRockets(w);
  // A mark of 0 shows that neither store was picked for release.
  for (StoreRecord* r = w->stores; r; r = r->next) EXPECT_EQ(r->mark, 0);
  // With no stores at all the store and mode lists are empty, and the calls below have to cope
  // with that.
  WeaponBlock* empty = Arm(Plane(), 29);
  WeaponReleaseNextBomb(empty);
  WeaponReleaseRockets(empty);
  WeaponFireSelected(empty);
  WeaponNextMode(empty);
  EXPECT_EQ(empty->modes, nullptr);
}

TEST_F(Weapons, TrainBombsTakeOnePressPerStationEvenWhenSpent) {
  WeaponBlock* w = Arm(Plane("P47"), 23, {{55, 134, 0x5004}, {54, 124, 0x5004}});
  EXPECT_STREQ(CurrentMode(w), "Train 1000 lb: ");
  // Part 124 is station 54, the first in the train. The flag is set directly on the record, so
  // bombCount still says 2.
  WeaponStoreOnNode(w, 124)->blocked = 1;
  std::vector<int> stock = Stock(w);
  WeaponFireSelected(w);  // station 54 is knocked out: the press releases nothing
  EXPECT_EQ(Released(w, stock), -1);
  WeaponFireSelected(w);
  EXPECT_EQ(Released(w, stock), 55);
  // The press wasted on the blocked station is not counted; only the release from station 55 takes
  // one off, 2 - 1 = 1.
  EXPECT_EQ(w->bombCount, 1);
}

TEST_F(Weapons, JettisonKeepsMountsAndClearsEveryCount) {
  Aircraft* a = Plane("BF109");
  WeaponBlock* w = Arm(a, 2, {{2, 134, 0x500D}, {1, 124, 0x500D}, {3, 122, 0x5005}, {0, 123, 0x5009}});
  WeaponStoreOnNode(w, 122)->blocked = 1;
  a->fuelTanks[1] = 50, a->feedFlags[1] = 1;  // the drop tank on station 0 feeds tank 1
  WeaponJettisonStores(w);
  EXPECT_EQ(WeaponStoreOnNode(w, 134)->stock, 1);
  EXPECT_EQ(WeaponStoreOnNode(w, 124)->stock, 1);
  EXPECT_EQ(WeaponStoreOnNode(w, 122)->stock, 1);  // blocked: not released
  EXPECT_EQ(WeaponStoreOnNode(w, 123)->stock, 0);
  EXPECT_EQ(WeaponStoreOnNode(w, 123)->mark, -1);  // a released drop tank
  EXPECT_EQ(a->fuelTanks[1], 0);  // its fuel went with it
  EXPECT_EQ(a->feedFlags[1], 0);
  // The counters go to 0 although the blocked store on part 122 is still aboard, so after a
  // jettison they no longer match the stock.
  EXPECT_EQ(w->rocketCount + w->dropTankCount + w->bombCount + w->centreBombCount, 0);
}

TEST_F(Weapons, RearmCountsByStationClass) {
  // The 1000 kg bomb, the jet's bombs and the pods on mounts are no drop tanks.
  WeaponBlock* w = Arm(Plane("BF109"), 2,
                       {{1, 124, 0x500D}, {3, 122, 0x5005}, {9, 125, 0x5014}, {0, 123, 0x5009}, {86, 126, 0x5001},
                        {12, 127, kRocket}});
  // Every record is spoilt in stock, blocking and mark, so the re-arm has to put back all three,
  // on the mount as well.
  for (StoreRecord* r = w->stores; r; r = r->next) r->stock = 0, r->blocked = 1, r->mark = 2;
  WeaponRearmStores(w);
  EXPECT_EQ(w->dropTankCount, 1);
  // These are stations 3, 9 and 86. The pod mount on station 1 is not counted, and station 0 is
  // the drop tank.
  EXPECT_EQ(w->bombCount, 3);
  EXPECT_EQ(w->centreBombCount, 1);
  EXPECT_EQ(w->rocketCount, 1);
  for (StoreRecord* r = w->stores; r; r = r->next) EXPECT_TRUE(r->stock == 1 && !r->blocked && r->mark == 0);
  EXPECT_EQ(WeaponCountBombs(w), 2);  // by type: the jet's bomb is no bomb type
  EXPECT_EQ(WeaponCountRockets(w), 1);
  WeaponBlock* jet = Arm(Plane("ME262"), 13, {{12, 171, 0x5008}});
  // The count by type leaves out 0x5008, although that store does get a rocket mode of its own.
  EXPECT_EQ(WeaponCountRockets(jet), 0);
  EXPECT_STREQ(CurrentMode(jet), "Single R4M: ");
}

TEST_F(Weapons, FiringUsesAmmunitionAtTheRateAndMarksTheMask) {
  Aircraft* a = Plane();
  WeaponBlock* w = Arm(a, 29);
  NetSyncListCreate();
  NetSyncAdd(a->id);
  SimClock.simTime = 10;
  float total = w->groupAmmo[0];
  EXPECT_EQ(WeaponTriggerAllGuns(w), 1);
  WeaponFireGuns(w);
  // Six guns at 13.3 rounds a second over a step of 0.05 use 6 * 0.665 = 3.99 rounds.
  EXPECT_NEAR(w->groupAmmo[0], total - 6 * 0.05f * 13.3f, 1e-3f);
  // 0x3F is one bit for each of the six guns.
  EXPECT_EQ(w->fireMask, 0x3Fu | 0x40000000u);
  ASSERT_NE(NetSyncSession, nullptr);
  EXPECT_EQ(NetSyncSession->head->mark, 1u);  // marked on the firing list
  NetSyncListFree();

  // The player's guns with UnlimitedGuns keep their rounds; the mask still records the burst.
  PlayerAircraft = a;
  ConfigValues.unlimitedGuns = 1;
  w->fireMask = 0;
  // Taken afresh, since the first burst has already lowered the total.
  total = w->groupAmmo[0];
  SimClock.simTime = 11;
  WeaponFireGuns(w);
  EXPECT_EQ(w->groupAmmo[0], total);
  EXPECT_EQ(w->fireMask, 0x3Fu | 0x40000000u);
  ConfigValues.unlimitedGuns = 0;

  // A gun that runs dry stops its sound and fires no more; a lost gun does not fire.
  WeaponStopAllGuns(w);
  GunRecord* g = WeaponGunById(w, 0);
  g->ammunition = 0.1f;
  g->firing = 1;
  w->fireMask = 0;
  // The step asks for more than the 0.1 rounds left, so the count ends at about -0.2. That is why
  // the check allows values below zero.
  SimClock.scaledStep = 0.0226f;  // 0.3 rounds at 13.3 per second
  SimClock.simTime = 12;
  WeaponFireGuns(w);
  EXPECT_LE(g->ammunition, 0);
  EXPECT_TRUE(Called("SfxStopEffect 121"));
  w->fireMask = 0;
  SimClock.simTime = 13;
  WeaponFireGuns(w);
  EXPECT_EQ(w->fireMask, 0u);
  // The three results differ: -1 for a gun without rounds, 0 for an id that no gun has, and 1 for
  // the lost gun, which takes the trigger but then adds nothing to the mask.
  EXPECT_EQ(WeaponTriggerGun(w, 0), -1);
  EXPECT_EQ(WeaponTriggerGun(w, 9), 0);
  WeaponGunById(w, 1)->damage = 100;
  EXPECT_EQ(WeaponTriggerGun(w, 1), 1);
  WeaponFireGuns(w);
  EXPECT_EQ(w->fireMask, 0u);
}

TEST_F(Weapons, RefillTakesTheTableAmmunition) {
  WeaponBlock* w = Arm(Plane(), 29);
  for (GunRecord* g = w->guns; g; g = g->next) g->ammunition = 1;
  WeaponRefillGuns(w);
  EXPECT_EQ(WeaponTotalAmmo(w), 4 * 270 + 2 * 500);
  // groupAmmo is a stored total, so it is counted again before it is compared.
  WeaponCountGunAmmo(w);
  EXPECT_EQ(w->groupAmmo[0], 4 * 270 + 2 * 500);
}

// Gives the readouts a 640 by 480 context, from which the text positions follow, and a clock that
// stands still at 1000. The graphics pointer refers to a member of the fixture, so TearDown clears
// it before the fixture goes.
class Readouts : public Weapons {
 protected:
  void SetUp() override {
    Weapons::SetUp();
    std::memset(static_cast<void*>(&context_), 0, sizeof context_);
    context_.displayWidth = 640;
    context_.displayHeight = 480;
    GXCurrentContext = &context_;
    WeaponSetClock([]() -> int32_t { return 1000; });
    WeaponReadoutRow = 0;  // the pop-up window in the top corner: the readouts along the bottom
  }
  void TearDown() override {
    WeaponReadoutRow = 1;
    GXCurrentContext = nullptr;
    WeaponSetClock(nullptr);
    Weapons::TearDown();
  }
  GXC context_;
};

TEST_F(Readouts, SpitfireBothModeLeavesOutTheCentreBombOnlyForItsLoadout) {
  // Three bombs are aboard, one of them on the centre station 86. Load-out 39 leaves that one out
  // and shows 2, while 38 shows 3.
  for (int loadout : {39, 38}) {
    SCOPED_TRACE(loadout);
    // Drops the text of the pass before, so that it cannot satisfy this one.
    hudtest::Forget();
    WeaponBlock* w = Arm(Plane("SPITFIRE"), loadout, {{86, 122, 0x5001}, {85, 134, 0x5000}, {84, 124, 0x5000}});
    while (w->modes && std::strcmp(CurrentMode(w), "Both 250 lb: ")) WeaponNextMode(w);
    EXPECT_EQ(WeaponShowSelected(w), 0);
    std::string want = std::string("Both 250 lb: ") + (loadout == 39 ? "2" : "3") + "|540 470 ffffffff";
    EXPECT_TRUE(Shown(want)) << want;
  }
}

TEST_F(Readouts, GunLineAndGunModes) {
  WeaponBlock* w = Arm(Plane("BF109"), 2);
  WeaponShowGuns(w);
  // 900 is the sum over the guns. After the toggle this line shows the 60 rounds of the 30 mm
  // alone, and the 240 of the 20 mm appear on the line of the selected mode.
  EXPECT_TRUE(Shown("All Guns:   900|540 456"));
  WeaponToggleGunSelection(w);
  EXPECT_EQ(w->gunSelection, 0);
  // The clock stands at 1000, so the gun readout is held for 3 beyond it.
  EXPECT_EQ(w->gunReadoutUntil, 1003);
  WeaponShowGuns(w);
  EXPECT_TRUE(Shown("30 mm:    60|540 456"));
  EXPECT_STREQ(CurrentMode(w), "20 mm: ");  // the gun mode made last
  EXPECT_EQ(WeaponShowSelected(w), 1);
  EXPECT_TRUE(Shown("20 mm:   240|540 470"));
  SimClock.timeScale = 0;  // paused: nothing is drawn
  hudtest::Forget();
  WeaponShowGuns(w);
  EXPECT_TRUE(hudtest::Printed().empty());
  // Without a graphics context the readout returns 0 instead of drawing.
  GXCurrentContext = nullptr;
  EXPECT_EQ(WeaponShowSelected(w), 0);
}

}  // namespace
