// Craters: textured decals laid on the ground where bombs, rockets and cartridges hit, tilted
// to the slope, turned by a random heading and fading over 100000 frames.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "app/random.h"
#include "gx/gxtex.h"
#include "render/devicecaps.h"
#include "sky/vfx.h"
#include "sky/vfx/effects.h"
#include "views/vieweye.h"
#include "world/terrain.h"

namespace {

// Keeps a fixed table of ground decals, adds one per impact and draws and ages them each frame.
// CraterAdd rejects or shrinks a decal that touches excluded ground, fits it to the slope and
// picks a slot; CraterDrawAll rebuilds the same placement with matrix calls. A life above 0 marks
// a slot as used, and CraterLive counts those slots. CraterForgetAll only drops the ready flag,
// and the next add or draw clears the table.
struct Crater {
  float x, height, z;
  float size;
  float heading;
  float tiltX, tiltZ;
  float life;
  float time;
  char texture[20];
};

constexpr int kCraters = 100;
Crater Craters[kCraters];
int16_t CraterLive = 0;
int CratersReady = 0;

bool SecondBlendFlag() { return SceneTranslucentTextures(GXCurrentContext); }

uint8_t Gamma(int level) {
  const GXC* c = GXCurrentContext;
  return c ? c->gammaRed[level] : static_cast<uint8_t>(level);
}

// The thresholds go through the context's red gamma table for all three channels. With an
// unchanged ramp, 0x205060 (32, 80, 96) is excluded.
bool Excluded(uint32_t colour) {
  int r = (colour >> 16) & 255, g = (colour >> 8) & 255, b = colour & 255;
  return r < Gamma(69) && g > Gamma(64) && g < Gamma(192) && b > Gamma(64);
}

// 1 when the segment test from the point hits ground of the excluded colour.
bool OnExcluded(const float p[3], const float v[3]) {
  float hit[4];
  uint32_t colour = 0;
  return TerrainSegmentHit(hit, &colour, p, v, 0) && Excluded(colour);
}

void ClearTable() {
  // Zero life is enough to free a slot, because CraterAdd rewrites the other fields on reuse.
  for (Crater& c : Craters) c.life = 0;
  CraterLive = 0;
  CratersReady = 1;
}

const char* TextureFor(float k, bool alpha) {
  static const char* const kAlpha[6] = {"crator1", "crator2", "crator3", "crator4", "crator5", "crator5"};
  static const char* const kOneBit[6] = {"crater1bit", "crater2bit", "crater3bit", "crater4bit", "crater2bit",
                                         "crater3bit"};
  // k runs from 0 to about 5 and is cut to a whole index, so 2.7 picks entry 2; the last entry
  // needs k to reach 5.
  int i = k >= 5 ? 5 : (k < 0 ? 0 : static_cast<int>(k));
  return alpha ? kAlpha[i] : kOneBit[i];
}

// v turned about one axis as the graphics layer's rotation of that axis turns a point.
void Turn(float v[3], int axis, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  float x = v[0], y = v[1], z = v[2];
  if (axis == 0) v[1] = y * c - z * s, v[2] = y * s + z * c;
  else if (axis == 1) v[0] = x * c + z * s, v[2] = -x * s + z * c;
  else v[0] = x * c - y * s, v[1] = x * s + y * c;
}

// A decal grid point in world space: scaled, turned about Z, X and Y, then placed at the
// impact 0.05 above it.
void DecalPoint(float out[3], float i, float j, const float p[3], float heading, float b, float a, float size) {
  out[0] = i * size, out[1] = 0, out[2] = j * size;
  Turn(out, 2, 1.5708f - a);
  Turn(out, 0, b);
  Turn(out, 1, heading);
  out[0] += p[0], out[1] += p[1] + 0.05f, out[2] += p[2];
}

}  // namespace

void CraterForgetAll() { CratersReady = 0; }

int CraterCount() { return CratersReady ? CraterLive : 0; }

