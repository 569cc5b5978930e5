// The eight-pixel shader against the one-pixel shader: random batches in every state give the
// same colours, depths and counts (table fog by w, which the eight-pixel shader may draw along a
// line between exact amounts, within one step a channel).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "platform/raster.h"

namespace {

using namespace raster;

struct Tex {
  std::vector<uint32_t> texels;
  std::vector<uint8_t> keys;
  Texture texture;
};

// Textures of odd and even sizes (a wide one reaches past the integer range of its
// coordinates), keyed or not, with alpha or not.
std::vector<Tex> MakeTextures(std::mt19937& rng) {
  const int sizes[][2] = {{1, 1}, {2, 2}, {4, 4}, {8, 2}, {3, 5}, {32, 32}, {2048, 2}, {16, 8}};
  std::vector<Tex> out;
  for (auto& size : sizes)
    for (int keyed = 0; keyed < 2; ++keyed) {
      Tex t;
      int n = size[0] * size[1];
      for (int i = 0; i < n; ++i) {
        uint32_t c = rng();
        if (rng() % 4 == 0) c |= 0xFF000000;  // some opaque texels
        t.texels.push_back(c);
        t.keys.push_back(uint8_t(rng() % 3 == 0 ? 1 + rng() % 255 : 0));
      }
      out.push_back(std::move(t));
      Tex& back = out.back();
      back.texture.levels.push_back({back.texels.data(), keyed ? back.keys.data() : nullptr, size[0], size[1]});
      back.texture.hasAlpha = rng() % 2;
    }
  // One with mip levels.
  Tex m;
  m.texels.assign(16 * 16 + 8 * 8, 0);
  for (uint32_t& c : m.texels) c = rng();
  out.push_back(std::move(m));
  Tex& mip = out.back();
  mip.texture.levels.push_back({mip.texels.data(), nullptr, 16, 16});
  mip.texture.levels.push_back({mip.texels.data() + 256, nullptr, 8, 8});
  return out;
}

float Pick(std::mt19937& rng, float lo, float hi) {
  return lo + (hi - lo) * float(rng() % 100000) / 100000.0f;
}

// A fog table by w (FogTable::ByW) that rises unevenly from none to nearly all, with a step down.
const uint8_t* FogByWTable() {
  static uint8_t table[64];
  for (int i = 0; i < 64; ++i) table[i] = uint8_t(std::min(250, i * i / 12 + (i % 7 == 3 ? 9 : 0)));
  return table;
}

// The largest difference of a channel between two pictures of 16-bit pixels, in steps of that
// channel's stored bits.
int LargestStep(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, PixelLayout layout) {
  const bool rgb565 = layout == PixelLayout::Rgb565;
  const int shift[3] = {rgb565 ? 11 : 10, 5, 0}, mask[3] = {31, rgb565 ? 63 : 31, 31};
  int most = 0;
  for (size_t i = 0; i + 1 < a.size(); i += 2) {
    int p = a[i] | a[i + 1] << 8, q = b[i] | b[i + 1] << 8;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs((p >> shift[c] & mask[c]) - (q >> shift[c] & mask[c])));
  }
  return most;
}

// Colours of the eight-pixel shader against the one-pixel shader's: the very pixels, or within
// one step a channel under table fog by w.
void ExpectColours(const std::vector<uint8_t>& eight, const std::vector<uint8_t>& one, PixelLayout layout,
                   const State& s) {
  if (s.fog && s.fogTable == FogTable::ByW)
    ASSERT_LE(LargestStep(eight, one, layout), 1);
  else
    ASSERT_EQ(eight, one);
}

