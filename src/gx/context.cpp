// The graphics context: creation from the host's callbacks, defaults, per-frame reset,
// destruction, the default operation slots and the debug print.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gx/gx.h"
#include "gx/internal.h"

// GXCreateContext points this at the new context before starting the back-end and puts the old
// value back if the start fails.
GXC* GXCurrentContext = nullptr;
// Room for 64 quads of six indices; the highest vertex index is 63 * 4 + 3 = 255.
uint16_t GXQuadIndices[64 * 6];
int GXDebugLineCount = 0;

namespace {

// Each stub has the exact signature of the slots it fills, so a call through the pointer stays
// well defined. Zero is the neutral answer.
int SlotNone0() { return 0; }
int SlotNone1(int) { return 0; }
int SlotNone2(int, int) { return 0; }
int SlotNone4(int, int, int, int) { return 0; }
int SlotClear(uint32_t, int) { return 0; }
int SlotFog(int, float, float, float, float, float, float) { return 0; }
int SlotTexture(GXTexture*) { return 0; }
int SlotTexture1(GXTexture*, int) { return 0; }
int SlotTexture2(GXTexture*, int, int) { return 0; }
int SlotLock(GXImage*, GXTexture*, int, int) { return 0; }
GXTexture* SlotCreate(const char*, GXImage*, int, uint32_t, int, const void*, size_t, const void*, size_t) {
  return nullptr;
}
int SlotPalette(GXTexture*, const uint32_t*, int) { return 0; }
int SlotKey(GXTexture*, uint32_t) { return 0; }
int SlotDraw(GXScreenVertex*, int, const uint16_t*, int) { return 0; }
int SlotShutdown(GXC*) { return 0; }
int SlotLockFB(GXFrameBufferLock*, GXPixelFormat*, int, int) { return 0; }
int SlotUnlockFB(GXFrameBufferLock*) { return 0; }
int SlotWriteFB(GXFrameBufferLock*, int, int, int, const void*) { return 0; }
int SlotReadFB(GXFrameBufferLock*, int, int, int, void*) { return 0; }

// These adapters give the three initialisers one signature for the table; the option is passed to
// Direct3D and dropped for the other two.
int StartD3D(GXC* c, int w, int h, int d, int option) { return GXInitD3D(c, w, h, d, option); }
int StartGlide(GXC* c, int w, int h, int d, int) { return GXInitGlide(c, w, h, d); }
int StartGL(GXC* c, int w, int h, int d, int) { return GXInitGL(c, w, h, d); }

// Returns 0 for an api outside 0 to 2 or an empty table entry. The width, height, depth and option
// stay the same across retries; what changes is c->deviceFlags.
int StartBackEnd(GXC* c, int width, int height, int depth, int option) {
  if (c->api < 0 || c->api > 2) return 0;
  GXBackendStart start = GXBackendStarts[c->api];
  if (start == nullptr) return 0;
  int ok = start(c, width, height, depth, option);
  if (c->api != 0) return ok;
  // Direct3D: fall back from a secondary driver to the primary one, then from the
  // hardware device to software emulation; the flags word ends up naming what was used.
  if (!ok && (c->deviceFlags & 16)) {
    // Flags 16 and 2 together allow three attempts: 0x12 becomes 0x0A here, and if that fails too,
    // 0x09 below.
    c->deviceFlags = (c->deviceFlags & ~16u) | 8u;
    GXDebugPrint("Unable to initialize non-primary D3D device, attempting primary...");
    ok = start(c, width, height, depth, option);
  }
  if (!ok && (c->deviceFlags & 2)) {
    c->deviceFlags = (c->deviceFlags & ~2u) | 1u;
    GXDebugPrint("Unable to initialize D3DHAL device, attempting D3DHEL...");
    ok = start(c, width, height, depth, option);
  }
  return ok;
}

}  // namespace

// The index is the context's api value, so the order is fixed: 0 Direct3D, 1 Glide, 2 OpenGL.
GXBackendStart GXBackendStarts[3] = {StartD3D, StartGlide, StartGL};

