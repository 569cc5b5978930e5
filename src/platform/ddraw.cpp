// The display device layer on the software rasteriser.
#include "platform/ddraw.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>


namespace dd {

// ---- Script -------------------------------------------------------------------------------

namespace {

// The static is built from the default script on the first call, so it needs no start-up order.
// The reference leads to the one script of the process: DisplaySetScript overwrites it in place,
// and DriverState::Live reaches the counters kept in it.
DisplayScript& Script() {
  static DisplayScript script = DisplayDefaultScript();
  return script;
}

PixelFormatDesc Rgb(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a = 0) {
  PixelFormatDesc f;
  // The alpha flag follows from the mask: with no alpha mask the format counts as opaque, and
  // ConvertLevel gives its texels alpha 255.
  f.flags = kPfRgb | (a ? kPfAlphaPixels : 0);
  f.bitCount = bits;
  f.redMask = r; f.greenMask = g; f.blueMask = b; f.alphaMask = a;
  return f;
}

PixelFormatDesc Palettised(uint32_t bits) {
  PixelFormatDesc f;
  f.flags = bits == 4 ? kPfPalette4 : kPfPalette8;
  f.bitCount = bits;
  return f;
}

// Bytes are tag * 17 + i, cut to 8 bits: tag 1 gives 17, 18 and so on up to 32. As 17 is odd, the
// first byte alone already differs between any two tags.
Guid MakeGuid(uint8_t tag) {
  Guid g;
  for (int i = 0; i < 16; ++i) g.bytes[i] = uint8_t(tag * 17 + i);
  return g;
}

}  // namespace

// Device::EnumTextureFormats reports the formats in this order, so a caller that takes the first
// one it can use meets the 16-bit layouts before the 32-bit and palettised ones.
std::vector<PixelFormatDesc> DisplayTextureFormats() {
  return {Rgb(16, 0x7C00, 0x03E0, 0x001F),
          Rgb(16, 0xF800, 0x07E0, 0x001F),
          Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000),
          Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000),
          Rgb(32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000),
          Palettised(8),
          Palettised(4)};
}

DeviceScript DisplayFullHardwareDevice() {
  DeviceScript d;
  d.name = "Hardware rasteriser";
  d.description = "Accelerated 3D device";
  d.id = MakeGuid(1);
  d.hardware = true;
  PrimitiveCaps p;
  p.rasterCaps = kRasterFogVertex | kRasterFogTable;
  // BuildState tests bit v - 1 of these masks for render state value v. 0xFF therefore admits
  // comparisons 1 to 8, 0x7FF blend factors 1 to 11 and 0x3F filters 1 to 6.
  p.zCmpCaps = p.alphaCmpCaps = 0xFF;
  p.srcBlendCaps = p.destBlendCaps = 0x7FF;
  p.shadeCaps = kShadeSpecularGouraud | kShadeAlphaFlatBlend | kShadeAlphaGouraudBlend;
  p.textureCaps = kTexCapsPerspective | kTexCapsAlpha;
  p.textureFilterCaps = 0x3F;
  p.textureBlendCaps = 0xFF;
  p.textureAddressCaps = 0x7;
  d.desc.colourModel = kColourModelRgb;
  d.desc.devCaps = kDevCapsTextureVideoMemory;
  d.desc.lineCaps = d.desc.triCaps = p;
  d.desc.renderBitDepth = 0x400;
  d.desc.zBufferBitDepth = kDepth16 | kDepth24 | kDepth32;
  d.textureFormats = DisplayTextureFormats();
  return d;
}

// Starts from the hardware device and overrides what differs, so a capability added there reaches
// the software device too unless it is reset here.
DeviceScript DisplaySoftwareDevice(const std::string& name) {
  DeviceScript d = DisplayFullHardwareDevice();
  d.name = name;
  d.description = "Software 3D device";
  // The tag comes from the length of the name: "RGB Emulation" has 13 characters and gets tag 15,
  // apart from the hardware device's tag 1.
  d.id = MakeGuid(uint8_t(2 + name.size()));
  d.hardware = false;
  d.desc.devCaps = 0;
  d.desc.zBufferBitDepth = kDepth16;
  return d;
}

DisplayScript DisplayDefaultScript() {
  DriverScript drv;
  drv.primary = true;
  drv.name = "display";
  drv.description = "Primary display driver";
  drv.hardwareCaps.caps = kDriverCaps3D;
  drv.hardwareCaps.colourKeyCaps = kColourKeyCapsSrcBlt;
  // 16u << 20 is 16777216 bytes. GetCaps reports this figure; the budget CreateSurface enforces
  // for textures is the script's textureMemory.
  drv.hardwareCaps.videoMemoryTotal = 16u << 20;
  drv.emulationCaps.colourKeyCaps = kColourKeyCapsSrcBlt;
  for (DisplayMode m : {DisplayMode{640, 480, 16}, DisplayMode{800, 600, 16}, DisplayMode{1024, 768, 16},
                        DisplayMode{1280, 1024, 16}, DisplayMode{640, 480, 32}})
    drv.modes.push_back(m);
  // Engine3D::CreateDevice takes the first entry whose hardware flag matches the request, so the
  // order matters between devices of the same kind.
  drv.devices.push_back(DisplayFullHardwareDevice());
  drv.devices.push_back(DisplaySoftwareDevice("RGB Emulation"));
  DisplayScript s;
  s.drivers.push_back(drv);
  return s;
}

// A DrawObject created earlier keeps its own copy of its driver's script. Through Live() it then
// sees the counters of the new script's entry at the same index.
void DisplaySetScript(const DisplayScript& script) { Script() = script; }
const DisplayScript& DisplayGetScript() { return Script(); }

// ---- Internal state -----------------------------------------------------------------------

struct DriverState {
  // A copy taken by DisplayCreate. Failures that count down are not read from here but through
  // Live(), so that they run on across driver objects.
  DriverScript script;
  size_t index = 0;  // in the global script, for its counters
  WindowHandle window = nullptr;
  uint32_t cooperative = 0;
  DisplayMode mode;
  bool modeSet = false;
  // Bytes charged for textures in video memory: CreateSurface adds the sum of a whole mip chain,
  // and the destructor of the chain's top surface gives it back.
  uint32_t videoUsed = 0;
  // Textures and materials draw their handles from the same counter. It starts at 1 because 0
  // means "no handle yet" in both GetHandle functions and "no texture" in BuildState.
  uint32_t nextHandle = 1;
  // Weak, because each surface holds its driver strongly: strong entries here would form a cycle
  // that keeps both alive. LoseSurfaces walks this list.
  std::vector<std::weak_ptr<SurfaceData>> surfaces;
  // Weak, so a handle does not keep its surface alive. Once the surface is gone the lock in
  // BuildState fails and the triangles are drawn untextured.
  std::map<uint32_t, std::weak_ptr<SurfaceData>> textures;
  // Plain pointers that own nothing. The material's destructor removes its entry, which keeps
  // lookups from following a dead pointer.
  std::map<uint32_t, Material*> materials;

  // Returns the driver's entry in the global script, for counters that must be decremented there.
  // It is null when a replaced script has fewer drivers, so callers test it; don't keep the
  // pointer across DisplaySetScript.
  DriverScript* Live() {
    auto& s = Script();
    return index < s.drivers.size() ? &s.drivers[index] : nullptr;
  }
};