void CraterAdd(const float p[3], const float v[3], float size) {
  if (OnExcluded(p, v)) return;
  if (!CratersReady) ClearTable();
  float k = static_cast<float>(RandomRuntime()) * 0.00015259255f;
  // Scales the random value to 0..360 degrees, then to radians: 16384 gives about 180 degrees, or
  // 3.14.
  float heading = static_cast<float>(RandomRuntime()) * 0.010986663f * 0.0174533f;
  float n[3];
  float h = TerrainHeightAt(p, n);
  // Splits the ground normal into two tilts relative to the heading. Flat ground (0, 1, 0) gives a
  // = 1.5708 and b = 0, so neither turn tilts the decal. A normal of (0, 0.8, 0.6) at heading 0
  // keeps a and gives b = 0.64.
  float a = std::atan2(n[1], n[2] * std::sin(heading) - n[0] * std::cos(heading));
  float b = std::atan2(n[2] * std::cos(heading) + n[0] * std::sin(heading), n[1]);
  // Shrink until no grid point of the decal lies on excluded ground.
  for (;;) {
    bool bad = false;
    // The 11 by 11 grid spans -5..5, the same extent as the quad in CraterDrawAll, so the test
    // covers the area that will be drawn.
    for (int i = -5; i <= 5 && !bad; i++)
      for (int j = -5; j <= 5 && !bad; j++) {
        float w[3];
        DecalPoint(w, static_cast<float>(i), static_cast<float>(j), p, heading, b, a, size);
        bad = OnExcluded(w, v);
      }
    if (!bad) break;
    size -= 1;
    // Mended: the loop had no floor; a crater that shrinks to size 1 or below is dropped.
    if (size <= 1) return;
  }
  int pick = -1;
  if (CraterLive < kCraters) {
    for (int i = 0; i < kCraters && pick < 0; i++)
      if (Craters[i].life <= 0) pick = i;
    // The count rises only when a free slot is taken; replacing a live crater below leaves it
    // unchanged.
    if (pick >= 0) CraterLive++;
  }
  if (pick < 0) {
    for (int i = 0; i < kCraters && pick < 0; i++) {
      const float c[3] = {Craters[i].x, Craters[i].height, Craters[i].z};
      // With the table full, a crater outside the view is replaced first, so that none vanishes on
      // screen.
      if (!GXCurrentContext || !GXSphereInView(c, 20)) pick = i;
    }
    if (pick < 0) {
      // With every crater in view the one with the least life goes, which is the most faded; ties
      // keep the lower index.
      pick = 0;
      for (int i = 1; i < kCraters; i++)
        if (Craters[i].life < Craters[pick].life) pick = i;
    }
  }
  Crater& c = Craters[pick];
  c.x = p[0], c.height = h, c.z = p[2];
  c.size = size;
  c.heading = heading;
  // The tilts are stored negated and CraterDrawAll negates them again, so both signs must change
  // together.
  c.tiltX = -b;
  c.tiltZ = -(1.5708f - a);
  c.life = 1.0f;
  c.time = SimClock.daySeconds;
  std::snprintf(c.texture, sizeof c.texture, "%s", TextureFor(k, SecondBlendFlag()));
}

void CraterDrawAll() {
  GXC* ctx = GXCurrentContext;
  if (!ctx) return;
  if (!CratersReady) {
    ClearTable();
    return;
  }
  if (CraterLive <= 0) return;
  static const GXVertex kDecal[4] = {
      {-5, 0, -5, 1, 0, 1, 0, 0, 0, 1},
      {5, 0, -5, 1, 0, 1, 0, 0, 1, 1},
      {-5, 0, 5, 1, 0, 1, 0, 0, 0, 0},
      {5, 0, 5, 1, 0, 1, 0, 0, 1, 0},
  };
  static const uint16_t kIdx[6] = {0, 3, 1, 0, 2, 3};
  bool alpha = SecondBlendFlag();
  float eye[3];
  ViewGetEye(eye);
  for (Crater& c : Craters) {
    if (!(c.life > 0)) continue;
    float dx = eye[0] - c.x, dy = eye[1] - c.height, dz = eye[2] - c.z;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < 3500) {
      GXMatrixMode(0);
      GXPushMatrix();
      GXTranslate(c.x, c.height + 0.05f, c.z);
      // Y, X, Z and then scale are issued in the reverse of DecalPoint's steps, since the last
      // matrix call acts on the vertices first. Reordering them would lay the decal somewhere
      // CraterAdd never tested.
      GXRotateY(c.heading);
      GXRotateX(-c.tiltX);
      GXRotateZ(-c.tiltZ);
      GXScale(c.size, c.size, c.size);
      GXPushState();
      GXMaterial m{};
      // With graded alpha only the opacity fades; otherwise the colour channels are scaled by the
      // remaining life too.
      if (alpha) m.diffuse[3] = c.life;
      else m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = m.diffuse[3] = c.life;
      m.power = 20;
      GXPushMaterial(&m);
      GXSetState(GX_RS_BLEND, alpha ? 2 : 1);
      GXSetState(GX_RS_ADDRESS_U, 3);
      GXSetState(GX_RS_ADDRESS_V, 3);
      GXSetState(GX_RS_DITHER, 1);
      GXSetState(GX_RS_DEPTH_FUNC, TerrainVisibleFromViewer(c.x, c.height, c.z, 0.01f, 4000) ? 8 : 4);
      GXPushTextureByName(c.texture, alpha ? 67 : 37, 3);
      GXTLR_TriList(kDecal, 4, kIdx, 6, nullptr, 1);
      GXPopTexture();
      GXPopState();
      GXPopMaterial();
      GXPopMatrix();
    }
    // Ageing sits outside the distance test, so far craters fade as well. It counts calls rather
    // than seconds, and the slot becomes free once life reaches 0.
    c.life -= 0.00001f;
    if (c.life <= 0) CraterLive--;
  }
}
