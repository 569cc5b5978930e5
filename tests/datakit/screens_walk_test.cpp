// `datakit screens` on an installation the data kit wrote, with a previous.mis and a ca01.mis
// copied from sa01.mis into its MISSIONS: the three pictures, what each step printed, and the
// QuickMission.mis that FLY wrote read back by the mission checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "datakit/lib/datakit.h"
#include "datakit/lib/quickrun.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Reads in binary mode so that the length is the file's exact byte count, which the picture size
// check relies on. A file that cannot be opened gives an empty string, so it fails that check
// instead of throwing.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives the first line after a line break that begins with start or, failing that, the very first
// line of the output, without its line break. No match gives an empty string.
std::string Line(const std::string& out, const std::string& start) {
  size_t at = out.find("\n" + start);
  if (at == std::string::npos) at = out.rfind(start, 0) == 0 ? 0 : std::string::npos;
  else ++at;
  if (at == std::string::npos) return "";
  // When no line break follows, find gives npos, and substr cuts the huge count to the end of the
  // text.
  return out.substr(at, out.find('\n', at) - at);
}

}  // namespace

TEST(DatakitScreens, WalksThroughTheMissionScreens) {
  fs::path root = testsupport::UniqueTempDir("screens");
  fs::path world = root / "W", out = root / "OUT";
  datakit::WriteWorld(world);
  // Both copies hold the same mission that is listed as SA01, so their absence from the lists
  // below must come from the file name, not the contents.
  fs::copy_file(world / "MISSIONS" / "sa01.mis", world / "MISSIONS" / "previous.mis");
  fs::copy_file(world / "MISSIONS" / "sa01.mis", world / "MISSIONS" / "ca01.mis", fs::copy_options::overwrite_existing);
  std::string quickBefore = Slurp(world / "MISSIONS" / "QuickMission.mis");

  // argv holds pointers into w and o, so these strings must outlive the ScreensMain call.
  std::string w = world.string(), o = out.string();
  const char* argv[] = {"datakit", "screens", "--world", w.c_str(), o.c_str()};
  testing::internal::CaptureStdout();
  int code = datakit::ScreensMain(5, const_cast<char**>(argv));
  std::string printed = testing::internal::GetCapturedStdout();
  ASSERT_EQ(code, 0) << printed;

  // Three 800 x 600 pictures, all different.
  std::string pictures[3];
  int i = 0;
  for (const char* name : {"missions.bmp", "quick.bmp", "quick_mp.bmp"}) {
    pictures[i] = Slurp(out / name);
    // 54 bytes of headers and three bytes a pixel: 54 + 1,440,000 = 1,440,054. A row of 2,400
    // bytes divides by four, so no padding is added.
    ASSERT_EQ(pictures[i].size(), 54u + 800u * 600u * 3u) << name;
    ++i;
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  EXPECT_NE(pictures[0], pictures[2]);

  // The colon in the search keeps "Allied" from matching the "Allied Training" line. For a missing
  // line npos + 1 is 0, so the list comes out empty and nothing throws.
  auto words = [&](const std::string& type) {
    std::string line = Line(printed, "type " + type + ":");
    std::istringstream in(line.substr(line.find(':') + 1));
    std::vector<std::string> titles;
    for (std::string t; in >> t;) titles.push_back(t);
    return titles;
  };
  auto has = [](const std::vector<std::string>& v, const char* t) { return std::find(v.begin(), v.end(), t) != v.end(); };
  EXPECT_TRUE(has(words("Allied"), "SA01")) << printed;
  EXPECT_TRUE(has(words("Axis"), "SX01"));
  EXPECT_TRUE(has(words("Allied Training"), "TA01"));
  EXPECT_TRUE(has(words("Axis Training"), "TX01"));
  for (const char* type : {"Allied", "Axis", "Allied Training", "Axis Training", "Custom"})
    for (const char* hidden : {"PREVIOUS", "CA01", "SA02", "CA02AIR", "CA02GND"}) EXPECT_FALSE(has(words(type), hidden)) << type << " " << hidden;
  EXPECT_NE(Line(printed, "summary SA01: ").find("Liege bridge"), std::string::npos);
  EXPECT_EQ(Line(printed, "loadout Me262:"), "loadout Me262: Clean|R4M|Bombs 250kg");
  EXPECT_EQ(Line(printed, "box plane"), "box plane required");
  EXPECT_EQ(Line(printed, "box hey"), "box hey that's not fair!");
  EXPECT_EQ(Line(printed, "start "), "start QuickMission.mis");
  EXPECT_EQ(Line(printed, "campaign ALLIED:"), "campaign ALLIED: Missions Completed: 0 Missions Remaining: 6");
  EXPECT_EQ(Line(printed, "campaign AXIS:"), "campaign AXIS: Missions Completed: 0 Missions Remaining: 6");

  // FLY replaced the sample multiplayer file of that name with the single-player mission.
  fs::path quick = world / "MISSIONS" / "QuickMission.mis";
  EXPECT_NE(Slurp(quick), quickBefore);
  const datakit::Format* mission = nullptr;
  for (const auto& f : datakit::Formats())
    if (f.name == "mission") mission = &f;
  ASSERT_NE(mission, nullptr);
  std::string report;
  EXPECT_TRUE(mission->check(quick, report)) << report;
  EXPECT_NE(report.find("round trip: equal"), std::string::npos) << report;
  // With an error code remove_all reports a failure there instead of throwing, so a failed
  // clean-up does not fail the test.
  std::error_code ec;
  fs::remove_all(root, ec);
}
