// Sun occlusion and the lens flare: how much of the sun the viewport edge, the terrain and the
// aircraft leave visible, and a chain of eleven sprites from the sun through the view centre.
#include <algorithm>
#include <cmath>

#include "app/config.h"
#include "app/maths.h"
#include "flight/collide.h"
#include "gx/gxtex.h"
#include "render/scenebounds.h"
#include "sky/sky.h"
#include "sky/sky/skydraw.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/entity.h"
#include "world/registry.h"
#include "world/terrain.h"

namespace {

struct FlareSpec {
  const char* texture;
  float size, position;
  float r, g, b;  // channels 0..255, or fractions 0..1 where `fraction` is set
  bool fraction;
  float alpha;
};

const FlareSpec kFlare[kLensFlareElements] = {
    {"lnsflr03", 0.3f, 1.0f / 6, 76, 76, 204, false, 0.5f},
    {"lnsflr04", 0.3f, 7.0f / 18, 147, 147, 147, false, 1.0f},
    {"lnsflr03", 0.8f, 1.0f / 2, 80, 80, 219, false, 0.5f},
    {"lnsflr03", 0.2f, 5.0f / 9, 144, 134, 134, false, 0.5f},
    {"lnsflr03", 0.2f, 2.0f / 3, 144, 144, 144, false, 1.0f},
    {"lnsflr03", 0.5f, 8.0f / 9, 114, 114, 102, false, 1.0f},
    {"lnsflr04", 0.7f, 1, 151, 152, 203, false, 0.5f},
    {"lnsflr02", 0.7f, 230.5f / 180, 0.390625f, 0.468f, 0.390625f, true, 0.4f},
    {"lnsflr05", 1.5f, 280.0f / 180, 0.703f, 0.273f, 0.273f, true, 0.5f},
    {"lnsflr02", 0.7f, 310.0f / 180, 0.282f, 0.282f, 0.664f, true, 0.7f},
    {"lnsflr02", 2.0f, 330.0f / 180, 0.578125f, 0.695f, 0.578125f, true, 0.5f},
};

float Distance2(const float a[2], const float b[2]) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// The angle in degrees at p between the directions to a and b (in double precision: the sum
// of four angles is held to 360 within 0.0001).
double AngleAt(double px, double py, const float a[2], const float b[2]) {
  double ax = a[0] - px, ay = a[1] - py, bx = b[0] - px, by = b[1] - py;
  double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (la == 0 || lb == 0) return 180.0;  // on a corner: inside
  double d = (ax * bx + ay * by) / (la * lb);
  if (d == 1.0) return 0.0;
  d = std::clamp(d, -1.0, 1.0);
  return std::acos(d) * 57.29577951308232;
}

bool InsideQuad(float px, float py, const float* quad) {
  const float* c[4] = {quad, quad + 2, quad + 4, quad + 6};
  double sum = 0;
  for (int i = 0; i < 4; i++) sum += AngleAt(px, py, c[i], c[(i + 1) % 4]);
  return sum > 360.0 || std::fabs(sum - 360.0) <= 0.0001;
}

// The next sample coordinate: the step truncated toward zero.
float NextSample(float x, float step) {
  float next = std::trunc(x + step);
  // Held to one pixel: below a viewport width of about 165 pixels the step is under a pixel
  // and the walk would stand still for ever.
  return next > x ? next : x + 1;
}

// Projects four corners in place; false when one lies behind the viewer.
bool ProjectQuad(float corners[4][3], float screen[8], float depth[4]) {
  for (int i = 0; i < 4; i++) {
    float p[4] = {corners[i][0], corners[i][1], corners[i][2], 1.0f};
    if (!GXProjectWorldPoint(p, p)) return false;
    screen[2 * i] = p[0], screen[2 * i + 1] = p[1];
    depth[i] = p[2];
  }
  return true;
}

// Widens a fuselage seen edge-on so that it still covers the small square's height.
void WidenFlatQuad(float q[8], float r) {
  int hi = 0, lo = 0;
  for (int i = 0; i < 4; i++) {
    if (q[2 * i + 1] > q[2 * hi + 1]) hi = i;
    if (q[2 * i + 1] < q[2 * lo + 1]) lo = i;
    if (q[2 * hi + 1] - q[2 * lo + 1] < 2 * r) {
      q[2 * lo] -= 2 * r, q[2 * lo + 1] -= 2 * r;
      q[2 * hi] += 2 * r, q[2 * hi + 1] += 2 * r;
    }
  }
}

bool HiddenView(int mode) { return mode == 6 || mode == 11 || mode == 16; }

void DrawFlare(const float s[3], float w, float h) {
  SkyStateRecord& st = SkyState;
  float d[3] = {w / 2 - s[0], h / 2 - s[1], 0 - s[2]};
  float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  for (float& x : d) x = len > 0 ? x / len : 0;
  for (const LensFlareElement& e : st.flare) {
    float cx = s[0] + e.position * d[0], cy = s[1] + e.position * d[1];
    GXPushState();
    GXSetState(GX_RS_DEPTH_WRITE, 0);
    GXSetState(GX_RS_BLEND, 2);
    GXSetState(GX_RS_ADDRESS_U, 3);
    GXSetState(GX_RS_ADDRESS_V, 3);
    sky::FogOff();
    GXPushTextureByName(e.texture, 67, 3);
    sky::DrawSprite(cx, cy, w * 0.0703125f * e.size * 0.5f, e.colour, true);
    GXPopTexture();
    sky::FogRestore();
    GXPopState();
  }
}

}  // namespace

