// The view modes and their set-ups: the flight start, the mode switches, the track, fly-by,
// fixed, weapon and bail-out cameras, the four direction selectors and the cockpit toggle,
// the pop-up window's toggle, swap and corners.
#include <cmath>
#include <cstring>

#include "ai/controllers.h"
#include "app/clock.h"
#include "app/config.h"
#include "app/maths.h"
#include "flight/damage.h"
#include "gx/gx.h"
#include "missions/mission.h"
#include "sky/hudtext.h"
#include "sound/radio.h"
#include "sound/sfx.h"
#include "views/dynedit.h"
#include "views/input.h"
#include "views/view.h"
#include "views/viewcommon.h"
#include "views/vieweye.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"

// ---- Shared helpers ----

Entity* ViewPlayerOrFirst() { return PlayerAircraft ? static_cast<Entity*>(PlayerAircraft) : EntityFirst(); }

void ViewSay(const char* text, float seconds) { HudTextSetStatus(HudText, text, seconds); }

void ViewPlay(int effect) { SfxPlayEffect(effect, PlayerAircraft, 0); }

// HeadYaw and HeadPitch and the quaternion in ViewHeadMain describe one look, so both are set
// together; changing only one would leave the selectors comparing against a head that points
// elsewhere.
void ViewHeadReset() {
  HeadYaw = HeadPitch = 0;
  ViewHeadSetAngles(&ViewHeadMain, 0, 0, 0);
}

void ViewOrbitReset() {
  CameraYaw = CameraPitch = 0;
  CameraDistance = CameraDefaultDistance;
}

void ViewTrackSetUp() {
  // Mode 7 follows the player's aircraft, or the first entity when there is no player, so
  // ViewedEntity can still end up null in an empty world.
  ViewMain.mode = 7;
  ViewMain.velocityValid = 0;
  ViewOrbitReset();
  ViewedEntity = ViewPlayerOrFirst();
  TargetViewOn = 0;
}

float ViewWorldScale() { return WorldScale; }

void ViewLookDirection(float yaw, float pitch, float out[3]) {
  out[0] = std::sin(yaw) * std::cos(pitch);
  out[1] = std::sin(pitch);
  out[2] = std::cos(yaw) * std::cos(pitch);
}

void ViewOrbitDirection(float xAngle, float yaw, float out[3]) {
  MatRotation m;
  MatIdentity(&m);
  MatRotateYXZ(&m, xAngle, 0, yaw);
  // The unit z axis is the look at zero angles; it is turned in place by the matrix.
  out[0] = 0, out[1] = 0, out[2] = 1;
  MatTransformPoint(out, &m);
}

void ViewAimAngles(const float d[3], float* pitch, float* yaw) {
  float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // A zero vector (two entities at one point) has no direction: 0, 0 rather than a division
  // by zero.
  if (!(length > 0)) {
    *pitch = 0, *yaw = 0;
    return;
  }
  // Rounding can push the ratio just past 1 or -1, where asin would return NaN, hence the clamp.
  // For d = (3, 4, 0) the length is 5, the pitch asin(0.8) = 0.927 and the yaw pi / 2.
  float s = d[1] / length;
  *pitch = d[1] == 0 ? 0 : std::asin(s < -1 ? -1 : (s > 1 ? 1 : s));
  // Yaw 0 looks along +z and grows towards +x. A vector straight up or down lands in this case too
  // and gets yaw 3.14159, because d[2] > 0 is false.
  if (d[0] == 0)
    *yaw = d[2] > 0 ? 0 : 3.14159f;
  else if (d[2] == 0)
    *yaw = d[0] > 0 ? kViewPi / 2 : -kViewPi / 2;
  else
    *yaw = std::atan2(d[0], d[2]);
}

void ViewEyeAngles(const float v[3], float* pitch, float* yaw) {
  // The pitch comes from the horizontal length, held at 1e-5 or more, so a zero vector gives pitch
  // 0 and, through the last branch, yaw 3 pi / 2.
  float horizontal = std::sqrt(v[0] * v[0] + v[2] * v[2]);
  *pitch = std::atan2(v[1], horizontal > 1e-5f ? horizontal : 1e-5f);
  if (std::fabs(v[2]) >= 1e-5f)
    *yaw = std::atan2(v[0], v[2]);
  else
    *yaw = v[0] > 0 ? kViewPi / 2 : 3 * kViewPi / 2;
}

bool ViewIsAircraft(const Entity* e) { return e && e->ClassWord() == kClassAircraft; }

