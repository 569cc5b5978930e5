// Voice scripts and the voice sound table: the readers and the interpreter with its six
// built-in functions ("sound", "random", "playsubroutine", "switch", "delay", "error").
#include "sound/radio/voicescript.h"

#include <cstring>

#include "app/app.h"
#include "app/mem.h"
#include "app/random.h"
#include "app/res.h"
#include "sound/soundstate.h"

namespace {

// Checks and loads two kinds of binary file, voice scripts and the sound table, and interprets a
// script into a list of waves and a caption. VoiceScriptRun fills the shared Current and runs the
// main block; each statement has its operands evaluated, then its built-in called, which may run
// further blocks. The built-ins pass results through Current, so one run must end before another
// begins. Parsing checks headers and table strings, while script table indices are checked on each
// read during the run.
constexpr uint32_t kNoIndex = 0x1FFF;
// Statements one run may evaluate: nesting is bounded, but a statement of twenty calls whose
// statements call twenty more would otherwise run for ever.
constexpr uint32_t kMaxSteps = 4096;

// Assembles bytes in little-endian order, so neither the alignment of the data nor the host's byte
// order matters.
uint32_t Read32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The word `index` of a table at `offset` (0: absent); false when it lies outside the file.
bool TableWord(const uint8_t* data, uint32_t size, uint32_t offset, uint32_t index, uint32_t* out) {
  if (offset == 0) return false;
  // The sum is made in 64 bits; in 32 bits a large offset could wrap and pass the size test.
  uint64_t at = uint64_t(offset) + uint64_t(index) * 4;
  if (at + 4 > size) return false;
  *out = Read32(data + at);
  return true;
}

// A zero-terminated string at `at` that ends inside the file.
bool StringInside(const uint8_t* data, uint32_t size, uint64_t at) {
  // Must precede the search, or size - at would wrap to a huge length.
  if (at >= size) return false;
  return std::memchr(data + at, 0, size - at) != nullptr;
}

VoiceScriptErrorFn ErrorHandler = nullptr;

// The module state of the current message (a script runs on the game thread only).
struct Run {
  const VoiceScript* script = nullptr;
  const VoiceSoundTable* table = nullptr;
  DoSequenceList* waves = nullptr;
  RadioCaption* caption = nullptr;
  RadioVoiceInfo info;
  // The number of Nest guards now open.
  int depth = 0;
  uint32_t steps = 0;
  // Set by the error built-in or the step limit; the loops and Step test it, so the whole nest of
  // calls unwinds.
  bool stopped = false;
};
Run Current;

bool Statement(uint32_t index, uint32_t* word) {
  const VoiceScript* s = Current.script;
  return TableWord(s->data, s->size, s->statements, index, word);
}
bool Operand(uint32_t index, uint32_t* word) {
  const VoiceScript* s = Current.script;
  return TableWord(s->data, s->size, s->operands, index, word);
}
bool Case(uint32_t index, uint32_t* word) {
  const VoiceScript* s = Current.script;
  return TableWord(s->data, s->size, s->cases, index, word);
}

int32_t EvalCall(VoiceScriptArg* args, uint32_t index);
int32_t RunBlock(uint32_t first, VoiceScriptArg* args);

// A statement's operands evaluated into nodes[0..count-1], linked in order. False when an
// argument is missing or an operand lies outside the file: the statement is not called.
bool EvalOperands(uint32_t statement, VoiceScriptArg* args, VoiceScriptArg* nodes, int* count) {
  *count = 0;
  // A statement word holds the built-in in bits 0-4, the end-of-block flag in bit 5, the first
  // operand in bits 6-18 and the first case in bits 19-31. So 0xA1 is built-in 1, last in its
  // block, with operands from index 2.
  uint32_t first = (statement >> 6) & 0x1FFF;
  if (first == kNoIndex) return true;
  for (uint32_t j = first;; j++) {
    uint32_t w = 0;
    if (!Operand(j, &w)) return false;
    int32_t value = 0;
    // An operand word holds its kind in the low five bits, the end-of-list flag in bit 5 and 26
    // value bits above, so a literal cannot be negative.
    uint32_t bits = w >> 6;
    switch (w & 31) {
      case 1:
        value = int32_t(bits);
        break;
      case 3:
        // The nested statement sees the same arguments as the block around it, and its result
        // becomes the operand.
        value = EvalCall(args, bits & 0xFFFF);
        break;
      case 4:
        // Values 1 to 9 pick an argument by position, 10 the speaker and 11 the nationality; other
        // values leave 0.
        if (bits >= 1 && bits <= 9) {
          VoiceScriptArg* a = args;
          for (uint32_t n = 1; a && n < bits; n++) a = a->next;
          if (!a) return false;
          value = a->value;
        } else if (bits == 10) {
          value = int32_t(Current.info.speaker);
        } else if (bits == 11) {
          value = int32_t(Current.info.nationality);
        }
        break;
      default:
        break;
    }
    // The nodes live in the stack frame of Step, so the linked list is valid only until the
    // built-in returns.
    nodes[*count] = VoiceScriptArg{1, value, nullptr};
    if (*count > 0) nodes[*count - 1].next = &nodes[*count];
    ++*count;
    // A statement takes at most twenty operands: the twentieth ends the list.
    if ((w & 0x20) || *count == kVoiceScriptMaxArgs) return true;
    // A nested call may have stopped the run; going on would evaluate operands for a statement
    // that is never called.
    if (Current.stopped) return false;
  }
}

int32_t Operand0(VoiceScriptArg* list) { return list ? list->value : 0; }
int32_t Operand1(VoiceScriptArg* list) { return list && list->next ? list->next->value : 0; }

void AppendCaption(const char* text) {
  RadioCaption* c = Current.caption;
  if (!*text) return;
  const uint32_t room = kRadioCaptionSize - 1;  // captions stop at 255 characters
  if (c->length > room) c->length = room;
  // After a prefix ending in a colon the leading comma is dropped: "Red:" and ",break" join as
  // "Red: break".
  if (c->length > 0 && c->text[c->length - 1] == ':' && text[0] == ',') text++;
  // Mended: the separating blank was written before the first text too, so a caption without
  // prefix began with a blank; it now separates texts only.
  if (c->length > 0 && c->length < room) {
    c->text[c->length] = ' ';
    // Before a comma the length stays put, so the loop below overwrites the blank: "Two" and ",
    // break" give "Two, break".
    if (text[0] != ',') c->length++;
  }
  for (; *text && c->length < room; text++) c->text[c->length++] = *text;
  c->text[c->length] = 0;
}

// A sound counts only when its wave exists for the voice set, its name fits and the list has room.
// Otherwise its caption is left out too, which keeps text and speech together.
int32_t BuiltinSound(VoiceScriptArg* ops) {
  const VoiceSoundTable* t = Current.table;
  if (!t || !t->data) return 0;
  uint32_t id = uint32_t(Operand0(ops));
  const char* name = VoiceSoundWave(t, id, Current.info.voiceSet);
  if (!name) return 0;
  char expanded[sizeof(NamePair{}.record)];
  if (!VoiceSoundExpandName(name, Current.info.voiceSet, expanded, sizeof expanded)) return 0;
  DoSequenceList* w = Current.waves;
  if (w->count >= kRadioMaxWaves) return 0;  // a 21st sound is skipped
  SoundArchiveNamePair(0, expanded, &w->entries[w->count].sound);
  w->count++;
  // Clears the pause of the entry after the new one, where BuiltinDelay may write. After the last
  // allowed sound this index is kRadioMaxWaves, so the array needs one element more than that.
  w->entries[w->count].pauseMs = 0;
  const char* caption = VoiceSoundCaption(t, id);
  if (caption) AppendCaption(caption);
  return 0;
}

int32_t BuiltinRandom(VoiceScriptArg* ops) {
  int32_t a = Operand0(ops), b = Operand1(ops);
  int32_t lo = a < b ? a : b, hi = a < b ? b : a;
  // Both ends are included and may come in either order: 5 and 2 give 2 + RandomBelow(4), so 2 to
  // 5. Unsigned arithmetic avoids signed overflow for distant bounds.
  return int32_t(uint32_t(lo) + RandomBelow(uint32_t(hi) - uint32_t(lo) + 1));
}

int32_t BuiltinPlaySubroutine(VoiceScriptArg* ops) {
  const VoiceScript* s = Current.script;
  if (!ops || s->subroutines == 0) return 0;
  // Subroutine records are 36 bytes long, with the first statement's index at byte 2: number 2
  // starts 72 bytes into the table and its index is read at 74.
  uint64_t at = uint64_t(s->subroutines) + uint64_t(uint32_t(ops->value) & 0xFFFF) * 36;
  if (at + 4 > s->size) return 0;
  // The operands after the first become the subroutine's own arguments, so its argument 1 is the
  // caller's second operand.
  return RunBlock(Read16(s->data + at + 2), ops->next);
}

// Comparisons are unsigned, so a negative value counts as larger than any positive one.
bool Compare(uint32_t how, uint32_t v, uint32_t c) {
  switch (how) {
    case 1: return v > c;
    case 2: return v < c;
    case 4: return v == c;
    case 5: return v >= c;
    case 6: return v <= c;
    case 7: return v != c;
    default: return false;
  }
}

int32_t BuiltinSwitch(uint32_t statement, VoiceScriptArg* ops, VoiceScriptArg* args) {
  uint32_t v = uint32_t(Operand0(ops));
  for (uint32_t i = statement >> 19;; i++) {
    uint32_t c = 0;
    if (!Case(i, &c)) return 0;
    // A case word holds the comparison in bits 0-3, the inline flag in bit 4, the last-case flag
    // in bit 5, the value in bits 6-18 and the block in bits 19-31. So 0x2800F4 means: equal to
    // inline 3, last case, run from statement 5.
    uint32_t how = c & 15;
    if (how == 0 || how == 3 || how > 8) return 0;
    // Comparison 8 matches whatever the value is, so cases after it are not reached.
    bool matches = how == 8;
    if (!matches) {
      // The inline value, or the value bits of the operand word the case names (none: no match).
      uint32_t field = (c >> 6) & 0x1FFF, w = 0;
      if (c & 0x10) matches = Compare(how, v, field);
      else if (field != kNoIndex && Operand(field, &w)) matches = Compare(how, v, w >> 6);
    }
    // The first match wins, and its block gets the arguments of the enclosing block, not the
    // switch's operands.
    if (matches) return RunBlock(c >> 19, args);
    if (c & 0x20) return 0;
  }
}

// Sets the pause stored with the next sound. A second delay before that sound replaces the first
// instead of adding to it.
int32_t BuiltinDelay(VoiceScriptArg* ops) {
  DoSequenceList* w = Current.waves;
  if (w->count < kRadioMaxWaves) w->entries[w->count].pauseMs = uint32_t(Operand0(ops));
  return 0;
}

int32_t BuiltinError(VoiceScriptArg* ops) {
  if (!ops) return 0;
  int line = ops->value;
  // ErrorExit must not return, because the next line would call the null handler.
  if (!ErrorHandler) ErrorExit("Hit error() function on line %d while reading voice script", line);
  ErrorHandler(line);
  Current.stopped = true;
  return 0;
}

// Only the switch receives `args`, since its case blocks read the enclosing arguments; an unknown
// built-in yields 0.
int32_t CallBuiltin(uint32_t statement, VoiceScriptArg* ops, VoiceScriptArg* args) {
  switch (statement & 31) {
    case 1: return BuiltinSound(ops);
    case 2: return BuiltinRandom(ops);
    case 3: return BuiltinPlaySubroutine(ops);
    case 4: return BuiltinSwitch(statement, ops, args);
    case 5: return BuiltinDelay(ops);
    case 6: return BuiltinError(ops);
    default: return 0;
  }
}

// One statement: its operands, then its built-in. False when it was not called.
bool Step(uint32_t statement, VoiceScriptArg* args, int32_t* result) {
  // Exceeding the limit ends the whole run, not just this block; sounds and caption text gathered
  // so far remain.
  if (Current.stopped || ++Current.steps > kMaxSteps) {
    Current.stopped = true;
    return false;
  }
  VoiceScriptArg nodes[kVoiceScriptMaxArgs];
  int count = 0;
  // The flag is tested again because an operand's nested call may have stopped the run while still
  // delivering a value.
  if (!EvalOperands(statement, args, nodes, &count) || Current.stopped) return false;
  *result = CallBuiltin(statement, count ? nodes : nullptr, args);
  return true;
}

// Nested calls, subroutines and cases go at most 32 deep; a deeper one yields 0.
struct Nest {
  bool ok;
  // A guard refused at the limit leaves the depth alone, and its destructor then takes nothing
  // off, so the count stays balanced on early returns.
  Nest() : ok(Current.depth < kVoiceScriptMaxDepth) {
    if (ok) Current.depth++;
  }
  ~Nest() {
    if (ok) Current.depth--;
  }
};

// Runs exactly one statement; the end-of-block flag has no effect here.
int32_t EvalCall(VoiceScriptArg* args, uint32_t index) {
  Nest nest;
  uint32_t statement = 0;
  int32_t result = 0;
  if (!nest.ok || !Statement(index, &statement)) return 0;
  return Step(statement, args, &result) ? result : 0;
}

// The result is that of the last statement run. A statement that could not be called counts as 0
// and the block goes on, unless the run has stopped.
int32_t RunBlock(uint32_t first, VoiceScriptArg* args) {
  Nest nest;
  if (!nest.ok) return 0;
  int32_t last = 0;
  for (uint32_t i = first; !Current.stopped; i++) {
    uint32_t statement = 0;
    if (!Statement(i, &statement)) break;  // a block that runs off its table ends there
    int32_t result = 0;
    last = Step(statement, args, &result) ? result : 0;
    if (statement & 0x20) break;
  }
  return last;
}

}  // namespace

