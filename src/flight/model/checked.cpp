// A flight step held to the finite numbers.
#include "flight/model/checked.h"

#include <cmath>
#include <cstdio>

#include "flight/flightrecords.h"
#include "world/classes.h"
#include "world/types.h"

namespace {

bool Finite(const float* v, int n) {
  for (int i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

struct Snapshot {
  float position[3], velocity[3], attitude[3], airspeed;
  FlightState state;
  FlightAttitude orientation;
};

}  // namespace

void FlightStepChecked(Aircraft* a, float step, void (*body)(Aircraft*, float)) {
  // Mended: a flight-model file whose values are finite but out of all measure (a mass of a
  // few pounds, a propeller a hair wide) drove the steps to numbers that are not finite, which
  // then reached the AI, the sky and the sound, and conversions there were undefined. The step
  // that leaves the finite numbers is undone, and the aircraft moves no further, with word why.
  Snapshot before{};
  for (int i = 0; i < 3; i++)
    before.position[i] = a->position[i], before.velocity[i] = a->velocity[i], before.attitude[i] = a->attitude[i];
  before.airspeed = a->airspeed;
  if (a->flightState) before.state = *a->flightState;
  if (a->orientation) before.orientation = *a->orientation;
  body(a, step);
  const FlightState* st = a->flightState;
  const float angles[6] = {st ? st->alpha : 0, st ? st->beta : 0, st ? st->p : 0, st ? st->q : 0, st ? st->r : 0, a->airspeed};
  if (Finite(a->position, 3) && Finite(a->velocity, 3) && Finite(a->attitude, 3) && Finite(angles, 6) &&
      (!a->orientation || Finite(a->orientation->quat, 4)))
    return;
  for (int i = 0; i < 3; i++)
    a->position[i] = before.position[i], a->velocity[i] = before.velocity[i], a->attitude[i] = before.attitude[i];
  a->airspeed = before.airspeed;
  if (a->flightState) *a->flightState = before.state;
  if (a->orientation) *a->orientation = before.orientation;
  a->flightStep = nullptr;
  std::fprintf(stderr, "Flight model of %s (%s): the flight left the finite numbers; the aircraft moves no further\n",
               a->type ? a->type->name : "(no type)", a->type && a->type->dataFile[0] ? a->type->dataFile : "no file");
}
