// The device back-end's slots: render-state translation, points and lines, clearing, fog,
// frame-buffer access, presenting and the texture slots.
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "d3d_support.h"
#include "datakit/lib/textures.h"

namespace {

using namespace dd;
using d3dtest::D3DContext;
using Log = std::vector<std::pair<uint32_t, uint32_t>>;

// Fixture for the slot tests: a 320 x 240 device with a frame already open over the whole picture.
// The device appends each render state it is sent to log_ as a pair of state and value, so a test
// can compare both the values and the order of sending.
class D3DSlots : public D3DContext {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Open(d3dtest::MachineWithMode(320, 240)));
    GXBeginFrame(0, 0, 320, 240);
    // The log is attached last, so what the opening and the frame start send is not in it. Tests
    // clear it again after their own preparation.
    Dx().lpD3DDevice->SetStateLog(&log_);
  }
  void TearDown() override {
    Dx().lpD3DDevice->SetStateLog(nullptr);
    // The draw log of the points test is a local vector that no longer exists here, so the device
    // must drop its pointer before the base class tears down.
    Dx().lpD3DDevice->SetDrawLog(nullptr);
    D3DContext::TearDown();
  }
  Log log_;
};

TEST_F(D3DSlots, ForcedApplySendsEveryStateAndAnUnforcedOneOnlyChanges) {
  // The procedure is installed by hand, so the test does not depend on the one the capability
  // tests chose.
  C().ApplyStates = GXApplyStatesDX;
  C().ApplyStates(1);
  for (uint32_t s : {kRsPlaneMask, kRsTextureAddressU, kRsTextureAddressV, kRsTextureMapBlend, kRsTexturePerspective,
                     kRsZWriteEnable, kRsZEnable, kRsZFunc, kRsDitherEnable, kRsTextureMag, kRsTextureMin, kRsZBias,
                     kRsMipMapLodBias}) {
    bool sent = false;
    for (auto& e : log_) sent |= e.first == s;
    EXPECT_TRUE(sent) << s;
  }
  log_.clear();
  // The dirty flag is raised although no value changed: the apply compares the values, sends
  // nothing and still lowers the flag.
  C().stateDirty = 1;
  C().ApplyStates(0);
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(C().stateDirty, 0);

  GXSetState(GX_RS_DEPTH_FUNC, 2);
  C().ApplyStates(0);
  // One changed value can send two states: the depth function goes out together with the depth
  // enable, in this order.
  EXPECT_EQ(log_, (Log{{kRsZEnable, 1}, {kRsZFunc, 2}}));
  log_.clear();
  // Flipping the low bit gives these five states a real change, and still nothing reaches the
  // device from this procedure.
  for (int id : {13, 14, 15, 16, 17}) GXSetState(id, GXGetState(id) ^ 1);
  C().ApplyStates(0);
  EXPECT_TRUE(log_.empty());
  GXSetState(GX_RS_COLOUR_MASK, 0x00FF00);
  GXSetState(GX_RS_LOD_BIAS, std::bit_cast<uint32_t>(-0.5f));
  GXSetState(GX_RS_DEPTH_BIAS, 3);
  C().ApplyStates(0);
  // The order is the procedure's own: the depth bias was set last but goes out before the level
  // bias. The float travels as its bit pattern, not converted to an integer.
  EXPECT_EQ(log_, (Log{{kRsPlaneMask, 0x00FF00}, {kRsZBias, 3}, {kRsMipMapLodBias, std::bit_cast<uint32_t>(-0.5f)}}));
}

