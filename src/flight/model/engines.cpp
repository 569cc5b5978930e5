// Piston and jet engines: fuel feed and burn, engine speed, power, thrust, propwash and the
// emergency boost.
#include <cmath>

#include "app/clock.h"
#include "app/config.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/model/coefficients.h"
#include "flight/model/lag.h"
#include "sound/radio.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

// Maximum thrust of one jet engine (lbf): rows by altitude 0 .. 30,000 ft, columns by true
// airspeed 0 .. 600 mph.
const float kJetThrust[4][7] = {
    {1980, 1810, 1720, 1660, 1650, 1660, 1710},
    {1500, 1390, 1330, 1300, 1310, 1340, 1390},
    {1050, 1000, 970, 970, 990, 1025, 1050},
    {720, 680, 640, 660, 680, 730, 790},
};

// Clears the flag of every feeding tank that ran dry; when none holds fuel and no other group
// of tanks does either, the engine stops.
void FeedFuel(Aircraft* a, AircraftEngine& engine) {
  float fed = 0;
  for (int i = 0; i < 6; i++) {
    if (!a->feedFlags[i]) continue;
    if (a->fuelTanks[i] <= 0) a->feedFlags[i] = 0, a->fuelTanks[i] = 0;
    fed += a->fuelTanks[i];
  }
  if (fed <= 0 && !FlightSelectTanks(a)) engine.running = 0;
}

// Draws `perSecond` gallons per second (already scaled by the time scale) from the feeding
// tanks, shared among them; queues the low-fuel call when the total crosses 15 gallons.
void BurnFuel(Aircraft* a, float amount) {
  if (a == PlayerAircraft && ConfigValues.unlimitedFuel) return;
  int n = 0;
  float before = 0;
  for (int i = 0; i < 6; i++) n += a->feedFlags[i] != 0, before += a->fuelTanks[i];
  if (n == 0) return;
  float after = 0;
  for (int i = 0; i < 6; i++) {
    if (a->feedFlags[i]) a->fuelTanks[i] -= amount / static_cast<float>(n);
    after += a->fuelTanks[i];
  }
  if (before > 15 && after <= 15) RadioSay(15, RadioFlightPosition(a), 0);
}

}  // namespace

float FlightBoostStep(Aircraft* a, int index, float step) {
  FlightCoefficients* c = a->coefficients;
  AircraftEngine& engine = a->engines[index];
  float power = 0;
  if (c->boostSwitch) {
    c->boostHeat = FlightLag(c->boostHeat, 1.5f, 0.0016666667f, step);
    power = FlightTableLookup(a, a->position[1] * 3.28f, 9) * a->throttle;
    c->boostTimeLeft -= step * 0.00833f;
    if (c->boostTimeLeft < 0) c->boostTimeLeft = 0, c->boostSwitch = 0;
  } else {
    c->boostHeat = FlightLag(c->boostHeat, 0, 0.0016666667f, step);
  }
  if (c->boostHeat > 1.0f) engine.damage += (c->boostHeat - 1) * step;
  return power;
}

void FlightPistonEngineStep(Aircraft* a, int index, float step) {
  FlightCoefficients* c = a->coefficients;
  AircraftEngine& engine = a->engines[index];
  FeedFuel(a, engine);
  float power = 0;
  if (!engine.running) {
    engine.rpm = FlightLag(engine.rpm, 0, 0.6666667f, step);
  } else {
    power = FlightTableLookup(a, a->position[1] * 3.28f, 2) * a->throttle;
    engine.rpm = FlightLag(engine.rpm, (c->maxRPM - 800) * a->throttle + 800, 0.6666667f, step);
    BurnFuel(a, 0.0223f * step * SimClock.timeScale * a->throttle);
  }
  if (c->boostSwitch || c->boostHeat != 0) power += FlightBoostStep(a, index, step);
  if (engine.damage != 0) power *= std::fmax(0.0f, 1 - (engine.damage / 100) * (engine.damage / 100));
  engine.power = power;
  FlightState* st = a->flightState;
  // Also without engine speed: boost power on a stopped engine would divide by it.
  if ((engine.rpm < 60 && power < 50) || !(engine.rpm > 0)) {
    engine.thrust = 0;
    st->propwashSpeed = 0;
    return;
  }
  float speed = a->airspeed;
  float advance = speed * 3.28f * 60 / (c->propD * engine.rpm);
  float efficiency = FlightTableLookup(a, advance, 1);
  if (engine.propDamage != 0) {
    engine.propDamage = std::fmin(engine.propDamage, 100.0f);
    efficiency *= (100 - engine.propDamage) / 100;
  }
  // Held at 0.1 m/s or more: a tiny speed would give more thrust than the aircraft at rest.
  engine.thrust = speed > 0 ? power * efficiency * 549 / (3.28f * std::fmax(speed, 0.1f)) : power * efficiency * 5490;
  float flow = FlightValues.density * 3.28f * 3.14159265f * c->propD * c->propD * speed * 0.25f;
  if (speed > 0 && speed < 45) flow *= 45 / speed;
  st->propwashSpeed = speed > 0 ? engine.thrust * 0.3048f / flow : 0;
}

void FlightJetEngineStep(Aircraft* a, int index, float step) {
  AircraftEngine& engine = a->engines[index];
  FeedFuel(a, engine);
  engine.power = 0;
  FlightTableAxis column = FlightAxis(a->airspeed * 3.28f * 0.6818f / 100, 1, 5, 0);
  FlightTableAxis row = FlightAxis(a->position[1] * 3.28f / 10000, 1, 2, 0);
  float v = FlightInterpolateRow(kJetThrust[row.index], column);
  float w = FlightInterpolateRow(kJetThrust[row.neighbour], column);
  float maxThrust = v + row.weight * (w - v);
  float target = engine.running ? a->throttle * 8740 : 0;
  engine.rpm = FlightLag(engine.rpm, target, 0.33333334f, step);
  float ratio = engine.rpm / 8740;
  engine.thrust = ratio * ratio * ratio * maxThrust;
  if (engine.running) BurnFuel(a, engine.thrust * SimClock.timeScale * step * 8.328e-05f);
  a->flightState->propwashSpeed = 0;
  if (engine.damage != 0) engine.thrust *= std::fmax(0.0f, 1 - (engine.damage / 100) * (engine.damage / 100));
}

float FlightStepEngines(Aircraft* a, float step) {
  float thrust = 0;
  for (int i = 0; i < a->engineCount && i < 4; i++) {
    if (a->engineKind == 1 || a->engineKind == 3) FlightPistonEngineStep(a, i, step);
    else if (a->engineKind == 2) FlightJetEngineStep(a, i, step);
    else continue;
    thrust += a->engines[i].thrust;
  }
  return thrust;
}
