// The software rasteriser: coverage, depth, blending, fog, texturing and filtering.
#include "platform/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

using namespace raster;

struct Canvas {
  int w, h;
  std::vector<uint16_t> colour;
  std::vector<uint16_t> z;
  ColourTarget target;
  DepthTarget depth;
  Canvas(int width, int height, PixelLayout layout = PixelLayout::Rgb565)
      : w(width), h(height), colour(size_t(width * height)), z(size_t(width * height), 0xFFFF) {
    target = {reinterpret_cast<uint8_t*>(colour.data()), w, h, w * 2, layout};
    depth = {reinterpret_cast<uint8_t*>(z.data()), w, h, w * 2, 16};
  }
  uint32_t At(int x, int y) const { return ReadPixel(target, x, y) & 0xFFFFFF; }
};

Vertex V(float x, float y, float z = 0.5f, uint32_t diffuse = 0xFFFFFFFF, float u = 0, float v = 0, float rhw = 1) {
  Vertex q;
  q.x = x; q.y = y; q.z = z; q.rhw = rhw; q.diffuse = diffuse; q.u = u; q.v = v;
  return q;
}

TEST(Raster, PackingRoundTripsAndReplicatesBits) {
  EXPECT_EQ(PackColour(0xFFFF0000, PixelLayout::Rgb565), 0xF800);
  EXPECT_EQ(PackColour(0xFF00FF00, PixelLayout::Rgb555), 0x03E0);
  EXPECT_EQ(UnpackColour(0xF800, PixelLayout::Rgb565), 0xFFFF0000u);
  EXPECT_EQ(UnpackColour(0x07E0, PixelLayout::Rgb565), 0xFF00FF00u);
  EXPECT_EQ(UnpackColour(0x7FFF, PixelLayout::Rgb555), 0xFFFFFFFFu);
  EXPECT_EQ(UnpackColour(0x0010, PixelLayout::Rgb565), 0xFF000084u);
  // Drawing into a 5-5-5 surface.
  Canvas c(4, 4, PixelLayout::Rgb555);
  State s;
  s.zEnable = false;
  DrawTriangle(c.target, nullptr, s, V(0, 0, 0, 0xFF00FF00), V(4, 0, 0, 0xFF00FF00), V(0, 4, 0, 0xFF00FF00));
  EXPECT_EQ(c.colour[0], 0x03E0);
  EXPECT_EQ(c.At(0, 0), 0x00FF00u);
}

// Pixels are sampled at integer points; the top and left edges belong to a triangle.
TEST(Raster, CoverageFollowsTopLeftRule) {
  Canvas c(8, 8);
  State s;
  s.zEnable = false;
  // Square from (1,1) to (5,5) as two triangles: exactly the 4x4 pixels 1..4.
  DrawTriangle(c.target, nullptr, s, V(1, 1, 0, 0xFFFFFFFF), V(5, 1, 0, 0xFFFFFFFF), V(5, 5, 0, 0xFFFFFFFF));
  DrawTriangle(c.target, nullptr, s, V(1, 1, 0, 0xFFFFFFFF), V(5, 5, 0, 0xFFFFFFFF), V(1, 5, 0, 0xFFFFFFFF));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(c.At(x, y), (x >= 1 && x <= 4 && y >= 1 && y <= 4) ? 0xFFFFFFu : 0u) << x << "," << y;
}

// A fan of triangles with odd, sub-pixel vertices: additive drawing shows every pixel inside
// the fan exactly once (no gaps, no double hits), whatever the winding.
TEST(Raster, AdjacentTrianglesNeitherOverlapNorLeaveGaps) {
  Canvas c(64, 64);
  State s;
  s.zEnable = false;
  s.blend = true;
  s.src = BlendFactor::One;
  s.dst = BlendFactor::One;
  const float cx = 31.3f, cy = 30.7f;
  const int n = 13;
  std::vector<Vertex> ring;
  for (int i = 0; i < n; ++i) {
    double a = 6.2831853 * i / n;
    ring.push_back(V(float(cx + 27.7 * std::cos(a)), float(cy + 25.1 * std::sin(a)), 0, 0xFF080808));
  }
  for (int i = 0; i < n; ++i) {
    const Vertex& p = ring[size_t(i)];
    const Vertex& q = ring[size_t((i + 1) % n)];
    if (i % 2)
      DrawTriangle(c.target, nullptr, s, V(cx, cy, 0, 0xFF080808), p, q);
    else
      DrawTriangle(c.target, nullptr, s, q, p, V(cx, cy, 0, 0xFF080808));
  }
  int covered = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      uint32_t p = c.At(x, y);
      EXPECT_TRUE(p == 0 || p == 0x080808u) << x << "," << y << " " << std::hex << p;
      covered += p != 0;
    }
  EXPECT_GT(covered, 1500);
  // The centre and a point well inside each fan blade are covered.
  EXPECT_EQ(c.At(31, 31), 0x080808u);
  EXPECT_EQ(c.At(31, 10), 0x080808u);
}

