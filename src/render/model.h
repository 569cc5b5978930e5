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
#include "world/modeldata.h"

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
