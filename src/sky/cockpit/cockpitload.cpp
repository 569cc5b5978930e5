// The cockpit set-up: the models of the player's type, the renderer of each cockpit kind and
// the pilot's eye inside the cockpit.
#include <cstdio>
#include <string>

#include "app/config.h"
#include "app/maths.h"
#include "render/model.h"
#include "sky/cockpit.h"
#include "sky/screenfx.h"
#include "sky/vfx.h"
#include "views/input.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"
#include "world/types.h"

uint8_t CockpitKind = 0;
CockpitModelSetRecord CockpitModelSet = {};
int PopupGaugeSlots[3] = {0, 0, 0};

namespace {

enum : uint32_t {
  kTypeP51 = 4096, kTypeP38 = 4097, kTypeP47 = 4098, kTypeBf109 = 4099, kTypeMe262 = 4100, kTypeFw190 = 4101,
  kTypeSpitfire = 4108,
};

const char* const kSetA[6] = {"SAAirSpeed.q5d", "SAAltimeter.q5d", "P51ArtifHorizon.q5d",
                              "P51RadioCompas.q5d", "P51Vsi.q5d", "P51Tach.q5d"};
const char* const kSetF[6] = {"FAirSpeed.q5d", "FAltimeter.q5d", "FArtifHorizon.q5d",
                              "FRadioCompas.q5d", "FVsi.q5d", "FRPM.q5d"};
const char* const kSetS[6] = {"SAirSpeed.q5d", "SAltimeter.q5d", "SArtifHorizon.q5d",
                              "SRadioCompas.q5d", "SVsi.q5d", "SRPM.q5d"};

// The eye constants of a type: sideways, up, fore, and the drop per g above 1 g.
struct EyeRow {
  float c0, c1, c2, k;
};

EyeRow EyeConstants(uint32_t type) {
  switch (type) {
    case kTypeP51: return {-0.01632f, 1.0672f, -1.188f, 0.0022727272f};
    case kTypeP38: return {0, 1.2f, 0.73f, 0.0022727272f};
    case kTypeP47: return {0.002f, 1.869f, -1.24f, 0.0022727272f};
    case kTypeBf109: return {0.002f, 1.15f, -0.56f, 0.0022727272f};
    case kTypeMe262: return {0.024f, 1.6f, -0.29f, 0.0020833334f};
    case kTypeFw190: return {0.055f - 0.036f, 1.53f, -2.02f, 0.0022727272f};
    case kTypeSpitfire: return {-0.004f, 1.16f, -1.33f, 0.0022727272f};
    default: return {0, 1.31f, -1.38f, 0.0022727272f};
  }
}

// A model through the cache; a model that cannot be loaded is left null (and is not drawn)
// with a line on the error output, where the cache alone would end the program.
Model* Load(const char* name, float scale) {
  std::string error;
  Model* m = ModelTryLoad(name, scale, &error);
  if (!m) std::fprintf(stderr, "cockpit: model \"%s\" not loaded: %s\n", name, error.c_str());
  return m;
}

}  // namespace

CockpitModelNames CockpitModelsFor(uint32_t type, int objectDetail) {
  CockpitModelNames n{};
  const char* const* set = kSetA;
  switch (type) {
    case kTypeP47:
      n = {1, objectDetail < 3 ? "P47cockpitlo.q5d" : "P47cockpit.q5d", "damp47cockpit.q5d", {}};
      break;
    case kTypeP38: n = {3, "P38cockpit.q5d", "damp38cockpit.q5d", {}}; break;
    case kTypeMe262: n = {4, "me262cockpit.q5d", "damme262cockpit.q5d", {}}; break;
    case kTypeBf109: n = {5, "me109cockpit.q5d", "damme109cockpit.q5d", {}}; break;
    case kTypeFw190:
      n = {6, objectDetail < 3 ? "FW190cockpitlo.q5d" : "FW190cockpit.q5d", "damfw190cockpit.q5d", {}};
      set = kSetF;
      break;
    case kTypeSpitfire:
      n = {7, "spitcockpit.q5d", "damspitcockpit.q5d", {}};
      set = kSetS;
      break;
    default: n = {2, "P51cockpit.q5d", "damp51cockpit.q5d", {}}; break;
  }
  for (int i = 0; i < 6; i++) n.instruments[i] = set[i];
  return n;
}

void CockpitLoad() {
  // Without a player aircraft there is no type to choose by: nothing changes.
  Aircraft* p = PlayerAircraft;
  if (!p) return;
  CockpitModelSetRecord set{};
  set.arrow = Load("cpitarrow.q5d", 1.0f);
  uint32_t type = p->type ? p->type->subtype : 0;
  CockpitModelNames names = CockpitModelsFor(type, ConfigValues.objectDetail);
  float scale = ConfigValues.realSize ? 1.0f : 1.65f;
  set.cockpit = Load(names.cockpit, scale);
  set.damagedCockpit = Load(names.damagedCockpit, scale);
  set.target = Load("target.q5d", 1.0f);
  Model** instruments[6] = {&set.airspeed, &set.altimeter, &set.horizon, &set.radioCompass, &set.verticalSpeed, &set.rpm};
  for (int i = 0; i < 6; i++) *instruments[i] = Load(names.instruments[i], 1.0f);
  CockpitModelSet = set;
  CockpitKind = names.kind;
  ViewTarget = nullptr;
  PopupViewedEntity = nullptr;
  ViewPadlock = 0;
  HeadYaw = HeadPitch = 0;
  // The overlays start idle in every flight: a blackout running when the last flight ended
  // would otherwise open this one.
  ScreenFxReset();
}

Model* CockpitCurrentModel() {
  Aircraft* p = PlayerAircraft;
  if (!p) return nullptr;
  float limit = CockpitKind == 6 ? 30.0f : 10.0f;
  return p->damage.fuselage + p->damage.tail > limit ? CockpitModelSet.damagedCockpit : CockpitModelSet.cockpit;
}

int CockpitFindNodeOffset(uint32_t partId, float out[3]) {
  Model* m = CockpitCurrentModel();
  if (!m || !m->nodes) return 0;
  return ModelFindNodeOffset(m->nodes, partId, 1, out);
}

void CockpitRender() {
  switch (CockpitKind & 0xFF) {
    case 1: CockpitRenderP47(); break;
    case 2: CockpitRenderP51(); break;
    case 3: CockpitRenderP38(); break;
    case 4: CockpitRenderMe262(); break;
    case 5: CockpitRenderMe109(); break;
    case 6: CockpitRenderFw190(); break;
    case 7: CockpitRenderSpitfire(); break;
    default: break;
  }
}

void CockpitEyeOffset(uint32_t type, const float loads[3], const float angles[3], float out[3]) {
  const float* seat = SeatOffsetTable[SeatOffsetIndex(type)];
  EyeRow c = EyeConstants(type);
  out[0] = seat[2] + loads[1] * 0.11111111f + c.c0;
  out[1] = seat[1] + c.c1 - (loads[2] - 1.0f) * c.k;
  out[2] = seat[0] + c.c2 + loads[0] * 0.025f;
  if (ConfigValues.realSize)
    for (int i = 0; i < 3; i++) out[i] *= 0.6060606f;
  MatRotation m;
  MatIdentity(&m);
  MatRotateYXZ(&m, -angles[1], -angles[2], angles[0]);
  MatTransformPoint(out, &m);
}

void CockpitEyePosition(float out[3]) {
  const Aircraft* p = PlayerAircraft;
  if (!p) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  CockpitEyeOffset(p->type ? p->type->subtype : 0, p->loads, p->attitude, out);
}
