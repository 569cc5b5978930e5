// The logical voices: the service's open and close, allocation by priority with groups and
// instance limits, and the close, start, stop, settings, status and find of a voice.
#include <algorithm>
#include <cstring>

#include "qavlen/digout/dolinks.h"
#include "qavlen/digout/dostate.h"
#include "qavlen/mixer/frame_link.h"
#include "qavlen/mixer/mixquery.h"
#include "qavlen/timer/tmclock.h"

using qav::Held;
using qav::Mutex;

namespace {

constexpr uint32_t kInactive = 600, kAlreadyOpen = 601, kNoVoice = 602, kNotAllocated = 604, kBadVoice = 605,
                   kBadVolume = 610, kBadFreq = 611, kBadPan = 612;
// Volume, pan and frequency control are asked for on every voice because BuildVoice sets all three
// straight after the open, and the setters below change them later.
constexpr uint32_t kDoBufferFlags = QAVLEN_MIXBUF_GETCURRENTPOSITION2 | QAVLEN_MIXBUF_CTRLVOLUME |
                                    QAVLEN_MIXBUF_CTRLPAN | QAVLEN_MIXBUF_CTRLFREQUENCY;

// The magnitude of x in 16.16 fixed point, so -5000 and 5000 give the same result. The negation is
// done unsigned because the most negative int32_t has no positive counterpart. Above 65535 the
// result saturates instead of losing its high bits.
uint32_t IntToFixed16(int32_t x) {
  const uint32_t a = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
  return a > 65535 ? 0xFFFF0000u : a << 16;
}
uint32_t UIntToFixed16(uint32_t x) { return x > 65535 ? 0xFFFFFFFFu : x << 16; }
// The product is formed in 64 bits and saturates, so a large decay or weight cannot wrap round to
// a small deduction.
uint32_t FixedMul16(uint32_t a, uint32_t b) {
  const uint64_t p = (uint64_t{a} * b) >> 16;
  return p > 0xFFFFFFFFu ? 0xFFFF0000u : static_cast<uint32_t>(p);
}
// Stops at zero: a wrapped difference would turn the least important sound into the most important
// one.
uint32_t Minus(uint32_t a, uint32_t b) { return a > b ? a - b : 0; }

// The share of the weight that a quiet sound loses. Volume -10000 gives 65536 (1.0) and the whole
// weight, -5000 gives 32768 and half of it, and 0 gives nothing.
uint32_t VolumeWeight(uint32_t weight, int32_t volume) { return FixedMul16(weight, IntToFixed16(volume) / 10000); }

// The request's side of the comparison with CurrentPriority: the same sum without age. Priority
// 1000, weight 200 and volume -5000 give 900, unless minimumPriority is higher.
uint32_t EffectivePriority(const DoVoiceSpec& s) {
  return std::max(s.minimumPriority, Minus(s.priority, VolumeWeight(s.volumeWeight, s.volume)));
}

// Decay is the priority lost per millisecond since the start: priority 1000 with decay 2 at full
// volume stands at 400 after 300 ms, and never falls below minimumPriority. The unsigned
// subtraction survives a wrap of the clock, and the age stops growing after about 65 seconds, when
// the fixed-point time saturates.
uint32_t CurrentPriority(const DoVoiceRecord& r, uint32_t now) {
  const uint32_t age = r.startTime != 0 ? FixedMul16(r.decay, UIntToFixed16(now - r.startTime)) : 0;
  return std::max(r.minimumPriority, Minus(Minus(r.priority, VolumeWeight(r.volumeWeight, r.volume)), age));
}

bool SameName(const DoVoiceRecord& r, const NamePair* name) {
  if (!name) return r.name.file[0] == 0 && r.name.record[0] == 0;
  return std::strncmp(r.name.file, name->file, sizeof r.name.file) == 0 &&
         std::strncmp(r.name.record, name->record, sizeof r.name.record) == 0;
}
bool SameGroup(const DoVoiceRecord& r, const char* group) { return std::strncmp(r.group, group, 32) == 0; }

// The first voice of a set with the strictly lowest current priority, when that is below P.
struct Lowest {
  int voice = -1;
  uint32_t priority = 0;
  // A tie keeps the voice offered first, which is the lowest-numbered one since the callers offer
  // in ascending order.
  void Offer(int v, uint32_t p) {
    if (voice < 0 || p < priority) {
      voice = v;
      priority = p;
    }
  }
  // An equal priority does not win: a request at 500 cannot take a voice that stands at 500.
  int Below(uint32_t p) const { return voice >= 0 && priority < p ? voice : -1; }
};

// Chooses the voice for a request: a free one or the least important that may be taken.
// Returns the voice, or -1 with *rc set.
int ChooseVoice(DigoutState& d, const NamePair* name, const DoVoiceSpec& spec, const DoGroupRecord& group,
                uint32_t p, uint32_t inUse, uint32_t* rc) {
  *rc = kNoVoice;
  int firstFree = -1;
  for (uint32_t i = 0; i < inUse; ++i)
    if (VoiceState(d.voices[i]) == 0 && !DoVoiceEndingElsewhere(i)) {
      firstFree = static_cast<int>(i);
      break;
    }
  // An ungrouped request is bound by neither the instance limit nor a group's size, and may take a
  // voice from a group of whatever value.
  if (std::strncmp(group.name, QAVLEN_NOGROUP, 32) == 0) {
    if (firstFree >= 0) return firstFree;
    Lowest all;
    for (uint32_t i = 0; i < inUse; ++i)
      if (!DoVoiceEndingElsewhere(i)) all.Offer(static_cast<int>(i), d.voices[i].currentPriority);
    return all.Below(p);
  }
  // g counts the group's voices, s the voices with this sound in whatever group. Voices whose end
  // callback still runs elsewhere are counted but not offered as candidates.
  uint32_t g = 0, s = 0;
  Lowest sameGroup, sameSound;
  for (uint32_t i = 0; i < inUse; ++i) {
    const DoVoiceRecord& r = d.voices[i];
    // A closed voice keeps its old name and group in the record, so it must be skipped before
    // either is compared.
    if (VoiceState(d.voices[i]) == 0) continue;
    const bool inGroup = SameGroup(r, spec.group);
    const bool sameSoundHere = SameName(r, name);
    if (inGroup) {
      ++g;
      if (!DoVoiceEndingElsewhere(i)) {
        sameGroup.Offer(static_cast<int>(i), r.currentPriority);
        if (sameSoundHere) sameSound.Offer(static_cast<int>(i), r.currentPriority);
      }
    }
    if (sameSoundHere) ++s;
  }
  // The limits come before the free voice: a sound at its limit may only replace one of its own
  // instances in this group, even while other voices are free. With a limit of 2 and instances at
  // 400 and 600, a request at 500 takes the first and one at 400 is refused with 602. A limit of 0
  // refuses every grouped request.
  if (s >= spec.instanceLimit) return sameSound.Below(p);
  if (g >= group.maxVoices) return sameGroup.Below(p);
  if (firstFree >= 0) return firstFree;
  // Within both limits but with no voice free, the request's own group gives way first, and only
  // then groups of lower value.
  if (int v = sameGroup.Below(p); v >= 0) return v;
  Lowest others;
  for (uint32_t i = 0; i < inUse; ++i) {
    DoVoiceRecord& r = d.voices[i];
    if (VoiceState(r) == 0 || SameGroup(r, spec.group) || DoVoiceEndingElsewhere(i)) continue;
    DoGroupRecord theirs;
    // A failed lookup of a playing voice's group ends the whole choice with that error instead of
    // 602.
    if (uint32_t e = QAVLEN_GetDOGroup(r.group, &theirs)) {
      *rc = e;
      return -1;
    }
    // Groups of equal or higher value are not touched, however low the priority of their voices.
    if (theirs.value < group.value) others.Offer(static_cast<int>(i), r.currentPriority);
  }
  return others.Below(p);
}

// Rebuilds a voice's record from the request and opens its mixer voice.
uint32_t BuildVoice(DigoutState& d, uint16_t n, const NamePair* name, const DoVoiceSpec& spec,
                    const WaveFormat* format, uint32_t bufferBytes) {
  DoVoiceRecord& r = d.voices[n];
  // Held over the whole rewrite and dropped on each return path, since the service thread reads
  // these fields.
  BusyRaised busy(r);
  // Raised before the first field changes, so work begun on the former sound can tell that the
  // record is no longer its own.
  d.generation[n].fetch_add(1);
  if (name) {
    std::memcpy(r.name.file, name->file, sizeof r.name.file);
    std::memcpy(r.name.record, name->record, sizeof r.name.record);
    // The copied arrays may fill their fields without a terminator, and QAVLEN_FindDOVoice
    // compares these names with strcmp.
    r.name.file[sizeof r.name.file - 1] = r.name.record[sizeof r.name.record - 1] = 0;
  } else {
    std::memset(&r.name, 0, sizeof r.name);
  }
  r.is3D = spec.is3D;
  r.user = spec.user;
  r.keepOpen = spec.keepOpen;
  std::memcpy(r.group, spec.group, sizeof r.group);
  r.group[sizeof r.group - 1] = 0;
  r.priority = spec.priority;
  r.minimumPriority = spec.minimumPriority;
  r.decay = spec.decay;
  r.volumeWeight = spec.volumeWeight;
  r.instanceLimit = spec.instanceLimit;
  r.volume = spec.volume;
  r.frequency = spec.frequency;
  r.pan = spec.pan;
  // Fades left by the former sound would otherwise carry over into the new one.
  r.fadeInLeft = r.fadeOutLeft = 0;
  r.fadeInLevel = r.fadeInStep = r.fadeOutLevel = r.fadeOutStep = 0;
  r.fadeInTarget = 0;
  // Without a format the record keeps the one it had.
  if (format) r.format = *format;
  const uint32_t flags = kDoBufferFlags | (spec.isStatic ? QAVLEN_MIXBUF_STATIC : 0) |
                         (spec.is3D ? QAVLEN_MIXBUF_CTRL3D : 0);
  if (uint32_t rc = QAVLEN_OpenMIXVoice(n, flags, format, bufferBytes)) return rc;
  r.bufferBytes = bufferBytes;
  std::atomic_ref<uint32_t>(r.streamNetwork).store(0);
  if (uint32_t rc = QAVLEN_SetMIXVoiceVolume(n, spec.volume)) return rc;
  if (uint32_t rc = QAVLEN_SetMIXVoiceFreq(n, spec.frequency)) return rc;
  if (uint32_t rc = QAVLEN_SetMIXVoicePan(n, spec.pan)) return rc;
  // Set last, once the mixer has accepted every setting. State 1 is open but not started; a start
  // makes it 3 and a stop 2.
  SetVoiceState(r, 1);
  return 0;
}

// The limit is the caller's choice: the voices in use for close, start and stop, or the whole
// array where a voice beyond those in use gets an answer of its own.
uint32_t CheckVoice(uint16_t voice, uint32_t limit) {
  if (!Digout().active.load()) return kInactive;
  if (voice >= limit) return kBadVoice;
  return 0;
}

}  // namespace