// The state behind one or more Surface objects. QueryInterface and GetAttachedSurface make new
// objects over the same data, and a device holds its target this way, so a lock, key, palette or
// loss set through one is seen through all.
struct SurfaceData {
  // Strong, so the driver state outlives the DrawObject as long as a surface exists and the
  // destructor can still return its video memory.
  std::shared_ptr<DriverState> driver;
  uint32_t width = 0, height = 0;
  // Bytes from one row to the next, rounded up to a multiple of four; rows must be stepped by this
  // and not by the width.
  int32_t pitch = 0;
  PixelFormatDesc format;
  uint32_t caps = 0;
  // Set for depth surfaces alone: 16, 24 or 32. Depth 24 is stored in four-byte cells, so storage
  // size must be derived from this as 16 or 32.
  uint32_t zBits = 0;
  std::vector<uint8_t> memory;
  // Chains are linked one step at a time: a front buffer holds the first back buffer, which holds
  // the second, and each mip level holds the next smaller one. A depth buffer hangs on its colour
  // surface.
  std::vector<std::shared_ptr<SurfaceData>> attached;
  bool hasKey = false;
  ColourKey key;
  // Counted by hand: SetPalette takes a reference, and the destructor or the next SetPalette gives
  // it back.
  Palette* palette = nullptr;
  bool locked = false, lost = false;
  // Raised when the pixels, the key or the attached palette may have changed. It starts at 1 and
  // convertedVersion at 0, so the first ConvertLevel does convert.
  uint64_t version = 1;
  uint32_t handle = 0;
  uint32_t videoBytes = 0;
  // Texels converted for the rasteriser, rebuilt when the surface, its key or palette change.
  uint64_t convertedVersion = 0, convertedPalette = 0;
  bool convertedKeyed = false;
  std::vector<uint32_t> texels;
  std::vector<uint8_t> keyed;
  raster::Texture texture;

  ~SurfaceData() {
    // Must come first: held triangles may still refer to the pixels or texels that are freed when
    // this destructor ends.
    DrawHeldUsing();
    if (palette) palette->Release();
    // The minimum keeps the unsigned counter from wrapping below zero.
    if (driver) driver->videoUsed -= std::min(driver->videoUsed, videoBytes);
  }
  bool IsZ() const { return caps & kScZBuffer; }
  // Held drawing (raster.h) that uses the surface's pixels or texels is drawn first.
  void DrawHeldUsing() const {
    if (raster::HeldUses(memory.data()) || raster::HeldUses(texels.data()) || raster::HeldUses(keyed.data()))
      raster::DrawHeld();
  }
};