TEST(Raster, DepthTestWriteAndBias) {
  struct Case {
    Compare func;
    float second;  // depth of the second triangle (first at 0.5)
    bool write;
    int bias;
    uint32_t expect;  // colour at the centre
  };
  const Case cases[] = {
      {Compare::LessEqual, 0.25f, true, 0, 0x0000FF},   // nearer wins
      {Compare::LessEqual, 0.75f, true, 0, 0xFF0000},   // farther loses
      {Compare::LessEqual, 0.5f, true, 0, 0x0000FF},    // equal passes
      {Compare::Less, 0.5f, true, 0, 0xFF0000},         // equal fails
      {Compare::Less, 0.5f, true, 4, 0x0000FF},         // bias pulls it in front
      {Compare::Greater, 0.75f, true, 0, 0x0000FF},
      {Compare::Never, 0.0f, true, 0, 0xFF0000},
      {Compare::Always, 0.9f, true, 0, 0x0000FF},
  };
  for (const Case& k : cases) {
    Canvas c(16, 16);
    State s;
    DrawTriangle(c.target, &c.depth, s, V(0, 0, 0.5f, 0xFFFF0000), V(16, 0, 0.5f, 0xFFFF0000), V(0, 16, 0.5f, 0xFFFF0000));
    s.zFunc = k.func;
    s.zWrite = k.write;
    s.zBias = k.bias;
    DrawTriangle(c.target, &c.depth, s, V(0, 0, k.second, 0xFF0000FF), V(16, 0, k.second, 0xFF0000FF),
                 V(0, 16, k.second, 0xFF0000FF));
    EXPECT_EQ(c.At(3, 3), k.expect) << int(k.func) << " " << k.second;
  }
  // Depth writes off: a later far triangle still passes against the cleared buffer.
  Canvas c(8, 8);
  State s;
  s.zWrite = false;
  DrawTriangle(c.target, &c.depth, s, V(0, 0, 0.1f, 0xFFFF0000), V(8, 0, 0.1f, 0xFFFF0000), V(0, 8, 0.1f, 0xFFFF0000));
  EXPECT_EQ(ReadDepth(c.depth, 1, 1), 0xFFFFu);
  s.zWrite = true;
  DrawTriangle(c.target, &c.depth, s, V(0, 0, 0.9f, 0xFF00FF00), V(8, 0, 0.9f, 0xFF00FF00), V(0, 8, 0.9f, 0xFF00FF00));
  EXPECT_EQ(c.At(1, 1), 0x00FF00u);
  EXPECT_EQ(ReadDepth(c.depth, 1, 1), uint32_t(0.9f * 65535.0f + 0.5f));
}

TEST(Raster, BlendFactorsAlphaTestAndPlaneMask) {
  struct Case {
    BlendFactor src, dst;
    uint32_t colour;   // source diffuse
    uint32_t expect;   // over a 0x404040 background, read back from 5-6-5
  };
  const Case cases[] = {
      {BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0x80FFFFFF, 0xA5A2A5},
      {BlendFactor::One, BlendFactor::One, 0xFF404040, 0x848284},
      {BlendFactor::Zero, BlendFactor::One, 0xFFFFFFFF, 0x424142},
      {BlendFactor::DestColour, BlendFactor::Zero, 0xFF808080, 0x212021},
      {BlendFactor::SrcColour, BlendFactor::Zero, 0xFF808080, 0x424142},
  };
  for (const Case& k : cases) {
    Canvas c(8, 8);
    FillColour(c.target, 0, 0, 8, 8, 0xFF404040);
    State s;
    s.zEnable = false;
    s.blend = true;
    s.src = k.src;
    s.dst = k.dst;
    DrawTriangle(c.target, nullptr, s, V(0, 0, 0, k.colour), V(8, 0, 0, k.colour), V(0, 8, 0, k.colour));
    EXPECT_EQ(c.At(1, 1), k.expect) << int(k.src) << "/" << int(k.dst);
  }
  // Alpha test: alpha 206 fails "greater or equal 207", 207 passes.
  Canvas c(8, 8);
  State s;
  s.zEnable = false;
  s.alphaTest = true;
  s.alphaFunc = Compare::GreaterEqual;
  s.alphaRef = 207;
  DrawTriangle(c.target, &c.depth, s, V(0, 0, 0, 0xCEFF0000), V(8, 0, 0, 0xCEFF0000), V(0, 8, 0, 0xCEFF0000));
  EXPECT_EQ(c.At(1, 1), 0u);
  DrawTriangle(c.target, &c.depth, s, V(0, 0, 0, 0xCFFF0000), V(8, 0, 0, 0xCFFF0000), V(0, 8, 0, 0xCFFF0000));
  EXPECT_EQ(c.At(1, 1), 0xFF0000u);
  // Plane mask: only green is written.
  s.alphaTest = false;
  s.planeMask = 0x00FF00;
  DrawTriangle(c.target, nullptr, s, V(0, 0, 0, 0xFF00FF00), V(8, 0, 0, 0xFF00FF00), V(0, 8, 0, 0xFF00FF00));
  EXPECT_EQ(c.At(1, 1), 0xFFFF00u);
}

TEST(Raster, GouraudSpecularAndVertexFog) {
  Canvas c(64, 4);
  State s;
  s.zEnable = false;
  // Black on the left, white on the right, sampled along row 1.
  DrawTriangle(c.target, nullptr, s, V(0, 0, 0, 0xFF000000), V(64, 0, 0, 0xFFFFFFFF), V(64, 4, 0, 0xFFFFFFFF));
  DrawTriangle(c.target, nullptr, s, V(0, 0, 0, 0xFF000000), V(64, 4, 0, 0xFFFFFFFF), V(0, 4, 0, 0xFF000000));
  uint32_t mid = c.At(32, 1) & 0xFF;
  EXPECT_NEAR(int(mid), 128, 5);
  EXPECT_LT(c.At(2, 1) & 0xFF, 0x10u);
  EXPECT_GT(c.At(62, 1) & 0xFF, 0xF0u);

  // Specular adds its colour; vertex fog blends towards the fog colour by specular alpha.
  struct Case {
    bool specular, fog;
    uint32_t specularColour;
    uint32_t expect;
  };
  const Case cases[] = {
      {false, false, 0x0000FF00, 0x840000},
      {true, false, 0x0000FF00, 0x84FF00},
      {false, true, 0x00000000, 0x0000FF},  // fog factor 0: all fog
      {false, true, 0xFF000000, 0x840000},  // factor 255: no fog
  };
  for (const Case& k : cases) {
    Canvas d(8, 8);
    State t;
    t.zEnable = false;
    t.specular = k.specular;
    t.fog = k.fog;
    t.fogColour = 0x0000FF;
    Vertex a = V(0, 0, 0, 0xFF800000), b = V(8, 0, 0, 0xFF800000), e = V(0, 8, 0, 0xFF800000);
    a.specular = b.specular = e.specular = k.specularColour;
    DrawTriangle(d.target, nullptr, t, a, b, e);
    EXPECT_EQ(d.At(1, 1), k.expect) << k.specular << k.fog;
  }
}