void GXInstallDefaultSlots(GXC* c) {
  c->ApplyStates = SlotNone1;
  c->TextureFormatOfKind = SlotNone2;
  c->Flip = SlotNone0;
  c->CloseDisplay = SlotNone0;
  c->ReopenDisplay = SlotNone0;
  c->Clear = SlotClear;
  c->BeginFrame = SlotNone4;
  c->EndFrame = SlotNone0;
  c->SetDefaults = SlotNone0;
  c->EndFrontBufferDraw = SlotNone1;
  c->SetFog = SlotFog;
  c->SetTexture = SlotTexture;
  c->LockTexture = SlotLock;
  c->UnLockTexture = SlotTexture1;
  c->FreeTexture = SlotTexture;
  c->CreateTextureFromBMP = SlotCreate;
  c->UpdateTexturePalette = SlotPalette;
  c->SetTextureColourKey = SlotKey;
  c->LoadVideoTexture = SlotTexture2;
  c->EvictTexture = SlotTexture;
  c->DeleteTexture = SlotTexture;
  c->DrawTriangles = SlotDraw;
  c->DrawPoints = SlotDraw;
  c->DrawLines = SlotDraw;
  c->Shutdown = SlotShutdown;
  c->LockFB = SlotLockFB;
  c->UnlockFB = SlotUnlockFB;
  c->WriteFB = SlotWriteFB;
  c->ReadFB = SlotReadFB;
}

int GXCreateContext(GXC* context, void* (*allocate)(size_t), void (*freeBlock)(void*),
                    void* (*readFile)(size_t*, const char*), void (*freeFile)(void*), void (*spare)(),
                    WindowHandle mainWindow, int api, uint32_t deviceFlags, int width, int height, int depth,
                    int d3dOption) {
  // Kept so that a failed start leaves the caller's earlier context current.
  GXC* previous = GXCurrentContext;
  GXCurrentContext = context;
  // Everything not assigned afterwards starts as zero, so this has to come before the host
  // callbacks and the slots are stored.
  std::memset(static_cast<void*>(context), 0, sizeof(GXC));

  context->host.allocate = allocate;
  context->host.free = freeBlock;
  context->host.readFile = readFile;
  context->host.freeFile = freeFile;
  context->host.spare = spare;
  context->textureUnits = 1;
  context->api = api;
  context->deviceFlags = deviceFlags;
  context->textOffsetX = 0.5f;
  context->textOffsetY = 0.0f;
  context->mainWindow = mainWindow;
  // A back-end installs all 29 slots; the defaults only keep a partial one from calling null.
  GXInstallDefaultSlots(context);

  // On failure the current pointer is restored, but the context itself keeps whatever the attempt
  // wrote into it.
  if (!StartBackEnd(context, width, height, depth, d3dOption)) {
    GXCurrentContext = previous;
    GXDebugPrint("Unable to initialize...");
    return 0;
  }

  GXCreateNullTexture();
  GXContextDefaults(context, width, height, depth);
  // Runs after GXContextDefaults because a routine such as GXSetDefaultsDX reads the display size
  // and the gamma tables.
  context->SetDefaults();
  GXLoadFont(&context->defaultFont, "q5font", 1.0f, 2.0f, 37, 259);
  GXBuildSphereMeshes();
  return 1;
}

void GXContextDefaults(GXC* context, int width, int height, int depth) {
  std::memset(&context->state, 0, sizeof(context->state));
  std::memset(&context->appliedState, 0, sizeof(context->appliedState));
  // Set before GXFrameReset, which takes its fog colour from the gamma tables.
  float g = (context->deviceFlags & 16) ? 1.0f : 1.7f;
  GXSetGamma(g, g, g, g);
  for (int q = 0; q < 64; ++q) {
    // Corners 0 and 1 are the shared diagonal, with 2 and 3 on either side of it. Quad 1 gives 4,
    // 5, 6 and 4, 7, 5.
    uint16_t i = static_cast<uint16_t>(q * 4);
    uint16_t* e = &GXQuadIndices[q * 6];
    e[0] = i;
    e[1] = i + 1;
    e[2] = i + 2;
    e[3] = i;
    e[4] = i + 3;
    e[5] = i + 1;
  }
  GXFrameReset(context, 1);
  context->displayWidth = width;
  context->displayHeight = height;
  context->displayDepth = depth;
  context->frameCounter = 0;
  context->colourKey = 0x00FF00FF;
  context->frontBufferDraw = 0;
  GXChooseTextureFormats();
  context->matrixInverse = GXMatInverseAffine;
}

