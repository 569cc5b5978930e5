// The display device layer: display drivers, display modes and 3D devices as the graphics
// layer's device back-end sees them, with surfaces (pixel formats, lock and unlock, flip chains,
// z-buffers, mip chains, palettes, colour keys), a 3D device that executes indexed lists of
// screen-space triangles under render states, viewports with a background material, and the
// front buffer presented in the main window through SDL2.
//
// Everything is drawn by the software rasteriser (platform/raster.h). What exists is described
// by a script: drivers, their display modes and devices, each device's capabilities and
// texture formats, and failures to inject. A device renders only what its capabilities
// announce, so a scripted device that lacks a feature also draws without it.
//
// Result codes: 0 is success, negative values are failures. Numbers of states, capability bits
// and flags are those the graphics back-end passes through unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/raster.h"
#include "platform/window.h"

struct SDL_Window;

namespace dd {

using Result = int32_t;
constexpr Result kOk = 0;
constexpr Result kErrGeneric = int32_t(0x80004005u);
constexpr Result kErrUnsupported = int32_t(0x80004001u);
constexpr Result kErrInvalidParams = int32_t(0x80070057u);
constexpr Result kErrOutOfMemory = int32_t(0x8007000Eu);
constexpr Result kErrNotFound = int32_t(0x887600FFu);
constexpr Result kErrInvalidMode = int32_t(0x88760078u);
constexpr Result kErrNoCooperativeLevel = int32_t(0x8876005Au);
constexpr Result kErrOutOfVideoMemory = int32_t(0x8876017Cu);
constexpr Result kErrSurfaceBusy = int32_t(0x887601CCu);
constexpr Result kErrSurfaceLost = int32_t(0x887601C2u);
constexpr Result kErrNotLocked = int32_t(0x88760248u);
constexpr Result kErrWasStillDrawing = int32_t(0x8876021Cu);
constexpr Result kErrNoPalette = int32_t(0x887600FEu);
constexpr Result kErrInjected = int32_t(0x887600F0u);  // a failure the script asked for

struct Guid {
  uint8_t bytes[16] = {};
  bool operator==(const Guid&) const = default;
};

// Driver capability bits.
constexpr uint32_t kDriverCaps3D = 0x1;
constexpr uint32_t kColourKeyCapsSrcBlt = 0x200;

// Cooperative levels.
constexpr uint32_t kCoopFullScreen = 0x1;
constexpr uint32_t kCoopNormal = 0x8;
constexpr uint32_t kCoopExclusive = 0x10;

// Surface description flags.
constexpr uint32_t kSdCaps = 0x1, kSdHeight = 0x2, kSdWidth = 0x4, kSdPitch = 0x8, kSdBackBufferCount = 0x20,
                   kSdZBufferBitDepth = 0x40, kSdSurfaceMemory = 0x800, kSdPixelFormat = 0x1000,
                   kSdColourKeySrc = 0x10000, kSdMipMapCount = 0x20000;
// Surface capability bits.
constexpr uint32_t kScBackBuffer = 0x4, kScComplex = 0x8, kScFlip = 0x10, kScFrontBuffer = 0x20,
                   kScOffscreen = 0x40, kScPrimary = 0x200, kScSystemMemory = 0x800, kScTexture = 0x1000,
                   kSc3DDevice = 0x2000, kScVideoMemory = 0x4000, kScZBuffer = 0x20000, kScMipMap = 0x400000,
                   kScLocalVideoMemory = 0x10000000;
// Pixel-format flags.
constexpr uint32_t kPfAlphaPixels = 0x1, kPfPalette4 = 0x8, kPfPalette8 = 0x20, kPfRgb = 0x40, kPfZBuffer = 0x400;
// Lock, blit, flip and colour-key flags.
constexpr uint32_t kLockWait = 0x1, kLockReadOnly = 0x10, kLockWriteOnly = 0x20;
constexpr uint32_t kBltColourFill = 0x400, kBltKeySrc = 0x8000, kBltWait = 0x1000000;
constexpr uint32_t kColourKeySrcBlt = 0x8;
// Palette capabilities.
constexpr uint32_t kPalette4Bit = 0x1, kPalette8Bit = 0x4, kPaletteInitialise = 0x8, kPaletteAllow256 = 0x40;
constexpr uint32_t kPaletteEntryUnused = 0x80;
// Z-buffer bit depths.
constexpr uint32_t kDepth8 = 0x800, kDepth16 = 0x400, kDepth24 = 0x200, kDepth32 = 0x100;

// 3D device capability bits.
constexpr uint32_t kColourModelRgb = 0x2;
constexpr uint32_t kDevCapsTextureVideoMemory = 0x200;
constexpr uint32_t kRasterFogVertex = 0x80, kRasterFogTable = 0x100;
constexpr uint32_t kCmpNever = 0x1, kCmpLess = 0x2, kCmpEqual = 0x4, kCmpLessEqual = 0x8, kCmpGreater = 0x10,
                   kCmpNotEqual = 0x20, kCmpGreaterEqual = 0x40, kCmpAlways = 0x80;
constexpr uint32_t kBlendCapsZero = 0x1, kBlendCapsOne = 0x2, kBlendCapsSrcColour = 0x4,
                   kBlendCapsInvSrcColour = 0x8, kBlendCapsSrcAlpha = 0x10, kBlendCapsInvSrcAlpha = 0x20,
                   kBlendCapsDestAlpha = 0x40, kBlendCapsInvDestAlpha = 0x80, kBlendCapsDestColour = 0x100,
                   kBlendCapsInvDestColour = 0x200, kBlendCapsSrcAlphaSat = 0x400;
constexpr uint32_t kShadeSpecularGouraud = 0x200, kShadeAlphaFlatBlend = 0x1000, kShadeAlphaGouraudBlend = 0x4000;
constexpr uint32_t kTexCapsPerspective = 0x1, kTexCapsAlpha = 0x4;
constexpr uint32_t kFilterNearest = 0x1, kFilterLinear = 0x2, kFilterMipNearest = 0x4, kFilterMipLinear = 0x8,
                   kFilterLinearMipNearest = 0x10, kFilterLinearMipLinear = 0x20;
constexpr uint32_t kTexBlendDecal = 0x1, kTexBlendModulate = 0x2, kTexBlendDecalAlpha = 0x4,
                   kTexBlendModulateAlpha = 0x8, kTexBlendDecalMask = 0x10, kTexBlendModulateMask = 0x20,
                   kTexBlendCopy = 0x40, kTexBlendAdd = 0x80;

// Render states of the 3D device (value meanings as in raster.h where they match its enums).
enum RenderState : uint32_t {
  kRsTextureHandle = 1, kRsAntialias = 2, kRsTextureAddress = 3, kRsTexturePerspective = 4, kRsZEnable = 7,
  kRsFillMode = 8, kRsShadeMode = 9, kRsPlaneMask = 13, kRsZWriteEnable = 14, kRsAlphaTestEnable = 15,
  kRsTextureMag = 17, kRsTextureMin = 18, kRsSrcBlend = 19, kRsDestBlend = 20, kRsTextureMapBlend = 21,
  kRsCullMode = 22, kRsZFunc = 23, kRsAlphaRef = 24, kRsAlphaFunc = 25, kRsDitherEnable = 26,
  kRsBlendEnable = 27, kRsFogEnable = 28, kRsSpecularEnable = 29, kRsSubPixel = 31, kRsFogColour = 34,
  kRsFogTableMode = 35, kRsFogTableStart = 36, kRsFogTableEnd = 37, kRsFogTableDensity = 38,
  kRsColourKeyEnable = 41, kRsTextureAddressU = 44, kRsTextureAddressV = 45, kRsMipMapLodBias = 46,
  kRsZBias = 47, kRsFlushBatch = 50, kRsCount = 64
};
enum LightState : uint32_t { kLsFogMode = 4, kLsFogStart = 5, kLsFogEnd = 6, kLsFogDensity = 7, kLsCount = 8 };
constexpr uint32_t kShadeFlat = 1, kShadeGouraud = 2;
constexpr uint32_t kFillSolid = 3;
constexpr uint32_t kPrimTriangleList = 4;
constexpr uint32_t kVertexScreen = 3;  // transformed and lit vertices
constexpr uint32_t kClearTarget = 1, kClearZBuffer = 2;

struct PixelFormatDesc {
  uint32_t flags = 0;
  uint32_t bitCount = 0;
  uint32_t redMask = 0, greenMask = 0, blueMask = 0, alphaMask = 0;
};

struct ColourKey {
  uint32_t low = 0, high = 0;
};

struct SurfaceDesc {
  uint32_t size = sizeof(SurfaceDesc);
  uint32_t flags = 0;
  uint32_t width = 0, height = 0;
  int32_t pitch = 0;
  uint32_t backBufferCount = 0;
  uint32_t zBufferBitDepth = 0;
  uint32_t mipMapCount = 0;
  uint8_t* memory = nullptr;  // filled by Lock
  ColourKey srcColourKey;
  PixelFormatDesc format;
  uint32_t caps = 0;
};

struct DriverCaps {
  uint32_t caps = 0;
  uint32_t colourKeyCaps = 0;
  uint32_t videoMemoryTotal = 0;
};

struct PrimitiveCaps {
  uint32_t rasterCaps = 0, zCmpCaps = 0, srcBlendCaps = 0, destBlendCaps = 0, alphaCmpCaps = 0, shadeCaps = 0,
           textureCaps = 0, textureFilterCaps = 0, textureBlendCaps = 0, textureAddressCaps = 0;
};

struct DeviceDesc {
  uint32_t colourModel = 0;
  uint32_t devCaps = 0;
  PrimitiveCaps lineCaps, triCaps;
  uint32_t renderBitDepth = 0;
  uint32_t zBufferBitDepth = 0;
};

struct DisplayMode {
  uint32_t width = 0, height = 0, bitCount = 0;
};

// ---- The script -------------------------------------------------------------------------

// Behaviour that capabilities do not describe.
struct DeviceQuirks {
  bool droppedWritesDepth = false;  // texels dropped by the alpha test or colour key still write depth
  bool noColourKey = false;           // colour keys are ignored
  bool noPaletteColourKey = false;    // colour keys are ignored on palettised textures
  bool noDither = false;
};

struct DeviceScript {
  std::string name, description;
  Guid id;
  bool hardware = true;
  DeviceDesc desc;  // what the device offers (hardware or emulation side as `hardware` says)
  std::vector<PixelFormatDesc> textureFormats;
  DeviceQuirks quirks;
  bool failCreate = false;
};

struct DriverScript {
  bool primary = true;  // no identifier
  Guid id;
  std::string name, description;
  DriverCaps hardwareCaps, emulationCaps;
  bool failProbe = false;        // cannot be created while enumerating (not listed)
  bool failCreate = false;       // enumerated, but creating it fails
  bool failCaps = false;
  bool failCooperativeLevel = false;
  bool fail3D = false;           // no 3D interface
  bool rgb555 = false;           // 16-bit display surfaces are 5-5-5 instead of 5-6-5
  int failPrimarySurfaces = 0;   // that many next primary-surface creations fail; -1 always
  bool zBufferWrongMemory = false;  // z-buffers land in the other kind of memory
  int stillDrawingFlips = 0;     // that many next flips answer "still drawing"
  // That many next off-screen plain surfaces asked for in video memory answer "out of video
  // memory"; -1 always.
  int failOffscreenVideo = 0;
  uint32_t textureMemory = 16u << 20;  // bytes of video memory for textures
  std::vector<DisplayMode> modes;
  std::vector<DeviceScript> devices;
};

struct DisplayScript {
  std::vector<DriverScript> drivers;
};

// The full-featured machine: one primary 3D driver with modes up to 1280 x 1024 in 16 bits,
// a hardware device with every capability and a software device.
DisplayScript DisplayDefaultScript();
DeviceScript DisplayFullHardwareDevice();
DeviceScript DisplaySoftwareDevice(const std::string& name);
std::vector<PixelFormatDesc> DisplayTextureFormats();
void DisplaySetScript(const DisplayScript& script);
const DisplayScript& DisplayGetScript();

// ---- Objects ----------------------------------------------------------------------------

class Object {
 public:
  virtual ~Object() = default;
  uint32_t AddRef() { return ++refs_; }
  // Answers the references left on this object; deletes it at zero.
  uint32_t Release();

