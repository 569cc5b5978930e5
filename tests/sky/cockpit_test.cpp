// The cockpit set-up: the models of each type, the dispatch by kind, the pilot's eye; and the
// Fw 190's cockpit frame, gauges and pop-up instruments on the recording back-end.
#include "cockpit_fixture.h"

#include <tuple>

#include "flight/flightrecords.h"
#include "render/partnames.h"
#include "sky/hudtext.h"
#include "world/waypoints.h"

namespace cockpittest {
namespace {

TEST_F(CockpitTest, EachTypeLoadsItsCockpitInstrumentsAndKind) {
  struct Case {
    uint32_t type;
    int detail;
    uint8_t kind;
    const char* cockpit;
    const char* damaged;
    const char* airspeed;
  } cases[] = {
      {kP47, 2, 1, "P47cockpitlo.q5d", "damp47cockpit.q5d", "SAAirSpeed.q5d"},
      {kP47, 3, 1, "P47cockpit.q5d", "damp47cockpit.q5d", "SAAirSpeed.q5d"},
      {kSpitfire, 0, 7, "spitcockpit.q5d", "damspitcockpit.q5d", "SAirSpeed.q5d"},
      {kSpitfire, 2, 7, "spitcockpit.q5d", "damspitcockpit.q5d", "SAirSpeed.q5d"},
      {kSpitfire, 4, 7, "spitcockpit.q5d", "damspitcockpit.q5d", "SAirSpeed.q5d"},
      {kB17, 1, 2, "P51cockpit.q5d", "damp51cockpit.q5d", "SAAirSpeed.q5d"},
      {kFw190, 2, 6, "FW190cockpitlo.q5d", "damfw190cockpit.q5d", "FAirSpeed.q5d"},
      {kFw190, 3, 6, "FW190cockpit.q5d", "damfw190cockpit.q5d", "FAirSpeed.q5d"},
      {kBf109, 1, 5, "me109cockpit.q5d", "damme109cockpit.q5d", "SAAirSpeed.q5d"},
      {kMe262, 4, 4, "me262cockpit.q5d", "damme262cockpit.q5d", "SAAirSpeed.q5d"},
      {kP38, 3, 3, "P38cockpit.q5d", "damp38cockpit.q5d", "SAAirSpeed.q5d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " at detail " + std::to_string(c.detail));
    Player(c.type, c.detail);
    EXPECT_EQ(CockpitKind, c.kind);
    const CockpitModelSetRecord& s = CockpitModelSet;
    ASSERT_NE(s.cockpit, nullptr);
    EXPECT_STREQ(s.cockpit->name, c.cockpit);
    ASSERT_NE(s.damagedCockpit, nullptr);
    EXPECT_STREQ(s.damagedCockpit->name, c.damaged);
    ASSERT_NE(s.airspeed, nullptr);
    EXPECT_STREQ(s.airspeed->name, c.airspeed);
    ASSERT_TRUE(s.target && s.arrow && s.rpm);
    EXPECT_STREQ(s.target->name, "target.q5d");
    EXPECT_STREQ(s.arrow->name, "cpitarrow.q5d");
  }
}

TEST_F(CockpitTest, AnObjectDetailChangeInFlightSwapsTheCockpitAndResetsHeadPadlockAndTarget) {
  Aircraft& a = Player(kFw190, 3);
  Aircraft& other = Make(kB17);
  Model* instruments = CockpitModelSet.airspeed;
  HeadYaw = 1.2f, HeadPitch = 0.3f, ViewPadlock = 1, ViewTarget = &other, PopupViewedEntity = &other;
  ConfigValues.objectDetail = 2;
  CockpitLoad();
  EXPECT_STREQ(CockpitModelSet.cockpit->name, "FW190cockpitlo.q5d");
  EXPECT_EQ(CockpitModelSet.airspeed, instruments);  // found in the cache again
  EXPECT_EQ(HeadYaw, 0);
  EXPECT_EQ(HeadPitch, 0);
  EXPECT_EQ(ViewPadlock, 0);
  EXPECT_EQ(ViewTarget, nullptr);
  EXPECT_EQ(PopupViewedEntity, nullptr);
  // Without a player aircraft nothing changes.
  PlayerAircraft = nullptr;
  ConfigValues.objectDetail = 3;
  HeadYaw = 0.5f;
  CockpitLoad();
  EXPECT_STREQ(CockpitModelSet.cockpit->name, "FW190cockpitlo.q5d");
  EXPECT_EQ(HeadYaw, 0.5f);
  PlayerAircraft = &a;
}

TEST_F(CockpitTest, TheEyeIsTheSeatPlusTheTypesConstantsAndDropsWithLoad) {
  struct Case {
    uint32_t type;
    float c0, c1, c2, k;
  } cases[] = {
      {kP51, -0.01632f, 1.0672f, -1.188f, 1 / 440.0f},  {kB17, 0, 1.31f, -1.38f, 1 / 440.0f},
      {kFw190, 0.019f, 1.53f, -2.02f, 1 / 440.0f},      {kMe262, 0.024f, 1.6f, -0.29f, 1 / 480.0f},
      {kP38, 0, 1.2f, 0.73f, 1 / 440.0f},               {kSpitfire, -0.004f, 1.16f, -1.33f, 1 / 440.0f},
  };
  const float level[3] = {0, 0, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    float one[3] = {0, 0, 1}, five[3] = {0, 0, 5}, at1[3], at5[3];
    CockpitEyeOffset(c.type, one, level, at1);
    EXPECT_NEAR(at1[0], c.c0, 1e-5f);
    EXPECT_NEAR(at1[1], c.c1, 1e-5f);
    EXPECT_NEAR(at1[2], c.c2, 1e-5f);
    CockpitEyeOffset(c.type, five, level, at5);
    EXPECT_NEAR(at1[1] - at5[1], 4 * c.k, 1e-6f);
  }
  // The bomber sits in the P-51's seat row: moving that row moves its eye.
  ConfigValues.seatOffsets[1][0] = 0.1f;  // forward
  float one[3] = {0, 0, 1}, out[3];
  CockpitEyeOffset(kB17, one, level, out);
  EXPECT_NEAR(out[2], -1.28f, 1e-5f);
  ConfigValues.seatOffsets[1][0] = 0;
  // RealSize scales the eye to the models' real size.
  ConfigValues.realSize = 1;
  CockpitEyeOffset(kFw190, one, level, out);
  EXPECT_NEAR(out[1], 1.53f * 0.6060606f, 1e-5f);
  ConfigValues.realSize = 0;
  // Turned by the heading: a quarter turn puts the eye (behind the origin) on the side the
  // nose no longer points to, at the same distance.
  const float east[3] = {1.5707963f, 0, 0};
  CockpitEyeOffset(kFw190, one, east, out);
  EXPECT_NEAR(std::fabs(out[0]), 2.02f, 1e-3f);
  EXPECT_NEAR(out[2], 0, 0.02f);
  EXPECT_NEAR(out[1], 1.53f, 1e-5f);
}

// Seen from the pilot's eye at 1 g through the cockpit view's default field (44 degrees high,
// 4:3), each cockpit shows every instrument it carries whole (every dial and ammunition
// counter: every corner inside the picture and below the glare shield's lip) and clear of the
// message log in the lower left corner, at each screen size with the log's rows full and its
// newest line wrapped onto one more row. The top row holds the airspeed, horizon, altimeter,
// compass and RPM dials. The altimeter reads as one.
TEST_F(CockpitTest, EveryCockpitShowsAllItsInstrumentsWholeAndClearOfTheLogInViewSix) {
  const struct {
    uint32_t type;
    const char* model;
  } cases[] = {{kP47, "P47cockpit.q5d"},       {kP47, "P47cockpitlo.q5d"},     {kP51, "P51cockpit.q5d"},
               {kP38, "P38cockpit.q5d"},       {kMe262, "me262cockpit.q5d"},  {kBf109, "me109cockpit.q5d"},
               {kFw190, "FW190cockpit.q5d"},   {kFw190, "FW190cockpitlo.q5d"}, {kSpitfire, "spitcockpit.q5d"}};
  const float halfHigh = std::tan(22.0f * 3.14159265f / 180), halfWide = halfHigh * 4 / 3;
  const float level[3] = {0, 0, 0}, oneG[3] = {0, 0, 1};
  // The log's highest row as a height above the eye line (over the distance ahead), at each
  // screen size with the font the overlay takes there (the data kit's glyph cells: 9 pixels
  // high, twice that for "lucidaj12" at 1024 x 768).
  float logTop = -1;
  ConfigValues.numScrollLines = 4;
  for (const auto& [w, h, font] : {std::tuple{640, 480, 9.0f}, {800, 600, 9.0f}, {1024, 768, 18.0f}}) {
    HudTextOverlay o{};
    o.width = w, o.height = h, o.fontHeight = font, o.rowGap = 0.2f * font;
    int x = 0, y = 0;
    HudTextLogRowPosition(&o, ConfigValues.numScrollLines, &x, &y);  // one row past the last: a wrap
    logTop = std::max(logTop, -(static_cast<float>(y) / h * 2 - 1) * halfHigh);
  }
  const auto models = datakit::CockpitModels();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    const datakit::ModelDesc* m = nullptr;
    for (const auto& [name, desc] : models)
      if (name == c.model) m = &desc;
    ASSERT_NE(m, nullptr);
    float eye[3];
    CockpitEyeOffset(c.type, oneG, level, eye);
    // A node's corners as seen from the eye: (across, up) over the distance ahead.
    auto corners = [&](size_t n, float* lowUp, float* highUp) {
      float at[3] = {0, 0, 0};
      for (int p = int(n); p >= 0; p = m->nodes[p].parent)
        for (int k = 0; k < 3; k++) at[k] += m->nodes[p].offset[k];
      const datakit::ModelNodeDesc& d = m->nodes[n];
      *lowUp = 1e9f, *highUp = -1e9f;
      bool inside = true;
      for (size_t v = 0; v < 8; v++) {  // the node's box
        const datakit::ModelVertexDesc& x = m->vertices[d.firstVertex + v];
        const float rel[3] = {(at[0] + x.x) * 1.65f - eye[0], (at[1] + x.y) * 1.65f - eye[1],
                              (at[2] + x.z) * 1.65f - eye[2]};
        if (!(rel[2] > 0)) return false;
        const float across = rel[0] / rel[2], up = rel[1] / rel[2];
        inside = inside && std::fabs(across) < halfWide && std::fabs(up) < halfHigh;
        *lowUp = std::min(*lowUp, up);
        *highUp = std::max(*highUp, up);
      }
      return inside;
    };
    auto find = [&](const std::string& name) {
      for (size_t i = 0; i < m->nodes.size(); i++)
        if (m->nodes[i].name == name) return int(i);
      return -1;
    };
    float lipLow = 0, lipHigh = 0;
    ASSERT_GE(find("Coaming"), 0);
    corners(size_t(find("Coaming")), &lipLow, &lipHigh);
    int instruments = 0;
    for (size_t n = 0; n < m->nodes.size(); n++) {
      const std::string& name = m->nodes[n].name;
      const bool dial = name.size() > 4 && name.compare(name.size() - 4, 4, "Dial") == 0;
      if (!dial && name.rfind("Ammo", 0) != 0) continue;
      SCOPED_TRACE(name);
      instruments++;
      float low = 0, high = 0;
      EXPECT_TRUE(corners(n, &low, &high)) << "reaches past the picture's edge";
      EXPECT_LT(high, lipLow) << "hidden under the glare shield";
      EXPECT_GT(low, logTop) << "under the message log";
    }
    EXPECT_GE(instruments, 6);
    // The top row, left to right, starts with the flight instruments and an RPM gauge.
    float x0 = -1e9f, low = 0, high = 0;
    for (const char* first : {"AirSpeedDial", "HorizonDial", "AltimeterDial", "RadioCompasDial"}) {
      ASSERT_GE(find(first), 0) << first;
      EXPECT_GT(m->nodes[find(first)].offset[0], x0) << first;
      x0 = m->nodes[find(first)].offset[0];
      corners(size_t(find(first)), &low, &high);
      EXPECT_GT(high, lipLow - 0.05f) << first << " is in the top row";
    }
    EXPECT_TRUE(find("RpmDial") >= 0 || find("TachDial") >= 0 || find("EngRpmDial") >= 0);
    // The altimeter's longest needle is the one that turns once a thousand: it reads hundreds.
    auto length = [&](const char* needle) {
      float longest = 0;
      for (const auto& n : m->nodes)
        if (n.name == needle)
          for (int v = 0; v < 8; v++) longest = std::max(longest, m->vertices[n.firstVertex + v].y);
      return longest;
    };
    EXPECT_GT(length("AltimeterHNdl"), length("AltimeterTNdl"));
    EXPECT_GT(length("AltimeterHNdl"), length("AltimeterTTNdl"));
  }
}

// The kinds of the P-38, Me 262, Bf 109, Fw 190 and Spitfire draw the cockpit's gunsight node
// "Target" as it stands (only the P-51's and the P-47's draw it as translucent reflector glass):
// their sights are open reticles that leave most of the view through them clear.
TEST_F(CockpitTest, TheSightsDrawnAsTheyStandLeaveTheViewThroughThemClear) {
  const auto models = datakit::CockpitModels();
  for (const char* model : {"P38cockpit.q5d", "me262cockpit.q5d", "me109cockpit.q5d", "FW190cockpit.q5d",
                            "FW190cockpitlo.q5d", "spitcockpit.q5d", "damspitcockpit.q5d"}) {
    SCOPED_TRACE(model);
    const datakit::ModelDesc* m = nullptr;
    for (const auto& [name, desc] : models)
      if (name == model) m = &desc;
    ASSERT_NE(m, nullptr);
    const datakit::ModelNodeDesc* sight = nullptr;
    for (const auto& n : m->nodes)
      if (n.name == "Target") sight = &n;
    ASSERT_NE(sight, nullptr);
    // Boxes of twelve triangles over twenty-four vertices.
    ASSERT_GT(sight->faceCount, 0);
    ASSERT_EQ(sight->faceCount % 12, 0);
    const int vertices = sight->faceCount / 12 * 24;
    // Its extent across and up, sampled on a grid: the share of points that no box covers.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (int v = 0; v < vertices; v++) {
      const auto& p = m->vertices[sight->firstVertex + v];
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    int clear = 0, points = 0;
    for (int i = 0; i < 40; i++)
      for (int j = 0; j < 40; j++, points++) {
        const float x = x0 + (x1 - x0) * (i + 0.5f) / 40, y = y0 + (y1 - y0) * (j + 0.5f) / 40;
        bool covered = false;
        for (int b = 0; b < vertices && !covered; b += 24) {
          float bx0 = 1e9f, bx1 = -1e9f, by0 = 1e9f, by1 = -1e9f;
          for (int v = b; v < b + 24; v++) {
            const auto& p = m->vertices[sight->firstVertex + v];
            bx0 = std::min(bx0, p.x), bx1 = std::max(bx1, p.x), by0 = std::min(by0, p.y), by1 = std::max(by1, p.y);
          }
          covered = x >= bx0 && x <= bx1 && y >= by0 && y <= by1;
        }
        clear += covered ? 0 : 1;
      }
    EXPECT_GT(clear, points * 3 / 4);
  }
}

TEST_F(CockpitTest, KindsOutsideOneToSevenDrawNothingAndTheOthersTheirRenderer) {
  Player(kP51);
  ViewMain.mode = 1;
  for (int kind : {0, 8, 255}) {
    CockpitKind = static_cast<uint8_t>(kind);
    CockpitRender();
    EXPECT_EQ(PopupWindows(), 0) << kind;
    EXPECT_EQ(Triangles(), 0) << kind;
  }
  CockpitKind = 2;  // the P-51's renderer: in view 1 the pop-up window only
  CockpitRender();
  EXPECT_EQ(PopupWindows(), 1);
}

TEST_F(CockpitTest, Fw190ViewElevenDrawsTheGunsightAloneSeenFromJustAboveIt) {
  Player(kFw190);
  ViewMain.mode = 11;
  CockpitRender();
  EXPECT_EQ(PopupWindows(), 1);
  EXPECT_GT(Triangles(), 0);
  float x, y;
  ASSERT_TRUE(DrawnCentre(&x, &y));
  // The eye 0.006 above the sight's centre, 0.55 behind it: the centre is 4.5 pixels below
  // the middle of a 480-line picture with a 60 degree field of view.
  EXPECT_NEAR(x, 319.5f, 1.5f);
  EXPECT_NEAR(y, 239.5f + 0.006f / 0.55f / std::tan(0.5235988f) * 239.5f, 1.5f);
}

TEST_F(CockpitTest, Fw190ViewSixDrawsOnlyTheCockpitAndOtherViewsOnlyThePopups) {
  Aircraft& a = Player(kFw190);
  CockpitRender();
  int cockpit = Triangles();
  EXPECT_GT(cockpit, 100);  // the panel, its dials and needles, the frame
  EXPECT_EQ(PopupWindows(), 1);
  EXPECT_EQ(CockpitModelSet.cockpit->nodes[0].partId, kPartAnglesOnly);
  // The picture is the panel before the eye: most of it in the lower half of the screen.
  float x, y;
  ASSERT_TRUE(DrawnCentre(&x, &y));
  EXPECT_GT(y, 240);
  for (int mode : {1, 2, 7, 12}) {
    Recording.Reset();
    CallNotes().clear();
    ViewMain.mode = mode;
    CockpitRender();
    EXPECT_EQ(Triangles(), 0) << mode;
    EXPECT_EQ(PopupWindows(), 1) << mode;
  }
  // With an instrument in a slot the pop-up panel shows in a view without cockpit.
  PopupGaugeSlots[0] = 1;
  ViewMain.mode = 1;
  Recording.Reset();
  CockpitRender();
  int instrument = Triangles();
  EXPECT_GT(instrument, 0);
  EXPECT_LT(instrument, cockpit);
  (void)a;
}

TEST_F(CockpitTest, Fw190DamagedCockpitOverThirtyPercentOfFuselageAndTail) {
  Aircraft& a = Player(kFw190);
  struct Case {
    float fuselage, tail;
    bool damaged;
  } cases[] = {{20, 11, true}, {20, 10, false}, {0, 0, false}, {31, 0, true}};
  for (const Case& c : cases) {
    CockpitModelSet.cockpit->nodes[0].partId = 0;
    CockpitModelSet.damagedCockpit->nodes[0].partId = 0;
    a.damage.fuselage = c.fuselage, a.damage.tail = c.tail;
    CockpitRender();
    Model* drawn = c.damaged ? CockpitModelSet.damagedCockpit : CockpitModelSet.cockpit;
    Model* other = c.damaged ? CockpitModelSet.cockpit : CockpitModelSet.damagedCockpit;
    EXPECT_EQ(drawn->nodes[0].partId, kPartAnglesOnly) << c.fuselage << " + " << c.tail;
    EXPECT_EQ(other->nodes[0].partId, 0u) << c.fuselage << " + " << c.tail;
  }
}

std::vector<int> RootPasses;
int RecordRootPass(PartPostFn*, Entity*, ModelNode* node, int pass) {
  if (node == CockpitModelSet.cockpit->nodes) RootPasses.push_back(pass);
  return 3;
}

TEST_F(CockpitTest, Fw190OverallDamageZeroDrawsPassesZeroAndTwo) {
  Aircraft& a = Player(kFw190);
  a.filterPart = RecordRootPass;
  RootPasses.clear();
  CockpitRender();
  EXPECT_EQ(RootPasses, (std::vector<int>{0, 2}));
  a.damagePercent = 5;
  RootPasses.clear();
  CockpitRender();
  EXPECT_EQ(RootPasses, (std::vector<int>{0, 1, 2}));
}

class CockpitWithoutDamagedModel : public CockpitTest {
 protected:
  CockpitWithoutDamagedModel() { skipped_ = "damfw190cockpit.q5d"; }
};

TEST_F(CockpitWithoutDamagedModel, AModelTheCacheCannotLoadIsSkipped) {
  Aircraft& a = Player(kFw190);
  EXPECT_EQ(CockpitModelSet.damagedCockpit, nullptr);
  ASSERT_NE(CockpitModelSet.cockpit, nullptr);
  a.damage.fuselage = 50;
  CockpitRender();
  EXPECT_EQ(Triangles(), 0);
  EXPECT_EQ(PopupWindows(), 1);
}

TEST_F(CockpitTest, AirspeedNeedleSettlesAtTheDialsZeroAndClampsAtTheDialsEnd) {
  Aircraft& a = Player(kFw190);
  FlightState state{};
  a.flightState = &state;
  float angle = 0;
  for (int i = 0; i < 600; i++) angle = AngleZ(AnimatedBy(CockpitAnimateFw190, a, 376));
  // Dial -0.3 at 0 km/h, negated, plus 0.05 and a jitter of at most 0.01.
  EXPECT_GE(std::fabs(angle), 0.35f - 1e-4f);
  EXPECT_LE(std::fabs(angle), 0.36f + 1e-4f);
  // The pop-up airspeed needle (not smoothed): 900 km/h reads as 749.5 km/h, 700 km/h less.
  auto popup = [&](float ias) {
    state.indicatedAirspeed = ias;
    GXMatrixMode(0);
    GXPushIdentity();
    ModelNode n{};
    n.partId = 376;
    EXPECT_EQ(CockpitPopupGaugeHookFw190(nullptr, &n), 0);
    GXC* c = GXCurrentContext;
    GXMatrix m = c->stacks[0].matrices[c->stacks[0].depth];
    GXPopMatrix();
    return AngleZ(m);
  };
  auto same = [](float x, float y) { return std::fabs(std::remainder(x - y, 6.2831853f)); };
  EXPECT_LT(same(popup(250), popup(749.5f / 3.6f)), 0.0101f);
  EXPECT_GT(same(popup(250), popup(700 / 3.6f)), 0.2f);
  a.flightState = nullptr;
}

TEST_F(CockpitTest, AmmunitionBarsAndTheWaypointNeedleWithoutTheirSources) {
  Aircraft& a = Player(kFw190);
  // No weapon block: every bar shows its floor of 0.03.
  for (uint32_t id : {380u, 381u, 383u, 384u}) {
    GXMatrix m = AnimatedBy(CockpitAnimateFw190, a, id);
    EXPECT_NEAR(m.m[5], 0.03, 1e-6) << id;
  }
  // No current waypoint, or indices past the table: the needle stays as the model holds it.
  for (auto [flight, slot] : {std::pair{0, 0}, {0, 25}, {-1, 0}, {60, 0}}) {
    a.flightIndex = flight, a.waypointIndex = slot;
    EXPECT_FALSE(Moved(AnimatedBy(CockpitAnimateFw190, a, 404))) << flight << " " << slot;
  }
  // With one, the needle points to it: due east of the aircraft, a quarter turn.
  FlightWaypoint w{};
  w.position[0] = a.position[0] + 1000, w.position[2] = a.position[2];
  FlightWaypointTable[3][1] = &w;
  a.flightIndex = 3, a.waypointIndex = 1;
  float angle = AngleZ(AnimatedBy(CockpitAnimateFw190, a, 404));
  EXPECT_NEAR(std::fabs(angle), 1.5707963f + 0.055f, 0.006f);
  FlightWaypointTable[3][1] = nullptr;
  a.flightIndex = a.waypointIndex = 0;
}

TEST_F(CockpitTest, PopupInstrumentsNeedASlotAndNoCinemaOrStartCamera) {
  Player(kFw190);
  ViewMain.mode = 1;
  struct Case {
    int slots[3];
    int cinema, mode;
    bool drawn;
  } cases[] = {{{0, 0, 0}, 0, 1, false}, {{2, 0, 0}, 1, 1, false}, {{2, 0, 0}, 0, 12, false},
               {{2, 0, 0}, 0, 1, true},  {{0, 0, 6}, 0, 6, true}};
  for (const Case& c : cases) {
    for (int i = 0; i < 3; i++) PopupGaugeSlots[i] = c.slots[i];
    TriggerCinemaFlag = c.cinema;
    ViewMain.mode = c.mode;
    Recording.Reset();
    CockpitDrawPopupGaugesFw190();
    EXPECT_EQ(Triangles() > 0, c.drawn) << c.slots[0] << c.slots[1] << c.slots[2] << " cinema " << c.cinema << " mode " << c.mode;
  }
}

// Each pop-up instrument of the three sets, at its drawer's scale and in each of the three
// slots (0.081 apart, the first 0.167 left of and 0.115 below the line of sight 2.0 ahead,
// the field 9 degrees high at 4:3), lies whole inside the picture and clear of the slots
// beside it.
TEST_F(CockpitTest, PopupInstrumentsLieWholeOnScreenAndClearOfEachOther) {
  const struct {
    const char* models[6];  // airspeed, altimeter, horizon, radio compass, VSI, RPM
    const float* scales;    // by slot value 1..6
  } sets[] = {
      {{"SAAirSpeed.q5d", "SAAltimeter.q5d", "P51ArtifHorizon.q5d", "P51RadioCompas.q5d", "P51Vsi.q5d", "P51Tach.q5d"},
       CockpitPopupScalesShared},
      {{"FAirSpeed.q5d", "FAltimeter.q5d", "FArtifHorizon.q5d", "FRadioCompas.q5d", "FVsi.q5d", "FRPM.q5d"},
       CockpitPopupScales},
      {{"SAirSpeed.q5d", "SAltimeter.q5d", "SArtifHorizon.q5d", "SRadioCompas.q5d", "SVsi.q5d", "SRPM.q5d"},
       CockpitPopupScalesSpitfire},
  };
  const float halfHigh = std::tan(4.5f * 3.14159265f / 180), halfWide = halfHigh * 4 / 3;
  const auto models = datakit::CockpitModels();
  for (const auto& set : sets)
    for (int i = 0; i < 6; i++) {
      SCOPED_TRACE(set.models[i]);
      const datakit::ModelDesc* m = nullptr;
      for (const auto& [name, desc] : models)
        if (name == set.models[i]) m = &desc;
      ASSERT_NE(m, nullptr);
      const float k = set.scales[i + 1];
      float reach = 0;  // the farthest point across from the instrument's centre
      for (const auto& v : m->vertices) reach = std::max(reach, std::fabs(v.x) * k);
      EXPECT_LT(2 * reach, 0.081f) << "reaches into the next slot";
      for (int slot = 0; slot < 3; slot++)
        for (const auto& v : m->vertices) {
          const float x = v.x * k - 0.167f + 0.081f * slot, y = v.y * k - 0.115f, z = v.z * k + 2.0f;
          ASSERT_GT(z, 0);
          EXPECT_LT(std::fabs(x / z), halfWide) << "slot " << slot << " past the picture's side";
          EXPECT_LT(std::fabs(y / z), halfHigh) << "slot " << slot << " past the picture's bottom";
        }
    }
}

TEST_F(CockpitTest, PopupSlotsStepAlongTheScreenAndAnEmptySlotLeavesItsGap) {
  Player(kFw190);
  ViewMain.mode = 1;
  auto centre = [&](int s0, int s1, int s2, int* triangles) {
    PopupGaugeSlots[0] = s0, PopupGaugeSlots[1] = s1, PopupGaugeSlots[2] = s2;
    Recording.Reset();
    CockpitDrawPopupGaugesFw190();
    float x = 0, y = 0;
    EXPECT_TRUE(DrawnCentre(&x, &y));
    *triangles = Triangles();
    return x;
  };
  int n1, n2, n3, both;
  float x1 = centre(1, 0, 0, &n1), x2 = centre(0, 1, 0, &n2), x3 = centre(0, 0, 1, &n3);
  // Each step is 0.081 at 2.0 before the eye with a 9 degree field of view.
  float step = 0.081f / (2.0f * std::tan(0.0785398f)) * 239.5f;
  EXPECT_NEAR(x2 - x1, step, 2.0f);
  EXPECT_NEAR(x3 - x1, 2 * step, 2.0f);
  EXPECT_EQ(n1, n2);
  // Slots 1 and 3 (an airspeed and a horizon) with slot 2 empty: the two steps stay.
  centre(1, 0, 3, &both);
  int horizonAlone;
  float xh = centre(0, 0, 3, &horizonAlone);
  EXPECT_EQ(both, n1 + horizonAlone);
  EXPECT_NEAR(xh, x3, 2.0f);
  // The instruments sit at the lower left.
  EXPECT_LT(x1, 120);
}

}  // namespace
}  // namespace cockpittest

