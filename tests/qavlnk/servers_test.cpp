// The wavesample servers and the multiplexer, pulled directly: whole sounds and loops from
// memory and streamed, the trigger modes, sequence lists with their pauses, the selector and
// its sync, and the refusals of their initialisation.
#include <algorithm>

#include "datakit/lib/streamdata.h"
#include "qavlnk/audio_fixture.h"

namespace {

using namespace lnktest;

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t from, size_t to) {
  return {v.begin() + long(from), v.begin() + long(to)};
}
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A single server on a sound, its plug to a driver, a trigger and a mode input when named.
// Objects: 0 the sound, 1 the server, 2 the driver, then the inputs.
struct SingleNet {
  NetDescription d;
  uint32_t network = 0;
  SingleNet(const NamePair& sound, const LnkObjectRecord* trigger = nullptr, const LnkObjectRecord* mode = nullptr) {
    d.Add(Object(LNKOBJ_RESOURCE, sound.file, sound.record));
    d.Add(Builtin("SINGLESERVE"));
    d.Add(Builtin("DRIVE"));
    d.Join(0, 0, 1, 0);
    d.Join(1, 3, 2, 0);
    if (trigger) d.Join(d.Add(*trigger), 0, 1, 1);
    if (mode) d.Join(d.Add(*mode), 0, 1, 2);
  }
  QAVLEN_Result Open() {
    if (QAVLEN_Result rc = d.Create(&network)) return rc;
    return QAVLEN_InitLNKNetwork(network);
  }
  QAVLEN_Result Set(uint16_t command, uint32_t value) { return QAVLEN_SendLNKNetFunc(command, &value, network, 1); }
};

enum class Held { Memory, Streamed };

class SingleServer : public ::testing::TestWithParam<Held> {
 protected:
  // Loads the sound into memory for the memory case.
  NamePair Prepare(const std::string& path) {
    const NamePair name = Pair(path);
    if (GetParam() == Held::Memory) EXPECT_EQ(QAVLEN_LoadDOWave(&name, QAVLEN_MEM_VARIABLE, nullptr), QAVLEN_OK);
    return name;
  }
};

TEST_P(SingleServer, PlaysOnceInRequestsThenRunsOut) {
  AudioEnv env;
  const auto spec = Sound("ONCE.WAV", 1, 16, 500);
  const std::vector<uint8_t> pcm = datakit::SoundPcm(spec);
  ASSERT_EQ(pcm.size(), 1000u);
  SingleNet net(Prepare(env.Write(spec)));
  ASSERT_EQ(net.Open(), QAVLEN_OK);
  Pull p;
  ASSERT_EQ(Talk(net.network, 1, &p, 880), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Slice(pcm, 0, 880));
  ASSERT_EQ(Talk(net.network, 1, &p, 880), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Slice(pcm, 880, 1000));
  EXPECT_EQ(Talk(net.network, 1, &p, 880), QAVLEN_ERR_NET_OUT_OF_DATA);
  EXPECT_EQ(p.request.returnedBytes, 0u);
  Destroy(net.network);
}

TEST_P(SingleServer, LoopsTheWholeSound) {
  AudioEnv env;
  const auto spec = Sound("WHOLE.WAV", 1, 8, 1000);
  const std::vector<uint8_t> pcm = datakit::SoundPcm(spec);
  SingleNet net(Prepare(env.Write(spec)));
  ASSERT_EQ(net.Open(), QAVLEN_OK);
  ASSERT_EQ(net.Set(LNKCMD_SETLOOPING, 1), QAVLEN_OK);
  Pull p;
  ASSERT_EQ(Talk(net.network, 1, &p, 880), QAVLEN_OK);
  ASSERT_EQ(Talk(net.network, 1, &p, 880), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Cat(Slice(pcm, 880, 1000), Slice(pcm, 0, 760)));
  Destroy(net.network);
}

