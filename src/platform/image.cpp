// The image kit: decodes JPEG (libjpeg), GIF (giflib) and PNG (libpng) images from memory and
// writes them as 24-bit BMP file images.
//
// libjpeg and libpng report errors through a callback that must not return; both jump back
// with longjmp to the decoding function, which then only cleans up. Objects with destructors
// are all created before the jump point, so no destructor is skipped.
#include "platform/image.h"
#include "platform/bytes.h"

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace {

// Counts starts not yet matched by a shutdown. The decoders don't consult it, so decoding doesn't
// depend on ImageKitInit having run.
std::atomic<int> g_kitStarts{0};

// Most scans a JPEG may have: a progressive image needs about ten; thousands of tiny scans
// only burn time.
constexpr int kJpegMaxScans = 256;
// Memory libjpeg may take for one image (coefficient buffers of progressive images).
constexpr long kJpegMaxMemory = 256L << 20;
// Largest ancillary PNG chunk kept in memory.
constexpr size_t kPngMaxChunk = 8u << 20;


// Takes 64-bit sides so that sums such as a GIF frame's offset plus width arrive without wrapping.
// Each side is bounded before the two are multiplied, and a side of 0 is refused as well, so code
// past this check can count on at least one row and one pixel.
bool WithinLimits(uint64_t width, uint64_t height) {
  return width > 0 && height > 0 && width <= kImageMaxSide && height <= kImageMaxSide &&
         width * height <= kImageMaxPixels;
}

std::string SizeText(uint64_t width, uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

// A BMP file image under construction: headers written, pixels zeroed.
struct BmpCanvas {
  uint32_t width = 0, height = 0;
  // Bytes from one row to the next, including the padding to a multiple of 4.
  size_t stride = 0;
  // Points into the vector given to StartBmp and owns nothing: clearing or resizing that vector
  // leaves it dangling.
  uint8_t* pixels = nullptr;  // the bottom row

  // Row y counted from the top of the image.
  uint8_t* Row(uint32_t y) const { return pixels + size_t{height - 1 - y} * stride; }
};

// Lays out the file header and the information header; the caller fills the pixels.
// False when the memory cannot be had (the size is already within the limits).
bool StartBmp(uint32_t width, uint32_t height, std::vector<uint8_t>& bmp, BmpCanvas& c) {
  c.width = width;
  c.height = height;
  // Rounds the row up to a multiple of 4, as BMP requires: width 5 needs 15 bytes and gets 16,
  // while width 4 needs 12 and stays at 12.
  c.stride = (size_t{width} * 3 + 3) & ~size_t{3};
  const size_t offset = kBmpFileHeaderSize + kBmpInfoHeaderSize;
  const size_t imageSize = c.stride * height;
  try {
    // The zero fill does more than clear the memory: the decoders write only pixel bytes, so row
    // padding stays 0, and GIF areas that nothing paints come out black.
    bmp.assign(offset + imageSize, 0);
  } catch (const std::bad_alloc&) {
    bmp.clear();
    return false;
  }
  uint8_t* f = bmp.data();
  // File header: type, file size, two reserved words, offset of the pixels.
  f[0] = 'B';
  f[1] = 'M';
  PutLeU32(f + 2, static_cast<uint32_t>(bmp.size()));
  PutLeU16(f + 6, 0);
  PutLeU16(f + 8, 0);
  PutLeU32(f + 10, static_cast<uint32_t>(offset));
  // Information header: its size, width, height (positive: rows bottom-up), planes, bits per
  // pixel, compression (none), image size, resolution (72 dpi), colours used and important.
  uint8_t* h = f + kBmpFileHeaderSize;
  PutLeU32(h + 0, kBmpInfoHeaderSize);
  PutLeU32(h + 4, width);
  PutLeU32(h + 8, height);
  PutLeU16(h + 12, 1);
  PutLeU16(h + 14, 24);
  PutLeU32(h + 16, 0);
  PutLeU32(h + 20, static_cast<uint32_t>(imageSize));
  // Resolution is stored in pixels per metre: 72 / 0.0254 is 2834.6, rounded to 2835.
  PutLeU32(h + 24, 2835);
  PutLeU32(h + 28, 2835);
  PutLeU32(h + 32, 0);
  PutLeU32(h + 36, 0);
  c.pixels = f + offset;
  return true;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// ---------------------------------------------------------------------------------------------
// JPEG

struct JpegErrors {
  // Must stay the first member: cinfo->err points at pub, and the callbacks cast that pointer back
  // to the whole JpegErrors.
  jpeg_error_mgr pub;
  jpeg_progress_mgr progress;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Jumps to the setjmp in DecodeJpeg, which reports whatever is in message, so the text has to be
// written before this is called.
[[noreturn]] void JpegFail(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  std::longjmp(e->jump, 1);
}

// Stands in for libjpeg's default error_exit, which would end the process. The text is formatted
// before the jump because cinfo is destroyed on the other side.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
  cinfo->err->format_message(cinfo, e->message);
  JpegFail(cinfo);
}

// Warnings mean corrupt or truncated data, which is refused rather than shown half grey.
void JpegEmit(j_common_ptr cinfo, int level) {
  // Negative levels are warnings; levels of 0 and up are trace messages and are dropped.
  if (level < 0) JpegErrorExit(cinfo);
}

// Keeps libjpeg from printing to stderr, which its default handler does.
void JpegOutput(j_common_ptr) {}

// libjpeg calls this repeatedly while it works, which makes it the place to stop a long run of
// scans from inside the library. Scan 256 still passes; scan 257 ends the decoding.
void JpegProgress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kJpegMaxScans) {
    auto* e = reinterpret_cast<JpegErrors*>(cinfo->err);
    std::snprintf(e->message, sizeof e->message, "more than %d scans", kJpegMaxScans);
    JpegFail(cinfo);
  }
}

// Every failure after the setjmp, whether raised by libjpeg or found here, leaves through
// JpegFail, so the decoder is destroyed and bmp emptied in one place. The caller has already
// matched the JPEG signature.
bool DecodeJpeg(const uint8_t* data, size_t size, std::vector<uint8_t>& bmp, std::string* error) {
  jpeg_decompress_struct cinfo;
  JpegErrors errors;
  // jpeg_create_decompress can itself fail and jump. With the structure zeroed,
  // jpeg_destroy_decompress then finds no memory manager and has nothing to free.
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&errors.pub);
  errors.pub.error_exit = JpegErrorExit;
  errors.pub.emit_message = JpegEmit;
  errors.pub.output_message = JpegOutput;
  errors.progress.progress_monitor = JpegProgress;
  errors.message[0] = 0;
  // Has to come before the first libjpeg call that can fail, since the error callbacks jump here.
  // The direct call returns 0 and falls through; a jump arrives with 1 and cleans up.
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    bmp.clear();
    SetError(error, std::string("JPEG: ") + errors.message);
    return false;
  }
  jpeg_create_decompress(&cinfo);  // clears everything but the error handler
  cinfo.progress = &errors.progress;
  // The memory manager behind cinfo.mem is made by jpeg_create_decompress, so the ceiling can't be
  // set any earlier.
  cinfo.mem->max_memory_to_use = kJpegMaxMemory;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    std::snprintf(errors.message, sizeof errors.message, "no image in the data");
    JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  // Checked on the header alone, before jpeg_start_decompress sets up working buffers sized by the
  // image.
  if (!WithinLimits(cinfo.image_width, cinfo.image_height)) {
    std::snprintf(errors.message, sizeof errors.message, "image of %u x %u pixels is too large",
                  cinfo.image_width, cinfo.image_height);
    JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  // Makes libjpeg deliver blue, green, red, the byte order of a 24-bit BMP, so scanlines go
  // straight into the canvas without a swap.
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  // Each scanline is written directly into a canvas row, so anything other than 3 bytes per pixel
  // would overrun it or leave it part filled.
  if (cinfo.output_components != 3 || !WithinLimits(cinfo.output_width, cinfo.output_height)) {
    std::snprintf(errors.message, sizeof errors.message, "unexpected output layout");
    JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  BmpCanvas canvas;
  if (!StartBmp(cinfo.output_width, cinfo.output_height, bmp, canvas)) {
    std::snprintf(errors.message, sizeof errors.message, "out of memory");
    JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
  }
  // jpeg_read_scanlines advances output_scanline itself, which is what ends the loop. Rows are
  // asked for one at a time because each needs its own address in the bottom-up canvas.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = canvas.Row(cinfo.output_scanline);
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
      std::snprintf(errors.message, sizeof errors.message, "image data ends early");
      JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
    }
  }
  // This still reads on to the end marker, so damage after the last row can raise a warning, jump
  // back and discard a picture whose rows were all decoded.
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// ---------------------------------------------------------------------------------------------
// PNG

struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
  // Held here and not in libpng's structure, because that is destroyed before the message is read.
  char message[128];
};

// Must not return to libpng. The text is copied first, then control goes to the setjmp in
// DecodePng. Checks in DecodePng reach the same exit through png_error.
[[noreturn]] void PngError(png_structp png, png_const_charp text) {
  auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(src->message, sizeof src->message, "%s", text ? text : "error");
  png_longjmp(png, 1);
}

// Warnings are ignored here, unlike in the JPEG path, where they end the decoding.
void PngWarning(png_structp, png_const_charp) {}

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // pos never passes size, so the subtraction can't wrap. libpng expects exactly n bytes and has
  // no way to accept fewer, so a shortfall has to be raised as an error.
  if (n > src->size - src->pos) png_error(png, "image data ends early");
  std::memcpy(out, src->data + src->pos, n);
  src->pos += n;
}

bool DecodePng(const uint8_t* data, size_t size, std::vector<uint8_t>& bmp, std::string* error) {
  PngSource src{data, size, 0, {0}};
  // Declared ahead of the setjmp so that a jump doesn't skip its destructor; it is filled only
  // once the height is known.
  std::vector<png_bytep> rows;
  char text[96];
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, PngError, PngWarning);
  if (!png) {
    SetError(error, "PNG: cannot start the decoder");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    SetError(error, "PNG: cannot start the decoder");
    return false;
  }
  // From here on any libpng call, and the png_error calls below, may land here. Both structures
  // exist by now, so one call frees them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    bmp.clear();
    SetError(error, std::string("PNG: ") + src.message);
    return false;
  }
  png_set_read_fn(png, &src, PngRead);
  // Bounds each side while the header is parsed; the pixel total is left to WithinLimits below.
  png_set_user_limits(png, kImageMaxSide, kImageMaxSide);
  png_set_chunk_malloc_max(png, kPngMaxChunk);
  png_read_info(png, info);

  png_uint_32 width = png_get_image_width(png, info);
  png_uint_32 height = png_get_image_height(png, info);
  if (!WithinLimits(width, height)) {
    std::snprintf(text, sizeof text, "image of %u x %u pixels is too large", unsigned(width), unsigned(height));
    png_error(png, text);
  }
  int colorType = png_get_color_type(png, info);
  int depth = png_get_bit_depth(png, info);
  // The transforms requested from here on bring every colour type to 3 bytes per pixel. A 16-bit
  // RGBA pixel goes from 8 bytes to 4 when the low bytes are stripped, then to 3 without alpha; a
  // 4-bit grey pixel becomes 1 byte and is then tripled.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (depth == 16) png_set_strip_16(png);
  // Transparency of palette entries would come out as an alpha channel: dropped as well.
  if ((colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS)) png_set_strip_alpha(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  // Lets png_read_image merge the passes of an interlaced image into full rows. Like the other
  // transforms it must be requested before png_read_update_info, which fixes the row layout.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // libpng will write this many bytes through each row pointer, so the canvas is only handed over
  // when the figure is exact. Width 5 must give 15; the padding byte is not part of it.
  if (png_get_rowbytes(png, info) != size_t{width} * 3) png_error(png, "unexpected output layout");

  BmpCanvas canvas;
  if (!StartBmp(width, height, bmp, canvas)) png_error(png, "out of memory");
  // The failure is noted in a flag so that png_error jumps only after the catch handler has been
  // left, not out of the middle of it.
  bool haveRows = true;
  try {
    rows.resize(height);
  } catch (const std::bad_alloc&) {
    haveRows = false;
  }
  if (!haveRows) png_error(png, "out of memory");
  // The table runs from the top of the image down while its addresses run from the end of the
  // pixels back, so libpng does the vertical flip just by following it. All rows are needed at
  // once because interlaced passes revisit them.
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = canvas.Row(y);
  png_read_image(png, rows.data());
  // Reads the chunks after the pixels up to the end of the file; an error there still discards the
  // image.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// ---------------------------------------------------------------------------------------------
// GIF

struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Hands over what is left when less than n remains: with 10 bytes left and n of 255 it returns 10,
// and giflib takes the short count as a read failure. A negative n counts as 0.
int GifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  size_t take = std::min(static_cast<size_t>(std::max(n, 0)), src->size - src->pos);
  std::memcpy(out, src->data + src->pos, take);
  src->pos += take;
  return static_cast<int>(take);
}

