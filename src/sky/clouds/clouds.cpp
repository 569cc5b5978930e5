// The cloud decks, the altitude bands and the cloud items of the frame's sorted draw list,
// the procedural 3D puff field, the textured layer, flying through it and the horizon band.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/clock.h"
#include "app/config.h"
#include "app/random.h"
#include "gx/gxtex.h"
#include "render/scenebounds.h"
#include "render/scenelist.h"
#include "render/sceneview.h"
#include "sky/clouds.h"
#include "sky/sky.h"
#include "views/vieweye.h"

CloudDeck CloudDecks[6];
int CloudDeckOrder[6] = {0, 1, 2, 3, 4, 5};
float CloudViewerDensity = 0;

namespace {

GXLight DeckLight(int kind) {
  GXLight l{};
  l.kind = kind;
  for (int i = 0; i < 3; i++) l.ambient[i] = 0.2f, l.specular[i] = 0.2f, l.diffuse[i] = 0.9f;
  l.diffuse[3] = 1.0f;
  l.direction[1] = -1;
  l.intensity = 1.0f;
  l.unused29 = 4;
  return l;
}

CloudDeck Template(uint32_t kind, float base, float top, float fadeBottom, float fadeTop, float density, int lightKind) {
  CloudDeck d{};
  d.kind = kind;
  d.base = base, d.top = top, d.fadeBottom = fadeBottom, d.fadeTop = fadeTop;
  d.density = density;
  d.light = DeckLight(lightKind);
  return d;
}

CloudDeck LayerTemplate() {
  CloudDeck d = Template(1, 1700, 1800, 1650, 1900, 0, 1);
  std::snprintf(d.texture, sizeof d.texture, "cloud0");
  d.material.ambient[0] = d.material.ambient[1] = d.material.ambient[2] = 1, d.material.ambient[3] = 0;
  d.material.diffuse[0] = d.material.diffuse[1] = d.material.diffuse[2] = 0.2f, d.material.diffuse[3] = 1.0f;
  return d;
}

int64_t TimerClock() { return TimerGetMilliseconds(); }
CloudClockFn Clock = TimerClock;

}  // namespace

CloudDeck CloudEmptyTemplate = Template(0, 50000, 50000, 50000, 50000, 0, 0);
CloudDeck CloudTopTemplate = Template(3, 50000, 50000, 50000, 50000, 0, 1);
CloudDeck CloudLayerTemplate = LayerTemplate();
CloudDeck CloudPuffTemplate = Template(2, 1000, 1000, 1000, 1000, 0.08f, 1);

void CloudSetClock(CloudClockFn clock) { Clock = clock ? clock : TimerClock; }

void CloudSetDeck(int index, const CloudDeck* record) {
  if (index < 0 || index > 5 || !record) return;
  CloudDecks[index] = *record;
  for (int i = 0; i < 6; i++) CloudDeckOrder[i] = i;
  for (int i = 0; i < 6; i++)
    for (int j = i; j < 6; j++)
      if (CloudDecks[CloudDeckOrder[i]].base > CloudDecks[CloudDeckOrder[j]].base) {
        int t = CloudDeckOrder[i];
        CloudDeckOrder[i] = CloudDeckOrder[j];
        CloudDeckOrder[j] = t;
      }
}

void CloudRebuildDecks() {
  for (int i = 0; i < 6; i++) CloudDecks[i] = CloudEmptyTemplate;
  CloudSetDeck(0, &CloudTopTemplate);
  CloudSetDeck(1, &CloudLayerTemplate);
  CloudSetDeck(2, &CloudPuffTemplate);
}

int CloudBandAt(float altitude) {
  // Mended: every answer is held to 5, the last band with an effect list; below the fourth
  // deck and beyond the answers ran on to 10.
  int band = 0;
  for (int i = 0; i < 6; i++) {
    const CloudDeck& d = CloudDecks[CloudDeckOrder[i]];
    if (d.kind == 0) break;
    if (altitude < d.base) break;
    if (altitude == d.base) {
      band += 1;
      break;
    }
    band += 2;
  }
  return band < 5 ? band : 5;
}

