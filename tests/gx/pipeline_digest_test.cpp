// Bit-exact output of the transform, lighting, clipping and packing stages. Every path of the
// triangle, line and point lists runs over a bumpy mesh under all four light kinds, fog and a
// gamma table, and the screen vertices handed to the back-end are kept as a 64-bit FNV-1a
// digest per case: a faster stage must compute the very same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gx/gx.h"
#include "recording_backend.h"

namespace {

GXC storage;

uint64_t Digest(const std::vector<RecordedDraw>& draws) {
  uint64_t h = 1469598103934665603ull;
  for (const RecordedDraw& d : draws) {
    for (char ch : d.slot) h = (h ^ static_cast<uint8_t>(ch)) * 1099511628211ull;
    for (const GXScreenVertex& v : d.vertices) {
      uint8_t bytes[sizeof(GXScreenVertex)];
      std::memcpy(bytes, &v, sizeof v);
      for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    }
  }
  return h;
}

// A bumpy n x n grid around the origin in the plane z = 0, with normals that lean
// about (unnormalised, as model files may hold them) and colours for the pre-lit form.
struct Mesh {
  std::vector<GXVertex> model;
  std::vector<GXLitVertex> lit;
  std::vector<uint16_t> triangles, lines, points;
};

Mesh Bumpy(int n, float half, bool towardsCamera) {
  Mesh m;
  uint32_t seed = 12345;
  auto Next = [&]() {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65535.0f;
  };
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      float x = -half + 2 * half * i / n, y = -half + 2 * half * j / n;
      float z = 0.3f * std::sin(1.7f * x) * std::cos(1.3f * y) + 0.05f * Next();
      float nx = 0.4f * (Next() - 0.5f), ny = 0.4f * (Next() - 0.5f), nz = -(0.8f + 0.3f * Next());
      float u = static_cast<float>(i) / n, v = static_cast<float>(j) / n;
      m.model.push_back({x, y, z, 1, nx, ny, nz, 0, u, v});
      uint32_t diffuse = static_cast<uint32_t>(Next() * 255) << 24 | static_cast<uint32_t>(Next() * 255) << 16 |
                         static_cast<uint32_t>(Next() * 255) << 8 | static_cast<uint32_t>(Next() * 255);
      uint32_t specular = static_cast<uint32_t>(Next() * 64) << 16 | static_cast<uint32_t>(Next() * 64);
      m.lit.push_back({x, y, z, 1, diffuse, specular, u, v});
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      uint16_t a = static_cast<uint16_t>(j * (n + 1) + i), b = static_cast<uint16_t>(a + 1),
               c = static_cast<uint16_t>(a + n + 1), d = static_cast<uint16_t>(c + 1);
      if (towardsCamera)
        m.triangles.insert(m.triangles.end(), {a, d, b, a, c, d});
      else
        m.triangles.insert(m.triangles.end(), {a, b, d, a, d, c});
      m.lines.insert(m.lines.end(), {a, b, a, c});
      m.points.push_back(a);
    }
  return m;
}

GXLight Light(int kind, float a, float d, float s) {
  GXLight l{};
  l.kind = kind;
  for (int i = 0; i < 4; ++i) {
    l.ambient[i] = a * (1.0f - 0.1f * i);
    l.diffuse[i] = d * (0.7f + 0.1f * i);
    l.specular[i] = s * (0.9f - 0.05f * i);
  }
  l.intensity = 1.0f;
  return l;
}

class GXPipelineDigest : public testing::Test {
 protected:
  void SetUp() override {
    OpenRecordingContext(&storage, 640, 480);
    GXMatrixMode(2);
    GXPerspective(1.1f, 640.0f / 480.0f, 1.0f, 500.0f);
    GXMatrixMode(1);
    GXSetCamera(0.5f, -0.3f, -1.0f, 0.1f, 0.05f, -0.08f);
    GXMatrixMode(0);
    GXTranslate(0.2f, 0.1f, 9.0f);
    GXRotateY(0.35f);
    GXRotateX(-0.25f);
    GXScale(1.1f, 0.9f, 1.0f);
    GXLight sky = Light(0, 0.15f, 0, 0);
    GXLight sun = Light(1, 0.1f, 0.8f, 0.6f);
    sun.direction[0] = 0.3f, sun.direction[1] = -0.5f, sun.direction[2] = 0.8f;
    GXLight lamp = Light(2, 0.05f, 0.9f, 0.7f);
    lamp.position[0] = 1.0f, lamp.position[1] = 2.0f, lamp.position[2] = 4.0f;
    lamp.attenuation[0] = 0.5f, lamp.attenuation[1] = 0.05f, lamp.attenuation[2] = 0.01f;
    GXLight glow = Light(3, 0.2f, 0.8f, 0.5f);
    glow.position[0] = -1.0f, glow.position[1] = 0.5f, glow.position[2] = 5.0f;
    glow.attenuation[0] = 1.0f, glow.attenuation[1] = 0.02f;
    GXSetLight(0, &sky);
    GXSetLight(1, &sun);
    GXSetLight(2, &lamp);
    GXSetLight(3, &glow);
    GXMaterial shiny = {{0.9f, 0.8f, 0.7f, 1}, {0.8f, 0.9f, 1.0f, 0.75f}, {1, 1, 0.9f, 1}, {0.05f, 0.02f, 0, 0},
                        7.3f};
    GXPushMaterial(&shiny);
    Recording.draws.clear();
  }
  void TearDown() override { CloseRecordingContext(&storage); }

