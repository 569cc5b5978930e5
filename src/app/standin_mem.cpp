// NOT YET BUILT: stand-in for the heap kit and the memory pools until they land.
// Blocks come straight from malloc; pools are tokens and are never emptied.
#include <cstdlib>
#include <cstring>

#include "app/app.h"
#include "app/mem.h"

PoolHandle PoolSimSkipList, PoolSimEntity, PoolSimNoFree, PoolSimShapeData, PoolSimShapeOther, PoolSimLiteUsage,
    PoolSimHeavyUsage, PoolNetwork, PoolQAVLEN, PoolVideo, PoolAVLTreeNode, PoolFILM, PoolQ5GX, PoolFileHandle,
    PoolGUIWindow, PoolGUIGeneral, PoolGUICdib, PoolFileMap, PoolKQ7General;

namespace {
char standInPoolToken;
}

PoolHandle PoolCreate(uint32_t) { return reinterpret_cast<PoolHandle>(&standInPoolToken); }
PoolHandle PoolCreateFixed(size_t, uint32_t, uint32_t) { return reinterpret_cast<PoolHandle>(&standInPoolToken); }
void PoolDestroy(PoolHandle) {}
void* PoolAlloc(PoolHandle, size_t size, uint32_t flags) {
  void* p = flags & 1 ? std::calloc(1, size ? size : 1) : std::malloc(size ? size : 1);
  if (!p) ErrorExit("Out of memory");
  return p;
}
int PoolFree(void* block) { return std::free(block), 1; }
void* PoolAllocFixed(PoolHandle) { return PoolAlloc(nullptr, 1024, 0); }
int PoolFreeFixed(void* block) { return PoolFree(block); }

int MemInit() { return 1; }
int MemShutdown() { return 1; }