namespace {
int BandDistance(int band) {
  int d = SceneDrawList.viewerBand - band;
  return d < 0 ? -d : d;
}
}  // namespace

void CloudQueueDecks() {
  unsigned queued = 0;  // each band once: decks of equal bases or above the fifth band share one
  auto queue = [&queued](int band) {
    if (queued & (1u << band)) return;
    queued |= 1u << band;
    if (SceneDrawItem* item = SceneDrawListAppend(3, 1.0e9f, BandDistance(band), nullptr)) item->value = band;
  };
  for (int i = 0; i < 6; i++) {
    const CloudDeck& d = CloudDecks[i];
    if (d.kind == 0) continue;
    queue(CloudBandAt(d.base - 1.0f));
    // Mended: the band of the deck's base altitude itself is queued too. Effects started at
    // exactly a deck's base (a flight holding the altitude of its lowest deck) go to that band
    // and were never drawn.
    queue(CloudBandAt(d.base));
  }
}

void CloudQueueTopLayer(CloudDeck* d) {
  if (!ConfigValues.cloudLayers || !d) return;
  SceneDrawListAppend(2, 0, BandDistance(CloudBandAt(d->base)), d);
}

// ---- the 3D puff field ------------------------------------------------------------------------

namespace {

constexpr int kPuffPool = 300;
float Puffs[kPuffPool][4];
int PuffCount = 0;

struct Sphere {
  float x, y, z;
  float angles[3];
};
struct PuffShape {
  int count;
  float radius;
  Sphere spheres[40];
};
PuffShape Shapes[8];
bool ShapesBuilt = false;

void BuildShapes() {
  struct Row {
    int count;
    float radius;
    int spread, offset;
    float sx, sz;
  };
  const Row rows[8] = {{40, 45, 50, 30, 15.6f, 3.2f}, {40, 45, 50, 30, 19.6f, 2}, {30, 30, 40, 20, 11.6f, 3.2f},
                       {30, 30, 40, 20, 7.6f, 3.2f},  {30, 20, 40, 20, 11.6f, 3.2f}, {30, 20, 30, 15, 7.6f, 3.2f},
                       {30, 15, 30, 15, 7.6f, 3.2f},  {30, 15, 20, 10, 5.6f, 3.2f}};
  for (int s = 0; s < 8; s++) {
    PuffShape& p = Shapes[s];
    p.count = rows[s].count;
    p.radius = rows[s].radius;
    for (int i = 0; i < p.count; i++) {
      int a = RandomRuntime() % rows[s].spread - rows[s].offset;
      int b = RandomRuntime() % rows[s].spread - rows[s].offset;
      Sphere& sp = p.spheres[i];
      sp.x = static_cast<float>(a) * rows[s].sx;
      sp.z = static_cast<float>(b) * rows[s].sz;
      sp.y = (p.radius - std::sqrt(static_cast<float>(a * a + b * b))) * 4;
      for (float& angle : sp.angles) angle = static_cast<float>(RandomRuntime() % 360) * 0.017453292f;
    }
  }
  ShapesBuilt = true;
}

float FastSqrt(float d) {
  if (!(d > 0)) return 0;
  uint32_t b;
  std::memcpy(&b, &d, 4);
  b = (b >> 1) + (0x3F800000u >> 1);
  float h;
  std::memcpy(&h, &b, 4);
  return (h * h + d) / (2 * h);
}

}  // namespace