State RandomState(std::mt19937& rng, const std::vector<Tex>& textures) {
  State s;
  if (rng() % 5) s.texture = &textures[rng() % textures.size()].texture;
  s.textureBlend = TextureBlend(1 + rng() % 8);
  s.perspective = rng() % 4 != 0;
  s.mag = rng() % 3 ? Filter::Linear : Filter::Nearest;
  s.min = rng() % 3 ? (rng() % 2 ? Filter(1 + rng() % 6) : s.mag) : s.mag;
  s.addressU = Address(1 + rng() % 3);
  s.addressV = rng() % 2 ? s.addressU : Address(1 + rng() % 3);
  s.lodBias = rng() % 4 == 0 ? Pick(rng, -2, 2) : 0;
  s.flatShade = rng() % 5 == 0;
  s.alphaShading = int(rng() % 3);
  s.zEnable = rng() % 4 != 0;
  s.zWrite = rng() % 4 != 0;
  s.zFunc = Compare(1 + rng() % 8);
  s.zBias = rng() % 3 == 0 ? int(rng() % 16) : 0;
  s.alphaTest = rng() % 3 == 0;
  s.alphaFunc = Compare(1 + rng() % 8);
  s.alphaRef = int(rng() % 256);
  s.droppedWritesDepth = rng() % 2;
  s.colourKey = rng() % 2;
  s.blend = rng() % 3 == 0;
  s.src = BlendFactor(1 + rng() % 11);
  s.dst = BlendFactor(1 + rng() % 11);
  s.specular = rng() % 2;
  s.fog = rng() % 2;
  s.fogTable = rng() % 3 ? FogTable::None : FogTable(rng() % 5);
  s.fogByW = FogByWTable();
  s.fogColour = rng();
  s.fogStart = Pick(rng, 0, 0.5f);
  s.fogEnd = Pick(rng, 0.5f, 1);
  s.fogDensity = Pick(rng, 0, 3);
  s.dither = rng() % 2;
  s.planeMask = rng() % 4 == 0 ? rng() & 0xFFFFFF : 0xFFFFFF;
  s.cull = Cull(1 + rng() % 3);
  if (rng() % 4 == 0) {
    s.clipLeft = int(rng() % 20);
    s.clipTop = int(rng() % 20);
    s.clipRight = s.clipLeft + int(rng() % 60);
    s.clipBottom = s.clipTop + int(rng() % 50);
  }
  return s;
}

Vertex RandomVertex(std::mt19937& rng, int w, int h) {
  Vertex v;
  v.x = Pick(rng, -20, float(w) + 20);
  v.y = Pick(rng, -20, float(h) + 20);
  v.z = Pick(rng, -0.2f, 1.2f);
  v.rhw = rng() % 10 == 0 ? 0.0f : Pick(rng, 0.01f, 2);
  v.diffuse = rng();
  v.specular = rng();
  float range = rng() % 8 == 0 ? 3e6f : (rng() % 2 ? 4.0f : 1.2f);
  v.u = Pick(rng, -range, range);
  v.v = Pick(rng, -range, range);
  if (rng() % 50 == 0) v.u = std::numeric_limits<float>::quiet_NaN();
  return v;
}

TEST(RasterWide, EightPixelShaderMatchesOnePixelShader) {
  if (!WidePixels()) GTEST_SKIP() << "no eight-pixel shader on this processor";
  std::mt19937 rng(26), added(57);
  std::vector<Tex> textures = MakeTextures(rng);
  const int w = 72, h = 50;
  uint64_t drawn = 0;
  for (int batch = 0; batch < 400; ++batch) {
    State s = RandomState(rng, textures);
    // The added pass from a generator of its own (the other states stay those they were).
    s.addedPass = added() % 4 == 0;
    s.addedFog = added() % 2;
    s.addedFogColour = added();
    PixelLayout layout = rng() % 2 ? PixelLayout::Rgb565 : PixelLayout::Rgb555;
    int zBits = rng() % 3 == 0 ? 16 : (rng() % 2 ? 24 : 32);
    bool withDepth = rng() % 6 != 0;
    int zSize = zBits == 16 ? 2 : 4;
    std::vector<uint8_t> colour0(size_t(w * h * 2)), depth0(size_t(w * h * zSize));
    for (uint8_t& c : colour0) c = uint8_t(rng());
    for (uint8_t& c : depth0) c = uint8_t(rng());
    std::vector<Vertex> vs;
    std::vector<uint16_t> idx;
    int tris = 1 + int(rng() % 12);
    for (int i = 0; i < tris * 3; ++i) {
      vs.push_back(RandomVertex(rng, w, h));
      idx.push_back(uint16_t(i));
    }
    auto draw = [&](bool wide, std::vector<uint8_t>* colour, std::vector<uint8_t>* depth, Stats* stats) {
      *colour = colour0;
      *depth = depth0;
      ColourTarget ct{colour->data(), w, h, w * 2, layout};
      DepthTarget dt{depth->data(), w, h, w * zSize, zBits};
      SetWidePixels(wide);
      DrawIndexedTriangles(ct, withDepth ? &dt : nullptr, s, vs.data(), int(vs.size()), idx.data(), int(idx.size()),
                           stats);
    };
    std::vector<uint8_t> c1, d1, c8, d8;
    Stats one, eight;
    draw(false, &c1, &d1, &one);
    draw(true, &c8, &d8, &eight);
    {
      SCOPED_TRACE(testing::Message() << "batch " << batch);
      ExpectColours(c8, c1, layout, s);
      if (HasFatalFailure()) return;
    }
    ASSERT_EQ(d8, d1) << "batch " << batch;
    ASSERT_EQ(eight.pixels, one.pixels) << "batch " << batch;
    ASSERT_EQ(eight.triangles, one.triangles) << "batch " << batch;
    drawn += one.pixels;
  }
  SetWidePixels(true);
  EXPECT_GT(drawn, 60000u);
}

