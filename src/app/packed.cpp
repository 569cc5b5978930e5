// Packed files.
#include "app/packed.h"

#include <cctype>
#include <cstring>
#include <string>

#include "app/path.h"
#include "app/res.h"
#include "platform/files.h"

void* FileLoadCompressed(const char* path, uint32_t* outSize, uint32_t* outStoredSize, PoolHandle pool) {
  if (outSize) *outSize = 0;
  if (outStoredSize) *outStoredSize = 0;
  if (!path || !pool || !PoolFILM) return nullptr;
  FileInfo info = FilesStat(path);
  if (!info.exists || info.isFolder || info.size == 0 || info.size > UINT32_MAX) return nullptr;
  int fd = FilesOpenRead(path);
  if (fd < 0) return nullptr;
  auto size = static_cast<uint32_t>(info.size);
  void* buffer = PoolAlloc(pool, size, 0);
  bool read = FilesReadAll(fd, buffer, size);
  FilesClose(fd);
  void* image = nullptr;
  uint32_t stored = 0;
  if (read) image = ResImplodeBuffer(buffer, size, &stored, 0, PoolFILM);
  PoolFree(buffer);
  if (!image) return nullptr;
  if (outSize) *outSize = size;
  if (outStoredSize) *outStoredSize = stored;
  return image;
}

int FileSaveCompressed(const void* image, uint32_t storedSize, const char* path, uint32_t size) {
  if (!PoolFILM || !path) return 0;
  void* data = ResExplodeBuffer(image, storedSize, size, PoolFILM);
  if (!data) return 0;
  bool ok = FilesWriteWhole(path, data, size);
  // The expanded buffer goes whether or not the file could be written.
  PoolFree(data);
  return ok ? 1 : 0;
}

int PackedNameIsPlain(const char* name) {
  if (!name || !*name || std::strlen(name) > kResNameMax) return 0;
  if (!PathIsValidName(name)) return 0;
  for (const char* c = name; *c; ++c) {
    auto u = static_cast<unsigned char>(*c);
    if (u < 32 || u == 127 || *c == '\\' || *c == ':' || *c == '|') return 0;
  }
  if (name[0] == '.') return 0;  // ".", "..", hidden files
  return 1;
}

int FileSaveReceivedMission(const void* image, uint32_t storedSize, const char* name, uint32_t size) {
  // A peer names the file and its size: the name must be plain so the file lands inside the
  // missions folder, and the size is capped before anything is allocated.
  if (!PackedNameIsPlain(name) || size == 0 || size > kPackedMissionMaxSize || storedSize == 0 ||
      storedSize >= size)
    return 0;
  FileInfo folder = FilesStat("missions");
  if (!folder.exists || !folder.isFolder) return 0;
  std::string path = std::string("missions\\") + name;
  FileInfo existing = FilesStat(path.c_str());
  if (existing.exists && existing.isFolder) return 0;
  return FileSaveCompressed(image, storedSize, path.c_str(), size);
}
