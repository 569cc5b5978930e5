// The built-in unit spheres (an icosahedron subdivided 0, 1 and 2 times) and the face
// records of triangle lists.
#include "gx/gx.h"
#include "gx/gxtex.h"
#include "gx/sphere_internal.h"

// Builds three unit sphere meshes of increasing fineness, with shared vertices, and hands out
// their arrays. GXBuildSphereMeshes starts from twelve corners, Subdivide splits each face to the
// wanted depth, and AddCorner merges equal corners into GXSpheres. The build has to run before the
// accessors have anything to give; until then the counts are zero.
GXSphereLevel GXSpheres[3];

namespace {

struct P3 {
  float x, y, z;
};

// The sum is not halved, because normalising discards its length and puts the point on the unit
// sphere.
P3 Mid(P3 a, P3 b) {
  float m[3] = {a.x + b.x, a.y + b.y, a.z + b.z};
  GXVecNormalize(m);
  return {m[0], m[1], m[2]};
}

void AddCorner(GXSphereLevel& s, P3 p) {
  const float corner[3] = {p.x, p.y, p.z};
  // Float addition gives the same sum in either order, so two triangles sharing an edge compute
  // the same midpoint and this search finds it.
  for (int i = 0; i < s.vertexCount; ++i)
    if (GXVecDistance(&s.vertices[i].x, corner) < 1e-7f) {
      s.indices[s.indexCount++] = static_cast<uint16_t>(i);
      return;
    }
  if (s.vertexCount >= GX_SPHERE_MAX_VERTICES || s.indexCount >= GX_SPHERE_MAX_INDICES) return;
  // On a unit sphere the position is also the normal.
  s.vertices[s.vertexCount] = GXVertex{p.x, p.y, p.z, 1.0f, p.x, p.y, p.z, 1.0f, 0.0f, 0.0f};
  s.indices[s.indexCount++] = static_cast<uint16_t>(s.vertexCount++);
}

void Subdivide(GXSphereLevel& s, P3 a, P3 b, P3 c, int depth) {
  if (depth == 0) {
    AddCorner(s, a);
    AddCorner(s, b);
    AddCorner(s, c);
    return;
  }
  P3 ab = Mid(a, b), bc = Mid(b, c), ca = Mid(c, a);
  // The children keep their parent's winding. Each depth multiplies the triangles by four: 20, 80,
  // then 320.
  Subdivide(s, a, ab, ca, depth - 1);
  Subdivide(s, b, bc, ab, depth - 1);
  Subdivide(s, c, ca, bc, depth - 1);
  Subdivide(s, ab, bc, ca, depth - 1);
}

}  // namespace

void GXBuildSphereMeshes() {
  const float a = 0.5257311f, b = 0.8506508f;
  const P3 corners[12] = {{-a, 0, b}, {a, 0, b},  {-a, 0, -b}, {a, 0, -b}, {0, b, a},  {0, b, -a},
                          {0, -b, a}, {0, -b, -a}, {b, a, 0},  {-b, a, 0}, {b, -a, 0}, {-b, -a, 0}};
  static const int faces[20][3] = {{0, 1, 4},  {0, 4, 9},  {9, 4, 5},  {4, 8, 5},  {4, 1, 8},
                                   {8, 1, 10}, {8, 10, 3}, {5, 8, 3},  {5, 3, 2},  {2, 3, 7},
                                   {7, 3, 10}, {7, 10, 6}, {7, 6, 11}, {11, 6, 0}, {0, 6, 1},
                                   {6, 10, 1}, {9, 11, 0}, {9, 2, 11}, {9, 5, 2},  {7, 11, 2}};
  for (int level = 0; level < 3; ++level) {
    GXSphereLevel& s = GXSpheres[level];
    s.vertexCount = 0;
    s.indexCount = 0;
    for (const auto& f : faces) Subdivide(s, corners[f[0]], corners[f[1]], corners[f[2]], level);
    for (int i = 0; i < s.vertexCount; ++i) {
      // Maps -1..1 to 0..1, so x = 0.5 gives u = 0.75.
      s.vertices[i].u = (s.vertices[i].x + 1.0f) / 2.0f;
      s.vertices[i].v = (s.vertices[i].y + 1.0f) / 2.0f;
    }
  }
}

int GXSphereVertexCount(int level) { return level >= 0 && level < 3 ? GXSpheres[level].vertexCount : 0; }
int GXSphereIndexCount(int level) { return level >= 0 && level < 3 ? GXSpheres[level].indexCount : 0; }
const GXVertex* GXSphereVertices(int level) { return level >= 0 && level < 3 ? GXSpheres[level].vertices : nullptr; }
const uint16_t* GXSphereIndices(int level) { return level >= 0 && level < 3 ? GXSpheres[level].indices : nullptr; }
