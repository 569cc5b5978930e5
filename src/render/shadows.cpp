// Ground shadows of aircraft and stores.
#include "render/shadows.h"

#include <cmath>

#include "flight/collide.h"
#include "gx/gxtex.h"
#include "render/defaultdraw.h"
#include "render/drawnode.h"
#include "render/kinds/aircraftrows.h"
#include "render/model.h"
#include "render/partnames.h"
#include "render/sceneview.h"
#include "sky/sky.h"
#include "world/classes.h"
#include "world/terrain.h"

// Draws the flattened ground shadows of aircraft and stores. ShadowDrawEntity runs the work:
// ShadowPrepare projects the object from a light at height 1000 onto the terrain and works out
// flip and scales, then ShadowDrawModel walks the shadow model through DrawNode, once for pass 4
// and once for pass 5. ShadowState and the entity's own shadow fields carry the results from
// preparation to drawing. Preparing the second model reuses the ground, normal and shadow point
// left by the first, so the first must be prepared before it for the same entity.
const GXMaterial PartMaterialShadow = {{0, 0, 0.001f, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 20.0f};
float ShadowAlphaTable[800];
ShadowStateRecord ShadowState = {};

namespace {

using namespace aircraftrules;
using namespace aircraftrules::rows;

constexpr float kPi = 3.14159265f;
constexpr float kDegreesPerRadian = 57.29578f;
constexpr uint32_t kP38 = 0x1001;
constexpr uint32_t kNeverDrawn = 0x1fe0000;

// The parts of an aircraft's shadow, by the damage of its area: intact parts in pass 4, the
// damaged look in pass 5.
const Rule kShadowIntact[] = {
    ById(123, Store(nullptr)), ById(133, Store(nullptr)), ById(171, Store(nullptr)), ById(172, Store(nullptr)),
    ById(173, Store(nullptr)), ById(183, Store(nullptr)), ById(184, Store(nullptr)), ById(185, Store(nullptr)),
    ById(1, Band(nullptr, F::LeftAileron, 40, 100)),
    ById(2, Band(nullptr, F::RightAileron, 40, 100)),
    ById(24, Band(nullptr, F::LeftElevator, 40, 100)),
    ById(25, Band(nullptr, F::RightElevator, 40, 100)),
    ById(64, Test(nullptr, Gt(F::Fuselage, 40), 1, 3)),
    ById(0x10023, Answer(nullptr, 1)), ById(0x10024, Answer(nullptr, 1)), ById(391, Answer(nullptr, 1)),
    ById(0x10037, Band(nullptr, F::Tail, 40, 100)),
    ById(0x10039, Band(nullptr, F::Fuselage, 40, 100)),
    ById(0x1003B, Band(nullptr, F::Fuselage, 40, 100)),
    ById(0x10075, Band(nullptr, F::LeftStab, 40, 100)),
    ById(0x10076, Band(nullptr, F::RightStab, 40, 100)),
    ById(0x1009B, Test(nullptr, Lt(F::Fuselage, 80), 3, 0)),
    ById(0x100A0, PropStatic(nullptr, 0)),
    ById(0x100C3, Band(nullptr, F::RudderDamage, 40, 100)),
    ById(0x1014D, Band(nullptr, F::Fin, 40, 100)),
    ById(0x1014E, Band(nullptr, F::LeftWing, 40, 95)),
    ById(0x1014F, Band(nullptr, F::RightWing, 40, 95)),
    ById(0x10175, Band(nullptr, F::LeftWing, 40, 75)),
    ById(0x10176, Band(nullptr, F::RightWing, 40, 75)),
};
const Rule kShadowDamaged[] = {
    ById(1, Band(nullptr, F::LeftAileron, 40, 100)),
    ById(2, Band(nullptr, F::RightAileron, 40, 100)),
    ById(24, Band(nullptr, F::LeftElevator, 40, 95)),
    ById(25, Band(nullptr, F::RightElevator, 40, 95)),
    ById(64, TestBoth(nullptr, Gt(F::Fuselage, 40), Lt(F::Fuselage, 60), 3, 1)),
    ById(0x10037, Test(nullptr, Le(F::Tail, 40), 2, 3)),
    ById(0x10039, Test(nullptr, Le(F::Fuselage, 40), 2, 3)),
    ById(0x1003B, Band(nullptr, F::Fuselage, 40, 120)),
    ById(0x10075, Band(nullptr, F::LeftStab, 40, 100)),
    ById(0x10076, Band(nullptr, F::RightStab, 40, 100)),
    ById(0x1009B, Answer(nullptr, 1)),
    ById(0x100C3, Band(nullptr, F::RudderDamage, 40, 95)),
    ById(0x1014D, Band(nullptr, F::Fin, 40, 100)),
    ById(0x1014E, Band(nullptr, F::LeftWing, 40, 95)),
    ById(0x1014F, Band(nullptr, F::RightWing, 40, 95)),
    ById(0x10175, Band(nullptr, F::LeftWing, 40, 75)),
    ById(0x10176, Band(nullptr, F::RightWing, 40, 75)),
};
// Both passes: the gear legs while raised, the propeller effect and glare.
const Rule kShadowBoth[] = {
    ById(0x10053, TestBoth(nullptr, Eq(F::GearCommand, 0), Eq(F::GearLeft, 100), 1, 0)),
    ById(0x10057, TestBoth(nullptr, Eq(F::GearCommand, 0), Eq(F::GearRight, 100), 1, 0)),
    ById(0x10069, TestBoth(nullptr, Eq(F::GearCommand, 0), Eq(F::GearRight, 100), 1, 0)),
    ById(0x10096, Answer(nullptr, 1)),
    ById(0x100A5, Answer(nullptr, 1)),
};
Table kShadowPass4{{RowsOf(kShadowIntact), RowsOf(kShadowBoth)}, nullptr, 0, DamFlag::None, false, false, nullptr};
Table kShadowPass5{{RowsOf(kShadowDamaged), RowsOf(kShadowBoth)}, nullptr, 1, DamFlag::None, false, false, nullptr};

bool IsAircraft(const Entity* e) { return e->ClassWord() == kClassAircraft; }

// Two straight slopes that meet at 500 m: from 0.4 on the ground down to about 0.114 at 500, then
// on to nearly zero at entry 799. Entry 250, for example, holds about 0.257.
void BuildAlphaTable() {
  for (int i = 0; i < 500; i++) ShadowAlphaTable[i] = 0.4f - 0.000571428f * static_cast<float>(i);
  float a = 0.4f - 500 * 0.000571428f;
  for (int k = 0; k < 300; k++) ShadowAlphaTable[500 + k] = a - static_cast<float>(k) * a * 0.0033333334f;
  ShadowState.tableBuilt = 1;
}

float ShadowAlpha() {
  float h = ShadowState.height;
  int i = std::isfinite(h) ? static_cast<int>(h) : 0;
  return ShadowAlphaTable[i < 0 ? 0 : (i > 799 ? 799 : i)];
}

// The placement of the shadow's root on the slope under the shadow point, with its lift above
// the ground (the flat fill of the twin-boom kind has its own lifts).
void PlaceOnGround(Entity* e, bool fill) {
  const ShadowStateRecord& s = ShadowState;
  float psi = e->attitude[0];
  const float* n = s.normal;
  // The two tilts lay the model on the slope, measured relative to the heading. On level ground,
  // normal {0, 1, 0}, a is a quarter turn and b is 0, so the Z and X turns vanish and only the
  // heading is left.
  float a = std::atan2(n[1], n[2] * std::sin(psi) - n[0] * std::cos(psi));
  float b = std::atan2(n[2] * std::cos(psi) + n[0] * std::sin(psi), n[1]);
  float lift;
  // The lift keeps the shadow clear of the ground surface. Outside api 1 it shrinks once the
  // object is within 8 m of the ground: 3.5 at 8 m, 1.775 at 6 m, and 0.05 from 4 m down.
  if (GXCurrentContext && GXCurrentContext->api == 1)
    lift = fill ? (s.projected ? 0.2f : 0.1f) : (s.projected ? 0.3f : 0.1f);
  else if (e->position[1] > s.ground + 8.0f)
    lift = fill ? (s.projected ? 3.5f : 1.3f) : (s.projected ? 3.0f : 1.3f);
  else
    lift = std::fmax(3.5f - ((s.ground + 8.0f) - e->position[1]) * 0.8625f, 0.05f);
  GXTranslate(e->shadowPoint[0], s.ground + lift, e->shadowPoint[2]);
  GXRotateY(psi);
  GXRotateX(b);
  GXRotateZ(1.5708f - a);
  if (IsAircraft(e)) {
    if (e->shadowFlip != 0) GXRotateZ(-e->shadowFlip);
    GXScale(e->shadowBank, 1.0f, e->shadowPitch);
  }
}

// The root takes the height anew, because ShadowPrepare may have moved `ground` to the shadow
// point since it set the height; the alpha read afterwards depends on it. Other parts move by
// their offset and the entity's own animation.
void NodeTransform(Entity* e, ModelNode* node) {
  if (node->partId == kPartRoot) {
    ShadowState.height = e->position[1] - ShadowState.ground;
    PlaceOnGround(e, false);
  }
  GXTranslate(node->offset[0], node->offset[1], node->offset[2]);
  if (node->partId != kPartRoot && e->animateParts) e->animateParts(e, node);
}

int NodeFilter(Entity* e, ModelNode* node, int pass, PartPostFn* post) {
  if (pass != 4 && pass != 5) return pass;
  if (!IsAircraft(e)) return 0;
  return Filter(pass == 4 ? kShadowPass4 : kShadowPass5, post, static_cast<Aircraft*>(e), node);
}

void NodePop(Entity* e) {
  GXPopState();
  GXPopMaterial();
  if (e->shadowFlip != 0) GXSetState(GX_RS_TWO_SIDED, 0);
}

void DrawNode(Entity* e, ModelNode* node, int pass, int mode) {
  for (; node; node = node->next) {
    // Skipped before any push, so nothing has to be popped; the node's children are left out with
    // it, while its siblings still draw.
    if (node->partId & kNeverDrawn) continue;
    GXPushMatrix();
    NodeTransform(e, node);
    GXPushState();
    GXSetState(GX_RS_BLEND, 2);
    GXSetState(GX_RS_TWO_SIDED, 1);
    // Depth is written only for the first model, and only with the object more than 2 m up.
    GXSetState(GX_RS_DEPTH_WRITE, ShadowState.projected && ShadowState.height > 2.0f ? 1 : 0);
    GXMaterial m = PartMaterialShadow;
    m.diffuse[3] = ShadowAlpha();
    GXPushMaterial(&m);
    PartPostFn post = nullptr;  // the store drawn on a hardpoint pops its own
    int r = NodeFilter(e, node, pass, &post);
    // An answer of 1 hides the node and its children, 2 or 3 becomes the mode for the whole
    // branch, and anything else keeps the parent's mode. Faces are drawn in mode 3 only, so a
    // branch in mode 2 is walked without drawing until a deeper node answers 3.
    int nodeMode = r == 2 || r == 3 ? r : mode;
    if (r != 1) {
      if (nodeMode == 3 && node->faceCount > 0 && !(node->partId & kPartGroup)) ModelDrawNodeGroups(node);
      DrawNode(e, node->child, pass, nodeMode);
    }
    // Runs before the pops, so it still has this node's matrix and shadow material, and it runs
    // even when the node itself was hidden.
    if (post) post(e, node, pass);
    NodePop(e);
    GXPopMatrix();
  }
}

// The flat fill between the booms of the twin-boom kind, over both boxes of its collision shape.
void DrawP38Fill(Entity* e) {
  float bank = std::fabs(e->attitude[2] * kDegreesPerRadian);
  // No fill from 80 to 100 degrees of bank, where the shape is close to edge-on: 60 draws it, 90
  // does not.
  if (e->Subtype() != kP38 || !(bank < 80.0f || bank > 100.0f)) return;
  const AircraftCollisionShape& s = CollisionAircraftShapes[CollisionAircraftIndex(kP38)];
  float minX = INFINITY, maxX = -INFINITY, minZ = INFINITY, maxZ = -INFINITY;
  // Only the x and z corners of the two boxes count, since the fill is flat; starting from
  // infinity lets the first corner set all four limits.
  for (const auto& [c, h] : {std::pair{s.wingCentre, s.wingHalf}, std::pair{s.fuselageCentre, s.fuselageHalf}})
    for (float sx : {-1.0f, 1.0f})
      for (float sz : {-1.0f, 1.0f}) {
        float x = c[0] + sx * h[0], z = c[2] + sz * h[2];
        minX = std::fmin(minX, x), maxX = std::fmax(maxX, x);
        minZ = std::fmin(minZ, z), maxZ = std::fmax(maxZ, z);
      }
  // Black, at the shadow's own alpha for that height.
  uint32_t colour = static_cast<uint32_t>(ShadowAlpha() * 255.0f) << 24;
  GXLitVertex quad[4] = {{minX, 0, minZ, 1, colour, 0, 0, 0},
                         {maxX, 0, minZ, 1, colour, 0, 1, 0},
                         {maxX, 0, maxZ, 1, colour, 0, 1, 1},
                         {minX, 0, maxZ, 1, colour, 0, 0, 1}};
  const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
  GXC* c = GXCurrentContext;
  GXPushMatrix();
  PlaceOnGround(e, true);
  GXPushState();
  // Fog goes through the context and not through GXSetState, so it is zeroed for the quad here and
  // put back from SceneFog by hand afterwards.
  if (c->SetFog) c->SetFog(0, 0, 0, 0, 0, 0, 0);
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_TWO_SIDED, 1);
  GXSetState(GX_RS_DEPTH_WRITE, 1);
  GXPushNullTexture();
  GXTLR_LitTriList(quad, 4, triangles, 6, nullptr, 1);
  GXPopTexture();
  if (c->SetFog) c->SetFog(SceneFog.mode, SceneFog.red, SceneFog.green, SceneFog.blue, 0, 0, SceneFog.density);
  GXPopState();
  GXPopMatrix();
}

// Width of a shadow model by bank in degrees. The two models trade places: at 30 the first gets
// 0.667 and the second 0.333, at 120 the first gets 0.333 and the second 0.667. Only the first
// model's branches write `flip`; for the second the caller has already set it.
float BankFactor(float r, bool second, bool p38, float& flip) {
  if (!second) {
    if (r >= 0 && r < 90) return 1 - r / 90;
    // The comma sets `flip` first and then returns the fraction after it.
    if (r >= 90 && r < 180) return flip = kPi, (r - 90) / 90;
    if (r >= 180 && r < 270) return 1 - (r - 180) / 90;
    if (r >= 270 && r < 360) return flip = kPi, (r - 270) / 90;
    return 1.0f;
  }
  // Close to edge-on the twin-boom kind's second model has a steeper ramp, over ten degrees on
  // either side: both 85 and 95 give 0.5.
  if (p38 && r >= 80 && r < 90) return (r - 80) * 0.1f;
  if (p38 && r >= 91 && r < 100) return (100 - r) * 0.1f;
  if (r >= 0 && r < 90) return r / 90;
  if (r >= 91 && r < 180) return 1 - (r - 90) / 90;
  if (r >= 181 && r < 270) return (r - 180) / 90;
  if (r >= 271 && r < 360) return 1 - (r - 270) / 90;
  return 1.0f;
}

}  // namespace

