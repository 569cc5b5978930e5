// The software rasteriser: edge functions in 28.4 fixed point with a top-left fill rule,
// solved once per row for the span of covered pixels; attributes from plane equations
// evaluated at each pixel's sample point (the row's part of each plane computed once per row,
// giving the very same sums). Pixel loops are specialised for the common state combinations;
// large batches share their blocks of rows among worker threads, each block drawn whole by one
// thread, so every pixel still sees the triangles in the order given and the picture does not
// depend on the count.
#include "platform/raster.h"

#include "platform/raster_internal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

namespace raster {

using namespace detail;

namespace {

// Nearest texel of a level.
uint32_t FetchNearest(const TextureLevel& l, const State& s, float u, float v, bool* keyed) {
  int i = AddressOf(Floor(u * float(l.width)), l.width, s.addressU);
  int j = AddressOf(Floor(v * float(l.height)), l.height, s.addressV);
  size_t at = size_t(j) * size_t(l.width) + size_t(i);
  *keyed = l.keyed && l.keyed[at];
  return l.texels[at];
}

// Bilinear sample of a level: texel centres at (i + 0.5) / size. Keyed texels take no part;
// the sample is keyed when they hold more than half the weight.
uint32_t FetchLinear(const TextureLevel& l, const State& s, float u, float v, bool* keyed) {
  float fs = u * float(l.width) - 0.5f, ft = v * float(l.height) - 0.5f;
  int i0 = Floor(fs), j0 = Floor(ft);
  float wx = fs - float(i0), wy = ft - float(j0);
  int is[2] = {AddressOf(i0, l.width, s.addressU), AddressOf(i0 + 1, l.width, s.addressU)};
  int js[2] = {AddressOf(j0, l.height, s.addressV), AddressOf(j0 + 1, l.height, s.addressV)};
  // Weights in 1/256 steps each way; the four add up to exactly 65536.
  int ax = Weight256(wx), ay = Weight256(wy);
  uint32_t w4[4] = {uint32_t((256 - ax) * (256 - ay)), uint32_t(ax * (256 - ay)), uint32_t((256 - ax) * ay),
                    uint32_t(ax * ay)};
  size_t at[4] = {size_t(js[0]) * size_t(l.width) + size_t(is[0]), size_t(js[0]) * size_t(l.width) + size_t(is[1]),
                  size_t(js[1]) * size_t(l.width) + size_t(is[0]), size_t(js[1]) * size_t(l.width) + size_t(is[1])};
  uint32_t used = 65536;
  if (l.keyed) {
    for (int k = 0; k < 4; ++k)
      if (l.keyed[at[k]]) {
        used -= w4[k];
        w4[k] = 0;
      }
  }
  // Keyed texels hold more than half the weight: the sample is keyed.
  *keyed = used < 32768;
  if (used == 0) return 0;
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    uint32_t sum = used / 2;
    for (int k = 0; k < 4; ++k) sum += ((l.texels[at[k]] >> sh) & 0xFF) * w4[k];
    out |= (used == 65536 ? sum >> 16 : sum / used) << sh;
  }
  return out;
}

uint32_t Lerp(uint32_t a, uint32_t b, float t) {
  int c[4];
  for (int k = 0; k < 4; ++k) {
    int sh = 24 - 8 * k;
    c[k] = Channel(float(Ch(a, sh)) + (float(Ch(b, sh)) - float(Ch(a, sh))) * t);
  }
  return Argb(c[0], c[1], c[2], c[3]);
}

Plane MakePlane(const float* xs, const float* ys, const float* vs, float invArea) {
  float dx1 = xs[1] - xs[0], dy1 = ys[1] - ys[0], dx2 = xs[2] - xs[0], dy2 = ys[2] - ys[0];
  float dv1 = vs[1] - vs[0], dv2 = vs[2] - vs[0];
  Plane p;
  p.a = (dv1 * dy2 - dv2 * dy1) * invArea;
  p.b = (dv2 * dx1 - dv1 * dx2) * invArea;
  p.c = vs[0] - p.a * xs[0] - p.b * ys[0];
  return p;
}

}  // namespace

int FogByRhw(const uint8_t* table, float rhw) {
  constexpr int kLast = 63;
  if (!(rhw > 0)) return table[kLast];
  if (rhw >= 1) return table[0];
  float index = std::max(-4.0f * detail::FogLog2(rhw), 0.0f);
  if (index >= float(kLast)) return table[kLast];
  int i = int(index);
  float f = index - float(i);
  return int(float(table[i]) * (1.0f - f) + float(table[i + 1]) * f + 0.5f);
}

uint16_t PackColour(uint32_t argb, PixelLayout layout) {
  return Pack(Ch(argb, 16), Ch(argb, 8), Ch(argb, 0), layout, -1);
}

