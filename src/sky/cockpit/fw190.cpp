// The Fw 190's cockpit: the virtual-cockpit frame, the gunsight frame of the front view without
// cockpit, the pop-up instrument panel, and the animation of the cockpit's gauges, levers and
// controls.
#include <algorithm>
#include <cmath>

#include "app/clock.h"
#include "app/config.h"
#include "app/maths.h"
#include "flight/damage.h"
#include "flight/flightmodel.h"
#include "flight/flightrecords.h"
#include "flight/weapons.h"
#include "missions/mission.h"
#include "render/drawtree.h"
#include "render/model.h"
#include "render/partnames.h"
#include "render/sceneview.h"
#include "sky/cockpit.h"
#include "sky/cockpit/cockpitframe.h"
#include "sky/cockpit/gauges.h"
#include "views/popup.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"
#include "world/waypoints.h"

// Draws the Fw 190's cockpit in view mode 6 or its sight alone in mode 11, then the pop-up view
// and the instrument row. While a model is drawn, CockpitAnimateFw190 or
// CockpitPopupGaugeHookFw190 gets one node at a time and turns, scales or shifts the current
// matrix according to its part id. Both take their readings from Read and share the dial functions
// below. The cockpit's needles are also smoothed through CockpitNeedleSmoothing, which lasts from
// call to call.
const GXLight CockpitLight = {
    0, {0.35f, 0.35f, 0.45f, 1.0f}, {1, 1, 1, 1}, {0.15f, 0.15f, 0.15f, 0.3f}, {0, 0, 0, 0}, {0, -1.0f, 0.1f, 0},
    0, 0, {0, 0, 0}, {0, 0}, 0.7f, 0};
const GXMaterial CockpitMaterial = {
    {0.76f, 0.76f, 0.7f, 1.0f}, {0.72f, 0.72f, 0.7f, 1.0f}, {0.31f, 0.31f, 0.3f, 1.0f}, {0.23f, 0.23f, 0.2f, 0.0f}, 20.0f};
// This light and NoCockpitMaterial also serve the direction arrow, the other aircraft's front
// views and the shared pop-up row, so a change here shows in all of them.
const GXLight NoCockpitLight = {
    0, {0.5f, 0.5f, 0.6f, 0.0f}, {1, 1, 1, 1}, {0.2f, 0.2f, 0.2f, 0.3f}, {0, 0, 0, 0}, {0, -1.0f, 0.1f, 0},
    0, 0, {0, 0, 0}, {0, 0}, 0.7f, 0};
const GXMaterial NoCockpitMaterial = {
    {0.5f, 0.5f, 0.46f, 1.0f}, {0.8f, 0.8f, 0.7f, 1.0f}, {0.16f, 0.16f, 0.15f, 1.0f}, {0.23f, 0.23f, 0.22f, 0.0f}, 11.0f};
const float CockpitPopupScales[7] = {0, 0.8f, 0.77f, 0.65f, 0.85f, 0.78f, 0.82f};
// Running averages for the cockpit needles: airspeed in 0, fuel pressure in 1 and oxygen in 2.
float CockpitNeedleSmoothing[3] = {0, 0, 0};

