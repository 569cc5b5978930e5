// The emulated 3D board: state of the combine units, texture units with their memory, the
// colour and depth buffers, and drawing through the software rasteriser.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>
#include <tuple>

#include "platform/glide.h"

namespace glideboard {

namespace {

struct Combine {
  int32_t func, factor, local, other;
};

struct TmuState {
  int32_t clampS = kClampWrap, clampT = kClampWrap;
  int32_t minFilter = kFilterPoint, magFilter = kFilterPoint;
  int32_t mipMode = kMipDisable;
  float lodBias = 0;
  int32_t rgbFunc = kFuncLocal, rgbFactor = kFactorZero;
  float detailMax = 0;
  bool sourceSet = false;
  uint32_t start = 0;
  GlideTexInfo info{};
  uint32_t palette[256] = {};
  uint64_t paletteId = 0;  // names the palette's contents (Board::palettes)
  std::vector<uint8_t> memory;
};

// Unit, start, largest and smallest level, format, white colour, key colour and, for a
// paletted format, the palette's id.
using DecodeKey = std::tuple<int, uint32_t, int32_t, int32_t, int32_t, bool, uint32_t, uint64_t>;

// A texture decoded from texture memory for the rasteriser, in the four forms a state may
// draw it in: with every level or the largest alone (mip-mapping off), and with its alpha or
// opaque. The forms never change once made: triangles held back to be drawn later keep
// pointing at them.
struct Decoded {
  DecodeKey key;
  std::vector<std::vector<uint32_t>> texels;
  std::vector<std::vector<uint8_t>> keyed;
  bool anyKeyed = false;              // some texel is removed by the colour key
  raster::Texture forms[2][2];        // [all levels][with alpha]
};
// At most this many decoded textures and palettes are kept; past them the kept ones are dropped.
constexpr size_t kDecodedKept = 512, kPalettesKept = 256;

// A triangle held back: its rasteriser state, its vertices and the texture it draws with.
struct Held {
  raster::State s;
  raster::Vertex v[3];
  const Decoded* texture = nullptr;
};

struct Board {
  Config config;
  std::vector<std::string> hidden;
  bool logging = false;
  std::vector<std::string> log;
  int opens = 0, closes = 0;
  int units = 1;

  bool open = false;
  WindowHandle window = nullptr;
  int width = 0, height = 0;
  int swaps = 0;
  std::vector<uint16_t> colour[2];
  int front = 0;  // index of the front colour buffer
  std::vector<uint32_t> depth;
  int32_t renderBuffer = kBufferBack;

