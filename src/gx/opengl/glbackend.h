// The OpenGL back-end of the graphics layer: its sub-record, its part of a texture record and
// the slots it installs. Everything here runs on the game thread, with the rendering context
// current on it.
#pragma once

#include <cstdint>

#include "gx/gx.h"
#include "gx/gxtex.h"
#include "platform/gl.h"

struct SDL_Window;

// The back-end's sub-record in the context.
struct GXGLRecord {
  int32_t specularPass;   // 1 when the draw slots add the specular second pass
  void* renderingContext;
  SDL_Window* window;     // the main window's drawing surface
  void (*lockArrays)(GLint first, GLsizei count);  // compiled vertex arrays, or null
  void (*unlockArrays)();
  // Fog coordinates (OpenGL 1.4), or null: fog then follows the eye depth, which here is 1/w.
  void (*fogCoordPointer)(GLenum type, GLsizei stride, const void* pointer);
  void (*fogCoord)(GLfloat coordinate);
  GXTexture* boundTexture;  // the texture SetTexture bound last (null: none)
  int32_t depthBits;        // of the window's depth buffer
  void (*scissor)(GLint x, GLint y, GLsizei width, GLsizei height);  // to clear a part only
  float depthOffset;        // the polygon offset last sent, in OpenGL's units
};

// The back-end's part of a texture record (GXTexture::backend).
struct GXGLTexture {
  GLuint name;          // the OpenGL texture object, 0 while there is none
  GLenum pixelFormat;   // GL_RGBA, or 0 for a format OpenGL is not given
  uint8_t* storage;     // every level, largest first
  uint32_t storageBytes;
  int32_t colourKeyFlag;
  uint32_t colourKey;
};

// Textures under this back-end are at most 256 x 256 (size code 9).
constexpr int GX_GL_MAX_SIZE_CODE = 9;

// The single device texture format (8-8-8-8, red in the lowest byte, code 71).
void GXGLDeviceFormat(GXPixelFormat* format);

// Sends the filters of render states 8 and 9, as last applied, to the bound texture object.
void GXGLApplyFilters();

// The polygon offset, in OpenGL's units for a depth buffer of `depthBits`, that moves a
// surface towards the viewer as far as `bias` steps of the depth bias move it on the other
// back-ends (1/65536 of their depth range each), under a projection with these near and far
// distances. Zero or negative.
float GXGLDepthBiasUnits(int bias, float nearZ, float farZ, int depthBits);

// Slots of the set-up.
int GXSetDefaultsGL();
int GXShutdownGL(GXC* context);

// Drawing and state slots.
int GXGLApplyStates(int force);
int GXGLTextureFormatOfKind(int kind, int fallback);
int GXGLFlip();
int GXGLCloseDisplay();
int GXGLReopenDisplay();
int GXGLClear(uint32_t colour, int what);
int GXGLBeginFrame(int left, int top, int right, int bottom);
int GXGLSetFog(int mode, float red, float green, float blue, float start, float end, float density);
int GXGLDrawTriangles(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
int GXGLDrawLines(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
int GXGLDrawPoints(GXScreenVertex* v, int nv, const uint16_t* idx, int ni);
int GXGLLockFB(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int access);
int GXGLWriteFB(GXFrameBufferLock* lock, int column, int row, int bytes, const void* source);
int GXGLReadFB(GXFrameBufferLock* lock, int column, int row, int bytes, void* destination);

// Texture slots.
int GXGLSetTexture(GXTexture* texture);
GXTexture* GXGLCreateTextureFromBMP(const char* name, GXImage* source, int formatCode, uint32_t flags, int two,
                                    const void* mainFile, size_t mainBytes, const void* alphaFile,
                                    size_t alphaBytes);
int GXGLUpdateTexturePalette(GXTexture* texture, const uint32_t* entries, int count);
int GXGLSetTextureColourKey(GXTexture* texture, uint32_t key);
int GXGLLockTexture(GXImage* out, GXTexture* texture, int access, int level);
int GXGLLoadVideoTexture(GXTexture* texture, int first, int last);
int GXGLEvictTexture(GXTexture* texture);
int GXGLFreeTexture(GXTexture* texture);
int GXGLDeleteTexture(GXTexture* texture);
