// Data kit: the radio's voice scripts, the voice sound table and the phrase waves.
#include "datakit/lib/voicedata.h"

#include <cctype>
#include <cmath>
#include <map>
#include <set>

#include "datakit/lib/sounds.h"
#include "sound/radio/voicescript.h"

namespace datakit {

// ---- Writers -----------------------------------------------------------------------------------

namespace {

// Byte order is fixed by the shifts, low byte first, so the output does not depend on the machine
// that builds it.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(v >> (8 * i)));
}
// Overwrites four bytes already in the buffer, where Put32 appends. The caller must have made room
// up to at + 3; Bytes uses it to fill in header offsets once they are known.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) out[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

// Lays out a five-word header, then one 20-byte record for each entry, then the string area.
// Records hold offsets counted from the start of the string area, so the strings can be gathered
// while the records are written and appended last.
std::vector<uint8_t> VoiceSoundsFile(const std::vector<VoiceSoundSpec>& entries) {
  // The string area starts with an empty string: offset 0 is an empty caption.
  std::vector<uint8_t> strings(1, 0);
  // Offsets of strings already stored, so that a name used in several slots or entries is written
  // once.
  std::map<std::string, uint32_t> at;
  auto add = [&](const std::string& s) -> uint32_t {
    if (s.empty()) return 0;
    auto found = at.find(s);
    if (found != at.end()) return found->second;
    // The offset is taken before the text goes in. The area begins with one zero byte, so a first
    // string "abc" gets offset 1 and, with its closing zero, the next one gets 5.
    uint32_t offset = uint32_t(strings.size());
    strings.insert(strings.end(), s.begin(), s.end());
    strings.push_back(0);
    at[s] = offset;
    return offset;
  };
  std::vector<uint8_t> out;
  const uint32_t count = uint32_t(entries.size());
  Put32(out, count);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, 20);
  // Start of the string area: the 20-byte header plus 20 bytes per entry, so 60 for two entries.
  // It holds only while a record is exactly five words, four names and a caption.
  Put32(out, 20 + 20 * count);
  for (const VoiceSoundSpec& e : entries) {
    for (const std::string& n : e.names) Put32(out, add(n));
    Put32(out, add(e.caption));
  }
  out.insert(out.end(), strings.begin(), strings.end());
  return out;
}

// The subroutine's number travels as the first operand and the arguments follow it, which is why
// the callee's own arguments count from 1.
VoiceScriptAsm::Statement VoiceScriptAsm::Play(uint32_t sub, std::vector<Op> args) {
  Statement s{3, {Lit(sub)}, {}};
  for (const Op& a : args) s.ops.push_back(a);
  return s;
}

