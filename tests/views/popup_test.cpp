// The pop-up window on the recording back-end: its readouts, its camera and frame, and the
// target marker of the main view.
#include <cmath>

#include "gx/recording_backend.h"
#include "render/sceneview.h"
#include "views/popup.h"
#include "views_fixture.h"

namespace {

using viewtest::ViewWorld;

// Puts a recording graphics context on top of the shared view world, so a test can check draws
// through Recording and overlay texts through Printed().
class Popup : public ViewWorld {
 protected:
  // The world comes first, then the context; the reset runs last so that calls recorded while the
  // context opened do not count.
  void SetUp() override {
    ViewWorld::SetUp();
    OpenRecordingContext(&context_);
    Recording.Reset();
  }
  void TearDown() override {
    CloseRecordingContext(&context_);
    ViewWorld::TearDown();
  }
  // The texts queued for the overlay: "text|x y colour".
  static std::vector<std::string> Printed() { return hudtest::Printed(); }
  // The main view's camera at the player's aircraft looking north.
  static void MainCamera() {
    // Mode 2 takes the projection (44 degrees turned into radians) and mode 1 the camera. Mode 0
    // is reset last and stays current, so drawing that follows starts from a clean matrix there.
    GXMatrixMode(2);
    GXResetMatrixStack();
    GXPerspective(44 * 0.017453292f, 4.0f / 3.0f, 2.0f, 15000.0f);
    GXMatrixMode(1);
    GXResetMatrixStack();
    GXSetCamera(0, 1000, 0, 0, 0, 0);
    GXMatrixMode(0);
    GXResetMatrixStack();
  }
  // Target and pop-up entity are set together, and Forget() drops earlier output so that the next
  // Printed() holds one update's texts.
  void Show(Entity* target) {
    ViewTarget = PopupViewedEntity = target;
    PopupOpen = 1;
    ViewPopup.mode = 7;
    Forget();
  }
  GXC context_{};
};

TEST_F(Popup, RangeNameAndClockReadouts) {
  // distance is measured level: at 1000 the aircraft also sits 577 higher, about 1155 along the
  // slant, yet the readout is 1000 m x 3.28 = 3280 ft. Height therefore does not enter the range.
  // 2000 m is 1.24 miles, printed as 1.2.
  struct Case {
    float distance;
    const char* range;
  } cases[] = {{1000, " 3280 ft\n"}, {2000, "1.2 miles\n"}};
  PopupPlaceBottomRight();
  for (const Case& c : cases) {
    // 2 o'clock (60 degrees right of the nose), 30 degrees above.
    Aircraft* t = Plane(bf109_, kSideAxis, c.distance * std::sin(1.0472f), 1000 + c.distance * std::tan(0.5236f),
                        c.distance * std::cos(1.0472f));
    std::snprintf(t->callSign, sizeof t->callSign, "Red 2");
    Show(t);
    ViewPopupUpdate();
    std::vector<std::string> p = Printed();
    ASSERT_EQ(p.size(), 4u);
    // The small window spans x 430 to 630 with its top at 320: left-hand texts start 4 in, the
    // range 60 before the right edge, and the upper row 24 down.
    EXPECT_EQ(p[0], std::string(c.range) + "|570 344 ffff0000");
    EXPECT_EQ(p[1], "ME109\n|434 448 ffff0000");
    EXPECT_EQ(p[2], "Red 2\n|434 466 ffff0000");
    EXPECT_EQ(p[3], " 2 o'clock hi|434 344 ffff0000");
  }
  // A ground vehicle has no band; with Resolution 2 the right-hand texts sit 108 in.
  ConfigValues.resolution = 2;
  // The new resolution reaches the rectangle only through this call; the left edge becomes 640 -
  // 10 - 290 = 340, so the left texts move to 344.
  PopupPlaceBottomRight();
  // Same bearing, level distance and height as the first aircraft (866 and 500 give 1000), so a
  // missing "hi" comes from the vehicle's kind and not from its position.
  GroundVehicle* tank = Enter<GroundVehicle>(&tank_, kSideAllied, 866, 1577, 500);
  Show(tank);
  ViewPopupUpdate();
  std::vector<std::string> p = Printed();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0], " 3280 ft\n|522 274 ff0000ff");
  EXPECT_EQ(p[2], " 2 o'clock|344 274 ff0000ff");
}

