// Fuzz target: the BMP readers and the texture-file check behind every texture and font load.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gx/gx.h"
#include "gx/gxtex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GXC context;  // the level converter reads the colour key of the current context
  context.colourKey = 0x00FF00FF;
  GXCurrentContext = &context;
  GXDebugLineCount = 100;  // keep the run quiet
  BMP_PaletteSize(data, size);
  BMPPicture picture{};
  if (BMPReadPicture(&picture, data, size) == 0 && picture.width && picture.height) {
    volatile uint32_t sum = 0;
    size_t n = static_cast<size_t>(picture.width) * picture.height;
    for (size_t i = 0; i < n; i += 97) sum = sum + picture.rows[i];
  }
  // The same bytes as a texture and as its alpha map (the check greys the alpha map in place).
  std::vector<uint8_t> colour(data, data + size), alpha(data, data + size);
  static GXImage image;
  if (GXTextureImageFromBMP("fuzz", &image, colour.data(), colour.size(), alpha.data(), alpha.size())) {
    GXImage dest = image;
    std::vector<uint8_t> level(static_cast<size_t>(image.width) * image.height);
    dest.pixels = level.data();
    dest.alphaPixels = nullptr;
    int side = image.width < image.height ? image.width : image.height;
    GXConvertIndexed(&dest, 0, 0, &image, 0, 0, side, side);
  }
  return 0;
}