void CloudQueuePuffs() {
  PuffCount = 0;
  int detail = ConfigValues.effectDetail;
  if (detail <= 1 || !GXCurrentContext) return;
  float f = detail == 2 ? 0.5f : (detail == 3 ? 1.0f : 2.0f);
  const SceneBoundsRecord& b = SceneBounds;
  // Mended: the view bounds went into int cell numbers as they came; bounds that are no number
  // or lie beyond any world made the conversion undefined, and bounds wider than any view
  // walked billions of cells. Such a view queues no puffs.
  double cx0 = std::floor(double(b.minX) / 4000) - 1, cx1 = std::ceil(double(b.maxX) / 4000) + 1;
  double cz0 = std::floor(double(b.minZ) / 4000) - 1, cz1 = std::ceil(double(b.maxZ) / 4000) + 1;
  // Cells beyond 500000 (2e9 world units) would put a puff's x past what an int holds when
  // the puff is drawn; 256 cells are wider than the farthest view.
  constexpr double kCellLimit = 500000, kSpanLimit = 256;
  for (double v : {cx0, cx1, cz0, cz1})
    if (!(std::fabs(v) <= kCellLimit)) return;
  if (cx1 - cx0 > kSpanLimit || cz1 - cz0 > kSpanLimit) return;
  int x0 = static_cast<int>(cx0), x1 = static_cast<int>(cx1);
  int z0 = static_cast<int>(cz0), z1 = static_cast<int>(cz1);
  for (int deck = 0; deck < 6; deck++) {
    const CloudDeck& d = CloudDecks[deck];
    if (d.kind != 2) continue;
    for (int iz = z0; iz < z1; iz++)
      for (int ix = x0; ix < x1; ix++) {
        // Mended: the cell seed is taken in unsigned 32-bit arithmetic, so negative cells
        // wrap as they should instead of overflowing a signed integer.
        uint32_t ux = static_cast<uint32_t>(ix), uz = static_cast<uint32_t>(iz);
        uint32_t seed = (ux * ux + uz * (uz + ux + 1u)) ^ ux;
        seed = seed * 1664525u + 1013904223u;
        int n = static_cast<int>(std::nearbyint(static_cast<float>(seed % 100u) * d.density * f));
        for (int k = 0; k <= n; k++) {
          seed = seed * 1664525u + 1013904223u;
          uint32_t r1 = seed;
          seed = seed * 1664525u + 1013904223u;
          uint32_t r2 = seed;
          float c[3] = {static_cast<float>(ix) * 4000 + static_cast<float>(r1 % 4000u), d.base,
                        static_cast<float>(iz) * 4000 + static_cast<float>(r2 % 4000u)};
          if (!GXSphereInView(c, 468)) continue;
          float w = 0, h = 0;
          if (!GXSphereScreenSize(&w, &h, c, 468) || !(w > 10)) continue;
          float* p = Puffs[PuffCount++];
          p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 468;
          float dx = c[0] - b.camera[0], dy = c[1] - b.camera[1], dz = c[2] - b.camera[2];
          SceneDrawListAppend(1, FastSqrt(dx * dx + dy * dy + dz * dz), BandDistance(CloudBandAt(c[1])), p);
          if (PuffCount >= kPuffPool) return;
        }
      }
  }
}

void CloudDrawByDetail(float x, float altitude, float z, float radius) {
  int detail = ConfigValues.effectDetail;
  if (detail <= 1) return;
  int divisor = detail == 2 ? 3 : (detail == 3 ? 2 : 1);
  CloudDrawPuff(x, altitude, z, radius, divisor);
}

