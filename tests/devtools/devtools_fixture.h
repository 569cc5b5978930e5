// A stub world for the developer tools: the memory pools and the entity registry, entities of
// hand-made types, and a recording graphics context of 640 x 480; every developer switch and
// record put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/controllers.h"
#include "ai/pilot.h"
#include "app/clock.h"
#include "app/mem.h"
#include "flight/flightrecords.h"
#include "flight/pilot.h"
#include "flight/published.h"
#include "gx/recording_backend.h"
#include "support/look_from_origin.h"
#include "views/devtools/devtools.h"
#include "views/dynedit.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/callnotes.h"
#include "world/types.h"
#include "world/waypoints.h"

namespace devtest {

inline EntityType MakeType(uint32_t classWord, uint32_t subtype, const char* name) {
  EntityType t{};
  t.classWord = classWord, t.subtype = subtype;
  std::snprintf(t.name, sizeof t.name, "%s", name);
  return t;
}

class DevToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MemInit(), 1);
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    PoolFILM = PoolCreate(PoolFlagSerialize);  // file images (the type table is looked for)
    EntityRegistry();
    OpenRecordingContext(&context_);
    clock_ = SimClock;
    Recording.Reset();
    CallNotes().clear();
    DebugFrameStart();
  }
  void TearDown() override {
    for (auto& row : RouteTable)
      for (RoutePoint*& p : row) p = nullptr;
    DynEditActive = 0, DynEditHelpShown = 0, WaypointMarksShown = 0;
    DynEditReset();
    DynEditClearSelection();
    DevDisplayMode = 0, DevToolsEnabled = 0, DevMenuShown = 0, DevMenuItem = 0, DevMenuSubItem = 0;
    DebugFpsFilter = {0, 0, 0};
    FlightPublishedValues = {};
    FlightHistoryClear();
    AIOverlay = {};
    AutopilotFlag = 0;
    ViewedEntity = nullptr;
    PlayerAircraft = nullptr;
    SimClock = clock_;
    DebugFrameStart();
    CloseRecordingContext(&context_);
    EntityRegistryShutdown();
    PoolDestroy(PoolSimNoFree);
    PoolSimNoFree = nullptr;
    PoolDestroy(PoolFILM);
    PoolFILM = nullptr;
    MemShutdown();
  }

  // A zeroed record from the session pool (the aircraft gives it back when destroyed).
  template <class T>
  static T* New() {
    void* block = PoolAlloc(PoolSimNoFree, sizeof(T), 1);
    std::memset(block, 0, sizeof(T));
    return static_cast<T*>(block);
  }
  template <class T>
  T* Add(EntityType* type, float x, float y, float z, uint32_t id) {
    T* e = EntityNew<T>();
    e->type = type;
    e->position[0] = x, e->position[1] = y, e->position[2] = z;
    e->side = kSideAllied;
    e->id = id;
    EntityAdd(e, 0, -1);
    return e;
  }
  // An aircraft with a flight state, coefficients and (unless told not to) an AI pilot.
  Aircraft* AddAircraft(float x, float y, float z, uint32_t id, bool pilot = true) {
    Aircraft* a = Add<Aircraft>(&p51_, x, y, z, id);
    a->flightState = New<FlightState>();
    a->coefficients = New<FlightCoefficients>();
    std::snprintf(a->callSign, sizeof a->callSign, "Blue One");
    if (pilot) {
      auto* p = static_cast<AIPilot*>(AIControllerCreate(0));
      p->owner = a;
      a->ai = p;
    }
    return a;
  }
  // A route point from the session pool (route marks that name it outlive the test body).
  static RoutePoint& Point(int number, int route) {
    auto* p = New<RoutePoint>();
    p->number = number, p->route = route, p->action = kActionContinue;
    return *p;
  }
  WaypointMarker* AddMark(RoutePoint* point, float x, float y, float z) {
    auto* m = EntityNew<WaypointMarker>();
    m->type = &mark_;
    m->position[0] = x, m->position[1] = y, m->position[2] = z;
    m->point = point;
    m->placeRoutine = RouteMarkerMoved;
    m->hidden = 0;  // shown, as a new route point's mark is
    point->marker = m;
    EntityAddWaypointMark(m);
    return m;
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const DebugTextLine& t : DebugTextsDrawn()) out.push_back(t.text);
    return out;
  }
  static const DebugTextLine* Find(const std::string& prefix) {
    for (const DebugTextLine& t : DebugTextsDrawn())
      if (t.text.rfind(prefix, 0) == 0) return &t;
    return nullptr;
  }
  // The 2D and 3D line draws of the recording, as pairs of screen points.
  static std::vector<RecordedDraw> Lines() {
    std::vector<RecordedDraw> out;
    for (const RecordedDraw& d : Recording.draws)
      if (d.slot == "DrawLines") out.push_back(d);
    return out;
  }

  GXC context_{};
  SimClockRecord clock_{};
  EntityType p51_ = MakeType(kClassAircraft, kTypeP51, "P51");
  EntityType tank_ = MakeType(kClassVehicle, 0x3000, "KINGTIGER");
  EntityType hut_ = MakeType(kClassStructure, 0x2010, "HUT");
  EntityType mark_ = MakeType(kClassMarker, 0x8000, "WPMARKFRIEND");
};

}  // namespace devtest
