// The program's pools, the heap kit's error handler and read-only file mapping.
#include "app/mem.h"

#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "platform/files.h"

PoolHandle PoolSimSkipList, PoolSimEntity, PoolSimNoFree, PoolSimShapeData, PoolSimShapeOther, PoolSimLiteUsage,
    PoolSimHeavyUsage, PoolNetwork, PoolQAVLEN, PoolVideo, PoolAVLTreeNode, PoolFILM, PoolQ5GX, PoolFileHandle,
    PoolGUIWindow, PoolGUIGeneral, PoolGUICdib, PoolFileMap, PoolKQ7General;

uint32_t MemReady = 0;
// Holds this value only until MemInit asks the platform for its own.
uint32_t MemAllocationGranularity = 65536;

namespace {

// The row points at the pool variable, not its value, so lookups see the current handle and
// MemShutdown can clear it through the same table.
struct PoolNameRow {
  PoolHandle* pool;
  const char* name;
};

const PoolNameRow kPoolNames[] = {
    {&PoolSimSkipList, "SimSkipList"},
    {&PoolSimEntity, "SimEntity"},
    {&PoolSimNoFree, "SimNoFree"},
    {&PoolSimShapeData, "SimShapeData"},
    {&PoolSimShapeOther, "SimShapeOther"},
    {&PoolSimLiteUsage, "SimLiteUsage"},
    {&PoolSimHeavyUsage, "SimHeavyUsage"},
    {&PoolNetwork, "Network"},
    {&PoolQAVLEN, "QAVLEN"},
    {&PoolVideo, "Video"},
    {&PoolAVLTreeNode, "AVLTreeNode"},
    {&PoolFILM, "FILM"},
    {&PoolQ5GX, "Q5GX"},
    {&PoolFileHandle, "FileHandle"},
    {&PoolGUIWindow, "MemPoolGUIWindow"},
    {&PoolGUIGeneral, "MemPoolGUIGeneral"},
    {&PoolGUICdib, "MemPoolGUICdib"},
    {&PoolFileMap, "MemPoolFileMap"},
    {&PoolKQ7General, "MemPoolKQ7General"},
};

}  // namespace

void MemPoolName(const char** outName, PoolHandle pool) {
  if (!outName) return;
  // Must come before the search: pools not yet created are null too, and a null handle would match
  // the first of them.
  if (!pool) {
    *outName = "NULL Poll Ptr";
    return;
  }
  for (const auto& row : kPoolNames)
    if (*row.pool == pool) {
      *outName = row.name;
      return;
    }
  *outName = "unknown";
}

// A null record is accepted and reported as a null pool with code 0.
void MemErrorText(char* out, size_t size, const HeapErrorRecord* record) {
  const char* name = nullptr;
  MemPoolName(&name, record ? record->pool : nullptr);
  int n = std::snprintf(out, size, "Memory pool error: Pool %s (%llx)", name,
                        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(record ? record->pool : nullptr)));
  // snprintf returns the length it wanted, so the second part is added only when the first one
  // fitted; otherwise size - n would wrap.
  if (n >= 0 && static_cast<size_t>(n) < size)
    std::snprintf(out + n, size - static_cast<size_t>(n), " Memory error. Code=%d",
                  record ? static_cast<int>(record->errorCode) : 0);
}

void MemErrorHandler(const HeapErrorRecord* record) {
  // Built on the stack, so the report itself takes no block from the pools.
  char text[256];
  MemErrorText(text, sizeof text, record);
  ErrorExit("%s", text);
}

int MemInit() {
  if (MemReady == 1 || !HeapKitStart()) return 0;
  // Installed before the first pool is created, so that a failure there is already reported.
  HeapKitSetErrorHandler(MemErrorHandler);
  // FileMapView takes its records from PoolFileMap and FileMapOpen from PoolFileHandle, so each
  // block size must match its record type.
  PoolFileMap = PoolCreateFixed(sizeof(FileView), 20, PoolFlagSerialize);
  PoolFileHandle = PoolCreateFixed(sizeof(FileMapping), 20, PoolFlagSerialize);
  PoolKQ7General = PoolCreate(PoolFlagSerialize);
  MemAllocationGranularity = FilesMapGranularity();
  MemReady = 1;
  return 1;
}

int MemShutdown() {
  if (MemReady) {
    // Cleared first, so the file mapping functions refuse from here on. The handles are nulled
    // once the kit has ended; a pool left out of kPoolNames would keep a stale one. A repeated
    // call does nothing and still answers 1.
    MemReady = 0;
    HeapKitEnd();
    for (const auto& row : kPoolNames) *row.pool = nullptr;
  }
  return 1;
}

// The handle comes by value, so the caller's pool variable keeps its old value and must be cleared
// by its owner.
int MemPoolRelease(PoolHandle pool) {
  PoolDestroy(pool);
  return 1;
}

FileMapping* FileMapOpen(const char* path) {
  if (!MemReady) return nullptr;
  auto* m = static_cast<FileMapping*>(PoolAllocFixed(PoolFileHandle));
  if (!m) return nullptr;
  *m = FileMapping{};
  m->file = FilesOpenRead(path);
  uint64_t size = 0;
  // Files of 4 GiB and more cannot be described by the record and are refused.
  if (m->file >= 0 && FilesSize(m->file, &size) && size > 0 && size <= UINT32_MAX) {
    m->size = static_cast<uint32_t>(size);
    m->mapping = 1;
    return m;
  }
  // A file that is missing, empty or too large ends here, and its record goes back to the pool.
  FilesClose(m->file);
  PoolFreeFixed(m);
  return nullptr;
}

int FileMapClose(FileMapping* mapping) {
  if (!MemReady || !mapping || !mapping->mapping) return 0;
  FilesClose(mapping->file);
  mapping->file = -1;
  mapping->mapping = 0;
  // The record is gone after this, so the caller must drop its pointer.
  PoolFreeFixed(mapping);
  return 1;
}

FileView* FileMapView(FileMapping* mapping, uint32_t offset, uint32_t length) {
  if (!MemReady || !mapping || !mapping->mapping) return nullptr;
  uint64_t base = 0, size = 0;
  if (offset != 0 || length != 0) {
    // The mapping has to start on a granularity boundary. With 65536, offset 70000 and length 100
    // give base 65536 and size 4564, and data begins 4464 bytes into the view.
    base = offset - offset % MemAllocationGranularity;
    size = uint64_t{length} + offset - base;
  } else {
    size = mapping->size;
  }
  // A view past the end of the file would fault when read: refuse it.
  if (uint64_t{offset} + length > mapping->size) return nullptr;
  auto* v = static_cast<FileView*>(PoolAllocFixed(PoolFileMap));
  if (!v) return nullptr;
  void* address = FilesMap(mapping->file, base, static_cast<size_t>(size));
  if (!address) {
    PoolFreeFixed(v);
    return nullptr;
  }
  // Only the latest view is noted here; each FileView keeps its own address, so several can be
  // open at once.
  mapping->viewBase = static_cast<uint32_t>(base);
  mapping->viewAddress = address;
  *v = FileView{static_cast<const uint8_t*>(address) + (offset - base), address, static_cast<size_t>(size), mapping};
  return v;
}

int FileMapUnview(FileView* view) {
  if (!MemReady || !view) return 0;
  // Works from the view's own address and size, not its owner. The record is freed even when
  // unmapping fails.
  int result = FilesUnmap(view->address, view->mappedSize);
  PoolFreeFixed(view);
  return result;
}
