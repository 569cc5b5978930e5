// The directory of a library file: finding a record through the cached directory or the file's
// own directory chunk, building the cache, and sorting it.
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <vector>

#include "qavlen/lib/lib.h"

namespace qavlen {
namespace {

struct FileEntry {
  uint32_t offset, size;
  std::string name;  // upper-cased
};

// Reads and checks the directory chunk of an open library: every entry whole inside the
// chunk, and every record inside the file.
QAVLEN_Result ReadDirectory(IffContext* ctx, std::vector<FileEntry>* out) {
  if (IFF_FindChunk(ctx, kLibDirectoryChunk) != QAVLEN_OK) return QAVLEN_ERR_LIB_NO_DIRECTORY;
  std::vector<uint8_t> chunk;
  try {
    chunk.resize(ctx->chunkSize);
  } catch (const std::bad_alloc&) {
    return QAVLEN_ERR_OUT_OF_MEMORY;
  }
  if (QAVLEN_Result r = IFF_Read8(ctx, ctx->chunkSize, chunk.data())) return r;
  size_t at = 0;
  while (at < chunk.size()) {
    if (chunk.size() - at < 9) return QAVLEN_ERR_LIB_CORRUPT;
    const uint8_t* p = chunk.data() + at;
    FileEntry e;
    e.offset = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    e.size = uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 | uint32_t{p[7]} << 24;
    size_t length = p[8];
    size_t bytes = 9 + length + (length % 2 == 0 ? 1 : 0);
    if (chunk.size() - at < bytes) return QAVLEN_ERR_LIB_CORRUPT;
    // Held to records inside the file: an entry pointing past its end is a corrupt directory.
    if (uint64_t(e.offset) + e.size > ctx->fileSize) return QAVLEN_ERR_LIB_CORRUPT;
    e.name = LibRecordName(std::string(reinterpret_cast<const char*>(p + 9), length).c_str());
    e.name.resize(strnlen(e.name.c_str(), length));
    out->push_back(std::move(e));
    at += bytes;
  }
  return QAVLEN_OK;
}

int Compare(const LibDirEntry& a, const LibDirEntry& b) { return std::strcmp(a.name, b.name); }

// The cache lives in a heap buffer at any byte offset: its fields are copied, never aliased.
LibDirHeader HeaderAt(const void* base) {
  LibDirHeader h;
  std::memcpy(&h, base, sizeof h);
  return h;
}
void PutHeader(void* base, const LibDirHeader& h) { std::memcpy(base, &h, sizeof h); }
LibDirEntry EntryAt(const void* base, uint32_t i) {
  LibDirEntry e;
  std::memcpy(&e, static_cast<const uint8_t*>(base) + sizeof(LibDirHeader) + size_t(i) * sizeof e, sizeof e);
  return e;
}
void PutEntry(void* base, uint32_t i, const LibDirEntry& e) {
  std::memcpy(static_cast<uint8_t*>(base) + sizeof(LibDirHeader) + size_t(i) * sizeof e, &e, sizeof e);
}
// Entries that the buffer really holds.
uint32_t CountIn(const void* base, uint32_t size) {
  if (size < sizeof(LibDirHeader)) return 0;
  return std::min<uint32_t>(HeaderAt(base).count, (size - sizeof(LibDirHeader)) / sizeof(LibDirEntry));
}

// Runs `op` on the entries of a cached directory found by the library's path or by handle,
// locked for writing.
QAVLEN_Result WithCache(const char* libraryPath, uint32_t handle,
                        const std::function<void(LibDirHeader&, std::vector<LibDirEntry>&)>& op) {
  NamePair key;
  if (libraryPath) LibDirectoryKey(libraryPath, &key);
  const NamePair* name = libraryPath ? &key : nullptr;
  void* address = nullptr;
  if (QAVLEN_Result r = QAVLEN_LockMEMBuffer(name, handle, QAVLEN_LOCK_BOTH, &address)) return r;
  uint32_t size = 0;
  QAVLEN_GetMEMBufSize(name, handle, &size);
  QAVLEN_Result result = QAVLEN_OK;
  // A buffer of another kind handed in by handle is not taken for a directory.
  if (size < sizeof(LibDirHeader) || CountIn(address, size) != HeaderAt(address).count) {
    result = QAVLEN_ERR_LIB_CORRUPT;
  } else {
    LibDirHeader header = HeaderAt(address);
    std::vector<LibDirEntry> entries(header.count);
    for (uint32_t i = 0; i < header.count; ++i) entries[i] = EntryAt(address, i);
    op(header, entries);
    PutHeader(address, header);
    for (uint32_t i = 0; i < header.count; ++i) PutEntry(address, i, entries[i]);
  }
  QAVLEN_UnlockMEMBuffer(name, handle, QAVLEN_LOCK_BOTH);
  return result;
}

}  // namespace
}  // namespace qavlen

