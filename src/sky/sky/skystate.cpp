// The sky's state and what its drawers share: gamma and packing of sky colours, the body
// camera, the sprite quad and the fog bracket.
#include <cmath>

#include "render/scenebounds.h"
#include "render/sceneview.h"
#include "sky/sky.h"
#include "sky/sky/skydraw.h"
#include "sky/skybright.h"

SkyStateRecord SkyState;

// Both names alias fields of SkyState, so readers see each update without a copy, and a write
// through SkySunDown changes moonShown.
float* const SkySunPosition = SkyState.sunPosition;
int& SkySunDown = SkyState.moonShown;

float SkySceneBrightness() { return SkyState.horizon[1]; }

namespace {

// Index of a 0..1 component in a 256-entry table; NaN and values outside land on the ends.
int TableIndex(float c) {
  float v = std::nearbyint(c * 255.0f);
  // Written as a negated test so that NaN also lands on 0 before the cast to int.
  if (!(v >= 0.0f)) return 0;
  return v > 255.0f ? 255 : static_cast<int>(v);
}

uint32_t Byte(float c) { return static_cast<uint32_t>(TableIndex(c)); }

}  // namespace

void SkyGammaCorrect(float* r, float* g, float* b) {
  const GXC* c = GXCurrentContext;
  *r = c->gammaRed[TableIndex(*r)] / 255.0f;
  *g = c->gammaGreen[TableIndex(*g)] / 255.0f;
  *b = c->gammaBlue[TableIndex(*b)] / 255.0f;
}

uint32_t SkyPackColour(float r, float g, float b, float a) {
  return Byte(a) << 24 | Byte(r) << 16 | Byte(g) << 8 | Byte(b);
}

namespace sky {

// A null context answers false, which lets SkyDrawLensFlare return before it reads the context.
bool Translucent(const GXC* c) { return c && c->capMultiBitAlpha; }

void BodyCamera(float* altitude, float angles[3]) {
  *altitude = SceneBounds.camera[1];
  for (int i = 0; i < 3; i++) angles[i] = SceneBounds.angles[i];
}

// Fresh identity matrices on both stacks keep the viewer's x and z out of the projection, so
// flying along never shifts the sun or moon. The pops undo the pushes in reverse, and matrix mode
// 0 is left selected.
bool ProjectBody(const float position[4], float out[4]) {
  float altitude, a[3];
  BodyCamera(&altitude, a);
  GXMatrixMode(0);
  GXPushIdentity();
  GXMatrixMode(1);
  GXPushIdentity();
  GXSetCamera(0, altitude, 0, a[0], a[1], a[2]);
  float p[4] = {position[0], position[1], position[2], 1.0f};
  bool ok = GXProjectWorldPoint(out, p) != 0;
  GXPopMatrix();
  GXMatrixMode(0);
  GXPopMatrix();
  return ok;
}

void DrawSprite(float cx, float cy, float s, uint32_t colour, bool front) {
  const GXC* c = GXCurrentContext;
  float depth = front ? 0.0f : 1.0f;
  // The reciprocal w matches the plane the sprite is placed on, near for the front and far for the
  // back.
  float rhw = 1.0f / (front ? c->nearZ : c->farZ);
  GXScreenVertex v[4] = {
      {cx - s, cy - s, depth, rhw, colour, 0, 0, 0},
      {cx + s, cy - s, depth, rhw, colour, 0, 1, 0},
      {cx + s, cy + s, depth, rhw, colour, 0, 1, 1},
      {cx - s, cy + s, depth, rhw, colour, 0, 0, 1},
  };
  static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  uint32_t flags = GX_PRIM_PACKED;
  GXDrawTriList2D(&flags, v, 4, kQuad, 6, 1);
}

void FogOff() {
  GXC* c = GXCurrentContext;
  if (!c->SetFog) return;
  // Black also passes through the gamma tables, as the fog colour does in FogRestore.
  c->SetFog(0, c->gammaRed[0] / 255.0f, c->gammaGreen[0] / 255.0f, c->gammaBlue[0] / 255.0f, 0, 0, 0);
}

void FogRestore() {
  GXC* c = GXCurrentContext;
  if (!c->SetFog) return;
  // Works on copies, since SkyGammaCorrect writes in place and correcting fogColour itself would
  // compound with each bracket of the frame.
  float r = SkyState.fogColour[0], g = SkyState.fogColour[1], b = SkyState.fogColour[2];
  SkyGammaCorrect(&r, &g, &b);
  c->SetFog(SceneFog.mode, r, g, b, 0, 0, SceneFog.density);
}

}  // namespace sky
