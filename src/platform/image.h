// The image kit: JPEG, GIF and PNG images held in memory, decoded and written as BMP images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

int ImageKitInit();  // 1 when started
void ImageKitShutdown();

// Decodes a JPEG, GIF or PNG image held in memory into a complete BMP file image (file header
// included). False, with the reason in `error` when given, for anything it cannot decode.
bool ImageDecodeToBmp(const uint8_t* data, size_t size, std::vector<uint8_t>& bmp, std::string* error);
