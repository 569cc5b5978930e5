// Drawing the built-in spheres, and the face records of triangle lists.
#include "gx/gx.h"
#include "gx/gxtex.h"
#include "gx/sphere_internal.h"

namespace {

// Draws or lights the built-in sphere meshes, and computes a plane record for each triangle of a
// list. An invalid level makes the mesh calls return without effect. Lit drawing takes two steps:
// GXLightSphereMesh fills the level's lit array, which GXDrawLitSphereMesh then reads. That array
// is shared by every context, so the latest lighting wins.
bool Valid(int level) { return level >= 0 && level < 3; }

}  // namespace

void GXDrawSphereMesh(int level) {
  if (!Valid(level)) return;
  const GXSphereLevel& s = GXSpheres[level];
  GXTLR_TriList(s.vertices, s.vertexCount, s.indices, s.indexCount, nullptr, 1);
}

void GXLightSphereMesh(int level) {
  if (!Valid(level)) return;
  GXSphereLevel& s = GXSpheres[level];
  GXLightVertices(s.lit, s.vertices, s.vertexCount, s.indices, s.indexCount);
}

void GXDrawLitSphereMesh(int level) {
  if (!Valid(level)) return;
  const GXSphereLevel& s = GXSpheres[level];
  GXTLR_LitTriList(s.lit, s.vertexCount, s.indices, s.indexCount, nullptr, 1);
}

void GXDrawColouredSphere(uint32_t argb, float x, float y, float z, float radius) {
  GXC& c = *GXCurrentContext;
  const float k = 1.0f / 255.0f;
  float r = static_cast<float>((argb >> 16) & 0xFF) * k, g = static_cast<float>((argb >> 8) & 0xFF) * k;
  float b = static_cast<float>(argb & 0xFF) * k, a = static_cast<float>(argb >> 24) * k;
  GXMaterial material{{r, g, b, 0.0f}, {r, g, b, a}, {0, 0, 0, 0}, {0, 0, 0, 0}, 20.0f};
  GXPushState();
  GXPushNullTexture();
  int savedMode = c.currentStack ? static_cast<int>(c.currentStack - c.stacks) : 0;
  GXMatrixMode(0);
  GXPushMatrix();
  // Only the pointer is saved. With no current material, or no record left above it, the pointer
  // stays where it is and the new material is not used.
  GXMaterial* saved = c.currentMaterial;
  // The material goes into the next record of the material stack while the sphere is drawn.
  if (c.currentMaterial && c.currentMaterial + 1 < c.materialStack + GX_STACK_DEPTH) {
    c.currentMaterial = c.currentMaterial + 1;
    *c.currentMaterial = material;
  }
  GXTranslate(x, y, z);
  GXScale(radius, radius, radius);
  GXSetState(GX_RS_BLEND, 2);
  // Depth is written only for a fully opaque colour: 0x80FF0000 has alpha 128, so it blends
  // without writing depth.
  GXSetState(GX_RS_DEPTH_WRITE, (argb >> 24) == 255 ? 1 : 0);
  GXSetState(GX_RS_DEPTH_FUNC, 2);
  GXDrawSphereMesh(2);
  c.currentMaterial = saved;
  // The pop must precede the mode change, or it would act on the caller's matrix stack.
  GXPopMatrix();
  GXMatrixMode(savedMode);
  GXPopTexture();
  GXPopState();
}

void GXTrianglePlanes(float* faces, const GXVertex* v, const uint16_t* idx, int ni) {
  // A trailing incomplete triangle is ignored: ni = 7 gives two records, at faces[0] and faces[4].
  for (int t = 0; t + 2 < ni; t += 3) {
    const GXVertex& p0 = v[idx[t]];
    const GXVertex& p1 = v[idx[t + 1]];
    const GXVertex& p2 = v[idx[t + 2]];
    GXFaceNormal(faces + (t / 3) * 4, &p0.x, &p1.x, &p2.x);
  }
}
