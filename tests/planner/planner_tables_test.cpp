// The mission planner's bookings, limits, entity creator, icon pictures and nudging.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "flight/driving.h"
#include "frontend/callsigns.h"
#include "frontend/planner/planner.h"
#include "frontend/plannergroups.h"
#include "frontend/plannermissions.h"
#include "missions/missionfile.h"
#include "world/class_support.h"
#include "gui/guimenus.h"
#include "world/groups.h"
#include "world/terrain.h"
#include "world/waypoints.h"

// Checks the mission planner's tables against worked cases: call-sign and division-name bookings,
// placement limits, created entities, icon pictures and the moving, placing and copying of icons.
// The tables are globals, so the fixture empties them before and after a test, and tests that loop
// over cases empty what they use again per case. Flight and Division build bare groups with just
// the extra data that the booking functions need. A test that sets PlannerLargeMap points it at a
// view on its own stack and has to put it back to null before it ends.
class PlannerTables : public ClassTest {
 protected:
  // The base fixture is set up first and torn down last, so the tables are cleared while whatever
  // it provides still stands.
  void SetUp() override {
    ClassTest::SetUp();
    PlannerClearTables();
  }
  void TearDown() override {
    PlannerClearTables();
    ClassTest::TearDown();
  }
  // Builds a flight without members. The defaults of -1 stand for a flight that holds no call sign
  // yet, so assigning one has no old slot to free.
  Aggregate* Flight(int side, int squad = -1, int number = -1) {
    auto* g = EntityNew<Aggregate>();
    g->side = side;
    // The record is built in pool memory by placement new, so it must not be released with delete.
    auto* info = new (PoolAlloc(PoolSimNoFree, sizeof(FlightInfo), 1)) FlightInfo{squad, number, 1, 0};
    g->extra = info;
    return g;
  }
  // Builds a division whose extra is read as a GroupExtra, not a FlightInfo. The check is an
  // EXPECT because gtest's ASSERT macros need a function that returns void.
  Aggregate* Division(int side) {
    auto* g = EntityNew<Aggregate>();
    g->type = EntityTypeGetByCodes(kClassAggregate, 0x6002);
    g->side = side;
    EXPECT_EQ(GroupAllocMembers(g), 1);  // name index -1
    return g;
  }
  // An unchecked cast, valid just for flights; the extra of a division has another layout.
  static FlightInfo* Info(Aggregate* g) { return static_cast<FlightInfo*>(g->extra); }
};