  uint32_t constant = 0xFFFFFFFFu;
  int32_t blend[4] = {kBlendOne, kBlendZero, kBlendOne, kBlendZero};
  Combine colourCombine{kFuncLocal, kFactorZero, kLocalIterated, kOtherIterated};
  Combine alphaCombine{kFuncLocal, kFactorZero, kLocalIterated, kOtherIterated};
  int32_t alphaFunc = kCmpAlways, alphaRef = 0;
  int32_t chromaMode = 0;
  uint32_t chromaValue = 0;
  uint32_t clip[4] = {0, 0, 0, 0};
  bool rgbMask = true, depthMask = false;
  int32_t depthFunc = kCmpLess, depthMode = kDepthDisable, depthBias = 0;
  int32_t dither = 1;
  int32_t fogMode = kFogDisable;
  uint32_t fogColour = 0;
  uint8_t fogTable[kFogTableSize] = {};
  float lastFogDensity = 0;
  GlideVertex last[3] = {};
  TmuState tmu[2];
  std::map<DecodeKey, std::unique_ptr<Decoded>> decoded;
  // The palettes downloaded, each with its id (ids are never reused): a paletted texture is
  // decoded once for each palette it is drawn with, however often the palettes alternate.
  std::map<std::array<uint32_t, 256>, uint64_t> palettes;
  uint64_t nextPaletteId = 1;
  // The texture the last look-up found (consecutive triangles mostly share one); null when
  // nothing is remembered. Cleared with the entries of `decoded`.
  DecodeKey lastKey{};
  Decoded* lastDecoded = nullptr;
  // Triangles held back, in order, so that an added pass drawing them again can be drawn
  // with them (see DrawOrHold); drawn before anything that could see the buffers.
  std::vector<Held> held;
  size_t heldFold = 0;         // the first held triangle an added pass may still fold into
  bool folding = false;        // the last triangle was folded into a held one
  int lfbLocks = 0;            // while the buffers are locked nothing is held
  uint64_t calls = 0;          // entry points called
};

Board& B() {
  static Board board;
  return board;
}

void FlushHeld();
// Draws what the board holds, then what the rasteriser holds: before what they use goes or is read.
void DrawAllHeld() {
  FlushHeld();
  raster::DrawHeld();
}

std::string Arg(int32_t v) { return std::to_string(v); }
std::string Arg(uint32_t v) { return std::to_string(v); }
std::string Arg(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}
template <typename T>
std::string Arg(T*) {
  return "*";
}

// Every entry point notes its call first (and counts it: see PrepareState).
template <typename... A>
void Note(const char* name, A... args) {
  Board& b = B();
  ++b.calls;
  if (!b.logging) return;
  std::string line = name;
  ((line += " " + Arg(args)), ...);
  b.log.push_back(std::move(line));
}

int SideOfLod(int32_t lod) { return lod >= 0 && lod <= kLod1 ? 256 >> lod : 0; }
int BytesPerTexel(int32_t format) { return format < 8 ? 1 : 2; }
bool FormatHasAlpha(int32_t format) {
  return format == kTexArgb8332 || format == kTexArgb1555 || format == kTexArgb4444;
}

// Byte offset of level `lod` in a chain that starts at `largeLod`.
uint64_t LevelOffset(int32_t largeLod, int32_t lod, int32_t format) {
  uint64_t offset = 0;
  for (int32_t l = largeLod; l < lod && l <= kLod1; ++l) {
    uint64_t side = uint64_t(SideOfLod(l));
    offset += side * side * uint64_t(BytesPerTexel(format));
  }
  return offset;
}

uint32_t Replicate(uint32_t v, int bits) {
  uint32_t out = 0;
  for (int shift = 8 - bits; shift > -bits; shift -= bits) out |= shift >= 0 ? v << shift : v >> -shift;
  return out & 0xFF;
}

uint32_t DecodeTexel(int32_t format, const uint8_t* p, const uint32_t* palette) {
  uint32_t v = format < 8 ? p[0] : uint32_t(p[0] | (p[1] << 8));
  uint32_t a = 255, r = 0, g = 0, bl = 0;
  switch (format) {
    case kTexP8:
      return 0xFF000000u | (palette[v] & 0x00FFFFFFu);
    case kTexRgb565:
      r = Replicate(v >> 11, 5), g = Replicate((v >> 5) & 63, 6), bl = Replicate(v & 31, 5);
      break;
    case kTexArgb1555:
      a = (v & 0x8000) ? 255 : 0;
      r = Replicate((v >> 10) & 31, 5), g = Replicate((v >> 5) & 31, 5), bl = Replicate(v & 31, 5);
      break;
    case kTexArgb4444:
      a = ((v >> 12) & 15) * 17, r = ((v >> 8) & 15) * 17, g = ((v >> 4) & 15) * 17, bl = (v & 15) * 17;
      break;
    case kTexArgb8332:
      a = v >> 8, r = Replicate((v >> 5) & 7, 3), g = Replicate((v >> 2) & 7, 3), bl = Replicate(v & 3, 2);
      break;
    default:
      break;
  }
  return a << 24 | r << 16 | g << 8 | bl;
}

// Forgets the decoded textures of a unit that were read from its memory between `from` and
// `to` (bytes, the end excluded); all of the unit's by default.
void ForgetDecoded(int tmu, uint64_t from = 0, uint64_t to = UINT64_MAX) {
  DrawAllHeld();  // held drawing may use what is forgotten
  Board& b = B();
  b.lastDecoded = nullptr;
  for (auto it = b.decoded.begin(); it != b.decoded.end();) {
    const auto& [unit, start, largeLod, smallLod, format, white, key, palette] = it->first;
    int side = SideOfLod(smallLod);
    uint64_t end = uint64_t(start) + LevelOffset(largeLod, smallLod, format) +
                   uint64_t(side) * uint64_t(side) * uint64_t(BytesPerTexel(format));
    bool overlaps = unit == tmu && uint64_t(start) < to && from < end;
    it = overlaps ? b.decoded.erase(it) : std::next(it);
  }
}

// A level's key map; null when none of its texels is keyed.
const uint8_t* KeyMap(const Decoded& d, size_t level) {
  return d.keyed[level].empty() ? nullptr : d.keyed[level].data();
}

// The texture a unit's source names, decoded (white colour with the texels' alpha when
// `whiteColour`); null when nothing valid is bound.
Decoded* SourceTexture(int unit, bool whiteColour) {
  Board& b = B();
  TmuState& t = b.tmu[unit];
  if (!t.sourceSet) return nullptr;
  const GlideTexInfo& info = t.info;
  if (info.largeLod < 0 || info.smallLod > kLod1 || info.largeLod > info.smallLod) return nullptr;
  uint32_t key = b.chromaMode ? (b.chromaValue & 0x00FFFFFFu) : 0xFFFFFFFFu;
  DecodeKey k{unit, t.start, info.largeLod, info.smallLod, info.format, whiteColour, key,
              info.format == kTexP8 ? t.paletteId : 0};
  if (b.lastDecoded && b.lastKey == k) return b.lastDecoded;
  auto found = b.decoded.find(k);
  if (found != b.decoded.end()) {
    b.lastKey = k;
    return b.lastDecoded = found->second.get();
  }
  auto d = std::make_unique<Decoded>();
  d->key = k;
  int bpp = BytesPerTexel(info.format);
  for (int32_t lod = info.largeLod; lod <= info.smallLod; ++lod) {
    int side = SideOfLod(lod);
    uint64_t at = uint64_t(t.start) + LevelOffset(info.largeLod, lod, info.format);
    uint64_t bytes = uint64_t(side) * uint64_t(side) * uint64_t(bpp);
    if (at + bytes > t.memory.size()) return nullptr;
    std::vector<uint32_t> texels(size_t(side) * size_t(side));
    std::vector<uint8_t> keyed(texels.size());
    for (size_t i = 0; i < texels.size(); ++i) {
      uint32_t c = DecodeTexel(info.format, t.memory.data() + at + i * size_t(bpp), t.palette);
      keyed[i] = (c & 0x00FFFFFFu) == key ? 1 : 0;
      texels[i] = whiteColour ? (c | 0x00FFFFFFu) : c;
    }
    // Without a keyed texel the level needs no key map (and its samples skip the key look-ups).
    if (std::find(keyed.begin(), keyed.end(), 1) == keyed.end()) keyed.clear();
    d->texels.push_back(std::move(texels));
    d->keyed.push_back(std::move(keyed));
  }
  for (int all = 0; all < 2; ++all)
    for (int alpha = 0; alpha < 2; ++alpha) {
      raster::Texture& form = d->forms[all][alpha];
      for (size_t i = 0; i < (all ? d->texels.size() : 1); ++i) {
        int side = SideOfLod(info.largeLod + int32_t(i));
        form.levels.push_back({d->texels[i].data(), KeyMap(*d, i), side, side});
      }
      form.hasAlpha = alpha != 0;
    }
  for (const std::vector<uint8_t>& k : d->keyed) d->anyKeyed = d->anyKeyed || !k.empty();
  Decoded* out = d.get();
  if (b.decoded.size() >= kDecodedKept) {
    DrawAllHeld();  // held drawing may use the textures dropped
    b.decoded.clear();
  }
  b.decoded.emplace(k, std::move(d));
  b.lastKey = k;
  return b.lastDecoded = out;
}

// What one combine unit multiplies together.
struct Term {
  bool texture = false, iterated = false, constant = false, zero = false;
};

Term Evaluate(const Combine& c, bool alpha) {
  Term t;
  auto local = [&] { (c.local == kLocalConstant ? t.constant : t.iterated) = true; };
  if (c.func == kFuncZero) {
    t.zero = true;
    return t;
  }
  if (c.func == kFuncLocal || c.func == kFuncLocalAlpha) {
    local();
    return t;
  }
  if (c.other == kOtherTexture) t.texture = true;
  else if (c.other == kOtherConstant) t.constant = true;
  else t.iterated = true;
  switch (c.factor) {
    case kFactorZero:
      t = Term{};
      t.zero = true;
      break;
    case kFactorLocal:
    case kFactorLocalAlpha:
      local();
      break;
    case kFactorTextureAlpha:
      if (alpha) t.texture = true;  // the colour unit's texture-alpha factor is not modelled
      break;
    default:
      break;
  }
  return t;
}

uint32_t Channel(const Term& t, float iterated, uint32_t constant) {
  if (t.zero) return 0;
  float v = 255.0f;
  if (t.iterated) v = v * std::clamp(iterated, 0.0f, 255.0f) / 255.0f;
  if (t.constant) v = v * float(constant & 0xFF) / 255.0f;
  // lround of a value of 0 to 255: a half added in double is exact, and rounds halves up
  // (a value that is not a number gives 0).
  return v > 0 ? uint32_t(double(v) + 0.5) : 0;
}

raster::Compare CompareOf(int32_t func) {
  return func >= kCmpNever && func <= kCmpAlways ? raster::Compare(func + 1) : raster::Compare::Always;
}

// Depth is stored so that a greater value is nearer: compare functions are mirrored.
raster::Compare DepthCompareOf(int32_t func) {
  static const int32_t kMirror[8] = {kCmpNever, kCmpGreater, kCmpEqual, kCmpGreaterEqual,
                                     kCmpLess,  kCmpNotEqual, kCmpLessEqual, kCmpAlways};
  return CompareOf(func >= 0 && func < 8 ? kMirror[func] : kCmpAlways);
}

raster::BlendFactor BlendOf(int32_t f, bool source) {
  using BF = raster::BlendFactor;
  switch (f) {
    case kBlendZero: return BF::Zero;
    case kBlendSrcAlpha: return BF::SrcAlpha;
    case kBlendSrcColour: return source ? BF::DestColour : BF::SrcColour;
    case kBlendDstAlpha: return BF::DestAlpha;
    case kBlendOne: return BF::One;
    case kBlendOneMinusSrcAlpha: return BF::InvSrcAlpha;
    case kBlendOneMinusSrcColour: return source ? BF::InvDestColour : BF::InvSrcColour;
    case kBlendOneMinusDstAlpha: return BF::InvDestAlpha;
    case kBlendAlphaSaturate: return BF::SrcAlphaSat;
    default: return BF::One;
  }
}

// Our fog table spacing: entry i stands for w = 2^(i / 4) (the rasteriser's FogTable::ByW,
// which looks the table up at every pixel's w).
float FogIndexToW(int i) { return std::exp2(float(i) * 0.25f); }

void GenerateFog(uint8_t* table, float density, bool squared) {
  for (int i = 0; i < kFogTableSize; ++i) {
    float d = density * FogIndexToW(i);
    float f = 1.0f - std::exp(squared ? -d * d : -d);
    table[i] = uint8_t(std::clamp(std::lround(f * 255.0f), 0L, 255L));
  }
}

raster::ColourTarget Target(int buffer) {
  Board& b = B();
  raster::ColourTarget t;
  if (!b.open) return t;
  int index = buffer == kBufferFront ? b.front : 1 - b.front;
  t.pixels = reinterpret_cast<uint8_t*>(b.colour[index].data());
  t.width = b.width;
  t.height = b.height;
  t.pitch = b.width * 2;
  t.layout = raster::PixelLayout::Rgb565;
  return t;
}

raster::DepthTarget DepthBuffer() {
  Board& b = B();
  raster::DepthTarget d;
  d.data = reinterpret_cast<uint8_t*>(b.depth.data());
  d.width = b.width;
  d.height = b.height;
  d.pitch = b.width * 4;
  d.bits = 32;
  return d;
}

constexpr float kOowScale = 1.0f / 16.0f;  // 1/w of 16 (w = 1/16) is the nearest depth kept

// The combine terms of the board's state, which the vertices' colours follow.
struct Terms {
  Term colour, alpha;
  const Decoded* texture = nullptr;  // the texture the state draws with
};

bool MakeState(raster::State& s, Terms* terms);

// The state the last primitive was drawn with, and the count of calls when it was made.
struct Prepared {
  raster::State s;
  Terms terms;
  bool drawn = false;
  uint64_t calls = 0;
};

// Builds the rasteriser state of the board's current state; false when nothing is drawn.
// Called by the primitives alone: when nothing but the primitive itself was called since the
// last one (only calls change the state), the last one's state still holds.
bool PrepareState(raster::State& s, Terms* terms) {
  Board& b = B();
  static Prepared last;
  if (last.calls == 0 || b.calls != last.calls + 1) {
    last.drawn = MakeState(last.s, &last.terms);
  }
  last.calls = b.calls;
  s = last.s;
  *terms = last.terms;
  return last.drawn;
}

bool MakeState(raster::State& s, Terms* terms) {
  Board& b = B();
  s = raster::State{};
  if (!b.open) return false;
  Term colour = terms->colour = Evaluate(b.colourCombine, false);
  Term alpha = terms->alpha = Evaluate(b.alphaCombine, true);
  int unit = 0;
  if (b.units > 1 && b.tmu[0].rgbFunc == kFuncBlend && b.tmu[0].detailMax >= 0.5f) unit = 1;
  Decoded* tex = nullptr;
  if (colour.texture || alpha.texture) tex = SourceTexture(unit, !colour.texture);
  // A texture that gives only alpha changes nothing where its texels are all opaque (a format
  // without alpha) and none is keyed, nor where alpha is not used (no alpha test, no blend by
  // source alpha) and none is keyed: it is then left out (an untextured triangle draws
  // faster), as with the lit surfaces' added highlights.
  auto bySourceAlpha = [](raster::BlendFactor f) {
    return f == raster::BlendFactor::SrcAlpha || f == raster::BlendFactor::InvSrcAlpha ||
           f == raster::BlendFactor::SrcAlphaSat;
  };
  if (tex && !colour.texture && !tex->anyKeyed) {
    bool alphaUsed = b.alphaFunc != kCmpAlways || bySourceAlpha(BlendOf(b.blend[0], true)) ||
                     bySourceAlpha(BlendOf(b.blend[1], false));
    if (!alphaUsed || !FormatHasAlpha(b.tmu[unit].info.format)) tex = nullptr;
  }
  terms->texture = tex;
  if (tex) {
    const TmuState& t = b.tmu[unit];
    // Without mip-mapping only the largest level is used.
    s.texture = &tex->forms[t.mipMode != kMipDisable][alpha.texture && FormatHasAlpha(t.info.format)];
    s.textureBlend = colour.texture && !alpha.texture ? raster::TextureBlend::Modulate
                                                      : raster::TextureBlend::ModulateAlpha;
    bool bilinearMin = t.minFilter == kFilterBilinear;
    s.mag = t.magFilter == kFilterBilinear ? raster::Filter::Linear : raster::Filter::Nearest;
    if (t.mipMode == kMipDisable) s.min = bilinearMin ? raster::Filter::Linear : raster::Filter::Nearest;
    else s.min = bilinearMin ? raster::Filter::LinearMipNearest : raster::Filter::MipNearest;
    s.addressU = t.clampS == kClampClamp ? raster::Address::Clamp : raster::Address::Wrap;
    s.addressV = t.clampT == kClampClamp ? raster::Address::Clamp : raster::Address::Wrap;
    s.lodBias = t.lodBias;
    s.colourKey = b.chromaMode != 0;
  }
  s.perspective = true;
  s.zEnable = b.depthMode != kDepthDisable;
  s.zWrite = b.depthMask;
  s.zFunc = DepthCompareOf(b.depthFunc);
  s.alphaTest = b.alphaFunc != kCmpAlways;
  s.alphaFunc = CompareOf(b.alphaFunc);
  s.alphaRef = b.alphaRef;
  s.src = BlendOf(b.blend[0], true);
  s.dst = BlendOf(b.blend[1], false);
  s.blend = !(s.src == raster::BlendFactor::One && s.dst == raster::BlendFactor::Zero);
  s.fog = b.fogMode != kFogDisable;
  s.fogTable = raster::FogTable::ByW;
  s.fogByW = b.fogTable;
  s.fogColour = b.fogColour;
  s.dither = b.dither != 0;
  s.planeMask = b.rgbMask ? 0xFFFFFFu : 0;
  s.cull = raster::Cull::None;
  s.clipLeft = int(b.clip[0]);
  s.clipTop = int(b.clip[1]);
  s.clipRight = int(b.clip[2]);
  s.clipBottom = int(b.clip[3]);
  return s.clipRight > s.clipLeft && s.clipBottom > s.clipTop;  // else nothing inside
}

// The rasteriser vertex of a board vertex under the state PrepareState made.
raster::Vertex PrepareVertex(const Terms& terms, const GlideVertex& v) {
  Board& b = B();
  const Term &colour = terms.colour, &alpha = terms.alpha;
  uint32_t k = b.constant;
  raster::Vertex r;
  r.x = v.x;
  r.y = v.y;
  float z = b.depthMode == kDepthZ ? 1.0f - v.ooz / 65535.0f : v.oow * kOowScale;
  r.z = std::clamp(z - float(b.depthBias) / 65536.0f, 0.0f, 1.0f);
  r.rhw = v.oow > 0 ? v.oow : 1.0f;
  uint32_t red = Channel(colour, v.r, k >> 16), green = Channel(colour, v.g, k >> 8), blue = Channel(colour, v.b, k);
  uint32_t a = Channel(alpha, v.a, k >> 24);
  r.diffuse = a << 24 | red << 16 | green << 8 | blue;
  float w = v.oow != 0 ? 1.0f / v.oow : 0.0f;
  r.u = v.tmu[0].sow * w / 256.0f;
  r.v = v.tmu[0].tow * w / 256.0f;
  return r;
}


// Builds the rasteriser state and vertices for a triangle of board vertices.
bool Prepare(raster::State& s, raster::Vertex* out, const GlideVertex* const* in, int n, Terms* terms) {
  if (!PrepareState(s, terms)) return false;
  for (int i = 0; i < n; ++i) out[i] = PrepareVertex(*terms, *in[i]);
  return true;
}

void DrawRaster(const raster::State& s, const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c) {
  raster::ColourTarget target = Target(B().renderBuffer);
  raster::DepthTarget depth = DepthBuffer();
  raster::DrawTriangle(target, &depth, s, a, b, c);
}

// ---- added passes ------------------------------------------------------------------------
//
// Lit surfaces often come twice: drawn opaque, then drawn again with only their highlight
// colour, added to what is there. Drawn as two passes every pixel is shaded twice; the
// rasteriser's added pass (raster::State::addedPass) gives the very same pixels in one. So
// opaque triangles are held back rather than drawn at once, and an additive triangle that
// draws a held one again, with nothing between them that could tell, is folded into it. The
// held triangles are drawn, in order, before anything that is not held or folded, and before
// anything that reads or changes the buffers, the fog table or the decoded textures.
//
// Folding keeps every pixel of the two passes as long as the second pass finds the
// triangle's own depth where the first wrote it: the first writes depth and passes on equal
// depth, so the added pass is dropped exactly where a later triangle came strictly nearer
// (it would be drawn over the sum as over the lit colour alone). A later held triangle at
// the very same depth over the same pixel (coplanar surfaces drawn without a depth bias)
// would take the sum's place where the two passes add the highlight over it.

constexpr size_t kHeldMost = 4096;

// A triangle drawn opaque, writing depth and passing on equal depth: one an added pass may
// follow.
bool Holdable(const raster::State& s) {
  using C = raster::Compare;
  return !s.blend && !s.specular && !s.addedPass && s.zEnable && s.zWrite &&
         (s.zFunc == C::GreaterEqual || s.zFunc == C::Equal);
}

// An added pass: its colour added to the stored one, taken from the vertices alone (a
// texture, if any, gives it only alpha: its texels are white).
bool Additive(const raster::State& s, const Terms& terms) {
  return s.blend && s.src == raster::BlendFactor::One && s.dst == raster::BlendFactor::One && !s.specular &&
         !s.addedPass && !terms.colour.texture;
}

// The same screen triangle, depth, texture coordinates and vertex alpha.
bool SameTriangle(const raster::Vertex* a, const raster::Vertex* b) {
  for (int k = 0; k < 3; ++k) {
    const raster::Vertex &p = a[k], &q = b[k];
    if (std::memcmp(&p.x, &q.x, sizeof p.x) || std::memcmp(&p.y, &q.y, sizeof p.y) ||
        std::memcmp(&p.z, &q.z, sizeof p.z) || std::memcmp(&p.rhw, &q.rhw, sizeof p.rhw) ||
        std::memcmp(&p.u, &q.u, sizeof p.u) || std::memcmp(&p.v, &q.v, sizeof p.v) ||
        (p.diffuse >> 24) != (q.diffuse >> 24))
      return false;
  }
  return true;
}

// Whether the alpha test keeps every pixel of a triangle: its alpha is the same everywhere
// (no texture alpha, one vertex alpha) and passes.
bool KeepsAll(const raster::State& s, const raster::Vertex* v) {
  if (!s.alphaTest) return true;
  using TB = raster::TextureBlend;
  int a = 0;
  if (s.texture && s.texture->hasAlpha) return false;
  if (s.texture && (s.textureBlend == TB::Decal || s.textureBlend == TB::DecalMask || s.textureBlend == TB::Copy)) {
    a = 255;
  } else if (s.alphaShading == 2) {
    a = 255;
  } else {
    a = int(v[0].diffuse >> 24);
    if (s.alphaShading == 0 && (int(v[1].diffuse >> 24) != a || int(v[2].diffuse >> 24) != a)) return false;
  }
  int ref = s.alphaRef;
  switch (s.alphaFunc) {
    case raster::Compare::Never: return false;
    case raster::Compare::Less: return a < ref;
    case raster::Compare::Equal: return a == ref;
    case raster::Compare::LessEqual: return a <= ref;
    case raster::Compare::Greater: return a > ref;
    case raster::Compare::NotEqual: return a != ref;
    case raster::Compare::GreaterEqual: return a >= ref;
    case raster::Compare::Always: return true;
  }
  return false;
}

// Whether the added pass `s` over the held triangle `h` covers the pixels the held one wrote
// and no others, fogged by the same amounts.
bool Foldable(const Held& h, const raster::State& s, const raster::Vertex* v, const Decoded* texture) {
  const raster::State& p = h.s;
  if (p.zFunc != s.zFunc || !s.zEnable || p.zBias != s.zBias || p.droppedWritesDepth != s.droppedWritesDepth ||
      p.perspective != s.perspective || p.flatShade != s.flatShade || p.alphaShading != s.alphaShading ||
      p.clipLeft != s.clipLeft || p.clipTop != s.clipTop || p.clipRight != s.clipRight ||
      p.clipBottom != s.clipBottom || p.dither != s.dither || p.planeMask != s.planeMask || p.cull != s.cull)
    return false;
  if (s.fog && !(p.fog && p.fogTable == s.fogTable && p.fogByW == s.fogByW && p.fogStart == s.fogStart &&
                 p.fogEnd == s.fogEnd && p.fogDensity == s.fogDensity))
    return false;
  // Pixels the alpha test or the colour key removes: the same texels of the same texture
  // decide them in both (the added pass's white texels have the lit pass's alpha and keys).
  bool keys = (p.colourKey && h.texture && h.texture->anyKeyed) || (s.colourKey && texture && texture->anyKeyed);
  if (!keys && KeepsAll(p, h.v) && KeepsAll(s, v)) return true;
  if (!h.texture || !texture || !p.texture || !s.texture) return false;
  DecodeKey a = h.texture->key, b = texture->key;
  std::get<5>(a) = std::get<5>(b) = false;  // the colour aside
  return a == b && p.texture->levels.size() == s.texture->levels.size() &&
         p.texture->hasAlpha == s.texture->hasAlpha && p.textureBlend == s.textureBlend && p.mag == s.mag &&
         p.min == s.min && p.addressU == s.addressU && p.addressV == s.addressV && p.lodBias == s.lodBias &&
         p.alphaTest == s.alphaTest && p.alphaFunc == s.alphaFunc && p.alphaRef == s.alphaRef &&
         p.colourKey == s.colourKey;
}

// Folds an added pass into the held triangle it draws again; false when none can take it.
bool Fold(const raster::State& s, const raster::Vertex* v, const Decoded* texture) {
  Board& b = B();
  for (size_t i = b.heldFold; i < b.held.size(); ++i) {
    Held& h = b.held[i];
    if (!SameTriangle(h.v, v)) continue;
    if (h.s.addedPass || !Foldable(h, s, v, texture)) return false;
    h.s.addedPass = true;
    h.s.addedFog = s.fog;
    h.s.addedFogColour = s.fogColour;
    for (int k = 0; k < 3; ++k) h.v[k].specular = (h.v[k].specular & 0xFF000000u) | (v[k].diffuse & 0x00FFFFFFu);
    b.heldFold = i + 1;
    b.folding = true;
    return true;
  }
  return false;
}

// Draws the held triangles, in order.
void FlushHeld() {
  Board& b = B();
  for (const Held& h : b.held) DrawRaster(h.s, h.v[0], h.v[1], h.v[2]);
  b.held.clear();
  b.heldFold = 0;
  b.folding = false;
}

// Draws a triangle, or holds it back, or folds it into one held.

void DrawOrHold(const raster::State& s, const raster::Vertex* v, const Terms& terms) {
  Board& b = B();
  if (b.lfbLocks == 0) {
    if (!b.held.empty() && Additive(s, terms) && Fold(s, v, terms.texture)) return;
    if (Holdable(s)) {
      if (b.held.size() >= kHeldMost) FlushHeld();
      // An added pass draws again the triangles drawn since the last one: those before them
      // are not looked at.
      if (b.folding) b.heldFold = b.held.size(), b.folding = false;
      b.held.push_back({s, {v[0], v[1], v[2]}, terms.texture});
      return;
    }
  }
  FlushHeld();
  DrawRaster(s, v[0], v[1], v[2]);
}

// The window's pixels get the front buffer (nothing without an SDL window).
void Present() {
  Board& b = B();
  if (!b.window || !WindowNativeHandle(b.window)) return;
  raster::ColourTarget t = Target(kBufferFront);
  // Mended: on the window thread, which owns SDL's video (see WindowPresentPixels).
  WindowPresentPixels(b.window, t.pixels, t.width, t.height, t.pitch, SDL_PIXELFORMAT_RGB565);
}

void ResetState() {
  DrawAllHeld();  // held drawing may use the decoded textures, which go
  Board& b = B();
  std::vector<uint8_t> memory[2] = {std::move(b.tmu[0].memory), std::move(b.tmu[1].memory)};
  b.tmu[0] = TmuState{};
  b.tmu[1] = TmuState{};
  b.tmu[0].memory = std::move(memory[0]);
  b.tmu[1].memory = std::move(memory[1]);
  b.constant = 0xFFFFFFFFu;
  b.colourCombine = {kFuncLocal, kFactorZero, kLocalIterated, kOtherIterated};
  b.alphaCombine = {kFuncLocal, kFactorZero, kLocalIterated, kOtherIterated};
  b.alphaFunc = kCmpAlways;
  b.alphaRef = 0;
  b.chromaMode = 0;
  b.depthFunc = kCmpLess;
  b.depthMode = kDepthDisable;
  b.depthBias = 0;
  b.depthMask = false;
  b.rgbMask = true;
  b.fogMode = kFogDisable;
  b.decoded.clear();
  b.lastDecoded = nullptr;
}

// ---- entry points ---------------------------------------------------------------------

void grAlphaBlendFunction(int32_t rs, int32_t rd, int32_t as, int32_t ad) {
  Note("grAlphaBlendFunction", rs, rd, as, ad);
  B().blend[0] = rs, B().blend[1] = rd, B().blend[2] = as, B().blend[3] = ad;
}
void grAlphaCombine(int32_t func, int32_t factor, int32_t local, int32_t other, int32_t invert) {
  Note("grAlphaCombine", func, factor, local, other, invert);
  B().alphaCombine = {func, factor, local, other};
}
void grAlphaTestFunction(int32_t func) {
  Note("grAlphaTestFunction", func);
  B().alphaFunc = func;
}
void grAlphaTestReferenceValue(int32_t value) {
  Note("grAlphaTestReferenceValue", value);
  B().alphaRef = value & 0xFF;
}
void grBufferClear(uint32_t colour, int32_t alpha, int32_t depth) {
  Note("grBufferClear", colour, alpha, depth);
  FlushHeld();
  Board& b = B();
  if (!b.open) return;
  int l = int(b.clip[0]), t = int(b.clip[1]), r = int(b.clip[2]), bo = int(b.clip[3]);
  if (b.rgbMask) raster::FillColour(Target(b.renderBuffer), l, t, r, bo, colour);
  if (b.depthMask) raster::FillDepth(DepthBuffer(), l, t, r, bo, 1.0f - float(depth & 0xFFFF) / 65535.0f);
}
void grBufferSwap(int32_t interval) {
  Note("grBufferSwap", interval);
  FlushHeld();
  Board& b = B();
  if (!b.open) return;
  raster::DrawHeld();
  b.front = 1 - b.front;
  ++b.swaps;
  Present();
}
void grChromakeyMode(int32_t mode) {
  Note("grChromakeyMode", mode);
  B().chromaMode = mode;
}
void grChromakeyValue(uint32_t colour) {
  Note("grChromakeyValue", colour);
  B().chromaValue = colour;
}
void grClipWindow(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  Note("grClipWindow", x0, y0, x1, y1);
  Board& b = B();
  // The window's maximum corner is exclusive.
  b.clip[0] = std::min<uint32_t>(x0, uint32_t(b.width));
  b.clip[1] = std::min<uint32_t>(y0, uint32_t(b.height));
  b.clip[2] = std::min<uint32_t>(x1, uint32_t(b.width));
  b.clip[3] = std::min<uint32_t>(y1, uint32_t(b.height));
}
void grColorCombine(int32_t func, int32_t factor, int32_t local, int32_t other, int32_t invert) {
  Note("grColorCombine", func, factor, local, other, invert);
  B().colourCombine = {func, factor, local, other};
}
void grColorMask(int32_t rgb, int32_t alpha) {
  Note("grColorMask", rgb, alpha);
  B().rgbMask = rgb != 0;
}
void grConstantColorValue(uint32_t colour) {
  Note("grConstantColorValue", colour);
  B().constant = colour;
}
void grDepthBiasLevel(int32_t level) {
  Note("grDepthBiasLevel", level);
  B().depthBias = level;
}
void grDepthBufferFunction(int32_t func) {
  Note("grDepthBufferFunction", func);
  B().depthFunc = func;
}
void grDepthBufferMode(int32_t mode) {
  Note("grDepthBufferMode", mode);
  B().depthMode = mode;
}
void grDepthMask(int32_t on) {
  Note("grDepthMask", on);
  B().depthMask = on != 0;
}
void grDitherMode(int32_t mode) {
  Note("grDitherMode", mode);
  B().dither = mode;
}
void grDrawLine(const GlideVertex* a, const GlideVertex* b) {
  Note("grDrawLine");
  B().last[0] = *a, B().last[1] = *b;
  // A line is a quad one pixel wide around the segment.
  float dx = b->x - a->x, dy = b->y - a->y, len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0)) return;
  float nx = -dy / len * 0.5f, ny = dx / len * 0.5f;
  GlideVertex q[4] = {*a, *a, *b, *b};
  q[0].x += nx, q[0].y += ny, q[1].x -= nx, q[1].y -= ny;
  q[2].x -= nx, q[2].y -= ny, q[3].x += nx, q[3].y += ny;
  const GlideVertex* in[4] = {&q[0], &q[1], &q[2], &q[3]};
  raster::State s;
  raster::Vertex v[4];
  Terms terms;
  if (!Prepare(s, v, in, 4, &terms)) return;
  FlushHeld();
  DrawRaster(s, v[0], v[1], v[2]);
  DrawRaster(s, v[0], v[2], v[3]);
}
void grDrawPoint(const GlideVertex* a) {
  Note("grDrawPoint");
  B().last[0] = *a;
  GlideVertex q[4] = {*a, *a, *a, *a};
  q[0].x -= 0.5f, q[0].y -= 0.5f, q[1].x += 0.5f, q[1].y -= 0.5f;
  q[2].x += 0.5f, q[2].y += 0.5f, q[3].x -= 0.5f, q[3].y += 0.5f;
  const GlideVertex* in[4] = {&q[0], &q[1], &q[2], &q[3]};
  raster::State s;
  raster::Vertex v[4];
  Terms terms;
  if (!Prepare(s, v, in, 4, &terms)) return;
  FlushHeld();
  DrawRaster(s, v[0], v[1], v[2]);
  DrawRaster(s, v[0], v[2], v[3]);
}
void grDrawTriangle(const GlideVertex* a, const GlideVertex* b, const GlideVertex* c) {
  Note("grDrawTriangle");
  B().last[0] = *a, B().last[1] = *b, B().last[2] = *c;
  const GlideVertex* in[3] = {a, b, c};
  raster::State s;
  raster::Vertex v[3];
  Terms terms;
  if (!Prepare(s, v, in, 3, &terms)) return;
  DrawOrHold(s, v, terms);
}
void grFogColorValue(uint32_t colour) {
  Note("grFogColorValue", colour);
  B().fogColour = colour & 0x00FFFFFFu;
}
void grFogMode(int32_t mode) {
  Note("grFogMode", mode);
  B().fogMode = mode;
}
void grFogTable(const uint8_t* table) {
  Note("grFogTable");
  FlushHeld();  // the held triangles' fog reads the table
  std::memcpy(B().fogTable, table, kFogTableSize);
}
void grGlideInit() {
  Note("grGlideInit");
  Board& b = B();
  ResetState();
  b.units = std::clamp(b.config.texelUnits, 1, 2);
  for (int u = 0; u < 2; ++u) b.tmu[u].memory.assign(u < b.units ? b.config.texMax[u] : 0, 0);
}
void grSstWinClose();
void grGlideShutdown() {
  Note("grGlideShutdown");
  grSstWinClose();
  ResetState();
}
int32_t grLfbLock(int32_t type, int32_t buffer, int32_t writeMode, int32_t origin, int32_t pipeline, GlideLfbInfo* info) {
  Note("grLfbLock", type, buffer, writeMode, origin, pipeline);
  FlushHeld();
  Board& b = B();
  if (!b.open || !info || info->size != int32_t(sizeof(GlideLfbInfo))) return 0;
  raster::DrawHeld();
  ++b.lfbLocks;
  raster::ColourTarget t = Target(buffer);
  info->pixels = t.pixels;
  info->stride = t.pitch;
  info->writeMode = kLfbWriteMode565;
  info->origin = 0;
  return 1;
}
int32_t grLfbUnlock(int32_t type, int32_t buffer) {
  Note("grLfbUnlock", type, buffer);
  Board& b = B();
  if (b.lfbLocks > 0) --b.lfbLocks;
  return 1;
}
void grRenderBuffer(int32_t buffer) {
  Note("grRenderBuffer", buffer);
  FlushHeld();
  B().renderBuffer = buffer == kBufferFront ? kBufferFront : kBufferBack;
}
int32_t grSstQueryHardware(GlideHardwareInfo* info) {
  Note("grSstQueryHardware");
  const Config& c = B().config;
  std::memset(info, 0, sizeof *info);
  info->boardCount = std::clamp(c.boardCount, 0, 4);
  for (int i = 0; i < info->boardCount; ++i) {
    info->boards[i].type = c.boardType;
    if (c.boardType == 1) {
      info->boards[i].layoutB = {4, c.texelUnits};
    } else {
      info->boards[i].layoutA = {4, 2, c.texelUnits};
    }
  }
  return info->boardCount > 0 ? 1 : 0;
}
void grSstSelect(int32_t board) { Note("grSstSelect", board); }
void grSstWinClose() {
  Note("grSstWinClose");
  FlushHeld();
  raster::SetHolding(false);
  Board& b = B();
  b.lfbLocks = 0;
  b.open = false;
  b.window = nullptr;
  b.width = b.height = 0;
  b.colour[0].clear();
  b.colour[1].clear();
  b.depth.clear();
}
int32_t grSstWinOpen(WindowHandle window, int32_t resolution, int32_t refresh, int32_t colourFormat, int32_t origin,
                     int32_t colourBuffers, int32_t auxBuffers) {
  Note("grSstWinOpen", resolution, refresh, colourFormat, origin, colourBuffers, auxBuffers);
  FlushHeld();
  Board& b = B();
  if (b.config.failWindowOpens > 0) {
    --b.config.failWindowOpens;
    return 0;
  }
  int w = 0, h = 0;
  switch (resolution) {
    case 7: w = 640, h = 480; break;
    case 8: w = 800, h = 600; break;
    case 9: w = 960, h = 720; break;
    case 12: w = 1024, h = 768; break;
    default: return 0;
  }
  raster::DrawHeld();  // the buffers are made anew
  b.open = true;
  b.window = window;
  b.width = w;
  b.height = h;
  b.colour[0].assign(size_t(w) * size_t(h), 0);
  b.colour[1].assign(size_t(w) * size_t(h), 0);
  b.depth.assign(size_t(w) * size_t(h), 0);
  b.front = 0;
  b.clip[0] = b.clip[1] = 0;
  b.clip[2] = uint32_t(w);
  b.clip[3] = uint32_t(h);
  // Drawing is held until something reads it (raster.h): a layer drawn over another (the
  // cockpit over the world) spares the pixels it covers.
  raster::SetHolding(true);
  return 1;
}
void grTexClampMode(int32_t tmu, int32_t s, int32_t t) {
  Note("grTexClampMode", tmu, s, t);
  if (tmu < 0 || tmu > 1) return;
  B().tmu[tmu].clampS = s, B().tmu[tmu].clampT = t;
}
void grTexCombine(int32_t tmu, int32_t rgbFunc, int32_t rgbFactor, int32_t alphaFunc, int32_t alphaFactor,
                  int32_t rgbInvert, int32_t alphaInvert) {
  Note("grTexCombine", tmu, rgbFunc, rgbFactor, alphaFunc, alphaFactor, rgbInvert, alphaInvert);
  if (tmu < 0 || tmu > 1) return;
  B().tmu[tmu].rgbFunc = rgbFunc, B().tmu[tmu].rgbFactor = rgbFactor;
}
void grTexDetailControl(int32_t tmu, int32_t lodBias, int32_t scale, float maximum) {
  Note("grTexDetailControl", tmu, lodBias, scale, maximum);
  if (tmu < 0 || tmu > 1) return;
  B().tmu[tmu].detailMax = maximum;
}
void grTexDownloadMipMapLevel(int32_t tmu, uint32_t start, int32_t thisLod, int32_t largeLod, int32_t aspect,
                              int32_t format, int32_t evenOdd, const void* data) {
  Note("grTexDownloadMipMapLevel", tmu, start, thisLod, largeLod, aspect, format, evenOdd);
  Board& b = B();
  if (tmu < 0 || tmu > 1 || !data || thisLod < largeLod || thisLod > kLod1 || largeLod < 0) return;
  TmuState& t = b.tmu[tmu];
  int side = SideOfLod(thisLod);
  uint64_t bytes = uint64_t(side) * uint64_t(side) * uint64_t(BytesPerTexel(format));
  uint64_t at = uint64_t(start) + LevelOffset(largeLod, thisLod, format);
  // Memory below the unit's first address or past its end is never written.
  if (start < b.config.texMin[tmu] || at + bytes > t.memory.size()) {
    Note("error: download outside texture memory");
    return;
  }
  std::memcpy(t.memory.data() + at, data, bytes);
  // Only what was decoded from the bytes written is out of date: a texture loaded each frame
  // leaves the others decoded.
  ForgetDecoded(tmu, at, at + bytes);
}
void grTexDownloadTable(int32_t tmu, int32_t type, const void* data) {
  Note("grTexDownloadTable", tmu, type);
  if (tmu < 0 || tmu > 1 || type != kTablePalette || !data) return;
  Board& b = B();
  TmuState& t = b.tmu[tmu];
  std::memcpy(t.palette, data, sizeof t.palette);
  // The textures decoded with other palettes are kept (their keys name their palettes).
  std::array<uint32_t, 256> contents;
  std::memcpy(contents.data(), t.palette, sizeof t.palette);
  auto found = b.palettes.find(contents);
  if (found == b.palettes.end()) {
    if (b.palettes.size() >= kPalettesKept) {
      // Dropped palettes' textures go with them (the units' current ids stay unique).
      // The held triangles and the rasteriser's held drawing may use them: drawn first.
      DrawAllHeld();
      b.palettes.clear();
      for (auto it = b.decoded.begin(); it != b.decoded.end();)
        it = std::get<7>(it->first) != 0 ? b.decoded.erase(it) : std::next(it);
    }
    found = b.palettes.emplace(contents, b.nextPaletteId++).first;
  }
  t.paletteId = found->second;
  b.lastDecoded = nullptr;
}
void grTexFilterMode(int32_t tmu, int32_t minFilter, int32_t magFilter) {
  Note("grTexFilterMode", tmu, minFilter, magFilter);
  if (tmu < 0 || tmu > 1) return;
  B().tmu[tmu].minFilter = minFilter, B().tmu[tmu].magFilter = magFilter;
}
void grTexLodBiasValue(int32_t tmu, float bias) {
  Note("grTexLodBiasValue", tmu, bias);
  if (tmu < 0 || tmu > 1) return;
  B().tmu[tmu].lodBias = std::isfinite(bias) ? std::clamp(bias, -8.0f, 8.0f) : 0.0f;
}
uint32_t grTexMaxAddress(int32_t tmu) {
  Note("grTexMaxAddress", tmu);
  return tmu >= 0 && tmu < B().units ? B().config.texMax[tmu] : 0;
}
uint32_t grTexMinAddress(int32_t tmu) {
  Note("grTexMinAddress", tmu);
  return tmu >= 0 && tmu < B().units ? B().config.texMin[tmu] : 0;
}
void grTexMipMapMode(int32_t tmu, int32_t mode, int32_t lodBlend) {
  Note("grTexMipMapMode", tmu, mode, lodBlend);
  if (tmu < 0 || tmu > 1) return;
  B().tmu[tmu].mipMode = mode;
}
void grTexSource(int32_t tmu, uint32_t start, int32_t evenOdd, const GlideTexInfo* info) {
  Note("grTexSource", tmu, start, evenOdd);
  if (tmu < 0 || tmu > 1 || !info) return;
  TmuState& t = B().tmu[tmu];
  t.sourceSet = true;
  t.start = start;
  t.info = *info;
  t.info.data = nullptr;
}
uint32_t grTexTextureMemRequired(int32_t evenOdd, const GlideTexInfo* info) {
  Note("grTexTextureMemRequired", evenOdd);
  if (!info || info->largeLod < 0 || info->smallLod > kLod1 || info->largeLod > info->smallLod) return 0;
  return uint32_t(LevelOffset(info->largeLod, info->smallLod + 1, info->format));
}
void guFogGenerateExp(uint8_t* table, float density) {
  Note("guFogGenerateExp", density);
  B().lastFogDensity = density;
  GenerateFog(table, density, false);
}
void guFogGenerateExp2(uint8_t* table, float density) {
  Note("guFogGenerateExp2", density);
  B().lastFogDensity = density;
  GenerateFog(table, density, true);
}