// Puts the eye beside the point the entity reaches after 2.5 time units at constant velocity, so
// that it flies past. At (100, 50, 0) with velocity (0, 0, 100) the eye goes to (92, 58, 250).
void ViewFlyByEye(const Entity* e) {
  for (int i = 0; i < 3; i++) ViewMain.eye[i] = e->position[i] + 2.5f * e->velocity[i];
  ViewMain.eye[0] -= 8.0f;
  ViewMain.eye[1] += 8.0f;
}

void ViewFlyByRestart(const Entity* e) {
  ViewMain.modeTimer = 0;
  // With 8 as its own return mode the fly-by leads back into a fly-by, unlike ViewSetFlyBy, which
  // stores the mode that was active before.
  ViewMain.previousMode = 8;
  ViewMain.velocityValid = 0;
  ViewMain.mode = 8;
  ViewFlyByEye(e);
}

namespace {

// The eye block: yaw, pitch, roll, eye, eye velocity, previous eye.
void ClearEyeBlock(ViewState& v) {
  for (int i = 0; i < 3; i++) v.angles[i] = v.eye[i] = v.eyeVelocity[i] = v.previousEye[i] = 0;
}

// The stores the weapon camera follows: the bombs but the 1000 kg one, and the rockets.
bool IsFollowedWeapon(const Entity* e) {
  // Null is accepted because ViewSetWeaponCamera passes ViewedEntity unchecked, and the class is
  // tested before the subtype is read.
  if (!e || e->ClassWord() != kClassStore) return false;
  uint32_t s = e->Subtype();
  return (s >= 0x5000 && s <= 0x5004) || s == 0x5007 || s == 0x5008;
}

// Without a graphics context the main viewport's right and bottom edges stand in for the size;
// that works because ViewResetAll starts the viewport at 0, 0.
int ScreenWidth() { return GXCurrentContext ? GXCurrentContext->displayWidth : ViewMain.viewport[2]; }
int ScreenHeight() { return GXCurrentContext ? GXCurrentContext->displayHeight : ViewMain.viewport[3]; }

void PopupRectangle(int x0, int y0, int x1, int y1) {
  // The viewport fields are 16-bit unsigned, so a negative edge would wrap to a huge one. A screen
  // 200 wide gives 200 - 210 = -10, which becomes 0.
  auto clamp = [](int v) { return static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v)); };
  ViewPopup.viewport[0] = clamp(x0), ViewPopup.viewport[1] = clamp(y0);
  ViewPopup.viewport[2] = clamp(x1), ViewPopup.viewport[3] = clamp(y1);
}

// The corners' window size: 290 x 220 with Resolution 2, else 200 x 150.
void CornerSize(int* w, int* h) {
  bool large = ConfigValues.resolution == 2;
  *w = large ? 290 : 200, *h = large ? 220 : 150;
}

// One row of the four direction selectors.
struct Selector {
  float headYaw, headPitch;
  const char* cockpitMessage;
  int plainMode;
  const char* plainMessage;
  bool front;
};
constexpr Selector kFront = {0, 0, "Cockpit", 11, "No Cockpit", true};
constexpr Selector kLeft = {4.71237f, 0, "Left Cockpit", 3, "No Cockpit: Left", false};
constexpr Selector kRight = {1.57079f, 0, "Right Cockpit", 4, "No Cockpit: Right", false};
constexpr Selector kBack = {3.14158f, 0.526378f, "Back Cockpit", 5, "No Cockpit: Back", false};

void Select(const Selector& row) {
  // Repeating the current cockpit look does nothing, without sound or message. The exact float
  // comparison works because the head values were stored from these same rows; a head turned since
  // then differs and is set back.
  if (ViewMain.mode == 6 && CockpitShown == 1 && HeadYaw == row.headYaw && HeadPitch == row.headPitch) return;
  if (CockpitShown == 1) {
    // With the cockpit shown, all four looks are the virtual cockpit, mode 6, and differ only in
    // the head angles. Without it each look is a mode of its own.
    ViewMain.mode = 6;
    ViewMain.velocityValid = 0;
    ViewedEntity = PlayerAircraft;
    ViewPlay(kSfxCtrlSwitch);
    HeadYaw = row.headYaw, HeadPitch = row.headPitch;
    ViewHeadSetAngles(&ViewHeadMain, row.headYaw, row.headPitch, 0);
    ViewSay(row.cockpitMessage);
    return;
  }
  // The front selector clicks even when its mode is already active, since it still recentres the
  // head below; the others click only on a real change.
  if (row.front) ViewPlay(kSfxCtrlSwitch);
  if (ViewMain.mode != row.plainMode) {
    ViewMain.mode = row.plainMode;
    ViewMain.velocityValid = 0;
    ViewedEntity = PlayerAircraft;
    if (!row.front) ViewPlay(kSfxCtrlSwitch);
    ViewSay(row.plainMessage);
  }
  // The side and back looks leave the head as it was, and ViewCockpitToggle may read that yaw
  // later.
  if (row.front) ViewHeadReset();
}

}  // namespace