uint32_t UnpackColour(uint16_t p, PixelLayout layout) {
  int r, g, b;
  if (layout == PixelLayout::Rgb565) {
    r = (p >> 11) & 31; g = (p >> 5) & 63; b = p & 31;
    return Argb(255, (r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
  }
  r = (p >> 10) & 31; g = (p >> 5) & 31; b = p & 31;
  return Argb(255, (r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2));
}

uint32_t ReadPixel(const ColourTarget& t, int x, int y) {
  DrawHeld();
  if (x < 0 || y < 0 || x >= t.width || y >= t.height) return 0;
  uint16_t p;
  std::memcpy(&p, t.pixels + size_t(y) * size_t(t.pitch) + size_t(x) * 2, 2);
  return UnpackColour(p, t.layout);
}

uint32_t ReadDepth(const DepthTarget& d, int x, int y) {
  DrawHeld();
  if (x < 0 || y < 0 || x >= d.width || y >= d.height) return 0;
  const uint8_t* row = d.data + size_t(y) * size_t(d.pitch);
  if (d.bits == 16) {
    uint16_t v;
    std::memcpy(&v, row + size_t(x) * 2, 2);
    return v;
  }
  uint32_t v;
  std::memcpy(&v, row + size_t(x) * 4, 4);
  return v;
}

namespace {

// Fills the rectangle with a value of T: the first row element by element, the others as
// copies of it. (Sharing large fills among the threads was slower: they are bound by memory,
// and the workers woken for them slept again before the next batch.)
template <typename T>
void FillRect(uint8_t* base, int pitch, int left, int top, int right, int bottom, T value) {
  if (left >= right || top >= bottom) return;
  const size_t bytes = size_t(right - left) * sizeof(T);
  uint8_t* first = base + size_t(top) * size_t(pitch) + size_t(left) * sizeof(T);
  for (size_t i = 0; i < bytes; i += sizeof(T)) std::memcpy(first + i, &value, sizeof(T));
  for (int y = top + 1; y < bottom; ++y)
    std::memmove(base + size_t(y) * size_t(pitch) + size_t(left) * sizeof(T), first, bytes);
}

void FillColourNow(const ColourTarget& t, int left, int top, int right, int bottom, uint32_t argb) {
  left = std::max(left, 0); top = std::max(top, 0);
  right = std::min(right, t.width); bottom = std::min(bottom, t.height);
  FillRect(t.pixels, t.pitch, left, top, right, bottom, PackColour(argb, t.layout));
}

void FillDepthNow(const DepthTarget& d, int left, int top, int right, int bottom, float z) {
  left = std::max(left, 0); top = std::max(top, 0);
  right = std::min(right, d.width); bottom = std::min(bottom, d.height);
  uint32_t q = Quantise01(z, d.bits);
  if (d.bits == 16)
    FillRect(d.data, d.pitch, left, top, right, bottom, uint16_t(q));
  else
    FillRect(d.data, d.pitch, left, top, right, bottom, q);
}

}  // namespace

uint32_t SampleTexture(const Texture& tex, const State& s, float u, float v, float lod, bool* keyedOut) {
  bool keyed = false;
  uint32_t out = 0;
  // Coordinates past any texture's repeat (or not numbers) sample at 0.
  if (!(u > -1e6f && u < 1e6f)) u = 0;
  if (!(v > -1e6f && v < 1e6f)) v = 0;
  if (!(lod > -1e6f && lod < 1e6f)) lod = 0;
  if (tex.levels.empty()) {
    if (keyedOut) *keyedOut = false;
    return 0xFFFFFFFF;
  }
  int count = int(tex.levels.size());
  if (lod <= 0) {
    const TextureLevel& l = tex.levels[0];
    out = s.mag == Filter::Nearest ? FetchNearest(l, s, u, v, &keyed) : FetchLinear(l, s, u, v, &keyed);
  } else {
    bool linear = false, mip = false, between = false;
    switch (s.min) {
      case Filter::Nearest: break;
      case Filter::Linear: linear = true; break;
      case Filter::MipNearest: mip = true; break;
      case Filter::MipLinear: mip = true; linear = true; break;
      case Filter::LinearMipNearest: mip = between = true; break;
      case Filter::LinearMipLinear: mip = between = linear = true; break;
    }
    auto fetch = [&](int level, bool* k) {
      const TextureLevel& l = tex.levels[size_t(level)];
      return linear ? FetchLinear(l, s, u, v, k) : FetchNearest(l, s, u, v, k);
    };
    if (!mip || count == 1) {
      out = fetch(0, &keyed);
    } else if (!between) {
      int level = std::min(Floor(lod + 0.5f), count - 1);
      out = fetch(level, &keyed);
    } else {
      int l0 = std::min(Floor(lod), count - 1);
      int l1 = std::min(l0 + 1, count - 1);
      float t = l0 == l1 ? 0.0f : lod - float(l0);
      bool k0 = false, k1 = false;
      uint32_t c0 = fetch(l0, &k0), c1 = fetch(l1, &k1);
      out = Lerp(c0, c1, t);
      keyed = t < 0.5f ? k0 : k1;
    }
  }
  if (!tex.hasAlpha) out |= 0xFF000000;
  if (keyedOut) *keyedOut = keyed;
  return out;
}

namespace {

inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Answers -1 when the triangle is dropped before it counts (bad or degenerate positions,
// culled), 0 when it counts but covers no pixel, 1 when it is ready to draw.
int SetUpTriangle(const ColourTarget& target, const DepthTarget* depth, const State& s, const Vertex* const v[3],
                  Setup* t) {
  // Fixed point positions, 1/16 pixel.
  int64_t fx[3], fy[3];
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y) || std::fabs(v[i]->x) > 1e6f || std::fabs(v[i]->y) > 1e6f)
      return -1;
    // Nearest 1/16, halves away from zero (llround): the double sum is exact, as a float's
    // 24 bits times 16 plus a half fit its 53.
    auto round16 = [](float p) {
      double d = double(p) * 16.0;
      return int64_t(d >= 0 ? d + 0.5 : d - 0.5);
    };
    fx[i] = round16(v[i]->x);
    fy[i] = round16(v[i]->y);
  }
  int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fy[1] - fy[0]) * (fx[2] - fx[0]);
  if (area == 0) return -1;
  // Positive area: clockwise on screen (y down).
  if (s.cull == Cull::Clockwise && area > 0) return -1;
  if (s.cull == Cull::CounterClockwise && area < 0) return -1;
  int order[3] = {0, 1, 2};
  if (area < 0) std::swap(order[1], order[2]);
  int64_t minX = std::min({fx[0], fx[1], fx[2]}), maxX = std::max({fx[0], fx[1], fx[2]});
  int64_t minY = std::min({fy[0], fy[1], fy[2]}), maxY = std::max({fy[0], fy[1], fy[2]});
  int clipL = 0, clipT = 0, clipR = target.width, clipB = target.height;
  if (s.clipRight > s.clipLeft && s.clipBottom > s.clipTop) {
    clipL = std::max(clipL, s.clipLeft); clipT = std::max(clipT, s.clipTop);
    clipR = std::min(clipR, s.clipRight); clipB = std::min(clipB, s.clipBottom);
  }
  if (depth) {
    clipR = std::min(clipR, depth->width);
    clipB = std::min(clipB, depth->height);
  }
  t->x0 = int(std::max<int64_t>(clipL, (minX + 15) >> 4));
  t->x1 = int(std::min<int64_t>(clipR - 1, maxX >> 4));
  t->y0 = int(std::max<int64_t>(clipT, (minY + 15) >> 4));
  t->y1 = int(std::min<int64_t>(clipB - 1, maxY >> 4));
  if (t->x0 > t->x1 || t->y0 > t->y1) return 0;
  for (int k = 0; k < 3; ++k) {
    int a = order[k], b = order[(k + 1) % 3];
    Edge& e = t->e[k];
    e.ax = fx[a]; e.ay = fy[a];
    e.dx = fx[b] - fx[a]; e.dy = fy[b] - fy[a];
    // Interior is where dx * (py - ay) - dy * (px - ax) > 0. Top edge: horizontal with the
    // interior below (dx > 0); left edge: the interior to its right (dy < 0).
    bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
    e.bias = topLeft ? 0 : -1;
  }

  // Plane equations from the snapped positions.
  float xs[3], ys[3];
  for (int i = 0; i < 3; ++i) { xs[i] = float(fx[i]) / 16.0f; ys[i] = float(fy[i]) / 16.0f; }
  float signedArea = float((xs[1] - xs[0]) * (ys[2] - ys[0]) - (ys[1] - ys[0]) * (xs[2] - xs[0]));
  float invArea = 1.0f / signedArea;
  auto plane = [&](auto get) {
    float vs[3] = {get(*v[0]), get(*v[1]), get(*v[2])};
    return MakePlane(xs, ys, vs, invArea);
  };
  const Vertex& first = *v[0];
  t->textured = s.texture && !s.texture->levels.empty();
  bool persp = t->persp = s.perspective;
  t->pz = plane([](const Vertex& q) { return q.z; });
  t->pw = plane([](const Vertex& q) { return q.rhw; });
  t->pu = plane([&](const Vertex& q) { return persp ? q.u * q.rhw : q.u; });
  t->pv = plane([&](const Vertex& q) { return persp ? q.v * q.rhw : q.v; });
  for (int k = 0; k < 4; ++k) {
    int sh = 24 - 8 * k;
    bool flat = s.flatShade || (k == 0 && s.alphaShading == 1);
    t->pc[k] = plane([&](const Vertex& q) {
      if (k == 0 && s.alphaShading == 2) return 255.0f;
      return float(Ch(flat ? first.diffuse : q.diffuse, sh));
    });
    // The specular alpha is the vertex fog, its colour the specular add: made only when used.
    if (k == 0 ? s.fog && s.fogTable == FogTable::None : s.specular || s.addedPass)
      t->pc[4 + k] = plane([&](const Vertex& q) { return float(Ch(s.flatShade ? first.specular : q.specular, sh)); });
  }
  // The level of detail matters with mip levels or when the two filters differ.
  auto linearMin = s.min == Filter::Linear || s.min == Filter::MipLinear || s.min == Filter::LinearMipLinear;
  bool mipMin = s.min != Filter::Nearest && s.min != Filter::Linear;
  t->needLod =
      t->textured && ((mipMin && s.texture->levels.size() > 1) || linearMin != (s.mag == Filter::Linear));
  t->texW = t->textured ? float(s.texture->levels[0].width) : 1.0f;
  t->texH = t->textured ? float(s.texture->levels[0].height) : 1.0f;
  if (t->textured) t->level0 = MakeLevel0(*s.texture, s);
  t->tableFog = s.fog && s.fogTable != FogTable::None && (s.fogTable != FogTable::ByW || s.fogByW);
  t->vertexFog = s.fog && s.fogTable == FogTable::None;
  t->fogR = Ch(s.fogColour, 16); t->fogG = Ch(s.fogColour, 8); t->fogB = Ch(s.fogColour, 0);
  t->mask16 = PackColour(s.planeMask, target.layout);
  t->bias = float(s.zBias) / 65536.0f;
  return 1;
}