namespace {

using namespace cockpit;

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

// These must equal the part ids carried by the model nodes; a node with another id falls to the
// default case and is not moved.
enum : uint32_t {
  kAirSpeedNdl = 376, kAltimeterTTNdl = 377, kAltimeterHNdl = 378, kAltimeterTNdl = 379, kAmmoLft01Ndl = 380,
  kAmmoLft02Ndl = 381, kAmmoRgt01Ndl = 383, kAmmoRgt02Ndl = 384, kArtifHorizonNdl = 385, kBoostNdl = 386,
  kClockHNdl = 387, kClockMNdl = 388, kClockSNdl = 389, kFuelNdlR = 395, kFuelPressNdl = 396, kOxygenNdl = 402,
  kRadioCompasNdlS = 403, kRadioCompasNdlL = 404, kStickGrp = 405, kRpmNdl = 407, kTarget = 408, kVSINdl = 413,
};

// Each point pairs a reading in km/h with a needle angle in radians. The scale is uneven: 0 to 100
// spans 0.3 radians, 100 to 200 spans 0.9.
const DialPoint kAirspeedDial[] = {{0, -0.3f}, {100, 0},    {200, 0.9f}, {300, 1.75f},
                                   {400, 2.65f}, {500, 3.5f}, {600, 4.4f}, {750, 5.7f}};
// Holds climb rates alone; VerticalSpeedDial mirrors the angle for a descent.
const DialPoint kVerticalSpeedDial[] = {{0, 0}, {5, 0.85f}, {10, 1.05f}, {20, 1.5f}, {30, 1.9f}, {40, 2.34f}};
const DialPoint kRpmDial[] = {{0, 0}, {1000, 0.2f}, {1500, 0.75f}, {2000, 1.8f}, {2500, 2.8f}, {3000, 3.8f}};

float Jitter(float a) { return RandomFloat(a); }
// Rounding down keeps the result in one turn for negative input too: -0.25 gives 0.75, so a needle
// runs on backwards through zero.
float Frac(float x) { return x - std::floor(x); }

float AirspeedDial(const Gauges& g) {
  // The factor 3.6 turns metres per second into km/h: 100 becomes 360, between the points for 300
  // and 400. The clamp keeps the reading within the table.
  float v = std::clamp(g.ias * 3.6f, 0.0f, 749.5f);
  return Dial(kAirspeedDial, v);
}

// The three altimeter needles: ten thousands, thousands and hundreds of metres.
bool Altimeter(uint32_t id, const Gauges& g) {
  // Each needle shows the fraction of its own full turn: at 2500 m the hundreds needle stands at
  // half a turn, the thousands at a quarter and the ten thousands at a fortieth, before the small
  // offsets. The result true tells the caller that the node is done.
  switch (id) {
    case kAltimeterTTNdl: GXRotateZ(-(Frac(g.altitude * 0.00001f) * kTwoPi + Jitter(0.008f) - 0.04f)); return true;
    case kAltimeterHNdl: GXRotateZ(-(Frac(g.altitude * 0.001f) * kTwoPi + 0.1f + Jitter(0.01f))); return true;
    case kAltimeterTNdl: GXRotateZ(-(Frac(g.altitude * 0.0001f) * kTwoPi + Jitter(0.01f) - 0.05f)); return true;
    default: return false;
  }
}

float VerticalSpeedDial(const Gauges& g) {
  // The table is read with the absolute value and the sign put back afterwards, so 10 gives 1.05
  // and -10 gives -1.05.
  float v = std::clamp(g.verticalSpeed, -40.0f, 40.0f);
  float d = Dial(kVerticalSpeedDial, std::fabs(v));
  return v < 0 ? -d : d;
}

float RpmDial(const Gauges& g) { return Dial(kRpmDial, std::clamp(g.rpm, 0.1f, 2599.9f)); }

// The first id with a gun record supplies the count and later ids are fallbacks: with {2, 6}, gun
// 6 is read only if gun 2 is missing. Rounds are not added up.
float AmmoScale(Aircraft* a, std::initializer_list<int> guns) {
  float rounds = 0;
  if (WeaponBlock* block = a->weapons)
    for (int id : guns)
      if (GunRecord* gun = WeaponGunById(block, id)) {
        rounds = Finite(gun->ammunition);
        break;
      }
  // 150 rounds give a scale of 0.53. With no rounds, gun or weapon block the bar keeps 0.03 of its
  // length instead of collapsing to zero.
  return rounds / 300.0f + 0.03f;
}

}  // namespace