 private:
  uint32_t refs_ = 1;
};

class DrawObject;
class Device;
struct SurfaceData;
struct DriverState;

struct PaletteEntry {
  uint8_t red = 0, green = 0, blue = 0, flags = 0;
};

uint64_t NextPaletteVersion();

class Palette : public Object {
 public:
  Result GetEntries(uint32_t first, uint32_t count, PaletteEntry* out) const;
  Result SetEntries(uint32_t first, uint32_t count, const PaletteEntry* in);
  uint32_t caps() const { return caps_; }
  uint64_t version() const { return version_; }

 private:
  friend class DrawObject;
  uint32_t caps_ = 0;
  std::vector<PaletteEntry> entries_;
  // Unique across palettes: a level converted with one palette is never taken as converted
  // with another that replaced it.
  uint64_t version_ = NextPaletteVersion();
};

// A surface interface. QueryInterface makes another interface on the same surface with its own
// reference count; the surface lives while any interface does.
class Surface : public Object {
 public:
  Result QueryInterface(Surface** out);
  Result GetSurfaceDesc(SurfaceDesc* out) const;
  Result Lock(SurfaceDesc* out, uint32_t flags);
  Result Unlock();
  Result Flip(Surface* target, uint32_t flags);
  // Colour fill (kBltColourFill, `fill` in the surface's pixel format) or a copy of `source`'s
  // rectangle, stretched (nearest pixel) when the two rectangles differ in size. With kBltKeySrc
  // the source's pixels within its source colour key are not copied. Rectangles are left, top,
  // right, bottom; null means the whole surface.
  Result Blt(const int32_t* destRect, Surface* source, const int32_t* srcRect, uint32_t flags, uint32_t fill);
  Result GetAttachedSurface(uint32_t caps, Surface** out);
  Result AddAttachedSurface(Surface* other);
  Result SetColourKey(uint32_t flags, const ColourKey* key);  // null key removes it
  Result GetColourKey(uint32_t flags, ColourKey* out) const;
  Result SetPalette(Palette* palette);  // null detaches
  Result GetPalette(Palette** out);
  Result IsLost() const;
  Result Restore();
  // The texture handle of this surface on a device (0 is never a handle).
  Result GetTextureHandle(Device* device, uint32_t* handle);

