// The heap kit over malloc.
//
// Every block carries a header in front of it: a magic word, its kind, its pool and the links
// of the pool's list of live blocks. Variable blocks are single mallocs linked into their
// pool; fixed blocks are cut from chunks of `blockCount` blocks and recycled through a free
// list. Dropping a pool frees all of its mallocs at once. The set of live pools is guarded by
// the kit's own lock; a pool with the serialise flag takes its own lock on every call.
#include "platform/heap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

constexpr uint32_t kLiveMagic = 0x4b51424bu;  // live block
constexpr uint32_t kFreeMagic = 0x4b514246u;  // fixed block on its pool's free list

enum class Kind : uint32_t { Variable = 1, Fixed = 2 };

struct BlockHeader {
  uint32_t magic;
  Kind kind;
  HeapPool* pool;
  BlockHeader* prev;  // variable blocks: the pool's list of live blocks
  BlockHeader* next;  // variable blocks: the pool's list; fixed blocks: the free list
};
constexpr size_t kHeaderSize = (sizeof(BlockHeader) + 15) & ~size_t{15};

struct Chunk {
  Chunk* next;
};
constexpr size_t kChunkHeader = (sizeof(Chunk) + 15) & ~size_t{15};

}  // namespace

struct HeapPool {
  Kind kind;
  uint32_t flags;
  size_t blockSize = 0;   // fixed pools: usable bytes per block
  size_t stride = 0;      // fixed pools: header + block, rounded
  uint32_t blockCount = 0;
  std::mutex lock;
  BlockHeader* live = nullptr;      // variable pools
  BlockHeader* freeList = nullptr;  // fixed pools
  Chunk* chunks = nullptr;          // fixed pools
  size_t liveBlocks = 0;
};

namespace {

struct Kit {
  std::mutex lock;
  std::unordered_set<HeapPool*> pools;
  HeapErrorHandler handler = nullptr;
  size_t allocLimit = 0;
  bool started = false;
};

Kit& K() {
  static Kit* kit = new Kit;  // never destroyed: pools may be freed late in process exit
  return *kit;
}

void Report(uint32_t code, PoolHandle pool) {
  HeapErrorHandler handler;
  {
    std::lock_guard<std::mutex> g(K().lock);
    handler = K().handler;
  }
  HeapErrorRecord record{code, pool};
  if (handler) handler(&record);
}

bool Live(PoolHandle pool) {
  std::lock_guard<std::mutex> g(K().lock);
  return pool && K().pools.count(pool) != 0;
}

// Locks a pool when it asks for it.
struct PoolGuard {
  HeapPool* pool;
  explicit PoolGuard(HeapPool* p) : pool(p) {
    if (pool->flags & PoolFlagSerialize) pool->lock.lock();
  }
  ~PoolGuard() {
    if (pool->flags & PoolFlagSerialize) pool->lock.unlock();
  }
};

void* RawAlloc(size_t size, bool zeroed = false) {
  size_t limit = K().allocLimit;
  if (limit && size > limit) return nullptr;
  // Zeroed blocks come from calloc, which need not touch pages that are fresh from the system
  // (a movie's rings of a megabyte were written over whole at every opening).
  return zeroed ? std::calloc(1, size) : std::malloc(size);
}

BlockHeader* HeaderOf(void* block) {
  return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(block) - kHeaderSize);
}

void* BodyOf(BlockHeader* h) { return reinterpret_cast<unsigned char*>(h) + kHeaderSize; }

void FreePoolStorage(HeapPool* pool) {
  for (BlockHeader* h = pool->live; h;) {
    BlockHeader* next = h->next;
    h->magic = 0;
    std::free(h);
    h = next;
  }
  for (Chunk* c = pool->chunks; c;) {
    Chunk* next = c->next;
    std::free(c);
    c = next;
  }
  pool->live = nullptr;
  pool->freeList = nullptr;
  pool->chunks = nullptr;
  pool->liveBlocks = 0;
}

// The pool of a block, when the pointer is a live block of the given kind.
HeapPool* LiveBlockPool(void* block, Kind kind) {
  if (!block) return nullptr;
  BlockHeader* h = HeaderOf(block);
  // The header is only read when the pointer is plausibly one of ours: the magic is checked
  // before the pool is trusted, and the pool must be live.
  if (reinterpret_cast<uintptr_t>(block) % 16 != 0) return nullptr;
  if (h->magic != kLiveMagic || h->kind != kind) return nullptr;
  return Live(h->pool) ? h->pool : nullptr;
}

}  // namespace

int HeapKitStart() {
  std::lock_guard<std::mutex> g(K().lock);
  K().started = true;
  return 1;
}

HeapErrorHandler HeapKitSetErrorHandler(HeapErrorHandler handler) {
  std::lock_guard<std::mutex> g(K().lock);
  HeapErrorHandler old = K().handler;
  K().handler = handler;
  return old;
}

void HeapKitEnd() {
  std::unordered_set<HeapPool*> pools;
  {
    std::lock_guard<std::mutex> g(K().lock);
    pools.swap(K().pools);
    K().started = false;
  }
  for (HeapPool* p : pools) {
    FreePoolStorage(p);
    delete p;
  }
}

void HeapKitSetAllocLimit(size_t limit) { K().allocLimit = limit; }

