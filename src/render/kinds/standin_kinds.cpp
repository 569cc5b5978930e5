// NOT YET BUILT: the per-kind callback modules; until they land every kind keeps the default
// draw and filter of its visual set-up, and fragments draw every node.
#include "render/kindcallbacks.h"

const KindCallbacks* KindCallbacksOf(uint32_t) { return nullptr; }
int FragmentNodeFilter(void*, ModelNode*) { return 0; }
