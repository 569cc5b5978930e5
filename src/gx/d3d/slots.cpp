// The device back-end's slots: presenting and clearing, scene brackets, fog, the render-state
// translation and its replacements, triangles, points and lines, texture formats of kinds and
// frame-buffer access.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "gx/d3d/d3d.h"
#include "gx/gxtex.h"

using namespace dd;

// Carries out the drawing work behind the slots that set-up installs: presenting, clearing, fog,
// render states, primitives and access to the pixels. The functions reach the device through
// GXCurrentContext without testing it, so a successful start must come first. Render states are
// kept as packed words and compared with the copy last sent, so that just the changed fields reach
// the device. Points and lines are turned into quads in one shared batch, clipped and drawn as
// triangles, so two threads must not draw at once. Return values differ between slots: several
// pass on the device's result, while the frame-buffer lock returns -1 for success.
int GXReadFBDelayMs = 10;

namespace {

GXC& Ctx() { return *GXCurrentContext; }
DX& Dx() { return *GXCurrentContext->dx; }

// ---- presenting ----------------------------------------------------------------------------

int FlipAndRestore() {
  DX& dx = Dx();
  Result r;
  // The flip is asked for without waiting, so the loop repeats while the previous one is still
  // under way. Lost surfaces are restored and cleared, but the flip is not tried again, so that
  // frame is not shown.
  do {
    r = dx.lpFrontBuffer->Flip(dx.lpBackBuffer, 0);
  } while (r == kErrWasStillDrawing);
  if (r == kErrSurfaceLost) return GXRestoreSurfacesDX();
  return r;
}

// The background material colour of the viewport clear.
MaterialDesc gBackground = [] {
  // Built once at program start. GXClearDX changes its diffuse colour and leaves the other fields
  // as set here.
  MaterialDesc m;
  m.rampSize = 1;
  return m;
}();

}  // namespace

int GXFlipDX() { return FlipAndRestore(); }
// Flipping the chain brings its surfaces back on screen after GXCloseDisplayDX has shown the GDI
// surface.
int GXReopenDisplayDX() { return FlipAndRestore(); }
int GXCloseDisplayDX() { return Dx().lpDD->FlipToGdiSurface(); }
int GXEndFrontBufferDrawDX(int) { return 0; }

// Restores the surfaces that report themselves lost and stops at the first one that cannot be
// restored, returning its error. FlipAndRestore passes that result to its caller.
int GXRestoreSurfacesDX() {
  DX& dx = Dx();
  bool restored = false;
  for (Surface* s : {dx.lpFrontBuffer, dx.lpBackBuffer, dx.lpZBuffer}) {
    if (!s || s->IsLost() != kErrSurfaceLost) continue;
    Result r = s->Restore();
    if (r != kOk) return r;
    restored = true;
  }
  // A restored surface gets its memory back but not its contents, so the colour buffers are
  // cleared before anything shows them.
  if (restored) GXClearBuffersDX(&dx);
  return kOk;
}

// The colour is 0xRRGGBB. The viewport clears with its background material, so a new colour has to
// be put into that material first; clearColourDX remembers the last one and saves the call when it
// repeats.
int GXClearDX(uint32_t colour, int flags) {
  GXC& c = Ctx();
  DX& dx = Dx();
  if (colour != c.clearColourDX) {
    // Each byte is scaled to the range 0 to 1: 0xFF8000 gives red 1.0, green about 0.502 and blue
    // 0.
    gBackground.diffuse.r = float((colour >> 16) & 0xFF) * (1.0f / 255.0f);
    gBackground.diffuse.g = float((colour >> 8) & 0xFF) * (1.0f / 255.0f);
    gBackground.diffuse.b = float(colour & 0xFF) * (1.0f / 255.0f);
    dx.lpBackgroundMaterial->SetMaterial(gBackground);
    c.clearColourDX = colour;
  }
  int32_t rect[4] = {int32_t(c.viewLeft), int32_t(c.viewTop), int32_t(c.viewRight), int32_t(c.viewBottom)};
  // The viewport's rectangle may run past the display (callers pass the width as the right
  // edge): keep it on the surface.
  rect[0] = std::max(rect[0], 0);
  rect[1] = std::max(rect[1], 0);
  rect[2] = std::min(rect[2], dx.width);
  rect[3] = std::min(rect[3], dx.height);
  // A rectangle that is empty after the limits were applied counts as success and clears nothing.
  // On a 640-wide display a view from 600 to 700 clears columns 600 to 639, while one from 650 to
  // 700 ends here.
  if (rect[2] <= rect[0] || rect[3] <= rect[1]) return kOk;
  return dx.lpViewport->Clear(1, rect, uint32_t(flags));
}

