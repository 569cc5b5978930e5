// Camera placement: the start camera, the orbit limits and zoom, the chase lag, the fly-by
// kinds, the weapon and fixed cameras, the target loss and the cockpit fall-backs.
#include <cmath>

#include "views_fixture.h"

namespace {

using viewtest::ViewWorld;

// Drives the view code through its global state and checks where the eye ends up. A test puts
// entities in the fixture's world, chooses a view by a command, a setter or by writing
// ViewMain.mode, runs a number of camera frames and then reads the mode, the eye and the orbit
// values. The expectations depend on frame counts, because timers and lags advance once per camera
// update, so the order of the writes and the frames matters.
constexpr float kPi = 3.14159265f;

class Camera : public ViewWorld {
 protected:
  // Updates the camera alone: entities stay where the test put them, and n frames at the 1/30 s
  // step make n/30 s.
  static void Frames(int n) {
    for (int i = 0; i < n; i++) ViewUpdateCamera();
  }
  static float EyeDistance(const Entity* e) {
    float d = 0;
    for (int i = 0; i < 3; i++) d += (ViewMain.eye[i] - e->position[i]) * (ViewMain.eye[i] - e->position[i]);
    return std::sqrt(d);
  }
};

TEST_F(Camera, StartCameraArrivesAfter119FramesWithTheWorldStill) {
  ViewResetAll(640, 480);
  ASSERT_EQ(ViewMain.mode, 12);
  SimClock.step = 1 / 30.0f;
  int frames = 0;
  // The bound of 400 makes a camera that never arrives fail the count below instead of looping
  // forever.
  while (ViewMain.mode == 12 && frames < 400) {
    EXPECT_EQ(SimClock.timeScale, 0.0f);
    ViewUpdateCamera();
    frames++;
    // The mode is tested again because the update just made may have ended the flight, and the
    // cockpit eye is no longer at the orbit distance.
    if (ViewMain.mode == 12) EXPECT_NEAR(EyeDistance(player_), CameraDistance, 0.01f * CameraDistance);
  }
  EXPECT_EQ(frames, 119);
  EXPECT_EQ(ViewMain.mode, 6);
  EXPECT_EQ(SimClock.timeScale, 1.0f);
  EXPECT_EQ(ViewMain.eye[2], player_->position[2]);  // the first cockpit frame is placed at once
}

TEST_F(Camera, StartCameraWithNothingToFlyToEndsAtOnce) {
  PlayerAircraft = nullptr;
  EntityDestroy(player_, 1);
  ViewResetAll(640, 480);
  ViewUpdateCamera();
  EXPECT_EQ(ViewMain.mode, 6);
  EXPECT_EQ(SimClock.timeScale, 1.0f);
  // The fixed cockpit views without an aircraft: the eye stays.
  ViewMain.mode = 3;
  // 5 is a marker: a view that placed the eye without an aircraft would overwrite it.
  ViewMain.eye[0] = 5;
  ViewUpdateCamera();
  EXPECT_EQ(ViewMain.eye[0], 5.0f);
}

TEST_F(Camera, ChaseAndTrackSitWhereTheyShould) {
  player_->attitude[1] = 0.1f;  // nose up
  ViewRunCommand(2);
  Frames(1);
  EXPECT_NEAR(EyeDistance(player_), CameraDefaultDistance, 0.01f);
  float above = std::asin((ViewMain.eye[1] - player_->position[1]) / CameraDefaultDistance);
  EXPECT_NEAR(above, 0.14f - 0.1f, 1e-3f);  // 0.14 over the nose line drawn back
  EXPECT_LT(ViewMain.eye[2], player_->position[2]);
  ViewRunCommand(1);
  Frames(1);
  EXPECT_NEAR(ViewMain.eye[2], player_->position[2] - CameraDefaultDistance, 1e-2f);  // south
  EXPECT_NEAR(ViewMain.eye[1], player_->position[1], 1e-3f);
  // Eye velocity: 0 on the first frame after a change, then the eye's own motion.
  player_->position[2] += 10;
  Frames(1);
  // 10 m within one frame of 1/30 s is 300 m/s.
  EXPECT_NEAR(ViewMain.eyeVelocity[2], 300.0f, 0.5f);
}

TEST_F(Camera, TrackPitchStopsAboveButChaseGoesOverTheTop) {
  KeyState[42] = 1, KeyState[200] = 1;  // Shift + Up
  // These are mode numbers, not command numbers: command 1 gives mode 7 (track), command 2 mode 1
  // (chase).
  for (int mode : {7, 1}) {
    ViewRunCommand(mode == 7 ? 1 : 2);
    Frames(90);  // 3 s at 1.4 rad/s
    if (mode == 7)
      EXPECT_FLOAT_EQ(CameraPitch, 3 * kPi / 2 + 0.005f);
    else
      EXPECT_LT(CameraPitch, 3 * kPi / 2);
    // Past the top the chase eye comes down on the other side, so it may be up to 100 below the
    // aircraft.
    EXPECT_GT(ViewMain.eye[1], player_->position[1] - (mode == 1 ? 100 : 0));
  }
  KeyState[42] = KeyState[200] = 0;
}

TEST_F(Camera, MouseZoomStopsAt15And16000) {
  ViewRunCommand(1);
  MouseHeldBits = 1;
  Frames(200);
  EXPECT_EQ(CameraDistance, 15.0f);
  MouseHeldBits = 2;
  Frames(400);
  EXPECT_EQ(CameraDistance, 16000.0f);
  MouseHeldBits = 0;
}

TEST_F(Camera, ChaseOfAVehicleFollowsItsPitchWithALag) {
  GroundVehicle* tank = Enter<GroundVehicle>(&tank_, kSideAllied, 0, 0, 100);
  ViewRunCommand(2);
  ViewedEntity = tank;
  Frames(1);
  EXPECT_FLOAT_EQ(ChaseSmoothedPitch, 0.14f);
  tank->attitude[1] = 0.3f;
  Frames(1);
  // One frame covers a fifteenth of the way to the new pitch: from 0.14 towards -0.16 is 0.3, so
  // it moves 0.02 and reaches 0.12.
  EXPECT_NEAR(ChaseSmoothedPitch, 0.14f - 0.3f / 15, 1e-5f);
  ViewMain.mode = 7;
  ViewRunCommand(2);
  // Entering the chase view sets 999, which is no real pitch, so the first frame takes the full
  // value, as the exact 0.14 above shows, instead of lagging from an old one.
  EXPECT_EQ(ChaseSmoothedPitch, 999.0f);
}

TEST_F(Camera, FlyByKinds) {
  // Kind 0 returns to the view it was started from, but to track (7) when that was itself the
  // fly-by (8); kinds 1 and 2 are still in the fly-by after the same time.
  struct Case {
    uint16_t kind;
    int from;
    int after;
  } cases[] = {{0, 7, 7}, {0, 1, 1}, {0, 8, 7}, {1, 7, 8}, {2, 7, 8}};
  for (const Case& c : cases) {
    ViewMain.mode = c.from;
    ViewedEntity = player_;
    ViewMain.dropKind = c.kind;
    ViewSetFlyBy();
    EXPECT_FLOAT_EQ(ViewMain.eye[0], player_->position[0] - 8);
    Frames(139);  // 4.63 s
    EXPECT_EQ(ViewMain.mode, c.after) << c.kind << " from " << c.from;
    if (c.kind == 1) EXPECT_LT(ViewMain.modeTimer, 0.1f);
    if (c.kind == 2) EXPECT_EQ(ViewMain.modeTimer, 0.0f);
  }
}

TEST_F(Camera, WeaponCameraSettlesAboveTheWeaponThenTracks) {
  Ordnance* bomb = Enter<Ordnance>(&lightBomb_, kSideAllied, 0, 990, 0);
  bomb->launcherId = player_->id;
  ViewSetWeaponCamera();
  ASSERT_EQ(ViewMain.mode, 13);
  Frames(1);
  EXPECT_GT(ViewMain.eye[2], bomb->position[2]);  // looking back past the weapon at the launcher
  player_->position[2] = 500;  // the launcher is away
  int frames = 0;
  while (ViewMain.mode == 13 && frames < 600) ViewUpdateCamera(), frames++;
  EXPECT_EQ(ViewMain.mode, 7);
  // The camera has to settle over several frames; a jump straight to the track view would fail
  // here.
  EXPECT_GT(frames, 10);
  EXPECT_GT(ViewMain.eye[1], bomb->position[1]);
  // Something else in the weapon camera's place: the track view.
  ViewMain.mode = 13;
  ViewedEntity = player_;
  Frames(1);
  EXPECT_EQ(ViewMain.mode, 7);
}

TEST_F(Camera, FixedCameraCirclesThenHoldsThenTracksAfterTenSeconds) {
  const float point[3] = {100, 0, 100};
  ViewSetFixedCamera(10.0f, point);
  EXPECT_EQ(ViewMain.mode, 16);
  Frames(134);  // 4.47 s: the circling is over
  float yaw = TargetViewYaw, distance = CameraDistance;
  Frames(100);
  EXPECT_EQ(TargetViewYaw, yaw);
  EXPECT_EQ(CameraDistance, distance);
  EXPECT_EQ(ViewMain.mode, 16);
  // 134 + 100 + 70 = 304 frames, or 10.13 s, just past the ten seconds the view was given.
  Frames(70);
  EXPECT_EQ(ViewMain.mode, 7);
  EXPECT_EQ(ViewedEntity, player_);
}

TEST_F(Camera, LostTargetClosesThePopupWithOneSound) {
  Aircraft* enemy = Plane(bf109_, kSideAxis, 0, 1000, 1000);
  ViewTarget = PopupViewedEntity = enemy;
  PopupOpen = 1;
  enemy->position[2] = 17000;
  // Clears the recorded sounds, so the count below covers only the loss; several frames then show
  // that the sound does not repeat.
  Forget();
  Frames(3);
  EXPECT_EQ(ViewTarget, nullptr);
  EXPECT_EQ(PopupOpen, 0u);
  EXPECT_EQ(Played().size(), 1u);
  // A target destroyed while the window shows it: no pointer to it is kept.
  Aircraft* other = Plane(bf109_, kSideAxis, 0, 1000, 1000);
  ViewTarget = PopupViewedEntity = other;
  PopupOpen = 1;
  EntityDestroy(other, 1);
  Forget();
  Frames(2);
  EXPECT_EQ(PopupOpen, 0u);
  EXPECT_EQ(Played().size(), 1u);
}

TEST_F(Camera, TargetViewOfAnEntityAtItsOwnPlace) {
  // The direction from viewer to target has zero length here, so normalising it unguarded would
  // put NaN into the angles and the eye.
  Aircraft* twin = Plane(bf109_, kSideAxis, 0, 1000, 0);  // at the player's position
  ViewMain.mode = 7;
  ViewedEntity = player_;
  ViewTarget = twin;
  TargetViewOn = 1;
  Frames(1);
  for (float a : ViewMain.angles) EXPECT_TRUE(std::isfinite(a));
  for (float e : ViewMain.eye) EXPECT_TRUE(std::isfinite(e));
}

TEST_F(Camera, CockpitFallsBackToTrackWhenThePilotDies) {
  ViewMain.mode = 6;
  pilot_.status = kPilotDead;
  Frames(1);
  EXPECT_EQ(ViewMain.mode, 7);
  EXPECT_EQ(ViewedEntity, player_);
  // The pilot is made well again so that only the damage and the low height can cause the second
  // fall-back.
  pilot_.status = kPilotFlying;
  ViewMain.mode = 11;
  player_->damagePercent = 85;
  player_->position[1] = 5;  // the sample world has no ground: height 0
  Frames(1);
  EXPECT_EQ(ViewMain.mode, 7);
}

TEST_F(Camera, BailOutCameraWatchesTheAircraftThenTracks) {
  ViewMain.mode = 15;
  ViewMain.modeTimer = 15.0f;
  ViewedEntity = player_;
  CameraDistance = 3.3f;
  Frames(1);
  for (float e : ViewMain.eye) EXPECT_TRUE(std::isfinite(e));
  BehaviourObject* chute = Enter<BehaviourObject>(&chute_, kSideAllied, 0, 990, 0);
  // Ties the parachute to the aircraft it came from, which lets the camera move over to it.
  chute->source = player_->id;
  ViewMain.modeTimer = 3.0f;
  Frames(1);
  EXPECT_EQ(ViewedEntity, chute);
  // With the frame before, 101 frames make 3.37 s, longer than the 3 s put in the timer.
  Frames(100);
  EXPECT_EQ(ViewMain.mode, 7);
}

}  // namespace
