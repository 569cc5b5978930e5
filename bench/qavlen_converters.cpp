// The converters and the submixer in a network as the engine sound builds one: pulls of one
// 880-byte chunk (10 ms of 22,050 Hz 16-bit stereo) from a looping server alone, and through
// a volume converter, a pitch converter at 1.5, an amplifier at 0.5 and a submixer of two
// such chains, side by side. "realtime" is seconds of sound pulled per second of one core.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "datakit/lib/lnkdata.h"
#include "datakit/lib/sounds.h"
#include "platform/audio.h"
#include "qavlen/mixer/mixoutput.h"
#include "qavlen/qavlen.h"

namespace {

// Times single pulls at five points of one sound network, to show what each converter adds to a
// bare server. Two looping servers read the same wave: one feeds VOL, the other PITCH and then
// NLA, and both chains meet in MIX. The Bench constructor builds all of it in order and leaves
// ready false if a checked step fails. The runs share that one network, so its state carries over
// between them.
constexpr uint32_t kChunk = 880;

// The pull passes a single pointer, so the request and the room for its samples form one block,
// request first.
struct Pull {
  LnkDataRequest request;
  uint8_t data[kChunk];
};

// The record starts zeroed and at most size - 1 characters are copied, so both strings stay
// terminated; longer ones are cut.
LnkObjectRecord Object(uint32_t kind, const std::string& a, const std::string& b = "") {
  LnkObjectRecord o{};
  o.kind = kind;
  std::strncpy(o.a, a.c_str(), sizeof o.a - 1);
  std::strncpy(o.b, b.c_str(), sizeof o.b - 1);
  return o;
}
LnkObjectRecord Builtin(const char* tag) { return Object(LNKOBJ_FUNCTION, QAVLEN_LNK_INTERNAL, std::string("QAVLEN_DOLNK_") + tag); }

// The network and the objects pulled: 0 a server, 1 VOL, 2 PITCH, 3 NLA, 4 MIX.
struct Bench {
  uint32_t network = 0;
  uint32_t objects[5] = {};
  bool ready = false;

  Bench() {
    QAVLEN_SetPref(101, 1u << 20);
    QAVLEN_SetPref(102, 1u << 21);
    audio::DeviceDesc desc;
    desc.sink = audio::Sink::Null;
    desc.clock = audio::Clock::Manual;
    MixSetOutputDevice(desc);
    // Nonzero means failure, and || stops at the first one, leaving the later services unopened.
    if (QAVLEN_OpenMEMServices() || QAVLEN_OpenDOServices(nullptr) || QAVLEN_OpenLNKServices()) return;
    datakit::SoundSpec spec;
    spec.name = "bench.wav";
    spec.channels = 2;
    spec.bits = 16;
    spec.frames = 22050;
    const std::vector<uint8_t> wave = datakit::SoundFile(spec);
    datakit::WriteFile(path, wave.data(), wave.size());
    // An inverted curve: entry 0 holds 255 and entry 255 holds 0.
    std::array<uint8_t, 256> curve{};
    for (int i = 0; i < 256; ++i) curve[i] = uint8_t(255 - i);
    const std::vector<uint8_t> table = datakit::TableRecord(curve);
    NamePair name{};
    // The same name must appear in the resource object joined to NLA below.
    std::strcpy(name.file, "BENCH.TBL");
    uint32_t handle = 0;
    void* at = nullptr;
    if (QAVLEN_AllocMEMBuffer(&name, QAVLEN_MEM_VARIABLE, uint32_t(table.size()), nullptr, &handle) ||
        QAVLEN_LockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE, &at))
      return;
    std::memcpy(at, table.data(), table.size());
    QAVLEN_UnlockMEMBuffer(nullptr, handle, QAVLEN_LOCK_WRITE);

