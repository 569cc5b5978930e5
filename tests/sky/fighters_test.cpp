// The cockpits of the P-47, P-51, P-38, Me 262, Bf 109 and Spitfire on the recording back-end:
// the frame by view and damage, the overlays and the pop-up window, the needles by aircraft and
// part id, and the pop-up instruments of the shared and the Spitfire drawers.
#include "cockpit_fixture.h"

#include "app/clock.h"
#include "flight/flightrecords.h"
#include "render/partnames.h"
#include "world/waypoints.h"

namespace cockpittest {
namespace {

using Animate = void (*)(Entity*, ModelNode*);
// One row for each fighter. The three frame tests below loop over the table and put the type in a
// SCOPED_TRACE, so a failure names the aircraft it came from.
struct Fighter {
  uint32_t type;
  Animate animate;
  bool popupUnderOverlay;  // the pop-up window stays during a blackout
};
const Fighter kFighters[] = {{kP47, CockpitAnimateP47, false},     {kP51, CockpitAnimateP51, false},
                             {kP38, CockpitAnimateP38, false},     {kMe262, CockpitAnimateMe262, true},
                             {kBf109, CockpitAnimateMe109, false}, {kSpitfire, CockpitAnimateSpitfire, false}};

// The hook is a plain function pointer with nowhere to keep data of its own, so it records into
// this global. Clear it before each render, or the passes of the last case stay in the list.
std::vector<int> gPasses;
// Stands in as the aircraft's filterPart. It notes a pass only at the first node of either cockpit
// model, so a pass counts once however many parts the model has.
int RecordPass(PartPostFn*, Entity*, ModelNode* node, int pass) {
  if (node == CockpitModelSet.cockpit->nodes || node == CockpitModelSet.damagedCockpit->nodes) gPasses.push_back(pass);
  return 3;
}

TEST_F(CockpitTest, FightersChooseTheDamagedCockpitOverTenAndSkipPassOneUndamaged) {
  for (const Fighter& f : kFighters) {
    SCOPED_TRACE(f.type);
    Aircraft& a = Player(f.type);
    a.filterPart = RecordPass;
    // The choice of model rests on fuselage plus tail: 5 + 5 = 10 still shows the whole cockpit, 5
    // + 5.01 = 10.01 the damaged one. Pass 1 depends on damagePercent instead, so the third row
    // gets it with the undamaged model.
    struct Case {
      float fuselage, tail, percent;
      bool damaged;
      std::vector<int> passes;
    } cases[] = {{5, 5, 0, false, {0, 2}}, {5, 5.01f, 0, true, {0, 2}}, {0, 0, 0.5f, false, {0, 1, 2}}};
    for (const Case& c : cases) {
      // Drawing leaves kPartAnglesOnly in the first node of the model used, which is how the test
      // tells the two apart. Both marks go back to 0 here because the previous case has left its
      // own.
      CockpitModelSet.cockpit->nodes[0].partId = CockpitModelSet.damagedCockpit->nodes[0].partId = 0;
      a.damage.fuselage = c.fuselage, a.damage.tail = c.tail, a.damagePercent = c.percent;
      gPasses.clear();
      CockpitRender();
      Model* drawn = c.damaged ? CockpitModelSet.damagedCockpit : CockpitModelSet.cockpit;
      Model* other = c.damaged ? CockpitModelSet.cockpit : CockpitModelSet.damagedCockpit;
      EXPECT_EQ(drawn->nodes[0].partId, kPartAnglesOnly) << c.fuselage + c.tail;
      EXPECT_EQ(other->nodes[0].partId, 0u) << c.fuselage + c.tail;
      EXPECT_EQ(gPasses, c.passes) << c.percent;
    }
    // The view 11 test uses the same 100 from the other side: a whole cockpit lies above it, the
    // sight alone below.
    EXPECT_GT(Triangles(), 100);
    EXPECT_EQ(PopupWindows(), 1);
    a.filterPart = nullptr;
  }
}

TEST_F(CockpitTest, FightersViewElevenDrawsTheSightOtherViewsOnlyThePopups) {
  for (const Fighter& f : kFighters) {
    SCOPED_TRACE(f.type);
    Player(f.type);
    ViewMain.mode = 11;
    ScreenFxState.blackoutActive = 1;  // no overlay step in view 11: the window stays
    CockpitRender();
    // The P-47 draws its sight as the translucent gunsight part, which this device cannot.
    if (f.type != kP47) EXPECT_GT(Triangles(), 0);
    EXPECT_LT(Triangles(), 100);  // the sight alone
    EXPECT_EQ(PopupWindows(), 1);
    EXPECT_EQ(ScreenFxState.blackoutActive, 1);
    // Ends the blackout set above, so that the window count in the other views does not depend on
    // it.
    ScreenFxReset();
    for (int mode : {1, 2, 7, 12}) {
      Recording.Reset();
      ViewMain.mode = mode;
      CockpitRender();
      EXPECT_EQ(Triangles(), 0) << mode;
      EXPECT_EQ(PopupWindows(), 1) << mode;
    }
  }
  // Without a player nothing at all.
  PlayerAircraft = nullptr;
  // View 6 with a filled slot would otherwise draw both the cockpit and the pop-up, so the zeros
  // below come from the missing player alone.
  ViewMain.mode = 6;
  PopupGaugeSlots[0] = 1;
  Recording.Reset();
  CockpitRenderP51();
  EXPECT_EQ(Triangles(), 0);
  EXPECT_EQ(PopupWindows(), 0);
}

TEST_F(CockpitTest, FightersAScreenEffectHidesThePopupViewExceptInTheMe262) {
  for (const Fighter& f : kFighters) {
    SCOPED_TRACE(f.type);
    Aircraft& a = Player(f.type);
    ViewMain.mode = 6;
    a.loads[2] = 9;  // holds the blackout
    PopupGaugeSlots[0] = 1;
    ScreenFxState.blackoutActive = 1;
    ScreenFxState.level = 400;
    CockpitRender();
    EXPECT_EQ(ScreenFxState.blackoutActive, 1);
    EXPECT_EQ(PopupWindows(), f.popupUnderOverlay ? 1 : 0);
    // The instruments still drawn: the row after the cockpit has its own frame.
    Recording.Reset();
    // The view 11 test finds no triangles in view 1, so those counted here belong to the
    // instrument in slot 0.
    ViewMain.mode = 1;
    CockpitRender();
    EXPECT_GT(Triangles(), 0);
    ScreenFxReset();
  }
}

// Compares two conditions instead of two numbers: the red diffuse must be zero at detail 0 and
// must not be zero at detail 3. The second run keeps a light that is dark at every setting from
// passing.
TEST_F(CockpitTest, FightersAtObjectDetailZeroAreLitByAmbientLightAlone) {
  for (int detail : {0, 3}) {
    Player(kP51, detail);
    CockpitRender();
    const GXLight& l = GXCurrentContext->lights[0].light;
    EXPECT_EQ(l.diffuse[0] == 0, detail == 0) << detail;
  }
}

TEST_F(CockpitTest, NeedlesByAircraftAndPart) {
  Aircraft& a = Player(kP47);
  FlightState state{};
  a.flightState = &state;
  // Comes to about 0.447, so the 800 mph row feeds in some 358 m/s. That is past the end of the
  // Spitfire's dial, and the needle stops at 6.15 rad, read back as 6.2832 - 6.15 = 0.133.
  const float mph = 1 / (3.28f * 0.6818f);  // m/s per mph
  struct Case {
    Animate animate;
    uint32_t id;
    float ias, climb, roll;
    float angle, tolerance;
  } cases[] = {
      {CockpitAnimateSpitfire, 376, 0, 0, 0, 0, 1e-6f},                  // A700 at rest
      {CockpitAnimateSpitfire, 376, 800 * mph, 0, 0, 6.2831853f - 6.15f, 1e-4f},  // clamped at 6.15
      {CockpitAnimateP47, 376, 0, 0, 0, 0.072f, 0.0081f},                 // the jitter alone
      {CockpitAnimateP47, 376, 900 * mph, 0, 0, -(6.1475f - 0.072f) + 6.2831853f, 0.0081f},
      {CockpitAnimateMe262, 376, 0, 0, 0, 0, 1e-6f},
      {CockpitAnimateP38, 413, 0, -5, 0, 5 * 3.28f / 590 * 3.1415927f, 1e-4f},  // V590 descending: positive
      {CockpitAnimateP38, 413, 0, 5, 0, -5 * 3.28f / 590 * 3.1415927f, 1e-4f},
      {CockpitAnimateMe262, 413, 0, -5, 0, 0.75f, 1e-4f},                 // V262
      {CockpitAnimateMe262, 413, 0, 10, 0, -1.1f, 1e-4f},
      {CockpitAnimateP51, 413, 0, -500 / 196.8f, 0, 0.4f + 0.072f, 0.0081f},  // VT
      {CockpitAnimateP51, 410, 0, 0, 3.0f, -(1.2f * 0.14f) + 0.072f, 0.0081f},  // TB folds roll 3.0
      {CockpitAnimateP47, 410, 0, 0, -3.0f, 1.2f * 0.14f + 0.072f, 0.0081f},
      {CockpitAnimateMe109, 402, 300, 30, 1, 0, 1e-6f},                    // left alone by every hook
  };
  // Each row sets speed, climb and roll together, so nothing carries over from the row before. A
  // roll of 3.0 is folded to about 0.14 from level inverted flight, which gives -0.168 + 0.072 =
  // -0.096 on the P-51.
  for (const Case& c : cases) {
    state.indicatedAirspeed = c.ias;
    a.velocity[1] = c.climb;
    a.attitude[2] = c.roll;
    EXPECT_NEAR(AngleZ(AnimatedBy(c.animate, a, c.id)), c.angle, c.tolerance) << c.id << " ias " << c.ias << " climb " << c.climb;
  }
  // The state lives on this test's stack, so the aircraft must not keep the pointer after the test
  // returns.
  a.flightState = nullptr;
}

// The hour hand takes whole hours only: at 14:59:59.9 it still stands at 2/12 of a turn, and at
// 15:00 it goes to 3/12 in one step.
TEST_F(CockpitTest, ClockHourHandJumpsAtTheFullHour) {
  Aircraft& a = Player(kP38);
  // The clock is shared by the whole program. EXPECT failures do not leave the test, so the copy
  // is put back at the end even when a reading is wrong.
  SimClockRecord saved = SimClock;
  SimClock.dayHours = 14, SimClock.dayMinutes = 59, SimClock.daySeconds = 59.9f;
  float before = AngleZ(AnimatedBy(CockpitAnimateP38, a, 387));
  EXPECT_NEAR(AngleZ(AnimatedBy(CockpitAnimateP38, a, 389)), -59 / 60.0f * 6.2831853f + 6.2831853f, 1e-4);  // whole seconds
  SimClock.dayHours = 15, SimClock.dayMinutes = 0, SimClock.daySeconds = 0;
  EXPECT_NEAR(before, -2 / 12.0f * 6.2831853f, 1e-4);
  EXPECT_NEAR(AngleZ(AnimatedBy(CockpitAnimateP38, a, 387)), -3 / 12.0f * 6.2831853f, 1e-4);
  SimClock = saved;
}

TEST_F(CockpitTest, SmoothedGaugesStepOncePerPassAndThePausedMe262PropellerStays) {
  Aircraft& a = Player(kSpitfire);
  a.engines[0].rpm = 3000;
  // Two calls step the oil pressure twice: the second reading moves on from the first.
  float first = AngleZ(AnimatedBy(CockpitAnimateSpitfire, a, 401));
  float second = AngleZ(AnimatedBy(CockpitAnimateSpitfire, a, 401));
  float third = AngleZ(AnimatedBy(CockpitAnimateSpitfire, a, 401));
  EXPECT_LT(second, first);
  // Each call closes 1/71 of the gap to the target, so each step is 70/71 of the one before. This
  // holds only while the target stands still, hence the fixed rpm.
  EXPECT_NEAR(third - second, (second - first) * 70 / 71, 1e-4);
  // The Me 262's propeller: turned only while the simulation steps and the aircraft flies itself.
  Aircraft& jet = Player(kMe262);
  SimClockRecord saved = SimClock;
  SimClock.scaledStep = 0;
  // The body is empty because only the pointer being set matters to the propeller; clearing it
  // further down stops the turning even with a step of 0.05.
  jet.flightStep = [](Aircraft*, float) {};
  float p0 = AngleZ(AnimatedBy(CockpitAnimateMe262, jet, 0x1009B));
  EXPECT_EQ(AngleZ(AnimatedBy(CockpitAnimateMe262, jet, 0x1009B)), p0);
  SimClock.scaledStep = 0.05f;
  // The remainder folds the difference into half a turn either way. If p0 were -3.0 the next angle
  // would read 3.0032, and 6.0032 - 6.2832 is still -0.28.
  EXPECT_NEAR(std::remainder(AngleZ(AnimatedBy(CockpitAnimateMe262, jet, 0x1009B)) - p0, 6.2831853f), -0.28f, 1e-4);
  jet.flightStep = nullptr;
  EXPECT_FALSE(Moved(AnimatedBy(CockpitAnimateMe262, jet, 0x1009B)));
  SimClock = saved;
}

TEST_F(CockpitTest, CountersTapesAndWaypointsWithoutTheirSources) {
  Aircraft& a = Player(kBf109);
  // No weapon block: the counters read empty.
  for (uint32_t id : {380u, 382u, 383u}) EXPECT_NEAR(AnimatedBy(CockpitAnimateMe109, a, id).m[5], 0.05, 1e-6) << id;
  // No current waypoint: the radio compass needle stays.
  a.flightIndex = 60;
  EXPECT_FALSE(Moved(AnimatedBy(CockpitAnimateMe109, a, 404)));
  a.flightIndex = 0;
  // A tape of three vertices is left alone; one of four takes the heading.
  GXVertex v[4] = {};
  MeshGroup g{};
  g.vertices = v;
  g.vertexCount = 3;
  ModelNode n{};
  n.partId = 390;
  n.groups = &g;
  a.attitude[0] = 1.5707963f;
  CockpitAnimateMe109(&a, &n);
  EXPECT_EQ(v[0].u, 0);
  // The array holds four vertices in both calls; only the stated count changes, so the count alone
  // decides whether the tape is touched.
  g.vertexCount = 4;
  CockpitAnimateMe109(&a, &n);
  // A heading of a quarter turn centres the tape on 0.75, with its edges 0.0675 to either side:
  // 0.8175 at vertices 0 and 3, 0.6825 at vertex 1.
  EXPECT_NEAR(v[0].u, 0.75f + 0.0675f, 1e-5);
  EXPECT_NEAR(v[1].u, 0.75f - 0.0675f, 1e-5);
  EXPECT_NEAR(v[3].u, 0.75f + 0.0675f, 1e-5);
}

TEST_F(CockpitTest, SharedAndSpitfirePopupRows) {
  for (uint32_t type : {kP51, kSpitfire}) {
    SCOPED_TRACE(type);
    Player(type);
    ViewMain.mode = 1;
    void (*draw)() = type == kSpitfire ? CockpitDrawPopupGaugesSpitfire : CockpitDrawPopupGauges;
    struct Case {
      int slots[3];
      int cinema, mode;
      bool drawn;
    } cases[] = {{{0, 0, 0}, 0, 1, false}, {{5, 0, 0}, 1, 1, false}, {{5, 0, 0}, 0, 12, false},
                 {{7, 0, 0}, 0, 1, false}, {{0, 5, 0}, 0, 1, true}};
    // Only the last row may draw: the others fail on empty slots, the cinema flag, view 12 or the
    // value 7 in a slot. With every slot empty the drawer must not even begin a frame.
    for (const Case& c : cases) {
      for (int i = 0; i < 3; i++) PopupGaugeSlots[i] = c.slots[i];
      TriggerCinemaFlag = c.cinema;
      ViewMain.mode = c.mode;
      Recording.Reset();
      draw();
      EXPECT_EQ(Triangles() > 0, c.drawn) << c.slots[0] << c.slots[1] << c.slots[2];
      if (c.slots[0] == 0 && c.slots[1] == 0 && c.slots[2] == 0) EXPECT_EQ(Recording.Count("BeginFrame"), 0);
    }
    // The measurements below set only the slots, so the flag must be off and the view one that
    // draws; the last case has left the view at 1.
    TriggerCinemaFlag = 0;
    // The middle place of the row: left of the first slot's, right of the third's.
    auto centreX = [&](int s0, int s1, int s2) {
      PopupGaugeSlots[0] = s0, PopupGaugeSlots[1] = s1, PopupGaugeSlots[2] = s2;
      Recording.Reset();
      draw();
      float x = 0, y = 0;
      EXPECT_TRUE(DrawnCentre(&x, &y));
      return x;
    };
    // The same instrument goes into one slot at a time, so the drawn centres differ by the place
    // in the row alone. The two gaps must agree within 3.
    float left = centreX(5, 0, 0), middle = centreX(0, 5, 0), right = centreX(0, 0, 5);
    EXPECT_NE(left, middle);
    EXPECT_NEAR(middle - left, right - middle, 3.0f);
  }
}

}  // namespace
}  // namespace cockpittest