// Batches covering fewer pixels than this are drawn on the calling thread alone.
constexpr double kShareCover = 8192;
// Shared batches are drawn in blocks of this many rows, each by one thread.
constexpr int kBlockRows = 8;
constexpr int kMaxBlocks = 0xFFFF;

std::atomic<bool> gWide{true};

// Calls span(y, xa, xb) for each row from `top` to `bottom` (inclusive) that the set-up
// triangle covers, with the pixels it covers there.
template <typename Span>
[[gnu::always_inline]] inline void WalkSpans(const Setup& t, int top, int bottom, Span&& span) {
  const int first = std::max(t.y0, top), last = std::min(t.y1, bottom);
  // Each edge's value at px = 0 is c = dx * (py - ay) + dy * ax + bias, rising by dx * 16 a row;
  // the span's end it gives is floor(c / (|dy| * 16)), kept as quotient and remainder and
  // stepped row by row (the same integers as dividing anew, without a division a row).
  struct Walk {
    int64_t q, r, d, stepQ, stepR, c, stepC;
  } walk[3];
  for (int k = 0; k < 3; ++k) {
    const Edge& e = t.e[k];
    Walk& w = walk[k];
    w.c = e.dx * (int64_t(first) * 16 - e.ay) + e.dy * e.ax + e.bias;
    w.stepC = e.dx * 16;
    w.d = (e.dy < 0 ? -e.dy : e.dy) * 16;
    if (w.d == 0) continue;
    w.q = FloorDiv(w.c, w.d);
    w.r = w.c - w.q * w.d;
    w.stepQ = FloorDiv(w.stepC, w.d);
    w.stepR = w.stepC - w.stepQ * w.d;
  }
  for (int y = first; y <= last; ++y) {
    // The span of the row: where all three edge functions are non-negative.
    int64_t xa = t.x0, xb = t.x1;
    for (int k = 0; k < 3; ++k) {
      Walk& w = walk[k];
      const int64_t dy = t.e[k].dy;
      if (dy == 0) {
        if (w.c < 0) xb = xa - 1;
        w.c += w.stepC;
        continue;
      }
      if (dy > 0) xb = std::min(xb, w.q);
      else xa = std::max(xa, -w.q);
      w.q += w.stepQ;
      w.r += w.stepR;
      if (w.r >= w.d) {
        w.r -= w.d;
        ++w.q;
      }
    }
    if (xa <= xb) span(y, int(xa), int(xb), y < last);
  }
}

// The pixels a later layer covers, which held drawing leaves out of the layer being drawn: for
// each row, its runs of covered pixels [start, end), in order. Null when nothing is left out.
struct Covered {
  std::vector<uint32_t> rowFirst;  // per row, where its runs start in `runs`; one more at the end
  std::vector<int32_t> runs;       // start, end, start, end, ...
  int height = 0;
};
const Covered* gCovered = nullptr;
std::atomic<uint64_t> gLeftOut{0};

// Draws the rows of a set-up triangle from `top` to `bottom` (inclusive); answers the pixels
// written. Every pixel is computed exactly as the one general formula gives it: the loops
// differ only in what they can leave out.
template <unsigned F>
uint64_t DrawRows(const ColourTarget& target, const DepthTarget* depth, const State& s, const Setup& t, int top,
                  int bottom) {
  Job j;
  j.target = &target;
  j.depth = depth;
  j.s = &s;
  j.t = &t;
  j.zTest = depth && s.zEnable;
  j.zWrite = j.zTest && s.zWrite;
  j.droppedDepth = s.droppedWritesDepth && j.zWrite;
  j.zBits = depth ? depth->bits : 16;
  j.room = depth ? std::min(target.width, depth->width) : target.width;
  WideTables tables;
  const SpanFn wide = gWide.load(std::memory_order_relaxed) ? WideSpan(F, j, &tables) : nullptr;
  const Covered* covered = gCovered;
  uint64_t count = 0, leftOut = 0;
  WalkSpans(t, top, bottom, [&](int y, int xa, int xb, bool more) {
    Row row;
    row.y = y;
    row.colour = target.pixels + size_t(y) * size_t(target.pitch);
    row.depth = depth ? depth->data + size_t(y) * size_t(depth->pitch) : nullptr;
    // Row parts of the planes: a * x + (b * y) + c, the same sums as the whole formula.
    const float fy = float(y);
    row.zb = t.pz.b * fy; row.wb = t.pw.b * fy; row.ub = t.pu.b * fy; row.vb = t.pv.b * fy;
    for (int k = 0; k < 8; ++k) row.cb[k] = t.pc[k].b * fy;
    if (more) {
      // The next row's pixels, near this row's span, asked for while this row is shaded: the
      // spans of small triangles are too short for the processor to see the next row coming.
      const uint8_t* next = row.colour + target.pitch;
      __builtin_prefetch(next + xa * 2);
      __builtin_prefetch(next + xb * 2);
      if (row.depth) {
        const int bytes = depth->bits == 16 ? 2 : 4;
        __builtin_prefetch(row.depth + depth->pitch + xa * bytes);
        __builtin_prefetch(row.depth + depth->pitch + xb * bytes);
      }
    }
    auto shade = [&](int from, int to) {
      if (wide) {
        count += wide(j, row, from, to);
      } else {
        for (int x = from; x <= to; ++x) count += ShadePixel<F>(j, row, x);
      }
    };
    if (!covered || y >= covered->height) {
      shade(xa, xb);
      return;
    }
    // Only the pixels between the covered runs: each one is shaded as it is in a whole span.
    const int32_t* run = covered->runs.data() + covered->rowFirst[size_t(y)];
    const int32_t* end = covered->runs.data() + covered->rowFirst[size_t(y) + 1];
    int x = xa;
    for (; run < end && x <= xb; run += 2) {
      if (run[1] <= x) continue;
      if (run[0] > xb) break;
      if (run[0] > x) shade(x, run[0] - 1);
      leftOut += uint64_t(std::min(run[1], xb + 1) - std::max(run[0], x));
      x = run[1];
    }
    if (x <= xb) shade(x, xb);
  });
  if (leftOut) gLeftOut.fetch_add(leftOut, std::memory_order_relaxed);
  return count;
}

