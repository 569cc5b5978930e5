// The notebook's flight, plane and division pages as the user edits them, the display names
// and the formation placement of a flight.
#include <cmath>

#include "editor_fixture.h"
#include "flight/collide.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "render/model.h"
#include "render/partnames.h"
#include "world/registry.h"
#include "world/terrain.h"

namespace {

// Edits flights, planes and divisions through the notebook's rows and checks the entities behind
// them, then checks how a flight's members are placed. The page tests make a group, select it, set
// rows by caption and text, and compare the entity's fields and the notices sent to the planner.
// The placement tests pass the pages by and call AggregatePlaceMembers on a flight whose heading,
// way or wheels they have prepared. Heights are measured from the terrain under the entity, and
// speeds leave out the vertical part.
float Height(const Entity* e) { return e->position[1] - TerrainHeightAt(e->position, nullptr); }
float Mph(const Entity* e) { return std::hypot(e->velocity[0], e->velocity[2]) / kMetresPerSecondPerMph; }

}  // namespace

TEST(EditorRows, ListsReadTheSharedNamesAndTheirEdges) {
  // The pointers are compared, not the letters, so a row list that held its own copy of the name
  // would fail.
  EXPECT_EQ(RowSquadAllied.options[0], SquadNamesA[0]) << "one name, not a copy";
  EXPECT_EQ(RowFlightAxis.options[3], FlightNamesB[3]);
  EXPECT_EQ(RowDivisionAllied.options[32], AlliedDivisionNames[32]);
  EXPECT_EQ(RowOptionCount(RowDivisionAllied), 33);
  EXPECT_EQ(RowOptionCount(RowDivisionAxis), 28);
  EXPECT_EQ(RowOptionCount(RowWaypointType), 5) << "\"Structure\" is not offered";
  EXPECT_STREQ(RowNationAllied.options[1], "British");
  // "Ground" is an altitude for a flight but not for a waypoint, as the loop below checks.
  EXPECT_STREQ(RowFlightAltitude.options[RowOptionCount(RowFlightAltitude) - 1], "Ground");
  for (int i = 0; i < RowOptionCount(RowWaypointAltitude); i++) EXPECT_STRNE(RowWaypointAltitude.options[i], "Ground");
  for (int i = 0; i < RowOptionCount(RowHealth); i++) EXPECT_STRNE(RowHealth.options[i], "70%");
}

TEST(EditorRows, HeadingEntriesAroundEachBoundary) {
  // Entry k covers (k - 1/2, k + 1/2) eighths of a turn, a little of the lower edge given up.
  for (int k = 0; k < 8; k++) {
    float centre = k * kEditorPi / 4, edge = centre + kEditorPi / 8;
    EXPECT_EQ(HeadingEntry(centre), k) << k;
    // The step back from the upper edge is 0.02 rad, the step over it only 0.001, because the
    // change to the next entry comes slightly before the exact edge. For k = 1 the edge is 67.5
    // degrees: just past it the entry is 2, and past the edge of entry 7 it is 0 again.
    EXPECT_EQ(HeadingEntry(edge - 0.02f), k) << k;
    EXPECT_EQ(HeadingEntry(edge + 0.001f), (k + 1) % 8) << k;
    EXPECT_EQ(HeadingEntry(centre + 2 * kEditorPi), k) << "modulo a turn " << k;
    EXPECT_EQ(HeadingEntry(centre - 2 * kEditorPi), k) << "negative " << k;
  }
  EXPECT_EQ(HeadingEntry(NAN), 0);
}

