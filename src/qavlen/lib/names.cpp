// Record names, the key of a library's cached directory, and opening a library file.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/files.h"
#include "qavlen/lib/lib.h"

namespace qavlen {

bool LibFits(const char* text, size_t max) { return text && strnlen(text, max + 1) <= max; }

std::string LibRecordName(const char* name) {
  std::string out(name ? name : "");
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

void LibDirectoryKey(const char* libraryPath, NamePair* key) {
  std::memset(key, 0, sizeof *key);
  // Held to the library's full path: keyed by its base name alone, two libraries of one name
  // in different folders shared one directory and found each other's records at wrong offsets.
  std::string host = FilesHostPath(libraryPath, true);
  if (host.empty()) host = libraryPath;
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(host, ec);
  std::string full = ec ? host : canonical.string();
  uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : full) hash = (hash ^ c) * 1099511628211ull;
  std::snprintf(key->file, sizeof key->file, "QVLD%016llX", static_cast<unsigned long long>(hash));
  std::snprintf(key->record, sizeof key->record, "%s", QAVLEN_RECNAME_DIRECTORY);
}

QAVLEN_Result LibOpen(const char* libraryPath, IffContext* ctx) {
  std::memset(ctx, 0, sizeof *ctx);
  std::snprintf(ctx->name, sizeof ctx->name, "%s", libraryPath);
  if (QAVLEN_Result r = IFF_OpenFile(ctx)) return r;
  if (ctx->fileType != IFF_TYPE_LIBRARY) {
    IFF_CloseFile(ctx);
    return QAVLEN_ERR_LIB_NOT_LIBRARY;
  }
  return QAVLEN_OK;
}

}  // namespace qavlen