void CloudDrawPuff(float x, float y, float z, float, int divisor) {
  GXC* c = GXCurrentContext;
  if (!c || divisor < 1) return;
  if (!ShapesBuilt) BuildShapes();
  GXPushTextureByName("cld3", 67, 3);
  GXMaterial m{};
  for (int i = 0; i < 4; i++) m.ambient[i] = 1;
  m.diffuse[0] = m.diffuse[1] = m.diffuse[2] = 0.3f, m.diffuse[3] = 1;
  GXPushMaterial(&m);
  GXLight light = DeckLight(3);
  for (int i = 0; i < 3; i++) light.position[i] = SceneBounds.camera[i];
  light.position[3] = 1;
  GXSetLight(4, &light);
  GXPushState();
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXMatrixMode(0);
  GXPushMatrix();
  GXTranslate(x, y, z);
  GXRotateY((x - std::nearbyint(x) - 0.5f) * 40 * 0.017453292f);
  GXScale(2, 2, 2);
  int s = static_cast<int>(std::nearbyint(x)) & 7;
  const PuffShape& shape = Shapes[s];
  float centre[3] = {0, 0, 0}, w = 0, h = 0;
  // The projected size is taken in model space: the centre transformed by the model matrix.
  const GXMatrix& top = c->stacks[0].matrices[c->stacks[0].depth];
  centre[0] = static_cast<float>(top.m[12]), centre[1] = static_cast<float>(top.m[13]);
  centre[2] = static_cast<float>(top.m[14]);
  if (GXSphereScreenSize(&w, &h, centre, shape.radius * 4)) {
    int m2 = shape.count / divisor;
    bool far = w < 50;
    float threshold = far ? 5 : 2;
    if (far) GXLightSphereMesh(0);
    auto draw = [&](float tx, float ty, float tz, float scale, const float* angles) {
      GXPushMatrix();
      GXTranslate(tx, ty, tz);
      GXScale(scale, scale, scale);
      GXMatrixMode(3);
      GXPushIdentity();
      if (angles) {
        GXRotateX(angles[0]);
        GXRotateY(angles[1]);
        GXRotateZ(angles[2]);
      }
      GXMatrixMode(0);
      if (far) GXDrawLitSphereMesh(0);
      else GXDrawSphereMesh(0);
      GXMatrixMode(3);
      GXPopMatrix();
      GXMatrixMode(0);
      GXPopMatrix();
    };
    draw(0, 45, 0, 45, nullptr);
    for (int i = 0; i < m2; i++) {
      const Sphere& sp = shape.spheres[i];
      if (!(sp.y > 0)) continue;
      float at[4] = {sp.x, sp.y, sp.z, 1}, world[4];
      GXTransformPoint4(world, at, &c->stacks[0].matrices[c->stacks[0].depth]);
      float sw = 0, sh = 0;
      if (!GXSphereScreenSize(&sw, &sh, world, sp.y * 2) || sw < threshold) continue;
      draw(sp.x, sp.y, sp.z, sp.y, sp.angles);
    }
  }
  GXPopMatrix();
  GXPopState();
  GXPopMaterial();
  GXPopTexture();
  GXSetLight(4, &SceneAmbientLight);
}

// ---- the flat textured layer ------------------------------------------------------------------

namespace {

// Alpha (0..255) of the texel at (u, v) (wrapped) of the texture's top level; 0 when unread.
int ReadTexelAlpha(GXTexture* t, float u, float v) {
  GXC* c = GXCurrentContext;
  if (!c || !t || !c->LockTexture || t == &c->nullTexture) return 0;
  GXImage img{};
  if (!c->LockTexture(&img, t, 0, t->sizeCode) || !img.pixels || img.width <= 0 || img.height <= 0) return 0;
  float fu = u - std::floor(u), fv = v - std::floor(v);
  int x = static_cast<int>(fu * static_cast<float>(img.width)) % img.width;
  int y = static_cast<int>(fv * static_cast<float>(img.height)) % img.height;
  int alpha = 255;
  if (img.alphaPixels) {
    alpha = img.alphaPixels[y * img.width + x];
  } else if (img.format.alphaMask && img.format.bytesPerPixel > 0 && img.format.bytesPerPixel <= 4) {
    int row = img.bottomUp ? img.height - 1 - y : y;
    const uint8_t* p = img.pixels + row * img.pitch + x * img.format.bytesPerPixel;
    uint32_t px = 0;
    std::memcpy(&px, p, static_cast<size_t>(img.format.bytesPerPixel));
    uint32_t a = (px & img.format.alphaMask) >> img.format.alphaShift;
    int bits = img.format.alphaBits > 0 ? img.format.alphaBits : 8;
    alpha = static_cast<int>(a * 255u / ((1u << bits) - 1u));
  }
  c->UnLockTexture(t, t->sizeCode);
  return alpha;
}

void LayerMaterial(GXMaterial* m) {
  const SkyStateRecord& s = SkyState;
  for (int i = 0; i < 3; i++) m->ambient[i] = s.cloudColour[i];
  m->ambient[3] = 1.0f;
  for (int i = 0; i < 3; i++) m->emissive[i] = s.horizon[0];
  m->emissive[3] = 0;
}

bool FirstBlendFlag(const GXC* c) { return c && c->capModulatedAlpha; }
bool SecondBlendFlag(const GXC* c) { return c && c->capMultiBitAlpha; }

}  // namespace

