// The control laws: stick shaping, the load limit, the manual and the assisted law, and the
// choice of inputs and law in every sub-step (player, bail-out override, AI pilot or neutral).
#include <cmath>

#include "ai/controllers.h"
#include "flight/damage.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/model/coefficients.h"
#include "flight/model/controls.h"
#include "flight/model/lag.h"
#include "flight/pilot.h"
#include "views/input.h"
#include "world/classes.h"

namespace {

// The bail-out override: the latch and the words held while the crew is gone.
struct BailoutState {
  int latch = 0;
  int roll = 0, pitch = 0, throttle = 0, rudder = 0;
};
BailoutState Bailout;

// The load limit of a surface: what the air load takes off the target at this deflection.
float LoadLimited(const Aircraft* a, float target, float deflection) {
  if (!(a->flags & kEntityLocalPlayer) || AutopilotFlag != 0) return target;
  float limit = std::sin(deflection * 0.017453292f) * FlightValues.qbar * 0.8f;
  limit = std::fmax(-20.0f, std::fmin(20.0f, limit));
  if (target > 0 && target < limit) limit = target;
  if (target <= 0 && limit < target) limit = target;
  return target - limit;
}

// Aileron, rudder, throttle, flaps and slats: the outputs both laws share.
void CommonOutputs(Aircraft* a, int roll, int throttle, int rudder, float flapTarget, float slatTarget, float step) {
  a->aileron = FlightLag(a->aileron, -0.084313f * FlightShapeStick(roll), 4, step);
  float rudderTarget = LoadLimited(a, -0.098039f * FlightShapeStick(rudder), a->rudder);
  a->rudder = FlightLag(a->rudder, rudderTarget, 4, step);
  a->throttle = FlightLag(a->throttle, (255 - throttle) * 0.001953125f, 4, step);
  a->flap = FlightLag(a->flap, flapTarget, 0.6666667f, step);
  a->slat = FlightLag(a->slat, slatTarget, 1.3333334f, step);
}

}  // namespace

int FlightShapeStick(int x) {
  int n = x < 0 ? -x : x;
  float v;
  if (n < 25) return 0;
  if (n < 175) v = (n - 25) * 0.3f;
  else v = 45 + 2.625f * (n - 175);
  int shaped = static_cast<int>(v);
  return x < 0 ? -shaped : shaped;
}

void FlightControlsManual(Aircraft* a, int roll, int pitch, int throttle, int rudder, float flapTarget,
                          float slatTarget, float step) {
  float target = LoadLimited(a, -0.098039f * FlightShapeStick(pitch), a->elevator);
  a->elevator = FlightLag(a->elevator, target, 4, step);
  CommonOutputs(a, roll, throttle, rudder, flapTarget, slatTarget, step);
}

void FlightControlsAssisted(Aircraft* a, int roll, int pitch, int throttle, int rudder, float flapTarget,
                            float slatTarget, float step) {
  const FlightState* st = a->flightState;
  int shaped = FlightShapeStick(pitch);
  float demand = shaped * (shaped < 0 ? 0.049f : 0.1176f);
  float mph = st->indicatedAirspeed * 2.236304f;
  float k3 = FlightTableLookup(a, mph, 3), k4 = FlightTableLookup(a, mph, 4), k5 = FlightTableLookup(a, mph, 5);
  float q = 57.29578f * st->q;
  float e = -((demand - q) * k3 + k5 * st->alpha + q * k4);
  e = std::fmin(e, 5.0f);
  e = std::fmax(e, -10 + 0.05f * st->alpha);
  if (std::fabs(st->alpha) > 30 && e < -9.5f) e = -9.5f;
  a->elevator = FlightLag(a->elevator, e, 4, step);
  CommonOutputs(a, roll, throttle, rudder, flapTarget, slatTarget, step);
}

void FlightBailoutControls(FlightInput* input, Aircraft* a) {
  const AIPilot* pilot = AIPilotOf(a);
  float timer = pilot ? pilot->bailoutTimer : 0;
  if (timer > 0) {
    Bailout.latch = 0;
    return;
  }
  if (!Bailout.latch) {
    Bailout.latch = 1;
    int v = RandomInt(256);
    Bailout.pitch = -(v > 25 ? v : 25);
    v = RandomInt(256);
    Bailout.roll = v > 51 ? v : 51;
    if (RandomInt(2) != 1) Bailout.roll = -Bailout.roll;
    Bailout.rudder = RandomInt(256);
    if (RandomInt(2) != 1) Bailout.rudder = -Bailout.rudder;
    Bailout.throttle = RandomInt(-256);
  }
  input->roll = Bailout.roll;
  input->pitch = Bailout.pitch;
  input->throttle = Bailout.throttle;
  input->rudder = Bailout.rudder;
}

void FlightApplyControls(Aircraft* a, float step) {
  AIPilot* pilot = AIPilotOf(a);
  if ((a->flags & kEntityLocalPlayer) && AutopilotFlag == 0) {
    FlightInput in;
    FlightInputGet(&in);
    float flapTarget = static_cast<float>(a->flapSetting);
    if (!AIPilotIsActive(pilot)) {
      FlightBailoutControls(&in, a);
      FlightControlsManual(a, in.roll, in.pitch, in.throttle, in.rudder, flapTarget, a->slatTarget, step);
    } else if (AutoTrimFlag == 1) {
      FlightControlsAssisted(a, in.roll, in.pitch, in.throttle, in.rudder, flapTarget, a->slatTarget, step);
    } else {
      FlightControlsManual(a, in.roll, in.pitch, in.throttle, in.rudder, flapTarget, a->slatTarget, step);
    }
  } else if (pilot) {
    FlightControlsAssisted(a, FlightTruncateWord(pilot->roll), FlightTruncateWord(pilot->pitch),
                           FlightTruncateWord(pilot->throttle), FlightTruncateWord(pilot->rudder), pilot->flapTarget,
                           a->slatTarget, step);
  } else {
    FlightControlsManual(a, 0, 0, 128, 0, 0.0f, 0.0f, step);
  }
}

int FlightTruncateWord(float v) {
  // Held to the word's scale first: an output that is not a number or far out of range would
  // not fit the integer.
  if (!(v == v)) return 0;
  return static_cast<int>(std::fmax(-4096.0f, std::fmin(4096.0f, v)));
}

void FlightBailoutReset() { Bailout = BailoutState{}; }
