// The directory of link functions: the built-ins registered at open, registration and removal
// by name, and the commands a function answers outside a network.
#include <cstring>

#include "qavlen/builtins/builtins.h"
#include "qavlen/frame/frame.h"
#include "qavlen/frame/services.h"
#include "qavlen/lnk/lnk.h"

namespace qavlen {

// Keeps the table that maps a module and function name to a callable entry and a numeric id.
// Opening the service sizes the table and fills it with the built-ins; after that, entries are
// added through the plug-in loader, removed by name, counted, listed or called directly. The
// exported calls take the LNK mutex and then check that the service is active, while the internal
// look-ups and the registration rely on their caller for both. Networks store ids, not table
// slots, so a function is looked up afresh at each command.
LnkState& Lnk() {
  // Held past every static destructor: the unload at exit closes an open service through it
  // (a destroyed directory was freed twice).
  static LnkState* state = new LnkState;
  return *state;
}

bool LnkNameFits(const char* name) { return name && strnlen(name, 64) < 64; }

namespace {
void Upper(const char* in, char out[64]) {
  size_t i = 0;
  for (; i < 63 && in[i]; ++i) out[i] = (in[i] >= 'a' && in[i] <= 'z') ? char(in[i] - 32) : in[i];
  out[i] = 0;
}
}  // namespace

// Module names compare without regard to case because LnkRegister stores them upper-cased;
// function names must match exactly. So "sndfx" finds a module stored as "SNDFX", but "play" does
// not find "Play". On failure id is left untouched.
QAVLEN_Result LnkFindFunction(const char* module, const char* function, uint32_t* id) {
  if (!LnkNameFits(module) || !LnkNameFits(function)) return QAVLEN_ERR_LNK_NOT_FOUND;
  char upper[64];
  Upper(module, upper);
  for (const LnkFunctionEntry& e : Lnk().directory)
    if (e.inUse && std::strcmp(e.module, upper) == 0 && std::strcmp(e.function, function) == 0) {
      if (id) *id = e.id;
      return QAVLEN_OK;
    }
  return QAVLEN_ERR_LNK_NOT_FOUND;
}

// A removed function's id finds nothing even when its slot has been filled again, because the new
// occupant gets the next id.
QAVLEN_Result LnkFunctionById(uint32_t id, LnkEntry* entry) {
  for (const LnkFunctionEntry& e : Lnk().directory)
    if (e.inUse && e.id == id) {
      *entry = e.entry;
      return QAVLEN_OK;
    }
  return QAVLEN_ERR_LNK_NOT_FOUND;
}

// Checks neither for duplicates nor for long names, which it would cut at 63 characters;
// QAVLEN_AddLNK does both before it calls here.
QAVLEN_Result LnkRegister(const char* module, const char* function, LnkEntry entry, uint32_t* id) {
  LnkState& s = Lnk();
  for (LnkFunctionEntry& e : s.directory) {
    if (e.inUse) continue;
    Upper(module, e.module);
    std::strncpy(e.function, function, sizeof e.function - 1);
    e.function[63] = 0;
    e.entry = entry;
    e.id = s.nextId;
    // Wraps from 0xFFFFFFFF to 1 and skips 0, which a network slot uses for an object that is not
    // a function.
    s.nextId = s.nextId == 0xFFFFFFFFu ? 1 : s.nextId + 1;
    e.inUse = 1;
    if (id) *id = e.id;
    return QAVLEN_OK;
  }
  return QAVLEN_ERR_LNK_FULL;
}

}  // namespace qavlen

using namespace qavlen;

extern "C" {

QAVLEN_Result QAVLEN_OpenLNKServices(void) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (Frame().lnkActive) return QAVLEN_ERR_LNK_ACTIVE;
  LnkState& s = Lnk();
  try {
    // Every slot is made here and registration does not grow the table, so preference 200 is a
    // hard limit on functions, built-ins included.
    s.directory.assign(Pref(200), LnkFunctionEntry{});
  } catch (...) {
    return QAVLEN_ERR_LNK_NO_MEMORY;
  }
  // Held to plug-ins off until a caller names their folder.
  s.pluginFolder.clear();
  // A full table ends the loop but not the open: with 10 slots and 12 built-ins, the first 10 are
  // registered and the service still starts.
  for (const BuiltinFunction& b : Builtins())
    if (LnkRegister(QAVLEN_LNK_INTERNAL, b.function, b.entry, nullptr) != QAVLEN_OK) break;
  Frame().lnkActive = true;
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_CloseLNKServices(void) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  // nextId is not reset with the table, so an id kept from before the close does not match a
  // built-in registered at the next open.
  Lnk().directory.clear();
  Lnk().directory.shrink_to_fit();
  Frame().lnkActive = false;
  return QAVLEN_OK;
}