TEST(Raster, TableFogUsesEyeDistanceForExponentialModes) {
  struct Case {
    FogTable mode;
    float density, rhw;
    int minGreen, maxGreen;
  };
  const Case cases[] = {
      {FogTable::Exp2, 0.1f, 1.0f / 200.0f, 0xF8, 0xFF},  // far plane: fully fogged
      {FogTable::Exp2, 0.1f, 1.0f, 0, 0x08},               // one unit away: hardly any fog
      {FogTable::Exp, 0.5f, 1.0f / 2.0f, 0x9C, 0xA8},      // exp(-1): 63% fog
  };
  for (const Case& k : cases) {
    Canvas c(8, 8);
    State s;
    s.zEnable = false;
    s.fog = true;
    s.fogTable = k.mode;
    s.fogDensity = k.density;
    s.fogColour = 0x00FF00;
    Vertex a = V(0, 0, 1, 0xFF000000, 0, 0, k.rhw), b = V(8, 0, 1, 0xFF000000, 0, 0, k.rhw),
           e = V(0, 8, 1, 0xFF000000, 0, 0, k.rhw);
    DrawTriangle(c.target, nullptr, s, a, b, e);
    int g = int((c.At(1, 1) >> 8) & 0xFF);
    EXPECT_GE(g, k.minGreen) << int(k.mode);
    EXPECT_LE(g, k.maxGreen) << int(k.mode);
  }
}

// A fog table by w: entry i at w = 2^(i / 4), linear between, the ends held; every pixel
// looks it up at its own 1/w.
TEST(Raster, FogTableByWLooksUpEachPixelsW) {
  uint8_t table[64];
  for (int i = 0; i < 64; ++i) table[i] = uint8_t(i * 4);
  table[63] = 255;
  struct Case {
    float rhw;
    int fog;
  };
  const Case cases[] = {{2.0f, 0},   {1.0f, 0},  {1 / std::sqrt(2.0f), 8}, {0.5f, 16}, {std::pow(2.0f, -2.125f), 34},
                        {std::pow(2.0f, -15.5f), 248}, {std::pow(2.0f, -15.75f), 255}, {1e-30f, 255}, {1e-40f, 255},
                        {0.0f, 255}, {-1.0f, 255}, {std::nanf(""), 255}, {std::pow(2.0f, -7.3f), 117}};
  for (const Case& k : cases) EXPECT_EQ(FogByRhw(table, k.rhw), k.fog) << k.rhw;
  // Across a surface from w = 1 to w = 2^15: each pixel has the fog of its own w, not a line
  // between the corners' fog.
  Canvas c(64, 4);
  State s;
  s.zEnable = false;
  s.fog = true;
  s.fogTable = FogTable::ByW;
  s.fogByW = table;
  s.fogColour = 0x0000FF;
  float far = 1.0f / 32768.0f;
  Vertex a = V(0, 0, 1, 0xFF000000, 0, 0, 1), b = V(64, 0, 1, 0xFF000000, 0, 0, far),
         e = V(0, 64, 1, 0xFF000000, 0, 0, 1), d = V(64, 64, 1, 0xFF000000, 0, 0, far);
  DrawTriangle(c.target, nullptr, s, a, b, e);
  DrawTriangle(c.target, nullptr, s, b, d, e);
  for (int x = 0; x < 64; x += 9) {
    float rhw = 1.0f + (far - 1.0f) * float(x) / 64.0f;
    int want = FogByRhw(table, rhw);
    int blue = int(c.At(x, 1) & 0xFF);
    EXPECT_NEAR(blue, want, 8) << x;  // a 5-bit channel
  }
  // A quarter of the way across, w is 4/3 (fog about 7): a line between the corners gives 64.
  EXPECT_LT(int(c.At(16, 1) & 0xFF), 48);
}