void CloudDrawTop(CloudDeck* d) {
  GXC* c = GXCurrentContext;
  if (!d || !ConfigValues.cloudLayers || !FirstBlendFlag(c)) return;
  if (!SecondBlendFlag(c)) {
    CloudDrawTopSprites();
    return;
  }
  LayerMaterial(&d->material);
  GXTexture* tex = GXPushTextureByName(d->texture, 67, 3);
  GXPushState();
  GXPushPipelineState();
  GXPushMaterial(&d->material);
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  const SceneBoundsRecord& b = SceneBounds;
  GXMatrixMode(0);
  GXPushIdentity();
  GXMatrixMode(1);
  GXPushIdentity();
  GXSetCamera(0, b.camera[1], 0, b.angles[0], b.angles[1], b.angles[2]);
  float x0 = b.minX - b.camera[0], x1 = b.maxX - b.camera[0], z0 = b.minZ - b.camera[2], z1 = b.maxZ - b.camera[2];
  const float scales[2][2] = {{0.00024242424f, 0.00022104333f}, {0.00031959094f, 0.00031515915f}};
  const float heights[2] = {d->base, d->top};
  static const uint16_t kIdx[6] = {0, 1, 2, 0, 2, 3};
  int alphaSum = 0;
  for (int plane = 0; plane < 2; plane++) {
    float su = scales[plane][0], sv = scales[plane][1];
    float cu = b.camera[0] * su, cv = b.camera[2] * sv;
    float ru = cu - std::floor(cu), rv = cv - std::floor(cv);
    float y = heights[plane];
    GXVertex v[4] = {
        {x0, y, z0, 1, 0, -1, 0, 0, ru + x0 * su, rv + z0 * sv},
        {x1, y, z0, 1, 0, -1, 0, 0, ru + x1 * su, rv + z0 * sv},
        {x1, y, z1, 1, 0, -1, 0, 0, ru + x1 * su, rv + z1 * sv},
        {x0, y, z1, 1, 0, -1, 0, 0, ru + x0 * su, rv + z1 * sv},
    };
    GXTLR_TriList(v, 4, kIdx, 6, nullptr, 1);
    alphaSum += ReadTexelAlpha(tex, ru, rv);
  }
  GXPopMatrix();
  GXMatrixMode(0);
  GXPopMatrix();
  GXPopMaterial();
  GXPopPipelineState();
  GXPopState();
  GXPopTexture();
  float density = static_cast<float>(alphaSum) / 255.0f;
  CloudViewerDensity = density < 0 ? 0 : (density > 1 ? 1 : density);
}

namespace {
struct SkySprite {
  float x, y, z, size;
};
SkySprite SkySprites[600];
int SkySpriteCount = -1;
}  // namespace

