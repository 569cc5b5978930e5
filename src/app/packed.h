// Packed files: a whole disk file as an imploded memory image, and back. The network sends
// mission files to the other players this way.
#pragma once

#include <cstdint>

#include "app/mem.h"

// The imploded image of a file, from the "FILM" pool (the caller owns it), or null when the
// file cannot be read or does not shrink. `pool` holds the file while it is packed and must
// be given. Both sizes are 0 on failure.
void* FileLoadCompressed(const char* path, uint32_t* outSize, uint32_t* outStoredSize, PoolHandle pool);
// Expands an image of `size` bytes into a new file at `path`. 1 when the whole file was
// written and closed; 0 otherwise (nothing is left behind).
int FileSaveCompressed(const void* image, uint32_t storedSize, const char* path, uint32_t size);

// The largest mission file accepted from a peer.
constexpr uint32_t kPackedMissionMaxSize = 1u << 20;
// Saves a mission file received from a peer: only inside the missions folder, under a plain
// name (no folder, drive, disc tag or wildcard; at most 31 characters), with its size capped.
// 1 when written; 0 when refused or when it could not be written.
int FileSaveReceivedMission(const void* image, uint32_t storedSize, const char* name, uint32_t size);
// 1 when `name` may be used as the file name of a received mission.
int PackedNameIsPlain(const char* name);