// A 2x2 texture: red, green / blue, white.
struct Checker {
  std::vector<uint32_t> texels{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  std::vector<uint8_t> keys{0, 0, 0, 1};
  Texture tex;
  Checker(bool keyed = false) {
    tex.levels.push_back({texels.data(), keyed ? keys.data() : nullptr, 2, 2});
  }
};

TEST(Raster, BilinearFilterMatchesHandValues) {
  Checker ch;
  State s;
  s.mag = s.min = Filter::Linear;
  s.addressU = s.addressV = Address::Clamp;
  struct Case {
    float u, v;
    uint32_t expect;
  };
  const Case cases[] = {
      {0.25f, 0.25f, 0xFFFF0000},  // texel centre
      {0.5f, 0.25f, 0xFF808000},   // halfway red-green
      {0.5f, 0.5f, 0xFF808080},    // all four: (255+0+0+255)/4 each channel
      {0.375f, 0.25f, 0xFFBF4000}, // a quarter of the way
      {0.0f, 0.0f, 0xFFFF0000},    // clamped edge
  };
  for (const Case& k : cases) EXPECT_EQ(SampleTexture(ch.tex, s, k.u, k.v, 0), k.expect) << k.u << "," << k.v;
  // Wrap takes the opposite edge: halfway between white... at u=0 v=0.75 blue and green wrap.
  s.addressU = s.addressV = Address::Wrap;
  EXPECT_EQ(SampleTexture(ch.tex, s, 0.0f, 0.25f, 0), 0xFF808000u);
  s.mag = Filter::Nearest;
  EXPECT_EQ(SampleTexture(ch.tex, s, 0.74f, 0.74f, 0), 0xFFFFFFFFu);
  s.addressU = Address::Mirror;
  EXPECT_EQ(SampleTexture(ch.tex, s, 1.25f, 0.25f, 0), 0xFF00FF00u);
  // Keyed texels drop out of the filter.
  Checker keyed(true);
  s.mag = Filter::Linear;
  s.addressU = s.addressV = Address::Clamp;
  bool k = false;
  EXPECT_EQ(SampleTexture(keyed.tex, s, 0.5f, 0.5f, 0, &k), 0xFF555555u);
  EXPECT_FALSE(k);
  SampleTexture(keyed.tex, s, 0.7f, 0.7f, 0, &k);
  EXPECT_TRUE(k);
}

TEST(Raster, MipLevelsFollowTheFilter) {
  std::vector<uint32_t> l0(16, 0xFFFF0000), l1(4, 0xFF00FF00), l2(1, 0xFF0000FF);
  Texture t;
  t.levels = {{l0.data(), nullptr, 4, 4}, {l1.data(), nullptr, 2, 2}, {l2.data(), nullptr, 1, 1}};
  State s;
  struct Case {
    Filter min;
    float lod;
    uint32_t expect;
  };
  const Case cases[] = {
      {Filter::Linear, 1.0f, 0xFFFF0000},         // no mip filter: top level
      {Filter::MipNearest, 1.0f, 0xFF00FF00},
      {Filter::MipNearest, 1.6f, 0xFF0000FF},
      {Filter::MipLinear, 5.0f, 0xFF0000FF},      // clamped to the last level
      {Filter::LinearMipNearest, 1.5f, 0xFF008080},
      {Filter::LinearMipLinear, 0.5f, 0xFF808000},
  };
  for (const Case& k : cases) {
    s.min = k.min;
    EXPECT_EQ(SampleTexture(t, s, 0.3f, 0.3f, k.lod), k.expect) << int(k.min) << " " << k.lod;
  }
}

// A quad receding in depth: perspective-correct mapping puts the texture's middle column
// far from the screen middle; affine mapping puts it on the middle.
TEST(Raster, PerspectiveTextureMapping) {
  std::vector<uint32_t> stripes(64);
  for (int i = 0; i < 64; ++i) stripes[size_t(i)] = i < 32 ? 0xFFFF0000 : 0xFF0000FF;
  Texture t;
  t.levels.push_back({stripes.data(), nullptr, 64, 1});
  auto firstBlue = [&](bool perspective) {
    Canvas c(100, 4);
    State s;
    s.zEnable = false;
    s.texture = &t;
    s.perspective = perspective;
    s.addressU = s.addressV = Address::Clamp;
    // Left edge near (w = 1), right edge far (w = 4).
    Vertex a = V(0, 0, 0, 0xFFFFFFFF, 0, 0, 1.0f), b = V(100, 0, 0, 0xFFFFFFFF, 1, 0, 0.25f),
           d = V(100, 4, 0, 0xFFFFFFFF, 1, 1, 0.25f), e = V(0, 4, 0, 0xFFFFFFFF, 0, 1, 1.0f);
    DrawTriangle(c.target, nullptr, s, a, b, d);
    DrawTriangle(c.target, nullptr, s, a, d, e);
    for (int x = 0; x < 100; ++x)
      if (c.At(x, 1) == 0x0000FF) return x;
    return -1;
  };
  EXPECT_EQ(firstBlue(false), 50);
  // u = 0.5 where (x/100 * 0.25) / (1 - 0.75 x/100) = 0.5 ... x = 80.
  EXPECT_NEAR(firstBlue(true), 80, 1);
}

TEST(Raster, ColourKeyDiscardsAndDitherKeepsExtremes) {
  Checker ch(true);
  Canvas c(8, 8);
  FillColour(c.target, 0, 0, 8, 8, 0xFF123456);
  uint32_t before = c.At(6, 6);
  State s;
  s.zEnable = false;
  s.texture = &ch.tex;
  s.colourKey = true;
  s.textureBlend = TextureBlend::Decal;
  DrawTriangle(c.target, nullptr, s, V(0, 0, 0, ~0u, 0, 0), V(8, 0, 0, ~0u, 1, 0), V(8, 8, 0, ~0u, 1, 1));
  DrawTriangle(c.target, nullptr, s, V(0, 0, 0, ~0u, 0, 0), V(8, 8, 0, ~0u, 1, 1), V(0, 8, 0, ~0u, 0, 1));
  EXPECT_EQ(c.At(1, 1), 0xFF0000u);
  EXPECT_EQ(c.At(6, 6), before);  // keyed white texel left the background

  Canvas d(8, 8);
  State t;
  t.zEnable = false;
  t.dither = true;
  for (uint32_t colour : {0xFFFFFFFFu, 0xFF000000u}) {
    DrawTriangle(d.target, nullptr, t, V(0, 0, 0, colour), V(8, 0, 0, colour), V(0, 8, 0, colour));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(d.At(x, y), colour & 0xFFFFFF);
  }
  // A mid grey dithers into two neighbouring levels.
  DrawTriangle(d.target, nullptr, t, V(0, 0, 0, 0xFF7C7C7C), V(8, 0, 0, 0xFF7C7C7C), V(0, 8, 0, 0xFF7C7C7C));
  std::set<uint32_t> seen;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) seen.insert(d.At(x, y) >> 16);
  EXPECT_EQ(seen.size(), 2u);
}