// Appends the statements as one unbroken run and returns the index of the first, which cases,
// calls and subroutines use to refer to the block. Nested blocks must be finished before this
// call; writing them as arguments does that, since C++ evaluates arguments first. Bit 0x20 marks
// the last item of each run, so no lengths are stored. An empty list adds nothing and would return
// the index of whatever block comes next, so pass at least one statement.
uint32_t VoiceScriptAsm::Block(const std::vector<Statement>& statements) {
  const uint32_t first = uint32_t(statements_.size());
  for (size_t i = 0; i < statements.size(); i++) {
    const Statement& s = statements[i];
    uint32_t word = (s.id & 31) | (i + 1 == statements.size() ? 0x20u : 0u);
    // All thirteen bits set means that the statement has no operands, so a real operand index has
    // to stay below 0x1FFF.
    uint32_t firstOperand = 0x1FFF;
    if (!s.ops.empty()) {
      firstOperand = uint32_t(operands_.size());
      for (size_t j = 0; j < s.ops.size(); j++)
        operands_.push_back((s.ops[j].kind & 31) | (j + 1 == s.ops.size() ? 0x20u : 0u) | s.ops[j].value << 6);
    }
    // Statement word: id in bits 0 to 4, last flag in bit 5, first operand in bits 6 to 18, first
    // case from bit 19 up. The index is not masked here, so a larger one would spill into the case
    // field.
    word |= firstOperand << 6;
    if (!s.cases.empty()) {
      word |= uint32_t(cases_.size()) << 19;
      for (size_t j = 0; j < s.cases.size(); j++) {
        const Case& c = s.cases[j];
        // Case word: comparison in bits 0 to 3, bit 4 set when the value is held in the word
        // itself, last flag in bit 5, value or operand index from bit 6, block from bit 19.
        // Comparison 4 with value 2 gives 0x94 before the last flag and the block are added.
        uint32_t cw = (c.comparison & 15) | (j + 1 == s.cases.size() ? 0x20u : 0u) | c.block << 19;
        // The value gets an operand word of its own, flagged as a list of one (0x20) with kind 1.
        // It is pushed after the statement's own operands are complete, so that run is not broken
        // up.
        if (c.viaOperand) {
          cw |= uint32_t(operands_.size()) << 6;
          operands_.push_back(0x21u | c.value << 6);
        } else {
          // An inline value has thirteen bits; anything above 8191 is cut, and such a value needs
          // viaOperand.
          cw |= 0x10u | (c.value & 0x1FFF) << 6;
        }
        cases_.push_back(cw);
      }
    }
    statements_.push_back(word);
  }
  return first;
}

// The returned number is the subroutine's place in the table, as Play expects it, not its
// statement index. The statement index is kept in 16 bits.
uint32_t VoiceScriptAsm::Subroutine(uint32_t firstStatement) {
  subroutines_.push_back(uint16_t(firstStatement));
  return uint32_t(subroutines_.size() - 1);
}

// Builds the file in one pass: a zeroed 32-byte header, then subroutines, statements, operands and
// cases. Each table's offset goes into the header at 4, 12, 20 or 28 just before the table is
// appended. A table with no items keeps offset 0. Main has to be set before this is called,
// because its index is copied into bytes 2 and 3.
std::vector<uint8_t> VoiceScriptAsm::Bytes() const {
  std::vector<uint8_t> out(32, 0);
  out[2] = uint8_t(main_);
  out[3] = uint8_t(main_ >> 8);
  auto table = [&](size_t headerAt, const std::vector<uint32_t>& words) {
    if (words.empty()) return;
    Set32(out, headerAt, uint32_t(out.size()));
    for (uint32_t w : words) Put32(out, w);
  };
  if (!subroutines_.empty()) {
    Set32(out, 4, uint32_t(out.size()));
    for (uint16_t s : subroutines_) {
      // A subroutine record is 36 bytes, of which only the first statement's index at bytes 2 and
      // 3 is filled in; the rest stays zero.
      std::vector<uint8_t> record(36, 0);
      record[2] = uint8_t(s);
      record[3] = uint8_t(s >> 8);
      out.insert(out.end(), record.begin(), record.end());
    }
  }
  table(12, statements_);
  table(20, operands_);
  table(28, cases_);
  return out;
}

// ---- The sample vocabulary ---------------------------------------------------------------------

namespace {

using A = VoiceScriptAsm;

// Sound ids of the sample table.
struct Vocabulary {
  // An entry's position is its sound id, so the order of Add calls decides the ids that the
  // scripts contain.
  std::vector<VoiceSoundSpec> entries;
  std::map<std::string, uint32_t> ids;

