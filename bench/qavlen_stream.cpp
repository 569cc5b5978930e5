// A stream's pass: the driver tops an empty 8192-byte voice buffer up from a looping single
// server, 22,050 Hz 16-bit stereo in chunks of 5 ms, the sound loaded in memory beside the same
// sound streamed from its file through the read buffer. "realtime" is seconds of sound moved
// into the voice per second of one core.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "datakit/lib/datakit.h"
#include "datakit/lib/sounds.h"
#include "platform/audio.h"
#include "qavlen/mixer/mixoutput.h"
#include "qavlen/qavlen.h"

namespace {

LnkObjectRecord Object(uint32_t kind, const char* a, const char* b) {
  LnkObjectRecord o{};
  o.kind = kind;
  std::strncpy(o.a, a, sizeof o.a - 1);
  std::strncpy(o.b, b, sizeof o.b - 1);
  return o;
}

// The library open on the null sink, and a sound file of one second.
struct Library {
  std::string path;
  bool ok = false;
  Library() {
    audio::DeviceDesc desc;
    desc.sink = audio::Sink::Null;
    desc.clock = audio::Clock::Manual;
    MixSetOutputDevice(desc);
    QAVLEN_SetPref(102, 1u << 21);
    ok = QAVLEN_OpenMEMServices() == 0 && QAVLEN_OpenLNKServices() == 0 && QAVLEN_OpenDOServices(nullptr) == 0;
    const std::filesystem::path dir = "/tmp/kq7-bench-stream-" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    datakit::SoundSpec s;
    s.name = "BENCH.WAV";
    s.channels = 2;
    s.bits = 16;
    s.frames = 22050;
    const std::vector<uint8_t> bytes = datakit::SoundFile(s);
    path = (dir / s.name).string();
    datakit::WriteFile(path, bytes.data(), bytes.size());
  }
  ~Library() {
    QAVLEN_CloseDOServices();
    QAVLEN_CloseLNKServices();
    QAVLEN_CloseMEMServices();
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  }
};

void BM_StreamPass(benchmark::State& state) {
  static Library library;
  const bool inMemory = state.range(0) != 0;
  if (!library.ok) {
    state.SkipWithError("the library did not open");
    return;
  }
  NamePair name{};
  std::strncpy(name.file, library.path.c_str(), sizeof name.file - 1);
  if (inMemory) QAVLEN_LoadDOWave(&name, QAVLEN_MEM_VARIABLE, nullptr);
  struct {
    uint32_t count = 3;
    LnkObjectRecord objects[3];
  } objects{3,
            {Object(LNKOBJ_RESOURCE, name.file, ""), Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, "QAVLEN_DOLNK_SINGLESERVE"),
             Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, "QAVLEN_DOLNK_DRIVE")}};
  struct {
    uint32_t count = 2;
    LnkNetRecord nets[2];
  } nets{2, {{0, 0, 1, 0}, {1, 3, 2, 0}}};
  uint32_t network = 0, looping = 1;
  uint16_t voice = 0;
  if (QAVLEN_CreateLNKNetwork(reinterpret_cast<const LnkObjectList*>(&objects),
                              reinterpret_cast<const LnkNetList*>(&nets), &network) ||
      QAVLEN_InitLNKNetwork(network) || QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPING, &looping, network, 1) ||
      QAVLEN_SendLNKNetFunc(LNKCMD_GETVOICE, &voice, network, 2)) {
    state.SkipWithError("the network did not start");
    return;
  }
  uint64_t bytes = 0;
  for (auto _ : state) {
    uint32_t size = 0, before = 0, after = 0;
    QAVLEN_ResetMIXVoice(voice);
    QAVLEN_GetMIXBufRoom(voice, &size, &before);
    QAVLEN_SendLNKNetwork(LNKCMD_TICK, nullptr, network);
    QAVLEN_GetMIXBufRoom(voice, &size, &after);
    bytes += before - after;
  }
  QAVLEN_ShutDownLNKNetwork(network);
  QAVLEN_DestroyLNKNetwork(network);
  if (inMemory) QAVLEN_FreeMEMBuffer(&name, 0);
  state.counters["realtime"] = benchmark::Counter(double(bytes) / (22050.0 * 4), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StreamPass)->ArgName("memory")->Arg(1)->Arg(0);

}  // namespace
