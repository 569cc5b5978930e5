// The primitive front end: indexed triangle, line and point lists in model, pre-lit and
// screen form, and 2D shapes, handed to the back-end's draw slots.
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

#include "gx/fastmath.h"
#include "gx/gx.h"
#include "gx/internal.h"

namespace {

// Mended: model and terrain data come from files, so every call is checked against the
// working set before it runs: too many vertices or an index outside the vertex array refuses
// the call; more than 2000 triangles are drawn in parts of at most 2000.
bool CheckCall(int nv, const uint16_t* idx, int ni, const char* what) {
  // nv is bounded first because the working set is indexed by vertex number. CompactIndices, for
  // one, writes nv entries of GXWork.remap before it looks at the index list.
  if (nv < 0 || nv > GX_MAX_VERTICES) {
    GXDebugPrint("%s: %d vertices exceed the pipeline's capacity of %d; not drawn.", what, nv, GX_MAX_VERTICES);
    return false;
  }
  // The largest index first, in one pass without an early exit (it runs as vector code); the
  // offending index is looked for only when there is one.
  uint16_t largest = 0;
  for (int i = 0; i < ni; ++i) largest = idx[i] > largest ? idx[i] : largest;
  // An empty list passes whatever nv is. With nv = 0 a non-empty list fails, since even index 0 is
  // not below 0.
  if (ni == 0 || largest < nv) return true;
  for (int i = 0; i < ni; ++i)
    if (idx[i] >= nv) {
      GXDebugPrint("%s: vertex index %d outside the %d vertices; not drawn.", what, idx[i], nv);
      break;
    }
  return false;
}

#if defined(__SSE2__)
// Fast-normalised face normals of four triangles at a time, from the triangle at index
// position t on: the same operations in the same order as one triangle at a time, in the
// four lanes of vector registers. Answers the index position after the last one done.
template <typename V>
int FaceNormalsFour(float* faces, const V* v, const uint16_t* idx, int ni) {
  // Works only on whole groups of 12 indices. With ni = 30 it does positions 0 and 12 and answers
  // 24, which leaves two triangles for the scalar loop in FaceNormals.
  int t = 0;
  for (; t + 11 < ni; t += 12) {
    const V *a0 = &v[idx[t]], *a1 = &v[idx[t + 3]], *a2 = &v[idx[t + 6]], *a3 = &v[idx[t + 9]];
    const V *b0 = &v[idx[t + 1]], *b1 = &v[idx[t + 4]], *b2 = &v[idx[t + 7]], *b3 = &v[idx[t + 10]];
    const V *c0 = &v[idx[t + 2]], *c1 = &v[idx[t + 5]], *c2 = &v[idx[t + 8]], *c3 = &v[idx[t + 11]];
    __m128 ax = _mm_setr_ps(a0->x, a1->x, a2->x, a3->x), ay = _mm_setr_ps(a0->y, a1->y, a2->y, a3->y),
           az = _mm_setr_ps(a0->z, a1->z, a2->z, a3->z);
    __m128 e1x = _mm_sub_ps(ax, _mm_setr_ps(b0->x, b1->x, b2->x, b3->x)),
           e1y = _mm_sub_ps(ay, _mm_setr_ps(b0->y, b1->y, b2->y, b3->y)),
           e1z = _mm_sub_ps(az, _mm_setr_ps(b0->z, b1->z, b2->z, b3->z));
    __m128 e2x = _mm_sub_ps(ax, _mm_setr_ps(c0->x, c1->x, c2->x, c3->x)),
           e2y = _mm_sub_ps(ay, _mm_setr_ps(c0->y, c1->y, c2->y, c3->y)),
           e2z = _mm_sub_ps(az, _mm_setr_ps(c0->z, c1->z, c2->z, c3->z));
    // Cross product e1 x e2 with both edges taken as a minus the other corner. The operand order
    // fixes which side the normal points to, and CullAndCompact relies on that sign.
    __m128 nx = _mm_sub_ps(_mm_mul_ps(e1y, e2z), _mm_mul_ps(e1z, e2y));
    __m128 ny = _mm_sub_ps(_mm_mul_ps(e1z, e2x), _mm_mul_ps(e1x, e2z));
    __m128 nz = _mm_sub_ps(_mm_mul_ps(e1x, e2y), _mm_mul_ps(e1y, e2x));
    // GXInlineRecipSqrt of the squared length, lane by lane.
    __m128 sq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, nx), _mm_mul_ps(ny, ny)), _mm_mul_ps(nz, nz));
    // First guess at 1/sqrt from the float's bits: the constant comes to 0x5F400000, less half the
    // bits of sq. For sq = 4.0 that is 0x5F400000 - 0x20400000 = 0x3F000000, or 0.5. The integer
    // shift and subtraction halve and negate the exponent in one go.
    __m128 g = _mm_castsi128_ps(_mm_sub_epi32(_mm_set1_epi32(static_cast<int>(0x3F800000u + (0x3F800000u >> 1))),
                                              _mm_srli_epi32(_mm_castps_si128(sq), 1)));
    // One refinement step, g * (1.47 - 0.47 * sq * g * g). For sq = 2.0 the guess 0.75 becomes
    // about 0.706, against a true 0.7071, so these normals are only nearly unit length. For sq = 0
    // the guess is large but finite, so a triangle without area keeps a zero normal.
    __m128 r = _mm_mul_ps(
        g, _mm_sub_ps(_mm_set1_ps(1.47f), _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.47f), sq), g), g)));
    nx = _mm_mul_ps(nx, r), ny = _mm_mul_ps(ny, r), nz = _mm_mul_ps(nz, r);
    __m128 nw = _mm_setzero_ps();
    // Until here each register holds one component of four triangles. The transpose turns them
    // into one x, y, z, 0 record per triangle, so nx, ny, nz and nw now stand for triangles 0 to 3
    // of the group.
    _MM_TRANSPOSE4_PS(nx, ny, nz, nw);
    // Each triangle owns four floats: index position 12 is triangle 4, whose record starts at
    // float 16. The unaligned stores ask no 16-byte alignment of the caller's array.
    float* n = &faces[(t / 3) * 4];
    _mm_storeu_ps(n, nx);
    _mm_storeu_ps(n + 4, ny);
    _mm_storeu_ps(n + 8, nz);
    _mm_storeu_ps(n + 12, nw);
  }
  return t;
}
#endif

