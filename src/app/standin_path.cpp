// NOT YET BUILT: stand-in for the path utilities until they land.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/path.h"

int PathDeleteFile(const char* path) { return path && *path ? (std::remove(path), 1) : 1; }

int PathGetExeFolder(char* out, size_t size) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return 0;
  exe[n] = 0;
  char* slash = std::strrchr(exe, '/');
  if (!slash) return 0;
  slash[1] = 0;
  if (std::strlen(exe) >= size) return 0;
  std::strcpy(out, exe);
  return 1;
}