    datakit::NetworkDescription n;
    // Returns the object's index, which the nets and later calls use as its number: sound is 0,
    // serveA 1, serveB 2.
    auto add = [&n](const LnkObjectRecord& o) {
      n.objects.push_back(o);
      return uint32_t(n.objects.size() - 1);
    };
    auto join = [&n](uint32_t a, uint32_t pa, uint32_t b, uint32_t pb) { n.nets.push_back({a, pa, b, pb}); };
    const uint32_t sound = add(Object(LNKOBJ_RESOURCE, path));
    const uint32_t serveA = add(Builtin("SINGLESERVE")), serveB = add(Builtin("SINGLESERVE"));
    const uint32_t vol = add(Builtin("VOL")), pitch = add(Builtin("PITCH")), nla = add(Builtin("NLA"));
    const uint32_t mix = add(Builtin("MIX")), drive = add(Builtin("DRIVE"));
    join(sound, 0, serveA, 0);
    join(sound, 0, serveB, 0);
    join(serveA, 3, vol, 0);
    join(add(Object(LNKOBJ_NAMEDVALUE, "VOLUME")), 0, vol, 1);
    join(serveB, 3, pitch, 0);
    join(add(Object(LNKOBJ_NAMEDVALUE, "PITCH")), 0, pitch, 1);
    join(pitch, 2, nla, 0);
    join(add(Object(LNKOBJ_RESOURCE, "BENCH.TBL")), 0, nla, 1);
    join(add(Object(LNKOBJ_NAMEDVALUE, "BEND")), 0, nla, 2);
    join(vol, 2, mix, 0);
    join(nla, 3, mix, 1);
    join(mix, 8, drive, 0);
    const std::vector<uint8_t> objects = datakit::ObjectListOf(n), nets = datakit::NetListOf(n);
    if (QAVLEN_CreateLNKNetwork(reinterpret_cast<const LnkObjectList*>(objects.data()),
                                reinterpret_cast<const LnkNetList*>(nets.data()), &network) ||
        QAVLEN_InitLNKNetwork(network))
      return;
    // The wave has 22,050 frames and a pull takes 220, so without looping it would run out after
    // about 100 pulls.
    uint32_t looping = 1;
    QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPING, &looping, network, serveA);
    QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPING, &looping, network, serveB);
    // Fractions of LNK_ONE; multiplying by 3 before halving keeps 1.5 from being truncated to 1.
    // The names match the named-value objects above.
    const std::pair<const char*, uint32_t> values[] = {{"VOLUME", LNK_ONE / 2}, {"PITCH", 3 * LNK_ONE / 2}, {"BEND", LNK_ONE / 2}};
    for (const auto& [valueName, value] : values) {
      LnkNamedValue v{};
      std::strcpy(v.name, valueName);
      v.value = value;
      QAVLEN_SendLNKNetwork(LNKCMD_SETNAMED, &v, network);
    }
    const uint32_t pulled[5] = {serveA, vol, pitch, nla, mix};
    // The local vector objects hides the member, hence this->.
    std::copy(pulled, pulled + 5, this->objects);
    ready = true;
  }
  ~Bench() { ::unlink(path.c_str()); }

  // Initialised before the constructor body runs, although declared after it. The process id keeps
  // concurrent runs apart.
  std::string path = "/tmp/kq7-bench-conv-" + std::to_string(::getpid()) + ".wav";
};

Bench& Shared() {
  // Built on the first call, before the timed loop starts, and reused afterwards.
  static Bench bench;
  return bench;
}

void BM_Pull(benchmark::State& state) {
  Bench& b = Shared();
  if (!b.ready) {
    state.SkipWithError("the network could not be built");
    return;
  }
  const uint32_t object = b.objects[state.range(0)];
  Pull pull;
  uint32_t time = 0;
  for (auto _ : state) {
    // The time moves on by 10 with each pull: 10, 20, 30.
    pull.request = LnkDataRequest{kChunk, 0, time += 10};
    if (QAVLEN_SendLNKNetFunc(LNKCMD_TALK, &pull, b.network, object)) {
      state.SkipWithError("a pull failed");
      return;
    }
    benchmark::DoNotOptimize(pull.data);
  }
  // Each pull counts as 0.010 s, so 1,000 pulls in 0.01 s give 1,000.
  state.counters["realtime"] = benchmark::Counter(double(state.iterations()) * 0.010, benchmark::Counter::kIsRate);
}
// Both ends are included, giving five runs.
BENCHMARK(BM_Pull)->ArgName("server0_vol1_pitch2_nla3_mix4")->DenseRange(0, 4);

}  // namespace
