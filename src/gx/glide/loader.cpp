// The board back-end's start and end: binding the board's library by name, the start routine,
// the device formats and capabilities, and shutdown.
#include <cstdlib>
#include <cstring>

#include "gx/glide/glide.h"
#include "gx/gxtex.h"

GXGlideEntries GXGlide;

const char* const GXGlideEntryNames[kGXGlideEntryCount] = {
    "_grAADrawLine@8", "_grAADrawPoint@4", "_grAADrawPolygon@12", "_grAADrawPolygonVertexList@8",
    "_grAADrawTriangle@24", "_grAlphaBlendFunction@16", "_grAlphaCombine@20",
    "_grAlphaControlsITRGBLighting@4", "_grAlphaTestFunction@4", "_grAlphaTestReferenceValue@4",
    "_grBufferClear@12", "_grBufferNumPending@0", "_grBufferSwap@4", "_grCheckForRoom@4", "_grChromakeyMode@4",
    "_grChromakeyValue@4", "_grClipWindow@16", "_grColorCombine@20", "_grColorMask@8",
    "_grConstantColorValue@4", "_grConstantColorValue4@16", "_grCullMode@4", "_grDepthBiasLevel@4",
    "_grDepthBufferFunction@4", "_grDepthBufferMode@4", "_grDepthMask@4", "_grDisableAllEffects@0",
    "_grDitherMode@4", "_grDrawLine@8", "_grDrawPlanarPolygon@12", "_grDrawPlanarPolygonVertexList@8",
    "_grDrawPoint@4", "_grDrawPolygon@12", "_grDrawPolygonVertexList@8", "_grDrawTriangle@12",
    "_grErrorSetCallback@4", "_grFogColorValue@4", "_grFogMode@4", "_grFogTable@4",
    "_grGammaCorrectionValue@4", "_grGlideGetState@4", "_grGlideGetVersion@4", "_grGlideInit@0",
    "_grGlideSetState@4", "_grGlideShamelessPlug@4", "_grGlideShutdown@0", "_grHints@8",
    "_grLfbConstantAlpha@4", "_grLfbConstantDepth@4", "_grLfbLock@24", "_grLfbReadRegion@28", "_grLfbUnlock@8",
    "_grLfbWriteColorFormat@4", "_grLfbWriteColorSwizzle@8", "_grLfbWriteRegion@32", "_grRenderBuffer@4",
    "_grResetTriStats@0", "_grSplash@20", "_grSstControl@4", "_grSstIdle@0", "_grSstIsBusy@0",
    "_grSstOrigin@4", "_grSstPerfStats@4", "_grSstQueryBoards@4", "_grSstQueryHardware@4",
    "_grSstResetPerfStats@0", "_grSstScreenHeight@0", "_grSstScreenWidth@0", "_grSstSelect@4",
    "_grSstStatus@0", "_grSstVRetraceOn@0", "_grSstVideoLine@0", "_grSstWinClose@0", "_grSstWinOpen@28",
    "_grTexCalcMemRequired@16", "_grTexClampMode@12", "_grTexCombine@28", "_grTexCombineFunction@8",
    "_grTexDetailControl@16", "_grTexDownloadMipMap@16", "_grTexDownloadMipMapLevel@32",
    "_grTexDownloadMipMapLevelPartial@40", "_grTexDownloadTable@12", "_grTexDownloadTablePartial@20",
    "_grTexFilterMode@12", "_grTexLodBiasValue@8", "_grTexMaxAddress@4", "_grTexMinAddress@4",
    "_grTexMipMapMode@12", "_grTexMultibase@8", "_grTexMultibaseAddress@20", "_grTexNCCTable@8",
    "_grTexSource@16", "_grTexTextureMemRequired@8", "_grTriStats@8", "_gu3dfGetInfo@8", "_gu3dfLoad@8",
    "_guAADrawTriangleWithClip@12", "_guAlphaSource@4", "_guColorCombineFunction@4",
    "_guDrawPolygonVertexListWithClip@8", "_guDrawTriangleWithClip@12", "_guEncodeRLE16@16",
    "_guEndianSwapBytes@4", "_guEndianSwapWords@4", "_guFogGenerateExp@8", "_guFogGenerateExp2@8",
    "_guFogGenerateLinear@12", "_guFogTableIndexToW@4", "_guTexAllocateMemory@60", "_guTexChangeAttributes@48",
    "_guTexCombineFunction@8", "_guTexCreateColorMipMap@0", "_guTexDownloadMipMap@12",
    "_guTexDownloadMipMapLevel@12", "_guTexGetCurrentMipMap@4", "_guTexGetMipMapInfo@4",
    "_guTexMemQueryAvail@4", "_guTexMemReset@0", "_guTexSource@4",
};

int (*GXGlideModeRequest)(GXModeRequest* request) = GXSendModeRequest;

