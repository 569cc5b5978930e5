// Placement of effect voices in the listener's space (volume from distance and direction,
// stereo pan) and the per-frame update of every voice.
#include <cmath>
#include <cstring>

#include "app/config.h"
#include "app/maths.h"
#include "flight/flightmodel.h"
#include "render/ticks.h"
#include "sound/effects/sfxeffects.h"
#include "sound/radio.h"
#include "sound/sfx.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/worlddata.h"

namespace {

// Turns the place of a sound source relative to the eye into a mixer volume and pan, and applies
// both to the voices held in the slots of SfxManager. SfxCompute3D finds distance and bearing and
// passes the bearing to SfxAngleToPan. SfxUpdateFrame may first start missing engine loops, then
// gives a row's own behaviour the first say over its voice and places the remaining voices itself.
// SfxRefreshVolPan repeats that placing outside the frame update. Both walks over the slots hold
// SoundState.effectsLock.
constexpr float kPi = 3.14159f;
constexpr float kTwoPi = 6.28318f;
constexpr float kHalfPi = 1.570795f;

bool IsOrdnance(const Entity* e) { return e->ClassWord() == kClassStore; }

// The engine-loop id of the viewed entity.
int ViewedLoopId(Entity* e) {
  if (e == PlayerAircraft && ConfigValues.complexEngineSound) return kSfxEngine;
  return IsOrdnance(e) ? kSfxEngineWeapon : kSfxEngineLoop;
}

// Starts the loop for the entity unless a slot in use holds the id for it (for anyone when
// `anyOwner`).
void KeepLoop(Entity* e, int id, bool anyOwner) {
  // The lock spans the count and the start, so no other thread holding it can start the same loop
  // in between. EngineLoopPass calls in with the lock already held, so it must allow nesting on
  // one thread.
  SfxScopedLock lock(SoundState.effectsLock);
  if (SfxCountVoices(static_cast<uint32_t>(id), e, anyOwner) == 0) SfxPlayEffect(id, e, 1);
}

void EngineLoopPass() {
  if (!ConfigValues.engineSound) return;
  if (!ConfigValues.singleEngineSound) {
    SfxScopedLock lock(SoundState.effectsLock);
    for (Entity* e = EntityFirstAircraft(); e; e = EntityNextAircraft())
      KeepLoop(e, e == PlayerAircraft && ConfigValues.complexEngineSound ? kSfxEngine : kSfxEngineLoop, false);
    for (Entity* e = EntityFirstVehicle(); e; e = EntityNextVehicle()) {
      uint32_t sub = e->Subtype();
      if (sub == 0x301d || sub == 0x3025 || sub == 0x4014) continue;
      KeepLoop(e, kSfxEngineLoop, false);
    }
    for (Entity* e = EntityFirstStore(); e; e = EntityNextStore())
      if (e->Subtype() == 0x5007) KeepLoop(e, kSfxEngineWeapon, false);
  }
  // In single mode a loop with this id held by any entity blocks a new one; otherwise the count is
  // for the viewed entity alone.
  if (Entity* v = ViewedEntity) KeepLoop(v, ViewedLoopId(v), ConfigValues.singleEngineSound != 0);
}

}  // namespace

bool SfxIsCockpitView(int32_t mode) { return (mode >= 2 && mode <= 6) || mode == 11; }

// Front and rear are folded onto one half circle: a bearing of 2 pi is straight ahead, pi straight
// behind, and both give pan 64. At 1.5 pi, a is pi/2 and 64 + 53.975 gives 117. Behind the
// listener, gain is scaled by 0.7 in the middle rising to 1 at the sides, and that factor is
// returned. In front, gain is left alone and the inverse factor is returned.
float SfxAngleToPan(float bearing, int32_t* pan, float* gain) {
  float a = std::fmod(bearing, kTwoPi);
  if (a < 0) a += kTwoPi;
  a -= kPi;
  bool behind = true;
  if (a > kHalfPi) {
    a = kPi - a;
    behind = false;
  } else if (a < -kHalfPi) {
    a = -kPi - a;
    behind = false;
  }
  float g = 1.0f - 0.3f * (1.0f - std::fabs(a) / kHalfPi);
  if (behind && gain) *gain *= g;
  // A source straight ahead that the turn into the view's axes leaves a hair off centre stays
  // centred (the cut of the pan towards 0 made it 63).
  int midi = static_cast<int>(64.0f + 0.85f * a * (127.0f / kPi) + 1e-3f);
  if (midi < 0) midi = 0;
  if (midi > 127) midi = 127;
  if (pan) *pan = MIDIPanToMIXPan(static_cast<uint8_t>(midi));
  return behind ? g : 1.0f / g;
}

