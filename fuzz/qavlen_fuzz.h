// The input of an audio-library fuzz target as a file: the library reads files by path.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qavlen/qavlen.h"

namespace fuzzsupport {

// Writes the input to this process's own file and names it in a fresh context.
inline bool InputFile(const uint8_t* data, size_t size, IffContext* ctx, std::string* path) {
  // Removed again when the target ends.
  static const struct Owned {
    std::string path;
    ~Owned() { std::remove(path.c_str()); }
  } owned{"/tmp/kq7-fuzz-qavlen-" + std::to_string(::getpid()) + ".bin"};
  const std::string& file = owned.path;
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return false;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  std::memset(ctx, 0, sizeof *ctx);
  std::memcpy(ctx->name, file.c_str(), file.size() + 1);
  if (path) *path = file;
  return true;
}

}  // namespace fuzzsupport
