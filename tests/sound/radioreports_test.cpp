// Radio reports and message arguments as one table: clock positions, angle buckets, ranges of
// both sides, contact reports either side of 1610 m, the target update's repeat filter and the
// victory call for a destroyed vehicle only.
// What the reports ask of the radio is read from its log of requests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/clock.h"
#include "app/random.h"
#include "sound/radio.h"
#include "sound/sound_fixture.h"
#include "sound/radio/radiostate.h"
#include "sound/soundstate.h"
#include "support/radio_log.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

using soundtest::TypeOf;

// Runs a table of radio checks: each row sets up a scene, calls the radio functions and returns
// what it found as one string, which is compared with the expected text. The scene is a World,
// with the player and a wingman in one flight and an enemy of the other side. Rows place the
// enemy, set the radio's timestamps where a report depends on them, then read a returned number,
// the request log or the remembered state. Random draws and the clock are fixed before the first
// row, so elapsed time is simulated by moving timestamps back.
struct World {
  Aircraft player, wingman, enemy;
  Aggregate flight;
  Entity* members[4] = {};
  explicit World(int playerSide) {
    for (Aircraft* a : {&player, &wingman}) {
      a->type = TypeOf(kClassAircraft, 0x1000);  // P51
      a->side = playerSide;
    }
    enemy.type = TypeOf(kClassAircraft, 0x1003);  // BF109
    // Sides are 1 and 2, so subtracting from 3 gives the other one: a player of side 2 meets an
    // enemy of side 1.
    enemy.side = 3 - playerSide;
    flight.type = TypeOf(kClassAggregate, 0x6000);
    radiolog::MakeFlight(&flight, {&player, &wingman}, members, 4);
    PlayerAircraft = &player;
  }
  // The globals can point at aircraft inside this object, so they are cleared before it goes out
  // of scope at the end of a row.
  ~World() {
    PlayerAircraft = nullptr;
    ViewTarget = nullptr;
  }
  // The rows never move the player, so these coordinates act as offsets from it: x to the right, y
  // up, z ahead.
  void Place(Entity* e, float x, float y, float z) { e->position[0] = x, e->position[1] = y, e->position[2] = z; }
};

// The target update's memory forgotten, its last speech long ago.
void FreshTargetUpdate() {
  // No unit, clock, category or range that a row produces equals these values, so the next update
  // counts as a change.
  Radio.previousUnit = Radio.previousClock = Radio.previousCategory = -1;
  Radio.previousRange = 1000000;
  Radio.lastTargetUpdate = SoundMilliseconds() - 100000;
}

