// The developer pages: frame-rate filters, tiles, what a remote copy, the autopilot and the
// warning flag change, the attitude box, and the label tables.
#include <cmath>

#include "devtools_fixture.h"

namespace {

using devtest::DevToolsTest;

// The shown frame rate changes only in the frame in which the time since the last change
// passes the page's period; a step of 0 is skipped.
TEST_F(DevToolsTest, FrameRateShowsOnlyWhenThePeriodPasses) {
  Aircraft* a = AddAircraft(0, 1000, 0, 7);
  struct Case {
    bool camera;
    int framesBefore;  // frames of 1/8 s that leave the shown value at 0
  };
  for (Case c : {Case{false, 8}, Case{true, 5}}) {
    SCOPED_TRACE(c.camera ? "camera" : "AI");
    DebugFpsFilter = {0, 0, 0};
    SimClock.step = 0;
    c.camera ? DebugOverlayCamera(nullptr, 20, 20, 0, a) : DebugOverlayAI(nullptr, 20, 20, 0, a);
    EXPECT_TRUE(std::isfinite(DebugFpsFilter.average));
    EXPECT_EQ(DebugFpsFilter.average, 0.0f);
    SimClock.step = 0.125f;
    for (int i = 0; i < c.framesBefore; i++) {
      c.camera ? DebugOverlayCamera(nullptr, 20, 20, 0, a) : DebugOverlayAI(nullptr, 20, 20, 0, a);
      EXPECT_EQ(DebugFpsFilter.shown, 0.0f) << i;
    }
    DebugFrameStart();
    c.camera ? DebugOverlayCamera(nullptr, 20, 20, 0, a) : DebugOverlayAI(nullptr, 20, 20, 0, a);
    EXPECT_GT(DebugFpsFilter.shown, 0.0f);
    EXPECT_LT(DebugFpsFilter.shown, 8.0f);
    EXPECT_EQ(DebugFpsFilter.shown, DebugFpsFilter.average);
    EXPECT_EQ(DebugFpsFilter.sinceUpdate, 0.0f);
    ASSERT_NE(Find("FPS "), nullptr);
  }
}

TEST_F(DevToolsTest, TilesAndTheCameraColumn) {
  Aircraft* a = AddAircraft(10000, 500, 5000, 77);
  ViewedEntity = a;
  CameraDistance = 44.55f;
  DebugOverlayCamera(nullptr, 20, 20, 0, a);
  std::vector<std::string> t = Texts();
  ASSERT_EQ(t.size(), 9u);
  EXPECT_EQ(t[1], "Tile 3 2");
  EXPECT_EQ(t[2], "Meter XY  10000   5000");
  EXPECT_EQ(t[6], "Camera Dist: 44.5500");
  EXPECT_EQ(t[7], "No LOD");
  EXPECT_EQ(t.back(), "ID: 77");
  EXPECT_EQ(DebugTextsDrawn()[0].x, 55);
  EXPECT_EQ(DebugTextsDrawn()[0].y, 50);
  EXPECT_EQ(DebugTextsDrawn()[1].y, 62);
  // A position that is not a number shows tile 0, not a cast of it.
  a->position[0] = NAN;
  DebugFrameStart();
  DebugOverlayCamera(nullptr, 20, 20, 0, a);
  EXPECT_EQ(Texts()[1], "Tile 0 2");
}

TEST_F(DevToolsTest, RemoteCopyLosesItsLocalLines) {
  Aircraft* a = AddAircraft(0, 1000, 0, 7);
  for (bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "remote" : "local");
    a->flags = remote ? kEntityReplica : 0;
    DebugFrameStart();
    DebugOverlayAI(nullptr, 20, 20, 0, a);
    EXPECT_EQ(Find("FLY") != nullptr, !remote);
    EXPECT_EQ(Find("I MPH") != nullptr, !remote);
    EXPECT_NE(Find("T MPH"), nullptr);
    DebugFrameStart();
    DebugOverlayFlightModel(nullptr, 50, 300, 0, a);
    EXPECT_EQ(Find("AOA") != nullptr, !remote);
    EXPECT_EQ(Find("MW50 O") != nullptr, !remote);
    const DebugTextLine* w1 = Find("W1 ");
    ASSERT_NE(w1, nullptr);
    EXPECT_EQ(w1->x, 190);
    EXPECT_EQ(w1->y, remote ? 300 : 300 + 14 + 14 + 4);
  }
}

TEST_F(DevToolsTest, AutopilotGatesTheSteeringLines) {
  Aircraft* a = AddAircraft(0, 1000, 0, 7);
  a->flags = kEntityLocalPlayer;
  PlayerAircraft = a;
  auto* p = a->ai->AsPilot();
  p->steeringMode = 2, p->roll = 12.5f, p->pitch = -3, p->rudder = 0;
  p->substate = 5, p->targetIds[0] = 42;
  for (int autopilot : {0, 1}) {
    AutopilotFlag = autopilot;
    DebugFrameStart();
    DebugOverlayAI(nullptr, 20, 20, 0, a);
    EXPECT_EQ(Find("HARD X 12.5 Y -3.0 R 0.0 ") != nullptr, autopilot == 1);
    EXPECT_EQ(Find("AGGRESSIVE 42") != nullptr, autopilot == 1);
    EXPECT_NE(Find(" NO CAS"), nullptr);
  }
}