using RowsFn = uint64_t (*)(const ColourTarget&, const DepthTarget*, const State&, const Setup&, int, int);

template <size_t... I>
constexpr std::array<RowsFn, sizeof...(I)> MakeRowsTable(std::index_sequence<I...>) {
  return {&DrawRows<unsigned(I)>...};
}
constexpr std::array<RowsFn, kLoopKinds> kRows = MakeRowsTable(std::make_index_sequence<kLoopKinds>{});

unsigned LoopKind(const Setup& t, const DepthTarget* depth, const State& s) {
  unsigned f = 0;
  if (t.textured) f |= kTex;
  if (depth && s.zEnable && depth->bits == 16) f |= kZ16;
  if (s.blend) f |= kBlend;
  if (s.fog) f |= kFog;
  if (s.specular || s.addedPass) f |= kSpec;
  return f;
}

// The workers that share the row blocks of large batches. One batch is in flight at a time.
// Blocks are taken one at a time from a common counter by whoever is free, the caller
// included, so a worker that wakes late or that the system holds back delays nobody; the
// caller returns once every block is drawn, watching briefly for the last ones before it
// sleeps. (Workers sleep as soon as nothing is left: on a busy machine, spinning for the next
// batch took the time from the caller.)
class Workers {
 public:
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
      ticket_.fetch_add(kTicketStep);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // Runs draw(0) .. draw(blocks - 1) (at most kMaxBlocks) on up to `threads` threads, the
  // caller's included.
  void Run(int threads, int blocks, const std::function<void(int)>& draw) {
    std::lock_guard<std::mutex> run(runMutex_);
    threads = std::min(threads, kMaxThreads);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      uint64_t current = ticket_.load(std::memory_order_relaxed) & ~uint64_t(kTicketStep - 1);
      while (int(threads_.size()) < threads - 1) {
        int index = int(threads_.size()) + 1;
        threads_.emplace_back([this, index, current] { Loop(index, current); });
      }
      draw_ = &draw;
      done_.store(0, std::memory_order_relaxed);
      uint64_t next = current + kTicketStep;
      // The cursor holds the batch, its block count and the next block to take, so whoever
      // takes a block reads all three at once and a worker still on an older batch takes
      // nothing from this one.
      cursor_.store((next / kTicketStep) << 32 | uint64_t(blocks) << 16, std::memory_order_release);
      ticket_.store(next | uint64_t(threads), std::memory_order_release);
    }
    // One worker is woken here; each one woken wakes the next while blocks are left, so the
    // caller pays for one wake-up, not one per worker.
    if (blocks > 1) wake_.notify_one();
    TakeBlocks(uint32_t(ticket_.load(std::memory_order_relaxed) / kTicketStep));
    auto allDone = [&] { return done_.load(std::memory_order_acquire) == blocks; };
    if (!Watch(allDone)) {
      std::unique_lock<std::mutex> lock(mutex_);
      finished_.wait(lock, allDone);
    }
  }

 private:
  static constexpr int kMaxThreads = 255;
  static constexpr uint64_t kTicketStep = 256;  // the low byte holds the thread count

  // Spins until `ready` holds or a short time has passed; answers whether it holds.
  template <typename Ready>
  static bool Watch(const Ready& ready) {
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
    for (int i = 1;; ++i) {
      if (ready()) return true;
      Pause();
      if (i % 64 == 0 && std::chrono::steady_clock::now() > until) return ready();
    }
  }
  static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
  }

  // Draws blocks of batch `batch` until none is left.
  void TakeBlocks(uint32_t batch) {
    uint64_t at = cursor_.load(std::memory_order_acquire);
    for (;;) {
      int blocks = int((at >> 16) & 0xFFFF), block = int(at & 0xFFFF);
      if (uint32_t(at >> 32) != batch || block >= blocks) return;
      if (!cursor_.compare_exchange_weak(at, at + 1, std::memory_order_acq_rel)) continue;
      // The block taken keeps its batch open, so the job is still there.
      (*draw_)(block);
      if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == blocks) {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_.notify_one();
      }
      at = cursor_.load(std::memory_order_acquire);
    }
  }

  // `seen`: the batch before the one the worker was started for.
  void Loop(int index, uint64_t seen) {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return (ticket_.load(std::memory_order_acquire) & ~uint64_t(kTicketStep - 1)) != seen; });
      }
      uint64_t ticket = ticket_.load(std::memory_order_acquire);
      seen = ticket & ~uint64_t(kTicketStep - 1);
      if (stop_.load(std::memory_order_relaxed)) return;
      uint32_t batch = uint32_t(ticket / kTicketStep);
      uint64_t at = cursor_.load(std::memory_order_acquire);
      if (uint32_t(at >> 32) == batch && (at & 0xFFFF) + 1 < ((at >> 16) & 0xFFFF)) wake_.notify_one();
      if (index < int(ticket & (kTicketStep - 1))) TakeBlocks(batch);
    }
  }

  std::mutex runMutex_, mutex_;
  std::condition_variable wake_, finished_;
  std::vector<std::thread> threads_;
  const std::function<void(int)>* draw_ = nullptr;
  std::atomic<int> done_{0};
  std::atomic<uint64_t> ticket_{0}, cursor_{0};
  std::atomic<bool> stop_{false};
};

Workers& TheWorkers() {
  static Workers workers;
  return workers;
}

std::atomic<int> gThreads{0};  // 0: not chosen yet

int DefaultThreads() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int(std::min(n, 16u));
}

