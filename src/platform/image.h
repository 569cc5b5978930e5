// The image kit: JPEG, GIF and PNG images held in memory, decoded and written as BMP images.
//
// Every image comes out as an uncompressed 24-bit BMP (file header, 40-byte information
// header, no colour table, rows bottom-up, blue-green-red, each row padded to 4 bytes).
// PNG alpha is dropped (the colour values stay as stored); a GIF gives its first image drawn
// on its logical screen, filled with the background colour, with transparency ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Largest image accepted: each side, and the whole pixel count (a hostile header cannot make
// the kit allocate more than about 48 MB).
constexpr uint32_t kImageMaxSide = 16384;
constexpr uint64_t kImageMaxPixels = uint64_t{1} << 24;

// Sizes of the two BMP headers as written.
constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kBmpInfoHeaderSize = 40;

int ImageKitInit();  // 1 when started
void ImageKitShutdown();

// Decodes a JPEG, GIF or PNG image held in memory into a complete BMP file image (file header
// included). False, with the reason in `error` when given, for anything it cannot decode.
bool ImageDecodeToBmp(const uint8_t* data, size_t size, std::vector<uint8_t>& bmp, std::string* error);

// Writes `width` x `height` pixels given as top-down rows of red-green-blue bytes as a 24-bit
// BMP file image. False when a side is 0 or the image exceeds the limits above.
bool ImageWriteBmp(const uint8_t* rgb, uint32_t width, uint32_t height, std::vector<uint8_t>& bmp);