namespace cockpittest {
namespace {

TEST_F(CockpitTest, ArrowPlacesAlongTheBorderAndDrawsOnlyAwayFromAhead) {
  // The angle runs from positive y toward negative x: a quarter turn lands at x = -0.49, a half
  // turn at y = -0.35.
  struct Place {
    float w, x, y;
  } places[] = {{0, 0, 0.35f}, {3.1415927f, 0, -0.35f}, {1.57f, -0.49f, 0}, {4.71f, 0.49f, 0}};
  for (const Place& p : places) {
    float x, y;
    CockpitArrowPlace(p.w, &x, &y);
    EXPECT_NEAR(x, p.x, 1e-4) << p.w;
    EXPECT_NEAR(y, p.y, 1e-4) << p.w;
  }
  Aircraft& a = Player(kP51);
  Aircraft& t = Make(kB17);
  ConfigValues.directionIndicator = 1;
  ViewTarget = &t;
  // The two flags separate two kinds of refusal. A wrong view or the setting turned off ends the
  // call before a frame begins; a target dead ahead or at the same point is found only after the
  // frame is open, so it begins but stays empty.
  struct Case {
    float dx, dy, dz;
    int mode, setting;
    bool frame, drawn;
  } cases[] = {
      {0, 0, 500, 6, 1, true, false},     // straight ahead: within 0.43 rad of the nose
      {50, 0, -500, 6, 1, true, true},    // behind
      {500, 0, 0, 11, 1, true, true},     // abeam
      {0, 0, 0, 6, 1, true, false},       // one point: no direction
      {500, 0, 0, 1, 1, false, false},    // not a cockpit view
      {500, 0, 0, 6, 0, false, false},    // setting off
  };
  for (const Case& c : cases) {
    // Starts again from the player's own position, so the offsets of earlier rows do not add up.
    for (int i = 0; i < 3; i++) t.position[i] = a.position[i];
    t.position[0] += c.dx, t.position[1] += c.dy, t.position[2] += c.dz;
    ViewMain.mode = c.mode;
    ConfigValues.directionIndicator = static_cast<uint32_t>(c.setting);
    Recording.Reset();
    CockpitDrawTargetArrow();
    EXPECT_EQ(Recording.Count("BeginFrame") > 0, c.frame) << c.dx << " " << c.dz << " mode " << c.mode;
    EXPECT_EQ(Triangles() > 0, c.drawn) << c.dx << " " << c.dz << " mode " << c.mode;
  }
  // View and setting are the ones that opened a frame above, so only the missing target can hold
  // it back.
  ViewTarget = nullptr;
  Recording.Reset();
  ViewMain.mode = 6;
  ConfigValues.directionIndicator = 1;
  CockpitDrawTargetArrow();
  EXPECT_EQ(Recording.Count("BeginFrame"), 0);
}

}  // namespace
}  // namespace cockpittest

