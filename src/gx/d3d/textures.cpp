// The device back-end's texture slots: every texture keeps its whole mip chain in a
// system-memory surface; a download copies the needed levels into a video-memory surface
// whose texture handle is bound.
#include <cmath>
#include <cstring>

#include "gx/d3d/d3d.h"
#include "gx/gxtex.h"

using namespace dd;

namespace {

// Keeps, behind each texture's backend pointer, a record of its surfaces, palette and colour key.
// Creation builds the system side; locks, palettes and colour keys work on it;
// GXLoadVideoTextureDX blits a range of its levels into a new video surface, and GXSetTextureDX
// binds a handle from one side or the other. Levels are named by size code, which falls by one per
// mip step from the texture's sizeCode. While a bit of lockedLevels is set, loading and binding
// answer 6. The integer entry points answer -1 when done and a positive code otherwise.
GXC& Ctx() { return *GXCurrentContext; }
DX& Dx() { return *GXCurrentContext->dx; }
GXTextureDX* Part(GXTexture* t) { return static_cast<GXTextureDX*>(t->backend); }

// Clears the caller's pointer along with the reference, so releasing the same field twice does
// nothing. The evict, delete and failure paths can therefore run on a partly filled record.
template <typename T>
void Release(T*& p) {
  if (p) {
    p->Release();
    p = nullptr;
  }
}

// Gives the index of the top set bit, or -1 for 0: 256 shifts to zero in nine turns and gives 8.
int HighestBit(uint32_t v) {
  int n = -1;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

// Makes the system-memory surface and its texture interface from the record.
bool BuildSystemSurface(GXTexture* t) {
  GXC& c = Ctx();
  DX& dx = Dx();
  GXTextureDX* p = Part(t);
  int index = (t->format.code >= 0 && t->format.code < 256) ? c.kindToFormat[t->format.code] : -1;
  // The table entry counts only if the format at that index carries the same code; otherwise a
  // scan takes the first format that matches.
  if (index < 0 || index >= c.formatCount || c.formats[index].code != t->format.code) {
    index = -1;
    for (int i = 0; i < c.formatCount && index < 0; ++i)
      if (c.formats[i].code == t->format.code) index = i;
  }
  if (index < 0) return false;
  SurfaceDesc& sd = p->surfaceDesc;
  // The table entry supplies the pixel format, while size, flags and caps are overwritten below.
  // The result stays in the record because GXLoadVideoTextureDX derives its video description from
  // it.
  sd = dx.textureFormatDescs[index];
  sd.size = sizeof(SurfaceDesc);
  sd.flags = kSdCaps | kSdHeight | kSdWidth | kSdPixelFormat;
  sd.caps = kScTexture | kScSystemMemory;
  sd.width = uint32_t(t->width);
  sd.height = uint32_t(t->height);
  if (t->mipmapped) {
    sd.flags |= kSdMipMapCount;
    sd.caps |= kScMipMap | kScComplex;
    // The level count comes from the width alone: 256 gives 8 + 1 = 9 levels, 256 down to 1.
    sd.mipMapCount = uint32_t(HighestBit(uint32_t(t->width)) + 1);
  }
  if (dx.lpDD->CreateSurface(sd, &p->lpSystemSurface) != kOk) return false;
  if (p->lpSystemSurface->QueryInterface(&p->lpSystemTexture) != kOk) {
    Release(p->lpSystemSurface);
    return false;
  }
  return true;
}

// The system surface of a level: 1 when the level cannot be reached (logged where it fails).
int FindLevel(GXTexture* t, int levelCode, Surface** out) {
  GXTextureDX* p = Part(t);
  Surface* s = p->lpSystemSurface;
  s->AddRef();
  int code = t->sizeCode;
  while (code != levelCode) {
    // The code only falls, so a request above sizeCode ends here too, at the latest when the walk
    // is down to 1.
    if (!t->mipmapped || code <= 1) {
      s->Release();
      return 1;
    }
    Surface* next = nullptr;
    Result r = s->GetAttachedSurface(kScTexture | kScMipMap, &next);
    // GetAttachedSurface has added a reference to the next level, so the current one can go; the
    // walk holds one reference at a time.
    s->Release();
    if (r != kOk) {
      GXDebugPrint("GetAttachedSurface() failed.  Error code: 0x%x", uint32_t(r));
      return 1;
    }
    s = next;
    --code;
  }
  *out = s;
  return -1;
}

}  // namespace

GXTexture* GXCreateTextureFromBMPDX(const char* name, GXImage* source, int formatCode, uint32_t flags, int,
                                    const void* mainFile, size_t mainBytes, const void* alphaFile,
                                    size_t alphaBytes) {
  GXC& c = Ctx();
  // The picture is decoded first because the record's size code is taken from source->width.
  if (!GXTextureImageFromBMP(name, source, mainFile, mainBytes, alphaFile, alphaBytes)) return nullptr;
  GXTexture* t = GXCreateTextureRecord(name, formatCode, flags, GXTextureSizeCode(source->width));
  if (!t) return nullptr;
  auto* p = static_cast<GXTextureDX*>(c.host.allocate(sizeof(GXTextureDX)));
  if (!p) {
    c.host.free(t);
    return nullptr;
  }
  // Zeroing makes every interface pointer null, which Release and the palette tests depend on.
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  // All ones stands for no colour key; the download tests the low half for it before setting a
  // key.
  p->colourKey = {0xFFFFFFFFu, 0xFFFFFFFFu};
  t->backend = p;
  // A texture whose surface cannot be made is not created at all.
  if (!BuildSystemSurface(t)) {
    c.host.free(p);
    c.host.free(t);
    return nullptr;
  }
  return t;
}

// Replaces the system surface and its texture interface with new ones and attaches the kept
// palette again. The old pixels are not carried over, so the levels have to be filled afresh.
int GXRebuildSystemTextureDX(GXTexture* t) {
  GXTextureDX* p = Part(t);
  if (!p) return 1;
  Release(p->lpSystemTexture);
  Release(p->lpSystemSurface);
  if (!BuildSystemSurface(t)) return 1;
  if (p->lpPalette) p->lpSystemSurface->SetPalette(p->lpPalette);
  return -1;
}

int GXUpdateTexturePalette(GXTexture* t, const uint32_t* colours, int count) {
  DX& dx = Dx();
  GXTextureDX* p = Part(t);
  PaletteEntry entries[256];
  for (int i = 0; i < 256; ++i) {
    if (i < count) {
      uint32_t c = colours[i];
      // Colours are read as 0x00RRGGBB: 0x00FF8000 becomes red 255, green 128, blue 0.
      entries[i] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0};
    } else {
      entries[i] = {0, 0, 0, uint8_t(kPaletteEntryUnused)};
    }
  }
  uint32_t caps = t->format.bitsPerPixel == 4 ? kPalette4Bit | kPaletteInitialise
                                              : kPalette8Bit | kPaletteAllow256 | kPaletteInitialise;
  // A resident video surface was given the old palette at download, so it is evicted; the next
  // download attaches the new one.
  if (t->resident) GXTextureEvictOne(t);
  Release(p->lpPalette);
  Result r = dx.lpDD->CreatePalette(caps, entries, &p->lpPalette);
  if (r != kOk) {
    GXDebugPrint("CreatePalette() failed in GXUpdateTexturePalette()... error code: 0x%x", uint32_t(r));
    return 1;
  }
  r = p->lpSystemSurface->SetPalette(p->lpPalette);
  if (r != kOk) {
    GXDebugPrint("SetPalette() failed in GXUpdateTexturePalette()... error code: 0x%x", uint32_t(r));
    Release(p->lpPalette);
    return 1;
  }
  return -1;
}