void CockpitAnimateFw190(Entity* entity, ModelNode* node) {
  // The class test must come before the cast, which is valid for aircraft alone.
  if (!entity || !node || entity->ClassWord() != kClassAircraft) return;
  auto* a = static_cast<Aircraft*>(entity);
  Gauges g = Read(a);
  float* smooth = CockpitNeedleSmoothing;
  uint32_t id = node->partId;
  if (Altimeter(id, g)) return;
  switch (id) {
    case kAirSpeedNdl:
      // Each call moves the needle 1/51 of the way to its reading: from 0 toward 5.1 the first
      // step is 0.1. The lag is counted in calls, not in seconds, so it shortens as the frame rate
      // rises.
      smooth[0] = (50 * smooth[0] + AirspeedDial(g)) / 51;
      GXRotateZ(0.05f + Jitter(0.01f) - smooth[0]);
      break;
    case kAmmoLft01Ndl: GXScale(1, AmmoScale(a, {3}), 1); break;
    case kAmmoLft02Ndl: GXScale(1, AmmoScale(a, {2, 6}), 1); break;
    case kAmmoRgt01Ndl: GXScale(1, AmmoScale(a, {1}), 1); break;
    case kAmmoRgt02Ndl: GXScale(1, AmmoScale(a, {0, 6}), 1); break;
    case kArtifHorizonNdl:
      GXRotateZ(g.roll + Jitter(0.01f) + 0.05f);
      HorizonPitch(g);
      break;
    case kBoostNdl: {
      // There is no boost reading of its own: the needle follows engine speed and rests up to 2200
      // rpm. At 2600 rpm the term is 400 * 0.0025 * 1.2, or 1.2 pi radians on top of the rest
      // angle.
      float e = std::max(g.rpm - 2200.0f, 0.0f);
      GXRotateZ(-(e * 0.0025f * 1.2f * kPi + 1.8f + Jitter(0.016f) - 0.08f));
      break;
    }
    case kClockHNdl:
      // The hour hand jumps from hour to hour, as the minutes are not added: 15 hours become 3, a
      // quarter turn.
      GXRotateZ(-(static_cast<float>(SimClock.dayHours % 12) / 12 * kTwoPi + Jitter(0.01f) + 0.05f));
      break;
    case kClockMNdl:
      GXRotateZ(-(static_cast<float>(SimClock.dayMinutes) / 60 * kTwoPi + Jitter(0.01f) + 0.05f));
      break;
    case kClockSNdl:
      // Rounding down makes the second hand tick in whole seconds.
      GXRotateZ(-(std::floor(SimClock.daySeconds) / 60 * kTwoPi + Jitter(0.01f) + 0.05f));
      break;
    case kFuelNdlR:
      GXRotateZ(Finite(a->fuelTanks[1] + a->fuelTanks[2]) * -0.01443001f + Jitter(0.01f) + 0.05f);
      break;
    case kFuelPressNdl: {
      // Load stands in for pressure changes: 2000 rpm at 2 g count as 2700, or 0.435 of the full
      // 6200.
      float v = std::min(g.rpm + 700 * (g.normal - 1), 6200.0f);
      smooth[1] = (50 * smooth[1] + v / 6200) / 51;
      GXRotateZ(0.45f * kPi * smooth[1] + Jitter(0.01f) + 0.59f);
      break;
    }
    case kOxygenNdl:
      // The needle is driven by load alone: 1 g aims at 0 and 8 g at -1, approached through the
      // same slow average as the airspeed.
      smooth[2] = (50 * smooth[2] + (1 - g.normal) / 7) / 51;
      GXRotateZ(0.45f * kPi * smooth[2] - 1.8f + Jitter(0.01f) + 0.05f);
      break;
    case kRadioCompasNdlS: GXRotateZ(-(g.heading + Jitter(0.01f) + 0.05f)); break;
    case kRadioCompasNdlL: {
      // Without a current waypoint (none set, or the indices past the table) the needle stays
      // where it is rather than reading outside the waypoint table.
      float b;
      if (WaypointBearing(a, &b)) GXRotateZ(-(b + Jitter(0.01f) + 0.05f));
      break;
    }
    case kStickGrp:
      // The stick turns about two axes in one node: an aileron value of 15 gives 0.2 radians, as
      // does an elevator value of 11.
      GXRotateZ(Finite(a->aileron) / 75);
      GXRotateX(Finite(a->elevator) / 55);
      break;
    case kRpmNdl: GXRotateZ(-(RpmDial(g) + Jitter(0.016f) + 0.08f)); break;
    case kTarget:
      GXTranslate(std::clamp(g.lateral / 13, -0.064f, 0.064f), std::clamp(-(g.normal - 1) / 180, -0.04f, 0.04f), 0);
      break;
    case kVSINdl: GXRotateZ(-(VerticalSpeedDial(g) + Jitter(0.01f) + 0.05f)); break;
    default: break;  // drawn as the model holds it
  }
}