void CloudDrawTopSprites() {
  GXC* c = GXCurrentContext;
  if (!c) return;
  if (SkySpriteCount < 0) {
    SkySpriteCount = 0;
    for (int i = 0; i < 600; i++) {
      float u = static_cast<float>(RandomRuntime() % 8191) / 8191.0f;
      float v = static_cast<float>(RandomRuntime() % 8191) / 8191.0f;
      float pitch = 3.14159265f * u - 180, heading = 2 * 3.14159265f * v - 180;
      float far = c->farZ;
      float p[3] = {std::sin(heading) * std::cos(pitch) * far, std::sin(pitch) * far,
                    std::cos(heading) * std::cos(pitch) * far};
      if (!(p[1] > 2000)) continue;
      float size = static_cast<float>(RandomRuntime()) * 0.15259255f;
      SkySprites[SkySpriteCount++] = {p[0], p[1], p[2], size};
    }
  }
  float level = SkyState.horizon[0] > 0.5f ? SkyState.horizon[0] : 0.5f;
  uint32_t grey = static_cast<uint32_t>(std::nearbyint((level > 1 ? 1 : level) * 255));
  uint32_t colour = 0xFF000000u | grey * 0x010101u;
  GXPushTextureByName("Topcld2", 37, 3);
  if (c->SetFog) c->SetFog(0, 0, 0, 0, 0, 0, 0);
  const SceneBoundsRecord& b = SceneBounds;
  GXMatrixMode(0);
  GXPushIdentity();
  GXMatrixMode(1);
  GXPushIdentity();
  GXSetCamera(0, 0, 0, b.angles[0], b.angles[1], b.angles[2]);
  static const uint16_t kIdx[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < SkySpriteCount; i++) {
    const SkySprite& s = SkySprites[i];
    GXLitVertex v[4] = {
        {s.x - s.size, s.y, s.z - s.size, 1, colour, 0, 0, 0},
        {s.x + s.size, s.y, s.z - s.size, 1, colour, 0, 1, 0},
        {s.x + s.size, s.y, s.z + s.size, 1, colour, 0, 1, 1},
        {s.x - s.size, s.y, s.z + s.size, 1, colour, 0, 0, 1},
    };
    GXTLR_LitTriList(v, 4, kIdx, 6, nullptr, 1);
  }
  GXPopMatrix();
  GXMatrixMode(0);
  GXPopMatrix();
  if (c->SetFog) c->SetFog(SceneFog.mode, SceneFog.red, SceneFog.green, SceneFog.blue, 0, 0, SceneFog.density);
  GXPopTexture();
}

// ---- flying through the layer -----------------------------------------------------------------

namespace {
struct FlyLayer {
  float depth, u, v;
};
FlyLayer FlyLayers[2] = {{50, 0.5f, 0.5f}, {150, 0.5f, 0.5f}};
int64_t FlyStamp = -1;
}  // namespace

