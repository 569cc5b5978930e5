/* The export table of the test plug-ins: command 1 gives the count of functions, command 2
   lists them as {module, function} records. */
#pragma once

#include <string.h>

#include "qavlen/qavlen.h"

static inline QAVLEN_Result PluginExportTable(uint16_t command, void* params, const char* module,
                                              const char* const* functions, uint32_t count) {
  if (command == 1) {
    *(uint32_t*)params = count;
    return 0;
  }
  if (command == 2) {
    LnkObjectList* list = (LnkObjectList*)params;
    list->count = count;
    for (uint32_t i = 0; i < count; ++i) {
      strcpy(list->objects[i].a, module);
      strcpy(list->objects[i].b, functions[i]);
    }
    return 0;
  }
  return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
}
