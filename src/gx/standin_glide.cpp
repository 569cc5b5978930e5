// NOT YET BUILT: the Glide back-end. Its start fails, so a context cannot open on api 1.
#include "gx/gx.h"

int GXInitGlide(GXC*, int, int, int) { return 0; }