  const std::shared_ptr<SurfaceData>& data() const { return d_; }

 private:
  friend class DrawObject;
  friend class Device;
  friend class Engine3D;
  explicit Surface(std::shared_ptr<SurfaceData> d) : d_(std::move(d)) {}
  std::shared_ptr<SurfaceData> d_;
};

struct ViewportDesc {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  float clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0, minZ = 0, maxZ = 1;
};

struct ColourValue {
  float r = 0, g = 0, b = 0, a = 0;
};
struct MaterialDesc {
  ColourValue diffuse, ambient, specular, emissive;
  float power = 0;
  uint32_t textureHandle = 0;
  uint32_t rampSize = 0;
};

class Material : public Object {
 public:
  ~Material() override;
  Result SetMaterial(const MaterialDesc& desc);
  Result GetMaterial(MaterialDesc* out) const;
  Result GetHandle(Device* device, uint32_t* handle);
  int setCount() const { return setCount_; }

 private:
  friend class Engine3D;
  friend class Viewport;
  std::shared_ptr<DriverState> driver_;
  MaterialDesc desc_;
  uint32_t handle_ = 0;
  int setCount_ = 0;
};

class Viewport : public Object {
 public:
  ~Viewport() override;
  Result SetViewport(const ViewportDesc& desc);
  Result SetBackground(uint32_t materialHandle);
  // Clears the rectangles (left, top, right, bottom each) of the device's target and z-buffer.
  Result Clear(uint32_t count, const int32_t* rects, uint32_t flags);
  const ViewportDesc& desc() const { return desc_; }