void RunShared(int threads, int blocks, const std::function<void(int)>& draw) {
  TheWorkers().Run(std::min(threads, blocks), blocks, draw);
}

}  // namespace

void SetWidePixels(bool on) { gWide = on; }

bool WidePixels() { return gWide.load() && WideSupported(); }

void SetThreadCount(int count) { gThreads = count <= 0 ? DefaultThreads() : std::min(count, 64); }

int ThreadCount() {
  int n = gThreads.load();
  if (n == 0) {
    n = DefaultThreads();
    gThreads = n;
  }
  return n;
}

namespace {

void DrawTriangleNow(const ColourTarget& target, const DepthTarget* depth, const State& s, const Vertex& va,
                     const Vertex& vb, const Vertex& vc, Stats* stats) {
  const Vertex* v[3] = {&va, &vb, &vc};
  Setup t;
  int got = SetUpTriangle(target, depth, s, v, &t);
  if (got < 0) return;
  if (stats) ++stats->triangles;
  if (got == 0) return;
  uint64_t written = kRows[LoopKind(t, depth, s)](target, depth, s, t, t.y0, t.y1);
  if (stats) stats->pixels += written;
}

// A batch set up for sharing: its triangles that cover pixels, and for each block of rows
// the triangles that reach it, in the batch's order.
struct SharedBatch {
  std::vector<Setup> setups;
  std::vector<uint32_t> first;    // per block: where its triangles start in `members`
  std::vector<uint32_t> members;  // indices into `setups`
  std::vector<int> work;          // the blocks that have triangles
  std::vector<uint32_t> at;       // filling `members`
};

void DrawIndexedNow(const ColourTarget& target, const DepthTarget* depth, const State& state,
                    const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount, Stats* stats) {
  auto valid = [&](int i) {
    return indices[i] < vertexCount && indices[i + 1] < vertexCount && indices[i + 2] < vertexCount;
  };
  const int threads = ThreadCount();
  const int blocks = (std::max(target.height, 0) + kBlockRows - 1) / kBlockRows;
  bool share = threads > 1 && blocks > 1 && blocks <= kMaxBlocks;
  if (share) {
    // Worth sharing only when the batch covers enough pixels to pay for the hand-over.
    double cover = 0;
    for (int i = 0; i + 2 < indexCount && cover < kShareCover; i += 3) {
      if (!valid(i)) continue;
      const Vertex& a = vertices[indices[i]];
      const Vertex& b = vertices[indices[i + 1]];
      const Vertex& c = vertices[indices[i + 2]];
      double area = std::fabs(double(b.x - a.x) * double(c.y - a.y) - double(b.y - a.y) * double(c.x - a.x)) / 2;
      if (area == area) cover += area;
    }
    share = cover >= kShareCover;
  }
  if (!share) {
    for (int i = 0; i + 2 < indexCount; i += 3)
      if (valid(i))
        DrawTriangleNow(target, depth, state, vertices[indices[i]], vertices[indices[i + 1]],
                        vertices[indices[i + 2]], stats);
    return;
  }
  static std::mutex batchMutex;
  static SharedBatch batch;
  std::lock_guard<std::mutex> lock(batchMutex);
  SharedBatch& b = batch;
  b.setups.clear();
  for (int i = 0; i + 2 < indexCount; i += 3) {
    if (!valid(i)) continue;
    const Vertex* v[3] = {&vertices[indices[i]], &vertices[indices[i + 1]], &vertices[indices[i + 2]]};
    Setup t;
    int got = SetUpTriangle(target, depth, state, v, &t);
    if (got < 0) continue;
    if (stats) ++stats->triangles;
    if (got > 0) b.setups.push_back(t);
  }
  if (b.setups.empty()) return;
  // Deal the triangles to the blocks their rows reach, keeping their order.
  b.first.assign(size_t(blocks) + 1, 0);
  for (const Setup& t : b.setups)
    for (int blk = t.y0 / kBlockRows; blk <= t.y1 / kBlockRows; ++blk) ++b.first[size_t(blk) + 1];
  b.work.clear();
  for (int blk = 0; blk < blocks; ++blk) {
    if (b.first[size_t(blk) + 1]) b.work.push_back(blk);
    b.first[size_t(blk) + 1] += b.first[size_t(blk)];
  }
  b.members.resize(b.first[size_t(blocks)]);
  b.at.assign(b.first.begin(), b.first.end() - 1);
  for (uint32_t k = 0; k < uint32_t(b.setups.size()); ++k) {
    const Setup& t = b.setups[k];
    for (int blk = t.y0 / kBlockRows; blk <= t.y1 / kBlockRows; ++blk) b.members[b.at[size_t(blk)]++] = k;
  }
  const RowsFn rows = kRows[LoopKind(b.setups[0], depth, state)];
  std::atomic<uint64_t> pixels{0};
  RunShared(threads, int(b.work.size()), [&](int w) {
    int blk = b.work[size_t(w)];
    uint64_t n = 0;
    for (uint32_t k = b.first[size_t(blk)]; k < b.first[size_t(blk) + 1]; ++k)
      n += rows(target, depth, state, b.setups[b.members[k]], blk * kBlockRows, blk * kBlockRows + kBlockRows - 1);
    pixels.fetch_add(n, std::memory_order_relaxed);
  });
  if (stats) stats->pixels += pixels.load();
}

// ---- Held drawing ----------------------------------------------------------------------------

struct HeldCommand {
  enum Kind : uint8_t { kTriangle, kIndexed, kColour, kDepth } kind = kTriangle;
  ColourTarget target;
  DepthTarget depth;
  bool hasDepth = false, hasFog = false;
  State state;
  uint8_t fog[64] = {};  // the state's FogTable::ByW entries, which the caller need not keep
  std::vector<Vertex> vertices;
  std::vector<uint16_t> indices;
  Stats* stats = nullptr;
  int rect[4] = {};
  uint32_t colour = 0;
  float z = 0;
};

struct Held {
  std::atomic<bool> on{false}, leaveOut{true}, check{false};
  uint64_t mismatches = 0;
  bool drawing = false;
  // Kept commands are reused, their vectors keeping their room.
  std::vector<HeldCommand> commands;
  size_t count = 0;
  std::vector<uint8_t> layerOf;  // per command
  int layers = 0;                  // depth clears of the whole buffer among them
  std::vector<uint8_t> first;      // per pixel, while a layer is looked through: 0 untouched, 1 replaced, 2 not
  std::vector<Covered> replaced;   // per layer: the pixels its first drawing replaces
  Covered covered;                 // several layers' merged
  std::vector<std::pair<int32_t, int32_t>> rowRuns;
  uint64_t leftOut = 0;
};

Held& TheHeld() {
  static Held held;
  return held;
}

HeldCommand& Keep(HeldCommand::Kind kind, const ColourTarget* target, const DepthTarget* depth) {
  Held& h = TheHeld();
  if (h.count == h.commands.size()) h.commands.emplace_back();
  HeldCommand& c = h.commands[h.count++];
  c.kind = kind;
  c.target = target ? *target : ColourTarget{};
  c.hasDepth = depth != nullptr;
  c.depth = depth ? *depth : DepthTarget{};
  c.hasFog = false;
  c.stats = nullptr;
  c.vertices.clear();
  c.indices.clear();
  return c;
}

void KeepState(HeldCommand& c, const State& s) {
  c.state = s;
  c.hasFog = s.fogByW != nullptr;
  if (c.hasFog) std::memcpy(c.fog, s.fogByW, sizeof c.fog);
}

bool SameColour(const ColourTarget& a, const ColourTarget& b) {
  return a.pixels == b.pixels && a.width == b.width && a.height == b.height && a.pitch == b.pitch &&
         a.layout == b.layout;
}
bool SameDepth(const DepthTarget& a, const DepthTarget& b) {
  return a.data == b.data && a.width == b.width && a.height == b.height && a.pitch == b.pitch && a.bits == b.bits;
}

// The least alpha of a texture's texels, every level's: no sample of it has less. Kept for the
// textures of one look through the held drawing (which leaves them as they are).
std::vector<std::pair<const Texture*, int>> gLeastAlpha;
int TextureLeastAlpha(const Texture& texture) {
  for (const auto& [known, least] : gLeastAlpha)
    if (known == &texture) return least;
  uint32_t least = 0xFF000000u;
  for (const TextureLevel& l : texture.levels) {
    const size_t n = size_t(std::max(l.width, 0)) * size_t(std::max(l.height, 0));
    for (size_t i = 0; i < n && least; ++i) least = std::min(least, l.texels[i] & 0xFF000000u);
  }
  gLeastAlpha.emplace_back(&texture, int(least >> 24));
  return int(least >> 24);
}

// The least alpha the triangle's pixels can have (before the alpha test), from its state and
// its corners' diffuse alpha; 0 when it cannot be told (a texture with alpha of its own).
int LeastAlpha(const State& s, const Setup& t, const Vertex* const v[3]) {
  int diffuse = 255;
  if (s.alphaShading != 2) {
    bool flat = s.flatShade || s.alphaShading == 1;
    diffuse = Ch(v[0]->diffuse, 24);
    if (!flat) diffuse = std::min({diffuse, Ch(v[1]->diffuse, 24), Ch(v[2]->diffuse, 24)});
    // Interpolated between the corners; the plane's rounding may take one off.
    if (!flat && diffuse < 255) diffuse = std::max(diffuse - 1, 0);
  }
  if (!t.textured) return diffuse;
  const int texel = s.texture->hasAlpha ? TextureLeastAlpha(*s.texture) : 255;
  switch (s.textureBlend) {
    case TextureBlend::Decal:
    case TextureBlend::DecalMask:
    case TextureBlend::Copy: return texel;
    case TextureBlend::Modulate:
    case TextureBlend::ModulateMask: return s.texture->hasAlpha ? texel : diffuse;
    case TextureBlend::ModulateAlpha: return Mul255(texel, diffuse);
    case TextureBlend::DecalAlpha:
    case TextureBlend::Add: return diffuse;
  }
  return 0;
}

// Whether the triangle certainly replaces the colour of every pixel it covers that nothing has
// touched since the depth buffer was cleared to `clear`: its colour does not depend on what
// was there, no pixel is dropped (alpha test, colour key, depth test), and every colour bit
// is written.
bool Replaces(const State& s, const Setup& t, const DepthTarget* depth, float clear, const Vertex* const v[3]) {
  if (s.blend && !(s.src == BlendFactor::One && s.dst == BlendFactor::Zero)) return false;
  if (s.alphaTest) {
    const int least = LeastAlpha(s, t, v), ref = s.alphaRef;
    bool passes = s.alphaFunc == Compare::Always || (s.alphaFunc == Compare::GreaterEqual && least >= ref) ||
                  (s.alphaFunc == Compare::Greater && least > ref);
    if (!passes) return false;
  }
  if (s.colourKey && t.textured)
    for (const TextureLevel& l : s.texture->levels)
      if (l.keyed) return false;
  if (t.mask16 != 0xFFFF) return false;
  if (!depth || !s.zEnable || s.zFunc == Compare::Always) return true;
  // A covered pixel's depth lies within the corners' but for the rounding of its plane, held
  // well within `margin`; the bias only lowers it. Depths compare as stored.
  float zMin = std::min({v[0]->z, v[1]->z, v[2]->z}), zMax = std::max({v[0]->z, v[1]->z, v[2]->z});
  float reach = std::fabs(t.pz.a) * float(std::max(std::abs(t.x0), std::abs(t.x1)) + 1) +
                std::fabs(t.pz.b) * float(std::max(std::abs(t.y0), std::abs(t.y1)) + 1) + std::fabs(t.pz.c) +
                std::max(std::fabs(zMin), std::fabs(zMax));
  float margin = 16 * 1.1920929e-7f * reach + 1e-7f;
  if (!(reach < 1e6f)) return false;  // also not a number
  const uint32_t stored = Quantise01(clear, depth->bits);
  switch (s.zFunc) {
    case Compare::Less: return Quantise01(zMax + margin, depth->bits) < stored;
    case Compare::LessEqual: return Quantise01(zMax + margin, depth->bits) <= stored;
    case Compare::Greater: return Quantise01(zMin - t.bias - margin, depth->bits) > stored;
    case Compare::GreaterEqual: return Quantise01(zMin - t.bias - margin, depth->bits) >= stored;
    default: return false;
  }
}

bool IsTriangles(const HeldCommand& c) { return c.kind == HeldCommand::kTriangle || c.kind == HeldCommand::kIndexed; }

// Appends the runs [start, end) of bytes equal to 1 in row[0, w) to `runs`, eight bytes at a
// time where they agree.
void RunsOfOnes(const uint8_t* row, int w, std::vector<int32_t>& runs) {
  constexpr uint64_t kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  int start = -1;
  for (int x = 0; x < w;) {
    if (x + 8 <= w) {
      uint64_t word;
      std::memcpy(&word, row + x, 8);
      const uint64_t t = word ^ kOnes;                              // zero where the byte is 1
      const uint64_t other = (((t & kLow7) + kLow7) | t) & kHigh;  // top bit where it is not
      if (other == 0) {
        if (start < 0) start = x;
        x += 8;
        continue;
      }
      if (other == kHigh) {
        if (start >= 0) runs.push_back(start), runs.push_back(x), start = -1;
        x += 8;
        continue;
      }
    }
    const bool one = row[x] == 1;
    if (one && start < 0) start = x;
    else if (!one && start >= 0) runs.push_back(start), runs.push_back(x), start = -1;
    ++x;
  }
  if (start >= 0) runs.push_back(start), runs.push_back(w);
}

// Looks the kept commands through for layers (each begun by a depth clear of the whole depth
// buffer) and marks for every pixel the last layer whose first drawing there replaces it.
// Answers whether any pixel is so marked.
bool FindLayers(Held& h) {
  const size_t n = h.count;
  h.layerOf.assign(n, 0);
  // One colour target (5-6-5) and one depth buffer throughout, or no look at all.
  const ColourTarget* colour = nullptr;
  const DepthTarget* depth = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const HeldCommand& c = h.commands[i];
    if (c.kind != HeldCommand::kDepth) {
      if (!colour) colour = &c.target;
      else if (!SameColour(*colour, c.target)) return false;
    }
    if (c.hasDepth) {
      if (!depth) depth = &c.depth;
      else if (!SameDepth(*depth, c.depth)) return false;
    }
  }
  if (!colour || !depth || !colour->pixels || colour->layout != PixelLayout::Rgb565 || colour->width <= 0 ||
      colour->height <= 0)
    return false;
  const int w = colour->width, height = colour->height;
  int layers = 0;
  for (size_t i = 0; i < n; ++i) {
    const HeldCommand& c = h.commands[i];
    bool whole = c.kind == HeldCommand::kDepth && c.rect[0] <= 0 && c.rect[1] <= 0 && c.rect[2] >= depth->width &&
                 c.rect[3] >= depth->height;
    if (whole && layers < 255) ++layers;
    h.layerOf[i] = uint8_t(layers);
  }
  h.layers = layers;
  if (layers == 0 || (layers == 1 && h.layerOf[0] == 1)) return false;
  if (h.replaced.size() < size_t(layers) + 1) h.replaced.resize(size_t(layers) + 1);
  for (Covered& k : h.replaced) k.runs.clear();
  gLeastAlpha.clear();
  bool any = false;
  size_t i = 0;
  while (i < n && h.layerOf[i] == 0) ++i;
  // A layer replaces pixels only of triangles drawn before it: until there are some, layers are
  // not looked through.
  bool trianglesBefore = false;
  for (size_t k = 0; k < i; ++k) trianglesBefore = trianglesBefore || IsTriangles(h.commands[k]);
  while (i < n) {
    const int layer = h.layerOf[i];
    const float clear = h.commands[i].z;  // the layer's first command is its depth clear
    if (!trianglesBefore) {
      for (++i; i < n && h.layerOf[i] == layer; ++i) trianglesBefore = trianglesBefore || IsTriangles(h.commands[i]);
      continue;
    }
    h.first.assign(size_t(w) * size_t(height), 0);
    auto mark = [&](int y, int xa, int xb, uint8_t how) {
      uint8_t* row = h.first.data() + size_t(y) * size_t(w);
      for (int x = xa; x <= xb; ++x) {
        const uint8_t was = row[x];
        row[x] = was ? was : how;
      }
    };
    for (++i; i < n && h.layerOf[i] == layer; ++i) {
      const HeldCommand& c = h.commands[i];
      if (c.kind == HeldCommand::kColour || c.kind == HeldCommand::kDepth) {
        int l = std::max(c.rect[0], 0), t = std::max(c.rect[1], 0), r = std::min(c.rect[2], w),
            b = std::min(c.rect[3], height);
        for (int y = t; y < b && l < r; ++y) mark(y, l, r - 1, c.kind == HeldCommand::kColour ? 1 : 2);
        continue;
      }
      State s = c.state;
      if (c.hasFog) s.fogByW = c.fog;
      const DepthTarget* d = c.hasDepth ? &c.depth : nullptr;
      auto triangle = [&](const Vertex& a, const Vertex& b, const Vertex& e) {
        const Vertex* v[3] = {&a, &b, &e};
        Setup t;
        if (SetUpTriangle(c.target, d, s, v, &t) <= 0) return;
        uint8_t how = Replaces(s, t, d, clear, v) ? 1 : 2;
        WalkSpans(t, t.y0, t.y1, [&](int y, int xa, int xb, bool) { mark(y, xa, xb, how); });
      };
      const int vertexCount = int(c.vertices.size());
      if (c.kind == HeldCommand::kTriangle) {
        triangle(c.vertices[0], c.vertices[1], c.vertices[2]);
      } else {
        const uint16_t* ix = c.indices.data();
        for (size_t k = 0; k + 2 < c.indices.size(); k += 3)
          if (ix[k] < vertexCount && ix[k + 1] < vertexCount && ix[k + 2] < vertexCount)
            triangle(c.vertices[ix[k]], c.vertices[ix[k + 1]], c.vertices[ix[k + 2]]);
      }
    }
    Covered& k = h.replaced[size_t(layer)];
    k.height = height;
    k.rowFirst.assign(size_t(height) + 1, 0);
    k.runs.clear();
    for (int y = 0; y < height; ++y) {
      RunsOfOnes(h.first.data() + size_t(y) * size_t(w), w, k.runs);
      k.rowFirst[size_t(y) + 1] = uint32_t(k.runs.size());
    }
    any = any || !k.runs.empty();
  }
  return any;
}

