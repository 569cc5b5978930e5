// The resource file system: data folders and archives mounted by pattern, files found by
// their bare names, and whole files loaded into pool buffers.
#pragma once

#include <cstdint>

#include "app/mem.h"

int ResMount(const char* pattern);         // 1; creates the system on its first call
int ResMountPattern(const char* pattern);  // number of nodes registered
int ResShutdown();                         // 1; 0 when the system was never created

// A new buffer from the pool (the "FILM" pool when null) holding the whole file, or null.
// The caller owns it (PoolFree). `decode` asks for imploded members and images to be expanded.
void* ResLoadFile(const char* name, uint32_t* outSize, PoolHandle pool, int decode);
