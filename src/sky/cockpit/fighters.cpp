// The cockpit frames of the P-47, P-51, P-38, Me 262, Bf 109 and Spitfire: one frame layout,
// each aircraft its light, material, gun-flash lights and front-view sight.
#include <algorithm>

#include "app/config.h"
#include "render/drawtree.h"
#include "render/model.h"
#include "render/partnames.h"
#include "render/props.h"
#include "render/sceneview.h"
#include "sky/cockpit.h"
#include "sky/cockpit/cockpitframe.h"
#include "sky/screenfx.h"
#include "sky/vfx.h"
#include "views/popup.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {

// A directional cockpit light from its ambient, diffuse, specular and direction.
constexpr GXLight Light(float a0, float a1, float a2, float a3, float d0, float d1, float d2, float s, float sa,
                        float x, float y, float z, float intensity) {
  // The zeros after the specular colour are the position; x, y and z fill the direction. The
  // diffuse alpha is fixed at 1, and s serves three specular channels.
  return GXLight{1, {a0, a1, a2, a3}, {d0, d1, d2, 1}, {s, s, s, sa}, {0, 0, 0, 0}, {x, y, z, 0},
                 0, 0, {0, 0, 0}, {0, 0}, intensity, 4};
}

// One gun-flash light: the ids of the guns that feed it, their number, its point and the name of
// its model part. DrawCockpit turns the name into a part id.
struct FlashGroup {
  const int* guns;
  int count;
  float point[4];
  const char* part;
};

// All that differs between the six aircraft drawn here. Render and its helpers hold the common
// steps, so a change to one aircraft belongs in its row and a change to the layout in the helpers.
struct FighterCockpit {
  GXLight light;
  GXMaterial material;
  float flashAttenuation;
  FlashGroup flash[3];
  float frontY, frontZ;   // the front view's camera
  bool overlays;          // runs the blackout and glare steps; the pop-up view waits for them
  bool sway;              // the front view's sight sways with the load
  bool gunsightProp;      // the front view's sight drawn as the aircraft's gunsight part
  void (*popupGauges)();
  void (*front)();
};

// Gun ids for each flash group. The rows below hold bare pointers, so the count beside each
// pointer must match the length of its list here.
constexpr int kMe109A[] = {1, 3}, kMe109B[] = {0}, kMe109C[] = {2, 4};
constexpr int kMe262A[] = {1, 0}, kMe262C[] = {2, 3};
constexpr int kP38A[] = {2, 1}, kP38C[] = {3, 4};
constexpr int kP47A[] = {5, 6, 4, 7}, kP47C[] = {2, 1, 3, 0};
constexpr int kP51A[] = {2, 1, 0}, kP51C[] = {5, 4, 3};
constexpr int kSpitA[] = {4, 1, 0}, kSpitC[] = {5, 2, 3};
// Fills an unused place, because every row passes exactly three groups; its null name becomes part
// id 0.
constexpr FlashGroup kNone = {nullptr, 0, {0, 0, 0, 0}, nullptr};

// The one row that uses the middle flash group, for its single gun 0.
const FighterCockpit kMe109 = {
    Light(0.5f, 0.5f, 0.5f, 1, 1, 1, 1, 0.2f, 0.3f, 0, -1, 0.1f, 0.7f),
    {{0.5f, 0.5f, 0.6f, 1}, {0.7f, 0.7f, 0.6f, 1}, {0.15f, 0.15f, 0.15f, 1}, {0.2f, 0.2f, 0.2f, 0}, 11},
    0.04f,
    {{kMe109A, 2, {-15, 3, 3, 1}, "FuseFntGunExstLft"},
     {kMe109B, 1, {0, 0.6f, 1, 1}, "FuseCtrGunExst"},
     {kMe109C, 2, {15, 3, 3, 1}, "FuseFntGunExstLft"}},
    0.0051f, -0.36f, true, false, false, CockpitDrawPopupGauges, CockpitRenderFrontMe109};