// Writes one x, y, z, 0 record per triangle, in the order of the index list. The exact flag
// chooses the normaliser and also keeps such lists off the four-lane path, which knows only the
// fast approximation.
template <typename V>
void FaceNormals(float* faces, const V* v, const uint16_t* idx, int ni, bool exact) {
  int first = 0;
#if defined(__SSE2__)
  if (!exact) first = FaceNormalsFour(faces, v, idx, ni);
#endif
  // Takes over where the vector path stopped, or does the whole list when first is 0. One or two
  // stray indices at the end are ignored.
  for (int t = first; t + 2 < ni; t += 3) {
    const V& a = v[idx[t]];
    const V& b = v[idx[t + 1]];
    const V& c = v[idx[t + 2]];
    // For a = (0,0,0), b = (1,0,0), c = (0,1,0) the edges are (-1,0,0) and (0,-1,0), and the
    // normal is (0,0,1). An eye at z = 5 is then on the front side.
    float e1[3] = {a.x - b.x, a.y - b.y, a.z - b.z}, e2[3] = {a.x - c.x, a.y - c.y, a.z - c.z};
    float* n = &faces[(t / 3) * 4];
    n[0] = e1[1] * e2[2] - e1[2] * e2[1];
    n[1] = e1[2] * e2[0] - e1[0] * e2[2];
    n[2] = e1[0] * e2[1] - e1[1] * e2[0];
    n[3] = 0.0f;
    if (exact)
      GXVecNormalize(n);
    else
      GXInlineFastNormalize(n);
  }
}

// Unique vertices of an index list in first-use order; the list is rewritten to positions
// (outIdx may be the list itself).
int CompactIndices(uint16_t* compactList, uint16_t* outIdx, const uint16_t* idx, int ni, int nv) {
  // GXWork.remap is shared scratch, cleared for nv entries on every call. Each index must be below
  // nv, or it would read an entry left from an earlier call; CheckCall sees to that for the
  // drawing functions.
  uint16_t* remap = GXWork.remap;
  // 0xFFFF marks a vertex not met yet, so it can't also serve as a position in the compact list.
  for (int i = 0; i < nv; ++i) remap[i] = 0xFFFF;
  int used = 0;
  for (int i = 0; i < ni; ++i) {
    // The list 5, 7, 5, 9 gives compactList 5, 7, 9 and outIdx 0, 1, 0, 2. The index is read into
    // k before outIdx[i] is written, which is what lets both lists be the same array.
    uint16_t k = idx[i];
    if (remap[k] == 0xFFFF) {
      remap[k] = static_cast<uint16_t>(used);
      compactList[used++] = k;
    }
    if (outIdx) outIdx[i] = remap[k];
  }
  return used;
}

