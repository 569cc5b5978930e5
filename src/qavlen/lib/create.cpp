// Writing a library file from a list of member files.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files.h"
#include "qavlen/lib/lib.h"

using namespace qavlen;

namespace {

// The member's record name: its base file name, upper-cased.
std::string BaseName(const char* path) {
  // Moves past each separator, so it ends behind the last one: "C:\snd\beep.wav" leaves
  // "beep.wav". A path without separators is used whole.
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  return LibRecordName(base);
}

// Appends one member at the context's position. The directory is already written with `expected`
// as its size, so the copy succeeds only if exactly that many bytes arrive.
QAVLEN_Result CopyMember(IffContext* ctx, const char* path, uint32_t expected) {
  std::string host = FilesHostPath(path, true);
  if (host.empty()) return QAVLEN_ERR_FILE_NOT_FOUND;
  std::FILE* in = std::fopen(host.c_str(), "rb");
  if (!in) return errno == ENOENT ? QAVLEN_ERR_FILE_NOT_FOUND : QAVLEN_ERR_FILE_OPEN;
  std::vector<uint8_t> block(4096);
  uint64_t copied = 0;
  QAVLEN_Result r = QAVLEN_OK;
  for (;;) {
    size_t n = std::fread(block.data(), 1, block.size(), in);
    // A count of zero means either the end of the file or an error, and ferror tells them apart.
    if (n == 0) {
      if (std::ferror(in)) r = QAVLEN_ERR_FILE_READ;
      break;
    }
    copied += n;
    // Held to the size the directory gave: a member that grew while it was copied would
    // overwrite the next record's place.
    if (copied > expected) {
      r = QAVLEN_ERR_FILE_READ;
      break;
    }
    if ((r = IFF_Write8(ctx, static_cast<uint32_t>(n), block.data()))) break;
  }
  std::fclose(in);
  // A member that shrank since its size was taken fails too, as its directory entry would reach
  // into the next record.
  if (r == QAVLEN_OK && copied != expected) r = QAVLEN_ERR_FILE_READ;
  // Brings the next record to an even offset, matching the rounding WriteLibrary used when it
  // worked out the offsets.
  if (r == QAVLEN_OK && (ctx->position & 1)) {
    uint8_t pad = 0;
    r = IFF_Write8(ctx, 1, &pad);
  }
  return r;
}

// The directory comes before the records, so their offsets are computed ahead. One pass over the
// names gives the directory's length, a second takes the sizes and writes the entries, and a third
// copies the contents in the same order.
QAVLEN_Result WriteLibrary(IffContext* ctx, const NamePair* members, uint32_t count) {
  if (QAVLEN_Result r = IFF_CreateForm(ctx, QAVLEN_FOURCC('R', 'I', 'F', 'F'), kLibFormType)) return r;
  std::vector<std::string> names(count);
  // Counts the headers before the first record: 12 bytes for the form and 8 each for the directory
  // and records chunks.
  uint64_t offset = 28;
  for (uint32_t i = 0; i < count; ++i) {
    if (!LibFits(members[i].file, sizeof members[i].file - 1)) return QAVLEN_ERR_INVALID_ARGUMENT;
    names[i] = BaseName(members[i].file);
    if (names[i].size() > kLibPathMax) return 904;
    // An entry is two 32-bit values, a length byte and the name, rounded up to even as
    // IFF_WritePString pads it. Names of 4 and 5 characters both take 14 bytes.
    offset += (9 + names[i].size() + 1) & ~size_t{1};
  }
  if (QAVLEN_Result r = IFF_CreateChunk(ctx, kLibDirectoryChunk)) return r;
  std::vector<uint32_t> sizes(count);
  for (uint32_t i = 0; i < count; ++i) {
    FileInfo info = FilesStat(members[i].file);
    if (!info.exists || info.isFolder) return QAVLEN_ERR_FILE_NOT_FOUND;
    // The size is tested by itself first, which keeps the sum small enough to compare. Offsets are
    // stored in 32 bits.
    if (info.size > 0xFFFFFFFFull || offset + info.size > 0xFFFFFFFFull) return QAVLEN_ERR_FILE_WRITE;
    sizes[i] = static_cast<uint32_t>(info.size);
    uint32_t entry[2] = {static_cast<uint32_t>(offset), sizes[i]};
    if (QAVLEN_Result r = IFF_Write32(ctx, 2, entry)) return r;
    if (QAVLEN_Result r = IFF_WritePString(ctx, names[i].c_str())) return r;
    offset += sizes[i] + (sizes[i] & 1);
  }
  if (QAVLEN_Result r = IFF_CloseChunk(ctx)) return r;
  if (QAVLEN_Result r = IFF_CreateChunk(ctx, kLibRecordsChunk)) return r;
  for (uint32_t i = 0; i < count; ++i)
    if (QAVLEN_Result r = CopyMember(ctx, members[i].file, sizes[i])) return r;
  if (QAVLEN_Result r = IFF_CloseChunk(ctx)) return r;
  return IFF_CloseForm(ctx);
}

}  // namespace

extern "C" {

// A count of zero is allowed, even with null `members`, and gives a library with an empty
// directory.
QAVLEN_Result QAVLEN_CreateLib(const char* libraryPath, const NamePair* members, uint32_t count) {
  if (!libraryPath || (!members && count)) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (!LibFits(libraryPath, kLibPathMax)) return QAVLEN_ERR_LIB_NAME_TOO_LONG;
  IffContext ctx{};
  std::snprintf(ctx.name, sizeof ctx.name, "%s", libraryPath);
  // A failed create returns before the deletion below, so a file already at that path is not
  // removed.
  if (QAVLEN_Result r = IFF_CreateFile(&ctx, IFF_LITTLE_ENDIAN, IFF_TYPE_LIBRARY)) return r;
  QAVLEN_Result r = WriteLibrary(&ctx, members, count);
  // Closed before deletion, since some systems refuse to delete an open file.
  IFF_CloseFile(&ctx);
  if (r) FilesDelete(libraryPath);  // never a half-written library
  return r;
}

}  // extern "C"
