// The sample flight on each back-end: it runs its simulated seconds level at 1000 m, and its
// last frame shows the terrain below the sky and the B-17 ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <vector>

#include "datakit/lib/fly.h"
#include "datakit/lib/terrain.h"
#include "flight/sampleflight.h"
#include "world/terrain.h"
#include "support/picture.h"
#include "support/sample_world.h"

namespace datakit {
void PrintTo(const FlyOptions& o, std::ostream* out) {
  *out << "api " << o.api << ", " << o.width << "x" << o.height << ", step " << o.step;
}
}  // namespace datakit

namespace {

namespace fs = std::filesystem;

using testsupport::Picture;
using testsupport::ReadBmp;

class Fly : public ::testing::TestWithParam<datakit::FlyOptions> {
 protected:
  static void SetUpTestSuite() { testsupport::SampleWorldOnce::Write("flyworld"); }
  static void TearDownTestSuite() { testsupport::SampleWorldOnce::Remove(); }
};

TEST_P(Fly, TenSecondsLevelWithTheBomberAndTheTerrainDrawn) {
  datakit::FlyOptions o = GetParam();
  fs::path out = testsupport::UniqueTempDir("fly") / "last.bmp";
  o.out = out;
  o.world = testsupport::SampleWorldOnce::Folder();
  o.view = 11;  // the front view without cockpit: the panel would hide the ground
  datakit::FlyReport r;
  std::string error;
  ASSERT_TRUE(datakit::RunFly(o, &r, &error)) << error;
  EXPECT_EQ(r.frames, static_cast<int>(std::lround(o.seconds / o.step)));
  EXPECT_EQ(r.startAltitude, 1000.0f);
  EXPECT_NEAR(r.altitude, r.startAltitude, 50.0f);  // trimmed level
  EXPECT_GT(r.speed, 80.0f);
  EXPECT_NEAR(r.heading < 180 ? r.heading : r.heading - 360, 0, 10.0f);

  Picture p;
  ASSERT_TRUE(ReadBmp(out, &p));
  ASSERT_EQ(p.width, o.width);
  ASSERT_EQ(p.height, o.height);
  // Sky above (seen level from the pilot's eye, the cloud layer overhead covers about a
  // quarter of the top rows), grass below; the road the flight follows crosses the bottom rows.
  EXPECT_GT(p.Share(0, p.height / 10, testsupport::LooksLikeSky), 0.6);
  EXPECT_GT(p.Share(p.height * 9 / 10, p.height, testsupport::LooksLikeGround), 0.8);
  EXPECT_GT(p.Share(p.height * 9 / 10, p.height, testsupport::LooksLikeGrass), 0.6);
  // The B-17 against the sky: pixels around its place that are not the sky of that row.
  ASSERT_TRUE(r.bomberInView);
  int bx = static_cast<int>(r.bomberScreen[0]), by = static_cast<int>(r.bomberScreen[1]);
  ASSERT_GT(bx, 4);
  ASSERT_LT(bx, p.width - 5);
  ASSERT_GT(by, 4);
  ASSERT_LT(by, p.height / 2);
  int unlikeSky = 0;
  for (int y = by - 4; y <= by + 4; y++) {
    const uint8_t* sky = p.At(1, y);
    for (int x = bx - 4; x <= bx + 4; x++) {
      const uint8_t* c = p.At(x, y);
      int d = std::abs(c[0] - sky[0]) + std::abs(c[1] - sky[1]) + std::abs(c[2] - sky[2]);
      unlikeSky += d > 40 ? 1 : 0;
    }
  }
  EXPECT_GE(unlikeSky, 6) << "at " << bx << ", " << by;
  std::error_code ec;
  fs::remove_all(out.parent_path(), ec);
}

datakit::FlyOptions Options(int api, int width, int height, float step) {
  datakit::FlyOptions o;
  o.api = api;
  o.seconds = 10;
  o.width = width, o.height = height;
  o.step = step;
  return o;
}


// Small pictures and long steps keep the runs short; the board opens at 640 x 480 only, and the
// bomber seen edge-on needs more than 160 x 120 to show through OpenGL.
INSTANTIATE_TEST_SUITE_P(BackEnds, Fly,
                         ::testing::Values(Options(0, 160, 120, 0.2f), Options(1, 640, 480, 0.2f),
                                           Options(2, 320, 240, 0.2f)),
                         [](const ::testing::TestParamInfo<datakit::FlyOptions>& info) {
                           return "Api" + std::to_string(info.param.api);
                         });

// The time of day: the sky above the horizon has the clear colour of the hour, and the sky
// line tells where the sun and moon stand. OpenGL shows 32-bit colour; the device back-end's
// 16-bit display holds each channel to within its step.
// The sample flight starts well inside the sample tiles: ground in every direction to beyond
// the 2.5 km at which a level view from 1000 m meets it at the picture's lower edge.
TEST(FlyStart, TheFlightStartsWellInsideTheSampleGround) {
  const float west = (datakit::kSampleTileX0 - 1) * TerrainTileSize, east = datakit::kSampleTileX1 * TerrainTileSize;
  const float south = (datakit::kSampleTileZ0 - 1) * TerrainTileSize, north = datakit::kSampleTileZ1 * TerrainTileSize;
  const float x = SampleFlightStart[0], z = SampleFlightStart[2];
  for (float margin : {x - west, east - x, z - south, north - z}) EXPECT_GT(margin, 3000.0f);
}

TEST(FlyTime, TheSkyOfTheHour) {
  testsupport::SampleWorldOnce::Write("flytime");
  struct Case {
    int api, hours, minutes;
    int clear[3];
    int tolerance;
    const char* line;
  } const cases[] = {
      // A flight by day first (its sky is not measured: clouds cover it at noon); what it
      // measured of the sun must not carry into the next flight.
      {0, 12, 0, {0, 0, 0}, -1, "sun 33280 85000 0 shown 1"},
      {2, 7, 0, {115, 67, 152}, 2, "sky 07:00 sun 0 0 0 shown 0 moon -87360 -11144 0 shown 1 clear 115 67 152"},
      {0, 17, 30, {114, 72, 103}, 8, "moon 100000 7072 0 shown 1 clear 114 72 103"},
  };
  for (const Case& c : cases) {
    datakit::FlyOptions o = Options(c.api, 320, 240, 0.2f);
    o.seconds = 1;
    o.dayHours = c.hours, o.dayMinutes = c.minutes;
    o.view = 1;  // the chase camera, looking a little down over the horizon band measured below
    fs::path out = testsupport::UniqueTempDir("flytime") / "sky.bmp";
    o.out = out;
    o.world = testsupport::SampleWorldOnce::Folder();
    datakit::FlyReport r;
    std::string error;
    ASSERT_TRUE(datakit::RunFly(o, &r, &error)) << error;
    EXPECT_NE(r.sky.find(c.line), std::string::npos) << r.sky;
    Picture p;
    ASSERT_TRUE(ReadBmp(out, &p));
    // The commonest value of each channel among the coloured pixels of a band above the
    // horizon: the cloud layer overhead covers part of the sky in greys (at the sample flight's
    // start most of the top rows), the clear colour shows between and below its clouds.
    for (int ch = 0; ch < 3 && c.tolerance >= 0; ch++) {
      int counts[256] = {};
      for (int y = p.height / 5; y < p.height * 3 / 10; y++)
        for (int x = 0; x < p.width; x++) {
          const uint8_t* px = p.At(x, y);
          int hi = std::max({px[0], px[1], px[2]}), lo = std::min({px[0], px[1], px[2]});
          if (hi - lo >= 20) counts[px[ch]]++;
        }
      int mode = 0;
      for (int i = 1; i < 256; i++)
        if (counts[i] > counts[mode]) mode = i;
      EXPECT_NEAR(mode, c.clear[ch], c.tolerance) << "api " << c.api << " channel " << ch;
    }
    std::error_code ec;
    fs::remove_all(out.parent_path(), ec);
  }
  datakit::FlyOptions late = Options(0, 160, 120, 0.2f);
  late.dayHours = 24;
  late.out = "never.bmp";
  std::string error;
  EXPECT_FALSE(datakit::RunFly(late, nullptr, &error));
  EXPECT_NE(error.find("time of day"), std::string::npos);
  testsupport::SampleWorldOnce::Remove();
}

TEST(FlyOptions, OutOfRangeRequestsAreRefusedWithAReason) {
  struct Case {
    datakit::FlyOptions o;
    const char* reason;
  } cases[] = {
      {Options(3, 160, 120, 0.1f), "unknown back-end"},
      {Options(0, 32, 120, 0.1f), "size out of range"},
      {Options(1, 160, 120, 0.1f), "board back-end"},
      {Options(0, 160, 120, 0.5f), "step out of range"},
      {Options(0, 160, 120, 0.1f), "unknown scene"},
      {Options(0, 160, 120, 0.1f), "track period"},
  };
  cases[4].o.scene = "airshow";
  cases[5].o.track = -1;
  cases[3].o.out = "x.bmp";
  for (Case& c : cases) {
    c.o.out = "never.bmp";
    std::string error;
    EXPECT_FALSE(datakit::RunFly(c.o, nullptr, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  datakit::FlyOptions nan = Options(0, 160, 120, 0.1f);
  nan.seconds = NAN;
  nan.out = "never.bmp";
  std::string error;
  EXPECT_FALSE(datakit::RunFly(nan, nullptr, &error));
  EXPECT_FALSE(fs::exists("never.bmp"));
}

// Input scripts: the roll key held for a second and the stick pushed right for a second both
// turn the aircraft right of the flight without input; a bad line is refused with its number.
TEST_F(Fly, InputScriptsRollTheAircraftRight) {
  fs::path dir = testsupport::UniqueTempDir("flyinput");
  auto run = [&](const std::string& script, datakit::FlyReport* r) {
    datakit::FlyOptions o;
    o.seconds = 4;
    o.width = 320, o.height = 240;
    o.out = dir / "last.bmp";
    o.world = testsupport::SampleWorldOnce::Folder();
    if (!script.empty()) {
      o.input = dir / "input.txt";
      std::ofstream(o.input) << script;
    }
    std::string error;
    EXPECT_TRUE(datakit::RunFly(o, r, &error)) << error;
  };
  auto rightOf = [](float heading, float base) {
    float d = std::fmod(heading - base + 540.0f, 360.0f) - 180.0f;
    return d;
  };
  datakit::FlyReport none, keys, stick;
  run("", &none);
  run("# the roll key\n1.0 down RIGHT_ARROW\n2.0 up RIGHT_ARROW\n", &keys);
  run("1.0 joy axis 0 65535\n2.0 joy axis 0 32767\n", &stick);
  EXPECT_TRUE(none.inputDelivered.empty());
  EXPECT_EQ(keys.inputDelivered.size(), 2u);
  EXPECT_EQ(stick.inputDelivered.size(), 2u);
  EXPECT_GE(rightOf(keys.heading, none.heading), 5.0f);
  EXPECT_GE(rightOf(stick.heading, none.heading), 5.0f);

  datakit::FlyOptions o;
  o.out = dir / "never.bmp";
  o.input = dir / "bad.txt";
  std::ofstream(o.input) << "1.0 down RIGHT_ARROW\n\n2.0 down NO_SUCH_KEY\n";
  std::string error;
  EXPECT_FALSE(datakit::RunFly(o, nullptr, &error));
  EXPECT_NE(error.find("line 3"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(dir / "never.bmp"));
}

// After the sky tests, which expect a sky that no daytime flight has set before them.
class FlyPatrol : public Fly {};

// The patrol scene at a long step: the flights keep flying and the crippled P-47's pilot
// bails out with a parachute line; the tracks are the data kit's own lines.
TEST_F(FlyPatrol, FlightsFlyAndTheCrippledP47BailsOut) {
  datakit::FlyOptions o = Options(0, 160, 120, 0.1f);
  o.seconds = 40;
  o.scene = "patrol";
  o.track = 5;
  fs::path out = testsupport::UniqueTempDir("patrol") / "last.bmp";
  o.out = out;
  o.world = testsupport::SampleWorldOnce::Folder();
  std::vector<std::string> lines;
  o.trackSink = [&](const std::string& line) { lines.push_back(line); };
  std::string error;
  ASSERT_TRUE(datakit::RunFly(o, nullptr, &error)) << error;
  std::map<std::string, std::string> p47;  // the P-47's last track
  std::string p47Id;
  int tracks = 0, parachutes = 0, waypoints = 0;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string kind, word;
    in >> kind;
    std::map<std::string, std::string> v;
    while (in >> word) v[word.substr(0, word.find('='))] = word.substr(word.find('=') + 1);
    if (kind == "waypoint") waypoints++;
    if (kind == "parachute") {
      parachutes++;
      EXPECT_EQ(v["from"], p47Id) << line;
    }
    if (kind != "track") continue;
    tracks++;
    if (v["type"] == "P47") {
      p47 = v;
      p47Id = v["id"];
      continue;
    }
    if (std::stof(v["t"]) > 5) {
      EXPECT_EQ(v["status"], "3") << line;
      EXPECT_GT(std::stof(v["agl"]), 50) << line;
    }
  }
  EXPECT_EQ(tracks, 9 * 9);  // nine aircraft at t = 0, 5, .. 40
  EXPECT_EQ(p47["state"], "15");
  EXPECT_EQ(p47["status"], "0");
  EXPECT_EQ(parachutes, 1);
  EXPECT_GE(waypoints, 3);  // the bombers passed their first waypoint
  std::error_code ec;
  fs::remove_all(out.parent_path(), ec);
}

// The player in the cockpit of another type: the Fw 190's cockpit covers the lower half of the
// virtual cockpit's picture (mode 6), the front view without cockpit (mode 11) shows only its
// gunsight; the Bf 109 and the B-17 get their kinds and models.
TEST_F(Fly, ThePlayersTypeChoosesTheCockpitAndTheCockpitViewsShowIt) {
  fs::path dir = testsupport::UniqueTempDir("flycockpit");
  auto fly = [&](const char* type, int view, Picture* p) {
    datakit::FlyOptions o = Options(0, 320, 240, 0.1f);
    o.seconds = 0.3f;
    o.player = type, o.view = view;
    o.out = dir / ("v" + std::to_string(view) + ".bmp");
    o.world = testsupport::SampleWorldOnce::Folder();
    datakit::FlyReport r;
    std::string error;
    EXPECT_TRUE(datakit::RunFly(o, &r, &error)) << error;
    if (p) EXPECT_TRUE(ReadBmp(o.out, p));
    return r.cockpit;
  };
  auto lowerHalfDifference = [](const Picture& a, const Picture& b) {
    double sum = 0;
    size_t from = a.rgb.size() / 2;
    for (size_t i = from; i < a.rgb.size() && i < b.rgb.size(); i++) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size() - from);
  };
  // The status line that the tool shows at the entry: pixels of its colour in the bottom rows.
  auto statusPixels = [](const Picture& p) {
    int n = 0;
    for (int y = p.height - 12; y < p.height; y++)
      for (int x = 0; x < p.width; x++) {
        const uint8_t* c = p.At(x, y);
        n += std::abs(c[0] - 245) <= 2 && std::abs(c[1] - 218) <= 2 && std::abs(c[2] - 64) <= 2;
      }
    return n;
  };
  for (auto [type, cockpitLine] : {std::pair{"FW190", "cockpit kind 6 model FW190cockpit"},
                                   {"P51", "cockpit kind 2 model P51cockpit"}}) {
    SCOPED_TRACE(type);
    Picture outside, cockpit, sight;
    for (auto [view, p] : {std::pair{1, &outside}, {6, &cockpit}, {11, &sight}}) {
      EXPECT_EQ(fly(type, view, p).rfind(cockpitLine, 0), 0u) << view;
      EXPECT_GE(statusPixels(*p), 20) << view;
    }
    double panel = lowerHalfDifference(cockpit, outside), reticle = lowerHalfDifference(sight, outside);
    EXPECT_GE(panel, 10.0);
    EXPECT_GT(panel, reticle);
  }
  EXPECT_EQ(fly("BF109", 1, nullptr).rfind("cockpit kind 5 model me109cockpit.q5d", 0), 0u);
  EXPECT_EQ(fly("B17", 1, nullptr).rfind("cockpit kind 2 model P51cockpit.q5d", 0), 0u);
  datakit::FlyOptions bad = Options(0, 160, 120, 0.1f);
  bad.view = 13;
  bad.out = dir / "never.bmp";
  std::string error;
  EXPECT_FALSE(datakit::RunFly(bad, nullptr, &error));
  EXPECT_NE(error.find("view mode"), std::string::npos) << error;
  std::error_code ec;
  fs::remove_all(dir, ec);
}

// The P-47's front view without cockpit draws its sight from the first node of the gunsight
// model alone, in the reflector glass's colour (the node was an empty group: no sight at all).
TEST_F(Fly, TheP47FrontViewShowsItsGunsight) {
  fs::path dir = testsupport::UniqueTempDir("flysight");
  datakit::FlyOptions o = Options(0, 320, 240, 0.1f);
  o.seconds = 0.3f;
  o.player = "P47", o.view = 11;
  o.out = dir / "sight.bmp";
  o.world = testsupport::SampleWorldOnce::Folder();
  datakit::FlyReport r;
  std::string error;
  ASSERT_TRUE(datakit::RunFly(o, &r, &error)) << error;
  Picture p;
  ASSERT_TRUE(ReadBmp(o.out, &p));
  // Warm amber pixels about the picture's centre: neither sky, ground, cloud nor the Fortress.
  int amber = 0;
  for (int y = p.height * 3 / 10; y < p.height * 7 / 10; y++)
    for (int x = p.width * 3 / 10; x < p.width * 7 / 10; x++) {
      const uint8_t* c = p.At(x, y);
      amber += c[0] > 200 && c[2] < 150 && c[0] - c[2] > 80;
    }
  EXPECT_GE(amber, 100);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
