// Private to the graphics layer: the working set shared by the stages of one draw call.
#pragma once

#include <cstdint>

#include "gx/gx.h"

// Room of the working set. The caller's vertices occupy their own indices (below
// GX_MAX_VERTICES); clipping appends after them up to kSlotCapacity.
constexpr int kSlotCapacity = GX_MAX_VERTICES * 2;
constexpr int kIndexCapacity = GX_MAX_TRIANGLES * 3;
constexpr int kInsideCapacity = kIndexCapacity * 2;
constexpr int kStage2Capacity = kIndexCapacity * 2;
constexpr int kCrossCapacity = kIndexCapacity;
constexpr int kColourCapacity = kSlotCapacity;

struct GXWorkingSet {
  GXScreenVertex screen[kSlotCapacity];
  uint8_t outcode[kSlotCapacity];
  uint16_t compact[kSlotCapacity];       // compact index -> slot
  uint16_t remap[kSlotCapacity];         // vertex -> compact index (0xFFFF none)
  uint8_t code2[kSlotCapacity];          // side codes after projection
  uint16_t used[GX_MAX_VERTICES];        // compact list of used caller indices
  uint16_t culled[kIndexCapacity];       // culled list, in positions of `used`
  uint16_t inside[kInsideCapacity];
  uint16_t cross[kCrossCapacity];
  uint16_t stage2[kStage2Capacity];
  uint16_t submit[kInsideCapacity];      // indices rewritten to slots for submission
  float faces[GX_MAX_TRIANGLES * 4];
  GXFloatColour colours[kColourCapacity];
  uint32_t colourCount;
  int slotCount;                         // next free slot of the clipper
  int compactCount;                      // next free compact index
  bool overflowReported;
};

extern GXWorkingSet GXWork;

// Culling and compaction of triangle lists (caller indices -> compact numbering).
int GXCullAndCompact(uint32_t* flags, uint16_t* compactList, int* nv, uint16_t* outIdx, int* ni, const GXVertex* v,
                     const float* faces, const uint16_t* idx);
int GXCullAndCompactLit(uint32_t* flags, uint16_t* compactList, int* nv, uint16_t* outIdx, int* ni,
                        const GXLitVertex* v, const float* faces, const uint16_t* idx);

// Classification and the two clipping stages (Sutherland-Hodgman, one plane at a time).
void GXClassifyTriangles(uint32_t* flags, uint16_t* compactMap, int* vertexCount, uint16_t* inside, int* insideCount,
                         uint16_t* cross, int* crossCount, const uint16_t* used, const uint16_t* culled);
void GXClassifyLines(uint32_t* flags, uint16_t* compactMap, int* vertexCount, uint16_t* inside, int* insideCount,
                     uint16_t* cross, int* crossCount, const uint16_t* used, const uint16_t* lines);
void GXCullPoints(uint32_t* flags, uint16_t* out, int* outCount, const uint16_t* idx, int n);
void GXClipTrianglesNearFar(uint32_t* flags, GXScreenVertex* slots, int* slotCount, uint16_t* compactMap,
                            int* compactCount, uint16_t* inside, int* insideCount, uint16_t* stage2, int* stage2Count,
                            const uint16_t* cross, int crossCount);
void GXClipTrianglesSides(uint32_t* flags, GXScreenVertex* slots, int* slotCount, uint16_t* compactMap,
                          int* compactCount, uint16_t* inside, int* insideCount, const uint16_t* stage2,
                          int stage2Count);
void GXClipLinesNearFar(uint32_t* flags, GXScreenVertex* slots, int* slotCount, uint16_t* compactMap,
                        int* compactCount, uint16_t* inside, int* insideCount, uint16_t* stage2, int* stage2Count,
                        const uint16_t* cross, int crossCount);
void GXClipLinesSides(uint32_t* flags, GXScreenVertex* slots, int* slotCount, uint16_t* compactMap,
                      int* compactCount, uint16_t* inside, int* insideCount, const uint16_t* stage2,
                      int stage2Count);

// Records the triangles of one submission for the end-of-view pass.
void GXDeferTriangles(const GXScreenVertex* v, const uint16_t* idx, int ni);

// One report per call when a capacity stops part of a batch.
void GXReportOverflow(const char* what);
