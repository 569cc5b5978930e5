// Node placement, node and part lookup, part materials, stores on hardpoints and the pilot's
// head.
#include "render/parts.h"

#include <cmath>

#include "ai/controllers.h"
#include "app/maths.h"
#include "flight/aircraftvisual.h"
#include "render/drawtree.h"
#include "render/model.h"
#include "render/partnames.h"
#include "views/viewstate.h"
#include "world/classes.h"

const GXMaterial PartMaterialStandard = {
    {0.5f, 0.5f, 0.5f, 1.0f}, {0.33f, 0.33f, 0.3f, 1.0f}, {0, 0, 0, 1.0f}, {0.16f, 0.16f, 0.15f, 0}, 10.5f};
const GXMaterial PartMaterialNlt = {{0.3f, 0.3f, 0.3f, 1.0f}, {0, 0, 0, 1.0f}, {0, 0, 0, 1.0f}, {0, 0, 0, 0}, 10.5f};
const GXMaterial PartMaterialFlak = {{0, 0, 0, 0}, {0, 0, 0, 0.5f}, {0, 0, 0, 0}, {1.0f, 1.0f, 0.8f, 0}, 0};

void PartMaterialPush(const GXMaterial* material) { GXPushMaterial(material); }

// The parameters are ignored; each call must pair with an earlier PartMaterialPush.
void PartMaterialPop(Entity*, ModelNode*, int) { GXPopMaterial(); }

// Multiplies the node's placement into the current matrix without pushing, so the caller must save
// and restore it. With a null entity only the node's own offset and rotations apply.
void ModelNodeTransform(Entity* e, ModelNode* n) {
  if (e && n->partId == kPartRoot) GXTranslate(e->position[0], e->position[1], e->position[2]);
  if (e && (n->partId == kPartRoot || n->partId == kPartAnglesOnly)) {
    GXRotateY(e->attitude[0]);
    GXRotateX(-e->attitude[1]);
    GXRotateZ(-e->attitude[2]);
  }
  auto rotate = [](void (*fn)(float), float a) {
    // Angles within 0.001 of zero are treated as none, which saves a matrix product.
    if (a > 0.001f || a < -0.001f) fn(a);
  };
  // The order decides the frame of the offset. With the flag, an offset of 1 along z under a
  // quarter turn about Y ends on the x axis; without it, the node stays at z 1 and turns in place.
  if (n->flags & kNodeRotateFirst) {
    rotate(GXRotateY, n->rotY);
    rotate(GXRotateZ, n->rotZ);
    rotate(GXRotateX, n->rotX);
    GXTranslate(n->offset[0], n->offset[1], n->offset[2]);
  } else {
    GXTranslate(n->offset[0], n->offset[1], n->offset[2]);
    rotate(GXRotateY, n->rotY);
    rotate(GXRotateZ, n->rotZ);
    rotate(GXRotateX, n->rotX);
  }
  // Runs last, so any transform the callback adds acts in the node's own, already placed frame.
  if (e && e->animateParts) e->animateParts(e, n);
}

namespace {

// Applies the chain from the root down to the node; the walk up is bounded by the node count.
void ApplyChain(Entity* e, ModelNode* node, bool skipRoot) {
  int limit = node->model ? node->model->nodeCount : 1;
  if (limit < 1) limit = 1;
  ModelNode* stackBuffer[64];
  ModelNode** chain = stackBuffer;
  ModelNode** heap = nullptr;
  // The walk stores at most limit entries, so the fixed buffer is enough up to 64 nodes and larger
  // models take a heap array.
  if (limit > 64) chain = heap = new ModelNode*[limit];
  int n = 0;
  ModelNode* root = node;
  // The count also ends the walk if parent links form a loop. For root A, child B and node C the
  // chain holds C, B; A is applied first, then B and C from the back.
  while (root->parent && n < limit) {
    chain[n++] = root;
    root = root->parent;
  }
  // skipRoot drops only a root with one of the two entity-placed ids; any other root is still
  // applied.
  if (!(skipRoot && (root->partId == kPartRoot || root->partId == kPartAnglesOnly))) ModelNodeTransform(e, root);
  while (n > 0) ModelNodeTransform(e, chain[--n]);
  delete[] heap;
}

}  // namespace

// Draws nothing itself: it leaves the node's full transform on the current matrix, so the caller
// pushes before and pops after. Pass a non-zero skipRoot when that matrix already holds the
// entity's placement.
void PartDrawEffects(Entity* e, ModelNode* node, int skipRoot) {
  if (node) ApplyChain(e, node, skipRoot != 0);
}

