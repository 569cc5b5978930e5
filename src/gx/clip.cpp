// Polygon clipping: outcodes, classification, the near/far stage in clip space, the side
// stage after projection, and the clipper of screen-pixel triangles to the viewport.
#include <cmath>
#include <cstring>

#include "gx/gx.h"
#include "gx/internal.h"

GXWorkingSet GXWork;

// Prints one message and then stays silent while the flag is set, so an overfull scene does not
// flood the debug output with a line per primitive.
void GXReportOverflow(const char* what) {
  if (GXWork.overflowReported) return;
  GXWork.overflowReported = true;
  GXDebugPrint("%s exceeds the pipeline's capacity; the excess is not drawn.", what);
}

// Tests 0 <= x, y, z <= rhw, so at this stage rhw must still hold the homogeneous w, not its
// reciprocal. For x = 5, y = 1, z = 1 and rhw = 4 only bit 2 is set. A value equal to rhw is
// inside, while a negative zero counts as outside, because the sign bit is what is read.
uint32_t GXClipOutcode(const GXScreenVertex* v) {
  uint32_t code = 0;
  if (std::signbit(v->x)) code |= 1;
  if (std::signbit(v->rhw - v->x)) code |= 2;
  if (std::signbit(v->y)) code |= 4;
  if (std::signbit(v->rhw - v->y)) code |= 8;
  if (std::signbit(v->z)) code |= 16;
  if (std::signbit(v->rhw - v->z)) code |= 32;
  // Planes absent from the context's mask never mark a vertex, so the classification and clipping
  // stages ignore them.
  return code & GXCurrentContext->clipPlaneMask;
}

namespace {

// Interpolates one byte of a packed colour and returns it in its place. With the default rounding
// mode, halfway between 0 and 255 is 127.5 and becomes 128. The clamps come before the cast, as a
// negative double must not be converted to unsigned.
uint32_t Lerp8(uint32_t a, uint32_t b, int shift, double t) {
  double ca = ((a >> shift) & 255) / 255.0, cb = ((b >> shift) & 255) / 255.0;
  double v = std::nearbyint((ca + (cb - ca) * t) * 255.0);
  if (v < 0) v = 0;
  if (v > 255) v = 255;
  return static_cast<uint32_t>(v) << shift;
}

// Takes two parameters because position and texture coordinates move at different rates once a
// vertex has been projected. In clip space the callers pass the same value for both.
void LerpPosition(GXScreenVertex* out, const GXScreenVertex* a, double tPos, double tAttr, const GXScreenVertex* b) {
  out->x = static_cast<float>(a->x + (b->x - a->x) * tPos);
  out->y = static_cast<float>(a->y + (b->y - a->y) * tPos);
  out->z = static_cast<float>(a->z + (b->z - a->z) * tPos);
  out->rhw = static_cast<float>(a->rhw + (b->rhw - a->rhw) * tPos);
  out->u = static_cast<float>(a->u + (b->u - a->u) * tAttr);
  out->v = static_cast<float>(a->v + (b->v - a->v) * tAttr);
}

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

}  // namespace

void GXClipLerpPacked(GXScreenVertex* out, const GXScreenVertex* a, double tPos, double tAttr,
                      const GXScreenVertex* b) {
  uint32_t c0 = 0, c1 = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    c0 |= Lerp8(a->colour0, b->colour0, shift, tAttr);
    c1 |= Lerp8(a->colour1, b->colour1, shift, tAttr);
  }
  LerpPosition(out, a, tPos, tAttr, b);
  out->colour0 = c0;
  out->colour1 = c1;
}