// ---- Flight start ----

void ViewResetAll(int width, int height) {
  // While the cinema flag is set, the viewed entity, both modes and the velocity flags survive the
  // reset and the start camera is skipped. Viewports, fields of view and heads are set either way.
  bool cinema = TriggerCinemaFlag != 0;
  PopupOpen = 0;
  if (!cinema) ViewedEntity = PlayerAircraft;
  for (ViewState* v : {&ViewMain, &ViewPopup}) {
    ClearEyeBlock(*v);
    v->changed = 0;
    if (!cinema) v->velocityValid = 0, v->mode = 6;
  }
  ViewMain.viewport[0] = 0, ViewMain.viewport[1] = 0;
  ViewMain.viewport[2] = static_cast<uint16_t>(width), ViewMain.viewport[3] = static_cast<uint16_t>(height);
  ViewMain.fov = 44.0f;
  // The flight start's own rule: the large window for every Resolution but 0.
  if (ConfigValues.resolution == 0) {
    // On a 640 x 480 screen this is (430, 320) to (630, 470): 200 x 150 with a margin of 10.
    PopupRectangle(width - 210, height - 160, width - 10, height - 10);
    ViewPopup.fov = 18.0f;
  } else {
    PopupRectangle(width - 300, height - 230, width - 10, height - 10);
    ViewPopup.fov = 20.0f;
  }
  ViewHeadReset();
  ViewHeadSetAngles(&ViewHeadLookDown, 0, -0.37f, 0);
  if (!cinema && StartCameraEnabled) {
    // Must follow the loop above, which sets mode 6. The time scale of 0 holds the simulation
    // clock during this camera, and nothing in this function sets it back.
    ViewMain.mode = 12;
    ViewMain.velocityValid = 0;
    ViewMain.modeTimer = 2.5f;
    SimClock.timeScale = 0;
    CameraDistance = 2000.0f;
    CameraPitch = 5.8f;
  }
}

void ViewMarkChanged(int view) {
  if (view == 0) ViewMain.changed = 1;
  if (view == 1) ViewPopup.changed = 1;
}

// Outside a cinema the main view returns to the player's aircraft before the camera is placed, so
// an entity chosen earlier does not outlast this call.
void ViewUpdateMain() {
  MouseHeldBits = 0;
  if (!TriggerCinemaFlag) ViewedEntity = PlayerAircraft;
  ViewUpdateCamera();
}

int ViewGetEye(float out[3]) {
  // ViewCurrent decides whose eye is meant; every value but 1 reads the main view.
  const ViewState& v = ViewCurrent == 1 ? ViewPopup : ViewMain;
  for (int i = 0; i < 3; i++) out[i] = v.eye[i];
  return 1;
}

void ViewGetEyeVelocity(float out[3]) {
  const ViewState& v = ViewCurrent == 1 ? ViewPopup : ViewMain;
  for (int i = 0; i < 3; i++) out[i] = v.eyeVelocity[i];
}

void ViewSetMode(int view, int mode) {
  ViewState& v = view == 1 ? ViewPopup : ViewMain;
  // The eye is about to jump, and the difference to the previous eye would otherwise be reported
  // as a velocity.
  v.velocityValid = 0;
  v.mode = mode;
  if (view == 0 && ViewIsCockpitMode(mode)) ViewedEntity = PlayerAircraft;
}

// Modes 2 to 6 and the cockpitless front view 11 count. ViewSetMode uses this to return to the
// player's aircraft, ViewCockpitToggle to accept a mode and ViewSwapMainPopup to refuse one.
int ViewIsCockpitMode(int mode) { return (mode >= 2 && mode <= 6) || mode == 11 ? 1 : 0; }

// ---- The camera set-ups ----

Entity* ViewSetTrack() {
  ViewTrackSetUp();
  return ViewedEntity;
}

void ViewPopupSetTrack() {
  ViewPopup.mode = 7;
  ViewPopup.velocityValid = 0;
  // The distance has no pop-up copy, so opening the pop-up also resets the main view's orbit
  // distance; yaw and pitch are separate.
  CameraDistance = CameraDefaultDistance;
  PopupCameraYaw = 0;
  PopupCameraPitch = -0.3f;
  // The main view's entity, as the callers rely on: they set the pop-up's own themselves.
  ViewedEntity = ViewPlayerOrFirst();
}