namespace cockpittest {

// The deepest node of a model's first branch: its part id and its offset summed from the root.
uint32_t DeepestPart(Model* m, float sum[3]) {
  sum[0] = sum[1] = sum[2] = 0;
  ModelNode* n = m->nodes;
  uint32_t part = 0;
  for (; n; n = n->child) {
    for (int k = 0; k < 3; k++) sum[k] += n->offset[k];
    part = n->partId;
    if (!n->child) break;
  }
  return part;
}

TEST_F(CockpitTest, NodeOffsetsComeFromTheCockpitModelTheRendererDraws) {
  float out[3] = {7, 8, 9};
  EXPECT_EQ(CockpitFindNodeOffset(400, out), 0);  // no player: nothing, out untouched
  EXPECT_EQ(out[0], 7);
  struct Case {
    uint32_t type;
    float fuselage, tail;
    bool damaged;
  } cases[] = {{kP51, 5, 5, false}, {kP51, 5, 5.01f, true}, {kFw190, 20, 10, false}, {kFw190, 20, 11, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Aircraft& a = Player(c.type);
    a.damage.fuselage = c.fuselage, a.damage.tail = c.tail;
    Model* m = c.damaged ? CockpitModelSet.damagedCockpit : CockpitModelSet.cockpit;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(CockpitCurrentModel(), m);
    float want[3];
    uint32_t part = DeepestPart(m, want);
    ASSERT_NE(m->nodes->child, nullptr) << "the kit's cockpits have nodes below the root";
    float got[3] = {};
    ASSERT_EQ(CockpitFindNodeOffset(part, got), 1) << part;
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(got[k], want[k]);
    float kept[3] = {1, 2, 3};
    EXPECT_EQ(CockpitFindNodeOffset(0xFFFFFFu, kept), 0);  // no such part: the caller's offset stays
    EXPECT_EQ(kept[2], 3);
    PlayerAircraft = nullptr;
  }
}

}  // namespace cockpittest