  // The id is taken before the entry is appended. Keys should be unique: adding one again would
  // point it at the newer entry and leave the older one in the table without a key.
  uint32_t Add(const std::string& key, VoiceSoundSpec entry) {
    ids[key] = uint32_t(entries.size());
    entries.push_back(std::move(entry));
    return ids[key];
  }
  // A phrase spoken in every set: one name with the letter of the set's language (#l).
  uint32_t Phrase(const std::string& key, const std::string& caption) {
    std::string n = "v#l_" + key;
    return Add(key, {{n, n, n, n}, caption});
  }
  // Uses at(), so an unknown key throws instead of quietly adding an id of 0, which is a valid
  // sound.
  uint32_t operator[](const std::string& key) const { return ids.at(key); }
};

const char* const kNumbers[21] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                                  "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                                  "eighteen", "nineteen", "twenty"};
const char* const kCallsigns[10] = {"Red", "Blue", "Yellow", "Green", "White", "Black", "Gray", "Tan", "Purple", "Gold"};
// The index is the kind number used in script arguments, counted from 0. The order is therefore
// part of the data: 2 is Messerschmitts, 18 is tanks.
const char* const kKinds[30] = {"contacts", "fighters", "Messerschmitts", "Focke-Wulfs", "jets", "Mustangs",
                                "Thunderbolts", "Lightnings", "Spitfires", "bombers", "Junkers", "Heinkels",
                                "Arados", "Fortresses", "Liberators", "Marauders", "aircraft", "targets", "tanks",
                                "artillery", "vehicles", "flak guns", "troops", "buildings", "a bridge", "armour",
                                "flak", "a parachute", "trucks", "targets"};
// Headings count from 1 in clockwise steps of 45 degrees, so number k stands for 45 x k: 1 is
// northeast, 2 east and 8 north.
const char* const kHeadings[8] = {"heading northeast", "heading east", "heading southeast", "heading south",
                                  "heading southwest", "heading west", "heading northwest", "heading north"};
// Also counted from 1 and clockwise, in quarter turns: 1 is right, 2 behind, 3 left and 4 ahead.
const char* const kQuadrants[4] = {"to the right", "behind you", "to the left", "dead ahead"};
const char* const kNations[4] = {"unknown", "Germans", "Americans", "Brits"};
const char* const kParts[8] = {"engine", "wing", "tail", "controls", "fuel tank", "landing gear", "cockpit", "airframe"};
const char* const kCues[8] = {"Target in sight.",  "Starting bomb run.", "Bombs gone, turning for home.",
                              "Bombers going home.", "Objective complete.", "Mission failed.",
                              "Heading home.",      "Enemy fighters inbound!"};

// Built once, on first use, and shared by the sound table and all scripts, so that the ids inside
// the scripts match the table's entries. Inserting an entry shifts the ids of those after it, and
// both outputs then have to be written again.
const Vocabulary& Words() {
  static const Vocabulary v = [] {
    Vocabulary w;
    // Numbers first, so that a number is its own sound id. Their names carry #p and their
    // own extension.
    for (int i = 0; i <= 20; i++) {
      // Only the third of the four sets takes the German name here; the callsigns below give
      // German names to the third and fourth.
      std::string en = "#pnum_" + std::to_string(i) + ".wav", de = "#pzahl_" + std::to_string(i) + ".wav";
      w.Add("n" + std::to_string(i), {{en, en, de, en}, kNumbers[i]});
    }
    for (int i = 0; i < 10; i++) {
      std::string n = std::to_string(i + 1);
      w.Add("cs" + n, {{"am_cs_" + n, "br_cs_" + n, "de_cs_" + n, "de_cs_" + n}, kCallsigns[i]});
    }
    // Kinds and nations are keyed from 0, the other groups from 1. The ranges passed to CaseList
    // must agree, or the lookup of a key throws.
    for (int i = 0; i < 30; i++) w.Phrase("kind" + std::to_string(i), kKinds[i]);
    for (int i = 0; i < 8; i++) w.Phrase("head" + std::to_string(i + 1), kHeadings[i]);
    for (int i = 0; i < 4; i++) w.Phrase("quad" + std::to_string(i + 1), kQuadrants[i]);
    for (int i = 0; i < 4; i++) w.Phrase("nation" + std::to_string(i), kNations[i]);
    for (int i = 0; i < 8; i++) w.Phrase("part" + std::to_string(i + 1), kParts[i]);
    for (int i = 0; i < 8; i++) w.Phrase("cue" + std::to_string(i + 1), kCues[i]);
    const std::pair<const char*, const char*> phrases[] = {
        {"many", "many"}, {"oclock", "o'clock"}, {"high", "high"}, {"low", "low"}, {"level", "level"},
        {"miles", "miles"}, {"yards", "hundred yards"}, {"km", "kilometres"}, {"metres", "hundred metres"},
        {"comma", ","}, {"at", "at"}, {"number", "number"}, {"crash", "I'm going in!"},
        {"bail", "I'm hit! Bailing out!"}, {"bombs", "Bombs away!"}, {"bombsall", ", all bombs gone"},
        {"break", "Break! Break!"}, {"watch", "Watch it,"}, {"nice", "Nice shooting!"}, {"hits", "Good hits!"},
        {"great", "Great job!"}, {"friendly", "Hey, watch your fire!"}, {"flak", "Heads up, flak ahead!"},
        {"hitflak", "I'm hit by flak!"}, {"hitair", "I've been hit!"}, {"damage", "Damage report:"},
        {"formup", "Form up on me."}, {"thisis", "this is"}, {"fuel", "I'm low on fuel, heading home."},
        {"attack", "Attacking now!"}, {"goafter", "Going after the"}, {"reqair", "Request an air target."},
        {"reqground", "Request a ground target."}, {"target", "Target,"}, {"lost", "We lost"},
        {"dead", ", the pilot is dead"}, {"gotout", ", he got out"}, {"roger", "Roger."}, {"negative", "Negative."},
        {"gcgrid", "Target at grid"}, {"gcno", "Nothing to report."}, {"facmark", "Marking target at grid"},
        {"facno", "No targets marked."}, {"bfighters", "Fighters,"}, {"bhelp", "We're under attack, need help!"},
        {"blost", "We lost a bomber,"}, {"goodluck", "Good luck"}, {"hunting", ", and good hunting"},
        {"runway", "Runway is clear."}, {"takeoff", "Cleared for takeoff."}, {"wheels", "Wheels up."},
        {"watchout", "Watch out,"}, {"tally", "Tally ho!"}, {"gothim", "Got him!"}, {"splash", "Splash one!"},
        {"destroyed", "Target destroyed!"}, {"closecall", "That was close."}};
    for (const auto& [key, caption] : phrases) w.Phrase(key, caption);
    // American slang: no wave of the British set.
    w.Add("whoop", {{"am_whoop", "", "de_whoop", "ge_whoop"}, "Yee-haw!"});
    return w;
  }();
  return v;
}

// The shared subroutines of a script: numbers, callsigns, kinds, clock positions, headings,
// quadrants, nationalities and ranges.
struct Subs {
  // Subroutine numbers within one script; they mean nothing to another assembler.
  uint32_t number, callsign, kind, clock, heading, quadrant, nation, range;
};

// Makes a subroutine that speaks the one word chosen by its first argument: a block per value,
// then a switch that tests for each value in turn. There is no fallback case, so a number outside
// from..to selects none of the words.
uint32_t CaseList(A& a, const std::string& prefix, int from, int to) {
  const Vocabulary& w = Words();
  std::vector<A::Case> cases;
  for (int k = from; k <= to; k++) cases.push_back({4, uint32_t(k), a.Block({A::Sound(w[prefix + std::to_string(k)])})});
  return a.Subroutine(a.Block({A::Switch(A::Arg(1), cases)}));
}

// Adds the whole set to every script, whether its main block uses them or not. number has to come
// before range, which plays it by its index.
Subs AddSubs(A& a) {
  const Vocabulary& w = Words();
  Subs s{};
  // A number up to twenty is its own sound; above it "many" (the case value in an operand word).
  uint32_t many = a.Block({A::Sound(w["many"])});
  // Uses the argument itself as the sound id. This works because n0 to n20 are the first entries
  // of the vocabulary.
  uint32_t own = a.Block({A::SoundOf(A::Arg(1))});
  s.number = a.Subroutine(a.Block({A::Switch(A::Arg(1), {{1, 20, many, true}, {8, 0, own}})}));
  s.callsign = CaseList(a, "cs", 1, 10);
  s.kind = CaseList(a, "kind", 0, 29);
  std::vector<A::Case> clock;
  // Clock positions pack hour and height into 1 to 36: 1 to 12 low, 13 to 24 level, 25 to 36 high.
  // So 14 is two o'clock level, 26 two o'clock high and 36 twelve o'clock high.
  for (int k = 1; k <= 36; k++) {
    int hour = (k - 1) % 12 + 1;
    const char* band = k > 24 ? "high" : (k > 12 ? "level" : "low");
    clock.push_back({4, uint32_t(k), a.Block({A::Sound(w["n" + std::to_string(hour)]), A::Sound(w["oclock"]), A::Sound(w[band])})});
  }
  s.clock = a.Subroutine(a.Block({A::Switch(A::Arg(1), clock)}));
  s.heading = CaseList(a, "head", 1, 8);
  s.quadrant = CaseList(a, "quad", 1, 4);
  s.nation = CaseList(a, "nation", 0, 3);
  // Range (value, unit 1 long, 2 short) in the units of the listener's side: metric for German
  // voices (nationality 2). The third case cannot be reached: "error" guards it.
  auto units = [&](const char* longUnit, const char* shortUnit, uint32_t line) {
    return a.Block({A::Switch(A::Arg(2), {{6, 1, a.Block({A::Sound(w[longUnit])})},
                                          {1, 1, a.Block({A::Sound(w[shortUnit])})},
                                          {8, 0, a.Block({A::Error(line)})}})});
  };
  uint32_t metric = units("km", "metres", 41), imperial = units("miles", "yards", 42);
  // Speaks the value first and then the unit. The value goes through number, so a range above
  // twenty comes out as "many" followed by the unit.
  s.range = a.Subroutine(a.Block({A::Play(s.number, {A::Arg(1)}), A::Switch(A::Arg(11), {{4, 2, metric}, {8, 0, imperial}})}));
  return s;
}

// Assembles the script of one call. The shared subroutines go in first, then the blocks that
// main's cases and calls point to, which are added while the main list is being built, and the
// main block last.
std::vector<uint8_t> Script(int kind) {
  const Vocabulary& w = Words();
  A a;
  Subs s = AddSubs(a);
  auto snd = [&](const char* key) { return A::Sound(w[key]); };
  std::vector<A::Statement> main;
  switch (kind) {
    case 1:  // and 11
      main = {snd("crash")};
      break;
    case 2: main = {snd("bail")}; break;
    case 3:
      // Only argument 2 adds the second phrase; with any other value the call ends after "Bombs
      // away!".
      main = {snd("bombs"), A::Switch(A::Arg(1), {{4, 2, a.Block({snd("bombsall")})}})};
      break;
    case 4: main = {snd("break")}; break;
    case 5:
      main = {snd("watch"), A::Play(s.nation, {A::Arg(1)}), A::Play(s.quadrant, {A::Arg(2)})};
      break;
    case 6: {
      // Praise for a hit that destroyed nothing (a kill has calls of its own, kinds 38 and 39).
      // Mended: one of its three words was "Good kill!", said with no kill made.
      uint32_t pick = a.Block({A::Random(1, 3)});
      // The random block is called as the switch's operand, so the choice is made when the script
      // runs, not when it is written. The last case takes whatever the first two leave.
      main = {A::Switch(A::Call(pick), {{4, 1, a.Block({snd("nice")})}, {4, 2, a.Block({snd("hits")})}, {8, 0, a.Block({snd("great")})}})};
      break;
    }
    case 7: main = {snd("friendly")}; break;
    case 8: main = {snd("flak")}; break;
    case 9: main = {snd("hitflak")}; break;
    case 10: main = {snd("hitair")}; break;
    case 12: {
      std::vector<A::Case> parts;
      for (int p = 1; p <= 8; p++) parts.push_back({4, uint32_t(p), a.Block({A::Sound(w["part" + std::to_string(p)])})});
      // Unlike the lists made by CaseList, this one has a fallback: a part outside 1 to 8 is
      // reported as "airframe".
      parts.push_back({8, 0, a.Block({snd("part8")})});
      main = {snd("damage"), A::Switch(A::Arg(1), parts)};
      break;
    }
    case 13: main = {snd("formup")}; break;
    case 14:
      // With the sample arguments 2, 7, 3, 2, 26, 8, 4 this says: Blue seven, three
      // Messerschmitts, two o'clock high, heading north, four miles (or kilometres). The unit is
      // fixed at 1, the long one.
      main = {A::Play(s.callsign, {A::Arg(1)}), A::Play(s.number, {A::Arg(2)}), snd("comma"),
              A::Play(s.number, {A::Arg(3)}), A::Play(s.kind, {A::Arg(4)}), A::Play(s.clock, {A::Arg(5)}),
              A::Play(s.heading, {A::Arg(6)}), A::Play(s.range, {A::Arg(7), A::Lit(1)})};
      break;
    case 15: main = {snd("fuel")}; break;
    case 16: main = {snd("attack")}; break;
    case 17: main = {snd("goafter"), A::Play(s.kind, {A::Arg(1)})}; break;
    case 18: main = {snd("reqair")}; break;
    case 19: main = {snd("reqground")}; break;
    case 20:
      // Here the unit is an argument too. The sample 18, 14, 9, 2 gives: Target, tanks, two
      // o'clock level, nine hundred yards (or hundred metres).
      main = {snd("target"), A::Play(s.kind, {A::Arg(1)}), A::Play(s.clock, {A::Arg(2)}),
              A::Play(s.range, {A::Arg(3), A::Arg(4)})};
      break;
    case 21:
    case 30:
      // Both loss calls share one form and differ in the opening words. The sample 2, 1 gives: We
      // lost number two, the pilot is dead. Any second argument other than 1 says that he got out.
      main = {snd(kind == 21 ? "lost" : "blost"), snd("number"), A::Play(s.number, {A::Arg(1)}),
              A::Switch(A::Arg(2), {{4, 1, a.Block({snd("dead")})}, {8, 0, a.Block({snd("gotout")})}})};
      break;
    case 22: main = {snd("roger")}; break;
    case 23: main = {snd("negative")}; break;
    case 24:
    case 26:
      // The two grid digits come from separate random blocks, so they are drawn independently of
      // each other and of any argument.
      main = {snd(kind == 24 ? "gcgrid" : "facmark"), A::Play(s.number, {A::Call(a.Block({A::Random(1, 9)}))}),
              A::Play(s.number, {A::Call(a.Block({A::Random(1, 9)}))})};
      break;
    case 25: main = {snd("gcno")}; break;
    case 27: main = {snd("facno")}; break;
    case 28:
      main = {snd("bfighters"), A::Play(s.number, {A::Arg(1)}), A::Play(s.nation, {A::Arg(2)}),
              A::Play(s.clock, {A::Arg(3)})};
      break;
    case 29: main = {snd("bhelp")}; break;
    case 31: main = {snd("goodluck"), A::Delay(300), snd("hunting")}; break;
    case 32: main = {snd("runway")}; break;
    case 33: main = {snd("takeoff")}; break;
    case 34: main = {snd("wheels")}; break;
    case 35:
      main = {snd("watchout"), A::Play(s.kind, {A::Arg(1)}), A::Play(s.clock, {A::Arg(2)}),
              A::Play(s.range, {A::Arg(3), A::Lit(1)})};
      break;
    case 36: {
      std::vector<A::Case> cues;
      for (int c = 1; c <= 8; c++) cues.push_back({4, uint32_t(c), a.Block({A::Sound(w["cue" + std::to_string(c)])})});
      main = {A::Switch(A::Arg(1), cues)};
      break;
    }
    case 37: main = {snd("tally"), A::Delay(200), snd("whoop")}; break;
    case 38: {
      uint32_t pick = a.Block({A::Random(1, 2)});
      main = {A::Switch(A::Call(pick), {{4, 1, a.Block({snd("gothim")})}, {8, 0, a.Block({snd("splash")})}})};
      break;
    }
    case 39: main = {snd("destroyed")}; break;
    // Reached for kind 11 and for numbers outside 1 to 39. SampleVoiceScripts asks for neither.
    default: main = {snd("closecall")}; break;
  }
  a.Main(a.Block(main));
  return a.Bytes();
}

// Indexed by kind - 1. Kind 11 has no file of its own and is null here, so each user of the table
// has to allow for that entry.
const char* const kScriptNames[39] = {
    "about_to_crash.vo",       "pilot_bailout.vo",      "bombs_away.vo",     "close_combat.vo",
    "close_obj.vo",            "congratulations.vo",    "friendly_fire.vo",  "flak_warning.vo",
    "damage_flak.vo",          "damage_air.vo",         nullptr,             "damage_specific.vo",
    "maneuver_command.vo",     "pilot_reports.vo",      "low_fuel.vo",       "wing_attack.vo",
    "wing_attack_class.vo",    "target_request_air.vo", "target_request_ground.vo", "target_update.vo",
    "wing_crash.vo",           "reply_ok.vo",           "reply_no.vo",       "gc_coordinates.vo",
    "gc_no.vo",                "fac_coordinates.vo",    "fac_no.vo",         "b_reports.vo",
    "b_helpme.vo",             "b_wing_crash.vo",       "ct_goodluck.vo",    "ct_runway.vo",
    "ct_takeoff.vo",           "takeoff_landing.vo",    "warn_obj.vo",       "mission_triggers.vo",
    "tally_ho.vo",             "victory_air.vo",        "victory_ground.vo"};

// The cast matters: tolower is undefined for a negative char, which a byte above 127 can be.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Refers to the shared static list, which lives until the program ends; an entry's index is its
// sound id in the scripts.
const std::vector<VoiceSoundSpec>& SampleVoiceSounds() { return Words().entries; }

std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleVoiceScripts() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  for (int kind = 1; kind <= 39; kind++)
    if (kScriptNames[kind - 1]) out.emplace_back(kScriptNames[kind - 1], Script(kind));
  return out;
}

