// The DIGOUT service's state: the 32 logical voices and the sound groups.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "qavlen/qavlen.h"

struct DigoutState {
  std::atomic<bool> active{false};
  DoVoiceRecord voices[QAVLEN_DO_VOICES]{};
  // Counts the rebuilds of each voice, so that work begun on a voice's former sound is not
  // finished on the sound that took its place.
  std::atomic<uint32_t> generation[QAVLEN_DO_VOICES]{};
  // Set while the service thread runs a voice's end callback with the DO mutex given back: no
  // other thread may choose the voice for a new sound until the callback has returned.
  std::atomic<bool> ending[QAVLEN_DO_VOICES]{};
  // The group array, a variable-heap buffer. Its own lock keeps a lookup from reading an array
  // that a definition on another thread is replacing.
  std::mutex groupsLock;
  uint32_t groupsHandle = 0;
  DoGroupRecord* groups = nullptr;
  uint32_t groupCount = 0;
};

DigoutState& Digout();

// The record fields that the service thread reads while other threads change them.
inline std::atomic_ref<uint16_t> VoiceBusy(DoVoiceRecord& r) { return std::atomic_ref<uint16_t>(r.busy); }
inline uint16_t VoiceState(DoVoiceRecord& r) { return std::atomic_ref<uint16_t>(r.state).load(); }
inline void SetVoiceState(DoVoiceRecord& r, uint16_t s) { std::atomic_ref<uint16_t>(r.state).store(s); }

// Raises a record's busy count for a scope.
class BusyRaised {
 public:
  explicit BusyRaised(DoVoiceRecord& r) : r_(r) { VoiceBusy(r_).fetch_add(1); }
  ~BusyRaised() { VoiceBusy(r_).fetch_sub(1); }
  BusyRaised(const BusyRaised&) = delete;
  BusyRaised& operator=(const BusyRaised&) = delete;

 private:
  DoVoiceRecord& r_;
};

// True when voice i runs its end callback on another thread than the caller's: the voice is
// not to be chosen for a new sound yet (the callback's own thread may rebuild it).
bool DoVoiceEndingElsewhere(uint32_t i);

// Voices in use (preference 305, at most 32).
uint32_t DoVoicesInUse();

// Frees the group array (the service's close).
void DoForgetGroups();

// The multimedia millisecond clock.
uint32_t DoNow();