// On success the script keeps the pointer to `data` without copying it, and VoiceScriptFree
// releases it. On failure the script is left empty and `data` stays with the caller.
bool VoiceScriptParse(VoiceScript* script, uint8_t* data, uint32_t size, const char** why) {
  *script = VoiceScript{};
  const char* reason = nullptr;
  if (!data || size < 32) reason = "shorter than its 32-byte header";
  uint32_t offsets[4] = {};
  if (!reason) {
    // The four offsets lie at bytes 4, 12, 20 and 28, hence the 32-byte minimum.
    for (int i = 0; i < 4; i++) offsets[i] = Read32(data + 4 + 8 * i);
    for (uint32_t o : offsets)
      if (o >= size) reason = "a table offset outside the file";
  }
  // Only the statement table is required; offset 0 in the other three means the table is absent,
  // and the readers test for that.
  if (!reason && offsets[1] == 0) reason = "no statement table";
  if (reason) {
    if (why) *why = reason;
    return false;
  }
  script->data = data;
  script->size = size;
  script->mainStatement = Read16(data + 2);
  script->subroutines = offsets[0];
  script->statements = offsets[1];
  script->operands = offsets[2];
  script->cases = offsets[3];
  return true;
}

bool VoiceSoundsParse(VoiceSoundTable* table, uint8_t* data, uint32_t size, const char** why) {
  *table = VoiceSoundTable{};
  auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  if (!data || size < 20) return fail("shorter than its 20-byte header");
  uint32_t count = Read32(data), entries = Read32(data + 12), strings = Read32(data + 16);
  // Without the 64-bit product a large count could wrap and seem to fit.
  if (uint64_t(entries) + uint64_t(count) * 20 > size ) return fail("the entry table passes the end of the file");
  if (strings >= size) return fail("the string area lies outside the file");
  for (uint32_t i = 0; i < count; i++) {
    const uint8_t* e = data + entries + 20 * uint64_t(i);
    for (int k = 0; k < 5; k++) {
      uint32_t off = Read32(e + 4 * k);
      // Offset 0 means no wave for that voice set, but the fifth field, the caption, must be a
      // real string because VoiceSoundCaption does not treat 0 as absent.
      if ((off != 0 || k == 4) && !StringInside(data, size, uint64_t(strings) + off))
        return fail("a name or caption that does not end inside the file");
    }
  }
  // Filled in only after all checks pass, so a non-null `data` tells the readers that the offsets
  // were verified.
  table->data = data;
  table->size = size;
  table->count = count;
  table->entries = entries;
  table->strings = strings;
  return true;
}

