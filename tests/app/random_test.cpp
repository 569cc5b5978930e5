/*
 * Checks two pseudo-random generators against known sequences: a 15-bit one and a shuffled one
 * that returns values below a given range. RandomSeed restarts both and they keep their state
 * between calls, so each test seeds first, and the number and order of draws after that decide
 * what it sees.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/random.h"

namespace {

std::vector<int> RuntimeDraws(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.push_back(RandomRuntime());
  return v;
}

std::vector<int32_t> ShuffledDraws(int n, int32_t range = 2147483647) {
  std::vector<int32_t> v;
  for (int i = 0; i < n; ++i) v.push_back(RandomShuffled(range));
  return v;
}

}  // namespace

TEST(RandomRuntime, ReproducesTheClassicSequenceFromSeedOne) {
  RandomSeed(1);
  EXPECT_EQ(RuntimeDraws(10), (std::vector<int>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
}

TEST(RandomRuntime, NegativeSeedIsSignExtendedAndDrawsStayIn15Bits) {
  RandomSeed(-1);  // state 0xFFFFFFFF
  // Unsigned arithmetic wraps modulo 2^32: the product stands for -214013, the sum is 2316998, and
  // its upper half gives 35 as the first draw.
  uint32_t state = 0xFFFFFFFFu * 214013u + 2531011u;
  EXPECT_EQ(RandomRuntime(), static_cast<int>((state >> 16) & 0x7FFF));
  for (int i = 0; i < 100000; ++i) {
    int r = RandomRuntime();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
}

TEST(RandomBelow, ScalesOneRuntimeDraw) {
  struct Case {
    uint32_t n;
    uint32_t expected;  // first draw after seed 1 is 41
  } cases[] = {{100, 0}, {32768, 41}, {131072, 164}, {800, 1}, {0, 0}};
  // Expected is 41 * n / 32768 rounded down: 800 gives 1, 100 gives 0. Seeding again in each case
  // brings back the draw 41.
  for (const auto& c : cases) {
    RandomSeed(1);
    EXPECT_EQ(RandomBelow(c.n), c.expected) << c.n;
  }
}

TEST(RandomShuffled, MatchesTheMinimalStandardShuffleAndSeedsByMagnitude) {
  const std::vector<int32_t> fromOne{893351816, 197493099, 1624379149, 1137522503, 1998097157};
  RandomSeed(1);
  EXPECT_EQ(ShuffledDraws(5), fromOne);
  RandomSeed(0);  // starts from seed 1 as well
  EXPECT_EQ(ShuffledDraws(5), fromOne);

  RandomSeed(5);
  std::vector<int32_t> plus = ShuffledDraws(20);
  std::vector<int> plusRuntime = RuntimeDraws(5);
  RandomSeed(-5);
  EXPECT_EQ(ShuffledDraws(20), plus);
  EXPECT_NE(RuntimeDraws(5), plusRuntime);

  RandomSeed(12345);
  EXPECT_EQ(ShuffledDraws(8, 100), (std::vector<int32_t>{32, 2, 43, 20, 19, 42, 40, 77}));
}

TEST(RandomShuffled, EdgeRangesAndPercent) {
  RandomSeed(7);
  std::vector<int32_t> reference = ShuffledDraws(3);
  RandomSeed(7);
  EXPECT_EQ(RandomShuffled(0), 0);  // no draw
  EXPECT_EQ(RandomShuffled(-3), 0);
  EXPECT_EQ(RandomShuffled(1), 0);  // a draw that is always 0 but advances
  // Of the three calls above only the one with range 1 used up a draw, so these two match the
  // second and third of the reference.
  EXPECT_EQ(ShuffledDraws(2), std::vector<int32_t>(reference.begin() + 1, reference.end()));

  int hits50 = 0;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(RandomPercent(0), 0);
    ASSERT_EQ(RandomPercent(100), 1);
    ASSERT_EQ(RandomPercent(-1), 0);
    hits50 += RandomPercent(50);
    int32_t r = RandomShuffled(37);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 37);
  }
  EXPECT_NEAR(hits50, 1000, 150);
}