int GXSetTextureColourKeyDX(GXTexture* t, uint32_t colour) {
  DX& dx = Dx();
  GXTextureDX* p = Part(t);
  // Clearing the key first means that a colour missing from the palette leaves the texture with no
  // key, though the answer is still -1.
  p->colourKey = {0xFFFFFFFFu, 0xFFFFFFFFu};
  if (t->format.paletteBits > 0) {
    if (!p->lpPalette) return -1;
    PaletteEntry entries[256];
    uint32_t n = t->format.paletteBits == 4 ? 16 : 256;
    if (p->lpPalette->GetEntries(0, n, entries) != kOk) return -1;
    for (uint32_t i = 0; i < n; ++i)
      if (entries[i].red == ((colour >> 16) & 0xFF) && entries[i].green == ((colour >> 8) & 0xFF) &&
          entries[i].blue == (colour & 0xFF)) {
        // For paletted formats the key is an index, not a colour, and the first matching entry
        // wins.
        p->colourKey = {i, i};
        p->lpSystemSurface->SetColourKey(kColourKeySrcBlt, &p->colourKey);
        break;
      }
    return -1;
  }
  // Multiplies one channel by colourKeyScale, rounds it, caps it at 255 and puts it back in its
  // place. With a scale of 0.5, 0xFF8000 gives a low bound of 0x804000, while the unscaled colour
  // is the high bound.
  auto scaled = [&](int shift) {
    double v = double((colour >> shift) & 0xFF) / 255.0 * double(dx.colourKeyScale) * 255.0;
    uint32_t q = uint32_t(std::lround(v));
    return (q > 255 ? 255 : q) << shift;
  };
  uint32_t low = scaled(16) | scaled(8) | scaled(0);
  p->colourKey.low = GXConvertColourToFormat(&t->format, low);
  p->colourKey.high = GXConvertColourToFormat(&t->format, colour & 0x00FFFFFF);
  p->lpSystemSurface->SetColourKey(kColourKeySrcBlt, &p->colourKey);
  return -1;
}