// Here colour0 is the number of a float colour record, not a colour. Each new vertex takes a fresh
// record; when the pool is full the last one is reused, so late vertices then share a colour but
// no write leaves the array.
void GXClipLerpFloat(GXScreenVertex* out, const GXScreenVertex* a, double tPos, double tAttr,
                     const GXScreenVertex* b) {
  const GXFloatColour* ca = GXFloatColourRecord(a->colour0);
  const GXFloatColour* cb = GXFloatColourRecord(b->colour0);
  uint32_t number = GXWork.colourCount < static_cast<uint32_t>(kColourCapacity) ? GXWork.colourCount++
                                                                                  : kColourCapacity - 1;
  GXFloatColour* co = &GXWork.colours[number];
  GXFloatColour r;
  for (int k = 0; k < 4; ++k) {
    // Diffuse is limited to 0..1 before blending, specular is blended as it stands. Clamping the
    // ends first matters: between 3.0 and 0.0 the midpoint is 0.5, not 1.5.
    float da = Clamp01(ca->diffuse[k]), db = Clamp01(cb->diffuse[k]);
    r.diffuse[k] = static_cast<float>(da + (db - da) * tAttr);
    r.specular[k] = static_cast<float>(ca->specular[k] + (cb->specular[k] - ca->specular[k]) * tAttr);
  }
  *co = r;
  LerpPosition(out, a, tPos, tAttr, b);
  out->colour0 = out->colour1 = number;
}

