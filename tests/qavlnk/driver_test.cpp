// The digital audio driver: chunk sizes, when and how much it tops its voice's buffer up,
// silence after the end of data, sources that break the rules, its voice request and the
// voice that it closes, or leaves to the sound that took it over.
#include <algorithm>
#include <filesystem>

#include "qavlen/mixer/mixquery.h"
#include "datakit/lib/streamdata.h"
#include "qavlnk/audio_fixture.h"

namespace {

using namespace lnktest;

// Objects: 0 the sound, 1 a single server, 2 the driver, 3 a voice request when given.
uint32_t Chain(const NamePair& sound, const std::string& wavecontrol = "") {
  NetDescription d;
  d.Add(Object(LNKOBJ_RESOURCE, sound.file, sound.record));
  d.Add(Builtin("SINGLESERVE"));
  d.Add(Builtin("DRIVE"));
  d.Join(0, 0, 1, 0);
  d.Join(1, 3, 2, 0);
  if (!wavecontrol.empty()) d.Join(d.Add(Object(LNKOBJ_RESOURCE, wavecontrol)), 0, 2, 1);
  uint32_t network = 0;
  EXPECT_EQ(d.Create(&network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_OK);
  return network;
}

QAVLEN_Result Tick(uint32_t network) { return QAVLEN_SendLNKNetwork(LNKCMD_TICK, nullptr, network); }

// The chunk is the chunk length's samples of every channel, held to the 1024 bytes of the
// pull's data area: one pass into an empty buffer of 8192 bytes leaves less than one chunk free.
TEST(Driver, ChunkSizes) {
  const struct {
    uint32_t rate;
    uint16_t channels, bits;
    uint32_t chunkMs, freeAfter;
  } cases[] = {
      {22050, 2, 16, 10, 8192 - 9 * 880},   // 880-byte chunks
      {11025, 1, 8, 5, 8192 - 148 * 55},    // 55-byte chunks
      {44100, 2, 16, 10, 8192 - 7 * 1024},  // 1764 bytes held to 1024
      {22050, 2, 16, 5, 8192 - 18 * 440},
  };
  for (const auto& c : cases) {
    AudioOptions o;
    o.chunkMs = c.chunkMs;
    AudioEnv env(o);
    const uint32_t network = Chain(Pair(env.Write(Sound("CHUNK.WAV", c.channels, c.bits, 10000, c.rate))));
    const uint16_t voice = VoiceOf(network, 2);
    EXPECT_EQ(Room(voice), 8192u);
    ASSERT_EQ(Tick(network), QAVLEN_OK);
    EXPECT_EQ(Room(voice), c.freeAfter) << c.rate << " " << c.chunkMs;
    Destroy(network);
  }
}

// Nothing is done while half of the buffer or less is free; with 5000 bytes free and chunks
// of 880 bytes five chunks (4400 bytes) are written in one fill.
TEST(Driver, TopsUpOnlyPastHalfFree) {
  AudioOptions o;
  o.chunkMs = 10;
  AudioEnv env(o);
  const auto spec = Sound("TOPUP.WAV", 2, 16, 10000);
  const std::vector<uint8_t> pcm = datakit::SoundPcm(spec);
  const uint32_t network = Chain(Pair(env.Write(spec)));
  const uint16_t voice = VoiceOf(network, 2);
  std::vector<uint8_t> filler(4192, 0);
  ASSERT_EQ(QAVLEN_FillMIXBuffer(voice, filler.data(), 4192, nullptr), QAVLEN_OK);
  ASSERT_EQ(Tick(network), QAVLEN_OK);
  EXPECT_EQ(Room(voice), 4000u);
  Destroy(network);

  const uint32_t second = Chain(Pair(env.Write(spec)));
  const uint16_t v2 = VoiceOf(second, 2);
  ASSERT_EQ(QAVLEN_FillMIXBuffer(v2, filler.data(), 3192, nullptr), QAVLEN_OK);
  ASSERT_EQ(Tick(second), QAVLEN_OK);
  EXPECT_EQ(Room(v2), 600u);
  EXPECT_EQ(MixVoicePadded(v2), 0u);
  // What was written is the sound from its start, after the filler.
  ASSERT_EQ(QAVLEN_StartDOVoice(v2, 1), QAVLEN_OK);
  const std::vector<uint8_t> out = env.Session().Play(7592 / 4);
  ASSERT_GE(out.size(), 7592u);
  const std::vector<uint8_t> head(pcm.begin(), pcm.begin() + 4400);
  EXPECT_NE(std::search(out.begin(), out.end(), head.begin(), head.end()), out.end());
  Destroy(second);
}

// A source out of data at once: the driver pads one chunk of silence per pull and fills nothing.
TEST(Driver, PadsSilenceAfterTheEndOfData) {
  AudioOptions o;
  o.chunkMs = 10;
  AudioEnv env(o);
  const uint32_t network = Chain(Pair(env.Write(Sound("EMPTY.WAV", 2, 16, 0))));
  const uint16_t voice = VoiceOf(network, 2);
  std::vector<uint8_t> filler(3192, 0);
  ASSERT_EQ(QAVLEN_FillMIXBuffer(voice, filler.data(), 3192, nullptr), QAVLEN_OK);
  ASSERT_EQ(Tick(network), QAVLEN_OK);
  EXPECT_EQ(MixVoicePadded(voice), 5u * 880);
  EXPECT_EQ(Room(voice), 600u);
  Destroy(network);
}

// Sources from a plug-in: one that claims more than it was asked for is held to the chunk;
// one that answers with no data ends the pass.
TEST(Driver, SourcesThatBreakTheRules) {
  AudioOptions o;
  o.chunkMs = 10;
  AudioEnv env(o);
  const fs::path plugins = env.dir / "plugins";
  fs::create_directories(plugins);
  fs::copy_file(fs::path(KQ7_LNK_PLUGIN_DIR) / "SNDWILD.so", plugins / "SNDWILD.so");
  ASSERT_EQ(QAVLEN_ScanLNKFolder(plugins.c_str()), QAVLEN_OK);
  for (const char* function : {"WildGreedy", "WildEmpty"}) {
    NetDescription d;
    d.Add(Object(LNKOBJ_FUNCTION, "SNDWILD.so", function));
    d.Add(Builtin("DRIVE"));
    d.Join(0, 0, 1, 0);
    uint32_t network = 0;
    ASSERT_EQ(d.Create(&network), QAVLEN_OK);
    ASSERT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_OK);
    const uint16_t voice = VoiceOf(network, 1);
    ASSERT_EQ(Tick(network), QAVLEN_OK);
    const bool greedy = std::string(function) == "WildGreedy";
    EXPECT_EQ(Room(voice), greedy ? 8192u - 9 * 880 : 8192u) << function;
    if (greedy) {
      ASSERT_EQ(QAVLEN_StartDOVoice(voice, 1), QAVLEN_OK);
      const std::vector<uint8_t> out = env.Session().Play(9 * 880 / 4);
      EXPECT_EQ(std::count(out.begin(), out.end(), 0x11) + std::count(out.begin(), out.end(), 0), long(out.size()));
      EXPECT_GE(std::count(out.begin(), out.end(), 0x11), 6000);
    }
    Destroy(network);
  }
}

// Without a voice request the voice is opened in no group with the highest priorities and the
// instance limit of preference 305; a voice request of the data kit reaches the voice record.
TEST(Driver, VoiceRequests) {
  AudioEnv env;
  const NamePair sound = Pair(env.Write(Sound("REQ.WAV", 1, 16, 4000)));
  uint32_t network = Chain(sound);
  uint16_t voice = VoiceOf(network, 2);
  DoVoiceRecord* r = nullptr;
  ASSERT_EQ(QAVLEN_GetDOStruct(voice, &r), QAVLEN_OK);
  EXPECT_STREQ(r->group, QAVLEN_NOGROUP);
  EXPECT_EQ(r->priority, 0xFFFFFFFFu);
  EXPECT_EQ(r->minimumPriority, 0xFFFFFFFFu);
  EXPECT_EQ(r->decay, 0u);
  EXPECT_EQ(r->instanceLimit, 16u);
  EXPECT_EQ(r->streamNetwork, network);
  WaveFormat f{};
  ASSERT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETFORMAT, &f, network, 2), QAVLEN_OK);
  EXPECT_EQ(f.samplesPerSec, 22050u);
  EXPECT_EQ(f.channels, 1u);
  for (uint16_t command : {LNKCMD_SETNAMED, LNKCMD_SETLOOPMODE, LNKCMD_SETLOOPING, LNKCMD_SETLOOPS})
    EXPECT_EQ(QAVLEN_SendLNKNetFunc(command, nullptr, network, 2), QAVLEN_OK) << command;
  EXPECT_EQ(QAVLEN_SendLNKNetFunc(LNKCMD_GETLOOPMODE, nullptr, network, 2), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  Destroy(network);
  uint16_t status = 9;
  ASSERT_EQ(QAVLEN_GetDOVoiceStatus(voice, &status), QAVLEN_OK);
  EXPECT_EQ(status, 0u);

  DoGroupRecord engines{};
  std::strcpy(engines.name, "ENGINES");
  engines.value = 7;
  engines.maxVoices = 4;
  ASSERT_EQ(QAVLEN_DefineDOGroup(&engines), QAVLEN_OK);
  DoVoiceSpec spec{};
  std::strcpy(spec.group, "ENGINES");
  spec.priority = 500;
  spec.minimumPriority = 20;
  spec.decay = 3;
  spec.volume = -600;
  spec.pan = 2500;
  spec.instanceLimit = 2;
  const std::string wcs = env.WriteBytes("ENGINE.WCS", datakit::VoiceRequest(spec));
  network = Chain(sound, wcs);
  voice = VoiceOf(network, 2);
  ASSERT_EQ(QAVLEN_GetDOStruct(voice, &r), QAVLEN_OK);
  EXPECT_STREQ(r->group, "ENGINES");
  EXPECT_EQ(r->priority, 500u);
  EXPECT_EQ(r->minimumPriority, 20u);
  EXPECT_EQ(r->decay, 3u);
  EXPECT_EQ(r->volume, -600);
  EXPECT_EQ(r->pan, 2500);
  EXPECT_EQ(r->instanceLimit, 2u);
  Destroy(network);
  // The request stays loaded for the next network that names it; one too short is refused.
  uint32_t handle = 0;
  const NamePair wcsName = Pair(wcs);
  EXPECT_EQ(QAVLEN_GetMEMHandle(&wcsName, &handle), QAVLEN_OK);
  const std::string shortRequest = env.WriteBytes("SHORT.WCS", std::vector<uint8_t>(40, 0));
  NetDescription d;
  d.Add(Object(LNKOBJ_RESOURCE, sound.file));
  d.Add(Builtin("SINGLESERVE"));
  d.Add(Builtin("DRIVE"));
  d.Add(Object(LNKOBJ_RESOURCE, shortRequest));
  d.Join(0, 0, 1, 0);
  d.Join(1, 3, 2, 0);
  d.Join(3, 0, 2, 1);
  ASSERT_EQ(d.Create(&network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_ERR_NET_INCOMPATIBLE);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
}

// The driver's commands before its initialisation, and outside a network.
TEST(Driver, CommandsWithoutState) {
  AudioEnv env;
  const LnkObjectRecord drive = Builtin("DRIVE");
  uint16_t voice = 0;
  WaveFormat f{};
  EXPECT_EQ(QAVLEN_SendLNKFunc(&drive, LNKCMD_TICK, nullptr), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(QAVLEN_SendLNKFunc(&drive, LNKCMD_TALK, nullptr), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(QAVLEN_SendLNKFunc(&drive, LNKCMD_SHUTDOWN, nullptr), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(QAVLEN_SendLNKFunc(&drive, LNKCMD_GETVOICE, &voice), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(QAVLEN_SendLNKFunc(&drive, LNKCMD_GETFORMAT, &f), QAVLEN_ERR_NET_NOT_INITIALISED);
  EXPECT_EQ(QAVLEN_SendLNKFunc(&drive, LNKCMD_SETLOOPING, nullptr), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_SendLNKFunc(&drive, LNKCMD_READ, nullptr), QAVLEN_ERR_NET_UNKNOWN_COMMAND);
  char name[64] = {};
  EXPECT_EQ(QAVLEN_SendLNKFunc(&drive, LNKCMD_NAME, name), QAVLEN_OK);
  EXPECT_STREQ(name, "Digital Audio Driver");
  // Port 0 unjoined, or joined to a function port that is no data plug.
  NetDescription d;
  d.Add(Builtin("DRIVE"));
  d.Add(Builtin("NOT"));
  d.Add(Named("X"));
  d.Join(2, 0, 1, 0);
  d.Join(1, 1, 0, 1);
  uint32_t network = 0;
  ASSERT_EQ(d.Create(&network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_ERR_NET_REQUIRED_PORT);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
  d.nets[1] = {1, 1, 0, 0};
  ASSERT_EQ(d.Create(&network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_InitLNKNetwork(network), QAVLEN_ERR_NET_INCOMPATIBLE);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
}

// A voice that another sound took over is no longer the network's: shutting the network down
// leaves it open for its new owner.
TEST(Driver, LeavesAVoiceThatWasTakenOver) {
  AudioEnv env;
  const uint32_t network = Chain(Pair(env.Write(Sound("OWNED.WAV", 1, 16, 4000))));
  const uint16_t voice = VoiceOf(network, 2);
  DoVoiceSpec again{};
  std::strcpy(again.group, QAVLEN_NOGROUP);
  again.voice = voice;
  again.reuse = 1;
  const WaveFormat f{1, 1, 22050, 44100, 2, 16, 0};
  ASSERT_EQ(QAVLEN_OpenDOVoice(nullptr, &again, &f, 2000), QAVLEN_OK);
  Destroy(network);
  uint16_t status = 0;
  ASSERT_EQ(QAVLEN_GetDOVoiceStatus(voice, &status), QAVLEN_OK);
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(QAVLEN_CloseDOVoice(voice), QAVLEN_OK);
}

}  // namespace