// Drops triangles facing away from the eye and renumbers the rest. On return *ni is the number of
// indices kept, *nv the number of distinct vertices in compactList, and outIdx holds positions in
// compactList, not vertex numbers.
template <typename V>
int CullAndCompact(uint32_t* flags, uint16_t* compactList, int* nv, uint16_t* outIdx, int* ni, const V* v,
                   const float* faces, const uint16_t* idx) {
  GXC* c = GXCurrentContext;
  // The inverse is brought up to date on demand; without this the eye below could come from an old
  // model-view matrix.
  if (!(c->validity & GX_VALID_INV_MODELVIEW)) GXUpdateInverseModelView();
  float eye[4];
  const float origin[4] = {0, 0, 0, 1};
  // Takes the eye, the origin of view space, back into model space. Vertices and face normals can
  // then be tested as they are, and culled triangles never need transforming.
  GXTransformPoint4(eye, origin, &c->inverseModelView);
  bool twoSided = GXGetState(GX_RS_TWO_SIDED) != 0;
  int n = *ni, kept = 0;
  for (int t = 0; t + 2 < n; t += 3) {
    const float* f = &faces[(t / 3) * 4];
    const V& p0 = v[idx[t]];
    // The sign tells on which side of the triangle's plane the eye lies. Any corner would do, and
    // the normal's length doesn't matter, so the approximate normals are good enough here.
    float d = (eye[0] - p0.x) * f[0] + (eye[1] - p0.y) * f[1] + (eye[2] - p0.z) * f[2];
    if (d > 0.0f) {
      outIdx[kept++] = idx[t];
      outIdx[kept++] = idx[t + 1];
      outIdx[kept++] = idx[t + 2];
    } else if (twoSided) {
      // Back faces get their last two corners swapped, so they reach the back-end with the winding
      // of a front face. Edge-on and zero-area triangles (d = 0) come here too. outIdx must not be
      // idx itself: the second write could overwrite idx[t + 1] before the third reads it.
      outIdx[kept++] = idx[t];
      outIdx[kept++] = idx[t + 2];
      outIdx[kept++] = idx[t + 1];
    }
  }
  // The kept list is renumbered in place. When nothing is kept, compactList stays unwritten and
  // both counts become 0.
  int used = kept > 0 ? CompactIndices(compactList, outIdx, outIdx, kept, *nv) : 0;
  *ni = kept;
  *nv = used;
  *flags |= GX_PRIM_CULLED;
  return kept;
}

// A render-state push and its pop; when the stack is full the states are restored from a copy.
struct StateBracket {
  // The copy is taken before the push, on every use, because only afterwards is it known whether
  // the push took. A bracket must not be copied: each copy's destructor would restore the states
  // again.
  GXRenderState saved;
  bool pushed;
  StateBracket() {
    GXC* c = GXCurrentContext;
    saved = c->state;
    int depth = c->stateStackDepth;
    GXPushState();
    // An unchanged depth means the push was refused. Popping then would remove a level that
    // belongs to someone else.
    pushed = c->stateStackDepth > depth;
  }
  ~StateBracket() {
    if (pushed)
      GXPopState();
    else
      GXSetStateAll(&saved);
  }
};

// Run just before an immediate draw, so texture and state changes cost nothing until something is
// drawn. Textures are compared by serial, and both pointers are read unchecked, so neither may be
// null.
void BindAndApply() {
  GXC* c = GXCurrentContext;
  if (c->currentTexture->serial != c->lastBoundTexture->serial) GXTextureCacheBind(0);
  if (c->stateDirty) {
    c->ApplyStates(0);
    c->stateDirty = 0;
  }
}

// Callers run GXResetFloatColours first and clear GX_PRIM_PACKED afterwards, so that later stages
// know which form the colours are in. The list must name each vertex once.
void UnpackList(GXScreenVertex* screen, const uint16_t* list, int n) {
  for (int j = 0; j < n; ++j) {
    GXScreenVertex& s = screen[list[j]];
    GXUnpackColours(&s.colour0, &s.colour1, s.colour0, s.colour1);
  }
}

// Last stages of the triangle paths: viewport mapping (the model path clamps to the viewport),
// vertex fog and packed colours.
template <bool Lit>
void FinishScreenVertices(uint32_t* flags, GXScreenVertex* s, const uint16_t* list, int n) {
  if (Lit)
    GXViewportMap(flags, s, list, n);
  else
    GXViewportMapClamped(flags, s, list, n);
  GXApplyVertexFog(flags, s, list, n);
  GXPackColours(flags, s, list, n);
}

