// Deferred operations: a wave load, a stream open or a multi-stream open run on a worker
// thread of its own from a copy of the caller's records, reported through the caller's
// callback on that thread.
#include <cstring>
#include <system_error>
#include <thread>

#include "qavlen/qavlen.h"

namespace {

constexpr uint32_t kNoWorker = 614;

struct LoadBlock {
  NamePair name;
  uint16_t space;
  PurgeSpec spec;
  QAVLEN_DeferredCallback callback;
};

struct StreamBlock {
  NamePair sound;
  DoVoiceSpec request;
  QAVLEN_DeferredCallback callback;
};

// A multi-stream block: this header, then the list (count and entries).
struct MultiBlock {
  DoVoiceSpec request;
  QAVLEN_DeferredCallback callback;
};

// Heap buffers are aligned to 4 bytes only: the blocks are copied in and out byte-wise.
template <typename Block>
uint32_t MakeBlock(uint16_t space, const Block& block, const void* tail, uint32_t tailBytes, uint32_t* handle) {
  if (uint32_t rc = QAVLEN_AllocMEMBuffer(nullptr, space, uint32_t(sizeof block) + tailBytes, nullptr, handle))
    return rc;
  void* at = nullptr;
  if (uint32_t rc = QAVLEN_LockMEMBuffer(nullptr, *handle, QAVLEN_LOCK_WRITE, &at)) {
    QAVLEN_FreeMEMBuffer(nullptr, *handle);
    return rc;
  }
  std::memcpy(at, &block, sizeof block);
  if (tailBytes) std::memcpy(static_cast<uint8_t*>(at) + sizeof block, tail, tailBytes);
  QAVLEN_UnlockMEMBuffer(nullptr, *handle, QAVLEN_LOCK_WRITE);
  return 0;
}

uint32_t StartWorker(void (*work)(uint32_t), uint32_t handle) {
  try {
    std::thread(work, handle).detach();
  } catch (const std::system_error&) {
    // Held to freeing the request: a worker that could not start left its block behind.
    QAVLEN_FreeMEMBuffer(nullptr, handle);
    return kNoWorker;
  }
  return 0;
}

// Locks a block for its worker; null when it cannot (the worker then ends at once).
uint8_t* TakeBlock(uint32_t handle) {
  void* at = nullptr;
  return QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED, &at) ? nullptr : static_cast<uint8_t*>(at);
}

// The block goes before the callback: once it is called, the worker holds nothing more.
void DropBlock(uint32_t handle) {
  QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED);
  QAVLEN_FreeMEMBuffer(nullptr, handle);
}

void LoadWorker(uint32_t handle) {
  const uint8_t* at = TakeBlock(handle);
  if (!at) return;
  LoadBlock b;
  std::memcpy(&b, at, sizeof b);
  const uint32_t rc = QAVLEN_LoadDOWave(&b.name, b.space, &b.spec);
  uint32_t wave = 0;
  if (b.callback && QAVLEN_GetMEMHandle(&b.name, &wave) != 0) wave = 0;
  DropBlock(handle);
  if (b.callback) b.callback(QAVLEN_DEFERRED_LOAD, rc, wave, 0);
}

void StreamWorker(uint32_t handle) {
  const uint8_t* at = TakeBlock(handle);
  if (!at) return;
  StreamBlock b;
  std::memcpy(&b, at, sizeof b);
  uint32_t network = 0;
  const uint32_t rc = QAVLEN_OpenDOStream(&b.sound, &b.request, &network);
  DropBlock(handle);
  if (b.callback) b.callback(QAVLEN_DEFERRED_STREAM, rc, b.request.voice, rc ? 0 : network);
}

void MultiWorker(uint32_t handle) {
  const uint8_t* at = TakeBlock(handle);
  if (!at) return;
  MultiBlock b;
  std::memcpy(&b, at, sizeof b);
  uint32_t network = 0;
  const auto* list = reinterpret_cast<const DoSequenceList*>(at + sizeof b);
  const uint32_t rc = QAVLEN_OpenDOMultiStream(list, &b.request, &network);
  DropBlock(handle);
  if (b.callback) b.callback(QAVLEN_DEFERRED_MULTISTREAM, rc, b.request.voice, rc ? 0 : network);
}

}  // namespace

extern "C" {

QAVLEN_Result QAVLEN_LoadDOWave_Deferred(const NamePair* name, uint16_t space, const PurgeSpec* spec,
                                         QAVLEN_DeferredCallback callback) {
  if (!name) return QAVLEN_ERR_INVALID_ARGUMENT;
  LoadBlock b{*name, space, spec ? *spec : PurgeSpec{0xFFFFFFFFu, 0xFFFFFFFFu, 0}, callback};
  uint32_t handle = 0;
  if (uint32_t rc = MakeBlock(QAVLEN_MEM_FIXED, b, nullptr, 0, &handle)) return rc;
  return StartWorker(LoadWorker, handle);
}

QAVLEN_Result QAVLEN_OpenDOStream_Deferred(const NamePair* sound, const DoVoiceSpec* request,
                                           QAVLEN_DeferredCallback callback) {
  if (!sound || !request) return QAVLEN_ERR_INVALID_ARGUMENT;
  StreamBlock b{*sound, *request, callback};
  uint32_t handle = 0;
  if (uint32_t rc = MakeBlock(QAVLEN_MEM_FIXED, b, nullptr, 0, &handle)) return rc;
  return StartWorker(StreamWorker, handle);
}

QAVLEN_Result QAVLEN_OpenDOMultiStream_Deferred(const DoSequenceList* list, const DoVoiceSpec* request,
                                                QAVLEN_DeferredCallback callback) {
  if (!list || !request || list->count > (0xFFFFFFF0u - sizeof(MultiBlock)) / sizeof(DoSequenceEntry) - 1)
    return QAVLEN_ERR_INVALID_ARGUMENT;
  MultiBlock b{*request, callback};
  const uint32_t tail = uint32_t(sizeof(uint32_t) + sizeof(DoSequenceEntry) * list->count);
  uint32_t handle = 0;
  if (uint32_t rc = MakeBlock(QAVLEN_MEM_VARIABLE, b, list, tail, &handle)) return rc;
  return StartWorker(MultiWorker, handle);
}

}  // extern "C"