// The rectangle is not used; the call opens the device's scene, which GXEndFrameDX closes.
int GXBeginFrameDX(int, int, int, int) { return Dx().lpD3DDevice->BeginScene(); }
int GXEndFrameDX() { return Dx().lpD3DDevice->EndScene(); }

// Uses vertex fog where the device reports it and table fog otherwise, and records the choice in
// vertexFog. The start and end arguments are not used: table fog runs over the fixed range 0 to 1.
int GXSetFogDX(int mode, float red, float green, float blue, float, float, float density) {
  GXC& c = Ctx();
  DX& dx = Dx();
  Device* d = dx.lpD3DDevice;
  // Rounds to the nearest step, so 0.5 becomes 128. The result is masked, not limited, so channels
  // must lie between 0 and 1: 1.01 would give 258 and come out as 2.
  auto ch = [](float v) { return uint32_t(std::lround(double(v) * 255.0)) & 0xFF; };
  uint32_t colour = (ch(red) << 16) | (ch(green) << 8) | ch(blue);
  if (dx.device.desc.triCaps.rasterCaps & kRasterFogVertex) {
    if (mode == 0) {
      d->SetRenderState(kRsFogEnable, 0);
      d->SetRenderState(kRsFogColour, 0);
      c.vertexFog = 0;
    } else {
      d->SetRenderState(kRsFogEnable, 1);
      d->SetRenderState(kRsFogColour, colour);
      // Table fog is switched off so that the fog given with the vertices is the one in effect.
      d->SetRenderState(kRsFogTableMode, 0);
      c.vertexFog = 1;
    }
  } else {
    if (mode == 0) {
      d->SetRenderState(kRsFogEnable, 0);
      d->SetRenderState(kRsFogColour, 0);
    } else if (mode == 2 || mode == 3) {
      d->SetRenderState(kRsFogEnable, 1);
      d->SetRenderState(kRsFogColour, colour);
      d->SetRenderState(kRsFogTableMode, mode == 2 ? 1 : 2);
      // Render states take 32-bit integers, so these floats are passed as their bit patterns; 1.0f
      // goes out as 0x3F800000. A plain conversion would send the integer 1.
      d->SetRenderState(kRsFogTableStart, std::bit_cast<uint32_t>(0.0f));
      d->SetRenderState(kRsFogTableEnd, std::bit_cast<uint32_t>(1.0f));
      d->SetRenderState(kRsFogTableDensity, std::bit_cast<uint32_t>(density));
    }
    c.vertexFog = 0;
  }
  c.fogMode = mode;
  c.fogRed = red;
  c.fogGreen = green;
  c.fogBlue = blue;
  c.fogDensity = density;
  return 0;
}

// ---- render states -----------------------------------------------------------------------

