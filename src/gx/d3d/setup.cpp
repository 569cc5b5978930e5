// The device back-end's start and end: pixel formats of surface descriptions, the choice of
// driver, display mode and device, the surfaces, viewport and background material, the default
// device states, the blend choices and the installation of the slots.
#include <cstring>

#include "gx/d3d/d3d.h"
#include "gx/gxtex.h"

using namespace dd;

// Brings the device up and takes it down again. GXInitD3DDriver allocates the DX record and walks
// the enumerated drivers; for each pick GXOpenDriverDX takes the screen, checks the display mode
// and walks the 3D devices until surfaces, device and viewport all exist. A candidate that fails
// is marked in its list entry and the loop tries the next one, so each step has to undo its own
// work before giving up. GXCurrentContext must already be set, because the device choice reads its
// flags from there and not from the context passed in. The slots are installed after a driver has
// been accepted.
int (*GXModeRequestDX)(GXModeRequest* request) = GXSendModeRequest;

// ---- pixel formats -----------------------------------------------------------------------

Result GXGetSurfaceDesc(SurfaceDesc* out, Surface* surface) {
  *out = SurfaceDesc{};
  out->size = sizeof(SurfaceDesc);
  return surface->GetSurfaceDesc(out);
}

// Returns 1 when the description matches a known format and 0 otherwise, even though the masks may
// be filled in by then. Palette flags are tested before RGB, so a palette surface keeps its masks
// at zero. For a 16-bit surface with masks 0xF800, 0x07E0 and 0x001F, the bit counts are 5, 6, 5,
// the shifts 11, 5, 0 and the losses 3, 2, 3, which the table turns into code 6.
int GXPixelFormatFromDD(GXPixelFormat* f, const SurfaceDesc* desc) {
  std::memset(f, 0, sizeof *f);
  const PixelFormatDesc& p = desc->format;
  f->bitsPerPixel = int32_t(p.bitCount);
  f->bytesPerPixel = int32_t(p.bitCount / 8);
  if (p.flags & kPfPalette8) {
    f->paletteBits = 8;
    f->code = GX_FMT_PAL8;
    return 1;
  }
  if (p.flags & kPfPalette4) {
    f->paletteBits = 4;
    f->code = GX_FMT_PAL4;
    return 1;
  }
  if (!(p.flags & kPfRgb)) return 0;
  f->redMask = p.redMask;
  f->greenMask = p.greenMask;
  f->blueMask = p.blueMask;
  f->redBits = GXCountBits(p.redMask);
  f->greenBits = GXCountBits(p.greenMask);
  f->blueBits = GXCountBits(p.blueMask);
  f->redShift = GXLowestBit(p.redMask);
  f->greenShift = GXLowestBit(p.greenMask);
  f->blueShift = GXLowestBit(p.blueMask);
  f->redLoss = 8 - f->redBits;
  f->greenLoss = 8 - f->greenBits;
  f->blueLoss = 8 - f->blueBits;
  if (p.flags & kPfAlphaPixels) {
    f->alphaMask = p.alphaMask;
    f->alphaBits = GXCountBits(p.alphaMask);
    f->alphaShift = GXLowestBit(p.alphaMask);
    f->alphaLoss = 8 - f->alphaBits;
  } else {
    // An 8-bit alpha shifted right by a loss of 31 leaves 0, so a format without alpha gets no
    // alpha bits. alphaBits stays 0 from the memset, and the table rows with a fourth value of 0
    // match on that.
    f->alphaShift = 31;
    f->alphaLoss = 31;
  }
  // Each row holds the red, green, blue and alpha widths and then the code. The alpha width is
  // what separates 8-8-8-8 (code 71) from 8-8-8-0 (code 7). Widths alone are compared, not the
  // channel order.
  static const int kCodes[][5] = {{5, 5, 5, 1, 37}, {4, 4, 4, 4, 68}, {3, 3, 2, 8, 67}, {8, 8, 8, 8, 71},
                                  {5, 6, 5, 0, 6},  {5, 5, 5, 0, 5},  {8, 8, 8, 0, 7},  {3, 3, 2, 0, 3}};
  for (const auto& k : kCodes)
    if (f->redBits == k[0] && f->greenBits == k[1] && f->blueBits == k[2] && f->alphaBits == k[3]) {
      f->code = k[4];
      return 1;
    }
  return 0;
}