namespace {

// A zero mask has no lowest set bit: countr_zero would return 32, and shifting a 32-bit value that
// far is undefined.
int Shift(uint32_t mask) { return mask ? std::countr_zero(mask) : 0; }

// Widens a channel to 0..255, rounding to nearest. In five bits, 16 becomes (16 * 255 + 15) / 31 =
// 132 and 31 becomes 255. A channel without a mask reads as 255, which also avoids dividing by
// zero.
int Scale8(uint32_t raw, uint32_t mask) {
  if (!mask) return 255;
  uint32_t v = (raw & mask) >> Shift(mask);
  uint32_t maxv = (mask >> Shift(mask));
  return int((v * 255 + maxv / 2) / maxv);
}

// Expects 8 to 32 bits in whole bytes. The bytes not copied stay zero, and memcpy allows any
// alignment, which three-byte pixels need.
uint32_t ReadRaw(const uint8_t* p, uint32_t bits) {
  uint32_t v = 0;
  std::memcpy(&v, p, bits / 8);
  return v;
}

std::shared_ptr<SurfaceData> NewSurface(const std::shared_ptr<DriverState>& drv, uint32_t w, uint32_t h,
                                        const PixelFormatDesc& f, uint32_t caps) {
  auto d = std::make_shared<SurfaceData>();
  d->driver = drv;
  d->width = w;
  d->height = h;
  d->format = f;
  d->caps = caps;
  uint32_t bits = f.bitCount ? f.bitCount : 16;
  uint32_t rowBytes = bits == 4 ? (w + 1) / 2 : w * (bits / 8);
  // Rounds the row up to four bytes: a 16-bit row of 3 pixels takes 6 bytes and gets pitch 8, a
  // 4-bit row of 5 pixels takes 3 and gets 4. The video memory sum in CreateSurface rounds the
  // same way.
  d->pitch = int32_t((rowBytes + 3) & ~3u);
  d->memory.assign(size_t(d->pitch) * h, 0);
  drv->surfaces.push_back(d);
  return d;
}

// Any depth other than 8 or 32 gets a 16-bit layout; the script chooses between five and six bits
// of green.
PixelFormatDesc DisplayFormat(const DriverState& drv, uint32_t bits) {
  if (bits == 32) return Rgb(32, 0x00FF0000, 0x0000FF00, 0x000000FF);
  if (bits == 8) return Palettised(8);
  return drv.script.rgb555 ? Rgb(16, 0x7C00, 0x03E0, 0x001F) : Rgb(16, 0xF800, 0x07E0, 0x001F);
}

// Converts one level's pixels to 0xAARRGGBB texels and marks keyed texels. `palette` is the
// one the level's indices refer to (its own, or that of the top of its mip chain).
void ConvertLevel(SurfaceData& s, const Palette* palette, const DeviceQuirks& quirks) {
  // Zero stands for "no palette"; the numbers from NextPaletteVersion start at 1, so it does not
  // clash with them.
  uint64_t palVersion = palette ? palette->version() : 0;
  bool palettised = s.format.flags & (kPfPalette4 | kPfPalette8);
  bool keyOn = s.hasKey && !quirks.noColourKey && !(palettised && quirks.noPaletteColourKey);
  // The texels depend on the surface, the palette contents and whether the key applies, so all
  // three must match. The palette number is needed because Palette::SetEntries does not touch the
  // versions of the surfaces using it.
  if (s.convertedVersion == s.version && s.convertedPalette == palVersion && s.convertedKeyed == keyOn) return;
  size_t n = size_t(s.width) * s.height;
  s.texels.assign(n, 0xFF000000);
  s.keyed.assign(keyOn ? n : 0, 0);
  PaletteEntry pal[256];
  if (palettised && palette) palette->GetEntries(0, 256, pal);
  for (uint32_t y = 0; y < s.height; ++y) {
    const uint8_t* row = s.memory.data() + size_t(y) * size_t(s.pitch);
    for (uint32_t x = 0; x < s.width; ++x) {
      uint32_t raw;
      uint32_t out;
      if (palettised) {
        // Two pixels share a byte with the left one in the high half: 0x3A holds index 3 at an
        // even x and index 10 at the odd x after it.
        if (s.format.flags & kPfPalette4)
          raw = (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
        else
          raw = row[x];
        out = palette ? (0xFF000000u | (uint32_t(pal[raw].red) << 16) | (uint32_t(pal[raw].green) << 8) |
                         pal[raw].blue)
                      : 0xFF000000u;
      } else {
        raw = ReadRaw(row + size_t(x) * (s.format.bitCount / 8), s.format.bitCount);
        int a = (s.format.flags & kPfAlphaPixels) ? Scale8(raw, s.format.alphaMask) : 255;
        out = (uint32_t(a) << 24) | (uint32_t(Scale8(raw, s.format.redMask)) << 16) |
              (uint32_t(Scale8(raw, s.format.greenMask)) << 8) | uint32_t(Scale8(raw, s.format.blueMask));
      }
      // Texels are packed without the padding of the source rows, so the index uses the width and
      // not the pitch.
      size_t at = size_t(y) * s.width + x;
      s.texels[at] = out;
      // Keys compare the colour bits only: a key colour with any alpha is keyed.
      if (keyOn) {
        // With alpha mask 0x8000 and key 0x7C1F, pixel 0xFC1F is masked to 0x7C1F and is keyed.
        // Palettised pixels compare by index. The range test works on the packed number, not
        // channel by channel.
        uint32_t m = palettised ? 0xFFFFFFFFu : ~s.format.alphaMask;
        s.keyed[at] = (raw & m) >= (s.key.low & m) && (raw & m) <= (s.key.high & m);
      }
    }
  }
  // Without a keyed texel the level needs no key map.
  if (keyOn && std::find(s.keyed.begin(), s.keyed.end(), 1) == s.keyed.end()) s.keyed.clear();
  s.convertedVersion = s.version;
  s.convertedPalette = palVersion;
  s.convertedKeyed = keyOn;
}

// Builds the list of levels from the top surface down, converting those that are out of date. The
// result is stored in the top surface and points at each level's own vectors, so it lasts only as
// long as those surfaces and their converted texels.
const raster::Texture* TextureOf(SurfaceData& top, const DeviceQuirks& quirks, bool alphaCaps) {
  if (top.IsZ() || top.format.bitCount == 0 || (top.format.bitCount != 4 && top.format.bitCount % 8)) return nullptr;
  top.texture.levels.clear();
  SurfaceData* s = &top;
  while (s) {
    // The smaller levels of a palettised chain share the palette attached to its top level;
    // one of their own takes precedence.
    ConvertLevel(*s, s->palette ? s->palette : top.palette, quirks);
    top.texture.levels.push_back({s->texels.data(), s->keyed.empty() ? nullptr : s->keyed.data(),
                                  int(s->width), int(s->height)});
    // Follows the first attached mip level and passes over anything else that is attached.
    // CreateSurface gives all levels of a chain the same caps, so the walk ends at the smallest
    // one.
    SurfaceData* next = nullptr;
    for (auto& a : s->attached)
      if (a->caps & kScMipMap) { next = a.get(); break; }
    s = next;
  }
  top.texture.hasAlpha = alphaCaps && (top.format.flags & kPfAlphaPixels) && top.format.alphaMask;
  return &top.texture;
}

// Float render states travel as the bits of a 32-bit integer; this reinterprets them without a
// numeric conversion.
float FloatOf(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

// Describes the surface for the rasteriser without copying: the target points straight at the
// surface's memory. Anything but a 16-bit RGB surface leaves the default target, and callers take
// null pixels to mean "cannot be drawn to".
raster::ColourTarget ColourTargetOf(const SurfaceData& s) {
  raster::ColourTarget t;
  if (s.format.bitCount != 16 || !(s.format.flags & kPfRgb)) return t;
  t.pixels = const_cast<uint8_t*>(s.memory.data());
  t.width = int(s.width);
  t.height = int(s.height);
  t.pitch = s.pitch;
  // The green mask alone decides: 0x07E0 is the six-bit green of 565, and any other mask is
  // treated as 555.
  t.layout = s.format.greenMask == 0x07E0 ? raster::PixelLayout::Rgb565 : raster::PixelLayout::Rgb555;
  return t;
}

// ---- Objects ------------------------------------------------------------------------------

uint32_t Object::Release() {
  // The count is kept in a local because the member no longer exists once the object has deleted
  // itself.
  uint32_t left = --refs_;
  if (left == 0) delete this;
  return left;
}

// One counter serves all palettes, so two palettes cannot draw the same number from it. That lets
// ConvertLevel notice a swapped palette as well as an edited one.
uint64_t NextPaletteVersion() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

Result Palette::GetEntries(uint32_t first, uint32_t count, PaletteEntry* out) const {
  if (!out || first + count > entries_.size()) return kErrInvalidParams;
  std::copy_n(entries_.begin() + first, count, out);
  return kOk;
}

Result Palette::SetEntries(uint32_t first, uint32_t count, const PaletteEntry* in) {
  if (!in || first + count > entries_.size()) return kErrInvalidParams;
  raster::DrawHeld();  // kept drawing may use texels converted through it
  std::copy_n(in, count, entries_.begin() + first);
  // Surfaces that use this palette are not told; they find the new number at their next
  // ConvertLevel and rebuild their texels then.
  version_ = NextPaletteVersion();
  return kOk;
}

// Surfaces

Result Surface::QueryInterface(Surface** out) {
  if (!out) return kErrInvalidParams;
  *out = new Surface(d_);
  return kOk;
}

// The flags say which fields hold something: the depth and the colour key are announced only where
// the surface has them. The pixel pointer is left to Lock.
Result Surface::GetSurfaceDesc(SurfaceDesc* out) const {
  if (!out) return kErrInvalidParams;
  SurfaceDesc s;
  s.flags = kSdCaps | kSdWidth | kSdHeight | kSdPitch | kSdPixelFormat;
  s.width = d_->width;
  s.height = d_->height;
  s.pitch = d_->pitch;
  s.format = d_->format;
  s.caps = d_->caps;
  if (d_->IsZ()) {
    s.flags |= kSdZBufferBitDepth;
    s.zBufferBitDepth = d_->zBits;
  }
  if (d_->hasKey) {
    s.flags |= kSdColourKeySrc;
    s.srcColourKey = d_->key;
  }
  *out = s;
  return kOk;
}

// Locks the whole surface and hands out its memory together with the pitch. Until Unlock, Blt,
// Flip, Clear and drawing into this surface are refused, so the buffer is not swapped away under
// the caller.
Result Surface::Lock(SurfaceDesc* out, uint32_t flags) {
  if (!out) return kErrInvalidParams;
  if (d_->lost) return kErrSurfaceLost;
  if (d_->locked) return kErrSurfaceBusy;
  d_->DrawHeldUsing();  // the pixels are read or written as drawn so far
  GetSurfaceDesc(out);
  out->flags |= kSdSurfaceMemory;
  out->memory = d_->memory.data();
  d_->locked = true;
  return kOk;
}

Result Surface::Unlock() {
  if (!d_->locked) return kErrNotLocked;
  d_->locked = false;
  // Nothing tells whether the caller wrote to the pixels, so each unlock counts as a change.
  ++d_->version;
  return kOk;
}

Result Surface::Flip(Surface* target, uint32_t flags) {
  if (!(d_->caps & kScFlip) || !(d_->caps & kScFrontBuffer)) return kErrInvalidParams;
  std::shared_ptr<SurfaceData> back;
  for (auto& a : d_->attached)
    if (a->caps & kScBackBuffer) back = a;
  // A target may be named, but it must be the back buffer attached directly to this front buffer.
  if (target && target->d_ != back) return kErrInvalidParams;
  if (!back) return kErrGeneric;
  // The frame must be finished before its buffer becomes the front.
  raster::DrawHeld();
  if (d_->lost || back->lost) return kErrSurfaceLost;
  if (d_->locked || back->locked) return kErrSurfaceBusy;
  // The script can make flips report that drawing goes on. The count lives in the global script
  // and drops by one per refusal: with 2, two calls are refused and the third flips.
  if (DriverScript* live = d_->driver->Live(); live && live->stillDrawingFlips > 0) {
    --live->stillDrawingFlips;
    return kErrWasStillDrawing;
  }
  // The pixel storage changes places while the SurfaceData objects stay, so every Surface keeps
  // its role as front or back. Both versions rise since both now show other pixels.
  std::swap(d_->memory, back->memory);
  ++d_->version;
  ++back->version;
  if (d_->driver->window) PresentToWindow(d_->driver->window, this);
  return kOk;
}

// Rectangles are left, top, right, bottom, with the right and bottom edges excluded; null means
// the whole surface. After the checks one of four paths runs: colour fill, nearest-pixel stretch,
// keyed copy or plain row copy.
Result Surface::Blt(const int32_t* destRect, Surface* source, const int32_t* srcRect, uint32_t flags,
                    uint32_t fill) {
  SurfaceData& d = *d_;
  if (d.lost) return kErrSurfaceLost;
  if (d.locked) return kErrSurfaceBusy;
  // Held triangles may write to either surface or read the destination as a texture, so they go
  // before any pixel is copied.
  raster::DrawHeld();
  int32_t dr[4] = {0, 0, int32_t(d.width), int32_t(d.height)};
  if (destRect) std::copy_n(destRect, 4, dr);
  // The rectangle is refused, not clipped, when it leaves the surface. An empty one passes and
  // fills or copies nothing.
  if (dr[0] < 0 || dr[1] < 0 || dr[2] > int32_t(d.width) || dr[3] > int32_t(d.height) || dr[0] > dr[2] ||
      dr[1] > dr[3])
    return kErrInvalidParams;
  // A 24-bit depth surface reports 24 bits but stores four bytes per pixel, so its cell size comes
  // from zBits.
  uint32_t bits = d.IsZ() ? (d.zBits == 16 ? 16 : 32) : d.format.bitCount;
  if (bits != 4 && (bits == 0 || bits % 8)) return kErrUnsupported;
  // This is 0 for 4-bit surfaces, so every path below that multiplies by it must first have turned
  // them away or handled them apart.
  uint32_t bpp = bits / 8;
  if (flags & kBltColourFill) {
    if (bits == 4) return kErrUnsupported;
    for (int32_t y = dr[1]; y < dr[3]; ++y)
      for (int32_t x = dr[0]; x < dr[2]; ++x)
        std::memcpy(d.memory.data() + size_t(y) * size_t(d.pitch) + size_t(x) * bpp, &fill, bpp);
    ++d.version;
    return kOk;
  }
  if (!source) return kErrInvalidParams;
  SurfaceData& s = *source->d_;
  if (s.lost) return kErrSurfaceLost;
  if (s.locked) return kErrSurfaceBusy;
  int32_t sr[4] = {0, 0, int32_t(s.width), int32_t(s.height)};
  if (srcRect) std::copy_n(srcRect, 4, sr);
  // Pixels are copied as they are, with no conversion between channel layouts; just the depths are
  // compared.
  if (s.format.bitCount != d.format.bitCount || sr[0] < 0 || sr[1] < 0 || sr[2] > int32_t(s.width) ||
      sr[3] > int32_t(s.height) || sr[0] > sr[2] || sr[1] > sr[3])
    return kErrUnsupported;
  // A keyed copy from a source that has no key becomes a plain copy, not an error.
  bool keyed = (flags & kBltKeySrc) && s.hasKey;
  if (keyed && bits == 4) return kErrUnsupported;
  // A source pixel inside the key range is left out of a keyed copy.
  auto skip = [&](const uint8_t* p) {
    uint32_t v = 0;
    std::memcpy(&v, p, bpp);
    return v >= s.key.low && v <= s.key.high;
  };
  if (sr[2] - sr[0] != dr[2] - dr[0] || sr[3] - sr[1] != dr[3] - dr[1]) {
    // Stretching: every destination pixel takes the nearest source pixel (whole bytes only).
    if (bits == 4 || sr[0] == sr[2] || sr[1] == sr[3]) return kErrUnsupported;
    int32_t sw = sr[2] - sr[0], sh = sr[3] - sr[1], dw = dr[2] - dr[0], dh = dr[3] - dr[1];
    for (int32_t y = 0; y < dh; ++y) {
      // Source row and column are rounded down: stretching 2 pixels to 4 reads 0, 0, 1, 1, and
      // shrinking 4 to 2 reads 0 and 2. The product is taken in 64 bits so it cannot overflow, and
      // an empty destination never reaches the division.
      const uint8_t* from = s.memory.data() + size_t(sr[1] + int64_t(y) * sh / dh) * size_t(s.pitch);
      uint8_t* to = d.memory.data() + size_t(dr[1] + y) * size_t(d.pitch);
      for (int32_t x = 0; x < dw; ++x) {
        const uint8_t* p = from + size_t(sr[0] + int64_t(x) * sw / dw) * bpp;
        if (!keyed || !skip(p)) std::memcpy(to + size_t(dr[0] + x) * bpp, p, bpp);
      }
    }
    ++d.version;
    return kOk;
  }
  if (keyed) {
    for (int32_t y = 0; y < dr[3] - dr[1]; ++y) {
      const uint8_t* from = s.memory.data() + size_t(sr[1] + y) * size_t(s.pitch) + size_t(sr[0]) * bpp;
      uint8_t* to = d.memory.data() + size_t(dr[1] + y) * size_t(d.pitch) + size_t(dr[0]) * bpp;
      for (int32_t x = 0; x < dr[2] - dr[0]; ++x)
        if (!skip(from + size_t(x) * bpp)) std::memcpy(to + size_t(x) * bpp, from + size_t(x) * bpp, bpp);
    }
    ++d.version;
    return kOk;
  }
  // 4-bit pixels are copied in whole bytes: the rectangles must start on a byte.
  if (bits == 4 && (sr[0] % 2 || dr[0] % 2)) return kErrUnsupported;
  auto byteOf = [bits, bpp](int32_t x) { return bits == 4 ? size_t(x) / 2 : size_t(x) * bpp; };
  // An odd 4-bit width rounds up: 5 pixels are copied as 3 bytes.
  size_t rowBytes = bits == 4 ? size_t(dr[2] - dr[0] + 1) / 2 : size_t(dr[2] - dr[0]) * bpp;
  for (int32_t y = 0; y < dr[3] - dr[1]; ++y) {
    const uint8_t* from = s.memory.data() + size_t(sr[1] + y) * size_t(s.pitch) + byteOf(sr[0]);
    uint8_t* to = d.memory.data() + size_t(dr[1] + y) * size_t(d.pitch) + byteOf(dr[0]);
    std::memmove(to, from, rowBytes);
  }
  ++d.version;
  return kOk;
}

// All requested caps bits must be present, and only surfaces attached directly are searched: the
// second back buffer is found by asking the first one. The caller owns the new Surface object and
// must release it.
Result Surface::GetAttachedSurface(uint32_t caps, Surface** out) {
  if (!out) return kErrInvalidParams;
  for (auto& a : d_->attached)
    if ((a->caps & caps) == caps) {
      *out = new Surface(a);
      return kOk;
    }
  *out = nullptr;
  return kErrNotFound;
}

Result Surface::AddAttachedSurface(Surface* other) {
  if (!other || other->d_ == d_) return kErrInvalidParams;
  // Clearing and drawing pair a target with its attached depth buffer, so both must have the same
  // size.
  if (other->d_->IsZ() && (other->d_->width != d_->width || other->d_->height != d_->height))
    return kErrInvalidParams;
  // Refuses a duplicate and also a second depth buffer, which keeps the lookups in Clear and
  // DrawIndexedPrimitive unambiguous.
  for (auto& a : d_->attached)
    if (a == other->d_ || (a->IsZ() && other->d_->IsZ())) return kErrInvalidParams;
  raster::DrawHeld();  // a texture's chain of levels may grow
  d_->attached.push_back(other->d_);
  return kOk;
}

// A null key removes the current one. Held drawing goes first because it may use the key map that
// the raised version causes to be rebuilt.
Result Surface::SetColourKey(uint32_t flags, const ColourKey* key) {
  if (!(flags & kColourKeySrcBlt)) return kErrUnsupported;
  raster::DrawHeld();
  d_->hasKey = key != nullptr;
  if (key) d_->key = *key;
  ++d_->version;
  return kOk;
}

Result Surface::GetColourKey(uint32_t flags, ColourKey* out) const {
  if (!out || !(flags & kColourKeySrcBlt)) return kErrInvalidParams;
  if (!d_->hasKey) return kErrNotFound;
  *out = d_->key;
  return kOk;
}

Result Surface::SetPalette(Palette* palette) {
  if (palette && !(d_->format.flags & (kPfPalette4 | kPfPalette8))) return kErrInvalidParams;
  raster::DrawHeld();
  // The new reference is taken before the old one is released. The other way round, setting the
  // same palette again could delete it in between.
  if (palette) palette->AddRef();
  if (d_->palette) d_->palette->Release();
  d_->palette = palette;
  ++d_->version;
  return kOk;
}

// Adds a reference that the caller must release. Without a palette the caller gets null and an
// error.
Result Surface::GetPalette(Palette** out) {
  if (!out) return kErrInvalidParams;
  *out = d_->palette;
  if (!d_->palette) return kErrNoPalette;
  d_->palette->AddRef();
  return kOk;
}

Result Surface::IsLost() const { return d_->lost ? kErrSurfaceLost : kOk; }

// Makes a lost surface usable again but does not bring back its picture: the pixels become zero
// and must be loaded or drawn anew. A surface that is not lost is left as it is.
Result Surface::Restore() {
  if (d_->lost) {
    raster::DrawHeld();
    d_->lost = false;
    std::fill(d_->memory.begin(), d_->memory.end(), 0);
    ++d_->version;
  }
  return kOk;
}

Result Surface::GetTextureHandle(Device* device, uint32_t* handle) {
  if (!device || !handle) return kErrInvalidParams;
  if (d_->lost) return kErrSurfaceLost;
  if (!(d_->caps & kScTexture)) return kErrInvalidParams;
  // The handle is assigned at the first request and stays the same afterwards.
  if (!d_->handle) d_->handle = d_->driver->nextHandle++;
  d_->driver->textures[d_->handle] = d_;
  *handle = d_->handle;
  return kOk;
}

// Materials and viewports

Material::~Material() {
  // A material enters the map only when it gets a handle, so only then is there an entry to take
  // out.
  if (driver_ && handle_) driver_->materials.erase(handle_);
}

Result Material::SetMaterial(const MaterialDesc& desc) {
  desc_ = desc;
  ++setCount_;
  return kOk;
}

Result Material::GetMaterial(MaterialDesc* out) const {
  if (!out) return kErrInvalidParams;
  *out = desc_;
  return kOk;
}

// The first call assigns the handle and registers the material; later calls return the same
// number. The device is only checked for null, since the handle belongs to the driver.
Result Material::GetHandle(Device* device, uint32_t* handle) {
  if (!device || !handle) return kErrInvalidParams;
  if (!handle_) {
    handle_ = driver_->nextHandle++;
    driver_->materials[handle_] = this;
  }
  *handle = handle_;
  return kOk;
}

// Works together with the device's destructor, which clears device_ in its viewports: either
// object may go first.
Viewport::~Viewport() {
  if (device_) device_->DeleteViewport(this);
}

Result Viewport::SetViewport(const ViewportDesc& desc) {
  if (desc.width == 0 || desc.height == 0) return kErrInvalidParams;
  desc_ = desc;
  return kOk;
}

// The handle must be known now, but Clear looks it up again, because the material may be destroyed
// in the meantime.
Result Viewport::SetBackground(uint32_t materialHandle) {
  if (!driver_->materials.count(materialHandle)) return kErrInvalidParams;
  background_ = materialHandle;
  return kOk;
}

Result Viewport::Clear(uint32_t count, const int32_t* rects, uint32_t flags) {
  if (!device_ || !device_->target_) return kErrGeneric;
  if (count && !rects) return kErrInvalidParams;
  SurfaceData& t = *device_->target_;
  if (t.lost) return kErrSurfaceLost;
  if (t.locked) return kErrSurfaceBusy;
  uint32_t colour = 0;
  // The material's colour is read at each clear, so a later SetMaterial takes effect. If the
  // material is gone or none was set, the colour stays 0.
  if (auto it = driver_->materials.find(background_); it != driver_->materials.end()) {
    const ColourValue& c = it->second->desc_.diffuse;
    // Clamps before scaling, so out-of-range values cannot spill into the neighbouring channel;
    // 0.5 gives 127.5 and rounds to 128.
    auto ch = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    colour = 0xFF000000u | (ch(c.r) << 16) | (ch(c.g) << 8) | ch(c.b);
  }
  SurfaceData* z = nullptr;
  for (auto& a : t.attached)
    if (a->IsZ()) z = a.get();
  raster::ColourTarget ct = ColourTargetOf(t);
  // Each rectangle is four integers, and only the ones listed are cleared: a count of zero clears
  // nothing.
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t* r = rects + 4 * i;
    if ((flags & kClearTarget) && ct.pixels) raster::FillColour(ct, r[0], r[1], r[2], r[3], colour);
    if ((flags & kClearZBuffer) && z) {
      if (z->lost) return kErrSurfaceLost;
      raster::DepthTarget dt{z->memory.data(), int(z->width), int(z->height), z->pitch, z->zBits == 16 ? 16 : 32};
      raster::FillDepth(dt, r[0], r[1], r[2], r[3], desc_.maxZ);
    }
  }
  ++t.version;
  return kOk;
}

// The 3D device

namespace {
int gLiveDevices = 0;  // devices whose drawing is held
}  // namespace

// Holding is a single switch of the rasteriser, so it goes off with the last device; while others
// live, the drawing held so far is just carried out. Viewports are detached so that their
// destructors don't call into this object.
Device::~Device() {
  if (--gLiveDevices == 0) raster::SetHolding(false);
  else raster::DrawHeld();
  for (Viewport* v : viewports_) v->device_ = nullptr;
}

Result Device::EnumTextureFormats(int (*callback)(const SurfaceDesc&, void*), void* context) {
  if (!callback) return kErrInvalidParams;
  for (const PixelFormatDesc& f : script_.textureFormats) {
    SurfaceDesc s;
    s.flags = kSdPixelFormat;
    s.format = f;
    s.caps = kScTexture;
    // A callback ends the enumeration by returning 0, which still counts as success.
    if (!callback(s, context)) break;
  }
  return kOk;
}

// The capabilities go into the description that fits the device's kind; the other one is reset to
// its defaults.
Result Device::GetCaps(DeviceDesc* hardware, DeviceDesc* emulation) const {
  if (!hardware || !emulation) return kErrInvalidParams;
  *hardware = script_.hardware ? script_.desc : DeviceDesc{};
  *emulation = script_.hardware ? DeviceDesc{} : script_.desc;
  return kOk;
}

Result Device::AddViewport(Viewport* viewport) {
  // A viewport belongs to at most one device and must be deleted from it before another can take
  // it.
  if (!viewport || viewport->device_) return kErrInvalidParams;
  viewport->device_ = this;
  viewports_.push_back(viewport);
  return kOk;
}

Result Device::DeleteViewport(Viewport* viewport) {
  auto it = std::find(viewports_.begin(), viewports_.end(), viewport);
  if (it == viewports_.end()) return kErrInvalidParams;
  viewports_.erase(it);
  viewport->device_ = nullptr;
  // BuildState reads the clip rectangle through current_, which must not point at a viewport that
  // has left the device.
  if (current_ == viewport) current_ = nullptr;
  return kOk;
}

Result Device::SetCurrentViewport(Viewport* viewport) {
  if (!viewport || viewport->device_ != this) return kErrInvalidParams;
  current_ = viewport;
  return kOk;
}

Result Device::SetRenderState(uint32_t state, uint32_t value) {
  if (state == 0 || state >= kRsCount) return kErrInvalidParams;
  if (stateLog_) stateLog_->push_back({state, value});
  // The combined state sets both directions at once. Setting U or V afterwards changes that one
  // alone, because BuildState reads only the separate states.
  if (state == kRsTextureAddress) states_[kRsTextureAddressU] = states_[kRsTextureAddressV] = value;
  states_[state] = value;
  return kOk;
}

Result Device::GetRenderState(uint32_t state, uint32_t* value) const {
  if (state == 0 || state >= kRsCount || !value) return kErrInvalidParams;
  *value = states_[state];
  return kOk;
}

Result Device::SetLightState(uint32_t state, uint32_t value) {
  if (state == 0 || state >= kLsCount) return kErrInvalidParams;
  lightStates_[state] = value;
  return kOk;
}

Result Device::GetLightState(uint32_t state, uint32_t* value) const {
  if (state == 0 || state >= kLsCount || !value) return kErrInvalidParams;
  *value = lightStates_[state];
  return kOk;
}

Result Device::BeginScene() {
  if (inScene_) return kErrGeneric;
  inScene_ = true;
  return kOk;
}

Result Device::EndScene() {
  if (!inScene_) return kErrGeneric;
  inScene_ = false;
  return kOk;
}

// Render states, as far as the device's capabilities reach, to rasteriser state.
raster::State Device::BuildState(const raster::Texture** texture) {
  const PrimitiveCaps& caps = script_.desc.triCaps;
  const uint32_t* rs = states_;
  raster::State s;
  *texture = nullptr;
  if (uint32_t h = rs[kRsTextureHandle]) {
    // An unknown handle, a destroyed surface or a lost one gives an untextured draw and no error.
    // The shared pointer is dropped here although the texture still points into the surface; the
    // surface's destructor carries out held drawing before its texels go.
    auto it = driver_->textures.find(h);
    if (it != driver_->textures.end())
      if (auto surf = it->second.lock(); surf && !surf->lost)
        *texture = TextureOf(*surf, script_.quirks, caps.textureCaps & kTexCapsAlpha);
  }
  s.texture = *texture;
  uint32_t tb = rs[kRsTextureMapBlend];
  // The bounds come before the shift: value 2 tests bit 1, while 0 would shift by a negative
  // amount. Unsupported modes fall back to Decal.
  s.textureBlend = (tb >= 1 && tb <= 8 && (caps.textureBlendCaps & (1u << (tb - 1))))
                       ? raster::TextureBlend(tb)
                       : raster::TextureBlend::Decal;
  s.perspective = rs[kRsTexturePerspective] && (caps.textureCaps & kTexCapsPerspective);
  auto filter = [&](uint32_t v) {
    if (v < 1 || v > 6 || !(caps.textureFilterCaps & (1u << (v - 1)))) {
      // Fall back to the plain filter of the same kind.
      bool linear = v == 2 || v == 4 || v == 6;
      return linear && (caps.textureFilterCaps & kFilterLinear) ? raster::Filter::Linear : raster::Filter::Nearest;
    }
    return raster::Filter(v);
  };
  s.mag = filter(rs[kRsTextureMag]);
  // Enlarging uses Linear or Nearest only; any other filter value, including the supported ones
  // above 2, becomes Nearest here.
  if (s.mag != raster::Filter::Linear) s.mag = raster::Filter::Nearest;
  s.min = filter(rs[kRsTextureMin]);
  auto address = [](uint32_t v) { return v >= 1 && v <= 3 ? raster::Address(v) : raster::Address::Wrap; };
  s.addressU = address(rs[kRsTextureAddressU]);
  s.addressV = address(rs[kRsTextureAddressV]);
  s.lodBias = FloatOf(rs[kRsMipMapLodBias]);
  // An infinite or NaN bias would spoil the choice of mip level, so it counts as none.
  if (!std::isfinite(s.lodBias)) s.lodBias = 0;
  s.flatShade = rs[kRsShadeMode] == kShadeFlat;
  s.alphaShading = (caps.shadeCaps & kShadeAlphaGouraudBlend) ? 0 : (caps.shadeCaps & kShadeAlphaFlatBlend) ? 1 : 2;
  auto compare = [](uint32_t v, uint32_t capBits) {
    // An unsupported or unknown comparison becomes Always, so that test rejects nothing.
    return v >= 1 && v <= 8 && (capBits & (1u << (v - 1))) ? raster::Compare(v) : raster::Compare::Always;
  };
  s.zEnable = rs[kRsZEnable] != 0;
  s.zWrite = rs[kRsZWriteEnable] != 0;
  s.zFunc = compare(rs[kRsZFunc], caps.zCmpCaps);
  // The value is unsigned, so a negative bias stored by the caller also ends up as 15.
  s.zBias = int(std::min<uint32_t>(rs[kRsZBias], 15));
  s.alphaTest = rs[kRsAlphaTestEnable] != 0;
  s.alphaFunc = compare(rs[kRsAlphaFunc], caps.alphaCmpCaps);
  s.alphaRef = int(rs[kRsAlphaRef] & 0xFF);
  s.droppedWritesDepth = script_.quirks.droppedWritesDepth;
  s.colourKey = rs[kRsColourKeyEnable] != 0;
  uint32_t src = rs[kRsSrcBlend], dst = rs[kRsDestBlend];
  bool srcOk = src >= 1 && src <= 11 && (caps.srcBlendCaps & (1u << (src - 1)));
  bool dstOk = dst >= 1 && dst <= 11 && (caps.destBlendCaps & (1u << (dst - 1)));
  // Blending needs the switch and two supported factors. If either factor is missing from the caps
  // the draw is opaque; no substitute is chosen.
  s.blend = rs[kRsBlendEnable] && srcOk && dstOk;
  if (s.blend) {
    s.src = raster::BlendFactor(src);
    s.dst = raster::BlendFactor(dst);
  }
  s.specular = rs[kRsSpecularEnable] && (caps.shadeCaps & kShadeSpecularGouraud);
  uint32_t table = rs[kRsFogTableMode];
  if (rs[kRsFogEnable]) {
    // A table mode takes precedence over vertex fog. A device that lacks table fog draws such a
    // request without fog; vertex fog applies only when the table mode is 0.
    if (table >= 1 && table <= 3 && (caps.rasterCaps & kRasterFogTable)) {
      s.fog = true;
      s.fogTable = raster::FogTable(table);
    } else if (table == 0 && (caps.rasterCaps & kRasterFogVertex)) {
      s.fog = true;
    }
  }
  s.fogColour = rs[kRsFogColour];
  s.fogStart = FloatOf(rs[kRsFogTableStart]);
  s.fogEnd = FloatOf(rs[kRsFogTableEnd]);
  s.fogDensity = FloatOf(rs[kRsFogTableDensity]);
  if (!std::isfinite(s.fogStart) || !std::isfinite(s.fogEnd) || !std::isfinite(s.fogDensity)) s.fog = false;
  s.dither = rs[kRsDitherEnable] && !script_.quirks.noDither;
  s.planeMask = rs[kRsPlaneMask] & 0xFFFFFF;
  uint32_t cull = rs[kRsCullMode];
  s.cull = cull == 2 ? raster::Cull::Clockwise : cull == 3 ? raster::Cull::CounterClockwise : raster::Cull::None;
  // Without a current viewport the clip rectangle keeps the defaults of raster::State.
  if (current_) {
    const ViewportDesc& v = current_->desc_;
    s.clipLeft = int(v.x);
    s.clipTop = int(v.y);
    s.clipRight = int(v.x + v.width);
    s.clipBottom = int(v.y + v.height);
  }
  return s;
}

Result Device::DrawIndexedPrimitive(uint32_t primitive, uint32_t vertexType, const void* vertices,
                                    uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                    uint32_t flags) {
  if (primitive != kPrimTriangleList) return kErrUnsupported;
  // Indices have 16 bits and can reach vertices 0 to 65535, hence the limit. Null pointers are
  // accepted where their count is zero.
  if ((vertexCount && !vertices) || (indexCount && !indices) || vertexCount > 65536) return kErrInvalidParams;
  if (!target_) return kErrGeneric;
  if (target_->lost) return kErrSurfaceLost;
  if (target_->locked) return kErrSurfaceBusy;
  static_assert(sizeof(raster::Vertex) == 32, "screen vertices are 32 bytes");
  std::vector<raster::Vertex> vs(vertexCount);
  // The vertices are taken as already laid out like raster::Vertex. Copying them makes no demand
  // on the alignment of the caller's buffer.
  if (vertexCount) std::memcpy(vs.data(), vertices, vertexCount * sizeof(raster::Vertex));
  // Logged before the target's format and the depth buffer are checked, so a draw refused by those
  // checks still appears in the log.
  if (drawLog_) drawLog_->push_back({primitive, vs, std::vector<uint16_t>(indices, indices + indexCount), flags});
  const raster::Texture* texture = nullptr;
  raster::State s = BuildState(&texture);
  raster::ColourTarget ct = ColourTargetOf(*target_);
  if (!ct.pixels) return kErrUnsupported;
  raster::DepthTarget dt;
  SurfaceData* z = nullptr;
  for (auto& a : target_->attached)
    if (a->IsZ()) z = a.get();
  if (z) {
    if (z->lost) return kErrSurfaceLost;
    dt = {z->memory.data(), int(z->width), int(z->height), z->pitch, z->zBits == 16 ? 16 : 32};
  }
  raster::DrawIndexedTriangles(ct, z ? &dt : nullptr, s, vs.data(), int(vertexCount), indices, int(indexCount),
                               &stats_);
  // If the target also serves as a texture, the new version makes ConvertLevel read it again.
  ++target_->version;
  return kOk;
}

// The 3D interface

Result Engine3D::EnumDevices(int (*callback)(const Guid*, const char*, const char*, const DeviceDesc&,
                                             const DeviceDesc&, void*),
                             void* context) {
  if (!callback) return kErrInvalidParams;
  for (const DeviceScript& d : driver_->script.devices) {
    // Lives for one round of the loop, so the callback must copy the descriptions it wants to
    // keep.
    DeviceDesc none;
    const DeviceDesc& hw = d.hardware ? d.desc : none;
    const DeviceDesc& hel = d.hardware ? none : d.desc;
    if (!callback(&d.id, d.description.c_str(), d.name.c_str(), hw, hel, context)) break;
  }
  return kOk;
}

Result Engine3D::CreateDevice(bool hardware, Surface* target, Device** out) {
  if (!out || !target) return kErrInvalidParams;
  *out = nullptr;
  const DeviceScript* pick = nullptr;
  for (const DeviceScript& d : driver_->script.devices)
    if (d.hardware == hardware) { pick = &d; break; }
  if (!pick) return kErrNotFound;
  if (pick->failCreate) return kErrInjected;
  // The target must have been created for 3D use and be 16-bit RGB, the one kind ColourTargetOf
  // accepts.
  if (!(target->d_->caps & kSc3DDevice) || !ColourTargetOf(*target->d_).pixels) return kErrInvalidParams;
  auto* dev = new Device();
  dev->driver_ = driver_;
  dev->script_ = *pick;
  dev->target_ = target->d_;
  uint32_t* rs = dev->states_;
  bool hasZ = false;
  for (auto& a : target->d_->attached) hasZ |= a->IsZ();
  // The starting states use the same numbering that BuildState decodes: cull mode 1, for instance,
  // culls nothing, because only 2 and 3 select a direction.
  rs[kRsTextureAddress] = rs[kRsTextureAddressU] = rs[kRsTextureAddressV] = 1;
  rs[kRsTexturePerspective] = 1;
  // Depth testing starts enabled only if a depth buffer is attached by now; one attached later
  // needs SetRenderState.
  rs[kRsZEnable] = hasZ;
  rs[kRsFillMode] = kFillSolid;
  rs[kRsShadeMode] = kShadeGouraud;
  rs[kRsPlaneMask] = 0xFFFFFFFF;
  rs[kRsZWriteEnable] = 1;
  rs[kRsTextureMag] = rs[kRsTextureMin] = 1;
  rs[kRsSrcBlend] = 2;
  rs[kRsDestBlend] = 1;
  rs[kRsTextureMapBlend] = 2;
  rs[kRsCullMode] = 1;
  rs[kRsZFunc] = 4;
  rs[kRsAlphaFunc] = 8;
  // Float states are stored as their bit pattern, which BuildState turns back with FloatOf; a
  // plain 1 would be read as a tiny fraction.
  rs[kRsFogTableEnd] = std::bit_cast<uint32_t>(1.0f);
  rs[kRsFogTableDensity] = std::bit_cast<uint32_t>(1.0f);
  *out = dev;
  // The device's drawing is held until something reads it (raster.h): a layer drawn over
  // another (the cockpit over the world) spares the pixels it covers.
  ++gLiveDevices;
  raster::SetHolding(true);
  return kOk;
}

Result Engine3D::CreateViewport(Viewport** out) {
  if (!out) return kErrInvalidParams;
  auto* v = new Viewport();
  v->driver_ = driver_;
  *out = v;
  return kOk;
}

Result Engine3D::CreateMaterial(Material** out) {
  if (!out) return kErrInvalidParams;
  auto* m = new Material();
  m->driver_ = driver_;
  *out = m;
  return kOk;
}

// The display driver object

DrawObject::~DrawObject() {
  // Surfaces and 3D objects may keep the driver state alive after this object. Without a window
  // their flips no longer try to present.
  if (driver_) driver_->window = nullptr;
}

const DisplayMode& DrawObject::mode() const { return driver_->mode; }

Result DrawObject::GetCaps(DriverCaps* hardware, DriverCaps* emulation) const {
  if (driver_->script.failCaps) return kErrInjected;
  if (hardware) *hardware = driver_->script.hardwareCaps;
  if (emulation) *emulation = driver_->script.emulationCaps;
  return kOk;
}

Result DrawObject::SetCooperativeLevel(WindowHandle window, uint32_t flags) {
  if (driver_->script.failCooperativeLevel && flags != kCoopNormal) return kErrInjected;
  // Full screen is accepted only together with exclusive access, which is also what SetDisplayMode
  // asks for.
  if ((flags & kCoopFullScreen) && !(flags & kCoopExclusive)) return kErrInvalidParams;
  driver_->window = window;
  driver_->cooperative = flags;
  return kOk;
}

Result DrawObject::EnumDisplayModes(int (*callback)(const SurfaceDesc&, void*), void* context) {
  if (!callback) return kErrInvalidParams;
  for (const DisplayMode& m : driver_->script.modes) {
    SurfaceDesc s;
    s.flags = kSdWidth | kSdHeight | kSdPitch | kSdPixelFormat;
    s.width = m.width;
    s.height = m.height;
    s.format = DisplayFormat(*driver_, m.bitCount);
    s.pitch = int32_t(m.width * (m.bitCount / 8));
    if (!callback(s, context)) break;
  }
  return kOk;
}

// Accepts only an exact match with a scripted mode. Surfaces that already exist keep their size;
// the new mode counts for primary surfaces created afterwards.
Result DrawObject::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitCount) {
  if (!(driver_->cooperative & kCoopExclusive)) return kErrNoCooperativeLevel;
  for (const DisplayMode& m : driver_->script.modes)
    if (m.width == width && m.height == height && m.bitCount == bitCount) {
      driver_->mode = m;
      driver_->modeSet = true;
      // A window shows the display: it takes the mode's size.
      if (driver_->window)
        WindowSetSize(driver_->window, int(width), int(height));
      return kOk;
    }
  return kErrInvalidMode;
}

Result DrawObject::RestoreDisplayMode() {
  // Only the flag is cleared, so the next primary surface falls back to 640x480 at 16 bits. The
  // window keeps its size.
  driver_->modeSet = false;
  return kOk;
}

// Handles three kinds in turn: the primary surface with its back buffers, depth buffers, and
// everything else, including textures with their mip chains. The caller's pointer stays null
// unless the whole surface could be made.
Result DrawObject::CreateSurface(const SurfaceDesc& desc, Surface** out) {
  if (!out) return kErrInvalidParams;
  *out = nullptr;
  if (!(desc.flags & kSdCaps)) return kErrInvalidParams;
  DriverState& drv = *driver_;
  bool hw = drv.script.hardwareCaps.caps & kDriverCaps3D;
  // System memory wins if asked for. Otherwise video memory is used when requested or when the
  // driver has 3D hardware, and system memory is the last resort.
  uint32_t memCaps = desc.caps & kScSystemMemory ? kScSystemMemory
                     : (desc.caps & kScVideoMemory) || hw ? kScVideoMemory : kScSystemMemory;

  if (desc.caps & kScPrimary) {
    if (!drv.cooperative) return kErrNoCooperativeLevel;
    if (DriverScript* live = drv.Live(); live && live->failPrimarySurfaces != 0) {
      // A positive count is used up, one failure per call; a negative one is never changed and so
      // fails every time.
      if (live->failPrimarySurfaces > 0) --live->failPrimarySurfaces;
      return kErrInjected;
    }
    DisplayMode m = drv.modeSet ? drv.mode : DisplayMode{640, 480, 16};
    PixelFormatDesc f = DisplayFormat(drv, m.bitCount);
    uint32_t extra = desc.caps & (kSc3DDevice | kScFlip | kScComplex);
    auto front = NewSurface(driver_, m.width, m.height, f, kScPrimary | kScFrontBuffer | memCaps | extra);
    uint32_t backs = (desc.flags & kSdBackBufferCount) ? desc.backBufferCount : 0;
    if (backs > 3) return kErrInvalidParams;
    if (backs && !(desc.caps & kScFlip)) return kErrInvalidParams;
    std::shared_ptr<SurfaceData> prev = front;
    for (uint32_t i = 0; i < backs; ++i) {
      auto back = NewSurface(driver_, m.width, m.height, f, kScBackBuffer | memCaps | extra);
      back->caps &= ~(kScPrimary | kScFrontBuffer);
      // Each back buffer is attached to the one before it: with two, the front holds the first and
      // the first holds the second. Flip relies on the front having a single back buffer.
      prev->attached.push_back(back);
      prev = back;
    }
    *out = new Surface(front);
    return kOk;
  }
  if (!(desc.flags & kSdWidth) || !(desc.flags & kSdHeight) || desc.width == 0 || desc.height == 0 ||
      desc.width > 4096 || desc.height > 4096)
    return kErrInvalidParams;

  if (desc.caps & kScZBuffer) {
    uint32_t bits = desc.zBufferBitDepth;
    if (!(desc.flags & kSdZBufferBitDepth) || (bits != 16 && bits != 24 && bits != 32)) return kErrUnsupported;
    uint32_t mem = memCaps;
    // Puts the depth buffer in the opposite kind of memory, so that callers can be tried against a
    // driver that does not honour the request.
    if (drv.script.zBufferWrongMemory) mem = mem == kScVideoMemory ? kScSystemMemory : kScVideoMemory;
    PixelFormatDesc f;
    f.flags = kPfZBuffer;
    f.bitCount = bits == 16 ? 16 : 32;
    auto z = NewSurface(driver_, desc.width, desc.height, f, kScZBuffer | mem);
    // The true depth is set only after allocation. NewSurface has to see 32 for a 24-bit buffer,
    // or its rows would be too short for the four-byte cells that Blt and the rasteriser use.
    z->format.bitCount = bits;
    z->zBits = bits;
    *out = new Surface(z);
    return kOk;
  }

  PixelFormatDesc f = (desc.flags & kSdPixelFormat) ? desc.format : DisplayFormat(drv, drv.mode.bitCount ? drv.mode.bitCount : 16);
  bool palettised = f.flags & (kPfPalette4 | kPfPalette8);
  if (palettised ? (f.bitCount != 4 && f.bitCount != 8)
                 : (!(f.flags & kPfRgb) || (f.bitCount != 8 && f.bitCount != 16 && f.bitCount != 24 && f.bitCount != 32)))
    return kErrUnsupported;
  uint32_t levels = 1;
  if ((desc.caps & kScMipMap) && (desc.caps & kScComplex)) {
    uint32_t full = 1;
    // Counts the levels down to one pixel along the longer side: 256 gives 9, and 100 gives 7
    // (100, 50, 25, 12, 6, 3, 1). More levels than that are refused.
    for (uint32_t w = std::max(desc.width, desc.height); w > 1; w >>= 1) ++full;
    levels = (desc.flags & kSdMipMapCount) ? desc.mipMapCount : full;
    if (levels == 0 || levels > full) return kErrInvalidParams;
  }
  uint32_t caps = (desc.caps & (kScTexture | kScMipMap | kScComplex | kScOffscreen | kScLocalVideoMemory | kSc3DDevice)) | memCaps;
  // A surface asked for without any purpose becomes an offscreen one.
  if (!(caps & kScTexture) && !(caps & kScOffscreen) && !(caps & kSc3DDevice)) caps |= kScOffscreen;
  if ((caps & kScOffscreen) && !(caps & kScTexture) && (caps & kScVideoMemory)) {
    if (DriverScript* live = drv.Live(); live && live->failOffscreenVideo != 0) {
      if (live->failOffscreenVideo > 0) --live->failOffscreenVideo;
      return kErrOutOfVideoMemory;
    }
  }
  // Video memory for textures is counted against the driver's budget.
  uint32_t bytes = 0;
  if ((caps & kScVideoMemory) && (caps & kScTexture)) {
    // Adds up the levels with rows rounded to 32 bits. A 16-bit 4x4 texture with three levels
    // takes 32 + 8 + 4 = 44 bytes.
    for (uint32_t i = 0, w = desc.width, h = desc.height; i < levels; ++i, w = std::max(1u, w / 2), h = std::max(1u, h / 2))
      bytes += ((w * std::max(1u, f.bitCount) + 31) / 32) * 4 * h;
    // Checked before any level is allocated, so a refusal leaves the budget and the surface list
    // untouched.
    if (drv.videoUsed + bytes > drv.script.textureMemory) return kErrOutOfVideoMemory;
  }
  std::shared_ptr<SurfaceData> top, prev;
  for (uint32_t i = 0, w = desc.width, h = desc.height; i < levels; ++i, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
    auto s = NewSurface(driver_, w, h, f, caps);
    if (!top) top = s; else prev->attached.push_back(s);
    prev = s;
  }
  // The sum for the chain is stored on the top level alone; the smaller levels keep 0, so it is
  // given back once.
  top->videoBytes = bytes;
  drv.videoUsed += bytes;
  if (desc.flags & kSdColourKeySrc) {
    top->hasKey = true;
    top->key = desc.srcColourKey;
  }
  *out = new Surface(top);
  return kOk;
}

Result DrawObject::CreatePalette(uint32_t caps, const PaletteEntry* entries, Palette** out) {
  if (!out) return kErrInvalidParams;
  *out = nullptr;
  // If both sizes are requested, 16 entries win. The array passed in must hold as many entries as
  // the palette, and it is read only when the initialise flag is set.
  uint32_t count = (caps & kPalette4Bit) ? 16 : (caps & kPalette8Bit) ? 256 : 0;
  if (!count) return kErrInvalidParams;
  auto* p = new Palette();
  p->caps_ = caps;
  p->entries_.assign(count, PaletteEntry{});
  if (entries && (caps & kPaletteInitialise)) std::copy_n(entries, count, p->entries_.begin());
  *out = p;
  return kOk;
}

Result DrawObject::FlipToGdiSurface() { return kOk; }

Result DrawObject::Query3D(Engine3D** out) {
  if (!out) return kErrInvalidParams;
  *out = nullptr;
  if (driver_->script.fail3D) return kErrInjected;
  auto* e = new Engine3D();
  // The 3D interface shares the driver state and so stays usable after the DrawObject is released.
  e->driver_ = driver_;
  *out = e;
  return kOk;
}

// Marks every living surface in video memory as lost until its Restore; those in system memory are
// spared. Held drawing is carried out first, while its surfaces still count as valid.
void DrawObject::LoseSurfaces() {
  raster::DrawHeld();
  for (auto& w : driver_->surfaces)
    if (auto s = w.lock(); s && (s->caps & kScVideoMemory)) s->lost = true;
}

Result DisplayEnumerateDrivers(int (*callback)(const Guid*, const char*, const char*, void*), void* context) {
  if (!callback) return kErrInvalidParams;
  for (const DriverScript& d : Script().drivers) {
    if (d.failProbe) continue;
    // The primary driver is reported with a null id, the same value DisplayCreate takes to select
    // it.
    if (!callback(d.primary ? nullptr : &d.id, d.description.c_str(), d.name.c_str(), context)) break;
  }
  return kOk;
}

Result DisplayCreate(const Guid* id, DrawObject** out) {
  if (!out) return kErrInvalidParams;
  *out = nullptr;
  auto& drivers = Script().drivers;
  for (size_t i = 0; i < drivers.size(); ++i) {
    const DriverScript& d = drivers[i];
    // A null id selects the primary driver. Any other id is compared with the secondary drivers
    // only, so the primary's own id finds nothing.
    if (id ? (d.primary || !(d.id == *id)) : !d.primary) continue;
    if (d.failCreate || d.failProbe) return kErrInjected;
    auto state = std::make_shared<DriverState>();
    state->script = d;
    // Lets Live() find this entry again in the global script; the copy above does not share its
    // counters.
    state->index = i;
    auto* o = new DrawObject();
    o->driver_ = state;
    *out = o;
    return kOk;
  }
  return kErrNotFound;
}

// Returns false without a window or surface, and for surfaces that are not 16-bit RGB. Flip
// ignores the result, so a frame that cannot be shown does not make the flip fail.
bool PresentToWindow(WindowHandle window, const Surface* surface) {
  if (!window || !surface) return false;
  raster::DrawHeld();
  const SurfaceData& s = *surface->data();
  raster::ColourTarget t = ColourTargetOf(s);
  if (!t.pixels) return false;
  Uint32 format = t.layout == raster::PixelLayout::Rgb565 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_RGB555;
  // Mended: the copy ran on the game thread, beside the window thread's event pump on one X
  // connection (Xlib aborted, or waited for an event the other thread had taken); SDL's video
  // is the window thread's alone.
  return WindowPresentPixels(window, t.pixels, t.width, t.height, t.pitch, format);
}

}  // namespace dd