void CloudDrawAnimated() {
  GXC* c = GXCurrentContext;
  if (!c || !ConfigValues.cloudLayers || !FirstBlendFlag(c) || !SecondBlendFlag(c)) return;
  float eye[3], vel[3];
  ViewGetEye(eye);
  ViewGetEyeVelocity(vel);
  float speed = std::sqrt(vel[0] * vel[0] + vel[1] * vel[1] + vel[2] * vel[2]);
  if (speed > 600) speed = 600;
  int64_t now = Clock();
  int64_t elapsed = FlyStamp < 0 ? 0 : now - FlyStamp;
  FlyStamp = now;
  float step = elapsed > 4096 || elapsed < 0 ? 0 : speed * static_cast<float>(elapsed) / 1000.0f;
  const CloudDeck* deck = nullptr;
  for (const CloudDeck& d : CloudDecks)
    if (d.kind != 0 && d.fadeBottom < eye[1] && eye[1] < d.fadeTop) {
      deck = &d;
      break;
    }
  if (!deck) return;
  float f = 1;
  if (eye[1] < deck->base) f = (eye[1] - deck->fadeBottom) / (deck->base - deck->fadeBottom);
  else if (eye[1] > deck->top) f = (deck->fadeTop - eye[1]) / (deck->fadeTop - deck->top);
  f = f * f * CloudViewerDensity;
  GXMaterial m{};
  LayerMaterial(&m);
  GXPushTextureByName("cld3", 67, 3);
  GXPushMaterial(&m);
  GXPushState();
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  const SkyStateRecord& s = SkyState;
  uint32_t layer = static_cast<uint32_t>(std::nearbyint(s.cloudColour[0] * 255)) << 16 |
                   static_cast<uint32_t>(std::nearbyint(s.cloudColour[1] * 255)) << 8 |
                   static_cast<uint32_t>(std::nearbyint(s.cloudColour[2] * 255));
  int nearer = FlyLayers[0].depth <= FlyLayers[1].depth ? 0 : 1;
  static const uint16_t kIdx[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 2; i++) {
    FlyLayer& l = FlyLayers[i];
    float t = (200 - l.depth) / 200;
    float k = (1 - t) * 0.5f;
    float a = f * (t < 1 - t ? t : 1 - t) * 255;
    uint32_t alpha = a <= 0 ? 0u : (a >= 255 ? 255u : static_cast<uint32_t>(std::nearbyint(a)));
    uint32_t colour = alpha << 24 | (i == 0 ? layer : 0xFFFFFFu);
    float z = i == nearer ? 0.0f : 0.00001f, rhw = 1.0f / c->nearZ;
    GXScreenVertex v[4] = {
        {c->viewLeft, c->viewTop, z, rhw, colour, 0, -k + l.u, -k + l.v},
        {c->viewRight, c->viewTop, z, rhw, colour, 0, k + l.u, -k + l.v},
        {c->viewRight, c->viewBottom, z, rhw, colour, 0, k + l.u, k + l.v},
        {c->viewLeft, c->viewBottom, z, rhw, colour, 0, -k + l.u, k + l.v},
    };
    uint32_t flags = 0x5200;
    GXDrawTriList2D(&flags, v, 4, kIdx, 6, 1);
  }
  GXPopState();
  GXPopMaterial();
  GXPopTexture();
  // The velocity in camera axes moves the layers.
  float d[4] = {vel[0], vel[1], vel[2], 0}, cam[4] = {0, 0, 0, 0};
  GXMatrixMode(1);
  GXTransformPoint4(cam, d, &c->stacks[1].matrices[c->stacks[1].depth]);
  GXMatrixMode(0);
  float len = std::sqrt(cam[0] * cam[0] + cam[1] * cam[1] + cam[2] * cam[2]);
  if (len > 0)
    for (int i = 0; i < 3; i++) cam[i] /= len;
  for (FlyLayer& l : FlyLayers) {
    l.u += step * cam[0] * 0.015f;
    l.v += step * cam[1] * -0.015f;
    l.depth -= step * cam[2] * 2.5f;
    bool wrapped = false;
    if (l.depth < 1) l.depth += 200, wrapped = true;
    else if (l.depth > 200) l.depth -= 200, wrapped = true;
    if (wrapped) {
      l.u = static_cast<float>(RandomRuntime() % 255) / 255.0f;
      l.v = static_cast<float>(RandomRuntime() % 255) / 255.0f;
    }
  }
}

// ---- the horizon band -------------------------------------------------------------------------