// Shared chain of the model and pre-lit triangle paths over one part of at most 2000 triangles.
template <typename V, bool Lit>
void TrianglePath(const V* v, int nv, const uint16_t* idx, int ni, const float* faces, int clip) {
  // The arrays of GXWork are shared by all paths, so a path can't be entered again while it is
  // running. Screen vertices sit at their original vertex numbers, and the lists in w say which
  // slots are in use.
  GXWorkingSet& w = GXWork;
  uint32_t flags = Lit ? GX_PRIM_PACKED : 0u;
  // Without normals from the caller they are computed into w.faces. Pre-lit lists use the exact
  // normaliser, model lists the fast one.
  if (faces == nullptr) {
    FaceNormals(w.faces, v, idx, ni, Lit);
    faces = w.faces;
  }
  int nUsed = nv, nCulled = ni;
  // From here w.used lists vertex numbers and w.culled holds positions in w.used. A result of 0
  // means no triangle faces the eye, and the costly stages are skipped.
  if (CullAndCompact(&flags, w.used, &nUsed, w.culled, &nCulled, v, faces, idx) == 0) return;
  GXScreenVertex* s = w.screen;

  if (!clip) {
    if constexpr (Lit) {
      GXTransformLitVertices(&flags, s, w.used, nUsed, v);
      GXResetFloatColours();
      UnpackList(s, w.used, nUsed);
      flags &= ~GX_PRIM_PACKED;
    } else {
      GXTransformVertices(&flags, s, w.used, nUsed, v);
      GXLightVertexList(&flags, s, w.used, nUsed, v);
    }
    GXPerspectiveDivide(&flags, s, w.used, nUsed);
    FinishScreenVertices<Lit>(&flags, s, w.used, nUsed);
    // Turns positions back into vertex numbers. Triangles 7,5,9 and 7,9,4 give used = 7,5,9,4 and
    // culled = 0,1,2,0,2,3, and the last index becomes used[3] = 4. The submit call gets nv rather
    // than nUsed because the slots keep their original numbers.
    for (int i = 0; i < nCulled; ++i) w.submit[i] = w.used[w.culled[i]];
    GXSubmitTriangles(&flags, s, nv, w.submit, nCulled);
    return;
  }

  if constexpr (Lit)
    GXTransformLitVerticesClip(&flags, s, w.used, nUsed, v);
  else
    GXTransformVerticesClip(&flags, s, w.used, nUsed, v);
  int vertexCount = nUsed, insideCount = nCulled, crossCount = 0;
  // Sorts the triangles into those wholly inside and those crossing a boundary; w.compact takes
  // over from w.used as the vertex list. The counts go in as sizes of the input and come back as
  // sizes of the output.
  GXClassifyTriangles(&flags, w.compact, &vertexCount, w.inside, &insideCount, w.cross, &crossCount, w.used,
                      w.culled);
  if (insideCount == 0 && crossCount == 0) return;
  // Colours are prepared after classification, so vertices of rejected triangles cost no lighting,
  // but before clipping, so cut edges start from finished colours.
  if constexpr (Lit) {
    GXResetFloatColours();
    UnpackList(s, w.compact, vertexCount);
    flags &= ~GX_PRIM_PACKED;
  } else {
    GXLightVertexList(&flags, s, w.compact, vertexCount, v);
  }
  // slotCount starts behind the caller's nv vertices and compactCount behind the listed ones. The
  // clippers get both by address, and the final values are what the later stages and the submit
  // call use.
  int slotCount = nv, compactCount = vertexCount, stage2Count = 0;
  if (crossCount > 0)
    GXClipTrianglesNearFar(&flags, s, &slotCount, w.compact, &compactCount, w.inside, &insideCount, w.stage2,
                           &stage2Count, w.cross, crossCount);
  // Near and far clipping has to come before the divide, since a point at or behind the eye has no
  // usable w. The side clipper takes what is left in w.stage2 and runs on divided vertices.
  GXPerspectiveDivide(&flags, s, w.compact, compactCount);
  if (stage2Count > 0)
    GXClipTrianglesSides(&flags, s, &slotCount, w.compact, &compactCount, w.inside, &insideCount, w.stage2,
                         stage2Count);
  FinishScreenVertices<Lit>(&flags, s, w.compact, compactCount);
  // The same step from position to vertex number as in the unclipped branch, but through
  // w.compact, which also covers the vertices made by clipping.
  for (int i = 0; i < insideCount; ++i) w.submit[i] = w.compact[w.inside[i]];
  if (insideCount > 0) GXSubmitTriangles(&flags, s, slotCount, w.submit, insideCount);
}

