// Library files: the record names and the cached directory shared by the writer, the loaders
// and the directory cache. Private to the library.
#pragma once

#include <cstdint>
#include <string>

#include "qavlen/qavlen.h"

namespace qavlen {

constexpr uint32_t kLibDirectoryChunk = QAVLEN_FOURCC('Q', 'V', 'L', 'D');
constexpr uint32_t kLibRecordsChunk = QAVLEN_FOURCC('Q', 'V', 'L', 'R');
constexpr uint32_t kLibFormType = QAVLEN_FOURCC('Q', 'V', 'L', 'B');
constexpr size_t kLibPathMax = 127;

// The cached directory in its memory buffer: a header and `count` entries.
struct LibDirHeader {
  uint32_t count;
  uint32_t sorted;
};
struct LibDirEntry {
  uint32_t offset;
  uint32_t size;
  char name[32];  // upper-cased; empty for a name too long for it (found through the file)
};

// True when a C string is at most `max` characters (and terminated within max + 1 bytes).
bool LibFits(const char* text, size_t max);
// A record name as stored: upper-cased, whole.
std::string LibRecordName(const char* name);
// The name pair of a library's cached directory. The file part stands for the library's full
// path, so two libraries of one base name in different folders have caches of their own.
void LibDirectoryKey(const char* libraryPath, NamePair* key);
// Opens a library file (900 when it is not one).
QAVLEN_Result LibOpen(const char* libraryPath, IffContext* ctx);

}  // namespace qavlen
