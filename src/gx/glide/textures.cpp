// The board back-end's texture slots: every texture keeps its whole mip chain in system
// memory in the board's layout; a download copies levels into a block of texture memory.
#include <cstring>

#include "gx/glide/glide.h"
#include "gx/gxtex.h"

namespace {

GXC& Ctx() { return *GXCurrentContext; }
GXTextureGlide* Part(GXTexture* t) { return static_cast<GXTextureGlide*>(t->backend); }

// Fills the board description of the texture and allocates its system image.
bool Describe(GXTexture* t) {
  GXC& c = Ctx();
  GXTextureGlide* p = Part(t);
  p->info.format = GXGlideFormatOfCode(t->format.code);
  p->info.aspect = glideboard::kAspect1x1;
  p->info.largeLod = GXGlideLodOfCode(t->sizeCode);
  p->info.smallLod = t->mipmapped ? glideboard::kLod1 : p->info.largeLod;
  uint32_t bytes = GXGlide.grTexTextureMemRequired(glideboard::kMipLevelsBoth, &p->info);
  void* image = c.host.allocate(bytes ? bytes : 1);
  if (!image) return false;
  std::memset(image, 0, bytes ? bytes : 1);
  p->info.data = image;
  return true;
}

}  // namespace

int GXGlideFormatOfCode(int code) {
  switch (code) {
    case 6: return glideboard::kTexRgb565;
    case 18: return glideboard::kTexP8;
    case 37: return glideboard::kTexArgb1555;
    case 67: return glideboard::kTexArgb8332;
    case 68: return glideboard::kTexArgb4444;
    default: return 0;
  }
}

int GXGlideLodOfCode(int sizeCode) { return sizeCode >= 1 && sizeCode <= 9 ? 9 - sizeCode : 0; }

void GXGlideClampTextureSize() {
  // Mended: the board holds at most 256 texels a side, but a largest size of 512 (code 10)
  // would make 512-texel records described as 256-texel chains. Code 9 is the limit here.
  if (GXGetState(GX_RS_MAX_TEXTURE_SIZE) > 9) GXSetState(GX_RS_MAX_TEXTURE_SIZE, 9);
}

GXTexture* GXCreateTextureFromBMPGlide(const char* name, GXImage* source, int formatCode, uint32_t flags, int,
                                       const void* mainFile, size_t mainBytes, const void* alphaFile,
                                       size_t alphaBytes) {
  GXC& c = Ctx();
  if (!GXTextureImageFromBMP(name, source, mainFile, mainBytes, alphaFile, alphaBytes)) return nullptr;
  GXGlideClampTextureSize();
  GXTexture* t = GXCreateTextureRecord(name, formatCode, flags, GXTextureSizeCode(source->width));
  if (!t) return nullptr;
  auto* p = static_cast<GXTextureGlide*>(c.host.allocate(sizeof(GXTextureGlide)));
  if (!p) {
    c.host.free(t);
    return nullptr;
  }
  std::memset(p, 0, sizeof *p);
  t->backend = p;
  // A texture whose system image cannot be had is not created.
  if (!Describe(t)) {
    c.host.free(p);
    c.host.free(t);
    return nullptr;
  }
  return t;
}

int GXFreeTextureGlide(GXTexture* t) {
  GXTextureGlide* p = Part(t);
  if (!p) return -1;
  // The image it replaces is released first rather than lost.
  if (p->info.data) Ctx().host.free(p->info.data);
  p->info.data = nullptr;
  Describe(t);
  return -1;
}

namespace {

// Describes level `level` of the system image in `image`; 1 when the level is not in the chain.
int LevelImage(GXImage* image, GXTexture* t, int level) {
  GXTextureGlide* p = Part(t);
  if (!p || !p->info.data) return 1;
  int code = t->sizeCode, side = t->width;
  size_t offset = 0;
  size_t bpp = size_t(t->format.bytesPerPixel);
  if (t->mipmapped) {
    while (code != level) {
      if (code <= 1) return 1;
      offset += size_t(side) * size_t(side) * bpp;
      side /= 2;
      --code;
    }
  }
  std::memset(image, 0, sizeof *image);
  image->pixels = static_cast<uint8_t*>(p->info.data) + offset;
  image->width = image->height = side;
  image->pitch = side * t->format.bytesPerPixel;
  image->format = t->format;
  image->bottomUp = 0;
  image->alphaPixels = nullptr;
  if (t->format.code == 18 && p->palette)
    for (int i = 0; i < 256; ++i) image->palette[i] = p->palette[i] & 0x00FFFFFFu;
  return -1;
}

}  // namespace