TEST_F(EditorTest, FlightPageAppliesEachRowAsItConverts) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> rows;
    // A negative height or mph likewise means that the value from before the edits must still
    // hold. Feet are turned into metres with 3.275, so 10,000 is about 3053 m.
    float x, height, mph;  // x < 0: unchanged
  } cases[] = {
      {"ground zeroes the speed, speed then does nothing", {{"Altitude", "Ground"}, {"Speed", "350 mph"}}, -1, 0, 0},
      {"0 mph flies 200", {{"Altitude", "10,000"}, {"Speed", "0 mph"}}, -1, 10000 / 3.275f, 200},
      {"300 mph", {{"Speed", "300 mph"}}, -1, 5000 / 3.275f, 300},
      {"12a leaves x", {{"Meter X", "12a"}}, -1, -1, -1},
      {"300000 clamps", {{"Meter X", "300000"}}, 236236, -1, -1},
      {"-5 gives 0", {{"Meter X", "-5"}}, 0, -1, -1},
      {"a move keeps the height above the ground", {{"Altitude", "2,000"}, {"Meter X", "120000"}}, 120000, 2000 / 3.275f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Aggregate* f = Flight(1, "P51", 2, 50000, 5000 / 3.275f);
    f->velocity[2] = 250 * kMetresPerSecondPerMph;
    Select(f, kSelectGroup);
    ASSERT_EQ(state->mode, 1u);
    // Taken after the selection and before the first row, so that "unchanged" means unchanged by
    // the edits.
    float x0 = f->position[0], h0 = Height(f), mph0 = Mph(f);
    // The rows are applied in the order listed, and the order matters: "350 mph" has no effect
    // only because "Ground" came before it.
    for (auto& [caption, text] : c.rows) ASSERT_TRUE(Row(caption, text)) << caption;
    EXPECT_FLOAT_EQ(f->position[0], c.x < 0 ? x0 : c.x);
    EXPECT_NEAR(Height(f), c.height < 0 ? h0 : c.height, 0.05f);
    EXPECT_NEAR(Mph(f), c.mph < 0 ? mph0 : c.mph, 0.01f);
    // Even "12a", which leaves x alone, must send a notice. Cases with two rows may send more than
    // one, hence "at least".
    EXPECT_GE(NoticeCount(kNotebookGroupChanged), 1);
    Notices().clear();
  }
}

TEST_F(EditorTest, FlightPageShowsTheRecordAndNamesTheFlight) {
  Aggregate* f = Flight(1, "P51", 2, 20000, 10000 / 3.275f);
  f->velocity[2] = 300 * kMetresPerSecondPerMph;
  // Headings are radians turning from +z towards +x, so a quarter turn reads "E".
  f->attitude[0] = kEditorPi / 2;
  Select(f, kSelectGroup);
  EXPECT_EQ(Text(1), "Allied");
  EXPECT_EQ(Shown(2), "Ambrose");
  EXPECT_EQ(Shown(3), "White");
  EXPECT_EQ(Shown(4), "P51");
  EXPECT_EQ(Shown(21), "10,000");
  EXPECT_EQ(Shown(23), "300 mph");
  EXPECT_EQ(Shown(22), "E");
  EXPECT_EQ(Text(20), "20000");
  EXPECT_EQ(Shown(25), "None");
  char name[64] = "";
  // Flight asks for no particular names, and these are what the planner assigns to the first
  // Allied flight; the Axis flight below gets its own in the same way.
  AggregateDisplayName(name, f);
  EXPECT_STREQ(name, "Ambrose White");
  ASSERT_TRUE(Row("Squad", "Reflex"));
  ASSERT_TRUE(Row("Flight", "Blue"));
  AggregateDisplayName(name, f);
  EXPECT_STREQ(name, "Reflex Blue");
  Aggregate* axis = Flight(2, "BF109", 1);
  AggregateDisplayName(name, axis);
  EXPECT_STREQ(name, "1 First");
  // A page shows a plane tab only for planes that exist.
  auto tabShown = [&](uint32_t d) {
    // user[3] holds the tab's number. A tab that does not exist gives false just as a hidden one
    // does.
    for (GuiWindow* t : Page()->tabs)
      if (t && t->user[3] == d) return !(t->state & kGuiStateHidden);
    return false;
  };
  EXPECT_TRUE(tabShown(1));
  EXPECT_TRUE(tabShown(2));
  EXPECT_FALSE(tabShown(3));
  EXPECT_FALSE(tabShown(4));
}