TEST(Raster, HostileGeometryIsClippedOrDropped) {
  Canvas c(8, 8);
  State s;
  DrawTriangle(c.target, &c.depth, s, V(-1e9f, -5, 0), V(1e9f, 0, 0), V(0, 1e9f, 0));
  DrawTriangle(c.target, &c.depth, s, V(NAN, 0, 0), V(4, 0, 0), V(0, 4, 0));
  DrawTriangle(c.target, &c.depth, s, V(-100, -100, 0.2f), V(200, -100, 0.2f), V(-100, 200, 0.2f));
  EXPECT_EQ(c.At(0, 0), 0xFFFFFFu);
  // Texture coordinates far out, infinite or not numbers, with every filter.
  Checker ch(true);
  s.texture = &ch.tex;
  s.zEnable = false;
  for (Filter f : {Filter::Nearest, Filter::Linear, Filter::LinearMipLinear}) {
    s.mag = s.min = f;
    Vertex a = V(0, 0, 0, ~0u, 1e30f, NAN), b = V(8, 0, 0, ~0u, -INFINITY, 0, 1e-30f), e = V(0, 8, 0, ~0u, 0, 1e9f);
    DrawTriangle(c.target, nullptr, s, a, b, e);
  }
  uint16_t idx[] = {0, 1, 7};
  Vertex vs[3] = {V(0, 0), V(8, 0), V(0, 8)};
  DrawIndexedTriangles(c.target, &c.depth, s, vs, 3, idx, 3);
  // Bilinear on a wide texture, a coordinate past the integer range of its texels: a texel of
  // the texture (held weights, no overflow).
  std::vector<uint32_t> wide(4096, 0xFF123456);
  Texture far;
  far.levels.push_back({wide.data(), nullptr, 2048, 2});
  State linear;
  linear.mag = linear.min = Filter::Linear;
  EXPECT_EQ(SampleTexture(far, linear, 9e5f, 0.25f, 0), 0xFF123456u);
  EXPECT_EQ(SampleTexture(far, linear, -9e5f, 0.25f, 0), 0xFF123456u);
}

// A large batch shared among threads draws the same picture, depth and counts as one thread,
// whatever the count (overlapping, blended, depth-tested, textured triangles drawn in order).
TEST(Raster, SharedBatchMatchesOneThread) {
  Checker ch(true);
  std::vector<Vertex> vs;
  std::vector<uint16_t> idx;
  uint32_t seed = 7;
  auto next = [&](float range) {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24) * range;
  };
  for (int i = 0; i < 60; ++i) {
    vs.push_back(V(next(220) - 10, next(180) - 10, next(1), 0x80000000u | (seed & 0xFFFFFF), next(4), next(4)));
    idx.push_back(uint16_t(i));
  }
  idx.push_back(999);  // out of range: the last triangle is skipped
  idx.push_back(0);
  idx.push_back(1);
  State s;
  s.texture = &ch.tex;
  s.mag = Filter::Linear;
  s.colourKey = true;
  s.blend = true;
  s.src = BlendFactor::SrcAlpha;
  s.dst = BlendFactor::InvSrcAlpha;
  s.dither = true;
  auto draw = [&](int threads, Stats* stats) {
    SetThreadCount(threads);
    auto c = std::make_unique<Canvas>(200, 160);
    DrawIndexedTriangles(c->target, &c->depth, s, vs.data(), int(vs.size()), idx.data(), int(idx.size()), stats);
    return c;
  };
  Stats one;
  auto reference = draw(1, &one);
  EXPECT_EQ(one.triangles, 20u);
  EXPECT_GT(one.pixels, 20000u);
  for (int threads : {2, 3, 8}) {
    Stats many;
    auto c = draw(threads, &many);
    EXPECT_EQ(c->colour, reference->colour) << threads;
    EXPECT_EQ(c->z, reference->z) << threads;
    EXPECT_EQ(many.triangles, one.triangles);
    EXPECT_EQ(many.pixels, one.pixels);
  }
  SetThreadCount(0);
  EXPECT_GE(ThreadCount(), 1);
}

