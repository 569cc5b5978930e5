// Propellers and the gunsight glass.
#include "render/props.h"

#include <cmath>

#include "app/clock.h"
#include "app/config.h"
#include "gx/gxtex.h"
#include "render/defaultdraw.h"
#include "render/devicecaps.h"
#include "render/drawnode.h"
#include "views/vieweye.h"
#include "views/viewstate.h"
#include "world/classes.h"

const GXMaterial PartMaterialGunsight = {{0, 0, 0, 0}, {0, 0, 0, 1.0f}, {0, 0, 0, 0}, {1.0f, 1.0f, 0.8f, 0}, 0};

PropAnglesRecord PropAngles = {0, 0};

namespace {

constexpr float kDegrees = 0.017453292f;

float Rpm(const Aircraft* a, int engine) { return a->engines[engine >= 0 && engine < 4 ? engine : 0].rpm; }

// Held to one turn: the angles used to grow without end, and a float that large no longer
// changes by a step of a few degrees, so the blades stood still after a long flight.
float Wrap(float degrees) {
  if (!std::isfinite(degrees)) return 0;
  float w = std::fmod(degrees, 360.0f);
  return w < 0 ? w + 360.0f : w;
}

// A copy of the current material with its alpha, then the blending states of see-through parts.
void PushFaded(float alpha, int blend) {
  GXMaterial m = *GXCurrentContext->currentMaterial;
  m.diffuse[3] = alpha;
  GXPushMaterial(&m);
  GXPushState();
  GXSetState(GX_RS_BLEND, blend);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
}

}  // namespace

// Hidden above 100 RPM, not from 100 on: the turning blades start above 100, and at exactly
// 100 the propeller would otherwise vanish altogether.
int PropStaticHidden(PartPostFn*, Aircraft* a, int engine) { return Rpm(a, engine) > 100.0f ? 1 : 0; }

void PropBladeSpin(Aircraft* a, ModelNode*, int engine, int direction) {
  const AircraftEngine& e = a->engines[engine >= 0 && engine < 4 ? engine : 0];
  if (e.propDamage < 100.0f && SimClock.scaledStep > 0) PropAngles.blade = Wrap(PropAngles.blade + 0.07f * e.rpm);
  if (!a->flightStep) return;
  float s = direction ? 1.0f : -1.0f, b = direction ? 0.0f : 22.0f;
  GXRotateZ((PropAngles.blade * s + b) * kDegrees);
}

float PropDiscStep(float rpm) {
  float step = rpm < 1800.0f ? 44.0f - 0.02f * rpm : (rpm < 2200.0f ? 80.0f - 0.04f * rpm : 36.0f - 0.02f * rpm);
  return step * 0.35f;
}

void PropDiscSpin(Aircraft* a, ModelNode*, int engine, int direction) {
  float step = PropDiscStep(Rpm(a, engine));
  float s = direction ? 1.0f : -1.0f, b = direction ? 0.0f : 22.0f;
  GXRotateZ((b + PropAngles.disc) * s * kDegrees);
  if (SimClock.scaledStep > 0) PropAngles.disc = Wrap(PropAngles.disc + step);
}

int PropBladesFade(PartPostFn* post, Aircraft* a, int engine) {
  float rpm = Rpm(a, engine);
  if (!(rpm > 100.0f)) return 1;
  float alpha = 100.0f / (rpm - 99.0f);
  if (alpha < 0.001f) return 1;
  if (alpha < 0.2f && !SceneFadesTextures(GXCurrentContext)) return 1;
  PushFaded(alpha, 2);
  if (post) *post = PartHookPopTranslucent;
  return 3;
}

void PropDiscDraw(Aircraft* a, ModelNode* node, int blades, int allied) {
  GXC* c = GXCurrentContext;
  bool alphaTextures = SceneTranslucentTextures(c);
  if (!SceneCanBlend(c)) return;
  if (ViewMain.mode == 6 && !alphaTextures) return;
  float rpm = a->engines[0].rpm;
  if (ConfigValues.effectDetail < 2 || !(rpm > 100.0f)) return;
  float alpha = (1.0f - 1.0f / (rpm - 99.0f)) * 100.0f;
  alpha = (alpha < 0 ? 0 : (alpha > 1.0f ? 1.0f : alpha)) * 0.8f;
  if (alpha < 0.004f) return;
  const char* texture;
  int kind;
  if (alphaTextures) {
    texture = blades == 4 ? "Prp4Clr1Lo" : (allied ? "Prp3ClrLo" : "PrpGerClrLo");
    kind = 67;
    PushFaded(alpha, 2);
  } else {
    texture = allied ? "prp4" : "prpNazi2";
    kind = 37;
    PushFaded(1.0f, 1);
  }
  GXPushTextureByName(texture, kind, 3);
  ModelDrawNodeMesh(node);
  GXPopTexture();
  PartHookPopTranslucent(nullptr, nullptr, 0);
}

void PartDrawGunsight(Aircraft*, ModelNode* node) {
  if (!SceneCanBlend(GXCurrentContext)) return;
  GXPushMaterial(&PartMaterialGunsight);
  GXPushState();
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXPushTextureByName("Gunsight", 67, 3);
  ModelDrawNodeMesh(node);
  GXPopTexture();
  PartHookPopTranslucent(nullptr, nullptr, 0);
}
