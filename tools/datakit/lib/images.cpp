// Image writers (JPEG, GIF, PNG), the image checker and the image fuzz seeds.
#include "datakit/lib/images.h"

#include <csetjmp>
#include <cstring>
#include <string>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "datakit/lib/datakit.h"
#include "platform/image.h"

namespace datakit {

// Makes small images in memory, encodes them as PNG, JPEG or GIF, and checks image files by
// decoding them to BMP. Each encoder collects its library's output in memory and returns an empty
// vector on failure. libpng and libjpeg report errors by jumping back to a setjmp in the encoder,
// while giflib returns codes that are gathered in a flag. The registrar at the end offers the
// checker and three seed writers, which feed the encoders with this pattern or with GreyRamp and
// IndexFrame data.
RgbImage TestPattern(uint32_t width, uint32_t height, uint32_t seed) {
  RgbImage img{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &img.rgb[(size_t{y} * width + x) * 3];
      // The ramp runs from 0 to 255 across the width, and a width of 1 divides by 1 instead of 0.
      // The seed's offset wraps in the byte: with seed 1 the last column is 255 + 17 = 272, stored
      // as 16.
      p[0] = static_cast<uint8_t>((x * 255) / (width > 1 ? width - 1 : 1) + seed * 17);
      p[1] = static_cast<uint8_t>((y * 255) / (height > 1 ? height - 1 : 1) + seed * 29);
      // Squares of four by four pixels alternate between 40 and 200; an odd seed swaps them.
      p[2] = static_cast<uint8_t>(((x / 4 + y / 4 + seed) % 2) ? 200 : 40);
    }
  return img;
}

namespace {

// PNG ----------------------------------------------------------------------------------------

void PngWriteToVector(png_structp png, png_bytep data, png_size_t n) {
  // The io pointer is the output vector that EncodePng hands to png_set_write_fn.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Nothing is buffered outside the vector, so there is nothing to flush.
void PngFlush(png_structp) {}
void PngQuiet(png_structp, png_const_charp) {}

// JPEG ---------------------------------------------------------------------------------------

struct JpegWriteErrors {
  // Must stay the first member: JpegWriteFail gets only a pointer to pub and casts it back to the
  // whole struct.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};
// libjpeg does not expect error_exit to return, so this leaves through the jump buffer that
// EncodeJpeg has set.
[[noreturn]] void JpegWriteFail(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegWriteErrors*>(cinfo->err)->jump, 1);
}
void JpegWriteQuiet(j_common_ptr) {}

// GIF ----------------------------------------------------------------------------------------

int GifWriteToVector(GifFileType* gif, const GifByteType* data, int n) {
  // UserData is the vector given to EGifOpen. Returning n reports a full write; giflib takes any
  // other count as an error.
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

ColorMapObject* MakeMap(const std::vector<Rgb>& palette) {
  // Null here means that no colour map is written, so a frame without a local palette uses the
  // global one.
  if (palette.empty()) return nullptr;
  // GIF colour tables hold a power of two entries, at least 2. A palette of 5 colours becomes 8,
  // with the last three black.
  int count = 2;
  while (count < static_cast<int>(palette.size())) count *= 2;
  ColorMapObject* map = GifMakeMapObject(count, nullptr);
  if (!map) return nullptr;
  for (int i = 0; i < count; ++i) {
    Rgb c = i < static_cast<int>(palette.size()) ? palette[i] : Rgb{0, 0, 0};
    map->Colors[i] = GifColorType{c.r, c.g, c.b};
  }
  return map;
}

}  // namespace

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, int colorType, int bitDepth,
                               const std::vector<uint8_t>& rows, const std::vector<Rgb>& palette, bool interlaced,
                               const std::vector<uint8_t>& paletteAlpha) {
  std::vector<uint8_t> out;
  std::vector<png_color> colors;
  // The vectors are built before setjmp on purpose: a jump back over their construction would skip
  // their destructors.
  std::vector<png_bytep> pointers(height);
  for (const Rgb& c : palette) colors.push_back(png_color{c.r, c.g, c.b});
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, PngQuiet);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  // Any libpng error further down lands here a second time, with a nonzero result from setjmp. A
  // failed png_create_info_struct shares the same clean-up.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, PngWriteToVector, PngFlush);
  png_set_IHDR(png, info, width, height, bitDepth, colorType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, colors.data(), static_cast<int>(colors.size()));
  if (!paletteAlpha.empty())
    png_set_tRNS(png, info, paletteAlpha.data(), static_cast<int>(paletteAlpha.size()), nullptr);
  png_write_info(png, info);
  // libpng works out the row size from the header just set: 13 pixels take 39 bytes as 8-bit RGB,
  // but 7 bytes as a 4-bit palette, rounded up.
  const size_t stride = png_get_rowbytes(png, info);
  // png_error does not return; it jumps to the clean-up above, so too few rows give an empty
  // result before a row pointer can run past the data.
  if (rows.size() < stride * height) png_error(png, "too few pixels");
  for (uint32_t y = 0; y < height; ++y) pointers[y] = const_cast<png_bytep>(rows.data() + stride * y);
  // Takes all the rows at once because libpng then makes the seven Adam7 passes itself when the
  // image is interlaced.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> EncodeJpeg(const RgbImage& image, int quality, bool gray, bool progressive, int refinements) {
  jpeg_compress_struct cinfo;
  std::vector<jpeg_scan_info> script;
  JpegWriteErrors errors;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row(size_t{image.width} * 3);
  // The struct is zeroed and err is set before jpeg_create_compress, because that call can already
  // report an error through err.
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JpegWriteFail;
  errors.pub.output_message = JpegWriteQuiet;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    free(buffer);
    return {};
  }
  jpeg_create_compress(&cinfo);
  // With a null buffer libjpeg allocates the memory itself, and the caller has to free it.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = image.width;
  cinfo.image_height = image.height;
  cinfo.input_components = gray ? 1 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  // Needs in_color_space to be set already, and resets the other parameters, so quality and the
  // scan script must come after it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive && refinements < 0) jpeg_simple_progression(&cinfo);
  if (progressive && refinements >= 0) {
    const int components = gray ? 1 : 3;
    // The DC coefficients of all components go first in one scan. Progressive JPEG allows only one
    // component in each AC scan, hence the loop over components below.
    script.push_back(jpeg_scan_info{components, {0, 1, 2, 0}, 0, 0, 0, 0});
    for (int c = 0; c < components; ++c)
      for (int k = 1; k < 64; ++k) {
        // Sends coefficient k without its lowest bits, which the next loop adds one at a time.
        // With refinements of 2 the scans go (0, 2), (2, 1), (1, 0), and an RGB image has 1 + 3 x
        // 63 x 3 = 568 scans.
        script.push_back(jpeg_scan_info{1, {c, 0, 0, 0}, k, k, 0, refinements});
        for (int a = refinements; a > 0; --a) script.push_back(jpeg_scan_info{1, {c, 0, 0, 0}, k, k, a, a - 1});
      }
    // Taken only after the last push_back, which could move the array. The script must live until
    // compression ends.
    cinfo.scan_info = script.data();
    cinfo.num_scans = static_cast<int>(script.size());
  }
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    // The source has three bytes per pixel even for a grey image, which takes the first of each
    // three.
    const uint8_t* src = &image.rgb[size_t{cinfo.next_scanline} * image.width * 3];
    for (uint32_t x = 0; x < image.width; ++x) {
      if (gray)
        row[x] = src[x * 3];
      else
        std::memcpy(&row[x * 3], src + x * 3, 3);
    }
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The buffer and its size are final only after jpeg_finish_compress, and the bytes are copied
  // before the buffer is freed.
  std::vector<uint8_t> out(buffer, buffer + size);
  free(buffer);
  return out;
}

