// The voice pass of the service thread: fade-ins, fade-outs, voices that played to their end
// and streams, each a sweep over the voices in use that only looks at playing voices whose
// busy count is 0.
//
// A sweep claims a voice by taking the DO mutex without waiting (a voice it cannot claim is
// left for the next pass, as a busy one is), so that it never reads a record that another
// thread is rewriting. End callbacks and network calls run with the mutex given back; the work
// that follows a callback is done only when the voice has not been rebuilt for another sound
// in the meantime.
#include <algorithm>

#include "qavlen/digout/dolinks.h"
#include "qavlen/digout/dostate.h"
#include "qavlen/mixer/frame_link.h"
#include "qavlen/mixer/mixquery.h"
#include "qavlen/timer/tmservice.h"

using qav::Mutex;

namespace {

uint8_t Midi(float level) { return static_cast<uint8_t>(std::clamp(level, 0.0f, 127.0f)); }

// The voice whose end callback this thread runs, or -1.
thread_local int endingHere = -1;

// Runs voice i's end callback, read under the DO mutex (held on entry, given back on return),
// with the mutex given back. Mended: the callback was called after the mutex was given back
// with nothing to say that its voice still played that sound, so the owner could meanwhile
// close the voice and start its next sound on it, and the stale callback freed that sound's
// slot (a stream's callback was even read without the mutex). The voice is now marked as
// ending under the mutex, together with the read of its callback, until the callback returns:
// no other thread chooses it for a new sound meanwhile.
void CallEnd(DigoutState& d, uint32_t i) {
  const auto voice = static_cast<uint16_t>(i);
  d.ending[i].store(true);
  const QAVLEN_MixCallback callback = MixVoiceCallback(voice, nullptr);
  qav::Release(Mutex::Do);
  if (callback) {
    endingHere = static_cast<int>(i);
    callback(voice, 1);
    endingHere = -1;
  }
  d.ending[i].store(false);
}

// Claims voice i when it is playing and not busy; the DO mutex is held on true.
bool Claim(DigoutState& d, uint32_t i) {
  if (!qav::TryTake(Mutex::Do)) return false;
  DoVoiceRecord& r = d.voices[i];
  if (VoiceBusy(r).load() == 0 && VoiceState(r) == 3) return true;
  qav::Release(Mutex::Do);
  return false;
}

// Takes the DO mutex again after a callback; true (mutex held) when the voice still plays the
// sound that it played before the callback.
bool StillTheSame(DigoutState& d, uint32_t i, uint32_t generation) {
  qav::Take(Mutex::Do);
  if (d.generation[i].load() == generation && VoiceState(d.voices[i]) != 0) return true;
  qav::Release(Mutex::Do);
  return false;
}

void FadeIn(DigoutState& d, uint32_t i, uint32_t dt) {
  DoVoiceRecord& r = d.voices[i];
  if (r.fadeInLeft == 0) return;
  if (r.fadeInLeft > dt) {
    r.fadeInLeft -= dt;
    r.fadeInLevel += static_cast<float>(dt) / r.fadeInStep;
    QAVLEN_SetMIXVoiceVolume(static_cast<uint16_t>(i), MIDIVolToMIXVol(Midi(r.fadeInLevel)));
  } else {
    r.fadeInLeft = 0;
    r.fadeInLevel = MIXVolToMIDIVol(r.fadeInTarget);
    QAVLEN_SetMIXVoiceVolume(static_cast<uint16_t>(i), r.fadeInTarget);
  }
}

// Calls the voice's end callback with the mutex given back, then closes the voice (or its
// stream) unless it was rebuilt meanwhile. The DO mutex is held on entry and given back.
void EndVoice(DigoutState& d, uint32_t i, bool closeVoice, bool closeStream) {
  const auto voice = static_cast<uint16_t>(i);
  const uint32_t generation = d.generation[i].load();
  CallEnd(d, i);
  if (!closeVoice && !closeStream) return;
  if (!StillTheSame(d, i, generation)) return;
  if (closeStream) {
    qav::Release(Mutex::Do);
    QAVLEN_CloseDOStream(voice);
    return;
  }
  QAVLEN_CloseDOVoice(voice);
  qav::Release(Mutex::Do);
}

void FadeOut(DigoutState& d, uint32_t i, uint32_t dt) {
  DoVoiceRecord& r = d.voices[i];
  if (r.fadeOutLeft == 0) {
    qav::Release(Mutex::Do);
    return;
  }
  if (r.fadeOutLeft > dt) {
    r.fadeOutLeft -= dt;
    r.fadeOutLevel -= static_cast<float>(dt) / r.fadeOutStep;
    QAVLEN_SetMIXVoiceVolume(static_cast<uint16_t>(i), MIDIVolToMIXVol(Midi(r.fadeOutLevel)));
    qav::Release(Mutex::Do);
    return;
  }
  r.fadeOutLeft = 0;
  QAVLEN_StopDOVoice(static_cast<uint16_t>(i));
  const bool stream = std::atomic_ref<uint32_t>(r.streamNetwork).load() != 0;
  EndVoice(d, i, !stream && r.keepOpen == 0, stream);
}

void EndOfPlay(DigoutState& d, uint32_t i) {
  DoVoiceRecord& r = d.voices[i];
  uint16_t status = 0;
  if (QAVLEN_GetMIXVoiceStatus(static_cast<uint16_t>(i), &status) != 0 || status != 1) {
    qav::Release(Mutex::Do);
    return;
  }
  const bool stream = std::atomic_ref<uint32_t>(r.streamNetwork).load() != 0;
  EndVoice(d, i, !stream && r.keepOpen == 0, false);
}

void Stream(DigoutState& d, uint32_t i) {
  DoVoiceRecord& r = d.voices[i];
  const uint32_t network = std::atomic_ref<uint32_t>(r.streamNetwork).load();
  const uint32_t bufferBytes = r.bufferBytes;
  const bool keepOpen = r.keepOpen != 0;
  const uint32_t generation = d.generation[i].load();
  qav::Release(Mutex::Do);
  if (network == 0) return;
  // The network's functions take the LNK mutex before DO: it is called with DO given back.
  QAVLEN_SendLNKNetwork(LNKCMD_TICK, nullptr, network);
  if (keepOpen || MixVoicePadded(static_cast<uint16_t>(i)) < bufferBytes) return;
  qav::Take(Mutex::Do);
  if (d.generation[i].load() != generation) {
    qav::Release(Mutex::Do);
    return;
  }
  CallEnd(d, i);
  if (QAVLEN_ShutDownLNKNetwork(network) == 0) QAVLEN_DestroyLNKNetwork(network);
}

}  // namespace

bool DoVoiceEndingElsewhere(uint32_t i) {
  return i < QAVLEN_DO_VOICES && Digout().ending[i].load() && endingHere != static_cast<int>(i);
}

void DoServiceVoices(uint32_t dt) {
  DigoutState& d = Digout();
  if (!d.active.load()) return;
  const uint32_t inUse = DoVoicesInUse();
  for (uint32_t i = 0; i < inUse; ++i) {
    if (!Claim(d, i)) continue;
    FadeIn(d, i, dt);
    qav::Release(Mutex::Do);
  }
  for (uint32_t i = 0; i < inUse; ++i)
    if (Claim(d, i)) FadeOut(d, i, dt);
  for (uint32_t i = 0; i < inUse; ++i)
    if (Claim(d, i)) EndOfPlay(d, i);
  for (uint32_t i = 0; i < inUse; ++i)
    if (Claim(d, i)) Stream(d, i);
}