// The sustain loop of an AIFF file (frames 100 to 200 of 16-bit mono): bytes 0..399, then
// 200..399 over and over; the streamed case reads through a read buffer of 64 bytes.
TEST_P(SingleServer, PlaysTheSustainLoopOfItsFile) {
  AudioOptions o;
  o.readBufferBytes = 64;
  AudioEnv env(o);
  auto spec = Sound("SUSTAIN.AIF", 1, 16, 300);
  spec.kind = datakit::SoundKind::Aiff;
  spec.loop = true;
  spec.loopStart = 100;
  spec.loopEnd = 200;
  const std::vector<uint8_t> pcm = datakit::SoundPcm(spec);
  SingleNet net(Prepare(env.Write(spec)));
  ASSERT_EQ(net.Open(), QAVLEN_OK);
  uint32_t loops[6] = {};
  ASSERT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETLOOPS, loops, net.network, 1), QAVLEN_OK);
  EXPECT_EQ(std::vector<uint32_t>(loops, loops + 3), (std::vector<uint32_t>{1, 100, 200}));
  ASSERT_EQ(net.Set(LNKCMD_SETLOOPMODE, 2), QAVLEN_OK);
  ASSERT_EQ(net.Set(LNKCMD_SETLOOPING, 1), QAVLEN_OK);
  std::vector<uint8_t> expected = Slice(pcm, 0, 400);
  for (int i = 0; i < 6; ++i) expected = Cat(expected, Slice(pcm, 200, 400));
  std::vector<uint8_t> got;
  Pull p;
  while (got.size() < expected.size()) {
    ASSERT_EQ(Talk(net.network, 1, &p, 333), QAVLEN_OK);
    got = Cat(got, p.Bytes());
  }
  got.resize(expected.size());
  EXPECT_EQ(got, expected);
  // Loops past the data are held to it; a loop that does not end after its start plays the
  // whole sound. The release loop (mode 3) is not forward: the whole sound loops.
  const uint32_t table[][7] = {{1, 250, 100000, 0, 0, 0, 2}, {1, 200, 100, 0, 0, 0, 2}, {1, 100, 200, 0, 0, 0, 3}};
  const std::vector<uint8_t> tails[] = {Cat(Slice(pcm, 500, 600), Slice(pcm, 500, 600)), Slice(pcm, 0, 200),
                                        Slice(pcm, 0, 200)};
  for (size_t c = 0; c < 3; ++c) {
    ASSERT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPS, const_cast<uint32_t*>(table[c]), net.network, 1), QAVLEN_OK);
    ASSERT_EQ(net.Set(LNKCMD_SETLOOPMODE, table[c][6]), QAVLEN_OK);
    uint32_t on = 0;
    ASSERT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETLOOPMODE, &on, net.network, 1), QAVLEN_OK);
    EXPECT_EQ(on, table[c][6]);
    LnkControlValue restart{1, 0, 0};
    ASSERT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_WRITE, &restart, net.network, 1), QAVLEN_OK);
    restart.value = LNK_ONE;
    ASSERT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_WRITE, &restart, net.network, 1), QAVLEN_OK);
    ASSERT_EQ(Talk(net.network, 1, &p, 800), QAVLEN_OK) << c;
    EXPECT_EQ(p.Bytes(), Cat(Slice(pcm, 0, 600), tails[c])) << c;
  }
  Destroy(net.network);
}

INSTANTIATE_TEST_SUITE_P(Held, SingleServer, ::testing::Values(Held::Memory, Held::Streamed),
                         [](const auto& i) { return i.param == Held::Memory ? "Memory" : "Streamed"; });

