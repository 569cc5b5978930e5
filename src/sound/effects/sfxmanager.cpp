// The sound-effect manager: admission of effect requests, voice slots, starts, steals, stops
// and the end of voices on the library's service thread.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/mem.h"
#include "sound/effects/sfxeffects.h"
#include "sound/radio.h"
#include "sound/sfx.h"
#include "sound/soundstate.h"
#include "views/viewstate.h"
#include "world/entity.h"

// Admits effect requests, starts their voices and tracks them in a slot array that SfxInit sizes.
// A request passes Admit, then the row's behaviour may take it; otherwise SfxStartVoice reserves a
// slot, loads the wave, plays it and fills the slot. The slot is released by a stop or by the
// library's end callback. Because that callback comes from the service thread, slot scans run
// under effectsLock, and the lock must be recursive since functions holding it call others that
// take it again.
SfxManagerRecord SfxManager;
uint32_t SfxStartCounts[kSfxCount];

namespace {

bool Ready() { return SoundState.open && SoundState.effectsReady; }

// The library's end callback: the voice as the 16-bit number the slots keep.
void VoiceEndedCallback(uint32_t voice, uint32_t) { SfxVoiceEnded(static_cast<uint16_t>(voice)); }

void DebugTrace(int, const char*, ...) {}

// Admission shared by both entry points; the request's owner and position as given.
int Admit(int id, Entity* owner, const float position[3], uint32_t loop) {
  // Peers send effect ids: one outside the table is refused, not read past its end.
  if (id < 0 || id >= kSfxCount) return 0;
  // A category at volume 0 refuses the request instead of starting a silent voice, so a loop asked
  // for while muted has no slot to turn up later.
  if (!Ready() || SfxCategoryVolume(static_cast<uint32_t>(id)) == 0) return 0;
  SoundEffect* row = &SfxEffects[id];
  if (!SfxCanStart(row, owner)) {
    // Over the limit, a row with stealAfter 0 simply refuses; other rows must first make room by
    // ending an old voice.
    if (row->stealAfter == 0 || !SfxStealOldest(row, owner)) return 0;
  }
  SfxPlayRequest request;
  request.loop = loop;
  if (position)
    for (int i = 0; i < 3; i++) request.position[i] = position[i];
  // A non-zero answer means the behaviour dealt with the start itself, so the result 1 does not
  // prove that a voice is playing.
  if (row->behaviour && row->behaviour(kSfxEventStart, row, owner, &request)) return 1;
  return SfxStartVoice(row, owner, loop, nullptr, 0, owner ? nullptr : request.position);
}

// A stop of one slot in use: its row's behaviour may take it; else the voice is closed.
void StopSlotNow(SfxVoiceSlot* s) {
  if (!s->inUse) return;
  SoundEffect* row = s->record;
  // For a voice started through a group the record is the group's, so the group's behaviour gets
  // the stop. If it answers non-zero, the slot is not released here.
  if (row && row->behaviour && row->behaviour(kSfxEventStop, row, s->owner, s)) return;
  SfxReleaseSlot(s, 1);
}

}  // namespace

uint8_t SfxCategoryVolume(uint32_t id) {
  if (id == kSfxEngineTest || id == kSfxEngineLoop || id == kSfxEngine) return SoundState.engineVolume;
  if (id == kSfxVoiceSample) return SoundState.voiceVolume;
  return SoundState.effectVolume;
}

int SfxInit() {
  uint32_t voices = 0;
  QAVLEN_GetPref(305, &voices);
  SfxManager.slotCount = 0;
  SfxManager.slots = nullptr;
  // A count of 0 or above 1024 leaves no slots; SfxAllocSlot then gives -1 and SfxStartVoice
  // fails, whatever this function returns.
  if (voices > 0 && voices <= 1024) {
    SfxManager.slots = new (std::nothrow) SfxVoiceSlot[voices];
    if (SfxManager.slots) SfxManager.slotCount = static_cast<int>(voices);
  }
  NamePair pair;
  SoundArchiveNamePair(0, "JUNK", &pair);
  uint32_t r = QAVLEN_LoadLIBDirectory(pair.file, nullptr, nullptr);
  // Effects become ready only when both the load and the sort return 0; the sort is skipped after
  // a failed load.
  if (r == 0) r = QAVLEN_SortLIBDirectory(pair.file, 0);
  if (r == 0) {
    SoundState.simMusicReady = SoundState.effectsReady = 1;
  } else {
    DebugTrace(1, "WARNING: In-Sim Music file has a problem.  Music disabled.\n");
  }
  QAVLEN_SetPref(0, 0);
  return r == 0;
}

