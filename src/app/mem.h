// Memory: the heap kit (named pools of variable and fixed-size blocks), the program's pools,
// and read-only file mapping.
#pragma once

#include <cstddef>
#include <cstdint>

struct HeapPool;
using PoolHandle = HeapPool*;

// Heap kit. Every failure reaches the error handler, which ends the program: callers never
// receive a null block.
PoolHandle PoolCreate(uint32_t flags);
PoolHandle PoolCreateFixed(size_t blockSize, uint32_t blockCount, uint32_t flags);
void PoolDestroy(PoolHandle pool);
void* PoolAlloc(PoolHandle pool, size_t size, uint32_t flags);  // flags 1: zero-filled
int PoolFree(void* block);
void* PoolAllocFixed(PoolHandle pool);
int PoolFreeFixed(void* block);

// The program's pools (null until their owner creates them).
extern PoolHandle PoolSimSkipList, PoolSimEntity, PoolSimNoFree, PoolSimShapeData, PoolSimShapeOther,
    PoolSimLiteUsage, PoolSimHeavyUsage, PoolNetwork, PoolQAVLEN, PoolVideo, PoolAVLTreeNode, PoolFILM,
    PoolQ5GX, PoolFileHandle, PoolGUIWindow, PoolGUIGeneral, PoolGUICdib, PoolFileMap, PoolKQ7General;

int MemInit();      // 1 on success; 0 when already initialised or the kit cannot start
int MemShutdown();  // 1
