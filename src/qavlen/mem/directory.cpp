// The MEM service's exports: opening and closing, allocation, free, locks, names and status.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "qavlen/frame/frame.h"
#include "qavlen/mem/mem.h"

namespace qavlen {

// Hands out memory buffers from four spaces (global memory, a fixed heap, a variable heap and the
// user's own hooks) and tracks each in one directory slot. A buffer is reached by its name pair or
// its handle, locked to get its address, and unlocked when done. A free during a lock only marks
// the slot, and the last unlock releases it. The exports work under the MEM mutex, and all but the
// hook registration, open and close require an active service. Open must come first, since it
// creates both heaps and the directory.
MemState& Mem() {
  static MemState* state = new MemState;
  return *state;
}

// Keeps what follows the last separator, upper-cased and cut to 31 characters: "C:\snd\kick.wav"
// becomes "KICK.WAV". A null part gives an empty name. The rest of the 32 bytes is zero, so the
// result is terminated and can be copied whole into an entry.
void MemNormaliseName(const char* part, char out[32]) {
  std::memset(out, 0, 32);
  if (!part) return;
  const char* base = part;
  // Held to the slash as well as the backslash and the colon: paths of this system use both.
  for (const char* p = part; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  for (int i = 0; i < 31 && base[i]; ++i)
    out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(base[i])));
}

// Draws 7-bit values and throws away those that are not capital letters, which gives each of the
// 26 letters the same share where a remainder would favour some. About five draws are needed per
// letter. The name is not checked against the directory.
void MemFreshName(char out[9]) {
  for (int i = 0; i < 8; ++i) {
    int c;
    do c = LibRandom() & 0x7F;
    while (c < 'A' || c > 'Z');
    out[i] = static_cast<char>(c);
  }
  out[8] = 0;
}

// Storage in the fixed and variable heaps lies inside one big block, so it must not be passed to
// free; clearing the entry is all that is done for it here. Global and user storage goes back to
// where it came from first, as the pointer is lost with the entry.
void MemReleaseEntry(MemEntry& e) {
  MemState& m = Mem();
  if (e.space == QAVLEN_MEM_GLOBAL) std::free(e.storage);
  if (e.space == QAVLEN_MEM_USER && m.userFree) m.userFree(e.storage);
  e = MemEntry{};
}

}  // namespace qavlen

using namespace qavlen;