// Trigger sequences 0, 1.0, 1.0, 0, 1.0 through a named trigger in each mode; after each value
// a pull of 10 bytes shows silence (-1) or the offset it played from.
TEST(SingleServerTrigger, Modes) {
  AudioEnv env;
  const auto spec = Sound("TRIG.WAV", 1, 8, 1000);
  const std::vector<uint8_t> pcm = datakit::SoundPcm(spec);
  const NamePair sound = Pair(env.Write(spec));
  const uint32_t values[5] = {0, LNK_ONE, LNK_ONE, 0, LNK_ONE};
  const struct {
    uint32_t mode;
    int expected[5];
  } cases[] = {
      {0, {-1, 0, 10, -1, 20}},
      {LNK_ONE, {-1, 0, 10, 20, 0}},
      {LNK_ONE + LNK_ONE / 2, {-1, 0, 10, 20, 0}},
      {2 * LNK_ONE, {-1, 0, 10, -1, 0}},
      {3 * LNK_ONE, {-1, -1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    const LnkObjectRecord trigger = Named("TRIGGER"), mode = Named("MODE");
    SingleNet net(sound, &trigger, &mode);
    ASSERT_EQ(net.Open(), QAVLEN_OK);
    ASSERT_EQ(SetNamed(net.network, "MODE", c.mode), QAVLEN_OK);
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(SetNamed(net.network, "TRIGGER", values[i]), QAVLEN_OK);
      Pull p;
      ASSERT_EQ(Talk(net.network, 1, &p, 10), QAVLEN_OK);
      const std::vector<uint8_t> want =
          c.expected[i] < 0 ? std::vector<uint8_t>(10, 128) : Slice(pcm, size_t(c.expected[i]), size_t(c.expected[i]) + 10);
      EXPECT_EQ(p.Bytes(), want) << "mode " << c.mode << " value " << i;
    }
    Destroy(net.network);
  }
}

// A trigger from a function is read on every pull: silence while it is 0, the sound from its
// start once it reaches 1.0. A constant trigger only sets the value: writes start the sound.
TEST(SingleServerTrigger, FromAFunctionAndFromAConstant) {
  AudioEnv env;
  const auto spec = Sound("FUNC.WAV", 1, 8, 1000);
  const std::vector<uint8_t> pcm = datakit::SoundPcm(spec);
  const NamePair sound = Pair(env.Write(spec));
  SingleNet net(sound);
  const uint32_t gate = net.d.Add(Builtin("OR"));
  net.d.Join(gate, 8, 1, 1);
  net.d.Join(net.d.Add(Named("GATE")), 0, gate, 0);
  ASSERT_EQ(net.Open(), QAVLEN_OK);
  Pull p;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Talk(net.network, 1, &p, 100, 5 * i), QAVLEN_OK);
    EXPECT_EQ(p.Bytes(), std::vector<uint8_t>(100, 128));
  }
  ASSERT_EQ(SetNamed(net.network, "GATE", LNK_ONE), QAVLEN_OK);
  ASSERT_EQ(Talk(net.network, 1, &p, 100, 10), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Slice(pcm, 0, 100));
  Destroy(net.network);

  const std::vector<uint8_t> constant = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};  // 1.0 at byte 8
  const LnkObjectRecord one = Object(LNKOBJ_CONSTVALUE, env.WriteBytes("ONE.PRE", constant));
  SingleNet fixed(sound, &one);
  ASSERT_EQ(fixed.Open(), QAVLEN_OK);
  ASSERT_EQ(Talk(fixed.network, 1, &p, 10), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), std::vector<uint8_t>(10, 128));
  EXPECT_EQ(Write(fixed.network, 1, 1, 0), QAVLEN_OK);
  EXPECT_EQ(Write(fixed.network, 1, 1, LNK_ONE), QAVLEN_OK);
  ASSERT_EQ(Talk(fixed.network, 1, &p, 10), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Slice(pcm, 0, 10));
  EXPECT_EQ(Write(fixed.network, 1, 3, 0), QAVLEN_ERR_NET_BAD_PORT);
  Destroy(fixed.network);
}

