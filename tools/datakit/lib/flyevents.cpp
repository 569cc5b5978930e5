// Data kit: the scripted events of a sample flight.
#include "datakit/lib/flyevents.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "sky/flakburst.h"
#include "sky/vfx.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/terrain.h"
#include "world/types.h"

namespace datakit {

namespace {

bool Finite(float v) { return std::isfinite(v) && std::fabs(v) < 1e7f; }

// Returns false at the first fault with *why set; *e may be half filled by then, so the caller
// must drop it. The word after the time decides which values are read, and the checks below the
// chain hold for every kind of event.
bool ParseLine(const std::string& line, FlyEvent* e, std::string* why) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> e->time) || !std::isfinite(e->time) || e->time < 0 || e->time > 3600) {
    *why = "a time of 0 to 3600 s first";
    return false;
  }
  if (!(in >> word)) {
    *why = "no event after the time";
    return false;
  }
  float* o = e->offset;
  bool ok = false;
  if (word == "flak") {
    e->kind = FlyEvent::Flak;
    ok = static_cast<bool>(in >> o[0] >> o[1] >> o[2]);
  } else if (word == "explosion") {
    e->kind = FlyEvent::Explosion;
    ok = static_cast<bool>(in >> o[0] >> o[1] >> o[2] >> e->size >> e->flags);
    // The range checks run only on values that were really read; a line that is too short skips
    // them and gets the "missing or bad values" message below.
    if (ok && (!(e->size > 0) || !Finite(e->size) || e->flags < 0 || e->flags > 255)) {
      *why = "explosion size above 0 and flags 0 to 255";
      return false;
    }
  } else if (word == "impact") {
    e->kind = FlyEvent::Impact;
    std::string store;
    ok = static_cast<bool>(in >> store >> o[0] >> o[1]);
    uint32_t cls = 0, sub = 0;
    // The name must be a known type of class 0x5000. Only its subtype is kept, since that is what
    // the impact event carries.
    if (ok && (!EntityTypeLookupCodes(store.c_str(), &cls, &sub) || cls != 0x5000)) {
      *why = "unknown store \"" + store + "\"";
      return false;
    }
    e->storeSubtype = sub;
  } else if (word == "damage") {
    e->kind = FlyEvent::Damage;
    std::string who;
    ok = static_cast<bool>(in >> who >> e->amount);
    if (ok && who != "bomber" && who != "tank") {
      *why = "damage of \"bomber\" or \"tank\"";
      return false;
    }
    e->tank = who == "tank";
    if (ok && (!Finite(e->amount) || e->amount < 0 || e->amount > 100)) {
      *why = "damage amount 0 to 100";
      return false;
    }
  } else {
    *why = "unknown event \"" + word + "\"";
    return false;
  }
  if (!ok) {
    *why = "missing or bad values for " + word;
    return false;
  }
  // Offsets the event does not read keep their zero from FlyEvent and pass: an impact reads two,
  // damage none.
  for (int i = 0; i < 3; i++)
    if (!Finite(o[i])) {
      *why = "offsets must be finite metres";
      return false;
    }
  // Anything left over is refused, so "5 flak 100 0 50 7" fails on the "7" instead of dropping it
  // silently.
  std::string rest;
  if (in >> rest) {
    *why = "unexpected \"" + rest + "\" at the end";
    return false;
  }
  return true;
}

}  // namespace

// Lines are gathered in a local list, so a refused line leaves *out as it was; on success its old
// contents are replaced. Both pointers may be null.
bool ParseFlyEvents(const std::string& text, std::vector<FlyEvent>* out, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::vector<FlyEvent> events;
  while (std::getline(in, line)) {
    number++;
    // Text with CRLF line ends keeps the '\r' after getline. Left in place, it would make a blank
    // line look filled and have it refused for lacking a time.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    FlyEvent e;
    std::string why;
    if (!ParseLine(line, &e, &why)) {
      if (error) *error = "events line " + std::to_string(number) + ": " + why;
      return false;
    }
    events.push_back(e);
  }
  // Stable, so events of the same time stay in file order: of two bomber damages at 5 s, the one
  // written lower still comes second.
  std::stable_sort(events.begin(), events.end(), [](const FlyEvent& a, const FlyEvent& b) { return a.time < b.time; });
  if (out) *out = events;
  return true;
}

// Binary mode hands over the bytes unchanged; ParseFlyEvents deals with the line ends itself.
bool ReadFlyEvents(const fs::path& file, std::vector<FlyEvent>* out, std::string* error) {
  std::ifstream f(file, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot read the events file " + file.string();
    return false;
  }
  std::ostringstream text;
  text << f.rdbuf();
  return ParseFlyEvents(text.str(), out, error);
}

// Damage needs no player and skips a bomber or tank that is null. The other kinds are placed
// relative to the player and do nothing without one.
void ApplyFlyEvent(const FlyEvent& e, const Aircraft* player, Aircraft* bomber, GroundVehicle* tank) {
  if (e.kind == FlyEvent::Damage) {
    if (e.tank) {
      // The amount replaces the damage so far and is not added to it, so a later event can also
      // lower it.
      if (tank) tank->damagePercent = e.amount;
    } else if (bomber) {
      bomber->damagePercent = e.amount;
      bomber->damage.fuselage = e.amount;
    }
    return;
  }
  if (!player) return;
  float yaw = player->attitude[0];
  // Unit vectors in the ground plane, from the heading alone; pitch and roll play no part and up
  // is the world's y. At yaw 0 ahead is +z and right is +x, so offsets 100 and 50 give z + 100 and
  // x + 50.
  float ahead[3] = {std::sin(yaw), 0, std::cos(yaw)}, right[3] = {std::cos(yaw), 0, -std::sin(yaw)};
  float at[3];
  for (int i = 0; i < 3; i++) at[i] = player->position[i] + ahead[i] * e.offset[0] + right[i] * e.offset[1];
  at[1] += e.offset[2];
  switch (e.kind) {
    case FlyEvent::Flak: VfxFlakBurst(at[0], at[1], at[2]); break;
    case FlyEvent::Explosion: {
      const float still[3] = {0, 0, 0};
      VfxExplosion(at, still, e.size, e.flags);
      break;
    }
    case FlyEvent::Impact: {
      // Just below the ground, falling steeply: the store's last step crossed the ground.
      ImpactEvent i;
      i.subtype = e.storeSubtype;
      i.size = 1;
      i.position[0] = at[0], i.position[2] = at[2];
      // An impact has no up offset, so at[1] is still the player's height; the terrain height
      // under the point replaces it.
      i.position[1] = TerrainHeightAt(at, nullptr) - 0.5f;
      // 60 along the player's heading and 150 down make a speed of about 162, some 68 degrees
      // below the horizontal.
      i.velocity[0] = ahead[0] * 60, i.velocity[1] = -150, i.velocity[2] = ahead[2] * 60;
      EventPostImpact(i);
      break;
    }
    default: break;
  }
}

// The crater count comes from its own counter, the other figures from one VfxCountLive result.
std::string FlyEffectsLine() {
  VfxLiveCounts n = VfxCountLive();
  char line[256];
  std::snprintf(line, sizeof line,
                "effects: explosions %d fragments %d debris %d bursts %d puffs %d sparks %d fire %d trails %d muzzle %d "
                "flak %d craters %d",
                n.explosions, n.fragments, n.debris, n.bursts, n.puffs, n.sparks, n.fire, n.trails, n.muzzle, n.flak,
                CraterCount());
  return line;
}

}  // namespace datakit