std::string GifError(int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF: ") + (text ? text : "cannot decode");
}

// Decodes the first image only and paints it onto the logical screen. It never closes gif, which
// stays with DecodeGif, so each early return needs only to set the error, and does so while
// gif->Error can still be read.
bool DecodeGifFrame(GifFileType* gif, std::vector<uint8_t>& bmp, std::string* error) {
  // Skip extensions up to the first image.
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return SetError(error, GifError(gif->Error)), false;
    if (type == IMAGE_DESC_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return SetError(error, GifError(gif->Error)), false;
      // An extension is a chain of sub-blocks, and giflib sets block to null at its end. The whole
      // chain must be consumed, or the next record type would be read from the middle of it.
      while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return SetError(error, GifError(gif->Error)), false;
      }
      continue;
    }
    return SetError(error, "GIF: no image in the data"), false;
  }
  if (DGifGetImageDesc(gif) == GIF_ERROR) return SetError(error, GifError(gif->Error)), false;

  const GifImageDesc& desc = gif->Image;
  const uint64_t left = static_cast<uint64_t>(std::max(desc.Left, 0));
  const uint64_t top = static_cast<uint64_t>(std::max(desc.Top, 0));
  const uint64_t frameW = static_cast<uint64_t>(std::max(desc.Width, 0));
  const uint64_t frameH = static_cast<uint64_t>(std::max(desc.Height, 0));
  if (!WithinLimits(frameW, frameH))
    return SetError(error, "GIF: image of " + SizeText(frameW, frameH) + " pixels is empty or too large"), false;
  // The logical screen is the canvas; a screen of no size takes the image's extent.
  uint64_t width = static_cast<uint64_t>(std::max(gif->SWidth, 0));
  uint64_t height = static_cast<uint64_t>(std::max(gif->SHeight, 0));
  // One missing side replaces both: an image 100 wide at left 10 gives a width of 110, so it fits
  // whole.
  if (width == 0 || height == 0) {
    width = left + frameW;
    height = top + frameH;
  }
  if (!WithinLimits(width, height))
    return SetError(error, "GIF: screen of " + SizeText(width, height) + " pixels is too large"), false;
  // An image's own colour table takes precedence over the shared one.
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || map->ColorCount <= 0) return SetError(error, "GIF: no colour table"), false;

  BmpCanvas canvas;
  if (!StartBmp(static_cast<uint32_t>(width), static_cast<uint32_t>(height), bmp, canvas))
    return SetError(error, "GIF: out of memory"), false;
  // Without a shared table, or with a background index outside it, the canvas stays black from
  // StartBmp.
  if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    const GifColorType bg = gif->SColorMap->Colors[gif->SBackGroundColor];
    for (uint32_t y = 0; y < canvas.height; ++y) {
      uint8_t* p = canvas.Row(y);
      for (uint32_t x = 0; x < canvas.width; ++x, p += 3) {
        p[0] = bg.Blue;
        p[1] = bg.Green;
        p[2] = bg.Red;
      }
    }
  }

  // Holds a full frame line even when part of it falls off the screen, since giflib delivers whole
  // lines.
  std::vector<GifPixelType> line(frameW);
  auto drawLine = [&](uint64_t frameY) {
    uint64_t y = top + frameY;
    if (y >= height || left >= width) return;
    uint8_t* p = canvas.Row(static_cast<uint32_t>(y)) + left * 3;
    // Clips at the right edge: a frame 20 wide at left 90 on a screen 100 wide draws 10 pixels.
    // The test above has made sure that width - left can't wrap.
    uint64_t n = std::min(frameW, width - left);
    for (uint64_t x = 0; x < n; ++x, p += 3) {
      unsigned index = line[x];
      if (index >= static_cast<unsigned>(map->ColorCount)) continue;  // no colour: stays as filled
      const GifColorType& c = map->Colors[index];
      p[0] = c.Blue;
      p[1] = c.Green;
      p[2] = c.Red;
    }
  };
  auto readLine = [&](uint64_t frameY) {
    // The line is read even when drawLine will drop it as below the screen, because the compressed
    // lines can only be taken in sequence.
    if (DGifGetLine(gif, line.data(), static_cast<int>(frameW)) == GIF_ERROR) return false;
    drawLine(frameY);
    return true;
  };
  if (desc.Interlace) {
    // Interlaced lines arrive in four passes. For a frame 10 high they are 0 and 8, then 4, then 2
    // and 6, then 1, 3, 5, 7 and 9, so every row is drawn once.
    static const unsigned start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (uint64_t y = start[pass]; y < frameH; y += step[pass])
        if (!readLine(y)) return bmp.clear(), SetError(error, GifError(gif->Error)), false;
  } else {
    for (uint64_t y = 0; y < frameH; ++y)
      if (!readLine(y)) return bmp.clear(), SetError(error, GifError(gif->Error)), false;
  }
  return true;
}

