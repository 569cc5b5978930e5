// Fades: the exports set a fade up on a voice; the service thread's passes carry it out.
#include <limits>

#include "qavlen/digout/dostate.h"
#include "qavlen/mixer/frame_link.h"

using qav::Held;
using qav::Mutex;

extern "C" {

QAVLEN_Result QAVLEN_FadeInDOVoice(uint16_t voice, uint32_t flags, uint32_t ms) {
  DigoutState& d = Digout();
  if (!d.active.load()) return 600;
  Held held(Mutex::Do);
  if (voice >= QAVLEN_DO_VOICES) return 605;
  if (voice >= DoVoicesInUse() || VoiceState(d.voices[voice]) == 0) return 604;
  DoVoiceRecord& r = d.voices[voice];
  int32_t target = 0;
  QAVLEN_GetMIXVoiceVolume(voice, &target);
  {
    BusyRaised busy(r);
    // A fade of 0 ms starts the voice at its level at once (no pass would have raised it).
    r.fadeInLeft = ms;
    r.fadeInLevel = 0;
    r.fadeInTarget = target;
    const uint8_t steps = MIXVolToMIDIVol(target);
    r.fadeInStep = steps ? static_cast<float>(ms) / steps : std::numeric_limits<float>::infinity();
  }
  if (ms != 0)
    if (QAVLEN_Result rc = QAVLEN_SetMIXVoiceVolume(voice, -10000)) return rc;
  if (QAVLEN_Result rc = QAVLEN_StartMIXVoice(voice, flags)) return rc;
  BusyRaised busy(r);
  SetVoiceState(r, 3);
  r.startTime = DoNow();
  return 0;
}

QAVLEN_Result QAVLEN_FadeOutDOVoice(uint16_t voice, uint32_t ms) {
  DigoutState& d = Digout();
  if (!d.active.load()) return 600;
  Held held(Mutex::Do);
  if (voice >= QAVLEN_DO_VOICES) return 605;
  if (voice >= DoVoicesInUse() || VoiceState(d.voices[voice]) == 0) return 604;
  DoVoiceRecord& r = d.voices[voice];
  if (VoiceState(r) == 2) return 603;
  int32_t volume = 0;
  QAVLEN_GetMIXVoiceVolume(voice, &volume);
  BusyRaised busy(r);
  if (ms == 0) {
    // A fade of 0 ms silences the voice at once and ends it on the next pass (it used to set
    // nothing in motion and left the voice playing).
    QAVLEN_SetMIXVoiceVolume(voice, -10000);
    r.fadeOutLeft = 1;
    r.fadeOutLevel = 0;
    r.fadeOutStep = 1;
    return 0;
  }
  r.fadeOutLeft = ms;
  r.fadeOutLevel = MIXVolToMIDIVol(volume);
  r.fadeOutStep = r.fadeOutLevel > 0 ? static_cast<float>(ms) / r.fadeOutLevel : std::numeric_limits<float>::infinity();
  return 0;
}

}  // extern "C"
