// Transform stages, perspective divide, viewport mapping, vertex fog and the deferred
// translucent pass.
#include <cmath>
#include <cstring>

#include "gx/gx.h"
#include "gx/internal.h"

namespace {

// The product is rebuilt only when its validity bit is clear, so code that changes a matrix has to
// clear the bit or the old product is used.
const GXMatrix& MVP() {
  GXC* c = GXCurrentContext;
  if (!(c->validity & GX_VALID_MVP)) GXUpdateModelViewProjection();
  return c->modelViewProjection;
}

const GXMatrix& TextureTop() {
  GXC* c = GXCurrentContext;
  return c->stacks[3].matrices[c->stacks[3].depth];
}

bool IsIdentity(const GXMatrix& m) { return std::memcmp(&m, &GXIdentityMatrix, sizeof(GXMatrix)) == 0; }

// Multiplies a row vector, with the translation in elements 12 to 15. At this point rhw holds the
// clip-space w, not its reciprocal; GXPerspectiveDivide inverts it.
inline void Position(GXScreenVertex& s, float x, float y, float z, const GXMatrix& m) {
  const double* a = m.m;
  s.x = static_cast<float>(x * a[0] + y * a[4] + z * a[8] + a[12]);
  s.y = static_cast<float>(x * a[1] + y * a[5] + z * a[9] + a[13]);
  s.z = static_cast<float>(x * a[2] + y * a[6] + z * a[10] + a[14]);
  s.rhw = static_cast<float>(x * a[3] + y * a[7] + z * a[11] + a[15]);
}

inline void TexCoords(GXScreenVertex& s, float u, float v, const GXMatrix& t, bool identity) {
  if (identity) {
    s.u = u, s.v = v;
    return;
  }
  const double* a = t.m;
  double pu = u * a[0] + v * a[4] + a[12];
  double pv = u * a[1] + v * a[5] + a[13];
  double pd = u * a[3] + v * a[7] + a[15];
  s.u = static_cast<float>(pu / pd);
  s.v = static_cast<float>(pv / pd);
}

// A list entry indexes source, screen and outcode alike, so slots not listed keep their old
// contents. The outcode is taken in clip space, before the divide changes the coordinates. Without
// Lit the colours are not written.
template <typename V, bool Clip, bool Lit>
void Transform(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n, const V* src) {
  const GXMatrix& m = MVP();
  const GXMatrix& t = TextureTop();
  bool identity = IsIdentity(t);
  for (int j = 0; j < n; ++j) {
    int i = list[j];
    const V& v = src[i];
    GXScreenVertex& s = screen[i];
    Position(s, v.x, v.y, v.z, m);
    TexCoords(s, v.u, v.v, t, identity);
    if constexpr (Lit) {
      s.colour0 = v.diffuse;
      s.colour1 = v.specular;
    }
    if constexpr (Clip) GXWork.outcode[i] = static_cast<uint8_t>(GXClipOutcode(&s));
  }
  *flags |= GX_PRIM_CLIP_SPACE | GX_PRIM_TEXCOORDS;
}

}  // namespace

void GXTransformVertices(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n, const GXVertex* src) {
  Transform<GXVertex, false, false>(flags, screen, list, n, src);
}

void GXTransformVerticesClip(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n,
                             const GXVertex* src) {
  Transform<GXVertex, true, false>(flags, screen, list, n, src);
}

void GXTransformLitVertices(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n,
                            const GXLitVertex* src) {
  Transform<GXLitVertex, false, true>(flags, screen, list, n, src);
}

void GXTransformLitVerticesClip(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n,
                                const GXLitVertex* src) {
  Transform<GXLitVertex, true, true>(flags, screen, list, n, src);
}

// Works in place: a vertex listed twice, or a second call, gets the matrix applied twice.
void GXTransformTexCoords2D(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n) {
  const GXMatrix& t = TextureTop();
  bool identity = IsIdentity(t);
  for (int j = 0; j < n; ++j) {
    GXScreenVertex& s = screen[list[j]];
    TexCoords(s, s.u, s.v, t, identity);
  }
  *flags |= GX_PRIM_TEXCOORDS;
}

// Turns clip coordinates into divided ones and rhw into 1/w, so it must run once per vertex, with
// w non-zero: x 2 and w 4 give x 0.5 and rhw 0.25. The depth is held to 0..1; x and y are not
// limited.
void GXPerspectiveDivide(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n) {
  for (int j = 0; j < n; ++j) {
    GXScreenVertex& s = screen[list[j]];
    float iw = 1.0f / s.rhw;
    s.x *= iw;
    s.y *= iw;
    float z = s.z * iw;
    s.z = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
    s.rhw = iw;
  }
  *flags |= GX_PRIM_DIVIDED;
}

namespace {
inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
}  // namespace