TEST(SingleServerInit, RefusalsLeaveNothingBehind) {
  AudioEnv env;
  const auto spec = Sound("REFUSE.WAV", 1, 8, 100);
  const std::string path = env.Write(spec);
  const uint32_t fixedBefore = MemUsed(QAVLEN_MEM_FIXED), variableBefore = MemUsed(QAVLEN_MEM_VARIABLE);
  struct Case {
    NetDescription d;
    QAVLEN_Result expected;
  };
  std::vector<Case> cases;
  auto base = [&](const LnkObjectRecord& sound, bool soundJoined, bool plugJoined) {
    Case c;
    c.d.Add(sound);
    c.d.Add(Builtin("SINGLESERVE"));
    c.d.Add(Builtin("DRIVE"));
    if (soundJoined) c.d.Join(0, 0, 1, 0);
    if (plugJoined) c.d.Join(1, 3, 2, 0);
    return c;
  };
  cases.push_back(base(Object(LNKOBJ_RESOURCE, path), false, true));
  cases.back().expected = QAVLEN_ERR_NET_REQUIRED_PORT;
  cases.push_back(base(Named("SOUND"), true, true));
  cases.back().expected = QAVLEN_ERR_NET_INCOMPATIBLE;
  cases.push_back(base(Object(LNKOBJ_RESOURCE, path), true, false));
  cases.back().expected = QAVLEN_ERR_LNK_NO_NET;
  cases.push_back(base(Object(LNKOBJ_RESOURCE, path, "REFUSE.WAV"), true, true));
  cases.back().expected = QAVLEN_ERR_LIB_NOT_LIBRARY;
  cases.push_back(base(Object(LNKOBJ_RESOURCE, (env.dir / "NONE.WAV").string()), true, true));
  cases.back().expected = QAVLEN_ERR_FILE_NOT_FOUND;
  // The trigger port joined to a resource.
  cases.push_back(base(Object(LNKOBJ_RESOURCE, path), true, true));
  cases.back().d.Join(cases.back().d.Add(Object(LNKOBJ_RESOURCE, path)), 0, 1, 1);
  cases.back().expected = QAVLEN_ERR_NET_INCOMPATIBLE;
  for (size_t i = 0; i < cases.size(); ++i) {
    uint32_t network = 0;
    ASSERT_EQ(cases[i].d.Create(&network), QAVLEN_OK);
    EXPECT_EQ(QAVLEN_InitLNKNetwork(network), cases[i].expected) << i;
    EXPECT_EQ(QAVLEN_ShutDownLNKNetwork(network), QAVLEN_OK) << i;
    EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK) << i;
    uint16_t status = 9;
    for (uint16_t v = 0; v < 16; ++v) {
      ASSERT_EQ(QAVLEN_GetDOVoiceStatus(v, &status), QAVLEN_OK);
      EXPECT_EQ(status, 0u) << i;
    }
  }
  EXPECT_EQ(MemUsed(QAVLEN_MEM_FIXED), fixedBefore);
  EXPECT_EQ(MemUsed(QAVLEN_MEM_VARIABLE), variableBefore);
  // A second initialisation keeps the first state.
  SingleNet net(Pair(path));
  ASSERT_EQ(net.Open(), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_INIT, nullptr, net.network, 1), QAVLEN_ERR_NET_ALREADY_INITIALISED);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETVOICE, nullptr, net.network, 1), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  Destroy(net.network);
}

// A multiple server on a list file, its plug to a driver. Objects: 0 the list, 1 the server,
// 2 the driver, then a named trigger when asked for.
uint32_t MultiNet(const std::string& list, QAVLEN_Result* init, bool trigger = false) {
  NetDescription d;
  d.Add(Object(LNKOBJ_RESOURCE, list));
  d.Add(Builtin("MULTISERVE"));
  d.Add(Builtin("DRIVE"));
  d.Join(0, 0, 1, 0);
  d.Join(1, 3, 2, 0);
  if (trigger) d.Join(d.Add(Named("NEXT")), 0, 1, 1);
  uint32_t network = 0;
  EXPECT_EQ(d.Create(&network), QAVLEN_OK);
  *init = QAVLEN_InitLNKNetwork(network);
  return network;
}