void CloudDrawHorizonBand() {
  GXC* c = GXCurrentContext;
  if (!c) return;
  const SceneBoundsRecord& b = SceneBounds;
  // The view plane through the camera: its normal is the view direction in world axes.
  float in[4] = {0, 0, 1, 0}, axis[4];
  GXMatrixMode(1);
  GXTransformPointInverse(axis, in);
  GXMatrixMode(0);
  // The horizon line: the ground plane y = 0 cut by the vertical plane across the view,
  // through the point straight ahead; its direction is the view axis turned flat.
  float dx = axis[0], dz = axis[2];
  float det = dx * dx + dz * dz;
  if (std::fabs(det) < 1e-20f) return;
  float n = std::sqrt(det);
  dx /= n, dz /= n;
  // Mended: the band stood on the far plane itself, so the depth clip took whatever of it lay
  // even slightly beyond (its lower rows with the nose a little up); it now stands just inside.
  float far = (c->farZ > 0 ? c->farZ : 100000) * 0.98f;
  float cx = b.camera[0] + dx * far, cz = b.camera[2] + dz * far;
  // The band's two ends taken so that its triangles face the viewer: the other way round the
  // back-face cull dropped the whole band and the sky's colour showed below the horizon.
  float sx = dz * 100000, sz = -dx * 100000;
  const SkyStateRecord& s = SkyState;
  auto pack = [](const float* col) {
    uint32_t r = static_cast<uint32_t>(std::nearbyint((col[0] < 0 ? 0 : col[0] > 1 ? 1 : col[0]) * 255));
    uint32_t g = static_cast<uint32_t>(std::nearbyint((col[1] < 0 ? 0 : col[1] > 1 ? 1 : col[1]) * 255));
    uint32_t bl = static_cast<uint32_t>(std::nearbyint((col[2] < 0 ? 0 : col[2] > 1 ? 1 : col[2]) * 255));
    return 0xFF000000u | r << 16 | g << 8 | bl;
  };
  float a[3], bb[3], mid[3];
  for (int i = 0; i < 3; i++) a[i] = s.fogColour[i], bb[i] = s.skyColour[i], mid[i] = 0.1f * bb[i] + 0.9f * a[i];
  uint32_t c1 = pack(a), c2 = pack(bb), c3 = pack(mid);
  // Mended: the band's rows stood at 2000 and 6000 whatever the eye's height, so from above
  // them (a flight at 9,000 m, the terrain out of the view's range) everything between the
  // band and the horizon showed the sky's clear colour, and the stars at dawn, where the haze
  // over the ground belongs. The band now stands from the ground up to the eye's height: haze
  // to the horizon at any height, and the sky above the horizon left as the sky paints it
  // (its stars, sun and moon included), as it looked when the band was not drawn at all.
  // The upper rows meet at the eye's height (their two triangles have no area).
  float h1 = std::max(b.camera[1], 0.0f), h2 = h1;
  GXLitVertex v[6] = {
      {cx - sx, 0, cz - sz, 1, c1, 0, 0, 1.0f},  {cx + sx, 0, cz + sz, 1, c1, 0, 1, 1.0f},
      {cx - sx, h1, cz - sz, 1, c3, 0, 0, 0.9f}, {cx + sx, h1, cz + sz, 1, c3, 0, 1, 0.9f},
      {cx - sx, h2, cz - sz, 1, c2, 0, 0, 0},    {cx + sx, h2, cz + sz, 1, c2, 0, 1, 0},
  };
  // With the nose down (the chase camera, a dive) the wall's lower rows lie beyond the far
  // plane and the clip took them, leaving the sky's colour below a strip of haze. A vertex
  // deeper than the band's distance slides along its own sight line toward the eye: it keeps
  // its place on the screen and comes inside the far plane.
  for (GXLitVertex& p : v) {
    float d[3] = {p.x - b.camera[0], p.y - b.camera[1], p.z - b.camera[2]};
    float depth = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
    if (depth <= far) continue;
    float k = far / depth;
    p.x = b.camera[0] + d[0] * k, p.y = b.camera[1] + d[1] * k, p.z = b.camera[2] + d[2] * k;
  }
  static const uint16_t kIdx[12] = {0, 3, 1, 0, 2, 3, 2, 5, 3, 2, 4, 5};
  GXPushState();
  GXPushNullTexture();
  if (c->SetFog) c->SetFog(0, 0, 0, 0, 0, 0, 0);
  GXMatrixMode(0);
  GXPushIdentity();
  GXTLR_LitTriList(v, 6, kIdx, 12, nullptr, 1);
  GXPopMatrix();
  if (c->SetFog) c->SetFog(SceneFog.mode, SceneFog.red, SceneFog.green, SceneFog.blue, 0, 0, SceneFog.density);
  GXPopTexture();
  GXPopState();
}

void CloudReset() {
  int i = static_cast<int>(std::nearbyint(static_cast<float>(RandomRuntime() % 8191) * 0.0008545965f));
  std::snprintf(CloudLayerTemplate.texture, sizeof CloudLayerTemplate.texture, "cloud%d", i);
}