// Clamping before the scale keeps the result inside the viewport: with scale 640 and offset 0, x
// 1.2 gives 640, where GXViewportMap gives 768.
void GXViewportMapClamped(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n) {
  GXC* c = GXCurrentContext;
  for (int j = 0; j < n; ++j) {
    GXScreenVertex& s = screen[list[j]];
    s.x = Clamp01(s.x) * c->viewScaleX + c->viewOffsetX;
    s.y = Clamp01(s.y) * c->viewScaleY + c->viewOffsetY;
  }
  *flags |= GX_PRIM_MAPPED;
}

void GXViewportMap(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n) {
  GXC* c = GXCurrentContext;
  for (int j = 0; j < n; ++j) {
    GXScreenVertex& s = screen[list[j]];
    s.x = s.x * c->viewScaleX + c->viewOffsetX;
    s.y = s.y * c->viewScaleY + c->viewOffsetY;
  }
  *flags |= GX_PRIM_MAPPED;
}

namespace {
// Nearest integer to channel x f, kept within a byte.
uint32_t ScaledByte(uint32_t channel, float f) {
  double v = std::nearbyint(static_cast<double>(channel) * f);
  if (!(v > 0.0)) return 0;
  return v > 255.0 ? 255u : static_cast<uint32_t>(v);
}
}  // namespace