 private:
  friend class Device;
  friend class Engine3D;
  ViewportDesc desc_;
  uint32_t background_ = 0;
  Device* device_ = nullptr;
  std::shared_ptr<DriverState> driver_;
};

// One call of DrawIndexedPrimitive as the device received it (test log).
struct DrawRecord {
  uint32_t primitive = 0;
  std::vector<raster::Vertex> vertices;
  std::vector<uint16_t> indices;
  uint32_t flags = 0;
};

class Device : public Object {
 public:
  ~Device() override;
  Result EnumTextureFormats(int (*callback)(const SurfaceDesc& desc, void* context), void* context);
  Result GetCaps(DeviceDesc* hardware, DeviceDesc* emulation) const;
  Result AddViewport(Viewport* viewport);
  Result DeleteViewport(Viewport* viewport);
  Result SetCurrentViewport(Viewport* viewport);
  Result SetRenderState(uint32_t state, uint32_t value);
  Result GetRenderState(uint32_t state, uint32_t* value) const;
  Result SetLightState(uint32_t state, uint32_t value);
  Result GetLightState(uint32_t state, uint32_t* value) const;
  Result BeginScene();
  Result EndScene();
  // Screen-space vertices (x, y, z, 1/w, diffuse, specular, u, v) and a triangle list.
  Result DrawIndexedPrimitive(uint32_t primitive, uint32_t vertexType, const void* vertices, uint32_t vertexCount,
                              const uint16_t* indices, uint32_t indexCount, uint32_t flags);

