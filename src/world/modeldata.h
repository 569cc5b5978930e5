// The model records: a model's tree of nodes and the mesh groups that draw them. The world's
// terrain holds its tiles' ground and the edge model in these records; the renderer loads,
// caches and draws them (render/model.h).
#pragma once

#include <cstdint>

#include "gx/gx.h"

struct Model;

// A run of faces of one node that share a texture.
struct MeshGroup {
  GXVertex* vertices;
  uint16_t* indices;     // three per face, into this group's vertices
  int16_t vertexCount;
  int16_t faceCount;
  int16_t textureIndex;  // into the model's texture names; -1 untextured
  GXTexture* texture;    // bound by the first draw
  float* planes;         // four floats per face
  MeshGroup* next;
};

enum : uint16_t {
  kNodeRotateFirst = 4,  // apply the node's rotations before its offset
  kNodeHidden = 8,       // hidden in tree drawing
};

struct ModelNode {
  uint32_t partId;
  float offset[3];  // relative to the parent, multiplied by the load scale
  float extra;
  float rotY, rotX, rotZ;  // radians
  ModelNode* next;    // next sibling
  ModelNode* parent;
  ModelNode* child;   // first child
  Model* model;
  int16_t faceCount;
  uint16_t extraWord;
  int16_t texturedCount;  // 0: drawn untextured
  int16_t firstFace;
  int16_t firstVertex;
  MeshGroup* groups;
  uint16_t flags;
};

struct Model {
  ModelNode* nodes;   // drawing starts at node 0, a root
  ModelNode* nodes2;  // the same pointer
  char (*textureNames)[32];  // null when there are no textures
  int32_t vertexCount, faceCount, textureCount, nodeCount;
  char name[32];      // the model file name it was loaded by
  char listName[32];  // the model list's name on each level of a list; else empty
  float switchSize;   // projected size in pixels below which the next level is drawn
  int16_t levelCount;
  Model* next;        // cache link, and the level chain of a list
  uint8_t damagedModel;  // 1 on a list's damaged model (the one after its last level)
};
