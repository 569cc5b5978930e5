// Steering: the gentle and the hard steering step towards the steer point, the throttle step
// towards the desired speed, terrain and stall recovery, the ground threat, the scripted
// manoeuvres, and the overlay labels of the pilot's state and steering mode.
#include <cmath>
#include <algorithm>
#include <cstdio>

#include "ai/pilot.h"
#include "ai/pilot_common.h"
#include "app/clock.h"
#include "app/maths.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "views/view.h"
#include "world/classes.h"
#include "world/terrain.h"

AIOverlayRecord AIOverlay;

const ManoeuvreRecord ManoeuvreTable[13] = {
    {1.37f, 0.78f, 5.0f, 0, 0},   {-2.74f, 0.78f, 5.0f, 1, 0}, {0.0f, 0.55f, 3.5f, 2, 0},   {0.98f, 0.74f, 4.5f, 3, 0},
    {-1.0f, 0.74f, 4.5f, 4, 0},   {0.28f, 0.44f, 3.5f, 5, 0},  {-0.48f, 0.44f, 3.5f, 6, 0}, {-1.49f, 0.74f, 4.5f, 7, 0},
    {0.0f, 0.0f, 2.5f, 8, 0},     {0.0f, -0.35f, 3.5f, 9, 0},  {-1.37f, 6.4f, 9.5f, 10, 0}, {1.37f, 6.4f, 9.5f, 11, 0},
    {0.0f, 1.67f, 4.5f, 12, 0},
};

using aicommon::Clamp;
using aicommon::WrapPi;

namespace {

constexpr float kStick = 254.65543f;  // radians to stick units

// Pushed away from zero by k (a negative value minus k, a positive one plus k).
float Push(float v, float k) { return v < 0 ? v - k : v > 0 ? v + k : v; }


bool InAttack(const AIPilot* p) { return p->state == kPilotTurnFight || p->state == kPilotSlash; }

float Alpha(const Aircraft* a) { return a->flightState ? a->flightState->alpha : 0; }
float RollRate(const Aircraft* a) { return a->flightState ? a->flightState->p : 0; }
float PitchRate(const Aircraft* a) { return a->flightState ? a->flightState->q : 0; }

bool Viewed(const Aircraft* a) { return a == ViewedEntity; }

// Outputs that are not numbers would stick in the integrators: they start again from 0.
void Sanitise(AIPilot* p) {
  for (float* v : {&p->throttle, &p->roll, &p->rudder, &p->pitch, &p->flapTarget})
    if (!std::isfinite(*v)) *v = 0;
}

void PublishLoadFlag(const Aircraft* a, int flag) {
  if (Viewed(a)) AIOverlay.loadLimited = flag;
}

}  // namespace

namespace {

// The terrain pull-up (when `pullUp`) or else, at a high angle of attack, the stall recovery
// takes over the steering step: true when one did.
bool Recovers(AIPilot* p, const Aircraft* a, bool pullUp) {
  if (pullUp)
    p->steeringMode = kSteerPullUp;
  else if (Alpha(a) / 18 > 0.85f)
    p->steeringMode = kSteerStall;
  else
    return false;
  AIPilotRecover(p);
  return true;
}

}  // namespace

int AIPilotGroundThreat(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return 0;
  float y = a->position[1], vy = a->velocity[1];
  if (y > 1700 && y + 6 * vy > 1700) return 0;
  for (int s = 1; s <= 5; s++) {
    float at[3] = {a->position[0] + a->velocity[0] * s, y + vy * s, a->position[2] + a->velocity[2] * s};
    if (at[1] < TerrainHeightAt(at, nullptr) + 33) return s + 1;
  }
  return 0;
}

