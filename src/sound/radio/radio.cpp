// Radio messages: admission by kind, the queue of ten slots, the run of each message's voice
// script, its caption in the in-flight log and its waves played as one multi-stream voice.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/config.h"
#include "app/mem.h"
#include "missions/missionfile.h"
#include "sky/hudtext.h"
#include "sound/radio.h"
#include "sound/radio/radiostate.h"
#include "sound/soundstate.h"
#include "world/classes.h"
#include "world/registry.h"

#define KIND(id, script, duration, priority, repeat) {id, script, duration, priority, {}, 0, repeat}
RadioMessageKind RadioKinds[kRadioKinds] = {
    KIND(0, nullptr, 0, 0, 0),
    KIND(1, "about_to_crash.vo", 4000, 2, 30000),
    KIND(2, "pilot_bailout.vo", 4000, 3, 5000),
    KIND(3, "bombs_away.vo", 2000, 1, 5000),
    KIND(4, "close_combat.vo", 7000, 2, 3000),
    KIND(5, "close_obj.vo", 7000, 2, 3000),
    KIND(6, "congratulations.vo", 4000, 1, 5000),
    KIND(7, "friendly_fire.vo", 6000, 2, 5000),
    KIND(8, "flak_warning.vo", 6000, 3, 90000),
    KIND(9, "damage_flak.vo", 6000, 2, 5000),
    KIND(10, "damage_air.vo", 6000, 2, 5000),
    KIND(11, "about_to_crash.vo", 6000, 2, 5000),
    KIND(12, "damage_specific.vo", 6000, 2, 5000),
    KIND(13, "maneuver_command.vo", 6000, 2, 5000),
    KIND(14, "pilot_reports.vo", 8000, 2, 6000),
    KIND(15, "low_fuel.vo", 8000, 3, 5000),
    KIND(16, "wing_attack.vo", 4000, 2, 5000),
    KIND(17, "wing_attack_class.vo", 4000, 2, 5000),
    KIND(18, "target_request_air.vo", 5000, 2, 5000),
    KIND(19, "target_request_ground.vo", 5000, 2, 5000),
    KIND(20, "target_update.vo", 5000, 2, 5000),
    KIND(21, "wing_crash.vo", 8000, 2, 5000),
    KIND(22, "reply_ok.vo", 8000, 1, 5000),
    KIND(23, "reply_no.vo", 8000, 1, 5000),
    KIND(24, "gc_coordinates.vo", 8000, 2, 5000),
    KIND(25, "gc_no.vo", 6000, 1, 5000),
    KIND(26, "fac_coordinates.vo", 8000, 2, 5000),
    KIND(27, "fac_no.vo", 8000, 1, 5000),
    KIND(28, "b_reports.vo", 8000, 2, 10000),
    KIND(29, "b_helpme.vo", 8000, 3, 5000),
    KIND(30, "b_wing_crash.vo", 8000, 2, 5000),
    KIND(31, "ct_goodluck.vo", 6000, 1, 5000),
    KIND(32, "ct_runway.vo", 6000, 2, 5000),
    KIND(33, "ct_takeoff.vo", 6000, 2, 5000),
    KIND(34, "takeoff_landing.vo", 4000, 2, 5000),
    KIND(35, "warn_obj.vo", 6000, 2, 5000),
    KIND(36, "mission_triggers.vo", 6000, 2, 10000),
    KIND(37, "tally_ho.vo", 6000, 2, 5000),
    KIND(38, "victory_air.vo", 4000, 1, 5000),
    KIND(39, "victory_ground.vo", 3000, 1, 5000),
};
#undef KIND

RadioModule Radio;