int GXLockTextureDX(GXImage* image, GXTexture* t, int mode, int levelCode) {
  GXTextureDX* p = Part(t);
  if (t->pinned) return 5;
  // Mode 0 leaves the video copy resident; any other mode evicts it, so that a changed level is
  // downloaded again before use.
  if (t->resident && mode != 0) GXTextureEvictOne(t);
  Surface* level = nullptr;
  if (FindLevel(t, levelCode, &level) != -1) return 1;
  SurfaceDesc d;
  Result r = level->Lock(&d, 0);
  // Only the walk's reference is dropped; the chain still holds the level, so the locked memory
  // stays valid until GXUnLockTextureDX.
  level->Release();
  if (r != kOk) {
    GXDebugPrint("Lock() system texture in GXLockTextureDX() failed.  Error code: 0x%x", uint32_t(r));
    return 1;
  }
  std::memset(image, 0, sizeof *image);
  image->pixels = d.memory;
  image->width = int32_t(d.width);
  image->height = int32_t(d.height);
  image->pitch = d.pitch;
  image->format = t->format;
  image->bottomUp = 0;
  image->alphaPixels = nullptr;
  if (t->format.code == GX_FMT_PAL8 && p->lpPalette) {
    PaletteEntry entries[256];
    if (p->lpPalette->GetEntries(0, 256, entries) == kOk)
      for (int i = 0; i < 256; ++i)
        image->palette[i] = (uint32_t(entries[i].red) << 16) | (uint32_t(entries[i].green) << 8) | entries[i].blue;
  }
  // One bit per level code, so several levels can be locked at once and each unlock clears only
  // its own.
  if (levelCode >= 0 && levelCode < 32) t->lockedLevels |= 1u << levelCode;
  return -1;
}

int GXUnLockTextureDX(GXTexture* t, int levelCode) {
  Surface* level = nullptr;
  if (FindLevel(t, levelCode, &level) != -1) return 1;
  Result r = level->Unlock();
  level->Release();
  // The bit is cleared before the result is tested, so a failed Unlock does not leave the texture
  // refused by load and bind.
  if (levelCode >= 0 && levelCode < 32) t->lockedLevels &= ~(1u << levelCode);
  if (r != kOk) {
    GXDebugPrint("UnLock() system texture in GXUnLockTextureDX() failed.  Error code: 0x%x", uint32_t(r));
    return 1;
  }
  return -1;
}

