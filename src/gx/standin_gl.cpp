// NOT YET BUILT: the OpenGL back-end. Its start fails, so a context cannot open on api 2.
#include "gx/gx.h"

int GXInitGL(GXC*, int, int, int) { return 0; }
