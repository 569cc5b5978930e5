/*
 * Two independent generators share one state record: a linear congruential one behind
 * RandomRuntime and RandomBelow, and a shuffled one behind RandomShuffled and RandomPercent.
 * RandomSeed restarts both, while a source set by RandomSetSource replaces only the runtime draws.
 */
#include "app/random.h"

namespace {

struct RandomState {
  uint32_t runtime = 1;      // the runtime generator's state
  int32_t seed = -1;         // shuffled generator: <= 0 asks for a fresh initialisation
  int32_t last = 0;          // its last output
  int32_t table[32] = {};    // its shuffle table
  RandomSourceFn source = nullptr;  // a test's runtime draws, when set
};

RandomState Random;

constexpr int32_t kModulus = 2147483647;  // 2^31 - 1

// 16807 * s mod (2^31 - 1) without overflow (Schrage's method).
int32_t MinimalStandardNext(int32_t s) {
  int32_t k = s / 127773;
  s = 16807 * (s - k * 127773) - 2836 * k;
  if (s < 0) s += kModulus;
  return s;
}

}  // namespace

void RandomSeed(int16_t seed) {
  Random.runtime = static_cast<uint32_t>(static_cast<int32_t>(seed));
  int32_t magnitude = seed < 0 ? -static_cast<int32_t>(seed) : seed;
  // Zero or negative makes RandomShuffled rebuild its table; seeds 5 and -5 therefore give the
  // same shuffled sequence.
  Random.seed = -magnitude;
}

void RandomSetSource(RandomSourceFn source) { Random.source = source; }

int RandomRuntimeStep(uint32_t* state) {
  *state = *state * 214013u + 2531011u;
  return static_cast<int>((*state >> 16) & 0x7FFF);
}

int RandomRuntime() {
  if (Random.source) return Random.source() & 0x7FFF;
  return RandomRuntimeStep(&Random.runtime);
}

int32_t RandomShuffled(int32_t n) {
  if (n < 1) return 0;
  if (Random.seed <= 0 || Random.last == 0) {
    int64_t s = -static_cast<int64_t>(Random.seed);
    Random.seed = s < 1 ? 1 : static_cast<int32_t>(s);
    // The first eight values only warm the generator up; the other 32 fill the table.
    for (int j = 39; j >= 0; --j) {
      Random.seed = MinimalStandardNext(Random.seed);
      if (j < 32) Random.table[j] = Random.seed;
    }
    Random.last = Random.table[0];
  }
  Random.seed = MinimalStandardNext(Random.seed);
  // The previous output picks the slot, which is then refilled with the new value.
  int j = Random.last / 67108864;  // 2^26: 0 .. 31
  Random.last = Random.table[j];
  Random.table[j] = Random.seed;
  return Random.last % n;
}

int RandomPercent(int16_t percent) {
  // A percent of 0 or less never succeeds, 100 or more always.
  return static_cast<uint16_t>(RandomShuffled(100)) < percent ? 1 : 0;
}

// Scales a 15-bit draw: 16384 with n = 10 gives 5. The product fits 32 bits for n up to 131076.
uint32_t RandomBelow(uint32_t n) { return (static_cast<uint32_t>(RandomRuntime()) * n) >> 15; }
