// The capability tests: the full device reaches the all-pass signature; scripted devices that
// lack features get the specified replacements.
#include <cstring>

#include "d3d_support.h"

namespace {

using namespace dd;
using d3dtest::D3DContext;

// Devices that render without some features, each with the signature it must give and what
// the set-up then installs.
struct Reduced {
  const char* what;
  void (*reduce)(DeviceScript&);
  int signature;
  int (*apply)(int);
  int oneBitAlpha;
};

void NoFogNoSpecularNoFilters(DeviceScript& d) {
  PrimitiveCaps& p = d.desc.triCaps;
  p.rasterCaps = 0;
  p.shadeCaps = 0;
  p.textureFilterCaps = kFilterNearest;
  d.quirks.droppedWritesDepth = true;
}

const Reduced kReduced[] = {
    {"colour-key only", NoFogNoSpecularNoFilters, 0x809, GXApplyStatesColourKeyDX, 1},
    {"no Gouraud alpha, no specular",
     [](DeviceScript& d) { d.desc.triCaps.shadeCaps = kShadeAlphaFlatBlend; },
     0xF9F, GXApplyStatesFixedBlendDX, 0},
    {"no Gouraud alpha, alpha test writes depth",
     [](DeviceScript& d) {
       d.desc.triCaps.shadeCaps = kShadeAlphaFlatBlend | kShadeSpecularGouraud;
       d.quirks.droppedWritesDepth = true;
     },
     0x1F1F, GXApplyStatesBlendKeyDX, 0},
    {"no alpha blending into the frame, no mipmaps, no specular",
     [](DeviceScript& d) {
       PrimitiveCaps& p = d.desc.triCaps;
       p.destBlendCaps &= ~kBlendCapsInvSrcAlpha;
       p.textureFilterCaps = kFilterNearest | kFilterLinear;
       p.shadeCaps = kShadeAlphaFlatBlend | kShadeAlphaGouraudBlend;
     },
     0xF33, GXApplyStatesDX, 1},
};

TEST_F(D3DContext, FullDeviceReachesTheAllPassSignature) {
  ASSERT_TRUE(Open(d3dtest::MachineWithMode(320, 240)));
  EXPECT_EQ(GXCapabilitySignatureDX(&C()), 0x1FFF);
  EXPECT_EQ(C().ApplyStates, GXApplyStatesDX);
  EXPECT_EQ(C().oneBitTextureAlpha, 0);
  EXPECT_EQ(C().capMultiBitAlpha, 1);
  EXPECT_EQ(C().capRgbColourKey, 1);
  EXPECT_EQ(C().capAlphaFormatColourKey, 1);
  EXPECT_EQ(C().capFilteredColourKey, 1);
  EXPECT_EQ(C().capTrilinear, 1);
  // Both mip filters are offered: the trilinear one wins for minification.
  EXPECT_EQ(C().bestMinFilter, 6);
  EXPECT_EQ(C().bestMagFilter, 2);
  // Text lands on the pixel grid with the first pair tried.
  EXPECT_EQ(C().textOffsetX, 0.5f);
  EXPECT_EQ(C().textOffsetY, 0.0f);
}

TEST_F(D3DContext, SoftwareDeviceGetsTheSoftwareStates) {
  ASSERT_TRUE(Open(d3dtest::MachineWithMode(320, 240), 320, 240, 1 | 8));
  EXPECT_EQ(C().capHardwareDevice, 0);
  EXPECT_EQ(C().capBilinear, 0);
  EXPECT_EQ(C().ApplyStates, GXApplyStatesSoftwareDX);
  // Textures are bound from their system copies: the scene still shows its textured boxes.
  EXPECT_EQ(C().textureCacheManaged, 0);
  datakit::DrawScene(0);
  SurfaceDesc d;
  ASSERT_EQ(Dx().lpBackBuffer->Lock(&d, kLockWait), kOk);
  int light = 0;
  for (uint32_t y = 100; y < 140; ++y)
    for (uint32_t x = 80; x < 160; ++x) {
      uint16_t p;
      std::memcpy(&p, d.memory + y * d.pitch + x * 2, 2);
      light += (raster::UnpackColour(p, raster::PixelLayout::Rgb565) & 0xFF0000) > 0xC00000;
    }
  Dx().lpBackBuffer->Unlock();
  EXPECT_GT(light, 100);
}

TEST_F(D3DContext, ReducedDevicesGetTheirReplacements) {
  for (const Reduced& r : kReduced) {
    DisplayScript s = d3dtest::MachineWithMode(320, 240);
    r.reduce(s.drivers[0].devices[0]);
    ASSERT_TRUE(Open(s)) << r.what;
    EXPECT_EQ(GXCapabilitySignatureDX(&C()), r.signature) << r.what;
    EXPECT_EQ(C().ApplyStates, r.apply) << r.what;
    EXPECT_EQ(C().oneBitTextureAlpha, r.oneBitAlpha) << r.what;
    datakit::CloseSceneContext(context_.get());
    open_ = false;
  }
}

TEST_F(D3DContext, TextOffsetsWithoutTheFontEndAtTheLastPair) {
  datakit::HideSceneFile("q5font256.bmp", true);
  bool opened = Open(d3dtest::MachineWithMode(320, 240));
  datakit::HideSceneFile("q5font256.bmp", false);
  ASSERT_TRUE(opened);
  EXPECT_EQ(C().textOffsetX, 0.0f);
  EXPECT_EQ(C().textOffsetY, 1.0f);
  EXPECT_EQ(GXCapabilitySignatureDX(&C()), 0x1FFF);
}

// A read-back from a back buffer that cannot be locked answers 0 and leaves the colour.
TEST_F(D3DContext, UnreadableBackBufferReadsNothing) {
  ASSERT_TRUE(Open(d3dtest::MachineWithMode(320, 240)));
  SurfaceDesc held;
  ASSERT_EQ(Dx().lpBackBuffer->Lock(&held, kLockWait), kOk);
  uint32_t colour = 0x12345678;
  EXPECT_EQ(GXReadFB(&colour, 1, 1), 0);
  EXPECT_EQ(colour, 0x12345678u);
  Dx().lpBackBuffer->Unlock();
  EXPECT_EQ(GXReadFB(&colour, 1, 1), 1);
  EXPECT_EQ(GXReadFB(&colour, 320, 1), 0);  // outside the surface
}

}  // namespace