TEST_F(Popup, TargetViewSitsOnThePlayersSideOfTheTarget) {
  Aircraft* t = Plane(b17_, kSideAllied, 0, 1000, 250);
  Show(t);
  ViewPopupUpdate();
  float d = 0;
  for (int i = 0; i < 3; i++) d += (ViewPopup.eye[i] - t->position[i]) * (ViewPopup.eye[i] - t->position[i]);
  EXPECT_NEAR(std::sqrt(d), 1.5f * CameraDefaultDistance, 0.01f);  // 66.8
  EXPECT_LT(ViewPopup.eye[2], t->position[2]);
  EXPECT_EQ(ViewCurrent, 1);
}

TEST_F(Popup, OrbitNearTheGroundLowersItsPitch) {
  player_->position[1] = 0.5f;
  ViewPopupSetTrack();
  PopupOpen = 1;
  PopupViewedEntity = player_;
  // Zeroed after ViewPopupSetTrack so that the orbit starts level whatever pitch the track set-up
  // chose.
  PopupCameraPitch = 0;
  SimClock.step = 0.05f;
  ViewPopupUpdate();
  EXPECT_FLOAT_EQ(PopupCameraPitch, -0.1f);
  EXPECT_GT(ViewPopup.eye[1], 1.0f);  // the lowered orbit lifts the eye
  // The eye is now high enough, so a second step must leave the pitch alone instead of lowering it
  // further.
  ViewPopupUpdate();
  EXPECT_FLOAT_EQ(PopupCameraPitch, -0.1f);
}

TEST_F(Popup, ClosedWindowDrawsNothingAndOpenOneDrawsIntoItsRectangle) {
  // Even while closed, the draw call refits the rectangle to the resolution, giving 340 here, but
  // clears and draws nothing.
  ConfigValues.resolution = 2;
  ViewDrawPopup();
  EXPECT_EQ(Recording.Count("Clear"), 0);
  EXPECT_EQ(ViewPopup.viewport[0], 640 - 290 - 10);
  ConfigValues.resolution = 0;
  ViewPopupToggle();
  Recording.Reset();
  ViewDrawPopup();
  EXPECT_EQ(ViewPopup.viewport[0], 640 - 290 - 10);  // an open window keeps its rectangle
  EXPECT_EQ(context_.viewLeft, 640 - 290 - 10);
  EXPECT_FLOAT_EQ(context_.currentMaterial->power, 35.5f);
}

TEST_F(Popup, MarkerCases) {
  MainCamera();
  Aircraft* friendly = Plane(b17_, kSideAllied, 0, 1000, 300);
  Aircraft* enemy = Plane(bf109_, kSideAxis, 0, 1000, -300);  // behind the eye
  ViewedEntity = player_;
  struct Case {
    Entity* target;
    uint32_t box;
    int lines;
    // Four lines make the box. The other rows each remove one condition: the setting is off, the
    // target is behind the eye, or there is no target.
    uint32_t colour;
  } cases[] = {{friendly, 1, 4, 0xFF0000FF}, {friendly, 0, 0, 0}, {enemy, 1, 0, 0}, {nullptr, 1, 0, 0}};
  for (const Case& c : cases) {
    ViewTarget = c.target;
    ConfigValues.targetBoxDisplayed = c.box;
    Recording.Reset();
    ViewDrawTargetMarker();
    EXPECT_EQ(Recording.Count("DrawLines"), c.lines);
    // The alpha byte is masked off, and draws[0] is read only when lines were expected, since the
    // list is otherwise empty.
    if (c.lines) EXPECT_EQ(Recording.draws[0].vertices[0].colour0 & 0xFFFFFF, c.colour & 0xFFFFFF);
  }
  enemy->position[2] = 300;
  enemy->position[0] = 5;
  ViewTarget = enemy;
  ConfigValues.targetBoxDisplayed = 1;
  Recording.Reset();
  ViewDrawTargetMarker();
  ASSERT_EQ(Recording.Count("DrawLines"), 4);
  EXPECT_EQ(Recording.draws[0].vertices[0].colour0 & 0xFFFFFF, 0xFF0000u);
  ViewedEntity = enemy;  // the camera on it already
  Recording.Reset();
  ViewDrawTargetMarker();
  EXPECT_EQ(Recording.Count("DrawLines"), 0);
}

}  // namespace
