// Drawing one node's meshes, as the ambient objects' draw callbacks use it.
#pragma once

struct ModelNode;

void ModelDrawNodeMesh(ModelNode* node);