TEST_F(D3DSlots, BlendModeSetsOfEachProcedure) {
  using Apply = int (*)(int);
  struct Case {
    Apply apply;
    uint32_t mode;
    Log expect;
  };
  // Each case lists the exact pairs in sending order for a change into the mode. An empty list
  // means that the procedure leaves the device alone, as the full one does for mode 3.
  const Case cases[] = {
      {GXApplyStatesDX, 0, {{21, 2}, {19, 2}, {20, 1}, {27, 0}, {29, 1}, {15, 0}}},
      {GXApplyStatesDX, 1, {{21, 2}, {19, 2}, {20, 1}, {27, 0}, {41, 1}, {29, 1}, {15, 1}, {25, 7}, {24, 0xCF}}},
      {GXApplyStatesDX, 2, {{21, 4}, {19, 5}, {20, 6}, {27, 1}, {29, 0}, {15, 1}, {25, 5}, {24, 0}}},
      {GXApplyStatesDX, 3, {}},
      {GXApplyStatesColourKeyDX, 0, {{21, 2}, {19, 3}, {20, 1}, {41, 0}}},
      {GXApplyStatesColourKeyDX, 1, {{41, 1}}},
      {GXApplyStatesColourKeyDX, 2, {{41, 1}}},
      {GXApplyStatesFixedBlendDX, 0, {{21, 2}, {19, 3}, {20, 1}, {27, 0}, {29, 1}, {15, 0}}},
      {GXApplyStatesFixedBlendDX, 1, {{21, 4}, {19, 5}, {20, 6}, {27, 0}, {29, 0}, {15, 1}, {25, 5}, {24, 0xC0}}},
      {GXApplyStatesFixedBlendDX, 2, {{21, 4}, {19, 5}, {20, 6}, {27, 1}, {29, 0}, {15, 1}, {25, 5}, {24, 0}}},
      {GXApplyStatesBlendKeyDX, 0, {{21, 2}, {19, 2}, {20, 1}, {27, 0}, {29, 1}, {15, 0}, {17, 2}}},
      {GXApplyStatesBlendKeyDX, 1, {{21, 4}, {19, 5}, {20, 6}, {27, 1}, {41, 1}, {29, 1}, {17, 1}}},
      {GXApplyStatesBlendKeyDX, 2, {{21, 4}, {19, 5}, {20, 6}, {27, 1}, {29, 0}, {17, 2}}},
      {GXApplyStatesSoftwareDX, 0, {{21, 2}, {19, 2}, {20, 1}, {27, 0}, {29, 0}, {15, 0}, {17, 2}}},
      {GXApplyStatesSoftwareDX, 1, {{21, 2}, {19, 2}, {20, 1}, {27, 0}, {41, 1}, {29, 0}}},
      {GXApplyStatesSoftwareDX, 2, {{21, 4}, {19, 5}, {20, 6}, {27, 1}, {29, 0}}},
  };
  GXSetState(GX_RS_MAG_FILTER, 2);
  for (const Case& k : cases) {
    // Each case starts from a different mode, 3 or, when 3 itself is tested, 4. From the same mode
    // the unforced apply would find no change and the log would be empty whatever the procedure
    // does.
    GXSetState(GX_RS_BLEND, k.mode == 3 ? 4 : 3);
    k.apply(1);
    log_.clear();
    GXSetState(GX_RS_BLEND, k.mode);
    k.apply(0);
    EXPECT_EQ(log_, k.expect) << "mode " << k.mode;
  }
}

TEST_F(D3DSlots, FilterAndDitherChangesOfTheReplacements) {
  struct Case {
    int (*apply)(int);
    int id;
    uint32_t value, blend;
    Log expect;
  };
  // The value asked for and the value sent may differ. The colour-key procedure ignores filter
  // changes, the blend-key one sends 2 for a requested 1 in blend mode 0, and the software one
  // lowers filter 2 to 1 and keeps dithering at 0.
  const Case cases[] = {
      {GXApplyStatesDX, GX_RS_MAG_FILTER, 1, 0, {{kRsTextureMag, 1}}},
      {GXApplyStatesColourKeyDX, GX_RS_MAG_FILTER, 1, 0, {}},
      {GXApplyStatesColourKeyDX, GX_RS_MIN_FILTER, 1, 0, {}},
      {GXApplyStatesBlendKeyDX, GX_RS_MAG_FILTER, 1, 1, {{kRsTextureMag, 1}}},
      {GXApplyStatesBlendKeyDX, GX_RS_MAG_FILTER, 1, 0, {{kRsTextureMag, 2}}},
      {GXApplyStatesSoftwareDX, GX_RS_MAG_FILTER, 2, 0, {{kRsTextureMag, 1}}},
      {GXApplyStatesSoftwareDX, GX_RS_MIN_FILTER, 2, 0, {{kRsTextureMin, 1}}},
      {GXApplyStatesSoftwareDX, GX_RS_DITHER, 1, 0, {{kRsDitherEnable, 0}}},
  };
  for (const Case& k : cases) {
    GXSetState(GX_RS_BLEND, k.blend);
    // Primes the state with another value, so that setting k.value later is a change: 1 is
    // preceded by 2, and 2 by 1.
    GXSetState(k.id, k.value == 1 ? 2 : 1);
    // Dithering is a switch, so its case must go from 0 to 1; the 2 just written is replaced
    // before the forced apply.
    if (k.id == GX_RS_DITHER) GXSetState(k.id, 0);
    k.apply(1);
    log_.clear();
    GXSetState(k.id, k.value);
    k.apply(0);
    EXPECT_EQ(log_, k.expect) << k.id;
  }
}

