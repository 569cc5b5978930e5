// The sample flight climbed to 9,000 m: below the horizon the player sees the ground or the
// haze over it, never the sky's own colour (the clear colour the frame starts from).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "datakit/lib/fly.h"
#include "sky/sky.h"
#include "support/picture.h"
#include "support/sample_world.h"
#include "support/tempdir.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

namespace {

namespace fs = std::filesystem;

struct HighFlight {
  testsupport::Picture picture;
  uint8_t sky[3] = {0, 0, 0};  // the clear colour of the last frame
};

// Flies two frames with the player lifted to `altitude` before the first, at `hours` of the
// mission day, seen from view mode `view` (11: ahead, no cockpit).
HighFlight FlyHigh(int api, const fs::path& dir, float altitude, int hours, int view) {
  datakit::FlyOptions o;
  o.api = api;
  o.seconds = 0.4f;
  o.step = 0.2f;
  o.view = view;
  o.dayHours = hours;
  o.out = dir / ("high" + std::to_string(api) + "_" + std::to_string(int(altitude)) + "_" +
                 std::to_string(hours) + "_v" + std::to_string(view) + ".bmp");
  o.world = testsupport::SampleWorldOnce::Folder();
  o.beforeFrame = [&](int frame) {
    if (frame == 0 && PlayerAircraft) PlayerAircraft->position[1] = altitude;
    return true;
  };
  datakit::FlyReport r;
  std::string error;
  HighFlight h;
  EXPECT_TRUE(datakit::RunFly(o, &r, &error)) << "api " << api << ": " << error;
  EXPECT_TRUE(testsupport::ReadBmp(o.out, &h.picture)) << "api " << api;
  for (int i = 0; i < 3; i++)
    h.sky[i] = static_cast<uint8_t>(std::lround(std::fmin(std::fmax(SkyState.skyColour[i], 0.0f), 1.0f) * 255));
  std::printf("api %d at %.0f m: altitude %.0f, picture %s\n", api, double(altitude), double(r.altitude),
              o.out.string().c_str());
  return h;
}

// The share of the rows y0 .. y1 - 1 painted in the sky's colour (within 6 levels a channel).
double SkyShare(const HighFlight& h, int y0, int y1) {
  return h.picture.Share(y0, y1, [&](const uint8_t* c) {
    for (int i = 0; i < 3; i++)
      if (std::abs(int(c[i]) - int(h.sky[i])) > 6) return false;
    return true;
  });
}

TEST(FlyHigh, BelowTheHorizonIsGroundOrHazeNotSky) {
  testsupport::SampleWorldOnce::Write("flyhigh");
  fs::path dir = testsupport::UniqueTempDir("flyhigh");
  // Level flight, so the lower rows lie below the horizon: at noon (a blue sky) and at dawn
  // (a dark sky with its stars), ahead without the cockpit and from the chase camera, which
  // looks down on the aircraft. At 9,000 m the terrain is out of the view's range altogether.
  for (int view : {11, 1})
    for (int hours : {12, 5}) {
      HighFlight h = FlyHigh(0, dir, 9000, hours, view);
      ASSERT_EQ(h.picture.height, 480);
      double below = SkyShare(h, 300, 480);
      std::printf("view %d at %02d:00: sky-coloured share of the lower rows %.3f\n", view, hours, below);
      EXPECT_LT(below, 0.05) << "view " << view << " at " << hours << ":00";
    }
  std::error_code ec;
  if (!std::getenv("KQ7_KEEP_PICTURES")) fs::remove_all(dir, ec);
  testsupport::SampleWorldOnce::Remove();
}

}  // namespace