void ViewSetFlyBy() {
  // Must be saved before mode is overwritten, as it is where the fly-by returns to.
  ViewMain.previousMode = ViewMain.mode;
  ViewMain.modeTimer = 0;
  ViewMain.velocityValid = 0;
  ViewMain.mode = 8;
  if (!ViewedEntity) ViewedEntity = EntityFirst();
  if (ViewedEntity) ViewFlyByEye(ViewedEntity);
}

void ViewSetFixedCamera(float seconds, const float point[3]) {
  ViewMain.velocityValid = 0;
  ViewMain.mode = 16;
  ViewedEntity = nullptr;
  TargetViewOn = 0;
  PopupOpen = 0;
  // The point is copied, so the caller may pass the position of an entity that is about to go
  // away, as ViewForgetEntity does.
  for (int i = 0; i < 3; i++) ViewMain.aimPoint[i] = point[i];
  TerrainHeightAt(ViewMain.eye, nullptr);  // pages in the eye's tile
  // The aiming starts from the angles the main view has now, so they are taken before
  // ViewFixedCameraAim runs.
  TargetViewYaw = ViewMain.angles[0];
  TargetViewPitch = ViewMain.angles[1];
  ViewFixedCameraAim();
  ViewMain.modeTimer = seconds;
}

// Call this while the entity is still alive: its class, life and position are read here. It must
// not be null.
void ViewForgetEntity(Entity* e) {
  if (e == ViewTarget) ViewTarget = nullptr;
  if (e == PopupViewedEntity) PopupViewedEntity = nullptr;
  // The edit mode holds entities by pointer: it lets go before the block is given back.
  DynEditForget(e);
  if (e == ViewedEntity) {
    // A store that goes with life left keeps the camera at its last position for 10 seconds;
    // anything else hands the view to the track camera.
    if (e->ClassWord() == kClassStore && static_cast<Ordnance*>(e)->life > 0)
      ViewSetFixedCamera(10.0f, e->position);
    else
      ViewSetTrack();
  }
}

void ViewSetWeaponCamera() {
  Entity* choice = nullptr;
  if (IsFollowedWeapon(ViewedEntity)) {
    // From the viewed weapon on through the world (wrapping); at worst back to itself.
    uint32_t start = ViewedEntity->id;
    Entity* first = EntityFirst();
    // A normal wrap passes the first entity once; meeting it a second time means a full round
    // found nothing. With weapons 5 and 9, viewing 5 selects 9, and viewing 9 wraps to 5.
    int firsts = 0;
    for (Entity* e = EntityNextAfterId(start); e && !choice; e = EntityNextAfterId(e->id)) {
      if (IsFollowedWeapon(e)) choice = e;
      else if (e->id == start || (e == first && ++firsts > 1)) break;
    }
  } else {
    for (Entity* e = EntityFirstStore(); e && !choice; e = EntityNextStore())
      if (IsFollowedWeapon(e)) choice = e;
  }
  // With no weapon to follow, the current view stays untouched.
  if (!choice) return;
  ViewedEntity = choice;
  ViewMain.velocityValid = 0;
  ViewMain.mode = 13;
  // The orbit starts 10 degrees (0.1745 radians) off the player's heading, or off 0 without a
  // player.
  CameraYaw = (PlayerAircraft ? PlayerAircraft->attitude[0] : 0) + 0.174532925f;
  CameraPitch = 0;
  ViewMain.modeTimer = 5.0f;
  PopupCorner = 0;
  WeaponReadoutRow = 1;
  CameraDistance = 2 * ViewWorldScale();
}

void PilotBailOut() {
  Aircraft* a = PlayerAircraft;
  if (!a) return;
  // Less than 15 above the terrain the request is dropped without a message.
  if (a->position[1] - TerrainHeightAt(a->position, nullptr) < 15.0f) return;
  if (!AIPilotIsActive(a->ai)) return;
  float r = RandomFloat(75);
  // Damage raises the threshold the random draw must reach: 40 percent damage and a part value of
  // 2 give 10 + 2 + 3 = 15, and a lower draw only sends a radio message. An undamaged aircraft
  // still has 3.
  float d = a->damagePercent * 0.25f + a->damage.leftFlap + 3.0f;  // the eighth part-damage value
  if (r < d) {
    const int args[1] = {3};
    RadioSayArgs(12, RadioFlightPosition(a), 1, args);
    return;
  }
  RadioSay(2, RadioFlightPosition(a), 0);
  if (AIPilot* pilot = AIPilotOf(a)) {
    pilot->bailoutTimer = 4.0f;
    pilot->state = kPilotBailOut;
    pilot->status = kPilotGone;
  }
  ViewMain.mode = 15;
  ViewMain.velocityValid = 0;
  CameraYaw = a->attitude[0] + 0.174532925f;
  CameraPitch = 0;
  ViewMain.modeTimer = 15.0f;
  ViewedEntity = a;
  TargetViewOn = 0;
  PopupOpen = 0;
  CameraDistance = 2 * ViewWorldScale();
}