template <typename V, bool Lit>
void TriangleList(const V* v, int nv, const uint16_t* idx, int ni, const float* faces, int clip, const char* what) {
  // Reset once per call, not per part, so a list drawn in several parts shares one overflow
  // report.
  GXWork.overflowReported = false;
  // A trailing incomplete triangle is dropped before the check, so its indices can't cause a
  // refusal: 8 indices become 6.
  ni -= ni % 3;
  if (ni < 3 || !CheckCall(nv, idx, ni, what)) return;
  for (int first = 0; first < ni; first += 3 * GX_MAX_TRIANGLES) {
    // With 15000 indices the parts start at 0, 6000 and 12000 and hold 6000, 6000 and 3000. The
    // second part's normals start at float (6000 / 3) * 4 = 8000. The vertex array is passed
    // whole, so indices need no rebasing.
    int part = ni - first < 3 * GX_MAX_TRIANGLES ? ni - first : 3 * GX_MAX_TRIANGLES;
    TrianglePath<V, Lit>(v, nv, idx + first, part, faces ? faces + (first / 3) * 4 : nullptr, clip);
  }
}

template <typename V, bool Lit>
void LinePath(const V* v, int nv, const uint16_t* idx, int ni, int clip) {
  GXWorkingSet& w = GXWork;
  uint32_t flags = Lit ? GX_PRIM_PACKED : 0u;
  GXScreenVertex* s = w.screen;
  // Lines have no facing, so nothing is culled; w.culled merely holds the pairs rewritten as
  // positions in w.used.
  int nUsed = CompactIndices(w.used, w.culled, idx, ni, nv);
  if constexpr (Lit) {
    if (clip)
      GXTransformLitVerticesClip(&flags, s, w.used, nUsed, v);
    else
      GXTransformLitVertices(&flags, s, w.used, nUsed, v);
  } else {
    if (clip)
      GXTransformVerticesClip(&flags, s, w.used, nUsed, v);
    else
      GXTransformVertices(&flags, s, w.used, nUsed, v);
    // Model lines are lit before classification, unlike triangles. Pre-lit lines aren't unpacked
    // at all, so they enter the fog stage with GX_PRIM_PACKED as set at the start.
    GXLightLineVertices(&flags, s, w.used, nUsed, v);
  }
  // list and pairs name whichever arrays hold the result, so the stages after the branch serve
  // both cases. They must be switched together, since pairs holds positions in list.
  const uint16_t* list = w.used;
  const uint16_t* pairs = w.culled;
  int listCount = nUsed, pairCount = ni, slotCount = nv;
  if (clip) {
    int vertexCount = nUsed, insideCount = ni, crossCount = 0, stage2Count = 0;
    GXClassifyLines(&flags, w.compact, &vertexCount, w.inside, &insideCount, w.cross, &crossCount, w.used, w.culled);
    int compactCount = vertexCount;
    if (crossCount > 0)
      GXClipLinesNearFar(&flags, s, &slotCount, w.compact, &compactCount, w.inside, &insideCount, w.stage2,
                         &stage2Count, w.cross, crossCount);
    GXPerspectiveDivide(&flags, s, w.compact, compactCount);
    if (stage2Count > 0)
      GXClipLinesSides(&flags, s, &slotCount, w.compact, &compactCount, w.inside, &insideCount, w.stage2,
                       stage2Count);
    list = w.compact;
    listCount = compactCount;
    pairs = w.inside;
    pairCount = insideCount;
  } else {
    GXPerspectiveDivide(&flags, s, list, listCount);
  }
  GXViewportMap(&flags, s, list, listCount);
  GXApplyVertexFog(&flags, s, list, listCount);
  GXPackColours(&flags, s, list, listCount);
  for (int i = 0; i < pairCount; ++i) w.submit[i] = list[pairs[i]];
  if (pairCount > 0) GXSubmitLines(&flags, s, slotCount, w.submit, pairCount);
}

template <typename V, bool Lit>
void LineList(const V* v, int nv, const uint16_t* idx, int ni, int clip, const char* what) {
  GXWork.overflowReported = false;
  ni -= ni % 2;
  if (ni < 2 || !CheckCall(nv, idx, ni, what)) return;
  // The step is borrowed from the triangle path: 6000 indices, or 3000 lines. It must stay even,
  // or a line would be split between two parts.
  for (int first = 0; first < ni; first += 3 * GX_MAX_TRIANGLES) {
    int part = ni - first < 3 * GX_MAX_TRIANGLES ? ni - first : 3 * GX_MAX_TRIANGLES;
    LinePath<V, Lit>(v, nv, idx + first, part, clip);
  }
}

