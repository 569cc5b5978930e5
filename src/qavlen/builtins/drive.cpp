// The digital audio driver: the sink at the end of a chain of wavesample functions. It owns a
// logical voice and, on each pass of the service thread, pulls chunks from its source into the
// voice's buffer, and writes silence once the source has run out (which lets the service pass
// find the end of a stream).
#include <algorithm>

#include "qavlen/builtins/builtins.h"
#include "qavlen/builtins/wavedata.h"
#include "qavlen/digout/dorecords.h"
#include "qavlen/digout/dostream.h"
#include "qavlen/frame/frame.h"

namespace qavlen {
namespace {

constexpr PortSpec kPorts[2] = {{257, 128, "Wavesample Data Socket"}, {4096, 2048, "Wavecontrol Resource Socket"}};

struct DriveState {
  uint32_t sourceObject, sourcePort;
  LnkPull pull;  // requestedBytes is the chunk size; timeMs the stream time of the next chunk
  uint32_t wavecontrolObject;
  DoVoiceSpec voiceRequest;
  uint32_t fillBufferHandle, fillBufferBytes;
  WaveFormat format;
  uint32_t network;  // the network registered as the voice's stream
};

uint32_t ChunkMs() { return std::clamp<uint32_t>(Pref(308), 1, 20); }

// The bytes of one chunk: the chunk length of samples of every channel. Held to whole frames
// that fit the request's data area: a format of more bytes per chunk (44100 Hz 16-bit stereo
// at 10 ms) overran it, and a chunk of no frame at all was pulled for ever.
uint32_t ChunkBytes(const WaveFormat& f) {
  uint64_t chunk = uint64_t(f.samplesPerSec / (1000 / ChunkMs())) * f.channels;
  if (f.bitsPerSample == 16) chunk *= 2;
  const uint32_t frame = std::max<uint32_t>(1, uint32_t(std::min<uint16_t>(f.channels, 2)) * (f.bitsPerSample == 16 ? 2 : 1));
  const uint32_t most = kLnkDataArea - kLnkDataArea % frame;
  return uint32_t(std::clamp<uint64_t>(chunk, frame, most));
}

void DefaultRequest(DoVoiceSpec* r) {
  *r = DoVoiceSpec{};
  std::strcpy(r->group, QAVLEN_NOGROUP);
  r->priority = r->minimumPriority = 0xFFFFFFFFu;
  r->instanceLimit = static_cast<uint16_t>(Pref(305));
}

// The voice request of the wavecontrol resource: its first bytes, read from its buffer (loaded
// into the fixed heap when absent; it stays there for the next network that names it).
QAVLEN_Result ReadWavecontrol(const LnkObjectRecord& object, DoVoiceSpec* request) {
  uint32_t handle = 0, size = 0;
  bool loaded = false;
  if (QAVLEN_Result rc = LnkResourceHandle(object, QAVLEN_MEM_FIXED, &handle, &loaded)) return rc;
  void* at = nullptr;
  if (QAVLEN_Result rc = QAVLEN_GetMEMBufSize(nullptr, handle, &size)) return rc;
  if (QAVLEN_Result rc = QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED, &at)) return rc;
  // Held to the record's size: a record shorter than a voice request was read past its end.
  const bool ok = DoGetVoiceSpec(static_cast<const uint8_t*>(at), size, request);
  QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_SHARED);
  return ok ? QAVLEN_OK : QAVLEN_ERR_NET_INCOMPATIBLE;
}

QAVLEN_Result Init(LnkNetworkBlock* block, uint32_t object) {
  uint32_t handle = 0;
  void* at = nullptr;
  if (QAVLEN_Result rc = LnkNewState(sizeof(DriveState), &handle, &at)) return rc;
  auto* s = static_cast<DriveState*>(at);
  auto fail = [&](QAVLEN_Result rc) {
    LnkDropState(handle);
    return rc;
  };
  if (QAVLEN_Result rc = LnkResolveData(block, object, 0, QAVLEN_ERR_NET_REQUIRED_PORT, true, LNKPORT_DATA_OUT,
                                        &s->sourceObject, &s->sourcePort))
    return fail(rc);
  uint32_t fo = 0, fp = 0;
  s->wavecontrolObject = LNK_UNCONNECTED;
  DefaultRequest(&s->voiceRequest);
  if (LnkFarEnd(block, object, 1, &fo, &fp)) {
    LnkObjectRecord far{};
    if (!LnkObjectAt(block, fo, &far) || far.kind != LNKOBJ_RESOURCE) return fail(QAVLEN_ERR_NET_INCOMPATIBLE);
    if (QAVLEN_Result rc = ReadWavecontrol(far, &s->voiceRequest)) return fail(rc);
    s->wavecontrolObject = fo;
  }
  if (QAVLEN_Result rc = QAVLEN_TalkLNKNetFunc(LNKCMD_GETFORMAT, &s->format, block, s->sourceObject))
    return fail(rc);
  if (QAVLEN_Result rc = QAVLEN_OpenDOVoice(nullptr, &s->voiceRequest, &s->format, Pref(307))) return fail(rc);
  const uint16_t voice = s->voiceRequest.voice;
  QAVLEN_Result rc = QAVLEN_GetMEMPtrHandle(block, &s->network);
  if (!rc) rc = DoSetStreamNetwork(voice, s->network);
  s->pull.request.requestedBytes = ChunkBytes(s->format);
  s->pull.request.timeMs = 0;
  s->fillBufferBytes = Pref(307);
  if (!rc) rc = QAVLEN_AllocMEMBuffer(nullptr, QAVLEN_MEM_FIXED, s->fillBufferBytes, nullptr, &s->fillBufferHandle);
  if (rc) {
    QAVLEN_CloseDOVoice(voice);
    return fail(rc);
  }
  LnkKeepState(block, object, handle, s);
  return QAVLEN_OK;
}