// Pulls until the server runs out (at most `most` bytes).
std::vector<uint8_t> Drain(uint32_t network, uint32_t object, uint32_t request, size_t most = 1u << 20) {
  std::vector<uint8_t> all;
  Pull p;
  while (all.size() < most) {
    const QAVLEN_Result rc = Talk(network, object, &p, request);
    if (rc == QAVLEN_ERR_NET_OUT_OF_DATA) break;
    EXPECT_EQ(rc, QAVLEN_OK);
    if (rc) break;
    all = Cat(all, p.Bytes());
  }
  return all;
}

class MultiServer : public SingleServer {};

// Two sounds with pauses 0 and 500 ms at 22050 Hz 16-bit stereo: the first sound, 44000 bytes
// of silence, the second sound, then the end.
TEST_P(MultiServer, PlaysItsListWithThePauses) {
  AudioOptions o;
  o.readBufferBytes = 1000;
  AudioEnv env(o);
  const auto one = Sound("ONE.WAV", 2, 16, 700), two = Sound("TWO.WAV", 2, 16, 900);
  const NamePair a = Prepare(env.Write(one)), b = Prepare(env.Write(two));
  const std::string list = env.WriteBytes("PAIR.SLS", datakit::SequenceList({{0, a.file, ""}, {500, b.file, ""}}));
  QAVLEN_Result init = 1;
  const uint32_t network = MultiNet(list, &init);
  ASSERT_EQ(init, QAVLEN_OK);
  const std::vector<uint8_t> expected =
      Cat(Cat(datakit::SoundPcm(one), std::vector<uint8_t>(44000, 0)), datakit::SoundPcm(two));
  EXPECT_EQ(Drain(network, 1, 3000), expected);
  Pull p;
  EXPECT_EQ(Talk(network, 1, &p, 100), QAVLEN_ERR_NET_OUT_OF_DATA);
  Destroy(network);
}

INSTANTIATE_TEST_SUITE_P(Held, MultiServer, ::testing::Values(Held::Memory, Held::Streamed),
                         [](const auto& i) { return i.param == Held::Memory ? "Memory" : "Streamed"; });

// A looping list starts again after its last entry; a write to the trigger restarts the list,
// a read of a trigger function during a pull only the current sound.
TEST(MultiServerList, LoopsAndRestarts) {
  AudioEnv env;
  const auto one = Sound("L1.WAV", 1, 8, 300, 11025), two = Sound("L2.WAV", 1, 8, 200, 11025);
  const std::vector<uint8_t> p1 = datakit::SoundPcm(one), p2 = datakit::SoundPcm(two);
  const std::string list =
      env.WriteBytes("LOOP.SLS", datakit::SequenceList({{10, env.Write(one), ""}, {0, env.Write(two), ""}}));
  QAVLEN_Result init = 1;
  const uint32_t network = MultiNet(list, &init, true);
  ASSERT_EQ(init, QAVLEN_OK);
  uint32_t looping = 1;
  ASSERT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPING, &looping, network, 1), QAVLEN_OK);
  // The trigger is joined: silent until it rises.
  Pull p;
  ASSERT_EQ(Talk(network, 1, &p, 50), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), std::vector<uint8_t>(50, 128));
  ASSERT_EQ(SetNamed(network, "NEXT", 0), QAVLEN_OK);
  ASSERT_EQ(SetNamed(network, "NEXT", LNK_ONE), QAVLEN_OK);
  const std::vector<uint8_t> cycle = Cat(Cat(std::vector<uint8_t>(110, 128), p1), p2);  // 10 ms at 11025 Hz
  std::vector<uint8_t> twice = Drain(network, 1, 77, 2 * cycle.size());
  twice.resize(2 * cycle.size());
  EXPECT_EQ(twice, Cat(cycle, cycle));
  ASSERT_EQ(SetNamed(network, "NEXT", 0), QAVLEN_OK);
  ASSERT_EQ(SetNamed(network, "NEXT", LNK_ONE), QAVLEN_OK);
  ASSERT_EQ(Talk(network, 1, &p, 200), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Slice(cycle, 0, 200));
  uint32_t loops[6] = {1, 2, 3, 4, 5, 6}, back[6] = {};
  ASSERT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPS, loops, network, 1), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETLOOPS, back, network, 1), QAVLEN_OK);
  EXPECT_EQ(std::vector<uint32_t>(back, back + 6), std::vector<uint32_t>(loops, loops + 6));
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETLOOPMODE, back, network, 1), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  Destroy(network);
}