void AIPilotThrottle(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  FlightCoefficients* k = a->coefficients;
  if (a->Subtype() == kTypeBF109 && k && k->boostHeat > 0.9f) k->boostSwitch = 0;
  float speed = a->flightState ? a->flightState->indicatedAirspeed : a->airspeed;
  float rate = a->flightState ? a->flightState->airspeedRate : 0;
  float gain = InAttack(p) ? 1.5f : 10.0f;
  float err = speed + gain * rate - 0.447f * p->desiredSpeed;
  p->throttle = Clamp(p->throttle + 2 * err * SimClock.scaledStep, -255, 255);
  Sanitise(p);
}

void AIPilotRecover(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  float dt = SimClock.scaledStep, bank = a->attitude[2];
  if (p->steeringMode == kSteerPullUp) {
    p->desiredSpeed = 150;
    AIPilotThrottle(p);
    float wanted = Clamp(-bank * 222.82349f, -250, 250);
    p->roll = Clamp(p->roll + (wanted - p->roll) * dt * 3, -250, 250);
    p->pitch = Clamp(p->pitch + (250 - p->pitch) * std::sqrt(std::fmax(std::cos(bank), 0.0f)) * dt * 3, -250, 250);
    p->steeringMode = AIPilotGroundThreat(p) ? kSteerPullUp : kSteerHard;
  } else {
    p->roll = p->rudder = 0;
    if (p->pitch > 0) p->pitch *= std::pow(0.5f, dt);
    p->pitch = Clamp(p->pitch, -250, 250);
    p->steeringMode = Alpha(a) / 18 > 0.75f ? kSteerStall : kSteerHard;
  }
  p->timer -= dt;
  if (p->substate == 7 && p->timer <= 0) {
    if (a->weapons && WeaponCountRockets(a->weapons) > 0) {
      WeaponReleaseRockets(a->weapons);
      WeaponReleaseStores(a->weapons);
      p->timer = 0.33f;
    } else {
      p->substate = 3;
    }
  }
  Sanitise(p);
}

void AIPilotSteerGentle(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  PublishLoadFlag(a, 0);
  float limit = InAttack(p) ? 4.0f : 2.0f;
  bool exempt = p->state == kPilotDamaged || p->state == kPilotLanded || (p->state == kPilotArmed && p->substate == 1) ||
                p->substate == 10;
  if (Recovers(p, a, !exempt && AIPilotGroundThreat(p))) return;
  float dw = a->damage.rightWing - a->damage.leftWing, w = dw * dw;
  float bearing = 0, elevation = 0, horizontal = 0;
  MathAnglesToPoint(a->position, p->steerPoint, &bearing, &elevation, &horizontal);
  float track = std::atan2(a->velocity[0], a->velocity[2]);
  float e = WrapPi(bearing - track);
  int next = std::fabs(e) > (InAttack(p) ? 0.157075f : 0.31415f) ? kSteerHard : kSteerGentle;
  e = Clamp(e, -0.12217f, 0.12217f);
  float bank = a->attitude[2], wantedBank = 4 * e;
  float bankErr = wantedBank - bank + 0.0002f * w;
  // Roll: brake the roll as the bank nears the wanted one; push it otherwise.
  float r = (w + bankErr) / RollRate(a);
  float rollValue;
  if (r >= 0 && !(std::fabs(bank) > std::fabs(wantedBank))) {
    rollValue = r >= 1 ? 2 * bankErr : r >= 0.5f ? -bankErr : -0.5f * bankErr;
  } else {
    rollValue = Clamp(6 * bankErr, -0.75f, 0.75f);
  }
  if (!std::isfinite(rollValue)) rollValue = 0;
  p->roll = Clamp(rollValue * kStick, -250, 250);
  if (Viewed(a)) AIOverlay.valueA = rollValue * 57.3f;
  p->rudder = Clamp(Push(e * 381.98312f + w / 3, 15), -200, 200);
  // Pitch: the flight path towards the point's elevation, and the height the path reaches.
  float hs = std::sqrt(a->velocity[0] * a->velocity[0] + a->velocity[2] * a->velocity[2]), vs = a->velocity[1];
  float dy = p->steerPoint[1] - a->position[1];
  float dist = std::sqrt(horizontal * horizontal + dy * dy);
  float t = hs > 0 ? dist / hs * 0.33f : 999.9f;
  t = std::fmax(t, 5.0f);
  float pe = elevation - std::atan2(vs, hs);
  if (std::fabs(pe) > 0.5236f || (InAttack(p) && (pe > 0.174532925f || pe < -0.05235f))) next = kSteerHard;
  pe *= 6;
  if (pe < 0) pe *= 2;
  pe = Clamp(pe, -0.275f, 0.175f);
  float heightErr = p->steerPoint[1] - (a->position[1] + t * vs);
  float pitchValue = (pe + heightErr / (std::fmin(t, 200.0f) * 100)) * 1066.3696f *
                     (1 - std::sin(std::fmin(std::fabs(rollValue), 1.57f)));
  pitchValue = Clamp(pitchValue, -190, 190);
  float n = a->loads[2];
  if (n > 0.85f * limit) {
    pitchValue *= 1 - 0.05f * std::fmin((n - 0.85f * limit) / 3, 1.0f);
    PublishLoadFlag(a, 1);
  }
  p->pitch = Push(pitchValue, 14);
  p->steeringMode = next;
  Sanitise(p);
}