namespace {

using Lerp = void (*)(GXScreenVertex*, const GXScreenVertex*, double, double, const GXScreenVertex*);

// The choice has to match how the vertices were stored: the packed version would blend record
// numbers as if they were colour bytes.
Lerp LerpFor(uint32_t flags) { return (flags & GX_PRIM_PACKED) ? GXClipLerpPacked : GXClipLerpFloat; }

// Shared compaction of classification: each used-vertex position gets a compact index at its
// first reference, inside list first, then crossing list.
void CompactLists(uint16_t* compactMap, int* vertexCount, uint16_t* inside, int insideCount, uint16_t* cross,
                  int crossCount, const uint16_t* used) {
  // On entry *vertexCount is the length of used, on return the number of compact indices handed
  // out. With used = {7, 9, 12} and inside = {2, 0, 2}, compactMap becomes {12, 7}, the list
  // becomes {0, 1, 0}, and the unreferenced slot 9 drops out.
  int nUsed = *vertexCount;
  for (int i = 0; i < nUsed; ++i) GXWork.remap[i] = 0xFFFF;
  int next = 0;
  auto Renumber = [&](uint16_t* list, int count) {
    for (int i = 0; i < count; ++i) {
      uint16_t pos = list[i];
      // 0xFFFF marks a position not yet numbered, so it can never serve as a compact index. The
      // marks persist between the two calls below, which lets a vertex used by both lists keep one
      // index.
      if (GXWork.remap[pos] == 0xFFFF) {
        GXWork.remap[pos] = static_cast<uint16_t>(next);
        compactMap[next++] = used[pos];
      }
      list[i] = GXWork.remap[pos];
    }
  };
  Renumber(inside, insideCount);
  Renumber(cross, crossCount);
  *vertexCount = next;
}

// One Sutherland-Hodgman pass of a closed polygon of compact indices against one plane.
// `outside(ci)` tells whether a vertex lies outside; `make(a, b)` writes the crossing vertex
// (a inside, b outside) into a new slot and returns its compact index, or -1 when full.
template <typename Outside, typename Make>
int PlanePass(const uint16_t* in, int n, uint16_t* out, Outside outside, Make make) {
  // Reads in[0] at once, so n must be at least 1. The callers skip a polygon that has become
  // empty.
  int m = 0;
  uint16_t prev = in[0];
  bool prevOut = outside(prev);
  for (int i = 1; i <= n; ++i) {
    // The last round wraps to the first vertex to close the polygon. A two-point line is thus
    // walked there and back, and a crossing is made twice: a inside and b outside give {a, X, X'},
    // the reverse gives {X, b, X'}. The first two entries are the clipped line either way.
    uint16_t cur = in[i == n ? 0 : i];
    bool curOut = outside(cur);
    if (!prevOut) out[m++] = prev;
    if (curOut != prevOut) {
      // The inside vertex goes first whichever way the edge is walked, so two triangles sharing an
      // edge compute the crossing with the same arithmetic and leave no crack between them.
      int ci = prevOut ? make(cur, prev) : make(prev, cur);
      if (ci < 0) return -1;
      out[m++] = static_cast<uint16_t>(ci);
    }
    prev = cur;
    prevOut = curOut;
  }
  return m;
}

// Bundles the caller's arrays and counters. Polygons hold compact indices, compactMap turns them
// into slots, and the counters are pointers so new vertices show up in the caller at once.
struct ClipTarget {
  GXScreenVertex* slots;
  int* slotCount;
  uint16_t* compactMap;
  int* compactCount;
};

// New vertex of the first stage: interpolated in clip space, given its homogeneous code.
int MakeNearFar(const ClipTarget& tg, uint32_t flags, uint16_t a, uint16_t b, bool nearPlane) {
  // Checked before anything changes, so a refusal leaves both counters as they were.
  if (*tg.slotCount >= kSlotCapacity) return -1;
  const GXScreenVertex& va = tg.slots[tg.compactMap[a]];
  const GXScreenVertex& vb = tg.slots[tg.compactMap[b]];
  double t;
  // The near plane is z = 0, the far plane z = rhw. With za = 1, wa = 2, zb = 5, wb = 3 the far
  // case gives 1 / (4 - 1) = 1/3, and there both z and rhw are 2.333. Double precision limits the
  // loss in the differences.
  if (nearPlane)
    t = -static_cast<double>(va.z) / (static_cast<double>(vb.z) - va.z);
  else
    t = (static_cast<double>(va.rhw) - va.z) /
        ((static_cast<double>(vb.z) - va.z) - (static_cast<double>(vb.rhw) - va.rhw));
  int slot = (*tg.slotCount)++;
  // Clip space is linear before the divide, so a single t serves position and attributes alike.
  LerpFor(flags)(&tg.slots[slot], &va, t, t, &vb);
  // The new vertex needs its code straight away, because the far pass tests vertices the near pass
  // has made.
  GXWork.outcode[slot] = static_cast<uint8_t>(GXClipOutcode(&tg.slots[slot]));
  int ci = (*tg.compactCount)++;
  tg.compactMap[ci] = static_cast<uint16_t>(slot);
  return ci;
}

// Expects projected coordinates in which the view spans 0..1 on both axes; the edges themselves
// are inside. The bits mean the same as the lower four of GXClipOutcode.
uint8_t SideCode(const GXScreenVertex& v) {
  uint8_t code = 0;
  if (v.x < 0.0f)
    code |= 1;
  else if (v.x > 1.0f)
    code |= 2;
  if (v.y < 0.0f)
    code |= 4;
  else if (v.y > 1.0f)
    code |= 8;
  return code;
}

// New vertex of the second stage: on X = c or Y = c in projected space, attributes perspective-correct.
int MakeSide(const ClipTarget& tg, uint32_t flags, uint16_t a, uint16_t b, bool alongY, float c) {
  if (*tg.slotCount >= kSlotCapacity) return -1;
  const GXScreenVertex& va = tg.slots[tg.compactMap[a]];
  const GXScreenVertex& vb = tg.slots[tg.compactMap[b]];
  double xa = alongY ? va.y : va.x, xb = alongY ? vb.y : vb.x;
  double qa = va.rhw, qb = vb.rhw;
  double tPos = (c - xa) / (xb - xa);
  // rhw is now 1/w, which is linear on screen, while attributes are not. For xa = 0, xb = 2, c =
  // 1, qa = 1, qb = 0.5, tPos is 0.5 but tAttr is 0.5 / (0.5 + 1) = 1/3: the midpoint on screen
  // lies nearer the close vertex. Using tPos for both would make textures swim.
  double tAttr = qb * (c - xa) / (qb * (c - xa) + qa * (xb - c));
  int slot = (*tg.slotCount)++;
  LerpFor(flags)(&tg.slots[slot], &va, tPos, tAttr, &vb);
  // Later side passes read this code, since a crossing on one side can still lie outside another.
  GXWork.code2[slot] = SideCode(tg.slots[slot]);
  int ci = (*tg.compactCount)++;
  tg.compactMap[ci] = static_cast<uint16_t>(slot);
  return ci;
}

// One side of the 0..1 square: its SideCode bit, the axis it is measured on and the coordinate of
// the edge. Bit and edge must agree, or PlanePass would cut at a line its test does not use.
struct SidePlane {
  uint8_t bit;
  bool alongY;
  float c;
};
constexpr SidePlane kSides[4] = {{1, false, 0.0f}, {2, false, 1.0f}, {8, true, 1.0f}, {4, true, 0.0f}};

// Near and far passes of one primitive of `n` (2 or 3) compact indices; the result in poly.
int NearFarPolygon(const ClipTarget& tg, uint32_t flags, const uint16_t* prim, int n, uint32_t orCode,
                   uint16_t* poly) {
  uint16_t buf[2][12];
  std::memcpy(buf[0], prim, n * sizeof(uint16_t));
  int cur = 0, count = n;
  for (int plane = 0; plane < 2 && count > 0; ++plane) {
    uint32_t bit = plane == 0 ? GX_CLIP_NEAR : GX_CLIP_FAR;
    // A plane that no input vertex lies outside of cannot cut the polygon, nor anything clipped
    // from it, so the pass is skipped and no slots are spent.
    if (!(orCode & bit)) continue;
    bool nearPlane = plane == 0;
    int m = PlanePass(
        buf[cur], n == 2 ? 2 : count, buf[cur ^ 1],
        [&](uint16_t ci) { return (GXWork.outcode[tg.compactMap[ci]] & bit) != 0; },
        [&](uint16_t a, uint16_t b) { return MakeNearFar(tg, flags, a, b, nearPlane); });
    if (m < 0) return -1;
    // The two buffers swap roles after each pass, as PlanePass cannot write over the polygon it is
    // reading.
    cur ^= 1;
    count = m;
    if (n == 2 && count < 2) count = 0;
  }
  std::memcpy(poly, buf[cur], count * sizeof(uint16_t));
  return count;
}

// Same scheme as NearFarPolygon over the four sides, with codes from code2. That array must
// already be filled for the input vertices, which SidesStage does just before the call.
int SidesPolygon(const ClipTarget& tg, uint32_t flags, const uint16_t* prim, int n, uint32_t orCode, uint16_t* poly) {
  uint16_t buf[2][12];
  std::memcpy(buf[0], prim, n * sizeof(uint16_t));
  int cur = 0, count = n;
  for (const SidePlane& sp : kSides) {
    if (!(orCode & sp.bit) || count == 0) continue;
    int m = PlanePass(
        buf[cur], n == 2 ? 2 : count, buf[cur ^ 1],
        [&](uint16_t ci) { return (GXWork.code2[tg.compactMap[ci]] & sp.bit) != 0; },
        [&](uint16_t a, uint16_t b) { return MakeSide(tg, flags, a, b, sp.alongY, sp.c); });
    if (m < 0) return -1;
    cur ^= 1;
    count = m;
    if (n == 2 && count < 2) count = 0;
  }
  std::memcpy(poly, buf[cur], count * sizeof(uint16_t));
  return count;
}

// Worst-case growth of one primitive in each stage (slots and output indices).
constexpr int kNearFarSlots = 4, kNearFarIndices = 9;
// A plane adds at most two vertices to a convex polygon and removes at least one. Two planes make
// 4 slots and up to 5 corners, a fan of 3 triangles or 9 indices; four more planes make 8 slots
// and up to 7 corners, 5 triangles or 15 indices.
constexpr int kSideSlots = 8, kSideIndices = 15;

}  // namespace

