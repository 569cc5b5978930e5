// IFF fields: four-character codes, 8-, 16- and 32-bit values in the file's byte order,
// length-prefixed strings and 80-bit extended numbers.
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "qavlen/iff/iff.h"

using namespace qavlen;

namespace {

// The two writers of multi-byte values swap a copy with these, because their source is const; the
// readers swap the caller's block in place with SwapBytes.
uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }
uint16_t Swap16(uint16_t v) { return __builtin_bswap16(v); }

// Reverses the bytes of each value in place; byte by byte, as the caller's block need not be
// aligned.
void SwapBytes(void* block, uint32_t count, int width) {
  auto* p = static_cast<uint8_t*>(block);
  // The inner loop stops at half the width, since going on would swap the bytes back again. For
  // width 4 it exchanges bytes 0 and 3, then 1 and 2.
  for (uint32_t i = 0; i < count; ++i, p += width)
    for (int k = 0; k < width / 2; ++k) std::swap(p[k], p[width - 1 - k]);
}

// Bytes of `count` values of `width` bytes, refused when they cannot be a file's.
bool Span(uint32_t count, uint32_t width, uint32_t* bytes) {
  // The product is formed in 64 bits so the test below sees an overflow: 0x40000000 values of 4
  // bytes make 0x100000000 and are refused, while 0x3FFFFFFF make 0xFFFFFFFC and fit.
  uint64_t n = uint64_t(count) * width;
  if (n > 0xFFFFFFFFull) return false;
  *bytes = static_cast<uint32_t>(n);
  return true;
}

// The value of an 80-bit extended number (sign, 15-bit exponent, 64-bit mantissa), as the
// sample rates of sound files need it.
double Extended(const uint8_t b[10]) {
  bool negative = b[0] & 0x80;
  int exponent = (b[0] & 0x7F) << 8 | b[1];
  uint64_t mantissa = 0;
  for (int i = 2; i < 10; ++i) mantissa = mantissa << 8 | b[i];
  uint64_t whole = 0, fraction = mantissa;
  if (exponent >= 16383) {
    // The exponent is biased by 16383 and the mantissa's top bit is the units bit, so `shift` is
    // how many mantissa bits lie left of the point. For 44100 the exponent is 16398 and the shift
    // 16: the top 16 bits, 0xAC44, become `whole` and the rest is the fraction. Shifts of 64 or
    // more are split off because C++ leaves them undefined on a 64-bit value.
    int shift = exponent - 16382;
    whole = shift >= 128 ? 0 : shift >= 64 ? mantissa << (shift - 64) : mantissa >> (64 - shift);
    fraction = shift >= 64 ? 0 : mantissa << shift;
  }
  // The fraction is an integer scaled by 2 to the 64th, so the division puts it back below one.
  double value = double(whole) + double(fraction) / 18446744073709551616.0;
  return negative ? -value : value;
}

}  // namespace

extern "C" {

QAVLEN_Result IFF_ReadFourCC(IffContext* ctx, void* dest) {
  if (!ctx || !dest) return QAVLEN_ERR_INVALID_ARGUMENT;
  return IffReadAt(ctx, dest, 4);
}

// Sends the low byte first whatever the context's byte order, as a code is text and not a number:
// 0x46464952 goes out as 52 49 46 46, which reads RIFF.
QAVLEN_Result IFF_WriteFourCC(IffContext* ctx, uint32_t code) {
  if (!ctx) return QAVLEN_ERR_INVALID_ARGUMENT;
  uint8_t b[4] = {uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), uint8_t(code >> 24)};
  return IffWriteAt(ctx, b, 4);
}

QAVLEN_Result IFF_Read32(IffContext* ctx, uint32_t count, uint32_t* dest) {
  uint32_t bytes;
  if (!ctx || (!dest && count) || !Span(count, 4, &bytes)) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (QAVLEN_Result r = IffReadAt(ctx, dest, bytes)) return r;
  // Swapping on a nonzero byte order takes a little-endian host for granted. It comes after the
  // read has succeeded, so a failed read leaves no half-swapped values.
  if (ctx->byteOrder) SwapBytes(dest, count, 4);
  return QAVLEN_OK;
}

QAVLEN_Result IFF_Read16(IffContext* ctx, uint32_t count, uint16_t* dest) {
  uint32_t bytes;
  if (!ctx || (!dest && count) || !Span(count, 2, &bytes)) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (QAVLEN_Result r = IffReadAt(ctx, dest, bytes)) return r;
  if (ctx->byteOrder) SwapBytes(dest, count, 2);
  return QAVLEN_OK;
}