// Shared batches in quick succession, with the thread count changing between them: the
// picture, depth and counts are those of one thread.
TEST(Raster, SharedBatchesInSuccessionMatchOneThread) {
  State s;
  s.blend = true;
  s.src = BlendFactor::SrcAlpha;
  s.dst = BlendFactor::InvSrcAlpha;
  s.zFunc = Compare::Less;
  uint32_t seed = 11;
  auto next = [&](int range) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % uint32_t(range));
  };
  struct Quad {
    Vertex v[4];
  };
  std::vector<Quad> quads;
  for (int i = 0; i < 150; ++i) {
    float x = float(next(60)) - 10, y = float(next(40)) - 10, z = float(next(1000)) / 1000.0f;
    uint32_t colour = 0x60000000u | (seed & 0xFFFFFF);
    quads.push_back({{V(x, y, z, colour), V(x + 110, y, z, colour), V(x + 110, y + 95, z, colour),
                      V(x, y + 95, z, colour)}});
  }
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  auto draw = [&](bool varyThreads, Stats* stats) {
    auto c = std::make_unique<Canvas>(160, 120);
    for (size_t i = 0; i < quads.size(); ++i) {
      SetThreadCount(varyThreads ? int(1 + i % 8) : 1);
      DrawIndexedTriangles(c->target, &c->depth, s, quads[i].v, 4, idx, 6, stats);
    }
    return c;
  };
  Stats one, many;
  auto reference = draw(false, &one);
  auto c = draw(true, &many);
  EXPECT_EQ(c->colour, reference->colour);
  EXPECT_EQ(c->z, reference->z);
  EXPECT_EQ(many.triangles, one.triangles);
  EXPECT_EQ(many.pixels, one.pixels);
  SetThreadCount(0);
}

// An added pass gives, in one pass, the pixels of the same triangle drawn again with its
// specular colour and an additive blend (fogged towards the added fog colour): over a
// background of random colours and depths, untextured, textured, with alpha tested by the
// texture and colour-keyed texels, with and without table and vertex fog, dither and a plane
// mask, in both layouts and on both shaders.
TEST(Raster, AddedPassMatchesASecondAdditivePass) {
  const int w = 40, h = 30;
  std::vector<uint32_t> texels(8 * 8), white(8 * 8);
  std::vector<uint8_t> keys(8 * 8);
  uint32_t seed = 7;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (size_t i = 0; i < texels.size(); ++i) {
    texels[i] = next();
    white[i] = texels[i] | 0x00FFFFFFu;  // the second pass's texture: the alpha and keys alone
    keys[i] = uint8_t(next() % 5 == 0);
  }
  static uint8_t fogByW[64];
  for (int i = 0; i < 64; ++i) fogByW[i] = uint8_t(i * 4);
  enum Tex { kNone, kOpaque, kAlphaTested, kKeyed };
  int cases = 0;
  uint64_t differ = 0;  // pixels the added colour changed
  for (Tex tex : {kNone, kOpaque, kAlphaTested, kKeyed})
    for (FogTable fog : {FogTable::None, FogTable::ByW})
      for (bool fogOn : {false, true})
        for (bool dither : {false, true})
          for (uint32_t mask : {0xFFFFFFu, 0xF0F0FFu})
            for (PixelLayout layout : {PixelLayout::Rgb565, PixelLayout::Rgb555})
              for (bool wide : {false, true}) {
                Texture lit, added;
                lit.levels.push_back({texels.data(), tex == kKeyed ? keys.data() : nullptr, 8, 8});
                added.levels.push_back({white.data(), tex == kKeyed ? keys.data() : nullptr, 8, 8});
                lit.hasAlpha = added.hasAlpha = tex == kAlphaTested;
                State first;
                if (tex != kNone) first.texture = &lit;
                first.textureBlend = TextureBlend::ModulateAlpha;
                first.mag = first.min = Filter::Linear;
                first.zFunc = Compare::LessEqual;
                first.alphaTest = tex == kAlphaTested;
                first.alphaFunc = Compare::GreaterEqual;
                first.alphaRef = 128;
                first.colourKey = tex == kKeyed;
                first.fog = fogOn;
                first.fogTable = fog;
                first.fogByW = fogByW;
                first.fogColour = 0x305070;
                first.dither = dither;
                first.planeMask = mask;
                State second = first;
                if (tex != kNone) second.texture = &added;
                second.blend = true;
                second.src = second.dst = BlendFactor::One;
                second.fogColour = cases % 3 == 0 ? 0x102030 : 0;
                State merged = first;
                merged.addedPass = true;
                merged.addedFog = fogOn;
                merged.addedFogColour = second.fogColour;
                ++cases;
                Vertex v[3] = {V(-3, 2, 0.1f, 0xFFC08040, 0, 0, 1.0f), V(43, 9, 0.6f, 0x80FF20F0, 1.7f, 0.2f, 0.05f),
                               V(11, 33, 0.9f, 0xFF4080FF, 0.3f, 2.1f, 0.4f)};
                Vertex highlight[3];
                for (int k = 0; k < 3; ++k) {
                  v[k].specular = (next() & 0x00FFFFFFu) | (uint32_t(k * 90) << 24);  // its alpha: vertex fog
                  highlight[k] = v[k];
                  highlight[k].diffuse = (v[k].diffuse & 0xFF000000u) | (v[k].specular & 0x00FFFFFFu);
                }
                Canvas twice(w, h, layout), once(w, h, layout);
                for (size_t i = 0; i < twice.colour.size(); ++i) {
                  twice.colour[i] = once.colour[i] = uint16_t(next());
                  twice.z[i] = once.z[i] = uint16_t(next() % 2 ? 0xFFFF : next());
                }
                SetWidePixels(wide);
                DrawTriangle(twice.target, &twice.depth, first, v[0], v[1], v[2]);
                std::vector<uint16_t> lit1 = twice.colour;
                DrawTriangle(twice.target, &twice.depth, second, highlight[0], highlight[1], highlight[2]);
                DrawTriangle(once.target, &once.depth, merged, v[0], v[1], v[2]);
                SCOPED_TRACE(testing::Message() << "texture " << tex << " fog " << int(fog) << " on " << fogOn
                                                << " dither " << dither << " mask " << mask << " layout "
                                                << int(layout) << " wide " << wide);
                ASSERT_EQ(once.colour, twice.colour);
                ASSERT_EQ(once.z, twice.z);
                for (size_t i = 0; i < lit1.size(); ++i) differ += lit1[i] != twice.colour[i];
              }
  SetWidePixels(true);
  EXPECT_GT(differ, uint64_t(cases) * 100);
}

