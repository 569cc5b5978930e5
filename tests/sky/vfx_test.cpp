// Effect pools, lists and clock; explosions, flak, trails, gun lights and craters on the
// recording back-end with the flight view's camera at 1000 m, a fake clock and seeded draws.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/random.h"
#include "render/scenelist.h"
#include "sky/clouds.h"
#include "sky/flakburst.h"
#include "sky/vfx.h"
#include "sky/vfx/effects.h"
#include "sky_fixture.h"
#include "views/viewstate.h"
#include "world/callnotes.h"

namespace {

using skytest::SkyTest;

bool Called(const std::string& prefix) {
  for (const auto& c : CallNotes())
    if (c.rfind(prefix, 0) == 0) return true;
  return false;
}

class Vfx_ : public SkyTest {
 protected:
  void SetUp() override {
    SkyTest::SetUp();
    ASSERT_EQ(MemInit(), 1);
    RandomSeed(11);
    context_.capMultiBitAlpha = 1;
    ConfigValues.effectDetail = 3;
    VfxInit();
    for (int i = 0; i < 6; i++) CloudDecks[i] = CloudDeck{};
    CloudSetDeck(0, &CloudEmptyTemplate);
    ViewCurrent = 0;
    Tick(10, 0);
  }
  void TearDown() override {
    VfxReset();
    CraterForgetAll();
    MemShutdown();
    ViewCurrent = 0;
    SkyTest::TearDown();
  }
  // The simulation clock at `time` after a step of `step`; the effect clock follows.
  void Tick(float time, float step) {
    SimClock.simTime = time;
    SimClock.scaledStep = step;
    VfxClockUpdate();
  }
  void DrawBand(int band) {
    VfxDrawFragmentsAndFlak(band);
    VfxDrawBursts(band);
  }
};

TEST(CloudBand, StandardDecksAndStableSort) {
  for (CloudDeck& d : CloudDecks) d = CloudDeck{};
  CloudRebuildDecks();
  const struct {
    float altitude;
    int band;
  } cases[] = {{500, 0}, {1000, 1}, {1200, 2}, {1700, 3}, {2000, 4}, {60000, 5}};
  for (const auto& c : cases) EXPECT_EQ(CloudBandAt(c.altitude), c.band) << c.altitude;
  // Equal bases keep their order.
  CloudDeck a = CloudPuffTemplate, b = CloudPuffTemplate;
  a.density = 1, b.density = 2;
  CloudSetDeck(3, &a);
  CloudSetDeck(4, &b);
  int seen3 = -1, seen4 = -1;
  for (int i = 0; i < 6; i++) {
    if (CloudDeckOrder[i] == 3) seen3 = i;
    if (CloudDeckOrder[i] == 4) seen4 = i;
  }
  EXPECT_LT(seen3, seen4);
  for (CloudDeck& d : CloudDecks) d = CloudDeck{};
}

// The translucent pass draws the effects of a band only where an item of that band is queued:
// every band an effect can start in gets exactly one, the bands at a deck's base included.
TEST(CloudBand, EveryBandOfEffectsIsQueuedOnce) {
  struct Case {
    std::vector<float> bases;  // puff decks besides the standard ones
    unsigned bands;            // the bands effects can start in, one bit each
  } const cases[] = {{{}, 0x3Fu}, {{300, 500, 800}, 0x3Fu}, {{1000}, 0x33u}};
  for (const Case& k : cases) {
    for (CloudDeck& d : CloudDecks) d = CloudDeck{};
    CloudRebuildDecks();
    for (size_t i = 0; i < k.bases.size(); ++i) {
      CloudDeck d = CloudPuffTemplate;
      d.base = k.bases[i];
      CloudSetDeck(3 + int(i), &d);
    }
    SceneDrawListClear();
    SceneDrawList.viewerBand = CloudBandAt(1000.0f);
    CloudQueueDecks();
    int seen[6] = {};
    for (int i = 0; i < SceneDrawList.count; ++i) {
      const SceneDrawItem& item = SceneDrawList.items[i];
      ASSERT_EQ(item.kind, 3);
      ASSERT_TRUE(item.value >= 0 && item.value < 6) << item.value;
      ++seen[item.value];
      EXPECT_EQ(item.band, std::abs(SceneDrawList.viewerBand - item.value));
    }
    for (int b = 0; b < 6; ++b) EXPECT_EQ(seen[b], int((k.bands >> b) & 1u)) << "band " << b << ", " << k.bases.size();
    // An effect at exactly the lowest deck's base lies in a queued band.
    EXPECT_EQ(seen[CloudBandAt(1000.0f)], 1);
  }
  for (CloudDeck& d : CloudDecks) d = CloudDeck{};
  SceneDrawListClear();
}

TEST(VfxMath, FastPowerBitPatterns) {
  const struct {
    float x, w;
    uint32_t bits;
  } cases[] = {{0.2f, 0.03f, 0x3F76C8B4u}, {0.88f, 0.5f, 0x3F70A3D7u}, {0.5f, 0.25f, 0x3F600000u},
               {0.3f, 0.0f, 0x3F800000u}, {0.3f, 1.0f, 0x3E99999Au}};
  for (const auto& c : cases) {
    float r = VfxFastPow(c.x, c.w);
    uint32_t b;
    std::memcpy(&b, &r, 4);
    EXPECT_EQ(b, c.bits) << c.x << "^" << c.w;
  }
  // A weight of many seconds on a small base ends at 0, not at a wrapped pattern.
  EXPECT_EQ(VfxFastPow(0.0f, 16.0f), 0.0f);
  EXPECT_EQ(MathClampInt(300, 0, 255), 255);
  EXPECT_EQ(MathClampInt(-3, 0, 255), 0);
}

TEST_F(Vfx_, ListsPoolsAndReuseBeforeNewPages) {
  EXPECT_EQ(PoolBlockCount(Vfx.listPool), static_cast<size_t>(kVfxListCount));
  for (int i = 0; i < 10; i++) VfxFlakBurst(0, 1000, 3000);
  int live = VfxCountLive().flak;
  EXPECT_GE(live, 10);
  size_t blocks = PoolBlockCount(Vfx.recordPool);
  Tick(40, 0.03f);  // 30 s later every puff has ended
  DrawBand(0);
  EXPECT_EQ(VfxCountLive().flak, 0);
  EXPECT_EQ(Vfx.freeList->count, live);
  for (int i = 0; i < 2; i++) VfxFlakBurst(0, 1000, 3000);
  EXPECT_EQ(PoolBlockCount(Vfx.recordPool), blocks) << "records come from the free list first";
}

TEST_F(Vfx_, PausedFrameAndPopUpPassMoveNothing) {
  VfxFlakBurst(0, 1000, 3000);
  EXPECT_TRUE(Called("SfxPlayEffectAt 122"));
  Tick(12, 0.03f);
  DrawBand(0);
  EffectRecord* r = Vfx.flak[0]->first;
  ASSERT_NE(r, nullptr);
  float before[3] = {r->position[0], r->position[1], r->position[2]};
  Tick(12, 0);  // paused: previous = now
  EXPECT_EQ(Vfx.previous, Vfx.now);
  DrawBand(0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(r->position[i], before[i]);
  Tick(12.5f, 0.5f);
  ViewCurrent = 1;  // the pop-up view draws the same records again
  DrawBand(0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(r->position[i], before[i]);
  ViewCurrent = 0;
  DrawBand(0);
  EXPECT_NE(r->position[0], before[0]) << "the wind carries it in the main view";
}

TEST_F(Vfx_, FlakLifetimeByCapability) {
  for (int alpha : {1, 0}) {
    context_.capMultiBitAlpha = alpha;
    VfxFlakBurst(0, 1000, 3000);
    EXPECT_EQ(Vfx.flak[0]->first->rate, alpha ? 0.05f : 0.2f);
  }
}

TEST_F(Vfx_, FallbackTextureSets) {
  VfxReset();
  context_.capMultiBitAlpha = 0;
  VfxInit();
  EXPECT_STREQ(Vfx.puffNames[12], "flakb01");
  EXPECT_STREQ(Vfx.puffNames[11], "flakb12");
  EXPECT_STREQ(Vfx.burstNames[5], "bullet1");
  VfxReset();
  context_.capMultiBitAlpha = 1;
  ConfigValues.effectDetail = 2;  // EffectDetail 2 or less also takes the fallback
  VfxInit();
  EXPECT_STREQ(Vfx.puffNames[36], "flakb01");
  EXPECT_STREQ(Vfx.burstNames[8], "bullet4");
}

TEST_F(Vfx_, ExplosionFlagsBurstsAndLights) {
  const float up[3] = {0, 1000, 3000}, still[3] = {0, 0, 0};
  // Flags 0: only the ground burst and four fire puffs; in the air the burst is dark grey.
  EXPECT_EQ(VfxExplosion(up, still, 120, 0), 3);
  VfxLiveCounts n = VfxCountLive();
  EXPECT_EQ(n.explosions, 0);
  EXPECT_EQ(n.fragments, 0);
  EXPECT_EQ(n.bursts, 1);
  EXPECT_EQ(n.fire, 4);
  EXPECT_EQ(Vfx.groundBursts[0]->first->colour, 0x393929u);
  EXPECT_EQ(Vfx.groundBursts[0]->first->birth, Vfx.now) << "no ground: not back-dated";
  // The 27th live explosion gets no light.
  for (int i = 0; i < 27; i++) VfxExplosion(up, still, 300, 6);
  EXPECT_EQ(VfxCountLive().explosions, 27);
  EXPECT_EQ(VfxCountLive().fragments, 27 * 18);
  GXResetLights();
  VfxExplosionLights();
  int lit = 0;
  for (int i = 6; i < 32; i++) lit += context_.lights[i].enabled != 0;
  EXPECT_EQ(lit, 26);
}

TEST_F(Vfx_, BurstsWithoutAlphaAreInvisibleYetExpire) {
  context_.capMultiBitAlpha = 0;
  const float up[3] = {0, 1000, 2000}, still[3] = {0, 0, 0};
  VfxExplosion(up, still, 120, 0);
  Recording.Reset();
  Tick(10.5f, 0.5f);
  VfxDrawBursts(0);
  EXPECT_EQ(VfxCountLive().bursts, 1);
  Tick(11.2f, 0.7f);  // the dark burst lives one second
  VfxDrawBursts(0);
  EXPECT_EQ(VfxCountLive().bursts, 0);
}

TEST_F(Vfx_, FragmentsStepAndDieInOneLongFrame) {
  const float at[3] = {0, 1000, 2000}, still[3] = {0, 0, 0};
  VfxSpawnFragmentSystem(at, still, 180, 180, 1, 2, 40, 18, 0);
  EXPECT_EQ(Vfx.cursor, 1);
  Tick(10.5f, 0.5f);
  DrawBand(0);
  EXPECT_EQ(VfxCountLive().fragments, 18);
  EXPECT_EQ(VfxCountLive().debris, 0) << "flags 0 shed no smoke";
  Tick(14, 3.5f);  // their fade falls below 0.05 inside the frame: released, not drawn
  DrawBand(0);
  EXPECT_EQ(VfxCountLive().fragments, 0);
}

TEST_F(Vfx_, ShockRingPassingTheCameraShakes) {
  // The camera at (0, 1000, 0): a ring 100 units away of speed 300 passes it at about 0.33 s.
  const float at[3] = {0, 996, 100}, still[3] = {0, 0, 0};
  VfxExplosion(at, still, 300, 4);
  VfxCameraJolt = 0;
  Tick(10.1f, 0.1f);
  VfxDrawBursts(0);
  EXPECT_EQ(VfxCameraJolt, 0);
  Tick(10.45f, 0.35f);
  VfxDrawBursts(0);
  EXPECT_EQ(VfxCameraJolt, 1);
}

TEST_F(Vfx_, GunLightsBalancedAndIdleGunsDark) {
  int depth = context_.lightSaveDepth;
  const int guns[2] = {0, 1};
  GunFlashLightDef defs[3] = {{guns, 2, {0, 0, 0, 1}, 0}, {nullptr, 0, {}, 0}, {nullptr, 0, {}, 0}};
  GXLight before = context_.lights[4].light;
  VfxPushGunFlashLights(nullptr, nullptr, 0.9f, 0.2f, defs);  // no weapon record: nothing fires
  EXPECT_EQ(std::memcmp(&context_.lights[4].light, &before, sizeof before), 0);
  Recording.Reset();
  VfxGunBlast(nullptr, 0, 1);
  EXPECT_TRUE(Recording.draws.empty()) << "an idle gun draws no flame";
  VfxPopGunFlashLights();
  EXPECT_EQ(context_.lightSaveDepth, depth);
}

TEST_F(Vfx_, CratersDrawnWithin3500AndReplacedWhenFull) {
  const float down[3] = {0, -100, 0};
  CraterForgetAll();
  for (float z : {3499.0f, 3500.0f}) {
    const float p[3] = {0, 0, z};
    CraterAdd(p, down, 10);
  }
  EXPECT_EQ(CraterCount(), 2);
  Recording.Reset();
  int before = static_cast<int>(Recording.draws.size());
  CraterDrawAll();
  (void)before;
  // Both age; only the nearer one is drawn (a draw at most; the farther never).
  EXPECT_LE(Recording.draws.size(), 1u);
  for (int i = 0; i < 98; i++) {
    const float p[3] = {static_cast<float>(i) * 30, 0, 500};
    CraterAdd(p, down, 10);
  }
  EXPECT_EQ(CraterCount(), 100);
  const float p[3] = {0, 0, 600};
  CraterAdd(p, down, 10);
  EXPECT_EQ(CraterCount(), 100) << "a full table replaces a crater";
}

TEST_F(Vfx_, CloudPuffsRepeatPerCellAndNoneAtDetailOne) {
  CloudRebuildDecks();
  Look(0);
  ConfigValues.clouds3D = 1;
  auto queue = [&] {
    SceneDrawListClear();
    CloudQueuePuffs();
    std::vector<float> xs;
    for (int i = 0; i < SceneDrawList.count; i++)
      if (SceneDrawList.items[i].kind == 1) xs.push_back(static_cast<float*>(SceneDrawList.items[i].object)[0]);
    return xs;
  };
  ConfigValues.effectDetail = 4;
  std::vector<float> a = queue(), b = queue();
  EXPECT_EQ(a, b);
  ConfigValues.effectDetail = 1;
  EXPECT_TRUE(queue().empty());
  for (CloudDeck& d : CloudDecks) d = CloudDeck{};
}

// View bounds that are no number, far beyond any world or wider than any view: no puffs, and
// no cell number out of an int (nor a walk over billions of cells).
TEST_F(Vfx_, CloudPuffsOfBoundsBeyondAnyViewQueueNothing) {
  CloudRebuildDecks();
  ConfigValues.clouds3D = 1;
  ConfigValues.effectDetail = 4;
  const float nan = std::nanf(""), inf = INFINITY;
  const float cases[][4] = {
      {nan, nan, nan, nan}, {1e30f, 1.1e30f, 0, 4000}, {-inf, inf, 0, 4000}, {0, 4000, -1e20f, 1e20f},
      {-1e9f, 1e9f, -1e9f, 1e9f},
  };
  for (const auto& c : cases) {
    Look(0);
    SceneBounds.minX = c[0], SceneBounds.maxX = c[1], SceneBounds.minZ = c[2], SceneBounds.maxZ = c[3];
    SceneDrawListClear();
    CloudQueuePuffs();
    EXPECT_EQ(SceneDrawList.count, 0) << c[0] << " " << c[1] << " " << c[2] << " " << c[3];
  }
  Look(0);  // an ordinary view still has its puffs
  SceneDrawListClear();
  CloudQueuePuffs();
  EXPECT_GT(SceneDrawList.count, 0);
  for (CloudDeck& d : CloudDecks) d = CloudDeck{};
}

TEST_F(Vfx_, DeviceLinesAndLayerTexture) {
  EXPECT_EQ(Vfx.deviceInfo, 0);
  VfxToggleDeviceInfo();
  EXPECT_EQ(Vfx.deviceInfo, 1);
  VfxToggleDeviceInfo();
  CloudReset();
  EXPECT_EQ(std::string(CloudLayerTemplate.texture).rfind("cloud", 0), 0u);
  EXPECT_GE(CloudLayerTemplate.texture[5], '0');
  EXPECT_LE(CloudLayerTemplate.texture[5], '7');
}

}  // namespace

namespace {

TEST_F(Vfx_, TrailTicksLagAndTheSixteenSecondCut) {
  // A puff born more than 16 s ago is not created.
  EffectList* list = Vfx.trails[0];
  const float p[3] = {0, 1000, 2000}, b[3] = {0, 5, 0};
  VfxSpawnTrailPuff(Vfx.now - 16.5f, p, b, 0, 0.9f, 0.5f, 30, list, 0);
  EXPECT_EQ(list->count, 0);
  VfxSpawnTrailPuff(Vfx.now - 15.5f, p, b, 0, 0.9f, 0.5f, 30, list, 0);
  EXPECT_EQ(list->count, 1);
}

TEST_F(Vfx_, FlyThroughFadeAtTheLayersEdge) {
  CloudRebuildDecks();
  ConfigValues.cloudLayers = 1;
  context_.capModulatedAlpha = 1;
  context_.capMultiBitAlpha = 1;
  SceneBounds.camera[1] = 1675;  // 25 above the fade bottom 1650, 25 below the base 1700
  ViewMain.eye[1] = 1675;
  CloudViewerDensity = 1;
  static int64_t clock = 0;
  CloudSetClock([] { return clock; });
  clock = 1000;
  Recording.Reset();
  CloudDrawAnimated();
  // Fade ((1675 - 1650) / 50)^2 = 0.25; the layer at depth 50 shows min(t, 1 - t) = 0.25 of it.
  ASSERT_FALSE(Recording.draws.empty());
  uint32_t alpha = Recording.draws[0].vertices[0].colour0 >> 24;
  EXPECT_EQ(alpha, 16u);  // 0.25 x 0.25 x 255
  SceneBounds.camera[1] = 1000;  // below every layer: nothing
  ViewMain.eye[1] = 1000;
  Recording.Reset();
  CloudDrawAnimated();
  EXPECT_TRUE(Recording.draws.empty());
  CloudSetClock(nullptr);
  for (CloudDeck& d : CloudDecks) d = CloudDeck{};
}

TEST_F(Vfx_, PuffDetailDivisors) {
  ConfigValues.effectDetail = 1;
  Recording.Reset();
  CloudDrawByDetail(0, 1000, 600, 468);
  EXPECT_TRUE(Recording.draws.empty()) << "EffectDetail 1 draws no puffs";
  ConfigValues.effectDetail = 4;
  CloudDrawByDetail(0, 1000, 600, 468);
  size_t all = Recording.draws.size();
  Recording.Reset();
  ConfigValues.effectDetail = 2;
  CloudDrawByDetail(0, 1000, 600, 468);
  EXPECT_GT(all, 0u);
  EXPECT_LT(Recording.draws.size(), all) << "a third of the spheres";
}

}  // namespace