float SunCoverage(const float squareMin[2], const float squareMax[2], int mode, const float* shape, int earlyOut) {
  float x0 = squareMin[0], y0 = squareMin[1], x1 = squareMax[0], y1 = squareMax[1];
  if (mode == 0) {
    float rx0 = shape[0], ry0 = shape[1], rx1 = shape[2], ry1 = shape[3];
    if (x1 < rx0 || y1 < ry0 || x0 > rx1 || y0 > ry1) return 0;
    float as = std::fabs(x1 - x0) * std::fabs(y1 - y0);
    float ao = std::fabs(rx1 - rx0) * std::fabs(ry1 - ry0);
    if (ao < as) return 1.0f;
    if (x0 >= rx0 && x1 <= rx1 && y0 >= ry0 && y1 <= ry1) return 1.0f;
    if (!(as > 0)) return 1.0f;
    float overlap = std::fabs(std::min(y1, ry1) - std::max(y0, ry0)) * std::fabs(std::min(x1, rx1) - std::max(x0, rx0));
    float v = overlap / as;
    return v < 0 ? 0 : v;
  }
  float as = std::fabs(x1 - x0) * std::fabs(y1 - y0);
  float ao = Distance2(shape, shape + 2) * Distance2(shape + 2, shape + 4);
  // Mended: an occluder smaller on screen than the square answered the overlap test 1.0
  // wherever it lay, so any distant aircraft put the sun in front of the whole world. The
  // overlap answer now comes from the sampling; the visibility answer stays 1.0.
  if (ao < as && earlyOut == 0) return 1.0f;
  float sx = 0.2f * (x1 - x0), sy = 0.2f * (y1 - y0);
  int inside = 0;
  for (float x = std::trunc(x0); x < x1; x = NextSample(x, sx))
    for (float y = std::trunc(y0); y < y1; y = NextSample(y, sy))
      if (InsideQuad(x, y, shape)) inside++;
  if (earlyOut) return inside > 0 ? 1.0f : 0.0f;
  if (inside == 0) return 1.0f;
  SkyState.sunClear = 0;
  float v = 1.0f - 0.04f * inside;
  return v < 0 ? 0 : v;
}

void SunOccluderQuads(const Entity* aircraft, float out[8][3]) {
  const AircraftCollisionShape& shape = CollisionAircraftShapes[CollisionAircraftIndex(aircraft->Subtype())];
  const float* boxes[2][2] = {{shape.wingCentre, shape.wingHalf}, {shape.fuselageCentre, shape.fuselageHalf}};
  static const float kSigns[2][4][2] = {{{1, 1}, {1, -1}, {-1, -1}, {-1, 1}}, {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}};
  for (int q = 0; q < 2; q++) {
    const float* c = boxes[q][0];
    const float* e = boxes[q][1];
    for (int i = 0; i < 4; i++) {
      float local[3] = {c[0] + kSigns[q][i][0] * e[0], c[1], c[2] + kSigns[q][i][1] * e[2]};
      float turned[3];
      MathBodyToWorld(aircraft->attitude, local, turned);
      for (int k = 0; k < 3; k++) out[4 * q + i][k] = turned[k] + aircraft->position[k];
    }
  }
}