// Held drawing: a world, a depth clear of the whole buffer, then a cockpit-like layer in one of
// a table of states, drawn held and drawn at once. Every pixel and depth comes out the same;
// the world's pixels are left out exactly where the layer certainly replaces them, and nowhere
// when it might not (blending, an alpha test or colour key that drops texels, a plane mask, a
// depth test that fails against the clear).
TEST(Raster, HeldLayersLeaveOutOnlyWhatTheyReplace) {
  const int w = 64, h = 48;
  // The world: a grid of textured, fogged triangles and a blended one over them, in one batch
  // (shared among threads) and one by one.
  std::vector<uint32_t> worldTexels(64);
  for (size_t i = 0; i < worldTexels.size(); ++i) worldTexels[i] = 0xFF000000u | uint32_t(i * 0x030507 + 0x204060);
  Texture world;
  world.levels.push_back({worldTexels.data(), nullptr, 8, 8});
  std::vector<Vertex> grid;
  std::vector<uint16_t> gridIdx;
  for (int y = 0; y <= 6; ++y)
    for (int x = 0; x <= 8; ++x) {
      Vertex v = V(float(x * 8) - 0.3f, float(y * 8) + 0.2f, 0.2f + 0.01f * float(x + y), 0xFFC0A080, float(x) * 0.4f,
                   float(y) * 0.3f);
      v.specular = uint32_t(40 + x * 25) << 24;
      grid.push_back(v);
    }
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) {
      uint16_t a = uint16_t(y * 9 + x);
      for (uint16_t i : {a, uint16_t(a + 1), uint16_t(a + 10), a, uint16_t(a + 10), uint16_t(a + 9)}) gridIdx.push_back(i);
    }
  State worldState;
  worldState.texture = &world;
  worldState.fog = true;
  worldState.fogColour = 0xFF8090A0;
  State glass;
  glass.blend = true;
  glass.src = BlendFactor::SrcAlpha;
  glass.dst = BlendFactor::InvSrcAlpha;

  // The layer's textures: opaque, with alpha 200 throughout, with some texels of alpha 0, keyed.
  std::vector<uint32_t> solid(16, 0xFF406080), high(16, 0xC8A08060), holes(16, 0xFF30C030);
  std::vector<uint8_t> key(16, 0);
  for (int i = 0; i < 16; i += 3) holes[size_t(i)] = 0x0030C030, key[size_t(i)] = 1;
  auto texture = [](std::vector<uint32_t>& texels, bool alpha, const uint8_t* keyed) {
    Texture t;
    t.levels.push_back({texels.data(), keyed, 4, 4});
    t.hasAlpha = alpha;
    return t;
  };
  Texture solidTex = texture(solid, false, nullptr), highTex = texture(high, true, nullptr),
          holesTex = texture(holes, true, nullptr), keyedTex = texture(solid, false, key.data());

  struct Case {
    const char* name;
    float clear, z;
    void (*state)(State&);
    const Texture* texture;
    bool leavesOut;
  };
  const Case cases[] = {
      {"plain", 1, 0.5f, [](State&) {}, nullptr, true},
      {"textured, depth test off", 1, 0.5f, [](State& s) { s.zEnable = false; }, &solidTex, true},
      {"blend one zero", 1, 0.5f, [](State& s) { s.blend = true, s.src = BlendFactor::One, s.dst = BlendFactor::Zero; },
       &solidTex, true},
      {"blended", 1, 0.5f,
       [](State& s) { s.blend = true, s.src = BlendFactor::SrcAlpha, s.dst = BlendFactor::InvSrcAlpha; }, &highTex, false},
      {"alpha test every texel passes", 1, 0.5f,
       [](State& s) { s.alphaTest = true, s.alphaFunc = Compare::GreaterEqual, s.alphaRef = 192; }, &highTex, true},
      {"alpha test drops texels", 1, 0.5f,
       [](State& s) { s.alphaTest = true, s.alphaFunc = Compare::GreaterEqual, s.alphaRef = 192; }, &holesTex, false},
      {"alpha test above the diffuse alpha", 1, 0.5f,
       [](State& s) { s.alphaTest = true, s.alphaFunc = Compare::Greater, s.alphaRef = 255; }, &solidTex, false},
      {"colour key with keyed texels", 1, 0.5f, [](State& s) { s.colourKey = true; }, &keyedTex, false},
      {"colour key without", 1, 0.5f, [](State& s) { s.colourKey = true; }, &solidTex, true},
      {"plane mask", 1, 0.5f, [](State& s) { s.planeMask = 0x00FFFF; }, &solidTex, false},
      {"depth at the clear fails less", 1, 1.0f, [](State& s) { s.zFunc = Compare::Less; }, &solidTex, false},
      {"depth at the clear passes less-equal", 1, 1.0f, [](State&) {}, &solidTex, true},
      {"depth inverted, greater-equal than a clear of 0", 0, 0.01f,
       [](State& s) { s.zFunc = Compare::GreaterEqual; }, &solidTex, true},
      {"depth inverted, at a clear of 0 fails greater", 0, 0.0f, [](State& s) { s.zFunc = Compare::Greater; },
       &solidTex, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto draw = [&](bool held, uint64_t* leftOut) {
      auto c = std::make_unique<Canvas>(w, h);
      SetHolding(held);
      const uint64_t before = HeldPixelsLeftOut();
      FillColour(c->target, 0, 0, w, h, 0xFF102030);
      FillDepth(c->depth, 0, 0, w, h, 1.0f);
      SetThreadCount(4);
      DrawIndexedTriangles(c->target, &c->depth, worldState, grid.data(), int(grid.size()), gridIdx.data(),
                           int(gridIdx.size()));
      SetThreadCount(1);
      DrawTriangle(c->target, &c->depth, glass, V(5, 3, 0.1f, 0x80FFFFFF), V(60, 20, 0.1f, 0x80FFFFFF),
                   V(10, 45, 0.1f, 0x80FFFFFF));
      // The layer: a quad over the lower half, then glass over part of it.
      FillDepth(c->depth, 0, 0, w, h, k.clear);
      State s;
      s.texture = k.texture;
      k.state(s);
      const Vertex q[4] = {V(-1, 20, k.z, 0xFFFFFFFF, 0, 0), V(65, 20, k.z, 0xFFFFFFFF, 1, 0),
                           V(65, 49, k.z, 0xFFFFFFFF, 1, 1), V(-1, 49, k.z, 0xFFFFFFFF, 0, 1)};
      const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
      DrawIndexedTriangles(c->target, &c->depth, s, q, 4, quad, 6);
      DrawTriangle(c->target, &c->depth, glass, V(20, 10, 0.05f, 0x60FF0000), V(50, 10, 0.05f, 0x60FF0000),
                   V(35, 40, 0.05f, 0x60FF0000));
      SetHolding(false);
      *leftOut = HeldPixelsLeftOut() - before;
      SetThreadCount(0);
      return c;
    };
    uint64_t none = 0, leftOut = 0;
    auto atOnce = draw(false, &none);
    auto held = draw(true, &leftOut);
    EXPECT_EQ(held->colour, atOnce->colour);
    EXPECT_EQ(held->z, atOnce->z);
    // The test hook draws both ways from the same start and finds them the same.
    const uint64_t mismatches = HeldCheckMismatches();
    SetHeldCheck(true);
    uint64_t checked = 0;
    auto both = draw(true, &checked);
    SetHeldCheck(false);
    EXPECT_EQ(HeldCheckMismatches(), mismatches);
    EXPECT_EQ(both->colour, atOnce->colour);
    EXPECT_EQ(none, 0u);
    if (k.leavesOut)
      EXPECT_GT(leftOut, uint64_t(w * 20));  // at least the world's rows under the quad
    else
      EXPECT_EQ(leftOut, 0u);
  }
}