// ---- Direction selectors and the cockpit toggle ----

void ViewSelectFront() { Select(kFront); }
void ViewSelectLeft() { Select(kLeft); }
void ViewSelectRight() { Select(kRight); }
void ViewSelectBack() { Select(kBack); }

void ViewCockpitToggle() {
  int mode = ViewMain.mode;
  if (!ViewIsCockpitMode(mode)) return;
  // The flag flips before a selector runs, because Select branches on it. From mode 3 with the
  // cockpit hidden, this leads to mode 6 with the head turned left.
  CockpitShown = CockpitShown ? 0 : 1;
  switch (mode) {
    case 3: ViewSelectLeft(); return;
    case 4: ViewSelectRight(); return;
    case 5: ViewSelectBack(); return;
    case 6:
    case 11: break;
    default: return;  // mode 2: only the flag
  }
  // One look per toggle: a selector that keeps the head yaw (no cockpit) would otherwise let a
  // yaw on a shared sector edge select two looks, with two sounds and two messages.
  float y = HeadYaw;
  // Each look owns a quarter turn centred on its own yaw, with edges at odd multiples of pi / 4.
  // The front sector spans the wrap at 0 and so needs two tests; a yaw of 5.0 selects left.
  if (y >= 5.49777f || y <= 0.7854f)
    ViewSelectFront();
  else if (y > 3.92698f && y <= 5.49777f)
    ViewSelectLeft();
  else if (y >= 2.35619f && y <= 3.92698f)
    ViewSelectBack();
  else if (y >= 0.7854f && y <= 2.35619f)
    ViewSelectRight();
}

// ---- The pop-up window ----

void ViewSwapMainPopup() {
  // The main view must be external and the pop-up open. The viewports are not exchanged, so the
  // contents change places while the windows stay, and a second call undoes the first.
  if (ViewIsCockpitMode(ViewMain.mode) || PopupOpen != 1) return;
  ViewState& a = ViewMain;
  ViewState& b = ViewPopup;
  std::swap(a.mode, b.mode);
  for (int i = 0; i < 3; i++) {
    std::swap(a.angles[i], b.angles[i]);
    std::swap(a.eye[i], b.eye[i]);
    std::swap(a.eyeVelocity[i], b.eyeVelocity[i]);
    std::swap(a.previousEye[i], b.previousEye[i]);
  }
  std::swap(a.velocityValid, b.velocityValid);
  std::swap(a.fov, b.fov);
  std::swap(a.modeTimer, b.modeTimer);
  std::swap(a.previousMode, b.previousMode);
  std::swap(a.dropKind, b.dropKind);
  std::swap(ViewedEntity, PopupViewedEntity);
}

void ViewPopupToggle() {
  ViewPlay(kSfxKeyPress);
  PopupOpen = PopupOpen ? 0 : 1;
  if (PopupOpen) {
    // This call also points the main view's entity at the player or the first entity, without
    // changing the main mode; the pop-up's own entity is set after it.
    ViewPopupSetTrack();
    PopupViewedEntity = PlayerAircraft;
  }
}

void PopupPlaceBottomRight() {
  // The rectangle is measured back from the right and bottom edges, so it depends on the current
  // screen size.
  int w, h, W = ScreenWidth(), H = ScreenHeight();
  CornerSize(&w, &h);
  PopupRectangle(W - w - 10, H - h - 10, W - 10, H - 10);
  PopupCorner = 0;
  WeaponReadoutRow = 1;
}

void PopupPlaceTopRight() {
  int w, h, W = ScreenWidth();
  CornerSize(&w, &h);
  PopupRectangle(W - w - 10, 10, W - 10, h + 10);
  PopupCorner = 1;
  // This is the one corner that sets the readout row to 0; the other two set 1.
  WeaponReadoutRow = 0;
}

void PopupPlaceTopLeft() {
  int w, h;
  CornerSize(&w, &h);
  // Measured from the origin, so no screen size is needed here.
  PopupRectangle(10, 10, w + 10, h + 10);
  PopupCorner = 2;
  WeaponReadoutRow = 1;
}