namespace {

bool Running() { return SoundState.open && SoundState.radioStarted && Radio.queue; }

uint32_t Now() { return SoundMilliseconds(); }

void NoteRequest(int kind, int speaker, int count, const int32_t* args) {
  SfxScopedLock hold(SoundState.radioLock);
  RadioRequest& r = Radio.requests[Radio.requestCount++ % kRadioLogSize];
  r = RadioRequest{kind, speaker, count, {}};
  for (int i = 0; i < count && i < kVoiceScriptMaxArgs; i++) r.args[i] = args[i];
}

void NoteHeard(const RadioQueueSlot* slot, bool captioned, bool started) {
  RadioHeard& h = Radio.heard[Radio.heardCount++ % kRadioLogSize];
  h.atMs = Now();
  h.kind = slot->kind ? int32_t(slot->kind->id) : 0;
  h.speaker = slot->speaker;
  h.waves = slot->waves ? slot->waves->count : 0;
  h.colour = slot->caption.colour;
  h.captioned = captioned;
  h.started = started;
  std::memcpy(h.caption, slot->caption.text, sizeof h.caption);
  h.caption[sizeof h.caption - 1] = 0;
}

// ---- Slots (under the radio lock) -------------------------------------------------------------

RadioQueueSlot* TakeFreeSlot() {
  SfxScopedLock hold(SoundState.radioLock);
  RadioQueue* q = Radio.queue;
  RadioQueueSlot* s = q->free;
  if (!s) return nullptr;
  q->free = s->next;
  s->waves->count = 0;
  s->waves->entries[0].pauseMs = 0;
  s->caption.length = 0;
  s->caption.text[0] = 0;
  s->next = nullptr;
  return s;
}

void FreeSlot(RadioQueueSlot* s) {
  SfxScopedLock hold(SoundState.radioLock);
  s->next = Radio.queue->free;
  Radio.queue->free = s;
}

RadioQueueSlot* PopPending() {
  RadioQueue* q = Radio.queue;
  RadioQueueSlot* s = q->pending;
  if (s) q->pending = s->next, s->next = nullptr;
  return s;
}

// Makes room for a message of the kind: priorities 2 and 3 drop the oldest waiting message.
void DropMessage(const RadioMessageKind* kind) {
  SfxScopedLock hold(SoundState.radioLock);
  if (kind->priority != 2 && kind->priority != 3) return;
  if (RadioQueueSlot* s = PopPending()) FreeSlot(s);
}

// Closes the radio voice without its end callback.
void CloseVoice(uint16_t voice) {
  // The voice is a multi-stream: closing its stream also shuts its network down, which
  // closing only the voice would leave running.
  if (QAVLEN_SetMIXCallback(voice, nullptr, 1) == 0) QAVLEN_CloseDOStream(voice);
}

// Shows the caption and starts the slot's waves; true when its voice started.
bool PlayHead(RadioQueueSlot* s, uint16_t* voice) {
  if (!s->waves || s->waves->count == 0) return false;
  // Outside a flight there is no overlay to show it on.
  // This runs on the audio library's thread too (the end of the last message starts the next):
  // the overlay is reached through its lock, never through a pointer read here.
  bool captioned = ConfigValues.captions != 0 && HudTextAddLogLineToCurrent(s->caption.text, s->caption.colour);
  bool started = false;
  if (SoundState.voiceVolume != 0) {
    DoVoiceSpec request{};
    request.voice = 0xFFFF;
    std::strncpy(request.group, QAVLEN_NOGROUP, sizeof request.group - 1);
    request.priority = request.minimumPriority = 352u << 16;
    request.volume = MIDIVolToMIXVol(SoundState.voiceVolume);
    request.instanceLimit = 100;
    uint32_t network = 0;
    if (QAVLEN_OpenDOMultiStream(s->waves, &request, &network) == 0) {
      QAVLEN_SetMIXCallback(request.voice, RadioStreamEnded, 1);
      if (QAVLEN_StartDOVoice(request.voice, 1) == 0) {
        *voice = request.voice;
        started = true;
      } else {
        CloseVoice(request.voice);
      }
    }
  }
  NoteHeard(s, captioned, started);
  return started;
}

// Starts the head of the waiting list when nothing plays (under the radio lock).
void StartHead() {
  RadioQueue* q = Radio.queue;
  if (q->playing || !q->pending) return;
  RadioQueueSlot* head = PopPending();
  uint16_t voice = 0;
  if (PlayHead(head, &voice)) {
    q->playing = head;
    q->voice = voice;
    q->playingSince = Now();
  } else {
    FreeSlot(head);
  }
}

void InsertByPriority(RadioQueueSlot* s) {
  SfxScopedLock hold(SoundState.radioLock);
  RadioQueue* q = Radio.queue;
  RadioQueueSlot** end = &q->pending;
  while (*end) end = &(*end)->next;
  s->next = nullptr;
  *end = s;
  if (!q->playing && q->pending == s) StartHead();
}

// The player's nationality and voice set.
void VoiceOf(RadioVoiceInfo* info) {
  info->voiceSet = info->nationality = 0;
  if (!PlayerAircraft) return;
  switch (PlayerAircraft->Subtype()) {
    case 0x1003:  // BF109
    case 0x1004:  // ME262
    case 0x1005:  // FW190
    case 0x1007:  // AR234
    case 0x1008:  // HE111
    case 0x1009:  // JU88
    case 0x100f:  // V1
      info->nationality = 2;
      info->voiceSet = ConfigValues.voiceNatural ? 2 : 3;
      break;
    case 0x100c:  // SPITFIRE
      info->nationality = info->voiceSet = 1;
      break;
    default:
      break;
  }
}

// The caption prefix of a speaker.
void WritePrefix(int speaker, RadioCaption* caption) {
  const char* fixed = nullptr;
  switch (speaker) {
    case 5: fixed = "Air Control:"; break;
    case 6: fixed = "Ground Control:"; break;
    case 7: fixed = "Control Tower:"; break;
    case 8: fixed = "Bomber:"; break;
    default: break;
  }
  caption->text[0] = 0;
  if (fixed) {
    std::snprintf(caption->text, sizeof caption->text, "%s", fixed);
  } else if (speaker >= 1 && speaker <= 4 && PlayerAircraft) {
    Entity* flight = PlayerAircraft->parent;
    if (flight && flight->ClassWord() == kClassAggregate) {
      auto* g = static_cast<Aggregate*>(flight);
      Entity* m = g->members && speaker <= g->capacity ? g->members[speaker - 1] : nullptr;
      // Mended: a member without a call sign gave the caption a bare ":" prefix; it gets none.
      if (m && m->ClassWord() == kClassAircraft && static_cast<Aircraft*>(m)->callSign[0] != 0) {
        const char* callSign = static_cast<Aircraft*>(m)->callSign;
        std::snprintf(caption->text, sizeof caption->text, "%.*s:", int(sizeof static_cast<Aircraft*>(m)->callSign), callSign);
      }
    }
  }
  caption->length = uint32_t(std::strlen(caption->text));
}

void RequestWithArgs(int kind, int speaker, int count, const int32_t* values) {
  NoteRequest(kind, speaker, count < 0 ? 0 : count, values);
  // Peers send the count with their arguments: more than a message holds is refused.
  if (count < 0 || count > kVoiceScriptMaxArgs) return;
  VoiceScriptArg nodes[kVoiceScriptMaxArgs];
  for (int i = 0; i < count; i++) nodes[i] = VoiceScriptArg{1, values[i], i + 1 < count ? &nodes[i + 1] : nullptr};
  RadioQueueMessage(kind, speaker, count ? nodes : nullptr);
}

}  // namespace

const RadioRequest* RadioLatestRequest(uint32_t n) {
  if (n >= Radio.requestCount || n >= kRadioLogSize) return nullptr;
  return &Radio.requests[(Radio.requestCount - 1 - n) % kRadioLogSize];
}

const RadioHeard* RadioLatestHeard(uint32_t n) {
  if (n >= Radio.heardCount || n >= kRadioLogSize) return nullptr;
  return &Radio.heard[(Radio.heardCount - 1 - n) % kRadioLogSize];
}

void RadioClearLogs() {
  SfxScopedLock hold(SoundState.radioLock);
  Radio.requestCount = Radio.heardCount = 0;
}

void RadioSay(int kind, int speaker, int count, ...) {
  int32_t values[kVoiceScriptMaxArgs] = {};
  va_list list;
  va_start(list, count);
  for (int i = 0; i < count && i < kVoiceScriptMaxArgs; i++) values[i] = va_arg(list, int);
  va_end(list);
  if (speaker < 1 || speaker > 9) {
    NoteRequest(kind, speaker, count < 0 ? 0 : count, values);
    return;
  }
  RequestWithArgs(kind, speaker, count, values);
}

void RadioSayArgs(int kind, int speaker, int count, const int32_t* args) {
  if (speaker == -1 || (count > 0 && !args)) {
    NoteRequest(kind, speaker, args && count > 0 ? count : 0, args);
    return;
  }
  RequestWithArgs(kind, speaker, count, args);
}