// A white vertex already in screen space: rhw is 1, the depth lies halfway, and the fields not
// named here are zero.
GXScreenVertex At(float x, float y) {
  GXScreenVertex v{};
  v.x = x; v.y = y; v.z = 0.5f; v.rhw = 1; v.colour0 = 0xFFFFFFFF; v.colour1 = 0xFF000000;
  return v;
}

// Follows the indices, so a shape is compared by its corners in drawing order.
std::vector<std::pair<float, float>> Positions(const DrawRecord& d) {
  std::vector<std::pair<float, float>> out;
  for (uint16_t i : d.indices) out.push_back({d.vertices[i].x, d.vertices[i].y});
  return out;
}

TEST_F(D3DSlots, PointsBecomeDiamondsAndLinesQuadsInBatches) {
  std::vector<DrawRecord> draws;
  Dx().lpD3DDevice->SetDrawLog(&draws);
  GXScreenVertex p[7];
  uint16_t idx[7];
  for (int i = 0; i < 7; ++i) {
    // The fractions show that points land on whole coordinates: (10.4, 20.6) gives a diamond
    // around (10, 21).
    p[i] = At(10.4f + 20 * i, 20.6f);
    idx[i] = uint16_t(i);
  }
  // The last argument counts indices, not vertices: seven vertices are passed but one diamond is
  // drawn.
  C().DrawPoints(p, 7, idx, 1);
  ASSERT_EQ(draws.size(), 1u);
  using P = std::vector<std::pair<float, float>>;
  // Diamond (10, 20), (11, 21), (10, 22), (9, 21) with indices 0, 2, 3, 0, 3, 1.
  EXPECT_EQ(Positions(draws[0]), (P{{10, 20}, {10, 22}, {9, 21}, {10, 20}, {9, 21}, {11, 21}}));
  draws.clear();
  C().DrawPoints(p, 7, idx, 7);
  ASSERT_EQ(draws.size(), 2u);  // six points, then one
  // A diamond is two triangles, so six points make 6 x 6 = 36 indices and the seventh point makes
  // the 6 of the second batch.
  EXPECT_EQ(draws[0].indices.size(), 36u);
  EXPECT_EQ(draws[1].indices.size(), 6u);

  draws.clear();
  GXScreenVertex l[4] = {At(10, 10), At(20, 10), At(50, 50), At(50, 50)};
  uint16_t li[4] = {0, 1, 2, 3};
  C().DrawLines(l, 4, li, 4);  // the second line has no length
  ASSERT_EQ(draws.size(), 1u);
  // The line from (10, 10) to (20, 10) is widened by half a pixel to each side, giving a quad from
  // y 9.5 to 10.5. The line without length adds no corners.
  EXPECT_EQ(Positions(draws[0]),
            (P{{10, 9.5f}, {20, 9.5f}, {20, 10.5f}, {10, 9.5f}, {20, 10.5f}, {10, 10.5f}}));
  // Twenty-one lines: a batch of twenty, then one.
  draws.clear();
  std::vector<GXScreenVertex> many;
  std::vector<uint16_t> mi;
  for (int i = 0; i < 21; ++i) {
    many.push_back(At(5, 5.0f + 10 * i));
    many.push_back(At(100, 5.0f + 10 * i));
    mi.push_back(uint16_t(2 * i));
    mi.push_back(uint16_t(2 * i + 1));
  }
  C().DrawLines(many.data(), int(many.size()), mi.data(), int(mi.size()));
  ASSERT_EQ(draws.size(), 2u);
  // Twenty lines with six indices each.
  EXPECT_EQ(draws[0].indices.size(), 120u);

  // Drawn: the line covers its row between its ends and nothing above or below.
  GXClear(0, 3);
  // Two indices draw the first line only. It ends at x 20, so the pixel at 25 stays black.
  C().DrawLines(l, 4, li, 2);
  EXPECT_EQ(Pixel(15, 10), 0xFFFFFFu);
  EXPECT_EQ(Pixel(15, 9), 0u);
  EXPECT_EQ(Pixel(15, 11), 0u);
  EXPECT_EQ(Pixel(25, 10), 0u);
}