DigoutState& Digout() {
  static DigoutState* state = new DigoutState;  // outlives every static destructor: the unload closes it
  return *state;
}

uint32_t DoVoicesInUse() { return std::min<uint32_t>(qav::Pref(305), QAVLEN_DO_VOICES); }

uint32_t DoNow() { return TmNow(); }

extern "C" {

QAVLEN_Result QAVLEN_OpenDOServices(void* window) {
  DigoutState& d = Digout();
  if (d.active.load()) return kAlreadyOpen;
  Held held(Mutex::Do);
  // Tested again under the mutex, since another thread may have finished opening while this one
  // waited.
  if (d.active.load()) return kAlreadyOpen;
  if (uint32_t rc = QAVLEN_OpenMIXServices(window)) return rc;
  // The close leaves the records as they were, so they are reset here before the service is marked
  // active.
  for (uint32_t i = 0; i < QAVLEN_DO_VOICES; ++i) {
    DoVoiceRecord& r = d.voices[i];
    SetVoiceState(r, 0);
    VoiceBusy(r).store(0);
    std::atomic_ref<uint32_t>(r.streamNetwork).store(0);
  }
  d.active.store(true);
  return 0;
}

QAVLEN_Result QAVLEN_CloseDOServices(void) {
  DigoutState& d = Digout();
  if (!d.active.load()) return kInactive;
  Held held(Mutex::Do);
  if (!d.active.load()) return kInactive;
  // A result other than 0 or 700 ends the close early, with the service still active and its
  // groups kept.
  QAVLEN_Result rc = QAVLEN_CloseMIXServices();
  if (rc != 0 && rc != 700) return rc;
  DoForgetGroups();
  d.active.store(false);
  return 0;
}

QAVLEN_Result QAVLEN_OpenDOVoice(const NamePair* name, DoVoiceSpec* spec, const WaveFormat* format,
                                 uint32_t bufferBytes) {
  DigoutState& d = Digout();
  if (!d.active.load()) return kInactive;
  if (!spec) return 101;
  if (name && name->file[0] == 0 && name->record[0] == 0) name = nullptr;
  qav::Held held(Mutex::Do);
  const uint32_t inUse = DoVoicesInUse();
  // Reuse rebuilds the voice that the caller names, with no regard to priority, group or limits.
  if (spec->reuse == 1) {
    if (spec->voice >= inUse) return kBadVoice;
    QAVLEN_CloseMIXVoice(spec->voice);
    return BuildVoice(d, spec->voice, name, *spec, format, bufferBytes);
  }
  const uint32_t p = EffectivePriority(*spec);
  DoGroupRecord group{};
  if (name) {
    if (uint32_t rc = QAVLEN_GetDOGroup(spec->group, &group)) return rc;
  } else {
    // An unnamed sound counts as ungrouped, which sends ChooseVoice down its short path.
    std::strcpy(group.name, QAVLEN_NOGROUP);
    group.value = 0xFFFFFFFFu;
    group.maxVoices = static_cast<uint16_t>(inUse);
  }
  if (spec->reuse != 0) return kNoVoice;
  // Each pass starts from nothing, because voices may have been opened, closed or restarted while
  // the mutex was given back.
  for (;;) {
    // One clock reading serves all voices, so their ages are compared at the same moment.
    const uint32_t now = DoNow();
    for (uint32_t i = 0; i < inUse; ++i) {
      DoVoiceRecord& r = d.voices[i];
      if (VoiceState(r) != 0) r.currentPriority = CurrentPriority(r, now);
    }
    uint32_t rc = 0;
    const int chosen = ChooseVoice(d, name, *spec, group, p, inUse, &rc);
    if (chosen < 0) return rc;
    const auto n = static_cast<uint16_t>(chosen);
    DoVoiceRecord& victim = d.voices[n];
    if (VoiceState(victim) != 0) {
      // Taking a voice from another sound tells its owner: its end callback is called and its
      // stream is shut down (they were left to run on a voice that played something else).
      // Both happen with this service's mutex given back, then the choice is made again.
      uint32_t user = 0;
      const QAVLEN_MixCallback callback = MixVoiceCallback(n, &user);
      // Exchanged for 0 so that the next pass finds no network here and does not shut the same one
      // down twice.
      const uint32_t network = std::atomic_ref<uint32_t>(victim.streamNetwork).exchange(0);
      if (callback || network) {
        // Cleared before the call, so the owner is told once and the next pass can go on to
        // BuildVoice.
        QAVLEN_SetMIXCallback(n, nullptr, 0);
        qav::Release(Mutex::Do);
        if (callback) callback(n, 1);
        if (network && QAVLEN_ShutDownLNKNetwork(network) == 0) QAVLEN_DestroyLNKNetwork(network);
        qav::Take(Mutex::Do);
        // The next pass may pick another voice, such as one that the callback has just closed.
        continue;
      }
    }
    spec->voice = n;
    return BuildVoice(d, n, name, *spec, format, bufferBytes);
  }
}

QAVLEN_Result QAVLEN_CloseDOVoice(uint16_t voice) {
  if (uint32_t rc = CheckVoice(voice, DoVoicesInUse())) return rc;
  DigoutState& d = Digout();
  Held held(Mutex::Do);
  DoVoiceRecord& r = d.voices[voice];
  if (VoiceState(r) == 0) return kNotAllocated;
  BusyRaised busy(r);
  if (VoiceState(r) == 3) QAVLEN_StopMIXVoice(voice);
  if (uint32_t rc = QAVLEN_CloseMIXVoice(voice)) return rc;
  // Only the state marks the voice as free; name, group and priority stay behind, so readers must
  // test the state first.
  SetVoiceState(r, 0);
  return 0;
}

QAVLEN_Result QAVLEN_StartDOVoice(uint16_t voice, uint32_t flags) {
  if (uint32_t rc = CheckVoice(voice, DoVoicesInUse())) return rc;
  DigoutState& d = Digout();
  Held held(Mutex::Do);
  DoVoiceRecord& r = d.voices[voice];
  if (VoiceState(r) == 0) return kNotAllocated;
  BusyRaised busy(r);
  if (uint32_t rc = QAVLEN_StartMIXVoice(voice, flags)) return rc;
  SetVoiceState(r, 3);
  // Ageing counts from here, so starting a voice again restores the priority it had lost to decay.
  r.startTime = DoNow();
  return 0;
}

QAVLEN_Result QAVLEN_StopDOVoice(uint16_t voice) {
  if (uint32_t rc = CheckVoice(voice, DoVoicesInUse())) return rc;
  DigoutState& d = Digout();
  Held held(Mutex::Do);
  DoVoiceRecord& r = d.voices[voice];
  if (VoiceState(r) == 0) return kNotAllocated;
  BusyRaised busy(r);
  if (uint32_t rc = QAVLEN_StopMIXVoice(voice)) return rc;
  // A stopped voice is still allocated: it counts against the limits until it is closed or taken.
  SetVoiceState(r, 2);
  return 0;
}

QAVLEN_Result QAVLEN_DOQuiet(void) {
  if (!Digout().active.load()) return kInactive;
  Held held(Mutex::Do);
  // Each close takes the DO mutex again on this thread. Its result is ignored, since a free voice
  // answers 604 and must not end the loop.
  for (uint32_t i = 0; i < DoVoicesInUse(); ++i) QAVLEN_CloseDOVoice(static_cast<uint16_t>(i));
  return 0;
}

QAVLEN_Result QAVLEN_GetDOVoiceStatus(uint16_t voice, uint16_t* status) {
  if (uint32_t rc = CheckVoice(voice, QAVLEN_DO_VOICES)) return rc;
  if (!status) return 101;
  // A voice past those in use reads as free rather than as an error. Open and stopped voices both
  // report 1.
  const uint16_t s = voice < DoVoicesInUse() ? VoiceState(Digout().voices[voice]) : 0;
  *status = s == 3 ? 3 : s == 0 ? 0 : 1;
  return 0;
}

QAVLEN_Result QAVLEN_FindDOVoice(const NamePair* name, uint16_t firstVoice, uint16_t* voice) {
  if (uint32_t rc = CheckVoice(firstVoice, QAVLEN_DO_VOICES)) return rc;
  if (!name || !voice) return 101;
  // Worked on as a copy, so the caller's name is neither folded nor cut short.
  NamePair key{};
  std::memcpy(&key, name, sizeof key);
  key.file[sizeof key.file - 1] = key.record[sizeof key.record - 1] = 0;
  // Only the file part is folded, and only ASCII letters: "kick.wav" is sought as "KICK.WAV",
  // while the record part is compared as given.
  for (char* c = key.file; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  DigoutState& d = Digout();
  // Read under the mutex: an allocation on another thread may be rewriting a name.
  Held held(Mutex::Do);
  // To find further voices with the same name, call again with firstVoice one past the last
  // result; after voice 31 that call answers 605.
  for (uint32_t i = firstVoice; i < DoVoicesInUse(); ++i) {
    DoVoiceRecord& r = d.voices[i];
    if (VoiceState(r) == 0) continue;
    if (std::strcmp(r.name.file, key.file) == 0 && std::strcmp(r.name.record, key.record) == 0) {
      *voice = static_cast<uint16_t>(i);
      return 0;
    }
  }
  return 311;
}

QAVLEN_Result QAVLEN_SetDOVoiceVolume(uint16_t voice, uint8_t midiVolume) {
  if (!Digout().active.load()) return kInactive;
  if (midiVolume > 127) return kBadVolume;
  Held held(Mutex::Do);
  const int32_t volume = MIDIVolToMIXVol(midiVolume);
  if (uint32_t rc = QAVLEN_SetMIXVoiceVolume(voice, volume)) return rc;
  DoVoiceRecord& r = Digout().voices[voice];
  BusyRaised busy(r);
  r.midiVolume = midiVolume;
  // The stored volume feeds CurrentPriority, so a voice turned down is easier to take at the next
  // allocation. MIDI 0 becomes -10000 and costs the full volumeWeight.
  r.volume = volume;
  return 0;
}

QAVLEN_Result QAVLEN_SetDOVoicePan(uint16_t voice, uint8_t midiPan) {
  if (!Digout().active.load()) return kInactive;
  if (midiPan > 127) return kBadPan;
  Held held(Mutex::Do);
  // 64 gives 0, the centre; 0 gives -10000 and 127 gives 10000.
  const int32_t pan = MIDIPanToMIXPan(midiPan);
  if (uint32_t rc = QAVLEN_SetMIXVoicePan(voice, pan)) return rc;
  DoVoiceRecord& r = Digout().voices[voice];
  BusyRaised busy(r);
  r.midiPan = midiPan;
  r.pan = pan;
  return 0;
}

QAVLEN_Result QAVLEN_SetDOVoiceFreq(uint16_t voice, uint32_t hz) {
  if (!Digout().active.load()) return kInactive;
  if (hz < 100 || hz > 100000) return kBadFreq;
  Held held(Mutex::Do);
  if (uint32_t rc = QAVLEN_SetMIXVoiceFreq(voice, hz)) return rc;
  DoVoiceRecord& r = Digout().voices[voice];
  BusyRaised busy(r);
  r.frequency = hz;
  return 0;
}

QAVLEN_Result QAVLEN_SetDOVoiceParms(uint16_t voice, uint8_t midiVolume, uint32_t hz, uint8_t midiPan) {
  if (uint32_t rc = CheckVoice(voice, QAVLEN_DO_VOICES)) return rc;
  Held held(Mutex::Do);
  if (voice >= DoVoicesInUse() || VoiceState(Digout().voices[voice]) == 0) return kNotAllocated;
  DoVoiceRecord& r = Digout().voices[voice];
  BusyRaised busy(r);
  // Here a value above 127, such as 255, means leave the volume alone, where
  // QAVLEN_SetDOVoiceVolume refuses it; the pan below follows the same rule. The settings are
  // applied and recorded one by one, so a failure leaves the earlier ones in force.
  if (midiVolume <= 127) {
    const int32_t volume = MIDIVolToMIXVol(midiVolume);
    if (uint32_t rc = QAVLEN_SetMIXVoiceVolume(voice, volume)) return rc;
    r.midiVolume = midiVolume;
    r.volume = volume;
  }
  if (uint32_t rc = QAVLEN_SetMIXVoiceFreq(voice, hz)) return rc;
  r.frequency = hz;
  if (midiPan <= 127) {
    const int32_t pan = MIDIPanToMIXPan(midiPan);
    if (uint32_t rc = QAVLEN_SetMIXVoicePan(voice, pan)) return rc;
    r.midiPan = midiPan;
    r.pan = pan;
  }
  return 0;
}

// Hands out the live record, not a copy: its fields change under the caller as the voice is
// rebuilt, and the pointer outlasts the sound it was fetched for.
QAVLEN_Result QAVLEN_GetDOStruct(uint16_t voice, DoVoiceRecord** out) {
  if (voice >= DoVoicesInUse()) return kBadVoice;
  if (!out) return 101;
  *out = &Digout().voices[voice];
  return 0;
}

}  // extern "C"