float GXFogFactor(float x) {
  // Approximates e^x by interpolating between float bit patterns: 1065353216 is the pattern of 1.0
  // and 1076754509 that of e. So x 0 gives 1.0 and x 1 gives e, while x -1 gives about 0.41,
  // against a true 0.37.
  double pattern = std::nearbyint(static_cast<double>(x) * 1076754509.0 + (1.0 - x) * 1065353216.0);
  // Mended: far behind the fog start the interpolated pattern drops below zero and would read
  // as a meaningless float; such a vertex is wholly fogged (factor 0).
  if (!(pattern > 0.0)) return 0.0f;
  if (pattern > 2139095039.0) pattern = 2139095039.0;  // largest finite float
  uint32_t bits = static_cast<uint32_t>(pattern);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Takes rhw as 1/w, so it has to run after GXPerspectiveDivide. Fog modes other than 2 and 3 leave
// the vertices alone but still set the flag. A vertex listed twice has its specular colour scaled
// twice.
void GXApplyVertexFog(uint32_t* flags, GXScreenVertex* screen, const uint16_t* list, int n) {
  GXC* c = GXCurrentContext;
  if (c->fogMode == 2 || c->fogMode == 3) {
    for (int j = 0; j < n; ++j) {
      GXScreenVertex& s = screen[list[j]];
      float w = 1.0f / s.rhw;
      float dw = c->fogDensity * w;
      float x = c->fogMode == 2 ? -dw : -(dw * dw);
      float f = GXFogFactor(x);
      // With GX_PRIM_PACKED colour1 is the specular colour itself; without it, colour1 leads to a
      // float record. In both forms the fog factor goes into the specular alpha, or 0 when
      // vertexFog is off.
      if (*flags & GX_PRIM_PACKED) {
        uint32_t specular = s.colour1;
        uint32_t r = ScaledByte((specular >> 16) & 255, f), g = ScaledByte((specular >> 8) & 255, f),
                 b = ScaledByte(specular & 255, f);
        uint32_t a = c->vertexFog ? ScaledByte(255, f) : 0u;
        s.colour1 = a << 24 | r << 16 | g << 8 | b;
      } else {
        GXFloatColour* fc = GXFloatColourRecord(s.colour1);
        fc->specular[0] *= f;
        fc->specular[1] *= f;
        fc->specular[2] *= f;
        fc->specular[3] = c->vertexFog ? f : 0.0f;
      }
    }
  }
  *flags |= GX_PRIM_FOGGED;
}

void GXResetDeferred() {
  GXC* c = GXCurrentContext;
  c->deferredPrimCount = 0;
  c->deferredVertexCount = 0;
  c->deferredBatchCount = 0;
}

// Shell sort with gaps from 1, 4, 13, 40 and so on; ten entries are passed with gap 4, then 1.
// Only order is rearranged, the records stay put. Within one kind the larger depth comes first, so
// farther triangles are drawn before nearer ones.
void GXSortDeferred(const GXDeferredPrimitive* records, uint16_t* order, int n) {
  int h = 1;
  while (h <= n) h = 3 * h + 1;
  do {
    h /= 3;
    for (int i = h; i < n; ++i) {
      uint16_t e = order[i];
      int j = i;
      while (j >= h && records[order[j - h]].kind >= records[e].kind && records[order[j - h]].depth < records[e].depth) {
        order[j] = order[j - h];
        j -= h;
      }
      order[j] = e;
    }
  } while (h > 1);
}

// Records triangles of one submission for the end-of-view pass.
void GXDeferTriangles(const GXScreenVertex* v, const uint16_t* idx, int ni) {
  GXC* c = GXCurrentContext;
  int remaining = ni / 3;
  const uint16_t* p = idx;
  while (remaining > 0) {
    // Checks the whole remainder against the stores and draws what is already recorded if it does
    // not fit; the flush sets the counts back to 0 for the parts that follow.
    if (c->deferredBatchCount >= GX_DEFERRED_BATCHES ||
        c->deferredPrimCount + remaining >= GX_DEFERRED_PRIMITIVES ||
        c->deferredVertexCount + 3 * remaining >= GX_DEFERRED_VERTICES)
      GXFlushDeferred();
    // A submission larger than the empty buffers is recorded in parts, each flushed in turn.
    int room = GX_DEFERRED_PRIMITIVES - 1 - c->deferredPrimCount;
    int vroom = (GX_DEFERRED_VERTICES - 1 - c->deferredVertexCount) / 3;
    if (vroom < room) room = vroom;
    int chunk = remaining < room ? remaining : room;
    uint16_t batch = static_cast<uint16_t>(c->deferredBatchCount++);
    // The render states are captured as they are now, so the flush can draw with them later; the
    // texture is kept as a pointer and must live until then.
    GXGetStateAll(&c->deferredBatches[batch].states);
    c->deferredBatches[batch].texture = c->currentTexture;
    for (int t = 0; t < chunk; ++t) {
      int first = c->deferredVertexCount + 3 * t;
      float depth = 0.0f;
      for (int k = 0; k < 3; ++k) {
        c->deferredVertices[first + k] = v[p[3 * t + k]];
        float z = v[p[3 * t + k]].z;
        // The least z of the three corners is the sort key: 0.7, 0.4 and 0.9 give 0.4.
        if (k == 0 || z < depth) depth = z;
      }
      GXDeferredPrimitive& r = c->deferredPrims[c->deferredPrimCount + t];
      r.kind = 2;
      r.first = static_cast<uint16_t>(first);
      r.batch = batch;
      r.depth = depth;
    }
    c->deferredPrimCount += chunk;
    c->deferredVertexCount += 3 * chunk;
    remaining -= chunk;
    p += 3 * chunk;
  }
}

void GXFlushDeferred() {
  GXC* c = GXCurrentContext;
  if (c->deferredPrimCount == 0) {
    GXResetDeferred();
    return;
  }
  // Brackets that a full stack refused are not popped either.
  int stateDepth = c->stateStackDepth, pipelineDepth = c->pipelineStackDepth, textureDepth = c->textureStackDepth;
  GXPushState();
  GXPushPipelineState();
  // This entry is there for GXReplaceTexture to overwrite in the loop, so the caller's texture
  // stays beneath it.
  GXPushNullTexture();
  bool pushedState = c->stateStackDepth > stateDepth, pushedPipeline = c->pipelineStackDepth > pipelineDepth,
       pushedTexture = c->textureStackDepth > textureDepth;
  GXPipelineState savedPipeline = {c->clipPlaneMask, c->drawMode};
  GXRenderState savedState = c->state;
  GXSetPipelineState(1, 1);

  // Both arrays are shared between calls, so a flush started inside another would overwrite its
  // order and indices.
  static uint16_t order[GX_DEFERRED_PRIMITIVES];
  static uint16_t gathered[GX_DEFERRED_VERTICES];
  int n = c->deferredPrimCount;
  for (int i = 0; i < n; ++i) order[i] = static_cast<uint16_t>(i);
  GXSortDeferred(c->deferredPrims, order, n);

  int count = 0;
  int batch = -1;
  auto Draw = [&]() {
    if (count > 0) {
      uint32_t flags = GX_PRIM_PACKED | GX_PRIM_COLOURS_FINAL;
      GXSubmitTriangles(&flags, c->deferredVertices, c->deferredVertexCount, gathered, count);
    }
    count = 0;
  };
  for (int i = 0; i < n; ++i) {
    const GXDeferredPrimitive& r = c->deferredPrims[order[i]];
    // Pending triangles are submitted before the states change, or they would be drawn with the
    // next batch's. Batches 0, 0, 1, 0 in sorted order make three submissions; batch starts at -1,
    // so the first record sets its states.
    if (r.batch != batch || count + 3 > GX_DEFERRED_VERTICES - 1) {
      Draw();
      if (r.batch != batch) {
        batch = r.batch;
        GXSetStateAll(&c->deferredBatches[batch].states);
        GXReplaceTexture(c->deferredBatches[batch].texture);
      }
    }
    gathered[count++] = r.first;
    gathered[count++] = static_cast<uint16_t>(r.first + 1);
    gathered[count++] = static_cast<uint16_t>(r.first + 2);
  }
  Draw();

  // A refused push left nothing to pop, so the values saved above are written back by hand.
  if (pushedPipeline) {
    GXPopPipelineState();
  } else {
    c->clipPlaneMask = savedPipeline.clipPlaneMask;
    c->drawMode = savedPipeline.drawMode;
  }
  if (pushedState)
    GXPopState();
  else
    GXSetStateAll(&savedState);
  if (pushedTexture) GXPopTexture();
  GXResetDeferred();
}