// With preference 0 every entry is checked at initialisation: a missing sound or one of
// another format is refused; without it a missing sound ends the pull that reaches it.
TEST(MultiServerList, InitialisationChecks) {
  AudioEnv env;
  const std::string a = env.Write(Sound("A.WAV", 1, 16, 100)), b = env.Write(Sound("B.WAV", 2, 16, 100));
  const std::string missing = (env.dir / "NONE.WAV").string();
  const uint32_t fixedBefore = MemUsed(QAVLEN_MEM_FIXED), variableBefore = MemUsed(QAVLEN_MEM_VARIABLE);
  std::vector<uint8_t> overrun = datakit::SequenceList({{0, a, ""}});
  overrun[0] = 2;  // a count past the list's end
  const struct {
    std::vector<uint8_t> list;
    QAVLEN_Result expected;
  } cases[] = {
      {datakit::SequenceList({{0, a, ""}, {0, missing, ""}}), QAVLEN_ERR_NET_SEQUENCE},
      {datakit::SequenceList({{0, a, ""}, {0, b, ""}}), QAVLEN_ERR_NET_SEQUENCE},
      {datakit::SequenceList({{0, a, ""}, {0, a, "REC"}}), QAVLEN_ERR_LIB_NOT_LIBRARY},
      {datakit::SequenceList({}), QAVLEN_ERR_NET_OUT_OF_DATA},
      {overrun, QAVLEN_ERR_NET_SEQUENCE},
      {{1, 0}, QAVLEN_ERR_NET_SEQUENCE},
  };
  int n = 0;
  for (const auto& c : cases) {
    QAVLEN_Result init = 1;
    const uint32_t network = MultiNet(env.WriteBytes("CASE" + std::to_string(n) + ".SLS", c.list), &init);
    EXPECT_EQ(init, c.expected) << n++;
    EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
  }
  EXPECT_EQ(MemUsed(QAVLEN_MEM_FIXED), fixedBefore);
  EXPECT_EQ(MemUsed(QAVLEN_MEM_VARIABLE), variableBefore);
  ASSERT_EQ(QAVLEN_SetPref(0, 0), QAVLEN_OK);
  QAVLEN_Result init = 1;
  const uint32_t network =
      MultiNet(env.WriteBytes("LATE.SLS", datakit::SequenceList({{0, a, ""}, {0, missing, ""}})), &init);
  ASSERT_EQ(init, QAVLEN_OK);
  Pull p;
  ASSERT_EQ(Talk(network, 1, &p, 150), QAVLEN_OK);
  // The pull that reaches the missing sound ends with its failure, after the first sound's end.
  EXPECT_EQ(Talk(network, 1, &p, 100), QAVLEN_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(p.request.returnedBytes, 50u);
  EXPECT_EQ(Talk(network, 1, &p, 50), QAVLEN_ERR_NET_OUT_OF_DATA);
  Destroy(network);
}

// A multiplexer over two single servers, its selector and sync named values. Objects: 0 and 1
// sound and server A, 2 and 3 sound and server B, 4 the multiplexer, 5 the driver, 6 the
// selector, 7 the sync when asked for.
uint32_t MuxNet(const std::string& a, const std::string& b, bool sync) {
  NetDescription d;
  d.Add(Object(LNKOBJ_RESOURCE, a));
  d.Add(Builtin("SINGLESERVE"));
  d.Add(Object(LNKOBJ_RESOURCE, b));
  d.Add(Builtin("SINGLESERVE"));
  d.Add(Builtin("DATAMUX"));
  d.Add(Builtin("DRIVE"));
  d.Add(Named("SELECT"));
  d.Join(0, 0, 1, 0);
  d.Join(2, 0, 3, 0);
  d.Join(1, 3, 4, 0);
  d.Join(3, 3, 4, 1);
  d.Join(4, 10, 5, 0);
  d.Join(6, 0, 4, 8);
  if (sync) d.Join(d.Add(Named("SYNC")), 0, 4, 9);
  uint32_t network = 0;
  EXPECT_EQ(d.Create(&network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_OK);
  return network;
}

TEST(DataMux, SelectsASourceOrSilence) {
  AudioEnv env;
  const auto sa = Sound("MA.WAV", 1, 16, 3000), sb = Sound("MB.WAV", 1, 16, 3000);
  const std::vector<uint8_t> pa = datakit::SoundPcm(sa), pb = datakit::SoundPcm(sb);
  const uint32_t network = MuxNet(env.Write(sa), env.Write(sb), false);
  Pull p;
  // Selector 0: socket 1. A request larger than the forwarding area is pulled in pieces.
  ASSERT_EQ(Talk(network, 4, &p, 3000), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Slice(pa, 0, 3000));
  ASSERT_EQ(SetNamed(network, "SELECT", LNK_ONE + 0x8000), QAVLEN_OK);
  ASSERT_EQ(Talk(network, 4, &p, 100), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Slice(pb, 0, 100));
  for (uint32_t selector : {9 * LNK_ONE, 2 * LNK_ONE}) {  // no such socket; a socket not joined
    ASSERT_EQ(Write(network, 4, 8, selector), QAVLEN_OK);
    ASSERT_EQ(Talk(network, 4, &p, 500), QAVLEN_OK);
    EXPECT_EQ(p.Bytes(), std::vector<uint8_t>(500, 0));
  }
  WaveFormat f{};
  ASSERT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETFORMAT, &f, network, 4), QAVLEN_OK);
  EXPECT_EQ(f.bitsPerSample, 16u);
  EXPECT_EQ(Write(network, 4, 3, 0), QAVLEN_ERR_NET_BAD_PORT);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPMODE, nullptr, network, 4), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_SETLOOPING, nullptr, network, 4), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  // The source's end passes through.
  ASSERT_EQ(Write(network, 4, 8, 0), QAVLEN_OK);
  EXPECT_EQ(Drain(network, 4, 1000).size(), 3000u);
  EXPECT_EQ(Talk(network, 4, &p, 10), QAVLEN_ERR_NET_OUT_OF_DATA);
  Destroy(network);
}

