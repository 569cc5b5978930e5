// Pictures that the screen capture writes (24- or 32-bit BMP files), read back for tests, and
// the shares of their rows that look like sky or grass.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testsupport {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // top row first
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  // The share of the pixels of rows y0 .. y1 - 1 that `pick` accepts.
  template <class Pick>
  double Share(int y0, int y1, Pick pick) const {
    int n = 0, all = 0;
    for (int y = y0; y < y1; y++)
      for (int x = 0; x < width; x++, all++) n += pick(At(x, y)) ? 1 : 0;
    return all ? double(n) / all : 0;
  }
};

// Sky: blue the strongest; grass: green the strongest.
inline bool LooksLikeSky(const uint8_t* c) { return c[2] > c[1] && c[2] > c[0] + 40; }
inline bool LooksLikeGrass(const uint8_t* c) { return c[1] > c[0] + 20 && c[1] > c[2] + 20; }
// The sample road: a light grey-beige.
inline bool LooksLikeRoad(const uint8_t* c) {
  int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
  return hi - lo < 40 && lo > 110;
}
// A cloud of the sky: a light, white to bluish grey.
inline bool LooksLikeCloud(const uint8_t* c) { return std::min({c[0], c[1], c[2]}) > 150 && c[2] >= c[0]; }
inline bool LooksLikeGround(const uint8_t* c) { return LooksLikeGrass(c) || LooksLikeRoad(c); }

inline bool ReadBmp(const std::filesystem::path& path, Picture* p) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> d((std::istreambuf_iterator<char>(in)), {});
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') return false;
  auto u32 = [&](size_t o) { return uint32_t(d[o]) | uint32_t(d[o + 1]) << 8 | uint32_t(d[o + 2]) << 16 | uint32_t(d[o + 3]) << 24; };
  uint32_t offset = u32(10);
  int w = static_cast<int32_t>(u32(18)), h = static_cast<int32_t>(u32(22));
  int bytes = (d[28] | d[29] << 8) / 8;
  bool bottomUp = h > 0;
  h = std::abs(h);
  if (w <= 0 || h <= 0 || (bytes != 3 && bytes != 4)) return false;
  size_t row = (static_cast<size_t>(w) * bytes + 3) / 4 * 4;
  if (offset + row * h > d.size()) return false;
  p->width = w, p->height = h;
  p->rgb.resize(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; y++) {
    const uint8_t* src = &d[offset + row * (bottomUp ? h - 1 - y : y)];
    for (int x = 0; x < w; x++) {
      uint8_t* out = &p->rgb[(static_cast<size_t>(y) * w + x) * 3];
      out[0] = src[x * bytes + 2], out[1] = src[x * bytes + 1], out[2] = src[x * bytes];
    }
  }
  return true;
}

}  // namespace testsupport
