// The stored records of streams: voice requests and sequence lists written by the data kit,
// read back by the library's readers, and the data kit's checks of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "datakit/lib/datakit.h"
#include "datakit/lib/streamdata.h"
#include "qavlen/digout/dorecords.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

TEST(StreamRecords, VoiceRequestsRoundTrip) {
  DoVoiceSpec spec{};
  spec.voice = 5;
  spec.is3D = 1;
  spec.user = 1;
  std::strcpy(spec.group, "RADIO");
  spec.priority = 0x12345678;
  spec.minimumPriority = 9;
  spec.decay = 11;
  spec.volumeWeight = 2000;
  spec.volume = -2500;
  spec.frequency = 11025;
  spec.pan = -7000;
  spec.instanceLimit = 3;
  spec.keepOpen = 1;
  spec.reuse = 1;
  const std::vector<uint8_t> bytes = datakit::VoiceRequest(spec);
  ASSERT_EQ(bytes.size(), kVoiceSpecBytes);
  DoVoiceSpec back{};
  ASSERT_TRUE(DoGetVoiceSpec(bytes.data(), uint32_t(bytes.size()), &back));
  EXPECT_EQ(std::memcmp(&back, &spec, sizeof spec), 0);
  // The library writes the same bytes.
  std::vector<uint8_t> ours(kVoiceSpecBytes);
  DoPutVoiceSpec(ours.data(), spec);
  EXPECT_EQ(ours, bytes);
  EXPECT_FALSE(DoGetVoiceSpec(bytes.data(), 87, &back));
  // A group name without its end is held to its record.
  std::vector<uint8_t> open = bytes;
  std::fill(open.begin() + 16, open.begin() + 48, 'G');
  ASSERT_TRUE(DoGetVoiceSpec(open.data(), uint32_t(open.size()), &back));
  EXPECT_EQ(std::strlen(back.group), 31u);
}

TEST(StreamRecords, SequenceListsRoundTrip) {
  const std::vector<uint8_t> bytes =
      datakit::SequenceList({{0, "DATA\\SOUNDS\\demo.tzk", "BOOM.WAV"}, {500, "C:\\SOUNDS\\HIT.WAV", ""}});
  ASSERT_EQ(bytes.size(), 4u + 2 * kSequenceEntryBytes);
  uint32_t count = 0;
  ASSERT_TRUE(DoGetSequenceCount(bytes.data(), uint32_t(bytes.size()), &count));
  EXPECT_EQ(count, 2u);
  uint32_t pause = 1;
  NamePair sound{};
  DoGetSequenceEntry(bytes.data(), 0, &pause, &sound);
  EXPECT_EQ(pause, 0u);
  EXPECT_STREQ(sound.file, "DATA\\SOUNDS\\demo.tzk");
  EXPECT_STREQ(sound.record, "BOOM.WAV");
  DoGetSequenceEntry(bytes.data(), 1, &pause, &sound);
  EXPECT_EQ(pause, 500u);
  EXPECT_STREQ(sound.file, "C:\\SOUNDS\\HIT.WAV");
  EXPECT_STREQ(sound.record, "");
  std::vector<uint8_t> ours(bytes.size(), 0);
  ours[0] = 2;
  DoPutSequenceEntry(ours.data(), 0, 0, NamePair{"DATA\\SOUNDS\\demo.tzk", "BOOM.WAV"});
  DoPutSequenceEntry(ours.data(), 1, 500, NamePair{"C:\\SOUNDS\\HIT.WAV", ""});
  EXPECT_EQ(ours, bytes);
  // A count past the list's end, and a list too short for its count, are refused.
  EXPECT_FALSE(DoGetSequenceCount(bytes.data(), uint32_t(bytes.size() - 1), &count));
  EXPECT_FALSE(DoGetSequenceCount(bytes.data(), 3, &count));
  std::vector<uint8_t> huge = bytes;
  huge[3] = 0xFF;
  EXPECT_FALSE(DoGetSequenceCount(huge.data(), uint32_t(huge.size()), &count));
}

// The data kit's checks pass the files it writes and name what is wrong with broken ones.
TEST(StreamRecords, DataKitChecks) {
  const fs::path dir = testsupport::UniqueTempDir("records");
  auto check = [&](const std::string& name, const std::vector<uint8_t>& bytes, std::string* report) {
    datakit::WriteFile(dir / name, bytes.data(), bytes.size());
    for (const datakit::Format& f : datakit::Formats())
      if (f.claims && f.check && f.claims(dir / name)) return f.check(dir / name, *report);
    ADD_FAILURE() << name << ": not claimed";
    return false;
  };
  std::string report;
  EXPECT_TRUE(check("ENGINE.WCS", datakit::VoiceRequest(datakit::SampleEngineRequest()), &report)) << report;
  EXPECT_FALSE(check("SHORT.WCS", std::vector<uint8_t>(40, 0), &report));
  DoVoiceSpec loud = datakit::SampleWindRequest();
  loud.volume = 300;
  EXPECT_FALSE(check("LOUD.WCS", datakit::VoiceRequest(loud), &report));
  EXPECT_NE(report.find("out of range"), std::string::npos) << report;
  EXPECT_TRUE(check("TWO.SLS", datakit::SequenceList({{0, "A.WAV", ""}, {10, "B.TZK", "R"}}), &report)) << report;
  EXPECT_FALSE(check("EMPTY.SLS", datakit::SequenceList({}), &report));
  std::vector<uint8_t> cut = datakit::SequenceList({{0, "A.WAV", ""}});
  cut.resize(100);
  EXPECT_FALSE(check("CUT.SLS", cut, &report));
  fs::remove_all(dir);
}

}  // namespace
