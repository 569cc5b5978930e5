// Streams and multi-streams: a sound (or a list of sounds) played without loading it whole,
// through a link network of four objects: the sound (or the list), a wavesample server, the
// voice request and the driver, which owns the voice and keeps its buffer topped up.
#include <cstdio>
#include <cstring>

#include "platform/bytes.h"
#include "qavlen/digout/dorecords.h"
#include "qavlen/digout/dostate.h"
#include "qavlen/digout/dostream.h"
#include "qavlen/frame/frame.h"
#include "qavlen/mem/mem.h"
#include "qavlen/mixer/frame_link.h"

namespace {

constexpr uint32_t kInactive = 600, kVoiceFree = 603, kNotAllocated = 604, kBadVoice = 605, kNoStream = 609;

// Names of the buffers that an open makes: eight random capital letters and an extension.
NamePair FreshName(const char* extension) {
  NamePair n{};
  char letters[9];
  {
    qavlen::ServiceLock lock(qavlen::ServiceMutex::Mem);
    qavlen::MemFreshName(letters);
  }
  std::snprintf(n.file, sizeof n.file, "%s.%s", letters, extension);
  return n;
}

// A named buffer of `bytes` bytes without a purge spec, written under a write lock.
template <typename Write>
uint32_t MakeBuffer(const NamePair& name, uint16_t space, uint32_t bytes, Write write) {
  uint32_t handle = 0;
  if (uint32_t rc = QAVLEN_AllocMEMBuffer(&name, space, bytes, nullptr, &handle)) return rc;
  void* at = nullptr;
  if (uint32_t rc = QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE, &at)) {
    QAVLEN_FreeMEMBuffer(nullptr, handle);
    return rc;
  }
  write(static_cast<uint8_t*>(at));
  QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE);
  return 0;
}

LnkObjectRecord Object(uint32_t kind, const char* a, const char* b) {
  LnkObjectRecord o{};
  o.kind = kind;
  std::strncpy(o.a, a, sizeof o.a - 1);
  std::strncpy(o.b, b, sizeof o.b - 1);
  return o;
}

// Whether a name pair fits the name parts of an object record.
bool FitsObject(const NamePair& n) {
  return strnlen(n.file, sizeof n.file) < sizeof(LnkObjectRecord::a) &&
         strnlen(n.record, sizeof n.record) < sizeof(LnkObjectRecord::b);
}

uint32_t NameVoice(uint16_t voice, const NamePair& name) {
  if (voice >= DoVoicesInUse()) return kBadVoice;
  qav::Held held(qav::Mutex::Do);
  DoVoiceRecord& r = Digout().voices[voice];
  BusyRaised busy(r);
  if (VoiceState(r) == 0) return kNotAllocated;
  std::memcpy(&r.name, &name, sizeof r.name);
  r.name.file[sizeof r.name.file - 1] = r.name.record[sizeof r.name.record - 1] = 0;
  // Stored as the voice search compares it.
  for (char* c = r.name.file; *c; ++c)
    if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
  return 0;
}

// Builds, initialises and primes the network of a stream. `source` is object 0 (the sound or
// the ".SLS" list), `list` the list's buffer name (freed with the ".WCS" buffer) or null.
uint32_t OpenNetwork(const NamePair& source, const char* server, const NamePair* list, DoVoiceSpec* request,
                     uint32_t* network) {
  const NamePair wcs = FreshName("WCS");
  auto freeBuffers = [&] {
    QAVLEN_FreeMEMBuffer(&wcs, 0);
    if (list) QAVLEN_FreeMEMBuffer(list, 0);
  };
  if (uint32_t rc = MakeBuffer(wcs, QAVLEN_MEM_FIXED, kVoiceSpecBytes,
                               [&](uint8_t* p) { DoPutVoiceSpec(p, *request); })) {
    if (list) QAVLEN_FreeMEMBuffer(list, 0);
    return rc;
  }
  struct {
    uint32_t count = 4;
    LnkObjectRecord objects[4];
  } objects{4,
            {Object(LNKOBJ_RESOURCE, source.file, source.record), Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, server),
             Object(LNKOBJ_RESOURCE, wcs.file, ""), Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, "QAVLEN_DOLNK_DRIVE")}};
  struct {
    uint32_t count = 3;
    LnkNetRecord nets[3];
  } nets{3, {{0, 0, 1, 0}, {1, 3, 3, 0}, {2, 0, 3, 1}}};
  uint32_t net = 0;
  if (uint32_t rc = QAVLEN_CreateLNKNetwork(reinterpret_cast<const LnkObjectList*>(&objects),
                                            reinterpret_cast<const LnkNetList*>(&nets), &net)) {
    freeBuffers();
    return rc;
  }
  if (uint32_t rc = QAVLEN_InitLNKNetwork(net)) {
    QAVLEN_DestroyLNKNetwork(net);
    freeBuffers();
    return rc;
  }
  freeBuffers();
  uint32_t loopMode = 0, looping = request->user;
  uint32_t rc = QAVLEN_SendLNKNetwork(LNKCMD_SETLOOPMODE, &loopMode, net);
  if (!rc) rc = QAVLEN_SendLNKNetwork(LNKCMD_SETLOOPING, &looping, net);
  if (!rc) rc = QAVLEN_SendLNKNetFunc(LNKCMD_GETVOICE, &request->voice, net, 3);
  if (!rc) {
    *network = net;
    rc = NameVoice(request->voice, list ? *list : source);
  }
  if (!rc) rc = QAVLEN_SendLNKNetFunc(LNKCMD_TALK, nullptr, net, 3);
  if (rc) {
    QAVLEN_ShutDownLNKNetwork(net);
    QAVLEN_DestroyLNKNetwork(net);
  }
  return rc;
}

}  // namespace

