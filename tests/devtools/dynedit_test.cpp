// The in-flight edit mode: moves, turns and seats, route marks and their labels, the next-mark
// key, the save, and entities that go while the mode holds them.
#include <filesystem>
#include <fstream>

#include "devtools_fixture.h"
#include "support/hud_overlay.h"
#include "missions/missionfile.h"
#include "platform/files.h"
#include "support/tempdir.h"

namespace {

using devtest::DevToolsTest;

constexpr int kPad8 = 72, kPad9 = 73, kPad4 = 75;

TEST_F(DevToolsTest, KeypadStepsByModifier) {
  struct Case {
    int shift, ctrl, alt;
    float dz;
  };
  const Case cases[] = {{0, 0, 0, 1}, {0, 1, 0, 21}, {0, 0, 1, 4005}, {0, 1, 1, 4025}};
  for (const Case& c : cases) {
    Aircraft* a = AddAircraft(0, 1000, 0, static_cast<uint32_t>(100 + c.ctrl + 2 * c.alt));
    DynEditMoveEntity(a, kPad8, c.shift, c.ctrl, c.alt);
    EXPECT_FLOAT_EQ(a->position[2], c.dz) << c.ctrl << c.alt;
    EXPECT_FLOAT_EQ(a->position[1], 1000);
  }
  Aircraft* a = AddAircraft(0, 1000, 0, 9);
  DynEditMoveEntity(a, kPad9, 1, 0, 0);
  EXPECT_FLOAT_EQ(a->attitude[2], 0.033f);
  DynEditMoveEntity(a, kPad4, 1, 0, 0);
  EXPECT_FLOAT_EQ(a->attitude[0], -0.033f);
  DynEditMoveEntity(a, kPad9, 0, 1, 0);
  EXPECT_FLOAT_EQ(a->position[1], 1021);
}

// A vehicle neither climbs nor pitches nor rolls by the keys, and every key event, a release
// too, seats it on the ground again (the stub world's ground is at 0).
TEST_F(DevToolsTest, VehiclesAndMarksStaySeated) {
  GroundVehicle* v = Add<GroundVehicle>(&tank_, 10, 0, 10, 20);
  DynEditMoveEntity(v, kPad9, 1, 0, 0);
  DynEditMoveEntity(v, kPad9, 0, 0, 0);
  EXPECT_NEAR(v->attitude[2], 0.0f, 1e-4);
  EXPECT_EQ(v->position[1], 0.0f);
  DynEditMoveEntity(v, kPad8, 1, 0, 0);
  EXPECT_EQ(v->attitude[1], 0.0f);
  v->position[1] = 55;
  v->attitude[1] = 0.4f;
  DynEditMoveEntity(v, 0, 0, 0, 0);
  EXPECT_EQ(v->position[1], 0.0f);
  EXPECT_NEAR(v->attitude[1], 0.0f, 1e-6);
  EXPECT_NEAR(v->attitude[2], 0.0f, 1e-4);
  // A route mark takes its route point with it before it is seated.
  RoutePoint& point = Point(1, 3);
  WaypointMarker* m = AddMark(&point, 500, 40, 600);
  DynEditMoveEntity(m, kPad8, 0, 1, 0);
  EXPECT_FLOAT_EQ(point.position[0], 500);
  EXPECT_FLOAT_EQ(point.position[2], 621);
  EXPECT_EQ(m->position[1], 0.0f);
}

TEST_F(DevToolsTest, CtrlARoutePointsOnlyForARoutedCurrentVehicle) {
  GroundVehicle* v = Add<GroundVehicle>(&tank_, 10, 0, 10, 20);
  DynEditActive = 1;
  DynEditCurrent = v;
  v->route = -1;
  DynEditOnKey(30, 0, 1, 0);  // no route: nothing, and no table row below 0 read
  for (RoutePoint* p : RouteTable[0]) EXPECT_EQ(p, nullptr);
  v->route = 4;
  DynEditSelection[2] = Add<GroundVehicle>(&tank_, 20, 0, 10, 21);
  DynEditOnKey(30, 0, 1, 0);  // one point for the current vehicle, one for the selection slot
  ASSERT_NE(RouteTable[4][0], nullptr);
  ASSERT_NE(RouteTable[4][1], nullptr);
  EXPECT_EQ(RouteTable[4][2], nullptr);
  EXPECT_EQ(RouteTable[4][0]->action, kActionContinue);
}

TEST_F(DevToolsTest, CurrentVehicleShowsOnlyItsRoute) {
  RoutePoint& own = Point(1, 2);
  RoutePoint& other = Point(1, 5);
  WaypointMarker* ownMark = AddMark(&own, 0, 0, 0);
  WaypointMarker* otherMark = AddMark(&other, 0, 0, 0);
  RouteTable[2][0] = &own;
  RouteTable[5][0] = &other;
  GroundVehicle* v = Add<GroundVehicle>(&tank_, 10, 0, 10, 20);
  v->route = 2;
  DynEditActive = 1;
  DynEditCurrent = v;
  DynEditFrame();
  EXPECT_EQ(ownMark->hidden, 0u);
  EXPECT_EQ(otherMark->hidden, 1u);
  v->route = -3;  // without a route every mark hides and no row is read
  DynEditFrame();
  EXPECT_EQ(ownMark->hidden, 1u);
  ASSERT_NE(Find("In Dynamic Mission Edit Mode"), nullptr);
  EXPECT_EQ(Find("Press Control"), nullptr);
  DynEditOnKey(35, 1, 1, 0);  // Ctrl+Shift+H: the help
  DebugFrameStart();
  DynEditFrame();
  EXPECT_EQ(DebugTextsDrawn().size(), 15u);
  EXPECT_EQ(DebugTextsDrawn().back().y, 198);
  EXPECT_EQ(Find("Hold Shift")->colour, 0xFFFF0000u);
}

TEST_F(DevToolsTest, NextMarkKeyWrapsAndNOnlyViews) {
  RoutePoint& p1 = Point(1, 0);
  RoutePoint& p2 = Point(2, 0);
  WaypointMarker* m1 = AddMark(&p1, 0, 0, 0);
  WaypointMarker* m2 = AddMark(&p2, 0, 0, 0);
  Aircraft* a = AddAircraft(0, 1000, 0, 7);
  ViewedEntity = a;
  DynEditActive = 1;
  DynEditCurrent = a;
  DynEditOnKey(49, 0, 0, 0);  // "n": the mode itself does nothing with it
  EXPECT_EQ(ViewedEntity, a);
  DynEditOnKey(48, 0, 0, 0);
  EXPECT_EQ(ViewedEntity, m1);
  DynEditOnKey(48, 1, 0, 0);
  EXPECT_EQ(ViewedEntity, m2);
  DynEditOnKey(48, 0, 0, 0);
  EXPECT_EQ(ViewedEntity, m1);
  // With the mode off the handler does nothing.
  DynEditActive = 0;
  DynEditOnKey(48, 0, 0, 0);
  EXPECT_EQ(ViewedEntity, m1);
}

TEST_F(DevToolsTest, MarkLabelsOnlyBetween8And4000) {
  float ahead = testsupport::LookFromOrigin();
  ViewMain.eye[0] = ViewMain.eye[1] = ViewMain.eye[2] = 0;
  ViewCurrent = 0;
  RoutePoint& near = Point(3, 1);
  RoutePoint& mid = Point(4, 1);
  RoutePoint& far = Point(5, 1);
  AddMark(&near, 0, 0, 5 * ahead);
  AddMark(&mid, 0, 0, 500 * ahead);
  AddMark(&far, 0, 0, 4100 * ahead);
  WaypointMarksShown = 1;
  DynEditFrame();
  ASSERT_EQ(DebugTextsDrawn().size(), 2u);
  const DebugTextLine& set = DebugTextsDrawn()[0];
  const DebugTextLine& id = DebugTextsDrawn()[1];
  EXPECT_EQ(set.text, "Set: 2");
  EXPECT_EQ(id.text, "ID: 4");
  EXPECT_EQ(id.y - set.y, 12);
  EXPECT_EQ(set.x, id.x);
  EXPECT_EQ(set.colour, 0xFF0000FFu);
  ViewMain = ViewState{};
}

TEST_F(DevToolsTest, SpheresByClassAndSide) {
  float ahead = testsupport::LookFromOrigin();
  GroundVehicle* v = Add<GroundVehicle>(&tank_, 0, 0, 100 * ahead, 20);
  DynEditActive = 1;
  DynEditCurrent = v;
  // No player aircraft: the other side's colour.
  DynEditDrawMarks();
  size_t none = Recording.draws.size();
  EXPECT_GT(none, 0u);
  ASSERT_FALSE(Recording.draws.back().vertices.empty());
  EXPECT_EQ(Recording.draws.back().vertices[0].colour0 & 0xFFFFFF, 0xFF0000u);
  Recording.Reset();
  PlayerAircraft = AddAircraft(0, 1000, 0, 7);
  DynEditDrawMarks();
  ASSERT_FALSE(Recording.draws.empty());
  EXPECT_EQ(Recording.draws.back().vertices[0].colour0 & 0xFFFFFF, 0x0000FFu);
}

// A destroyed entity is let go by the current slot and the selection before its block is
// given back.
TEST_F(DevToolsTest, DestroyedEntityLeavesTheMode) {
  Aircraft* a = AddAircraft(0, 1000, 0, 7);
  Aircraft* b = AddAircraft(0, 1000, 0, 8);
  DynEditCurrent = a;
  DynEditSelection[3] = a;
  DynEditSelection[4] = b;
  EntityDestroy(a, 1);
  EXPECT_EQ(DynEditCurrent, nullptr);
  EXPECT_EQ(DynEditSelection[3], nullptr);
  EXPECT_EQ(DynEditSelection[4], b);
  DynEditActive = 1;
  DynEditOnKey(kPad8, 0, 0, 0);  // the selection's aircraft still moves
  EXPECT_FLOAT_EQ(b->position[2], 1);
  RoutePoint& p = Point(1, 0);
  WaypointMarker* m = AddMark(&p, 0, 0, 0);
  DynEditCurrent = m;
  EntityDestroyWaypointMark(m);
  EXPECT_EQ(DynEditCurrent, nullptr);
}

class DynEditSaveTest : public DevToolsTest {
 protected:
  void SetUp() override {
    DevToolsTest::SetUp();
    hudtest::Open();
    dir_ = testsupport::UniqueTempDir("dynedit");
    old_ = std::filesystem::current_path();
    std::filesystem::create_directories(dir_ / "BIN");
    std::filesystem::create_directories(dir_ / "elsewhere");
    std::filesystem::current_path(dir_ / "elsewhere");
    FilesSetExeFolder((FilesWindowsPath((dir_ / "BIN").string()) + "\\").c_str());
  }
  void TearDown() override {
    FilesSetExeFolder(nullptr);
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    hudtest::Close();
    DevToolsTest::TearDown();
  }
  // Lines of the text overlay's log that start so.
  static int Logged(const std::string& start) {
    int n = 0;
    for (const std::string& line : hudtest::LogLines())
      if (line.rfind("FF00AF00 " + start, 0) == 0) n++;
    return n;
  }
  std::filesystem::path dir_, old_;
};

TEST_F(DynEditSaveTest, SavesTwiceAndReportsAFailure) {
  AddAircraft(0, 1000, 0, 7);
  DynEditActive = 1;
  // No "missions" folder anywhere: reported, nothing written.
  DynEditOnKey(31, 1, 1, 0);
  EXPECT_EQ(Logged("Failed to open file handle for"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "elsewhere" / "missions"));
  std::filesystem::create_directories(dir_ / "MISSIONS");
  std::snprintf(MissionFileName, sizeof MissionFileName, "%s", "first.mis");
  DynEditOnKey(31, 1, 1, 1);  // Alt is not tested
  DynEditOnKey(31, 1, 1, 0);  // overwritten
  EXPECT_EQ(Logged("Mission saved to "), 2);
  EXPECT_STREQ(MissionFileName, "testsave.mis");
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir_ / "MISSIONS")) {
    files++;
    EXPECT_EQ(strcasecmp(f.path().filename().c_str(), "testsave.mis"), 0);
    std::ifstream in(f.path());
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.rfind(".Mission", 0), 0u);
  }
  EXPECT_EQ(files, 1);
  // Ctrl+S alone saves nothing.
  DynEditOnKey(31, 0, 1, 0);
  EXPECT_EQ(Logged("Mission saved to "), 2);
}

}  // namespace
