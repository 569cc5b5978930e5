// Screen capture: a rectangle of the back buffer read through the frame-buffer slots, turned
// into 32-bit pixels and written as an uncompressed 32-bit BMP file "<name>.bmp".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gx/gx.h"
#include "platform/bytes.h"
#include "platform/files.h"
#include "gx/gxtex.h"
#include "gx/texture_internal.h"

using gxtex::Ctx;

namespace {

// The capture's bitmap, kept from one capture to the next: 32 bits per pixel, bottom row first.
struct CaptureBitmap {
  std::vector<uint32_t> pixels;
  // Zero until the first capture, which GXDIBFromBitmap takes as having no bitmap to convert.
  int width = 0, height = 0;
};
CaptureBitmap bitmap;

// Works from the mask alone, so it needs no shift or loss fields from the format. A missing
// channel gives 0.
uint32_t WidenChannel(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = GXLowestBit(mask), bits = GXCountBits(mask);
  uint32_t v = (pixel & mask) >> shift;
  // Channels wider than eight bits keep their top eight: a 10-bit 0x3FF becomes 0xFF.
  if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
  int loss = 8 - bits;
  uint32_t w = (v << loss) & 0xFF;
  uint32_t out = w;
  // Six bits 100001 give 0x84, then 0x84 >> 6 adds 2 for 0x86. A single set bit is repeated seven
  // times and reaches 0xFF.
  for (int s = bits; s < 8; s += bits) out |= w >> s;  // top bits repeated into the low bits
  return out & 0xFF;
}

}  // namespace

// The result comes from the host's allocator and belongs to the caller, who must return it through
// host.free. Null means an empty size or a failed allocation.
uint32_t* GXFrameToRGB32(int width, int height, const uint8_t* pixels, const GXPixelFormat* f) {
  GXC& c = Ctx();
  if (width <= 0 || height <= 0) return nullptr;
  size_t count = static_cast<size_t>(width) * height;
  auto* out = static_cast<uint32_t*>(c.host.allocate(count * 4));
  if (!out) return nullptr;
  int bytes = f->bytesPerPixel;
  bool masked = f->redMask && f->greenMask && f->blueMask;
  if (bytes == 2 || ((bytes == 3 || bytes == 4) && masked)) {
    // Every width goes through the format's masks, so a 24- or 32-bit display keeps red and
    // blue in their places.
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = pixels + i * bytes;
      uint32_t v = bytes == 2 ? LeU16(p) : bytes == 3 ? (p[0] | p[1] << 8 | p[2] << 16) : LeU32(p);
      out[i] = WidenChannel(v, f->redMask) << 16 | WidenChannel(v, f->greenMask) << 8 | WidenChannel(v, f->blueMask);
    }
  } else if (bytes == 3 || bytes == 4) {
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = pixels + i * bytes;
      // Without masks the first and third bytes trade places, so byte 0 ends in bits 16 to 23,
      // where the masked path puts red.
      uint8_t q[4] = {p[2], p[1], p[0], static_cast<uint8_t>(bytes == 4 ? p[3] : 0)};
      out[i] = LeU32(q);
    }
  }
  return out;
}

// pixels is the whole picture starting at row 0, whatever firstLine is; rows before firstLine stay
// zero in the bitmap.
int GXCaptureToDIBSection(void* window, const uint32_t* pixels, int firstLine, int width, int height) {
  bitmap.pixels.assign(static_cast<size_t>(width) * height, 0);  // the previous bitmap goes
  bitmap.width = width;
  bitmap.height = height;
  for (int y = firstLine; y < height; ++y)
    std::memcpy(&bitmap.pixels[static_cast<size_t>(y) * width], pixels + static_cast<size_t>(y) * width,
                static_cast<size_t>(width) * 4);
  return 1;
}

uint16_t GXDIBNumColors(const uint8_t* header) {
  uint32_t size = LeU32(header);
  unsigned bits = size == 12 ? LeU16(header + 10) : LeU16(header + 14);
  if (size != 12) {
    // Only the low 16 bits of the colour count are used, and a nonzero count wins over the depth.
    // Otherwise the depth decides: 8 bits give 256, more than 8 give 0.
    uint16_t used = static_cast<uint16_t>(LeU32(header + 32) & 0xFFFF);
    if (used) return used;
  }
  return bits <= 8 ? static_cast<uint16_t>(1u << bits) : 0;
}