namespace cockpittest {
namespace {

// Walks siblings in the loop and children by recursion, and a null node ends either. If part 390
// occurs more than once, the last one visited is kept as the tape.
void CollectIds(const ModelNode* n, std::vector<uint32_t>* ids, const ModelNode** tape) {
  for (; n; n = n->next) {
    ids->push_back(n->partId);
    if (n->partId == 390) *tape = n;
    CollectIds(n->child, ids, tape);
  }
}

TEST_F(CockpitTest, KitCockpitsCarryTheirAircraftsAnimatedParts) {
  struct Case {
    uint32_t type;
    std::vector<uint32_t> ids;
  } cases[] = {
      {kP47, {376, 377, 385, 387, 390, 394, 396, 397, 400, 401, 403, 404, 405, 406, 407, 408, 409, 410, 411, 412, 413}},
      {kP51, {376, 390, 396, 400, 401, 405, 406, 407, 409, 410, 413}},
      {kP38, {376, 390, 396, 400, 401, 406, 407, 409, 410, 413, 414, 415}},
      {kMe262, {376, 377, 378, 379, 385, 392, 393, 403, 404, 408, 413}},
      {kBf109, {376, 380, 382, 383, 390, 400, 405, 407, 410, 413}},
      {kSpitfire, {376, 390, 396, 400, 401, 406, 407, 409, 410, 413, 414, 415}},
  };
  for (const Case& c : cases) {
    Player(c.type);
    for (Model* m : {CockpitModelSet.cockpit, CockpitModelSet.damagedCockpit}) {
      SCOPED_TRACE(m->name);
      std::vector<uint32_t> ids;
      const ModelNode* tape = nullptr;
      CollectIds(m->nodes, &ids, &tape);
      // The whole cockpit must carry every id listed, the damaged one only 405, 414 and 415 where
      // the list has them. For the P-47 that leaves 405; for the Me 262 it leaves none.
      for (uint32_t id : c.ids)
        if (!(m == CockpitModelSet.damagedCockpit && id != 405 && id != 414 && id != 415))
          EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
      if (tape) {
        // An ASSERT, since the next line reads through this pointer. Four vertices is the least
        // the heading tape needs: the hook leaves a tape of three alone.
        ASSERT_NE(tape->groups, nullptr);
        EXPECT_GE(tape->groups->vertexCount, 4);
      }
    }
  }
}

}  // namespace
}  // namespace cockpittest
