// The pop-up view window (its camera, its frame and the target readouts) and the target marker
// of the main view.
#include "views/popup.h"

#include <cmath>
#include <cstdio>

#include "app/clock.h"
#include "app/config.h"
#include "app/maths.h"
#include "flight/collide.h"
#include "gx/gx.h"
#include "missions/mission.h"
#include "missions/triggers.h"
#include "render/scenebounds.h"
#include "render/sceneview.h"
#include "render/sceneworld.h"
#include "render/terrain_draw.h"
#include "sky/hudtext.h"
#include "sky/sky.h"
#include "sound/radio.h"
#include "views/targets.h"
#include "views/view.h"
#include "views/viewcommon.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/terrain.h"
#include "world/types.h"

namespace {

constexpr uint32_t kB17 = 0x100A;
const GXMaterial kPopupMaterial = {{0.6f, 0.6f, 0.6f, 1.0f}, {0.64f, 0.64f, 0.64f, 1.0f}, {0.77f, 0.77f, 0.77f, 1.0f},
                                   {0, 0, 0, 0}, 35.5f};

// The readouts and the target marker both take their colour here, so the two agree. Any side other
// than kSideAllied gets the second colour.
uint32_t SideColour(const Entity* e) { return e->side == kSideAllied ? 0xFF0000FFu : 0xFFFF0000u; }

// A colour channel 0..1 as a byte, held to 0..255: a colour outside 0..1 would index past the
// 256 entries of a gamma table.
int Byte(float c) {
  // Rounds to the nearest step before clamping: 0.5 gives 127.5 and so 128, while 1.2 gives 306
  // and is held to 255.
  long v = std::lround(c * 255.0f);
  return static_cast<int>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The pop-up camera's orbit around the entity: its eye and eye angles.
void OrbitEye(const Entity* e, float k) {
  // The view direction starts along +z. In mode 1 it is first turned by the entity's attitude, so
  // the camera swings with the entity; in other modes the orbit keeps to the world axes.
  float dir[3] = {0, 0, 1};
  if (ViewPopup.mode == 1) {
    MatRotation m;
    MatIdentity(&m);
    MatRotateYXZ(&m, -e->attitude[1], e->attitude[2], e->attitude[0]);
    MatTransformPoint(dir, &m);
  }
  MatRotation m;
  MatIdentity(&m);
  MatRotateYXZ(&m, -PopupCameraPitch, 0, PopupCameraYaw);
  MatTransformPoint(dir, &m);
  float h = std::sqrt(dir[0] * dir[0] + dir[2] * dir[2]);
  // The floor on the horizontal length keeps the pitch just short of vertical: a direction
  // straight up gives about 1.5698.
  ViewPopup.angles[1] = std::atan2(dir[1], std::fmax(h, 0.001f));
  // Yaw runs from +z towards +x. With almost no z part a fixed quarter turn is used: (1,0,0) gives
  // 1.57 and (-1,0,0) gives 4.71, which is the same heading as -1.57.
  ViewPopup.angles[0] = std::fabs(dir[2]) >= 0.001f ? std::atan2(dir[0], dir[2]) : (dir[0] <= 0 ? 4.71f : 1.57f);
  ViewPopup.angles[2] = 0;
  // Stepping back from the entity along the view direction keeps it in the centre of the picture.
  // With k 1.1 and a CameraDistance of 100 the eye is 110 units away.
  for (int i = 0; i < 3; i++) ViewPopup.eye[i] = e->position[i] - dir[i] * k * CameraDistance;
}

// Needs a target that is not null; ViewPopupUpdate calls it only when the target is also the
// entity the pop-up shows. All positions are offsets from the window's corners, so the text moves
// with the window.
void Readouts(const Entity* t) {
  const Aircraft* player = PlayerAircraft;
  if (!player) return;
  const uint16_t* r = ViewPopup.viewport;
  int x0 = r[0], y0 = r[1], x1 = r[2], y1 = r[3];
  int o = ConfigValues.resolution == 1 ? 70 : (ConfigValues.resolution == 2 ? 108 : 60);
  uint32_t colour = SideColour(t);
  char text[96];
  float dx = t->position[0] - player->position[0], dz = t->position[2] - player->position[2];
  // Only the ground distance counts, height is left out. From 5280 feet on it is shown in miles:
  // 1000 m prints 3280 ft, 2000 m (6560 ft) prints 1.2 miles.
  float feet = std::sqrt(dx * dx + dz * dz) * 3.28f;
  if (feet < 5280)
    std::snprintf(text, sizeof text, "%5.0f ft\n", double(feet));
  else
    std::snprintf(text, sizeof text, "%2.1f miles\n", double(feet * 0.00018939393f));
  HudTextPrintAt(HudText, text, x1 - o, y0 + 24, colour);
  uint32_t cls = t->ClassWord();
  // Names are held to their fields: one read from a file need not end inside it.
  if (cls == kClassStructure)
    std::snprintf(text, sizeof text, "%.*s\n", int(sizeof Structure::city), static_cast<const Structure*>(t)->city);
  else
    std::snprintf(text, sizeof text, "%.*s\n", int(sizeof EntityType::name), t->type ? t->type->name : "");
  HudTextPrintAt(HudText, text, x0 + 4, y1 - 22, colour);
  if (cls == kClassAircraft) {
    std::snprintf(text, sizeof text, "%.*s\n", int(sizeof Aircraft::callSign), static_cast<const Aircraft*>(t)->callSign);
    HudTextPrintAt(HudText, text, x0 + 4, y1 - 4, colour);
  }
  int c = RadioClockPosition(const_cast<Aircraft*>(player), const_cast<Entity*>(t));
  if (c < 1 || c > 36) c = 13;
  int hour = (c - 1) % 12 + 1;
  // Clock positions 1 to 36 are three bands of twelve hours: 27 gives hour 3 in band 2, printed as
  // " 3 o'clock hi". Anything but an aircraft is put in the middle band, which has no suffix.
  int band = cls == kClassAircraft ? (c - 1) / 12 : 1;
  std::snprintf(text, sizeof text, "%2d o'clock%s", hour, band == 0 ? " lo" : (band == 2 ? " hi" : ""));
  HudTextPrintAt(HudText, text, x0 + 4, y0 + 24, colour);
  if (MissionTriggers && TriggerIsObjectiveTarget(MissionTriggers, const_cast<Entity*>(t)) == 1)
    HudTextPrintAt(HudText, "objective\n", x1 - o, y1 - 22, colour);
}

}  // namespace

void ViewPopupUpdate() {
  ViewState& v = ViewPopup;
  // The old eye must be saved before the camera moves, because the velocity below is the
  // difference of the two. In modes other than 1 and 7 the eye is not moved here, so that
  // difference is zero.
  for (int i = 0; i < 3; i++) v.previousEye[i] = v.eye[i];
  ViewCurrent = 1;
  bool targetView = ViewTarget && ViewTarget == PopupViewedEntity;
  if (v.mode == 1 || v.mode == 7) {
    if (targetView && PlayerAircraft) {
      const Entity* t = ViewTarget;
      float d[3], pitch, yaw;
      for (int i = 0; i < 3; i++) d[i] = t->position[i] - PlayerAircraft->position[i];
      ViewAimAngles(d, &pitch, &yaw);
      // The eye looks nearly along the line from the player to the target, tilted by 0.15 radians
      // (about 8.6 degrees), and so sits on the player's side of the target.
      pitch = MatWrapAngle(pitch - 0.15f);
      yaw = MatWrapAngle(yaw);
      float dir[3];
      ViewLookDirection(yaw, pitch, dir);
      float k = t->ClassWord() == kClassStructure ? 8.0f : 1.5f;
      for (int i = 0; i < 3; i++) v.eye[i] = t->position[i] - dir[i] * k * CameraDistance;
      TerrainHeightAt(v.eye, nullptr);  // pages in the eye's tile
      v.angles[0] = yaw, v.angles[1] = pitch, v.angles[2] = 0;
    } else {
      // The fallback is stored, so later frames and the other users of PopupViewedEntity see the
      // same entity.
      if (!PopupViewedEntity) PopupViewedEntity = EntityFirst();
      if (const Entity* e = PopupViewedEntity) {
        float k = e->type && e->type->subtype == kB17 ? 2.2f : 1.1f;
        OrbitEye(e, k);
        // An eye under height 1 gets one pitch correction per frame, at 2 radians per second. The
        // new pitch stays in PopupCameraPitch, so the corrections add up over frames; the orbit is
        // worked out again to use it at once.
        if (v.eye[1] < 1.0f) {
          PopupCameraPitch -= 2 * SimClock.step;
          OrbitEye(e, k);
        }
      }
    }
  }
  float s = SimClock.scaledStep;
  // A cleared velocityValid, as the cycling functions in targets.cpp leave it, means the eye has
  // jumped to another entity: one frame then reports zero velocity instead of the jump. A zero
  // time step would divide by zero.
  if (v.velocityValid == 1 && s != 0) {
    for (int i = 0; i < 3; i++) v.eyeVelocity[i] = (v.eye[i] - v.previousEye[i]) / s;
  } else {
    for (float& x : v.eyeVelocity) x = 0;
  }
  v.velocityValid = 1;
  if (targetView) Readouts(ViewTarget);
}

void ViewDrawPopup() {
  GXC* c = GXCurrentContext;
  if (!c) return;
  if (!PopupOpen) {
    PopupPlaceBottomRight();
    return;
  }
  const uint16_t* r = ViewPopup.viewport;
  GXBeginFrame(r[0], r[1], r[2], r[3]);
  // The field of view is stored in degrees and converted here: 60 becomes about 1.047 radians.
  GXPerspective(ViewPopup.fov * 0.017453292f, 1.3333334f, 2.0f, 7507.2f);
  const float* sky = SkyState.skyColour;
  GXClear(static_cast<uint32_t>(Byte(sky[0])) << 16 | static_cast<uint32_t>(Byte(sky[1])) << 8 |
              static_cast<uint32_t>(Byte(sky[2])),
          3);
  // Must come before GXSetCamera, which reads the eye and angles worked out here.
  ViewPopupUpdate();
  CockpitSetRenderStates();
  GXSetLight(0, &SceneAmbientLight);
  const float* fog = SkyState.fogColour;
  // Each fog channel goes through the gamma table as a byte index and back to 0..1. The density is
  // 1.45 times that of the scene.
  if (c->SetFog)
    c->SetFog(SceneFog.mode, c->gammaRed[Byte(fog[0])] / 255.0f, c->gammaGreen[Byte(fog[1])] / 255.0f,
              c->gammaBlue[Byte(fog[2])] / 255.0f, 0, 0, SceneFog.density * 1.45f);
  GXSetState(GX_RS_BLEND, 0);
  GXSetState(GX_RS_ADDRESS_V, 1);
  GXSetState(GX_RS_ADDRESS_U, 1);
  GXMatrixMode(1);
  // The angles are stored as yaw, pitch, roll but passed in the reverse order, with the yaw
  // negated.
  GXSetCamera(ViewPopup.eye[0], ViewPopup.eye[1], ViewPopup.eye[2], ViewPopup.angles[2], ViewPopup.angles[1],
              -ViewPopup.angles[0]);
  GXMatrixMode(0);
  GXSetState(GX_RS_BLEND, 1);
  GXScale(1, 1, 1);
  SceneFrustumBounds();
  if (SceneBounds.minY < 1600.0f) TerrainUpdateAroundViewer();
  SceneRenderWorld();
  GXSetState(GX_RS_ADDRESS_U, 0);
  GXSetState(GX_RS_ADDRESS_V, 0);
  GXSetState(GX_RS_BLEND, 1);
  GXSetState(GX_RS_MIN_FILTER, 2);
  GXSetState(GX_RS_MAG_FILTER, 2);
  if (c->currentMaterial) *c->currentMaterial = kPopupMaterial;
  GXEndFrame();
}

void ViewDrawTargetMarker() {
  Entity* t = ViewTarget;
  // No box is drawn round the entity the main view is itself following.
  if (!t || t == ViewedEntity || !ConfigValues.targetBoxDisplayed || !GXCurrentContext) return;
  float at[4] = {t->position[0], t->position[1], t->position[2], 1}, p[4] = {};
  if (!GXProjectWorldPoint(p, at)) return;
  // The radius used for everything but aircraft, which take theirs from the collision shapes.
  float radius = 9.0f;
  if (t->ClassWord() == kClassAircraft && t->type)
    radius = CollisionAircraftShapes[CollisionAircraftIndex(t->type->subtype)].radius;
  float w = 0, h = 0;
  GXSphereScreenSize(&w, &h, t->position, radius);
  // A size that is no number draws nothing, like a size of nothing.
  if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(p[0]) || !std::isfinite(p[1]) || w + h < 0.5f) return;
  // These are half sizes, so even a distant target keeps a box two pixels wide and high.
  w = std::fmax(w, 1.0f), h = std::fmax(h, 1.0f);
  float x0 = p[0] - w, y0 = p[1] - h, x1 = p[0] + w, y1 = p[1] + h;
  const GXC& c = *GXCurrentContext;
  // The box is dropped only when both edges lie beyond the same border. With viewLeft 0, edges at
  // -20 and -5 draw nothing, but -20 and 5 still draw.
  if ((x0 < c.viewLeft && x1 < c.viewLeft) || (x0 > c.viewRight && x1 > c.viewRight) ||
      (y0 < c.viewTop && y1 < c.viewTop) || (y0 > c.viewBottom && y1 > c.viewBottom))
    return;
  // Held to the 16-bit screen range before truncation: a far-off corner is no whole number an
  // int can hold.
  auto pixel = [](float v) { return std::trunc(std::fmin(std::fmax(v, -32768.0f), 32767.0f)); };
  float a = pixel(x0), b = pixel(y0), e = pixel(x1), f = pixel(y1);
  uint32_t colour = SideColour(t);
  GXDrawLine2D(colour, a, b, e, b);
  GXDrawLine2D(colour, e, b, e, f);
  GXDrawLine2D(colour, e, f, a, f);
  GXDrawLine2D(colour, a, f, a, b);
}