namespace {
template <class T, class Parse>
bool LoadWhole(const char* name, T* record, Parse parse) {
  *record = T{};
  uint32_t size = 0;
  auto* data = static_cast<uint8_t*>(ResLoadFile(name, &size, nullptr, 0));
  if (!data) return false;
  const char* why = nullptr;
  if (!parse(record, data, size, &why)) {
    // The parsers do not free what they reject, so the loaded block is released here.
    PoolFree(data);
    return false;
  }
  return true;
}
}  // namespace

bool VoiceScriptLoad(const char* name, VoiceScript* script) { return LoadWhole(name, script, VoiceScriptParse); }
bool VoiceSoundsLoad(const char* name, VoiceSoundTable* table) { return LoadWhole(name, table, VoiceSoundsParse); }

// Resetting the record afterwards lets a second call find no data and do nothing.
void VoiceScriptFree(VoiceScript* script) {
  if (script->data) PoolFree(script->data);
  *script = VoiceScript{};
}

void VoiceSoundsFree(VoiceSoundTable* table) {
  if (table->data) PoolFree(table->data);
  *table = VoiceSoundTable{};
}

// Null covers both an id or voice set out of range and a sound not recorded for this set. The
// returned name points into the table's data and is lost with VoiceSoundsFree.
const char* VoiceSoundWave(const VoiceSoundTable* t, uint32_t id, uint32_t voiceSet) {
  if (!t || !t->data || id >= t->count || voiceSet >= kVoiceSets) return nullptr;
  uint32_t off = Read32(t->data + t->entries + 20 * uint64_t(id) + 4 * voiceSet);
  return off ? reinterpret_cast<const char*>(t->data + t->strings + off) : nullptr;
}