int GXLockTextureGlide(GXImage* image, GXTexture* t, int access, int level) {
  if (t->pinned) return 5;
  if (t->resident && access != 0) GXTextureEvictOne(t);
  if (LevelImage(image, t, level) != -1) return 1;
  int bit = t->mipmapped ? level : t->sizeCode;
  if (bit >= 0 && bit < 32) t->lockedLevels |= 1u << bit;
  return -1;
}

int GXUpdateTexturePaletteGlide(GXTexture* t, const uint32_t* entries, int count) {
  GXTextureGlide* p = Part(t);
  if (t->resident) GXTextureEvictOne(t);
  if (!p->palette) {
    p->palette = static_cast<uint32_t*>(Ctx().host.allocate(256 * sizeof(uint32_t)));
    if (!p->palette) return 1;
    std::memset(p->palette, 0, 256 * sizeof(uint32_t));
  }
  if (count > 256) count = 256;
  for (int i = 0; i < count; ++i) p->palette[i] = entries[i] & 0x00FFFFFFu;
  return -1;
}

int GXSetTextureColourKeyGlide(GXTexture* t, uint32_t colour) {
  GXTextureGlide* p = Part(t);
  p->chromaMode = 1;
  p->chromaColour = colour;
  return -1;
}

int GXLoadVideoTextureGlide(GXTexture* t, int first, int last) {
  GXTextureGlide* p = Part(t);
  if (t->lockedLevels) return 6;
  GlideTexInfo info = p->info;
  info.largeLod = GXGlideLodOfCode(last);
  info.smallLod = GXGlideLodOfCode(first);
  uint32_t bytes = GXGlide.grTexTextureMemRequired(glideboard::kMipLevelsBoth, &info);
  if (GlideTexMemAlloc(&p->start, &p->glideUnit, &t->textureUnitUsed, t->textureUnit, bytes) != -1) return 2;
  t->residentLevelCount = 0;
  for (int level = first; level <= last; ++level) {
    static GXImage image;  // large for the stack (its palette); the game thread only downloads
    // Mended: the levels are read directly, so that a pinned texture (whose lock is refused)
    // is still downloaded from its image instead of from an undescribed one.
    if (LevelImage(&image, t, level) != -1) continue;
    GXGlide.grTexDownloadMipMapLevel(p->glideUnit, p->start, GXGlideLodOfCode(level), info.largeLod,
                                     glideboard::kAspect1x1, p->info.format, glideboard::kMipLevelsBoth, image.pixels);
    ++t->residentLevelCount;
  }
  t->residentTopCode = last;
  return -1;
}

int GXEvictTextureGlide(GXTexture* t) {
  GlideTexMemFree(t->textureUnitUsed, Part(t)->start);
  t->residentLevelCount = 0;
  t->residentTopCode = 0;
  return -1;
}

int GXDeleteTextureGlide(GXTexture* t) {
  GXC& c = Ctx();
  GXTextureGlide* p = Part(t);
  if (!p) return -1;
  if (p->info.data) c.host.free(p->info.data);
  if (p->palette) c.host.free(p->palette);
  p->info.data = nullptr;
  p->palette = nullptr;
  c.host.free(p);
  t->backend = nullptr;
  return -1;
}

int GXSetTextureGlide(GXTexture* t) {
  GXC& c = Ctx();
  bool wasNull = !c.lastBoundTexture || c.lastBoundTexture->serial == 0;
  bool isNull = !t || t->serial == 0;
  if (wasNull != isNull) {
    // The colour combine switches between textured and untextured: send the blend mode again.
    uint32_t mask = 0xFu << 4;
    c.appliedState.words[1] = (c.appliedState.words[1] & ~mask) | (~c.state.words[1] & mask);
    c.ApplyStates(0);
  }
  if (isNull) return -1;
  if (t->lockedLevels) return 6;
  GXTextureGlide* p = Part(t);
  if (!p) return -1;
  GXGlide.grTexSource(p->glideUnit, p->start, glideboard::kMipLevelsBoth, &p->info);
  if (c.textureUnits > 1) {
    bool second = p->glideUnit == glideboard::kTmu1;
    GXGlide.grTexDetailControl(glideboard::kTmu0, second ? 31 : 0, 7, second ? 1.0f : 0.0f);
  }
  if ((t->format.code == 17 || t->format.code == 18) && p->palette && p->palette != c.glide->lastPalette) {
    int unit = c.textureUnits > 1 ? p->glideUnit : glideboard::kTmu0;
    GXGlide.grTexDownloadTable(unit, glideboard::kTablePalette, p->palette);
    c.glide->lastPalette = p->palette;
  }
  GXGlide.grChromakeyMode(p->chromaMode);
  if (p->chromaMode == 1) GXGlide.grChromakeyValue(p->chromaColour);
  return -1;
}
