// Waves: loaded from a WAVE file or a record of a library file into a named buffer, played on
// a voice through the software mixer and the null sink, checked sample by sample; the refusals
// of the load and the play.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "datakit/lib/sounds.h"
#include "session.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;
using qavmix::Name;
using qavmix::Output;
using qavmix::Request;
using qavmix::Session;

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A DIGOUT session of a 16-bit stereo output (with the memory service, the waves' home).
class Waves : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::UniqueTempDir("qavmix");
    session_ = std::make_unique<Session>(Output{2, 2, 22050, 16});
    spec_.name = "BOOM.WAV";
    spec_.channels = 1;
    spec_.bits = 16;
    spec_.rate = 22050;
    spec_.frames = 1000;
    path_ = dir_ / "BOOM.WAV";
    WriteFile(path_, datakit::SoundFile(spec_));
  }
  void TearDown() override {
    session_.reset();
    fs::remove_all(dir_);
  }
  fs::path dir_, path_;
  datakit::SoundSpec spec_;
  std::unique_ptr<Session> session_;
};

TEST_F(Waves, PlayedWaveReachesTheOutputSampleBySample) {
  const NamePair name = Name(path_.string().c_str());
  ASSERT_EQ(QAVLEN_LoadDOWave(&name, 3, nullptr), 0u);
  DoVoiceSpec req = Request(QAVLEN_NOGROUP, 1);
  ASSERT_EQ(QAVLEN_PlayDOWave(&name, &req, nullptr, 0, 0), 0u);
  // The whole wave is in the voice: nothing is left out at its end.
  uint32_t size = 0, room = 1;
  ASSERT_EQ(QAVLEN_GetMIXBufRoom(req.voice, &size, &room), 0u);
  EXPECT_EQ(size, 2000u);
  EXPECT_EQ(room, 0u);
  const std::vector<int16_t> signal = datakit::SoundSignal(spec_);
  const std::vector<uint8_t> out = session_->Play(1500);
  auto sample = [&](uint32_t frame, int side) {
    return static_cast<int16_t>(out[4 * frame + 2 * side] | out[4 * frame + 2 * side + 1] << 8);
  };
  uint32_t start = 0;
  while (start < 1500 && sample(start, 0) == 0 && signal[0] != 0) ++start;
  EXPECT_LE(start, 221u);
  for (uint32_t i = 0; i < 1000 && start + i < 1500; ++i) {
    ASSERT_EQ(sample(start + i, 0), signal[i]) << i;
    ASSERT_EQ(sample(start + i, 1), signal[i]) << i;
  }
  // After its end the voice stops by itself: silence follows.
  for (uint32_t f = start + 1000; f < 1500; ++f) ASSERT_EQ(sample(f, 0), 0) << f;
  // The wave stays loaded.
  uint32_t handle = 0;
  EXPECT_EQ(QAVLEN_GetMEMHandle(&name, &handle), 0u);
}

TEST_F(Waves, LoadFromLibraryRecordAndFormats) {
  const fs::path lib = dir_ / "DEMO.TZK";
  WriteFile(lib, datakit::SoundLibrary({{"BOOM.WAV", datakit::SoundFile(spec_)}}));
  const NamePair record = Name(lib.string().c_str(), "BOOM.WAV");
  ASSERT_EQ(QAVLEN_LoadDOWave(&record, 3, nullptr), 0u);
  WaveFormat f{};
  ASSERT_EQ(QAVLEN_GetDOFormat(&record, &f), 0u);
  EXPECT_EQ(f.samplesPerSec, 22050u);
  EXPECT_EQ(f.bitsPerSample, 16u);
  // Loaded again under the same name: nothing is read.
  EXPECT_EQ(QAVLEN_LoadDOWave(&record, 3, nullptr), 0u);
  // The format of a wave that is not loaded comes from its file.
  const NamePair file = Name(path_.string().c_str());
  ASSERT_EQ(QAVLEN_GetDOFormat(&file, &f), 0u);
  EXPECT_EQ(f.channels, 1u);
  // A record of a file that is not a library.
  const NamePair notLib = Name(path_.string().c_str(), "BOOM.WAV");
  EXPECT_EQ(QAVLEN_LoadDOWave(&notLib, 3, nullptr), 900u);
  uint32_t handle = 0;
  EXPECT_EQ(QAVLEN_GetMEMHandle(&notLib, &handle), 311u);
}

