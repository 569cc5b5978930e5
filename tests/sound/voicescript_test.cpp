// Voice scripts and the voice sound table on small files written by hand from their formats:
// names with #l and #p, a missing British wave, the 21st sound, random, switch on -1, a
// missing argument, delay, subroutines, the caption's commas, and damaged files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "app/random.h"
#include "sound/radio/voicescript.h"

namespace {

void Put(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; i++) b.push_back(uint8_t(v >> (8 * i)));
}

// The hand-made table: four sounds.
//   0: every set "go#lnow", caption "Roger"      1: every set "#pnum.aif", caption ",over"
//   2: no British name, "am_only", caption "Only" 3: no name at all, empty caption
std::vector<uint8_t> Table() {
  std::vector<uint8_t> b;
  Put(b, 4);    // count
  Put(b, 0);    // not read
  Put(b, 0);    // not read
  Put(b, 20);   // entry table
  Put(b, 100);  // string area: 20 + 4 x 20
  const uint32_t entries[4][5] = {{1, 1, 1, 1, 19}, {9, 9, 9, 9, 25}, {31, 0, 31, 31, 39}, {0, 0, 0, 0, 0}};
  for (const auto& e : entries)
    for (uint32_t w : e) Put(b, w);
  const char strings[] = "\0go#lnow\0#pnum.aif\0Roger\0,over\0am_only\0Only";  // offsets 0 1 9 19 25 31 39
  b.insert(b.end(), strings, strings + sizeof strings);
  return b;
}

// Statement, operand and case words, by their bit fields.
constexpr uint32_t kNone = 0x1FFF;
uint32_t St(uint32_t id, uint32_t firstOperand, bool last, uint32_t firstCase = 0) {
  return id | (last ? 0x20u : 0u) | firstOperand << 6 | firstCase << 19;
}
uint32_t Lit(uint32_t v, bool last = false) { return 1 | (last ? 0x20u : 0u) | v << 6; }
uint32_t Arg(uint32_t n, bool last = false) { return 4 | (last ? 0x20u : 0u) | n << 6; }
uint32_t Call(uint32_t s, bool last = false) { return 3 | (last ? 0x20u : 0u) | s << 6; }
uint32_t CaseInline(uint32_t cmp, uint32_t v, uint32_t block, bool last = false) {
  return cmp | 0x10 | (last ? 0x20u : 0u) | v << 6 | block << 19;
}

// A script: header (main statement), then the subroutine, statement, operand and case tables.
std::vector<uint8_t> Script(uint16_t main, const std::vector<uint32_t>& statements, const std::vector<uint32_t>& operands,
                            const std::vector<uint32_t>& cases = {}, const std::vector<uint16_t>& subs = {}) {
  std::vector<uint8_t> b(32, 0);
  b[2] = uint8_t(main), b[3] = uint8_t(main >> 8);
  auto at = [&](size_t word) {
    uint32_t o = uint32_t(b.size());
    for (int i = 0; i < 4; i++) b[4 * word + i] = uint8_t(o >> (8 * i));
  };
  if (!subs.empty()) {
    at(1);
    for (uint16_t s : subs) {
      std::vector<uint8_t> r(36, 0xEE);  // only bytes 2-3 are read
      r[2] = uint8_t(s), r[3] = uint8_t(s >> 8);
      b.insert(b.end(), r.begin(), r.end());
    }
  }
  at(3);
  for (uint32_t w : statements) Put(b, w);
  if (!operands.empty()) {
    at(5);
    for (uint32_t w : operands) Put(b, w);
  }
  if (!cases.empty()) {
    at(7);
    for (uint32_t w : cases) Put(b, w);
  }
  return b;
}

class VoiceScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tableBytes_ = Table();
    const char* why = nullptr;
    ASSERT_TRUE(VoiceSoundsParse(&table_, tableBytes_.data(), uint32_t(tableBytes_.size()), &why)) << why;
    waveBuffer_.assign(kRadioWaveListBytes, 0);
  }

  DoSequenceList* Run(std::vector<uint8_t> bytes, uint32_t voiceSet, std::vector<int32_t> args = {},
                      const char* prefix = "") {
    scriptBytes_ = std::move(bytes);
    VoiceScript script;
    const char* why = nullptr;
    EXPECT_TRUE(VoiceScriptParse(&script, scriptBytes_.data(), uint32_t(scriptBytes_.size()), &why)) << why;
    auto* waves = reinterpret_cast<DoSequenceList*>(waveBuffer_.data());
    std::memset(waves, 0, waveBuffer_.size());
    caption_ = RadioCaption{};
    std::snprintf(caption_.text, sizeof caption_.text, "%s", prefix);
    caption_.length = uint32_t(std::strlen(prefix));
    std::vector<VoiceScriptArg> nodes;
    for (int32_t v : args) nodes.push_back(VoiceScriptArg{1, v, nullptr});
    for (size_t i = 0; i + 1 < nodes.size(); i++) nodes[i].next = &nodes[i + 1];
    VoiceScriptRun(waves, &caption_, &script, &table_, RadioVoiceInfo{voiceSet, 5, 0}, nodes.empty() ? nullptr : nodes.data());
    return waves;
  }
  std::vector<std::string> Names(const DoSequenceList* w) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < w->count; i++) out.emplace_back(w->entries[i].sound.record);
    return out;
  }

  std::vector<uint8_t> tableBytes_, scriptBytes_, waveBuffer_;
  VoiceSoundTable table_;
  RadioCaption caption_;
};

// sound(0), sound(1): the two sounds of a message.
std::vector<uint8_t> TwoSounds(uint32_t first = 0, uint32_t second = 1) {
  return Script(0, {St(1, 0, false), St(1, 2, true)}, {Lit(first), Lit(0, true), Lit(second), Lit(0, true)});
}

TEST_F(VoiceScriptTest, NamesCarryTheLetterOfTheLanguageAndTheFirstPlace) {
  struct Case {
    uint32_t set;
    const char* first;
  } cases[] = {{0, "goUnow.wav"}, {1, "goUnow.wav"}, {2, "goDnow.wav"}, {3, "goDnow.wav"}};
  for (const Case& c : cases) {
    DoSequenceList* w = Run(TwoSounds(), c.set, {}, "Air Control:");
    // #l in the middle and no extension: the set's letter and ".wav"; #p with an extension: p1, kept.
    EXPECT_EQ(Names(w), (std::vector<std::string>{c.first, "p1num.aif"})) << c.set;
    EXPECT_STREQ(caption_.text, "Air Control: Roger,over");
  }
  // After the prefix a first caption with a comma loses it and follows one blank.
  Run(TwoSounds(1, 0), 0, {}, "Air Control:");
  EXPECT_STREQ(caption_.text, "Air Control: over Roger");
  char name[16];
  EXPECT_FALSE(VoiceSoundExpandName("#pabcdefghijk", 0, name, sizeof name));  // does not fit: refused
  EXPECT_TRUE(VoiceSoundExpandName("a#xb#", 2, name, sizeof name));
  EXPECT_STREQ(name, "ab.wav");  // '#' and the character after it are dropped
}

TEST_F(VoiceScriptTest, ASoundWithoutAWaveInTheSetAddsNothing) {
  DoSequenceList* w = Run(TwoSounds(2, 3), 1, {}, "Bomber:");
  EXPECT_EQ(w->count, 0u);
  EXPECT_STREQ(caption_.text, "Bomber:");  // no wave, no caption
  w = Run(TwoSounds(2, 7), 0, {}, "Bomber:");  // 7 is beyond the table: skipped
  EXPECT_EQ(Names(w), std::vector<std::string>{"am_only.wav"});
  EXPECT_STREQ(caption_.text, "Bomber: Only");
}

TEST_F(VoiceScriptTest, TheTwentyFirstSoundIsSkippedAndCaptionsStopAt255) {
  std::vector<uint32_t> statements;
  for (int i = 0; i < 140; i++) statements.push_back(St(1, 0, i == 139));
  DoSequenceList* w = Run(Script(0, statements, {Lit(0), Lit(0, true)}), 0);
  EXPECT_EQ(w->count, 20u);
  EXPECT_EQ(w->entries[20].pauseMs, 0u);
  EXPECT_EQ(caption_.length, 20u * 6 - 1);  // "Roger" and " Roger" nineteen times
  // Captions of sounds that have no wave room stop too; a long prefix fills the field.
  std::string prefix(250, 'x');
  Run(Script(0, statements, {Lit(0), Lit(0, true)}), 0, {}, prefix.c_str());
  EXPECT_EQ(caption_.length, 255u);
  EXPECT_EQ(std::strlen(caption_.text), 255u);
}

