// The device back-end's start: pixel formats, the choice of driver, device and display mode,
// surfaces, blend choices and the state after a start.
#include <cstdlib>
#include <cstring>
#include <string>

#include "d3d_support.h"
#include "gx/modereq.h"

namespace {

using namespace dd;

TEST(D3DPixelFormat, DescriptionsClassify) {
  struct Case {
    uint32_t flags, bits, r, g, b, a;
    int result, code, bytes;
  };
  const Case cases[] = {
      {kPfRgb, 16, 0xF800, 0x07E0, 0x001F, 0, 1, 6, 2},
      {kPfRgb, 16, 0x7C00, 0x03E0, 0x001F, 0, 1, 5, 2},
      {kPfRgb | kPfAlphaPixels, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 1, 37, 2},
      {kPfRgb | kPfAlphaPixels, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 1, 68, 2},
      {kPfRgb | kPfAlphaPixels, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 1, 71, 4},
      {kPfRgb, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0, 1, 7, 3},
      {kPfRgb, 16, 0x0F00, 0x00F0, 0x000F, 0, 0, 0, 2},  // 4-4-4 without alpha is not listed
      {kPfPalette8, 8, 0, 0, 0, 0, 1, 18, 1},
      {kPfPalette4, 4, 0, 0, 0, 0, 1, 17, 0},
      {kPfZBuffer, 16, 0, 0, 0, 0, 0, 0, 2},
  };
  for (const Case& k : cases) {
    SurfaceDesc d;
    d.format = {k.flags, k.bits, k.r, k.g, k.b, k.a};
    GXPixelFormat f;
    EXPECT_EQ(GXPixelFormatFromDD(&f, &d), k.result) << k.bits << " " << std::hex << k.r;
    EXPECT_EQ(f.code, k.code);
    EXPECT_EQ(f.bytesPerPixel, k.bytes);
  }
  SurfaceDesc d;
  d.format = {kPfRgb, 16, 0xF800, 0x07E0, 0x001F, 0};
  GXPixelFormat f;
  GXPixelFormatFromDD(&f, &d);
  EXPECT_EQ(f.redBits, 5); EXPECT_EQ(f.greenBits, 6); EXPECT_EQ(f.blueBits, 5);
  EXPECT_EQ(f.redShift, 11); EXPECT_EQ(f.greenShift, 5); EXPECT_EQ(f.blueShift, 0);
  EXPECT_EQ(f.redLoss, 3); EXPECT_EQ(f.greenLoss, 2); EXPECT_EQ(f.blueLoss, 3);
  EXPECT_EQ(f.alphaShift, 31); EXPECT_EQ(f.alphaLoss, 31);
  d.format = {kPfPalette8, 8, 0, 0, 0, 0};
  GXPixelFormatFromDD(&f, &d);
  EXPECT_EQ(f.redMask | f.greenMask | f.blueMask | f.alphaMask, 0u);
}

int ServeInline(GXModeRequest* r) {
  GXWindowThreadModeRequest(r);
  return r->result;
}
int RefuseMode(GXModeRequest*) { return 0; }

// Runs the start alone on a bare context.
class D3DStart : public ::testing::Test {
 protected:
  void SetUp() override {
    c_ = static_cast<GXC*>(std::calloc(1, sizeof(GXC)));
    c_->host.allocate = [](size_t n) { return std::calloc(1, n); };
    c_->host.free = std::free;
    GXCurrentContext = c_;
    GXModeRequestDX = ServeInline;
  }
  void TearDown() override {
    GXShutdownDX(c_);
    std::free(c_);
    GXCurrentContext = nullptr;
    DisplaySetScript(DisplayDefaultScript());
  }
  int Start(const DisplayScript& s, uint32_t flags, int width = 640, int height = 480, const Guid* id = nullptr) {
    DisplaySetScript(s);
    c_->deviceFlags = flags;
    return GXInitD3DDriver(c_, width, height, 16, id);
  }
  GXC* c_ = nullptr;
};

DriverScript Secondary(uint8_t tag, const std::string& name) {
  DriverScript d = DisplayDefaultScript().drivers[0];
  d.primary = false;
  d.id.bytes[0] = tag;
  d.name = name;
  return d;
}

TEST_F(D3DStart, FailingHardwareDevicesAreEachTriedOnceThenTheStartGivesUp) {
  DisplayScript s = DisplayDefaultScript();
  s.drivers[0].devices = {DisplayFullHardwareDevice(), DisplayFullHardwareDevice(), DisplaySoftwareDevice("RGB")};
  s.drivers[0].failPrimarySurfaces = 100;  // every attempt fails; the count shows how many were made
  DriverScript second = Secondary(7, "second");
  second.failPrimarySurfaces = 100;
  DriverScript flat = Secondary(8, "no 3D");
  flat.hardwareCaps.caps = 0;
  flat.failPrimarySurfaces = 100;
  s.drivers.push_back(second);
  s.drivers.push_back(flat);
  EXPECT_EQ(Start(s, 2 | 8), 0);
  EXPECT_EQ(c_->dx, nullptr);
  const DisplayScript& after = DisplayGetScript();
  EXPECT_EQ(after.drivers[0].failPrimarySurfaces, 98);  // two hardware devices, the software one never
  EXPECT_EQ(after.drivers[1].failPrimarySurfaces, 99);  // then the secondary 3D driver
  EXPECT_EQ(after.drivers[2].failPrimarySurfaces, 100);  // a driver without 3D is never opened
}

TEST_F(D3DStart, ChoiceOfDriverAndDevice) {
  DisplayScript s = DisplayDefaultScript();
  s.drivers[0].devices = {DisplayFullHardwareDevice(), DisplaySoftwareDevice("Plain"),
                          DisplaySoftwareDevice("Fast MMX")};
  s.drivers.push_back(Secondary(7, "second"));
  struct Case {
    uint32_t flags;
    const Guid* id;
    bool primary, hardware;
    const char* device;
  };
  Guid second;
  second.bytes[0] = 7;
  for (int i = 1; i < 16; ++i) second.bytes[i] = s.drivers[1].id.bytes[i];
  const Case cases[] = {
      {2 | 8, nullptr, true, true, "Hardware rasteriser"},
      {1 | 8, nullptr, true, false, "Fast MMX"},        // software: the one named MMX first
      {2 | 16, nullptr, false, true, "Hardware rasteriser"},
      {2, &second, false, true, "Hardware rasteriser"},  // an identifier picks its driver
      {1, nullptr, true, false, "Fast MMX"},            // no driver flag: the first with 3D
  };
  for (const Case& k : cases) {
    ASSERT_EQ(Start(s, k.flags, 640, 480, k.id), 1) << k.flags;
    EXPECT_EQ(c_->dx->driver.primary != 0, k.primary) << k.flags;
    EXPECT_EQ(c_->dx->device.hardware != 0, k.hardware) << k.flags;
    EXPECT_STREQ(c_->dx->device.name, k.device);
    // Software devices are all made as the plain emulation device.
    EXPECT_EQ(c_->dx->lpD3DDevice->hardware(), k.hardware);
    EXPECT_EQ(c_->textureCacheManaged, k.hardware ? 1 : 0);
    EXPECT_EQ(c_->TextureFormatOfKind, k.hardware ? GXTextureFormatOfKindDX : GXTextureFormatOfKindSoftDX);
    GXShutdownDX(c_);
    EXPECT_EQ(c_->dx, nullptr);
  }
}

TEST_F(D3DStart, ModesAboveTheLimitAndOtherFailuresEndTheStart) {
  DisplayScript s = DisplayDefaultScript();
  s.drivers.push_back(Secondary(7, "second"));
  EXPECT_EQ(Start(s, 2 | 1 | 8), 1);
  GXShutdownDX(c_);
  // 1280 x 1024 is listed by every driver but never taken.
  EXPECT_EQ(Start(s, 2 | 1 | 8, 1280, 1024), 0);
  // A refused display mode fails each device in turn.
  GXModeRequestDX = RefuseMode;
  EXPECT_EQ(Start(s, 2 | 1 | 8), 0);
  GXModeRequestDX = ServeInline;
  // No texture formats, no 3D interface, a driver that cannot be created.
  DisplayScript t = DisplayDefaultScript();
  for (auto& d : t.drivers[0].devices) d.textureFormats.clear();
  EXPECT_EQ(Start(t, 3 | 8), 0);
  t = DisplayDefaultScript();
  t.drivers[0].fail3D = true;
  EXPECT_EQ(Start(t, 3 | 8), 0);
  t = DisplayDefaultScript();
  t.drivers[0].failCreate = true;
  EXPECT_EQ(Start(t, 3 | 8), 0);
  // Z-buffers in the wrong kind of memory fail both devices.
  t = DisplayDefaultScript();
  t.drivers[0].zBufferWrongMemory = true;
  EXPECT_EQ(Start(t, 3 | 8), 0);
  // A driver that cannot be opened gives way to the next one with 3D.
  t = DisplayDefaultScript();
  t.drivers[0].failCooperativeLevel = true;
  t.drivers.push_back(Secondary(7, "second"));
  ASSERT_EQ(Start(t, 2 | 8), 1);
  EXPECT_EQ(c_->dx->driver.primary, 0);
  EXPECT_STREQ(c_->dx->driver.name, "second");
  GXShutdownDX(c_);
  // A hardware device that cannot be created leaves the software one.
  t = DisplayDefaultScript();
  t.drivers[0].devices[0].failCreate = true;
  ASSERT_EQ(Start(t, 3 | 8), 1);
  EXPECT_EQ(c_->dx->device.hardware, 0);
}

TEST_F(D3DStart, SurfacesBlendChoicesAndStartingState) {
  DisplayScript s = DisplayDefaultScript();
  s.drivers[0].devices[0].desc.zBufferBitDepth = kDepth16 | kDepth32;
  ASSERT_EQ(Start(s, 2 | 8), 1);
  DX& dx = *c_->dx;
  SurfaceDesc z;
  ASSERT_EQ(GXGetSurfaceDesc(&z, dx.lpZBuffer), kOk);
  EXPECT_EQ(z.zBufferBitDepth, 32u);
  EXPECT_TRUE(z.caps & kScVideoMemory);
  EXPECT_EQ(dx.backBufferFormat.code, GX_FMT_RGB565);
  EXPECT_EQ(c_->clearColourDX, 0u);
  EXPECT_EQ(dx.colourKeyScale, 1.0f);
  EXPECT_EQ(dx.exclusive, 1);
  EXPECT_EQ(c_->formatCount, 7);
  EXPECT_EQ(c_->formats[1].code, GX_FMT_RGB565);
  EXPECT_EQ(dx.textureFormatDescs[5].format.flags, kPfPalette8);
  EXPECT_EQ(dx.lpDD->mode().width, 640u);
  // Full blend capabilities.
  EXPECT_EQ(dx.modulateBlend, 2u);
  EXPECT_EQ(dx.modulateAlphaBlend, 4u);
  EXPECT_EQ(dx.opaqueSrcBlend, 2u);
  EXPECT_EQ(dx.opaqueDestBlend, 1u);
  EXPECT_EQ(dx.translucentSrcBlend, 5u);
  EXPECT_EQ(dx.translucentDestBlend, 6u);
  // The device states after the start.
  const uint32_t expected[][2] = {{kRsShadeMode, 2}, {kRsTexturePerspective, 0}, {kRsZEnable, 1},
                                  {kRsZWriteEnable, 1}, {kRsZFunc, 4}, {kRsTextureMag, 2},
                                  {kRsTextureMin, 2}, {kRsTextureMapBlend, 2}, {kRsDitherEnable, 1},
                                  {kRsSpecularEnable, 1}, {kRsFogEnable, 0}, {kRsSubPixel, 1}};
  for (const auto& e : expected) {
    uint32_t v = 99;
    dx.lpD3DDevice->GetRenderState(e[0], &v);
    EXPECT_EQ(v, e[1]) << e[0];
  }
  // Both buffers black.
  for (Surface* b : {dx.lpFrontBuffer, dx.lpBackBuffer}) {
    SurfaceDesc d;
    ASSERT_EQ(b->Lock(&d, kLockWait), kOk);
    bool black = true;
    for (uint32_t y = 0; y < d.height; y += 37)
      for (uint32_t x = 0; x < d.width; x += 13) black &= d.memory[y * d.pitch + x * 2] == 0;
    b->Unlock();
    EXPECT_TRUE(black);
  }
  GXShutdownDX(c_);

  // Without inverse source alpha and one in the destination factors, translucency adds zero.
  s = DisplayDefaultScript();
  PrimitiveCaps& p = s.drivers[0].devices[0].desc.triCaps;
  p.destBlendCaps &= ~(kBlendCapsInvSrcAlpha | kBlendCapsOne);
  p.textureBlendCaps = kTexBlendAdd;
  p.srcBlendCaps = kBlendCapsSrcAlpha;
  ASSERT_EQ(Start(s, 2 | 8), 1);
  EXPECT_EQ(c_->dx->translucentDestBlend, 1u);
  EXPECT_EQ(c_->dx->modulateBlend, 8u);
  EXPECT_EQ(c_->dx->modulateAlphaBlend, 8u);
  EXPECT_EQ(c_->dx->opaqueSrcBlend, 5u);
}

}  // namespace