// Packs the kept bitmap into a header followed by pixels. Only 32 bits and compression 0 are
// accepted, and *size is set only on success. The caller releases the block with GXDIBFree.
uint8_t* GXDIBFromBitmap(int compression, int bitCount, size_t* size) {
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitCount != 32 || compression != 0) return nullptr;
  uint32_t rowBytes = ((static_cast<uint32_t>(bitmap.width) * 32 + 31) / 32) * 4;
  uint32_t image = rowBytes * static_cast<uint32_t>(bitmap.height);
  size_t total = BMP_INFO_HEADER_SIZE + image;
  // Zeroed memory supplies the header fields not written below, among them compression and the
  // colour count, both of which must read 0 for this layout.
  auto* dib = static_cast<uint8_t*>(std::calloc(total, 1));
  if (!dib) return nullptr;
  PutLeU32(dib + 0, 40);
  PutLeU32(dib + 4, static_cast<uint32_t>(bitmap.width));
  PutLeU32(dib + 8, static_cast<uint32_t>(bitmap.height));
  PutLeU16(dib + 12, 1);
  PutLeU16(dib + 14, 32);
  PutLeU32(dib + 20, image);
  uint8_t* px = dib + BMP_INFO_HEADER_SIZE;
  for (size_t i = 0; i < bitmap.pixels.size(); ++i) PutLeU32(px + 4 * i, bitmap.pixels[i]);
  *size = total;
  return dib;
}

// Pairs with the calloc in GXDIBFromBitmap; blocks from the host's allocator must not come here.
void GXDIBFree(uint8_t* dib) { std::free(dib); }

// Returns 1 only when the complete file was written and closed. The right and bottom edges x1 and
// y1 are excluded.
int GXSaveScreenBMP(const char* name, int x0, int y0, int x1, int y1, int lockMode) {
  GXC& c = Ctx();
  int width = x1 - x0, height = y1 - y0;
  if (!name || width <= 0 || height <= 0) return 0;
  std::string path = std::string(name) + ".bmp";

  GXFrameBufferLock lock{};
  GXPixelFormat format{};
  // Nothing can be read from a buffer that did not lock: the capture stops here.
  if (c.LockFB(&lock, &format, 1, lockMode) != -1) return 0;
  int bytes = format.bytesPerPixel ? format.bytesPerPixel : lock.bytesPerPixel;
  if (bytes <= 0 || bytes > 4) {
    c.UnlockFB(&lock);
    return 0;
  }
  size_t rowBytes = static_cast<size_t>(width) * bytes;
  auto* frame = static_cast<uint8_t*>(c.host.allocate(rowBytes * height));
  uint32_t* rgb = nullptr;
  int written = 0;
  if (frame) {
    // Rows are stored upside down because a BMP with positive height starts at the bottom: for y0
    // = 0 and y1 = 3, screen row 0 goes to row 2 of the frame.
    for (int y = y0; y < y1; ++y)
      c.ReadFB(&lock, x0, y, static_cast<int>(rowBytes), frame + rowBytes * static_cast<size_t>(y1 - 1 - y));
    // The width may have come from the lock, so it is copied into the format that GXFrameToRGB32
    // reads.
    format.bytesPerPixel = bytes;
    rgb = GXFrameToRGB32(width, height, frame, &format);
  }
  if (rgb) {
    GXCaptureToDIBSection(c.mainWindow, rgb, 0, width, height);
    size_t dibSize = 0;
    if (uint8_t* dib = GXDIBFromBitmap(0, 32, &dibSize)) {
      uint32_t table = BMP_PaletteSize(dib, dibSize);
      uint8_t header[BMP_FILE_HEADER_SIZE] = {'B', 'M'};
      PutLeU32(header + 2, static_cast<uint32_t>(BMP_FILE_HEADER_SIZE + dibSize));
      // The pixel offset is file header plus info header plus table. A 32-bit picture without
      // masks has a table of 0 bytes.
      PutLeU32(header + 10, static_cast<uint32_t>(BMP_FILE_HEADER_SIZE + LeU32(dib) + table));
      if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        bool ok = std::fwrite(header, 1, sizeof header, file) == sizeof header &&
                  std::fwrite(dib, 1, dibSize, file) == dibSize;
        // fclose is called first so the file is closed even after a failed write. Its result
        // counts too, since buffered data may only reach the disk then; a partial file is removed.
        ok = std::fclose(file) == 0 && ok;
        if (ok) {
          written = 1;
          FilesNoteCreated(path);
        } else
          std::remove(path.c_str());
      }
      GXDIBFree(dib);
    }
  }
  // Reached by every path that got past the pixel size check, so the lock and both host buffers
  // are released whether or not a file was written.
  c.UnlockFB(&lock);
  if (frame) c.host.free(frame);
  if (rgb) c.host.free(rgb);
  return written;
}