// Layers after layers: each earlier layer leaves out what any later one replaces (a colour
// fill replaces too); and a read of the target draws what is held first.
TEST(Raster, HeldLayersStackAndReadsDrawFirst) {
  const int w = 32, h = 32;
  auto draw = [&](bool held, bool leaveOut, uint64_t* leftOut) {
    auto c = std::make_unique<Canvas>(w, h);
    SetHolding(held);
    SetLeaveOutReplaced(leaveOut);
    const uint64_t before = HeldPixelsLeftOut();
    State s;
    FillDepth(c->depth, 0, 0, w, h, 1.0f);
    DrawTriangle(c->target, &c->depth, s, V(0, 0, 0.9f, 0xFFFF0000), V(64, 0, 0.9f, 0xFF00FF00), V(0, 64, 0.9f, 0xFF0000FF));
    // Left half, then bottom half, each after a clear of the whole depth buffer.
    FillDepth(c->depth, 0, 0, w, h, 1.0f);
    DrawTriangle(c->target, &c->depth, s, V(0, 0, 0.5f, 0xFF808080), V(16, 0, 0.5f), V(16, 32, 0.5f, 0xFF404040));
    DrawTriangle(c->target, &c->depth, s, V(0, 0, 0.5f, 0xFF808080), V(16, 32, 0.5f, 0xFF404040), V(0, 32, 0.5f));
    FillDepth(c->depth, 0, 0, w, h, 1.0f);
    FillColour(c->target, 0, 24, w, h, 0xFF123456);
    DrawTriangle(c->target, &c->depth, s, V(0, 16, 0.7f, 0xFFFFFF00), V(32, 16, 0.7f), V(32, 32, 0.7f, 0xFF00FFFF));
    SetHolding(false);
    SetLeaveOutReplaced(true);
    *leftOut = HeldPixelsLeftOut() - before;
    return c;
  };
  uint64_t none = 0, whole = 0, leftOut = 0;
  auto atOnce = draw(false, true, &none);
  auto drawnWhole = draw(true, false, &whole);
  auto held = draw(true, true, &leftOut);
  EXPECT_EQ(held->colour, atOnce->colour);
  EXPECT_EQ(held->z, atOnce->z);
  EXPECT_EQ(drawnWhole->colour, atOnce->colour);
  EXPECT_EQ(none + whole, 0u);
  // The first triangle's left half and bottom quarter, the second's bottom rows, at the least.
  EXPECT_GT(leftOut, uint64_t(16 * 32 + 8 * 16));

  Canvas c(8, 8);
  SetHolding(true);
  State s;
  DrawTriangle(c.target, &c.depth, s, V(0, 0, 0.5f, 0xFFFF0000), V(16, 0, 0.5f, 0xFFFF0000), V(0, 16, 0.5f, 0xFFFF0000));
  EXPECT_EQ(c.colour[0], 0);  // held
  EXPECT_EQ(c.At(0, 0), 0xFF0000u);
  EXPECT_EQ(c.colour[0], 0xF800);
  SetHolding(false);
}

}  // namespace