TEST_F(DevToolsTest, WarningFlagAndCanBearColourTheLines) {
  Aircraft* a = AddAircraft(0, 1000, 0, 7);
  FlightPublishedValues.warning = 1;
  DebugGunsCanBear = 1;
  DebugOverlayAI(nullptr, 20, 20, 0, a);
  EXPECT_EQ(Find("I MPH")->colour, 0xFFFF0000u);
  EXPECT_EQ(Find("T MPH")->colour, 0xFFFF0000u);
  EXPECT_EQ(Find("ALT")->colour, 0xFFFFFFFFu);
  EXPECT_EQ(Find("SHOOT")->colour, 0xFFFF0000u);
  // The next frame starts with the flag cleared.
  DebugFrameStart();
  EXPECT_EQ(DebugGunsCanBear, 0);
}

// Pitch 60 degrees up puts the horizon symbol's line at the box top; a non-finite roll draws
// no symbol line at all.
TEST_F(DevToolsTest, AttitudeBoxClampsTheHorizon) {
  Aircraft* a = AddAircraft(0, 1000, 0, 7);
  a->attitude[1] = 60 / 57.3f;
  DebugOverlayFlightModel(nullptr, 50, 300, 0, a);
  std::vector<RecordedDraw> lines = Lines();
  ASSERT_EQ(lines.size(), 7u);  // four box lines, three symbol segments
  const RecordedDraw& middle = lines[5];
  ASSERT_EQ(middle.vertices.size(), 2u);
  EXPECT_NEAR(middle.vertices[0].y, 300, 1e-3);
  EXPECT_NEAR(middle.vertices[0].x, 50, 1e-3);
  EXPECT_NEAR(middle.vertices[1].x, 150, 1e-3);
  Recording.Reset();
  a->attitude[2] = INFINITY;
  DebugOverlayFlightModel(nullptr, 50, 300, 0, a);
  EXPECT_EQ(Lines().size(), 4u);
}

TEST_F(DevToolsTest, LabelTables) {
  Aircraft* a = AddAircraft(0, 1000, 0, 7);
  // Thirty characters and no terminator: the name is printed bounded, not into what follows.
  std::memcpy(a->callSign, "A name much longer than thirty chars", sizeof a->callSign);
  std::snprintf(a->mpCallSign, sizeof a->mpCallSign, "%s", "XYZ");
  auto* p = a->ai->AsPilot();
  p->timer = 0.5f;
  p->targetIds[11] = 99;
  struct StateCase {
    int state, extra;
    const char* line;
  };
  const StateCase states[] = {
      {4, 0, "FLY"},          {7, 0, "TnB COMBAT"},        {8, 0, "BnZ COMBAT"},   {11, 9, "TACT DRAG TR"},
      {11, 2, "TACT ???"},    {12, 0, "ST: 99  0.500000"}, {13, 0, "AR (NONE)"},    {13, 6, "AR (AX AAA) 0.500"},
      {13, 9, "AR (NONE)"},   {13, -1, "AR (NONE)"},       {14, 0, "BELLYIN"},      {15, 0, "BAILOUT"},
      {3, 0, "OTHER"},
  };
  for (const StateCase& c : states) {
    p->state = c.state;
    p->combatTactic = c.extra;
    p->groundTargetClass = c.extra;
    DebugFrameStart();
    DebugOverlayAI(nullptr, 20, 20, 0, a);
    EXPECT_NE(Find(c.line), nullptr) << c.state << " " << c.extra;
  }
  ASSERT_NE(Find("7 A name much longer than thirty"), nullptr);
  EXPECT_EQ(Find("7 A name much longer than thirty")->text, "7 A name much longer than thirty");

  struct ModeCase {
    int mode, manoeuvre, substate;
    const char* steering;
    const char* aggression;
  };
  const ModeCase modes[] = {
      {1, 0, 0, "SOFT X", "NON AGGRESSIVE -1"}, {4, 8, 4, "C:EXTEND", "LAG PURSUIT -1"},
      {4, 1, 3, "C:???", "? STATE ?"},          {5, 0, 0, "PULL", nullptr},
      {6, 0, 0, "STALL", nullptr},              {9, 0, 0, "????", nullptr},
  };
  for (const ModeCase& c : modes) {
    p->steeringMode = c.mode, p->manoeuvreId = c.manoeuvre, p->substate = c.substate;
    DebugFrameStart();
    DebugOverlayAI(nullptr, 20, 20, 0, a);
    EXPECT_NE(Find(c.steering), nullptr) << c.mode;
    if (c.aggression) EXPECT_NE(Find(c.aggression), nullptr) << c.mode;
  }
}

// The page steps of the flight frame: nothing without a viewed entity, the camera page in a
// 2D frame of its own for an aircraft.
TEST_F(DevToolsTest, PagesFollowThePageNumber) {
  Aircraft* a = AddAircraft(0, 1000, 0, 7);
  DevDisplayMode = 3;
  DebugPagesAfterCockpit();
  EXPECT_TRUE(DebugTextsDrawn().empty());
  ViewedEntity = a;
  DebugPagesAfterCockpit();
  EXPECT_NE(Find("Camera Dist"), nullptr);
  DebugFrameStart();
  DevDisplayMode = 1;
  DebugPagesAfterCockpit();
  EXPECT_NE(Find("Tile"), nullptr);
  EXPECT_NE(Find("W1 "), nullptr);
  DebugFrameStart();
  DevDisplayMode = 0;
  DebugPagesAfterCockpit();
  DebugPagesInWorld();
  EXPECT_TRUE(DebugTextsDrawn().empty());
}

}  // namespace