void AIPilotSteerHard(AIPilot* p, float L) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  PublishLoadFlag(a, 0);
  if (p->state != kPilotDamaged && p->state != kPilotLanded && Recovers(p, a, AIPilotGroundThreat(p) != 0)) return;
  float dt = SimClock.scaledStep;
  float heading = a->attitude[0], pitch = a->attitude[1], bank = a->attitude[2];
  (void)heading;
  float world[3] = {p->steerPoint[0] - a->position[0], p->steerPoint[1] - a->position[1], p->steerPoint[2] - a->position[2]};
  float body[3];
  MathWorldToBody(a->attitude, world, body);
  float az = std::atan2(body[0], body[2]), el0 = std::atan2(body[1], body[2]);
  const bool nearNose = std::fabs(az) <= 0.2617916663487752f && std::fabs(el0) <= 0.2617916663487752f;
  int next = nearNose ? kSteerGentle : kSteerHard;
  if (InAttack(p) && std::fabs(el0) > 0.03491f) next = kSteerHard;
  if (std::fabs(a->damage.leftWing - a->damage.rightWing) >= 30) next = kSteerHard;
  world[1] += std::fabs(body[0]) / (L + 0.25f);
  MathWorldToBody(a->attitude, world, body);
  float x = body[0], y = body[1], z = body[2];
  float b = std::atan2(x, y);
  if (y < 0 && z > 0 && std::fabs(std::atan2(y, z)) <= 0.2618f && std::fabs(std::atan2(x, z)) <= 0.12217f) b = 0;
  float lim = std::fmin(a->position[1] * 0.0031415f, 3.1415f);
  if (pitch > -1.48353f && pitch < 0.5236f && lim < 3.1415f) {
    if (std::fabs(b + bank) > lim) b = (b + bank > 0 ? lim : -lim) - bank;
  } else if (lim >= 3.1415f && std::fabs(b + bank) >= 3.1415f) {
    b += b > 0 ? -6.283f : 6.283f;
  }
  float sb = std::fabs(std::sin(b)), level = (1 - sb) * (1 - sb);
  // Rudder: towards the point's elevation off the track, fading with the bank to come.
  float pointElevation = 0;
  MathAnglesToPoint(a->position, p->steerPoint, nullptr, &pointElevation, nullptr);
  float cp = std::cos(pitch);
  float change = level * WrapPi(pointElevation - pitch) * kStick * cp * cp - p->rudder;
  if ((p->rudder > 0 && p->rudder + change < 0) || (p->rudder < 0 && p->rudder + change > 0)) change *= 2;
  float rudderLimit = 200 * cp;
  p->rudder = Clamp(p->rudder + change * dt * 2.5f, -std::fabs(rudderLimit), std::fabs(rudderLimit));
  // Pull towards the point.
  float el = std::atan2(y, z);
  if (z < 0) el = std::fabs(el);
  const int pullMode = std::min(static_cast<int>(16.4f * el * el), 2);
  float factor = el >= 0 ? 1 + (0.785f - el) : 1 + (el + 0.785f);
  factor = std::fmax(factor, 1.0f);
  float wantedPitch = Clamp(factor * el * 413.81506f, -250, 250);
  const float wantedRoll = Clamp(b * kStick, -250, 250);
  p->roll = Clamp(p->roll + (wantedRoll - p->roll) * dt * 3, -250, 250);
  // Mended: the mode fell back to gentle steering whenever the roll output was still small,
  // also while the roll this step wants was large; the gentle step then set the output back to
  // its own small value (it wants at most 28 degrees of bank), so the output never built up: a
  // pilot whose steer point lay behind it circled at about 30 degrees of bank, hard and gentle
  // steering taking turns frame by frame (a wingman drifted kilometres from the fight). The
  // mode falls back only when the roll wanted is small as well.
  // Changed from the original: the pull and the roll lowered the mode wherever the point lay,
  // so a pilot rolled into its turn (little roll left to want), or one whose point lay abeam in
  // the plane of its wings (little pull wanted), handed over to gentle steering while the point
  // was still far off the nose; the gentle step threw the roll output to the other side and
  // pushed, and the next hard step began again: the turn round after a head-on pass became a
  // slow wallowing climb at 30 to 50 degrees of bank that bled the speed to the stall. They
  // lower the mode only once the point lies within the gentle step's reach of the nose.
  const float rollForMode = std::fmax(std::fabs(p->roll), std::fabs(wantedRoll));
  const int rollMode = std::min(static_cast<int>(rollForMode * rollForMode * 0.004f * 0.05f), 2);
  if (nearNose) next = std::min(next, std::min(pullMode, rollMode));
  float dp = wantedPitch - p->pitch;
  float pull = (p->pitch > 0 && wantedPitch < 0) || p->pitch < 0 ? dp : std::sqrt(1 - sb) * dp;
  float n = a->loads[2];
  if (n > 0.5f * L && pull > 0) {
    float k = std::fmin(2 * (n - 0.5f * L), 2.0f);
    pull = ((2 - k) * pull + (L - n) * k * level * 70) * 0.5f;
    PublishLoadFlag(a, 1);
  }
  p->pitch = Clamp(p->pitch + pull * dt * 3, -250, 250);
  p->steeringMode = next;
  Sanitise(p);
}

