// Loading into named memory buffers: a record of a library, one chunk of a record, a whole
// plain file, or whichever of them a name pair stands for.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "qavlen/lib/lib.h"

using namespace qavlen;

namespace {

// Allocates a buffer named by the pair and fills it from the context's file at `offset`;
// a failed read frees the buffer again.
QAVLEN_Result LoadInto(IffContext* ctx, uint32_t offset, uint32_t size, const NamePair* name, uint16_t space,
                       const PurgeSpec* spec, uint32_t* handle) {
  // Kept in a local so that the caller's handle is written only once the data has been read.
  uint32_t h = 0;
  if (QAVLEN_Result r = QAVLEN_AllocMEMBuffer(name, space, size, spec, &h)) return r;
  void* address = nullptr;
  QAVLEN_Result r = QAVLEN_LockMEMBuffer(nullptr, h, QAVLEN_LOCK_WRITE, &address);
  if (r == QAVLEN_OK) {
    // The read starts at the context's position, so the offset is absolute in the file, for a
    // record as for a chunk.
    ctx->position = offset;
    r = IFF_Read8(ctx, size, address);
    // Unlocked whether or not the read succeeded, and before the buffer is freed on failure.
    QAVLEN_UnlockMEMBuffer(nullptr, h, QAVLEN_LOCK_WRITE);
  }
  if (r) {
    QAVLEN_FreeMEMBuffer(nullptr, h);
    return r;
  }
  if (handle) *handle = h;
  return QAVLEN_OK;
}

}  // namespace

extern "C" {

// QAVLEN_FindLIBRec leaves the record's offset and size in chunkStart and chunkSize. Here they
// describe the record itself, so loading starts right at chunkStart with no header to skip.
QAVLEN_Result QAVLEN_LoadLIBRecord(const NamePair* name, uint16_t space, const PurgeSpec* spec, uint32_t* handle) {
  if (!name) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (!LibFits(name->file, kLibPathMax)) return QAVLEN_ERR_LIB_NAME_TOO_LONG;
  if (!LibFits(name->record, sizeof name->record - 1)) return QAVLEN_ERR_LIB_NAME_TOO_LONG;
  IffContext ctx;
  if (QAVLEN_Result r = LibOpen(name->file, &ctx)) return r;
  QAVLEN_Result r = QAVLEN_FindLIBRec(&ctx, name->record);
  if (r == QAVLEN_OK) r = LoadInto(&ctx, ctx.chunkStart, ctx.chunkSize, name, space, spec, handle);
  IFF_CloseFile(&ctx);
  return r;
}

// Treats the record as a form and loads the data of one chunk inside it. The buffer gets the same
// name pair a whole record would, and no handle is returned, so the caller reaches it by name.
QAVLEN_Result QAVLEN_LoadLIBRecChunk(const NamePair* name, uint32_t chunkId, uint16_t space, const PurgeSpec* spec) {
  if (!name) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (!LibFits(name->file, kLibPathMax)) return QAVLEN_ERR_LIB_NAME_TOO_LONG;
  if (!LibFits(name->record, sizeof name->record - 1)) return QAVLEN_ERR_LIB_NAME_TOO_LONG;
  IffContext ctx;
  if (QAVLEN_Result r = LibOpen(name->file, &ctx)) return r;
  QAVLEN_Result r = QAVLEN_FindLIBRec(&ctx, name->record);
  if (r == QAVLEN_OK) {
    // IFF_FindChunk searches the form and overwrites the chunk fields, so the record's place is
    // moved to the form fields first. A record at 28 has its first chunk header looked for at 40.
    ctx.formStart = ctx.chunkStart;
    ctx.formSize = ctx.chunkSize;
    ctx.byteOrder = IFF_LITTLE_ENDIAN;
    r = IFF_FindChunk(&ctx, chunkId);
  }
  // Held to the record: a chunk whose size runs past its record is not part of it.
  if (r == QAVLEN_OK && uint64_t(ctx.chunkStart) + 8 + ctx.chunkSize > uint64_t(ctx.formStart) + ctx.formSize)
    r = QAVLEN_ERR_IFF_CHUNK_NOT_FOUND;
  // Skips the chunk's id and size, so the buffer holds data alone.
  if (r == QAVLEN_OK) r = LoadInto(&ctx, ctx.chunkStart + 8, ctx.chunkSize, name, space, spec, nullptr);
  IFF_CloseFile(&ctx);
  return r;
}

// Loads the file byte for byte and does not go through IFF_OpenFile, so it need not be an IFF
// file. The record part of the name is not used to find it.
QAVLEN_Result QAVLEN_LoadLIBFile(const NamePair* name, uint16_t space, const PurgeSpec* spec, uint32_t* handle) {
  if (!name || !LibFits(name->file, sizeof name->file - 1)) return QAVLEN_ERR_INVALID_ARGUMENT;
  std::string host = FilesHostPath(name->file, true);
  if (host.empty()) return QAVLEN_ERR_FILE_NOT_FOUND;
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) return errno == ENOENT ? QAVLEN_ERR_FILE_NOT_FOUND : QAVLEN_ERR_FILE_OPEN;
  long size = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
  // Sizes are held in 32 bits, so a longer file is refused before its size is narrowed.
  if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul) {
    std::fclose(f);
    return size < 0 ? QAVLEN_ERR_FILE_OPEN : QAVLEN_ERR_OUT_OF_MEMORY;
  }
  // A zeroed context around the open file is all LoadInto needs. From here IFF_CloseFile closes
  // `f`.
  IffContext ctx{};
  ctx.file = f;
  ctx.fileSize = static_cast<uint32_t>(size);
  QAVLEN_Result r = LoadInto(&ctx, 0, ctx.fileSize, name, space, spec, handle);
  IFF_CloseFile(&ctx);
  return r;
}

// Looks for a buffer of this name before touching the disk. When one exists its handle is returned
// as it is, and `space` and `spec` have no effect.
QAVLEN_Result QAVLEN_LoadResource(const NamePair* name, uint16_t space, const PurgeSpec* spec, uint32_t* handle) {
  if (!name) return QAVLEN_ERR_INVALID_ARGUMENT;
  uint32_t existing = 0;
  if (QAVLEN_GetMEMHandle(name, &existing) == QAVLEN_OK) {
    if (handle) *handle = existing;
    return QAVLEN_OK;
  }
  // An empty record part means the pair names a plain file; otherwise the file part is a library
  // and the record is looked up in it.
  if (name->record[0]) return QAVLEN_LoadLIBRecord(name, space, spec, handle);
  return QAVLEN_LoadLIBFile(name, space, spec, handle);
}

}  // extern "C"