namespace {

// Only the file part decides: a pair with a record but an empty file counts as absent, and the
// look-ups then go by handle.
bool Absent(const NamePair* name) { return !name || !name->file[0]; }

// A name pair in the normalised form that entries store, so that plain string comparison is
// enough. Both parts must be equal for a match.
struct Names {
  char file[32], record[32];
  explicit Names(const NamePair* pair) {
    MemNormaliseName(pair ? pair->file : nullptr, file);
    MemNormaliseName(pair ? pair->record : nullptr, record);
  }
  bool Empty() const { return !file[0] && !record[0]; }
  bool Match(const MemEntry& e) const { return !std::strcmp(e.file, file) && !std::strcmp(e.record, record); }
};

// Buffers without a name may exist in any number. A buffer marked to be freed still holds its name
// until its last unlock, so that name cannot be reused before then.
bool NameTaken(const Names& n) {
  if (n.Empty()) return false;
  for (const MemEntry& e : Mem().directory)
    if (e.state != kSlotFree && n.Match(e)) return true;
  return false;
}

// The buffer that holds the handle: one in use, or also one marked to be freed. No two
// buffers hold the same handle, so the walk ends at the first that does.
MemEntry* FindByHandle(uint32_t handle, bool alsoMarked) {
  for (MemEntry& e : Mem().directory)
    if (e.handle == handle && (e.state == kSlotInUse || (alsoMarked && e.state == kSlotToFree))) return &e;
  return nullptr;
}

// The buffer in use named by the pair, or by the handle when the pair is absent.
MemEntry* FindInUse(const NamePair* name, uint32_t handle) {
  if (Absent(name)) return FindByHandle(handle, false);
  Names n(name);
  for (MemEntry& e : Mem().directory)
    if (e.state == kSlotInUse && n.Match(e)) return &e;
  return nullptr;
}

// After 0xFFFFFFFF the count goes on at 1, where old buffers may still live, so each candidate is
// checked against the directory. Marked buffers count as holders too, because their unlock still
// finds them by handle.
uint32_t NewHandle() {
  MemState& m = Mem();
  for (;;) {
    uint32_t h = m.nextHandle;
    m.nextHandle = h == 0xFFFFFFFFu ? 1 : h + 1;
    bool held = false;
    for (const MemEntry& e : m.directory)
      if (e.state != kSlotFree && e.handle == h) held = true;
    if (!held) return h;
  }
}

// Frees an unlocked buffer, or marks a locked one to go at its last unlock.
void FreeOrMark(MemEntry& e) {
  // Whoever holds the lock may still be using the address. Once marked, the buffer is hidden from
  // FindInUse, so it cannot be locked anew, and only an unlock by handle reaches it.
  if (e.Locked())
    e.state = kSlotToFree;
  else
    MemReleaseEntry(e);
}

// Also serves an open that failed half-way: free accepts a null pointer, and clearing the pointers
// makes a second call harmless.
void FreeHeaps() {
  MemState& m = Mem();
  std::free(m.fixedBase);
  std::free(m.variableBase);
  m.fixedBase = m.variableBase = nullptr;
  m.fixedSize = m.variableSize = 0;
}

}  // namespace

