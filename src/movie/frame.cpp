// The frame stage: the frame surfaces, decoding a queued frame into them and placing it on
// the caller's target surface.
#include <algorithm>
#include <bit>
#include <cstring>

#include "movie/stream.h"
#include "platform/ddraw.h"

namespace {

// Keeps a current and a previous frame surface, decodes queued frames into the current one and
// places it on the caller's target. VideoSetupSurface runs first and fixes the pixel format; the
// surfaces wait for the first good header, which gives their size. The order for a frame is then
// VideoDecodeFrame, VideoPresentFrame, VideoSwapFrames, so the picture just shown becomes the
// source of motion copies. With kMovieCallerBuffers the caller's memory is used and nothing is
// locked or presented. VideoReleaseSurfaces ends the stage.
uint32_t Padded(uint32_t v) { return (v + 15) & ~15u; }

// An empty mask gives 0, because countr_zero would answer 32, too far to shift a 32-bit value.
int Shift(uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }

struct Locked {
  // Stays null for caller buffers, which tells VideoDecodeFrame that there is nothing to unlock.
  dd::Surface* surface = nullptr;
  VideoTarget target;
};

bool LockFrame(MovieStream* s, int which, Locked* out) {
  MovieRecord* r = s->record;
  uint32_t bpp = VideoBytesPerPixel(s->codec.format);
  if (r->flags & kMovieCallerBuffers) {
    // The sides come from the record, so the first frame's size must be stored there before this
    // call.
    uint32_t w = Padded(uint32_t(std::max(r->frameWidth, 0))), h = Padded(uint32_t(std::max(r->frameHeight, 0)));
    out->target = VideoTarget{r->callerFrames[which], int32_t(w * bpp), w, h};
    return out->target.pixels != nullptr;
  }
  dd::Surface* surface = r->frames[which];
  if (!surface) return false;
  if (surface->IsLost() != dd::kOk) surface->Restore();
  dd::SurfaceDesc desc;
  if (surface->Lock(&desc, dd::kLockWait) != dd::kOk) return false;
  out->surface = surface;
  // A doubled surface is twice as wide, while the target's width counts frame pixels, the unit the
  // bounds tests in the decoders use.
  uint32_t width = s->codec.format.doubled ? desc.width / 2 : desc.width;
  out->target = VideoTarget{desc.memory, desc.pitch, width, desc.height};
  return true;
}

bool MakeSurfaces(MovieStream* s) {
  MovieRecord* r = s->record;
  dd::SurfaceDesc target;
  if (!r->draw || !r->target || r->target->GetSurfaceDesc(&target) != dd::kOk) return false;
  // Both surfaces take the target's pixel format, so decoded pixels already match it. A failure on
  // the second leaves the first in place for the caller to release.
  for (dd::Surface*& f : r->frames) {
    dd::SurfaceDesc d;
    d.flags = dd::kSdCaps | dd::kSdWidth | dd::kSdHeight | dd::kSdPixelFormat;
    d.caps = dd::kScOffscreen | ((r->flags & (kMovieDestWidth | kMovieDestHeight)) ? dd::kScSystemMemory : 0);
    d.width = Padded(s->codec.width) * (s->codec.format.doubled ? 2 : 1);
    d.height = Padded(s->codec.height);
    d.format = target.format;
    if (r->draw->CreateSurface(d, &f) != dd::kOk) return false;
  }
  return true;
}

}  // namespace

size_t MovieFrameBufferBytes(int32_t width, int32_t height, uint32_t flags, uint32_t colourBits) {
  // An answer of 0 means the size is out of range. A 100x50 frame counts as 112x64, or 7168
  // pixels.
  if (width <= 0 || height <= 0 || uint32_t(width) > kVideoMaxSide || uint32_t(height) > kVideoMaxSide) return 0;
  VideoFormat f;
  f.colourBits = colourBits;
  f.doubled = (flags & kMoviePixelDouble) != 0;
  return size_t(Padded(uint32_t(width))) * Padded(uint32_t(height)) * VideoBytesPerPixel(f);
}