const char* VoiceSoundCaption(const VoiceSoundTable* t, uint32_t id) {
  if (!t || !t->data || id >= t->count) return nullptr;
  uint32_t off = Read32(t->data + t->entries + 20 * uint64_t(id) + 16);
  return reinterpret_cast<const char*>(t->data + t->strings + off);
}

// Replaces "#p" by "p1" and "#l" by "U" for voice sets 0 and 1 or "D" for the others, drops any
// other "#" pair, and adds ".wav" when no dot was copied. For set 2, "#l_go#p" becomes
// "D_gop1.wav". When false is returned, `out` may lack its terminator.
bool VoiceSoundExpandName(const char* name, uint32_t voiceSet, char* out, uint32_t size) {
  uint32_t n = 0;
  auto put = [&](char c) {
    // Keeps one byte free for the terminator written at the end.
    if (n + 1 >= size) return false;
    out[n++] = c;
    return true;
  };
  bool dot = false;
  for (const char* p = name; *p; p++) {
    if (*p != '#') {
      dot |= *p == '.';
      if (!put(*p)) return false;
      continue;
    }
    char c = p[1];
    if (c == 'p' || c == 'P') {
      if (!put('p') || !put('1')) return false;
    } else if (c == 'l' || c == 'L') {
      if (!put(voiceSet < 2 ? 'U' : 'D')) return false;
    }
    // A "#" at the very end must leave the loop here, or the two increments would step past the
    // terminator.
    if (!c) break;
    p++;
  }
  if (!dot)
    for (const char* x = ".wav"; *x; x++)
      if (!put(*x)) return false;
  out[n] = 0;
  return true;
}

// Adds to `waves` and `caption` as the caller left them, so a caption prefix has to be in place
// beforehand. A null table is allowed: sounds are skipped while the script still runs.
void VoiceScriptRun(DoSequenceList* waves, RadioCaption* caption, const VoiceScript* script,
                    const VoiceSoundTable* table, const RadioVoiceInfo& info, VoiceScriptArg* args) {
  if (!waves || !caption || !script || !script->data) return;
  // A fresh state keeps the stop flag and step count of an earlier run from cutting this one
  // short.
  Current = Run{};
  Current.script = script;
  Current.table = table;
  Current.waves = waves;
  Current.caption = caption;
  Current.info = info;
  RunBlock(script->mainStatement, args);
  // Drops the pointers to the caller's objects, which may not outlive the call.
  Current = Run{};
}

void VoiceScriptSetErrorHandler(VoiceScriptErrorFn handler) { ErrorHandler = handler; }