// Copies the levels with codes first to last, last being the largest. With a 256-wide texture of
// sizeCode 8, first 3 and last 6, two levels are skipped and the video surface gets four, 64 down
// to 8 wide. Answers 6 for a locked texture, 2 when video memory is full and 1 for other failures.
int GXLoadVideoTextureDX(GXTexture* t, int first, int last) {
  GXC& c = Ctx();
  DX& dx = Dx();
  GXTextureDX* p = Part(t);
  if (t->lockedLevels) return 6;
  bool mip = t->mipmapped && c.capMipmapFilter;
  SurfaceDesc d = p->surfaceDesc;
  d.caps = (d.caps & ~kScSystemMemory) | kScTexture | kScVideoMemory | kScLocalVideoMemory;
  if (mip) {
    d.caps |= kScMipMap | kScComplex;
    d.flags |= kSdMipMapCount;
  } else {
    d.caps &= ~(kScMipMap | kScComplex);
    d.flags &= ~kSdMipMapCount;
    // Without mip filtering only the largest requested level is loaded, making the count below 1.
    first = last;
  }
  d.mipMapCount = uint32_t(last - first + 1);
  // This follows the texture, not the device: the system chain has mip caps even when the device
  // cannot filter mips, and the walk must ask for them.
  uint32_t stepCaps = kScTexture | (t->mipmapped ? kScMipMap : 0);

  // The system level of code `last`.
  Surface* sys = p->lpSystemSurface;
  sys->AddRef();
  for (int code = t->sizeCode; code > last; --code) {
    Surface* next = nullptr;
    Result r = sys->GetAttachedSurface(stepCaps, &next);
    sys->Release();
    if (r != kOk) {
      GXDebugPrint("GetAttachedSurface() failed.  Error code: 0x%x", uint32_t(r));
      return 1;
    }
    sys = next;
    // Halving stops at 1, so the shorter side of an oblong texture never reaches 0.
    d.width = d.width > 1 ? d.width / 2 : 1;
    d.height = d.height > 1 ? d.height / 2 : 1;
  }
  Result r = dx.lpDD->CreateSurface(d, &p->lpVideoSurfaceDX);
  if (r != kOk) {
    sys->Release();
    if (r == kErrOutOfVideoMemory) return 2;
    GXDebugPrint("GXC->DX->lpDD->CreateSurface() failed in GXLoadVideoTextureDX() with error: 0x%x", uint32_t(r));
    return 1;
  }
  // A download that fails part-way releases the video surface it made.
  auto fail = [&](int answer) {
    sys->Release();
    Release(p->lpVideoTextureDX);
    Release(p->lpVideoSurfaceDX);
    return answer;
  };
  if (t->format.code == GX_FMT_PAL4 || t->format.code == GX_FMT_PAL8) {
    r = p->lpVideoSurfaceDX->SetPalette(p->lpPalette);
    if (r != kOk) {
      GXDebugPrint("SetPalette() failed in GXUpdateTexturePalette()... error code: 0x%x", uint32_t(r));
      return fail(1);
    }
  }
  r = p->lpVideoSurfaceDX->QueryInterface(&p->lpVideoTextureDX);
  if (r != kOk) {
    GXDebugPrint("lpVideoSurfaceDX->QueryInterface() failed in GXLoadVideoTextureDX() with error code: 0x%x",
                 uint32_t(r));
    return fail(1);
  }
  t->residentLevelCount = int32_t(d.mipMapCount);
  t->residentTopCode = last;
  Surface* video = p->lpVideoSurfaceDX;
  video->AddRef();
  for (int code = last;; --code) {
    r = video->Blt(nullptr, sys, nullptr, 0, 0);
    if (r == kOk && p->colourKey.low != 0xFFFFFFFFu) video->SetColourKey(kColourKeySrcBlt, &p->colourKey);
    if (code <= first) break;
    Surface *nextSys = nullptr, *nextVideo = nullptr;
    Result a = sys->GetAttachedSurface(stepCaps, &nextSys);
    Result b = video->GetAttachedSurface(kScTexture | kScMipMap, &nextVideo);
    // Released before the check because fail() drops only sys; sys itself must be kept until both
    // lookups have succeeded.
    video->Release();
    if (a != kOk || b != kOk) {
      if (nextSys) nextSys->Release();
      if (nextVideo) nextVideo->Release();
      GXDebugPrint("GetAttachedSurface() failed.  Error code: 0x%x", uint32_t(a != kOk ? a : b));
      t->residentLevelCount = 0;
      t->residentTopCode = 0;
      return fail(1);
    }
    sys->Release();
    sys = nextSys;
    video = nextVideo;
  }
  video->Release();
  sys->Release();
  return -1;
}

int GXEvictTextureDX(GXTexture* t) {
  GXTextureDX* p = Part(t);
  // Batched primitives may still use this texture's handle, so they are flushed before its surface
  // goes.
  Dx().lpD3DDevice->SetRenderState(kRsFlushBatch, 0);
  t->residentLevelCount = 0;
  t->residentTopCode = 0;
  if (p) {
    Release(p->lpVideoTextureDX);
    Release(p->lpVideoSurfaceDX);
  }
  return -1;
}

int GXDeleteTextureDX(GXTexture* t) {
  GXTextureDX* p = Part(t);
  if (!p) return -1;
  Release(p->lpPalette);
  Release(p->lpVideoTextureDX);
  Release(p->lpVideoSurfaceDX);
  Release(p->lpSystemTexture);
  Release(p->lpSystemSurface);
  Ctx().host.free(p);
  // The texture record itself is not freed. With backend null, a second delete returns at once and
  // GXSetTextureDX unbinds instead.
  t->backend = nullptr;
  return -1;
}

int GXSetTextureDX(GXTexture* t) {
  GXC& c = Ctx();
  DX& dx = Dx();
  if (!t || t->serial == 0 || !t->backend) {
    Result r = dx.lpD3DDevice->SetRenderState(kRsTextureHandle, 0);
    if (r != kOk) GXDebugPrint("SetRenderState() in GXSetTextureDX() returned 0x%x (!= D3D_OK)", uint32_t(r));
    return -1;
  }
  if (t->lockedLevels) return 6;
  GXTextureDX* p = Part(t);
  for (int attempt = 0; attempt < 8; ++attempt) {
    // Read again on each attempt, so a pointer replaced during a restore is picked up. With the
    // managed cache, a texture that is not resident has no video interface and answers 3.
    Surface* s = c.textureCacheManaged ? p->lpVideoTextureDX : p->lpSystemTexture;
    if (!s) return 3;
    uint32_t handle = 0;
    Result r = s->GetTextureHandle(dx.lpD3DDevice, &handle);
    if (r == kOk) {
      dx.lpD3DDevice->SetRenderState(kRsTextureHandle, handle);
      return -1;
    }
    if (r == kErrSurfaceLost) GXRestoreSurfacesDX();
  }
  return 3;
}