// Colours of 2D vertices: unpacked, fogged and packed again with gamma, in the caller's array.
void Recolour2D(uint32_t* flags, GXScreenVertex* v, const uint16_t* idx, int ni, int nv, bool texCoords) {
  // Working through the distinct vertices rather than the index list matters here: a vertex shared
  // by two triangles would otherwise be fogged and transformed twice. The null outIdx leaves the
  // caller's indices alone.
  int n = CompactIndices(GXWork.used, nullptr, idx, ni, nv);
  // The flags let a caller pass vertices whose colours or texture coordinates are already final;
  // those steps are then skipped.
  if (!(*flags & GX_PRIM_COLOURS_FINAL)) {
    GXResetFloatColours();
    UnpackList(v, GXWork.used, n);
    *flags &= ~GX_PRIM_PACKED;
    GXApplyVertexFog(flags, v, GXWork.used, n);
    GXPackColours(flags, v, GXWork.used, n);
  }
  if (texCoords && !(*flags & GX_PRIM_TEXCOORDS)) GXTransformTexCoords2D(flags, v, GXWork.used, n);
}

}  // namespace

// Plain entry point to the template for model vertices. outIdx must be a separate array from idx,
// and faces must follow the order of idx.
int GXCullAndCompact(uint32_t* flags, uint16_t* compactList, int* nv, uint16_t* outIdx, int* ni, const GXVertex* v,
                     const float* faces, const uint16_t* idx) {
  return CullAndCompact(flags, compactList, nv, outIdx, ni, v, faces, idx);
}

int GXCullAndCompactLit(uint32_t* flags, uint16_t* compactList, int* nv, uint16_t* outIdx, int* ni,
                        const GXLitVertex* v, const float* faces, const uint16_t* idx) {
  return CullAndCompact(flags, compactList, nv, outIdx, ni, v, faces, idx);
}

// Normals made here can be passed as faces to GXTLR_TriList to save computing them on each draw.
// The array needs four floats per triangle, and the indices must already be valid, as no check
// runs here.
void GXFaceNormalsForList(float* faces, const GXVertex* v, const uint16_t* idx, int ni) {
  FaceNormals(faces, v, idx, ni, false);
}

// Counterpart for pre-lit lists, with the exact normaliser, matching what TrianglePath does when
// it gets no normals.
void GXFaceNormalsForLitList(float* faces, const GXLitVertex* v, const uint16_t* idx, int ni) {
  FaceNormals(faces, v, idx, ni, true);
}

// faces may be null, in which case normals are computed for each part. Otherwise it holds one
// four-float record per triangle of the whole list.
void GXTLR_TriList(const GXVertex* v, int nv, const uint16_t* idx, int ni, const float* faces, int clip) {
  TriangleList<GXVertex, false>(v, nv, idx, ni, faces, clip, "Triangle list");
}

void GXTLR_LitTriList(const GXLitVertex* v, int nv, const uint16_t* idx, int ni, const float* faces, int clip) {
  TriangleList<GXLitVertex, true>(v, nv, idx, ni, faces, clip, "Lit triangle list");
}

// Lights vertices without transforming or drawing them, using w.screen as scratch for the colours.
// Results keep their vertex numbers, so the same index list fits the output; entries of out that
// idx doesn't name are left untouched.
void GXLightVertices(GXLitVertex* out, const GXVertex* in, int nv, const uint16_t* idx, int ni) {
  if (ni < 1 || !CheckCall(nv, idx, ni, "Vertex lighting")) return;
  GXWorkingSet& w = GXWork;
  int n = CompactIndices(w.used, nullptr, idx, ni, nv);
  uint32_t flags = 0;
  GXLightVertexList(&flags, w.screen, w.used, n, in);
  GXPackColours(&flags, w.screen, w.used, n);
  for (int j = 0; j < n; ++j) {
    int i = w.used[j];
    out[i].x = in[i].x;
    out[i].y = in[i].y;
    out[i].z = in[i].z;
    out[i].w = in[i].w;
    out[i].u = in[i].u;
    out[i].v = in[i].v;
    out[i].diffuse = w.screen[i].colour0;
    out[i].specular = w.screen[i].colour1;
  }
}

void GXDrawTriList2D(uint32_t* flags, GXScreenVertex* v, int nv, const uint16_t* idx, int ni, int clip) {
  GXWork.overflowReported = false;
  ni -= ni % 3;
  if (ni < 3 || !CheckCall(nv, idx, ni, "2D triangle list")) return;
  // Done once for the whole list before it is split, and in the caller's array, so the caller's
  // vertices come back changed.
  Recolour2D(flags, v, idx, ni, nv, true);
  if (clip) {
    // Mended: the clipper works on a copy in the working set, so new vertices never land
    // past the end of the caller's array.
    std::memcpy(GXWork.screen, v, nv * sizeof(GXScreenVertex));
    int n = nv, count = 0;
    for (int first = 0; first < ni; first += 3 * GX_MAX_TRIANGLES) {
      int part = ni - first < 3 * GX_MAX_TRIANGLES ? ni - first : 3 * GX_MAX_TRIANGLES;
      // Each part starts again from nv, so slots added while clipping the previous part are reused
      // instead of piling up.
      n = nv;
      count = 0;
      if (GXClipTriangles2D(flags, GXWork.screen, &n, kSlotCapacity, GXWork.submit, &count, kInsideCapacity,
                            idx + first, part) &&
          count > 0)
        GXSubmitTriangles(flags, GXWork.screen, n, GXWork.submit, count);
    }
  } else {
    // Unclipped lists go out in one piece whatever their length, straight from the caller's array
    // and with the caller's own indices.
    GXSubmitTriangles(flags, v, nv, idx, ni);
  }
  *flags |= GX_PRIM_SUBMITTED;
}

