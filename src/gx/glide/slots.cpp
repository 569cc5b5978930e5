// The board back-end's slots: render states to board state, screen vertices to board
// vertices with the specular second pass, fog, clearing, presenting, the display close and
// re-open, and frame-buffer access for the screen capture.
#include <bit>
#include <cmath>
#include <cstring>

#include "gx/glide/glide.h"
#include "gx/gxtex.h"

using namespace glideboard;

namespace {

GXC& Ctx() { return *GXCurrentContext; }

// 1.5 x 2^19 keeps four fraction bits (1/16 pixel); 1.5 x 2^23 rounds to whole pixels.
constexpr float kSnapSixteenth = 786432.0f;
constexpr float kSnapWhole = 12582912.0f;
float snapConstant = kSnapSixteenth;
int blendMode = -1;  // the blend mode last applied
uint8_t fogTable[kFogTableSize];
int32_t lockType = kLfbReadOnly, lockBuffer = kBufferBack;

// Where the render states this back-end reads live in the state words.
struct Field {
  int word, shift, width;
};
constexpr Field kAddressU{1, 0, 2}, kAddressV{1, 2, 2}, kDepthWrite{1, 9, 1}, kDepthFunc{1, 10, 4},
    kBlend{1, 4, 4}, kDither{1, 14, 1}, kMagFilter{1, 15, 4}, kMinFilter{1, 19, 4}, kDepthBias{1, 23, 4},
    kSnap{1, 27, 1};

uint32_t Get(const GXRenderState& s, Field f) { return (s.words[f.word] >> f.shift) & ((1u << f.width) - 1u); }

int OtherSource() {
  GXC& c = Ctx();
  return c.currentTexture && c.currentTexture->serial != 0 ? kOtherTexture : kOtherConstant;
}

void ColourCombine() { GXGlide.grColorCombine(kFuncScaleOther, kFactorLocal, kLocalIterated, OtherSource(), 0); }

// The fog colour as the board takes it: 0x00RRGGBB, each channel the float times 255, rounded.
uint32_t FogColourWord(float red, float green, float blue) {
  auto channel = [](float v) {
    long q = std::lround(double(v) * 255.0);
    return uint32_t(q < 0 ? 0 : q > 255 ? 255 : q);
  };
  return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

// True while the board's table fog is on (fog modes 2 and 3 switch it on).
bool BoardFog() { return Ctx().fogMode == 2 || Ctx().fogMode == 3; }

void TextureCombine() {
  if (Ctx().textureUnits > 1) {
    GXGlide.grTexCombine(kTmu0, kFuncBlend, kFactorDetail, kFuncBlend, kFactorDetail, 0, 0);
    GXGlide.grTexCombine(kTmu1, kFuncLocal, kFactorZero, kFuncLocal, kFactorZero, 0, 0);
  } else {
    GXGlide.grTexCombine(kTmu0, kFuncLocal, kFactorZero, kFuncLocal, kFactorZero, 0, 0);
  }
}

void ApplyBlend(uint32_t mode) {
  GXC& c = Ctx();
  bool real = OtherSource() == kOtherTexture;
  switch (mode) {
    case 0:
      GXGlide.grConstantColorValue(0xFFFFFFFFu);
      GXGlide.grAlphaBlendFunction(kBlendOne, kBlendZero, kBlendOne, kBlendZero);
      ColourCombine();
      TextureCombine();
      GXGlide.grAlphaTestFunction(kCmpAlways);
      c.glide->specularPass = 1;
      break;
    case 1:
      GXGlide.grConstantColorValue(0xFFFFFFFFu);
      GXGlide.grAlphaBlendFunction(kBlendOne, kBlendZero, kBlendOne, kBlendZero);
      ColourCombine();
      GXGlide.grAlphaCombine(kFuncScaleOther, kFactorOne, kLocalConstant, OtherSource(), 0);
      TextureCombine();
      GXGlide.grAlphaTestReferenceValue(192);
      GXGlide.grAlphaTestFunction(kCmpGreaterEqual);
      c.glide->specularPass = 1;
      break;
    case 2:
      GXGlide.grConstantColorValue(0xFFFFFFFFu);
      GXGlide.grAlphaBlendFunction(kBlendSrcAlpha, kBlendOneMinusSrcAlpha, kBlendOne, kBlendZero);
      ColourCombine();
      GXGlide.grAlphaCombine(kFuncScaleOther, real ? kFactorTextureAlpha : kFactorOne, kLocalConstant, kOtherIterated,
                             0);
      TextureCombine();
      GXGlide.grAlphaTestReferenceValue(1);
      GXGlide.grAlphaTestFunction(kCmpGreaterEqual);
      c.glide->specularPass = 0;
      break;
    default:
      return;
  }
  blendMode = int(mode);
}

// ---- drawing ------------------------------------------------------------------------------

enum class Kind { Triangle, Line, Point };

constexpr float kBoardTexels = 256.0f;  // texture space across a texture

void Convert(GlideVertex& g, const GXScreenVertex& v, uint32_t colour, Kind kind) {
  std::memset(&g, 0, sizeof g);
  g.x = GXGlideSnap(v.x);
  g.y = GXGlideSnap(v.y);
  g.r = float((colour >> 16) & 0xFF);
  g.g = float((colour >> 8) & 0xFF);
  g.b = float(colour & 0xFF);
  bool force = kind == Kind::Triangle && (blendMode == 0 || blendMode == 1);
  g.a = force ? 255.0f : float(colour >> 24);
  g.oow = v.rhw;
  g.tmu[0].oow = v.rhw;
  // Mended: the board's texture space runs from 0 to 256 across a texture, so u and v are
  // scaled by 256, on every kind of primitive. Scaled by 255 with half a texel added, a
  // texture was sampled across 255/256 of its width: glyphs drawn texel for texel showed bars
  // between them and the ground's checker drifted against the other back-ends.
  g.tmu[0].sow = kBoardTexels * v.u * v.rhw;
  g.tmu[0].tow = kBoardTexels * v.v * v.rhw;
}

void Send(Kind kind, const GlideVertex* p) {
  if (kind == Kind::Triangle) GXGlide.grDrawTriangle(&p[0], &p[1], &p[2]);
  else if (kind == Kind::Line) GXGlide.grDrawLine(&p[0], &p[1]);
  else GXGlide.grDrawPoint(&p[0]);
}

// Draws the queued primitives again with their specular colour, added to what is there.
void SpecularPass(Kind kind, int per, const GlideVertex* queue, int count) {
  GXC& c = Ctx();
  if (!c.glide->specularPass || count == 0) return;
  // Mended: blend mode 0 takes the additive set-up as mode 1 does; drawn with the opaque
  // set-up the specular colour would replace the lit colour instead of adding to it.
  // Mended as well: the added colour fades with the fog, towards black, as it does on the
  // other back-ends; drawn with the fog off, highlights shone through the fog undimmed and
  // distant lit ground came out brighter than on the other back-ends.
  bool additive = blendMode == 0 || blendMode == 1;
  bool fog = additive && BoardFog();
  if (additive) {
    GXGlide.grAlphaBlendFunction(kBlendOne, kBlendOne, kBlendOne, kBlendZero);
    GXGlide.grColorCombine(kFuncLocal, kFactorZero, kLocalIterated, kOtherConstant, 0);
    if (fog) GXGlide.grFogColorValue(0);
  }
  for (int i = 0; i < count; ++i) Send(kind, queue + i * per);
  if (additive) {
    GXGlide.grAlphaBlendFunction(kBlendOne, kBlendZero, kBlendOne, kBlendZero);
    ColourCombine();
    if (fog) GXGlide.grFogColorValue(FogColourWord(c.fogRed, c.fogGreen, c.fogBlue));
  }
}

void Draw(Kind kind, GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  const int per = kind == Kind::Triangle ? 3 : kind == Kind::Line ? 2 : 1;
  const int capacity = kind == Kind::Triangle ? 100 : kind == Kind::Line ? 150 : 300;
  GlideVertex queue[300];
  int queued = 0;
  for (int at = 0; at + per <= ni; at += per) {
    GlideVertex prim[3];
    bool specular = false, inside = true;
    for (int k = 0; k < per; ++k) inside = inside && idx[at + k] < nv;
    if (inside) {  // an index past the vertices is skipped rather than read
      for (int k = 0; k < per; ++k) {
        const GXScreenVertex& s = v[idx[at + k]];
        Convert(prim[k], s, s.colour0, kind);
        specular = specular || (s.colour1 & 0x00FFFFFFu) != 0;
      }
      Send(kind, prim);
      if (specular) {
        for (int k = 0; k < per; ++k) {
          GlideVertex& q = queue[queued * per + k];
          q = prim[k];
          uint32_t s = v[idx[at + k]].colour1;
          q.r = float((s >> 16) & 0xFF);
          q.g = float((s >> 8) & 0xFF);
          q.b = float(s & 0xFF);
        }
        ++queued;
      }
    }
    if (queued == capacity || at + per * 2 > ni) {
      SpecularPass(kind, per, queue, queued);
      queued = 0;
    }
  }
}

}  // namespace

float GXGlideSnap(float v) {
  volatile float t = v + snapConstant;
  return t - snapConstant;
}

int GXGlideBlendMode() { return blendMode; }

int GXApplyStatesGlide(int force) {
  GXC& c = Ctx();
  GXGlideClampTextureSize();
  const GXRenderState& s = c.state;
  GXRenderState& copy = c.appliedState;
  if (force == 1)
    for (int i = 0; i < 3; ++i) copy.words[i] = ~s.words[i];
  if (s.words[0] != copy.words[0]) {
    GXGlide.grColorMask((s.words[0] & 0xFFFFFFu) != 0 ? 1 : 0, 1);
    copy.words[0] = s.words[0];
  }
  if (s.words[1] != copy.words[1]) {
    auto changed = [&](Field f) { return Get(s, f) != Get(copy, f); };
    bool two = c.textureUnits > 1;
    if (changed(kAddressU) || changed(kAddressV)) {
      int u = Get(s, kAddressU) == 1 ? kClampWrap : kClampClamp;
      int t = Get(s, kAddressV) == 1 ? kClampWrap : kClampClamp;
      GXGlide.grTexClampMode(kTmu0, u, t);
      if (two) GXGlide.grTexClampMode(kTmu1, u, t);
    }
    if (changed(kDepthWrite)) GXGlide.grDepthMask(int32_t(Get(s, kDepthWrite)));
    if (changed(kDepthFunc)) {
      uint32_t f = Get(s, kDepthFunc);
      if (f >= 1 && f <= 8) GXGlide.grDepthBufferFunction(int32_t(f - 1));
    }
    if (changed(kSnap)) snapConstant = Get(s, kSnap) == 1 ? kSnapSixteenth : kSnapWhole;
    if (changed(kBlend)) ApplyBlend(Get(s, kBlend));
    if (changed(kDither)) GXGlide.grDitherMode(Get(s, kDither) ? 1 : 0);
    if (changed(kMagFilter) || changed(kMinFilter)) {
      uint32_t mag = Get(s, kMagFilter), min = Get(s, kMinFilter);
      int magMode = mag >= 2 && mag <= 6 ? kFilterBilinear : kFilterPoint;
      int minMode = min >= 2 && min <= 6 ? kFilterBilinear : kFilterPoint;
      int mip = min == 1 || min == 2 ? kMipDisable : kMipNearest;
      GXGlide.grTexFilterMode(kTmu0, minMode, magMode);
      if (two) GXGlide.grTexFilterMode(kTmu1, minMode, magMode);
      GXGlide.grTexMipMapMode(kTmu0, mip, 0);
      if (two) GXGlide.grTexMipMapMode(kTmu1, mip, 0);
    }
    if (changed(kDepthBias)) GXGlide.grDepthBiasLevel(-int32_t(Get(s, kDepthBias)));
    copy.words[1] = s.words[1];
  }
  if (s.words[2] != copy.words[2]) {
    float bias = std::bit_cast<float>(s.words[2]);
    GXGlide.grTexLodBiasValue(kTmu0, bias);
    if (c.textureUnits > 1) GXGlide.grTexLodBiasValue(kTmu1, bias);
    copy.words[2] = s.words[2];
  }
  return 0;
}

int GXTextureFormatOfKindGlide(int kind, int fallback) {
  GXC& c = Ctx();
  if (fallback) {
    if (!c.capRgbColourKey && (kind == 5 || kind == 6)) kind = 37;
    if (!c.capRgbColourKey && (kind == 7 || kind == 8)) kind = 71;
    if (!c.capPaletteColourKey && (kind == 17 || kind == 18)) kind = 37;
  }
  int index = kind >= 0 && kind < 256 ? c.kindToFormat[kind] : -1;
  if (index < 0 || index >= c.formatCount) index = 0;
  return c.formats[index].code;
}

int GXFlipGlide() {
  GXGlide.grBufferSwap(Ctx().glide->windowStatus == 2 ? 1 : 0);
  return 0;
}

int GXCloseDisplayGlide() {
  GXTextureEvictMatching(1, 1.0f, 1.0f);
  GXGlide.grSstWinClose();
  return 0;
}

int GXReopenDisplayGlide() {
  GXC& c = Ctx();
  int ok = GXGlideOpenDisplay(c.displayWidth, c.displayHeight);
  c.ApplyStates(1);
  return ok;
}

int GXClearGlide(uint32_t colour, int buffers) {
  GXC& c = Ctx();
  if (buffers == 1) {
    GXGlide.grColorMask(1, 0);
    GXGlide.grDepthMask(0);
  } else if (buffers == 2) {
    GXGlide.grColorMask(0, 0);
    GXGlide.grDepthMask(1);
  } else if (buffers == 3) {
    GXGlide.grColorMask(1, 0);
    GXGlide.grDepthMask(1);
  }
  GXGlide.grBufferClear(colour, 0, 0xFFFF);
  // Make both masks of the copy differ, so that the states put them back.
  c.appliedState.words[0] = (c.appliedState.words[0] & ~0xFFFFFFu) | (~c.state.words[0] & 0xFFFFFFu);
  uint32_t bit = 1u << kDepthWrite.shift;
  c.appliedState.words[1] = (c.appliedState.words[1] & ~bit) | (~c.state.words[1] & bit);
  c.ApplyStates(0);
  return 0;
}

int GXBeginFrameGlide(int left, int top, int right, int bottom) {
  GXGlide.grClipWindow(uint32_t(left), uint32_t(top), uint32_t(right), uint32_t(bottom));
  Ctx().glide->lastPalette = nullptr;
  return 0;
}

int GXEndFrontBufferDrawGlide(int buffer) {
  if (buffer == 0) GXGlide.grRenderBuffer(kBufferFront);
  else if (buffer == 1) GXGlide.grRenderBuffer(kBufferBack);
  return 0;
}

int GXSetFogGlide(int mode, float red, float green, float blue, float, float, float density) {
  GXC& c = Ctx();
  if (mode == 0) {
    GXGlide.grFogMode(kFogDisable);
  } else if (mode == 2 || mode == 3) {
    if (mode == 2) GXGlide.guFogGenerateExp(fogTable, density);
    else GXGlide.guFogGenerateExp2(fogTable, density);
    GXGlide.grFogTable(fogTable);
    GXGlide.grFogColorValue(FogColourWord(red, green, blue));
    GXGlide.grFogMode(kFogWithTable);
  }
  c.fogMode = mode;
  c.vertexFog = 0;
  c.fogRed = red;
  c.fogGreen = green;
  c.fogBlue = blue;
  c.fogDensity = density;
  return 0;
}

int GXDrawTrianglesGlide(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  Draw(Kind::Triangle, v, nv, idx, ni);
  return 0;
}

int GXDrawLinesGlide(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  Draw(Kind::Line, v, nv, idx, ni);
  return 0;
}

int GXDrawPointsGlide(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  Draw(Kind::Point, v, nv, idx, ni);
  return 0;
}

int GXLockFBGlide(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int access) {
  GXC& c = Ctx();
  if (access == 0 || access == 1) lockType = access;
  if (buffer == 0 || buffer == 1) lockBuffer = buffer;
  GlideLfbInfo info{};
  info.size = int32_t(sizeof info);
  if (!GXGlide.grLfbLock(lockType, lockBuffer, kLfbWriteModeAny, 0, 0, &info)) return 1;
  lock->buffer = buffer;
  lock->access = access;
  if (lockType == kLfbWriteOnly && info.writeMode != kLfbWriteMode565) {
    GXGlide.grLfbUnlock(lockType, lockBuffer);
    return 1;
  }
  int index = c.kindToFormat[6];
  if (index < 0 || index >= c.formatCount || c.formats[index].code != 6) {
    GXGlide.grLfbUnlock(lockType, lockBuffer);
    return 1;
  }
  *format = c.formats[index];
  lock->pixels = static_cast<uint8_t*>(info.pixels);
  lock->pitch = info.stride;
  lock->bytesPerPixel = 2;
  return -1;
}

int GXUnlockFBGlide(GXFrameBufferLock*) {
  GXGlide.grLfbUnlock(lockType, lockBuffer);
  return 0;
}

namespace {

// The bytes of a locked row from `column` on: whole words, then one half word; null when the
// span leaves the frame.
uint8_t* RowAt(GXFrameBufferLock* lock, int column, int row, int bytes, size_t* count) {
  GXC& c = Ctx();
  *count = size_t(bytes / 4) * 4 + ((bytes & 2) ? 2 : 0);
  if (!lock->pixels || column < 0 || row < 0 || row >= c.displayHeight || bytes < 0 ||
      size_t(column) * 2 + *count > size_t(lock->pitch))
    return nullptr;
  return lock->pixels + size_t(row) * size_t(lock->pitch) + size_t(column) * 2;
}

}  // namespace

int GXReadFBGlide(GXFrameBufferLock* lock, int column, int row, int bytes, void* destination) {
  size_t n = 0;
  if (uint8_t* p = RowAt(lock, column, row, bytes, &n)) std::memcpy(destination, p, n);
  return 0;
}

int GXWriteFBGlide(GXFrameBufferLock* lock, int column, int row, int bytes, const void* source) {
  size_t n = 0;
  if (uint8_t* p = RowAt(lock, column, row, bytes, &n)) std::memcpy(p, source, n);
  return 0;
}