namespace {

// The variants read the same state words and differ in the device states they send for blending,
// texture filters and dithering.
enum class Variant { Standard, ColourKey, FixedBlend, BlendKey, Software };

// A field is a run of bits in the word: shift says where it starts, and mask, applied after
// shifting, how wide it is.
struct Field {
  int state, shift;
  uint32_t mask;
};
// Fields of word B in the order they are sent.
constexpr Field kAddrU{0, 0, 0x3}, kAddrV{1, 2, 0x3}, kBlend{6, 4, 0xF}, kPersp{2, 8, 0x1}, kZWrite{4, 9, 0x1},
    kZFunc{5, 10, 0xF}, kDither{7, 14, 0x1}, kMag{8, 15, 0xF}, kMin{9, 19, 0xF}, kZBias{11, 23, 0xF};

// For kZFunc, with shift 10 and mask 0xF, the word 0x1000 gives 4.
uint32_t Get(uint32_t word, const Field& f) { return (word >> f.shift) & f.mask; }

// Sends the group of device states that makes up one blend mode. The field has room for values up
// to 15, but modes above 2 send nothing and leave the earlier set in force. magState is the
// magnification filter the context asks for, needed where a variant has changed the filter for one
// mode.
void SendBlendSet(Variant v, uint32_t mode, uint32_t magState) {
  DX& dx = Dx();
  Device* d = dx.lpD3DDevice;
  auto rs = [d](uint32_t s, uint32_t value) { d->SetRenderState(s, value); };
  if (mode > 2) return;
  switch (v) {
    case Variant::Standard:
    case Variant::BlendKey:
    case Variant::Software:
      if (mode == 0 || (v == Variant::Software && mode == 1)) {
        rs(kRsTextureMapBlend, dx.modulateBlend);
        rs(kRsSrcBlend, dx.opaqueSrcBlend);
        rs(kRsDestBlend, dx.opaqueDestBlend);
        rs(kRsBlendEnable, 0);
        // In the software variant mode 1 uses the opaque factors plus colour keying. It leaves
        // here, so the alpha test stays as it was.
        if (mode == 1) {
          rs(kRsColourKeyEnable, 1);
          rs(kRsSpecularEnable, 0);
          break;
        }
        rs(kRsSpecularEnable, v == Variant::Software ? 0 : 1);
        rs(kRsAlphaTestEnable, 0);
        if (v != Variant::Standard) rs(kRsTextureMag, magState);
      } else if (mode == 1 && v == Variant::Standard) {
        rs(kRsTextureMapBlend, dx.modulateBlend);
        rs(kRsSrcBlend, dx.opaqueSrcBlend);
        rs(kRsDestBlend, dx.opaqueDestBlend);
        rs(kRsBlendEnable, 0);
        rs(kRsColourKeyEnable, 1);
        rs(kRsSpecularEnable, 1);
        rs(kRsAlphaTestEnable, 1);
        rs(kRsAlphaFunc, 7);
        rs(kRsAlphaRef, 0xCF);
      } else {
        // Translucent factors: mode 2 of every variant here, and mode 1 of the blend-key one.
        rs(kRsTextureMapBlend, dx.modulateAlphaBlend);
        rs(kRsSrcBlend, dx.translucentSrcBlend);
        rs(kRsDestBlend, dx.translucentDestBlend);
        rs(kRsBlendEnable, 1);
        if (v == Variant::BlendKey && mode == 1) {
          rs(kRsColourKeyEnable, 1);
          rs(kRsSpecularEnable, 1);
          // Keyed textures are drawn with magnification 1 in this variant whatever the context
          // asks for. The matching branch in ApplyStates keeps to this while mode 1 lasts.
          rs(kRsTextureMag, 1);
          break;
        }
        rs(kRsSpecularEnable, 0);
        if (v == Variant::Standard) {
          rs(kRsAlphaTestEnable, 1);
          rs(kRsAlphaFunc, 5);
          rs(kRsAlphaRef, 0);
        }
        // Puts back the context's filter, which mode 1 of this variant may have replaced.
        if (v == Variant::BlendKey) rs(kRsTextureMag, magState);
      }
      break;
    case Variant::ColourKey:
      // This variant takes nothing from ChooseBlends. Modes 1 and 2 just turn colour keying on and
      // keep the factors already on the device.
      if (mode == 0) {
        rs(kRsTextureMapBlend, 2);
        rs(kRsSrcBlend, 3);
        rs(kRsDestBlend, 1);
        rs(kRsColourKeyEnable, 0);
      } else {
        rs(kRsColourKeyEnable, 1);
      }
      break;
    case Variant::FixedBlend:
      // Also independent of ChooseBlends. Modes 1 and 2 share their factors: mode 2 blends with
      // alpha reference 0, while mode 1 turns blending off and relies on the alpha test with
      // reference 0xC0.
      if (mode == 0) {
        rs(kRsTextureMapBlend, 2);
        rs(kRsSrcBlend, 3);
        rs(kRsDestBlend, 1);
        rs(kRsBlendEnable, 0);
        rs(kRsSpecularEnable, 1);
        rs(kRsAlphaTestEnable, 0);
      } else {
        rs(kRsTextureMapBlend, 4);
        rs(kRsSrcBlend, 5);
        rs(kRsDestBlend, 6);
        rs(kRsBlendEnable, mode == 2 ? 1 : 0);
        rs(kRsSpecularEnable, 0);
        rs(kRsAlphaTestEnable, 1);
        rs(kRsAlphaFunc, 5);
        rs(kRsAlphaRef, mode == 2 ? 0 : 0xC0);
      }
      break;
  }
}

// Compares the three wanted words with the copy last sent and translates the differences. Each
// copy is updated once its word has been handled, so a second call without changes sends nothing.
int ApplyStates(Variant v, int force) {
  GXC& c = Ctx();
  Device* d = Dx().lpD3DDevice;
  uint32_t* now = c.state.words;
  uint32_t* copy = c.appliedState.words;
  // The complement differs from the wanted word in every bit, so each field below tests as changed
  // and is sent again. Copying 0 instead would miss the fields whose wanted value is 0.
  if (force)
    for (int i = 0; i < 3; ++i) copy[i] = ~now[i];
  if (now[0] != copy[0]) {
    // The low 24 bits are the plane mask. A change in the top byte alone updates the copy but
    // sends nothing.
    if ((now[0] ^ copy[0]) & 0xFFFFFF) d->SetRenderState(kRsPlaneMask, now[0] & 0xFFFFFF);
    copy[0] = now[0];
  }
  if (now[1] != copy[1]) {
    uint32_t b = now[1], old = copy[1];
    auto changed = [&](const Field& f) { return Get(b, f) != Get(old, f); };
    if (changed(kAddrU)) d->SetRenderState(kRsTextureAddressU, Get(b, kAddrU));
    if (changed(kAddrV)) d->SetRenderState(kRsTextureAddressV, Get(b, kAddrV));
    // A blend mode covers several device states, so a changed mode sends its whole group. This
    // comes before the filter field, whose branch then has the last word on magnification.
    if (changed(kBlend)) SendBlendSet(v, Get(b, kBlend), Get(b, kMag));
    if (changed(kPersp)) d->SetRenderState(kRsTexturePerspective, Get(b, kPersp));
    if (changed(kZWrite)) d->SetRenderState(kRsZWriteEnable, Get(b, kZWrite));
    if (changed(kZFunc)) {
      // Sent with each new comparison function. This translation never turns the Z test off.
      d->SetRenderState(kRsZEnable, 1);
      d->SetRenderState(kRsZFunc, Get(b, kZFunc));
    }
    // The software variant keeps dithering off and both filters at 1, whatever the context asks
    // for.
    if (changed(kDither)) d->SetRenderState(kRsDitherEnable, v == Variant::Software ? 0 : Get(b, kDither));
    if (changed(kMag)) {
      switch (v) {
        case Variant::ColourKey: break;
        case Variant::BlendKey: d->SetRenderState(kRsTextureMag, Get(b, kBlend) == 1 ? 1 : 2); break;
        case Variant::Software: d->SetRenderState(kRsTextureMag, 1); break;
        default: d->SetRenderState(kRsTextureMag, Get(b, kMag)); break;
      }
    }
    if (changed(kMin) && v != Variant::ColourKey)
      d->SetRenderState(kRsTextureMin, v == Variant::Software ? 1 : Get(b, kMin));
    if (changed(kZBias)) d->SetRenderState(kRsZBias, Get(b, kZBias));
    copy[1] = now[1];
  }
  if (now[2] != copy[2]) {
    d->SetRenderState(kRsMipMapLodBias, now[2]);
    copy[2] = now[2];
  }
  c.stateDirty = 0;
  return 0;
}

}  // namespace

