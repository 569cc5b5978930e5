// The cloud, effect, tracer, propeller-disc, gunsight-glass, flak and crater textures: each with
// an alpha map of its size; the one-bit forms keyed, the others graded; smoke and discs
// see-through. And the scripted events of datakit fly: a bad line is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "datakit/lib/datakit.h"
#include "datakit/lib/flyevents.h"
#include "datakit/lib/textures.h"
#include "gx/gxtex.h"
#include "support/tempdir.h"

namespace {

namespace fs = std::filesystem;

TEST(VfxTextures, EveryNamedTextureWithItsAlphaMap) {
  fs::path root = testsupport::UniqueTempDir("vfxtex");
  datakit::Layout l = datakit::MakeLayout(root);
  for (const auto& f : datakit::Formats())
    if (f.name == "vfxtextures") f.write(l);
  std::vector<std::string> names = datakit::VfxTextureNames();
  std::set<std::string> set(names.begin(), names.end());
  for (const char* must : {"cloud0", "cloud7", "cld3", "Topcld2", "nas500", "nas536", "flakb01", "flakb12", "explosion0",
                           "explosion8", "bullet1", "bullet5", "hitpf2", "expuff", "ripplex", "cmprssn", "blast",
                           "ringshock1", "ringshock5", "Gunblast", "FrontBlast", "jetwash", "jetengine", "crator1",
                           "crator5", "crater1bit", "crater4bit", "tracer128", "tracer1bit", "Gunsight", "Prp3ClrLo",
                           "Prp4Clr1Lo", "PrpGerClrLo", "prp4", "prpNazi2", "flak00", "flak41"})
    EXPECT_EQ(set.count(must), 1u) << must;
  for (const std::string& name : names) {
    std::vector<uint8_t> colour = datakit::ReadFile(l.data / (name + ".bmp"));
    std::vector<uint8_t> alpha = datakit::ReadFile(l.data / (name + "a.bmp"));
    BMPPicture c{}, a{};
    ASSERT_EQ(BMPReadPicture(&c, colour.data(), colour.size()), 0) << name;
    ASSERT_EQ(BMPReadPicture(&a, alpha.data(), alpha.size()), 0) << name;
    ASSERT_EQ(c.width, a.width) << name;
    ASSERT_EQ(c.height, a.height) << name;
    // The kind is told from the name alone, and case counts: "prp4" is one-bit while "Prp4Clr1Lo"
    // is not, and "bit" anywhere, as in "crater1bit", is enough. A new one-bit texture must fit
    // these patterns or be added here.
    bool oneBit = name == "Topcld2" || name.rfind("flakb", 0) == 0 || name.rfind("bullet", 0) == 0 ||
                  name.rfind("ringshock", 0) == 0 || name.find("bit") != std::string::npos || name == "prp4" ||
                  name == "prpNazi2";
    // Smoke puffs, flak smoke, propeller discs and the sight's glass are see-through everywhere.
    bool seeThrough = (name.rfind("flak", 0) == 0 && name.rfind("flakb", 0) != 0) || name.rfind("Prp", 0) == 0 ||
                      name == "Gunsight" || name.rfind("nas5", 0) == 0;
    int graded = 0, clear = 0;
    uint32_t most = 0;
    for (int y = 0; y < a.height; y++)
      for (int x = 0; x < a.width; x++) {
        // The row comes from the alpha picture and also indexes the colour picture below, so the
        // two must be stored the same way up.
        int row = a.bottomUp ? a.height - 1 - y : y;
        uint32_t v = a.palette[a.rows[static_cast<size_t>(row) * a.width + x]] & 0xFF;
        graded += v > 0 && v < 255;
        clear += v == 0;
        most = std::max(most, v);
        if (oneBit && v == 0) EXPECT_EQ(c.rows[static_cast<size_t>(row) * c.width + x], 0) << name;
      }
    if (oneBit) EXPECT_EQ(graded, 0) << name;
    else EXPECT_GT(graded, 0) << name;
    EXPECT_GT(clear, 0) << name << ": something of it is clear";
    // Gunsight counts as see-through as well but is taken first: it needs some pixel above 200,
    // while the other see-through textures must stay below 200 in every pixel. "flak00" falls
    // under that limit, "flakb01" does not.
    if (name == "Gunsight") EXPECT_GT(most, 200u) << "the sight's marks are bright on the glass";
    else if (seeThrough) EXPECT_LT(most, 200u) << name;
  }
  fs::remove_all(root);
}

TEST(FlyEvents, LinesAndRefusals) {
  std::vector<datakit::FlyEvent> events;
  std::string error;
  // The comment and the blank line must yield no event, the CR LF ending must not spoil the last
  // number, and 4.0 stands before 3.0 so that the order of the result shows the sorting.
  ASSERT_TRUE(datakit::ParseFlyEvents("# scripted\n4.0 flak 300 0 5\n\n3.0 damage bomber 60\n"
                                      "5.5 impact BOMB_1000LBS 200 0\n5.6 explosion 260 30 0 300 6\r\n",
                                      &events, &error))
      << error;
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].kind, datakit::FlyEvent::Damage);  // sorted by time
  EXPECT_EQ(events[0].amount, 60.0f);
  EXPECT_EQ(events[1].kind, datakit::FlyEvent::Flak);
  // The store's word in the text becomes a subtype number: BOMB_1000LBS gives 0x5002.
  EXPECT_EQ(events[2].storeSubtype, 0x5002u);
  EXPECT_EQ(events[3].flags, 6);
  // Refused forms: too few or too many numbers, a time that is negative or no number, nan, unknown
  // words, and values out of range, such as damage 101 where 60 passed above.
  const char* bad[] = {"1 flak 1 2",          "x flak 1 2 3",           "1 flak 1 2 3 4",       "1 damage cow 5",
                       "1 impact TANK 1 2",   "1 explosion 1 2 3 0 6",  "1 flak nan 0 0",       "-1 flak 0 0 0",
                       "1 boom 0 0 0",        "1 damage tank 101",      "1 explosion 1 2 3 5 999"};
  for (const char* line : bad) {
    // Emptied so that the message tested below must come from this call and not from the bad line
    // before it.
    error.clear();
    // The good line in front puts the bad one second, so the message has to name the line at
    // fault, counted from 1. One bad line refuses the whole text.
    EXPECT_FALSE(datakit::ParseFlyEvents(std::string("2 flak 0 0 0\n") + line + "\n", &events, &error)) << line;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  }
}

}  // namespace
