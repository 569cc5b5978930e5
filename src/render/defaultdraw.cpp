// The default, fragment and waypoint-mark draws, the distance to the eye and the part hooks
// of see-through parts.
#include "render/defaultdraw.h"

#include <cmath>

#include "app/config.h"
#include "app/maths.h"
#include "gx/gxtex.h"
#include "render/devicecaps.h"
#include "render/drawtree.h"
#include "render/kindcallbacks.h"
#include "render/model.h"
#include "render/parts.h"
#include "views/vieweye.h"
#include "views/viewstate.h"
#include "world/classes.h"

// Draws entities in the default way, as debris pieces or turned to the eye, and supplies hooks
// that make model parts translucent. A hook that accepts a part pushes its material and render
// state, stores the matching pop function in post and returns 3; the cockpit hooks return 1 with
// nothing pushed when the part does not qualify. The pop function must run after the part is
// drawn, or the stacks stay unbalanced. The cockpit hooks share GlassPreamble, which also records
// the roll-driven scroll and the node's model in PartHookState.
PartHookStateRecord PartHookState = {0, nullptr};

namespace {

// Indexed by the part number that FragmentsSpawn stores in partIndex. An entry of 0 means that no
// piece is drawn for that part.
constexpr uint32_t kFragmentPieces[16] = {0x1014e, 0x10175, 0x10150, 0x1014f, 0x10176, 0x1016a, 0,    0x1,
                                          0x2,     0x18,    0x19,    0x100c3, 0x27,    0x2b,    0x1003b, 0xc};

// Undoes PartHookCockpitGlare, including the matrix pushed in mode 3. The pop has to happen in
// that mode, and mode 0 is restored for the drawing that follows.
void PopGlare(Entity*, ModelNode*, int) {
  GXPopState();
  GXPopMaterial();
  GXMatrixMode(3);
  GXPopMatrix();
  GXMatrixMode(0);
}

void PopOverlay(Entity*, ModelNode*, int) {
  GXPopState();
  GXPopMaterial();
  GXMatrixMode(0);
}

void PushTranslucentState() {
  GXPushState();
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
}

// Steps 1 to 3 of the cockpit glass hooks: 0 to go on, else the answer (1).
int GlassPreamble(Entity* e, ModelNode* node) {
  if (ViewMain.mode != 6 || !node || !SceneCanBlend(GXCurrentContext)) return 1;
  float a = e->attitude[2] * 57.29578f;
  // The scroll is proportional to roll: 90 degrees gives 0.05 and 180 gives 0.1, with the sign of
  // the bank.
  PartHookState.scroll = a / 180.0f * 0.1f;
  PartHookState.model = node->model;
  if (node->texturedCount < 1) return 1;
  return 0;
}

// Binds the node's textured groups on first use as translucent model textures.
void BindTranslucentTextures(ModelNode* node) {
  Model* m = node->model;
  // A group that already has its texture is skipped, so loading happens on first use and later
  // draws just walk the list. Groups with an index outside the model's name table are left
  // unbound.
  for (MeshGroup* g = node->groups; g; g = g->next)
    if (!g->texture && m && m->textureNames && g->textureIndex >= 0 && g->textureIndex < m->textureCount)
      g->texture = GXLoadTexture(m->textureNames[g->textureIndex], 67, 3);
}

}  // namespace

void PartHookPopTranslucent(Entity*, ModelNode*, int) {
  GXPopState();
  GXPopMaterial();
}

// Any index outside 0 to 15 answers 0, including the -1 that FragmentDraw passes for entities that
// are not of the scenery class.
uint32_t FragmentPieceId(int subtype) { return subtype >= 0 && subtype < 16 ? kFragmentPieces[subtype] : 0; }

void EntityDrawDefault(Entity* e, int pass) {
  if (e->models[0]) ModelDrawEntity(e, e->models[0], pass);
}

void EntityDistanceToEye(Entity* e, float* distance) {
  float eye[3];
  ViewGetEye(eye);
  float d[3] = {e->position[0] - eye[0], e->position[1] - eye[1], e->position[2] - eye[2]};
  *distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

void FragmentDraw(Entity* e, int pass) {
  float d = 0;
  EntityDistanceToEye(e, &d);
  // Written as a negation so that a distance that is not a number is also rejected, along with
  // pieces farther than 2500.
  if (!(d <= 2500.0f)) return;
  GXPushMatrix();
  GXTranslate(e->position[0], e->position[1], e->position[2]);
  GXRotateY(e->attitude[0]);
  GXRotateX(-e->attitude[1]);
  GXRotateZ(-e->attitude[2]);
  int piece = e->ClassWord() == kClassScenery ? static_cast<BehaviourObject*>(e)->partIndex : -1;
  uint32_t id = FragmentPieceId(piece);
  if (id)
    if (ModelNode* node = ModelFindNode(e->models[0], id)) ModelDrawTree(node, e, FragmentNodeFilter, e->models[0]);
  GXPopMatrix();
  (void)pass;
}

void EntityDrawFacingCamera(Entity* e, int pass) {
  float eye[3], heading = 0;
  ViewGetEye(eye);
  MathAnglesToPoint(eye, e->position, &heading, nullptr, nullptr);
  // The quarter turn is applied to the heading from the eye to the entity. It overwrites the
  // entity's own heading, so the value set here remains after the draw.
  e->attitude[0] = heading - 1.57f;
  ModelDrawEntity(e, e->models[0], pass);
}

int PartHookTranslucent(PartPostFn* post, Entity*, ModelNode*) {
  // Works on a copy, so the current material keeps its own alpha and returns when the pop function
  // runs.
  GXMaterial m = *GXCurrentContext->currentMaterial;
  m.diffuse[3] = 0.25f;
  GXPushMaterial(&m);
  PushTranslucentState();
  *post = PartHookPopTranslucent;
  return 3;
}

int PartHookCockpitGlare(PartPostFn* post, Entity* e, ModelNode* node) {
  if (GlassPreamble(e, node)) return 1;
  float a = e->attitude[2] * 57.29578f;
  GXMatrixMode(3);
  GXPushMatrix();
  GXTranslate(PartHookState.scroll, 0, 0);
  GXMatrixMode(0);
  BindTranslucentTextures(node);
  GXMaterial m = *GXCurrentContext->currentMaterial;
  // The glare fades with bank: alpha is 0.5 when level, 0.25 at 90 degrees of roll and 0 when
  // inverted.
  m.diffuse[3] = (1.0f - std::fabs(a) / 180.0f) * 0.5f;
  m.emissive[0] = m.emissive[1] = m.emissive[2] = 0;
  GXPushMaterial(&m);
  PushTranslucentState();
  *post = PopGlare;
  return 3;
}

int PartHookCockpitOverlay(PartPostFn* post, Entity* e, ModelNode* node, int, uint32_t partId) {
  // These two parts are shown only with the gore setting on. The test comes before GlassPreamble,
  // so a refused part leaves PartHookState as it was.
  if ((partId == 0x10005 || partId == 0x10006) && !ConfigValues.gore) return 1;
  if (GlassPreamble(e, node)) return 1;
  BindTranslucentTextures(node);
  GXMaterial m = *GXCurrentContext->currentMaterial;
  for (float& w : m.diffuse) w = 1.0f;
  GXPushMaterial(&m);
  PushTranslucentState();
  *post = PopOverlay;
  return 3;
}