// These wrappers have the signature of the ApplyStates slot, so a variant is changed by swapping
// the pointer. The applied copy holds the context's words and not the variant that sent them, so
// the first call after a swap needs force; otherwise unchanged fields keep the old variant's
// device states.
int GXApplyStatesDX(int force) { return ApplyStates(Variant::Standard, force); }
int GXApplyStatesColourKeyDX(int force) { return ApplyStates(Variant::ColourKey, force); }
int GXApplyStatesFixedBlendDX(int force) { return ApplyStates(Variant::FixedBlend, force); }
int GXApplyStatesBlendKeyDX(int force) { return ApplyStates(Variant::BlendKey, force); }
int GXApplyStatesSoftwareDX(int force) { return ApplyStates(Variant::Software, force); }

// ---- drawing -------------------------------------------------------------------------------

namespace {

constexpr uint32_t kNoClipNoExtents = 0x8 | 0x4;

// Vertices are already in screen coordinates and the device is told not to clip, so they must lie
// inside the viewport. A failed draw is printed and goes no further; the drawing slots return 0
// either way.
void Draw(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  Result r = Dx().lpD3DDevice->DrawIndexedPrimitive(kPrimTriangleList, kVertexScreen, v, uint32_t(nv), idx,
                                                     uint32_t(ni), kNoClipNoExtents);
  if (r != kOk) GXDebugPrint("DrawIndexedPrim() returned %x", uint32_t(r));
}

// A batch of expanded points or lines, clipped to the viewport before it is drawn.
struct Batch {
  // Far more room than the unclipped quads take, as clipping works in the same vertex array and
  // may add to it. Points are flushed at 6 quads (24 vertices, 36 indices) and lines at 20 quads
  // (80 vertices, 120 indices).
  static constexpr int kVertexRoom = 512, kIndexRoom = 1024;
  GXScreenVertex v[kVertexRoom];
  uint16_t idx[kIndexRoom];
  uint16_t clipped[kIndexRoom];
  int nv = 0, ni = 0;