void GXTLR_LineList(const GXVertex* v, int nv, const uint16_t* idx, int ni, int clip) {
  LineList<GXVertex, false>(v, nv, idx, ni, clip, "Line list");
}

void GXTLR_LitLineList(const GXLitVertex* v, int nv, const uint16_t* idx, int ni, int clip) {
  LineList<GXLitVertex, true>(v, nv, idx, ni, clip, "Lit line list");
}

void GXTLR_LitPointList(const GXLitVertex* v, int nv, const uint16_t* idx, int ni, int clip) {
  if (ni < 1 || !CheckCall(nv, idx, ni, "Point list")) return;
  GXWorkingSet& w = GXWork;
  uint32_t flags = GX_PRIM_PACKED;
  GXScreenVertex* s = w.screen;
  // Repeated indices collapse here, so 3, 3, 8 gives two points, not three.
  int n = CompactIndices(w.used, nullptr, idx, ni, nv);
  const uint16_t* list = w.used;
  if (clip) {
    GXTransformLitVerticesClip(&flags, s, w.used, n, v);
    // The survivors are written to w.submit as vertex numbers, so no mapping step is needed before
    // submitting. n goes in by value as the input count and is replaced by the number left.
    GXCullPoints(&flags, w.submit, &n, w.used, n);
    list = w.submit;
  } else {
    GXTransformLitVertices(&flags, s, w.used, n, v);
  }
  if (n == 0) return;
  GXPerspectiveDivide(&flags, s, list, n);
  GXViewportMap(&flags, s, list, n);
  GXApplyVertexFog(&flags, s, list, n);
  GXSubmitPoints(&flags, s, nv, list, n);
}

void GXDrawLineList2D(GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  ni -= ni % 2;
  if (ni < 2 || !CheckCall(nv, idx, ni, "2D line list")) return;
  uint32_t flags = GX_PRIM_PACKED;
  // Changes the colours in the caller's array. Texture coordinates are left alone, and there is no
  // clipping in this path.
  Recolour2D(&flags, v, idx, ni, nv, false);
  GXSubmitLines(&flags, v, nv, idx, ni);
}

void GXDrawLine2D(uint32_t colour, float x0, float y0, float x1, float y1) {
  GXC* c = GXCurrentContext;
  // The same test as in StateBracket: the pop at the end happens only if the push really deepened
  // the stack.
  int textureDepth = c->textureStackDepth;
  GXPushNullTexture();
  bool pushedTexture = c->textureStackDepth > textureDepth;
  // Gives the line the depth of the near plane for stages that use rhw; with nearZ = 0.5 it is
  // 2.0.
  float rhw = 1.0f / c->nearZ;
  GXScreenVertex v[2] = {{x0, y0, 0.0f, rhw, colour, 0, 0.0f, 0.0f}, {x1, y1, 0.0f, rhw, colour, 0, 0.0f, 0.0f}};
  static const uint16_t kPair[2] = {0, 1};
  GXDrawLineList2D(v, 2, kPair, 2);
  if (pushedTexture) GXPopTexture();
}

