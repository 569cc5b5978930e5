// The quick-mission generator on the sample world (it has a bridge, towns and the airfield
// "afLiege"): places, headings, speeds, targets, objectives and the written file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "frontend/plannergroups.h"
#include "mission_fixture.h"
#include "missions/quick.h"
#include "world/terrain.h"
#include "world/types.h"
#include "world/waypoints.h"

using namespace missiontest;

namespace {

constexpr float kUnit = 3.275f;

void Choose(QuickFlightChoice* c, const char* type, int planes) {
  std::snprintf(c->type, sizeof c->type, "%s", type);
  c->planes = planes;
  c->skill = 2;
  c->loadout = -1;
}

struct Choices {
  const char* situation = "None";
  const char* target = "Bridge";
  float altitude = 10000;
  float separation = 5;
  int friends = 1, enemies = 1;
  const char* friendType = "P51";
  const char* enemyType = "Bf109";
};

void Fill(const Choices& s) {
  QuickSetup = QuickSetupRecord{};
  for (int i = 0; i < s.friends; i++) Choose(&QuickSetup.flights[0][i], s.friendType, 2);
  for (int i = 0; i < s.enemies; i++) Choose(&QuickSetup.flights[1][i], s.enemyType, 2);
  std::snprintf(QuickSetup.timeOfDay, sizeof QuickSetup.timeOfDay, "Noon");
  std::snprintf(QuickSetup.situation, sizeof QuickSetup.situation, "%s", s.situation);
  std::snprintf(QuickSetup.target, sizeof QuickSetup.target, "%s", s.target);
  QuickSetup.altitude = s.altitude;
  QuickSetup.separation = s.separation;
}

std::vector<Aggregate*> Flights(int side) {
  std::vector<Aggregate*> out;
  for (Entity* e = EntityFirst(); e; e = EntityNext())
    if (e->ClassWord() == kClassAggregate && e->Subtype() == 0x6000 && e->side == side)
      out.push_back(static_cast<Aggregate*>(e));
  return out;
}

std::vector<Trigger*> Triggers() {
  std::vector<Trigger*> out;
  for (TriggerNode* n = MissionTriggers ? MissionTriggers->list : nullptr; n; n = n->next) out.push_back(n->trigger);
  return out;
}

float Ground(float x, float z) {
  float p[3] = {x, 0, z};
  return TerrainHeightAt(p, nullptr);
}

// The cruise speed the generator gives a flight at y units.
float Speed(float y) {
  double a = double(y) * kUnit;
  double v = a < 20000 ? a / 348.83722 + 342 : 402 + 0.002 * (a - 20000) * (0.0001 * (a - 20000) - 1);
  return float(v * 0.44777778);
}

}  // namespace

class Quick : public MissionTest {
 protected:
  int Generate(const Choices& s) {
    Fill(s);
    return QuickMissionGenerate(0);
  }
};

TEST_F(Quick, FlightsArePlacedAndHeadedBySituation) {
  struct Case {
    const char* situation;
    float enemyHeading;  // the way point over the target gives no direction: the flight keeps it
    float friendLift, enemyLift;  // the advantage factor of each side
  };
  const Case cases[] = {{"None", 1.572f, 1.0f, 1.0f}, {"Advantage", 4.72f, 1.1f, 1.0f}, {"Disadvantage", 1.572f, 1.0f, 1.1f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.situation);
    Choices s;
    s.situation = c.situation;
    s.friends = 3;
    ASSERT_EQ(Generate(s), 1);
    EXPECT_EQ(QuickSetup.hour, 12);
    Entity* bridge = QuickTargetFind();
    ASSERT_NE(bridge, nullptr);
    float ground = Ground(bridge->position[0], bridge->position[2]);
    std::vector<Aggregate*> friends = Flights(1), enemies = Flights(2);
    ASSERT_EQ(friends.size(), 3u);
    ASSERT_EQ(enemies.size(), 1u);
    for (size_t i = 0; i < friends.size(); i++) {
      Aggregate* f = friends[i];
      // Separation 5 miles: 5 x 5280 / 3.275 = 8061 units east of the target; 1000 apart in z.
      EXPECT_NEAR(f->position[0], bridge->position[0] + 8061.07f, 0.1f);
      EXPECT_NEAR(f->position[2], bridge->position[2] + 1000.0f * float(i), 0.1f);
      EXPECT_NEAR(f->position[1], c.friendLift * (10000 / kUnit + ground), 0.05f);
      // The members' placement turns each flight towards its first way point, the target.
      EXPECT_NEAR(f->attitude[0], std::atan2(-8061.07f, -1000.0f * float(i)), 1e-4f);
      EXPECT_GT(f->velocity[2], 0);
      EXPECT_NEAR(f->velocity[2], Speed(f->position[1]), 1e-3f);
      EXPECT_EQ(f->count, 2);
    }
    Aggregate* e = enemies[0];
    EXPECT_NEAR(e->position[0], bridge->position[0], 0.1f);
    EXPECT_NEAR(e->position[1], c.enemyLift * (10000 / kUnit + ground), 0.05f);
    EXPECT_FLOAT_EQ(e->attitude[0], c.enemyHeading);
    EXPECT_LT(e->velocity[2], 0);
    // The player is member 0 of the first friendly flight.
    ASSERT_NE(PlayerAircraft, nullptr);
    EXPECT_EQ(PlayerAircraft->parent, friends[0]);
    EXPECT_EQ(friends[0]->members[0], PlayerAircraft);
    EXPECT_STREQ(PlayerAircraft->callSign, "Player");
    EXPECT_EQ(PlannerPlayerId, PlayerAircraft->id);
    EXPECT_STREQ(static_cast<Aircraft*>(friends[0]->members[1])->callSign, "Wing1");
    EXPECT_STREQ(static_cast<Aircraft*>(friends[1]->members[0])->callSign, "Leader");
  }
}