void GXClassifyTriangles(uint32_t* flags, uint16_t* compactMap, int* vertexCount, uint16_t* inside, int* insideCount,
                         uint16_t* cross, int* crossCount, const uint16_t* used, const uint16_t* culled) {
  // *insideCount is the length of culled on entry and the length of inside on return. The entries
  // are positions in used, so each outcode lookup goes through two steps.
  int ni = *insideCount;
  int nIn = 0, nCross = 0;
  for (int i = 0; i + 2 < ni; i += 3) {
    uint32_t c0 = GXWork.outcode[used[culled[i]]], c1 = GXWork.outcode[used[culled[i + 1]]],
             c2 = GXWork.outcode[used[culled[i + 2]]];
    if ((c0 | c1 | c2) == 0) {
      std::memcpy(&inside[nIn], &culled[i], 3 * sizeof(uint16_t));
      nIn += 3;
    } else if ((c0 & c1 & c2) == 0) {
      std::memcpy(&cross[nCross], &culled[i], 3 * sizeof(uint16_t));
      nCross += 3;
    }
  }
  CompactLists(compactMap, vertexCount, inside, nIn, cross, nCross, used);
  *insideCount = nIn;
  *crossCount = nCross;
  *flags |= GX_PRIM_CLASSIFIED;
}