int SfxCompute3D(const SoundEffect* row, Entity* owner, const ViewState* view, DoVoiceSpec* voiceSpec,
                 const float position[3]) {
  std::memset(voiceSpec, 0, sizeof *voiceSpec);
  float rel[3] = {0, 0, 0};
  const float* source = owner ? owner->position : position;
  // Without an owner, a null or all-zero position means the listener's own place: rel stays zero
  // and the sound is centred.
  bool atListener = !owner && (!position || (position[0] == 0 && position[1] == 0 && position[2] == 0));
  if (!atListener && source)
    for (int i = 0; i < 3; i++) rel[i] = source[i] - view->eye[i];
  for (float c : rel)
    if (!std::isfinite(c)) return 0;
  bool cockpit = SfxIsCockpitView(view->mode);
  float attenuation = 0, bearing = kTwoPi;
  bool centred = (owner && owner == PlayerAircraft && cockpit) || (rel[0] == 0 && rel[1] == 0 && rel[2] == 0);
  if (centred) {
    if (row->id == kSfxEngineLoop && PlayerAircraft && PlayerAircraft->engineCount > 1) bearing = kTwoPi + kHalfPi;
  } else {
    float d2 = rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2];
    // Past its range a row with a negative interval still counts as placed, at zero volume. Other
    // rows, the two engine loops and ids 93 to 100 return 0 instead.
    if (d2 >= row->maxDistance2) {
      if (row->interval >= 0) return 0;
      if (row->id == kSfxEngineLoop || row->id == kSfxEngineWeapon || (row->id >= 93 && row->id <= 100)) return 0;
      attenuation = 1;
    }
    // Volume falls linearly with distance. At 250 m of a 1000 m range this is sqrt(62500 /
    // 1000000) = 0.25, so a category volume of 100 becomes 75 straight ahead and 52 straight
    // behind.
    attenuation = d2 > row->maxDistance2 ? 1.0f : std::sqrt(d2 / row->maxDistance2);
    // The relative vector is turned from the world into the view's axes: turned the other
    // way, sources were mirrored whenever the listener did not face north.
    float local[3];
    MathWorldToBody(view->angles, rel, local);
    bearing = kTwoPi - std::atan2(local[0], local[2]);
  }
  if (cockpit) bearing += HeadYaw;
  float gain = 1;
  SfxAngleToPan(bearing, &voiceSpec->pan, &gain);
  uint8_t c = SfxCategoryVolume(row->id);
  std::strncpy(voiceSpec->group, "QAVLEN_NOGROUP", sizeof voiceSpec->group - 1);
  // The cast drops the fraction, so priority loses one step only at full attenuation, for example
  // 320 to 319.
  voiceSpec->priority = (row->priority - static_cast<uint32_t>(attenuation)) * 65536u;
  voiceSpec->minimumPriority = (row->priority ? row->priority - 1 : 0) * 65536u;
  voiceSpec->decay = 65536;
  voiceSpec->volumeWeight = 0;
  voiceSpec->instanceLimit = 100;
  voiceSpec->frequency = 0;
  int midi = static_cast<int>((1.0f - attenuation) * c * gain);
  if (midi < 0) midi = 0;
  if (midi > 127) midi = 127;
  voiceSpec->volume = MIDIVolToMIXVol(static_cast<uint8_t>(midi));
  return 1;
}

void SfxSetVoiceVolPan(uint16_t voice, int32_t volume, int32_t pan) {
  if (SoundState.effectsPaused || !SoundState.effectsReady) volume = -10000;
  if (QAVLEN_SetMIXVoiceVolume(voice, volume) == 0) QAVLEN_SetMIXVoicePan(voice, pan);
}

void SfxRefreshVolPan() {
  SfxScopedLock lock(SoundState.effectsLock);
  for (int i = 0; i < SfxManager.slotCount; i++) {
    SfxVoiceSlot* s = &SfxManager.slots[i];
    if (!s->inUse || !s->record || s->voice == 0xFFFF) continue;
    DoVoiceSpec voiceSpec;
    int placed = SfxCompute3D(s->record, s->owner, &ViewMain, &voiceSpec, s->position);
    // A refresh hands the behaviour the computed voice request, while the frame event hands it the
    // slot. A nonzero result means the behaviour has dealt with the voice.
    if (s->record->behaviour && s->record->behaviour(kSfxEventRefresh, s->record, s->owner, &voiceSpec)) continue;
    int32_t volume = placed ? voiceSpec.volume : -10000;
    if (SoundState.effectsPaused || !SoundState.effectsReady) volume = -10000;
    if (QAVLEN_SetMIXVoiceVolume(s->voice, volume) == 0) QAVLEN_SetMIXVoicePan(s->voice, voiceSpec.pan);
  }
}

void SfxUpdateFrame() {
  if (!SoundState.open || !SoundState.effectsReady) return;
  if (TickTimers.ticks[6]) RadioTargetUpdate();
  bool quarter = TickTimers.ticks[4] != 0;
  if (SfxManager.enginePassArmed || quarter) {
    // An armed pass runs on each frame until the next quarter tick clears the flag.
    if (quarter) SfxManager.enginePassArmed = 0;
    EngineLoopPass();
  }
  if (Entity* v = ViewedEntity) {
    if (v->IsHeavilyDamaged()) SfxPlayEffect(kSfxFire, v, 1);
    if (v->ClassWord() == kClassAircraft) {
      auto* a = static_cast<Aircraft*>(v);
      if (a->flightStep == FlightStepOnGround && AirbaseRunwayContainsPoint(a->position))
        SfxPlayEffect(kSfxRoadRumble, v, 1);
      else
        SfxStopEffect(kSfxRoadRumble, v);
    }
  }
  SfxScopedLock lock(SoundState.effectsLock);
  for (int i = 0; i < SfxManager.slotCount; i++) {
    SfxVoiceSlot* s = &SfxManager.slots[i];
    if (!s->inUse || !s->record || s->voice == 0xFFFF) continue;
    SoundEffect* row = s->record;
    if (row->behaviour && row->behaviour(kSfxEventFrame, row, s->owner, s)) continue;
    // The behaviour may have given up the slot, so it is tested again before the voice is touched.
    if (!s->inUse) continue;
    DoVoiceSpec voiceSpec;
    if (SfxCompute3D(row, s->owner, &ViewMain, &voiceSpec, s->position)) {
      SfxSetVoiceVolPan(s->voice, voiceSpec.volume, voiceSpec.pan);
    } else if (row->id == kSfxEngineLoop || row->id == kSfxEngineWeapon) {
      // An engine loop out of range is stopped, and a later EngineLoopPass can ask for it again.
      // Other voices are muted but kept, so they return once back in range.
      SfxStopSlot(s);
    } else {
      SfxSetVoiceVolPan(s->voice, -10000, 0);
    }
  }
}
