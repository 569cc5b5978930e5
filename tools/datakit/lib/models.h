// Data kit: model files (".q5d") and model lists (".LST") from a description in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"

namespace datakit {

struct ModelVertexDesc {
  float x, y, z, nx, ny, nz, u, v;
};

struct ModelNodeDesc {
  std::string name;
  int parent = -1, next = -1, child = -1;
  float offset[3] = {0, 0, 0};
  float rot[3] = {0, 0, 0};  // about Y, X, Z
  uint16_t flags = 0;
  int firstFace = 0, faceCount = 0, firstVertex = 0;
};

struct ModelDesc {
  std::vector<ModelVertexDesc> vertices;
  std::vector<uint16_t> faces;  // three per face, relative to the owning node's first vertex
  std::vector<uint8_t> faceTextures;  // one per face; 0xFF untextured
  std::vector<std::string> textures;
  std::vector<ModelNodeDesc> nodes;

  // Adds a node that owns the given triangles (vertex numbers relative to its own vertices);
  // links it as the last child of `parent` (or as a root). Answers its index.
  int AddNode(const std::string& name, int parent, const float offset[3],
              const std::vector<ModelVertexDesc>& vertices, const std::vector<uint16_t>& triangles,
              const std::vector<uint8_t>& textures);
};

std::vector<uint8_t> EncodeModel(const ModelDesc& model);

// A box of the given size standing on y = 0, one face texture for all its faces.
void AddBox(std::vector<ModelVertexDesc>& v, std::vector<uint16_t>& tri, float x0, float y0, float z0, float x1,
            float y1, float z1);
// The sample world's models: (file name, description).
std::vector<std::pair<std::string, ModelDesc>> SampleModels();
// The sample model list "house.LST": two levels and a damaged model.
std::string SampleModelList();

}  // namespace datakit