void GXClassifyLines(uint32_t* flags, uint16_t* compactMap, int* vertexCount, uint16_t* inside, int* insideCount,
                     uint16_t* cross, int* crossCount, const uint16_t* used, const uint16_t* lines) {
  int ni = *insideCount;
  int nIn = 0, nCross = 0;
  for (int i = 0; i + 1 < ni; i += 2) {
    uint32_t c0 = GXWork.outcode[used[lines[i]]], c1 = GXWork.outcode[used[lines[i + 1]]];
    if (c0 == 0 && c1 == 0) {
      inside[nIn++] = lines[i];
      inside[nIn++] = lines[i + 1];
    } else if ((c0 & c1) == 0) {
      // The line version of the same test: both ends beyond one common plane drop the line, any
      // other mix is left for the clipper.
      cross[nCross++] = lines[i];
      cross[nCross++] = lines[i + 1];
    }
  }
  CompactLists(compactMap, vertexCount, inside, nIn, cross, nCross, used);
  *insideCount = nIn;
  *crossCount = nCross;
  *flags |= GX_PRIM_CLASSIFIED;
}

// Takes slot numbers directly, without a compact map. A point is kept or dropped whole, so there
// is no crossing list, and the output never overtakes the input because m cannot pass i.
void GXCullPoints(uint32_t* flags, uint16_t* out, int* outCount, const uint16_t* idx, int n) {
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (GXWork.outcode[idx[i]] == 0) out[m++] = idx[i];
  *outCount = m;
  *flags |= GX_PRIM_CLASSIFIED;
}

namespace {

// Appends a clipped polygon of m vertices to an index list: as a fan of triangles, or as the
// one line it became.
template <int PrimSize>
void EmitClipped(uint16_t* list, int& count, const uint16_t* poly, int m) {
  if (PrimSize == 3) {
    // A convex polygon of five corners becomes (0,1,2), (0,2,3), (0,3,4), which keeps the winding.
    // Fewer than three corners emit nothing.
    for (int k = 2; k < m; ++k) {
      list[count++] = poly[0];
      list[count++] = poly[k - 1];
      list[count++] = poly[k];
    }
  } else if (m >= 2) {
    list[count++] = poly[0];
    list[count++] = poly[1];
  }
}

// Routes the fan of a clipped polygon; `side` picks the list by the input codes.
template <int PrimSize>
void NearFarStage(uint32_t* flags, GXScreenVertex* slots, int* slotCount, uint16_t* compactMap, int* compactCount,
                  uint16_t* inside, int* insideCount, uint16_t* stage2, int* stage2Count, const uint16_t* cross,
                  int crossCount) {
  ClipTarget tg{slots, slotCount, compactMap, compactCount};
  // New primitives are appended behind those classification already found inside, whereas the
  // stage 2 list starts empty.
  int nIn = *insideCount, n2 = 0;
  for (int i = 0; i + PrimSize - 1 < crossCount; i += PrimSize) {
    uint32_t orc = 0, andc = 0xFF;
    for (int k = 0; k < PrimSize; ++k) {
      uint32_t code = GXWork.outcode[compactMap[cross[i + k]]];
      orc |= code;
      andc &= code;
    }
    if (andc != 0) continue;
    // Bits 0 to 3 are the sides. If no input corner lies beyond a side, no point between the
    // corners does either, so the clipped pieces are finished. The others wait in stage2 until
    // SidesStage tests them in projected coordinates.
    bool toInside = (orc & 15u) == 0;
    int room = toInside ? kInsideCapacity - nIn : kStage2Capacity - n2;
    // Mended: the working set is checked before every primitive; what cannot fit is dropped.
    if (*slotCount + kNearFarSlots > kSlotCapacity || room < kNearFarIndices) {
      GXReportOverflow("Clipping");
      continue;
    }
    uint16_t poly[12];
    int m = NearFarPolygon(tg, *flags, &cross[i], PrimSize, orc, poly);
    if (m < 0) {
      GXReportOverflow("Clipping");
      continue;
    }
    uint16_t* list = toInside ? inside : stage2;
    int& count = toInside ? nIn : n2;
    EmitClipped<PrimSize>(list, count, poly, m);
  }
  *insideCount = nIn;
  *stage2Count = n2;
  *flags |= GX_PRIM_CLIPPED_NEAR_FAR;
}

template <int PrimSize>
void SidesStage(uint32_t* flags, GXScreenVertex* slots, int* slotCount, uint16_t* compactMap, int* compactCount,
                uint16_t* inside, int* insideCount, const uint16_t* stage2, int stage2Count) {
  ClipTarget tg{slots, slotCount, compactMap, compactCount};
  int nIn = *insideCount;
  for (int i = 0; i + PrimSize - 1 < stage2Count; i += PrimSize) {
    uint32_t orc = 0, andc = 0xFF;
    for (int k = 0; k < PrimSize; ++k) {
      int slot = compactMap[stage2[i + k]];
      // The outcodes came from clip space, so the slots are coded afresh from their projected
      // positions. Between the two stages the vertices must therefore be projected, the ones made
      // by near and far clipping included.
      GXWork.code2[slot] = SideCode(slots[slot]);
      orc |= GXWork.code2[slot];
      andc &= GXWork.code2[slot];
    }
    // A piece cut from a primitive that straddled the view can now lie wholly beyond one side.
    if (andc != 0) continue;
    // Slots are only needed when something is cut, so a full vertex array still lets untouched
    // primitives through.
    if (kInsideCapacity - nIn < kSideIndices || (orc != 0 && *slotCount + kSideSlots > kSlotCapacity)) {
      GXReportOverflow("Clipping");
      continue;
    }
    if (orc == 0) {
      for (int k = 0; k < PrimSize; ++k) inside[nIn++] = stage2[i + k];
      continue;
    }
    uint16_t poly[12];
    int m = SidesPolygon(tg, *flags, &stage2[i], PrimSize, orc, poly);
    if (m < 0) {
      GXReportOverflow("Clipping");
      continue;
    }
    EmitClipped<PrimSize>(inside, nIn, poly, m);
  }
  *insideCount = nIn;
  *flags |= GX_PRIM_CLIPPED_SIDES;
}

}  // namespace

