// NOT YET BUILT: the Direct3D back-end. Its start fails, so a context cannot open on api 0.
#include "gx/gx.h"

int GXInitD3D(GXC*, int, int, int, int) { return 0; }
