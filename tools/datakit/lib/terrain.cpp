// Data kit: terrain tiles of the sample region, their textures, and the tile check.
#include "datakit/lib/terrain.h"

#include <cmath>
#include <cstring>

#include "datakit/lib/textures.h"
#include "world/terrain.h"
#include "platform/bytes.h"

namespace datakit {

namespace {


void PutBlock(std::vector<uint8_t>& out, const TileBlock& b) {
  AppendLeU16(out, static_cast<uint32_t>(b.vertices.size()));
  AppendLeU16(out, static_cast<uint32_t>(b.indices.size() / 3));
  out.push_back(b.texture);
  for (const TileVertex& v : b.vertices)
    for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v}) AppendLeF32(out, f);
  out.push_back(b.narrowIndices ? 1 : 0);
  for (uint16_t i : b.indices) {
    if (b.narrowIndices)
      out.push_back(static_cast<uint8_t>(i));
    else
      AppendLeU16(out, i);
  }
}

constexpr float kTile = 4004.0f, kHalf = 2002.0f;
float Centre(int t) { return static_cast<float>(t - 1) * kTile + kHalf; }

float RiverZ(float x) { return SampleRiverZ(x); }
constexpr float kRoadX = kSampleRoadX;

enum Texture : uint8_t { kGrass = 0, kRiver = 1, kRoad = 2, kForest = 3 };

Texture CellTexture(float x, float z) {
  if (std::fabs(z - RiverZ(x)) < 180) return kRiver;
  if (std::fabs(x - kRoadX) < 60) return kRoad;
  if (std::sin(x / 900.0f) * std::cos(z / 700.0f) > 0.75f) return kForest;
  return kGrass;
}

TileVertex Vertex(int tx, int tz, float lx, float lz, float u, float v) {
  float x = Centre(tx) - lx, z = Centre(tz) - lz;
  float h = SampleHeight(x, z);
  // Normal from the slope, turned into the tile-local frame (x and z negated).
  float e = 10.0f;
  float gx = (SampleHeight(x + e, z) - SampleHeight(x - e, z)) / (2 * e);
  float gz = (SampleHeight(x, z + e) - SampleHeight(x, z - e)) / (2 * e);
  float n[3] = {-gx, 1, -gz};
  float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  return {lx, h, lz, -n[0] / len, n[1] / len, -n[2] / len, u, v};
}

}  // namespace

float SampleRiverZ(float x) { return 98000.0f + 1800.0f * std::sin(x / 2600.0f); }

float SampleHeight(float x, float z) {
  float h = 180.0f + 110.0f * std::sin(x / 5300.0f) * std::cos(z / 4100.0f) + 40.0f * std::sin((x + z) / 1700.0f);
  float river = std::fabs(z - RiverZ(x));
  if (river < 900) h -= (900 - river) * 0.12f;  // the valley
  return h < 0 ? 0 : h;
}

std::string TileFileName(int tx, int tz) {
  char name[32];
  std::snprintf(name, sizeof name, "x%.3d_y%.3d.q5t", tx, tz);
  return name;
}

std::vector<uint8_t> EncodeTile(const TileDesc& t) {
  std::vector<uint8_t> out;
  out.push_back(static_cast<uint8_t>(t.textures.size()));
  for (const std::string& name : t.textures) {
    char field[32] = {};
    std::strncpy(field, name.c_str(), 31);
    out.insert(out.end(), field, field + 32);
  }
  out.push_back(static_cast<uint8_t>(t.groups.size()));
  for (const TileBlock& b : t.groups) PutBlock(out, b);
  PutBlock(out, t.ground);
  return out;
}

TileDesc SampleTile(int tx, int tz) {
  TileDesc t;
  t.textures = {"grass", "river", "road", "forest"};
  const int cells = 16;
  const float step = kTile / cells;
  std::vector<TileBlock> byTexture(4);
  for (int i = 0; i < 4; i++) byTexture[i].texture = static_cast<uint8_t>(i);
  for (int i = 0; i < cells; i++)
    for (int j = 0; j < cells; j++) {
      float lx0 = -kHalf + step * j, lx1 = lx0 + step, lz0 = -kHalf + step * i, lz1 = lz0 + step;
      Texture tex = CellTexture(Centre(tx) - (lx0 + lx1) / 2, Centre(tz) - (lz0 + lz1) / 2);
      TileBlock& b = byTexture[tex];
      uint16_t base = static_cast<uint16_t>(b.vertices.size());
      b.vertices.push_back(Vertex(tx, tz, lx0, lz0, 0, 0));
      b.vertices.push_back(Vertex(tx, tz, lx1, lz0, 1, 0));
      b.vertices.push_back(Vertex(tx, tz, lx0, lz1, 0, 1));
      b.vertices.push_back(Vertex(tx, tz, lx1, lz1, 1, 1));
      // (p00, p01, p10) and (p10, p01, p11): the winding the ground queries expect.
      for (int k : {0, 2, 1, 1, 2, 3}) b.indices.push_back(static_cast<uint16_t>(base + k));
    }
  for (TileBlock& b : byTexture)
    if (!b.vertices.empty()) {
      b.narrowIndices = b.vertices.size() <= 256;
      t.groups.push_back(std::move(b));
    }
  const int coarse = 4;
  const float cs = kTile / coarse;
  for (int i = 0; i <= coarse; i++)
    for (int j = 0; j <= coarse; j++) {
      float lx = -kHalf + cs * j, lz = -kHalf + cs * i;
      // The ground texture is drawn unturned in the tile-local frame: world x grows to the left.
      t.ground.vertices.push_back(Vertex(tx, tz, lx, lz, 1.0f - static_cast<float>(j) / coarse,
                                         1.0f - static_cast<float>(i) / coarse));
    }
  for (int i = 0; i < coarse; i++)
    for (int j = 0; j < coarse; j++) {
      uint16_t a = static_cast<uint16_t>(i * (coarse + 1) + j), b = static_cast<uint16_t>(a + 1),
               c = static_cast<uint16_t>(a + coarse + 1), d = static_cast<uint16_t>(c + 1);
      for (uint16_t k : {a, c, b, b, c, d}) t.ground.indices.push_back(k);
    }
  return t;
}