void GXDrawRect2D(int x0, int y0, int x1, int y1, uint32_t colour) {
  GXC* c = GXCurrentContext;
  // Must come before the state changes below, since it saves what it finds. Its destructor runs on
  // leaving the function, after the draw and the texture pop.
  StateBracket bracket;
  int textureDepth = c->textureStackDepth;
  GXPushNullTexture();
  bool pushedTexture = c->textureStackDepth > textureDepth;
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXSetState(GX_RS_DEPTH_FUNC, 8);
  GXSetState(GX_RS_BLEND, 2);
  auto Clamp = [](float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); };
  // Clamping the corners replaces clipping, which is why the draw call passes clip = 0. A
  // rectangle wholly to one side collapses to no width: with viewLeft = 0, x from -50 to -10
  // becomes 0 to 0.
  float fx0 = Clamp(static_cast<float>(x0), c->viewLeft, c->viewRight);
  float fx1 = Clamp(static_cast<float>(x1), c->viewLeft, c->viewRight);
  float fy0 = Clamp(static_cast<float>(y0), c->viewTop, c->viewBottom);
  float fy1 = Clamp(static_cast<float>(y1), c->viewTop, c->viewBottom);
  GXScreenVertex v[4] = {{fx0, fy0, 1.0f, 1.0f, colour, 0, 0, 0},
                         {fx1, fy0, 1.0f, 1.0f, colour, 0, 0, 0},
                         {fx1, fy1, 1.0f, 1.0f, colour, 0, 0, 0},
                         {fx0, fy1, 1.0f, 1.0f, colour, 0, 0, 0}};
  // Two triangles sharing the diagonal from corner 0 to corner 2, both with the same winding.
  static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  uint32_t flags = GX_PRIM_PACKED;
  GXDrawTriList2D(&flags, v, 4, kQuad, 6, 0);
  if (pushedTexture) GXPopTexture();
}

void GXDrawTexturedRect2D(int x0, int y0, int x1, int y1, int s0, int t0, int s1, int t1, float alpha) {
  GXC* c = GXCurrentContext;
  float a = std::nearbyint(alpha * 255.0f);
  // Written as !(a >= 0) so that NaN also ends at 0, and limited before the cast because
  // converting an out-of-range float is undefined. An alpha of 0.5 gives 127.5, rounded to 128 in
  // the default mode, and the colour 0x80FFFFFF.
  uint32_t ab = !(a >= 0.0f) ? 0u : (a > 255.0f ? 255u : static_cast<uint32_t>(a));
  uint32_t colour = ab << 24 | 0xFFFFFFu;
  const GXTexture* tex = c->currentTexture;
  // Held to 0: the null texture has no width or height to take texture coordinates from
  // (they would be divided by zero).
  float iw = tex->width > 0 ? 1.0f / static_cast<float>(tex->width) : 0.0f;
  float ih = tex->height > 0 ? 1.0f / static_cast<float>(tex->height) : 0.0f;
  float rhw = 1.0f / c->nearZ;
  // Texture positions come in texels and are scaled to fractions: s = 64 on a texture 256 wide
  // becomes 0.25.
  auto V = [&](int x, int y, int s, int t) {
    return GXScreenVertex{static_cast<float>(x), static_cast<float>(y), 0.0f, rhw, colour, 0,
                          static_cast<float>(s) * iw, static_cast<float>(t) * ih};
  };
  GXScreenVertex v[4] = {V(x0, y0, s0, t0), V(x1, y0, s1, t0), V(x1, y1, s1, t1), V(x0, y1, s0, t1)};
  StateBracket bracket;
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXSetState(GX_RS_DEPTH_FUNC, 8);
  GXSetState(GX_RS_BLEND, 2);
  static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  uint32_t flags = GX_PRIM_PACKED;
  // Clipped here rather than clamped as in GXDrawRect2D: moving a corner without its texture
  // coordinates would squeeze the image into the visible part.
  GXDrawTriList2D(&flags, v, 4, kQuad, 6, 1);
}

void GXSubmitTriangles(uint32_t* flags, GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  GXC* c = GXCurrentContext;
  // The low two bits of drawMode choose the route: 1 draws now, 2 queues the triangles, and other
  // values draw nothing. The submitted flag is set in every case, so it doesn't prove that
  // anything was drawn.
  uint32_t mode = c->drawMode & 3u;
  if (ni >= 3) {
    if (mode == 1) {
      BindAndApply();
      c->DrawTriangles(v, nv, idx, ni);
    } else if (mode == 2) {
      // Neither texture nor states are applied on this route, as nothing reaches the back-end's
      // draw slot here.
      GXDeferTriangles(v, idx, ni);
    }
  }
  *flags |= GX_PRIM_SUBMITTED;
}

void GXSubmitLines(uint32_t* flags, GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  GXC* c = GXCurrentContext;
  // Lines have no deferred route: they are drawn in mode 1 only, and mode 2 does not queue them.
  if ((c->drawMode & 3u) == 1 && ni >= 2) {
    BindAndApply();
    c->DrawLines(v, nv, idx, ni);
  }
  *flags |= GX_PRIM_SUBMITTED;
}

void GXSubmitPoints(uint32_t* flags, GXScreenVertex* v, int nv, const uint16_t* idx, int ni) {
  GXC* c = GXCurrentContext;
  // Same rule as for lines, with a single index being enough.
  if ((c->drawMode & 3u) == 1 && ni >= 1) {
    BindAndApply();
    c->DrawPoints(v, nv, idx, ni);
  }
  *flags |= GX_PRIM_SUBMITTED;
}