void AIPilotStartManoeuvre(AIPilot* p, int id) {
  if (!p || id < 0 || id > 12) return;
  const ManoeuvreRecord& m = ManoeuvreTable[id];
  p->steeringMode = kSteerManoeuvre;
  p->manoeuvre[0] = m.rollToGo;
  p->manoeuvre[1] = m.pitchToGo;
  p->manoeuvre[2] = m.time;
  p->manoeuvreId = m.id;
  p->manoeuvreSpare = m.spare;
}

void AIPilotFlyManoeuvre(AIPilot* p) {
  Aircraft* a = aicommon::PilotAircraft(p);
  if (!a) return;
  float dt = SimClock.scaledStep;
  for (int i = 0; i < 3; i++) p->steerPoint[i] = a->position[i];
  float& rollToGo = p->manoeuvre[0];
  float& pitchToGo = p->manoeuvre[1];
  float& time = p->manoeuvre[2];
  bool exempt = (p->state == kPilotDamaged && a->airspeed <= 90) || p->state == kPilotLanded;
  float lim = std::fmin(a->position[1] * 0.0031415f, 3.1415f);
  bool pullUp = !exempt && (AIPilotGroundThreat(p) || (lim < 3.1415f && std::fabs(a->attitude[2] + rollToGo) > lim));
  if (Recovers(p, a, pullUp)) return;
  p->desiredSpeed = 260;
  if (p->state == kPilotDamaged || p->state == kPilotLanded) p->desiredSpeed = 100;
  if (p->state == kPilotSlash) p->desiredSpeed = 310;
  if (p->manoeuvreId == 8 || p->manoeuvreId == 12) p->desiredSpeed = 375;
  AIPilotThrottle(p);
  time -= dt;
  if (time <= 0) {
    p->steeringMode = kSteerHard;
    return;
  }
  if (p->manoeuvreId == 8) {
    float k = std::pow(0.5f, dt);
    p->roll *= k, p->rudder *= k, p->pitch *= k;
    return;
  }
  float wanted = Clamp(Push(rollToGo * kStick - (RollRate(a) - rollToGo) * 120, 20), -250, 250);
  p->roll = Clamp(p->roll + (wanted - p->roll) * dt * 2.5f, -250, 250);
  rollToGo -= RollRate(a) * dt;
  float v = pitchToGo * 541.14276f;
  v *= 1 + std::fmax((200 - std::fabs(v)) * 0.005f, 0.0f);
  v = Clamp(Push(v, 20), -250, 250);
  float level = 1 - std::sin(std::fmin(std::fabs(rollToGo), 1.57f));
  p->pitch = Clamp(p->pitch + (v - p->pitch) * level * level * dt * 2.5f, -250, 250);
  pitchToGo -= PitchRate(a) * dt;
  p->steeringMode = std::fabs(rollToGo) > 0.087f || std::fabs(pitchToGo) > 0.087f ? kSteerManoeuvre : kSteerHard;
  Sanitise(p);
}

