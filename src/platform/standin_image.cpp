// NOT YET BUILT: stand-in for the image kit until it lands.
#include "platform/image.h"

int ImageKitInit() { return 1; }
void ImageKitShutdown() {}