int ShadowPrepare(Entity* e, int second) {
  ShadowStateRecord& s = ShadowState;
  float distance = 0;
  EntityDistanceToEye(e, &distance);
  if (e->position[1] > 1750.0f || SkySunDown || !e->models[2] || distance > 1500.0f) return 0;
  if (!second) s.ground = TerrainHeightAt(e->position, nullptr);
  s.height = e->position[1] - s.ground;
  // The light shares the object's z, so the shadow is thrown along x alone. A sun x of 0 puts the
  // light 1000 to the low-x side, and one of about 33280 puts it straight above.
  s.light[0] = e->position[0] - (1.0f - SkySunPosition[0] * 3.0048077e-5f) * 1000.0f;
  s.light[1] = 1000.0f;
  s.light[2] = e->position[2];
  // Held below the light: the projection divides by (1000 - altitude), which is zero at the
  // light's height and turns the shadow over above it.
  if (s.height >= 800.0f || (!second && !(e->position[1] < 1000.0f))) {
    e->shadowPoint[0] = -1.0f;
    return 0;
  }
  if (!s.tableBuilt) BuildAlphaTable();
  // Stores leave with these values; for an aircraft the flip and bank scale are replaced below,
  // and the pitch scale too when the pitch is under 90 degrees.
  e->shadowFlip = e->shadowBank = e->shadowPitch = 1.0f;
  if (!second) {
    s.projected = 1;
    // Similar triangles stretch the line from the light through the object down to the ground.
    // With ground 100 and height 300, k is 900 / 600 = 1.5, so an object 1000 from the light in x
    // has its shadow 500 further on.
    float k = (1000.0f - s.ground) / ((1000.0f - s.ground) - s.height);
    for (int i = 0; i < 3; i++) e->shadowPoint[i] = s.light[i] + (e->position[i] - s.light[i]) * k;
    // The terrain at the shadow point may differ from that under the object, so ground and normal
    // are taken again there.
    s.ground = TerrainHeightAt(e->shadowPoint, s.normal);
    e->shadowPoint[1] = s.ground;
  } else {
    s.projected = 0;
  }
  if (!IsAircraft(e)) return 1;
  float flip = 0;
  if (second && e->attitude[2] > 0) flip = kPi;
  float r = std::fabs(e->attitude[2] * kDegreesPerRadian);
  e->shadowBank = BankFactor(r, second != 0, e->Subtype() == kP38, flip);
  e->shadowFlip = flip;
  float p = std::fabs(e->attitude[1] * kDegreesPerRadian);
  if (p >= 0 && p < 90) e->shadowPitch = 1 - p / 90;
  float h = s.height, bank = e->shadowBank;
  // A model too narrow to matter is dropped very high up or on the ground, and the second model is
  // not drawn at all within 5 m of the ground.
  if ((h >= 750.0f && bank <= 0.4f) || (h <= 1.0f && bank <= 0.5f) || (h <= 5.0f && second)) return 0;
  return 1;
}

void ShadowDrawModel(Entity* e, Model* model, int pass) {
  if (!model || !model->nodes) return;
  DrawNode(e, model->nodes, pass, 3);
  if (ShadowState.projected) DrawP38Fill(e);
}

void ShadowDrawEntity(Entity* e, float radius) {
  // The view test uses the shadow point and so has to follow ShadowPrepare. If the first model is
  // refused the second is not tried, as it relies on what a full first preparation leaves.
  if (!e->models[2] || !ShadowPrepare(e, 0) || !GXSphereInView(e->shadowPoint, radius)) return;
  ShadowDrawModel(e, e->models[2], 4);
  ShadowDrawModel(e, e->models[2], 5);
  // This overwrites the height, scales and flip, so both passes of the first model must be
  // finished by now.
  if (!e->models[3] || !ShadowPrepare(e, 1)) return;
  ShadowDrawModel(e, e->models[3], 4);
  ShadowDrawModel(e, e->models[3], 5);
}