TEST_F(Waves, PlayRefusals) {
  DoVoiceSpec req = Request(QAVLEN_NOGROUP, 1);
  const NamePair missing = Name((dir_ / "NONE.WAV").string().c_str());
  EXPECT_EQ(QAVLEN_PlayDOWave(&missing, &req, nullptr, 0, 0), 311u);
  datakit::SoundSpec adpcm = spec_;
  adpcm.name = "ADP.AIF";
  adpcm.kind = datakit::SoundKind::Aifc;
  adpcm.compression = 'A' | 'D' << 8 | 'P' << 16 | '4' << 24;
  WriteFile(dir_ / "ADP.AIF", datakit::SoundFile(adpcm));
  const NamePair compressed = Name((dir_ / "ADP.AIF").string().c_str());
  ASSERT_EQ(QAVLEN_LoadDOWave(&compressed, 3, nullptr), 0u);
  EXPECT_EQ(QAVLEN_PlayDOWave(&compressed, &req, nullptr, 0, 0), 607u);
  uint16_t voice = 0;
  EXPECT_EQ(QAVLEN_DOLoadAndPlay(&compressed, 0, 0, 0, &voice), 607u);
  uint16_t status = 9;
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(0, &status), 0u);
  EXPECT_EQ(status, 0u);
}

TEST_F(Waves, LoadAndPlayDropsTheWave) {
  const NamePair name = Name(path_.string().c_str());
  uint16_t voice = 99;
  ASSERT_EQ(QAVLEN_DOLoadAndPlay(&name, 0, 0, 0, &voice), 0u);
  uint32_t handle = 0;
  EXPECT_EQ(QAVLEN_GetMEMHandle(&name, &handle), 311u);
  uint16_t status = 0;
  EXPECT_EQ(QAVLEN_GetDOVoiceStatus(voice, &status), 0u);
  EXPECT_EQ(status, 3u);
  uint32_t size = 0, room = 1;
  ASSERT_EQ(QAVLEN_GetMIXBufRoom(voice, &size, &room), 0u);
  EXPECT_EQ(room, 0u);
}


// The bytes of a sound file with `extra` more bytes at the end of its sound data chunk ("data"
// or "SSND"), as a data chunk that ends in part of a frame.
std::vector<uint8_t> WithPartialFrame(const std::vector<uint8_t>& file, uint32_t extra) {
  const bool big = file[0] == 'F';
  auto get = [&](size_t at) {
    return big ? uint32_t{file[at]} << 24 | uint32_t{file[at + 1]} << 16 | uint32_t{file[at + 2]} << 8 | file[at + 3]
               : uint32_t{file[at]} | uint32_t{file[at + 1]} << 8 | uint32_t{file[at + 2]} << 16 | uint32_t{file[at + 3]} << 24;
  };
  auto put = [&](std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(big ? v >> (24 - 8 * i) : v >> (8 * i));
  };
  std::vector<uint8_t> out(file.begin(), file.begin() + 12);
  for (size_t at = 12; at + 8 <= file.size();) {
    const uint32_t size = get(at + 4);
    const size_t next = at + 8 + size + (size & 1);
    const bool sound = std::memcmp(&file[at], big ? "SSND" : "data", 4) == 0;
    const size_t from = out.size();
    out.insert(out.end(), file.begin() + at, file.begin() + at + 8 + size);
    if (sound) {
      for (uint32_t i = 0; i < extra; ++i) out.push_back(static_cast<uint8_t>(0x55 + i));
      put(out, from + 4, size + extra);
    }
    if (out.size() & 1) out.push_back(0);
    at = next;
  }
  put(out, 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

// An extended (80-bit, big-endian) number holding a whole number of Hz.
void AppendRate(std::vector<uint8_t>& out, uint32_t hz) {
  int top = 31;
  while (!(hz >> top)) --top;
  const uint16_t exponent = static_cast<uint16_t>(16383 + top);
  const uint64_t mantissa = uint64_t{hz} << (63 - top);
  out.push_back(static_cast<uint8_t>(exponent >> 8));
  out.push_back(static_cast<uint8_t>(exponent));
  for (int i = 7; i >= 0; --i) out.push_back(static_cast<uint8_t>(mantissa >> (8 * i)));
}

void AppendBe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// By hand: a 16-bit mono WAVE of 3,307 frames with one more data byte.
std::vector<uint8_t> HandWaveOneExtraByte() {
  std::vector<uint8_t> f = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                            1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
                            'd', 'a', 't', 'a', 0xD7, 0x19, 0, 0};  // 6,615 bytes
  for (uint32_t i = 0; i < 6615; ++i) f.push_back(static_cast<uint8_t>(i * 5));
  f.push_back(0);  // pad
  const uint32_t form = static_cast<uint32_t>(f.size() - 8);
  for (int i = 0; i < 4; ++i) f[4 + i] = static_cast<uint8_t>(form >> (8 * i));
  return f;
}

// By hand: a 16-bit stereo AIFF whose "COMM" counts 3,307 frames and whose "SSND" holds two
// bytes more than they take.
std::vector<uint8_t> HandAiffTwoExtraBytes() {
  std::vector<uint8_t> f = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'I', 'F', 'F', 'C', 'O', 'M', 'M', 0, 0, 0, 18};
  AppendBe(f, 2, 2);
  AppendBe(f, 3307, 4);
  AppendBe(f, 16, 2);
  AppendRate(f, 22050);
  f.insert(f.end(), {'S', 'S', 'N', 'D'});
  AppendBe(f, 8 + 3307 * 4 + 2, 4);
  AppendBe(f, 0, 4);
  AppendBe(f, 0, 4);
  for (uint32_t i = 0; i < 3307 * 4 + 2; ++i) f.push_back(static_cast<uint8_t>(i * 3));
  const uint32_t form = static_cast<uint32_t>(f.size() - 8);
  for (int i = 0; i < 4; ++i) f[4 + i] = static_cast<uint8_t>(form >> (24 - 8 * i));
  return f;
}