void SfxShutdown() {
  // The slots are emptied under the lock: a voice ending on the service thread meanwhile
  // must not find an array that is being freed.
  SfxScopedLock lock(SoundState.effectsLock);
  for (int i = 0; i < SfxManager.slotCount; i++) {
    SfxVoiceSlot& s = SfxManager.slots[i];
    // Gives back the count that SfxFillSlot added to the owner, as the slots vanish without
    // passing through SfxReleaseSlot.
    if (s.inUse && s.owner && s.owner->soundVoices) s.owner->soundVoices--;
  }
  delete[] SfxManager.slots;
  SfxManager.slots = nullptr;
  SfxManager.slotCount = 0;
}

int SfxPlayEffect(int effect, Entity* owner, int loop) {
  SoundNoteClosed("SfxPlayEffect %d %u", effect, owner ? owner->id : 0u);
  // Without owner the request has no position and is never a loop.
  if (!owner) return SoundState.open ? SfxPlayEffectAt(effect, nullptr, 0) : 0;
  return Admit(effect, owner, nullptr, static_cast<uint32_t>(loop));
}

int SfxPlayEffectAt(int effect, const float position[3], int loop) {
  SoundNoteClosed("SfxPlayEffectAt %d", effect);
  // A null position becomes the point 0, 0, 0, so Admit gets real coordinates in either case.
  float at[3] = {0, 0, 0};
  if (position) {
    // A position that is not a finite number is out of range.
    for (int i = 0; i < 3; i++)
      if (!std::isfinite(position[i])) return 0;
    std::memcpy(at, position, sizeof at);
  }
  return Admit(effect, nullptr, at, static_cast<uint32_t>(loop));
}

int SfxCanStart(const SoundEffect* row, const Entity* owner) {
  // With both limits at 0 the row is unlimited and the slots need no scan.
  if (row->totalMax == 0 && row->perOwnerMax == 0) return 1;
  SfxScopedLock lock(SoundState.effectsLock);
  uint32_t total = 0, mine = 0;
  for (int i = 0; i < SfxManager.slotCount; i++) {
    const SfxVoiceSlot& s = SfxManager.slots[i];
    if (!s.inUse || s.effectId != row->id) continue;
    // The limit counts voices already playing: with totalMax 3, the third one found refuses the
    // new start.
    if (row->totalMax > 0 && ++total >= row->totalMax) return 0;
    // The per-owner limit binds only requests that have an owner; ownerless ones answer to
    // totalMax alone.
    if (s.owner && row->perOwnerMax && owner && owner == s.owner && ++mine >= row->perOwnerMax) return 0;
  }
  return 1;
}

int SfxStealOldest(SoundEffect* row, Entity* owner) {
  int picked = -1;
  {
    SfxScopedLock lock(SoundState.effectsLock);
    uint32_t now = SoundMilliseconds();
    for (int i = 0; i < SfxManager.slotCount; i++) {
      const SfxVoiceSlot& s = SfxManager.slots[i];
      // A voice may be taken from the same owner or from nobody, but not from another owner.
      if (!s.inUse || s.effectId != row->id || (s.owner && s.owner != owner)) continue;
      // With a start at 1000 and stealAfter 500, the voice can be taken from 1501 on.
      if (!(s.startTime + row->stealAfter < now)) continue;
      if (picked < 0 || s.startTime < SfxManager.slots[picked].startTime) picked = i;
    }
  }
  if (picked < 0) return 0;
  SfxScopedLock lock(SoundState.effectsLock);
  // The lock was let go after the search, so the array may be gone or the voice may have ended by
  // itself; both count as room made.
  if (picked >= SfxManager.slotCount) return 1;
  SfxVoiceSlot* s = &SfxManager.slots[picked];
  if (!s->inUse) return 1;
  SoundEffect* r = s->record;
  if (r && r->behaviour && r->behaviour(kSfxEventStop, r, s->owner, s)) return 1;
  SfxReleaseSlot(s, 1);
  return 1;
}

