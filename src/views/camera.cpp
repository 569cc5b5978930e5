// Camera placement of the main view: the target check, the cockpit fall-backs and the eye of
// every mode, with the eye's velocity for the sound.
#include <cmath>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/maths.h"
#include "missions/mission.h"
#include "render/model.h"
#include "views/dynedit.h"
#include "views/input.h"
#include "views/targets.h"
#include "views/view.h"
#include "views/viewcommon.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"

namespace {

// Places the main view's eye and angles once per update, by a rule picked from ViewMain.mode.
// ViewUpdateCamera drops a lost target, reads the hat, saves the old eye, runs the mode's function
// and then derives the eye velocity from the move. The orbiting modes share CameraYaw, CameraPitch
// and CameraDistance, and the aimed ones TargetViewYaw and TargetViewPitch, so a mode that hands
// over must leave these matching the current view. The timed modes count in ViewMain.modeTimer.
constexpr int kArrowLeft = 203, kArrowRight = 205, kArrowUp = 200, kArrowDown = 208;
constexpr uint32_t kParachuteSubtype = 0x4014;
constexpr uint32_t kPilotHeadPart = 148;

int Hat = 0;  // the hat direction of this frame

// An arrow held with a Shift key, or the hat pushed that way.
bool TurnInput(int arrow) { return (KeyState[arrow] && (KeyState[42] || KeyState[54])) || Hat == arrow; }
bool AnyTurnInput() {
  return TurnInput(kArrowLeft) || TurnInput(kArrowRight) || TurnInput(kArrowUp) || TurnInput(kArrowDown);
}

float Ground(const float p[3]) { return TerrainHeightAt(p, nullptr); }

// Angles are stored yaw first, while ViewAimAngles and ViewEyeAngles hand back pitch first.
void SetAngles(float yaw, float pitch, float roll) {
  ViewMain.angles[0] = yaw, ViewMain.angles[1] = pitch, ViewMain.angles[2] = roll;
}

// eye = from - direction x distance
void EyeBack(const float from[3], const float direction[3], float distance) {
  for (int i = 0; i < 3; i++) ViewMain.eye[i] = from[i] - direction[i] * distance;
}

// Below 1600 m an eye closer to the ground than the clearance is lifted to it and the camera
// pitched to look at the target again.
void LiftEyeAboveGround(const float target[3], float clearance) {
  // With ground at 200 and a clearance of 1.6, an eye at 200.5 goes up to 201.6.
  float g = Ground(ViewMain.eye);
  if (ViewMain.eye[1] < 1600 && ViewMain.eye[1] < g + clearance) {
    ViewMain.eye[1] = g + clearance;
    float dx = target[0] - ViewMain.eye[0], dz = target[2] - ViewMain.eye[2];
    // CameraPitch is written too, so the orbit continues from the corrected pitch on the next
    // frame. Callers must set their own angles before the lift, or they would overwrite this
    // pitch.
    CameraPitch = ViewMain.angles[1] =
        std::atan2(target[1] - ViewMain.eye[1], std::fmax(std::sqrt(dx * dx + dz * dz), 0.001f));
  }
}

// The viewed entity, the first entity standing in for none; null in an empty world.
Entity* Viewed() {
  // The substitute is stored, so later frames and other users of ViewedEntity see the same entity.
  if (!ViewedEntity) ViewedEntity = EntityFirst();
  return ViewedEntity;
}

// Mirrors a pitch about the vertical, which keeps its sine: 2.0 becomes 1.14, and 5.0 goes through
// -1.86 to -1.28. A pitch from 0 to one full turn ends within a quarter turn of level.
void FoldPitch(float* p) {
  while (*p > kViewPi / 2) *p = kViewPi - *p;
  while (*p < -kViewPi / 2) *p = -kViewPi - *p;
}
void FoldYaw(float* y) {
  while (*y > kViewPi) *y -= 2 * kViewPi;
  while (*y < -kViewPi) *y += 2 * kViewPi;
}

// The weapon and bail-out cameras' distance drifts towards the target band at 7.5 a second.
void DriftDistance(float centre, float s) {
  // Within 5 of the centre nothing moves. For a centre of 50 and a step of 0.1, a distance of 60
  // becomes 59.25, while 54 stays.
  if (CameraDistance > centre + 5) CameraDistance -= 7.5f * s;
  else if (CameraDistance < centre - 5) CameraDistance += 7.5f * s;
}

// From the weapon or bail-out camera over to the track camera around the entity, from where
// the eye looks now.
void OverToTrack(Entity* around) {
  ViewMain.mode = 7;
  // The eye may jump here; clearing the flag makes ViewUpdateCamera report zero velocity for this
  // frame instead of the jump.
  ViewMain.velocityValid = 0;
  TargetViewOn = 0;
  PopupOpen = 0;
  float f[3];
  ViewLookDirection(ViewMain.angles[0], ViewMain.angles[1], f);
  if (around) EyeBack(around->position, f, CameraDistance);
  CameraYaw = ViewMain.angles[0];
  CameraPitch = ViewMain.angles[1];
}

void TargetCheck() {
  Aircraft* player = PlayerAircraft;
  // The comparison is negated so that a distance that is not a number also counts as lost.
  bool lost = !ViewTarget || !player || !(Vec3Distance(ViewTarget->position, player->position) < kTargetRange);
  if (!lost) return;
  // A popup showing the lost target closes with it. A popup showing something else is judged by
  // its own entity's distance to the player.
  if (ViewTarget && PopupViewedEntity == ViewTarget) {
    if (PopupOpen) {
      ViewPlay(kSfxKeyPress);
      PopupOpen = 0;
    }
  } else if (PopupOpen &&
             (!PopupViewedEntity || !player || !(Vec3Distance(PopupViewedEntity->position, player->position) < kTargetRange))) {
    ViewPlay(kSfxKeyPress);
    PopupOpen = 0;
  }
  ViewTarget = nullptr;
}

void CockpitFallBacks() {
  Aircraft* player = PlayerAircraft;
  if (!player) return;
  if (!AIPilotIsActive(player->ai)) ViewTrackSetUp();
  // The height difference is absolute, so a wreck slightly below the terrain height also leaves
  // the cockpit.
  if (player->damagePercent >= 80 && std::fabs(Ground(player->position) - player->position[1]) < 8.0f) ViewTrackSetUp();
}

// Modes 2 to 6 and 11: the eye at the player's aircraft with its attitude. Without one the eye
// stays where it is.
void CockpitEye() {
  const Aircraft* a = PlayerAircraft;
  if (!a) return;
  for (int i = 0; i < 3; i++) ViewMain.eye[i] = a->position[i];
  SetAngles(a->attitude[0], a->attitude[1], a->attitude[2]);
}

void TrackLimit() {
  if (ViewMain.mode != 7) return;
  // Keeps the track camera 0.005 rad short of straight up or down: 1.60 is pulled back to about
  // 1.566, and 4.0 goes up to about 4.717. The chase camera, mode 1, is not limited.
  if (CameraPitch > kViewPi / 2 - 0.005f && CameraPitch < kViewPi) CameraPitch = kViewPi / 2 - 0.005f;
  else if (CameraPitch > kViewPi && CameraPitch < 3 * kViewPi / 2 + 0.005f) CameraPitch = 3 * kViewPi / 2 + 0.005f;
}

void ChaseOrTrack() {
  Entity* e = Viewed();
  if (!e) return;
  // With a target, the eye sits behind the viewed entity on the line to the target, shifted by
  // 0.05 rad in pitch. This branch returns before the mouse and arrows are read.
  if (TargetViewOn == 1 && ViewTarget) {
    float d[3];
    for (int i = 0; i < 3; i++) d[i] = ViewTarget->position[i] - e->position[i];
    ViewAimAngles(d, &TargetViewPitch, &TargetViewYaw);
    TargetViewPitch = MatWrapAngle(TargetViewPitch - 0.05f);
    TargetViewYaw = MatWrapAngle(TargetViewYaw);
    float v[3];
    ViewOrbitDirection(-TargetViewPitch, TargetViewYaw, v);
    EyeBack(e->position, v, CameraDistance);
    // Too near the ground, the target view ends; this frame still uses its angles, and the free
    // orbit takes over on the next.
    if (ViewMain.eye[1] < Ground(ViewMain.eye) + 40) TargetViewOn = 0;
    SetAngles(TargetViewYaw, TargetViewPitch, 0);
    return;
  }
  float r = SimClock.step;
  bool free = !DynEditModeActive() && !TriggerCinemaFlag;
  if (free) {
    // Zoom scales with the distance: at a step of 0.05 the factor is 1.1, so 110 becomes 100. The
    // limits are 15 and 16000.
    if (MouseHeldBits & 1) CameraDistance = std::fmax(CameraDistance / (1 + 2 * r), 15.0f);
    if (MouseHeldBits & 2) CameraDistance = std::fmin(CameraDistance * (1 + 2 * r), 16000.0f);
    if (ConfigValues.activeMouse) {
      if (MouseState.dy != 0) {
        // The factor is 1/340 rad per mouse count, so 34 counts turn the camera by 0.1 rad.
        CameraPitch = MatWrapAngle(CameraPitch + MouseState.dy * 0.0029411765f);
        TrackLimit();
      }
      if (MouseState.dx != 0) CameraYaw = MatWrapAngle(CameraYaw + MouseState.dx * 0.0029411765f);
    }
  }
  // The arrows and the hat still turn the camera in the edit mode that shuts out the mouse; only
  // the cinema flag stops both.
  if (!TriggerCinemaFlag) {
    if (TurnInput(kArrowLeft)) CameraYaw = MatWrapAngle(CameraYaw + 1.4f * r);
    if (TurnInput(kArrowRight)) CameraYaw = MatWrapAngle(CameraYaw - 1.4f * r);
    if (TurnInput(kArrowUp)) {
      CameraPitch = MatWrapAngle(CameraPitch - 1.4f * r);
      TrackLimit();
    }
    if (TurnInput(kArrowDown)) {
      CameraPitch = MatWrapAngle(CameraPitch + 1.4f * r);
      TrackLimit();
    }
  }
  // Reached with the flag at 1 only when there is no target, so the orbit holds the last aimed
  // angles in place of the input read above.
  if (TargetViewOn == 1) CameraPitch = TargetViewPitch, CameraYaw = TargetViewYaw;
  float v[3] = {0, 0, 1};
  // Mode 1 turns the forward vector by the entity's attitude before the orbit angles are applied,
  // so the camera follows its heading; mode 7 applies the orbit angles alone.
  if (ViewMain.mode == 1) {
    float lift = 0.14f - e->attitude[1];
    float a = lift;
    if (!ViewIsAircraft(e)) {
      // 999 marks a smoothing not yet started, and the first lift is then taken whole. Afterwards
      // each frame gives the new lift a weight of 1/15: 0.10 followed by 0.25 gives 0.11.
      if (ChaseSmoothedPitch == 999.0f) ChaseSmoothedPitch = lift;
      ChaseSmoothedPitch = (ChaseSmoothedPitch * 14 + lift) * 0.06666667f;
      a = ChaseSmoothedPitch;
    }
    MatRotation m;
    MatIdentity(&m);
    MatRotateYXZ(&m, a, e->attitude[2], e->attitude[0]);
    MatTransformPoint(v, &m);
  }
  MatRotation m;
  MatIdentity(&m);
  MatRotateYXZ(&m, -CameraPitch, 0, CameraYaw);
  MatTransformPoint(v, &m);
  float pitch, yaw;
  ViewEyeAngles(v, &pitch, &yaw);
  SetAngles(yaw, pitch, 0);
  EyeBack(e->position, v, CameraDistance);
  LiftEyeAboveGround(e->position, 1.6f);
  ViewMain.angles[2] = 0;
}

void FlyBy() {
  Entity* e = Viewed();
  if (!e) return;
  float d[3];
  for (int i = 0; i < 3; i++) d[i] = e->position[i] - ViewMain.eye[i];
  float pitch = std::atan2(d[1], std::fmax(std::sqrt(d[0] * d[0] + d[2] * d[2]), 0.001f));
  // With the entity almost level with the eye along z, the yaw is set to a quarter or three
  // quarters of a turn by the sign of x.
  float yaw = std::fabs(d[2]) >= 0.001f ? std::atan2(d[0], d[2]) : (d[0] > 0 ? 1.57f : 4.71f);
  SetAngles(yaw, pitch, 0);
  // For drop kind 2 the timer stands still here, so the 4.6 second limit does not advance.
  if (ViewMain.dropKind != 2) ViewMain.modeTimer += SimClock.scaledStep;
  if (!(ViewMain.modeTimer > 4.6f)) return;
  if (ViewMain.dropKind == 1) {
    ViewFlyByRestart(e);
    return;
  }
  ViewMain.velocityValid = 0;
  // Going back to mode 8 would only start another fly-by, so the track camera replaces it.
  int mode = ViewMain.previousMode == 8 ? 7 : ViewMain.previousMode;
  ViewMain.mode = mode;
  if (ViewIsCockpitMode(mode)) ViewedEntity = PlayerAircraft;
  if (mode == 7 || mode == 1) {
    ViewOrbitReset();
    ViewedEntity = ViewPlayerOrFirst();
  }
  if (mode == 6) {
    ViewHeadReset();
    ViewPadlock = 0;
  }
}

void EndStartCamera() {
  ViewMain.velocityValid = 0;
  ViewMain.mode = 6;
  ViewedEntity = PlayerAircraft;
  SetAngles(0, 0, 0);
  HeadYaw = HeadPitch = 0;
  SimClock.timeScale = 1.0f;
}

void StartCamera() {
  float s = SimClock.step;
  Entity* e = Viewed();
  // Nothing to fly in to: the start camera ends at once and the world runs.
  if (!e) {
    EndStartCamera();
    return;
  }
  CameraYaw += 0.75f * s;
  // The approach is exponential: at a step of 0.1, 113 becomes 100. Closing from 100 to 13 takes
  // about 1.6 seconds.
  CameraDistance = CameraDistance / (1.3f * s + 1);
  CameraPitch = 5.76f;
  float v[3], pitch, yaw;
  ViewOrbitDirection(-5.76f, CameraYaw, v);
  ViewEyeAngles(v, &pitch, &yaw);
  SetAngles(yaw, pitch, 0);
  EyeBack(e->position, v, CameraDistance);
  LiftEyeAboveGround(e->position, 1.0f);
  ViewMain.angles[2] = 0;
  ViewMain.modeTimer -= s;
  if (CameraDistance < 13.0f) {
    EndStartCamera();
    // The mode is 6 by now, so this nested call starts from the cockpit mode within the same
    // frame.
    ViewUpdateCamera();
  }
}

void WeaponCamera() {
  float s = SimClock.scaledStep;
  if (AnyTurnInput()) {
    OverToTrack(Viewed());
    return;
  }
  Entity* w = Viewed();
  if (!w) return;
  // The weapon went and its place was taken by something else: only a store has a launcher.
  if (w->ClassWord() != kClassStore) {
    ViewTrackSetUp();
    return;
  }
  // Stores keep only the launcher's id, so the aircraft is searched for each frame; if it is gone,
  // the launcher stays null and the swing below runs.
  uint32_t launcherId = static_cast<const Ordnance*>(w)->launcherId;
  Entity* launcher = nullptr;
  for (Entity* a = EntityFirstAircraft(); a && !launcher; a = EntityNextAircraft())
    if (a->id == launcherId) launcher = a;
  const float D = CameraDefaultDistance;
  if (launcher && Vec3Distance(launcher->position, w->position) < 100) {
    float d[3];
    for (int i = 0; i < 3; i++) d[i] = launcher->position[i] - w->position[i];
    ViewAimAngles(d, &TargetViewPitch, &TargetViewYaw);
    // Aiming 10 degrees off in pitch and 15 in yaw keeps the weapon from covering the launcher
    // exactly.
    TargetViewPitch = MatWrapAngle(TargetViewPitch - 0.174532925f);
    TargetViewYaw = MatWrapAngle(TargetViewYaw - 0.2618f);
    float v[3];
    ViewOrbitDirection(-TargetViewPitch, TargetViewYaw, v);
    DriftDistance(D * 0.5f, s);
    EyeBack(w->position, v, CameraDistance * 1.25f);
    if (ViewMain.eye[1] < Ground(ViewMain.eye) + 40) TargetViewOn = 0;
    SetAngles(TargetViewYaw, TargetViewPitch, 0);
    return;
  }
  float P = ViewMain.angles[1], Y = ViewMain.angles[0];
  FoldPitch(&P);
  FoldYaw(&Y);
  bool moving = false;
  // The view swings at 30 degrees a second until the pitch lies between -60 and -45 degrees and
  // the yaw is within 10 degrees of half a turn. From yaw 1.0 that takes about 3.8 seconds.
  const float edge = 3.14159f - 0.174532925f;
  if (P < -1.04719755f) P += 0.5236f * s, moving = true;
  if (P > -0.7854f) P -= 0.5236f * s, moving = true;
  if (Y >= 0 && Y < edge) Y += 0.5236f * s, moving = true;
  if (Y > -edge && Y <= 0) Y -= 0.5236f * s, moving = true;
  SetAngles(Y, P, 0);
  float f[3];
  ViewLookDirection(Y, P, f);
  if (moving) {
    DriftDistance(D * 0.5f, s);
    EyeBack(w->position, f, CameraDistance);
    return;
  }
  // Once the swing has settled, the track camera takes over with the same angles, so the view does
  // not jump.
  ViewMain.mode = 7;
  ViewMain.velocityValid = 0;
  TargetViewOn = 0;
  PopupOpen = 0;
  EyeBack(w->position, f, CameraDistance);
  CameraPitch = P, CameraYaw = Y;
}

void BailOutCamera() {
  float s = SimClock.scaledStep, r = SimClock.step;
  Entity* e = Viewed();
  if (!e) return;
  Entity* chute = nullptr;
  // The second test matters once the view has moved to the parachute: the viewed entity is then
  // the chute itself, not its source.
  for (Entity* p = EntityFirstLocalScenery(); p && !chute; p = EntityNextLocalScenery())
    if (p->Subtype() == kParachuteSubtype && (static_cast<const BehaviourObject*>(p)->source == e->id || p->id == e->id))
      chute = p;
  if (AnyTurnInput()) {
    if (chute) ViewedEntity = chute;
    OverToTrack(chute ? chute : e);
    return;
  }
  if (ViewMain.modeTimer < 0) {
    OverToTrack(e);
    return;
  }
  const float D = CameraDefaultDistance;
  // In the last four seconds the view moves to the chute, levels to within about 5 degrees and
  // keeps circling at 30 degrees a second.
  if (chute && ViewMain.modeTimer < 4.0f) {
    ViewedEntity = chute;
    ViewMain.modeTimer -= s;
    float P = ViewMain.angles[1];
    if (P > 0.087266462f) P -= 0.5236f * s;
    else if (P < -0.087266462f) P += 0.5236f * s;
    float Y = ViewMain.angles[0] - 0.5236f * s;
    SetAngles(Y, P, 0);
    DriftDistance(D, s);
    float f[3];
    ViewLookDirection(Y, P, f);
    EyeBack(chute->position, f, CameraDistance);
    return;
  }
  // This phase counts down by the plain step, the chute phase above by the scaled one.
  ViewMain.modeTimer -= r;
  float F[3];
  if (chute) {
    for (int i = 0; i < 3; i++) F[i] = chute->position[i];
  } else {
    // Without a "PilotHead" part the camera looks past the aircraft's own position.
    float offset[3] = {0, 0, 0}, world[3] = {0, 0, 0};
    // The head's offset is in the aircraft's own axes and must be turned by its attitude before it
    // is added to the position.
    if (e->models[0] && e->models[0]->nodes && ModelFindNodeOffset(e->models[0]->nodes, kPilotHeadPart, 1, offset))
      MathBodyToWorld(e->attitude, offset, world);
    for (int i = 0; i < 3; i++) F[i] = e->position[i] + world[i];
    DriftDistance(D, s);
  }
  float d[3];
  for (int i = 0; i < 3; i++) d[i] = e->position[i] - F[i];
  ViewAimAngles(d, &TargetViewPitch, &TargetViewYaw);
  TargetViewPitch = MatWrapAngle(TargetViewPitch - 0.2618f);
  TargetViewYaw = MatWrapAngle(TargetViewYaw - 0.5236f);
  float v[3];
  ViewOrbitDirection(-TargetViewPitch, TargetViewYaw, v);
  EyeBack(F, v, CameraDistance * 1.05f);
  if (ViewMain.eye[1] < Ground(ViewMain.eye) + 40) TargetViewOn = 0;
  SetAngles(TargetViewYaw, TargetViewPitch, 0);
}

}  // namespace

