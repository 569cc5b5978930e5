// The pilot commands that act on the player's aircraft itself: the flaps and the revive.
#include <cmath>
#include <cstdio>

#include "ai/controllers.h"
#include "app/config.h"
#include "flight/damage.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/flightsession.h"
#include "flight/pilot.h"
#include "flight/weapons.h"
#include "sky/cockpit.h"
#include "sky/hudtext.h"
#include "sound/sfx.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"
#include "world/terrain.h"

namespace {

// Moves the flaps by stages and puts the player's aircraft back in the air after a loss. Both flap
// commands first pass through the jam test, which may add damage or refuse the move, and only then
// look at the current setting. The revive rewrites the aircraft in place, from flight path to
// damage, weapons, controls and fuel, then posts the new state and a chat line, and last resets
// the view.
constexpr int kSfxCtrlDial = 9;
constexpr int kSfxCtrlSwitch = 10;
constexpr int kSfxMetalRip = 31;
constexpr float kFlapRedline = 73.8f;  // m/s, 165 mph
constexpr float kReviveSpeed = 130.0f;
constexpr float kReviveHeight = 170.0f;
constexpr float kRevivePitch = 0.17f;
constexpr float kReviveAlpha = 5.0f;  // degrees

void Status(const char* text) { HudTextSetStatus(HudText, text, 3.0f); }

// Damaged flaps tear further at every attempt to move them and may jam: true when they jam.
bool FlapsJam(Aircraft* a) {
  float l = a->damage.leftFlap, r = a->damage.rightFlap;
  // The chance of a jam grows with the squares of the damage: 60 on one flap alone gives 3600 *
  // 0.000075 = 0.27.
  float j = (l * l + r * r) * 0.0001f * 0.75f;
  // Light damage has no effect: 40 on both flaps gives 0.24, which becomes 0, so nothing tears.
  if (j < 0.25f) j = 0;
  if (j > 0) {
    SfxPlayEffect(kSfxMetalRip, a, 0);
    DmgApplyHit(a, 20, RandomFloat(5.0f) + 2.0f);
    DmgApplyHit(a, 21, RandomFloat(5.0f) + 2.0f);
  }
  if (RandomFloat(1.0f) < j) {
    Status("Flaps Jammed!");
    return true;
  }
  return false;
}

void SetFlaps(Aircraft* a, uint8_t setting, const char* text) {
  a->flapSetting = setting;
  SfxPlayEffect(kSfxCtrlDial, a, 0);
  Status(text);
}

}  // namespace

void PilotFlapsDown() {
  Aircraft* a = PlayerAircraft;
  // The jam test runs before the setting and speed are looked at, so even a press that is then
  // refused can tear damaged flaps.
  if (!a || FlapsJam(a)) return;
  float speed = a->airspeed;
  switch (a->flapSetting) {
    case 0:
      // Below 27 m/s, about 60 mph, the combat stage is skipped; at or above it that stage is set
      // without a redline test.
      if (speed < 27.0f)
        SetFlaps(a, 20, "Takeoff Flaps");
      else
        SetFlaps(a, 7, "Combat Flaps");
      break;
    case 7:
      if (speed <= kFlapRedline)
        SetFlaps(a, 20, "Takeoff Flaps");
      else
        Status("Flap Redline 165MPH");
      break;
    case 20:
      if (speed <= kFlapRedline)
        SetFlaps(a, 40, "Landing Flaps");
      else
        Status("Flap Redline 165MPH");
      break;
    case 40: Status("Flaps Fully Extended"); break;
    default: break;
  }
}

void PilotFlapsUp() {
  Aircraft* a = PlayerAircraft;
  if (!a || FlapsJam(a)) return;
  // One press goes from any stage straight to 0, with no speed limit.
  if (a->flapSetting != 0)
    SetFlaps(a, 0, "Flaps Up");
  else
    Status("Flaps Fully Retracted");
}