// Compares without regard to case and returns 0 for an unknown name. Kind 11 is looked up under
// kind 1's name, which keeps a null pointer out of Lower; as kind 1 matches first, 11 is never
// returned.
int VoiceScriptKind(const std::string& fileName) {
  for (int kind = 1; kind <= 39; kind++) {
    const char* n = kScriptNames[kind == 11 ? 0 : kind - 1];
    if (Lower(n) == Lower(fileName)) return kind;
  }
  return 0;
}

// Example arguments in the order in which Script reads them, the first being Arg(1). They must
// stay within the ranges of the word lists; for instance 1, 4 for kind 5 gives: Watch it, Germans
// dead ahead. Kinds that read no arguments get an empty list.
std::vector<int32_t> SampleVoiceArgs(int kind) {
  switch (kind) {
    case 3: return {2};
    case 5: return {1, 4};
    case 12: return {3};
    case 14: return {2, 7, 3, 2, 26, 8, 4};
    case 17: return {13};
    case 20: return {18, 14, 9, 2};
    case 21: case 30: return {2, 1};
    case 28: return {4, 0, 36};
    case 35: return {18, 11, 1};
    case 36: return {1};
    default: return {};
  }
}

// Expands each entry's name for each of the four sets and keeps the first spelling of every
// distinct result, in table order. Empty slots and names that fail to expand are left out.
std::vector<std::string> VoiceWaveNameList() {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const VoiceSoundSpec& e : SampleVoiceSounds())
    for (uint32_t set = 0; set < 4; set++) {
      if (e.names[set].empty()) continue;
      char name[128];
      if (!VoiceSoundExpandName(e.names[set].c_str(), set, name, sizeof name)) continue;
      // Compared in lower case, so names that differ only in case give one wave.
      if (seen.insert(Lower(name)).second) out.emplace_back(name);
    }
  return out;
}