TEST_F(D3DSlots, ClearSetsTheBackgroundOnlyWhenTheColourChanges) {
  // The start may already have set the material, so the count is compared with this value and not
  // with zero.
  int before = Dx().lpBackgroundMaterial->setCount();
  GXClear(0xFF336699, 3);
  GXClear(0xFF336699, 3);
  EXPECT_EQ(Dx().lpBackgroundMaterial->setCount(), before + 1);
  EXPECT_EQ(C().clearColourDX, 0xFF336699u);
  // The back buffer holds 5-6-5 pixels, so the expected colour takes the same way through packing
  // and unpacking, which drops low bits.
  uint32_t expect = raster::UnpackColour(raster::PackColour(0x336699, raster::PixelLayout::Rgb565),
                                         raster::PixelLayout::Rgb565) & 0xFFFFFF;
  EXPECT_EQ(Pixel(0, 0), expect);
  EXPECT_EQ(Pixel(319, 239), expect);
  // Only the frame's rectangle is cleared.
  GXEndFrame();
  // The last two arguments are the far corner, itself excluded. Taken as a width and height they
  // would reach to 30, and the pixel at (20, 20) would turn white.
  GXBeginFrame(10, 10, 20, 20);
  GXClear(0xFFFFFFFF, 1);
  EXPECT_EQ(Pixel(15, 15), 0xFFFFFFu);
  EXPECT_EQ(Pixel(5, 5), expect);
  EXPECT_EQ(Pixel(20, 20), expect);
}

TEST_F(D3DSlots, FrameBufferAccessIn565) {
  GXFrameBufferLock lock{};
  GXPixelFormat f{};
  // Success is -1 here, and a failed lock gives 1, so the result cannot be tested as a plain truth
  // value.
  ASSERT_EQ(C().LockFB(&lock, &f, 1, 1), -1);
  EXPECT_EQ(f.code, GX_FMT_RGB565);
  EXPECT_EQ(lock.bytesPerPixel, 2);
  // Pixels with the low byte first: 0xF800 red, 0x07E0 green, 0x001F blue and 0xFFFF white.
  const uint8_t red[8] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0xFF, 0xFF};
  C().WriteFB(&lock, 4, 3, 7, red);  // three pixels; the odd last byte is not copied
  C().WriteFB(&lock, 319, 3, 4, red);  // would run past the row: nothing
  uint8_t back[8];
  std::memset(back, 0xAA, sizeof back);
  C().ReadFB(&lock, 4, 3, 8, back);
  C().UnlockFB(&lock);
  // The buffer was filled with 0xAA, so zeros here show that the fourth pixel was really read, and
  // that the seven-byte write did not put its white there.
  EXPECT_EQ(back[6], 0x00);
  EXPECT_EQ(back[7], 0x00);
  EXPECT_EQ(Pixel(4, 3), 0xFF0000u);
  EXPECT_EQ(Pixel(5, 3), 0x00FF00u);
  EXPECT_EQ(Pixel(6, 3), 0x0000FFu);
  // Two pixels from column 319 would end in column 320. The write is dropped as a whole, not
  // clipped, so even the pixel that fits stays black.
  EXPECT_EQ(Pixel(319, 3), 0u);
  // A lock that fails answers 1.
  SurfaceDesc held;
  ASSERT_EQ(Dx().lpFrontBuffer->Lock(&held, kLockWait), kOk);
  EXPECT_EQ(C().LockFB(&lock, &f, 0, 0), 1);
  Dx().lpFrontBuffer->Unlock();
}

