// Drawing one node's meshes, as the ambient objects' draw callbacks and the shadows use it.
#pragma once

struct ModelNode;

void ModelDrawNodeMesh(ModelNode* node);
// Draws every mesh group of the node with its texture (the first group untextured when the
// node has no textured group).
void ModelDrawNodeGroups(ModelNode* node);