TEST_F(EditorTest, AircraftTypeChanges) {
  struct Case {
    const char* what;
    bool human;
    const char* to;
    const char* expected;
  } cases[] = {
      {"to another fighter", false, "P47", "P47"},
      {"the leader's own type", false, "P51", "P51"},
      {"a bomber for a human flight is refused", true, "B17", "P51"},
      {"a bomber for an AI flight", false, "B17", "B17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Aggregate* f = Flight(1, "P51", 2, 60000, 2000 / 3.275f);
    // The flag goes on the wingman, not the leader: one human anywhere in the flight is enough to
    // refuse a bomber.
    if (c.human) static_cast<Aircraft*>(f->members[1])->flags |= kEntityPlayerUnit;
    Select(f, kSelectGroup);
    Notices().clear();
    ASSERT_TRUE(Row("Aircraft", c.to));
    // The members are read from the flight again after the edit, not through pointers kept from
    // before it.
    for (int k = 0; k < 2; k++) EXPECT_STREQ(f->members[k]->type->name, c.expected);
    EXPECT_NEAR(Height(f), 2000 / 3.275f, 0.05f) << "the height above the ground is kept";
    // A refused change sends no notice, while choosing the type the flight already has still sends
    // one.
    EXPECT_EQ(NoticeCount(kNotebookGroupChanged), c.human ? 0 : 1);
    // The weapons have to point back to the aircraft that now fills the leader's place.
    if (!c.human) EXPECT_EQ(static_cast<Aircraft*>(f->members[0])->weapons->owner, f->members[0]);
  }
}

TEST_F(EditorTest, PlanePageEdits) {
  Aggregate* f = Flight(1, "P51", 3);
  auto* wing = static_cast<Aircraft*>(f->members[1]);
  auto* leader = static_cast<Aircraft*>(f->members[0]);
  PlayerAircraft = leader;
  leader->flags |= kEntityPlayerUnit | kEntityLocalPlayer;
  Select(f, kSelectGroup);
  // Tab numbers count from 1 and currentItem from 0, so tab 2 is the first wingman, members[1].
  Tab(2);
  ASSERT_EQ(state->page, 1u);
  ASSERT_EQ(state->currentItem, 1);
  // The tab and the space both become underscores, and the result goes to both call sign fields.
  ASSERT_TRUE(Row("Callsign", "Blue\tNose two"));
  EXPECT_STREQ(wing->callSign, "Blue_Nose_two");
  EXPECT_STREQ(wing->mpCallSign, "Blue_Nose_two");
  ASSERT_TRUE(Row("Callsign", "An extremely long call sign beyond the field"));
  // The text has 44 characters, of which 27 are kept.
  EXPECT_EQ(std::strlen(wing->callSign), 27u);
  ASSERT_TRUE(Row("Rating", "Veteran"));
  ASSERT_NE(wing->ai, nullptr);
  EXPECT_EQ(static_cast<AIPilot*>(wing->ai)->skill, 2);
  ASSERT_TRUE(Row("Internal Fuel", "1/2"));
  EXPECT_FLOAT_EQ(wing->fuelLoad, 0.5f);
  // There is one local player, so making the wingman human has to move PlayerAircraft and clear
  // both flags on the leader.
  ASSERT_TRUE(Row("Pilot", "Human"));
  EXPECT_EQ(PlayerAircraft, wing);
  EXPECT_TRUE(wing->flags & kEntityPlayerUnit);
  EXPECT_FALSE(leader->flags & (kEntityPlayerUnit | kEntityLocalPlayer)) << "the previous player gives it up";
  EXPECT_EQ(NoticeCount(kNotebookGroupChanged), 0) << "the plane page tells the planner nothing";
  // The global would otherwise go on pointing at this test's wingman after the test.
  PlayerAircraft = nullptr;
}

TEST_F(EditorTest, DivisionPageAndHealth) {
  Aggregate* d = Division(1, 7);
  Select(d, kSelectGroup);
  ASSERT_EQ(state->mode, 4u);
  EXPECT_EQ(Shown(57), "2nd Armd Div");
  EXPECT_EQ(Shown(69), "100%");
  ASSERT_TRUE(Row("Stance", "Hold"));
  EXPECT_EQ(static_cast<GroupExtra*>(d->extra)->words[0], 2);
  ASSERT_TRUE(Row("Division", "9th Inf Div"));
  char name[64] = "";
  AggregateDisplayName(name, d);
  EXPECT_STREQ(name, "9th Inf Div");
  ASSERT_TRUE(Row("Heading", "SW"));
  // SW is entry 5 of the eight headings: 5 times 45 is 225 degrees, or 5/4 pi.
  EXPECT_NEAR(d->attitude[0], 5 * kEditorPi / 4, 1e-5);
  // One notice for each of the three rows; selecting the division added none.
  EXPECT_EQ(NoticeCount(kNotebookGroupChanged), 3);

  Aggregate* nameless = Division(2);
  EXPECT_EQ(DivisionHealth(nameless), -1) << "no name, no strength record";
  struct {
    int health, entry;
  } entries[] = {{100, 0}, {90, 1}, {85, 2}, {75, -1}, {70, -1}, {10, 8}, {5, -1}, {-1, -1}};
  // A strength without a matching entry gives -1 instead of the nearest one: 75 and 70 both do,
  // and "70%" is the entry the health list lacks.
  for (auto e : entries) EXPECT_EQ(HealthEntry(e.health), e.entry) << e.health;
}

TEST_F(EditorTest, FormationOffsets) {
  // Heading 0 alone would not show a swapped axis or a wrong sign; the quarter turn does.
  for (float heading : {0.0f, kEditorPi / 2}) {
    Aggregate* f = Flight(1, "P51", 4, 50000, 1500, 40000);
    f->attitude[0] = heading;
    f->velocity[2] = 100;
    AggregatePlaceMembers(f);
    // The slots are given in collision radii of the aircraft, so the spacing grows with the type's
    // size.
    float d = CollisionAircraftShapes[CollisionAircraftIndex(0x1000)].radius;
    // Each pair is the distance across, then along the heading, for members 1 to 3; the leader
    // stays on the flight's own point.
    const float slots[3][2] = {{-3.57f, -1.78f}, {3.57f, -1.78f}, {7.14f, -3.57f}};
    EXPECT_FLOAT_EQ(f->members[0]->position[0], 50000);
    for (int k = 1; k <= 3; k++) {
      float a = slots[k - 1][0], c = slots[k - 1][1];
      float dx = f->members[k]->position[0] - 50000, dz = f->members[k]->position[2] - 40000;
      if (heading == 0) {
        EXPECT_NEAR(dx, a * d, 1e-2) << k;  // across: to the side
        EXPECT_NEAR(dz, c * d, 1e-2) << k;  // along: behind
      } else {
        // Turned to the east, along becomes x and across becomes -z. Slot 1 lies 1.78 radii behind
        // at -x and 3.57 to the left, which is now +z.
        EXPECT_NEAR(dx, c * d, 1e-2) << k;
        EXPECT_NEAR(dz, -a * d, 1e-2) << k;
      }
      EXPECT_NEAR(f->members[k]->airspeed, 100, 1e-3);
    }
  }
}

TEST_F(EditorTest, FifthMemberStepsBackBeyondTheThirdSlot) {
  Aggregate* f = Flight(1, "P51", 4, 50000, 1500, 40000);
  auto* fifth = static_cast<Aircraft*>(PlannerCreateEntity([] {
    static PlannerCreationRecord r{"P51", {}, 1};
    return &r;
  }()));
  ASSERT_NE(fifth, nullptr);
  // The flight's own array holds four, so a local one of five takes its place for this test.
  Entity* members[5] = {f->members[0], f->members[1], f->members[2], f->members[3], fifth};
  f->members = members;
  f->capacity = f->count = 5;
  AggregatePlaceMembers(f);
  float d = CollisionAircraftShapes[CollisionAircraftIndex(0x1000)].radius;
  // The fifth member takes the third slot at twice the distance: 14.28 radii across and 7.14
  // behind.
  EXPECT_NEAR(fifth->position[0] - 50000, 2 * 7.14f * d, 1e-2);
  EXPECT_NEAR(fifth->position[2] - 40000, 2 * -3.57f * d, 1e-2);
  EntityDestroy(fifth, 1);
  // The array is on this function's stack while the flight lives on, so the flight must let go of
  // it before the test returns.
  f->members = nullptr;
  f->capacity = f->count = 0;
}

TEST_F(EditorTest, AWaySetTurnsTheFlight) {
  Aggregate* f = Flight(1, "P51", 2, 50000, 1500, 40000);
  FlightWaypoint* w = static_cast<FlightWaypoint*>(PoolAlloc(PoolSimNoFree, sizeof(FlightWaypoint), 1));
  WaypointInit(w);
  w->position[0] = 60000, w->position[1] = 1500, w->position[2] = 40000;  // due east
  // Row 3, first waypoint: the planes find it once their flightIndex is 3 and their waypointIndex
  // is 0.
  FlightWaypointTable[3][0] = w;
  for (int k = 0; k < 2; k++) {
    auto* a = static_cast<Aircraft*>(f->members[k]);
    // The planes stand at the waypoint's z and 10000 m short of it in x, which makes the bearing
    // exactly a quarter turn.
    a->position[0] = 50000, a->position[2] = 40000, a->position[1] = f->position[1];
    a->waypointIndex = 0;
  }
  AggregatePlaceMembers(f);
  EXPECT_NEAR(f->attitude[0], 0, 1e-4) << "no way set: the heading is kept";
  // Only now do the planes have a way, so the change of heading in the second call can come from
  // nothing else.
  for (int k = 0; k < 2; k++) static_cast<Aircraft*>(f->members[k])->flightIndex = 3;
  AggregatePlaceMembers(f);
  EXPECT_NEAR(f->attitude[0], kEditorPi / 2, 1e-3);
  EXPECT_NEAR(f->members[1]->attitude[0], kEditorPi / 2, 1e-3);
}

TEST_F(EditorTest, GroundPitchByGear) {
  struct Case {
    const char* type;
    // The slope from the tail wheel to the main wheels: 1.0 up over 5.0 along, about 0.197 rad or
    // 11.3 degrees. The P38 has to stand level although it gets the same points.
    float pitch;  // expected
  } cases[] = {{"P51", std::atan2(-0.5f - -1.5f, 1.0f - -4.0f)}, {"P38", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Aggregate* f = Flight(1, c.type, 2, 50000, 0, 40000);
    // Tyre points: left main (-1.5, -1.5, 1), right main, and the third wheel (tail or nose).
    static ModelNode nodes[4];
    static Model model;
    // The nodes are static and still hold the last case's values, so each is reset before use.
    nodes[0] = ModelNode{};
    nodes[0].child = &nodes[1];
    const float points[3][3] = {{-1.5f, -1.5f, 1.0f}, {1.5f, -1.5f, 1.0f}, {0, -0.5f, -4.0f}};
    // The third point's name depends on the type's gear, since the placement finds the wheels by
    // their part ids.
    const char* names[3] = {"GearMainTirePntLft", "GearMainTirePntRgt",
                            FlightHasTailWheel(static_cast<Aircraft*>(f->members[0])) ? "GearTailTirePnt" : "GearMainTirePntCtr"};
    for (int i = 0; i < 3; i++) {
      nodes[i + 1] = ModelNode{};
      nodes[i + 1].partId = PartIdFromName(names[i]);
      for (int k = 0; k < 3; k++) nodes[i + 1].offset[k] = points[i][k];
      // The three wheel nodes form a chain of siblings under node 0, and the last one ends it.
      nodes[i + 1].next = i < 2 ? &nodes[i + 2] : nullptr;
    }
    model.nodes = model.nodes2 = nodes;
    for (int k = 0; k < 2; k++) f->members[k]->models[0] = &model;
    float ground = TerrainHeightAt(f->position, nullptr);
    AggregatePlaceMembers(f);
    for (int k = 0; k < 2; k++) {
      auto* a = static_cast<Aircraft*>(f->members[k]);
      EXPECT_NEAR(a->attitude[1], c.pitch, 1e-5);
      EXPECT_EQ(a->flightStep, FlightStepOnGround);
      EXPECT_FLOAT_EQ(a->airspeed, 0.173f);
      // The height of a main tyre once the plane is pitched, plus 5 mm. For the P51 it is -1.275 +
      // 0.005, so the plane stands about 1.27 m above the ground; the tail tyre comes out at
      // -1.275 too, so all three wheels touch.
      float lift = std::cos(c.pitch) * -1.5f + std::sin(c.pitch) * 1.0f + 0.005f;
      EXPECT_NEAR(a->position[1], ground - lift, 1e-3);
      // alpha is in degrees while the attitude is in radians, hence the factor 57.3.
      if (a->flightState) EXPECT_NEAR(a->flightState->alpha, c.pitch * 57.3f, 1e-3);
      // The model belongs to this test, so the aircraft gives it up before the fixture clears the
      // world.
      a->models[0] = nullptr;
    }
  }
}