int Drawn = 0;
int Draw() { return Drawn; }

TEST_F(VoiceScriptTest, RandomReachesBothEnds) {
  // delay(random(5, 2)), sound(0): the pause of the first sound is the drawn number.
  auto script = Script(0, {St(5, 0, false), St(1, 1, true), St(2, 3, false)},
                       {Call(2, true), Lit(0), Lit(0, true), Lit(5), Lit(2, true)});
  for (auto [draw, want] : {std::pair{0, 2}, {16384, 4}, {32767, 5}}) {
    Drawn = draw;
    RandomSetSource(Draw);
    DoSequenceList* w = Run(script, 0);
    RandomSetSource(nullptr);
    ASSERT_EQ(w->count, 1u);
    EXPECT_EQ(w->entries[0].pauseMs, uint32_t(want)) << draw;
  }
}

TEST_F(VoiceScriptTest, SwitchComparesUnsignedAndMissingArgumentsSkip) {
  // switch(arg 1): > 5 -> sound(0); always -> sound(1).
  auto script = Script(0, {St(4, 0, true, 0), St(1, 1, true), St(1, 3, true)},
                       {Arg(1, true), Lit(0), Lit(0, true), Lit(1), Lit(0, true)},
                       {CaseInline(1, 5, 1), CaseInline(8, 0, 2, true)});
  EXPECT_EQ(Names(Run(script, 0, {-1})), std::vector<std::string>{"goUnow.wav"});  // 4294967295 > 5
  EXPECT_EQ(Names(Run(script, 0, {3})), std::vector<std::string>{"p1num.aif"});
  EXPECT_EQ(Names(Run(script, 0, {})), std::vector<std::string>{});  // no argument 1: not called
  // A case value in an operand word, a comparison that ends the switch, a last case that fails.
  auto viaOperand = Script(0, {St(4, 0, true, 0), St(1, 1, true)}, {Arg(1, true), Lit(0), Lit(0, true), Lit(9, true)},
                           {4 | 0x20 | 3u << 6 | 1u << 19});
  EXPECT_EQ(Run(viaOperand, 0, {9})->count, 1u);
  EXPECT_EQ(Run(viaOperand, 0, {8})->count, 0u);
  auto ends = Script(0, {St(4, 0, true, 0), St(1, 1, true)}, {Arg(1, true), Lit(0), Lit(0, true)},
                     {CaseInline(3, 0, 1), CaseInline(8, 0, 1, true)});
  EXPECT_EQ(Run(ends, 0, {1})->count, 0u);
  // sound(arg 3) with two arguments is skipped; the next statement runs; inside a call the
  // missing argument yields 0.
  auto skip = Script(0, {St(1, 0, false), St(5, 2, false), St(1, 3, true), St(2, 5, true)},
                     {Arg(3), Lit(0, true), Call(3, true), Lit(1), Lit(0, true), Arg(3), Arg(3, true)});
  DoSequenceList* w = Run(skip, 0, {0, 0});
  EXPECT_EQ(Names(w), std::vector<std::string>{"p1num.aif"});
  EXPECT_EQ(w->entries[0].pauseMs, 0u);
}

TEST_F(VoiceScriptTest, DelayGivesTheNextSoundItsPauseAndSubroutinesTakeNewArguments) {
  // sound(0), delay(500), playsubroutine(0, 1, 2): the subroutine says sound(arg 1) with its
  // own arguments, and arguments 10 and 11 stay the message's speaker and nationality.
  auto script = Script(0, {St(1, 0, false), St(5, 2, false), St(3, 3, true), St(1, 6, false), St(5, 8, true)},
                       {Lit(0), Lit(0, true), Lit(500, true), Lit(0), Lit(1), Lit(2, true), Arg(1), Lit(0, true),
                        Arg(10, true)},
                       {}, {3});
  DoSequenceList* w = Run(script, 0, {7});
  EXPECT_EQ(Names(w), (std::vector<std::string>{"goUnow.wav", "p1num.aif"}));
  EXPECT_EQ(w->entries[0].pauseMs, 0u);
  EXPECT_EQ(w->entries[1].pauseMs, 500u);
  EXPECT_EQ(w->entries[2].pauseMs, 5u);  // delay(speaker 5) after the subroutine's sound
}