extern "C" {

QAVLEN_Result QAVLEN_OpenMEMServices(void) {
  ServiceLock lock(ServiceMutex::Mem);
  FrameState& f = Frame();
  if (f.memActive) return QAVLEN_ERR_MEM_ACTIVE;
  MemState& m = Mem();
  m.fixedSize = Pref(101);
  // At least one byte is asked for, because calloc may answer null for a size of zero and that
  // would look like a failure. fixedSize itself stays 0.
  m.fixedBase = static_cast<uint8_t*>(std::calloc(std::max<uint32_t>(1, m.fixedSize), 1));
  if (!m.fixedBase) {
    FreeHeaps();
    return 302;
  }
  m.variableSize = Pref(102);
  m.variableBase = static_cast<uint8_t*>(std::calloc(std::max<uint32_t>(1, m.variableSize), 1));
  if (!m.variableBase) {
    FreeHeaps();
    return 303;
  }
  try {
    // The directory has a fixed number of slots from here on. A preference too large for memory or
    // for the vector undoes both heaps, so a failed open leaves nothing allocated.
    m.directory.assign(Pref(100), MemEntry{});
  } catch (const std::bad_alloc&) {
    m.directory = {};
    FreeHeaps();
    return 304;
  } catch (const std::length_error&) {
    m.directory = {};
    FreeHeaps();
    return 304;
  }
  // Hooks registered before the open are dropped here, so a caller must register them after it.
  m.userAlloc = nullptr;
  m.userFree = nullptr;
  f.memActive = true;
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_CloseMEMServices(void) {
  ServiceLock lock(ServiceMutex::Mem);
  FrameState& f = Frame();
  if (!f.memActive) return QAVLEN_ERR_MEM_INACTIVE;
  MemState& m = Mem();
  // Held to freeing the global-memory buffers with the directory: nothing could reach them
  // afterwards, so they were lost. User-memory buffers go back with the user's own pool.
  for (MemEntry& e : m.directory)
    if (e.state != kSlotFree && e.space == QAVLEN_MEM_GLOBAL) std::free(e.storage);
  // Locks are not waited for, so addresses handed out earlier are no longer valid. A writer
  // waiting in QAVLEN_LockMEMBuffer sees the cleared memActive when it wakes and gives up.
  m.directory = {};
  FreeHeaps();
  m.userAlloc = nullptr;
  m.userFree = nullptr;
  f.memActive = false;
  return QAVLEN_OK;
}

// Locked buffers are only marked and stay until their last unlock; those already marked are passed
// over.
QAVLEN_Result QAVLEN_ClearMEM(void) {
  ServiceLock lock(ServiceMutex::Mem);
  if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
  for (MemEntry& e : Mem().directory)
    if (e.state == kSlotInUse) FreeOrMark(e);
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_RegMEMUser(QAVLEN_UserAlloc allocate, QAVLEN_UserFree release) {
  ServiceLock lock(ServiceMutex::Mem);
  Mem().userAlloc = allocate;
  Mem().userFree = release;
  return QAVLEN_OK;
}

// All checks and the storage come before the slot is filled, so a failure at any of them leaves no
// half-made entry behind. Space and size are checked even before the mutex, as they need no shared
// state.
QAVLEN_Result QAVLEN_AllocMEMBuffer(const NamePair* name, uint16_t space, uint32_t size, const PurgeSpec* spec,
                                    uint32_t* handle) {
  if (space == 0 || space > 4) return QAVLEN_ERR_MEM_BAD_SPACE;
  if (size == 0) return QAVLEN_ERR_MEM_ZERO_SIZE;
  ServiceLock lock(ServiceMutex::Mem);
  if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
  MemState& m = Mem();
  Names n(name);
  if (NameTaken(n)) return QAVLEN_ERR_MEM_NAME_TAKEN;
  auto slot = std::find_if(m.directory.begin(), m.directory.end(), [](const MemEntry& e) { return e.state == kSlotFree; });
  if (slot == m.directory.end()) return QAVLEN_ERR_MEM_DIRECTORY_FULL;
  size_t index = static_cast<size_t>(slot - m.directory.begin());
  uint8_t* storage = nullptr;
  switch (space) {
    case QAVLEN_MEM_GLOBAL:
      storage = static_cast<uint8_t*>(std::calloc(size, 1));
      if (!storage) return QAVLEN_ERR_MEM_GLOBAL;
      break;
    case QAVLEN_MEM_FIXED:
    case QAVLEN_MEM_VARIABLE:
      storage = MemHeapAllocate(space, size, spec);
      if (!storage) return space == QAVLEN_MEM_FIXED ? QAVLEN_ERR_MEM_FIXED_HEAP : QAVLEN_ERR_MEM_VARIABLE_HEAP;
      break;
    // The range check at the top leaves only user memory for this case. Its contents are whatever
    // the hook returns, while global memory starts zeroed.
    default:
      if (!m.userAlloc) return QAVLEN_ERR_MEM_NO_USER_HOOKS;
      storage = static_cast<uint8_t*>(m.userAlloc(size));
      if (!storage) return QAVLEN_ERR_MEM_USER;
  }
  MemEntry& e = m.directory[index];
  e = MemEntry{};
  e.storage = storage;
  e.size = size;
  e.space = space;
  e.state = kSlotInUse;
  // Without a spec the buffer gets kNeverPurged in both places, so purging is something a caller
  // has to ask for.
  e.spec = spec ? *spec : PurgeSpec{kNeverPurged, kNeverPurged, 0};
  e.lastUseTick = ServiceTicker();
  e.handle = NewHandle();
  std::memcpy(e.file, n.file, 32);
  std::memcpy(e.record, n.record, 32);
  if (handle) *handle = e.handle;
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_FreeMEMBuffer(const NamePair* name, uint32_t handle) {
  ServiceLock lock(ServiceMutex::Mem);
  if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
  MemEntry* e = FindInUse(name, handle);
  if (!e) return QAVLEN_ERR_MEM_NOT_FOUND;
  FreeOrMark(*e);
  return QAVLEN_OK;
}

// A shared lock adds a reader, a write lock sets the writer flag, and the combined flag does both.
// Only writers wait, and only for another writer; readers are let in at once. The flag records no
// thread, so a caller must release its own write lock before it asks for another.
QAVLEN_Result QAVLEN_LockMEMBuffer(const NamePair* name, uint32_t handle, uint32_t flag, void** address) {
  ServiceLock lock(ServiceMutex::Mem);
  if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
  MemEntry* e = FindInUse(name, handle);
  if (!e) return QAVLEN_ERR_MEM_NOT_FOUND;
  if (flag > QAVLEN_LOCK_BOTH) return QAVLEN_ERR_MEM_BAD_LOCK_FLAG;
  if (flag != QAVLEN_LOCK_SHARED) {
    uint32_t held = e->handle;
    while (e->writer) {
      // The mutex is let go during the sleep, otherwise the present writer could never get in to
      // unlock.
      lock.Release();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lock.Retake();
      // Held to looking the buffer up again by its handle: the other writer may have freed
      // it meanwhile, and its slot and storage may belong to another buffer by now.
      if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
      e = FindInUse(nullptr, held);
      if (!e) return QAVLEN_ERR_MEM_NOT_FOUND;
    }
    e->writer = 1;
  }
  if (flag != QAVLEN_LOCK_WRITE) ++e->readers;
  if (address) *address = e->storage;
  return QAVLEN_OK;
}

// The flag must match what is held: one shared unlock takes back one reader. A buffer freed while
// locked can only be unlocked by its handle, since the look-up by name skips marked buffers.
QAVLEN_Result QAVLEN_UnlockMEMBuffer(const NamePair* name, uint32_t handle, uint32_t flag) {
  ServiceLock lock(ServiceMutex::Mem);
  if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
  MemEntry* e = Absent(name) ? FindByHandle(handle, true) : FindInUse(name, handle);
  if (!e) return QAVLEN_ERR_MEM_NOT_FOUND;
  switch (flag) {
    case QAVLEN_LOCK_SHARED:
      if (!e->readers) return QAVLEN_ERR_MEM_NOT_LOCKED;
      --e->readers;
      break;
    case QAVLEN_LOCK_WRITE:
      if (!e->writer) return QAVLEN_ERR_MEM_NOT_LOCKED;
      e->writer = 0;
      break;
    case QAVLEN_LOCK_BOTH:
      // Both holds are checked before either is changed, so a refused unlock leaves the lock as it
      // was.
      if (!e->readers || !e->writer) return QAVLEN_ERR_MEM_NOT_LOCKED;
      --e->readers;
      e->writer = 0;
      break;
    default:
      return QAVLEN_ERR_MEM_BAD_LOCK_FLAG;
  }
  // Only the last unlock gets here. It carries out a free that was put off, or else stamps the
  // time of last use.
  if (!e->Locked()) {
    if (e->state == kSlotToFree)
      MemReleaseEntry(*e);
    else
      e->lastUseTick = ServiceTicker();
  }
  return QAVLEN_OK;
}

// The readers below take the mutex too.
// Held to the lock: a compaction in another thread can move the buffer they read.

QAVLEN_Result QAVLEN_GetMEMBufSize(const NamePair* name, uint32_t handle, uint32_t* size) {
  ServiceLock lock(ServiceMutex::Mem);
  if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
  MemEntry* e = FindInUse(name, handle);
  if (!e) return QAVLEN_ERR_MEM_NOT_FOUND;
  if (size) *size = e->size;
  return QAVLEN_OK;
}

// For global memory the figures are the machine's physical memory; for the other spaces, used is
// the sum of buffer sizes. A heap of 1000 bytes with buffers of 300 and 200 gives 500 used and 500
// free. That free figure is a total and need not be one continuous piece. User memory reports 0
// free, as its pool is not known here.
QAVLEN_Result QAVLEN_GetMEMStatus(uint16_t space, uint32_t* used, uint32_t* free) {
  ServiceLock lock(ServiceMutex::Mem);
  if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
  if (space == 0 || space > 4) return QAVLEN_ERR_INVALID_ARGUMENT;
  uint64_t u = 0, f = 0;
  if (space == QAVLEN_MEM_GLOBAL) {
    // sysconf answers -1 when it cannot tell; the lower bounds keep that from turning into a huge
    // unsigned number.
    uint64_t page = static_cast<uint64_t>(std::max(1L, sysconf(_SC_PAGESIZE)));
    uint64_t total = static_cast<uint64_t>(std::max(0L, sysconf(_SC_PHYS_PAGES))) * page;
    f = static_cast<uint64_t>(std::max(0L, sysconf(_SC_AVPHYS_PAGES))) * page;
    u = total > f ? total - f : 0;
  } else {
    // Buffers marked to be freed are counted, because they occupy their storage until the last
    // unlock.
    for (const MemEntry& e : Mem().directory)
      if (e.state != kSlotFree && e.space == space) u += e.size;
    if (space == QAVLEN_MEM_FIXED) f = Mem().fixedSize - u;
    if (space == QAVLEN_MEM_VARIABLE) f = Mem().variableSize - u;
  }
  // Results are capped at 32 bits: a machine with 16 GiB free reports 0xFFFFFFFF.
  if (used) *used = static_cast<uint32_t>(std::min<uint64_t>(u, 0xFFFFFFFFu));
  if (free) *free = static_cast<uint32_t>(std::min<uint64_t>(f, 0xFFFFFFFFu));
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_GetMEMHandle(const NamePair* name, uint32_t* handle) {
  ServiceLock lock(ServiceMutex::Mem);
  if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
  // Without this test FindInUse would fall back to the handle, and the 0 passed below is not a
  // real one.
  if (Absent(name)) return QAVLEN_ERR_MEM_NOT_FOUND;
  MemEntry* e = FindInUse(name, 0);
  if (!e) return QAVLEN_ERR_MEM_NOT_FOUND;
  if (handle) *handle = e->handle;
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_GetMEMName(uint32_t handle, NamePair* name) {
  ServiceLock lock(ServiceMutex::Mem);
  if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
  MemEntry* e = FindInUse(nullptr, handle);
  if (!e) return QAVLEN_ERR_MEM_NOT_FOUND;
  if (!name) return QAVLEN_ERR_INVALID_ARGUMENT;
  std::memset(name, 0, sizeof *name);
  std::memcpy(name->file, e->file, 32);
  std::memcpy(name->record, e->record, 32);
  return QAVLEN_OK;
}

QAVLEN_Result QAVLEN_SetMEMName(const NamePair* name, uint32_t handle, const NamePair* newName) {
  ServiceLock lock(ServiceMutex::Mem);
  if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
  Names n(newName);
  // The buffer's own present name counts as taken, so renaming it to the same name is refused. An
  // empty new name passes and leaves the buffer reachable by handle only.
  if (NameTaken(n)) return QAVLEN_ERR_MEM_NAME_TAKEN;
  MemEntry* e = FindInUse(name, handle);
  if (!e) return QAVLEN_ERR_MEM_NOT_FOUND;
  std::memcpy(e->file, n.file, 32);
  std::memcpy(e->record, n.record, 32);
  return QAVLEN_OK;
}

// Matches only the start address of a buffer; a pointer into its middle is not found.
QAVLEN_Result QAVLEN_GetMEMPtrHandle(const void* address, uint32_t* handle) {
  ServiceLock lock(ServiceMutex::Mem);
  if (!Frame().memActive) return QAVLEN_ERR_MEM_INACTIVE;
  for (const MemEntry& e : Mem().directory)
    if (e.state == kSlotInUse && e.storage == address) {
      if (handle) *handle = e.handle;
      return QAVLEN_OK;
    }
  return QAVLEN_ERR_MEM_NOT_FOUND;
}

}  // extern "C"