const char* AIPilotModeLabel(const AIPilot* p) {
  static const char* const kManoeuvre[13] = {"C: SLALOM", "C:???", "C:BREAK_HIGH", "C:BREAK_RIGHT", "C:BREAK_LEFT",
                                             "C:JINK_RIGHT", "C:JINK_LEFT", "C:REVERSE", "C:EXTEND", "C:BREAK_LOW",
                                             "C:???", "C:???", "C:???"};
  if (!p) return "";
  switch (p->steeringMode) {
    case kSteerManoeuvre: return p->manoeuvreId >= 0 && p->manoeuvreId <= 12 ? kManoeuvre[p->manoeuvreId] : "C:???";
    case kSteerPullUp: return "PULL";
    case kSteerStall: return "STALL";
    default: return p->steeringMode <= kSteerGentle ? "SOFT" : "HARD";
  }
}

const char* AIPilotStateLabel(const AIPilot* p, char* buffer, int size) {
  if (!p || !buffer || size <= 0) return "";
  switch (p->state) {
    case kPilotLanded: std::snprintf(buffer, size, "OTHER"); break;
    case kPilotCruise: std::snprintf(buffer, size, "FLY"); break;
    case kPilotTurnFight: std::snprintf(buffer, size, "TnB COMBAT"); break;
    case kPilotSlash: std::snprintf(buffer, size, "BnZ COMBAT"); break;
    case kPilotCombat: std::snprintf(buffer, size, "TACT %d", p->combatTactic); break;
    case kPilotStrike: std::snprintf(buffer, size, "ST: %d  %f", p->strikeStep, static_cast<double>(p->bestMiss)); break;
    case kPilotArmed: std::snprintf(buffer, size, AIVehicleClassLabel(p->groundTargetClass), static_cast<double>(AIOverlay.valueA)); break;
    case kPilotDamaged: std::snprintf(buffer, size, "BELLYIN"); break;
    case kPilotBailOut: std::snprintf(buffer, size, "BAILOUT"); break;
    default: std::snprintf(buffer, size, "%d", p->state); break;
  }
  return buffer;
}
