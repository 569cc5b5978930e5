// Area flak zones.
#include "sky/flak.h"

#include <cmath>

#include "app/maths.h"
#include "flight/damage.h"
#include "flight/flightmodel.h"
#include "render/scenebounds.h"
#include "render/ticks.h"
#include "sky/flakburst.h"
#include "sound/radio.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"

// Each time TickQuarter lets it, FlakZonesUpdate goes through these rows, looks for one target per
// zone and may fire at it; a row's index is also its slot in FlakZoneAltitude. The radius is half
// the side of a square, not a circle's. Places with two rows have a wide zone and a narrow one
// that starts higher: an aircraft at 6000 over the centre of Bonn is in both, at 3000 only in the
// wide one.
const FlakZone FlakZones[kFlakZoneCount] = {
    {"Aachen", 0, 0, 8000, 117974, 118160, 1500, 10300, 1},
    {"Beringen", 0, 0, 6000, 49808, 146072, 1500, 5500, 1},
    {"Bitburg", 0, 0, 6000, 150010, 26137, 1500, 5500, 2},
    {"Bonn", 0, 0, 8000, 186186, 114114, 1500, 9450, 2},
    {"Bonn", 0, 0, 2000, 186186, 114114, 5500, 9450, 2},
    {"Dasburg", 0, 0, 6000, 121982, 34145, 1500, 5500, 2},
    {"Duren", 0, 0, 6000, 146036, 123159, 1500, 5500, 2},
    {"Euskirchen", 0, 0, 6000, 170379, 101840, 1500, 5500, 2},
    {"E of Malmedy", 0, 0, 6000, 140140, 72072, 1500, 5500, 2},
    {"E of Monschau", 0, 0, 6000, 144144, 88088, 1500, 5500, 2},
    {"Givet", 0, 0, 6000, 24024, 44044, 1500, 5500, 1},
    {"Hasselt", 0, 0, 6000, 57816, 134060, 1500, 5500, 1},
    {"NW of Koblenz", 0, 0, 8000, 224224, 76076, 1500, 10600, 2},
    {"NW of Koblenz", 0, 0, 2000, 224224, 76076, 5500, 10600, 2},
    {"SE of Koblenz", 0, 0, 8000, 232232, 68068, 1500, 10600, 2},
    {"SE of Koblenz", 0, 0, 2000, 232232, 68068, 5500, 10600, 2},
    {"N of Koln", 0, 0, 8000, 180180, 148148, 1500, 10600, 2},
    {"N of Koln", 0, 0, 2000, 180180, 148148, 5500, 10600, 2},
    {"W of Koln", 0, 0, 8000, 172172, 140140, 1500, 10600, 2},
    {"W of Koln", 0, 0, 2000, 172172, 140140, 5500, 10600, 2},
    {"S of Koln", 0, 0, 8000, 180180, 130130, 1500, 10600, 2},
    {"S of Koln", 0, 0, 2000, 180180, 130130, 5500, 10600, 2},
    {"Liege", 0, 0, 8000, 78044, 98359, 1500, 10300, 1},
    {"Maastricht", 0, 0, 6000, 85844, 126052, 1500, 5500, 1},
    {"Mayen", 0, 0, 6000, 206037, 66177, 1500, 5500, 2},
    {"NW of Namur", 0, 0, 6000, 16016, 84084, 1500, 5500, 1},
    {"NE of Namur", 0, 0, 6000, 28028, 92092, 1500, 5500, 1},
    {"Remagen", 0, 0, 8000, 200200, 92092, 1500, 8000, 2},
    {"SE of St.Vith", 0, 0, 4000, 124124, 52052, 1500, 5500, 2},
    {"Sittard", 0, 0, 6000, 93852, 146072, 1500, 5500, 1},
    {"St. Truiden", 0, 0, 6000, 54054, 120120, 1500, 5500, 1},
    {"Vianden", 0, 0, 6000, 125851, 22283, 1500, 5500, 2},
};

float FlakZoneAltitude[kFlakZoneCount];

namespace {

// Indexed by the zone's level masked to 0..3, so no level can read past the table.
const int kMaxBursts[4] = {1, 1, 2, 2};
const float kSpread[4] = {1.8f, 1.6f, 1.5f, 1.4f};

float DamageOf(Entity* e) {
  return e->ClassWord() == kClassAircraft ? static_cast<Aircraft*>(e)->damagePercent : 0.0f;
}

}  // namespace

