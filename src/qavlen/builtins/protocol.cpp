// The pieces of the link-function protocol that every built-in function uses.
#include "qavlen/builtins/protocol.h"

#include "qavlen/builtins/resources.h"

#include <algorithm>

namespace qavlen {

// Carries the steps that link functions share, from describing themselves to reading their inputs.
// LnkDescribe answers the name and port queries and returns true, with an error in rc when params
// is null; false leaves the command to the caller. State is allocated, filled by a resolve step
// and attached to the object's slot only on success. Resolving follows the net on a port to its
// far end, checks what stands there and records it in an LnkInput. LnkReadInput and LnkSetNamed
// later refresh the value, while constants are read once.
bool LnkDescribe(uint16_t command, void* params, const char* displayName, const PortSpec* ports, uint32_t count,
                 QAVLEN_Result* rc) {
  switch (command) {
    case LNKCMD_NAME:
      if (params) std::strcpy(static_cast<char*>(params), displayName);
      break;
    case LNKCMD_PORTCOUNT:
      if (params) *static_cast<uint32_t*>(params) = count;
      break;
    case LNKCMD_PORTS:
      if (params) {
        auto* list = static_cast<LnkPortList*>(params);
        list->count = count;
        for (uint32_t i = 0; i < count; ++i) {
          LnkPortRecord& r = list->ports[i];
          // Clearing the record first leaves a zero byte after a name that is cut to fit.
          r = LnkPortRecord{};
          r.type = ports[i].type;
          r.accepts = ports[i].accepts;
          std::strncpy(r.name, ports[i].name, sizeof r.name - 1);
        }
      }
      break;
    default:
      return false;
  }
  *rc = params ? QAVLEN_OK : QAVLEN_ERR_INVALID_ARGUMENT;
  return true;
}

// The buffer stays locked for as long as the state lives, so the pointer can be kept in the slot.
// It is zeroed, so handles and counters start at 0, and a failed lock frees the buffer before
// returning.
QAVLEN_Result LnkNewState(uint32_t bytes, uint32_t* handle, void** state) {
  if (QAVLEN_Result rc = QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_FIXED, bytes, nullptr, handle)) return rc;
  if (QAVLEN_Result rc = QAVLEN_LockMEMBuffer(nullptr, *handle, QAVLEN_LOCK_BOTH, state)) {
    QAVLEN_FreeMEMBuffer(nullptr, *handle);
    return rc;
  }
  std::memset(*state, 0, bytes);
  return QAVLEN_OK;
}

// Undoes LnkNewState but leaves the slot alone, so a state already attached has to be cleared from
// its slot by the caller, as LnkShutDownState does.
void LnkDropState(uint32_t handle) {
  QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_BOTH);
  QAVLEN_FreeMEMBuffer(nullptr, handle);
}

// The object number is used as an index without a check and must be below the block's object
// count.
void LnkKeepState(LnkNetworkBlock* block, uint32_t object, uint32_t handle, void* state) {
  LnkSlots(block)[object].stateHandle = handle;
  LnkSlots(block)[object].state = state;
}

// The caller chooses in none what it means to have no state: the pulse oscillator passes
// QAVLEN_OK, the multiple server an error. Clearing the slot makes a second shutdown return none
// instead of freeing twice.
QAVLEN_Result LnkShutDownState(LnkNetworkBlock* block, uint32_t object, QAVLEN_Result none) {
  if (!block || object >= block->objectCount) return none;
  LnkObjectSlot& s = LnkSlots(block)[object];
  if (!s.stateHandle) return none;
  LnkDropState(s.stateHandle);
  s.stateHandle = 0;
  s.state = nullptr;
  return QAVLEN_OK;
}

// While resolve runs, the slot is still empty, and an error from it drops the state. Anything else
// that resolve has allocated is its own to release before it returns the error.
QAVLEN_Result LnkInitState(LnkNetworkBlock* block, uint32_t object, uint32_t bytes,
                           const std::function<QAVLEN_Result(void* state)>& resolve) {
  if (!block) return QAVLEN_ERR_INVALID_ARGUMENT;
  if (LnkStateOf<void>(block, object)) return QAVLEN_ERR_NET_ALREADY_INITIALISED;
  uint32_t handle = 0;
  void* state = nullptr;
  if (QAVLEN_Result rc = LnkNewState(bytes, &handle, &state)) return rc;
  if (QAVLEN_Result rc = resolve(state)) {
    LnkDropState(handle);
    return rc;
  }
  LnkKeepState(block, object, handle, state);
  return QAVLEN_OK;
}

