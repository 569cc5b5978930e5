// `datakit check` of the world data files reports what the game's readers would get wrong:
// unknown kinds and words, tiles outside the grid, numbers that are not numbers or not
// finite; and the check of the entity table lists the model files the installation lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "datakit/lib/datakit.h"
#include "datakit/lib/worlddata.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

bool Check(const char* format, const fs::path& path, std::string* report) {
  for (const auto& f : datakit::Formats())
    if (f.name == format) return f.check(path, *report);
  ADD_FAILURE() << "no format " << format;
  return false;
}

TEST(DatakitWorldData, FindingsFailTheCheckAndNameTheRecord) {
  fs::path dir = testsupport::UniqueTempDir("world-data-check");
  struct Case {
    const char* format;
    const char* file;
    std::string text;
    bool ok;
    const char* mentions;  // a part of the report
  } cases[] = {
      {"airbases", "airbases.dat", datakit::AirbasesText(), true, "7 airbases, 7 of them known"},
      {"airbases", "airbases.dat", "A\nAirbase Liege R 27 78,500 9x,500 ALLIED F 2\n.endairbases\n", false,
       "record 1 (Liege): z \"9x 500\" is not a number"},
      {"airbases", "airbases.dat", "A\nAirbase Liege R 27 78,500 1,e50 ALLIED F 2\n.endairbases\n", false,
       "not a finite number"},
      {"airbases", "airbases.dat", "A\nAirbase Liege R 27 978,500 93,500 ALLIED F 2\n.endairbases\n", false,
       "outside the tile grid"},
      {"airbases", "airbases.dat", "A\nAirbase Liege R 27 78,500 93,500 German F 2\n.endairbases\n", false,
       "side word \"German\""},
      {"airbases", "airbases.dat", "A\nAirbase Nowhere R 27 78,500 93,500 AXIS F 2\n.endairbases\n", true,
       "note: airbase \"Nowhere\""},
      {"bridges", "bridges.dat", datakit::BridgesText(), true, "7 bridges"},
      {"bridges", "bridges.dat", "B\nRope Liege_1 ALLIED 20 24 0 0 10 0 1\n", false, "unknown bridge kind \"Rope\""},
      {"bridges", "bridges.dat", "B\nStone Liege_1 ALLIED 20 99 0 0 10 0 1\n", false, "tile (20, 99) lies outside"},
      {"bridges", "bridges.dat", "B\nStone Liege_1 ALLIED 2x 24 0 0 10 0 1\n", false, "tile x \"2x\" is not a whole"},
      {"bridges", "bridges.dat", "B\nStone Liege_1 ALLIED 20 24 0 0 inf 0 1\n", false, "altitude is not a finite"},
      {"bridges", "bridges.dat", "B\nStone Liege_1 ALLIED 20 24 0 0 10 north 1\n", false, "heading \"north\""},
      {"bridges", "bridges.dat", "B\nStone Liege_1 Neutral 20 24 0 0 10 0 1\n", false, "side word \"Neutral\""},
      {"bridges", "bridges.dat", "B\nStone Atlantis ALLIED 20 24 0 0 10 0 1\n", true, "note: location \"Atlantis\""},
      {"buildings", "demobuildings.dat", datakit::BuildingsText(), true, "buildings at the highest detail"},
      {"buildings", "demobuildings.dat", "B\n.CityName \"Liege\" 0 0\nPalace ALLIED 20 24 0 0 0 1 0\n", false,
       "(Palace): no building has this word"},
      {"buildings", "demobuildings.dat", "B\nChateau ALLIED 20 24 0 0 0 1 0\n", false, "before any .CityName"},
      {"buildings", "demobuildings.dat", "B\n.CityName \"Liege\" 0 0\nChateau ALLIED 0 24 0 0 0 1 0\n", false,
       "tile (0, 24) lies outside"},
      {"buildings", "demobuildings.dat", "B\n.CityName \"Liege\" 0 0\nChateau ALLIED 20 24 0 0 0 1 -nan\n", false,
       "damage is not a finite number"},
      {"buildings", "demobuildings.dat", "B\n.CityName \"Liege\" 0 0\nChateau ALLIED 20 24 0 0 0 big 0\n", false,
       "size \"big\" is not a number"},
      {"buildings", "demobuildings.dat", "B\n.CityName \"Liege\" 0 0\nChateau Swiss 20 24 0 0 0 1 0\n", false,
       "side word \"Swiss\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    fs::path path = dir / c.file;
    datakit::WriteText(path, c.text);
    std::string report;
    EXPECT_EQ(Check(c.format, path, &report), c.ok) << report;
    EXPECT_NE(report.find(c.mentions), std::string::npos) << report;
  }
  fs::remove_all(dir);
}

TEST(DatakitWorldData, EntityTableListsTheModelFilesItNamesThatAreMissing) {
  fs::path root = testsupport::UniqueTempDir("entity-models");
  datakit::WriteWorld(root);
  std::string report;
  // The sample world holds every model its table names.
  EXPECT_TRUE(Check("entities", root / "DATA" / "KQ7EntData.csv", &report)) << report;
  EXPECT_NE(report.find("model files named"), std::string::npos) << report;
  EXPECT_EQ(report.find("not found there"), std::string::npos) << report;
  EXPECT_EQ(report.find("deer.q5d"), std::string::npos) << report;  // present
  // A model the table names that is then removed is listed by name.
  fs::remove(root / "DATA" / "deer.q5d");
  report.clear();
  EXPECT_TRUE(Check("entities", root / "DATA" / "KQ7EntData.csv", &report)) << report;
  EXPECT_NE(report.find("deer.q5d"), std::string::npos) << report;
  fs::remove_all(root);
}

}  // namespace

namespace {

// The token check runs as the command does, with no file pool made by a start-up before it.
TEST(DatakitTokens, CheckReadsAFileWrittenByHand) {
  fs::path dir = testsupport::UniqueTempDir("token-check");
  datakit::WriteText(dir / "a.tok", "AIRBASE Florennes ALLIED // a comment\r\n\"two words\" 12\n\nend");
  std::string report;
  EXPECT_TRUE(Check("token", dir / "a.tok", &report)) << report;
  EXPECT_EQ(report, "3 lines, 6 tokens\n");  // the blank line is passed over
}

}  // namespace
