// The default part filter of the kinds that draw only their first pass.
#pragma once

class Entity;
struct ModelNode;

// 0 (draw) in pass 0, 1 (skip) in every other pass.
int PartFilterDefault(int* out, Entity* entity, ModelNode* node, int pass);
