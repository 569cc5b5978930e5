// Fuzz target: the BMP readers and the texture-file check behind every texture and font load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gx/gx.h"
#include "gx/gxtex.h"

namespace {

const uint8_t* input;
size_t inputSize;

void* ReadInput(size_t* bytes, const char*) {
  void* copy = std::malloc(inputSize + 1);
  if (inputSize) std::memcpy(copy, input, inputSize);
  *bytes = inputSize;
  return copy;
}

void FreeInput(void* block) { std::free(block); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static GXC context;  // the level converter reads the colour key of the current context
  context.colourKey = 0x00FF00FF;
  context.host.readFile = ReadInput;  // the input as a font's glyph sheet
  context.host.freeFile = FreeInput;
  input = data;
  inputSize = size;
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
  // The same bytes as a glyph sheet (no device formats: the sheet's texture is never made).
  static GXFont font;
  GXLoadFont(&font, "fuzz", 1.0f, 0.0f, GX_FMT_ARGB1555, 0x103);
  return 0;
}