using namespace qavlen;

extern "C" {

QAVLEN_Result QAVLEN_FindLIBRec(IffContext* ctx, const char* recordName) {
  if (!ctx || !recordName || !LibFits(ctx->name, sizeof ctx->name - 1)) return QAVLEN_ERR_INVALID_ARGUMENT;
  std::string wanted = LibRecordName(recordName);
  NamePair key;
  LibDirectoryKey(ctx->name, &key);
  uint32_t handle = 0;
  // Names the cache cannot hold whole are looked up in the file, so both ways agree.
  bool cacheable = !wanted.empty() && wanted.size() <= 31;
  if (cacheable && QAVLEN_GetMEMHandle(&key, &handle) == QAVLEN_OK) {
    void* address = nullptr;
    if (QAVLEN_Result r = QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED, &address)) return r;
    uint32_t size = 0;
    QAVLEN_GetMEMBufSize(nullptr, handle, &size);
    uint32_t count = CountIn(address, size);
    LibDirEntry probe{}, hit{};
    std::memcpy(probe.name, wanted.c_str(), wanted.size() + 1);
    bool found = false;
    if (HeaderAt(address).sorted) {
      uint32_t low = 0, high = count;
      while (low < high && !found) {
        uint32_t mid = low + (high - low) / 2;
        LibDirEntry e = EntryAt(address, mid);
        int c = Compare(e, probe);
        if (c == 0) {
          hit = e;
          found = true;
        } else if (c < 0) {
          low = mid + 1;
        } else {
          high = mid;
        }
      }
    } else {
      for (uint32_t i = 0; i < count && !found; ++i) {
        hit = EntryAt(address, i);
        found = Compare(hit, probe) == 0;
      }
    }
    if (found) {
      ctx->chunkStart = hit.offset;
      ctx->chunkSize = hit.size;
    }
    QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED);
    return found ? QAVLEN_OK : QAVLEN_ERR_LIB_NOT_FOUND;
  }
  std::vector<FileEntry> entries;
  if (QAVLEN_Result r = ReadDirectory(ctx, &entries)) return r;
  for (const FileEntry& e : entries)
    if (e.name == wanted) {
      ctx->chunkStart = e.offset;
      ctx->chunkSize = e.size;
      return QAVLEN_OK;
    }
  return QAVLEN_ERR_LIB_NOT_FOUND;
}

QAVLEN_Result QAVLEN_LoadLIBDirectory(const char* libraryPath, const PurgeSpec* spec, uint32_t* handle) {
  if (!LibFits(libraryPath, kLibPathMax)) return libraryPath ? QAVLEN_ERR_LIB_NAME_TOO_LONG : QAVLEN_ERR_INVALID_ARGUMENT;
  IffContext ctx;
  if (QAVLEN_Result r = LibOpen(libraryPath, &ctx)) return r;
  std::vector<FileEntry> entries;
  QAVLEN_Result r = ReadDirectory(&ctx, &entries);
  IFF_CloseFile(&ctx);
  if (r) return r;
  uint64_t bytes = sizeof(LibDirHeader) + uint64_t(entries.size()) * sizeof(LibDirEntry);
  if (bytes > 0xFFFFFFFFull) return QAVLEN_ERR_MEM_VARIABLE_HEAP;
  NamePair key;
  LibDirectoryKey(libraryPath, &key);
  uint32_t h = 0;
  if (QAVLEN_Result a = QAVLEN_AllocMEMBuffer(&key, QAVLEN_MEM_VARIABLE, static_cast<uint32_t>(bytes), spec, &h))
    return a;
  void* address = nullptr;
  QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_WRITE, &address);
  PutHeader(address, LibDirHeader{static_cast<uint32_t>(entries.size()), 0});
  for (size_t i = 0; i < entries.size(); ++i) {
    LibDirEntry e{entries[i].offset, entries[i].size, {}};
    if (entries[i].name.size() <= 31) std::memcpy(e.name, entries[i].name.c_str(), entries[i].name.size() + 1);
    PutEntry(address, static_cast<uint32_t>(i), e);
  }
  QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_WRITE);
  if (handle) *handle = h;
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_SortLIBDirectory(const char* libraryPath, uint32_t handle) {
  return WithCache(libraryPath, handle, [](LibDirHeader& header, std::vector<LibDirEntry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const LibDirEntry& a, const LibDirEntry& b) { return Compare(a, b) < 0; });
    header.sorted = 1;
  });
}

QAVLEN_Result QAVLEN_SetLIBSorted(const char* libraryPath, uint32_t handle) {
  return WithCache(libraryPath, handle, [](LibDirHeader& header, std::vector<LibDirEntry>&) { header.sorted = 1; });
}

}  // extern "C"