// The one row with overlays off: its cockpit frame skips the blackout and glare steps, and the
// pop-up view is never held back.
const FighterCockpit kMe262 = {
    Light(0.5f, 0.5f, 0.5f, 0, 0.9f, 0.8f, 0.8f, 0, 1, 0.61f, -1, 0, 0.81f),
    {{0.4f, 0.4f, 0.5f, 1}, {0.5f, 0.5f, 0.4f, 1}, {0.1f, 0.1f, 0.1f, 0.8f}, {0.2f, 0.2f, 0.2f, 0}, 11},
    0.03f,
    {{kMe262A, 2, {-16, 0, 16, 1}, "FuseCtrGunExstFntLft"}, kNone,
     {kMe262C, 2, {16, 0, 16, 1}, "FuseCtrGunExstFntRgt"}},
    0.006f, -0.55f, false, false, false, CockpitDrawPopupGauges, CockpitRenderFrontMe262};
const FighterCockpit kP38 = {
    Light(0.4f, 0.4f, 0.4f, 0, 1, 1, 1, 0.2f, 0.3f, 0, -1, 0.1f, 0.7f),
    {{0.5f, 0.5f, 0.5f, 1}, {0.68f, 0.68f, 0.58f, 1}, {0.12f, 0.12f, 0.12f, 1}, {0.1f, 0.1f, 0.1f, 0}, 20},
    0.06f,
    {{kP38A, 2, {-14, 0, 0, 1}, "FuseCtrGunExstFntLft"}, kNone,
     {kP38C, 2, {14, 0, 0, 1}, "FuseCtrGunExstFntRgt"}},
    0.004f, -0.46f, true, true, false, CockpitDrawPopupGauges, CockpitRenderFrontP38};
// The one row whose sight goes through PartDrawGunsight instead of the tree drawer with the gauge
// hook.
const FighterCockpit kP47 = {
    Light(0.5f, 0.5f, 0.6f, 0, 1, 1, 1, 0.2f, 0.3f, 0, -1, 0.1f, 0.7f),
    {{0.5f, 0.5f, 0.46f, 1}, {0.8f, 0.8f, 0.7f, 1}, {0.16f, 0.16f, 0.15f, 1}, {0.23f, 0.23f, 0.22f, 0}, 11},
    0.04f,
    {{kP47A, 4, {0, 4, 9.5f, 1}, "WingLftGunExst01"}, kNone, {kP47C, 4, {0, 4, 9.5f, 1}, "WingRgtGunExst01"}},
    0.004f, -0.35f, true, true, true, CockpitDrawPopupGauges, CockpitRenderFrontP47};
const FighterCockpit kP51 = {
    Light(0.6f, 0.6f, 0.65f, 1, 1, 1, 1, 0.2f, 0.3f, 0, -1, 0.1f, 0.7f),
    {{0.5f, 0.5f, 0.6f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0.15f, 0.15f, 0.15f, 1}, {0.2f, 0.2f, 0.2f, 0}, 9},
    0.008f,
    {{kP51A, 3, {0, 0, 8, 1}, "WingLftGunExst02"}, kNone, {kP51C, 3, {0, 0, 8, 1}, "WingRgtGunExst02"}},
    -0.0062f, -0.355f, true, true, false, CockpitDrawPopupGauges, CockpitRenderFrontP51};
// The light and material here also serve the Spitfire's pop-up instruments, so changing them
// alters both pictures.
const FighterCockpit kSpitfire = {
    Light(0, 0, 0, 0, 1, 1, 1, 0.2f, 0.3f, 0, -1, 0.1f, 0.7f),
    {{0.7f, 0.7f, 0.6f, 1}, {0.6f, 0.6f, 0.5f, 1}, {0.3f, 0.3f, 0.3f, 1}, {0.3f, 0.3f, 0.3f, 0}, 20},
    0.04f,
    {{kSpitA, 3, {0, 0, 9, 1}, "WingLftGunExst01"}, kNone, {kSpitC, 3, {0, 0, 9, 1}, "WingRgtGunExst01"}},
    0.006f, -0.39f, true, true, false, CockpitDrawPopupGaugesSpitfire, CockpitRenderFrontSpitfire};