void VideoSetupSurface(MovieStream* s) {
  MovieRecord* r = s->record;
  // The pointers are cleared without a release, so setup must not run over live surfaces.
  r->frames[0] = r->frames[1] = nullptr;
  if (!(r->flags & kMovieCallerBuffers) && r->target) {
    dd::SurfaceDesc d;
    if (r->target->GetSurfaceDesc(&d) == dd::kOk) {
      const dd::PixelFormatDesc& f = d.format;
      r->colourBits = f.bitCount;
      if (f.bitCount != 8) {
        // The number of set bits is the channel's width and the lowest set bit its shift: the mask
        // 0xF800 gives 5 bits at shift 11.
        r->redBits = uint32_t(std::popcount(f.redMask));
        r->greenBits = uint32_t(std::popcount(f.greenMask));
        r->blueBits = uint32_t(std::popcount(f.blueMask));
        r->redShift = uint32_t(Shift(f.redMask));
        r->greenShift = uint32_t(Shift(f.greenMask));
        r->blueShift = uint32_t(Shift(f.blueMask));
        r->maskUnion = f.redMask | f.greenMask | f.blueMask;
      }
    }
    if (r->colourBits == 8 && !(r->flags & kMovieCallerPalette) && r->draw) {
      r->paletteBuffer = static_cast<dd::PaletteEntry*>(PoolAlloc(s->pool, 256 * sizeof(dd::PaletteEntry), 1));
      if (r->paletteBuffer &&
          r->draw->CreatePalette(dd::kPalette8Bit | dd::kPaletteAllow256, r->paletteBuffer, &r->palette) == dd::kOk)
        r->target->SetPalette(r->palette);
    }
  }
  if (r->colourBits == 0) {  // a caller's buffers without a format: 16-bit 5-6-5
    r->colourBits = 16;
    r->redBits = 5, r->greenBits = 6, r->blueBits = 5;
    r->redShift = 11, r->greenShift = 5, r->blueShift = 0;
  }
  if (!(r->flags & kMovieBrightness)) r->brightness = 100;
  VideoFormat& f = s->codec.format;
  f.colourBits = r->colourBits;
  // Channels wider than a byte are held to 8 bits: the colour tables shift by 8 - bits.
  f.redBits = std::min(r->redBits, 8u), f.greenBits = std::min(r->greenBits, 8u), f.blueBits = std::min(r->blueBits, 8u);
  f.redShift = r->redShift, f.greenShift = r->greenShift, f.blueShift = r->blueShift;
  f.doubled = (r->flags & kMoviePixelDouble) != 0;
  f.brightness = r->brightness;
  // The tables depend on the format and brightness set above, so they are built last.
  VideoBuildCodecTables(s->codec);
  s->frameStageReady = true;
}

bool VideoDecodeFrame(MovieStream* s, const MovieVideoEntry& e) {
  MovieRecord* r = s->record;
  VideoCodec& c = s->codec;
  bool ok = true;
  switch (e.kind) {
    case 1: ok = VideoReadKeyFrameHeader(c, e.data, e.size); break;
    // No size is read for kind 2, so an earlier frame must have set one.
    case 2: ok = c.width != 0; break;
    case 3:
    case 4: ok = VideoReadTransformHeader(c, e.kind, e.data, e.size); break;
    default: ok = false;
  }
  if (!ok) {
    MovieNote(s, "frame with a damaged header skipped", e.frame);
    return false;
  }
  // Runs until it succeeds once. If a surface cannot be made, both are released and surfacesMade
  // stays false, so the next frame tries again.
  if (!s->surfacesMade) {
    r->frameWidth = int32_t(c.width);
    r->frameHeight = int32_t(c.height);
    if (!(r->flags & kMovieCallerBuffers) && !MakeSurfaces(s)) {
      for (dd::Surface*& f : r->frames)
        if (f) f->Release(), f = nullptr;
      return false;
    }
    s->surfacesMade = true;
  }
  Locked cur, prev;
  if (!LockFrame(s, 0, &cur)) return false;
  // A missing previous frame is not fatal: kind 4 then gets an empty target and skips its copies.
  // There is no early return below this line, so both locks reach their Unlock.
  bool havePrev = LockFrame(s, 1, &prev);
  // Frames are held to the surfaces made for the first one.
  if (Padded(c.width) > cur.target.width || Padded(c.height) > cur.target.height) {
    MovieNote(s, "frame larger than the movie's first frame skipped", e.frame);
    ok = false;
  } else {
    switch (e.kind) {
      case 1:
        // Kinds 1 and 2 reach the surface only after a successful decode. Kinds 3 and 4 draw as
        // they go, so a failure can leave part of a picture there.
        ok = VideoDecodeKeyFrame(c, e.data, e.size);
        if (ok) VideoOutputIndexed(c, cur.target);
        break;
      case 2:
        ok = VideoDecodeBlockFrame(c, e.data, e.size);
        if (ok) VideoOutputIndexed(c, cur.target);
        break;
      case 3:
        ok = VideoDecodeIntraFrame(c, e.data, e.size, cur.target);
        break;
      case 4:
        ok = VideoDecodeMotionFrame(c, e.data, e.size, cur.target, havePrev ? prev.target : VideoTarget{});
        break;
    }
    if (!ok) MovieNote(s, "damaged frame skipped", e.frame);
  }
  if (cur.surface) cur.surface->Unlock();
  if (havePrev && prev.surface) prev.surface->Unlock();
  return ok;
}

