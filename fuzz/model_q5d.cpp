// Fuzz target: the model file reader over arbitrary bytes, with a search of every part id.
#include <cstdint>
#include <cstring>
#include <string>

#include "app/mem.h"
#include "render/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PoolSimShapeData = PoolCreateFixed(sizeof(Model), 16, 0);
  PoolSimShapeOther = PoolCreate(0);
  Model model{};
  // The low bit of the first byte picks the name, and that byte is still parsed as file content;
  // empty input takes "fuzz.q5d" without touching data.
  std::strcpy(model.name, size && data[0] & 1 ? "GermPilot.q5d" : "fuzz.q5d");
  std::string error;
  if (ModelParse(data, size, &model, 1.65f, &error)) {
    float out[3];
    for (int n = 0; n < model.nodeCount; n++) {
      ModelFindNodeOffset(model.nodes, model.nodes[n].partId, 1, out);
      // Follows all faceCount * 3 indices to their vertices, so an index out of range shows up as
      // a bad read here.
      for (MeshGroup* g = model.nodes[n].groups; g; g = g->next)
        for (int i = 0; i < g->faceCount * 3; i++) out[0] += g->vertices[g->indices[i]].x;
    }
    ModelBakeRootOffset(&model);
  }
  // Reached whether or not the parse succeeded, so no pool outlives its input.
  PoolDestroy(PoolSimShapeData);
  PoolDestroy(PoolSimShapeOther);
  PoolSimShapeData = PoolSimShapeOther = nullptr;
  return 0;
}