  // Adds four vertices and two triangles whose indices count from the batch's current size: the
  // second quad starts at 4 and adds 4, 6, 7 and 4, 7, 5. It makes no test for room, so callers
  // must flush in time.
  void Quad(const GXScreenVertex q[4]) {
    uint16_t b = uint16_t(nv);
    for (int i = 0; i < 4; ++i) v[nv++] = q[i];
    const uint16_t add[6] = {b, uint16_t(b + 2), uint16_t(b + 3), b, uint16_t(b + 3), uint16_t(b + 1)};
    for (uint16_t a : add) idx[ni++] = a;
  }
  // count goes in as the number of batched vertices and comes back as the number to draw, while
  // the surviving indices go to a separate array. Nothing is drawn when clipping fails or leaves
  // nothing. The batch is emptied in every case.
  void Flush() {
    if (ni) {
      uint32_t flags = GX_PRIM_PACKED;
      int count = nv, out = 0;
      if (GXClipTriangles2D(&flags, v, &count, kVertexRoom, clipped, &out, kIndexRoom, idx, ni) && out > 0)
        Draw(v, count, clipped, out);
    }
    nv = ni = 0;
  }
};

Batch gBatch;

}  // namespace

// Nothing is clipped here, so the caller must pass triangles that already lie inside the viewport.
int GXDrawTrianglesDX(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  Draw(v, nv, idx, ni);
  return 0;
}

// Each index makes one small quad around its point, with all corners sharing the point's colour,
// depth and other values.
int GXDrawPointsDX(GXScreenVertex* v, int, const uint16_t* idx, int ni) {
  Batch& b = gBatch;
  b.nv = b.ni = 0;
  for (int i = 0; i < ni; ++i) {
    const GXScreenVertex& p = v[idx[i]];
    // The centre is moved to a whole pixel first, so the rounded offsets of 0.875 come out as
    // exactly one pixel. A point at x 10.3 has its centre at 10, its right corner at 11 and its
    // left corner at 9.
    float X = std::nearbyint(p.x), Y = std::nearbyint(p.y);
    GXScreenVertex q[4] = {p, p, p, p};
    q[0].x = X; q[0].y = std::nearbyint(Y - 0.875f);
    q[1].x = std::nearbyint(X + 0.875f); q[1].y = Y;
    q[2].x = X; q[2].y = std::nearbyint(Y + 0.875f);
    q[3].x = std::nearbyint(X - 0.875f); q[3].y = Y;
    b.Quad(q);
    if (b.ni > 34) b.Flush();
  }
  b.Flush();
  return 0;
}

// Indices are taken in pairs, one line each; an odd one at the end is ignored. Each line becomes a
// quad one pixel thick, with the end points' own values at its two ends.
int GXDrawLinesDX(GXScreenVertex* v, int, const uint16_t* idx, int ni) {
  Batch& b = gBatch;
  b.nv = b.ni = 0;
  for (int i = 0; i + 1 < ni; i += 2) {
    const GXScreenVertex& p0 = v[idx[i]];
    const GXScreenVertex& p1 = v[idx[i + 1]];
    float dx = p1.x - p0.x, dy = p1.y - p0.y;
    float len2 = dx * dx + dy * dy;
    // Lines shorter than about 0.003 pixels are dropped, which also keeps the division below away
    // from zero.
    if (len2 < 0.00001f) continue;
    // Half a pixel over the length turns the direction into a sideways offset. From (0,0) to
    // (10,0) h is 0.05, ox is 0 and oy is -0.5, so the quad spans y from -0.5 to 0.5.
    float h = 0.5f / std::sqrt(len2);
    float ox = dy * h, oy = -dx * h;
    GXScreenVertex q[4] = {p0, p0, p1, p1};
    q[0].x = p0.x + ox; q[0].y = p0.y + oy;
    q[1].x = p0.x - ox; q[1].y = p0.y - oy;
    q[2].x = p1.x + ox; q[2].y = p1.y + oy;
    q[3].x = p1.x - ox; q[3].y = p1.y - oy;
    b.Quad(q);
    if (b.ni > 114) b.Flush();
  }
  // Draws what is left below the flush limit; without it the last lines would be lost, because the
  // next call empties the batch first.
  b.Flush();
  return 0;
}

