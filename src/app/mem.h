// Memory: the heap kit (named pools of variable and fixed-size blocks), the program's pools,
// and read-only file mapping.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/heap.h"

// Heap kit (platform/heap.h): PoolCreate, PoolCreateFixed, PoolDestroy, PoolAlloc, PoolFree,
// PoolAllocFixed, PoolFreeFixed. Every failure reaches MemErrorHandler, which ends the
// program: callers never receive a null block.

// The program's pools (null until their owner creates them).
extern PoolHandle PoolSimSkipList, PoolSimEntity, PoolSimNoFree, PoolSimShapeData, PoolSimShapeOther,
    PoolSimLiteUsage, PoolSimHeavyUsage, PoolNetwork, PoolQAVLEN, PoolVideo, PoolAVLTreeNode, PoolFILM,
    PoolQ5GX, PoolFileHandle, PoolGUIWindow, PoolGUIGeneral, PoolGUICdib, PoolFileMap, PoolKQ7General;

int MemInit();      // 1 on success; 0 when already initialised or the kit cannot start
int MemShutdown();  // 1; frees every pool that still exists
int MemPoolRelease(PoolHandle pool);  // drops one pool whole; 1
// The pool's name: "NULL Poll Ptr" for a null handle, "unknown" for a pool without a name.
void MemPoolName(const char** outName, PoolHandle pool);
// The heap kit's error callback: "Memory pool error: Pool %s (%x) Memory error. Code=%d"
// through ErrorExit; it does not return.
[[noreturn]] void MemErrorHandler(const HeapErrorRecord* record);
// The text MemErrorHandler hands to ErrorExit.
void MemErrorText(char* out, size_t size, const HeapErrorRecord* record);

extern uint32_t MemReady;                   // 1 between MemInit and MemShutdown
extern uint32_t MemAllocationGranularity;  // view offsets are rounded down to a multiple of it

// Read-only mapped files.
struct FileMapping {
  int file = -1;                // descriptor, -1 when none
  uint32_t size = 0;            // file size
  uint32_t mapping = 0;         // 1 when the file can be viewed, 0 = none
  uint32_t viewBase = 0;        // base offset of the latest view
  void* viewAddress = nullptr;  // address of the latest view
};

struct FileView {
  const uint8_t* data = nullptr;  // the requested offset inside the view
  void* address = nullptr;        // what the system mapped (for unmapping)
  size_t mappedSize = 0;          // bytes mapped from address
  FileMapping* owner = nullptr;
};

FileMapping* FileMapOpen(const char* path);  // null when missing, empty or not ready
int FileMapClose(FileMapping* mapping);      // 1 when closed
// A view of `length` bytes at `offset`; both 0 maps the whole file. A view that would pass
// the end of the file is refused (null).
FileView* FileMapView(FileMapping* mapping, uint32_t offset, uint32_t length);
int FileMapUnview(FileView* view);  // 1 when unmapped
