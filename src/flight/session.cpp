// The flight session's game states: entering a flight, one pass in flight and leaving it.
#include "ai/controllers.h"
#include "app/app.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/gameflags.h"
#include "app/mem.h"
#include "app/statestack.h"
#include "flight/flight.h"
#include "flight/gfxstart.h"
#include "frontend/planner.h"
#include "frontend/shell.h"
#include "game/session.h"
#include "gx/gxtex.h"
#include "missions/mission.h"
#include "missions/triggers.h"
#include "sky/cockpit.h"
#include "sky/hudtext.h"
#include "sky/vfx.h"
#include "sound/sound.h"
#include "views/input.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/groups.h"
#include "world/registry.h"

char PreviousMissionPath[260] = "";
int MissionResult = 0;
int FlightFirstFrame = 1;
int MissionHasObjectives = 0;
int MissionKind = 0;

namespace {

// A division creates its units and enrols them with its commander; a flight takes formation.
void PrepareGroup(Entity* e) {
  if (e->ClassWord() != kClassAggregate) return;
  uint32_t kind = e->Subtype();
  if (kind == 0x6002) {
    GroupCreateMembers(e, nullptr);
    DivisionCommanderEnrol(static_cast<Aggregate*>(e)->commander);
  } else if (kind == 0x6000) {
    AggregatePlaceMembers(e);
  }
}

}  // namespace

void FlightEnter(uint32_t, uint32_t) {
  StateStackClear(&GameStates);
  StateStackPush(&GameStates, kStateFlight, FlightStateRun, 0);
  ShellShutdownDisplay();
  TriggerBindAll(MissionTriggers);
  if (ConfigValues.startWithInstruments) PopupGaugesFromSettings();
  if (!GfxStart()) ErrorExit("Video mode or video resolution not supported.  Please view README.TXT for instructions.");
  MouseSetFlight(true);
  TimerReset();
  HudTextCreate();
  for (Entity* e = EntityFirstLocalGroup(); e; e = EntityNextLocalGroup()) PrepareGroup(e);
  for (Entity* e = EntityFirstHeld(); e; e = EntityNextHeld()) PrepareGroup(e);
  MusicStateInit();
  for (const char* name : {"190-256dam", "p47-256dam", "p47bldam", "p47brdam", "p47tldam", "p47trdam"})
    GXLoadTexture(name, 37, 3);
}

void FlightStateRun(uint32_t, uint32_t) { FlightFrame(); }

void FlightLeave(uint32_t, uint32_t) {
  MissionResult = TriggerObjectivesMet(MissionTriggers) ? 1 : 0;
  SoundStopAll();
  MouseSetFlight(false);
  MissionResultSetSide(PlayerAircraft);
  FlightFirstFrame = 1;
  TriggerListFree(MissionTriggers);
  HudTextDestroy();
  // The world goes through the session teardown: besides the triggers, the radio, the
  // registry, the model cache, the event queues and the five per-mission pools, it forgets the
  // type cache and the waypoint tables, which live in those pools and would otherwise be left
  // pointing into freed memory.
  SessionTeardown();
  // Nothing of the views outlives the flight's entities.
  ViewedEntity = PopupViewedEntity = ViewTarget = nullptr;
  VfxReset();
  if (GXCurrentContext == &GfxContext) GXDestroyContext(&GfxContext);
  if (PoolQ5GX) MemPoolRelease(PoolQ5GX);
  PoolQ5GX = nullptr;
  if (QuitAfterFlight) {
    StateStackPush(&GameStates, kStateExit, NoOp, 0);
    return;
  }
  StateStackPop(&GameStates);
  StateStackPop(&GameStates);
  StateStackPush(&GameStates, kStateShellEntry, ShellStateEnter, 0);
}
