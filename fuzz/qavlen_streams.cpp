// Fuzz target: the records that streams hand to their link functions. The input is read as a
// voice request and as a sequence list, and drives a multiple server and a driver through a
// network: the list's entries name a few real sounds (chosen by the first byte of each name),
// with their pauses and records as the input gives them.
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datakit/lib/sounds.h"
#include "platform/audio.h"
#include "qavlen/digout/dorecords.h"
#include "qavlen/mixer/mixoutput.h"
#include "qavlen/qavlen.h"

namespace {

std::vector<std::string> sounds;

bool Open() {
  audio::DeviceDesc desc;
  desc.sink = audio::Sink::Null;
  desc.clock = audio::Clock::Manual;
  MixSetOutputDevice(desc);
  if (QAVLEN_SetPref(102, 1u << 21) || QAVLEN_OpenMEMServices() || QAVLEN_OpenLNKServices() ||
      QAVLEN_OpenDOServices(nullptr))
    return false;
  static const std::string dir = "/tmp/kq7-fuzz-streams-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  });
  for (const datakit::SoundSpec& s : datakit::SampleSounds()) {
    if (sounds.size() == 4) break;
    const std::vector<uint8_t> bytes = datakit::SoundFile(s);
    sounds.push_back(dir + "/" + s.name);
    datakit::WriteFile(sounds.back(), bytes.data(), bytes.size());
  }
  return true;
}

uint32_t Buffer(const char* name, const uint8_t* data, size_t size) {
  NamePair pair{};
  std::strcpy(pair.file, name);
  uint32_t handle = 0;
  void* at = nullptr;
  // Whole 8-byte steps, so that the buffers after it stay aligned for their records.
  const uint32_t bytes = uint32_t((size + 8) & ~size_t(7));
  if (QAVLEN_AllocMEMBuffer(&pair, QAVLEN_MEM_VARIABLE, bytes, nullptr, &handle)) return 0;
  QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE, &at);
  std::memset(at, 0, bytes);
  if (size) std::memcpy(at, data, size);
  QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE);
  return handle;
}

LnkObjectRecord Object(uint32_t kind, const char* a, const char* b) {
  LnkObjectRecord o{};
  o.kind = kind;
  std::strcpy(o.a, a);
  std::strcpy(o.b, b);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool opened = Open();
  if (!opened || size > (1u << 16)) return 0;
  DoVoiceSpec spec{};
  DoGetVoiceSpec(data, uint32_t(size), &spec);
  std::vector<uint8_t> list(data, data + size);
  uint32_t count = 0;
  if (DoGetSequenceCount(list.data(), uint32_t(list.size()), &count)) {
    for (uint32_t i = 0; i < count; ++i) {  // names of real sounds, the rest as given
      uint8_t* file = list.data() + 8 + size_t(i) * 260;
      const std::string& path = sounds[file[0] % sounds.size()];
      std::memset(file, 0, 128);
      std::memcpy(file, path.c_str(), path.size());
    }
  }
  const uint32_t listHandle = Buffer("FUZZ.SLS", list.data(), list.size());
  const uint32_t requestHandle = Buffer("FUZZ.WCS", data, size);
  struct {
    uint32_t count = 4;
    LnkObjectRecord objects[4];
  } objects{4,
            {Object(LNKOBJ_RESOURCE, "FUZZ.SLS", ""), Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, "QAVLEN_DOLNK_MULTISERVE"),
             Object(LNKOBJ_RESOURCE, "FUZZ.WCS", ""), Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, "QAVLEN_DOLNK_DRIVE")}};
  struct {
    uint32_t count = 3;
    LnkNetRecord nets[3];
  } nets{3, {{0, 0, 1, 0}, {1, 3, 3, 0}, {2, 0, 3, 1}}};
  uint32_t network = 0;
  if (QAVLEN_CreateLNKNetwork(reinterpret_cast<const LnkObjectList*>(&objects),
                              reinterpret_cast<const LnkNetList*>(&nets), &network) == QAVLEN_OK) {
    if (QAVLEN_InitLNKNetwork(network) == QAVLEN_OK) {
      uint32_t looping = size & 1;
      QAVLEN_SendLNKNetwork(LNKCMD_SETLOOPING, &looping, network);
      for (int i = 0; i < 3; ++i) QAVLEN_SendLNKNetwork(LNKCMD_TICK, nullptr, network);
    }
    QAVLEN_ShutDownLNKNetwork(network);
    QAVLEN_DestroyLNKNetwork(network);
  }
  if (listHandle) QAVLEN_FreeMEMBuffer(nullptr, listHandle);
  if (requestHandle) QAVLEN_FreeMEMBuffer(nullptr, requestHandle);
  return 0;
}
