// Model hierarchy drawing: entity models through their part filters, bare trees through the
// shared texture cache, and one node's first mesh group.
#include "render/drawtree.h"

#include "gx/gxtex.h"
#include "render/drawnode.h"
#include "render/model.h"
#include "render/partfilter.h"
#include "render/parts.h"
#include "world/entity.h"

ModelTreeTextureCacheRecord ModelTreeTextureCache = {nullptr, -1, 0};

namespace {

// Node ids with any of these bits are never drawn, nor their sub-trees.
constexpr uint32_t kNeverDrawn = 0x1fe0000;
// Ids with any of these bits draw no mesh of their own (the group bit among them).
constexpr uint32_t kNoOwnMesh = 0x1ff0000;

// The group's texture, bound on first use from the model's texture names.
GXTexture* GroupTexture(MeshGroup* g, Model* model) {
  if (!g->texture) {
    if (model && model->textureNames && g->textureIndex >= 0 && g->textureIndex < model->textureCount)
      g->texture = GXLoadTexture(model->textureNames[g->textureIndex], 37, 259);
    else
      g->texture = &GXCurrentContext->nullTexture;
  }
  return g->texture;
}

void DrawGroup(const MeshGroup* g) {
  GXTLR_TriList(g->vertices, g->vertexCount, g->indices, g->faceCount * 3, g->planes, 1);
}

}  // namespace

void ModelDrawNodeGroups(ModelNode* node) {
  if (node->texturedCount <= 0) {
    GXPushNullTexture();
    if (node->groups) DrawGroup(node->groups);
    GXPopTexture();
    return;
  }
  for (MeshGroup* g = node->groups; g; g = g->next) {
    if (g->textureIndex == -1)
      GXPushNullTexture();
    else
      GXPushTexture(GroupTexture(g, node->model));
    DrawGroup(g);
    GXPopTexture();
  }
}

void ModelDrawNodeMesh(ModelNode* node) {
  if (node && node->groups) DrawGroup(node->groups);
}

void ModelDrawEntity(Entity* entity, Model* model, int pass) {
  if (model && model->nodes) ModelDrawEntityNode(entity, model->nodes, pass, 3);
}

void ModelDrawEntityNode(Entity* entity, ModelNode* node, int pass, int mode) {
  // Siblings in a loop; children by recursion (the depth of a model's tree).
  for (; node; node = node->next) {
    GXPushMatrix();
    ModelNodeTransform(entity, node);
    PartPostFn post = nullptr;
    int result = entity && entity->filterPart ? entity->filterPart(&post, entity, node, pass)
                                               : PartFilterDefault(&post, nullptr, node, pass);
    int nodeMode = result == 2 || result == 3 ? result : mode;
    if (result != 1 && !(node->partId & kNeverDrawn)) {
      if (nodeMode == 3 && node->faceCount > 0 && !(node->partId & kNoOwnMesh)) ModelDrawNodeGroups(node);
      if (node->child) ModelDrawEntityNode(entity, node->child, pass, nodeMode);
    }
    if (post) post(entity, node, pass);
    GXPopMatrix();
  }
}

namespace {

void TreeNode(ModelNode* node, void* owner, ModelTreeCallback callback, Model* model, bool root) {
  ModelTreeTextureCacheRecord& cache = ModelTreeTextureCache;
  for (; node; node = node->next) {
    bool skipped = (node->flags & kNodeHidden) != 0, pushed = false;
    if (!skipped) {
      GXPushMatrix();
      pushed = true;
      GXTranslate(node->offset[0], node->offset[1], node->offset[2]);
      if (callback && callback(owner, node)) skipped = true;
    }
    if (!skipped && node->faceCount > 0) {
      if (owner != cache.lastOwner) cache.lastOwner = owner, cache.lastTexture = -1;
      for (MeshGroup* g = node->groups; g; g = g->next) {
        if (g->textureIndex != cache.lastTexture) {
          if (cache.pushed > 0) GXPopTexture();
          cache.lastTexture = g->textureIndex;
          cache.pushed++;
          if (g->textureIndex == -1)
            GXPushNullTexture();
          else
            GXPushTexture(GroupTexture(g, model));
        }
        DrawGroup(g);
      }
    }
    if (!skipped && node->child) TreeNode(node->child, owner, callback, model, false);
    if (pushed) GXPopMatrix();
    if (root) break;
  }
}

}  // namespace

void ModelDrawTree(ModelNode* node, void* owner, ModelTreeCallback callback, Model* model) {
  if (!node) return;
  ModelTreeTextureCache.pushed = 0;
  TreeNode(node, owner, callback, model, true);
  if (ModelTreeTextureCache.pushed > 0) GXPopTexture();
}

void ModelDrawTreeNewFrame() { ModelTreeTextureCache.lastOwner = nullptr; }
