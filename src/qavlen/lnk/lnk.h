// The link service's own state and what its files share. Private to the library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qavlen/qavlen.h"

namespace qavlen {

struct LnkFunctionEntry {
  char module[64];
  char function[64];
  LnkEntry entry;
  uint32_t id;
  uint16_t inUse;
};

struct LnkState {
  std::vector<LnkFunctionEntry> directory;  // preference 200 slots while the service is open
  uint32_t nextId = 1;                      // kept across closes and opens
  std::string pluginFolder;                 // empty: plug-ins are off
};

LnkState& Lnk();

// Directory look-ups; the caller holds the LNK mutex.
QAVLEN_Result LnkFindFunction(const char* module, const char* function, uint32_t* id);
QAVLEN_Result LnkFunctionById(uint32_t id, LnkEntry* entry);
// Registers an entry in the first free slot (403 when the directory is full).
QAVLEN_Result LnkRegister(const char* module, const char* function, LnkEntry entry, uint32_t* id);
// Whether a name fits the 63 characters of a directory or object record.
bool LnkNameFits(const char* name);

// Plug-in libraries: loads module from the plug-in folder and finds an export in it.
QAVLEN_Result LnkLoadPluginExport(const char* module, const char* exportName, LnkEntry* entry);

}  // namespace qavlen