// One top-up of the voice's buffer, once more than half of it is free.
QAVLEN_Result Fill(DriveState* s, LnkNetworkBlock* block) {
  const uint16_t voice = s->voiceRequest.voice;
  uint32_t bufferBytes = 0, freeBytes = 0;
  if (QAVLEN_Result rc = QAVLEN_GetMIXBufRoom(voice, &bufferBytes, &freeBytes)) return rc;
  if (freeBytes <= bufferBytes / 2) return QAVLEN_OK;
  void* at = nullptr;
  if (QAVLEN_Result rc = QAVLEN_LockMEMBuffer(nullptr, s->fillBufferHandle, QAVLEN_LOCK_BOTH, &at)) return rc;
  auto* fill = static_cast<uint8_t*>(at);
  LnkDataRequest& r = s->pull.request;
  const uint32_t chunk = r.requestedBytes;
  uint32_t gathered = 0, remaining = freeBytes;
  QAVLEN_Result rc = QAVLEN_OK;
  while (remaining > chunk) {
    r.returnedBytes = 0;
    rc = QAVLEN_TalkLNKNetFunc(LNKCMD_TALK, &s->pull, block, s->sourceObject);
    r.timeMs += ChunkMs();
    if (rc == QAVLEN_OK) {
      // Held to what was asked and to the fill buffer: a source that claimed more than the
      // chunk had the excess copied past both.
      const uint32_t got = std::min({r.returnedBytes, chunk, s->fillBufferBytes - gathered});
      std::memcpy(fill + gathered, s->pull.data, got);
      gathered += got;
      remaining = got > remaining ? 0 : remaining - got;
      // Held to a pass that ends: a source that answers with no data was pulled for ever.
      if (got == 0) break;
      continue;
    }
    if (rc != QAVLEN_ERR_NET_OUT_OF_DATA) break;
    rc = QAVLEN_OK;
    if (gathered) {
      rc = QAVLEN_FillMIXBuffer(voice, fill, gathered, nullptr);
      gathered = 0;
    }
    if (!rc) rc = QAVLEN_PadMIXBuffer(voice, chunk, nullptr);
    if (rc) break;
    remaining -= chunk;
  }
  if (!rc && gathered) rc = QAVLEN_FillMIXBuffer(voice, fill, gathered, nullptr);
  QAVLEN_UnlockMEMBuffer(nullptr, s->fillBufferHandle, QAVLEN_LOCK_BOTH);
  return rc;
}

QAVLEN_Result ShutDown(DriveState* s, LnkNetworkBlock* block, uint32_t object) {
  if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
  QAVLEN_Result rc = QAVLEN_OK;
  // Held to a voice that is still this network's: one taken over by another sound (whose taker
  // shut this stream down) is not closed under its new owner.
  if (DoStreamIs(s->voiceRequest.voice, s->network)) rc = QAVLEN_CloseDOVoice(s->voiceRequest.voice);
  // The state goes even when the close fails: nothing is kept that is no longer locked.
  QAVLEN_FreeMEMBuffer(nullptr, s->fillBufferHandle);
  LnkShutDownState(block, object, QAVLEN_ERR_NET_NOT_INITIALISED);
  return rc;
}

}  // namespace

QAVLEN_Result LnkDrive(uint16_t command, void* params, LnkNetworkBlock* block, uint32_t object) {
  QAVLEN_Result rc = QAVLEN_OK;
  if (LnkDescribe(command, params, "Digital Audio Driver", kPorts, 2, &rc)) return rc;
  auto* s = LnkStateOf<DriveState>(block, object);
  switch (command) {
    case LNKCMD_INIT:
      if (!block) return QAVLEN_ERR_INVALID_ARGUMENT;
      if (s) return QAVLEN_ERR_NET_ALREADY_INITIALISED;
      return Init(block, object);
    case LNKCMD_SHUTDOWN:
      return ShutDown(s, block, object);
    case LNKCMD_TICK:
    case LNKCMD_TALK:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      return Fill(s, block);
    case LNKCMD_SETNAMED:
    case LNKCMD_SETLOOPMODE:
    case LNKCMD_SETLOOPING:
    case LNKCMD_SETLOOPS:
      return QAVLEN_OK;
    case LNKCMD_GETFORMAT:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      return LnkGet(params, s->format);
    case LNKCMD_GETVOICE:
      if (!s) return QAVLEN_ERR_NET_NOT_INITIALISED;
      return LnkGet(params, s->voiceRequest.voice);
    default:
      return QAVLEN_ERR_NET_UNKNOWN_COMMAND;
  }
}

}  // namespace qavlen
