// Data kit: the models of every kind that the entity table names, and the fixed models and
// textures of the flight view.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "datakit/lib/models.h"

namespace datakit {

// (file name, description) of every model beyond the sample models of models.h.
std::vector<std::pair<std::string, ModelDesc>> WorldModels();
// The names (without ".bmp") of the textures written with them.
std::vector<std::string> WorldTextureNames();

}  // namespace datakit