void VideoPresentFrame(MovieStream* s) {
  MovieRecord* r = s->record;
  if ((r->flags & kMovieCallerBuffers) || !r->target || !r->frames[0]) return;
  if (r->colourBits == 8 && r->palette && r->paletteBuffer) {
    for (int i = 0; i < 256; ++i)
      r->paletteBuffer[i] = dd::PaletteEntry{s->codec.palette[3 * i], s->codec.palette[3 * i + 1],
                                             s->codec.palette[3 * i + 2], 0};
    r->palette->SetEntries(0, 256, r->paletteBuffer);
  }
  uint32_t f = r->flags;
  // The size comes from the codec, not from the padded surface, so the padding is not shown.
  int32_t sw = int32_t(s->codec.width) * ((f & kMoviePixelDouble) ? 2 : 1), sh = int32_t(s->codec.height);
  int32_t dw = (f & kMovieDestWidth) ? r->destWidth * ((f & kMoviePixelDouble) ? 2 : 1) : sw;
  int32_t dh = (f & kMovieDestHeight) ? r->destHeight : sh;
  // Doubled before the centring below, which needs the height covered on the target.
  if (f & (kMovieLineDouble | kMovieInterlace)) dh *= 2;
  int32_t x = (f & kMovieCentreX) ? (320 - dw) / 2 : 0, y = (f & kMovieCentreY) ? (240 - dh) / 2 : 0;
  if (f & kMovieOffsetX) x += r->xOffset;
  if (f & kMovieOffsetY) y += r->yOffset;
  dd::SurfaceDesc td;
  if (r->target->GetSurfaceDesc(&td) != dd::kOk || dw <= 0 || dh <= 0) return;
  dd::Surface* src = r->frames[0];
  if (f & (kMovieLineDouble | kMovieInterlace)) {
    int32_t rows = (f & kMovieInterlace) ? 1 : 2;
    // Each source row is blitted separately to target rows two apart. The loop runs over sh, so a
    // given destination height affects only the centring here. Rows not wholly inside the target
    // are dropped, not cut.
    for (int32_t i = 0; i < sh; ++i) {
      int32_t ty = y + 2 * i;
      if (ty < 0 || ty + rows > int32_t(td.height) || x < 0 || x + dw > int32_t(td.width)) continue;
      int32_t sr[4] = {0, i, sw, i + 1}, dr[4] = {x, ty, x + dw, ty + rows};
      r->target->Blt(dr, src, sr, dd::kBltWait, 0);
    }
    return;
  }
  // A frame larger than the target is cut to it (scaled frames are shown whole or not at all).
  int32_t sr[4] = {0, 0, sw, sh}, dr[4] = {x, y, x + dw, y + dh};
  if (dw == sw && dh == sh) {
    // Source and destination shrink by the same amount, so no scaling creeps in. A 400-wide frame
    // centred on a 320-wide target starts at -40 and shows source columns 40 to 359.
    if (dr[0] < 0) sr[0] -= dr[0], dr[0] = 0;
    if (dr[1] < 0) sr[1] -= dr[1], dr[1] = 0;
    if (dr[2] > int32_t(td.width)) sr[2] -= dr[2] - int32_t(td.width), dr[2] = int32_t(td.width);
    if (dr[3] > int32_t(td.height)) sr[3] -= dr[3] - int32_t(td.height), dr[3] = int32_t(td.height);
    if (dr[0] >= dr[2] || dr[1] >= dr[3]) return;
  }
  r->target->Blt(dr, src, sr, dd::kBltWait, 0);
}

void VideoSwapFrames(MovieStream* s) {
  MovieRecord* r = s->record;
  // Only pointers change places; no pixels move. The next decode overwrites the older picture.
  std::swap(r->frames[0], r->frames[1]);
  if (r->flags & kMovieCallerBuffers) std::swap(r->callerFrames[0], r->callerFrames[1]);
}

void VideoReleaseSurfaces(MovieStream* s) {
  MovieRecord* r = s->record;
  // A repeated call does nothing, as the flag is cleared at the end.
  if (!s->frameStageReady) return;
  if (!(r->flags & kMovieCallerBuffers))
    for (dd::Surface*& f : r->frames)
      if (f) f->Release(), f = nullptr;
  if (!(r->flags & kMovieCallerPalette) && r->palette) {
    // The target lets go of the palette before it is released. A palette supplied by the caller is
    // left alone.
    if (r->target) r->target->SetPalette(nullptr);
    r->palette->Release();
    r->palette = nullptr;
  }
  if (r->paletteBuffer) PoolFree(r->paletteBuffer);
  r->paletteBuffer = nullptr;
  VideoCodecRelease(s->codec);
  s->frameStageReady = false;
  s->surfacesMade = false;
}