TEST_F(Quick, SpeedsFollowTheAltitudeAndTheType) {
  struct Case {
    float feet;
    const char* type;
    float extra;
  };
  for (const Case& c : {Case{10000, "P51", 0}, Case{20000, "P51", 0}, Case{30000, "P51", 0}, Case{10000, "Me262", 100}}) {
    SCOPED_TRACE(std::to_string(c.feet) + " " + c.type);
    Choices s;
    s.altitude = c.feet;
    s.friendType = c.type;
    ASSERT_EQ(Generate(s), 1);
    Aggregate* f = Flights(1).at(0);
    EXPECT_NEAR(f->velocity[2], Speed(f->position[1]) + c.extra, 1e-3f);
  }
  // Exactly 20000 feet takes the upper formula: 402 mph.
  float y = 20000 / kUnit;
  EXPECT_NEAR(Speed(y), 402 * 0.44777778f, 0.01f);
}

TEST_F(Quick, TargetsAndObjectives) {
  struct Case {
    const char* target;
    int kind;
    int triggers;
    int check;
  };
  const Case cases[] = {{"Bridge", kQuickTargetBridge, 1, kCheckObjectDamaged},
                        {"City", kQuickTargetCity, 0, 0},
                        {"Airbase", kQuickTargetAirbase, 0, 0},
                        {"Small Division", kQuickTargetDivision, 1, kCheckDivisionHealthLess},
                        {"None", kQuickTargetNone, 1, kCheckPlanesRemainingInSquad}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Choices s;
    s.target = c.target;
    ASSERT_EQ(Generate(s), 1);
    EXPECT_EQ(QuickSetup.targetKind, c.kind);
    std::vector<Trigger*> t = Triggers();
    ASSERT_EQ(int(t.size()), c.triggers);
    if (c.kind == kQuickTargetCity || c.kind == kQuickTargetAirbase) {
      auto* s2 = static_cast<Structure*>(QuickTargetFind());
      ASSERT_NE(s2, nullptr);
      EXPECT_EQ(std::strncmp(s2->city, "af", 2) == 0, c.kind == kQuickTargetAirbase);
    }
    if (!c.triggers) continue;
    EXPECT_EQ(t[0]->flags, uint32_t(kTriggerObjective));
    EXPECT_STREQ(t[0]->name, "Trigger 1");
    EXPECT_EQ(t[0]->checks[0]->type, c.check);
    EXPECT_EQ(t[0]->actions[0]->type, kActionDisplayText);
    if (c.kind == kQuickTargetNone) {
      EXPECT_STREQ(t[0]->actions[0]->p[0].text, "Mission Accomplished! Enemy Squadron destroyed.");
      EXPECT_EQ(t[0]->checks[0]->second, 2);
    } else {
      EXPECT_STREQ(t[0]->actions[0]->p[0].text, "Mission accomplished.  Well done!");
    }
    if (c.kind == kQuickTargetDivision) {
      Entity* d = EntityFindById(uint32_t(t[0]->checks[0]->target));
      ASSERT_NE(d, nullptr);
      EXPECT_EQ(d->Subtype(), 0x6002u);
      EXPECT_EQ(d->side, 2);
      EXPECT_EQ(static_cast<Aggregate*>(d)->count, 4);
      EXPECT_FLOAT_EQ(t[0]->checks[0]->p[1].f, 90.0f);
    }
  }
  // No enemy flight: no squadron objective.
  Choices lone;
  lone.target = "None";
  lone.enemies = 0;
  ASSERT_EQ(Generate(lone), 1);
  EXPECT_TRUE(Triggers().empty());
}

TEST_F(Quick, TheWrittenFileReadsBackWithOneObjective) {
  Choices s;
  ASSERT_EQ(Generate(s), 1);
  std::string file = QuickSetup.fileName;
  SessionReset();
  ASSERT_EQ(MissionRead(file.c_str(), 0), 1);
  int objectives = 0;
  for (Trigger* t : Triggers()) objectives += (t->flags & kTriggerObjective) != 0;
  EXPECT_EQ(objectives, 1);
  EXPECT_EQ(Flights(1).size(), 1u);
  EXPECT_EQ(Flights(2).size(), 1u);
  ASSERT_NE(PlayerAircraft, nullptr);
}