void Unimplemented() {}

// Every exported name; the ones the board implements first.
struct Export {
  const char* name;
  GlideEntry entry;
};

#define GLIDE_EXPORT(name, bytes, result, params) {"_" #name "@" #bytes, reinterpret_cast<GlideEntry>(&name)},
const Export kImplemented[] = {GLIDE_BOARD_ENTRIES(GLIDE_EXPORT)};
#undef GLIDE_EXPORT

const char* const kOtherExports[] = {
    "_grAADrawLine@8", "_grAADrawPoint@4", "_grAADrawPolygon@12", "_grAADrawPolygonVertexList@8",
    "_grAADrawTriangle@24", "_grAlphaControlsITRGBLighting@4", "_grBufferNumPending@0", "_grCheckForRoom@4",
    "_grConstantColorValue4@16", "_grCullMode@4", "_grDisableAllEffects@0", "_grDrawPlanarPolygon@12",
    "_grDrawPlanarPolygonVertexList@8", "_grDrawPolygon@12", "_grDrawPolygonVertexList@8", "_grErrorSetCallback@4",
    "_grGammaCorrectionValue@4", "_grGlideGetState@4", "_grGlideGetVersion@4", "_grGlideSetState@4",
    "_grGlideShamelessPlug@4", "_grHints@8", "_grLfbConstantAlpha@4", "_grLfbConstantDepth@4",
    "_grLfbReadRegion@28", "_grLfbWriteColorFormat@4", "_grLfbWriteColorSwizzle@8", "_grLfbWriteRegion@32",
    "_grResetTriStats@0", "_grSplash@20", "_grSstControl@4", "_grSstIdle@0", "_grSstIsBusy@0", "_grSstOrigin@4",
    "_grSstPerfStats@4", "_grSstQueryBoards@4", "_grSstResetPerfStats@0", "_grSstScreenHeight@0",
    "_grSstScreenWidth@0", "_grSstStatus@0", "_grSstVRetraceOn@0", "_grSstVideoLine@0", "_grTexCalcMemRequired@16",
    "_grTexCombineFunction@8", "_grTexDownloadMipMap@16", "_grTexDownloadMipMapLevelPartial@40",
    "_grTexDownloadTablePartial@20", "_grTexMultibase@8", "_grTexMultibaseAddress@20", "_grTexNCCTable@8",
    "_grTriStats@8", "_gu3dfGetInfo@8", "_gu3dfLoad@8", "_guAADrawTriangleWithClip@12", "_guAlphaSource@4",
    "_guColorCombineFunction@4", "_guDrawPolygonVertexListWithClip@8", "_guDrawTriangleWithClip@12",
    "_guEncodeRLE16@16", "_guEndianSwapBytes@4", "_guEndianSwapWords@4", "_guFogGenerateLinear@12",
    "_guFogTableIndexToW@4", "_guTexAllocateMemory@60", "_guTexChangeAttributes@48", "_guTexCombineFunction@8",
    "_guTexCreateColorMipMap@0", "_guTexDownloadMipMap@12", "_guTexDownloadMipMapLevel@12",
    "_guTexGetCurrentMipMap@4", "_guTexGetMipMapInfo@4", "_guTexMemQueryAvail@4", "_guTexMemReset@0",
    "_guTexSource@4",
};

}  // namespace

