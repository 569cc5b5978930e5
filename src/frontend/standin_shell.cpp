// NOT YET BUILT: stand-in for the shell until the front end lands. The splash screens only
// ask the window thread for the front end's display mode; the shell's first entry enters the
// sample flight (flight/sampleflight.h) and later entries run empty frames.
//
// The start-up box stays until the first picture is shown: the shell posts the splash close
// (window message 2025) when the flight's first frame is presented.
//
// A picture of the flight for a run without a display: with the environment variable
// KQ7_SHOT naming a file (".bmp" is added), the frame presented once the flight has run
// KQ7_SHOT_SECONDS seconds (default 5) is saved there and its name printed as
// "kq7: picture of the flight: NAME.bmp".
//
// KQ7_PLAYER names the entity type of the player's aircraft (e.g. FW190; default P51) and
// KQ7_VIEW the main view's mode the flight starts in (e.g. 6, the virtual cockpit).
#include "frontend/shell.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/app.h"
#include "app/gamemain.h"
#include "app/statestack.h"
#include "flight/sampleflight.h"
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

// The player's type and the starting view of the sample flight.
void ReadFlightSettings() {
  const char* type = std::getenv("KQ7_PLAYER");
  SampleFlightSetPlayerKind(type);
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
    WindowPostMessage(MainWindow, kMsgSplashClose, 0, 0);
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

void ShellShowSplash(int) {
  // No mode record yet: the window thread has nothing to change, but the round trip is made.
  WindowSendMessage(MainWindow, kMsgDisplayMode, 0, 0);
}

void ShellStateEnter(uint32_t, uint32_t) { ShellEnter(1); }
void ShellShutdownDisplay() {}

void ShellEnter(int firstEntry) {
  if (StateStackTop(&GameStates) == kStateShellEntry) StateStackPop(&GameStates);
  static bool flown = false;
  if (firstEntry && !flown) {
    flown = true;
    ReadShotSettings();
    ReadFlightSettings();
    SampleFlightSetFrameHook(OnFlightFrame);
    // The flight is all there is until the front end lands: leaving it (Esc) ends the program,
    // which ran empty frames for ever before.
    QuitAfterFlight = 1;
    std::string error;
    if (SampleFlightEnter(nullptr, &error)) return;
    std::fprintf(stderr, "kq7: the sample flight cannot start: %s\n", error.c_str());
    WindowPostMessage(MainWindow, kMsgSplashClose, 0, 0);
  }
  StateStackPush(&GameStates, kStateShell, ShellFrame, 0);
}

void ShellFrame(uint32_t, uint32_t) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }
