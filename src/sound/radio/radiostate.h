// The radio's module state: the table of message kinds, the queue of ten message slots, the
// voice sound table, the reports' memory, and what the radio was asked for and started
// (read by the tests of its callers and by the data kit's flight).
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"
#include "sound/radio/voicescript.h"

constexpr int kRadioKinds = 40;  // kind 0 carries no message
constexpr int kRadioSlots = 10;
constexpr uint32_t kRadioCutMs = 30000;
constexpr uint32_t kRadioColourOwn = 0xFFFF6633;    // the player's own calls: orange
constexpr uint32_t kRadioColourOther = 0xFF00FF00;  // every other speaker: green

struct RadioMessageKind {
  uint32_t id;
  const char* scriptName;
  uint32_t durationMs;
  uint32_t priority;  // 1..3
  VoiceScript script;  // loaded on first use in a mission
  uint32_t lastSpoken;  // millisecond clock of the last admission
  uint32_t repeatMs;
};
extern RadioMessageKind RadioKinds[kRadioKinds];

struct RadioQueueSlot {
  RadioMessageKind* kind = nullptr;
  int32_t speaker = 0;
  uint32_t expiresAt = 0;
  DoSequenceList* waves = nullptr;
  RadioCaption caption;
  RadioQueueSlot* next = nullptr;
};

struct RadioQueue {
  RadioQueueSlot* playing;
  RadioQueueSlot* pending;
  RadioQueueSlot* free;
  uint32_t playingSince;
  uint32_t lastUpdate;
  uint32_t paused;
  uint16_t voice;
  RadioQueueSlot slots[kRadioSlots];
};

// A request as a caller made it (whether or not the radio was running).
struct RadioRequest {
  int32_t kind = 0, speaker = 0, count = 0;
  int32_t args[kVoiceScriptMaxArgs] = {};
};

// A message that reached the head of the queue with waves: its caption was shown (when
// captions are on) and its voice `started` or not.
struct RadioHeard {
  uint32_t atMs = 0;
  int32_t kind = 0, speaker = 0;
  uint32_t waves = 0;
  uint32_t colour = 0;
  bool captioned = false, started = false;
  char caption[kRadioCaptionSize] = {};
};

constexpr int kRadioLogSize = 32;
struct RadioModule {
  RadioQueue* queue = nullptr;  // from "SimNoFree" between RadioInit and RadioShutdown
  VoiceSoundTable sounds;
  // Reports (kept for the program's life).
  uint32_t lastContactReport = 0;
  uint32_t lastTargetUpdate = 0;
  int32_t previousUnit = -1, previousRange = 1000000, previousClock = -1, previousCategory = -1;
  // The latest requests and heads, oldest first once the ring has turned (under radioLock).
  RadioRequest requests[kRadioLogSize];
  uint32_t requestCount = 0;
  RadioHeard heard[kRadioLogSize];
  uint32_t heardCount = 0;
};
extern RadioModule Radio;

// The n-th latest request (0 the latest), or null.
const RadioRequest* RadioLatestRequest(uint32_t n = 0);
// The n-th latest message that reached the head (0 the latest), or null.
const RadioHeard* RadioLatestHeard(uint32_t n = 0);
// Forgets both logs.
void RadioClearLogs();

// Admission, slot, caption, voice set, script run and queuing of one message.
void RadioQueueMessage(int kind, int speaker, VoiceScriptArg* args);
// The library's end callback of the radio voice.
void RadioStreamEnded(uint32_t voice, uint32_t reason);
