// Our implode/explode codec: the data compression of archive members and packed files
// (binary and ASCII literal modes, 1024-, 2048- or 4096-byte dictionaries).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class DclMode : uint8_t { Binary = 0, Ascii = 1 };

enum class DclResult : uint8_t {
  Ok = 0,
  BadMode,        // first header byte is neither 0 nor 1
  BadDictionary,  // second header byte is not 4, 5 or 6
  BadData,        // a code that cannot occur, or a distance before the start of the output
  OutputFull,     // the stream expands to more than the output can hold
  Truncated,      // the stream ends before its end marker
};

// Compresses `size` bytes with a dictionary of 1024, 2048 or 4096 bytes. The stream holds the
// two header bytes and ends with its end marker; empty only for another dictionary size or an
// unknown mode.
std::vector<uint8_t> DclImplode(const uint8_t* data, size_t size, DclMode mode, unsigned dictionarySize);

// Expands a stream into `out` (at most `capacity` bytes); `*outSize` receives the bytes written,
// also on failure. Never reads past `inSize` or writes past `capacity`, whatever the stream.
DclResult DclExplode(const uint8_t* in, size_t inSize, uint8_t* out, size_t capacity, size_t* outSize);

const char* DclResultText(DclResult result);
