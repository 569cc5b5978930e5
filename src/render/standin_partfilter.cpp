// NOT YET BUILT: the renderer's default part filter, until the per-kind callbacks land.
#include "render/partfilter.h"

int PartFilterDefault(PartPostFn*, Entity*, ModelNode*, int pass) { return pass == 0 ? 0 : 1; }
