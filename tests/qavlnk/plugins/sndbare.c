/* A library named like a plug-in but without the export table: a folder scan loads it and
   passes it by. */
#include <stdint.h>

__attribute__((visibility("default"))) uint32_t NotAnExportTable(void) { return 7; }
