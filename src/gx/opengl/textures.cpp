// OpenGL back-end: texture records with their levels in system memory, and their OpenGL
// texture objects.
#include <cstring>

#include "gx/opengl/glbackend.h"

namespace {

GXC& Ctx() { return *GXCurrentContext; }

GXGLTexture* Part(GXTexture* t) { return static_cast<GXGLTexture*>(t->backend); }

GLenum PixelFormatOf(int code) {
  switch (code) {
    case 6:
    case 8:
    case 18:
    case 37:
    case 67:
    case 68:
    case 71:
      return GL_RGBA;
    default:
      return 0;
  }
}

// Storage for a 256 x 256 texture of the record's depth, with its mip chain when mipmapped.
bool AllocateStorage(GXTexture* t) {
  GXGLTexture* part = Part(t);
  part->pixelFormat = PixelFormatOf(t->format.code);
  part->storageBytes = GXTextureBytes(t, GX_GL_MAX_SIZE_CODE, t->mipmapped);
  part->storage = static_cast<uint8_t*>(Ctx().host.allocate(part->storageBytes));
  if (!part->storage) {
    part->storageBytes = 0;
    return false;
  }
  std::memset(part->storage, 0, part->storageBytes);
  return true;
}

void DeleteObject(GXGLTexture* part) {
  if (part && part->name != 0) {
    GL.DeleteTextures(1, &part->name);
    part->name = 0;
  }
}

}  // namespace

GXTexture* GXGLCreateTextureFromBMP(const char* name, GXImage* source, int formatCode, uint32_t flags, int,
                                    const void* mainFile, size_t mainBytes, const void* alphaFile,
                                    size_t alphaBytes) {
  GXC& c = Ctx();
  if (!GXTextureImageFromBMP(name, source, mainFile, mainBytes, alphaFile, alphaBytes)) return nullptr;
  int sizeCode = GXTextureSizeCode(source->width);
  if (sizeCode > GX_GL_MAX_SIZE_CODE) sizeCode = GX_GL_MAX_SIZE_CODE;
  GXTexture* t = GXCreateTextureRecord(name, formatCode, flags, sizeCode);
  if (!t) return nullptr;
  auto* part = static_cast<GXGLTexture*>(c.host.allocate(sizeof(GXGLTexture)));
  if (part) std::memset(part, 0, sizeof *part);
  t->backend = part;
  if (!part || !AllocateStorage(t)) {
    GXDebugPrint("No memory for texture '%s'.", name ? name : "");
    if (part) c.host.free(part);
    c.host.free(t);
    return nullptr;
  }
  return t;
}

int GXGLUpdateTexturePalette(GXTexture*, const uint32_t*, int) { return -1; }

int GXGLSetTextureColourKey(GXTexture* t, uint32_t key) {
  if (GXGLTexture* part = Part(t)) {
    part->colourKeyFlag = 1;
    part->colourKey = key;
  }
  return -1;
}

int GXGLLockTexture(GXImage* out, GXTexture* t, int access, int level) {
  GXGLTexture* part = Part(t);
  if (!part || !part->storage) return 1;
  if (t->resident && access != 0) GXTextureEvictOne(t);
  int code = t->sizeCode;
  uint32_t w = static_cast<uint32_t>(t->width);
  uint32_t bpp = static_cast<uint32_t>(t->format.bytesPerPixel);
  uint32_t offset = 0;
  if (t->mipmapped) {
    while (code != level) {
      if (code <= 1) return 1;  // the chain has no such level
      offset += w * w * bpp;
      w /= 2;
      --code;
    }
  }
  // A level that would not fit the storage is refused rather than overrun.
  if (offset + w * w * bpp > part->storageBytes) return 1;
  std::memset(out, 0, sizeof *out);
  out->pixels = part->storage + offset;
  out->width = out->height = static_cast<int32_t>(w);
  out->pitch = static_cast<int32_t>(w * bpp);
  out->bottomUp = 0;
  out->alphaPixels = nullptr;
  out->format = t->format;
  if (code >= 0 && code < 32) t->lockedLevels |= 1u << code;
  return -1;
}

int GXGLLoadVideoTexture(GXTexture* t, int first, int last) {
  GXGLTexture* part = Part(t);
  if (t->lockedLevels != 0) return 6;
  if (!part) return 2;
  t->residentLevelCount = 0;
  // Mended: a texture holds at most one OpenGL object (every download made a new one and the
  // old ones were never given back). A download over a resident copy starts a fresh one, so
  // no level of the old chain lingers in it.
  DeleteObject(part);
  GL.GenTextures(1, &part->name);
  GL.BindTexture(GL_TEXTURE_2D, part->name);
  Ctx().gl->boundTexture = t;
  for (int level = last; level >= first; --level) {
    GXImage image;
    if (GXCurrentContext->LockTexture(&image, t, 2, level) != -1) continue;
    GL.GetError();
    GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t->mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    GL.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GL.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GL.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    GL.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    GL.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    GL.TexImage2D(GL_TEXTURE_2D, t->residentLevelCount, 4, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                  image.pixels);
    GL.GetError();
    GXCurrentContext->UnLockTexture(t, level);
    ++t->residentLevelCount;
  }
  t->residentTopCode = last;
  return -1;
}

int GXGLEvictTexture(GXTexture* t) {
  if (Ctx().gl->boundTexture == t) Ctx().gl->boundTexture = nullptr;
  // Mended: the OpenGL copy is given back when the texture leaves the device.
  DeleteObject(Part(t));
  t->residentTopCode = 0;
  t->residentLevelCount = 0;
  return -1;
}

int GXGLFreeTexture(GXTexture* t) {
  GXGLTexture* part = Part(t);
  if (!part) return 0;
  if (part->storage) Ctx().host.free(part->storage);
  part->storage = nullptr;
  AllocateStorage(t);
  return 0;
}

int GXGLDeleteTexture(GXTexture* t) {
  GXGLTexture* part = Part(t);
  if (Ctx().gl->boundTexture == t) Ctx().gl->boundTexture = nullptr;
  if (!part) return -1;
  DeleteObject(part);
  if (part->storage) Ctx().host.free(part->storage);
  part->storage = nullptr;
  Ctx().host.free(part);
  t->backend = nullptr;
  return -1;
}

int GXGLSetTexture(GXTexture* t) {
  GXGLRecord* r = Ctx().gl;
  if (t->serial == 0) {
    GL.BindTexture(GL_TEXTURE_2D, 0);
    r->boundTexture = nullptr;
    return -1;
  }
  if (t->lockedLevels != 0) return 6;
  GXGLTexture* part = Part(t);
  GL.BindTexture(GL_TEXTURE_2D, part ? part->name : 0);
  r->boundTexture = t;
  // Mended: the filter states hold for every texture drawn, not only for the one that was
  // bound when they last changed.
  GXGLApplyFilters();
  return -1;
}
