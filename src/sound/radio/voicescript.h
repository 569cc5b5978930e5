// Voice scripts (".vo", one per radio message kind) and the voice sound table
// ("voicesounds.bin"): their readers and the interpreter that builds a message's wave list and
// caption. Both files are read whole and stay as they were read: every table offset, index,
// sound id and string is checked where it is used, so a damaged file only loses its sounds.
#pragma once

#include <cstdint>

#include "qavlen/qavlen.h"

constexpr int kRadioMaxWaves = 20;       // sounds of one message
constexpr int kRadioWaveRoom = 21;       // entries of a wave list buffer
constexpr int kRadioCaptionSize = 256;   // caption text, terminator included
constexpr int kVoiceScriptMaxArgs = 20;  // operands of a statement, arguments of a message
constexpr int kVoiceScriptMaxDepth = 32; // nested calls, subroutines and switch cases
constexpr int kVoiceSets = 4;            // American, British, German speaking German, German speaking English

// A compiled voice script as read: the file's bytes and its table offsets (0: absent).
struct VoiceScript {
  uint8_t* data = nullptr;  // null: not loaded
  uint32_t size = 0;
  uint32_t mainStatement = 0;  // the first statement of the main block
  uint32_t subroutines = 0, statements = 0, operands = 0, cases = 0;
};

// The voice sound table as read.
struct VoiceSoundTable {
  uint8_t* data = nullptr;  // null: not loaded
  uint32_t size = 0;
  uint32_t count = 0;    // entries, sound ids 0..count-1
  uint32_t entries = 0;  // offset of the entry table
  uint32_t strings = 0;  // offset of the string area
};

// A message's caption: its length, colour (ARGB) and text.
struct RadioCaption {
  uint32_t length = 0;
  uint32_t colour = 0;
  char text[kRadioCaptionSize] = {};
};

// Who speaks a message: voice set 0..3, speaker 1..9, nationality (0 American, 1 British, 2 German).
struct RadioVoiceInfo {
  uint32_t voiceSet = 0;
  uint32_t speaker = 0;
  uint32_t nationality = 0;
};

// A node of an argument list.
struct VoiceScriptArg {
  uint16_t type = 1;
  int32_t value = 0;
  VoiceScriptArg* next = nullptr;
};

// Checks a script's header; false with the reason when the bytes cannot be a script. The
// record keeps the bytes (it does not own them).
bool VoiceScriptParse(VoiceScript* script, uint8_t* data, uint32_t size, const char** why);
// Checks a voice sound table whole: its entry table inside the file and every string it names
// ending inside the file. False with the reason when it is damaged.
bool VoiceSoundsParse(VoiceSoundTable* table, uint8_t* data, uint32_t size, const char** why);

// Loads a script or the table through the resource file system into a buffer of the file
// pool; false when the file cannot be read or is damaged (the record stays empty).
bool VoiceScriptLoad(const char* name, VoiceScript* script);
bool VoiceSoundsLoad(const char* name, VoiceSoundTable* table);
void VoiceScriptFree(VoiceScript* script);
void VoiceSoundsFree(VoiceSoundTable* table);

// The wave name of a sound in a voice set and its caption text; null when the id or the name
// is absent.
const char* VoiceSoundWave(const VoiceSoundTable* table, uint32_t id, uint32_t voiceSet);
const char* VoiceSoundCaption(const VoiceSoundTable* table, uint32_t id);

// Expands a wave name for a voice set (#p: "p1"; #l: U for sets 0 and 1, D for 2 and 3; '#'
// and any other character: both dropped; ".wav" added when there is no '.'). False when the
// result does not fit.
bool VoiceSoundExpandName(const char* name, uint32_t voiceSet, char* out, uint32_t size);

// Runs a script's main block for one message over the table: appends to the wave list (whose
// count and first pause the caller set) and the caption.
void VoiceScriptRun(DoSequenceList* waves, RadioCaption* caption, const VoiceScript* script,
                    const VoiceSoundTable* table, const RadioVoiceInfo& info, VoiceScriptArg* args);

// What an "error" statement does: by default the fatal exit with "Hit error() function on
// line %d while reading voice script". Tools that run scripts to check them put a handler of
// their own (null: the default); after it returns the run ends.
using VoiceScriptErrorFn = void (*)(int line);
void VoiceScriptSetErrorHandler(VoiceScriptErrorFn handler);

// Bytes of a wave list buffer with room for kRadioWaveRoom entries.
constexpr uint32_t kRadioWaveListBytes =
    uint32_t(sizeof(DoSequenceList) + (kRadioWaveRoom - 1) * sizeof(DoSequenceEntry));