// Everything about the wave follows from the name, so the same name gives the same sound on each
// run, and its case makes no difference.
std::vector<uint8_t> VoiceWaveFile(const std::string& name) {
  // Voiced syllables: one per letter group of the name's last part (two to four), each a
  // vowel-like tone at the voice's pitch with a short gap between.
  constexpr uint32_t kRate = 11025;
  std::string lower = Lower(name);
  float pitch = 130;
  // The tests run in order and a later match replaces an earlier pitch; a name that matches none
  // keeps 130 Hz. find() == 0 means that the name starts with the prefix.
  if (lower.find("vd_") == 0 || lower.find("de_") == 0 || lower.find("zahl") != std::string::npos) pitch = 110;
  if (lower.find("br_") == 0) pitch = 150;
  if (lower.find("ge_") == 0) pitch = 120;
  // This is the 32-bit FNV-1a hash; its bits choose the number of syllables and the length, pitch
  // and formant of each.
  uint32_t hash = 2166136261u;
  for (char c : lower) hash = (hash ^ uint8_t(c)) * 16777619u;
  const int syllables = 2 + int(hash % 3);
  std::vector<int16_t> signal;
  for (int s = 0; s < syllables; s++) {
    // Each syllable lasts 90 to 153 ms, which is 992 to 1686 frames after the integer division.
    // Shifting by the syllable's number gives each one different bits of the hash.
    const uint32_t frames = kRate * (90 + (hash >> (4 * s) & 63)) / 1000;
    // The pitch moves in steps of 8 percent, from 0.84 to 1.16 times the voice's own: 92.4 to
    // 127.6 Hz for a voice at 110.
    const float f0 = pitch * (1.0f + 0.08f * float(int((hash >> (3 * s)) % 5) - 2));
    const float formant = 500.0f + float((hash >> (5 * s)) % 7) * 120.0f;
    for (uint32_t i = 0; i < frames; i++) {
      float t = float(i) / kRate, at = float(i) / float(frames);
      // Half a sine over the syllable: it starts at zero and falls back towards zero, so that the
      // joins with the gaps do not click.
      float env = std::sin(3.14159265f * at);
      // The weights 0.5, 0.3 and 0.2 add up to 1, so the sample stays within 12000 either way and
      // fits 16 bits. The formant is multiplied by the envelope here and again below, so it fades
      // faster than the rest.
      float v = std::sin(6.2831853f * f0 * t) * 0.5f + std::sin(6.2831853f * formant * t) * 0.3f * env +
                std::sin(6.2831853f * 2 * f0 * t) * 0.2f;
      signal.push_back(int16_t(std::lround(v * env * 12000.0f)));
    }
    // 330 silent frames, about 30 ms, follow each syllable, the last one included.
    signal.insert(signal.end(), kRate * 30 / 1000, 0);
  }
  SoundSpec wave;
  wave.name = name;
  wave.kind = SoundKind::Wave;
  wave.bits = 8;
  wave.rate = kRate;
  wave.frames = uint32_t(signal.size());
  wave.signal = signal;
  return SoundFile(wave);
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> VoiceWaveMembers() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> out;
  for (const std::string& n : VoiceWaveNameList()) out.emplace_back(n, VoiceWaveFile(n));
  return out;
}

}  // namespace datakit
