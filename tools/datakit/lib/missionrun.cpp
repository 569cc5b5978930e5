// Data kit: a mission flown headless with its triggers traced.
#include "datakit/lib/missionrun.h"

#include <cmath>
#include <cstdio>

#include "app/clock.h"
#include "app/config.h"
#include "app/gameflags.h"
#include "app/mem.h"
#include "app/random.h"
#include "app/statestack.h"
#include "datakit/lib/scene.h"
#include "datakit/lib/terrain_scene.h"
#include "flight/flight.h"
#include "flight/gfxstart.h"
#include "flight/pilot.h"
#include "game/gamemain.h"
#include "gx/gx.h"
#include "missions/mission.h"
#include "missions/missionfile.h"
#include "missions/results.h"
#include "missions/triggers.h"
#include "views/viewstate.h"
#include "world/registry.h"

namespace datakit {

namespace {

// Flies a mission through the game's own state stack on a simulated clock. RunMission opens a
// sample world around RunMissionInSession, which sets up a small headless display, reads the
// mission, enters the flight, steps it, prints the results and resets the globals it used. The
// timer reads RunNow, so its counter moves only when the loop adds a step. Trigger lines pass
// through Trace and Print to Sink; as all of this is file-level state, only one run can be active
// at a time.
constexpr int64_t kCountsPerSecond = 1000000;
constexpr float kStep = 1 / 30.0f;
constexpr int kWidth = 160, kHeight = 120;
int64_t RunNow = 0;
int64_t ReadRunNow() { return RunNow; }

std::function<void(const std::string&)> Sink;
// Set by Trace, cleared when a run starts and read once the flight loop is over.
bool SawEndSim = false;

void Print(const std::string& line) {
  if (Sink) Sink(line);
  else std::printf("%s\n", line.c_str());
}

void Trace(const char* line) {
  char text[1300];
  std::snprintf(text, sizeof text, "%.2f %s", double(SimClock.simTime), line);
  // The whole line has to match, so this looks at the text as it arrived, before the time is put
  // in front.
  if (std::string(line) == "action ENDSIM") SawEndSim = true;
  Print(text);
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

bool RunMission(const MissionRunOptions& o, MissionRunReport* report, std::string* error) {
  // Checked before a world is opened for nothing; RunMissionInSession repeats the test because
  // callers can also enter there directly. The isfinite test is needed for NaN, which would pass
  // both comparisons.
  if (!std::isfinite(o.seconds) || o.seconds <= 0 || o.seconds > 3600) return Fail(error, "seconds out of range (0 to 3600)");
  if (!fs::is_regular_file(o.file)) return Fail(error, "no mission file " + o.file.string());
  MissionRunOptions here = o;
  here.file = fs::absolute(o.file);
  SampleWorldSession world;
  world.Open("mission", -1, o.world);
  bool ok = RunMissionInSession(here, report, error);
  world.Close();
  return ok;
}

bool RunMissionInSession(const MissionRunOptions& o, MissionRunReport* report, std::string* error) {
  if (!std::isfinite(o.seconds) || o.seconds <= 0 || o.seconds > 3600) return Fail(error, "seconds out of range (0 to 3600)");
  fs::path file = fs::absolute(o.file);
  MissionRunReport r;
  Sink = o.sink;
  SawEndSim = false;
  // The smallest screen: nobody looks at the pictures of this flight.
  ConfigValues.api3D = 1;
  ConfigValues.resolution = 0;
  GfxScreenSizeOverride[0] = kWidth;
  GfxScreenSizeOverride[1] = kHeight;
  UseDisplayWithMode(kWidth, kHeight);
  bool ok = PrepareHeadlessDisplay(0, kWidth, kHeight, error);
  // The count goes back to zero before the timer is given its counter, so a second run does not
  // start at the first one's time. The fixed random seed likewise gives each run the same start.
  RunNow = 0;
  TimerSetCounter(ReadRunNow, kCountsPerSecond);
  TimerInit();
  RandomSeed(1);
  MissionKind = 1;
  FlightFirstFrame = 1;
  StateStackInit(&GameStates);
  if (ok && !MissionRead(file.string().c_str(), 0))
    ok = Fail(error, std::string("the mission file cannot be read: ") + MissionReadFault);
  if (ok) {
    // The start camera setting is borrowed for this flight and put back after it.
    uint32_t startCamera = StartCameraEnabled;
    StartCameraEnabled = 0;
    TriggerTrace = Trace;
    StateStackPush(&GameStates, kStateFlightEnter, FlightEnter, 0);
    StateStackRunTop(&GameStates);
    AutopilotFlag = 1;
    // A part of a step counts as a whole one: 0.05 s is 1.5 steps and gives 2 frames. The small
    // subtraction keeps a rounding error just above a whole number from adding a frame.
    int frames = static_cast<int>(std::ceil(o.seconds / kStep - 1e-4f));
    // One step is 33333 counts, so 30 frames advance the counter by 999990, slightly under a
    // second.
    int64_t counts = static_cast<int64_t>(std::llround(kStep * kCountsPerSecond));
    for (int i = 0; i < frames && StateStackTop(&GameStates) == kStateFlight; i++) {
      // The mission a LOADNEXTMISSION scheduled, read where the main loop reads it: at the
      // start of the next pass. The autopilot goes on flying the new player's aircraft.
      if (PendingMissionLoad) {
        // Copied before the load, so that the line below names the requested mission whatever the
        // call does to PendingMissionName.
        std::string name = PendingMissionName;
        int read = LoadPendingMission();
        AutopilotFlag = 1;
        char line[kMissionFaultSize + 300];
        if (read)
          std::snprintf(line, sizeof line, "%.2f next mission %s read", double(SimClock.simTime), name.c_str());
        else
          std::snprintf(line, sizeof line, "%.2f next mission %s cannot be read: %s", double(SimClock.simTime),
                        name.c_str(), MissionReadFault);
        Print(line);
      }
      RunNow += counts;
      StateStackRunTop(&GameStates);
      r.frames++;
    }
    r.endTime = SimClock.simTime;
    // Both are required: the action was traced, and the flight has really moved on to its leaving
    // state.
    r.endsim = SawEndSim && StateStackTop(&GameStates) == kStateFlightLeave;
    char line[200];
    std::snprintf(line, sizeof line, "end %s at %.2f", r.endsim ? "ENDSIM" : "time", double(r.endTime));
    Print(line);
    // When the time ran out the flight is still on top and must be asked to leave. The state is
    // then tested afresh, so both kinds of ending run the leaving state once.
    if (StateStackTop(&GameStates) == kStateFlight) FlightRequestExit();
    if (StateStackTop(&GameStates) == kStateFlightLeave) StateStackRunTop(&GameStates);
    TriggerTrace = nullptr;
    StartCameraEnabled = startCamera;
    r.outcome = MissionResult;
    MissionSummaryText();
    for (const auto& text : MissionResultTexts.summary)
      if (text[0]) Print(text);
    for (int i = 0; i < MissionResultTexts.reasonCount; i++) Print(MissionResultTexts.reasons[i]);
    MissionStatsPlanes();
    for (const auto& text : MissionResultTexts.planes)
      if (text[0]) Print(text);
    MissionResultClear();
  }
  // The clean-up also runs when the display or the mission file failed, since those failures only
  // clear ok. Sink is emptied after the last Print.
  PlayerAircraft = nullptr;
  AutopilotFlag = 0;
  StateStackClear(&GameStates);
  if (GXCurrentContext == &GfxContext) GXDestroyContext(&GfxContext);
  ReleaseHeadlessDisplay();
  GfxScreenSizeOverride[0] = GfxScreenSizeOverride[1] = 0;
  TimerSetCounter(nullptr, 0);
  PoolQ5GX = nullptr;
  Sink = nullptr;
  if (report) *report = r;
  return ok;
}

}  // namespace datakit