void GXFrameReset(GXC* context, int full) {
  GXC* c = context;
  c->viewLeft = c->viewTop = c->viewRight = c->viewBottom = c->viewWidth = c->viewHeight = 0.0f;
  c->viewScaleX = c->viewScaleY = c->viewOffsetX = c->viewOffsetY = 0.0f;
  c->deferredPrimCount = 0;
  c->deferredVertexCount = 0;
  c->deferredBatchCount = 0;
  c->stateStackDepth = 0;
  c->pipelineStackDepth = 0;

  GXResetLights();
  c->materialStack[0] = GXDefaultMaterial;
  // Points into the context's own stack, so a bytewise copy of the context would still refer to
  // the original's material.
  c->currentMaterial = &c->materialStack[0];
  GXResetAllMatrixStacks();
  c->lightSaveDepth = 0;
  // Mode 0 with the colour at gamma entry 0, scaled from 0..255 to 0..1.
  c->SetFog(0, c->gammaRed[0] / 255.0f, c->gammaGreen[0] / 255.0f, c->gammaBlue[0] / 255.0f, 0.0f, 0.0f, 0.0f);

  // Pairs of state number and value, set in this order. State 10 has no entry, and the -1 for
  // state 3 becomes 0xFFFFFFFF in the cast.
  static const int kDefaults[][2] = {{0, 3},  {1, 3},  {2, 1},  {3, -1}, {4, 1},  {5, 4},
                                     {6, 0},  {8, 2},  {9, 2},  {11, 0}, {12, 0}, {7, 1},
                                     {15, 1}, {14, 10}, {13, 10}, {17, 0}, {16, 0}};
  for (const auto& d : kDefaults) GXSetState(d[0], static_cast<uint32_t>(d[1]));

  c->clipPlaneMask = 255;
  c->drawMode = 1;
  GXResetTextureStack();
  // Comes after the table so that the back-end receives the finished set of states.
  c->ApplyStates(full);
  GXTextureCacheBind(full);
}

int GXDestroyContext(GXC* context) {
  // Made current first because GXTextureFreeAll takes no context argument. Textures go before
  // Shutdown, while the back-end is still there to release them.
  GXCurrentContext = context;
  GXTextureFreeAll();
  context->Shutdown(context);
  // Leaves the pointer alone if Shutdown has already changed it.
  if (GXCurrentContext == context) GXCurrentContext = nullptr;
  return 1;
}

void GXDebugPrint(const char* format, ...) {
  // After 100 lines further messages are dropped, which keeps a fault repeated every frame from
  // flooding stderr.
  if (GXDebugLineCount >= 100) return;
  ++GXDebugLineCount;
  char line[256];
  std::memcpy(line, "GX: ", 4);
  va_list args;
  va_start(args, format);
  // Leaves room for the prefix and the line end: 250 bytes, which is 249 characters and the
  // terminator.
  int n = std::vsnprintf(line + 4, sizeof(line) - 4 - 2, format, args);
  va_end(args);
  size_t len = 4;
  // vsnprintf returns the length it wanted, not what it stored, so the value is capped. A
  // 300-character message keeps 249 characters and writes 4 + 249 + 2 = 255 bytes. A negative
  // result leaves just the prefix and line end.
  if (n > 0) len += (static_cast<size_t>(n) < sizeof(line) - 4 - 3) ? static_cast<size_t>(n) : sizeof(line) - 4 - 3;
  line[len++] = '\r';
  line[len++] = '\n';
  std::fwrite(line, 1, len, stderr);
}
