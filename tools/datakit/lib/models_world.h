// Data kit: the models of every kind that the entity table names, and the fixed models and
// textures of the flight view.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "datakit/lib/models.h"

namespace datakit {

// (file name, description) of every model beyond the sample models of models.h.
std::vector<std::pair<std::string, ModelDesc>> WorldModels();
// The model file that the entity table names for a kind: a model list (".LST") for the tree
// and animal groups, whose draws walk its levels by distance; else the lower-case name, ".q5d".
std::string WorldModelFileName(const char* typeName, uint32_t subtype);
// (file name, text) of those model lists.
std::vector<std::pair<std::string, std::string>> WorldModelLists();
// Writes into the folder the sample models, the models above and their model lists: every
// model that the entity table names (no textures).
void WriteEntityModels(const fs::path& folder);
// The names (without ".bmp") of the textures written with them.
std::vector<std::string> WorldTextureNames();

}  // namespace datakit
