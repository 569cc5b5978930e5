// Tracer rounds and shell cases: lit once per frame in model space, placed by copying and
// transforming the lit mesh, drawn in batches of up to 19 copies.
#include <cmath>
#include <cstring>

#include "app/clock.h"
#include "flight/gunround.h"
#include "gx/gxtex.h"
#include "render/model.h"
#include "render/devicecaps.h"
#include "render/sceneworld.h"
#include "sky/vfx.h"
#include "sound/sfx.h"
#include "views/vieweye.h"
#include "world/classes.h"
#include "flight/ordnance.h"
#include "world/registry.h"

namespace {

// Draws tracer rounds and shell cases near the eye by lighting one small mesh per call, then
// copying it through each entity's matrix into a shared batch. Both draw functions take the same
// path: load resources if missing or if the context changed, light once, walk the entities, cull,
// place, add, flush. They share SharedBatch, so each empties it before use and flushes it before
// returning.
constexpr int kBatchCopies = 20;  // room; the batch is drawn at 19
constexpr int kTracerVertices = 8, kTracerIndices = 12;

// Two quads: vertices 0..3 lie flat along z from 0 back to -1 and form the streak, 4..7 stand
// upright at z 0. The first six face indices use only the first quad and the last six only the
// second, which lets Add take one quad at a time.
const GXVertex kTracerMesh[kTracerVertices] = {
    {0.8f, 0, 0, 1, 1, 0, 0, 0, 0, 0.5f},      {0.8f, 0, -1, 1, 1, 0, 0, 0, 0.5f, 0.5f},
    {-0.8f, 0, -1, 1, 1, 0, 0, 0, 0.5f, 1},    {-0.8f, 0, 0, 1, 1, 0, 0, 0, 0, 1},
    {-0.18f, 0.18f, 0, 1, 1, 0, 0, 0, 0, 0},   {0.18f, 0.18f, 0, 1, 1, 0, 0, 0, 0.5f, 0},
    {0.18f, -0.18f, 0, 1, 1, 0, 0, 0, 0.5f, 0.5f}, {-0.18f, -0.18f, 0, 1, 1, 0, 0, 0, 0, 0.5f},
};
const uint16_t kTracerFaces[kTracerIndices] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7};
const GXMaterial kTracerMaterial = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, 0};
const GXMaterial kCaseMaterial = {{1, 1, 1, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};

// The lazily made resources, forgotten with the session.
struct WorldResources {
  GXTexture* tracerTexture;
  GXC* tracerContext;
  MeshGroup* caseMesh;
  GXTexture* caseTexture;
  GXC* caseContext;
};
WorldResources Resources;

// One triangle list of up to kBatchCopies placed copies of a lit mesh.
struct Batch {
  // Room for 64 vertices and 64 triangles per copy, the limits SceneDrawShellCases checks its mesh
  // against.
  GXLitVertex vertices[kBatchCopies * 64];
  uint16_t indices[kBatchCopies * 64 * 3];
  int vertexCount = 0, indexCount = 0, copies = 0;

  // Appends vertices first..first+count-1, moved by m with their lit colours unchanged, and the
  // triangles whose first index lies in that range. Indices are rebased: with 12 vertices stored
  // and first 4, index 6 becomes 12 + 6 - 4 = 14. Nothing here checks the room left; callers count
  // copies and flush in time.
  void Add(const GXLitVertex* lit, int nv, const uint16_t* idx, int ni, const GXMatrix& m, int first, int count,
           float uShift) {
    for (int i = first; i < first + count; i++) {
      GXLitVertex v = lit[i];
      float in[4] = {v.x, v.y, v.z, 1}, out[4];
      GXTransformPoint4(out, in, &m);
      v.x = out[0], v.y = out[1], v.z = out[2];
      v.u += uShift;
      vertices[vertexCount + i - first] = v;
    }
    for (int i = 0; i < ni; i += 3) {
      if (idx[i] < first || idx[i] >= first + count) continue;
      for (int k = 0; k < 3; k++) indices[indexCount++] = static_cast<uint16_t>(vertexCount + idx[i + k] - first);
    }
    vertexCount += count;
    (void)nv;
  }
  void Flush() {
    if (indexCount) GXTLR_LitTriList(vertices, vertexCount, indices, indexCount, nullptr, 1);
    vertexCount = indexCount = copies = 0;
  }
};

Batch SharedBatch;

GXMatrix TopModelMatrix() {
  const GXMatrixStack& s = GXCurrentContext->stacks[0];
  return s.matrices[s.depth];
}

float SquaredDistance(const float a[3], const float b[3]) {
  float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Multiplies into the current top matrix, so callers push before and pop after.
void PlaceAt(const Entity* e) {
  GXTranslate(e->position[0], e->position[1], e->position[2]);
  GXRotateY(e->attitude[0]);
  GXRotateX(-e->attitude[1]);
  GXRotateZ(-e->attitude[2]);
}

}  // namespace

// Only clears the pointers and frees nothing; the next draw loads the resources again.
void SceneWorldForget() { Resources = WorldResources{}; }

// Mode 1 draws the rounds at nearDistance or beyond with depth writes on, any other mode the
// nearer ones with depth writes off. A round exactly at the limit belongs to mode 1 alone, so no
// round is drawn by both.
void SceneDrawTracers(int mode, float nearDistance) {
  Entity* round = EntityFirstProjectile();
  if (!round) return;
  GXC* c = GXCurrentContext;
  GXPushState();
  if (mode == 1) {
    GXSetState(GX_RS_BLEND, 1);
    GXSetState(GX_RS_TWO_SIDED, 1);
    GXSetState(GX_RS_DEPTH_WRITE, 1);
  } else {
    GXSetState(GX_RS_BLEND, SceneTranslucentTextures(c) ? 2 : 1);
    GXSetState(GX_RS_TWO_SIDED, 1);
    GXSetState(GX_RS_DEPTH_WRITE, 0);
  }
  if (!Resources.tracerTexture || Resources.tracerContext != c) {
    Resources.tracerTexture =
        SceneTranslucentTextures(c) ? GXLoadTexture("tracer128", 68, 3) : GXLoadTexture("tracer1bit", 37, 3);
    Resources.tracerContext = c;
  }
  GXPushTexture(Resources.tracerTexture);
  GXPushMaterial(&kTracerMaterial);
  // The identity stays on top for lighting and for every flush, because batched vertices have
  // already been moved to their places.
  GXPushIdentity();
  GXLitVertex lit[kTracerVertices];
  GXLightVertices(lit, kTracerMesh, kTracerVertices, kTracerFaces, kTracerIndices);
  float eye[3];
  ViewGetEye(eye);
  float near2 = nearDistance * nearDistance;
  Batch& batch = SharedBatch;
  batch.vertexCount = batch.indexCount = batch.copies = 0;
  for (; round; round = EntityNextProjectile()) {
    auto* r = static_cast<GunRound*>(round);
    if (!r->tracer) continue;
    float d2 = SquaredDistance(r->position, eye);
    // 1.44e6 is 1200 squared; the negated test also drops a distance that is not a number.
    if (!(d2 < 1.44e6f)) continue;
    if (mode == 1 ? d2 < near2 : d2 >= near2) continue;
    if (!GXSphereInView(r->position, 30.0f)) continue;
    // The id picks one of four looks: odd k takes the other half of the texture, and a larger k
    // shifts and lengthens the streak.
    int k = static_cast<int>(r->id % 4);
    float uShift = k & 1 ? 0.5f : 0;
    // Grows with squared distance from 2 at the eye towards 18 at 1200; at 600 it is 16 * 0.25 + 2
    // = 6.
    float width = 16.0f * d2 / 1.44e6f + 2.0f;
    float speed = std::sqrt(r->velocity[0] * r->velocity[0] + r->velocity[1] * r->velocity[1] +
                            r->velocity[2] * r->velocity[2]);
    float flown = (SimClock.simTime - r->birthTime) * speed;
    // Held to the distance flown, so a new round starts with a short streak. At 600 with k = 1 the
    // full length is 4 + 32 = 36.
    float length = std::min(flown, 16.0f * d2 / 1.44e6f + 8.0f * static_cast<float>(k + 3));
    GXPushMatrix();
    PlaceAt(r);
    GXPushMatrix();
    // The inner push confines the camera-facing turn to the streak; the second quad keeps the
    // round's own attitude.
    VfxFaceCameraRotation();
    GXTranslate(0, 0, static_cast<float>(k));
    GXScale(width, width, length);
    batch.Add(lit, kTracerVertices, kTracerFaces, kTracerIndices, TopModelMatrix(), 0, 4, uShift);
    GXPopMatrix();
    GXTranslate(0, 0, -1);
    GXScale(width, width, length);
    batch.Add(lit, kTracerVertices, kTracerFaces, kTracerIndices, TopModelMatrix(), 4, 4, 0);
    GXPopMatrix();
    // Two Add calls count as one copy. The flush has to follow both pops, or the round's matrix
    // would be applied to the whole batch.
    if (++batch.copies >= kBatchCopies - 1) batch.Flush();
  }
  batch.Flush();
  GXPopMatrix();
  GXPopState();
  GXPopTexture();
  GXPopMaterial();
}

void SceneDrawShellCases() {
  Entity* store = EntityFirstStore();
  if (!store) return;
  GXC* c = GXCurrentContext;
  // A model that failed to load leaves caseMesh null, so the next call with stores tries again.
  if (!Resources.caseMesh || Resources.caseContext != c) {
    Model* m = ModelLoad("bulletcase.q5d", WorldScale);
    Resources.caseMesh = m && m->nodes ? m->nodes[0].groups : nullptr;
    Resources.caseTexture = GXLoadTexture("P1Common-64", 37, 3);
    Resources.caseContext = c;
  }
  MeshGroup* mesh = Resources.caseMesh;
  // Keeps the mesh within lit and the batch's room per copy; returning before the pushes leaves
  // the stacks balanced.
  if (!mesh || mesh->vertexCount > 64 || mesh->faceCount > 64) return;
  GXPushTexture(Resources.caseTexture);
  GXPushMaterial(&kCaseMaterial);
  GXPushIdentity();
  GXLitVertex lit[64];
  GXLightVertices(lit, mesh->vertices, mesh->vertexCount, mesh->indices, mesh->faceCount * 3);
  float eye[3];
  ViewGetEye(eye);
  bool soundPlayed = false;
  Batch& batch = SharedBatch;
  batch.vertexCount = batch.indexCount = batch.copies = 0;
  for (; store; store = EntityNextStore()) {
    if (store->Subtype() != kStoreCartridge) continue;
    // 115600 is 340 squared.
    if (!(SquaredDistance(store->position, eye) < 115600.0f)) continue;
    int flags = 0;
    if (!GXSphereClipFlags(&flags, store->position, 0.33f)) continue;
    // At most one sound per call, from the first case in view whose clip flags have this bit.
    if ((flags & 0x10) && !soundPlayed) {
      SfxPlayEffect(48, store, 0);
      soundPlayed = true;
    }
    GXPushMatrix();
    PlaceAt(store);
    batch.Add(lit, mesh->vertexCount, mesh->indices, mesh->faceCount * 3, TopModelMatrix(), 0, mesh->vertexCount, 0);
    GXPopMatrix();
    if (++batch.copies >= kBatchCopies - 1) batch.Flush();
  }
  batch.Flush();
  GXPopMatrix();
  GXPopTexture();
  GXPopMaterial();
}