TEST_F(Quick, NoPlanesInTheFirstFriendlyFlightMakesNothing) {
  Choices s;
  s.friends = 0;
  Fill(s);
  Choose(&QuickSetup.flights[0][1], "P51", 2);
  // The box is answered at once: a modal loop needs a GUI session, which the test has not.
  EXPECT_EQ(QuickMissionGenerate(0), 0);
}

// A world without an airfield or a bridge: its bridge and building files are taken away for the
// test (the session reset reads them again) and given back.
TEST_F(Quick, NoAirfieldNoWayHomeAndNoBridgeMeansNoTarget) {
  fs::path data = World().dir / "DATA";
  for (const char* f : {"bridges.dat", "demobuildings.dat"}) fs::rename(data / f, data / (std::string(f) + ".away"));
  Choices s;
  int written = Generate(s);
  std::vector<Trigger*> t = Triggers();
  int check = t.size() == 1 ? t[0]->checks[0]->type : -1;
  std::vector<Aggregate*> friends = Flights(1);
  int wayPoints = 0;
  if (!friends.empty() && friends[0]->count > 0) {
    int set = static_cast<Aircraft*>(friends[0]->members[0])->flightIndex;
    for (int p = 0; set >= 0 && set < kFlights && p < kFlightSlots; p++) wayPoints += FlightWaypointTable[set][p] != nullptr;
  }
  for (const char* f : {"bridges.dat", "demobuildings.dat"}) fs::rename(data / (std::string(f) + ".away"), data / f);
  SessionReset();
  EXPECT_EQ(written, 1);
  // Made as for "None": a random place and the squadron objective; the way home is left out.
  EXPECT_EQ(QuickSetup.targetKind, kQuickTargetNone);
  EXPECT_EQ(t.size(), 1u);
  EXPECT_EQ(check, kCheckPlanesRemainingInSquad);
  EXPECT_EQ(wayPoints, 1);
  // With the airfield back the way home is there: two points.
  ASSERT_EQ(Generate(s), 1);
  int set = static_cast<Aircraft*>(Flights(1).at(0)->members[0])->flightIndex;
  EXPECT_NE(FlightWaypointTable[set][1], nullptr);
}

// The sample world lays only a few tiles of the generator's range: every target, situation,
// altitude and separation starts the player over one of them (the random place keeps to the
// tiles the world has), whatever the random numbers give.
TEST_F(Quick, ThePlayerStartsOverTheWorldsGround) {
  struct Case {
    const char* situation;
    const char* target;
    float altitude, separation;
  };
  const Case cases[] = {{"None", "None", 10000, 5},          {"Advantage", "None", 2000, 1},
                        {"Disadvantage", "Small Division", 25000, 3}, {"None", "Small Division", 500, 5},
                        {"Advantage", "Bridge", 10000, 5},  {"None", "City", 15000, 2},
                        {"Disadvantage", "Airbase", 8000, 5}, {"None", "None", 30000, 2}};
  auto overTile = [](float x, float z) {
    int tx = TerrainTileNumber(x), tz = TerrainTileNumber(z);
    if (!TerrainTileExists(tx, tz)) return false;
    char name[16];
    TerrainTileName(name, tx, tz);
    return fs::exists(World().dir / "DATA" / name);
  };
  for (const Case& c : cases)
    for (int draw = 0; draw < 4; draw++) {
      SCOPED_TRACE(std::string(c.situation) + " " + c.target + " " + std::to_string(c.altitude) + " ft, " +
                   std::to_string(c.separation) + " mi, draw " + std::to_string(draw));
      Choices s;
      s.situation = c.situation;
      s.target = c.target;
      s.altitude = c.altitude;
      s.separation = c.separation;
      ASSERT_EQ(Generate(s), 1);
      ASSERT_NE(PlayerAircraft, nullptr);
      EXPECT_TRUE(overTile(PlayerAircraft->position[0], PlayerAircraft->position[2]))
          << PlayerAircraft->position[0] << " " << PlayerAircraft->position[2];
      EXPECT_GT(PlayerAircraft->position[1], Ground(PlayerAircraft->position[0], PlayerAircraft->position[2]));
    }
}

TEST(QuickTypes, CodesByName) {
  EXPECT_EQ(QuickAircraftTypeCode("P51"), 0x1000);
  EXPECT_EQ(QuickAircraftTypeCode("bf109"), 0x1003);
  EXPECT_EQ(QuickAircraftTypeCode("V-1"), 0x100f);
  EXPECT_EQ(QuickAircraftTypeCode("C47"), 0x100e);
  EXPECT_EQ(QuickAircraftTypeCode("B17G"), -1);
  EXPECT_EQ(QuickAircraftTypeCode(nullptr), -1);
}