// The pixels that a layer after `layer` replaces: one layer's runs as they are, or those of
// several merged row by row. Null when there are none.
const Covered* CoveredAfter(Held& h, int layer, int layers) {
  const Covered* only = nullptr;
  int count = 0;
  for (int m = layer + 1; m <= layers; ++m)
    if (!h.replaced[size_t(m)].runs.empty()) only = &h.replaced[size_t(m)], ++count;
  if (count <= 1) return only;
  Covered& c = h.covered;
  c.height = only->height;
  c.rowFirst.assign(size_t(c.height) + 1, 0);
  c.runs.clear();
  std::vector<std::pair<int32_t, int32_t>>& row = h.rowRuns;
  for (int y = 0; y < c.height; ++y) {
    row.clear();
    for (int m = layer + 1; m <= layers; ++m) {
      const Covered& k = h.replaced[size_t(m)];
      if (k.runs.empty()) continue;
      for (uint32_t r = k.rowFirst[size_t(y)]; r < k.rowFirst[size_t(y) + 1]; r += 2)
        row.emplace_back(k.runs[r], k.runs[r + 1]);
    }
    std::sort(row.begin(), row.end());
    for (const auto& [start, end] : row) {
      if (!c.runs.empty() && c.runs.size() > c.rowFirst[size_t(y)] && start <= c.runs.back())
        c.runs.back() = std::max(c.runs.back(), end);
      else
        c.runs.push_back(start), c.runs.push_back(end);
    }
    c.rowFirst[size_t(y) + 1] = uint32_t(c.runs.size());
  }
  return &c;
}