// A texture with its whole chain of levels down to 1x1, keyed or not.
struct MipTex {
  std::vector<std::vector<uint32_t>> texels;
  std::vector<std::vector<uint8_t>> keys;
  Texture texture;
};

MipTex MakeMipTexture(std::mt19937& rng, int w, int h, bool keyed, bool alpha) {
  MipTex m;
  for (int lw = w, lh = h;; lw = std::max(1, lw / 2), lh = std::max(1, lh / 2)) {
    std::vector<uint32_t> t(size_t(lw * lh));
    std::vector<uint8_t> k(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
      t[i] = rng();
      k[i] = uint8_t(rng() % 5 == 0);
    }
    m.texels.push_back(std::move(t));
    m.keys.push_back(std::move(k));
    if (lw == 1 && lh == 1) break;
  }
  for (size_t l = 0; l < m.texels.size(); ++l) {
    int lw = std::max(1, w >> l), lh = std::max(1, h >> l);
    m.texture.levels.push_back({m.texels[l].data(), keyed ? m.keys[l].data() : nullptr, lw, lh});
  }
  m.texture.hasAlpha = alpha;
  return m;
}

// Mip-mapped textures of every size class under every filter, clamped and wrapped, with every
// kind of fog, drawn on a ground plane running from the near plane to the horizon (so every
// level of each is sampled, and the magnifying filter near the eye) and on a small far triangle:
// the eight-pixel shader gives the very pixels of the one-pixel shader.
TEST(RasterWide, MipLevelsAndTableFogMatchOnePixelShader) {
  if (!WidePixels()) GTEST_SKIP() << "no eight-pixel shader on this processor";
  std::mt19937 rng(57);
  const int sizes[][2] = {{1, 1}, {2, 2}, {4, 1}, {8, 8}, {16, 4}, {64, 64}, {256, 256}, {32, 256}};
  const Filter mins[] = {Filter::Nearest, Filter::Linear, Filter::MipNearest, Filter::MipLinear,
                         Filter::LinearMipNearest, Filter::LinearMipLinear};
  const FogTable fogs[] = {FogTable::None, FogTable::Linear, FogTable::Exp, FogTable::Exp2, FogTable::ByW};
  const int w = 96, h = 64;
  int cases = 0;
  uint64_t drawn = 0;
  for (auto& size : sizes)
    for (int keyed = 0; keyed < 2; ++keyed) {
      MipTex tex = MakeMipTexture(rng, size[0], size[1], keyed, rng() % 2);
      for (Filter mag : {Filter::Nearest, Filter::Linear})
        for (Filter min : mins)
          for (Address address : {Address::Wrap, Address::Clamp}) {
            State s;
            s.texture = &tex.texture;
            s.mag = mag, s.min = min;
            s.addressU = s.addressV = address;
            s.lodBias = cases % 3 == 0 ? 0.0f : Pick(rng, -1, 1);
            s.textureBlend = TextureBlend(1 + cases % 8);
            s.colourKey = keyed;
            s.alphaTest = cases % 4 == 1;
            s.alphaFunc = Compare::Greater;
            s.alphaRef = 100;
            s.blend = cases % 3 == 1;
            s.src = BlendFactor::SrcAlpha, s.dst = BlendFactor::InvSrcAlpha;
            s.fog = cases % 5 != 0;
            s.fogTable = fogs[(cases / 2) % 5];
            s.fogByW = FogByWTable();
            s.fogColour = rng();
            s.fogStart = 0.2f, s.fogEnd = 0.95f, s.fogDensity = Pick(rng, 0.05f, 1.5f);
            s.dither = cases % 2;
            s.zFunc = Compare::LessEqual;
            ++cases;
            // The ground plane: rhw from 1 at the bottom row to 0.002 at the horizon, repeating
            // the texture 24 times across (wrapped) or once (clamped, past its edges too).
            float reach = address == Address::Wrap ? 24.0f : 1.3f;
            auto vertex = [&](float x, float y, float rhw, float u, float v) {
              Vertex q;
              q.x = x, q.y = y, q.z = 1.0f - rhw * 0.9f, q.rhw = rhw;
              q.diffuse = rng() | 0x80000000u, q.specular = rng();
              q.u = u, q.v = v;
              return q;
            };
            std::vector<Vertex> vs = {vertex(-40, float(h), 1.0f, -reach / 2, 0),
                                      vertex(float(w) + 40, float(h), 1.0f, reach / 2, 0),
                                      vertex(float(w) + 900, 2.0f, 0.002f, reach / 2, reach),
                                      vertex(-900, 2.0f, 0.002f, -reach / 2, reach),
                                      vertex(10, 5, 0.5f, 0.1f, 0.1f),
                                      vertex(14.5f, 5.5f, 0.5f, 0.9f, 0.3f),
                                      vertex(11, 9, 0.5f, 0.2f, 0.8f)};
            std::vector<uint16_t> idx = {0, 1, 2, 0, 2, 3, 4, 5, 6};
            auto draw = [&](bool wide, std::vector<uint8_t>* colour, std::vector<uint8_t>* depth, Stats* stats) {
              colour->assign(size_t(w * h * 2), 0x5A);
              depth->assign(size_t(w * h * 2), 0xFF);
              ColourTarget ct{colour->data(), w, h, w * 2, PixelLayout::Rgb565};
              DepthTarget dt{depth->data(), w, h, w * 2, 16};
              SetWidePixels(wide);
              DrawIndexedTriangles(ct, &dt, s, vs.data(), int(vs.size()), idx.data(), int(idx.size()), stats);
            };
            std::vector<uint8_t> c1, d1, c8, d8;
            Stats one, eight;
            draw(false, &c1, &d1, &one);
            draw(true, &c8, &d8, &eight);
            SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << (keyed ? " keyed" : "") << " mag "
                                            << int(mag) << " min " << int(min) << " address " << int(address)
                                            << " fog " << int(s.fogTable));
            ExpectColours(c8, c1, PixelLayout::Rgb565, s);
            if (HasFatalFailure()) return;
            ASSERT_EQ(d8, d1);
            ASSERT_EQ(eight.pixels, one.pixels);
            drawn += one.pixels;
          }
    }
  SetWidePixels(true);
  EXPECT_GT(drawn, uint64_t(cases) * 2000);
}

