// The effect table: a hand-written check of rows against what the game asks of them.
#include "sound/sound_fixture.h"

namespace soundtest {
namespace {

// Fills the effect table and compares chosen rows, field by field, with numbers written out by
// hand. The first loop uses each id as an index and checks the entry's limits, priority, timing
// and range; the lines after it spot-check second waves, behaviours and variant counts.
TEST(SfxTable, RowsCarryTheirNumbersAndBehaviours) {
  SfxEffectTableInit();
  struct Row {
    int id;
    const char* wave;
    uint32_t perOwner, total, priority;
    int32_t interval;
    uint32_t steal;
    float range;
  };
  const Row rows[] = {
      {0, nullptr, 0, 0, 0, 0, 0, 700},           {1, "P1Uar001.wav", 0, 1, 304, 0, 0, 2000},
      {57, nullptr, 0, 3, 336, 0, 500, 1000},     {58, "flakhit1.aif", 0, 3, 336, 0, 500, 1000},
      {79, "FirLoop1.aif", 1, 2, 320, -1, 0, 200}, {91, nullptr, 1, 3, 384, -1, 1000, 200},
      {92, nullptr, 1, 1, 512, -1, 0, 1000},      {121, "MGnFireE.aif", 1, 2, 368, -1, 0, 1000},
      {142, "CanHitE3.aif", 0, 1, 320, 0, 250, 1000},
  };
  for (const Row& r : rows) {
    const SoundEffect& e = SfxEffects[r.id];
    SCOPED_TRACE(r.id);
    EXPECT_EQ(e.id, uint32_t(r.id));
    // A null wave in the row means the entry must have none; EXPECT_STREQ is kept for real names
    // and compares text, not pointers.
    if (r.wave) EXPECT_STREQ(e.wave, r.wave);
    else EXPECT_EQ(e.wave, nullptr);
    EXPECT_EQ(e.perOwnerMax, r.perOwner);
    EXPECT_EQ(e.totalMax, r.total);
    EXPECT_EQ(e.priority, r.priority);
    EXPECT_EQ(e.interval, r.interval);
    EXPECT_EQ(e.stealAfter, r.steal);
    // The table holds the squared distance, so a range of 700 is expected as 490000.
    EXPECT_FLOAT_EQ(e.maxDistance2, r.range * r.range);
  }
  EXPECT_STREQ(SfxEffects[137].secondWave, "MGnHitI1.aif");
  EXPECT_EQ(SfxEffects[49].behaviour, SfxRicochetCallback);
  const uint32_t weights[6] = {0, 20, 20, 5, 2, 5};
  // Covers ids 50 to 55 in order, so 50 has no variants and 53 has 5.
  for (int i = 0; i < 6; i++) EXPECT_EQ(SfxEffects[50 + i].variantCount, weights[i]);
  EXPECT_EQ(SfxEffects[80].variantCount, 4u);
  EXPECT_EQ(SfxEffects[85].behaviour, nullptr);
}

}  // namespace
}  // namespace soundtest
