// Streams and multi-streams: a sound of a library file played through its network to the null
// sink, the end of a stream found by the service pass, the buffers an open makes and frees,
// closing, and the deferred operations with their callbacks.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "datakit/lib/streamdata.h"
#include "platform/bytes.h"
#include "qavlen/timer/tmservice.h"
#include "qavlnk/audio_fixture.h"

namespace {

using namespace lnktest;

AudioOptions Software() {
  AudioOptions o;
  o.output = qavmix::Output{2, 2, 22050, 16};
  return o;
}

DoVoiceSpec Request() {
  DoVoiceSpec r{};
  std::strcpy(r.group, QAVLEN_NOGROUP);
  r.priority = r.minimumPriority = 100;
  r.instanceLimit = 4;
  return r;
}

// Opens every voice at a priority that no request can beat.
std::vector<uint16_t> TakeEveryVoice() {
  std::vector<uint16_t> taken;
  for (int i = 0; i < 16; ++i) {
    DoVoiceSpec hold = Request();
    hold.priority = hold.minimumPriority = 0xFFFFFFFFu;
    const WaveFormat f{1, 1, 22050, 22050, 1, 8, 0};
    EXPECT_EQ(QAVLEN_OpenDOVoice(nullptr, &hold, &f, 100), QAVLEN_OK);
    taken.push_back(hold.voice);
  }
  return taken;
}

std::atomic<int> streamEnds{0};
void OnStreamEnd(uint32_t, uint32_t) { ++streamEnds; }

// Plays a started stream to its end: service passes and 20 ms of output in turn, until the
// service pass has closed the voice, then what the mixer still holds. The captured output.
std::vector<uint8_t> PlayOut(AudioEnv& env, uint16_t voice, int most = 400) {
  std::vector<uint8_t> out;
  int after = 3;
  for (int i = 0; i < most && after > 0; ++i) {
    DoServiceVoices(20);
    uint16_t status = 0;
    EXPECT_EQ(QAVLEN_GetDOVoiceStatus(voice, &status), QAVLEN_OK);
    if (status == 0) --after;
    const std::vector<uint8_t> part = env.Session().Play(441);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// Where the samples start in the output (the first frame that is not silence).
size_t Start(const std::vector<uint8_t>& out) {
  size_t i = 0;
  while (i + 4 <= out.size() && out[i] == 0 && out[i + 1] == 0 && out[i + 2] == 0 && out[i + 3] == 0) i += 4;
  return i;
}

TEST(Streams, AStreamPlaysARecordOfALibraryToTheEnd) {
  AudioEnv env(Software());
  const auto spec = Sound("MUSIC.WAV", 2, 16, 6000);
  const std::vector<uint8_t> pcm = datakit::SoundPcm(spec);
  const std::string library =
      env.WriteBytes("SONGS.TZK", datakit::SoundLibrary({{"MUSIC.WAV", datakit::SoundFile(spec)}}));
  const uint32_t fixedBefore = MemUsed(QAVLEN_MEM_FIXED), variableBefore = MemUsed(QAVLEN_MEM_VARIABLE);
  const NamePair sound = Pair(library, "MUSIC.WAV");
  DoVoiceSpec request = Request();
  uint32_t network = 0;
  ASSERT_EQ(QAVLEN_OpenDOStream(&sound, &request, &network), QAVLEN_OK);
  EXPECT_NE(network, 0u);
  const uint16_t voice = request.voice;
  uint16_t status = 0, found = 99;
  ASSERT_EQ(QAVLEN_GetDOVoiceStatus(voice, &status), QAVLEN_OK);
  EXPECT_EQ(status, 1u);
  EXPECT_LT(Room(voice), 1000u);  // primed
  ASSERT_EQ(QAVLEN_FindDOVoice(&sound, 0, &found), QAVLEN_OK);
  EXPECT_EQ(found, voice);
  streamEnds = 0;
  ASSERT_EQ(QAVLEN_SetMIXCallback(voice, OnStreamEnd, 0), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_StartDOVoice(voice, 1), QAVLEN_OK);
  const std::vector<uint8_t> out = PlayOut(env, voice);
  const size_t start = Start(out);
  ASSERT_GE(out.size(), start + pcm.size());
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), out.begin() + long(start)));
  EXPECT_TRUE(std::all_of(out.begin() + long(start + pcm.size()), out.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(streamEnds.load(), 1);
  ASSERT_EQ(QAVLEN_GetDOVoiceStatus(voice, &status), QAVLEN_OK);
  EXPECT_EQ(status, 0u);
  // The network and every buffer the open made are gone.
  EXPECT_EQ(MemUsed(QAVLEN_MEM_FIXED), fixedBefore);
  EXPECT_EQ(MemUsed(QAVLEN_MEM_VARIABLE), variableBefore);
}

// The end of a stream while a pass of another thread comes round: the end callback (which
// starts that other pass and gives it time to run) is called once, and the other pass, which
// waits for this one, finds the stream gone.
std::thread otherPass;
std::atomic<bool> otherPassDone{false};
void OnEndWithAnotherPass(uint32_t, uint32_t) {
  if (++streamEnds > 1) return;
  otherPass = std::thread([] {
    TmServicePass();
    otherPassDone = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
  while (!otherPassDone && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(Streams, TwoThreadsPassingEndAStreamOnce) {
  AudioEnv env(Software());
  const NamePair sound = Pair(env.Write(Sound("ONCE.WAV", 2, 16, 2000)));
  DoVoiceSpec request = Request();
  uint32_t network = 0;
  ASSERT_EQ(QAVLEN_OpenDOStream(&sound, &request, &network), QAVLEN_OK);
  streamEnds = 0;
  otherPassDone = false;
  ASSERT_EQ(QAVLEN_SetMIXCallback(request.voice, OnEndWithAnotherPass, 0), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_StartDOVoice(request.voice, 1), QAVLEN_OK);
  uint16_t status = 1;
  for (int i = 0; i < 400 && status != 0; ++i) {
    TmServicePass();
    env.Session().Play(441);
    ASSERT_EQ(QAVLEN_GetDOVoiceStatus(request.voice, &status), QAVLEN_OK);
  }
  ASSERT_TRUE(otherPass.joinable());
  otherPass.join();
  EXPECT_TRUE(otherPassDone.load());
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(streamEnds.load(), 1);
}

// The places in the sound of the output's frames, in order: -1 for a frame that is not in it.
// Where a frame's bytes stand at several places, the one after the previous frame's is taken.
std::vector<long> PlacesInSound(const std::vector<uint8_t>& out, const std::vector<uint8_t>& pcm) {
  std::map<uint32_t, std::vector<long>> where;
  for (size_t i = 0; i + 4 <= pcm.size(); i += 4) where[LeU32(&pcm[i])].push_back(long(i / 4));
  std::vector<long> places;
  long previous = -2;
  for (size_t i = 0; i + 4 <= out.size(); i += 4) {
    long place = -1;
    if (auto it = where.find(LeU32(&out[i])); it != where.end()) {
      place = it->second.front();
      for (long p : it->second)
        if (p == previous + 1) place = p;
    }
    places.push_back(place);
    previous = place;
  }
  return places;
}

// A stream whose service passes stop for 200 ms, twice its ring's length (as on a loaded
// machine): the ring plays what it held meanwhile, and then the stream goes on in order to the
// end of the output, for each mixer. The software mixers read on past the writer meanwhile and
// the writer went on from where it stood, so that the output swapped between two laps every
// half ring for the rest of the stream.
TEST(Streams, AStreamHeldOffLongerThanItsRingGoesOnInOrder) {
  for (uint32_t type : {0u, 1u, 2u}) {
    SCOPED_TRACE(type);
    AudioOptions options;
    options.output = qavmix::Output{type, 2, 22050, 16};
    AudioEnv env(options);
    const auto spec = Sound("HELD.WAV", 2, 16, 44100);
    const std::vector<uint8_t> pcm = datakit::SoundPcm(spec);
    const NamePair sound = Pair(env.Write(spec));
    DoVoiceSpec request = Request();
    uint32_t network = 0;
    ASSERT_EQ(QAVLEN_OpenDOStream(&sound, &request, &network), QAVLEN_OK);
    uint32_t ring = 0, room = 0;
    ASSERT_EQ(QAVLEN_GetMIXBufRoom(request.voice, &ring, &room), QAVLEN_OK);
    ASSERT_LT(ring / 4, 20u * 221 / 2);  // the stop is longer than two rings
    ASSERT_EQ(QAVLEN_StartDOVoice(request.voice, 1), QAVLEN_OK);
    std::vector<uint8_t> out;
    for (int i = 0; i < 150; ++i) {
      if (i < 40 || i >= 60) DoServiceVoices(10);
      const std::vector<uint8_t> part = env.Session().Play(221);
      out.insert(out.end(), part.begin(), part.end());
    }
    const std::vector<long> places = PlacesInSound(out, pcm);
    size_t first = 0;
    while (first < places.size() && places[first] != 0) ++first;
    ASSERT_LT(first, places.size());
    // The breaks in order: the stop (the ring's laps played again meanwhile) and the return
    // to the stream, no more; from the last of them the sound runs on in order to the end.
    std::vector<size_t> breaks;
    for (size_t i = first + 1; i < places.size(); ++i)
      if (places[i] != places[i - 1] + 1) breaks.push_back(i);
    EXPECT_LE(breaks.size(), 3u);
    ASSERT_FALSE(breaks.empty());
    EXPECT_GE(places[breaks.back()], 0);
    EXPECT_GT(places.size() - breaks.back(), 15000u);
    EXPECT_EQ(QAVLEN_CloseDOStream(request.voice), QAVLEN_OK);
  }
}

TEST(Streams, ALoopingStreamNeverRunsDryAndClosesOnRequest) {
  AudioEnv env(Software());
  const auto spec = Sound("LOOP.WAV", 2, 16, 1000);
  const NamePair sound = Pair(env.Write(spec));
  DoVoiceSpec request = Request();
  request.user = 1;  // loops its sound
  uint32_t network = 0;
  ASSERT_EQ(QAVLEN_OpenDOStream(&sound, &request, &network), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_StartDOVoice(request.voice, 1), QAVLEN_OK);
  const std::vector<uint8_t> out = PlayOut(env, request.voice, 30);
  // Still playing after 600 ms of a 45 ms sound, and not silent.
  EXPECT_EQ(out.size(), 30u * 441 * 4);
  EXPECT_LT(std::count(out.end() - 441 * 4, out.end(), 0), 441);
  uint16_t playing = 0;
  ASSERT_EQ(QAVLEN_GetDOVoiceStatus(request.voice, &playing), QAVLEN_OK);
  EXPECT_EQ(playing, 3u);
  EXPECT_EQ(QAVLEN_CloseDOStream(request.voice), QAVLEN_OK);
  uint16_t status = 9;
  ASSERT_EQ(QAVLEN_GetDOVoiceStatus(request.voice, &status), QAVLEN_OK);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(QAVLEN_CloseDOStream(request.voice), 603u);
  EXPECT_EQ(QAVLEN_CloseDOStream(16), 605u);
  // A voice that plays a loaded wave has no stream.
  ASSERT_EQ(QAVLEN_LoadDOWave(&sound, QAVLEN_MEM_VARIABLE, nullptr), QAVLEN_OK);
  DoVoiceSpec plain = Request();
  ASSERT_EQ(QAVLEN_PlayDOWave(&sound, &plain, nullptr, 0, 1), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_CloseDOStream(plain.voice), 609u);
  EXPECT_EQ(QAVLEN_CloseDOVoice(plain.voice), QAVLEN_OK);
}

TEST(Streams, OpenRefusals) {
  AudioEnv env;
  const uint32_t fixedBefore = MemUsed(QAVLEN_MEM_FIXED), variableBefore = MemUsed(QAVLEN_MEM_VARIABLE);
  DoVoiceSpec request = Request();
  uint32_t network = 0;
  const NamePair missing = Pair((env.dir / "NONE.WAV").string());
  EXPECT_EQ(QAVLEN_OpenDOStream(&missing, &request, &network), QAVLEN_ERR_FILE_NOT_FOUND);
  // Names longer than the network's records are refused, not cut.
  const NamePair longName = Pair(std::string(70, 'A') + ".WAV");
  EXPECT_EQ(QAVLEN_OpenDOStream(&longName, &request, &network), QAVLEN_ERR_LNK_NAME);
  EXPECT_EQ(QAVLEN_OpenDOStream(nullptr, &request, &network), QAVLEN_ERR_INVALID_ARGUMENT);
  // No voice to be had: every voice is taken at a priority the request cannot beat.
  const NamePair sound = Pair(env.Write(Sound("BUSY.WAV", 1, 8, 100)));
  const std::vector<uint16_t> taken = TakeEveryVoice();
  EXPECT_EQ(QAVLEN_OpenDOStream(&sound, &request, &network), 602u);
  for (uint16_t v : taken) QAVLEN_CloseDOVoice(v);
  EXPECT_EQ(MemUsed(QAVLEN_MEM_FIXED), fixedBefore);
  EXPECT_EQ(MemUsed(QAVLEN_MEM_VARIABLE), variableBefore);
  QAVLEN_CloseDOServices();
  EXPECT_EQ(QAVLEN_OpenDOStream(&sound, &request, &network), 600u);
  EXPECT_EQ(QAVLEN_CloseDOStream(0), 600u);
  EXPECT_EQ(QAVLEN_OpenDOServices(nullptr), QAVLEN_OK);
}

// A list of sounds: a record of a library, then a pause, then a loose file. The voice is named
// after the list's buffer, which is gone once the network holds its own copy.
TEST(Streams, AMultiStreamPlaysItsListToTheEnd) {
  AudioEnv env(Software());
  const auto one = Sound("FIRST.WAV", 2, 16, 1500), two = Sound("SECOND.WAV", 2, 16, 2500);
  const std::string library = env.WriteBytes("TALK.TZK", datakit::SoundLibrary({{"FIRST.WAV", datakit::SoundFile(one)}}));
  const std::string loose = env.Write(two);
  const uint32_t fixedBefore = MemUsed(QAVLEN_MEM_FIXED), variableBefore = MemUsed(QAVLEN_MEM_VARIABLE);
  std::vector<uint8_t> bytes(4 + 2 * sizeof(DoSequenceEntry));
  auto* list = reinterpret_cast<DoSequenceList*>(bytes.data());
  list->count = 2;
  list->entries[0] = DoSequenceEntry{0, Pair(library, "FIRST.WAV")};
  list->entries[1] = DoSequenceEntry{100, Pair(loose)};
  DoVoiceSpec request = Request();
  uint32_t network = 0;
  ASSERT_EQ(QAVLEN_OpenDOMultiStream(list, &request, &network), QAVLEN_OK);
  DoVoiceRecord* record = nullptr;
  ASSERT_EQ(QAVLEN_GetDOStruct(request.voice, &record), QAVLEN_OK);
  const std::string name = record->name.file;
  ASSERT_EQ(name.size(), 12u);
  EXPECT_EQ(name.substr(8), ".SLS");
  EXPECT_TRUE(std::all_of(name.begin(), name.begin() + 8, [](char c) { return c >= 'A' && c <= 'Z'; }));
  uint16_t found = 99;
  const NamePair byList = Pair(name);
  EXPECT_EQ(QAVLEN_FindDOVoice(&byList, 0, &found), QAVLEN_OK);
  EXPECT_EQ(found, request.voice);
  EXPECT_EQ(QAVLEN_FindDOVoice(&list->entries[0].sound, 0, &found), 311u);
  uint32_t handle = 0;
  EXPECT_EQ(QAVLEN_GetMEMHandle(&byList, &handle), 311u);
  ASSERT_EQ(QAVLEN_StartDOVoice(request.voice, 1), QAVLEN_OK);
  const std::vector<uint8_t> out = PlayOut(env, request.voice);
  const std::vector<uint8_t> first = datakit::SoundPcm(one), second = datakit::SoundPcm(two);
  const size_t start = Start(out);
  ASSERT_GE(out.size(), start + first.size() + 8800 + second.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), out.begin() + long(start)));
  EXPECT_TRUE(std::all_of(out.begin() + long(start + first.size()), out.begin() + long(start + first.size() + 8800),
                          [](uint8_t b) { return b == 0; }));
  EXPECT_TRUE(std::equal(second.begin(), second.end(), out.begin() + long(start + first.size() + 8800)));
  EXPECT_EQ(MemUsed(QAVLEN_MEM_FIXED), fixedBefore);
  EXPECT_EQ(MemUsed(QAVLEN_MEM_VARIABLE), variableBefore);
}

// What the deferred callbacks report, and a wait for them.
struct Reports {
  struct Call {
    uint32_t kind, result, a, b;
  };
  std::mutex lock;
  std::condition_variable changed;
  std::vector<Call> calls;
  bool startVoice = false;

  bool WaitFor(size_t n) {
    std::unique_lock<std::mutex> l(lock);
    return changed.wait_for(l, std::chrono::seconds(10), [&] { return calls.size() >= n; });
  }
};
Reports* reports = nullptr;

void OnDeferred(uint32_t kind, uint32_t result, uint32_t a, uint32_t b) {
  // The callback may call the library: a stream is started where it is reported.
  if (reports->startVoice && result == 0 && kind != QAVLEN_DEFERRED_LOAD) QAVLEN_StartDOVoice(uint16_t(a), 1);
  std::lock_guard<std::mutex> l(reports->lock);
  reports->calls.push_back({kind, result, a, b});
  reports->changed.notify_all();
}

TEST(Deferred, OperationsReportThroughTheirCallbacks) {
  AudioEnv env;
  Reports r;
  reports = &r;
  r.startVoice = true;
  const NamePair wave = Pair(env.Write(Sound("LATER.WAV", 1, 16, 4000)));
  ASSERT_EQ(QAVLEN_LoadDOWave_Deferred(&wave, QAVLEN_MEM_VARIABLE, nullptr, OnDeferred), QAVLEN_OK);
  ASSERT_TRUE(r.WaitFor(1));
  uint32_t handle = 0;
  ASSERT_EQ(QAVLEN_GetMEMHandle(&wave, &handle), QAVLEN_OK);
  EXPECT_EQ(r.calls[0].kind, QAVLEN_DEFERRED_LOAD);
  EXPECT_EQ(r.calls[0].result, 0u);
  EXPECT_EQ(r.calls[0].a, handle);
  // Loaded already: the existing buffer.
  ASSERT_EQ(QAVLEN_LoadDOWave_Deferred(&wave, QAVLEN_MEM_VARIABLE, nullptr, OnDeferred), QAVLEN_OK);
  ASSERT_TRUE(r.WaitFor(2));
  EXPECT_EQ(r.calls[1].a, handle);
  // A stream, started by its callback.
  DoVoiceSpec request = Request();
  ASSERT_EQ(QAVLEN_OpenDOStream_Deferred(&wave, &request, OnDeferred), QAVLEN_OK);
  ASSERT_TRUE(r.WaitFor(3));
  EXPECT_EQ(r.calls[2].kind, QAVLEN_DEFERRED_STREAM);
  EXPECT_EQ(r.calls[2].result, 0u);
  EXPECT_NE(r.calls[2].b, 0u);
  const uint16_t voice = uint16_t(r.calls[2].a);
  uint16_t status = 0;
  ASSERT_EQ(QAVLEN_GetDOVoiceStatus(voice, &status), QAVLEN_OK);
  EXPECT_EQ(status, 3u);
  DoVoiceRecord* record = nullptr;
  ASSERT_EQ(QAVLEN_GetDOStruct(voice, &record), QAVLEN_OK);
  EXPECT_EQ(record->streamNetwork, r.calls[2].b);
  EXPECT_EQ(QAVLEN_CloseDOStream(voice), QAVLEN_OK);
  // A multi-stream of one sound.
  std::vector<uint8_t> bytes(4 + sizeof(DoSequenceEntry));
  auto* list = reinterpret_cast<DoSequenceList*>(bytes.data());
  list->count = 1;
  list->entries[0] = DoSequenceEntry{0, wave};
  ASSERT_EQ(QAVLEN_OpenDOMultiStream_Deferred(list, &request, OnDeferred), QAVLEN_OK);
  ASSERT_TRUE(r.WaitFor(4));
  EXPECT_EQ(r.calls[3].kind, QAVLEN_DEFERRED_MULTISTREAM);
  EXPECT_EQ(r.calls[3].result, 0u);
  EXPECT_EQ(QAVLEN_CloseDOStream(uint16_t(r.calls[3].a)), QAVLEN_OK);
  // No voice to be had: the failure and the request's voice field as it was given.
  const std::vector<uint16_t> taken = TakeEveryVoice();
  request.voice = 7;
  ASSERT_EQ(QAVLEN_OpenDOStream_Deferred(&wave, &request, OnDeferred), QAVLEN_OK);
  ASSERT_TRUE(r.WaitFor(5));
  EXPECT_EQ(r.calls[4].kind, QAVLEN_DEFERRED_STREAM);
  EXPECT_EQ(r.calls[4].result, 602u);
  EXPECT_EQ(r.calls[4].a, 7u);
  EXPECT_EQ(r.calls[4].b, 0u);
  for (uint16_t v : taken) QAVLEN_CloseDOVoice(v);
  EXPECT_EQ(QAVLEN_OpenDOStream_Deferred(nullptr, &request, OnDeferred), QAVLEN_ERR_INVALID_ARGUMENT);
  reports = nullptr;
}

// Several deferred opens at once, with the service passes running beside them: each gets a
// voice of its own, and a missing sound is reported as such.
TEST(Deferred, WorkersRunTogether) {
  AudioEnv env;
  Reports r;
  reports = &r;
  const NamePair wave = Pair(env.Write(Sound("MANY.WAV", 1, 16, 4000)));
  const NamePair missing = Pair((env.dir / "GONE.WAV").string());
  std::atomic<bool> stop{false};
  std::thread service([&] {
    while (!stop) {
      DoServiceVoices(5);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  DoVoiceSpec request = Request();
  for (int i = 0; i < 4; ++i) ASSERT_EQ(QAVLEN_OpenDOStream_Deferred(&wave, &request, OnDeferred), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_LoadDOWave_Deferred(&missing, QAVLEN_MEM_VARIABLE, nullptr, OnDeferred), QAVLEN_OK);
  ASSERT_TRUE(r.WaitFor(5));
  stop = true;
  service.join();
  std::vector<uint32_t> voices;
  for (const Reports::Call& c : r.calls) {
    if (c.kind == QAVLEN_DEFERRED_LOAD) {
      EXPECT_EQ(c.result, QAVLEN_ERR_FILE_NOT_FOUND);
      EXPECT_EQ(c.a, 0u);
      continue;
    }
    EXPECT_EQ(c.result, 0u);
    voices.push_back(c.a);
  }
  ASSERT_EQ(voices.size(), 4u);
  std::sort(voices.begin(), voices.end());
  EXPECT_EQ(std::unique(voices.begin(), voices.end()), voices.end());
  for (uint32_t v : voices) EXPECT_EQ(QAVLEN_CloseDOStream(uint16_t(v)), QAVLEN_OK);
  reports = nullptr;
}

// A stream whose output service closed under it: its network still shuts down and goes,
// leaving nothing behind.
TEST(Streams, OutlivesTheClosingOfDigitalOutput) {
  AudioEnv env;
  const uint32_t fixedBefore = MemUsed(QAVLEN_MEM_FIXED), variableBefore = MemUsed(QAVLEN_MEM_VARIABLE);
  const NamePair sound = Pair(env.Write(Sound("ORPHAN.WAV", 1, 16, 4000)));
  DoVoiceSpec request = Request();
  uint32_t network = 0;
  ASSERT_EQ(QAVLEN_OpenDOStream(&sound, &request, &network), QAVLEN_OK);
  ASSERT_EQ(QAVLEN_CloseDOServices(), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_SendLNKNetwork(LNKCMD_TICK, nullptr, network), 700u);
  EXPECT_EQ(QAVLEN_ShutDownLNKNetwork(network), QAVLEN_OK);
  EXPECT_EQ(QAVLEN_DestroyLNKNetwork(network), QAVLEN_OK);
  EXPECT_EQ(MemUsed(QAVLEN_MEM_FIXED), fixedBefore);
  EXPECT_EQ(MemUsed(QAVLEN_MEM_VARIABLE), variableBefore);
  ASSERT_EQ(QAVLEN_OpenDOServices(nullptr), QAVLEN_OK);
}

}  // namespace