  bool hardware() const { return script_.hardware; }
  const std::string& name() const { return script_.name; }
  // Test hooks: every SetRenderState and every draw is appended while a log is set.
  void SetStateLog(std::vector<std::pair<uint32_t, uint32_t>>* log) { stateLog_ = log; }
  void SetDrawLog(std::vector<DrawRecord>* log) { drawLog_ = log; }
  const raster::Stats& stats() const {
    raster::DrawHeld();  // held drawing counts once it is drawn
    return stats_;
  }

 private:
  friend class Engine3D;
  friend class Surface;
  friend class Viewport;
  raster::State BuildState(const raster::Texture** texture);
  std::shared_ptr<DriverState> driver_;
  DeviceScript script_;
  std::shared_ptr<SurfaceData> target_;
  Viewport* current_ = nullptr;
  std::vector<Viewport*> viewports_;
  uint32_t states_[kRsCount] = {};
  uint32_t lightStates_[kLsCount] = {};
  bool inScene_ = false;
  std::vector<std::pair<uint32_t, uint32_t>>* stateLog_ = nullptr;
  std::vector<DrawRecord>* drawLog_ = nullptr;
  raster::Stats stats_;
};

// The 3D interface of a display driver.
class Engine3D : public Object {
 public:
  Result EnumDevices(int (*callback)(const Guid* id, const char* description, const char* name,
                                     const DeviceDesc& hardware, const DeviceDesc& emulation, void* context),
                     void* context);
  // `hardware` picks the driver's first hardware device, else its first software device.
  Result CreateDevice(bool hardware, Surface* target, Device** out);
  Result CreateViewport(Viewport** out);
  Result CreateMaterial(Material** out);

 private:
  friend class DrawObject;
  std::shared_ptr<DriverState> driver_;
};

class DrawObject : public Object {
 public:
  ~DrawObject() override;
  Result GetCaps(DriverCaps* hardware, DriverCaps* emulation) const;
  Result SetCooperativeLevel(WindowHandle window, uint32_t flags);
  Result EnumDisplayModes(int (*callback)(const SurfaceDesc& desc, void* context), void* context);
  Result SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitCount);
  Result RestoreDisplayMode();
  Result CreateSurface(const SurfaceDesc& desc, Surface** out);
  Result CreatePalette(uint32_t caps, const PaletteEntry* entries, Palette** out);
  Result FlipToGdiSurface();
  Result Query3D(Engine3D** out);

  const DisplayMode& mode() const;
  // Test hook: marks every video-memory surface of this object lost (system memory is kept).
  void LoseSurfaces();

 private:
  friend Result DisplayCreate(const Guid* id, DrawObject** out);
  std::shared_ptr<DriverState> driver_;
};

// Calls back once per driver (identifier null for the primary); stops when it answers 0.
Result DisplayEnumerateDrivers(int (*callback)(const Guid* id, const char* description, const char* name,
                                               void* context),
                               void* context);
Result DisplayCreate(const Guid* id, DrawObject** out);

// Copies a 16-bit surface into a window on its window thread (WindowPresentPixels). False when
// there is no SDL window or the surface cannot be shown.
bool PresentToWindow(WindowHandle window, const Surface* surface);

// A view of a 16-bit surface for the rasteriser (pixels null when it is not 16-bit).
raster::ColourTarget ColourTargetOf(const SurfaceData& surface);

}  // namespace dd
