// Models: the binary model file (".q5d"), the text model list (".LST") of detail levels, the
// drawable mesh groups built from a file, and the model cache through which every user gets a
// model by name. Models are shared by every entity that names them and live for one flight:
// records come from the session pools "SimShapeData" (the Model blocks) and "SimShapeOther"
// (their arrays) and are never freed one by one.
//
// Model file, little-endian, sections back to back:
//   u32 V, u32 F, u32 T, u32 N
//   V vertices of 10 f32 each, in GXVertex field order (x, y, z, w, nx, ny, nz, nw, u, v)
//   F faces of 3 u16 vertex numbers, relative to the first vertex of the face's node
//   T texture names of 32 bytes, zero-terminated
//   N node records of 96 bytes (name[32], offset xyz, a further f32, rotations about Y, X, Z,
//     i32 next sibling, reserved, i32 parent, i32 first child, i16 face count, i16 first face,
//     u16 further, i16 first vertex, i16 textured count, 6 reserved, u16 flags, 2 reserved)
//   F texture bytes, one per face: a texture name index, 0xFF untextured
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

constexpr uint32_t kModelHeaderSize = 16;
constexpr uint32_t kModelVertexSize = 40;
constexpr uint32_t kModelFaceSize = 6;
constexpr uint32_t kModelNameSize = 32;
constexpr uint32_t kModelNodeSize = 96;
constexpr int kModelGroupMaxFaces = 200;
constexpr int kModelMaxLevels = 16;  // levels a model list may name

// The scale of ordinary world models: 1.65, or 1.0 with RealSize on (set by the configuration).
extern float WorldScale;
// Head of the model cache list (null when empty).
extern Model* ModelCacheHead;

// The cached model of that name, or the model loaded now. A name containing ".LST" is a model
// list, matched against the cached list names, and answers its first level; any other name is
// a model file matched against model names (exact, case-sensitive). The scale multiplies
// positions and offsets of a new load. A file that is missing or malformed ends the program
// with a message naming the file and the fault.
Model* ModelLoad(const char* name, float scale);
Model* ModelLoadUnscaled(const char* name);
// As ModelLoad, but a missing or malformed file answers null with the reason in `error`, and
// the cache is left as it was.
Model* ModelTryLoad(const char* name, float scale, std::string* error);
// Empties the cache list; the records stay in the session pools.
void ModelCacheForget();

// Reads one model file image into `model` (whose name is set): counts, nodes, texture names
// and mesh groups. Every count, index, link and name is checked first; a bad image leaves the
// model untouched and answers false with the reason.
bool ModelParse(const void* data, size_t size, Model* model, float scale, std::string* error);
// Builds the mesh groups of every node: runs of faces by texture, merged per texture, split
// into groups of at most 200 faces (unless the model's name contains "GermPilot").
void ModelBuildMeshGroups(Model* model, const uint8_t* faceTextures, const GXVertex* vertices,
                          const uint16_t* faces);

// The structure of a model list: its level count, the levels' file names and switch sizes,
// and the damaged model's file name (empty when none). False with the reason when the text
// does not hold what its level count says, or a name is longer than 31 characters.
struct ModelListText {
  int levelCount = 0;
  std::vector<std::string> levels;
  std::vector<float> switchSizes;
  std::string damaged;
};
bool ModelListParse(const char* text, size_t size, ModelListText* out, std::string* error);

// Depth-first search of the tree below and beside the node for a part id; out = the sum of the
// node offsets from the start node's level down to the found node. Callers pass restart 1
// and a model's first node. 1 when found; 0 when not, also when the search passes 61 levels.
int ModelFindNodeOffset(ModelNode* node, uint32_t partId, int restart, float out[3]);
// Adds the first node's offset to every vertex of its first mesh group, zeroes the offset and
// answers the group (null when the node has none).
MeshGroup* ModelBakeRootOffset(Model* model);

double MathSquare(double x);
