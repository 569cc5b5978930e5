// The board back-end's texture-memory manager: block lists, rounding, best fit, 2 MB
// boundaries, compaction, the second unit and the reset after the last free.
#include "gx/glide/glide.h"
#include "glide_fixture.h"

namespace {

using glidetest::GlideContext;

constexpr uint32_t MB = 0x100000;

struct Blocks {
  std::vector<std::pair<uint32_t, uint32_t>> free, used;  // (start, size)
};

Blocks Of(int unit) {
  Blocks b;
  const GlideTexMemUnit* u = GlideTexMemUnitOf(unit);
  for (int i = 0; i < u->blockCount; ++i) {
    const GlideTexBlock& k = u->lists[u->current][i];
    (k.InUse() ? b.used : b.free).push_back({k.start, k.Size()});
  }
  return b;
}

class TexMem : public GlideContext {
 protected:
  // A board of `units` units with unit 0 at [0, high0) and unit 1 at [0, high1).
  void Board(int units, uint32_t high0, uint32_t high1 = 0x200000) {
    board.texelUnits = units;
    board.texMin[0] = board.texMin[1] = 0;
    board.texMax[0] = high0;
    board.texMax[1] = high1;
    Open();
  }
  // Allocates on unit 0 only; answers the start address or -1.
  int64_t Take(uint32_t size, int request = 0, int* unit = nullptr) {
    uint32_t start = 0xDEADu;
    int32_t glideUnit = -5, index = -5;
    if (GlideTexMemAlloc(&start, &glideUnit, &index, request, size) != -1) {
      EXPECT_EQ(start, 0xDEADu) << "outputs untouched on failure";
      return -1;
    }
    EXPECT_EQ(glideUnit, index);
    if (unit) *unit = index;
    return start;
  }
};

TEST_F(TexMem, UnitsStartAsTwoMegabyteBlocks) {
  Board(1, 0x300000);
  Blocks b = Of(0);
  EXPECT_EQ(b.free, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2 * MB}, {2 * MB, MB}}));
  EXPECT_EQ(GlideTexMemUnitOf(1)->blockCount, 0) << "a one-unit board has no second unit";
  EXPECT_EQ(C().textureUnits, 1);
}

TEST_F(TexMem, SizesRoundUpToEightAndBestFitPicksTheSmallestBlock) {
  Board(1, 0x400000);
  EXPECT_EQ(Take(100), 0);  // 104 bytes at the first of two equal blocks
  EXPECT_EQ(Take(100), 104);
  EXPECT_EQ(Of(0).used, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 104}, {104, 104}}));
  EXPECT_EQ(Take(8), 208);
}

TEST_F(TexMem, SmallRequestGoesToTheSmallerTailBlock) {
  Board(1, 0x300000);
  EXPECT_EQ(Take(100), 2 * MB);
}

TEST_F(TexMem, ExactFitEndsTheScanAndEqualSizesKeepTheFirst) {
  struct Case {
    uint32_t request;
    int64_t expected;  // offset from the first 8 KB hole
  };
  for (Case k : {Case{8192, 0}, Case{6144, 0}, Case{32768, -(32768 + 8) }}) {
    Board(1, 0x400000);
    // Holes of 32 KB, 8 KB and 8 KB, each followed by an 8-byte block kept in use.
    int64_t a = Take(32768);
    Take(8);
    int64_t b = Take(8192);
    Take(8);
    int64_t c = Take(8192);
    Take(8);
    for (int64_t at : {a, b, c}) GlideTexMemFree(0, uint32_t(at));
    EXPECT_EQ(Take(k.request), b + k.expected) << k.request;
    GXDestroyContext(&context_);
    open_ = false;
  }
}

TEST_F(TexMem, FreeBlocksNeverMergeAcrossATwoMegabyteBoundary) {
  Board(1, 0x400000);
  ASSERT_EQ(Take(MB), 0);
  ASSERT_EQ(Take(MB), MB);
  ASSERT_EQ(Take(MB), 2 * MB);
  ASSERT_EQ(Take(MB), 3 * MB);
  GlideTexMemFree(0, MB);
  GlideTexMemFree(0, 2 * MB);
  EXPECT_EQ(Take(MB + MB / 2), -1) << "neighbours on both sides of the boundary";
  // Within one 2 MB region the same holes do merge once an allocation needs it.
  GlideTexMemFree(0, 0);
  EXPECT_EQ(Take(MB + MB / 2), 0);
  EXPECT_EQ(Of(0).free.front(), (std::pair<uint32_t, uint32_t>{MB + MB / 2, MB / 2}));
}

TEST_F(TexMem, EitherUnitRequestSpillsToTheSecondUnit) {
  Board(2, 0x200000, 0x200000);
  int unit = -1;
  EXPECT_EQ(Take(2 * MB, -1, &unit), 0);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(Take(2 * MB, -1, &unit), 0);
  EXPECT_EQ(unit, 1);
  EXPECT_EQ(Take(8, -1), -1);
  EXPECT_EQ(Take(8, 1), -1);
}

TEST_F(TexMem, OneUnitBoardKeepsEveryRequestOnUnitZero) {
  Board(1, 0x200000);
  int unit = -1;
  EXPECT_EQ(Take(MB, -1, &unit), 0);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(Take(MB, -1, &unit), MB);
  EXPECT_EQ(unit, 0);
  EXPECT_EQ(Take(8, -1), -1);
}

TEST_F(TexMem, LastFreeResetsTheUnitAndTheHighestBlockCanBeFreed) {
  Board(1, 0x400000);
  ASSERT_EQ(Take(2 * MB), 0);
  ASSERT_EQ(Take(2 * MB), 2 * MB);  // the last entry of the list
  GlideTexMemFree(0, 2 * MB);
  EXPECT_EQ(Of(0).free, (std::vector<std::pair<uint32_t, uint32_t>>{{2 * MB, 2 * MB}}));
  GlideTexMemFree(0, 2 * MB);  // already free: nothing changes
  EXPECT_EQ(GlideTexMemUnitOf(0)->live, 1);
  ASSERT_EQ(Take(100), 2 * MB);
  ASSERT_EQ(Take(100), 2 * MB + 104);
  GlideTexMemFree(0, 0);
  GlideTexMemFree(0, 2 * MB);
  GlideTexMemFree(0, 2 * MB + 104);
  EXPECT_EQ(Of(0).free, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 2 * MB}, {2 * MB, 2 * MB}}));
  EXPECT_EQ(Take(100), 0) << "a fresh unit starts again at its low address";
}

TEST_F(TexMem, FullBlockListRefusesAllocations) {
  Board(1, 0x200000);
  int taken = 0;
  while (Take(8) != -1) ++taken;
  EXPECT_EQ(taken, kGlideTexBlocks - 2) << "the list stops at 999 entries";
  EXPECT_EQ(GlideTexMemUnitOf(0)->blockCount, kGlideTexBlocks - 1);
}

}  // namespace
