// The driver of the player's engine and wind networks: the behaviour of the ENGINE effect. It
// builds and starts the networks, feeds them the engine speeds, damage, load, airspeed,
// turbulence, flaps and dive every frame, and places their voices from the listener.
#include <algorithm>
#include <cmath>

#include "app/config.h"
#include "app/maths.h"
#include "sound/effects/sfxeffects.h"
#include "sound/engine/enginenets.h"
#include "sound/enginesound.h"
#include "sound/soundstate.h"
#include "flight/flightrecords.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"

// Turns the state of the player's aircraft into inputs for up to two engine networks and one wind
// network, whose handles it keeps here. EngineSoundCallback is the way in: a start event builds
// the networks if needed, updates them, starts their voices and then claims a slot. Frame events
// run EngineSoundUpdate, and a stop event releases everything. A handle of 0 means that the
// network does not exist. Control values travel as 16.16 fixed point made by EngineSoundToFixed.
EngineDriverState EngineDriver;

namespace {

constexpr float kTwoPi = 3.14159f * 2;
constexpr float kHalfPi = 3.14159f * 0.5f;
constexpr uint32_t kMe262 = 0x1004;

float Clamp(float v, float lo, float hi) { return std::min(hi, std::max(lo, v)); }

Aircraft* Player() { return PlayerAircraft; }

}  // namespace

uint32_t EngineSoundToFixed(float v) {
  // Out of range or not a number, the value would wrap into nonsense in 16.16: it is held to
  // what the format can carry, and a non-finite one is 0.
  if (!std::isfinite(v) || v <= 0) return 0;
  if (v >= 65535.0f) return 65535u << 16;
  const float whole = std::trunc(v);
  // Scaling by 65535 rather than 65536 keeps the fraction within the low 16 bits, so the OR cannot
  // disturb the whole part. For 2.5 the result is 0x00027FFF.
  return (static_cast<uint32_t>(whole) << 16) | static_cast<uint32_t>((v - whole) * 65535.0f);
}

uint32_t EngineSoundVariantOf(uint32_t typeCode) {
  switch (typeCode) {
    case 0x1003: return 0;
    case 0x1005: return 1;
    case 0x1001: return 2;
    case 0x1002: return 3;
    case 0x1000: return 4;
    case 0x100C: return 5;
    case kMe262: return 6;
    default: return 4;
  }
}

WindControls EngineSoundWindControls(const Aircraft& p, float alpha) {
  WindControls c;
  const float a = p.airspeed, vy = p.velocity[1];
  // 400 mph to 540 mph in level flight, or sinking faster than about 105 m/s; the jet has no
  // dive sound.
  c.sendDive = p.Subtype() != kMe262;
  // Rises from 0 at 178.8 m/s to 100 at 241.4 m/s; an airspeed of 210 gives about 49.8.
  const float dive1 = Clamp(a - 178.81091f, 0, 62.583817f) * 0.015978571f * 100;
  const float dive2 = Clamp(-1.7f * vy - 178.81090838012f, 0, 62.583817f) * 0.015978571f * 100;
  c.dive = std::max(dive1, dive2);
  // An angle of attack of 12 gives 0 and 17 gives 100, so 14.5 gives 50.
  c.stallTurbulence = (Clamp(alpha, 12, 17) - 12) * 0.2f * 100;
  const float speedTurbulence = Clamp(a - 134.10818f, 0, 89.40546f) * 0.011185f * 100;
  c.turbulence = std::max(c.stallTurbulence, speedTurbulence);
  // The floor of 125 applies before the stall boost and the cap of 500 after it. At 100 m/s the
  // base is 335.55, and a stall turbulence of 50 raises it by a quarter to about 419.
  c.airspeed = std::min(500.0f, std::max(125.0f, a * 2.237f * 1.5f) * (1 + 0.005f * c.stallTurbulence));
  // Gear positions of 0 add 35 in all and a flap setting of 100 adds 65, which together make 100.
  c.flaps = 0.175f * (200 - p.gearPosition[0] - p.gearPosition[1]) + 0.65f * p.flapSetting;
  return c;
}