int SfxStartVoice(SoundEffect* row, Entity* owner, uint32_t loop, SoundEffect* group, uintptr_t param,
                  const float position[3]) {
  uint32_t now = SoundMilliseconds();
  if (!row->wave) return 0;
  // The signed difference stays right when the millisecond counter wraps: a last start at
  // 0xFFFFFFF0 and now at 0x10 give 32. With an interval of 200, a start 150 ms after the last is
  // refused. Looping rows with -1 skip the test.
  if (row->interval > 0 && static_cast<int32_t>(now - row->lastStart) < row->interval) return 0;
  DoVoiceSpec voiceSpec;
  // Placement is settled before a slot is reserved, so a refusal here has nothing to undo.
  if (!SfxCompute3D(row, owner, &ViewMain, &voiceSpec, position)) return 0;
  NamePair pair;
  SoundArchiveNamePair(0, row->wave, &pair);
  if (loop) voiceSpec.user = 1;
  // The three purge values grow with the row's priority: priority 2 gives 65536, 131072 and 1024.
  PurgeSpec purge{row->priority << 15, row->priority << 16, row->priority << 9};
  // The slot is reserved before the load, which runs without the lock. From here on, each failure
  // must hand the slot back through SfxFreeSlot or it stays taken.
  int slot = SfxAllocSlot(row);
  if (slot < 0) return 0;
  uint32_t r = QAVLEN_LoadDOWave(&pair, QAVLEN_MEM_VARIABLE, &purge);
  if (r != 0) {
    SfxFreeSlot(slot);
    if (r != 100 && r != 307 && r != 308 && r != 309) DebugTrace(16, "Effect '%s' Failed to load.\n", row->wave);
    return 0;
  }
  // The lock is held from the play to the fill: a voice that ends at once waits for its slot to
  // be filled and then frees it (the slot was left in use for good otherwise).
  SfxScopedLock lock(SoundState.effectsLock);
  if (QAVLEN_PlayDOWave(&pair, &voiceSpec, VoiceEndedCallback, 1, loop != 0) != 0) {
    SfxFreeSlot(slot);
    return 0;
  }
  // Set only after a successful play, so a failed load does not hold back the next try. It belongs
  // to the row played, not to its group.
  row->lastStart = now;
  // A voice started through a group is filed under the group's record and id, so limits, steals
  // and stops find it by the id that was requested.
  SfxFillSlot(slot, group ? group : row, owner, voiceSpec.voice, param, position);
  uint32_t counted = group ? group->id : row->id;
  if (counted < kSfxCount) SfxStartCounts[counted]++;
  return 1;
}

int SfxAllocSlot(SoundEffect* row) {
  SfxScopedLock lock(SoundState.effectsLock);
  for (int i = 0; i < SfxManager.slotCount; i++) {
    SfxVoiceSlot& s = SfxManager.slots[i];
    // A slot stays reserved after it is filled; SfxReleaseSlot clears both flags together.
    if (s.inUse || s.reserved) continue;
    s.inUse = s.reserved = 1;
    s.record = row;
    return i;
  }
  return -1;
}

// Undoes a reservation that was not filled. No owner has been recorded or counted at that point,
// so there is no count to give back.
void SfxFreeSlot(int index) {
  SfxScopedLock lock(SoundState.effectsLock);
  if (index < 0 || index >= SfxManager.slotCount) return;
  SfxManager.slots[index].reserved = 0;
  SfxManager.slots[index].inUse = 0;
}

void SfxFillSlot(int index, SoundEffect* row, Entity* owner, uint16_t voice, uintptr_t param, const float position[3]) {
  SfxScopedLock lock(SoundState.effectsLock);
  if (index < 0 || index >= SfxManager.slotCount || !SfxManager.slots[index].reserved) {
    // The slot was emptied meanwhile: the voice is closed rather than left playing untracked.
    if (QAVLEN_SetMIXCallback(voice, nullptr, 1) == 0) QAVLEN_CloseDOVoice(voice);
    return;
  }
  SfxVoiceSlot& s = SfxManager.slots[index];
  s.inUse = 1;
  s.record = row;
  s.owner = owner;
  s.effectId = row->id;
  s.voice = voice;
  s.startTime = SoundMilliseconds();
  s.param = param;
  for (int i = 0; i < 3; i++) s.position[i] = position ? position[i] : 0.0f;
  // Paired with the decrement in SfxReleaseSlot and SfxShutdown; a slot dropped any other way
  // would leave the owner's count too high.
  if (owner) owner->soundVoices++;
}

