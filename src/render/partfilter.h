// The default part filter of the kinds that draw only their first pass.
#pragma once

#include "world/entity.h"

// 0 (draw) in pass 0, 1 (skip) in every other pass.
int PartFilterDefault(PartPostFn* post, Entity* entity, ModelNode* node, int pass);