namespace {

GlideLibrary* library = nullptr;
int useCount = 0;
int environmentSet = 0;
GlideEntry table[kGXGlideEntryCount];
GlideHardwareInfo hardware;

GXC& Ctx() { return *GXCurrentContext; }

int OpenBoardWindow(WindowHandle window, int resolution, int refresh, int colourFormat, int origin, int colourBuffers,
                    int auxBuffers) {
  if (!GXGlide.grSstWinOpen) return 0;
  return GXGlide.grSstWinOpen(window, resolution, refresh, colourFormat, origin, colourBuffers, auxBuffers);
}

GlideEntry Entry(const char* name) {
  for (int i = 0; i < kGXGlideEntryCount; ++i)
    if (std::strcmp(GXGlideEntryNames[i], name) == 0) return table[i];
  return nullptr;
}

void ReleaseLibrary() {
  GlideLibraryClose(library);
  library = nullptr;
  std::memset(table, 0, sizeof table);
  GXGlide = GXGlideEntries{};
  GXGlideOpenWindow = nullptr;
}

struct FormatRow {
  int code;
  int bits[4];  // red, green, blue, alpha
  int paletteBits;
  uint32_t masks[4];
  int shifts[4];
  int losses[4];
  int bitsPerPixel, bytesPerPixel;
};

// Mended: the board's 8-3-3-2 format is not listed, so textures with graded alpha (clouds,
// smoke, glass, propeller discs) take 4-4-4-4 as they take a format of four bits or more on
// the other back-ends. Packed by truncation into three bits of red and green and two of blue
// and widened again, their colours came out up to 31 levels brighter and bluer (white clouds
// glaring, smoke banded), the board's picture far off the others'.
const FormatRow kFormats[4] = {
    {6, {5, 6, 5, 0}, 0, {0xF800, 0x07E0, 0x001F, 0}, {11, 5, 0, 31}, {3, 2, 3, 31}, 16, 2},
    {68, {4, 4, 4, 4}, 0, {0x0F00, 0x00F0, 0x000F, 0xF000}, {8, 4, 0, 12}, {4, 4, 4, 4}, 16, 2},
    {37, {5, 5, 5, 1}, 0, {0x7C00, 0x03E0, 0x001F, 0x8000}, {10, 5, 0, 15}, {3, 3, 3, 7}, 16, 2},
    {18, {0, 0, 0, 0}, 8, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 8, 1},
};
constexpr int kFormatCount = static_cast<int>(sizeof kFormats / sizeof kFormats[0]);

GXPixelFormat FormatOf(const FormatRow& r) {
  GXPixelFormat f{};
  f.redBits = r.bits[0], f.greenBits = r.bits[1], f.blueBits = r.bits[2], f.alphaBits = r.bits[3];
  f.paletteBits = r.paletteBits;
  f.redMask = r.masks[0], f.greenMask = r.masks[1], f.blueMask = r.masks[2], f.alphaMask = r.masks[3];
  f.redShift = r.shifts[0], f.greenShift = r.shifts[1], f.blueShift = r.shifts[2], f.alphaShift = r.shifts[3];
  f.redLoss = r.losses[0], f.greenLoss = r.losses[1], f.blueLoss = r.losses[2], f.alphaLoss = r.losses[3];
  f.bitsPerPixel = r.bitsPerPixel;
  f.bytesPerPixel = r.bytesPerPixel;
  f.code = r.code;
  return f;
}

int EndFrameGlide() { return 0; }

void InstallSlots(GXC& c) {
  c.ApplyStates = GXApplyStatesGlide;
  c.TextureFormatOfKind = GXTextureFormatOfKindGlide;
  c.Clear = GXClearGlide;
  c.BeginFrame = GXBeginFrameGlide;
  c.EndFrame = EndFrameGlide;
  c.Flip = GXFlipGlide;
  c.CloseDisplay = GXCloseDisplayGlide;
  c.ReopenDisplay = GXReopenDisplayGlide;
  c.EndFrontBufferDraw = GXEndFrontBufferDrawGlide;
  c.SetTexture = GXSetTextureGlide;
  c.CreateTextureFromBMP = GXCreateTextureFromBMPGlide;
  c.UpdateTexturePalette = GXUpdateTexturePaletteGlide;
  c.SetTextureColourKey = GXSetTextureColourKeyGlide;
  c.SetFog = GXSetFogGlide;
  c.LoadVideoTexture = GXLoadVideoTextureGlide;
  c.EvictTexture = GXEvictTextureGlide;
  c.FreeTexture = GXFreeTextureGlide;
  c.LockTexture = GXLockTextureGlide;
  c.UnLockTexture = GXUnLockTexture;  // shared with the other system-memory back-ends
  c.DeleteTexture = GXDeleteTextureGlide;
  c.DrawTriangles = GXDrawTrianglesGlide;
  c.DrawLines = GXDrawLinesGlide;
  c.DrawPoints = GXDrawPointsGlide;
  c.LockFB = GXLockFBGlide;
  c.ReadFB = GXReadFBGlide;
  c.WriteFB = GXWriteFBGlide;
  c.UnlockFB = GXUnlockFBGlide;
  c.SetDefaults = GXSetDefaultsGlide;
  c.Shutdown = GXShutdownGlide;
}

// The board's unit count from the first board's description: 2 when its first chip reports
// more than one texel unit, else 1.
int TextureUnitsOf(const GlideHardwareInfo& hw) {
  if (hw.boardCount < 1) return 1;
  const GlideBoardInfo& b = hw.boards[0];
  int texelUnits = 0;
  if (b.type == 0 || b.type == 3) texelUnits = b.layoutA.texelUnits;
  else if (b.type == 1) texelUnits = b.layoutB.texelUnits;
  else return 1;
  return texelUnits > 1 ? 2 : 1;
}

}  // namespace

int GXGlideUseCount() { return useCount; }

int GXLoadGlideLibrary() {
  library = GlideLibraryOpen("Glide2x.dll");
  if (!library) return 0;
  for (int i = 0; i < kGXGlideEntryCount; ++i) {
    table[i] = GlideLibrarySymbol(library, GXGlideEntryNames[i]);
    if (!table[i]) {
      // The handle is let go at once, so that a later start loads the library again.
      ReleaseLibrary();
      return 0;
    }
  }
#define GX_GLIDE_BIND(name, bytes, result, params) \
  GXGlide.name = reinterpret_cast<glidefn::name*>(Entry("_" #name "@" #bytes));
  GLIDE_BOARD_ENTRIES(GX_GLIDE_BIND)
#undef GX_GLIDE_BIND
  GXGlideOpenWindow = OpenBoardWindow;
  return 1;
}

int GXGlideOpenDisplay(int width, int height) {
  GXC& c = Ctx();
  GXModeRequest request{};
  request.kind = 1;
  request.width = width;
  request.height = height;
  request.depth = 16;
  request.window = c.mainWindow;
  request.result = 0;
  if (!GXGlideModeRequest || !GXGlideModeRequest(&request) || request.result == 0) return 0;
  c.glide->windowStatus = request.status;
  GXGlide.grConstantColorValue(0);
  GXGlide.grDepthBufferMode(glideboard::kDepthW);
  GXGlide.grDepthMask(1);
  GXGlide.grBufferClear(0, 0, 0xFFFF);
  GXGlide.grRenderBuffer(glideboard::kBufferBack);
  return 1;
}

int GXInitGlide(GXC* context, int width, int height, int) {
  GXC& c = *context;
  if (!environmentSet) {
    setenv("FX_GLIDE_NO_SPLASH", "1", 1);
    environmentSet = 1;
  }
  if (useCount == 0 && !GXLoadGlideLibrary()) return 0;
  ++useCount;
  GXGlide.grGlideInit();
  // Mended: every failure from here undoes what the start did (the board is shut down again,
  // the use count goes back and the library is let go with its last user). Left counted, a
  // failed start made every later start skip the loading and initialise the board again.
  auto fail = [] {
    GXGlide.grGlideShutdown();
    if (--useCount == 0) ReleaseLibrary();
    return 0;
  };
  std::memset(&hardware, 0, sizeof hardware);
  if (!GXGlide.grSstQueryHardware(&hardware)) return fail();
  GXGlide.grSstSelect(0);
  c.textureUnits = TextureUnitsOf(hardware);

  auto* record = static_cast<GXGlideRecord*>(c.host.allocate(sizeof(GXGlideRecord)));
  if (!record) return fail();
  std::memset(record, 0, sizeof *record);
  c.glide = record;
  // The window always opens with 16 bits whatever depth was asked for.
  if (!GXGlideOpenDisplay(width, height)) {
    c.host.free(record);
    c.glide = nullptr;
    return fail();
  }
  c.textureCacheManaged = 1;
  InstallSlots(c);
  for (int i = 0; i < kFormatCount; ++i) c.formats[i] = FormatOf(kFormats[i]);
  c.formatCount = kFormatCount;
  GlideTexMemInit(c.textureUnits);
  // Mended: glyph rectangles take their texels from the texel centres (offset 0.5), as on the
  // other back-ends: the board samples a pixel at its whole coordinates, as they do. With no
  // offset every glyph texel was sampled on its edge, and where the text's reciprocal depth is
  // not 1 (1 / 0.15 in the cockpit views) rounding took neighbouring texels: garbled text.
  c.textOffsetX = 0.5f;
  c.textOffsetY = 0.0f;
  return -1;
}

int GXShutdownGlide(GXC*) {
  GXC& c = Ctx();
  if (c.glide) {
    GlideTexMemClear();
    GXGlide.grGlideShutdown();
    c.host.free(c.glide);
    c.glide = nullptr;
  }
  if (useCount > 0 && --useCount == 0) ReleaseLibrary();
  return 0;
}

int GXSetDefaultsGlide() {
  GXC& c = Ctx();
  c.capOneBitAlpha = c.capMultiBitAlpha = c.capFlatVertexAlpha = c.capGouraudVertexAlpha = 1;
  c.capModulatedAlpha = c.capAlphaTestDepth = c.capPaletteColourKey = c.capRgbColourKey = c.capBilinear = 1;
  c.capAlphaFormatColourKey = c.capFilteredColourKey = 0;
  c.bestMinFilter = c.bestMinFilterCopy = c.bestMagFilter = c.bestMagFilterCopy = 4;
  return 0;
}