TEST_F(VoiceScriptTest, DamagedScriptsEndTheirBlocksAndNestingIsBounded) {
  // Indices and offsets outside the file: statement 40, operand 100, case 70, subroutine 9, a
  // block whose statements run on into the next table and off the file's end, operands
  // without a last one: each ends what it is in, and nothing is read outside the file.
  const std::vector<std::vector<uint8_t>> bad = {
      Script(40, {St(1, 0, true)}, {Lit(0), Lit(0, true)}),
      Script(0, {St(1, 100, false), St(1, 0, true)}, {Lit(0), Lit(0, true)}),
      Script(0, {St(4, 0, true, 70)}, {Arg(1, true)}, {CaseInline(8, 0, 0, true)}),
      Script(0, {St(3, 0, true)}, {Lit(9, true)}, {}, {0}),
      Script(0, {St(1, 0, false)}, {Lit(0), Lit(0, true)}),
      Script(0, {St(1, 0, true)}, {Lit(0), Lit(0)}),  // operands without a last one
  };
  const uint32_t sounds[] = {0, 1, 0, 0, 3, 0};
  for (size_t i = 0; i < bad.size(); i++) EXPECT_EQ(Run(bad[i], 0, {1})->count, sounds[i]) << i;
  // A statement that calls itself, and a statement of twenty such calls: both stop.
  auto self = Script(0, {St(5, 0, true)}, {Call(0, true)});
  EXPECT_EQ(Run(self, 0)->entries[0].pauseMs, 0u);
  std::vector<uint32_t> twenty(19, Call(0));
  twenty.push_back(Call(0, true));
  auto start = std::chrono::steady_clock::now();
  Run(Script(0, {St(5, 0, true)}, twenty), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Headers that cannot be a script.
  VoiceScript script;
  std::vector<uint8_t> shortFile(20, 0);
  const char* why = nullptr;
  EXPECT_FALSE(VoiceScriptParse(&script, shortFile.data(), uint32_t(shortFile.size()), &why));
  std::vector<uint8_t> outside = Script(0, {St(1, 0, true)}, {Lit(0), Lit(0, true)});
  outside[12] = 0xF0;  // the statement table beyond the end
  EXPECT_FALSE(VoiceScriptParse(&script, outside.data(), uint32_t(outside.size()), &why));
  EXPECT_STREQ(why, "a table offset outside the file");
}

TEST_F(VoiceScriptTest, DamagedTablesAreRefusedWhole) {
  VoiceSoundTable t;
  const char* why = nullptr;
  std::vector<uint8_t> b = Table();
  b[0] = 200;  // 200 entries: the entry table passes the end of the file
  EXPECT_FALSE(VoiceSoundsParse(&t, b.data(), uint32_t(b.size()), &why));
  b = Table();
  b.pop_back();  // the last caption no longer ends inside the file
  EXPECT_FALSE(VoiceSoundsParse(&t, b.data(), uint32_t(b.size()), &why));
  EXPECT_STREQ(why, "a name or caption that does not end inside the file");
  b = Table();
  b[20] = 0xFF;  // a name offset beyond the file
  EXPECT_FALSE(VoiceSoundsParse(&t, b.data(), uint32_t(b.size()), &why));
  b = Table();
  b[12] = 0xFF, b[13] = 0xFF, b[14] = 0xFF, b[15] = 0xFF;  // the entry table far away
  EXPECT_FALSE(VoiceSoundsParse(&t, b.data(), uint32_t(b.size()), &why));
}

TEST_F(VoiceScriptTest, AnErrorStatementIsFatalWithItsLine) {
  auto script = Script(0, {St(6, 0, true)}, {Lit(7, true)});
  EXPECT_DEATH(Run(script, 0), "Hit error\\(\\) function on line 7 while reading voice script");
  // Without an operand nothing happens.
  DoSequenceList* w = Run(Script(0, {St(6, kNone, false), St(1, 0, true)}, {Lit(0), Lit(0, true)}), 0);
  EXPECT_EQ(w->count, 1u);
}

}  // namespace
