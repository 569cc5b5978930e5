// The radio in the sample flight and the voice data's check: a message asked for at 6 s breaks
// the silence (all volumes but the voice at 0) and is reported with its caption; the
// Fortress's own call follows; the check runs every script in each voice set and names a wave
// the sound library lacks; the praise for a hit calls no kill.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "app/random.h"
#include "datakit/lib/datakit.h"
#include "datakit/lib/fly.h"
#include "datakit/lib/sounds.h"
#include "datakit/lib/voicedata.h"
#include "support/sample_world.h"
#include "support/wav_read.h"

namespace {

namespace fs = std::filesystem;

// The RMS of the WAV's mono mix from `from` to `to` seconds.
float Rms(const fs::path& path, float from, float to) {
  uint32_t rate = 0;
  std::vector<float> s = testsupport::ReadWav(path, &rate);
  return rate ? testsupport::Rms(s, rate, from, to) : -1;
}

class RadioFly : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::SampleWorldOnce::Write("radiofly"); }
  static void TearDownTestSuite() { testsupport::SampleWorldOnce::Remove(); }
};

TEST_F(RadioFly, TheTowerSpeaksFromSixSecondsAndTheFortressCallsIn) {
  fs::path dir = testsupport::UniqueTempDir("radiofly");
  datakit::FlyOptions o;
  o.seconds = 13;
  o.width = 160, o.height = 120;
  o.out = dir / "last.bmp";
  o.wav = dir / "radio.wav";
  o.world = testsupport::SampleWorldOnce::Folder();
  o.settings = {{"SimEffectVolume", "0"}, {"SimEngineVolume", "0"}, {"SimMusicVolume", "0"}, {"SimVoiceVolume", "127"}};
  datakit::FlyRadioCall call;
  std::string error;
  ASSERT_TRUE(datakit::ParseFlyRadio("6:31:7", &call, &error)) << error;
  o.radio = {call};
  datakit::FlyReport r;
  ASSERT_TRUE(datakit::RunFly(o, &r, &error)) << error;
  ASSERT_EQ(r.radio.size(), 2u);
  EXPECT_EQ(r.radio[0].rfind("radio 6.0", 0), 0u) << r.radio[0];  // in the frame that starts at 6 s
  EXPECT_NE(r.radio[0].find(" kind 31 speaker 7 waves 2 caption Control Tower: Good luck"), std::string::npos) << r.radio[0];
  EXPECT_EQ(r.radio[1].rfind("radio 12.", 0), 0u) << r.radio[1];
  EXPECT_NE(r.radio[1].find("kind 36 speaker 8 waves 1 caption Bomber: Target in sight."), std::string::npos) << r.radio[1];
  float before = Rms(o.wav, 0.5f, 5.99f), after = Rms(o.wav, 6.0f, 6.5f);
  EXPECT_LT(before, 0.001f);
  EXPECT_GT(after, 0.02f);
  for (const char* bad : {"6:31", "x:31:7", "6:31:7:1:2:3:4:5:6:7:8:9:10:11:12:13:14:15:16:17:18:19:20:21", "6:31:seven"})
    EXPECT_FALSE(datakit::ParseFlyRadio(bad, &call, &error)) << bad;
}

TEST(VoiceData, TheCheckRunsEachScriptInEachSetAndNamesMissingWaves) {
  fs::path dir = testsupport::UniqueTempDir("voicedata");
  const datakit::Format* script = nullptr;
  const datakit::Format* table = nullptr;
  for (const auto& f : datakit::Formats()) {
    if (f.name == "voicescript") script = &f;
    if (f.name == "voicesounds") table = &f;
  }
  ASSERT_TRUE(script && table);
  auto members = datakit::VoiceWaveMembers();
  auto library = datakit::SoundLibrary(members);
  datakit::WriteFile(dir / "demo.tzk", library.data(), library.size());
  auto tableBytes = datakit::VoiceSoundsFile(datakit::SampleVoiceSounds());
  datakit::WriteFile(dir / "voicesounds.bin", tableBytes.data(), tableBytes.size());
  auto scripts = datakit::SampleVoiceScripts();
  EXPECT_EQ(scripts.size(), 38u);  // kinds 1 and 11 share one
  std::string report;
  for (const auto& [name, bytes] : scripts) {
    datakit::WriteFile(dir / name, bytes.data(), bytes.size());
    report.clear();
    EXPECT_TRUE(script->check(dir / name, report)) << name << "\n" << report;
    EXPECT_EQ(report.find(" 0 waves"), std::string::npos) << name << "\n" << report;  // every set speaks
  }
  report.clear();
  EXPECT_TRUE(table->check(dir / "voicesounds.bin", report)) << report;
  // The library without the tower's British "good luck": named by the script's check.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> fewer;
  for (auto& m : members)
    if (m.first != "vU_goodluck.wav") fewer.push_back(m);
  library = datakit::SoundLibrary(fewer);
  datakit::WriteFile(dir / "demo.tzk", library.data(), library.size());
  report.clear();
  EXPECT_FALSE(script->check(dir / "ct_goodluck.vo", report));
  EXPECT_NE(report.find("missing wave vU_goodluck.wav (voice set 1)"), std::string::npos) << report;
  report.clear();
  EXPECT_FALSE(table->check(dir / "voicesounds.bin", report));
  // A damaged script is refused with its reason.
  std::vector<uint8_t> cut(scripts[0].second.begin(), scripts[0].second.begin() + 20);
  datakit::WriteFile(dir / "cut.vo", cut.data(), cut.size());
  report.clear();
  EXPECT_FALSE(script->check(dir / "cut.vo", report));
  EXPECT_NE(report.find("shorter than its 32-byte header"), std::string::npos) << report;
  fs::remove_all(dir);
}

// The praise for a hit that destroyed nothing says one of its words, none of which calls a kill.
TEST(VoiceData, PraiseForAHitCallsNoKill) {
  fs::path dir = testsupport::UniqueTempDir("praise");
  const datakit::Format* script = nullptr;
  for (const auto& f : datakit::Formats())
    if (f.name == "voicescript") script = &f;
  ASSERT_TRUE(script);
  auto library = datakit::SoundLibrary(datakit::VoiceWaveMembers());
  datakit::WriteFile(dir / "demo.tzk", library.data(), library.size());
  auto tableBytes = datakit::VoiceSoundsFile(datakit::SampleVoiceSounds());
  datakit::WriteFile(dir / "voicesounds.bin", tableBytes.data(), tableBytes.size());
  for (const auto& [name, bytes] : datakit::SampleVoiceScripts())
    if (name == "congratulations.vo") datakit::WriteFile(dir / name, bytes.data(), bytes.size());
  std::set<std::string> said;
  RandomSeed(3);
  for (int run = 0; run < 30; run++) {  // four sets a run, a word drawn from three each time
    std::string report;
    ASSERT_TRUE(script->check(dir / "congratulations.vo", report)) << report;
    for (size_t at = report.find("caption \""); at != std::string::npos; at = report.find("caption \"", at + 1)) {
      size_t from = at + 9;
      said.insert(report.substr(from, report.find('"', from) - from));
    }
  }
  EXPECT_EQ(said, (std::set<std::string>{"Nice shooting!", "Good hits!", "Great job!"}));
  fs::remove_all(dir);
}

}  // namespace