TEST_F(D3DSlots, FogOnVertexAndTableDevices) {
  C().SetFog(2, 0, 1, 0, 0, 0, 0.5f);
  EXPECT_EQ(C().vertexFog, 1);
  uint32_t v = 0;
  Dx().lpD3DDevice->GetRenderState(kRsFogColour, &v);
  EXPECT_EQ(v, 0x00FF00u);
  C().SetFog(0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(C().vertexFog, 0);
  // A device with table fog only.
  Dx().device.desc.triCaps.rasterCaps = kRasterFogTable;
  log_.clear();
  C().SetFog(1, 1, 0, 0, 0, 0, 0.25f);
  // Mode 1 sends nothing on a table device; the mode and density are only kept in the context.
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(C().fogMode, 1);
  EXPECT_EQ(C().fogDensity, 0.25f);
  C().SetFog(3, 0.5f, 0, 1, 0, 0, 0.1f);
  // Mode 3 goes out as table mode 2. The red 0.5 becomes 0x80, as 127.5 is rounded up, and the end
  // is sent as 1.0 although both arguments after the colour are 0.
  EXPECT_EQ(log_, (Log{{kRsFogEnable, 1}, {kRsFogColour, 0x8000FF}, {kRsFogTableMode, 2},
                       {kRsFogTableStart, 0}, {kRsFogTableEnd, std::bit_cast<uint32_t>(1.0f)},
                       {kRsFogTableDensity, std::bit_cast<uint32_t>(0.1f)}}));
  EXPECT_EQ(C().vertexFog, 0);
}

// Declared ahead because the lost-surface test uses them before their definitions.
GXTexture* Create(const datakit::Bmp8& picture, int kind, uint32_t flags);
void Destroy(GXTexture* t);

TEST_F(D3DSlots, LostSurfacesAreRestoredByTheFlip) {
  GXTexture* t = Create(datakit::MakeTexture(16, false, 0x00FF0000, 0x000000FF), 6, 3);
  ASSERT_NE(t, nullptr);
  // The texture slots answer -1 for success. The refusals met in these tests are 1 for a level
  // that does not exist, 3 for no usable video copy and 6 for a locked texture.
  ASSERT_EQ(GXLoadVideoTextureDX(t, 1, t->sizeCode), -1);
  GXClear(0xFFFFFFFF, 3);
  Dx().lpDD->LoseSurfaces();
  // The video copy of a texture is lost until it is downloaded again; its system copy stays.
  EXPECT_EQ(GXSetTextureDX(t), 3);
  GXImage img{};
  EXPECT_EQ(GXLockTextureDX(&img, t, 0, t->sizeCode), -1);
  EXPECT_EQ(GXUnLockTextureDX(t, t->sizeCode), -1);
  // The lost video copy is dropped first, then the load builds a new one from the system copy.
  GXEvictTextureDX(t);
  ASSERT_EQ(GXLoadVideoTextureDX(t, 1, t->sizeCode), -1);
  EXPECT_EQ(GXSetTextureDX(t), -1);
  GXEvictTextureDX(t);
  Destroy(t);
  EXPECT_EQ(C().Flip(), kOk);
  EXPECT_EQ(Dx().lpFrontBuffer->IsLost(), kOk);
  // The white clear from before the loss is gone: the flip restores the surfaces but not their
  // contents.
  EXPECT_EQ(Pixel(3, 3), 0u);  // restored surfaces come back black
  GXClear(0xFFFFFFFF, 3);
  EXPECT_EQ(C().Flip(), kOk);
  SurfaceDesc d;
  ASSERT_EQ(Dx().lpFrontBuffer->Lock(&d, kLockWait), kOk);
  uint16_t p;
  // White in the front buffer shows that flipping presents again after the restore.
  std::memcpy(&p, d.memory, 2);
  Dx().lpFrontBuffer->Unlock();
  EXPECT_EQ(p, 0xFFFF);
}

TEST_F(D3DSlots, TextureFormatsOfKinds) {
  struct Case {
    int capRgbKey, capPaletteKey, kind, fallback, expect;
  };
  // A kind is replaced only when its colour-key capability is missing and the fallback is asked
  // for: 6 and 18 then become 37, and 8 becomes 71. Kind 5 without the fallback stays 5, 68
  // carries alpha and needs no key, and the unlisted 250 gets the first format.
  const Case cases[] = {
      {1, 1, 6, 0, 6},   {1, 1, 6, 1, 6},   {0, 1, 6, 1, 37}, {0, 1, 5, 0, 5},  {0, 1, 8, 1, 71},
      {1, 0, 18, 1, 37}, {1, 0, 18, 0, 18}, {0, 0, 68, 1, 68}, {1, 1, 250, 0, C().formats[0].code},
  };
  for (const Case& k : cases) {
    C().capRgbColourKey = k.capRgbKey;
    C().capPaletteColourKey = k.capPaletteKey;
    EXPECT_EQ(GXTextureFormatOfKindDX(k.kind, k.fallback), k.expect) << k.kind << " " << k.fallback;
  }
  // A software device looks up 71, or 18 with the fallback flag, whatever the kind.
  EXPECT_EQ(GXTextureFormatOfKindSoftDX(6, 0), 71);
  EXPECT_EQ(GXTextureFormatOfKindSoftDX(6, 1), 18);
}

// Texture records made by the create slot from BMP files in memory.
GXTexture* Create(const datakit::Bmp8& picture, int kind, uint32_t flags) {
  std::vector<uint8_t> file = datakit::EncodeBmp8(picture);
  // One record serves all calls and is wiped each time, so nothing of an earlier picture carries
  // over.
  static GXImage source;
  std::memset(&source, 0, sizeof source);
  // The kind is turned into an index into the context's format list, and the create slot gets that
  // format's code.
  int code = GXCurrentContext->formats[GXCurrentContext->kindToFormat[kind]].code;
  return GXCreateTextureFromBMPDX("t", &source, code, flags, 2, file.data(), file.size(), nullptr, 0);
}

void Destroy(GXTexture* t) {
  // The delete slot still needs the record, so the record itself is freed after it.
  GXDeleteTextureDX(t);
  GXCurrentContext->host.free(t);
}

TEST_F(D3DSlots, DownloadWithoutMipmapFilterTakesOneLevel) {
  GXTexture* t = Create(datakit::MakeTexture(256, true, 0x00FF0000, 0x000000FF), 6, 0x200);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->mipmapped, 1);
  auto* p = static_cast<GXTextureDX*>(t->backend);
  // 256 x 256 down to 1 x 1 makes nine levels. A level's code is one more than the power of two of
  // its side, so 256 has code 9, 32 has 6 and 1 has 1.
  EXPECT_EQ(p->surfaceDesc.mipMapCount, 9u);
  // Level code 6 (32 x 32) gets a mark at its corner.
  EXPECT_EQ(GXTexturePutPixel(t, 0, 0, 0xFFFF), -1);  // top level, through the slots
  GXImage img{};
  ASSERT_EQ(GXLockTextureDX(&img, t, 2, 6), -1);
  EXPECT_EQ(img.width, 32);
  // The mask has one bit for each level code, not for each position in the chain.
  EXPECT_EQ(t->lockedLevels, 1u << 6);
  // A locked texture cannot be bound or downloaded.
  EXPECT_EQ(GXSetTextureDX(t), 6);
  EXPECT_EQ(GXLoadVideoTextureDX(t, 1, 6), 6);
  uint16_t mark = 0x07E0;
  // The mark goes into the system copy; finding it later in the video copy proves that the
  // download took level 6 and not the top level.
  std::memcpy(img.pixels, &mark, 2);
  ASSERT_EQ(GXUnLockTextureDX(t, 6), -1);
  EXPECT_EQ(t->lockedLevels, 0u);
  EXPECT_EQ(GXLockTextureDX(&img, t, 0, 12), 1);  // no such level

  C().capMipmapFilter = 0;
  ASSERT_EQ(GXLoadVideoTextureDX(t, 1, 6), -1);
  EXPECT_EQ(t->residentLevelCount, 1);
  EXPECT_EQ(t->residentTopCode, 6);
  SurfaceDesc d;
  ASSERT_EQ(GXGetSurfaceDesc(&d, p->lpVideoSurfaceDX), kOk);
  EXPECT_EQ(d.width, 32u);
  EXPECT_TRUE(d.caps & kScVideoMemory);
  Surface* next = nullptr;
  // No further level hangs on the video surface, which confirms the single level.
  EXPECT_NE(p->lpVideoSurfaceDX->GetAttachedSurface(kScTexture | kScMipMap, &next), kOk);
  ASSERT_EQ(p->lpVideoSurfaceDX->Lock(&d, 0), kOk);
  uint16_t got;
  std::memcpy(&got, d.memory, 2);
  p->lpVideoSurfaceDX->Unlock();
  EXPECT_EQ(got, 0x07E0);
  // Bound through the video copy on a managed device.
  log_.clear();
  EXPECT_EQ(GXSetTextureDX(t), -1);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0].first, kRsTextureHandle);
  EXPECT_NE(log_[0].second, 0u);
  EXPECT_EQ(GXEvictTextureDX(t), -1);
  EXPECT_EQ(p->lpVideoSurfaceDX, nullptr);
  EXPECT_EQ(GXSetTextureDX(t), 3);  // nothing resident to bind
  // With the mipmap filter the levels 6 down to 1 go.
  C().capMipmapFilter = 1;
  ASSERT_EQ(GXLoadVideoTextureDX(t, 1, 6), -1);
  // The sides 32, 16, 8, 4, 2 and 1.
  EXPECT_EQ(t->residentLevelCount, 6);
  GXEvictTextureDX(t);
  Destroy(t);
}

