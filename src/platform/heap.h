// The heap kit: named pools of variable-size and fixed-size blocks over the C allocator.
// A pool can be dropped whole; every block knows its pool and can be freed singly; every
// failure (exhausted memory, a handle that is no pool, a pointer that is no block) reaches
// the installed error handler.
#pragma once

#include <cstddef>
#include <cstdint>

struct HeapPool;
using PoolHandle = HeapPool*;

// Error codes handed to the error handler.
enum : uint32_t {
  HeapErrorNoMemory = 2,   // an allocation could not be served
  HeapErrorBadPool = 3,    // a handle that is no live pool
  HeapErrorBadBlock = 4,   // a pointer that is no live block (or a block of the wrong kind)
  HeapErrorBadSize = 5,    // a fixed pool of block size 0
};

// Pool flags.
enum : uint32_t {
  PoolFlagSerialize = 2,  // every call on the pool takes the pool's own lock
};

struct HeapErrorRecord {
  uint32_t errorCode;
  PoolHandle pool;
};

using HeapErrorHandler = void (*)(const HeapErrorRecord* record);

int HeapKitStart();  // nonzero when ready
HeapErrorHandler HeapKitSetErrorHandler(HeapErrorHandler handler);  // answers the previous one
void HeapKitEnd();   // frees every pool at once

PoolHandle PoolCreate(uint32_t flags);
// blockCount is the pool's step of growth.
PoolHandle PoolCreateFixed(size_t blockSize, uint32_t blockCount, uint32_t flags);
void PoolDestroy(PoolHandle pool);
void* PoolAlloc(PoolHandle pool, size_t size, uint32_t flags);  // flags 1: zero-filled
int PoolFree(void* block);
void* PoolAllocFixed(PoolHandle pool);  // not zero-filled
int PoolFreeFixed(void* block);

// Test hooks and introspection.
bool PoolIsLive(PoolHandle pool);
size_t PoolBlockCount(PoolHandle pool);  // live blocks of the pool (0 for no pool)
// Makes every later allocation larger than `limit` bytes fail as exhausted memory
// (0 lifts the limit). For tests of the failure road.
void HeapKitSetAllocLimit(size_t limit);