const datakit::SoundSpec& SampleSound(const char* name) {
  for (const datakit::SoundSpec& s : datakit::SampleSounds())
    if (s.name == name) return s;
  throw std::runtime_error(name);
}

// A data chunk that ends in part of a frame plays its whole frames (it was refused as a read
// error): hand-made files, and the data kit's own sounds with bytes added.
TEST_F(Waves, APartialLastFramePlaysTheWholeFrames) {
  struct Case {
    const char* file;
    std::vector<uint8_t> bytes;
    uint32_t wholeBytes;
  };
  const Case cases[] = {
      {"HAND.WAV", HandWaveOneExtraByte(), 3307 * 2},
      {"HAND.AIF", HandAiffTwoExtraBytes(), 3307 * 4},
      {"HIT2.WAV", WithPartialFrame(datakit::SoundFile(SampleSound("hit2.wav")), 1), 701 * 4},
      {"FLAK.AIF", WithPartialFrame(datakit::SoundFile(SampleSound("flak.aif")), 2), 901 * 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    WriteFile(dir_ / c.file, c.bytes);
    const NamePair name = Name((dir_ / c.file).string().c_str());
    uint16_t voice = 99;
    ASSERT_EQ(QAVLEN_DOLoadAndPlay(&name, 0, 0, 0, &voice), 0u);
    uint32_t size = 0, room = 1;
    ASSERT_EQ(QAVLEN_GetMIXBufRoom(voice, &size, &room), 0u);
    EXPECT_EQ(size, c.wholeBytes);
    EXPECT_EQ(QAVLEN_CloseDOVoice(voice), 0u);
    ASSERT_EQ(QAVLEN_LoadDOWave(&name, 3, nullptr), 0u);
    uint32_t bytes = 0;
    EXPECT_EQ(QAVLEN_GetMEMBufSize(&name, 0, &bytes), 0u);
    EXPECT_EQ(bytes, 444 + c.wholeBytes);
    EXPECT_EQ(QAVLEN_FreeMEMBuffer(&name, 0), 0u);
  }
}

// Three threads load, look at, and load-and-play one name at once. Whatever a thread finds
// under the name is the whole wave, byte for byte; the format is never a blank one; every load
// and every load-and-play succeeds.
TEST(WaveThreads, ThreeThreadsSeeOnlyWholeWaves) {
  ASSERT_EQ(QAVLEN_SetPref(102, 8u << 20), 0u);  // room for a few copies of a large wave
  {
    Session session(Output{1, 2, 22050, 16});
    const fs::path dir = testsupport::UniqueTempDir("qavmix-threads");
    datakit::SoundSpec spec;
    spec.name = "LONG.WAV";
    spec.channels = 2;
    spec.bits = 16;
    spec.frames = 150000;  // 600 KB: long enough that a load takes a while
    WriteFile(dir / "LONG.WAV", datakit::SoundFile(spec));
    const NamePair name = Name((dir / "LONG.WAV").string().c_str());

    // The whole wave as one load makes it, for comparison.
    ASSERT_EQ(QAVLEN_LoadDOWave(&name, 3, nullptr), 0u);
    uint32_t handle = 0, size = 0;
    ASSERT_EQ(QAVLEN_GetMEMHandle(&name, &handle), 0u);
    ASSERT_EQ(QAVLEN_GetMEMBufSize(nullptr, handle, &size), 0u);
    void* at = nullptr;
    ASSERT_EQ(QAVLEN_LockMEMBuffer(nullptr, handle, 0, &at), 0u);
    const std::vector<uint8_t> whole(static_cast<uint8_t*>(at), static_cast<uint8_t*>(at) + size);
    QAVLEN_UnlockMEMBuffer(nullptr, handle, 0);
    ASSERT_EQ(QAVLEN_FreeMEMBuffer(nullptr, handle), 0u);
    WaveFormat expected{};
    ASSERT_EQ(QAVLEN_GetDOFormat(&name, &expected), 0u);
    ASSERT_EQ(expected.channels, 2u);

    std::atomic<int> failures{0}, seen{0};
    auto fail = [&](const std::string& what) {
      if (failures.fetch_add(1) < 5) ADD_FAILURE() << what;
    };
    auto worker = [&](int id) {
      for (int round = 0; round < 12; ++round) {
        if (uint32_t rc = QAVLEN_LoadDOWave(&name, 3, nullptr)) fail("load " + std::to_string(rc));
        uint32_t h = 0;
        void* p = nullptr;
        if (QAVLEN_GetMEMHandle(&name, &h) == 0 && QAVLEN_LockMEMBuffer(nullptr, h, 0, &p) == 0) {
          // Another thread's free marks the buffer while this one holds it: it stays whole until
          // the unlock, but the size is no longer found by its handle (311).
          uint32_t bytes = 0;
          const uint32_t sized = QAVLEN_GetMEMBufSize(nullptr, h, &bytes);
          if (sized != 0 && sized != QAVLEN_ERR_MEM_NOT_FOUND) fail("size " + std::to_string(sized));
          if ((sized == 0 && bytes != whole.size()) || std::memcmp(p, whole.data(), whole.size()) != 0)
            fail("a wave not whole");
          QAVLEN_UnlockMEMBuffer(nullptr, h, 0);
          seen.fetch_add(1);
        }
        WaveFormat f{};
        if (uint32_t rc = QAVLEN_GetDOFormat(&name, &f)) fail("format " + std::to_string(rc));
        if (f.formatTag != expected.formatTag || f.channels != expected.channels ||
            f.samplesPerSec != expected.samplesPerSec || f.avgBytesPerSec != expected.avgBytesPerSec ||
            f.blockAlign != expected.blockAlign || f.bitsPerSample != expected.bitsPerSample)
          fail("a format not the wave's: " + std::to_string(f.channels) + " channels, " +
               std::to_string(f.samplesPerSec) + " Hz");
        uint16_t voice = 0;
        if (uint32_t rc = QAVLEN_DOLoadAndPlay(&name, 0, 0, 0, &voice)) {
          fail("load and play " + std::to_string(rc));
        } else {
          QAVLEN_CloseDOVoice(voice);
        }
        if ((round + id) % 3 == 0) QAVLEN_FreeMEMBuffer(&name, 0);
      }
    };
    std::thread a(worker, 0), b(worker, 1), c(worker, 2);
    a.join();
    b.join();
    c.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(seen.load(), 0);
    QAVLEN_FreeMEMBuffer(&name, 0);
    fs::remove_all(dir);
  }
  QAVLEN_SetPref(102, 131072);
}

}  // namespace