void Configure(const Config& config) { B().config = config; }
const Config& CurrentConfig() { return B().config; }
void HideEntry(const std::string& name) {
  if (name.empty()) B().hidden.clear();
  else B().hidden.push_back(name);
}
void SetLogging(bool on) { B().logging = on; }
std::vector<std::string>& Log() { return B().log; }
int LibraryOpens() { return B().opens; }
int LibraryCloses() { return B().closes; }
bool WindowOpen() { return B().open; }
int WindowWidth() { return B().width; }
int WindowHeight() { return B().height; }
int SwapCount() { return B().swaps; }
raster::ColourTarget ColourBuffer(int buffer) {
  DrawAllHeld();
  return Target(buffer);
}
const std::vector<uint8_t>& TextureMemory(int tmu) { return B().tmu[tmu == 1 ? 1 : 0].memory; }
const uint32_t* Palette(int tmu) { return B().tmu[tmu == 1 ? 1 : 0].palette; }
float LastFogDensity() { return B().lastFogDensity; }
const GlideVertex* LastPrimitive() { return B().last; }

}  // namespace glideboard

struct GlideLibrary {
  int unused = 0;
};

GlideLibrary* GlideLibraryOpen(const char* fileName) {
  glideboard::Board& b = glideboard::B();
  if (!fileName || !b.config.libraryPresent || strcasecmp(fileName, "Glide2x.dll") != 0) return nullptr;
  ++b.opens;
  return new GlideLibrary;
}

GlideEntry GlideLibrarySymbol(GlideLibrary* library, const char* name) {
  glideboard::Board& b = glideboard::B();
  if (!library || !name) return nullptr;
  if (std::find(b.hidden.begin(), b.hidden.end(), name) != b.hidden.end()) return nullptr;
  for (const auto& e : glideboard::kImplemented)
    if (std::strcmp(e.name, name) == 0) return e.entry;
  for (const char* other : glideboard::kOtherExports)
    if (std::strcmp(other, name) == 0) return &glideboard::Unimplemented;
  return nullptr;
}

void GlideLibraryClose(GlideLibrary* library) {
  if (!library) return;
  ++glideboard::B().closes;
  delete library;
}