void GXClipTrianglesNearFar(uint32_t* flags, GXScreenVertex* slots, int* slotCount, uint16_t* compactMap,
                            int* compactCount, uint16_t* inside, int* insideCount, uint16_t* stage2, int* stage2Count,
                            const uint16_t* cross, int crossCount) {
  NearFarStage<3>(flags, slots, slotCount, compactMap, compactCount, inside, insideCount, stage2, stage2Count, cross,
                  crossCount);
}

void GXClipLinesNearFar(uint32_t* flags, GXScreenVertex* slots, int* slotCount, uint16_t* compactMap,
                        int* compactCount, uint16_t* inside, int* insideCount, uint16_t* stage2, int* stage2Count,
                        const uint16_t* cross, int crossCount) {
  NearFarStage<2>(flags, slots, slotCount, compactMap, compactCount, inside, insideCount, stage2, stage2Count, cross,
                  crossCount);
}

void GXClipTrianglesSides(uint32_t* flags, GXScreenVertex* slots, int* slotCount, uint16_t* compactMap,
                          int* compactCount, uint16_t* inside, int* insideCount, const uint16_t* stage2,
                          int stage2Count) {
  SidesStage<3>(flags, slots, slotCount, compactMap, compactCount, inside, insideCount, stage2, stage2Count);
}

void GXClipLinesSides(uint32_t* flags, GXScreenVertex* slots, int* slotCount, uint16_t* compactMap,
                      int* compactCount, uint16_t* inside, int* insideCount, const uint16_t* stage2,
                      int stage2Count) {
  SidesStage<2>(flags, slots, slotCount, compactMap, compactCount, inside, insideCount, stage2, stage2Count);
}

namespace {

// Works in screen pixels against the viewport. Its y bits run opposite to SideCode's: above the
// top is 8, below the bottom is 4. The edge table in GXClipTriangles2D follows this order, so the
// two must change together.
uint8_t Code2D(const GXScreenVertex& v, const GXC* c) {
  uint8_t code = 0;
  if (v.x < c->viewLeft)
    code |= 1;
  else if (v.x > c->viewRight)
    code |= 2;
  if (v.y < c->viewTop)
    code |= 8;
  else if (v.y > c->viewBottom)
    code |= 4;
  return code;
}

}  // namespace

