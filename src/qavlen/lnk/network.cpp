// Link networks: creation from an object list and a net list, the broadcasts that initialise,
// run and shut a network down, commands to one object, and the net and port look-ups that
// functions make while they run.
#include <cstring>
#include <vector>

#include "qavlen/frame/frame.h"
#include "qavlen/lnk/lnk.h"

namespace qavlen {
namespace {

// A buffer of the library locked shared for the length of a scope.
class Locked {
 public:
  explicit Locked(uint32_t handle) : handle_(handle) {
    if (QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED, &address_) != QAVLEN_OK) address_ = nullptr;
  }
  ~Locked() {
    if (address_) QAVLEN_UnlockMEMBuffer(nullptr, handle_, QAVLEN_LOCK_SHARED);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  template <typename T>
  T* As() const { return static_cast<T*>(address_); }

 private:
  uint32_t handle_;
  void* address_ = nullptr;
};

QAVLEN_Result CopyToBuffer(const void* data, size_t bytes, uint32_t* handle) {
  if (bytes > 0xFFFFFFF0u) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (QAVLEN_Result rc = QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_VARIABLE, uint32_t(bytes), nullptr, handle))
    return rc;
  void* at = nullptr;
  if (QAVLEN_Result rc = QAVLEN_LockMEMBuffer(nullptr, *handle, QAVLEN_LOCK_WRITE, &at)) {
    QAVLEN_FreeMEMBuffer(nullptr, *handle);
    return rc;
  }
  std::memcpy(at, data, bytes);
  QAVLEN_UnlockMEMBuffer(nullptr, *handle, QAVLEN_LOCK_WRITE);
  return QAVLEN_OK;
}

// Calls one object's function; the caller holds the LNK mutex and the block locked.
QAVLEN_Result CallObject(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  if (object >= block->objectCount) return QAVLEN_ERR_LNK_BAD_INDEX;
  const uint32_t id = LnkSlots(block)[object].functionId;
  if (id == 0) return QAVLEN_ERR_LNK_NOT_FUNCTION;
  LnkEntry entry = nullptr;
  if (QAVLEN_Result rc = LnkFunctionById(id, &entry)) return rc;
  return entry(command, params, block, object);
}

enum class Broadcast { StopAtFailure, StatefulOnly };

QAVLEN_Result SendAll(uint16_t command, void* params, uint32_t network, Broadcast how) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  Locked b(network);
  auto* block = b.As<LnkNetworkBlock>();
  if (!block) return QAVLEN_ERR_MEM_NOT_FOUND;
  QAVLEN_Result first = QAVLEN_OK;
  for (uint32_t i = 0; i < block->objectCount; ++i) {
    if (LnkSlots(block)[i].functionId == 0) continue;
    if (how == Broadcast::StatefulOnly && LnkSlots(block)[i].stateHandle == 0) continue;
    QAVLEN_Result rc = CallObject(command, params, block, i);
    if (rc == QAVLEN_OK) continue;
    if (how == Broadcast::StopAtFailure) return rc;
    if (!first) first = rc;
  }
  return first;
}

}  // namespace
}  // namespace qavlen

using namespace qavlen;

extern "C" {

QAVLEN_Result QAVLEN_CreateLNKNetwork(const LnkObjectList* objects, const LnkNetList* nets, uint32_t* network) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  if (!objects || !nets || !network) return QAVLEN_ERR_INVALID_ARGUMENT;
  const uint32_t count = objects->count;
  for (uint32_t i = 0; i < count; ++i) {
    const LnkObjectRecord& o = objects->objects[i];
    // Held to names that fit their records: a longer one was cut short without a word.
    if (!LnkNameFits(o.a) || !LnkNameFits(o.b)) return QAVLEN_ERR_LNK_NAME;
    if (o.kind > LNKOBJ_CONSTVALUE) return QAVLEN_ERR_INVALID_ARGUMENT;
  }
  // Held to nets that name objects of the list: a net naming a missing object sent its
  // functions reading past the list.
  for (uint32_t i = 0; i < nets->count; ++i)
    if (nets->nets[i].objectA >= count || nets->nets[i].objectB >= count) return QAVLEN_ERR_LNK_BAD_INDEX;
  for (uint32_t i = 0; i < count; ++i) {
    const LnkObjectRecord& o = objects->objects[i];
    if (o.kind == LNKOBJ_FUNCTION)
      if (QAVLEN_Result rc = QAVLEN_AddLNK(o.a, o.b, nullptr)) return rc;
  }
  uint32_t objectsHandle = 0, netsHandle = 0, blockHandle = 0;
  if (QAVLEN_Result rc = CopyToBuffer(objects, sizeof(uint32_t) + size_t(count) * sizeof(LnkObjectRecord),
                                      &objectsHandle))
    return rc;
  if (QAVLEN_Result rc = CopyToBuffer(nets, sizeof(uint32_t) + size_t(nets->count) * sizeof(LnkNetRecord),
                                      &netsHandle)) {
    QAVLEN_FreeMEMBuffer(nullptr, objectsHandle);
    return rc;
  }
  std::vector<uint8_t> image(sizeof(LnkNetworkBlock) + size_t(count) * sizeof(LnkObjectSlot), 0);
  auto* block = reinterpret_cast<LnkNetworkBlock*>(image.data());
  block->objectsHandle = objectsHandle;
  block->netsHandle = netsHandle;
  block->objectCount = count;
  QAVLEN_Result rc = QAVLEN_OK;
  for (uint32_t i = 0; i < count && !rc; ++i) {
    const LnkObjectRecord& o = objects->objects[i];
    if (o.kind == LNKOBJ_FUNCTION) rc = LnkFindFunction(o.a, o.b, &LnkSlots(block)[i].functionId);
  }
  if (!rc) rc = CopyToBuffer(image.data(), image.size(), &blockHandle);
  if (rc) {
    QAVLEN_FreeMEMBuffer(nullptr, netsHandle);
    QAVLEN_FreeMEMBuffer(nullptr, objectsHandle);
    return rc;
  }
  *network = blockHandle;
  return QAVLEN_OK;
}