// Copies the record out while the list is locked, so the caller's copy remains valid after the
// unlock. A null block, a number out of range and a failed lock all give false.
bool LnkObjectAt(LnkNetworkBlock* block, uint32_t object, LnkObjectRecord* out) {
  if (!block || object >= block->objectCount) return false;
  void* at = nullptr;
  if (QAVLEN_LockMEMBuffer(nullptr, block->objectsHandle, QAVLEN_LOCK_SHARED, &at)) return false;
  *out = static_cast<LnkObjectList*>(at)->objects[object];
  QAVLEN_UnlockMEMBuffer(nullptr, block->objectsHandle, QAVLEN_LOCK_SHARED);
  return true;
}

// Follows only the first net on the port (number 0); a caller that must see them all has to count
// through QAVLEN_FindLNKNet itself.
bool LnkFarEnd(LnkNetworkBlock* block, uint32_t object, uint32_t port, uint32_t* farObject, uint32_t* farPort) {
  return QAVLEN_FindLNKNet(block, 0, object, port, farObject, farPort) == QAVLEN_OK;
}

// One matching bit is enough, and a port that cannot be looked up counts as no match. This tests
// what the port is; LnkFarAccepts tests what it takes.
bool LnkFarType(LnkNetworkBlock* block, uint32_t farObject, uint32_t farPort, uint32_t bits) {
  LnkPortRecord r{};
  return QAVLEN_GetLNKPort(block, farObject, farPort, &r) == QAVLEN_OK && (r.type & bits);
}

bool LnkFarAccepts(LnkNetworkBlock* block, uint32_t farObject, uint32_t farPort, uint32_t bits) {
  LnkPortRecord r{};
  return QAVLEN_GetLNKPort(block, farObject, farPort, &r) == QAVLEN_OK && (r.accepts & bits);
}

namespace {
NamePair PairOf(const LnkObjectRecord& o) {
  NamePair p{};
  std::memcpy(p.file, o.a, 63);
  std::memcpy(p.record, o.b, 63);
  return p;
}
}  // namespace

// Prefers a copy already in memory, in which case space is not used. When loaded comes back true
// the caller owns the handle and must free it.
QAVLEN_Result LnkResourceHandle(const LnkObjectRecord& object, uint16_t space, uint32_t* handle, bool* loaded) {
  const NamePair pair = PairOf(object);
  *loaded = false;
  if (QAVLEN_GetMEMHandle(&pair, handle) == QAVLEN_OK) return QAVLEN_OK;
  if (QAVLEN_Result rc = QAVLEN_LoadResource(&pair, space, nullptr, handle)) return rc;
  *loaded = true;
  return QAVLEN_OK;
}

QAVLEN_Result LnkResolveResource(LnkNetworkBlock* block, uint32_t object, uint32_t port, LnkObjectRecord* resource,
                                 uint32_t* farObject, uint32_t* farPort) {
  if (!LnkFarEnd(block, object, port, farObject, farPort)) return QAVLEN_ERR_NET_REQUIRED_PORT;
  if (!LnkObjectAt(block, *farObject, resource) || resource->kind != LNKOBJ_RESOURCE) return QAVLEN_ERR_NET_INCOMPATIBLE;
  return QAVLEN_OK;
}

// The pointer passed to read is valid only during that call, so read must copy or parse what it
// needs. Its result becomes the result here, after the unlock and the free of a resource loaded
// for this purpose.
QAVLEN_Result LnkReadResource(const LnkObjectRecord& object, uint16_t space,
                              const std::function<QAVLEN_Result(const uint8_t*, uint32_t)>& read) {
  uint32_t handle = 0;
  bool loaded = false;
  if (QAVLEN_Result rc = LnkResourceHandle(object, space, &handle, &loaded)) return rc;
  uint32_t size = 0;
  void* at = nullptr;
  QAVLEN_Result rc = QAVLEN_GetMEMBufSize(nullptr, handle, &size);
  if (!rc) rc = QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED, &at);
  if (!rc) {
    rc = read(static_cast<const uint8_t*>(at), size);
    QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED);
  }
  if (loaded) QAVLEN_FreeMEMBuffer(nullptr, handle);
  return rc;
}