void EngineSoundReleaseAll() {
  EngineDriverState& s = EngineDriver;
  if (s.engine1) EngineSoundStop(s.engine1), EngineSoundDestroy(s.engine1);
  if (s.engine2) EngineSoundStop(s.engine2), EngineSoundDestroy(s.engine2);
  if (s.wind) WindSoundStop(s.wind), EngineSoundDestroy(s.wind);
  // Clearing the handles makes a second release do nothing and lets the next start event build
  // afresh.
  s.engine1 = s.engine2 = s.wind = 0;
}

void EngineSoundBuildPlayer() {
  if (!ConfigValues.complexEngineSound) return;
  // What an earlier, partly failed build left is released first: each network holds a voice.
  EngineSoundReleaseAll();
  NamePair pair;
  SoundArchiveNamePair(0, "", &pair);
  Aircraft* p = Player();
  const uint32_t variant = EngineSoundVariantOf(p ? p->Subtype() : 0);
  EngineSoundBuildNetwork(&EngineDriver.engine1, pair.file, variant);
  WindSoundBuildNetwork(&EngineDriver.wind, pair.file);
  if (p && p->engineCount > 1) EngineSoundBuildNetwork(&EngineDriver.engine2, pair.file, variant);
}

uint32_t EngineSoundUpdate() {
  EngineDriverState& s = EngineDriver;
  Aircraft* p = Player();
  if (!p) return 0;
  const bool alive = EngineSoundAnyEngineAlive(p) != 0;
  const bool single = p->engineCount == 1;
  float d1 = p->damage.fuselage;
  if (!single) {
    // With more than one engine, the left wing's damage drives engine2 and the right wing's drives
    // engine1; a single engine uses the fuselage. Doubling means that damage of 50 already gives
    // the full 100.
    if (s.engine2) EngineSoundSetDamage(s.engine2, EngineSoundToFixed(Clamp(2 * p->damage.leftWing, 0, 100)));
    d1 = p->damage.rightWing;
  }
  if (s.engine1) EngineSoundSetDamage(s.engine1, EngineSoundToFixed(Clamp(2 * d1, 0, 100)));
  if (s.engine1) EngineSoundSetRpm(s.engine1, EngineSoundToFixed(alive ? p->engines[0].rpm : 0));
  if (s.engine2) EngineSoundSetRpm(s.engine2, EngineSoundToFixed(alive ? p->engines[1].rpm : 0));
  const float alpha = p->flightState ? p->flightState->alpha : 0.0f;
  const float torque = Clamp(alpha, 0, 20) * 0.05f * 100;
  float g = 1, q = 1;
  int32_t pan = 0;
  const bool cockpit = SfxIsCockpitView(ViewMain.mode);
  if (SoundState.effectsPaused || !SoundState.effectsReady) {
    // q stays 1 here, so the divisions by q below still give 0.
    g = 0;
  } else if (cockpit) {
    float bearing = HeadYaw + kTwoPi;
    // In the cockpit a multi-engined aircraft has its engine sound moved a quarter turn to one
    // side. With the head straight that is pan 117, and engine1 takes the negated pan below.
    if (p->engineCount > 1) bearing -= kHalfPi;
    q = SfxAngleToPan(bearing, &pan, &g);
  } else {
    float d[3], v[3];
    for (int i = 0; i < 3; i++) d[i] = p->position[i] - ViewMain.eye[i];
    const float d2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const float maxD2 = SfxEffects[kSfxEngine].maxDistance2;
    g = d2 <= maxD2 ? 1 - std::sqrt(d2 / maxD2) : 0;
    if (!std::isfinite(g)) g = 0;
    // Turned from the world into the view's axes, as the effects are placed.
    MathWorldToBody(ViewMain.angles, d, v);
    q = SfxAngleToPan(kTwoPi - std::atan2(v[0], v[2]), &pan, &g);
  }
  if (s.wind) {
    const WindControls c = EngineSoundWindControls(*p, alpha);
    if (c.sendDive) WindSoundSetDive(s.wind, EngineSoundToFixed(c.dive));
    WindSoundSetTurbulence(s.wind, EngineSoundToFixed(c.turbulence));
    WindSoundSetAirspeed(s.wind, EngineSoundToFixed(c.airspeed));
    WindSoundSetFlaps(s.wind, EngineSoundToFixed(c.flaps));
    const float ta = c.stallTurbulence;
    float w = (g / q) * SoundState.effectVolume * (1 + 0.005f * ta);
    if (!cockpit) w *= 1.2f;
    // The value must be finite and within 0 to 127 before the cast, since converting an
    // out-of-range float to an integer is undefined.
    w = Clamp(std::isfinite(w) ? w : 0, 0, 127);
    WindSoundSetVolume(s.wind, MIDIVolToMIXVol(static_cast<uint8_t>(w)));
    WindSoundSetPan(s.wind, 0);
  }
  auto volume = [](float gain) {
    return MIDIVolToMIXVol(static_cast<uint8_t>(Clamp(SoundState.engineVolume * gain, 0, 127)));
  };
  int32_t v = volume(g);
  if (s.engine2) {
    EngineSoundSetTorque(s.engine2, EngineSoundToFixed(torque));
    EngineSoundSetPan(s.engine2, pan);
    EngineSoundSetVolume(s.engine2, v);
    // For a source in front this applies the front factor that SfxAngleToPan left out; for one
    // behind it undoes the factor already applied. Straight ahead with g = 0.8, engine2 plays at
    // 0.8 and engine1 at 0.56.
    g = g / q;
    v = volume(g);
  }
  if (s.engine1) {
    if (uint32_t rc = EngineSoundSetTorque(s.engine1, EngineSoundToFixed(torque))) return rc;
    const int32_t p1 = (p->engineCount > 1 && cockpit) ? -pan : pan;
    if (uint32_t rc = EngineSoundSetPan(s.engine1, p1)) return rc;
    return EngineSoundSetVolume(s.engine1, v);
  }
  return 0;
}

