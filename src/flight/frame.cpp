// One frame in flight: the simulation step of every local entity, then the flight view, the
// cockpit and the overlay, the sound, and the mission copy of the first frame.
#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "app/gameflags.h"
#include "app/res.h"
#include "flight/collide.h"
#include "flight/damage.h"
#include "flight/flight.h"
#include "gui/gui.h"
#include "gx/gx.h"
#include "missions/mission.h"
#include "missions/triggers.h"
#include "render/sceneview.h"
#include "render/sceneworld.h"
#include "sky/cockpit.h"
#include "sky/flak.h"
#include "sky/hudtext.h"
#include "sound/sound.h"
#include "views/devtools/devtools.h"
#include "views/dynedit.h"
#include "views/view.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/netdriver.h"
#include "world/registry.h"

namespace {

// Aggregates other than flights move (and think) only while active.
bool GroupRuns(Entity* e) { return e->Subtype() != 0x6000 && static_cast<Aggregate*>(e)->active; }

void SimulationStep(float step) {
  for (Entity* e = EntityFirstLocalAircraft(); e; e = EntityNextLocalAircraft()) {
    auto* a = static_cast<Aircraft*>(e);
    if (!a->flightStep) continue;
    // The update and the collision tests walk the aircraft list themselves.
    EntityPushAircraftCursor();
    a->Update(step);
    CollisionGroundContact(a);
    CollisionMidAir(a);
    CollisionStructures(a);
    EntityPopAircraftCursor();
  }
  for (Entity* e = EntityFirstLocalGroup(); e; e = EntityNextLocalGroup())
    if (GroupRuns(e)) e->Update(step);
  for (Entity* e = EntityFirstLocalVehicle(); e; e = EntityNextLocalVehicle()) {
    auto* v = static_cast<GroundVehicle*>(e);
    if (!v->parent && v->drive) v->Update(step);
  }
  for (Entity* e = EntityFirstLocalStore(); e; e = EntityNextLocalStore()) e->Update(step);
  for (Entity* e = EntityFirstLocalScenery(); e; e = EntityNextLocalScenery()) e->Update(step);
  for (Entity* e = EntityFirstLocalProjectile(); e; e = EntityNextLocalProjectile()) e->Update(step);
  FlakZonesUpdate();
  for (Entity* e = EntityFirstLocalGroup(); e; e = EntityNextLocalGroup())
    if (GroupRuns(e)) e->Think();
  for (Entity* e = EntityFirstLocalAircraft(); e; e = EntityNextLocalAircraft()) {
    EntityPushAircraftCursor();
    e->Think();
    EntityPopAircraftCursor();
  }
  for (Entity* e = EntityFirstLocalVehicle(); e; e = EntityNextLocalVehicle()) {
    EntityPushVehicleCursor();
    e->Think();
    EntityPopVehicleCursor();
  }
  if (NetDriver.Send) FlightSyncNetMotion();
  CollisionTestRounds();
  DmgOverstress();
  TriggerUpdate(MissionTriggers);
  EntityRunEvents();
}

// The copy of the mission as it stands after the first frame's step: "missions\previous.mis"
// in the folder where the folder "missions" is found.
void SaveFirstFrameMission() {
  if (StartHostFlag || StartMissionFlag || MissionKind == 5 || MissionKind == 6) return;
  PreviousMissionPath[0] = '\0';
  char folder[260];
  if (!ResResolvePath("missions", folder, nullptr)) return;
  if (!FlightMissionCopyName(folder, PreviousMissionPath, sizeof PreviousMissionPath)) {
    std::fprintf(stderr, "The mission copy is not saved: its folder name is too long (%s)\n", folder);
    return;
  }
  MissionSave(PreviousMissionPath);
}

}  // namespace

bool FlightMissionCopyName(const char* folder, char* out, size_t size) {
  // Held to the buffer: a longer name is not cut into the name of another file; the copy is
  // then not saved at all.
  char name[512];
  int n = std::snprintf(name, sizeof name, "%smissions\\previous.mis", folder ? folder : "");
  if (n < 0 || static_cast<size_t>(n) >= sizeof name || static_cast<size_t>(n) >= size) return false;
  std::memcpy(out, name, static_cast<size_t>(n) + 1);
  return true;
}

namespace {
FlightFrameHook FrameHook = nullptr;
int FrameNumber = 0;
}  // namespace

void FlightSetFrameHook(FlightFrameHook hook) { FrameHook = hook; }

void FlightFrame() {
  DebugFrameStart();  // the developer line lists, their flag and the can-bear flag
  if (NetDriver.Receive) EventPollNetwork();
  TimerTick();
  if (SimClock.timeScale > 0.0f) SimulationStep(SimClock.scaledStep);
  ViewUpdateCamera();
  FlightActivateNearGroups();
  SceneRenderView();
  SceneRenderWorld();
  DynEditFrame();
  DebugPagesInWorld();
  GXSetState(GX_RS_BLEND, 0);
  ViewDrawTargetMarker();
  GXEndFrame();
  CockpitRender();
  DebugPagesAfterCockpit();
  HudTextDraw(HudText);
  CockpitDrawTargetArrow();
  if (DynEditModeActive()) GuiRunFrameInFlight();
  if (FlightFirstFrame) FrameNumber = 0;
  if (FrameHook) FrameHook(FrameNumber);
  ++FrameNumber;
  GXPresent();
  SoundUpdateFrame();
  if (FlightFirstFrame) {
    SaveFirstFrameMission();
    FlightFirstFrame = 0;
    // Set from the trigger manager: 1 only when the mission has objective triggers (its
    // objective state is not 0). Set to 1 for every mission, the debriefing would report "All
    // objectives met." for a mission that had none.
    MissionHasObjectives = TriggerObjectiveState(MissionTriggers) != 0 ? 1 : 0;
  }
}
