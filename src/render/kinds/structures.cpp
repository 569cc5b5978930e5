// Buildings and bridges: a node walker of their own that ignores part ids and shows the intact
// or the damaged model by the structure's damage.
#include "gx/gxtex.h"
#include "render/defaultdraw.h"
#include "render/kinds/groundkinds.h"
#include "render/model.h"
#include "render/parts.h"
#include "render/sceneview.h"
#include "render/visual.h"
#include "world/classes.h"

namespace {

// Draws buildings and bridges with one walker that is steered by a small style record. The kind
// callbacks enter through StructureDraw or BridgeDraw, DrawStructure sets material, placement and
// filters, and DrawNodes then walks the node tree with offsets only. Passes 0 and 1 share the work
// by damage: one shows the groups while the structure stands, the other once it has reached its
// limit.
const GXMaterial kPartMaterialStructure = {
    {0.9f, 0.9f, 0.81f, 1.0f}, {1.0f, 1.0f, 0.9f, 1.0f}, {0.26f, 0.26f, 0.22f, 1.0f}, {0.17f, 0.17f, 0.14f, 0}, 28.5f};
const GXMaterial kPartMaterialBridge = {
    {0.6f, 0.6f, 0.6f, 1.0f}, {0.35f, 0.35f, 0.35f, 1.0f}, {0.1f, 0.1f, 0.1f, 1.0f}, {0, 0, 0, 0}, 15.5f};

// What tells the two walkers apart: the material, the damage that switches to the damaged
// model, and whether the texture detail follows the distance.
struct StructureStyle {
  const GXMaterial* material;
  bool bridge;
};
const StructureStyle kBuilding = {&kPartMaterialStructure, false};
const StructureStyle kBridge = {&kPartMaterialBridge, true};

// Exactly one of the two passes shows the groups at a given damage. A building changes over at
// 100; a bridge adds up its three damage values and changes over at 50, so 20 + 20 + 10 already
// belongs to pass 1.
bool GroupsShown(Structure* s, int pass, const StructureStyle& style) {
  if (style.bridge) {
    float sum = s->damagePercent + s->damage2[0] + s->damage2[1];
    return (pass == 0 && sum < 50.0f) || (pass == 1 && sum >= 50.0f);
  }
  return (pass == 0 && s->damagePercent < 100.0f) || (pass == 1 && s->damagePercent >= 100.0f);
}

// Each limit belongs to the farther band: 219 gives 9, 220 gives 8 and 1100 gives 6.
uint32_t DetailAt(float distance) {
  if (distance < 220.0f) return 9;
  if (distance < 420.0f) return 8;
  if (distance < 1100.0f) return 7;
  return 6;
}

// When the pass does not show the groups the tree is still walked, but each node then only pushes
// and pops its matrix.
void DrawNodes(ModelNode* node, Model* model, Structure* s, int pass, const StructureStyle& style) {
  bool shown = GroupsShown(s, pass, style);
  for (; node; node = node->next) {
    GXPushMatrix();
    GXTranslate(node->offset[0], node->offset[1], node->offset[2]);
    for (MeshGroup* g = shown ? node->groups : nullptr; g; g = g->next) {
      // Untextured groups are never drawn; an index outside the names is treated alike.
      if (g->textureIndex < 0 || !model->textureNames || g->textureIndex >= model->textureCount) continue;
      // A bridge skips this and keeps the detail of 9 that DrawStructure sets before the walk.
      if (!style.bridge) {
        float d = 0;
        EntityDistanceToEye(s, &d);
        GXSetState(GX_RS_TEXTURE_DETAIL, DetailAt(d));
      }
      GXPushTextureByName(model->textureNames[g->textureIndex], 18, 515);
      GXTLR_TriList(g->vertices, g->vertexCount, g->indices, g->faceCount * 3, g->planes, 1);
      GXPopTexture();
    }
    // Runs before the pop so that child offsets add to this node's offset. Siblings are handled by
    // the loop after the pop and so start from the parent's frame.
    if (node->child) DrawNodes(node->child, model, s, pass, style);
    GXPopMatrix();
  }
}

void DrawStructure(Entity* e, int pass, const StructureStyle& style) {
  Model* model = ModelSelectLod(e, pass);
  if (!model || (pass != 0 && pass != 1)) return;
  auto* s = static_cast<Structure*>(e);
  GXC* c = GXCurrentContext;
  // Pushed only after the early return, which keeps the pushes and pops balanced.
  PartMaterialPush(style.material);
  GXPushMatrix();
  GXTranslate(e->position[0], e->position[1], e->position[2]);
  GXRotateY(-e->attitude[0]);
  GXScale(s->scale, s->scale, s->scale);
  // The two filters are read first and written back after the walk, since they are changed
  // directly and not inside a pushed state.
  uint32_t minFilter = GXGetState(GX_RS_MIN_FILTER), magFilter = GXGetState(GX_RS_MAG_FILTER);
  GXSetState(GX_RS_MIN_FILTER, static_cast<uint32_t>(c->bestMinFilter));
  GXSetState(GX_RS_MAG_FILTER, static_cast<uint32_t>(c->bestMagFilter));
  GXSetState(GX_RS_TEXTURE_DETAIL, 9);
  DrawNodes(model->nodes, model, s, pass, style);
  GXSetState(GX_RS_MIN_FILTER, minFilter);
  GXSetState(GX_RS_MAG_FILTER, magFilter);
  GXPopMatrix();
  GXPopMaterial();
}

void StructureDraw(Entity* e, int pass) { DrawStructure(e, pass, kBuilding); }
void BridgeDraw(Entity* e, int pass) { DrawStructure(e, pass, kBridge); }

// DrawNodes does not ask this filter; it answers whoever calls it through the callbacks, with 0
// for the same two passes that DrawStructure draws.
int StructurePartFilter(PartPostFn*, Entity*, ModelNode*, int pass) { return pass == 0 || pass == 1 ? 0 : 1; }
void NoOp(Entity*, ModelNode*) {}

const KindCallbacks kStructure = {StructureDraw, NoOp, StructurePartFilter, EntityDamageFxNone};
const KindCallbacks kBridgeKind = {BridgeDraw, NoOp, StructurePartFilter, EntityDamageFxNone};

}  // namespace

// Subtypes of another class give null. Within the class three values are bridges and the rest fall
// to the building entry, so 0x2001 is drawn as a building.
const KindCallbacks* StructureKindCallbacksOf(uint32_t subtype) {
  if ((subtype & 0xF000u) != kClassStructure) return nullptr;
  bool bridge = subtype == 0x2000 || subtype == 0x2002 || subtype == 0x2004;
  return bridge ? &kBridgeKind : &kStructure;
}
