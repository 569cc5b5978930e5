// NOT YET BUILT: the model hierarchy drawing; until it lands a node's groups are drawn as
// plain triangle lists with the current texture.
#include "render/drawnode.h"
#include "render/model.h"

void ModelDrawNodeMesh(ModelNode* node) {
  if (!node) return;
  for (MeshGroup* g = node->groups; g; g = g->next)
    GXTLR_TriList(g->vertices, g->vertexCount, g->indices, g->faceCount * 3, g->planes, 1);
}