QAVLEN_Result IFF_Read8(IffContext* ctx, uint32_t count, void* dest) {
  if (!ctx || (!dest && count)) return QAVLEN_ERR_INVALID_ARGUMENT;
  return IffReadAt(ctx, dest, count);
}

QAVLEN_Result IFF_Write32(IffContext* ctx, uint32_t count, const uint32_t* source) {
  uint32_t bytes;
  if (!ctx || (!source && count) || !Span(count, 4, &bytes)) return QAVLEN_ERR_INVALID_ARGUMENT;
  // Little-endian data already has the host's layout and is written straight from the caller's
  // block, with no copy to allocate.
  if (!ctx->byteOrder) return IffWriteAt(ctx, source, bytes);
  std::vector<uint32_t> swapped;
  try {
    swapped.assign(source, source + count);
  } catch (const std::bad_alloc&) {
    return QAVLEN_ERR_OUT_OF_MEMORY;
  }
  for (uint32_t& v : swapped) v = Swap32(v);
  return IffWriteAt(ctx, swapped.data(), bytes);
}

QAVLEN_Result IFF_Write16(IffContext* ctx, uint32_t count, const uint16_t* source) {
  uint32_t bytes;
  if (!ctx || (!source && count) || !Span(count, 2, &bytes)) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (!ctx->byteOrder) return IffWriteAt(ctx, source, bytes);
  std::vector<uint16_t> swapped;
  try {
    swapped.assign(source, source + count);
  } catch (const std::bad_alloc&) {
    return QAVLEN_ERR_OUT_OF_MEMORY;
  }
  for (uint16_t& v : swapped) v = Swap16(v);
  return IffWriteAt(ctx, swapped.data(), bytes);
}

QAVLEN_Result IFF_Write8(IffContext* ctx, uint32_t count, const void* source) {
  if (!ctx || (!source && count)) return QAVLEN_ERR_INVALID_ARGUMENT;
  return IffWriteAt(ctx, source, count);
}

// `dest` needs room for 256 bytes: up to 255 characters and the terminator added here.
QAVLEN_Result IFF_ReadPString(IffContext* ctx, char* dest) {
  if (!ctx || !dest) return QAVLEN_ERR_INVALID_ARGUMENT;
  uint8_t length = 0;
  if (QAVLEN_Result r = IffReadAt(ctx, &length, 1)) return r;
  if (QAVLEN_Result r = IffReadAt(ctx, dest, length)) return r;
  dest[length] = 0;
  // The length byte and the text together fill an even number of bytes. A text of 4 makes 5 bytes,
  // so one more is stepped over; it is not read, so its value is not checked.
  if (length % 2 == 0) ctx->position += 1;  // the pad byte
  return QAVLEN_OK;
}

QAVLEN_Result IFF_WritePString(IffContext* ctx, const char* text) {
  if (!ctx || !text) return QAVLEN_ERR_INVALID_ARGUMENT;
  // The scan stops at 256 bytes, enough to tell that a text is too long without walking the rest
  // of it.
  size_t n = strnlen(text, 256);
  if (n > 255) return QAVLEN_ERR_INVALID_ARGUMENT;  // the length is one byte
  uint8_t length = static_cast<uint8_t>(n);
  if (QAVLEN_Result r = IffWriteAt(ctx, &length, 1)) return r;
  if (QAVLEN_Result r = IffWriteAt(ctx, text, length)) return r;
  if (length % 2 == 0) {
    uint8_t pad = 0;
    return IffWriteAt(ctx, &pad, 1);
  }
  return QAVLEN_OK;
}

QAVLEN_Result IFF_ReadLongDouble(IffContext* ctx, uint32_t count, double* dest) {
  if (!ctx || (!dest && count)) return QAVLEN_ERR_INVALID_ARGUMENT;
  // Values are read one at a time, so after a failure the earlier ones are already in `dest` and
  // the position stands behind them.
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t b[10];
    if (QAVLEN_Result r = IffReadAt(ctx, b, 10)) return r;
    // Extended expects the sign and exponent bytes first, so little-endian numbers are turned
    // round before the call.
    if (ctx->byteOrder == IFF_LITTLE_ENDIAN)
      for (int k = 0; k < 5; ++k) std::swap(b[k], b[9 - k]);
    dest[i] = Extended(b);
  }
  return QAVLEN_OK;
}

}  // extern "C"