namespace {

constexpr uint32_t kGrassA = 0x4E8A3A, kGrassB = 0x5A9A44, kRiverA = 0x2E5E9E, kRiverB = 0x3A6EB0;
constexpr uint32_t kRoadA = 0x8A8070, kRoadB = 0x9A9080, kForestA = 0x1E4A22, kForestB = 0x2A5A2C;

// A ground texture with its smaller levels in a row under it: a soft two-colour pattern on
// top, the levels below in the blend of both colours (what the pattern averages to).
Bmp8 GroundTexture(uint32_t a, uint32_t b) {
  auto mix = [](uint32_t p, uint32_t q) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) out |= (((p >> shift & 0xFF) + (q >> shift & 0xFF)) / 2) << shift;
    return out;
  };
  const int size = 64;
  Bmp8 t = MakeBmp8(size, size + size / 2, {0xFF00FF, a, b, mix(a, b)}, 3);
  for (int y = 0; y < size; y++)
    for (int x = 0; x < size; x++) {
      unsigned h = static_cast<unsigned>(x * 73 + y * 151 + (x / 8) * (y / 8) * 37) % 7;
      t.At(x, y) = static_cast<uint8_t>(h < 3 ? 1 : h < 6 ? 3 : 2);
    }
  return t;
}

// The one-texture picture of a whole tile, cell by cell, for the coarse draw.
Bmp8 GroundPicture(int tx, int tz) {
  Bmp8 b = MakeBmp8(64, 64, {0xFF00FF, kGrassA, kRiverA, kRoadA, kForestA}, 1);
  for (int y = 0; y < 64; y++)
    for (int x = 0; x < 64; x++) {
      // Texel (x, y) maps to u = x / 64, v = y / 64; u = 1 is the tile's low-x side.
      float wx = Centre(tx) - kHalf + kTile * (1.0f - (x + 0.5f) / 64);
      float wz = Centre(tz) - kHalf + kTile * (1.0f - (y + 0.5f) / 64);
      b.At(x, y) = static_cast<uint8_t>(1 + CellTexture(wx, wz));
    }
  return b;
}

void WriteAll(const Layout& l) {
  for (int tx = kSampleTileX0; tx <= kSampleTileX1; tx++)
    for (int tz = kSampleTileZ0; tz <= kSampleTileZ1; tz++) {
      std::vector<uint8_t> bytes = EncodeTile(SampleTile(tx, tz));
      WriteFile(l.data / TileFileName(tx, tz), bytes.data(), bytes.size());
      char name[32];
      std::snprintf(name, sizeof name, "x%.3d_y%.3d.bmp", tx, tz);
      WriteBmp8(l.data / name, GroundPicture(tx, tz));
    }
  WriteBmp8(l.data / "grass.bmp", GroundTexture(kGrassA, kGrassB));
  WriteBmp8(l.data / "river.bmp", GroundTexture(kRiverA, kRiverB));
  WriteBmp8(l.data / "road.bmp", GroundTexture(kRoadA, kRoadB));
  WriteBmp8(l.data / "forest.bmp", GroundTexture(kForestA, kForestB));
  // Buildings and bridges bind their textures with mip levels: the levels lie under the picture.
  WriteBmp8(l.data / "wall.bmp", MakeTexture(32, true, 0xB0A090, 0xA09080));
  WriteBmp8(l.data / "roof.bmp", MakeTexture(32, true, 0x903020, 0x802818));
}

bool Check(const fs::path& path, std::string& report) {
  std::vector<unsigned char> data = ReadFile(path);
  std::string error;
  if (!TerrainTileCheck(data.data(), data.size(), &error)) {
    report = "rejected: " + error + "\n";
    return false;
  }
  report = std::to_string(data[0]) + " texture names, " + std::to_string(data[1 + 32 * data[0]]) + " detail groups\n";
  return true;
}

void Seeds(const fs::path& dir) {
  std::vector<uint8_t> bytes = EncodeTile(SampleTile(kSampleTileX0, kSampleTileZ0));
  WriteFile(dir / "sample.q5t", bytes.data(), bytes.size());
  TileDesc small;
  small.textures = {"grass"};
  TileBlock b;
  b.narrowIndices = true;
  b.vertices = {{0, 10, 0, 0, 1, 0, 0, 0}, {0, 10, 100, 0, 1, 0, 0, 1}, {100, 10, 0, 0, 1, 0, 1, 0}};
  b.indices = {0, 1, 2};
  small.groups.push_back(b);
  small.ground = b;
  bytes = EncodeTile(small);
  WriteFile(dir / "small.q5t", bytes.data(), bytes.size());
}

const Registrar reg{Format{
    "terrain",
    "terrain tiles (x%.3d_y%.3d.q5t) of the sample region, their textures and ground pictures",
    WriteAll,
    60,
    [](const fs::path& p) { return HasExtension(p, ".q5t"); },
    Check,
    {{"terrain_tile", Seeds}},
}};

}  // namespace

}  // namespace datakit
