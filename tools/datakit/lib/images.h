// Image writers of the data kit: small JPEG, GIF and PNG files made with the same libraries
// the image kit decodes with, for tests and fuzz seeds.
#pragma once

#include <cstdint>
#include <vector>

namespace datakit {

struct Rgb {
  uint8_t r, g, b;
};

// Top-down rows of red-green-blue bytes.
struct RgbImage {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

// Smooth gradients with a few sharp edges, different for each seed.
RgbImage TestPattern(uint32_t width, uint32_t height, uint32_t seed = 0);

// PNG from rows already laid out for the colour type and bit depth (libpng's constants);
// `palette` for palette images, with `paletteAlpha` (one byte per entry) when not empty.
// Empty on failure.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, int colorType, int bitDepth,
                               const std::vector<uint8_t>& rows, const std::vector<Rgb>& palette = {},
                               bool interlaced = false, const std::vector<uint8_t>& paletteAlpha = {});

// JPEG of an RGB image (or of its red channel as grey). Empty on failure. With `refinements`
// of 0 or more a progressive image sends each coefficient of each component in its own scan,
// refined bit by bit that many times: 1 + components x 63 x (refinements + 1) scans.
std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality, bool gray = false, bool progressive = false,
                                int refinements = -1);

struct GifFrame {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> indices;  // top-down rows of colour indices
  bool interlaced = false;
  std::vector<Rgb> localPalette;  // used instead of the global one when not empty
};

// GIF89a with a global palette (sizes up to 256; padded to a power of two) and the frames in
// order. Empty on failure.
std::vector<uint8_t> EncodeGif(uint16_t screenWidth, uint16_t screenHeight, const std::vector<Rgb>& palette,
                               int background, const std::vector<GifFrame>& frames);

}  // namespace datakit