// The readings go to the needles without the averages: feeding CockpitNeedleSmoothing from here as
// well would advance it twice in a frame that shows both the cockpit and the row. The aircraft is
// the player's, since the first argument is not used.
int CockpitPopupGaugeHookFw190(void*, ModelNode* node) {
  Aircraft* a = PlayerAircraft;
  if (!a || !node) return 0;
  Gauges g = Read(a);
  uint32_t id = node->partId;
  if (Altimeter(id, g)) return 0;
  switch (id) {
    case kAirSpeedNdl: GXRotateZ(0.05f + Jitter(0.01f) - AirspeedDial(g)); break;
    case kArtifHorizonNdl:
      GXRotateZ(g.roll + Jitter(0.016f) - 0.08f);
      HorizonPitch(g);
      break;
    case kRadioCompasNdlS: GXRotateZ(-(g.heading + Jitter(0.016f) - 0.08f)); break;
    case kRadioCompasNdlL: {
      float b;
      // Without a bearing the node gets no turn and is drawn as the model holds it.
      if (WaypointBearing(a, &b)) GXRotateZ(-(b + Jitter(0.016f) - 0.08f));
      break;
    }
    case kRpmNdl: GXRotateZ(-(RpmDial(g) + Jitter(0.016f) + 0.08f)); break;
    case kVSINdl: GXRotateZ(-(VerticalSpeedDial(g) + Jitter(0.01f) + 0.05f)); break;
    default: break;
  }
  return 0;
}

// Needs no player aircraft: the shake angle is 0 without one, and the sight's place is not taken
// from the loads here.
void CockpitRenderFw190NoCockpit() {
  CockpitForgetLastTexture();
  CockpitProjection();
  SceneSetLightAhead(0, &NoCockpitLight);
  float s = CockpitShakeAngle();
  GXMatrixMode(1);
  GXRotateX(HeadPitch + s);
  GXRotateY(s - HeadYaw);
  GXSetCamera(0, 0.006f, -0.55f, 0, 0, 0);
  GXMatrixMode(0);
  CockpitDrawingStates();
  if (GXC* c = GXCurrentContext; c && c->currentMaterial) *c->currentMaterial = NoCockpitMaterial;
  GXPushMatrix();
  if (Model* target = CockpitModelSet.target; target && target->nodes)
    ModelDrawTree(target->nodes, nullptr, CockpitPopupGaugeHook, target);
  GXPopMatrix();
  GXEndFrame();
}

// Frames are drawn one after another, each ended before the next begins: cockpit or sight first,
// then the pop-up view, then the instruments over both.
void CockpitRenderFw190() {
  Aircraft* p = PlayerAircraft;
  if (!p) return;
  if (ViewMain.mode == 11) {
    CockpitRenderFw190NoCockpit();
  } else if (ViewMain.mode == 6) {
    CockpitProjection();
    if (ConfigValues.objectDetail != 0) GXSetLight(0, &CockpitLight);
    else SceneSetLightAhead(0, &CockpitLight);
    float s = CockpitShakeAngle();
    GXMatrixMode(1);
    GXRotateX(HeadPitch + s);
    GXRotateY(s - HeadYaw);
    float eye[3];
    CockpitEyePosition(eye);
    GXSetCamera(eye[0], eye[1], eye[2], ViewMain.angles[2], ViewMain.angles[1], -ViewMain.angles[0]);
    GXMatrixMode(0);
    CockpitDrawingStates();
    if (GXC* c = GXCurrentContext; c && c->currentMaterial) *c->currentMaterial = CockpitMaterial;
    GXPushMatrix();
    Model* model = CockpitCurrentModel();
    if (model && model->nodes) {
      // Set before the passes below on whichever model is current, whole or damaged, since each
      // has its own root node.
      model->nodes[0].partId = kPartAnglesOnly;
      GXPushMatrix();
      ModelDrawEntity(p, model, 0);
      if (p->damagePercent > 0) ModelDrawEntity(p, model, 1);
      ModelDrawEntity(p, model, 2);
      GXPopMatrix();
    }
    GXPopMatrix();
    GXEndFrame();
  }
  ViewDrawPopup();
  CockpitDrawPopupGaugesFw190();
}

// Uses the cockpit's own light and material, so the pop-up instruments match those on the panel.
void CockpitDrawPopupGaugesFw190() {
  CockpitDrawPopupRow(CockpitLight, CockpitMaterial, CockpitPopupScales, CockpitPopupGaugeHookFw190);
}
