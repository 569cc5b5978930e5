// Sound groups: defined by name with a value (which ranks groups when one takes a voice of
// another) and a most number of voices; the implicit group "QAVLEN_NOGROUP" has no limits.
#include <cstring>

#include "qavlen/digout/dostate.h"
#include "qavlen/mixer/frame_link.h"

namespace {

// Keeps the defined groups as one array in a locked memory buffer, reached through the shared
// Digout state. Defining a new name replaces the array with one a record longer, and lookups copy
// the record out. Find takes no lock itself: its callers hold groupsLock, and its pointer is good
// only while they do.
DoGroupRecord* Find(DigoutState& d, const char* name) {
  for (uint32_t i = 0; i < d.groupCount; ++i)
    if (std::strncmp(d.groups[i].name, name, sizeof d.groups[i].name) == 0) return &d.groups[i];
  return nullptr;
}

}  // namespace

void DoForgetGroups() {
  DigoutState& d = Digout();
  std::lock_guard<std::mutex> g(d.groupsLock);
  if (d.groupsHandle) qav::FreeLockedBuffer(d.groupsHandle);
  d.groupsHandle = 0;
  d.groups = nullptr;
  d.groupCount = 0;
}

extern "C" {

QAVLEN_Result QAVLEN_DefineDOGroup(const DoGroupRecord* group) {
  if (!group) return 101;
  DigoutState& d = Digout();
  std::lock_guard<std::mutex> g(d.groupsLock);
  // A known name is updated in place, so names stay unique and the count does not change.
  if (DoGroupRecord* old = Find(d, group->name)) {
    old->value = group->value;
    old->maxVoices = group->maxVoices;
    return 0;
  }
  uint32_t handle = 0;
  uint8_t* address = nullptr;
  // The longer array is ready before the old one is freed, so a failed allocation leaves the
  // existing groups as they were.
  if (uint32_t rc = qav::AllocLockedBuffer(3, (d.groupCount + 1) * sizeof(DoGroupRecord), &handle, &address))
    return rc;
  auto* groups = reinterpret_cast<DoGroupRecord*>(address);
  if (d.groupCount) std::memcpy(groups, d.groups, d.groupCount * sizeof(DoGroupRecord));
  groups[d.groupCount] = *group;
  groups[d.groupCount].name[sizeof group->name - 1] = 0;
  if (d.groupsHandle) qav::FreeLockedBuffer(d.groupsHandle);
  d.groupsHandle = handle;
  d.groups = groups;
  ++d.groupCount;
  return 0;
}

QAVLEN_Result QAVLEN_GetDOGroup(const char* name, DoGroupRecord* out) {
  if (!name || !out) return 101;
  // Answered without the lock or the array, so this name is found even when no group was defined.
  if (std::strncmp(name, QAVLEN_NOGROUP, 32) == 0) {
    std::memset(out, 0, sizeof *out);
    std::strcpy(out->name, QAVLEN_NOGROUP);
    out->value = 0xFFFFFFFFu;
    out->maxVoices = 0;
    return 0;
  }
  DigoutState& d = Digout();
  std::lock_guard<std::mutex> g(d.groupsLock);
  const DoGroupRecord* found = Find(d, name);
  if (!found) return 613;
  std::memcpy(out->name, found->name, sizeof out->name);
  out->value = found->value;
  out->maxVoices = found->maxVoices;
  return 0;
}

}  // extern "C"
