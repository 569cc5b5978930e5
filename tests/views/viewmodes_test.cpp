// View modes and their set-ups: the flight start, the selectors and the cockpit toggle, the
// weapon camera's stores, the swap, the bail-out and the pop-up window's corners.
#include <cmath>

#include "app/random.h"
#include "flight/damage.h"
#include "views_fixture.h"

namespace {

using viewtest::ViewWorld;

class Modes : public ViewWorld {};

TEST_F(Modes, FlightStartRunsTheStartCameraUnlessACinemaKeepsItsViews) {
  // Without a cinema the start camera takes mode 12 and stops time; switched off, the flight opens
  // in the cockpit, mode 6, at normal speed. A cinema wins over an enabled start camera and keeps
  // mode 7, its viewed entity and the time scale.
  struct Case {
    int cinema, startCamera, mode;
    float timeScale;
  } cases[] = {{0, 1, 12, 0.0f}, {0, 0, 6, 1.0f}, {1, 1, 7, 1.0f}};
  for (const Case& c : cases) {
    TriggerCinemaFlag = c.cinema;
    StartCameraEnabled = static_cast<uint32_t>(c.startCamera);
    SimClock.timeScale = 1;
    ViewMain.mode = 7;  // what a cinema's trigger chose
    ViewedEntity = nullptr;
    ViewResetAll(640, 480);
    EXPECT_EQ(ViewMain.mode, c.mode) << c.cinema << c.startCamera;
    EXPECT_EQ(SimClock.timeScale, c.timeScale);
    EXPECT_EQ(ViewedEntity, c.cinema ? nullptr : player_);
    if (c.mode == 12) EXPECT_EQ(CameraDistance, 2000.0f);
  }
  // The flag is global; left set, it would make later flight starts keep their old view.
  TriggerCinemaFlag = 0;
}

TEST_F(Modes, ResolutionOneOpensLargeButCornersAreSmall) {
  ConfigValues.resolution = 1;
  ViewResetAll(800, 600);
  // Points at the live rectangle, so the checks after each placement below read the new values
  // without fetching them again.
  const uint16_t* r = ViewPopup.viewport;
  EXPECT_EQ(r[2] - r[0], 290);
  EXPECT_EQ(r[3] - r[1], 220);
  EXPECT_EQ(ViewPopup.fov, 20.0f);
  EXPECT_EQ(ViewMain.fov, 44.0f);
  PopupPlaceBottomRight();  // no context: the main viewport's size
  EXPECT_EQ(r[2] - r[0], 200);
  EXPECT_EQ(r[3] - r[1], 150);
  // The right edge is the main view's width less a margin of 10: 800 - 10 = 790.
  EXPECT_EQ(r[2], 790);
  PopupPlaceTopRight();
  EXPECT_EQ(WeaponReadoutRow, 0);
  EXPECT_EQ(r[1], 10);
  PopupPlaceTopLeft();
  // Only the top-left corner moves the weapon readout to row 1; the top right, just before, leaves
  // it at 0.
  EXPECT_EQ(WeaponReadoutRow, 1);
  EXPECT_EQ(PopupCorner, 2);
}

TEST_F(Modes, SelectorsAndTheCockpitToggle) {
  ViewSelectLeft();
  EXPECT_EQ(HeadYaw, 4.71237f);
  EXPECT_EQ(Said(), std::vector<std::string>{"Left Cockpit 3.0"});
  Forget();
  ViewSelectLeft();  // already looking left: silent
  EXPECT_TRUE(Said().empty());
  EXPECT_TRUE(Played().empty());

  ViewSelectFront();
  // 2.0 radians is about 115 degrees, inside the right-hand sector but off its centre. Hiding the
  // cockpit keeps this free angle, while bringing it back snaps the head to exactly 90 degrees,
  // 1.57079.
  HeadYaw = 2.0f;
  Forget();
  ViewCockpitToggle();
  EXPECT_EQ(ViewMain.mode, 4);
  EXPECT_EQ(CockpitShown, 0u);
  EXPECT_EQ(Said(), std::vector<std::string>{"No Cockpit: Right 3.0"});
  EXPECT_EQ(HeadYaw, 2.0f);
  Forget();
  ViewCockpitToggle();
  EXPECT_EQ(ViewMain.mode, 6);
  EXPECT_EQ(HeadYaw, 1.57079f);
  EXPECT_EQ(Said(), std::vector<std::string>{"Right Cockpit 3.0"});

  // Front with the cockpit hidden and already in 11: the switch sound and a level head only.
  CockpitShown = 0;
  ViewMain.mode = 11;
  HeadYaw = 1.0f;
  Forget();
  ViewSelectFront();
  EXPECT_TRUE(Said().empty());
  EXPECT_EQ(Played().size(), 1u);
  EXPECT_EQ(HeadYaw, 0.0f);
  // A shared sector edge selects one look.
  CockpitShown = 1;
  ViewMain.mode = 6;
  // 135 degrees, where the right and rear sectors meet. Exactly one message proves that the toggle
  // did not run both selectors.
  HeadYaw = 2.35619f;
  Forget();
  ViewCockpitToggle();
  EXPECT_EQ(Said().size(), 1u);
}

TEST_F(Modes, WeaponCameraFollowsBombsButNotTheHeavyOne) {
  // Alone in the world at first: the camera finds nothing to follow and the mode stays 7. Once the
  // light bomb is there, the walk picks that one.
  Ordnance* big = Enter<Ordnance>(&heavyBomb_, kSideAllied, 0, 900, 0);
  ViewMain.mode = 7;
  ViewSetWeaponCamera();
  EXPECT_EQ(ViewMain.mode, 7);
  Ordnance* small = Enter<Ordnance>(&lightBomb_, kSideAllied, 0, 900, 10);
  ViewSetWeaponCamera();
  EXPECT_EQ(ViewMain.mode, 13);
  EXPECT_EQ(ViewedEntity, small);
  EXPECT_FLOAT_EQ(CameraDistance, 2 * WorldScale);
  ViewSetWeaponCamera();  // the only one: the walk comes back to it
  EXPECT_EQ(ViewedEntity, small);
  (void)big;
}

TEST_F(Modes, SwapExchangesModesFieldsOfViewAndEntities) {
  ViewMain.mode = 7;
  ViewedEntity = player_;
  Aircraft* other = Plane(b17_, kSideAllied, 0, 1000, 300);
  PopupOpen = 1;
  PopupViewedEntity = other;
  ViewPopup.mode = 1;
  // Copied by value, because the swap changes ViewPopup. The rectangle must stay where it was
  // while mode, field of view and entity change places.
  uint16_t viewport[4] = {ViewPopup.viewport[0], ViewPopup.viewport[1], ViewPopup.viewport[2], ViewPopup.viewport[3]};
  ViewSwapMainPopup();
  EXPECT_EQ(ViewMain.fov, 18.0f);
  EXPECT_EQ(ViewPopup.fov, 44.0f);
  EXPECT_EQ(ViewMain.mode, 1);
  EXPECT_EQ(ViewedEntity, other);
  EXPECT_EQ(PopupViewedEntity, player_);
  EXPECT_EQ(ViewPopup.viewport[0], viewport[0]);
  // The pop-up holds mode 7 from the first swap; a swap that went through would have handed it 6.
  ViewMain.mode = 6;  // never from a cockpit
  ViewSwapMainPopup();
  EXPECT_EQ(ViewPopup.mode, 7);
}

TEST_F(Modes, BailOutFailsWhenTheRandomValueIsBelowTwentyEight) {
  player_->damagePercent = 100;  // d = 25 + 0 + 3
  int failed = 0, went = 0;
  for (int k = 0; k < 40 && (failed == 0 || went == 0); k++) {
    // The largest seed is 1 + 39 x 811 = 31630, which still fits in 16 signed bits. More rounds or
    // a wider stride could overflow it.
    auto seed = static_cast<int16_t>(1 + k * 811);
    // Draws the value in advance, then seeds again so that PilotBailOut meets the same one. This
    // holds only while the bail-out's first draw is RandomFloat(75); another draw ahead of it
    // would break the prediction.
    RandomSeed(seed);
    float r = RandomFloat(75);
    RandomSeed(seed);
    // A successful bail-out changes both status and mode, so each round restores them.
    pilot_.status = kPilotFlying;
    ViewMain.mode = 6;
    PilotBailOut();
    if (r < 28.0f) {
      failed++;
      EXPECT_EQ(ViewMain.mode, 6);
    } else {
      went++;
      EXPECT_EQ(ViewMain.mode, 15);
      EXPECT_EQ(pilot_.status, kPilotGone);
      EXPECT_EQ(pilot_.state, kPilotBailOut);
    }
  }
  // The loop stops once both outcomes have occurred; these checks fail if 40 seeds showed only
  // one, which would leave a branch untested.
  EXPECT_GT(failed, 0);
  EXPECT_GT(went, 0);
  // Too low: nothing at all.
  pilot_.status = kPilotFlying;
  player_->position[1] = 10;
  ViewMain.mode = 6;
  PilotBailOut();
  EXPECT_EQ(ViewMain.mode, 6);
}

TEST_F(Modes, PopupToggleTracksThePlayerAndBringsTheMainViewBack) {
  Aircraft* other = Plane(b17_, kSideAllied, 0, 1000, 300);
  ViewMain.mode = 7;
  ViewedEntity = other;
  // Opening points the pop-up at the player and also takes the main view off the other aircraft,
  // back to the player.
  ViewPopupToggle();
  EXPECT_EQ(PopupOpen, 1u);
  EXPECT_EQ(ViewPopup.mode, 7);
  EXPECT_EQ(PopupViewedEntity, player_);
  EXPECT_EQ(ViewedEntity, player_);
  EXPECT_FLOAT_EQ(PopupCameraPitch, -0.3f);
  ViewPopupToggle();
  EXPECT_EQ(PopupOpen, 0u);
  // Nothing is forgotten between the two toggles, so the count covers both: one sound for opening
  // and one for closing.
  EXPECT_EQ(Played().size(), 2u);
}

}  // namespace