// Held to the LNK mutex: the directory may change under a reader on another thread.
QAVLEN_Result QAVLEN_CountLNKFunctions(uint32_t* count) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  if (!count) return QAVLEN_ERR_INVALID_ARGUMENT;
  uint32_t n = 0;
  for (const LnkFunctionEntry& e : Lnk().directory) n += e.inUse;
  *count = n;
  return QAVLEN_OK;
}

// Held to the size of the caller's list: a function registered between the count and the
// list would have been written past its end.
QAVLEN_Result QAVLEN_ListLNKFunctions(LnkObjectList* list, uint32_t bytes) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  if (!list) return QAVLEN_ERR_INVALID_ARGUMENT;
  uint64_t n = 0;
  for (const LnkFunctionEntry& e : Lnk().directory) n += e.inUse;
  // The sum is done in 64 bits so that it cannot wrap. Three functions need the 4 bytes of the
  // count plus three whole records.
  if (bytes < sizeof(uint32_t) + n * sizeof(LnkObjectRecord)) return QAVLEN_ERR_INVALID_ARGUMENT;
  uint32_t i = 0;
  for (const LnkFunctionEntry& e : Lnk().directory) {
    if (!e.inUse) continue;
    // Only the two names are written; the record's other fields keep what the caller had in them.
    LnkObjectRecord& r = list->objects[i++];
    std::memcpy(r.a, e.module, 64);
    std::memcpy(r.b, e.function, 64);
  }
  list->count = i;
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_AddLNK(const char* module, const char* function, uint32_t* id) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  if (!module || !function) return QAVLEN_ERR_LNK_NAME;
  // Built-ins are registered at open, so naming their module succeeds at once, without checking
  // the function and without writing id.
  if (std::strcmp(module, QAVLEN_LNK_INTERNAL) == 0) return QAVLEN_OK;
  if (!LnkNameFits(module) || !LnkNameFits(function) || !*module || !*function) return QAVLEN_ERR_LNK_NAME;
  // Adding a function twice succeeds with the id it already has, and neither loads the plug-in
  // again nor uses a second slot.
  if (LnkFindFunction(module, function, id) == QAVLEN_OK) return QAVLEN_OK;
  LnkEntry entry = nullptr;
  if (QAVLEN_Result rc = LnkLoadPluginExport(module, function, &entry)) return rc;
  return LnkRegister(module, function, entry, id);
}

QAVLEN_Result QAVLEN_DelLNK(const char* module, const char* function) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  if (!module || !function) return QAVLEN_ERR_LNK_NAME;
  if (std::strcmp(module, QAVLEN_LNK_INTERNAL) == 0) return QAVLEN_OK;
  uint32_t id = 0;
  if (QAVLEN_Result rc = LnkFindFunction(module, function, &id)) return rc;
  // Clearing the whole entry frees the slot for the next registration. The plug-in library itself
  // stays loaded.
  for (LnkFunctionEntry& e : Lnk().directory)
    if (e.inUse && e.id == id) e = LnkFunctionEntry{};
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_SendLNKFunc(const LnkObjectRecord* object, uint16_t command, void* params) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  if (!object) return QAVLEN_ERR_INVALID_ARGUMENT;
  uint32_t id = 0;
  LnkEntry entry = nullptr;
  if (QAVLEN_Result rc = LnkFindFunction(object->a, object->b, &id)) return rc;
  if (QAVLEN_Result rc = LnkFunctionById(id, &entry)) return rc;
  // The null block and object 0 tell the function that it runs outside a network. The mutex stays
  // held for the length of the call.
  return entry(command, params, nullptr, 0);
}

}  // extern "C"
