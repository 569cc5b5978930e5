// Data kit: the cockpit models of the seven fighter types (each with a low-detail form where the
// game asks for one and a damaged form), the gunsight "target.q5d", the direction arrow
// "cpitarrow.q5d", the three sets of pop-up instruments, their textures and the tunnel texture
// "blackout" of the blackout and redout.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "datakit/lib/models.h"

namespace datakit {

// Every cockpit-related model: (file name, description).
std::vector<std::pair<std::string, ModelDesc>> CockpitModels();
// The textures those models name (written with the models).
std::vector<std::string> CockpitTextureNames();
// The part names of the Fw 190 cockpit's animated and still gauges, levers and controls.
const std::vector<std::string>& Fw190CockpitPartNames();

}  // namespace datakit
