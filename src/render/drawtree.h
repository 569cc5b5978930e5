// Model hierarchy drawing: an entity's model with its placement, part animation and part
// filter, and bare node trees with a per-node callback and a shared texture cache.
// Part filter answers: 0 inherit the parent's mode, 1 skip the node and its sub-tree, 2 hide
// (mode 2 for it and its children), 3 draw.
#pragma once

class Entity;
struct Model;
struct ModelNode;

struct ModelTreeTextureCacheRecord {
  const void* lastOwner;
  int lastTexture;  // -1 none
  int pushed;       // textures pushed by the current root call
};
extern ModelTreeTextureCacheRecord ModelTreeTextureCache;

// Draws the entity's model from its first node in draw mode 3. The entity may be null: no
// placement, no animation, the default filter.
void ModelDrawEntity(Entity* entity, Model* model, int pass);
// Draws a node, its sub-tree and its following siblings.
void ModelDrawEntityNode(Entity* entity, ModelNode* node, int pass, int mode);
// Draws the tree below the node (not its siblings); a nonzero callback answer skips a node.
using ModelTreeCallback = int (*)(void* owner, ModelNode* node);
void ModelDrawTree(ModelNode* node, void* owner, ModelTreeCallback callback, Model* model);
// Forgets the cache's last owner; once per frame before anything is drawn.
void ModelDrawTreeNewFrame();