  // Draws the mesh along every path and answers the digest of what the back-end received.
  uint64_t DrawAll(const Mesh& m) {
    Recording.draws.clear();
    Recording.calls.clear();
    int nv = static_cast<int>(m.model.size());
    for (int clip = 0; clip < 2; ++clip) {
      GXTLR_TriList(m.model.data(), nv, m.triangles.data(), static_cast<int>(m.triangles.size()), nullptr, clip);
      GXTLR_LitTriList(m.lit.data(), nv, m.triangles.data(), static_cast<int>(m.triangles.size()), nullptr, clip);
      GXTLR_LineList(m.model.data(), nv, m.lines.data(), static_cast<int>(m.lines.size()), clip);
      GXTLR_LitLineList(m.lit.data(), nv, m.lines.data(), static_cast<int>(m.lines.size()), clip);
      GXTLR_LitPointList(m.lit.data(), nv, m.points.data(), static_cast<int>(m.points.size()), clip);
    }
    return Digest(Recording.draws);
  }
};

TEST_F(GXPipelineDigest, EveryPathKeepsItsBits) {
  struct Case {
    const char* what;
    float half, depth;  // mesh half-size, and a shift towards the camera
    int twoSided, fogMode;
    float gamma;
    bool textureMatrix;
    uint64_t golden;
  };
  const Case cases[] = {
      {"inside the view", 2.0f, 0.0f, 0, 0, 1.0f, false, 0xb07049cfab39945bull},
      {"two-sided, gamma and texture matrix", 2.0f, 0.0f, 1, 0, 0.8f, true, 0xb38d626f52bed7ull},
      {"crossing the near and side planes", 9.0f, 8.5f, 1, 0, 1.0f, false, 0x3e4bc195cbcf734cull},
      {"exponential fog", 3.0f, 0.0f, 1, 2, 1.0f, false, 0xa923c0dc8518d6c7ull},
      {"squared exponential fog, crossing", 9.0f, 8.5f, 0, 3, 1.2f, false, 0xd1f5f5f72c6a5a37ull},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    GXPushMatrix();
    GXTranslate(0, 0, -k.depth);
    GXSetState(GX_RS_TWO_SIDED, static_cast<uint32_t>(k.twoSided));
    storage.SetFog(k.fogMode, 0, 0, 0, 0, 0, 0.07f);
    GXSetGamma(k.gamma, k.gamma, k.gamma, 1.0f);
    if (k.textureMatrix) {
      GXMatrixMode(3);
      GXPushMatrix();
      GXTranslate(0.25f, -0.5f, 0);
      GXScale(2.0f, 3.0f, 1.0f);
      GXMatrixMode(0);
    }
    // One-sided cases wind the mesh towards the camera; two-sided ones away from it.
    uint64_t digest = DrawAll(Bumpy(24, k.half, k.twoSided == 0));
    EXPECT_GT(Recording.Count("DrawTriangles"), 0);
    EXPECT_EQ(digest, k.golden) << "new digest 0x" << std::hex << digest;
    if (k.textureMatrix) {
      GXMatrixMode(3);
      GXPopMatrix();
      GXMatrixMode(0);
    }
    GXPopMatrix();
  }
}

// Face normals are made four triangles at a time; each must be the one-at-a-time normal,
// bit for bit, whatever the count of triangles left over.
TEST_F(GXPipelineDigest, FaceNormalsFourAtATimeAsOneAtATime) {
  Mesh m = Bumpy(9, 3.0f, true);  // 162 triangles
  for (int triangles : {162, 161, 157, 1}) {
    int ni = 3 * triangles;
    std::vector<float> faces(4 * triangles, -1.0f);
    GXFaceNormalsForList(faces.data(), m.model.data(), m.triangles.data(), ni);
    for (int t = 0; t < triangles; t++) {
      const GXVertex& a = m.model[m.triangles[3 * t]];
      const GXVertex& b = m.model[m.triangles[3 * t + 1]];
      const GXVertex& c = m.model[m.triangles[3 * t + 2]];
      float e1[3] = {a.x - b.x, a.y - b.y, a.z - b.z}, e2[3] = {a.x - c.x, a.y - c.y, a.z - c.z};
      float n[4] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0], 0};
      GXVecFastNormalize(n);
      ASSERT_EQ(std::memcmp(n, &faces[4 * t], sizeof n), 0) << triangles << " triangles, triangle " << t;
    }
  }
}

}  // namespace
