// The developer geometry and the history graph.
#include <cmath>

#include "devtools_fixture.h"
#include "world/worlddata.h"

namespace {

using devtest::DevToolsTest;

TEST_F(DevToolsTest, LineListsTakeFifteenFiniteSegments) {
  const float a[3] = {0, 0, 0}, b[3] = {1, 2, 3}, bad[3] = {0, NAN, 0};
  EXPECT_EQ(DebugLineAdd(0, a, bad), 0);
  EXPECT_EQ(DebugLineAdd(3, a, b), 0);
  EXPECT_EQ(DebugLineAdd(-1, a, b), 0);
  EXPECT_EQ(DebugLineContent, 0);
  for (int i = 0; i < 15; i++) EXPECT_EQ(DebugLineAdd(1, a, b), 1) << i;
  EXPECT_EQ(DebugLineAdd(1, a, b), 0);
  EXPECT_EQ(DebugLineList[1].count, 30);
  EXPECT_EQ(DebugLineContent, 1);
  DebugFrameStart();
  EXPECT_EQ(DebugLineList[1].count, 0);
  EXPECT_EQ(DebugLineContent, 0);
}

TEST_F(DevToolsTest, NothingToDrawDrawsNothing) {
  float ahead = testsupport::LookFromOrigin();
  // No structures, empty lists.
  DebugDrawLineList();
  EXPECT_TRUE(Lines().empty());
  // A structure of half-width 0 gets no box; one with a footprint gets its two rectangles in
  // one list of eight corners.
  Structure* flat = Add<Structure>(&hut_, 0, -2, 40 * ahead, 5);
  DebugDrawLineList();
  EXPECT_TRUE(Lines().empty());
  flat->extents[0] = 4, flat->extents[1] = 3, flat->extents[2] = 6;
  DebugDrawLineList();
  EXPECT_FALSE(Lines().empty());
  // An aircraft without an AI pilot: no geometry at all, not even the runways.
  Recording.Reset();
  Aircraft* a = AddAircraft(0, 1000, 0, 7, false);
  DebugDrawEntityGeometry(nullptr, 0xFFFF, a);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(DebugLineMaterial[1], 1.0f);  // the boxes' green stays in the template
}

TEST_F(DevToolsTest, GeometryOfAnAircraftWithAPilot) {
  Aircraft* a = AddAircraft(100, 1000, 200, 7);
  auto* p = a->ai->AsPilot();
  p->steerPoint[0] = 100, p->steerPoint[1] = 1000, p->steerPoint[2] = 900;
  const float from[3] = {0, 1000, 0}, to[3] = {0, 1000, 50};
  DebugLineAdd(2, from, to);
  GXMaterial before = *context_.currentMaterial;
  DebugDrawEntityGeometry(nullptr, 0xFFFF, a);
  // The material is written over, not pushed: it keeps the boxes' green.
  EXPECT_EQ(context_.currentMaterial->ambient[1], 1.0f);
  EXPECT_NE(std::memcmp(&before, context_.currentMaterial, sizeof before), 0);
  EXPECT_EQ(DebugLineMaterial[0], 0.0f);
  EXPECT_EQ(DebugLineMaterial[2], 0.0f);
}

// Fills the history with n samples of the given values at 1/60 s apart.
void Fill(int n, float rollRate, float yawRate, float beta, float alpha) {
  static int stamp = 0;
  for (int i = 0; i < n; i++, stamp++) {
    float* s = FlightHistory.samples[FlightHistory.next];
    s[1] = rollRate, s[2] = yawRate, s[3] = beta, s[4] = alpha;
    s[5] = 100 + stamp / 60.0f;
    if (++FlightHistory.next == kFlightHistorySamples) FlightHistory.next = 0, FlightHistory.wrapped = 1;
  }
}

std::vector<RecordedDraw> LinesOfColour(const std::vector<RecordedDraw>& lines, uint32_t colour) {
  std::vector<RecordedDraw> out;
  for (const RecordedDraw& d : lines)
    if (!d.vertices.empty() && d.vertices[0].colour0 == colour) out.push_back(d);
  return out;
}

TEST_F(DevToolsTest, HistoryGraphWaitsForAFullRing) {
  Fill(499, 10, 10, 1, 5);
  DebugDrawHistoryGraph(nullptr, 50, 50, 0, nullptr);
  EXPECT_TRUE(Lines().empty());
  EXPECT_EQ(DebugLinesDrawn(), 0);
  Fill(1, 10, 10, 1, 5);
  DebugDrawHistoryGraph(nullptr, 50, 50, 0, nullptr);
  // Four strips of a base line and five second lines, the guides of strips 1 and 2, and the
  // traces of the last five seconds: 300 segments at 60 samples a second.
  EXPECT_EQ(DebugLinesDrawn(), 4 * 6 + 2 + 4 + 4 * 300);
}

TEST_F(DevToolsTest, HistoryGraphClampsAndColours) {
  Fill(500, 1000, -80, 0, 15);
  DebugDrawHistoryGraph(nullptr, 50, 50, 0, nullptr);
  std::vector<RecordedDraw> lines = Lines();
  // Roll rate 1000 deg/s: clamped 30 pixels above the base line of strip 0 (y 50).
  std::vector<RecordedDraw> roll = LinesOfColour(lines, 0xFFF5DA40u);
  ASSERT_FALSE(roll.empty());
  EXPECT_FLOAT_EQ(roll[0].vertices[0].y, 20);
  // Yaw rate -80: clamped below (y 120 + 30) with a red base line under every segment.
  std::vector<RecordedDraw> yaw = LinesOfColour(lines, 0xFFEC2828u);
  ASSERT_FALSE(yaw.empty());
  EXPECT_FLOAT_EQ(yaw[0].vertices[0].y, 150);
  std::vector<RecordedDraw> red = LinesOfColour(lines, 0xFFFF0000u);
  EXPECT_EQ(red.size(), yaw.size());
  EXPECT_FLOAT_EQ(red[0].vertices[0].y, 120);
  // Angle of attack 15 lies in 13 .. 20: blue.
  EXPECT_EQ(LinesOfColour(lines, 0xFF0000FFu).size(), yaw.size());
  // The newest sample at the right end (x 50 + 250).
  EXPECT_NEAR(roll[0].vertices[0].x, 300, 0.01);
  Recording.Reset();
  Fill(500, 0, 10, 0, 20);
  DebugDrawHistoryGraph(nullptr, 50, 50, 0, nullptr);
  lines = Lines();
  EXPECT_TRUE(LinesOfColour(lines, 0xFFFF0000u).empty());
  EXPECT_TRUE(LinesOfColour(lines, 0xFF0000FFu).empty());
}

// The airborne step's history keeps the viewed aircraft only, with sub-step time stamps.
TEST_F(DevToolsTest, HistoryRecordsTheViewedAircraftOnly) {
  Aircraft* a = AddAircraft(0, 1000, 0, 7);
  Aircraft* b = AddAircraft(0, 1000, 100, 8);
  ViewedEntity = a;
  a->flightState->indicatedAirspeed = 100;
  a->flightState->r = 1;
  SimClock.simTime = 10;
  FlightHistoryAdd(b, 0.0166f);
  EXPECT_EQ(FlightHistory.next, 0);
  FlightHistoryAdd(a, 0.0166f);
  FlightHistoryAdd(a, 0.0166f);
  EXPECT_EQ(FlightHistory.next, 2);
  EXPECT_FLOAT_EQ(FlightHistory.samples[0][0], 223.6f);
  EXPECT_FLOAT_EQ(FlightHistory.samples[0][2], 57.3f);
  EXPECT_FLOAT_EQ(FlightHistory.samples[0][5], 10);
  EXPECT_FLOAT_EQ(FlightHistory.samples[1][5], 10.0166f);
  FlightPublishStep(b, 0.0166f, 1234);
  EXPECT_EQ(FlightPublishedValues.thrust, 0);
  FlightPublishStep(a, 0.0166f, 1234);
  EXPECT_EQ(FlightPublishedValues.thrust, 1234);
}

}  // namespace
