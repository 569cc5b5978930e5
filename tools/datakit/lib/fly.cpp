// Data kit: the sample flight.
#include "datakit/lib/fly.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ai/controllers.h"
#include "app/app.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/mem.h"
#include "app/random.h"
#include "app/statestack.h"
#include "datakit/lib/flyinput.h"
#include "datakit/lib/fly_combat.h"
#include "datakit/lib/flysound.h"
#include "datakit/lib/fly_patrol.h"
#include "datakit/lib/flyevents.h"
#include "datakit/lib/flyradio.h"
#include "datakit/lib/scene.h"
#include "datakit/lib/terrain_scene.h"
#include "flight/driving.h"
#include "flight/flight.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/gfxstart.h"
#include "flight/pilot.h"
#include "flight/sampleflight.h"
#include "gx/gxtex.h"
#include "missions/triggers.h"
#include "multi/net.h"
#include "platform/files.h"
#include "platform/input.h"
#include "render/model.h"
#include "render/sceneview.h"
#include "sky/hudtext.h"
#include "render/visual.h"
#include "sky/cockpit.h"
#include "sky/sky.h"
#include "views/devtools/devtools.h"
#include "views/dynedit.h"
#include "views/viewstate.h"
#include "views/input.h"
#include "views/keys.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"
#include "flight/vehicles.h"