// Held to freeing what a network still holds: a network destroyed without its shut-down (as
// after a failed initialisation) left every function's state and a driver's voice behind.
QAVLEN_Result QAVLEN_DestroyLNKNetwork(uint32_t network) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  SendAll(LNKCMD_SHUTDOWN, nullptr, network, Broadcast::StatefulOnly);
  uint32_t objectsHandle = 0, netsHandle = 0;
  {
    Locked b(network);
    auto* block = b.As<LnkNetworkBlock>();
    if (!block) return QAVLEN_ERR_MEM_NOT_FOUND;
    objectsHandle = block->objectsHandle;
    netsHandle = block->netsHandle;
    // A function removed from the directory cannot shut itself down: its state goes here.
    for (uint32_t i = 0; i < block->objectCount; ++i) {
      LnkObjectSlot& s = LnkSlots(block)[i];
      if (!s.stateHandle) continue;
      QAVLEN_UnlockMEMBuffer(nullptr, s.stateHandle, QAVLEN_LOCK_BOTH);
      QAVLEN_FreeMEMBuffer(nullptr, s.stateHandle);
      s.stateHandle = 0;
      s.state = nullptr;
    }
  }
  QAVLEN_FreeMEMBuffer(nullptr, objectsHandle);
  QAVLEN_FreeMEMBuffer(nullptr, netsHandle);
  return QAVLEN_FreeMEMBuffer(nullptr, network);
}

QAVLEN_Result QAVLEN_InitLNKNetwork(uint32_t network) {
  return SendAll(LNKCMD_INIT, nullptr, network, Broadcast::StopAtFailure);
}

// Held to shutting down every function that holds state, also after a partial initialisation
// (the broadcast stopped at the first function without state and left the rest behind).
QAVLEN_Result QAVLEN_ShutDownLNKNetwork(uint32_t network) {
  return SendAll(LNKCMD_SHUTDOWN, nullptr, network, Broadcast::StatefulOnly);
}

QAVLEN_Result QAVLEN_SendLNKNetwork(uint16_t command, void* params, uint32_t network) {
  return SendAll(command, params, network, Broadcast::StopAtFailure);
}

QAVLEN_Result QAVLEN_SendLNKNetFunc(uint16_t command, void* params, uint32_t network, uint32_t object) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  Locked b(network);
  auto* block = b.As<LnkNetworkBlock>();
  if (!block) return QAVLEN_ERR_MEM_NOT_FOUND;
  return CallObject(command, params, block, object);
}

QAVLEN_Result QAVLEN_TalkLNKNetFunc(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  if (!block) return QAVLEN_ERR_INVALID_ARGUMENT;
  return CallObject(command, params, block, object);
}

QAVLEN_Result QAVLEN_FindLNKNet(LnkNetworkBlock* block, uint32_t nth, uint32_t object, uint32_t port,
                                uint32_t* otherObject, uint32_t* otherPort) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  if (!block) return QAVLEN_ERR_INVALID_ARGUMENT;
  Locked n(block->netsHandle);
  auto* nets = n.As<LnkNetList>();
  if (!nets) return QAVLEN_ERR_MEM_NOT_FOUND;
  uint32_t seen = 0;
  for (uint32_t i = 0; i < nets->count; ++i) {
    const LnkNetRecord& r = nets->nets[i];
    const uint32_t sides[2][4] = {{r.objectA, r.portA, r.objectB, r.portB}, {r.objectB, r.portB, r.objectA, r.portA}};
    for (const auto& s : sides) {
      if (s[0] != object || s[1] != port) continue;
      if (seen++ != nth) continue;
      if (otherObject) *otherObject = s[2];
      if (otherPort) *otherPort = s[3];
      return QAVLEN_OK;
    }
  }
  return QAVLEN_ERR_LNK_NO_NET;
}

QAVLEN_Result QAVLEN_GetLNKPort(LnkNetworkBlock* block, uint32_t object, uint32_t port, LnkPortRecord* record) {
  ServiceLock lock(ServiceMutex::Lnk);
  if (!Frame().lnkActive) return QAVLEN_ERR_LNK_INACTIVE;
  if (!block || !record) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (object >= block->objectCount) return QAVLEN_ERR_LNK_BAD_INDEX;
  LnkObjectRecord o{};
  {
    Locked l(block->objectsHandle);
    auto* objects = l.As<LnkObjectList>();
    if (!objects) return QAVLEN_ERR_MEM_NOT_FOUND;
    o = objects->objects[object];
  }
  uint32_t count = 0;
  if (QAVLEN_Result rc = QAVLEN_SendLNKFunc(&o, LNKCMD_PORTCOUNT, &count)) return rc;
  if (port >= count) return QAVLEN_ERR_LNK_NO_PORT;
  std::vector<uint8_t> table(sizeof(uint32_t) + size_t(count) * sizeof(LnkPortRecord), 0);
  if (QAVLEN_Result rc = QAVLEN_SendLNKFunc(&o, LNKCMD_PORTS, table.data())) return rc;
  *record = reinterpret_cast<LnkPortList*>(table.data())->ports[port];
  return QAVLEN_OK;
}

}  // extern "C"
