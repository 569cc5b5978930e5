// NOT YET BUILT: stand-in for the memory pools until they land.
#include "app/mem.h"

int MemInit() { return 1; }
int MemShutdown() { return 1; }
