// Waves: loaded from a WAVE file or a record of a library file into a named buffer, played on
// a voice through the software mixer and the null sink, checked sample by sample; the refusals
// of the load and the play.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
