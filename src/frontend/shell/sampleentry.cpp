// The sample flight at start: with KQ7_PLAYER, KQ7_VIEW or KQ7_SHOT set, kq7 enters the data
// kit's sample flight (flight/sampleflight.h) at once instead of the shell; when it ends the
// shell shows.
//
// KQ7_PLAYER names the entity type of the player's aircraft (e.g. FW190; default P51) and
// KQ7_VIEW the main view's mode the flight starts in (e.g. 6, the virtual cockpit). With
// KQ7_SHOT naming a file (".bmp" is added), the frame presented once the flight has run
// KQ7_SHOT_SECONDS seconds (default 5) is saved there and its name printed as
// "kq7: picture of the flight: NAME.bmp".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/res.h"
#include "flight/flight.h"
#include "flight/sampleflight.h"
#include "frontend/shell.h"
#include "gx/gx.h"
#include "gx/gxtex.h"

namespace {

struct Shot {
  std::string name;  // without ".bmp"; empty: no picture
  double seconds = 5;
  bool taken = false;
  std::chrono::steady_clock::time_point firstFrame;
};
Shot FlightShot;

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

void ReadShotSettings() {
  FlightShot = Shot{};
  const char* name = std::getenv("KQ7_SHOT");
  if (!name || !*name) return;
  FlightShot.name = name;
  if (FlightShot.name.size() > 4 && FlightShot.name.compare(FlightShot.name.size() - 4, 4, ".bmp") == 0)
    FlightShot.name.resize(FlightShot.name.size() - 4);
  if (const char* s = std::getenv("KQ7_SHOT_SECONDS")) {
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (end != s && *end == '\0' && v >= 0 && v <= 3600) FlightShot.seconds = v;
    else std::fprintf(stderr, "kq7: KQ7_SHOT_SECONDS=%s is not a number of seconds (0 to 3600); 5 is used\n", s);
  }
}

void ReadFlightSettings() {
  SampleFlightSetPlayerKind(std::getenv("KQ7_PLAYER"));
  SampleFlightSetViewMode(0);
  if (const char* v = std::getenv("KQ7_VIEW")) {
    char* end = nullptr;
    long mode = std::strtol(v, &end, 10);
    if (end != v && *end == '\0' && mode >= 1 && mode <= 12) SampleFlightSetViewMode(static_cast<int>(mode));
    else std::fprintf(stderr, "kq7: KQ7_VIEW=%s is not a view mode (1 to 12); the flight's own is used\n", v);
  }
}

void OnFlightFrame(int frame) {
  auto now = std::chrono::steady_clock::now();
  if (frame == 0) {
    if (MainWindow) WindowPostMessage(MainWindow, kMsgSplashClose, 0, 0);
    FlightShot.firstFrame = now;
  }
  if (FlightShot.name.empty() || FlightShot.taken) return;
  if (std::chrono::duration<double>(now - FlightShot.firstFrame).count() < FlightShot.seconds) return;
  FlightShot.taken = true;
  GXC& c = *GXCurrentContext;
  if (GXSaveScreenBMP(FlightShot.name.c_str(), 0, 0, c.displayWidth, c.displayHeight, 0))
    std::printf("kq7: picture of the flight: %s.bmp\n", FlightShot.name.c_str());
  else
    std::fprintf(stderr, "kq7: the picture of the flight could not be written to %s.bmp\n", FlightShot.name.c_str());
  std::fflush(stdout);
}

}  // namespace

bool ShellSampleFlightRequested() { return Set("KQ7_PLAYER") || Set("KQ7_VIEW") || Set("KQ7_SHOT"); }

bool ShellEnterSampleFlight() {
  // Mended: the splash screens that this entry skips mount the shell's pictures ("*.sqd"); the
  // shell that follows the flight came up black without them.
  ResMount("*.sqd");
  ReadShotSettings();
  ReadFlightSettings();
  FlightSetFrameHook(OnFlightFrame);
  std::string error;
  if (SampleFlightEnter(nullptr, &error)) return true;
  std::fprintf(stderr, "kq7: the sample flight cannot start: %s\n", error.c_str());
  FlightSetFrameHook(nullptr);
  return false;
}
