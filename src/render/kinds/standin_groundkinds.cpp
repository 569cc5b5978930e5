// NOT YET BUILT: the ground, structure, scenery and rocket kind modules; until they land every
// such kind keeps the default draw and filter of its visual set-up, and fragments draw every node.
#include "render/kindcallbacks.h"

const KindCallbacks* GroundKindCallbacksOf(uint32_t) { return nullptr; }
int FragmentNodeFilter(void*, ModelNode*) { return 0; }
