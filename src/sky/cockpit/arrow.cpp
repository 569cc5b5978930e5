// The direction arrow of the cockpit views: at the edge of the picture, pointing toward the
// view target, larger the further the target lies from straight ahead.
#include <cmath>

#include "app/config.h"
#include "app/maths.h"
#include "render/drawtree.h"
#include "render/model.h"
#include "render/sceneview.h"
#include "sky/cockpit.h"
#include "sky/cockpit/cockpitframe.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"

namespace {
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2 * 3.1415927f;
}  // namespace

void CockpitArrowPlace(float w, float* x, float* y) {
  constexpr float k = 1.273885f;
  if (w <= 0.785f) *x = -0.49f * k * w, *y = 0.35f;
  else if (w <= 2.355f) *x = -0.49f, *y = 0.35f * k * (1.57f - w);
  else if (w <= 3.925f) *x = -0.49f * k * (kPi - w), *y = -0.35f;
  else if (w < 5.495f) *x = 0.49f, *y = -0.35f * k * (4.71f - w);
  else *x = 0.49f * k * (kTwoPi - w), *y = 0.35f;
}

void CockpitDrawTargetArrow() {
  Aircraft* p = PlayerAircraft;
  Entity* target = ViewTarget;
  GXC* c = GXCurrentContext;
  if (!ConfigValues.directionIndicator || !target || !p || !c || (ViewMain.mode != 6 && ViewMain.mode != 11)) return;
  CockpitForgetLastTexture();
  CockpitProjection();
  SceneSetLightAhead(0, &NoCockpitLight);
  GXSetState(GX_RS_BLEND, 0);
  GXSetState(GX_RS_ADDRESS_U, 1);
  GXSetState(GX_RS_ADDRESS_V, 1);
  GXMatrixMode(1);
  GXSetCamera(0, 0, 1, 0, 0, kPi);
  GXMatrixMode(0);
  CockpitDrawingStates();
  if (c->currentMaterial) *c->currentMaterial = NoCockpitMaterial;
  GXPushMatrix();
  float d[3], o[3];
  for (int i = 0; i < 3; i++) d[i] = p->position[i] - target->position[i];
  MathWorldToBody(p->attitude, d, o);
  float w = MatWrapAngle(std::atan2(o[0], o[1]) + kPi);
  float x, y;
  CockpitArrowPlace(w, &x, &y);
  GXTranslate(x, y, 0);
  GXRotateZ(w);
  float n[3] = {o[0], o[1], o[2]};
  GXVecNormalize(n);
  float a = GXVecLength(n);
  float m[3] = {n[0], n[1], n[2] - 1};
  float b = GXVecLength(m);
  float phi = b == 0 ? 0 : std::acos((b * b - 1 - a * a) / (2 * a));
  phi = MatWrapAngle(phi);
  if (phi > kPi) phi = kTwoPi - phi;
  float s = (kPi - phi) * 0.3703704f + 0.7f;
  GXScale(s, s, s);
  // With the player and the target at one point the direction is not a number: no arrow.
  Model* arrow = CockpitModelSet.arrow;
  if (std::isfinite(phi) && phi > 0.43f && arrow && arrow->nodes) ModelDrawTree(arrow->nodes, nullptr, nullptr, arrow);
  GXPopMatrix();
  GXEndFrame();
}
