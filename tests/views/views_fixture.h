// A small world for the view tests: an empty registry, the player's P-51 at 1000 m heading
// north with an active pilot, entities added under ids of their own, the views reset, and the
// status line read back from the text overlay and the key sounds from what the stand-ins noted.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/mem.h"
#include "missions/mission.h"
#include "support/hud_overlay.h"
#include "views/input.h"
#include "views/view.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/events.h"
#include "world/registry.h"
#include "world/callnotes.h"
#include "world/types.h"

namespace viewtest {

// Value-initialising the struct zeroes every field not set here, and snprintf cuts an over-long
// name to the field's size while keeping its terminator.
inline EntityType MakeType(uint32_t classWord, uint32_t subtype, const char* name) {
  EntityType t{};
  t.classWord = classWord;
  t.subtype = subtype;
  std::snprintf(t.name, sizeof t.name, "%s", name);
  return t;
}

// Holds the entity types, the pilot and the saved clock as members, because entities keep bare
// pointers to them. gtest destroys members only after TearDown, so those pointers outlive the
// registry. A new fixture object is made for each test, which restarts the ids.
class ViewWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(MemInit(), 1);
    PoolSimNoFree = PoolCreate(PoolFlagSerialize);
    EntityIdBase = 0;
    EntityRegistry();
    EventBusInit();
    ConfigSetDefaults();
    // Saved before the step and scale are changed, so that TearDown can give back the clock as it
    // was found.
    clock_ = SimClock;
    SimClock.step = SimClock.scaledStep = 1 / 30.0f;
    SimClock.timeScale = 1;
    *FlightInputVector() = FlightInput{0, 0, 0, 0, 0, 0};
    for (uint8_t& k : KeyState) k = 0;
    MouseHeldBits = 0;
    MouseState.dx = MouseState.dy = 0;
    TriggerCinemaFlag = 0;
    ResetViews();
    // Placed after the registry, event bus and pools are up. As the first entity entered, the
    // player has id 1.
    player_ = Plane(p51_, kSideAllied, 0, 1000, 0);
    player_->ai = &pilot_;
    player_->flags |= kEntityLocalPlayer;
    PlayerAircraft = player_;
    ViewResetAll(640, 480);
    // Mode, time scale, distance and pitch are set after ViewResetAll so that these values hold
    // whatever the reset chose.
    ViewMain.mode = 6;
    SimClock.timeScale = 1;
    CameraDistance = CameraDefaultDistance;
    CameraPitch = 0;
    hudtest::Open();
    // Cleared last, so a test sees none of the calls noted while the world was being built.
    CallNotes().clear();
  }
  // Unwinds SetUp: the globals that point at entities are emptied first, then the bus and registry
  // close, then the pool goes, and the memory layer closes last.
  void TearDown() override {
    hudtest::Close();
    PlayerAircraft = nullptr;
    ResetViews();
    EventBusShutdown();
    EntityRegistryShutdown();
    // The views are reset again after the registry has closed, so nothing set during shutdown
    // carries into the next test.
    ResetViews();
    PoolDestroy(PoolSimNoFree);
    PoolSimNoFree = nullptr;
    MemShutdown();
    SimClock = clock_;
    ConfigSetDefaults();
    StartCameraEnabled = 1;
    for (uint8_t& k : KeyState) k = 0;
    CallNotes().clear();
  }
  // Puts the view globals back by hand, as they belong to the program and not to the fixture. It
  // is static and touches no entity, so it can run both before the registry holds anything and
  // after it has closed.
  static void ResetViews() {
    ViewMain = ViewState{};
    ViewPopup = ViewState{};
    ViewedEntity = PopupViewedEntity = ViewTarget = nullptr;
    PopupOpen = 0;
    CameraDistance = CameraDefaultDistance;
    CameraYaw = CameraPitch = PopupCameraYaw = PopupCameraPitch = 0;
    TargetViewOn = 0;
    TargetViewYaw = TargetViewPitch = 0;
    ChaseSmoothedPitch = 999.0f;
    HeadYaw = HeadPitch = 0;
    ViewPadlock = 0;
    CockpitShown = 1;
    LabelsShown = 0;
    PopupCorner = 0;
    WeaponReadoutRow = 1;
    ViewCurrent = 0;
    ViewHeadSetAngles(&ViewHeadMain, 0, 0, 0);
    ViewHeadForget();
  }
  // Type, side, position and id are filled in before EntityAdd, so the registry receives a
  // complete entity. The type's address is kept, so it must outlive the entity.
  template <class T>
  T* Enter(EntityType* type, int side, float x, float y, float z) {
    auto* e = EntityNew<T>();
    e->type = type;
    e->side = side;
    e->position[0] = x, e->position[1] = y, e->position[2] = z;
    // Counted up before use: the first id is 1 and 0 is not handed out.
    e->id = ++lastId_;
    EntityAdd(e, 0, -1);
    return e;
  }
  Aircraft* Plane(EntityType& type, int side, float x, float y, float z, float airspeed = 100) {
    Aircraft* a = Enter<Aircraft>(&type, side, x, y, z);
    a->airspeed = airspeed;
    return a;
  }
  // The status line shown since the last look (none or one), and the key sounds in order.
  static std::vector<std::string> Said() {
    std::string status = hudtest::Status();
    return status.empty() ? std::vector<std::string>{} : std::vector<std::string>{status};
  }
  static std::vector<std::string> Played() { return Noted("SfxPlayEffect "); }
  // Keeps the noted calls that begin with the prefix and returns what follows it, in call order:
  // "SfxPlayEffect 31" comes back as "31".
  static std::vector<std::string> Noted(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : CallNotes())
      if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
  }
  // Empties both records, so that the next Said or Played reports only what happens afterwards.
  static void Forget() {
    CallNotes().clear();
    hudtest::Forget();
  }

  EntityType p51_ = MakeType(kClassAircraft, 0x1000, "P51");
  EntityType b17_ = MakeType(kClassAircraft, 0x100A, "B17");
  EntityType bf109_ = MakeType(kClassAircraft, 0x1003, "ME109");
  EntityType tank_ = MakeType(kClassVehicle, 0x3000, "KINGTIGER");
  EntityType house_ = MakeType(kClassStructure, 0x2000, "HOUSE");
  EntityType heavyBomb_ = MakeType(kClassStore, 0x5005, "BOMB_1000KG");
  EntityType lightBomb_ = MakeType(kClassStore, 0x5000, "BOMB_250LBS");
  EntityType chute_ = MakeType(kClassScenery, 0x4014, "PARACHUTE");
  AIPilot pilot_;
  Aircraft* player_ = nullptr;
  uint32_t lastId_ = 0;
  SimClockRecord clock_;
};

}  // namespace viewtest
