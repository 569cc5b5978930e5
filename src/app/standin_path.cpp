// NOT YET BUILT: stand-in for the path utilities until they land.
#include <cstdio>

#include "app/path.h"

int PathDeleteFile(const char* path) { return path && *path ? (std::remove(path), 1) : 1; }