void SfxReleaseSlot(SfxVoiceSlot* s, uint32_t close) {
  // `close` is 0 when the voice has ended by itself, and 0xFFFF marks a slot without a voice. The
  // end callback is taken off before the close, so that it does not report a voice whose slot is
  // being released.
  if (close && s->voice != 0xFFFF) {
    if (QAVLEN_SetMIXCallback(s->voice, nullptr, 1) == 0) QAVLEN_CloseDOVoice(s->voice);
  }
  if (s->owner && s->owner->soundVoices) s->owner->soundVoices--;
  // Clearing the owner leaves no pointer to an entity in a free slot.
  s->owner = nullptr;
  s->inUse = s->reserved = 0;
  s->voice = 0xFFFF;
  s->effectId = 0;
}

// Takes no lock itself, so the caller should hold effectsLock for as long as it uses the slot
// pointer.
void SfxStopSlot(SfxVoiceSlot* slot) { StopSlotNow(slot); }

void SfxStopEffect(int effect, Entity* owner) {
  SoundNoteClosed("SfxStopEffect %d %u", effect, owner ? owner->id : 0u);
  if (!Ready() || effect < 0 || effect >= kSfxCount) return;
  SfxScopedLock lock(SoundState.effectsLock);
  for (int i = 0; i < SfxManager.slotCount; i++) {
    SfxVoiceSlot* s = &SfxManager.slots[i];
    // A null owner matches only ownerless voices, not the effect's voices on all owners.
    if (s->inUse && s->effectId == static_cast<uint32_t>(effect) && s->owner == owner) StopSlotNow(s);
  }
}

void SfxStopOwner(Entity* owner) {
  SoundNoteClosed("SfxStopOwner %u", owner ? owner->id : 0u);
  if (!Ready()) return;
  SfxScopedLock lock(SoundState.effectsLock);
  for (int i = 0; i < SfxManager.slotCount; i++) {
    SfxVoiceSlot* s = &SfxManager.slots[i];
    if (s->inUse && s->owner == owner) StopSlotNow(s);
  }
}

void SfxStopAll() {
  if (!Ready() || !SfxManager.slots) return;
  SfxScopedLock lock(SoundState.effectsLock);
  // Slots still waiting for their load are in use too and get released; SfxFillSlot then finds the
  // reservation gone.
  for (int i = 0; i < SfxManager.slotCount; i++) StopSlotNow(&SfxManager.slots[i]);
}

void SfxVoiceEnded(uint16_t voice) {
  SfxScopedLock lock(SoundState.effectsLock);
  for (int i = 0; i < SfxManager.slotCount; i++) {
    SfxVoiceSlot* s = &SfxManager.slots[i];
    // Slots still loading hold 0xFFFF, so they do not match the number of a real voice.
    if (s->inUse && s->voice == voice) {
      SfxReleaseSlot(s, 0);
      return;
    }
  }
  DebugTrace(16, "Warning: callback didn't get find voice %d\n", voice);
}

int SfxCountVoices(uint32_t id, const Entity* owner, bool anyOwner) {
  SfxScopedLock lock(SoundState.effectsLock);
  int n = 0;
  for (int i = 0; i < SfxManager.slotCount; i++) {
    const SfxVoiceSlot& s = SfxManager.slots[i];
    if (s.inUse && s.effectId == id && (anyOwner || s.owner == owner)) n++;
  }
  return n;
}

void SfxPause() {
  // The flag is set before the update, so the pause is visible to that update and need not wait
  // for the next frame.
  SoundState.effectsPaused = 1;
  SfxUpdateFrame();
}

void SfxResume() {
  SoundState.effectsPaused = 0;
  SfxUpdateFrame();
}

void SfxSessionStart() {
  SoundNoteClosed("SfxSessionStart");
  SfxManager.enginePassArmed = 1;
  RadioInit();
}

int SfxCountBusyMixVoices() {
  uint32_t voices = 0;
  QAVLEN_GetPref(305, &voices);
  int n = 0;
  // Voice numbers are 16 bits wide, so the loop stops below 0xFFFF; beyond that the cast would
  // wrap and ask about the same voices again. Voices whose status query fails are not counted.
  for (uint32_t v = 0; v < voices && v < 0xFFFF; v++) {
    uint16_t status = 0;
    if (QAVLEN_GetMIXVoiceStatus(static_cast<uint16_t>(v), &status) == 0 && status != 0) n++;
  }
  return n;
}
