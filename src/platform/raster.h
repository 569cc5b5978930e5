// The software rasteriser behind the display device: screen-space triangles with
// perspective-correct texturing, Gouraud shading, a depth buffer, alpha test, colour key,
// specular add, vertex and table fog, blending and optional dithering, drawn into 16-bit
// surfaces (5-6-5 or 5-5-5). Results depend only on the inputs, never on timing or on the
// number of threads that share a batch.
//
// Conventions: a pixel (x, y) is sampled at the point (x, y); a triangle covers the pixels
// strictly inside it plus those on its top and left edges, so triangles sharing an edge never
// overlap and leave no gap. Colours are 0xAARRGGBB words.
#pragma once

#include <cstdint>
#include <vector>

namespace raster {

enum class PixelLayout : uint8_t { Rgb565, Rgb555 };

struct ColourTarget {
  uint8_t* pixels = nullptr;  // row 0 first
  int width = 0, height = 0;
  int pitch = 0;  // bytes from one row to the next
  PixelLayout layout = PixelLayout::Rgb565;
};

// Depth values run from 0 (near) to 1 (far), quantised to `bits` (16 or 32; 24 is kept in
// 32-bit words). 16-bit depth is stored in 16-bit words, the others in 32-bit words.
struct DepthTarget {
  uint8_t* data = nullptr;
  int width = 0, height = 0;
  int pitch = 0;
  int bits = 16;
};

// One mip level, already converted to 0xAARRGGBB texels. `keyed`, when present, marks the
// texels that the source colour key removes (1 = keyed).
struct TextureLevel {
  const uint32_t* texels = nullptr;
  const uint8_t* keyed = nullptr;
  int width = 0, height = 0;
};

struct Texture {
  std::vector<TextureLevel> levels;  // level 0 is the largest
  bool hasAlpha = false;             // texture alpha is meaningful (else it reads as opaque)
};

// A transformed and lit vertex: screen position, depth, 1/w, colours and texture coordinates.
// The specular alpha carries the vertex fog factor (255 = no fog).
struct Vertex {
  float x = 0, y = 0, z = 0, rhw = 1;
  uint32_t diffuse = 0xFFFFFFFF, specular = 0xFF000000;
  float u = 0, v = 0;
};

enum class Compare : uint8_t { Never = 1, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class BlendFactor : uint8_t {
  Zero = 1, One, SrcColour, InvSrcColour, SrcAlpha, InvSrcAlpha, DestAlpha, InvDestAlpha,
  DestColour, InvDestColour, SrcAlphaSat
};
// How the texel and the interpolated diffuse colour combine.
enum class TextureBlend : uint8_t {
  Decal = 1,      // texel colour and alpha
  Modulate,       // colour texel x diffuse; alpha of the texel when it has alpha, else diffuse
  DecalAlpha,     // texel colour blended over diffuse by texel alpha; diffuse alpha
  ModulateAlpha,  // colour and alpha both texel x diffuse
  DecalMask,      // as Decal
  ModulateMask,   // as Modulate
  Copy,           // as Decal
  Add             // texel + diffuse colour, diffuse alpha
};
enum class Filter : uint8_t { Nearest = 1, Linear, MipNearest, MipLinear, LinearMipNearest, LinearMipLinear };
enum class Address : uint8_t { Wrap = 1, Mirror, Clamp };
// ByW: the state's `fogByW`, 64 amounts of fog (0 none, 255 all fog), entry i standing for
// w = 2^(i / 4), linear between neighbours (FogByRhw), looked up at each pixel's own w.
enum class FogTable : uint8_t { None = 0, Exp, Exp2, Linear, ByW };
enum class Cull : uint8_t { None = 1, Clockwise, CounterClockwise };

struct State {
  const Texture* texture = nullptr;
  TextureBlend textureBlend = TextureBlend::Modulate;
  bool perspective = true;
  Filter mag = Filter::Nearest, min = Filter::Nearest;
  Address addressU = Address::Wrap, addressV = Address::Wrap;
  float lodBias = 0;
  bool flatShade = false;  // colours of the first vertex across the triangle
  // Diffuse alpha: 0 interpolated, 1 the first vertex's across the triangle, 2 always opaque.
  int alphaShading = 0;
  bool zEnable = true, zWrite = true;
  Compare zFunc = Compare::LessEqual;
  int zBias = 0;  // 0..15: moves the surface towards the viewer by this many 1/65536 steps
  bool alphaTest = false;
  Compare alphaFunc = Compare::Always;
  int alphaRef = 0;
  bool droppedWritesDepth = false;  // pixels dropped by the alpha test or colour key still write depth
  bool colourKey = false;
  bool blend = false;
  BlendFactor src = BlendFactor::One, dst = BlendFactor::Zero;
  bool specular = false;
  bool fog = false;              // fog on: table fog when fogTable is set, else vertex fog
  FogTable fogTable = FogTable::None;
  uint32_t fogColour = 0;
  float fogStart = 0, fogEnd = 1, fogDensity = 1;  // exp modes use w; linear uses depth
  bool dither = false;
  uint32_t planeMask = 0xFFFFFF;  // RGB bits that may be written
  Cull cull = Cull::None;
  // Clip rectangle (inclusive left/top, exclusive right/bottom); empty means the whole target.
  int clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
  const uint8_t* fogByW = nullptr;  // FogTable::ByW's 64 entries (kept by the caller while it draws)
  // The vertices' specular colour drawn as a second, additive pass over each pixel would draw
  // it, in this one: the pixel is quantised (and dithered) and masked as it is written, read
  // back, the specular colour added to it (faded by the pixel's own fog amount towards
  // `addedFogColour` when `addedFog`, which needs fog on), and the sum quantised and written
  // in its place. Takes the place of `specular`, which is then ignored. The same pixels as
  // the two passes wherever the second pass finds this triangle's own depth.
  bool addedPass = false;
  bool addedFog = false;
  uint32_t addedFogColour = 0;
};

struct Stats {
  uint64_t triangles = 0;
  uint64_t pixels = 0;  // pixels written
};

// Draws one triangle. `depth` may be null (no depth test or write).
void DrawTriangle(const ColourTarget& target, const DepthTarget* depth, const State& state,
                  const Vertex& a, const Vertex& b, const Vertex& c, Stats* stats = nullptr);

// Draws an indexed triangle list (3 indices per triangle); indices out of range are skipped.
void DrawIndexedTriangles(const ColourTarget& target, const DepthTarget* depth, const State& state,
                          const Vertex* vertices, int vertexCount, const uint16_t* indices,
                          int indexCount, Stats* stats = nullptr);

// Threads that share the rows of a large indexed batch (the caller's included); 0 or less
// chooses the machine's core count (the default). One thread draws everything on the caller.
void SetThreadCount(int count);
int ThreadCount();

// Pixels are shaded eight at a time where the processor allows it (the default) and one at a
// time otherwise; both give the very same pixels. WidePixels() tells whether the eight-pixel
// shader is in use.
void SetWidePixels(bool on);
bool WidePixels();

// Held drawing. While holding is on, DrawTriangle, DrawIndexedTriangles, FillColour and
// FillDepth are kept, in order, and drawn by DrawHeld() (also when holding is switched off):
// a back-end calls it before anything reads or changes what kept drawing uses (a target's
// pixels, a texture's texels or key maps, a target or texture freed) and before a picture is
// shown. Every pixel comes out as drawing at once gives it, but the kept drawing is first
// looked through for layers: a depth clear of the whole depth buffer starts one. A pixel whose
// first drawing in a later layer certainly replaces its colour whatever it was (a colour fill,
// or a triangle drawn without blending, alpha test or colour key, every colour bit written, and
// a depth test that passes against the clear) shows nothing of the earlier layers, so their
// triangles leave it out (the sky and the world behind a cockpit panel). The pixels written
// that a Stats counts are then those drawn. Holding is for one thread at a time.
void SetHolding(bool on);
bool Holding();
void DrawHeld();
// Whether held drawing uses this memory: a target's pixels or depth, or a texture level's texels
// or key map (then DrawHeld() must come before it is read or changed).
bool HeldUses(const void* memory);
// Whether held drawing leaves out what later layers replace (the default); off, it is drawn
// whole, as at once (tests compare the two).
void SetLeaveOutReplaced(bool on);
// Pixels held drawing has left out so far (a running count, for tests and benchmarks).
uint64_t HeldPixelsLeftOut();
// Test hook: while on, held drawing that leaves pixels out is also drawn whole from the same
// start (the whole drawing stays), and the pixels and depths where the two differ are counted
// (a running count).
void SetHeldCheck(bool on);
uint64_t HeldCheckMismatches();

// Fills the rectangle (clipped to the target) with the colour / the depth value.
void FillColour(const ColourTarget& target, int left, int top, int right, int bottom, uint32_t argb);
void FillDepth(const DepthTarget& depth, int left, int top, int right, int bottom, float z);

// The amount of fog (0 none .. 255 all) a FogTable::ByW table gives at 1/w `rhw`: 1/w of 1
// or more takes the first entry, 1/w of 0 or less (at or past the horizon, or not a number)
// and 1/w past the last entry's the last, and the rest lie between two entries, rounded.
int FogByRhw(const uint8_t* table, float rhw);

uint16_t PackColour(uint32_t argb, PixelLayout layout);
uint32_t UnpackColour(uint16_t pixel, PixelLayout layout);  // 0xFFRRGGBB, bits replicated
uint32_t ReadPixel(const ColourTarget& target, int x, int y);  // 0xFFRRGGBB
uint32_t ReadDepth(const DepthTarget& depth, int x, int y);     // the stored integer

// The texel the state's filters give at (u, v) for a level of detail (log2 of texels per
// pixel, bias included). Also tells whether the colour key removes the sample.
uint32_t SampleTexture(const Texture& texture, const State& state, float u, float v, float lod,
                       bool* keyed = nullptr);

}  // namespace raster