// ---- enumeration -------------------------------------------------------------------------

namespace {

// count is both the number of valid entries and the next free slot; the callbacks write into that
// slot first and raise count when the entry is worth keeping.
struct DriverList {
  int count = 0;
  GXDriverInfoDX entries[16];
};
struct ModeList {
  int count = 0;
  GXDisplayModeDX entries[64];
};
struct DeviceList {
  int count = 0;
  GXDeviceInfoDX entries[16];
};

// The working lists of one start.
ModeList gModes;
DeviceList gDevices;

// Names longer than 79 characters are cut, and the last byte is set by hand because strncpy adds
// no terminator when it fills its limit. A null name becomes an empty string.
void CopyName(char out[80], const char* in) {
  std::strncpy(out, in ? in : "", 79);
  out[79] = '\0';
}

// Returning 0 ends the enumeration, here when the list is full; returning 1 goes on. A driver that
// cannot be opened is passed over, and one whose capabilities cannot be read leaves count
// unchanged, so the next driver overwrites its slot. The probe object exists just for the
// capability query and is released before the next driver comes.
int GXEnumDriverDX(const Guid* id, const char* description, const char* name, void* context) {
  auto* list = static_cast<DriverList*>(context);
  if (list->count >= 16) return 0;
  DrawObject* probe = nullptr;
  if (DisplayCreate(id, &probe) < 0) return 1;
  GXDriverInfoDX& d = list->entries[list->count];
  std::memset(&d, 0, sizeof d);
  if (id) d.id = *id;
  CopyName(d.name, name);
  CopyName(d.description, description);
  d.primary = id == nullptr;
  if (probe->GetCaps(&d.hardwareCaps, &d.emulationCaps) == kOk) ++list->count;
  probe->Release();
  return 1;
}

// Modes wider than 1024 or higher than 768 are left out without using a slot. A start that asks
// for 1280 by 1024 therefore finds no match in GXOpenDriverDX and fails on that driver.
int GXEnumModeDX(const SurfaceDesc& desc, void* context) {
  auto* list = static_cast<ModeList*>(context);
  if (list->count >= 64) return 0;
  if (desc.width > 1024 || desc.height > 768) return 1;
  list->entries[list->count++] = {int32_t(desc.width), int32_t(desc.height), int32_t(desc.format.bitCount), 0};
  return 1;
}

// A device counts as hardware when its hardware description reports the RGB colour model;
// otherwise the emulation description is the one kept. The entry stays in the list if the chosen
// description offers perspective texturing, at least one Z-buffer depth and RGB colour. One that
// lacks any of these is overwritten by the next device.
int GXEnumDeviceDX(const Guid* id, const char* description, const char* name, const DeviceDesc& hardware,
                   const DeviceDesc& emulation, void* context) {
  auto* list = static_cast<DeviceList*>(context);
  if (list->count >= 16) return 0;
  GXDeviceInfoDX& d = list->entries[list->count];
  std::memset(&d, 0, sizeof d);
  if (id) d.id = *id;
  CopyName(d.name, name);
  CopyName(d.description, description);
  if (hardware.colourModel & kColourModelRgb) {
    d.hardware = 1;
    d.textureVideoMemory = (hardware.devCaps & kDevCapsTextureVideoMemory) ? 1 : 0;
    d.desc = hardware;
  } else {
    d.desc = emulation;
  }
  if ((d.desc.triCaps.textureCaps & kTexCapsPerspective) && d.desc.zBufferBitDepth &&
      (d.desc.colourModel & kColourModelRgb))
    ++list->count;
  return 1;
}

// The raw description and the decoded format share one index, which later lookups through
// kindToFormat depend on. A format that cannot be decoded does not advance formatCount, so both
// arrays stay in step and without gaps.
int GXEnumTextureFormatDX(const SurfaceDesc& desc, void* context) {
  GXC* c = static_cast<GXC*>(context);
  if (c->formatCount >= GX_MAX_FORMATS) return 1;
  c->dx->textureFormatDescs[c->formatCount] = desc;
  if (GXPixelFormatFromDD(&c->formats[c->formatCount], &desc)) ++c->formatCount;
  return 1;
}

// The primary driver has no identifier, so it matches no id, not even an all-zero one left in its
// entry by the memset.
bool SameId(const GXDriverInfoDX& d, const Guid* id) { return !d.primary && id && d.id == *id; }

// Clears the pointer it is given, so the release functions can run on a half-built record or run
// twice without releasing an object again.
template <typename T>
void Release(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

// Device flags of the context.
constexpr uint32_t kFlagSoftware = 1, kFlagHardware = 2, kFlagPrimary = 8, kFlagSecondary = 16;

// Picks blend values the device reports support for, falling back step by step. With modulate but
// not modulate-alpha, modulateAlphaBlend becomes 2, the same as modulateBlend. With source alpha
// but no inverse source alpha, translucent drawing uses 5 and 2, so it adds to the picture where
// it would otherwise mix. SendBlendSet reads these fields, so this must run before the first
// states are applied.
void ChooseBlends(DX* dx) {
  DeviceDesc hw{}, hel{};
  dx->lpD3DDevice->GetCaps(&hw, &hel);
  const PrimitiveCaps& p = hw.triCaps;
  uint32_t tb = p.textureBlendCaps, src = p.srcBlendCaps, dst = p.destBlendCaps;
  dx->modulateBlend = (tb & kTexBlendModulate) ? 2 : (tb & kTexBlendAdd) ? 8 : 7;
  dx->modulateAlphaBlend = (tb & kTexBlendModulateAlpha) ? 4 : (tb & kTexBlendModulate) ? 2 : (tb & kTexBlendAdd) ? 8 : 7;
  dx->opaqueSrcBlend = (src & kBlendCapsOne) ? 2 : (src & kBlendCapsSrcAlpha) ? 5 : 2;
  dx->opaqueDestBlend = (dst & kBlendCapsZero) ? 1 : (dst & kBlendCapsInvSrcAlpha) ? 6 : 1;
  dx->translucentSrcBlend = (src & kBlendCapsSrcAlpha) ? 5 : 2;
  dx->translucentDestBlend = (dst & kBlendCapsInvSrcAlpha) ? 6 : (dst & kBlendCapsOne) ? 2 : 1;
}

// Runs after a driver has been accepted, so a failed start leaves the context's slots as they
// were. The texture format lookup is the one slot that depends on the kind of device. ApplyStates
// starts as the standard translation.
void InstallSlots(GXC* c, bool hardware) {
  c->ApplyStates = GXApplyStatesDX;
  c->TextureFormatOfKind = hardware ? GXTextureFormatOfKindDX : GXTextureFormatOfKindSoftDX;
  c->Flip = GXFlipDX;
  c->CloseDisplay = GXCloseDisplayDX;
  c->ReopenDisplay = GXReopenDisplayDX;
  c->Clear = GXClearDX;
  c->BeginFrame = GXBeginFrameDX;
  c->EndFrame = GXEndFrameDX;
  c->SetFog = GXSetFogDX;
  c->DrawTriangles = GXDrawTrianglesDX;
  c->DrawPoints = GXDrawPointsDX;
  c->DrawLines = GXDrawLinesDX;
  c->LockFB = GXLockFBDX;
  c->UnlockFB = GXUnlockFBDX;
  c->WriteFB = GXWriteFBDX;
  c->ReadFB = GXReadFBDX;
  c->EndFrontBufferDraw = GXEndFrontBufferDrawDX;
  c->SetTexture = GXSetTextureDX;
  c->LoadVideoTexture = GXLoadVideoTextureDX;
  c->LockTexture = GXLockTextureDX;
  c->UnLockTexture = GXUnLockTextureDX;
  c->UpdateTexturePalette = GXUpdateTexturePalette;
  c->CreateTextureFromBMP = GXCreateTextureFromBMPDX;
  c->SetTextureColourKey = GXSetTextureColourKeyDX;
  c->EvictTexture = GXEvictTextureDX;
  c->FreeTexture = GXRebuildSystemTextureDX;
  c->DeleteTexture = GXDeleteTextureDX;
  c->SetDefaults = GXSetDefaultsDX;
  c->Shutdown = GXShutdownDX;
}

// The display switch in place before this back-end's first start: requests for other
// devices (another back-end's) still go there.
int (*gPreviousSwitch)(void*, int, int, int) = nullptr;

// Handles a request when its device is the current context's own draw object, and hands any other
// to the switch saved at the first start. Returns 1 on success, and 0 on failure or when there is
// nobody to hand it to.
int DisplayModeSwitchDX(void* device, int width, int height, int depth) {
  GXC* c = GXCurrentContext;
  if (c && c->dx && device && device == c->dx->lpDD)
    return c->dx->lpDD->SetDisplayMode(uint32_t(width), uint32_t(height), uint32_t(depth)) == kOk ? 1 : 0;
  return gPreviousSwitch ? gPreviousSwitch(device, width, height, depth) : 0;
}

}  // namespace

// ---- start -------------------------------------------------------------------------------

int GXInitD3D(GXC* context, int width, int height, int depth, int) {
  return GXInitD3DDriver(context, width, height, depth, nullptr);
}

// Chooses a driver in three passes: the requested id, then a primary or secondary driver as the
// device flags ask, then any driver with 3D hardware. The id is thus a preference, and a start can
// succeed on another driver. On failure it returns 0 with c->dx null and the record freed.
int GXInitD3DDriver(GXC* c, int width, int height, int depth, const Guid* driverId) {
  auto* dx = static_cast<DX*>(c->host.allocate(sizeof(DX)));
  c->dx = dx;
  if (!dx) return 0;
  // GXReleaseDX tells what exists by non-null pointers, so the record has to start as zeros for a
  // failure at any later stage to clean up properly.
  std::memset(static_cast<void*>(dx), 0, sizeof(DX));
  dx->width = width;
  dx->height = height;
  dx->depth = depth;
  if (driverId) {
    // Copied so that driverId points into the record itself and does not depend on how long the
    // caller's id lives.
    dx->driverIdStorage = *driverId;
    dx->driverId = &dx->driverIdStorage;
  }
  dx->window = c->mainWindow;
  dx->colourKeyScale = 1.0f;
  dx->useTextureLoad = 0;
  // The window thread switches modes through the device object the request carries.
  if (GXDisplayModeSwitch != DisplayModeSwitchDX) {
    // Saved once, while another function is still in place. Saving our own function on a second
    // start would make DisplayModeSwitchDX call itself without end for foreign devices.
    gPreviousSwitch = GXDisplayModeSwitch;
    GXDisplayModeSwitch = DisplayModeSwitchDX;
  }

  DriverList drivers;
  if (DisplayEnumerateDrivers(GXEnumDriverDX, &drivers) != kOk) drivers.count = 0;

  // Each round returns, breaks out with a working driver or marks one more entry as failed, so the
  // loop ends after at most 16 failures.
  for (;;) {
    GXDriverInfoDX* pick = nullptr;
    if (driverId)
      for (int i = 0; i < drivers.count && !pick; ++i)
        if (!drivers.entries[i].failed && SameId(drivers.entries[i], driverId)) pick = &drivers.entries[i];
    for (int i = 0; i < drivers.count && !pick; ++i) {
      GXDriverInfoDX& d = drivers.entries[i];
      if (!d.failed && ((d.primary && (c->deviceFlags & kFlagPrimary)) || (!d.primary && (c->deviceFlags & kFlagSecondary))))
        pick = &d;
    }
    for (int i = 0; i < drivers.count && !pick; ++i)
      if (!drivers.entries[i].failed && (drivers.entries[i].hardwareCaps.caps & kDriverCaps3D)) pick = &drivers.entries[i];
    if (!pick) {
      GXReleaseDX(dx);
      c->host.free(dx);
      c->dx = nullptr;
      return 0;
    }
    if (!GXOpenDriverDX(dx, pick)) {
      // GXOpenDriverDX has already released everything when it returns 0, so marking the entry is
      // enough here.
      pick->failed = 1;
      continue;
    }
    c->formatCount = 0;
    // A failed enumeration may have stored some formats already; setting the count to 0 discards
    // them and rejects the driver.
    if (dx->lpD3DDevice->EnumTextureFormats(GXEnumTextureFormatDX, c) != kOk) c->formatCount = 0;
    if (c->formatCount == 0) {
      // The driver did open here, so its surfaces, device and exclusive mode must be given up
      // before another one is tried.
      GXReleaseDX(dx);
      pick->failed = 1;
      continue;
    }
    break;
  }

  c->textureCacheManaged = dx->device.textureVideoMemory;
  InstallSlots(c, dx->device.hardware != 0);
  GXClearBuffersDX(dx);
  ChooseBlends(dx);
  return 1;
}

// Returns 1 with the screen held exclusively and surfaces, device and viewport ready, or 0 with
// everything in the record released. The record's driverId is rewritten to name the driver really
// opened, and is null for the primary one.
int GXOpenDriverDX(DX* dx, GXDriverInfoDX* driver) {
  const Guid* id = driver->primary ? nullptr : &driver->id;
  if (DisplayCreate(id, &dx->lpDD) != kOk) {
    GXReleaseDX(dx);
    return 0;
  }
  dx->driver = *driver;
  if (id) {
    dx->driverIdStorage = *id;
    dx->driverId = &dx->driverIdStorage;
  } else {
    dx->driverId = nullptr;
  }
  // Exclusive mode has to come before the mode switch below. The exclusive flag is set after
  // success, and it tells GXReleaseDX to return the window to normal mode.
  if (dx->lpDD->SetCooperativeLevel(dx->window, kCoopExclusive | kCoopFullScreen) != kOk) {
    GXReleaseDX(dx);
    return 0;
  }
  dx->exclusive = 1;
  // The mode and device lists are shared by all attempts and their callbacks append, so each count
  // is reset before its enumeration.
  gModes.count = 0;
  if (dx->lpDD->EnumDisplayModes(GXEnumModeDX, &gModes) != kOk) gModes.count = 0;
  bool found = false;
  // Width, height and depth must all match exactly; no nearby mode is taken. When none matches,
  // the 3D interface is not even asked for.
  for (int i = 0; i < gModes.count && !found; ++i)
    found = gModes.entries[i].width == dx->width && gModes.entries[i].height == dx->height &&
            gModes.entries[i].bitCount == dx->depth;
  if (!found || dx->lpDD->Query3D(&dx->lpD3D) != kOk) {
    GXReleaseDX(dx);
    return 0;
  }
  gDevices.count = 0;
  dx->lpD3D->EnumDevices(GXEnumDeviceDX, &gDevices);

  GXC* c = GXCurrentContext;
  for (;;) {
    // Hardware comes first if the flags allow it. Among software devices one with MMX in its name
    // is preferred, then any other. With neither flag set nothing is picked and the driver is
    // given up.
    GXDeviceInfoDX* pick = nullptr;
    if (c->deviceFlags & kFlagHardware)
      for (int i = 0; i < gDevices.count && !pick; ++i)
        if (!gDevices.entries[i].failed && gDevices.entries[i].hardware) pick = &gDevices.entries[i];
    if (!pick && (c->deviceFlags & kFlagSoftware)) {
      for (int i = 0; i < gDevices.count && !pick; ++i)
        if (!gDevices.entries[i].failed && !gDevices.entries[i].hardware && std::strstr(gDevices.entries[i].name, "MMX"))
          pick = &gDevices.entries[i];
      for (int i = 0; i < gDevices.count && !pick; ++i)
        if (!gDevices.entries[i].failed && !gDevices.entries[i].hardware) pick = &gDevices.entries[i];
    }
    if (!pick) {
      GXReleaseDX(dx);
      return 0;
    }
    dx->device = *pick;
    // The mode must be set before the surfaces are made, because the flip chain takes its size and
    // depth from the current display mode.
    GXModeRequest request{};
    request.kind = 0;
    request.device = dx->lpDD;
    request.width = dx->width;
    request.height = dx->height;
    request.depth = dx->depth;
    request.window = dx->window;
    if (!GXModeRequestDX(&request)) {
      pick->failed = 1;
      continue;
    }
    // The chain stops at the first failure, and its order matters: the device is created on the
    // back buffer, and the viewport is added to the device.
    bool created = GXCreateSurfacesDX(dx) && GXClearBuffersDX(dx) &&
                   dx->lpD3D->CreateDevice(pick->hardware != 0, dx->lpBackBufferSurface, &dx->lpD3DDevice) == kOk &&
                   GXCreateViewportDX(dx);
    if (!created) {
      // The device goes before the surfaces it draws into. lpDD and lpD3D are kept, since the next
      // device candidate uses them again.
      Release(dx->lpD3DDevice);
      GXReleaseSurfacesDX(dx);
      pick->failed = 1;
      continue;
    }
    return 1;
  }
}

// Drops any earlier surfaces first, so it can be called again for the next device. When it returns
// 0 the surface pointers in the record are null.
int GXCreateSurfacesDX(DX* dx) {
  GXReleaseSurfacesDX(dx);
  bool hardware = dx->device.hardware != 0;
  auto fail = [dx] {
    GXReleaseSurfacesDX(dx);
    return 0;
  };
  // One front buffer with one back buffer. The front and back buffers are each reached through two
  // pointers, and each pointer holds its own reference, which GXReleaseSurfacesDX gives back
  // separately.
  SurfaceDesc sd;
  sd.flags = kSdCaps | kSdBackBufferCount;
  sd.backBufferCount = 1;
  sd.caps = kScPrimary | kScFlip | kScComplex | kSc3DDevice | (hardware ? kScVideoMemory : 0);
  if (dx->lpDD->CreateSurface(sd, &dx->lpFrontBufferSurface) != kOk) return fail();
  if (dx->lpFrontBufferSurface->QueryInterface(&dx->lpFrontBuffer) != kOk) return fail();
  if (dx->lpFrontBuffer->GetAttachedSurface(kScBackBuffer, &dx->lpBackBuffer) != kOk) return fail();
  if (dx->lpFrontBufferSurface->GetAttachedSurface(kScBackBuffer, &dx->lpBackBufferSurface) != kOk) return fail();
  SurfaceDesc backDesc;
  if (GXGetSurfaceDesc(&backDesc, dx->lpBackBuffer) != kOk) return fail();

  uint32_t zcaps = dx->device.desc.zBufferBitDepth;
  // Takes the deepest Z-buffer offered: a mask with both 16 and 24 set gives 24. A device without
  // any listed depth is refused.
  uint32_t bits = (zcaps & kDepth32) ? 32 : (zcaps & kDepth24) ? 24 : (zcaps & kDepth16) ? 16 : (zcaps & kDepth8) ? 8 : 0;
  if (!bits) return fail();
  SurfaceDesc zd;
  zd.flags = kSdCaps | kSdHeight | kSdWidth | kSdZBufferBitDepth;
  zd.width = uint32_t(dx->width);
  zd.height = uint32_t(dx->height);
  zd.zBufferBitDepth = bits;
  zd.caps = kScZBuffer | (hardware ? kScVideoMemory : kScSystemMemory);
  Surface* first = nullptr;
  if (dx->lpDD->CreateSurface(zd, &first) != kOk) return fail();
  if (first->QueryInterface(&dx->lpZBuffer) != kOk) {
    first->Release();
    return fail();
  }
  if (first->Release() != 0) return fail();
  // The Z-buffer must hang on the back buffer before the device is created, as the device takes
  // its depth buffer from its render target.
  if (dx->lpBackBuffer->AddAttachedSurface(dx->lpZBuffer) != kOk) return fail();
  SurfaceDesc zdesc;
  if (GXGetSurfaceDesc(&zdesc, dx->lpZBuffer) != kOk) return fail();
  // Reads back where the Z-buffer really landed. A hardware device with it in system memory, or a
  // software device with it in video memory, is turned down.
  if (hardware != ((zdesc.caps & kScVideoMemory) != 0)) return fail();
  if (!GXPixelFormatFromDD(&dx->backBufferFormat, &backDesc)) return fail();
  return 1;
}

// Fills front and back buffers with 0 over their own full size; a missing surface is skipped and
// does not count as failure.
int GXClearBuffersDX(DX* dx) {
  for (Surface* s : {dx->lpFrontBuffer, dx->lpBackBuffer}) {
    if (!s) continue;
    SurfaceDesc d;
    if (GXGetSurfaceDesc(&d, s) != kOk) return 0;
    int32_t rect[4] = {0, 0, int32_t(d.width), int32_t(d.height)};
    if (s->Blt(rect, nullptr, nullptr, kBltColourFill | kBltWait, 0) != kOk) return 0;
  }
  return 1;
}

// Needs lpD3D and lpD3DDevice, and on failure releases the viewport and material but leaves the
// device to the caller.
int GXCreateViewportDX(DX* dx) {
  auto fail = [dx] {
    Release(dx->lpBackgroundMaterial);
    Release(dx->lpViewport);
    return 0;
  };
  if (dx->lpD3D->CreateViewport(&dx->lpViewport) != kOk) return fail();
  if (dx->lpD3DDevice->AddViewport(dx->lpViewport) != kOk) return fail();
  ViewportDesc v;
  v.x = 0;
  v.y = 0;
  v.width = uint32_t(dx->width);
  v.height = uint32_t(dx->height);
  v.clipX = -1.0f;
  // The clip volume is 2 wide and scaled in height by the display's proportions. At 640 by 480
  // clipY is 0.75 and clipHeight 1.5, so y runs from 0.75 down to -0.75.
  v.clipY = float(dx->height) / float(dx->width);
  v.clipWidth = 2.0f;
  v.clipHeight = 2.0f * float(dx->height) / float(dx->width);
  v.minZ = 0.0f;
  v.maxZ = 1.0f;
  if (dx->lpViewport->SetViewport(v) != kOk) return fail();
  if (dx->lpD3D->CreateMaterial(&dx->lpBackgroundMaterial) != kOk) return fail();
  MaterialDesc m;
  m.rampSize = 1;
  uint32_t handle = 0;
  if (dx->lpBackgroundMaterial->SetMaterial(m) != kOk) return fail();
  // The handle belongs to this device, so a new device needs this set-up again.
  if (dx->lpBackgroundMaterial->GetHandle(dx->lpD3DDevice, &handle) != kOk) return fail();
  if (dx->lpViewport->SetBackground(handle) != kOk) return fail();
  if (dx->lpD3DDevice->SetCurrentViewport(dx->lpViewport) != kOk) return fail();
  // GXClearDX sends a colour to the material when it differs from this remembered one, so the
  // value is reset together with the new material.
  if (GXCurrentContext) GXCurrentContext->clearColourDX = 0;
  GXDefaultStatesDX(dx);
  return 1;
}

// Writes straight to the device without touching the context's state words or their applied copy.
// ApplyStates cannot see these changes, so it needs force afterwards to be sure that every field
// is sent.
void GXDefaultStatesDX(DX* dx) {
  Device* d = dx->lpD3DDevice;
  d->SetRenderState(kRsShadeMode, kShadeGouraud);
  d->SetRenderState(kRsTexturePerspective, 0);
  d->SetRenderState(kRsZEnable, 1);
  d->SetRenderState(kRsZWriteEnable, 1);
  d->SetRenderState(kRsZFunc, 4);
  d->SetRenderState(kRsTextureMag, 2);
  d->SetRenderState(kRsTextureMin, 2);
  d->SetRenderState(kRsTextureMapBlend, 2);
  d->SetRenderState(kRsFillMode, kFillSolid);
  d->SetRenderState(kRsDitherEnable, 1);
  d->SetRenderState(kRsSpecularEnable, 1);
  d->SetRenderState(kRsAntialias, 0);
  d->SetRenderState(kRsFogEnable, 0);
  d->SetRenderState(kRsFogColour, 0);
  d->SetRenderState(kRsSubPixel, 1);
  d->SetLightState(kLsFogMode, 0);
  d->SetLightState(kLsFogStart, 0);
  d->SetLightState(kLsFogEnd, 0);
}

void GXReleaseSurfacesDX(DX* dx) {
  Release(dx->lpBackBuffer);
  Release(dx->lpBackBufferSurface);
  Release(dx->lpFrontBuffer);
  Release(dx->lpFrontBufferSurface);
  Release(dx->lpZBuffer);
}

// Works from any stage of set-up because null pointers are skipped. The cooperative level is
// restored while lpDD still exists, the device goes before its surfaces, and lpDD goes last
// because everything else was made from it.
void GXReleaseDX(DX* dx) {
  Release(dx->lpBackgroundMaterial);
  Release(dx->lpViewport);
  if (dx->exclusive && dx->lpDD) {
    dx->lpDD->SetCooperativeLevel(dx->window, kCoopNormal);
    dx->exclusive = 0;
  }
  Release(dx->lpD3DDevice);
  GXReleaseSurfacesDX(dx);
  Release(dx->lpD3D);
  Release(dx->lpDD);
}

// A null context means the current one. Returns 0 when there is nothing to shut down, as on a
// second call. The mode switch stays installed, but with c->dx null it passes requests on to the
// earlier one.
int GXShutdownDX(GXC* context) {
  GXC* c = context ? context : GXCurrentContext;
  if (!c || !c->dx) return 0;
  GXReleaseDX(c->dx);
  c->host.free(c->dx);
  c->dx = nullptr;
  return 1;
}
