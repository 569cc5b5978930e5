// NOT YET BUILT: stand-in for the image kit until it lands.
#include "platform/image.h"

int ImageKitInit() { return 1; }
void ImageKitShutdown() {}
bool ImageDecodeToBmp(const uint8_t*, size_t, std::vector<uint8_t>&, std::string* error) {
  if (error) *error = "image kit not built";
  return false;
}