// Cloud decks (a textured, blended plane under table fog by w) seen level and banked, near and
// far, under fog tables smooth, steep and with a spike: the eight-pixel shader's colours keep
// within one step a channel of the one-pixel shader's. Black clouds in white fog, opaque or not,
// show the fog amount itself in each channel, so an amount more than a step off shows.
TEST(RasterWide, CloudDecksUnderFogByWMatchOnePixelShader) {
  if (!WidePixels()) GTEST_SKIP() << "no eight-pixel shader on this processor";
  // The cliff goes from none to all in one entry, where a deck seen side on has w changing by
  // a fifth across eight pixels: a line between a group's ends there strays most from the log.
  static uint8_t smooth[64], steep[64], spike[64], cliff[64];
  for (int i = 0; i < 64; ++i) {
    smooth[i] = uint8_t(std::min(255, i * 5));
    steep[i] = uint8_t(std::clamp((i - 24) * 70, 0, 255));
    spike[i] = uint8_t(i % 9 == 4 ? 240 : i * 2);
    cliff[i] = uint8_t(i > 25 ? 255 : 0);
  }
  struct Deck {
    const char* name;
    float rhw[4];  // at the bottom left, bottom right, top right and top left corners
  };
  const Deck decks[] = {{"level", {0.5f, 0.5f, 0.0005f, 0.0005f}},
                        {"banked", {0.3f, 0.48f, 0.0016f, 0.001f}},
                        {"steep bank", {0.9f, 3.6f, 0.012f, 0.003f}},
                        {"far", {0.002f, 0.0028f, 0.00007f, 0.00005f}},
                        {"near", {1.5f, 2.25f, 0.3f, 0.2f}},
                        {"beyond", {0.001f, 0.0012f, -0.00048f, -0.0004f}},
                        {"side on", {0.001f, 0.07f, 0.1f, 0.001f}}};
  const uint8_t* tables[] = {smooth, steep, spike, cliff};
  std::vector<uint32_t> texels(16 * 16);
  std::mt19937 rng(91);
  for (uint32_t& c : texels) c = (rng() & 0x0F0F0F) | uint32_t(80 + rng() % 176) << 24;
  Texture texture;
  texture.levels.push_back({texels.data(), nullptr, 16, 16});
  texture.hasAlpha = true;
  const int w = 320, h = 120;
  uint64_t drawn = 0;
  for (const Deck& deck : decks)
    for (const uint8_t* table : tables)
      for (int opaque = 0; opaque < 2; ++opaque)
        for (int dither = 0; dither < 2; ++dither) {
          State s;
          s.texture = opaque ? nullptr : &texture;
          s.textureBlend = TextureBlend::Modulate;
          s.mag = s.min = Filter::Linear;
          s.blend = true;
          s.src = BlendFactor::SrcAlpha, s.dst = BlendFactor::InvSrcAlpha;
          s.fog = true;
          s.fogTable = FogTable::ByW;
          s.fogByW = table;
          s.fogColour = 0xFFFFFF;
          s.dither = dither;
          s.zEnable = false;
          auto vertex = [&](float x, float y, float rhw) {
            Vertex q;
            q.x = x, q.y = y, q.z = 0.5f, q.rhw = rhw;
            q.diffuse = opaque ? 0xFF000000u : 0xFF404040u;
            q.u = x / 40.0f * rhw, q.v = y / 40.0f * rhw;
            return q;
          };
          std::vector<Vertex> vs = {vertex(0, float(h), deck.rhw[0]), vertex(float(w), float(h), deck.rhw[1]),
                                    vertex(float(w), 0, deck.rhw[2]), vertex(0, 0, deck.rhw[3])};
          std::vector<uint16_t> idx = {0, 1, 2, 0, 2, 3};
          auto draw = [&](bool wide, std::vector<uint8_t>* colour, Stats* stats) {
            colour->assign(size_t(w * h * 2), 0x00);
            ColourTarget ct{colour->data(), w, h, w * 2, PixelLayout::Rgb565};
            SetWidePixels(wide);
            DrawIndexedTriangles(ct, nullptr, s, vs.data(), int(vs.size()), idx.data(), int(idx.size()), stats);
          };
          std::vector<uint8_t> c1, c8;
          Stats one, eight;
          draw(false, &c1, &one);
          draw(true, &c8, &eight);
          SCOPED_TRACE(testing::Message() << deck.name << " table " << (table == smooth ? "smooth" : table == steep ? "steep" : table == spike ? "spike" : "cliff")
                                          << (opaque ? " opaque" : " textured") << (dither ? " dithered" : ""));
          EXPECT_LE(LargestStep(c8, c1, PixelLayout::Rgb565), 1);
          EXPECT_EQ(eight.pixels, one.pixels);
          drawn += one.pixels;
        }
  SetWidePixels(true);
  EXPECT_GT(drawn, uint64_t(w * h) * 60);
}

}  // namespace