std::vector<uint8_t> EncodeGif(uint16_t screenWidth, uint16_t screenHeight, const std::vector<Rgb>& palette,
                               int background, const std::vector<GifFrame>& frames) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWriteToVector, &error);
  if (!gif) return {};
  // Has to come before the screen descriptor, since that call writes the version header.
  EGifSetGifVersion(gif, true);
  bool ok = true;
  ColorMapObject* global = MakeMap(palette);
  ok = EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, background, global) != GIF_ERROR;
  // giflib keeps its own copy of the map, so this one is freed whether or not the call worked.
  GifFreeMapObject(global);
  for (const GifFrame& f : frames) {
    if (!ok) break;
    ColorMapObject* local = MakeMap(f.localPalette);
    ok = EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, local) != GIF_ERROR;
    GifFreeMapObject(local);
    // Too few indices for the frame's size fail the whole file, before a row is read past the end.
    if (!ok || f.indices.size() < size_t{f.width} * f.height) {
      ok = false;
      break;
    }
    // Interlaced rows go out in the order of the four passes.
    std::vector<int> order;
    // giflib only stores the interlace flag and does not reorder rows. For a height of 10 the
    // order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    if (f.interlaced) {
      static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = start[pass]; y < f.height; y += step[pass]) order.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y) order.push_back(y);
    }
    for (int y : order) {
      auto* line = const_cast<GifPixelType*>(f.indices.data() + size_t{f.width} * y);
      // The break leaves only the row loop; the test of ok at the top of the frame loop then stops
      // the rest.
      if (EGifPutLine(gif, line, f.width) == GIF_ERROR) {
        ok = false;
        break;
      }
    }
  }
  // Runs after a failure too, because it releases gif. It also writes the trailer, so out is
  // complete only from here on.
  if (EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
  return ok ? out : std::vector<uint8_t>{};
}