void PilotRevive() {
  Aircraft* a = PlayerAircraft;
  if (!ConfigValues.playerRevive || !a) return;
  DmgAttachFreeAll(&a->effects);
  FlightSetGroundEntryPending();
  float h = TerrainHeightAt(a->position, nullptr);
  // Counted before the chat line is built, so the first revive reads "1 time".
  PlayerReviveCount++;
  a->airspeed = kReviveSpeed;
  // The aircraft is only ever raised: 50 m above ground at 400 m it goes to 570 m, while a higher
  // one keeps its altitude. Its x, z and heading stay.
  if (a->position[1] - h < kReviveHeight) a->position[1] = h + kReviveHeight;
  a->attitude[1] = kRevivePitch;
  a->attitude[2] = 0;
  FlightState* st = a->flightState;
  if (st) st->alpha = kReviveAlpha, st->beta = 0;
  // The path climbs by pitch less angle of attack, with alpha turned from degrees to radians: 0.17
  // - 0.087 = 0.083, which gives about 10.7 m/s upwards at 130 m/s.
  float climb = kRevivePitch - kReviveAlpha * 0.017453292f, psi = a->attitude[0];
  a->velocity[0] = kReviveSpeed * std::cos(climb) * std::sin(psi);
  a->velocity[1] = kReviveSpeed * std::sin(climb);
  a->velocity[2] = kReviveSpeed * std::cos(climb) * std::cos(psi);
  if (st) st->p = st->q = st->r = 0;
  // Replaces whichever step function was in force, so an aircraft that was on the ground is now
  // stepped as airborne.
  a->flightStep = FlightStepAirborne;
  FlightSetOrientation(a);
  DmgResetAll(a);
  if (WeaponBlock* w = a->weapons) {
    WeaponRefillGuns(w);
    WeaponRearmStores(w);
    // Counted after the refill so that the total takes in the new rounds.
    WeaponCountGunAmmo(w);
  }
  if (st) st->indicatedAirspeed = a->airspeed;
  AIPilotReset(AIPilotOf(a));
  a->pilotPresent = 1;
  a->canopyCommand = 1;
  a->canopyPosition = 0;
  a->gearCommand = 0;
  // The positions are written as well as the commands, so the parts are not left where they stood
  // before the revive.
  for (float& g : a->gearPosition) g = 100.0f;
  a->flapSetting = 0;
  a->slatTarget = 0;
  a->bayCommand = 0;
  a->bayPosition = 100.0f;
  a->elevator = a->aileron = a->rudder = a->flap = a->slat = 0;
  a->throttle = 0.9f;
  FlightFillFuelTanks(a, a->Subtype());
  FlightFillDropTanks(a);
  CockpitPopupGaugeValues();

  // Filled only now, when altitude, velocity and attitude have their final values.
  EntityStateEvent state;
  state.id = a->id;
  state.altitude = a->position[1];
  for (int i = 0; i < 3; i++) state.velocity[i] = a->velocity[i];
  state.yaw = a->attitude[0], state.pitch = a->attitude[1], state.roll = a->attitude[2];
  unsigned char statePayload[kEntityStateSize];
  EncodeEntityState(state, statePayload);
  EventPost(kEntityStateSize, kEventEntityState, statePayload, kEventPeers);

  ChatEvent chat;
  chat.sender = a->id;
  // The line is cut to its field; the call sign cannot run it past the record.
  std::snprintf(chat.text, sizeof chat.text, "%.29s has revived %d %s.", a->callSign, PlayerReviveCount,
                PlayerReviveCount == 1 ? "time" : "times");
  unsigned char chatPayload[kChatSize];
  EncodeChat(chat, chatPayload);
  EventPost(kChatSize, kEventChat, chatPayload, kEventAll);

  SfxPlayEffect(kSfxCtrlSwitch, a, 0);
  CockpitShown = 1;
  // Mode 6 is the virtual cockpit; the head angles and padlock are cleared with it so that no
  // earlier look direction carries over.
  ViewSetMode(0, 6);
  HeadYaw = HeadPitch = 0;
  ViewPadlock = 0;
  ViewHeadSetAngles(&ViewHeadMain, 0, 0, 0);
}