namespace datakit {

namespace {

constexpr float kPi = 3.14159265f;

// The fixed-step clock: the counter moves one step's counts before every pass.
constexpr int64_t kCountsPerSecond = 1000000;
// The flight's clock in counts. RunFly sets it to 0 and adds one step before a frame, and both the
// timer and the input clock read it, so simulation, key repeats and script times advance together
// whatever the real time a frame takes.
int64_t FlyNow = 0;
int64_t ReadFlyNow() { return FlyNow; }
// A millisecond is 1000 counts here, and the division drops the remainder: after one step of 33333
// counts this gives 33.
uint32_t FlyMilliseconds() { return static_cast<uint32_t>(FlyNow / (kCountsPerSecond / 1000)); }

// The last frame is captured from the back buffer just before it is presented.
std::string CaptureName;
// RunFly raises this for the frame to be pictured, and the frame hook reads it while that frame is
// being finished.
bool CaptureWanted = false;
// Holds the result of the picture writer. RunFly clears it before the flight, so 0 after the loop
// means that no picture was saved.
int CaptureWritten = 0;
// A picture the input script asked for (`shot`): the next frame's, before it is presented.
FlyInputHost* ShotHost = nullptr;
// The frame hook. A picture the script asked for and the flight's own last picture are handled one
// after the other, so one frame can serve both.
void CaptureLastFrame(int) {
  GXC& c = *GXCurrentContext;
  if (ShotHost && !ShotHost->shot.empty()) {
    std::string name = fs::absolute(ShotHost->shot).string();
    // Four characters are cut without a look at them, so the script's picture name has to arrive
    // with its extension on.
    name.resize(name.size() - 4);  // the writer adds ".bmp"
    if (GXSaveScreenBMP(name.c_str(), 0, 0, c.displayWidth, c.displayHeight, 0))
      std::printf("input line %d: shot %s\n", ShotHost->shotLine, ShotHost->shot.c_str());
    else
      std::fprintf(stderr, "input line %d: the picture could not be written to %s\n", ShotHost->shotLine, ShotHost->shot.c_str());
    // Cleared after a failed write as well, so one request makes one attempt and is not repeated
    // in the next frame.
    ShotHost->shot.clear();
  }
  if (!CaptureWanted) return;
  CaptureWritten = GXSaveScreenBMP(CaptureName.c_str(), 0, 0, c.displayWidth, c.displayHeight, 0);
}

// The 3DAPI setting that makes the flight open the back-end.
int Api3DFor(int api) { return api == 1 ? 3 : api == 2 ? 5 : 1; }

// The Resolution setting of a size, or -1 for a size outside the table.
int ResolutionFor(int width, int height) {
  for (int code : {0, 1, 2, 90}) {
    int w = 0, h = 0;
    if (GfxScreenSizeOf(code, &w, &h) && w == width && h == height) return code;
  }
  // RunFly refuses this answer for the board back-end. For the others it passes the size through
  // GfxScreenSizeOverride instead.
  return -1;
}

void Report(const Aircraft* a, FlyReport* r) {
  r->altitude = a->position[1];
  r->speed = a->airspeed;
  // The attitude is in radians and may lie outside one turn. fmod keeps the sign, so negative
  // results get a full turn added: -1.5708 becomes -90 and is reported as 270.
  float h = a->attitude[0] * 180.0f / kPi;
  h = std::fmod(h, 360.0f);
  r->heading = h < 0 ? h + 360.0f : h;
}

// The sky's clock, sun, moon and clear colour as SkyState holds them.
std::string SkyLine() {
  const SkyStateRecord& s = SkyState;
  // Maps a colour part from 0..1 to 0..255 with rounding, and clamps values outside that range:
  // 0.5 gives 127.5 and so 128, while 1.2 gives 255.
  auto byte = [](float c) {
    long v = std::lround(c * 255.0f);
    return static_cast<int>(v < 0 ? 0 : (v > 255 ? 255 : v));
  };
  char line[256];
  // Adding 0.0 turns a negative zero into a plain one, so that a coordinate of zero is not printed
  // as "-0" and the lines of two runs compare equal as text.
  std::snprintf(line, sizeof line, "sky %02u:%02u sun %.7g %.7g %.7g shown %d moon %.7g %.7g %.7g shown %d clear %d %d %d",
                SimClock.dayHours, SimClock.dayMinutes, double(s.sunPosition[0]) + 0.0, double(s.sunPosition[1]) + 0.0,
                double(s.sunPosition[2]) + 0.0, s.sunShown, double(s.moonPosition[0]) + 0.0, double(s.moonPosition[1]) + 0.0,
                double(s.moonPosition[2]) + 0.0, s.moonShown, byte(s.skyColour[0]), byte(s.skyColour[1]),
                byte(s.skyColour[2]));
  return line;
}

// The cockpit of the player's type and the eye in it.
std::string CockpitLine() {
  float eye[3];
  CockpitEyePosition(eye);
  const Model* m = CockpitModelSet.cockpit;
  char line[160];
  // There may be no cockpit model, and then the word "none" takes the place of its name. The added
  // 0.0 again removes the sign of a negative zero.
  std::snprintf(line, sizeof line, "cockpit kind %d model %s eye %.4f %.4f %.4f", CockpitKind, m ? m->name : "none",
                double(eye[0]) + 0.0, double(eye[1]) + 0.0, double(eye[2]) + 0.0);
  return line;
}

bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::string ViewLine() {
  const ViewState& v = ViewMain;
  char line[512];
  // n is the write position for the two entity parts that follow; snprintf returns the length it
  // wanted, which can exceed the buffer.
  int n = std::snprintf(line, sizeof line, "view %d eye %.2f %.2f %.2f angles %.4f %.4f %.4f", v.mode, double(v.eye[0]),
                        double(v.eye[1]), double(v.eye[2]), double(v.angles[0]), double(v.angles[1]), double(v.angles[2]));
  auto entity = [&](const char* what, const Entity* e) {
    // Once the line is full or a format has failed, nothing more is appended. Without this test
    // the remaining size would wrap round to a huge unsigned number.
    if (n < 0 || n >= int(sizeof line)) return;
    if (!e) {
      n += std::snprintf(line + n, sizeof line - size_t(n), " %s none", what);
      return;
    }
    n += std::snprintf(line + n, sizeof line - size_t(n), " %s %u %.2f %.2f %.2f %.4f %.4f %.4f", what, e->id,
                       double(e->position[0]), double(e->position[1]), double(e->position[2]), double(e->attitude[0]),
                       double(e->attitude[1]), double(e->attitude[2]));
  };
  entity("viewed", ViewedEntity);
  entity("target", ViewTarget);
  return line;
}

std::string PopupLine() {
  if (!PopupOpen) return "";
  const ViewState& v = ViewPopup;
  char line[256];
  std::snprintf(line, sizeof line, "popup %d eye %.2f %.2f %.2f angles %.4f %.4f %.4f", v.mode, double(v.eye[0]),
                double(v.eye[1]), double(v.eye[2]), double(v.angles[0]), double(v.angles[1]), double(v.angles[2]));
  return line;
}

// The triggers' trace, each line after the simulation time.
std::function<void(const std::string&)> TriggerSink;
// Needs TriggerSink to be set, since calling an empty std::function throws. RunFly therefore sets
// the sink before it installs this trace and removes the trace before it clears the sink.
void TraceTrigger(const char* line) {
  char text[1300];
  std::snprintf(text, sizeof text, "%.2f %s", double(SimClock.simTime), line);
  TriggerSink(text);
}

}  // namespace

bool FlySetUpView(int mode) {
  // The commands of the view keys: chase 2, left 4, right 5, back 7, virtual 3, track 1,
  // fly-by 36, bail-out 53; command 6 is the fixed front view.
  int command = 0;
  switch (mode) {
    case 1: command = 2; break;
    case 2: command = 6; break;
    case 3: command = 4; break;
    case 4: command = 5; break;
    case 5: command = 7; break;
    case 6:
    case 11: command = 3; break;
    case 7: command = 1; break;
    case 8: command = 36; break;
    case 15: command = 53; break;
    default: return false;
  }
  // Modes 6 and 11 run the same command, and this flag is what tells them apart: 6 keeps the
  // cockpit and 11 hides it.
  CockpitShown = mode == 3 || mode == 4 || mode == 5 || mode == 11 ? 0 : 1;
  // A command that reports 0 still counts as success if the main view is in the wanted mode
  // afterwards.
  return ViewRunCommand(command) != 0 || ViewMain.mode == mode;
}

Aircraft* FlyLevelFlight(const char* kind, int side, const float at[3], float speed) {
  return SampleFlightPlaceAircraft(kind, side, at, speed, false, nullptr);
}

// Works in four stages: check the options and read the scripts, open the world with its display,
// clock and input, build the scene and run the frames, then collect the report and take everything
// down. The checks return at once because nothing is open yet. After the world is opened a failure
// clears `ok` and falls through to the common teardown, so new steps there must not return early.
bool RunFly(const FlyOptions& o, FlyReport* report, std::string* error) {
  if (o.api < 0 || o.api > 2) return Fail(error, "unknown back-end " + std::to_string(o.api));
  if (o.width < 64 || o.height < 48 || o.width > 2048 || o.height > 2048)
    return Fail(error, "size out of range (64x48 to 2048x2048)");
  // A size outside the table gives -1, which is an error for the board back-end alone.
  int resolution = ResolutionFor(o.width, o.height);
  if (o.api == 1 && resolution < 0) return Fail(error, "the board back-end opens at 640x480, 800x600, 960x720 or 1024x768");
  // The isfinite test is needed because a NaN makes both range comparisons false and would pass
  // them.
  if (!std::isfinite(o.seconds) || o.seconds < 0 || o.seconds > 3600) return Fail(error, "seconds out of range (0 to 3600)");
  if (!std::isfinite(o.step) || o.step < 0.005f || o.step > 0.2f) return Fail(error, "step out of range (0.005 to 0.2 s)");
  if (o.out.empty()) return Fail(error, "no picture named");
  if (!o.scene.empty() && o.scene != "patrol" && !IsCombatScene(o.scene))
    return Fail(error, "unknown scene " + o.scene + " (patrol, dogfight, armour, strafe)");
  if (!std::isfinite(o.track) || o.track < 0 || o.track > 3600) return Fail(error, "track period out of range (0 to 3600 s)");
  // Negative hours pass on purpose: they leave the session's own time of day in place.
  if (o.dayHours > 23 || o.dayMinutes < 0 || o.dayMinutes > 59) return Fail(error, "time of day out of range (00:00 to 23:59)");
  if (o.view != 0 && !(o.view >= 1 && o.view <= 8) && o.view != 11 && o.view != 15)
    return Fail(error, "unknown view mode " + std::to_string(o.view) + " (1-8, 11, 15)");
  if (o.devPage < -1 || o.devPage > 3) return Fail(error, "developer page out of range (0 to 3)");
  if (o.devMenuItem < -1 || o.devMenuItem > 5 || o.devMenuSub < 0 || o.devMenuSub > 16)
    return Fail(error, "developer menu item out of range (item 0 to 5, entry 0 to 16)");
  if (!o.player.empty() && !o.scene.empty()) return Fail(error, "the " + o.scene + " scene has its own aircraft (no --player)");

  InputScript script;
  // The exit code goes straight into the caller's report, because the local report that is copied
  // out at the end does not exist yet.
  if (!o.input.empty() && !ReadFlyInput(o.input, &script, error)) {
    if (report) report->inputExit = InputScriptPlayer::kExitBadScript;
    return false;
  }
  std::vector<FlyEvent> events;
  if (!o.events.empty() && !ReadFlyEvents(o.events, &events, error)) return false;
  size_t nextEvent = 0;
  std::vector<FlyRadioCall> radioCalls = o.radio;
  // The frame loop goes through the calls once from front to back, so they must be in time order.
  // The stable sort keeps calls for the same time in the order they were given.
  std::stable_sort(radioCalls.begin(), radioCalls.end(), [](const FlyRadioCall& a, const FlyRadioCall& b) { return a.time < b.time; });
  size_t nextRadio = 0;
  const uint32_t radioMark = FlyRadioMark();

  FlyReport r;
  fs::path target = fs::absolute(o.out);
  std::string name = target.string();
  // The picture writer adds ".bmp" itself: "a.bmp" is passed as "a" and written as "a.bmp", while
  // "a.png" keeps its ending and becomes "a.png.bmp".
  if (target.extension() == ".bmp" || target.extension() == ".BMP") name.resize(name.size() - 4);
  SampleWorldSession world;
  // Game sound opens as the program opens it: after the settings, before the session reset.
  const fs::path wav = o.wav.empty() ? fs::path() : fs::absolute(o.wav);
  // Carries the outcome out of the hook below. A bad setting does not interrupt the opening of the
  // world; it is picked up when `ok` is first computed.
  bool settingsOk = true;
  world.beforeReset = [&] {
    settingsOk = ApplyFlySettings(o.settings, error);
    if (settingsOk) FlySoundStart(wav);
  };
  world.Open("fly", -1, o.world);
  // Assigned after the settings of the options were applied, so the back-end, size and gamma
  // chosen here win over the same values set there.
  ConfigValues.api3D = Api3DFor(o.api);
  ConfigValues.resolution = resolution < 0 ? 0 : resolution;
  ConfigValues.gamma = 1.0f;
  // Zero for a size in the table, where the resolution code is enough. A size such as 500x400 has
  // no code, so code 0 is set and the override carries the real size.
  GfxScreenSizeOverride[0] = resolution < 0 ? o.width : 0;
  GfxScreenSizeOverride[1] = resolution < 0 ? o.height : 0;
  UseDisplayWithMode(o.width, o.height);
  bool ok = settingsOk && PrepareHeadlessDisplay(o.api, o.width, o.height, error);

  // Zeroed before the timer is given the counter and initialised, so that a second flight in the
  // same process also starts at time 0.
  FlyNow = 0;
  TimerSetCounter(ReadFlyNow, kCountsPerSecond);
  TimerInit();
  // The fixed seed together with the fixed step lets the same options repeat the same flight.
  RandomSeed(1);
  MissionKind = 0;
  FlightFirstFrame = 1;
  StateStackInit(&GameStates);
  SampleFlight flight;
  // The start camera only when asked for: flights of the data kit start in the cockpit.
  uint32_t startCamera = StartCameraEnabled;
  StartCameraEnabled = o.startCamera ? 1 : 0;
  // The key file of the world's program folder and the devices, as the program starts them;
  // the key repeats and joystick polls run on the flight's clock.
  FilesSetExeFolder((FilesWindowsPath(fs::absolute(world.dir / "BIN").string()) + "\\").c_str());
  InputSetClock(FlyMilliseconds);
  InputScriptPlayer inputPlayer(std::move(script));
  FlyInputHost inputHost;
  ShotHost = &inputHost;
  if (ok) ok = inputPlayer.Start(&inputHost, error);
  if (ok) {
    KeyBindingsLoad();
    JoystickDetect();
    if (!KeyboardInit(nullptr, MainWindow) || !MouseInit(MainWindow)) ok = Fail(error, "the keyboard or the mouse could not be set up");
  }
  PatrolScene patrol;
  CombatScene combat;
  bool combatScene = IsCombatScene(o.scene);
  // The scenes under the autopilot: the player's aircraft flown by its AI pilot.
  bool autopilotScene = o.scene == "patrol" || combatScene;
  // The bomber and the tank stay null outside the sample flight; the events are handed these
  // pointers as they are, and the bomber's part of the report is skipped.
  Aircraft *a = nullptr, *b17 = nullptr;
  GroundVehicle* tank = nullptr;
  if (ok && o.scene == "patrol") {
    ok = BuildPatrolScene(&patrol, error);
    a = patrol.player;
  } else if (ok && combatScene) {
    ok = BuildCombatScene(o.scene, &combat, error);
    a = combat.player;
  } else if (ok && o.placeScene) {
    a = o.placeScene(error);
    ok = a != nullptr;
    if (ok) SampleFlightPushEntry();
  } else if (ok) {
    // The sample flight, as kq7 enters it (its entry state pushed).
    SampleFlightSetPlayerKind(o.player.c_str());
    ok = SampleFlightEnter(&flight, error);
    SampleFlightSetPlayerKind(nullptr);
    a = flight.player, b17 = flight.bomber, tank = flight.tank;
  }
  if (ok) {
    r.startAltitude = a->position[1];
    if (autopilotScene) {
      // The scene builders leave their aircraft an ordinary one, so it is marked as the player's
      // here, before the entry is pushed and run.
      a->flags |= kEntityLocalPlayer | kEntityPlayerUnit;
      PlayerAircraft = a;
      // No input: the stick centred and the throttle at its cruise setting.
      *FlightInputVector() = FlightInput{0, 0, -64, 0, 0, 0};
      SampleFlightPushEntry();
    }
    CaptureName = name;
    CaptureWanted = false;
    CaptureWritten = 0;
    FlightSetFrameHook(CaptureLastFrame);
    // This pass runs the entry that was pushed above. The switches, the view and the time of day
    // that follow are set after it, so they apply to the entered flight.
    StateStackRunTop(&GameStates);
    if (autopilotScene) AutopilotFlag = 1;
    if (o.devPage >= 0) DevDisplayMode = o.devPage;
    if (o.dynEdit) DynEditActive = 1;
    auto sink = o.trackSink ? o.trackSink : [](const std::string& line) { std::printf("%s\n", line.c_str()); };
    FlyTracker tracker(o.track, o.step * 1.01f, sink);
    CombatTracker combatTracker(combat, sink);
    if (o.triggers) {
      TriggerSink = sink;
      TriggerTrace = TraceTrigger;
    }
    // A view that cannot be set up keeps the loop from running, but the report and the orderly
    // exit from the flight still follow.
    if (o.view != 0 && !FlySetUpView(o.view)) ok = Fail(error, "view " + std::to_string(o.view) + " could not be set up");
    // A demonstration of the text overlay at the entry: the status line for 3 s and one log line.
    HudTextSetStatus(HudText, "datakit fly", 3.0f);
    HudTextAddLogLine(HudText, "datakit fly: the flight is entered", 0xFF00AF00u);
    if (o.track > 0) tracker.Frame(SimClock.simTime);
    if (o.dayHours >= 0) {
      SimClock.dayHours = static_cast<uint32_t>(o.dayHours);
      SimClock.dayMinutes = static_cast<uint32_t>(o.dayMinutes);
      SimClock.daySeconds = 0;
    }
    // Rounds up to whole frames: 1 s at a step of 0.03 is 33.3 and gives 34. The small subtraction
    // stops a quotient that rounding left just above a whole number from costing an extra frame.
    int frames = static_cast<int>(std::ceil(o.seconds / o.step - 1e-4f));
    // Zero seconds still need one frame, as the picture is taken from a drawn frame.
    if (frames < 1) frames = 1;
    int64_t counts = static_cast<int64_t>(std::llround(o.step * kCountsPerSecond));
    for (int i = 0; ok && i < frames && StateStackTop(&GameStates) == kStateFlight; i++) {
      if (o.beforeFrame && !o.beforeFrame(i)) break;
      // The clock moves before the input and the simulation run, so the first frame already sees
      // one step of time, 33333 counts at the default step.
      FlyNow += counts;
      CaptureWanted = i == frames - 1;
      if (i == 1 && o.devMenuItem >= 0) {
        DevMenuItem = static_cast<uint16_t>(o.devMenuItem);
        DevMenuSubItem = static_cast<uint16_t>(o.devMenuSub);
        DevMenuShown = 1;
      }
      // The script pushes its events before SimInputFrame reads the devices, so they take effect
      // in this same frame.
      if (inputPlayer.Step(double(FlyNow) / kCountsPerSecond, i) == InputScriptPlayer::kExitWaitUnmet) {
        r.inputExit = InputScriptPlayer::kExitWaitUnmet;
        ok = Fail(error, "the input script's wait was not met");
        break;
      }
      // `end` ends the flight with this frame, the last one pictured.
      if (inputHost.ended) CaptureWanted = true;
      SimInputFrame();
      // The frame's sound is mixed from its start: a call is made in the frame that starts at its time.
      FlyRadioFrame(radioCalls, &nextRadio, double(FlyNow - counts) / kCountsPerSecond);
      // Compared with the time at which the frame starts: at a step of 0.2 an event for 0.5 s is
      // applied in frame 3, which starts at 0.6. The loop stops at the first event not yet due.
      for (; nextEvent < events.size() && events[nextEvent].time <= static_cast<float>(i) * o.step; nextEvent++)
        ApplyFlyEvent(events[nextEvent], a, b17, tank);
      // Remembered before the pass, because the arrival of the start camera shows as the view
      // leaving mode 12 during it.
      bool startCameraRuns = ViewMain.mode == 12;
      if (combatScene) combatTracker.BeforeFrame();
      NetSyncClearMarks();
      StateStackRunTop(&GameStates);
      NetSyncSend();
      FlySoundFrame(FlyMilliseconds());
      if (startCameraRuns && ViewMain.mode != 12 && r.startCameraFrame < 0) r.startCameraFrame = i;
      r.frames++;
      if (combatScene) combatTracker.AfterFrame(SimClock.simTime, o.step);
      if (o.scene == "patrol") PatrolSceneFrame(&patrol, SimClock.simTime);
      if (o.track > 0) tracker.Frame(SimClock.simTime);
      if (o.afterFrame) o.afterFrame(i);
      // Tested after the pass, so the frame in which the script ended is still simulated, drawn
      // and pictured.
      if (inputHost.ended) break;
    }
    if (combatScene) combatTracker.Finish();
    r.effects = FlyEffectsLine();
    r.view = ViewLine();
    r.popup = PopupLine();
    for (const DebugTextLine& t : DebugTextsDrawn()) r.devTexts.push_back(t.text);
    r.devLines = DebugLinesDrawn();
    r.cockpit = CockpitLine();
    // Removed before the bomber's projection and the exit pass, so that drawing done from here on
    // cannot overwrite the saved picture.
    FlightSetFrameHook(nullptr);
    r.inputDelivered = inputHost.delivered;
    Report(a, &r);
    r.sky = SkyLine();
    if (b17) {
      r.bomberAltitude = b17->position[1];
      float at[4] = {b17->position[0], b17->position[1], b17->position[2], 1}, screen[4] = {};
      // The cockpit and the pop-up instruments draw in frames of their own after the world's:
      // the world's projection is set up again for the bomber's place on the screen.
      SceneRenderView();
      r.bomberInView = GXProjectWorldPoint(screen, at) != 0;
      GXEndFrame();
      r.bomberScreen[0] = screen[0], r.bomberScreen[1] = screen[1];
    }
    // Zero means that no picture was saved, whether the writer failed or the flight left the loop
    // before a pictured frame. An earlier failure keeps its own message.
    if (ok && !CaptureWritten) ok = Fail(error, "the screen capture could not write " + name + ".bmp");
    // The exit is a request: the flight acts on it in the pass that follows, while the world is
    // still open.
    FlightRequestExit();
    StateStackRunTop(&GameStates);
  }
  // The teardown starts here and runs after failures too. It puts the globals back to rest, so
  // that the next flight in this process does not inherit a view, a page or a pointer into this
  // world.
  TriggerTrace = nullptr;
  TriggerSink = nullptr;
  PlayerAircraft = nullptr;
  StartCameraEnabled = startCamera;
  SampleFlightSetViewMode(0);
  AutopilotFlag = 0;
  DevDisplayMode = 0;
  DynEditActive = 0;
  DevMenuShown = 0;
  DevMenuItem = DevMenuSubItem = 0;
  StateStackClear(&GameStates);
  KeyboardShutdown();
  MouseShutdown();
  JoystickForget();
  inputPlayer.Stop();
  ShotHost = nullptr;
  JoySubsystemStop();
  InputSetClock(nullptr);
  FilesSetExeFolder(nullptr);
  // A flight that failed before its display was up has no context of its own, so this one is
  // destroyed if it is the current one.
  if (GXCurrentContext == &GfxContext) GXDestroyContext(&GfxContext);
  ReleaseHeadlessDisplay();
  GfxScreenSizeOverride[0] = GfxScreenSizeOverride[1] = 0;
  r.radio = FlyRadioLines(radioMark);
  r.sound = FlySoundStop();
  TimerSetCounter(nullptr, 0);
  world.Close();
  PoolQ5GX = nullptr;
  // Once the world has been opened the report is filled in on failure as well, so callers must go
  // by the returned value.
  if (report) *report = r;
  return ok;
}

}  // namespace datakit