void DrawCommand(const HeldCommand& c, bool counted) {
  switch (c.kind) {
    case HeldCommand::kColour: FillColourNow(c.target, c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.colour); return;
    case HeldCommand::kDepth: FillDepthNow(c.depth, c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.z); return;
    case HeldCommand::kTriangle:
    case HeldCommand::kIndexed: break;
  }
  State s = c.state;
  if (c.hasFog) s.fogByW = c.fog;
  const DepthTarget* d = c.hasDepth ? &c.depth : nullptr;
  if (c.kind == HeldCommand::kTriangle)
    DrawTriangleNow(c.target, d, s, c.vertices[0], c.vertices[1], c.vertices[2], counted ? c.stats : nullptr);
  else
    DrawIndexedNow(c.target, d, s, c.vertices.data(), int(c.vertices.size()), c.indices.data(), int(c.indices.size()),
                   counted ? c.stats : nullptr);
}

}  // namespace

void SetHolding(bool on) {
  if (!on) DrawHeld();
  TheHeld().on.store(on, std::memory_order_relaxed);
}

bool Holding() { return TheHeld().on.load(std::memory_order_relaxed); }

uint64_t HeldPixelsLeftOut() { return TheHeld().leftOut; }

void SetLeaveOutReplaced(bool on) { TheHeld().leaveOut.store(on, std::memory_order_relaxed); }

bool HeldUses(const void* memory) {
  const Held& h = TheHeld();
  if (!memory || h.drawing) return false;
  for (size_t i = 0; i < h.count; ++i) {
    const HeldCommand& c = h.commands[i];
    if (c.target.pixels == memory || (c.hasDepth && c.depth.data == memory)) return true;
    if (c.kind == HeldCommand::kTriangle || c.kind == HeldCommand::kIndexed) {
      if (const Texture* t = c.state.texture)
        for (const TextureLevel& l : t->levels)
          if (l.texels == memory || l.keyed == memory) return true;
    }
  }
  return false;
}

namespace {

// The bytes of a target's rows (colour, or depth), to put back.
struct Rows {
  uint8_t* base;
  int pitch, bytes, height;
  std::vector<uint8_t> Copy() const {
    std::vector<uint8_t> out(size_t(bytes) * size_t(height));
    for (int y = 0; y < height; ++y)
      std::memcpy(out.data() + size_t(y) * size_t(bytes), base + size_t(y) * size_t(pitch), size_t(bytes));
    return out;
  }
  void Put(const std::vector<uint8_t>& from) const {
    for (int y = 0; y < height; ++y)
      std::memcpy(base + size_t(y) * size_t(pitch), from.data() + size_t(y) * size_t(bytes), size_t(bytes));
  }
};

void DrawAll(Held& h, bool layered, bool counted) {
  int shown = -1;  // the layer whose covered runs gCovered holds
  for (size_t i = 0; i < h.count; ++i) {
    const HeldCommand& c = h.commands[i];
    if (layered && IsTriangles(c) && h.layerOf[i] != shown) {
      shown = h.layerOf[i];
      gCovered = CoveredAfter(h, shown, h.layers);
    }
    DrawCommand(c, counted);
  }
  gCovered = nullptr;
}

}  // namespace

void DrawHeld() {
  Held& h = TheHeld();
  if (h.count == 0 || h.drawing) return;
  h.drawing = true;
  gLeftOut.store(0, std::memory_order_relaxed);
  const bool layered = h.leaveOut.load(std::memory_order_relaxed) && FindLayers(h);
  if (layered && h.check.load(std::memory_order_relaxed)) {
    // Drawn with the layers' pixels left out and drawn whole from the same start: the
    // targets' pixels and depths that differ are counted (layered drawing has one of each).
    const HeldCommand* colour = nullptr;
    const HeldCommand* depth = nullptr;
    for (size_t i = 0; i < h.count; ++i) {
      if (!colour && h.commands[i].kind != HeldCommand::kDepth) colour = &h.commands[i];
      if (!depth && h.commands[i].hasDepth) depth = &h.commands[i];
    }
    const ColourTarget& ct = colour->target;
    const DepthTarget& dt = depth->depth;
    const Rows rows[2] = {{ct.pixels, ct.pitch, ct.width * 2, ct.height},
                          {dt.data, dt.pitch, dt.width * (dt.bits == 16 ? 2 : 4), dt.height}};
    const std::vector<uint8_t> start[2] = {rows[0].Copy(), rows[1].Copy()};
    DrawAll(h, true, false);
    const std::vector<uint8_t> leftOut[2] = {rows[0].Copy(), rows[1].Copy()};
    rows[0].Put(start[0]);
    rows[1].Put(start[1]);
    DrawAll(h, false, true);
    for (int k = 0; k < 2; ++k) {
      const std::vector<uint8_t> whole = rows[k].Copy();
      const size_t unit = k == 0 ? 2 : (dt.bits == 16 ? 2 : 4);
      for (size_t at = 0; at < whole.size(); at += unit)
        if (std::memcmp(whole.data() + at, leftOut[k].data() + at, unit) != 0) ++h.mismatches;
    }
  } else {
    DrawAll(h, layered, true);
  }
  h.leftOut += gLeftOut.load(std::memory_order_relaxed);
  h.count = 0;
  h.drawing = false;
}

void SetHeldCheck(bool on) { TheHeld().check.store(on, std::memory_order_relaxed); }
uint64_t HeldCheckMismatches() { return TheHeld().mismatches; }

void FillColour(const ColourTarget& t, int left, int top, int right, int bottom, uint32_t argb) {
  if (!Holding() || TheHeld().drawing) return FillColourNow(t, left, top, right, bottom, argb);
  HeldCommand& c = Keep(HeldCommand::kColour, &t, nullptr);
  c.rect[0] = left, c.rect[1] = top, c.rect[2] = right, c.rect[3] = bottom;
  c.colour = argb;
}

void FillDepth(const DepthTarget& d, int left, int top, int right, int bottom, float z) {
  if (!Holding() || TheHeld().drawing) return FillDepthNow(d, left, top, right, bottom, z);
  HeldCommand& c = Keep(HeldCommand::kDepth, nullptr, &d);
  c.rect[0] = left, c.rect[1] = top, c.rect[2] = right, c.rect[3] = bottom;
  c.z = z;
}

void DrawTriangle(const ColourTarget& target, const DepthTarget* depth, const State& s, const Vertex& a,
                  const Vertex& b, const Vertex& c, Stats* stats) {
  if (!Holding() || TheHeld().drawing) return DrawTriangleNow(target, depth, s, a, b, c, stats);
  HeldCommand& k = Keep(HeldCommand::kTriangle, &target, depth);
  KeepState(k, s);
  k.vertices.assign({a, b, c});
  k.stats = stats;
}

void DrawIndexedTriangles(const ColourTarget& target, const DepthTarget* depth, const State& state,
                          const Vertex* vertices, int vertexCount, const uint16_t* indices, int indexCount,
                          Stats* stats) {
  if (!Holding() || TheHeld().drawing)
    return DrawIndexedNow(target, depth, state, vertices, vertexCount, indices, indexCount, stats);
  HeldCommand& k = Keep(HeldCommand::kIndexed, &target, depth);
  KeepState(k, state);
  k.vertices.assign(vertices, vertices + std::max(vertexCount, 0));
  k.indices.assign(indices, indices + std::max(indexCount, 0));
  k.stats = stats;
}

}  // namespace raster