TEST(DataMux, SwitchesOnlyOnTheSyncPulse) {
  AudioEnv env;
  const auto sa = Sound("SA.WAV", 1, 8, 3000), sb = Sound("SB.WAV", 1, 8, 3000);
  const std::vector<uint8_t> pa = datakit::SoundPcm(sa), pb = datakit::SoundPcm(sb);
  const uint32_t network = MuxNet(env.Write(sa), env.Write(sb), true);
  Pull p;
  ASSERT_EQ(SetNamed(network, "SELECT", LNK_ONE), QAVLEN_OK);
  ASSERT_EQ(Talk(network, 4, &p, 10), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Slice(pa, 0, 10));  // pending until the sync rises
  ASSERT_EQ(SetNamed(network, "SYNC", LNK_ONE), QAVLEN_OK);
  ASSERT_EQ(Talk(network, 4, &p, 10), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Slice(pb, 0, 10));
  ASSERT_EQ(Write(network, 4, 8, 0), QAVLEN_OK);
  ASSERT_EQ(Write(network, 4, 9, LNK_ONE), QAVLEN_OK);  // no edge: stays on socket 2
  ASSERT_EQ(Talk(network, 4, &p, 10), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Slice(pb, 10, 20));
  ASSERT_EQ(Write(network, 4, 9, 0), QAVLEN_OK);
  ASSERT_EQ(Write(network, 4, 9, LNK_ONE), QAVLEN_OK);
  ASSERT_EQ(Talk(network, 4, &p, 10), QAVLEN_OK);
  EXPECT_EQ(p.Bytes(), Slice(pa, 10, 20));
  Destroy(network);
}

}  // namespace