void LensFlareBuild() {
  SkyStateRecord& s = SkyState;
  for (int i = 0; i < kLensFlareElements; i++) {
    const FlareSpec& f = kFlare[i];
    LensFlareElement& e = s.flare[i];
    e.size = f.size;
    e.position = s.flareLength * f.position;
    e.texture = f.texture;
    float alpha = std::nearbyint(255.0f * s.sunVisibility * f.alpha);
    uint32_t a = !(alpha >= 0) ? 0u : (alpha > 255 ? 255u : static_cast<uint32_t>(alpha));
    uint32_t rgb = f.fraction ? SkyPackColour(f.r, f.g, f.b, 0)
                              : static_cast<uint32_t>(f.r) << 16 | static_cast<uint32_t>(f.g) << 8 |
                                    static_cast<uint32_t>(f.b);
    e.colour = a << 24 | rgb;
  }
}

void SkyDrawLensFlare() {
  SkyStateRecord& s = SkyState;
  GXC* c = GXCurrentContext;
  s.sunVisibility = 1.0f;
  s.sunClear = 1;
  if (!ConfigValues.lensFlare || !s.sunShown || !sky::Translucent(c) || s.projectedBody[3] == -1.0f) return;
  const float* sun = s.sunPosition;
  if (sun[1] <= 3000 && !TerrainVisibleFromViewer(sun[0], sun[1], sun[2], 0.0001f, 500000)) return;
  if (HiddenView(ViewMain.mode)) return;

  const GXMatrix& view = c->stacks[1].matrices[c->stacks[1].depth];
  float far = c->farZ;
  float centre[4] = {static_cast<float>(view.m[2]) * far + SceneBounds.camera[0],
                     static_cast<float>(view.m[6]) * far + SceneBounds.camera[1],
                     static_cast<float>(view.m[10]) * far + SceneBounds.camera[2], 1.0f};
  GXProjectWorldPoint(centre, centre);
  const float S[3] = {s.projectedBody[0], s.projectedBody[1], s.projectedBody[2]};
  float w = c->viewWidth, h = c->viewHeight;
  if (S[0] < -10 || S[1] < -10 || S[0] > w + 10 || S[1] > h + 10) return;
  s.flareLength = std::hypot(centre[0] - S[0], centre[1] - S[1]);

  float big = 2.2f * 0.034375f * w, r = 0.2f * big;
  const float bigMin[2] = {S[0] - big, S[1] - big}, bigMax[2] = {S[0] + big, S[1] + big};
  const float smallMin[2] = {S[0] - r, S[1] - r}, smallMax[2] = {S[0] + r, S[1] + r};
  const float viewport[4] = {0, 0, w, h};
  float vis = SunCoverage(smallMin, smallMax, 0, viewport, 0);
  for (Entity* e = EntityFirst(); e && vis == 1.0f; e = EntityNext()) {
    if (e->ClassWord() != kClassAircraft) continue;
    float corners[8][3], quad[8], depth[4];
    SunOccluderQuads(e, corners);
    // Mended: a corner behind the viewer does not project; its quad is left out instead of
    // testing the unprojected values.
    if (ProjectQuad(corners, quad, depth)) {
      if (SunCoverage(bigMin, bigMax, 1, quad, 1) != 0) s.sunClear = 0;
      vis = SunCoverage(smallMin, smallMax, 1, quad, 0);
    }
    if (ProjectQuad(corners + 4, quad, depth)) {
      WidenFlatQuad(quad, r);
      if (SunCoverage(bigMin, bigMax, 1, quad, 1) != 0) s.sunClear = 0;
      if (vis > 0) vis = std::min(vis, SunCoverage(smallMin, smallMax, 1, quad, 0));
    }
  }
  s.sunVisibility = vis;
  LensFlareBuild();
  DrawFlare(S, w, h);
}