// When several nodes share an id, the one with the lowest index wins.
ModelNode* ModelFindNode(Model* model, uint32_t partId) {
  if (!model || !model->nodes) return nullptr;
  for (int i = 0; i < model->nodeCount; i++)
    if (model->nodes[i].partId == partId) return &model->nodes[i];
  return nullptr;
}

// The result includes whatever the current model matrix held on entry. If the part is not found,
// the point goes through that matrix alone. The input is copied first, so out and in may be the
// same array.
void PartDrawEffectAt(float out[4], const float in[4], Entity* e, Model* model, uint32_t partId) {
  GXPushMatrix();
  if (ModelNode* node = ModelFindNode(model, partId)) ApplyChain(e, node, false);
  GXC* c = GXCurrentContext;
  const GXMatrixStack& s = c->stacks[0];
  float point[4] = {in[0], in[1], in[2], in[3]};
  GXTransformPoint4(out, point, &s.matrices[s.depth]);
  GXPopMatrix();
}

namespace {

struct SlotOffset {
  float x, y, z;
};

// Stations not listed get no shift.
SlotOffset StoreSlotOffset(int slot) {
  switch (slot) {
    case 0: case 3: case 4: case 34: case 35: case 38: case 39: case 83: case 85: return {0, 0.25f, 0};
    case 1: return {0.01f, -0.21f, 0.21f};
    case 2: return {-0.01f, -0.06f, 0.1f};
    case 6: case 7: return {0.03f, 0.06f, 0};
    case 8: return {0, 0.11f, 0};
    case 9: return {0, 0.1f, 0};
    case 40: case 41: case 52: case 53: case 54: case 55: return {0, 0.35f, 0};
    case 57: case 58: case 69: case 70: return {0, 0.2f, -0.25f};
    case 71: case 72: return {0, 0.3f, -0.5f};
    case 81: case 82: return {0, 0.15f, 0};
    case 84: case 86: return {0, 0.2f, 0};
    default: return {0, 0, 0};
  }
}

}  // namespace

// The shift stays on the current matrix, so the caller must restore it before placing anything
// else.
void StoreDrawAtSlot(const StoreRecord* store) {
  SlotOffset o = StoreSlotOffset(store->station);
  GXTranslate(o.x, o.y, o.z);
  if (store->model) ModelDrawEntity(nullptr, store->model, 0);
}

int PartDrawStore(Aircraft* a, uint32_t partId) {
  StoreRecord* store = WeaponStoreOnNode(a->weapons, static_cast<int>(partId));
  if (store && store->stock >= 1) StoreDrawAtSlot(store);
  // Answers 1 whether or not a store was drawn.
  return 1;
}

void PartAimPilotHead(Aircraft* a, ModelNode*) {
  const AIPilot* pilot = AIPilotOf(a);
  if (!pilot) {
    GXRotateY(HeadYaw);
    GXRotateX(HeadPitch);
    return;
  }
  const float* target = pilot->steerPoint;
  float v[3] = {target[0] - a->position[0], target[1] - a->position[1], target[2] - a->position[2]};
  float b[3];
  // Body axes make the angles relative to the airframe, so the head's turn does not depend on the
  // aircraft's attitude.
  MathWorldToBody(a->attitude, v, b);
  constexpr float kPi = 3.14159265358979f;
  float yaw = MatWrapAngle(std::atan2(b[0], b[2]));
  // Limits the yaw to a quarter turn either way, with left and right told apart by the halves of
  // the wrapped circle: 2.5 becomes about 1.57, and 4.0 becomes about 4.71, a quarter turn the
  // other way.
  if (yaw > kPi / 2 && yaw < kPi) yaw = kPi / 2;
  if (yaw >= kPi && yaw < 1.5f * kPi) yaw = 1.5f * kPi;
  GXRotateY(yaw);
  float pitch = MatWrapAngle(-std::atan2(b[1], std::sqrt(b[0] * b[0] + b[2] * b[2])));
  // The same scheme limits pitch to 0.3 pi, or 54 degrees, up or down.
  if (pitch > 0.3f * kPi && pitch < kPi) pitch = 0.3f * kPi;
  if (pitch >= kPi && pitch < 1.7f * kPi) pitch = 1.7f * kPi;
  GXRotateX(pitch);
}