QAVLEN_Result LnkReadConstant(const LnkObjectRecord& object, uint32_t* value) {
  return LnkReadResource(object, QAVLEN_MEM_FIXED,
                         [value](const uint8_t* data, uint32_t size) { return LnkParsePreset(data, size, value); });
}

// An optional port without a net succeeds and leaves the input in its default form. A function is
// only noted here and asked for its value later, a named value supplies just its name, and a
// constant is read at once. A far end of a kind not in allowed is incompatible.
QAVLEN_Result LnkResolveInput(LnkNetworkBlock* block, uint32_t object, uint32_t port, bool required,
                              uint32_t allowed, LnkInput* in, uint32_t farTypeBits) {
  *in = LnkInput{};
  uint32_t fo = 0, fp = 0;
  if (!LnkFarEnd(block, object, port, &fo, &fp)) return required ? QAVLEN_ERR_NET_REQUIRED_PORT : QAVLEN_OK;
  LnkObjectRecord far{};
  if (!LnkObjectAt(block, fo, &far)) return QAVLEN_ERR_NET_INCOMPATIBLE;
  in->farObject = fo;
  in->farPort = fp;
  if (far.kind == LNKOBJ_FUNCTION && (allowed & uint32_t(InputFrom::Function))) {
    // With farTypeBits given, the far port must be of one of those types; with 0 it must accept
    // LNKPORT_CONTROL_IN instead.
    if (farTypeBits ? !LnkFarType(block, fo, fp, farTypeBits) : !LnkFarAccepts(block, fo, fp, LNKPORT_CONTROL_IN))
      return QAVLEN_ERR_NET_INCOMPATIBLE;
    in->isFunction = 1;
    return QAVLEN_OK;
  }
  if (far.kind == LNKOBJ_NAMEDVALUE && (allowed & uint32_t(InputFrom::Named))) {
    std::memcpy(in->name, far.a, 63);
    return QAVLEN_OK;
  }
  if (far.kind == LNKOBJ_CONSTVALUE && (allowed & uint32_t(InputFrom::Constant)))
    return LnkReadConstant(far, &in->value);
  return QAVLEN_ERR_NET_INCOMPATIBLE;
}

// Both results start as unconnected and are filled in only after every check has passed, so they
// never name a far end that was refused.
QAVLEN_Result LnkResolveFunctionPort(LnkNetworkBlock* block, uint32_t object, uint32_t port, bool required,
                                     uint32_t farAccepts, uint32_t* farObject, uint32_t* farPort) {
  *farObject = *farPort = LNK_UNCONNECTED;
  uint32_t fo = 0, fp = 0;
  if (!LnkFarEnd(block, object, port, &fo, &fp)) return required ? QAVLEN_ERR_NET_REQUIRED_PORT : QAVLEN_OK;
  LnkObjectRecord far{};
  if (!LnkObjectAt(block, fo, &far) || far.kind != LNKOBJ_FUNCTION) return QAVLEN_ERR_NET_INCOMPATIBLE;
  if (!LnkFarAccepts(block, fo, fp, farAccepts)) return QAVLEN_ERR_NET_INCOMPATIBLE;
  *farObject = fo;
  *farPort = fp;
  return QAVLEN_OK;
}

// Constant and named inputs return at once with the value they hold. A function is sent a read for
// the given time, which may lead it to read its own inputs in turn; if it fails, the old value
// stays.
QAVLEN_Result LnkReadInput(LnkNetworkBlock* block, LnkInput* in, uint32_t timeMs) {
  if (!in->isFunction) return QAVLEN_OK;
  LnkControlValue v{in->farPort, timeMs, 0};
  if (QAVLEN_Result rc = QAVLEN_TalkLNKNetFunc(LNKCMD_READ, &v, block, in->farObject)) return rc;
  in->value = v.value;
  return QAVLEN_OK;
}

// One named value may set several inputs that share its name. Inputs without a name are passed
// over.
void LnkSetNamed(LnkInput* inputs, uint32_t count, const LnkNamedValue* value) {
  if (!value || !value->name[0]) return;
  for (uint32_t i = 0; i < count; ++i)
    if (inputs[i].name[0] && strncmp(inputs[i].name, value->name, 64) == 0) inputs[i].value = value->value;
}

}  // namespace qavlen