TEST(RadioReports, ArgumentsReportsAndTheirFilters) {
  constexpr float kRad = 3.14159265f / 180;
  struct Row {
    const char* what;
    int playerSide;
    std::function<std::string(World&)> run;  // answers what the row found
    std::string want;
  };
  const Row rows[] = {
      {"dead ahead and level: clock 24", 1,
       [](World& w) {
         w.Place(&w.enemy, 0, 0, 800);
         return std::to_string(RadioClockPosition(&w.player, &w.enemy));
       },
       "24"},
      {"30 degrees above: clock 36", 1,
       [&](World& w) {
         w.Place(&w.enemy, 0, 800 * std::tan(30 * kRad), 800);
         return std::to_string(RadioClockPosition(&w.player, &w.enemy));
       },
       "36"},
      {"90 degrees right, 11 degrees down: clock 3", 1,
       [&](World& w) {
         // The expected codes join hour and height: level adds 12 to the hour (12 + 12 = 24),
         // above adds 24 (24 + 12 = 36) and below adds nothing, so 3 o'clock low is plain 3.
         w.Place(&w.enemy, 800, -800 * std::tan(11 * kRad), 0);
         return std::to_string(RadioClockPosition(&w.player, &w.enemy));
       },
       "3"},
      {"buckets of 0 and 2 pi / 8", 1,
       [](World&) {
         // Angle 0 gives the last bucket, 8, rather than 0, and one eighth of a circle gives 1.
         // NaN must also yield a usable number, the last bucket of 4.
         return std::to_string(RadioAngleBucket(0, 8)) + " " + std::to_string(RadioAngleBucket(6.2831855f / 8, 8)) + " " +
                std::to_string(RadioAngleBucket(NAN, 4));
       },
       "8 1 4"},
      {"Axis player, target at 950 m: 100s of metres", 2,
       [](World& w) {
         w.Place(&w.enemy, 0, 0, 950);
         ViewTarget = &w.enemy;
         FreshTargetUpdate();
         RadioTargetUpdate();
         // Calling back() on an empty log is undefined, so silence becomes an empty string and
         // fails the comparison. In the request the fifth number is the clock, 24, and the sixth
         // the range, 9.
         return radiolog::Requests().empty() ? std::string() : radiolog::Requests().back();
       },
       "20 1 4 1 24 9 2"},
      {"Allied player, target at 1500 m: 100s of yards", 1,
       [](World& w) {
         w.Place(&w.enemy, 0, 0, 1500);
         ViewTarget = &w.enemy;
         FreshTargetUpdate();
         RadioTargetUpdate();
         return radiolog::Requests().empty() ? std::string() : radiolog::Requests().back();
       },
       "20 1 4 1 24 17 2"},
      {"contact at 1610 m: the close warning (a chance of 1610 / 16 percent)", 1,
       [](World& w) {
         w.Place(&w.enemy, 0, 0, 1610);
         Radio.lastContactReport = SoundMilliseconds() - 5000;
         RadioContactReport(&w.wingman, &w.enemy);
         return radiolog::Requests().empty() ? std::string() : radiolog::Requests().back();
       },
       "35 2 3 2 24 1"},
      {"contact at 1611 m: the pilot's report with callsign and number", 1,
       [](World& w) {
         w.Place(&w.enemy, 0, 0, 1611);
         Radio.lastContactReport = SoundMilliseconds() - 5000;
         RadioContactReport(&w.wingman, &w.enemy);
         return radiolog::Requests().empty() ? std::string() : radiolog::Requests().back();
       },
       "14 2 7 1 3 0 2 24 8 1"},
      {"contacts: within 4 s of the last, from the fifth place, of our side", 1,
       [](World& w) {
         w.Place(&w.enemy, 0, 0, 1611);
         Radio.lastContactReport = SoundMilliseconds() - 3999;
         RadioContactReport(&w.wingman, &w.enemy);
         // Past the 4 s limit again, so that the wingman's place in the flight, not the time, is
         // what silences this call.
         Radio.lastContactReport = SoundMilliseconds() - 5000;
         Entity* fifth[5] = {&w.player, nullptr, nullptr, nullptr, &w.wingman};
         w.flight.members = fifth, w.flight.capacity = 5;
         RadioContactReport(&w.wingman, &w.enemy);
         // The five-place array is local to this lambda, so the flight gets its own array back
         // before the next call uses it.
         w.flight.members = w.members, w.flight.capacity = 4;
         w.enemy.side = w.player.side;
         RadioContactReport(&w.wingman, &w.enemy);
         return std::to_string(radiolog::Requests().size());
       },
       "0"},
      {"update filter: unchanged stays silent, a new clock of a short range waits 8 s", 1,
       [](World& w) {
         w.Place(&w.enemy, 0, 0, 1500);
         ViewTarget = &w.enemy;
         FreshTargetUpdate();
         RadioTargetUpdate();  // remembered: unit 2, range 17, clock 24, category 1
         std::string out = std::to_string(Radio.previousClock);
         Radio.lastTargetUpdate -= 7000;  // 6.5 s have passed: unchanged, nothing happens
         RadioTargetUpdate();
         out += " " + std::to_string(radiolog::Requests().size());
         // atan(420 / 1460) is about 16 degrees, just past the 15 degree border between 12 and 1
         // o'clock, while the distance only grows from 1500 to about 1519 m.
         w.Place(&w.enemy, 420, 0, 1460);  // a new clock (1 o'clock), same range and category
         // An update held back must leave the remembered clock at 24; otherwise the change would
         // be lost when the wait is over.
         RadioTargetUpdate();
         out += " " + std::to_string(Radio.previousClock);
         Radio.lastTargetUpdate -= 1001;  // 8 s have passed
         RadioTargetUpdate();
         out += " " + std::to_string(Radio.previousClock);
         return out;
       },
       "24 1 24 13"},
      {"the player's hits on a tank: praise while it fights on at 85 %, the victory call once destroyed", 1,
       [](World& w) {
         GroundVehicle tank;
         tank.type = TypeOf(kClassVehicle, 0x3001);
         tank.side = 3 - w.player.side;
         w.player.id = 501;
         // The damage report receives the attacker as an id, so the player has to be in the index
         // under that id.
         EntityIdIndex.Insert(w.player.id, &w.player, nullptr);
         std::string out;
         for (float damage : {85.0f, 100.0f}) {
           // Without this the second pass could read the request left by the first and hide a
           // missing victory call.
           RadioClearLogs();
           tank.damagePercent = damage;
           RadioDamageReport(&tank, w.player.id, 0);
           out += (out.empty() ? "" : ", ") + (radiolog::Requests().empty() ? std::string() : radiolog::Requests().back());
         }
         // The player dies with this row's World, so its entry must not stay in the index.
         EntityIdIndex.Erase(w.player.id);
         return out;
       },
       "6 1 0, 39 1 0"},
  };
  // The wingman picked for a target update is the first live member: the player, place 1.
  // The millisecond clock stands still, 100 s into the flight.
  RandomSetSource([] { return 0; });
  // Static, so that the lambda below can read it without a capture and still convert to a plain
  // function pointer.
  static int64_t now = 0;
  TimerSetCounter([] { return now; }, 1000);
  TimerInit();
  // Set after TimerInit, which ran with the counter at 0; at 1000 counts a second this makes 100
  // s.
  now = 100000;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    World w(row.playerSide);
    RadioClearLogs();
    // EXPECT rather than ASSERT lets the remaining rows run and the two hooks below be reset even
    // after a failure.
    EXPECT_EQ(row.run(w), row.want);
  }
  RandomSetSource(nullptr);
  TimerSetCounter(nullptr, 0);
}

}  // namespace