// ---- texture formats of kinds ------------------------------------------------------------

namespace {

// Goes from kind to format index to code. A kind outside 0 to 255, or an index that names no
// format, falls back to format 0. That entry exists after a successful start, which demands at
// least one texture format.
int CodeOfKind(int kind) {
  GXC& c = Ctx();
  int index = (kind >= 0 && kind < 256) ? c.kindToFormat[kind] : -1;
  if (index < 0 || index >= c.formatCount) index = 0;
  return c.formats[index].code;
}

}  // namespace

// The requested kind plays no part on a software device: the fallback flag alone decides between
// two kinds.
int GXTextureFormatOfKindSoftDX(int, int fallback) { return CodeOfKind(fallback ? 18 : 71); }

int GXTextureFormatOfKindDX(int kind, int fallback) {
  GXC& c = Ctx();
  // With fallback set, kinds that would need a colour key the device lacks are exchanged for
  // another kind: 5 becomes 37 and 7 becomes 71 without RGB keying. Without the flag the kind is
  // looked up as given.
  if (fallback) {
    if ((kind == 5 || kind == 6) && !c.capRgbColourKey) kind = 37;
    else if ((kind == 7 || kind == 8) && !c.capRgbColourKey) kind = 71;
    else if ((kind == 17 || kind == 18) && !c.capPaletteColourKey) kind = 37;
  }
  return CodeOfKind(kind);
}

// ---- frame-buffer access -----------------------------------------------------------------

int GXLockFBDX(GXFrameBufferLock* lock, GXPixelFormat* format, int buffer, int access) {
  DX& dx = Dx();
  // Access 0 asks for reading, 1 for writing and any other value for both. All three wait for a
  // busy surface.
  uint32_t flags = access == 0 ? kLockWait | kLockReadOnly : access == 1 ? kLockWait | kLockWriteOnly : kLockWait;
  Surface* s = buffer == 0 ? dx.lpFrontBuffer : dx.lpBackBuffer;
  SurfaceDesc d;
  // Failure is 1 and success is -1, both non-zero, so callers must compare the value. On failure
  // neither the lock record nor the format is written.
  if (!s || s->Lock(&d, flags) != kOk) return 1;
  lock->buffer = buffer;
  lock->access = access;
  lock->pixels = d.memory;
  lock->pitch = d.pitch;
  // The back buffer's format serves for either buffer, as both belong to one flip chain.
  lock->bytesPerPixel = dx.backBufferFormat.bytesPerPixel;
  *format = dx.backBufferFormat;
  return -1;
}

// Finds the surface through the buffer number stored by the lock, so the caller must hand back the
// same record unchanged.
int GXUnlockFBDX(GXFrameBufferLock* lock) {
  DX& dx = Dx();
  Surface* s = lock->buffer == 0 ? dx.lpFrontBuffer : dx.lpBackBuffer;
  if (s) s->Unlock();
  return 0;
}

namespace {

// Whole 32-bit words, then one 16-bit word when bit 1 of the count is set; an odd last byte
// is not copied.
void CopyPixels(uint8_t* to, const uint8_t* from, int bytes) {
  if (bytes <= 0) return;
  // With 7 bytes, one word is copied, then two bytes at offset 4, making 6 in all.
  size_t words = size_t(bytes) / 4;
  std::memcpy(to, from, words * 4);
  if (bytes & 2) std::memcpy(to + words * 4, from + words * 4, 2);
}

// The copy stays inside the locked surface: a row or column past it copies nothing.
uint8_t* At(GXFrameBufferLock* lock, int column, int row, int bytes) {
  DX& dx = Dx();
  // The sum is done in 64 bits so that a large column cannot overflow. At 640 pixels of 2 bytes,
  // column 630 has room for 20 bytes; a request for 22 gives null, and the whole copy is dropped,
  // not shortened.
  if (!lock->pixels || column < 0 || row < 0 || row >= dx.height ||
      int64_t(column) * lock->bytesPerPixel + bytes > int64_t(dx.width) * lock->bytesPerPixel)
    return nullptr;
  return lock->pixels + size_t(row) * size_t(lock->pitch) + size_t(column) * size_t(lock->bytesPerPixel);
}

}  // namespace