uint32_t EngineSoundCallback(uint32_t event, SoundEffect* row, Entity* owner, void* argument) {
  EngineDriverState& s = EngineDriver;
  switch (event) {
    case kSfxEventStart: {
      if (!s.engine1) EngineSoundBuildPlayer();
      // Sets the inputs, volume and pan before any voice starts, so that the first sound already
      // matches the aircraft.
      EngineSoundUpdate();
      uint16_t voice = 0xFFFF;
      if (WindSoundStart(s.wind, &voice)) return 1;
      if (EngineSoundStart(s.engine1, &voice)) return 1;
      if (s.engine2 && EngineSoundStart(s.engine2, &voice)) return 1;
      // The slot is claimed once all the voices run, and records the voice started last: that of
      // engine2 if there is one, otherwise that of engine1.
      const int slot = SfxAllocSlot(row);
      if (slot >= 0) SfxFillSlot(slot, row, owner, voice, 0, nullptr);
      return 1;
    }
    case kSfxEventStop:
      EngineSoundReleaseAll();
      return 0;
    case kSfxEventFrame:
      EngineSoundUpdate();
      // Returning 1 stops SfxUpdateFrame from placing the slot's voice over what was just set.
      return 1;
    case kSfxEventRefresh: {
      const auto* voiceSpec = static_cast<const DoVoiceSpec*>(argument);
      if (!voiceSpec) return 1;
      if (s.engine1 && EngineSoundSetVolume(s.engine1, voiceSpec->volume)) return 1;
      if (s.engine2 && EngineSoundSetVolume(s.engine2, voiceSpec->volume)) return 1;
      if (s.wind) WindSoundSetVolume(s.wind, voiceSpec->volume);
      return 1;
    }
    default:
      return 0;
  }
}