uint32_t DoSetStreamNetwork(uint16_t voice, uint32_t network) {
  if (voice >= DoVoicesInUse()) return kBadVoice;
  DoVoiceRecord& r = Digout().voices[voice];
  BusyRaised busy(r);
  if (VoiceState(r) == 0) return kNotAllocated;
  std::atomic_ref<uint32_t>(r.streamNetwork).store(network);
  return 0;
}

bool DoStreamIs(uint16_t voice, uint32_t network) {
  if (voice >= DoVoicesInUse() || !Digout().active.load()) return false;
  qav::Held held(qav::Mutex::Do);
  DoVoiceRecord& r = Digout().voices[voice];
  return VoiceState(r) != 0 && std::atomic_ref<uint32_t>(r.streamNetwork).load() == network;
}

extern "C" {

QAVLEN_Result QAVLEN_OpenDOStream(const NamePair* sound, DoVoiceSpec* request, uint32_t* network) {
  if (!Digout().active.load()) return kInactive;
  if (!sound || !request || !network) return QAVLEN_ERR_INVALID_ARGUMENT;
  // Held to names that fit the network's records: a longer one was cut short and named
  // another sound.
  if (!FitsObject(*sound)) return QAVLEN_ERR_LNK_NAME;
  return OpenNetwork(*sound, "QAVLEN_DOLNK_SINGLESERVE", nullptr, request, network);
}

QAVLEN_Result QAVLEN_OpenDOMultiStream(const DoSequenceList* list, DoVoiceSpec* request, uint32_t* network) {
  if (!Digout().active.load()) return kInactive;
  if (!list || !request || !network || list->count > kSequenceMaxEntries) return QAVLEN_ERR_INVALID_ARGUMENT;
  const NamePair sls = FreshName("SLS");
  const uint32_t count = list->count;
  if (uint32_t rc = MakeBuffer(sls, QAVLEN_MEM_VARIABLE, count * kSequenceEntryBytes + 264, [&](uint8_t* p) {
        std::memset(p, 0, count * kSequenceEntryBytes + 264);
        PutLeU32(p, count);
        for (uint32_t i = 0; i < count; ++i) DoPutSequenceEntry(p, i, list->entries[i].pauseMs, list->entries[i].sound);
      }))
    return rc;
  return OpenNetwork(sls, "QAVLEN_DOLNK_MULTISERVE", &sls, request, network);
}

QAVLEN_Result QAVLEN_CloseDOStream(uint16_t voice) {
  DigoutState& d = Digout();
  if (!d.active.load()) return kInactive;
  if (voice >= DoVoicesInUse()) return kBadVoice;
  DoVoiceRecord& r = d.voices[voice];
  uint32_t network = 0;
  {
    BusyRaised busy(r);
    if (VoiceState(r) == 0) return kVoiceFree;
    network = std::atomic_ref<uint32_t>(r.streamNetwork).load();
    if (network == 0) return kNoStream;
  }
  if (QAVLEN_Result rc = QAVLEN_ShutDownLNKNetwork(network)) return rc;
  return QAVLEN_DestroyLNKNetwork(network);
}

}  // extern "C"