void RadioQueueMessage(int kind, int speaker, VoiceScriptArg* args) {
  if (!Running() || kind < 1 || kind >= kRadioKinds) return;
  RadioMessageKind* k = &RadioKinds[kind];
  uint32_t now = Now();
  if (uint32_t(k->lastSpoken + k->repeatMs) > now) return;
  k->lastSpoken = now;
  RadioQueueSlot* s = TakeFreeSlot();
  if (!s) {
    DropMessage(k);
    s = TakeFreeSlot();
    if (!s) return;
  }
  RadioVoiceInfo info;
  VoiceOf(&info);
  info.speaker = uint32_t(speaker);
  s->caption.colour = PlayerAircraft && speaker == RadioFlightPosition(PlayerAircraft) ? kRadioColourOwn : kRadioColourOther;
  WritePrefix(speaker, &s->caption);
  if (!k->script.data && !VoiceScriptLoad(k->scriptName, &k->script)) {
    FreeSlot(s);
    return;
  }
  s->kind = k;
  s->speaker = speaker;
  VoiceScriptRun(s->waves, &s->caption, &k->script, &Radio.sounds, info, args);
  uint32_t duration = info.voiceSet == 2 ? uint32_t(double(k->durationMs) * 1.3) : k->durationMs;
  s->expiresAt = now + duration;
  InsertByPriority(s);
}

int RadioInit() {
  if (SoundState.radioStarted && Radio.queue) return 1;
  if (!PoolSimNoFree) return 0;
  auto* q = static_cast<RadioQueue*>(PoolAlloc(PoolSimNoFree, sizeof(RadioQueue), 1));
  if (!q) return 0;
  new (q) RadioQueue{};
  for (int i = 0; i < kRadioSlots; i++) {
    RadioQueueSlot& s = q->slots[i];
    s.waves = static_cast<DoSequenceList*>(PoolAlloc(PoolSimNoFree, kRadioWaveListBytes, 1));
    s.next = i + 1 < kRadioSlots ? &q->slots[i + 1] : nullptr;
  }
  q->free = &q->slots[0];
  q->lastUpdate = Now();
  // The clock restarts at 0 with every flight: times kept from an earlier flight would refuse
  // every kind for as long as it had run.
  for (RadioMessageKind& k : RadioKinds) k.lastSpoken = 0;
  {
    SfxScopedLock hold(SoundState.radioLock);
    Radio.queue = q;
  }
  if (!Radio.sounds.data) VoiceSoundsLoad("voicesounds.bin", &Radio.sounds);
  SoundState.radioStarted = 1;
  return 1;
}