// A slot is squad * 4 + flight, so ten squads of four make 40 slots for a side: squad 2, flight 3
// is slot 11. A taken slot sends the search upwards, wrapping from 39 to 0, and numbers out of
// range ask for the first free slot.
TEST_F(PlannerTables, CallsignBookings) {
  struct Case {
    const char* what;
    int side, takenFrom, takenTo;  // slots booked beforehand (inclusive; -1 none)
    int held;                      // slot the flight holds, -1 none
    int squad, number;
    // Expected result, -1 when no slot is left.
    int slot;
  } cases[] = {
      {"free slot as asked", 1, -1, -1, -1, 2, 3, 11},
      {"taken: the next free", 1, 11, 11, -1, 2, 3, 12},
      {"wraps to 0", 1, 11, 39, -1, 2, 3, 0},
      {"all 40 taken", 1, 0, 39, -1, 0, 0, -1},
      {"any: first free", 1, 0, 4, -1, -1, -1, 5},
      {"call sign past 9 counts as any", 1, 0, 0, -1, 10, 0, 1},
      {"flight past 3 counts as any", 1, 0, 0, -1, 2, 4, 1},
      {"negative flight counts as any", 1, 0, 0, -1, 2, -7, 1},
      {"held slot is freed first", 1, 0, 39, 20, 5, 0, 20},
      {"Axis book apart", 2, -1, -1, -1, 9, 3, 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from empty books, so the order of the rows does not matter.
    PlannerClearBookings();
    int32_t* book = CallSignBookings[c.side == 1 ? 0 : 1];
    if (c.takenFrom >= 0)
      for (int s = c.takenFrom; s <= c.takenTo; s++) book[s] = 1;
    // A held slot is split back into its parts: 20 becomes squad 5, flight 0. In that row all 40
    // slots are booked, so the request succeeds only because the flight's own slot is freed before
    // the search.
    Aggregate* f = c.held >= 0 ? Flight(c.side, c.held / 4, c.held % 4) : Flight(c.side);
    EXPECT_EQ(PlannerAssignCallsign(f, c.squad, c.number), c.slot);
    if (c.slot >= 0) {
      EXPECT_EQ(book[c.slot], 1);
      // The book and the flight's own record have to name the same slot.
      EXPECT_EQ(Info(f)->squad * 4 + Info(f)->flight, c.slot);
    } else {
      EXPECT_EQ(Info(f)->squad, -1);  // keeps what it held
    }
    // Without a slot, index 0 is looked at instead, since -1 cannot index the book.
    EXPECT_EQ(CallSignBookings[c.side == 1 ? 1 : 0][c.slot < 0 ? 0 : c.slot], 0) << "the other side's book";
  }
  EXPECT_EQ(PlannerAssignCallsign(nullptr, 0, 0), -1);
}

// Fills each side's name table to the end, then tries wrapping, out-of-range requests and
// rebooking on the Axis table.
TEST_F(PlannerTables, DivisionNameBookings) {
  // Every Allied name taken: -1, the division keeps -1 and shows the default picture.
  for (int side : {1, 2}) {
    PlannerClearBookings();
    int n = PlannerDivisionNameCount(side);
    EXPECT_EQ(n, side == 1 ? 33 : 28);
    // A request of -1 takes the first free name, so the i-th new division gets index i.
    for (int i = 0; i < n; i++) EXPECT_EQ(PlannerAssignDivisionName(Division(side), -1), i);
    Aggregate* d = Division(side);
    EXPECT_EQ(PlannerAssignDivisionName(d, -1), -1);
    EXPECT_EQ(static_cast<GroupExtra*>(d->extra)->division, -1);
    EXPECT_EQ(PlannerDivisionPicture(side, -1), 115);
  }
  PlannerClearBookings();
  // This division keeps 27 booked, which is what forces the next request for 27 to wrap round to
  // 0.
  Aggregate* a = Division(2);
  EXPECT_EQ(PlannerAssignDivisionName(a, 27), 27);
  EXPECT_EQ(PlannerAssignDivisionName(Division(2), 27), 0) << "wraps at the Axis table's 28";
  // Index 0 went to the division before, so the first free name is now 1, and the next request
  // gets 2.
  EXPECT_EQ(PlannerAssignDivisionName(Division(2), 28), 1) << "past the table counts as any";
  EXPECT_EQ(PlannerAssignDivisionName(Division(2), -40), 2);
  EXPECT_EQ(PlannerAssignDivisionName(a, 5), 5) << "the old booking is freed";
  // Moving from 27 to 5 clears the old entry, and the Allied book is untouched by all these Axis
  // bookings.
  EXPECT_EQ(DivisionNameBookings[1][27], 0);
  EXPECT_EQ(DivisionNameBookings[0][0], 0);
}

// Each row sets the counters at or just under a limit and asks whether one more may be placed; a
// null text means yes. The limits are 40 flights a side, 33 Allied and 28 Axis divisions, 128
// groups, 19 way sets, 128 way points and 256 objects. When the group total and a side's counter
// are both full, the group total's message wins.
TEST_F(PlannerTables, PlacementLimits) {
  struct Case {
    const char* what;
    int kind, side;
    // Lambdas without captures convert to a plain function pointer; they can reach the counters
    // because those are globals.
    void (*fill)();
    const char* text;
    const char* title;
  } cases[] = {
      {"41st Allied flight", kPlaceFlight, 1, [] { PlannerFlightCounts[0] = 40; }, "Exceeded Maximimum Allied Flights",
       "Placement Error"},
      {"Axis flight beside 40 Allied", kPlaceFlight, 2, [] { PlannerFlightCounts[0] = 40; }, nullptr, nullptr},
      {"41st Axis flight", kPlaceFlight, 2, [] { PlannerFlightCounts[1] = 40; }, "Exceeded Maximimum Axis Flights",
       "Placement Error"},
      {"one more after a delete", kPlaceFlight, 1,
       [] { PlannerFlightCounts[0] = 40, PlannerCountGroup(kPlaceFlight, 1, -1); }, nullptr, nullptr},
      {"129th group before side counters", kPlaceFlight, 1,
       [] { PlannerGroupIconCount = 128, PlannerFlightCounts[0] = 40; }, "Too Many Flights and Divisions", "Mission Error"},
      {"34th Allied division", kPlaceDivision, 1, [] { PlannerDivisionCounts[0] = 33; },
       "Exceeded Maximimum Allied Divisions", "Placement Error"},
      {"33rd Allied division", kPlaceDivision, 1, [] { PlannerDivisionCounts[0] = 32; }, nullptr, nullptr},
      {"29th Axis division", kPlaceDivision, 2, [] { PlannerDivisionCounts[1] = 28; }, "Exceeded Maximimum Axis Divisions",
       "Placement Error"},
      {"28th Axis division", kPlaceDivision, 2, [] { PlannerDivisionCounts[1] = 27; }, nullptr, nullptr},
      {"20th way set", kPlaceWaySet, 1, [] { PlannerWaySetCount = 19; }, "Too Many Way Sets", "Mission Error"},
      {"19th way set", kPlaceWaySet, 1, [] { PlannerWaySetCount = 18; }, nullptr, nullptr},
      {"129th way point", kPlaceWayPoint, 1, [] { PlannerWayPointIconCount = 128; }, "Too Many Waypoints", "Mission Error"},
      {"257th object", kPlaceObject, 1, [] { PlannerObjectIconCount = 256; }, "Too Many Flights and Divisions",
       "Mission Error"},
      {"256th object", kPlaceObject, 1, [] { PlannerObjectIconCount = 255; }, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fill sets just the counters it needs, so the ones left by the row before have to go.
    PlannerClearTables();
    c.fill();
    // Starting from a text that is not null shows that an allowed placement writes null to the
    // title. EXPECT_STREQ takes two null pointers as equal.
    const char* title = "unset";
    const char* text = PlannerPlaceLimit(c.kind, c.side, &title);
    EXPECT_STREQ(text, c.text);
    EXPECT_STREQ(title, c.title);
  }
  PlannerClearTables();
  // Counting down from an empty table has to stop at 0, or a later limit check would allow one
  // placement too many.
  PlannerCountGroup(kPlaceDivision, 2, -1);
  EXPECT_EQ(PlannerDivisionCounts[1], 0) << "never below zero";
}

// A created entity has to come out with its class, side and class parts filled in, yet stay
// outside the world until the caller adds it.
TEST_F(PlannerTables, CreatedEntitiesFollowTheirClassRoad) {
  auto* p51 = static_cast<Aircraft*>(PlannerCreateEntity(&PlannerAircraftTemplates[0]));
  ASSERT_NE(p51, nullptr);
  EXPECT_EQ(p51->ClassWord(), uint32_t{kClassAircraft});
  EXPECT_STREQ(p51->callSign, "Leader");
  EXPECT_EQ(p51->side, 1);
  EXPECT_NE(p51->ai, nullptr);
  EXPECT_EQ(EntityFindById(p51->id), nullptr) << "not added to the world";
  // 51 is the highlighted Allied fighter; 50 is its normal picture.
  EXPECT_EQ(PlannerFlightPicture(p51), 51);

  // The division member records: the Axis one is side 2.
  EXPECT_EQ(PlannerDivisionMembers[0].side, 1);
  EXPECT_EQ(PlannerDivisionMembers[1].side, 2);
  EXPECT_EQ(PlannerDivisionTemplates[1].memberCount, 8);
  for (const PlannerCreationRecord& r : PlannerDivisionMembers) {
    auto* v = static_cast<GroundVehicle*>(PlannerCreateEntity(&r));
    ASSERT_NE(v, nullptr) << r.typeName;
    EXPECT_EQ(v->ClassWord(), uint32_t{kClassVehicle});
    EXPECT_EQ(v->side, r.side);
    EXPECT_NE(v->ai, nullptr);
    EXPECT_NE(v->dynamics, nullptr);
    EXPECT_NE(v->params, nullptr);
  }

  // Bridges show picture 119 for either side, while other structures depend on the side: 75 for
  // the Allied building, 107 for the Axis one.
  struct StructureCase {
    uint32_t subtype;
    bool bridge;
    int side, picture;
  } structures[] = {{0x2002, true, 1, 119}, {0x2000, true, 2, 119}, {0x2008, false, 1, 75}, {0x2032, false, 2, 107}};
  for (const StructureCase& c : structures) {
    // The type is looked up by its codes and its name then copied to the record, so the test does
    // not depend on the spelling of type names.
    EntityType* type = EntityTypeGetByCodes(kClassStructure, c.subtype);
    ASSERT_NE(type, nullptr) << std::hex << c.subtype;
    PlannerCreationRecord r{};
    // The record starts zeroed and the copy stops one byte short, so the name stays terminated
    // even when it is cut.
    std::strncpy(r.typeName, type->name, sizeof r.typeName - 1);
    r.side = c.side;
    auto* s = static_cast<Structure*>(PlannerCreateEntity(&r));
    ASSERT_NE(s, nullptr) << type->name;
    EXPECT_EQ(s->scale, 1.0f);
    EXPECT_EQ(s->city[0], 0);
    EXPECT_EQ(EntityIsBridge(s), c.bridge);
    EXPECT_EQ(PlannerObjectPicture(s), c.picture);
  }
  PlannerCreationRecord unknown{"NOSUCHTYPE", {0, 0}, 1};
  EXPECT_EQ(PlannerCreateEntity(&unknown), nullptr);
  // A type name filling the record with no terminator is read within the record.
  PlannerCreationRecord full{};
  std::memset(full.typeName, 'A', sizeof full.typeName);
  EXPECT_EQ(PlannerCreateEntity(&full), nullptr);
  EXPECT_FALSE(EntityIsBridge(nullptr));
}

// Icon pictures come in pairs, the normal one at an even index and the highlighted one right after
// it, as 50 and 51 for the Allied fighter. The checks sit on the edges of the groups, where an
// entry lost or added in the table would shift the rest.
TEST_F(PlannerTables, IconPictures) {
  struct Name {
    int index;
    const char* name;
  } names[] = {{0, "ALwp_B.bmp"},          {1, "ALwp_Bhi.bmp"},       {49, "ALwp_Zhi.bmp"},     {50, "AL_fgter.bmp"},
               {51, "AL_fgterhi.bmp"},     {71, "AL_INFreghi.bmp"},   {72, "AL_aa.BMP"},        {81, "AL_armorHI.BMP"},
               {82, "AX_fgter.bmp"},       {113, "AX_armorHi.BMP"},   {114, "ALAirFld_sml.bmp"}, {117, "AXAirFld_sml.bmp"},
               {119, "Bridge.bmp"}};
  for (const Name& n : names) EXPECT_STREQ(PlannerIconImages[n.index], n.name) << n.index;
  // Nineteen way sets with two pictures each fill indices 0 to 37, and 2 * 19 - 1 = 37 is the last
  // highlighted one.
  EXPECT_STREQ(PlannerWaySetImages[0], "ALa01.bmp");
  EXPECT_STREQ(PlannerWaySetImages[37], "ALa19hi.bmp");
  struct Division {
    int side, index, picture;
  } divisions[] = {{1, 0, 59},  {1, 4, 53},  {1, 6, 63},  {1, 14, 63}, {1, 15, 61}, {1, 32, 61}, {1, 33, 115},
                   {2, 1, 91},  {2, 2, 85},  {2, 5, 97},  {2, 7, 95},  {2, 15, 93}, {2, 27, 93}, {2, 28, 115}};
  for (const Division& d : divisions) EXPECT_EQ(PlannerDivisionPicture(d.side, d.index), d.picture) << d.side << " " << d.index;
  EXPECT_EQ(PlannerAirBasePicture(1), 115);
  EXPECT_EQ(PlannerAirBasePicture(2), 117);
  EXPECT_EQ(PlannerFlightPicture(nullptr), 115);
}

// The rows start near, on or beyond the map's edges, one of them as far out as 5e9, and the moved
// point has to end between 0 and 236236 in x and 0 and 152152 in z.
TEST_F(PlannerTables, NudgeKeepsPointsInsideTheMap) {
  struct Case {
    float x, z;
    int bits, zoom;
  } cases[] = {{236000, 1000, 0, 1}, {236236, 152152, 0, 12}, {-10, -10, 0, 0}, {100, 100, 4, 5}, {5e9f, 5e9f, 0, 1}};
  for (const Case& c : cases) {
    // Positions are x, height, z, so the map bounds concern elements 0 and 2.
    float p[3] = {c.x, 0, c.z};
    PlannerNudgeIntoMap(p, c.bits, c.zoom);
    EXPECT_GE(p[0], 0.0f);
    EXPECT_LE(p[0], 236236.0f) << c.x;
    EXPECT_GE(p[2], 0.0f);
    EXPECT_LE(p[2], 152152.0f) << c.z;
  }
  float inside[3] = {1000, 0, 1000};
  // At zoom 6 a step is 1000 units on both axes.
  PlannerNudgeIntoMap(inside, 0, 6);
  EXPECT_FLOAT_EQ(inside[0], 2000);  // one step right and forward
  EXPECT_FLOAT_EQ(inside[2], 2000);
  // Comparisons with NaN are false, so bounds checks would fail on it; what is asked here is that
  // the call returns and leaves it NaN.
  float nan[3] = {NAN, 0, 5};
  PlannerNudgeIntoMap(nan, 0, 1);
  EXPECT_TRUE(std::isnan(nan[0]));
}

// Registers one icon of each kind by hand, moves them to the same map point and reads the objects
// back.
TEST_F(PlannerTables, MovingIconsMovesTheirObjects) {
  GuiImageView map;
  map.rect = {0, 38, 574, 600};
  map.imageWidth = 2400, map.imageHeight = 1546;
  map.scroll = {0, 0, 2400, 1546};
  // The view lives on this test's stack, so the pointer is reset at the end.
  PlannerLargeMap = &map;
  GuiWindow groupIcon, pointIcon, objectIcon, stranger;

  Entity* flight = Make("P51");  // any entity stands for a placed object
  Aggregate* g = Division(1);
  // The member stands 100, 10 and 100 units from the group's position, which are the offsets
  // checked after the move.
  g->position[0] = 1000, g->position[1] = 50, g->position[2] = 2000;
  Entity* member = Make("P51", 1, 1100, 2100);
  member->position[1] = 60;
  GroupAddMember(g, member);
  PlannerGroupIcons[PlannerGroupIconCount++] = {&groupIcon, g, 50};
  FlightWaypoint record{};
  // A way point's icon refers to a mission record instead of an entity, so moving it has to write
  // into that record.
  PlannerWayPointIcons[PlannerWayPointIconCount++] = {&pointIcon, &record};
  PlannerObjectIcons[PlannerObjectIconCount++] = {&objectIcon, flight, 74};

  int32_t at[2] = {287, 281};
  float want[3] = {0, 0, 0};
  ASSERT_EQ(PlannerMapToWorld(at, want), 1);
  // Heights given to PlannerMoveIcon count from the ground: 500 at this point ends as ground +
  // 500.
  float ground = TerrainHeightAt(want, nullptr);
  PlannerMoveIcon(&groupIcon, at, 1000);
  EXPECT_FLOAT_EQ(g->position[0], want[0]);
  EXPECT_FLOAT_EQ(g->position[2], want[2]);
  EXPECT_FLOAT_EQ(PlannerIconHeight(&groupIcon), 1000);
  EXPECT_FLOAT_EQ(member->position[0] - g->position[0], 100) << "members keep their offsets";
  EXPECT_FLOAT_EQ(member->position[1] - g->position[1], 10);
  EXPECT_FLOAT_EQ(member->position[2] - g->position[2], 100);

  PlannerMoveIcon(&pointIcon, at, 500);
  EXPECT_FLOAT_EQ(record.position[0], want[0]);
  EXPECT_FLOAT_EQ(record.position[1], ground + 500);
  EXPECT_FLOAT_EQ(PlannerIconHeight(&pointIcon), 500);

  PlannerMoveIcon(&objectIcon, at, NAN);
  EXPECT_FLOAT_EQ(flight->position[1], ground) << "a height that is not a number counts as 0";
  EXPECT_EQ(PlannerIconHeight(&objectIcon), 0.0f);
  // An icon that is in none of the tables gives -1, which keeps it apart from an object on the
  // ground at 0.
  EXPECT_EQ(PlannerIconHeight(&stranger), -1.0f);
  EXPECT_EQ(PlannerIconHeight(nullptr), -1.0f);

  // Highlighting twice has to stay at 51; adding one on each call would reach 52, another icon's
  // picture.
  PlannerHighlightIcon(&PlannerGroupIcons[0]);
  PlannerHighlightIcon(&PlannerGroupIcons[0]);
  EXPECT_EQ(PlannerGroupIcons[0].image, 51);
  PlannerSetIconImage(&PlannerObjectIcons[0], 75);
  PlannerUnhighlightIcons();
  EXPECT_EQ(PlannerGroupIcons[0].image, 50);
  EXPECT_EQ(PlannerObjectIcons[0].image, 74);
  PlannerLargeMap = nullptr;
}

// Places two flights, a division and an object at one map point, with the view passed in instead
// of taken from PlannerLargeMap.
TEST_F(PlannerTables, PlacingGroupsAndObjects) {
  GuiImageView map;
  map.rect = {0, 38, 574, 600};
  map.imageWidth = 2400, map.imageHeight = 1546;
  map.scroll = {0, 0, 2400, 1546};
  int32_t at[2] = {300, 200};
  float p[3] = {0, 0, 0};
  ASSERT_EQ(PlannerMapToWorldIn(&map, at, p), 1);
  float ground = TerrainHeightAt(p, nullptr);

  // Inside this test the struct's name hides the fixture's Flight method.
  struct Flight {
    uint32_t side, typeCode;
    float heading, vz;
    int picture;
  } flights[] = {{1, 0x1000, 1.572f, 100.0f, 51}, {2, 0x1003, 4.72f, -100.0f, 83}};
  for (const Flight& f : flights) {
    PlannerPlacementRequest = {1, 3, f.typeCode, f.side, {0, -1}};
    int icon = PlannerPlaceGroup(&map, at[0], at[1]);
    ASSERT_GE(icon, 0);
    auto* g = static_cast<Aggregate*>(PlannerGroupIcons[icon].object);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->side, int(f.side));
    EXPECT_NEAR(g->position[0], p[0], 1);
    EXPECT_NEAR(g->position[2], p[2], 1);
    // 5000 / 3.275 is about 1526.7 units above the ground.
    EXPECT_FLOAT_EQ(g->position[1], ground + 5000.0f / 3.275f);
    EXPECT_FLOAT_EQ(g->attitude[0], f.heading);
    EXPECT_EQ(g->velocity[0], 0);
    EXPECT_EQ(g->velocity[2], f.vz);
    ASSERT_EQ(g->count, 1);
    EXPECT_EQ(g->members[0]->Subtype(), f.typeCode);
    EXPECT_EQ(PlannerGroupIcons[icon].image, f.picture);
    // Both flights get slot 0, because each side has its own book.
    EXPECT_EQ(Info(g)->squad * 4 + Info(g)->flight, 0) << "the side's first call sign";
    EXPECT_EQ(EntityFindById(g->id), g);
    // Placing uses up the request, so it has to be filled again for the next group.
    EXPECT_EQ(PlannerPlacementRequest.active, 0u);
  }

  PlannerPlacementRequest = {1, 1, 0, 1, {0, -1}};
  int icon = PlannerPlaceGroup(&map, at[0], at[1]);
  // Flights and divisions share one icon table, so the division comes third, at index 2.
  ASSERT_EQ(icon, 2);
  auto* d = static_cast<Aggregate*>(PlannerGroupIcons[icon].object);
  EXPECT_EQ(d->Subtype(), 0x6002u);
  EXPECT_EQ(static_cast<GroupExtra*>(d->extra)->division, 0);
  EXPECT_EQ(PlannerGroupIcons[icon].image, 59);
  EXPECT_EQ(PlannerGroupIcons[0].image, 50) << "earlier icons are shown normal";

  int o = PlannerPlaceObject(&map, at, &PlannerDivisionMembers[0]);
  // Objects have their own icon table and start at 0 again.
  ASSERT_EQ(o, 0);
  Entity* tank = PlannerObjectIcons[0].object;
  ASSERT_NE(tank, nullptr);
  EXPECT_FLOAT_EQ(tank->position[1], ground);
  EXPECT_EQ(PlannerObjectIcons[0].image, PlannerObjectPicture(tank));
  EXPECT_EQ(PlannerObjectIconCount, 1);
  // The count is raised by hand to the limit; only entry 0 holds a real icon. Another placement
  // must leave the count alone.
  PlannerObjectIconCount = 256;
  EXPECT_EQ(PlannerPlaceObject(&map, at, &PlannerDivisionMembers[0]), 0);
  EXPECT_EQ(PlannerObjectIconCount, 256);
}

// Of the structures, just the bridge with the keep flag gets an icon; a kept building gets none.
// The air base gets one without that flag.
TEST_F(PlannerTables, WorldIconsAreKeptBridgesAndAirBases) {
  EntityType* bridge = EntityTypeGetByCodes(kClassStructure, 0x2002);
  EntityType* building = EntityTypeGetByCodes(kClassStructure, 0x2008);
  EntityType* base = EntityTypeGetByCodes(kClassAggregate, 0x6003);
  ASSERT_TRUE(bridge && building && base);
  Entity* kept = Make(bridge->name);
  kept->flags |= kEntityKeep;
  Make(bridge->name);  // a mission's bridge: not a world icon
  Make(building->name)->flags |= kEntityKeep;
  Entity* airbase = Make(base->name);
  airbase->side = 2;
  PlannerAddWorldIcons();
  ASSERT_EQ(PlannerObjectIconCount, 1);
  EXPECT_EQ(PlannerObjectIcons[0].object, kept);
  EXPECT_EQ(PlannerObjectIcons[0].image, 118) << "shown normal once a later icon came";
  ASSERT_EQ(PlannerGroupIconCount, 1);
  EXPECT_EQ(PlannerGroupIcons[0].object, airbase);
  // The air base came last and still shows its highlighted picture, while the bridge went back
  // from 119 to 118.
  EXPECT_EQ(PlannerGroupIcons[0].image, 117);
}

// Copies a flight at the map's eastern edge, then a single vehicle, and checks that a full counter
// refuses the copy.
TEST_F(PlannerTables, DuplicatesStayInsideTheMapAndRespectLimits) {
  GuiImageView map;
  map.rect = {0, 38, 574, 600};
  map.imageWidth = 2400, map.imageHeight = 1546;
  map.scroll = {0, 0, 2400, 1546};
  map.zoom = 1;
  PlannerLargeMap = &map;
  // Column 573 is the last one inside the view's right edge of 574, so a step to the east would
  // leave the map.
  int32_t east[2] = {573, 300};
  PlannerPlacementRequest = {1, 3, 0x1000, 1, {0, -1}};
  int icon = PlannerPlaceGroup(&map, east[0], east[1]);
  ASSERT_GE(icon, 0);
  // The placed flight is counted by hand, so the copy brings the counter to 2.
  PlannerCountGroup(kPlaceFlight, 1, 1);
  auto* flight = static_cast<Aggregate*>(PlannerGroupIcons[icon].object);
  const char *message, *title;
  auto* copy = static_cast<Aggregate*>(PlannerDuplicate(flight, &message, &title));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(message, nullptr);
  EXPECT_LE(copy->position[0], 236236.0f);
  EXPECT_GE(copy->position[0], 0.0f);
  EXPECT_LE(copy->position[2], 152152.0f);
  ASSERT_EQ(copy->count, 1);
  EXPECT_STREQ(static_cast<Aircraft*>(copy->members[0])->callSign, "Leader");
  EXPECT_FLOAT_EQ(copy->members[0]->position[0] - copy->position[0],
                  flight->members[0]->position[0] - flight->position[0]);
  // A copy does not share its original's call sign: the original holds slot 0, so the copy books
  // slot 1.
  EXPECT_EQ(Info(copy)->squad * 4 + Info(copy)->flight, 1) << "the next call sign";
  EXPECT_EQ(PlannerFlightCounts[0], 2);
  EXPECT_EQ(PlannerGroupIconCount, 2);

  PlannerFlightCounts[0] = 40;
  // A refused copy returns null with the reason in message and title, and adds no icon.
  EXPECT_EQ(PlannerDuplicate(flight, &message, &title), nullptr);
  EXPECT_STREQ(message, "Exceeded Maximimum Allied Flights");
  EXPECT_STREQ(title, "Placement Error");
  EXPECT_EQ(PlannerGroupIconCount, 2);

  Entity* tank = PlannerCreateEntity(&PlannerDivisionMembers[1]);
  // PlannerCreateEntity leaves the entity outside the world, so it is added before it is copied.
  EntityAdd(tank, 1, -1);
  Entity* tankCopy = PlannerDuplicate(tank, &message, &title);
  ASSERT_NE(tankCopy, nullptr);
  EXPECT_EQ(tankCopy->side, 2);
  EXPECT_EQ(tankCopy->type, tank->type);
  // At the view's zoom of 1 the copy lands 6000 units further along x.
  EXPECT_FLOAT_EQ(tankCopy->position[0], tank->position[0] + 6000);
  EXPECT_EQ(PlannerObjectIconCount, 1);
  PlannerLargeMap = nullptr;
}
