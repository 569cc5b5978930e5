/*
 * Checks DclImplode and DclExplode against each other and against fixed byte streams. Seeded
 * generators build the inputs, DclImplode packs them, and the Explode helper unpacks into a buffer
 * of a chosen capacity and trims it to the count DclExplode reports. The tests cover exact
 * streams, round trips in both modes and three dictionary sizes, bounds on the packed size,
 * refused arguments and malformed or cut streams. They share no state, so their order does not
 * matter.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/dcl.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FromString(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Leaves in out just the bytes the decoder reported as written, on failure too. The count starts
// at 12345 so that, with a small capacity such as 64, a decoder that left it untouched would trip
// the EXPECT_LE below.
DclResult Explode(const Bytes& stream, size_t capacity, Bytes& out) {
  out.assign(capacity, 0);
  size_t n = 12345;
  DclResult r = DclExplode(stream.data(), stream.size(), out.data(), capacity, &n);
  EXPECT_LE(n, capacity);
  out.resize(n);
  return r;
}

// The standard fixes the output of mt19937 for a given seed, and a plain modulo keeps the bytes
// the same across library implementations, which a standard distribution does not promise. An
// alphabet of 3 gives bytes 0 to 2.
Bytes RandomBytes(size_t n, uint32_t seed, unsigned alphabet = 256) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<uint8_t>(rng() % alphabet);
  return b;
}

// Appends whole words until n is reached and then cuts to exactly n, so the text may stop in
// mid-word.
Bytes SampleText(size_t n) {
  static const char* words[] = {"the ", "aircraft ", "climbs ", "to ", "angels ", "twelve, ", "turns ",
                                "north\r\n", "and ", "engages ", "ENEMY ", "fighters; ", "fuel: 42%\r\n"};
  std::mt19937 rng(7);
  std::string s;
  while (s.size() < n) s += words[rng() % std::size(words)];
  s.resize(n);
  return FromString(s);
}

// Inputs that exercise literals, short and long copies and copies at the dictionary's reach.
std::vector<std::pair<std::string, Bytes>> Inputs(unsigned dictSize) {
  std::vector<std::pair<std::string, Bytes>> inputs;
  inputs.push_back({"empty", {}});
  inputs.push_back({"one byte", {0x41}});
  inputs.push_back({"two bytes", {0xFF, 0x00}});
  inputs.push_back({"repetitive", FromString(std::string(300, 'x') + "abcabcabcabcab" + std::string(7, 'y'))});
  inputs.push_back({"random", RandomBytes(20000, 1)});
  inputs.push_back({"small alphabet", RandomBytes(20000, 2, 3)});
  inputs.push_back({"long run", Bytes(5000, 0)});
  Bytes periodic;  // overlapping copies whose distance is shorter than their length
  // With period 2, for instance, a match at distance 2 can run on for hundreds of bytes, so the
  // decoder must read bytes that the same copy has just written.
  for (unsigned period : {2u, 3u, 5u, 7u, 16u, 33u, 130u}) {
    Bytes unit = RandomBytes(period, 100 + period);
    for (size_t i = 0; i < 1400; ++i) periodic.push_back(unit[i % period]);
  }
  inputs.push_back({"periodic runs", periodic});
  inputs.push_back({"text", SampleText(30000)});
  // Random bytes hardly repeat by chance, so the long match for the second half lies exactly
  // dictSize bytes back.
  Bytes reach = RandomBytes(dictSize, 3);
  Bytes twice = reach;
  twice.insert(twice.end(), reach.begin(), reach.end());
  inputs.push_back({"copy at full reach", twice});
  Bytes beyond = RandomBytes(dictSize + 1, 4);
  beyond.insert(beyond.end(), beyond.begin(), beyond.begin() + 600);
  inputs.push_back({"copy just beyond reach", beyond});
  Bytes pairs;  // two-byte repeats near the 256-byte limit of short copies
  Bytes noise = RandomBytes(4000, 5);
  // A full group is 254 noise bytes plus the pair, 256 in total, so the pair recurs at distance
  // 256. The last group has 4000 - 3840 = 160 noise bytes, which puts its pair at distance 162.
  for (size_t i = 0; i < noise.size(); i += 256) {
    pairs.insert(pairs.end(), noise.begin() + i, noise.begin() + std::min(noise.size(), i + 254));
    pairs.push_back(0xAB);
    pairs.push_back(0xCD);
  }
  inputs.push_back({"short copies", pairs});
  return inputs;
}

TEST(Dcl, KnownStreamExplodes) {
  struct Case {
    const char* name;
    Bytes stream;
    std::string text;
  } cases[] = {
      {"plain literals and an overlapping copy", {0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F}, "AIAIAIAIAIAIA"},
      {"text literal of the shortest code", {0x01, 0x04, 0x3E, 0xE0, 0x1F}, " "},
      {"text literal of an 11-bit code", {0x01, 0x06, 0x20, 0x19, 0xF0, 0x0F}, std::string(1, '\0')},
  };
  // The first two bytes of a stream are its header: the mode, then a shift that gives the
  // dictionary size as 64 << shift, so 4 means 1024 and 6 means 4096.
  for (const auto& c : cases) {
    Bytes out;
    EXPECT_EQ(Explode(c.stream, 64, out), DclResult::Ok) << c.name;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.text) << c.name;
    // The compressor finds the same tokens for the same text.
    Bytes again = DclImplode(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size(),
                             static_cast<DclMode>(c.stream[0]), 64u << c.stream[1]);
    EXPECT_EQ(again, c.stream) << c.name;
  }
}

TEST(Dcl, RoundTripsInEveryModeAndDictionary) {
  for (DclMode mode : {DclMode::Binary, DclMode::Ascii}) {
    for (unsigned dict : {1024u, 2048u, 4096u}) {
      for (const auto& [name, input] : Inputs(dict)) {
        SCOPED_TRACE(name + " mode " + std::to_string(int(mode)) + " dict " + std::to_string(dict));
        Bytes packed = DclImplode(input.data(), input.size(), mode, dict);
        // Even the empty input must yield the two header bytes, and the checks below index them.
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(packed[0], uint8_t(mode));
        EXPECT_EQ(packed[1], dict == 1024 ? 4 : dict == 2048 ? 5 : 6);
        Bytes out;
        // The capacity is exactly the input size, so the decoder has to accept the end marker with
        // no spare room left.
        ASSERT_EQ(Explode(packed, input.size(), out), DclResult::Ok);
        EXPECT_TRUE(out == input);
      }
    }
  }
}

TEST(Dcl, CompressesWhatRepeats) {
  // Long runs go as a few maximal copies; a block repeated at the dictionary's full reach is
  // found; text codes beat plain bytes on text; random data grows only by the flag bits.
  Bytes run(100000, 'z');
  EXPECT_LT(DclImplode(run.data(), run.size(), DclMode::Binary, 4096).size(), 600u);
  for (unsigned dict : {1024u, 2048u, 4096u}) {
    Bytes block = RandomBytes(dict, 9);
    Bytes twice = block;
    twice.insert(twice.end(), block.begin(), block.end());
    size_t packed = DclImplode(twice.data(), twice.size(), DclMode::Binary, dict).size();
    // A literal costs nine bits, hence 9/8 of one block, and the second block must fit in the 40
    // spare bytes. For 1024 the limit is 1152 + 40 = 1192 bytes out of 2048.
    EXPECT_LT(packed, dict * 9 / 8 + 40) << dict;
  }
  Bytes text = SampleText(20000);
  size_t ascii = DclImplode(text.data(), text.size(), DclMode::Ascii, 4096).size();
  size_t binary = DclImplode(text.data(), text.size(), DclMode::Binary, 4096).size();
  EXPECT_LT(ascii, binary);
  EXPECT_LT(binary, text.size() / 3);
  Bytes noise = RandomBytes(10000, 11);
  // For 10000 bytes the limit is 11250 + 8, the 8 leaving room for the header and end marker.
  EXPECT_LE(DclImplode(noise.data(), noise.size(), DclMode::Binary, 4096).size(), noise.size() * 9 / 8 + 8);
}

// An empty result can only mean refusal here, because a valid call returns at least the header.
// The sizes 512 and 8192 lie one step outside the accepted 1024 to 4096.
TEST(Dcl, RejectsBadArguments) {
  uint8_t b = 1;
  EXPECT_TRUE(DclImplode(&b, 1, DclMode::Binary, 512).empty());
  EXPECT_TRUE(DclImplode(&b, 1, DclMode::Binary, 8192).empty());
  EXPECT_TRUE(DclImplode(&b, 1, static_cast<DclMode>(2), 1024).empty());
}

TEST(Dcl, MalformedStreamsFail) {
  // Decodes to 13 bytes: two literals and a copy of 11 from distance 2. A capacity of 12 therefore
  // stops inside the copy, and 1 stops after the first literal.
  const Bytes good = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F};
  struct Case {
    const char* name;
    Bytes stream;
    size_t capacity;
    DclResult result;
    // Output produced before the error still counts. The copy that reaches too far fails after two
    // literals, so 2 bytes are reported.
    size_t written;
  } cases[] = {
      {"empty", {}, 64, DclResult::Truncated, 0},
      {"one header byte", {0x00}, 64, DclResult::Truncated, 0},
      {"header only", {0x00, 0x04}, 64, DclResult::Truncated, 0},
      {"mode 2", {0x02, 0x04, 0x82}, 64, DclResult::BadMode, 0},
      {"mode 255", {0xFF, 0x06, 0x82}, 64, DclResult::BadMode, 0},
      {"dictionary 3", {0x00, 0x03, 0x82}, 64, DclResult::BadDictionary, 0},
      {"dictionary 7", {0x01, 0x07, 0x82}, 64, DclResult::BadDictionary, 0},
      {"copy before the start", {0x00, 0x04, 0x1F, 0x00}, 64, DclResult::BadData, 0},
      {"copy reaching one byte too far", {0x00, 0x04, 0x82, 0x24, 0x25, 0x9F, 0x80, 0x7F}, 64, DclResult::BadData, 2},
      {"output one byte short", good, 12, DclResult::OutputFull, 12},
      {"room for one literal", good, 1, DclResult::OutputFull, 1},
      {"no room", good, 0, DclResult::OutputFull, 0},
      {"literal cut", {0x00, 0x04, 0x82}, 64, DclResult::Truncated, 0},
      {"no end marker", {0x00, 0x04, 0x82, 0x24, 0x25, 0x8F}, 64, DclResult::Truncated, 13},
      {"end marker cut", {0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80}, 64, DclResult::Truncated, 13},
  };
  for (const auto& c : cases) {
    Bytes out;
    EXPECT_EQ(Explode(c.stream, c.capacity, out), c.result) << c.name;
    EXPECT_EQ(out.size(), c.written) << c.name;
  }
  // Every cut of a longer stream is caught, whatever the cut lands on.
  Bytes text = SampleText(3000);
  for (DclMode mode : {DclMode::Binary, DclMode::Ascii}) {
    Bytes packed = DclImplode(text.data(), text.size(), mode, 2048);
    // Cuts of 0 and 1 byte are in the table above, so this starts with the bare header. The
    // capacity holds the whole text, so OutputFull cannot hide a Truncated, and the bytes decoded
    // up to the cut must match the text.
    for (size_t cut = 2; cut < packed.size(); ++cut) {
      Bytes head(packed.begin(), packed.begin() + cut), out;
      ASSERT_EQ(Explode(head, text.size(), out), DclResult::Truncated) << cut;
      ASSERT_EQ(std::memcmp(out.data(), text.data(), out.size()), 0);
    }
  }
  EXPECT_STRNE(DclResultText(DclResult::BadData), DclResultText(DclResult::Truncated));
}

}  // namespace