// Overwrites the context's current material in place; without a context or a material nothing
// happens.
void SetMaterial(const GXMaterial& m) {
  if (GXC* c = GXCurrentContext; c && c->currentMaterial) *c->currentMaterial = m;
}

// The view matrix turned by the look offsets and the head's shake.
void TurnHead() {
  // One shake angle goes into both pitch and yaw, so the head shakes along a diagonal.
  float s = CockpitShakeAngle();
  // Matrix mode 1 is left selected on return: callers add their camera to the same matrix and must
  // then go back to mode 0 before drawing.
  GXMatrixMode(1);
  GXRotateX(HeadPitch + s);
  GXRotateY(s - HeadYaw);
}

void BlendOffAddressWrap() {
  GXSetState(GX_RS_BLEND, 0);
  GXSetState(GX_RS_ADDRESS_U, 1);
  GXSetState(GX_RS_ADDRESS_V, 1);
}

// The front view without cockpit: the sight alone.
void DrawFront(const FighterCockpit& k, Aircraft* p) {
  // The sway reads the player's loads and the gunsight part needs the aircraft, so without a
  // player no frame is begun.
  if (!p) return;
  CockpitForgetLastTexture();
  CockpitProjection();
  SceneSetLightAhead(0, &NoCockpitLight);
  BlendOffAddressWrap();
  TurnHead();
  GXSetCamera(0, k.frontY, k.frontZ, 0, 0, 0);
  GXMatrixMode(0);
  CockpitDrawingStates();
  SetMaterial(NoCockpitMaterial);
  GXPushMatrix();
  // The sight rests at centre with no side load and a normal load of 1. At a normal load of 4 it
  // drops by 3 / 180, about 0.017; the limits are met at a side load of 0.832 and at normal loads
  // of 8.2 and -6.2.
  if (k.sway)
    GXTranslate(std::clamp(p->loads[1] / 13, -0.064f, 0.064f), std::clamp(-(p->loads[2] - 1) / 180, -0.04f, 0.04f), 0);
  if (Model* sight = CockpitModelSet.target; sight && sight->nodes) {
    if (k.gunsightProp) PartDrawGunsight(p, sight->nodes);
    else ModelDrawTree(sight->nodes, nullptr, CockpitPopupGaugeHook, sight);
  }
  GXPopMatrix();
  GXEndFrame();
}

// The cockpit model of view 6; true when the overlays hide the pop-up view.
bool DrawCockpit(const FighterCockpit& k, Aircraft* p) {
  CockpitProjection();
  // At detail 0 the light goes through SceneSetLightAhead, as in the front views; at other
  // settings the row's light is set directly.
  if (ConfigValues.objectDetail != 0) GXSetLight(0, &k.light);
  else SceneSetLightAhead(0, &k.light);
  BlendOffAddressWrap();
  TurnHead();
  float eye[3];
  CockpitEyePosition(eye);
  // The view angles go in reverse order, with index 0 last and negated; the eye offset has already
  // been turned by the aircraft's attitude.
  GXSetCamera(eye[0], eye[1], eye[2], ViewMain.angles[2], ViewMain.angles[1], -ViewMain.angles[0]);
  GXMatrixMode(0);
  CockpitDrawingStates();
  SetMaterial(k.material);
  GXPushMatrix();
  Model* model = CockpitCurrentModel();
  if (model && model->nodes) {
    // Written on each draw because CockpitCurrentModel can switch to the damaged model in
    // mid-flight, and that model has a root node of its own.
    model->nodes[0].partId = kPartAnglesOnly;
    GunFlashLightDef defs[3];
    for (int i = 0; i < 3; i++) {
      const FlashGroup& f = k.flash[i];
      defs[i] = {f.guns, f.count, {f.point[0], f.point[1], f.point[2], f.point[3]},
                 f.part ? PartIdFromName(f.part) : 0};
    }
    // The flash lights must be set before the model passes they light and taken off after the last
    // one, so the push and pop enclose all three.
    VfxPushGunFlashLights(p, model, 1.0f, k.flashAttenuation, defs);
    GXPushMatrix();
    ModelDrawEntity(p, model, 0);
    // Pass 1 is drawn for a damaged aircraft alone, and between passes 0 and 2.
    if (p->damagePercent > 0) ModelDrawEntity(p, model, 1);
    ModelDrawEntity(p, model, 2);
    VfxPopGunFlashLights();
    GXPopMatrix();
  }
  GXPopMatrix();
  // The overlays run after the model, inside the same frame, so they lie over the cockpit. The
  // flags returned below are read after this update and so describe the current picture.
  if (k.overlays) {
    ScreenFxUpdateBlackout();
    ScreenFxSunGlare();
  }
  GXEndFrame();
  return k.overlays && (ScreenFxState.redoutActive || ScreenFxState.blackoutActive || SunGlareFlag);
}