void FlakZonesReset() {
  for (float& m : FlakZoneAltitude) m = 0;
}

// Returns the first match in entity order, not the nearest to the centre. The limits are
// exclusive, and an aircraft with 70 or more damage is passed over.
Entity* FlakZoneFindTarget(const FlakZone* z) {
  for (Entity* a = EntityFirstAircraft(); a; a = EntityNextAircraft()) {
    const float* p = a->position;
    if (std::fabs(p[0] - z->centreX) < z->radius && std::fabs(p[2] - z->centreZ) < z->radius && z->floor < p[1] &&
        p[1] < z->ceiling && a->side != z->side && DamageOf(a) < 70)
      return a;
  }
  return nullptr;
}

void FlakZoneFire(const FlakZone* zone, Entity* target, int number) {
  if (RandomInt(10) > 5) return;
  int bursts = RandomInt(kMaxBursts[zone->burstLevel & 3]);
  float k = kSpread[zone->accuracyLevel & 3];
  for (int b = 0; b < bursts; b++) {
    MatRotation r;
    MatIdentity(&r);
    MatRotateYXZ(&r, 0, 0, target->attitude[0]);
    float f[3] = {0, 0, 1};
    MatTransformPoint(f, &r);
    float x = target->position[0] + RandomFloat(1400 * k) - 700 * k;
    float y = target->position[1] + RandomFloat(1000 * k) - 500 * k;
    if (y < 1300) y = 1300;
    float z = target->position[2] + RandomFloat(1400 * k) - 700 * k;
    // Taking off a third of the span and not half shifts the scatter ahead of the target along its
    // heading: at k = 1.8 the span is 2160 and 720 comes off.
    x += (RandomFloat(1200 * k) - 400 * k) * f[0];
    z += (RandomFloat(1200 * k) - 400 * k) * f[2];
    float& m = FlakZoneAltitude[number];
    if (m == 0) m = y;
    if (RandomInt(10) == 2) {
      // Bursts appear at the zone's remembered altitude m, not at y. On a draw of 2, m takes a
      // random step towards the fresh aim height, so the fire creeps after a climbing target and
      // does not jump to it.
      float step = RandomFloat(130);
      m += y <= m ? -step : step;
    }
    // The bounds limit only the visible burst; the damage below is worked out wherever it falls.
    if (x > SceneBounds.minX - 400 && x < SceneBounds.maxX + 400 && z > SceneBounds.minZ - 400 &&
        z < SceneBounds.maxZ + 400)
      VfxFlakBurst(x, m, z);
    for (Entity* a = EntityFirstAircraft(); a; a = EntityNextAircraft()) {
      // The distance is the sum of the axis differences: 100 off on each axis counts as 300 and
      // does no damage.
      float d = std::fabs(x - a->position[0]) + std::fabs(z - a->position[2]) + std::fabs(m - a->position[1]);
      if (d < 220) {
        DamageEvent e;
        e.attacker = kNoEntity;
        e.target = a->id;
        e.location = RandomInt(6);
        e.kind = 2;
        float q = (220 - d) / 220;
        // Falls with the square of the closeness: 80 at the burst itself, 20 at d = 110.
        e.amount = 80 * q * q;
        EventPostDamage(e, kEventAll);
      }
      if (a == PlayerAircraft && d < 580) {
        FlightStartShake(PlayerAircraft, 0.75f, 0, 4.0f, 1);
        FlightStartShake(PlayerAircraft, 1.0f, 0, 1.0f, 2);
        FlightStartShake(PlayerAircraft, 0.25f, 0, 5.0f, 0);
      }
    }
  }
}

void FlakZonesUpdate() {
  if (!TickQuarter()) return;
  for (int i = 0; i < kFlakZoneCount; i++) {
    Entity* target = FlakZoneFindTarget(&FlakZones[i]);
    if (!target) {
      // Forgetting the altitude lets the next target's first burst set it afresh.
      FlakZoneAltitude[i] = 0;
      continue;
    }
    FlakZoneFire(&FlakZones[i], target, i);
    Entity* player = PlayerAircraft;
    // A null parent is ruled out first, or two aircraft without one would count as belonging
    // together.
    if (player && target->parent && target->parent == player->parent)
      RadioSay(8, RadioFlightPosition(target), 0);
  }
}
