// Data kit: the radio's voice data. A small assembler of compiled voice scripts (".vo"), the
// writer of the voice sound table "voicesounds.bin", the sample world's 39 scripts and its
// table (four voice sets), and the syllable-like waves of every phrase for the sound library.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datakit {

// One entry of the voice sound table: the wave name of each voice set (empty: none in that
// set) and the caption text.
struct VoiceSoundSpec {
  std::string names[4];
  std::string caption;
};
std::vector<uint8_t> VoiceSoundsFile(const std::vector<VoiceSoundSpec>& entries);

// Assembles a compiled voice script. Blocks are laid out as they are emitted: a block's
// statements are consecutive and its last one carries the last bit, so the blocks that a
// statement names (call targets, case blocks, subroutines) are emitted before it.
class VoiceScriptAsm {
 public:
  struct Op {
    uint32_t kind;   // 1 literal, 3 call, 4 argument (1..9, 10 speaker, 11 nationality)
    uint32_t value;
  };
  struct Case {
    uint32_t comparison;  // 1 >, 2 <, 4 ==, 5 >=, 6 <=, 7 !=, 8 always
    uint32_t value;
    uint32_t block;       // first statement of the case's block
    bool viaOperand = false;  // the value in an operand word of its own, not inline
  };
  struct Statement {
    uint32_t id;  // 1 sound, 2 random, 3 playsubroutine, 4 switch, 5 delay, 6 error
    std::vector<Op> ops;
    std::vector<Case> cases;
  };
  static Op Lit(uint32_t v) { return {1, v}; }
  static Op Arg(uint32_t n) { return {4, n}; }
  static Op Call(uint32_t statement) { return {3, statement}; }
  static Statement Sound(uint32_t id) { return {1, {Lit(id), Lit(0)}, {}}; }
  static Statement SoundOf(Op id) { return {1, {id, Lit(0)}, {}}; }
  static Statement Random(uint32_t a, uint32_t b) { return {2, {Lit(a), Lit(b)}, {}}; }
  static Statement Delay(uint32_t ms) { return {5, {Lit(ms)}, {}}; }
  static Statement Error(uint32_t line) { return {6, {Lit(line)}, {}}; }
  static Statement Play(uint32_t sub, std::vector<Op> args);
  static Statement Switch(Op value, std::vector<Case> cases) { return {4, {value}, std::move(cases)}; }

  uint32_t Block(const std::vector<Statement>& statements);  // first statement's index
  uint32_t Subroutine(uint32_t firstStatement);               // the subroutine's number
  void Main(uint32_t firstStatement) { main_ = firstStatement; }
  std::vector<uint8_t> Bytes() const;

 private:
  std::vector<uint32_t> statements_, operands_, cases_;
  std::vector<uint16_t> subroutines_;
  uint32_t main_ = 0;
};

// The sample world's table, its 39 scripts (file name, bytes; index = kind - 1, kinds 1 and 11
// sharing one) and arguments each kind's callers pass.
const std::vector<VoiceSoundSpec>& SampleVoiceSounds();
std::vector<std::pair<std::string, std::vector<uint8_t>>> SampleVoiceScripts();
std::vector<int32_t> SampleVoiceArgs(int kind);
// The first kind whose script has the file name (any case), or 0.
int VoiceScriptKind(const std::string& fileName);
// Every wave name the table yields in any voice set (expanded), once each.
std::vector<std::string> VoiceWaveNameList();
// A phrase wave: a few voiced syllables, pitched by its voice set.
std::vector<uint8_t> VoiceWaveFile(const std::string& name);
std::vector<std::pair<std::string, std::vector<uint8_t>>> VoiceWaveMembers();

}  // namespace datakit
