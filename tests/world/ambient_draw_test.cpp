// Deer, parachutes and foot soldiers drawn frame by frame on the software back-end.
#include <gtest/gtest.h>

#include "datakit/lib/terrain.h"
#include "draw_fixture.h"
#include "flight/infantry.h"
#include "gx/gxtex.h"
#include "render/ambient.h"
#include "render/model.h"
#include "render/ticks.h"
#include "world/events.h"

namespace {

using AmbientDraw = worldtest::TerrainDraw;

// Walks the whole registry without stopping at a match, so with several of a kind the last one met
// is returned. The name must belong to a type created as a BehaviourObject, since the cast is
// unchecked.
BehaviourObject* Find(const char* typeName) {
  BehaviourObject* found = nullptr;
  for (Entity* e = EntityFirst(); e; e = EntityNext())
    if (e->type && std::string(e->type->name) == typeName) found = static_cast<BehaviourObject*>(e);
  return found;
}

// Every frame timer's flag raised, as in a frame in which each period elapsed.
void AllTicks() {
  for (int& t : TickTimers.ticks) t = 1;
}

// Drains the whole queue instead of stopping at the first match, so a later call reports only
// events posted since this one.
bool DestroyPosted() {
  bool posted = false;
  while (const GameEvent* e = EventNext(EventGameQueue)) posted |= e->Type() == kEventEntityDestroyed;
  return posted;
}

TEST_F(AmbientDraw, LivingDeerLoopTheirWalkAndDyingDeerEnd) {
  // Half a tile back from the index, in tiles of 4004, is the middle of the sample tile.
  const float x = (datakit::kSampleTileX0 - 0.5f) * 4004.0f, z = (datakit::kSampleTileZ0 - 0.5f) * 4004.0f;
  DeerSpawn(x, 0, z, 9000, 0);
  BehaviourObject* deer = Find("DEER");
  ASSERT_NE(deer, nullptr);
  std::vector<int> frames;
  for (int i = 0; i < 8; i++) {
    AllTicks();
    DeerDraw(deer, 0);
    frames.push_back(deer->frame);
  }
  // The walk wraps from frame 6 to 1, not to 0, so the seventh and eighth draws show 1 and 2
  // again.
  EXPECT_EQ(frames, std::vector<int>({1, 2, 3, 4, 5, 6, 1, 2}));
  deer->partIndex = 1;  // killed
  frames.clear();
  for (int i = 0; i < 7; i++) {
    AllTicks();
    DeerDraw(deer, 0);
    frames.push_back(deer->frame);
  }
  // Death leaves the walk at frame 2 and jumps straight to 9, then climbs one frame per draw
  // without looping.
  EXPECT_EQ(frames, std::vector<int>({9, 10, 11, 12, 13, 14, 15}));
  // Throws away events already waiting, so that the check after Update can be met only by an event
  // Update posts itself.
  DestroyPosted();
  deer->Update(0.05f);
  EXPECT_TRUE(DestroyPosted());
}

TEST_F(AmbientDraw, ParachuteLandingTakesTwoTicksAFrameThenEnds) {
  const float x = (datakit::kSampleTileX0 - 0.5f) * 4004.0f, z = (datakit::kSampleTileZ0 - 0.5f) * 4004.0f;
  ParachuteSpawn(x, 900, z, 0, 0, 0, 0, 0, 0, 600, 0);
  BehaviourObject* p = Find("PARACHUTE");
  ASSERT_NE(p, nullptr);
  p->frame = 8;  // touched down
  std::vector<int> frames;
  // The frame limit ends the loop in the normal case; the 40 draws only keep a stuck animation
  // from running for ever.
  for (int i = 0; i < 40 && p->frame < p->frameLimit; i++) {
    AllTicks();
    ParachuteDraw(p, 0);
    frames.push_back(p->frame);
  }
  // Frame 8 is seen once, frames 9 to 19 twice each and 20 once: 1 + 22 + 1 = 24 draws, well
  // within the 40 allowed.
  std::vector<int> expected = {8};
  for (int f = 9; f <= 19; f++) expected.insert(expected.end(), {f, f});
  expected.push_back(20);
  EXPECT_EQ(frames, expected);
  DestroyPosted();
  // Drawing only advances the frame. It is the Update after the limit is reached that posts the
  // destroy event.
  p->Update(0.05f);
  EXPECT_TRUE(DestroyPosted());
}

TEST_F(AmbientDraw, KilledParachutistEndsAfterFrame12) {
  const float x = (datakit::kSampleTileX0 - 0.5f) * 4004.0f, z = (datakit::kSampleTileZ0 - 0.5f) * 4004.0f;
  ParachuteSpawn(x, 900, z, 0, 0, 0, 0, 0, 0, 600, 0);
  BehaviourObject* p = Find("PARACHUTE");
  ASSERT_NE(p, nullptr);
  // Set up by hand at frame 10 with partIndex 1, the killed state, to start just before the early
  // end.
  p->frame = 10;
  p->partIndex = 1;
  std::vector<int> frames;
  for (int i = 0; i < 10 && p->frame < p->frameLimit; i++) {
    AllTicks();
    ParachuteDraw(p, 0);
    frames.push_back(p->frame);
  }
  // The draw that would move on from 11 to 12 goes to 20 instead, which is the limit and ends the
  // loop after four draws.
  EXPECT_EQ(frames, std::vector<int>({10, 11, 11, 20}));  // frame 12 is never shown
}

}  // namespace

// The figures of both sides find their textures in the data kit's world: none is said missing
// and both are in the context's texture list after one draw each.
TEST_F(AmbientDraw, FootSoldiersOfBothSidesFindTheirTextures) {
  const float x = (datakit::kSampleTileX0 - 0.5f) * 4004.0f, z = (datakit::kSampleTileZ0 - 0.5f) * 4004.0f;
  // A failed texture load is reported on stderr, so the output of both draws is captured and
  // searched.
  testing::internal::CaptureStderr();
  for (int side : {1, 2}) {
    // The side also spaces the figures: side 1 stands 10 along z and side 2 stands 20.
    ASSERT_EQ(SoldierSpawnRunning(x, 0, z + 10.0f * side, side), 1);
    Entity* soldier = nullptr;
    // The side is matched as well as the name, because on the second pass the first soldier is
    // still in the registry.
    for (Entity* e = EntityFirst(); e; e = EntityNext())
      if (e->type && std::string(e->type->name) == "HUMANRUN" && e->side == side) soldier = e;
    ASSERT_NE(soldier, nullptr);
    AllTicks();
    InfantryDraw(soldier, 0);
  }
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("Texture load failed"), std::string::npos) << said;
  EXPECT_NE(GXFindTexture("USTroop"), nullptr);
  EXPECT_NE(GXFindTexture("GermTroop128"), nullptr);
}