int GXClipTriangles2D(uint32_t* flags, GXScreenVertex* v, int* nv, int capacity, uint16_t* out, int* outCount,
                      int outCapacity, const uint16_t* tris, int ni) {
  GXC* c = GXCurrentContext;
  int n = *nv;
  // The codes live in GXWork.code2, one per vertex, so neither the count nor the room for new
  // vertices may exceed its slots.
  if (n > kSlotCapacity || capacity > kSlotCapacity) return 0;
  uint8_t* code = GXWork.code2;
  uint32_t all = 0xFF;
  for (int i = 0; i < n; ++i) {
    code[i] = Code2D(v[i], c);
    all &= code[i];
  }
  // All vertices lie beyond one common edge, so nothing can be visible. An empty vertex list also
  // ends here, as the starting 0xFF survives. Returning 0 leaves flags, vertices and counts
  // untouched.
  if (all != 0) return 0;
  Lerp lerp = LerpFor(*flags);
  int count = *outCount;
  struct Edge {
    uint8_t bit;
    bool alongY;
    float c;
  };
  const Edge edges[4] = {{1, false, c->viewLeft}, {2, false, c->viewRight}, {8, true, c->viewTop}, {4, true, c->viewBottom}};
  // The indices address v directly, without a compact map. Output is appended behind *outCount,
  // new vertices behind *nv, and dropped triangles do not change the return value of 1.
  for (int i = 0; i + 2 < ni; i += 3) {
    const uint16_t* t = &tris[i];
    uint32_t orc = code[t[0]] | code[t[1]] | code[t[2]];
    uint32_t andc = code[t[0]] & code[t[1]] & code[t[2]];
    if (andc != 0) continue;
    // Mended: room for the new vertices and the fanned triangles is checked first.
    if (count + kSideIndices > outCapacity || (orc != 0 && n + kSideSlots > capacity)) {
      GXReportOverflow("2D clipping");
      continue;
    }
    uint16_t buf[2][12];
    std::memcpy(buf[0], t, 3 * sizeof(uint16_t));
    int cur = 0, m = 3;
    for (const Edge& e : edges) {
      if (!(orc & e.bit) || m == 0) continue;
      m = PlanePass(
          buf[cur], m, buf[cur ^ 1], [&](uint16_t k) { return (code[k] & e.bit) != 0; },
          [&](uint16_t a, uint16_t b) {
            const GXScreenVertex& va = v[a];
            const GXScreenVertex& vb = v[b];
            double xa = e.alongY ? va.y : va.x, xb = e.alongY ? vb.y : vb.x;
            double qa = va.rhw, qb = vb.rhw;
            double tPos = (e.c - xa) / (xb - xa);
            // With viewLeft = 0, xa = 10, xb = -10, qa = 1 and qb = 3, tPos is 0.5 and tAttr is 30
            // / 40 = 0.75. Equal rhw values make the two the same.
            double tAttr = qb * (e.c - xa) / (qb * (e.c - xa) + qa * (xb - e.c));
            int slot = n++;
            lerp(&v[slot], &va, tPos, tAttr, &vb);
            // Interpolation can round to just beside the edge. Setting the coordinate to the edge
            // itself makes Code2D report it as inside, as its comparisons are strict; otherwise
            // the check on the finished triangles could fire.
            if (e.alongY)
              v[slot].y = e.c;
            else
              v[slot].x = e.c;
            code[slot] = Code2D(v[slot], c);
            return slot;
          });
      cur ^= 1;
    }
    for (int k = 2; k < m; ++k) {
      out[count++] = buf[cur][0];
      out[count++] = buf[cur][k - 1];
      out[count++] = buf[cur][k];
      // Every corner of a clipped triangle should have code 0 by now. This only reports a failure;
      // the triangle stays in the output.
      if (code[buf[cur][0]] | code[buf[cur][k - 1]] | code[buf[cur][k]]) GXDebugPrint("bad 2d clip occurred...");
    }
  }
  *flags |= GX_PRIM_CLIPPED_SIDES;
  *nv = n;
  *outCount = count;
  return 1;
}