// Returns 0 whether or not anything was copied, so the caller cannot tell a rejected position from
// a finished write.
int GXWriteFBDX(GXFrameBufferLock* lock, int column, int row, int bytes, const void* source) {
  if (uint8_t* p = At(lock, column, row, bytes)) CopyPixels(p, static_cast<const uint8_t*>(source), bytes);
  return 0;
}

int GXReadFBDX(GXFrameBufferLock* lock, int column, int row, int bytes, void* destination) {
  if (uint8_t* p = At(lock, column, row, bytes)) CopyPixels(static_cast<uint8_t*>(destination), p, bytes);
  return 0;
}

// Returns 1 with the pixel as 0xRRGGBB. When the lock fails or the point lies outside the surface
// it returns 0 and leaves *colour as it was.
int GXReadFB(uint32_t* colour, int x, int y) {
  DX& dx = Dx();
  // Drawing may still be queued in the device; the flush sends it to the back buffer, so the pixel
  // read includes it.
  dx.lpD3DDevice->SetRenderState(kRsFlushBatch, 0);
  // Mended: the wait for a card that may still be drawing was taken before every read, 10 ms a
  // pixel (over 5 s of the capability tests at start-up), though our device has drawn
  // everything once its flush returns. The order stays flush, wait, lock: the lock is first
  // tried without waiting, and only a surface that answers it is still drawing gets the wait.
  SurfaceDesc d;
  Result r = dx.lpBackBuffer->Lock(&d, 0);
  if (r == kErrWasStillDrawing) {
    if (GXReadFBDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(GXReadFBDelayMs));
    r = dx.lpBackBuffer->Lock(&d, kLockWait);
  }
  if (r != kOk) {
    GXDebugPrint("Unable to Lock() lpBackBuffer in GXReadFB.  Error code: 0x%x", uint32_t(r));
    return 0;
  }
  GXPixelFormat f;
  // The format is built from the surface just locked, not from the stored back-buffer format.
  // Alpha is left out, with shift and loss at 31.
  std::memset(&f, 0, sizeof f);
  f.redMask = d.format.redMask;
  f.greenMask = d.format.greenMask;
  f.blueMask = d.format.blueMask;
  f.redBits = GXCountBits(f.redMask);
  f.greenBits = GXCountBits(f.greenMask);
  f.blueBits = GXCountBits(f.blueMask);
  f.redShift = GXLowestBit(f.redMask);
  f.greenShift = GXLowestBit(f.greenMask);
  f.blueShift = GXLowestBit(f.blueMask);
  f.redLoss = 8 - f.redBits;
  f.greenLoss = 8 - f.greenBits;
  f.blueLoss = 8 - f.blueBits;
  f.alphaShift = f.alphaLoss = 31;
  f.bitsPerPixel = int32_t(d.format.bitCount);
  f.bytesPerPixel = int32_t(d.format.bitCount / 8);
  f.code = f.greenBits == 6 ? GX_FMT_RGB565 : f.greenBits == 5 ? GX_FMT_RGB555 : GX_FMT_RGB888;
  // A point outside the surface reads nothing rather than memory past it.
  if (x < 0 || y < 0 || uint32_t(x) >= d.width || uint32_t(y) >= d.height) {
    // The surface is locked by now, so this early exit has to unlock it as well.
    dx.lpBackBuffer->Unlock();
    return 0;
  }
  // Rows are pitch bytes apart, which may be more than the width times the pixel size.
  const uint8_t* p = d.memory + size_t(y) * size_t(d.pitch);
  // Starts at zero because the 16- and 24-bit cases fill just the low two or three bytes.
  uint32_t pixel = 0;
  switch (d.format.bitCount) {
    case 16: std::memcpy(&pixel, p + size_t(x) * 2, 2); break;
    case 24: std::memcpy(&pixel, p + size_t(x) * 3, 3); break;
    case 32: std::memcpy(&pixel, p + size_t(x) * 4, 4); break;
    default: break;  // other depths read as black
  }
  dx.lpBackBuffer->Unlock();
  *colour = GXConvertPixels(&f, pixel) & 0xFFFFFF;
  return 1;
}