namespace {

// A file passes when the decoder accepts it. The report then gives the size read from the
// resulting BMP header, where width is at offset 18 and height at 22, little-endian.
bool CheckImage(const fs::path& path, std::string& report) {
  std::vector<uint8_t> data = ReadFile(path), bmp;
  std::string error;
  if (!ImageDecodeToBmp(data.data(), data.size(), bmp, &error)) {
    report = error;
    return false;
  }
  auto u32 = [&](size_t at) {
    return uint32_t{bmp[at]} | uint32_t{bmp[at + 1]} << 8 | uint32_t{bmp[at + 2]} << 16 | uint32_t{bmp[at + 3]} << 24;
  };
  report = "BMP " + std::to_string(u32(18)) + " x " + std::to_string(u32(22)) + ", " + std::to_string(bmp.size()) +
           " bytes";
  return true;
}

// Red rises, green falls and blue is half of red, so entries differ: with n of 4, entry 1 is 85,
// 170, 42. n must be at least 2, because n - 1 is the divisor.
std::vector<Rgb> GreyRamp(int n) {
  std::vector<Rgb> p;
  for (int i = 0; i < n; ++i) {
    auto v = static_cast<uint8_t>(i * 255 / (n - 1));
    p.push_back({v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2)});
  }
  return p;
}

// The remainder keeps each index inside a palette of that many colours, and i / w shifts the
// pattern by one per row. With w of 10 and 4 colours, pixel 11 gets (77 + 1) % 4 = 2.
GifFrame IndexFrame(uint16_t left, uint16_t top, uint16_t w, uint16_t h, int colors, bool interlaced) {
  GifFrame f{left, top, w, h, std::vector<uint8_t>(size_t{w} * h), interlaced, {}};
  for (size_t i = 0; i < f.indices.size(); ++i) f.indices[i] = static_cast<uint8_t>((i * 7 + i / w) % colors);
  return f;
}

void SeedJpeg(const fs::path& dir) {
  // 17 rows are one more than two blocks of eight, so the encoder has to fill up a partly covered
  // block row.
  RgbImage img = TestPattern(24, 17, 1);
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) { WriteFile(dir / name, bytes.data(), bytes.size()); };
  write("baseline.jpg", EncodeJpeg(img, 80));
  write("progressive.jpg", EncodeJpeg(img, 60, false, true));
  write("gray.jpg", EncodeJpeg(img, 90, true));
}

void SeedPng(const fs::path& dir) {
  RgbImage img = TestPattern(13, 9, 2);
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) { WriteFile(dir / name, bytes.data(), bytes.size()); };
  write("rgb.png", EncodePng(img.width, img.height, PNG_COLOR_TYPE_RGB, 8, img.rgb));
  write("rgb-interlaced.png", EncodePng(img.width, img.height, PNG_COLOR_TYPE_RGB, 8, img.rgb, {}, true));
  std::vector<uint8_t> indices(size_t{img.width} * img.height);
  // The remainder of 16 matches GreyRamp(16) below, so no index falls outside the palette.
  for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint8_t>(i % 16);
  write("palette.png", EncodePng(img.width, img.height, PNG_COLOR_TYPE_PALETTE, 8, indices, GreyRamp(16)));
  // Two bytes per pixel, grey then alpha, which makes the 26-byte rows that EncodePng expects for
  // 13 pixels.
  std::vector<uint8_t> grayAlpha(size_t{img.width} * img.height * 2);
  for (size_t i = 0; i < grayAlpha.size(); ++i) grayAlpha[i] = static_cast<uint8_t>(i * 5);
  write("gray-alpha.png", EncodePng(img.width, img.height, PNG_COLOR_TYPE_GRAY_ALPHA, 8, grayAlpha));
}

void SeedGif(const fs::path& dir) {
  auto write = [&](const char* name, const std::vector<uint8_t>& bytes) { WriteFile(dir / name, bytes.data(), bytes.size()); };
  write("plain.gif", EncodeGif(19, 11, GreyRamp(16), 0, {IndexFrame(0, 0, 19, 11, 16, false)}));
  // The frame is smaller than the screen and set off from its corner: it covers columns 3 to 12
  // and rows 2 to 18 of 20 x 20.
  write("interlaced.gif", EncodeGif(20, 20, GreyRamp(4), 1, {IndexFrame(3, 2, 10, 17, 4, true)}));
  write("two-frames.gif",
        EncodeGif(8, 8, GreyRamp(2), 0, {IndexFrame(0, 0, 8, 8, 2, false), IndexFrame(2, 2, 4, 4, 2, false)}));
}

const Registrar reg{Format{
    .name = "image",
    .description = "JPEG, GIF and PNG images, decoded to BMP by the image kit",
    .claims = [](const fs::path& p) {
      return HasExtension(p, ".jpg") || HasExtension(p, ".jpeg") || HasExtension(p, ".gif") ||
             HasExtension(p, ".png");
    },
    .check = CheckImage,
    .seeds = {{"image_jpeg", SeedJpeg}, {"image_png", SeedPng}, {"image_gif", SeedGif}},
}};

}  // namespace
}  // namespace datakit