TEST_F(D3DSlots, PalettesAndColourKeys) {
  datakit::Bmp8 pic = datakit::MakeTexture(16, false, 0x00FF0000, 0x0000FF00);
  GXTexture* t = Create(pic, 18, 3);
  ASSERT_NE(t, nullptr);
  auto* p = static_cast<GXTextureDX*>(t->backend);
  uint32_t colours[16];
  // Entry i is a grey of 16 x i, so entry 15 is 0xF0 in each channel.
  for (int i = 0; i < 16; ++i) colours[i] = 0x00101010u * uint32_t(i);
  ASSERT_EQ(GXUpdateTexturePalette(t, colours, 16), -1);
  PaletteEntry entries[256];
  ASSERT_EQ(p->lpPalette->GetEntries(0, 256, entries), kOk);
  EXPECT_EQ(entries[15].red, 0xF0);
  EXPECT_EQ(entries[15].flags, 0);
  // Entries beyond the 16 given are zeroed and flagged as unused.
  EXPECT_EQ(entries[16].red, 0);
  EXPECT_EQ(entries[16].flags, kPaletteEntryUnused);
  EXPECT_EQ(entries[255].flags, kPaletteEntryUnused);
  // No magenta entry: no key.
  EXPECT_EQ(GXSetTextureColourKeyDX(t, 0x00FF00FF), -1);
  // All bits set stands for no key, and the surface then has none either.
  EXPECT_EQ(p->colourKey.low, 0xFFFFFFFFu);
  ColourKey k;
  EXPECT_NE(p->lpSystemSurface->GetColourKey(kColourKeySrcBlt, &k), kOk);
  // With one, the key is its index.
  colours[9] = 0x00FF00FF;
  // The key is looked up in the texture's palette, so the magenta entry has to be there before the
  // key is set.
  ASSERT_EQ(GXUpdateTexturePalette(t, colours, 16), -1);
  GXSetTextureColourKeyDX(t, 0x00FF00FF);
  EXPECT_EQ(p->colourKey.low, 9u);
  EXPECT_EQ(p->colourKey.high, 9u);
  Destroy(t);

  // Direct colour: the low key is scaled, the high one not.
  GXTexture* d = Create(pic, 6, 3);
  ASSERT_NE(d, nullptr);
  Dx().colourKeyScale = 0.5f;
  GXSetTextureColourKeyDX(d, 0x00FF00FF);
  auto* q = static_cast<GXTextureDX*>(d->backend);
  EXPECT_EQ(q->colourKey.high, 0xF81Fu);
  // Red and blue are 31 in 5 bits; half of that, 15.5, becomes 16, and green stays 0. The key is
  // thus a range from 0x8010 to 0xF81F.
  EXPECT_EQ(q->colourKey.low, uint32_t((16u << 11) | 16u));
  Destroy(d);
}

}  // namespace