int RadioShutdown() {
  RadioQueue* q = nullptr;
  if (SoundState.radioStarted && Radio.queue) {
    RadioStop();
    q = Radio.queue;
  }
  {
    SfxScopedLock hold(SoundState.radioLock);
    Radio.queue = nullptr;
  }
  if (q) {
    for (RadioQueueSlot& s : q->slots)
      if (s.waves) PoolFree(s.waves);
    PoolFree(q);
  }
  // The table and the scripts are file buffers: they go even when the sound's own shut-down
  // cleared the started flag first (the queue then goes with the mission's pool), so that no
  // buffer of a released file pool is used by the next flight.
  VoiceSoundsFree(&Radio.sounds);
  for (RadioMessageKind& k : RadioKinds) VoiceScriptFree(&k.script);
  SoundState.radioStarted = 0;
  return 1;
}

void RadioUpdate() {
  if (!Running()) return;
  uint32_t now = Now();
  SfxScopedLock hold(SoundState.radioLock);
  RadioQueue* q = Radio.queue;
  uint32_t elapsed = now - q->lastUpdate;
  q->lastUpdate = now;
  if (q->paused) {
    if (q->playing) q->playingSince += elapsed;
    for (RadioQueueSlot* s = q->pending; s; s = s->next) s->expiresAt += elapsed;
    return;
  }
  if (q->playing && now - q->playingSince > kRadioCutMs) {
    FreeSlot(q->playing);
    q->playing = nullptr;
    CloseVoice(q->voice);
  }
  for (RadioQueueSlot** at = &q->pending; *at;) {
    RadioQueueSlot* s = *at;
    if (int32_t(s->expiresAt - now) <= 0) {
      *at = s->next;
      FreeSlot(s);
    } else {
      at = &s->next;
    }
  }
  StartHead();
}

// Mended: the end of any voice was taken for the end of the playing message. The service
// thread reads a voice's end callback before it calls it, so a message stopped meanwhile (its
// callback cleared, its stream closed, the next message started on another voice) still had
// its end called late, and that call dropped the message that now played. Only the end of the
// playing message's own voice ends it (the library does not give an ending voice to another
// sound before its callback returns).
void RadioStreamEnded(uint32_t voice, uint32_t) {
  SfxScopedLock hold(SoundState.radioLock);
  RadioQueue* q = Radio.queue;
  if (!SoundState.radioStarted || !q || !q->playing || voice != q->voice) return;
  FreeSlot(q->playing);
  q->playing = nullptr;
  if (!q->paused) StartHead();
}

void RadioPause() {
  if (!Running()) return;
  SfxScopedLock hold(SoundState.radioLock);
  RadioQueue* q = Radio.queue;
  if (!q->playing || q->paused) return;
  q->paused = 1;
  if (QAVLEN_StopDOVoice(q->voice) != 0) {
    FreeSlot(q->playing);
    q->playing = nullptr;
  }
}

void RadioResume() {
  if (!Running()) return;
  SfxScopedLock hold(SoundState.radioLock);
  RadioQueue* q = Radio.queue;
  if (!q->paused) return;
  q->paused = 0;
  // A pause whose stop failed dropped its message: the flag is cleared all the same, so the
  // waiting messages are not frozen for the rest of the flight.
  if (!q->playing) return;
  if (QAVLEN_StartDOVoice(q->voice, 1) != 0) {
    CloseVoice(q->voice);
    FreeSlot(q->playing);
    q->playing = nullptr;
    StartHead();
  }
}

void RadioStop() {
  if (!Running()) return;
  SfxScopedLock hold(SoundState.radioLock);
  RadioQueue* q = Radio.queue;
  if (!q->playing) return;
  FreeSlot(q->playing);
  q->playing = nullptr;
  CloseVoice(q->voice);
}

void RadioStopAll() {
  if (!Running()) return;
  SfxScopedLock hold(SoundState.radioLock);
  RadioStop();
  while (RadioQueueSlot* s = PopPending()) FreeSlot(s);
}
