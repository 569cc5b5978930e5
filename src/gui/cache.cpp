// The session's bitmap cache: one shared GuiBitmap per file name, counted by its holders.
#include <cctype>
#include <cstdio>
#include <map>
#include <new>
#include <string>

#include "app/mem.h"
#include "gui/gui_internal.h"
#include "gui/guibitmap.h"

namespace {

// Hands out one shared bitmap per file name. An acquire looks the name up and, on a miss, builds
// the bitmap in a block of the fixed pool; a successful acquire adds one to the use count that
// releases take down. The cache must be opened first, since acquire and release do nothing while
// it is closed.
struct Cache {
  bool open = false;
  std::map<std::string, GuiBitmap*>* map = nullptr;
};
Cache cache;

// Names differing only in case, or only past the first kGuiBitmapNameMax - 1 characters, share one
// key.
std::string Key(const char* name) {
  std::string k;
  for (size_t i = 0; name[i] && i < kGuiBitmapNameMax - 1; ++i)
    k += char(std::toupper(static_cast<unsigned char>(name[i])));
  return k;
}

// The block comes from a pool and not from new, so the destructor is called by hand before the
// block goes back.
void Free(GuiBitmap* b) {
  GuiBitmapDestroy(b);
  b->~GuiBitmap();
  PoolFreeFixed(b);
}

}  // namespace

int GuiBitmapCacheOpen() {
  if (cache.open) return 0;
  if (!PoolGUICdib) PoolGUICdib = PoolCreateFixed(sizeof(GuiBitmap), 50, PoolFlagSerialize);
  cache.map = new std::map<std::string, GuiBitmap*>;
  cache.open = true;
  return 1;
}

GuiBitmap* GuiBitmapCacheAcquire(const char* fileName, uint32_t flags) {
  if (!cache.open || !fileName) return nullptr;
  std::string key = Key(fileName);
  auto it = cache.map->find(key);
  GuiBitmap* b;
  if (it != cache.map->end()) {
    b = it->second;
  } else {
    void* block = PoolGUICdib ? PoolAllocFixed(PoolGUICdib) : nullptr;
    if (!block) return nullptr;
    b = static_cast<GuiBitmap*>(block);
    GuiBitmapConstruct(b, fileName, flags);
    // Missing pixels mean a failed load unless only sizes were asked for; the bitmap is freed
    // before the map can list it.
    if (!GuiBitmapHasPixels(b) && !(flags & kGuiBmpSizesOnly)) {
      Free(b);
      return nullptr;
    }
    // A sizes-only bitmap of a file that could not be read keeps the name it is cached under.
    if (!b->fileName[0]) std::snprintf(b->fileName, sizeof b->fileName, "%s", key.c_str());
    (*cache.map)[key] = b;
  }
  ++b->useCount;
  return b;
}

int GuiBitmapCacheRelease(GuiBitmap* b) {
  if (!cache.open || !b) return 0;
  auto it = cache.map->find(Key(b->fileName));
  if (it != cache.map->end() && it->second == b) cache.map->erase(it);
  if (b->useCount > 0) --b->useCount;
  if (b->useCount < 1) {
    Free(b);
    return 1;
  }
  return 0;
}

int GuiBitmapCacheClear() {
  if (!cache.open) return 0;
  for (auto& [k, b] : *cache.map) Free(b);
  delete cache.map;
  cache.map = nullptr;
  // The pool goes last, because the loop above still returns blocks to it.
  if (PoolGUICdib) MemPoolRelease(PoolGUICdib);
  PoolGUICdib = nullptr;
  cache.open = false;
  return 1;
}
