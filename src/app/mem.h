// Memory pools over the heap kit, and read-only file mapping.
#pragma once

int MemInit();      // 1 on success; 0 when already initialised or the kit cannot start
int MemShutdown();  // 1
