/*
 * Checks how the game's settings file is split into tokens, read, loaded and saved. The reader
 * tests feed text from memory through ReadOverDefaults and look at the global ConfigValues or at a
 * small key table of their own. The ConfigFile tests use a real kq7.ini in a temporary folder and
 * compare what ConfigLoad and ConfigSave leave there with the text DataKit produces. ConfigValues,
 * WorldScale and the chosen folder are shared by the whole process, so a test must load or set
 * defaults before it relies on them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "support/world_copy.h"
#include "app/config.h"
#include "datakit/lib/datakit.h"
#include "support/tempdir.h"
#include "datakit/lib/textcfg.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
  auto bytes = datakit::ReadFile(p);
  return std::string(bytes.begin(), bytes.end());
}

// Reads `text` over the defaults through the file reader.
std::string ReadOverDefaults(const std::string& text, const ConfigKey* keys = ConfigKeys) {
  ConfigSetDefaults();
  std::string problems;
  // The stream is opened for reading only, so the const_cast never leads to a write into `text`.
  // The failure text below is neither empty nor ended by a line feed, so it fails the cases that
  // expect a report as well as those that expect none.
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!in) return "fmemopen failed";
  ConfigRead(in, keys, &problems);
  std::fclose(in);
  return problems;
}

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testsupport::UniqueTempDir("config");
    ConfigSetFolder(dir_.c_str());
  }
  void TearDown() override {
    // The folder setting outlasts the test, so it is taken off dir_ before the directory is
    // removed.
    ConfigSetFolder(nullptr);
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

}  // namespace

// The end of a line has two answers. A token that touches the line end is followed by an empty
// token, while a blank before the line end, a comment or an unclosed quote gives null. ConfigRead
// depends on the difference: ".NumDeer" alone sets 0, but ".NumDeer " with a trailing blank keeps
// the 5 set before it.
TEST(ConfigTokens, NextTokenSplitsInPlace) {
  struct Case {
    const char* line;
    std::vector<const char*> tokens;  // null: ConfigNextToken answered null (and the scan stops)
  } cases[] = {
      {"  .Gamma\t 1.5\n", {".Gamma", "1.5", ""}},
      {".Key \"two words\" x", {".Key", "two words", "x", ""}},
      {".Key \"open quote\n", {".Key", nullptr}},
      {".Key // comment", {".Key", nullptr}},
      {".Key \n", {".Key", nullptr}},
      {".Key\n", {".Key", ""}},
      {"", {""}},
      {"a\x01z b", {"a\x01z", "b", ""}},
  };
  for (const auto& c : cases) {
    // Each case needs a writable copy, because the tokens are cut out of the buffer itself; they
    // are valid only as long as `buffer` lives.
    std::string buffer = c.line;
    char* cursor = buffer.data();
    for (const char* want : c.tokens) {
      char* got = ConfigNextToken(&cursor);
      if (!want) {
        EXPECT_EQ(got, nullptr) << c.line;
        break;
      }
      ASSERT_NE(got, nullptr) << c.line;
      EXPECT_STREQ(got, want) << c.line;
    }
  }
}

TEST(ConfigRead, LinesSetTheirKeys) {
  // Key names ignore case, a later line wins, and a line without the leading dot sets nothing. A
  // yes/no key takes an unknown word as no, without a report. Leading digits are enough for a
  // number, so "8mb" is 8; one with no digits or out of range is reported and becomes 0, except
  // that Gamma keeps 1.1. In the last case 2 + 253 = 255 characters precede ".Gore Yes", so a
  // reader taking 256-byte pieces, terminator included, would find it at the start of the second
  // piece.
  struct Case {
    std::string text;
    std::function<bool()> holds;
    bool reported;
  } cases[] = {
      {".shadows no\n", [] { return ConfigValues.shadows == 0; }, false},
      {".Shadows no\n.SHADOWS TRUE\n", [] { return ConfigValues.shadows == 1; }, false},
      {".Shadows maybe\n", [] { return ConfigValues.shadows == 0; }, false},
      {".Gore Yes\r\n", [] { return ConfigValues.gore == 1; }, false},
      {".Gore yes\r", [] { return ConfigValues.gore == 1; }, false},
      {"Shadows No\n[Sound]\n.Sound 3\n", [] { return ConfigValues.shadows == 1; }, false},
      {".NumDeer 5\n.NumDeer\n", [] { return ConfigValues.numDeer == 0; }, false},
      {".NumDeer 5\r\n.NumDeer\r\n", [] { return ConfigValues.numDeer == 0; }, false},
      {".NumDeer 5\n.NumDeer \n", [] { return ConfigValues.numDeer == 5; }, false},
      {".NumDeer 5\n.NumDeer // none\n", [] { return ConfigValues.numDeer == 5; }, false},
      {".MegsOfTextureMem 8mb\n", [] { return ConfigValues.megsOfTextureMem == 8; }, false},
      {".Gamma 1.5 // brighter\n", [] { return ConfigValues.gamma == 1.5f; }, false},
      {".FW190SeatYOffset -0.25\n", [] { return ConfigValues.seatOffsets[5][1] == -0.25f; }, false},
      {".Gamma abc\n", [] { return ConfigValues.gamma == 1.1f; }, true},
      {".Gamma inf\n", [] { return ConfigValues.gamma == 1.1f; }, true},
      {".FontSize 99999999999\n", [] { return ConfigValues.fontSize == 0; }, true},
      {".SimMusicVolume loud\n", [] { return ConfigValues.simMusicVolume == 0; }, true},
      {".Bogus 1\n.Gore\n", [] { return ConfigValues.gore == 0; }, false},
      // The rest of an over-long line is dropped, not read as a line of its own.
      {"//" + std::string(253, 'x') + ".Gore Yes\n.NumDeer 2\n",
       [] { return ConfigValues.gore == 0 && ConfigValues.numDeer == 2; }, false},
  };
  for (const auto& c : cases) {
    std::string problems = ReadOverDefaults(c.text);
    EXPECT_TRUE(c.holds()) << c.text;
    EXPECT_EQ(!problems.empty(), c.reported) << c.text << problems;
    // One bad value must give exactly one line in the report.
    if (c.reported) EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), 1) << problems;
  }
}

TEST(ConfigRead, ShortAndTextRows) {
  uint16_t port = 7;
  char name[8] = "old";
  // A row with a null name ends the table. For a text row the last field is the size of the
  // buffer, terminator included.
  const ConfigKey keys[] = {{"Port", kConfigShort, &port, 0}, {"Name", kConfigText, name, sizeof name}, {nullptr, 0, nullptr, 0}};
  EXPECT_EQ(ReadOverDefaults(".Port 70000\n.Name \"a long name\"\n", keys), "");
  // The port is cut to 16 bits without a report: 70000 - 65536 = 4464.
  EXPECT_EQ(port, 70000 & 0xFFFF);
  // Eight bytes hold seven characters and the terminator, so the text is cut after "a long ".
  EXPECT_STREQ(name, "a long ");
  // The name still holds "a long " from the read before, so the empty result comes from the bare
  // key.
  EXPECT_EQ(ReadOverDefaults(".Name\n", keys), "");
  EXPECT_STREQ(name, "");
}

TEST_F(ConfigFile, MissingFileGivesDefaultsAndTheFullFile) {
  // A leftover value shows that the load sets the defaults even when there is no file to read.
  ConfigValues.numDeer = 99;
  ConfigLoad();
  EXPECT_EQ(ConfigValues.numDeer, 0);
  EXPECT_EQ(ConfigValues.viewRange, 64);
  EXPECT_EQ(ConfigValues.narrationVolume, 127);
  EXPECT_EQ(ConfigValues.debriefing, 1);
  EXPECT_FLOAT_EQ(ConfigValues.gamma, 1.1f);
  EXPECT_STREQ(ConfigValues.netProfile.hostAddress, "default");
  EXPECT_FLOAT_EQ(WorldScale, 1.65f);

  std::string text = ReadText(dir_ / "kq7.ini");
  EXPECT_EQ(text, datakit::ConfigText());
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the file begins with this text.
  EXPECT_EQ(text.rfind("// This file contains configuration information used by the game\n"
                       "// To reset the values to the factory defaults remove this file\n\n"
                       ".MegsOfTextureMem        2\n.DirectionIndicator      Yes\n",
                       0),
            0u);
  // The dot and name are padded to 25 characters before the value, and a float is written with six
  // decimals.
  EXPECT_NE(text.find("\n.Gamma                   1.100000\n"), std::string::npos);
  EXPECT_NE(text.find("\n.ButtonMapping           0\n\n[Sound]\n\n.SimEffectVolume         127\n"), std::string::npos);
  // 29 is the length of this line with its line feed, so it must be the last thing in the file.
  EXPECT_EQ(text.substr(text.size() - 29), ".ComplexEngineSound      Yes\n");
  EXPECT_FALSE(fs::exists(dir_ / "kq7.ini.tmp"));
}

TEST_F(ConfigFile, SampleInstallationRoundTripsAndLoadRewritesTheFile) {
  fs::path root = dir_ / "install";
  testsupport::WriteSampleWorld(root);
  ConfigSetFolder((root / "BIN").c_str());
  ConfigLoad();
  EXPECT_EQ(ConfigValues.numDeer, 6);
  EXPECT_EQ(ConfigValues.culturalDetail, 2);
  EXPECT_FLOAT_EQ(ConfigValues.gamma, 1.3f);
  EXPECT_EQ(ConfigValues.gore, 1u);
  EXPECT_EQ(ConfigValues.simMusicVolume, 90);
  EXPECT_EQ(ReadText(root / "BIN" / "kq7.ini"), datakit::ConfigText(datakit::SampleConfigValues()));

  // Unknown lines and comments are dropped; RealSize turns the model scale to 1.0.
  datakit::WriteText(dir_ / "kq7.ini", "// mine\r\n.RealSize Yes\r\n.NoSuchKey 3\r\n");
  ConfigSetFolder(dir_.c_str());
  ConfigLoad();
  EXPECT_FLOAT_EQ(WorldScale, 1.0f);
  EXPECT_EQ(ReadText(dir_ / "kq7.ini"), datakit::ConfigText({{"RealSize", "Yes"}}));
  // The scale is 1.0 from the load before; an empty file must bring it back to 1.65, so each load
  // has to work it out anew.
  datakit::WriteText(dir_ / "kq7.ini", "");
  ConfigLoad();
  EXPECT_FLOAT_EQ(WorldScale, 1.65f);
}

TEST_F(ConfigFile, BadNumberIsReportedOnceAndBecomesZeroButGammaKeepsItsValue) {
  // Three values are bad, hence the three lines counted below. The good PopUp2 after them shows
  // that reading goes on past an error.
  datakit::WriteText(dir_ / "kq7.ini", ".Gamma bright\n.NumDeer many\n.GunneryDifficulty x\n.PopUp2 3\n");
  ::testing::internal::CaptureStderr();
  ConfigLoad();
  std::string first = ::testing::internal::GetCapturedStderr();
  EXPECT_FLOAT_EQ(ConfigValues.gamma, 1.1f);  // a gamma of 0 would black the picture out
  EXPECT_EQ(ConfigValues.numDeer, 0);
  EXPECT_FLOAT_EQ(ConfigValues.gunneryDifficulty, 0.0f);
  EXPECT_EQ(ConfigValues.popUp2, 3);
  EXPECT_NE(first.find("Gamma"), std::string::npos) << first;
  EXPECT_NE(first.find("\"many\" is not a value for NumDeer; using 0"), std::string::npos) << first;
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 3) << first;
  ::testing::internal::CaptureStderr();
  ConfigLoad();  // the file was rewritten with the values in use
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FLOAT_EQ(ConfigValues.gamma, 1.1f);
  EXPECT_EQ(ConfigValues.numDeer, 0);
}

TEST_F(ConfigFile, SaveIsAtomic) {
  ConfigLoad();
  std::string before = ReadText(dir_ / "kq7.ini");
  ConfigValues.numDeer = 12;
  // The temporary file cannot be made: nothing is written, the old file stays whole.
  fs::create_directory(dir_ / "kq7.ini.tmp");
  // A directory under the temporary name cannot be opened for writing, whatever rights the test
  // runs with.
  ConfigSave();
  EXPECT_EQ(ReadText(dir_ / "kq7.ini"), before);
  fs::remove(dir_ / "kq7.ini.tmp");
  ConfigSave();
  EXPECT_NE(ReadText(dir_ / "kq7.ini").find("\n.NumDeer                 12\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "kq7.ini.tmp"));

  // A folder that does not exist: no file, no crash, values kept.
  ConfigSetFolder((dir_ / "nowhere").c_str());
  ConfigSave();
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
  EXPECT_EQ(ConfigValues.numDeer, 12);
}

TEST_F(ConfigFile, SaveKeepsTheFilesModeWritesThroughALinkAndLeavesAReadOnlyFileAlone) {
  ConfigLoad();
  const fs::path ini = dir_ / "kq7.ini";
  ConfigValues.numDeer = 3;

  // The file keeps its mode.
  fs::permissions(ini, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A file renamed into place brings its own mode along, so the save has to carry the old one
  // over. Group read without others read (0640) differs from the usual mode of a new file, 0644.
  ConfigSave();
  EXPECT_EQ(fs::status(ini).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_NE(ReadText(ini).find("\n.NumDeer                 3\n"), std::string::npos);

  // A link in the file's place stays a link; its target gets the settings.
  fs::create_directory(dir_ / "real");
  fs::rename(ini, dir_ / "real" / "settings.ini");
  // A relative link target is resolved from the link's own folder, not from the working directory.
  fs::create_symlink(fs::path("real") / "settings.ini", ini);
  ConfigValues.numDeer = 4;
  // Renaming a new file onto the link's path would replace the link itself, so the save must work
  // on the target. The temporary file may not be left in either folder.
  ConfigSave();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(ini)));
  EXPECT_NE(ReadText(dir_ / "real" / "settings.ini").find("\n.NumDeer                 4\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "kq7.ini.tmp"));
  EXPECT_FALSE(fs::exists(dir_ / "real" / "settings.ini.tmp"));
  // This removes the link, not its target; the target then moves back so that the next part starts
  // with a plain file.
  fs::remove(ini);
  fs::rename(dir_ / "real" / "settings.ini", ini);

  // A read-only file is left as it is, with a line that says so; the values stay in memory.
  std::string before = ReadText(ini);
  fs::permissions(ini, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  ConfigValues.numDeer = 5;
  testing::internal::CaptureStderr();
  // The folder is still writable, so a rename could replace even a read-only file. The save
  // therefore has to respect the file's mode itself.
  ConfigSave();
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadText(ini), before);
  EXPECT_EQ(fs::status(ini).permissions(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_NE(log.find("read-only"), std::string::npos) << log;
  EXPECT_EQ(ConfigValues.numDeer, 5);
}

TEST_F(ConfigFile, DataKitChecksConfigurationFiles) {
  auto check = [](const fs::path& p, std::string& report) {
    // The first format that claims the path decides. If it is not "config", the answer is false
    // and its check does not run.
    for (const auto& f : datakit::Formats())
      if (f.claims && f.claims(p)) return f.name == "config" && f.check(p, report);
    return false;
  };
  fs::create_directories(dir_ / "a");
  datakit::WriteText(dir_ / "a" / "KQ7.INI", datakit::ConfigText(datakit::SampleConfigValues()));
  std::string report;
  EXPECT_TRUE(check(dir_ / "a" / "KQ7.INI", report)) << report;
  EXPECT_NE(report.find("55 keys"), std::string::npos) << report;
  datakit::WriteText(dir_ / "kq7.ini", ".NumDeer many\n");
  // A bad number fails this check, while ConfigLoad reports it and goes on with 0.
  EXPECT_FALSE(check(dir_ / "kq7.ini", report));
  EXPECT_NE(report.find("NumDeer"), std::string::npos) << report;
}