bool DecodeGif(const uint8_t* data, size_t size, std::vector<uint8_t>& bmp, std::string* error) {
  GifSource src{data, size, 0};
  int code = 0;
  // src is handed back to GifRead as UserData, so it must outlive gif; both end in this function.
  GifFileType* gif = DGifOpen(&src, GifRead, &code);
  if (!gif) {
    SetError(error, GifError(code));
    return false;
  }
  bool ok = DecodeGifFrame(gif, bmp, error);
  DGifCloseFile(gif, &code);
  return ok;
}

}  // namespace

int ImageKitInit() {
  g_kitStarts.fetch_add(1);
  return 1;
}

void ImageKitShutdown() {
  // With the count already at 0, nothing is subtracted.
  if (g_kitStarts.load() > 0) g_kitStarts.fetch_sub(1);
}

// Picks the decoder by the leading bytes alone. bmp is emptied first and holds an image only when
// the result is true; error may be null and is written only on failure.
bool ImageDecodeToBmp(const uint8_t* data, size_t size, std::vector<uint8_t>& bmp, std::string* error) {
  bmp.clear();
  if (!data || size == 0) return SetError(error, "no image data"), false;
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  try {
    // Each size test comes before the bytes it covers are read, so data shorter than a signature
    // just falls through to the final refusal.
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return DecodeJpeg(data, size, bmp, error);
    if (size >= 8 && std::memcmp(data, kPngSignature, 8) == 0) return DecodePng(data, size, bmp, error);
    if (size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0))
      return DecodeGif(data, size, bmp, error);
  } catch (const std::bad_alloc&) {
    bmp.clear();
    return SetError(error, "out of memory for the image"), false;
  }
  return SetError(error, "not a JPEG, GIF or PNG image"), false;
}

// Expects rgb to hold width * height * 3 bytes, top row first and with no padding between rows. On
// false, bmp is left empty.
bool ImageWriteBmp(const uint8_t* rgb, uint32_t width, uint32_t height, std::vector<uint8_t>& bmp) {
  bmp.clear();
  if (!rgb || !WithinLimits(width, height)) return false;
  BmpCanvas canvas;
  if (!StartBmp(width, height, bmp, canvas)) return false;
  for (uint32_t y = 0; y < height; ++y) {
    // Source rows are packed while canvas rows are padded, so each row's start is worked out
    // separately on both sides. Widening y first keeps the product in size_t.
    const uint8_t* s = rgb + size_t{y} * width * 3;
    uint8_t* d = canvas.Row(y);
    for (uint32_t x = 0; x < width; ++x, s += 3, d += 3) {
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
    }
  }
  return true;
}