void ViewFixedCameraAim() {
  float s = SimClock.scaledStep;
  FoldPitch(&TargetViewPitch);
  // The caller runs the timer down, so the camera turns and draws away only while more than 5.55
  // seconds remain, then holds still around the aim point.
  bool turning = ViewMain.modeTimer > 5.55f;
  if (turning) {
    // The pitch steps towards -45 degrees every time, with no dead band, so once there it moves
    // back and forth by one step.
    TargetViewPitch += TargetViewPitch <= -0.7854f ? 0.34907f * s : -0.34907f * s;
    TargetViewPitch = MatWrapAngle(TargetViewPitch);
    TargetViewYaw = MatWrapAngle(TargetViewYaw - 1.57079f * s);
  }
  float v[3];
  ViewOrbitDirection(-TargetViewPitch, TargetViewYaw, v);
  if (turning) CameraDistance = CameraDistance * (0.25f * s + 1);
  EyeBack(ViewMain.aimPoint, v, CameraDistance * 1.25f);
  TargetViewOn = 0;
  SetAngles(TargetViewYaw, TargetViewPitch, 0);
}

void ViewUpdateCamera() {
  ViewCurrent = 0;
  TargetCheck();
  FlightInput in{};
  FlightInputGet(&in);
  // Must precede the mode functions, as TurnInput compares this value with the arrow codes.
  Hat = in.hat;
  // Runs before the switch, so a change of mode made here already selects this frame's case.
  if (ViewMain.mode == 6 || ViewMain.mode == 11) CockpitFallBacks();
  // Saved before any mode moves the eye, since the velocity below is the difference: 2 m in a step
  // of 0.02 gives 100 m/s.
  for (int i = 0; i < 3; i++) ViewMain.previousEye[i] = ViewMain.eye[i];
  switch (ViewMain.mode) {
    case 2:
    case 3:
    case 4:
    case 5: CockpitEye(); break;
    case 6:
    case 11:
      ViewHeadStep();
      CockpitEye();
      break;
    case 1:
    case 7: ChaseOrTrack(); break;
    case 8: FlyBy(); break;
    case 12: StartCamera(); break;
    case 13: WeaponCamera(); break;
    case 15: BailOutCamera(); break;
    case 16:
      ViewMain.modeTimer -= SimClock.scaledStep;
      ViewFixedCameraAim();
      if (ViewMain.modeTimer < 0) ViewTrackSetUp();
      break;
    default: break;  // 9, 10 and 14: the camera stays
  }
  float s = SimClock.scaledStep;
  // A zero step would divide by zero, so it gives zero velocity, as does the first frame after a
  // cut.
  if (ViewMain.velocityValid == 1 && s > 0) {
    for (int i = 0; i < 3; i++) ViewMain.eyeVelocity[i] = (ViewMain.eye[i] - ViewMain.previousEye[i]) / s;
  } else {
    for (float& x : ViewMain.eyeVelocity) x = 0;
    ViewMain.velocityValid = 1;
  }
}