PoolHandle PoolCreate(uint32_t flags) {
  HeapPool* pool = new (std::nothrow) HeapPool;
  if (!pool) {
    Report(HeapErrorNoMemory, nullptr);
    return nullptr;
  }
  pool->kind = Kind::Variable;
  pool->flags = flags;
  std::lock_guard<std::mutex> g(K().lock);
  K().pools.insert(pool);
  return pool;
}

PoolHandle PoolCreateFixed(size_t blockSize, uint32_t blockCount, uint32_t flags) {
  if (blockSize == 0) {
    Report(HeapErrorBadSize, nullptr);
    return nullptr;
  }
  HeapPool* pool = new (std::nothrow) HeapPool;
  if (!pool) {
    Report(HeapErrorNoMemory, nullptr);
    return nullptr;
  }
  pool->kind = Kind::Fixed;
  pool->flags = flags;
  pool->blockSize = blockSize;
  pool->stride = kHeaderSize + ((blockSize + 15) & ~size_t{15});
  pool->blockCount = std::max<uint32_t>(blockCount, 1);
  std::lock_guard<std::mutex> g(K().lock);
  K().pools.insert(pool);
  return pool;
}

void PoolDestroy(PoolHandle pool) {
  bool live;
  {
    std::lock_guard<std::mutex> g(K().lock);
    live = pool && K().pools.erase(pool) != 0;
  }
  if (!live) {
    // The handle given is reported (a stale handle must not read as a null one).
    Report(HeapErrorBadPool, pool);
    return;
  }
  {
    PoolGuard guard(pool);
    FreePoolStorage(pool);
  }
  delete pool;
}

void* PoolAlloc(PoolHandle pool, size_t size, uint32_t flags) {
  if (!Live(pool) || pool->kind != Kind::Variable) {
    Report(HeapErrorBadPool, pool);
    return nullptr;
  }
  if (size > SIZE_MAX - kHeaderSize) {
    Report(HeapErrorNoMemory, pool);
    return nullptr;
  }
  auto* h = static_cast<BlockHeader*>(RawAlloc(kHeaderSize + size, flags & 1));
  if (!h) {
    Report(HeapErrorNoMemory, pool);
    return nullptr;
  }
  h->magic = kLiveMagic;
  h->kind = Kind::Variable;
  h->pool = pool;
  PoolGuard guard(pool);
  h->prev = nullptr;
  h->next = pool->live;
  if (pool->live) pool->live->prev = h;
  pool->live = h;
  ++pool->liveBlocks;
  return BodyOf(h);
}

int PoolFree(void* block) {
  if (!block) return 0;
  BlockHeader* h = HeaderOf(block);
  HeapPool* pool = LiveBlockPool(block, Kind::Variable);
  if (!pool) {
    // A fixed block may be freed through the general call too.
    if (LiveBlockPool(block, Kind::Fixed)) return PoolFreeFixed(block);
    Report(HeapErrorBadBlock, nullptr);
    return 0;
  }
  {
    PoolGuard guard(pool);
    if (h->prev) h->prev->next = h->next;
    else pool->live = h->next;
    if (h->next) h->next->prev = h->prev;
    --pool->liveBlocks;
  }
  h->magic = 0;
  std::free(h);
  return 1;
}

void* PoolAllocFixed(PoolHandle pool) {
  if (!Live(pool) || pool->kind != Kind::Fixed) {
    Report(HeapErrorBadPool, pool);
    return nullptr;
  }
  BlockHeader* h = nullptr;
  {
    PoolGuard guard(pool);
    if (!pool->freeList) {
      size_t count = pool->blockCount;
      if (pool->stride > (SIZE_MAX - kChunkHeader) / count) count = 0;
      auto* chunk = count ? static_cast<Chunk*>(RawAlloc(kChunkHeader + pool->stride * count)) : nullptr;
      if (chunk) {
        chunk->next = pool->chunks;
        pool->chunks = chunk;
        unsigned char* base = reinterpret_cast<unsigned char*>(chunk) + kChunkHeader;
        for (size_t i = count; i-- > 0;) {
          auto* b = reinterpret_cast<BlockHeader*>(base + i * pool->stride);
          b->magic = kFreeMagic;
          b->kind = Kind::Fixed;
          b->pool = pool;
          b->prev = nullptr;
          b->next = pool->freeList;
          pool->freeList = b;
        }
      }
    }
    if (pool->freeList) {
      h = pool->freeList;
      pool->freeList = h->next;
      h->magic = kLiveMagic;
      h->next = nullptr;
      ++pool->liveBlocks;
    }
  }
  if (!h) {
    Report(HeapErrorNoMemory, pool);
    return nullptr;
  }
  return BodyOf(h);
}

int PoolFreeFixed(void* block) {
  if (!block) return 0;
  HeapPool* pool = LiveBlockPool(block, Kind::Fixed);
  if (!pool) {
    Report(HeapErrorBadBlock, nullptr);
    return 0;
  }
  BlockHeader* h = HeaderOf(block);
  PoolGuard guard(pool);
  h->magic = kFreeMagic;
  h->next = pool->freeList;
  pool->freeList = h;
  --pool->liveBlocks;
  return 1;
}

bool PoolIsLive(PoolHandle pool) { return Live(pool); }

size_t PoolBlockCount(PoolHandle pool) {
  if (!Live(pool)) return 0;
  PoolGuard guard(pool);
  return pool->liveBlocks;
}