// Modes other than 6 and 11 draw no cockpit or sight but still reach the pop-up view and the
// instrument row; the row makes its own test for mode 12.
void Render(const FighterCockpit& k) {
  Aircraft* p = PlayerAircraft;
  if (!p) return;
  bool hidePopup = false;
  if (ViewMain.mode == 11) k.front();
  else if (ViewMain.mode == 6) hidePopup = DrawCockpit(k, p);
  // A running redout, blackout or glare holds back the pop-up view, which would otherwise be drawn
  // on top of it. The instruments are drawn either way.
  if (!hidePopup) ViewDrawPopup();
  k.popupGauges();
}

}  // namespace

// Indexed by the value in PopupGaugeSlots: a slot holding 3 draws the horizon at 0.64 of its size.
// Entry 0 belongs to the empty slot and is not read.
const float CockpitPopupScalesShared[7] = {0, 1, 1, 0.64f, 1, 0.91f, 0.89f};
const float CockpitPopupScalesSpitfire[7] = {0, 0.93f, 0.86f, 0.89f, 0.83f, 0.91f, 0.87f};

void CockpitDrawPopupGauges() {
  CockpitDrawPopupRow(NoCockpitLight, NoCockpitMaterial, CockpitPopupScalesShared, CockpitPopupGaugeHook);
}
// The Spitfire has its own scales and needle hook; the other aircraft in the table share
// CockpitDrawPopupGauges.
void CockpitDrawPopupGaugesSpitfire() {
  CockpitDrawPopupRow(kSpitfire.light, kSpitfire.material, CockpitPopupScalesSpitfire, CockpitPopupGaugeHookSpitfire);
}
// The values the pop-up instruments would show: the drawers read the aircraft themselves, so
// there is nothing to keep.
void CockpitPopupGaugeValues() {}

// These wrappers give each row a plain function without arguments, the form that the front pointer
// in the table needs. DrawFront does the null test for the player.
void CockpitRenderFrontP47() { DrawFront(kP47, PlayerAircraft); }
void CockpitRenderFrontP51() { DrawFront(kP51, PlayerAircraft); }
void CockpitRenderFrontP38() { DrawFront(kP38, PlayerAircraft); }
void CockpitRenderFrontMe262() { DrawFront(kMe262, PlayerAircraft); }
void CockpitRenderFrontMe109() { DrawFront(kMe109, PlayerAircraft); }
void CockpitRenderFrontSpitfire() { DrawFront(kSpitfire, PlayerAircraft); }

// CockpitRender picks one of these by cockpit kind; each hands its own row to the common Render.
void CockpitRenderP47() { Render(kP47); }
void CockpitRenderP51() { Render(kP51); }
void CockpitRenderP38() { Render(kP38); }
void CockpitRenderMe262() { Render(kMe262); }
void CockpitRenderMe109() { Render(kMe109); }
void CockpitRenderSpitfire() { Render(kSpitfire); }
