// The game's main function: initialisation in a fixed order, the main loop over the
// game-state stack, and the orderly shutdown.
#include "game/gamemain.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/app.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/gameflags.h"
#include "app/random.h"
#include "app/res.h"
#include "app/statestack.h"
#include "flight/gfxstart.h"
#include "flight/pilot.h"
#include "frontend/planner.h"
#include "frontend/shell.h"
#include "game/inputhost.h"
#include "game/release.h"
#include "gui/gui.h"
#include "gx/gx.h"
#include "missions/mission.h"
#include "missions/missionfile.h"
#include "multi/net.h"
#include "platform/image.h"
#include "sound/sound.h"
#include "views/input.h"
#include "views/devtools/devtools.h"
#include "views/keys.h"
#include "views/view.h"
#include "world/entity.h"
#include "world/groups.h"
#include "world/registry.h"
#include "game/session.h"

uint32_t ScreenSaverWasOn = 0;

void CmdLineParse(int argc, char** argv) {
  for (int i = 1; i < argc && argv; ++i) {
    const char* arg = argv[i];
    if (!arg) continue;
    if (std::strcmp(arg, "-dev") == 0) {
      DevToolsEnabled = 1;  // the developer pages, menu and edit mode keys
      continue;
    }
    if (std::strstr(arg, "-h")) StartHostFlag = 1;
    if (std::strstr(arg, "-s")) StartHostFlag = 2;
    if (std::strstr(arg, "-m")) {
      StartMissionFlag = 1;
      QuitAfterFlight = 1;
    }
    if (std::strstr(arg, "-c")) {
      // recognised; nothing changes
    }
  }
}

namespace {

void RestoreScreenSaver() {
  if (ScreenSaverWasOn) ScreenSaverSet(true);
  ScreenSaverWasOn = 0;
}

}  // namespace

int LoadPendingMission() {
  // Mended: the next mission's bare name was looked for only in the archives and the working
  // folder, never among the missions, so a LOADNEXTMISSION loaded nothing. It is read from the
  // folder of the mission flown when it is there (found before the planner's reset forgets it).
  char beside[sizeof MissionFileName + sizeof PendingMissionName];
  MissionNameBeside(MissionFileName, PendingMissionName, beside, sizeof beside);
  bool there = false;
  if (std::FILE* f = MissionFileName[0] ? std::fopen(beside, "rb") : nullptr) there = true, std::fclose(f);
  PlannerReset();
  int read = MissionRead(there ? beside : PendingMissionName, 0);
  PendingMissionLoad = 0;
  TriggerCinemaFlag = 0;
  for (Entity* group = EntityFirstLocalGroup(); group; group = EntityNextLocalGroup()) {
    uint32_t kind = group->Subtype();
    if (kind == 0x6002)
      GroupCreateMembers(group, 0);
    else if (kind == 0x6000)
      AggregatePlaceMembers(group);
  }
  ViewSelectFront();
  TriggerBindAll(MissionTriggers);
  AutopilotFlag = 0;
  return read;
}

int GameSetupFailed(int code, const char* reason) {
  // The failure releases what was started, restores the screen saver and says why, instead
  // of returning with everything left as it was.
  GameInputScriptStop();
  AppReleaseAll();
  RestoreScreenSaver();
  MessageBoxShow("Start-up Error", reason);
  return code;
}

int GameMain() {
  bool saverActive = false;
  if (ScreenSaverQuery(&saverActive) && saverActive && ScreenSaverSet(false)) ScreenSaverWasOn = 1;
  NetParseCommandLine(AppArgc, AppArgv);
  CmdLineParse(AppArgc, AppArgv);
  TimerInit();
  RandomSeed(static_cast<int16_t>(SimClock.startCount & 0xFFFF));
  StateStackInit(&GameStates);
  ImageKitInit();
  ResMount("*.sqi");
  ResMountPattern("DATA\\demo.tzk");
  ConfigLoad();
  KeyBindingsLoad();
  GuiInit();
  if (!GameInputScriptStart()) return GameSetupFailed(2, "The input script could not start.");
  JoystickDetect();
  if (!KeyboardInit(AppInstance, MainWindow)) return GameSetupFailed(4, "The keyboard could not be set up.");
  if (!MouseInit(MainWindow)) return GameSetupFailed(5, "The mouse could not be set up.");
  SoundStartup(MainWindow);
  // The start-up box stays until the shell shows its first picture: the shell posts the close
  // (window message 2025) then. Posted here, it left an empty window until that picture came.
  // A run asked for the sample flight enters it at once, without the splash screens.
  const bool sampleFlight = ShellSampleFlightRequested();
  if (!sampleFlight) ShellShowSplash(0);
  ResMount("demo.sqd");
  ResMountPattern("terrain.sqs");
  ResMountPattern("voice.sqs");
  ResMountPattern("UI\\*.TTF");
  ResMountPattern("DATA\\demo.tzk");
  SessionReset();
  MissionClearTables();
  StateStackPush(&GameStates, kStateShellEntry, ShellStateEnter, 0);
  if (sampleFlight && !ShellEnterSampleFlight() && MainWindow) WindowPostMessage(MainWindow, kMsgSplashClose, 0, 0);
  SimClock.timeScale = 1.0f;
  if (NetStartRequested()) {
    StateStackRunTop(&GameStates);
    LobbyStart();
  }
  DeadReckonInstall();

  GameMainLoop();
  GameShutdown();
  return GameInputScriptExitCode();
}

void GameMainLoop() {
  while (StateStackTop(&GameStates) != kStateExit && GameRunning) {
    // Safe point: nothing is held here.
    GameThreadFence();
    while (GameHalted && GameRunning) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      GameThreadFence();
    }
    if (!GameRunning) break;  // closed while halted: no further pass

    if (PendingMissionLoad) LoadPendingMission();
    if (StateStackTop(&GameStates) == kStateFlight) NetSyncClearMarks();
    if (StateStackTop(&GameStates) != kStateFlightEnter) SimInputFrame();
    if (NetDriver.Hook) NetDriver.Hook();
    StateStackRunTop(&GameStates);
    if (StateStackTop(&GameStates) == kStateFlight) NetSyncSend();
  }
}

void GameShutdown() {
  GameThreadFence();
  ConfigSave();
  KeyBindingsSave();
  ShellShowSplash(1);
  StateStackPop(&GameStates);
  if (StateStackTop(&GameStates) == kStateGuiScreen) GuiCloseSession();
  // Mended: a close during a flight (the leave does not run) kept the flight's graphics
  // context: the software device's surfaces and textures, which live outside the memory pools,
  // were never released. They go here, on the game thread that drew with them.
  if (GXCurrentContext == &GfxContext) GXDestroyContext(&GfxContext);
  GameInputScriptStop();
  AppReleaseAll();
  RestoreScreenSaver();
}
