// The colours, lights and the paths of the sun and moon by the clock of the mission day.
#include <cmath>

#include "app/clock.h"
#include "render/sceneview.h"
#include "sky/sky.h"
#include "sky/sky/skydraw.h"

namespace {

// One run of colour keys: table, hour, count, start and end colours.
struct KeyRun {
  // The runs of one table lie end to end and cover keys 0 to 47 once: the cloud runs give 0..15,
  // 16..23, 24..29, 30..33 and 34..47. After a changed hour or count, a gap would keep zero keys
  // and an overlap would let the later run win.
  int table, hour, count;
  float start[3], end[3];
};

// The seven colour tables, run by run in the order they are built.
const KeyRun kRuns[] = {
    {kSkyTableSky, 0, 4, {0, 0, 0.036495f}, {0, 0, 0.036495f}},
    {kSkyTableSky, 2, 4, {0, 0, 0.036495f}, {0, 0, 0.036495f}},
    {kSkyTableSky, 4, 4, {0, 0, 0.036495f}, {0, 0, 0.036495f}},
    {kSkyTableSky, 6, 4, {0, 0, 0.036495f}, {0.734831f, 0.432941f, 0.95f}},
    {kSkyTableSky, 8, 2, {0.734831f, 0.432941f, 0.95f}, {0.414831f, 0.402941f, 1}},
    {kSkyTableSky, 9, 12, {0.414831f, 0.402941f, 1}, {0.414831f, 0.402941f, 1}},
    {kSkyTableSky, 15, 4, {0.446651f, 0.280572f, 0.405396f}, {0.446651f, 0.280572f, 0.405396f}},
    {kSkyTableSky, 17, 4, {0.446651f, 0.280572f, 0.405396f}, {0, 0, 0.036495f}},
    {kSkyTableSky, 19, 10, {0, 0, 0.036495f}, {0, 0, 0.036495f}},
    {kSkyTableFog, 0, 4, {0.05f, 0.05f, 0.11955f}, {0.05f, 0.05f, 0.11955f}},
    {kSkyTableFog, 2, 4, {0.05f, 0.05f, 0.11955f}, {0.05f, 0.05f, 0.11955f}},
    {kSkyTableFog, 4, 4, {0.05f, 0.05f, 0.11955f}, {0.05f, 0.05f, 0.11955f}},
    {kSkyTableFog, 6, 4, {0.05f, 0.05f, 0.11955f}, {0.64f, 0.33f, 0.45f}},
    {kSkyTableFog, 8, 2, {0.64f, 0.33f, 0.45f}, {0.8f, 0.8f, 0.91f}},
    {kSkyTableFog, 9, 12, {0.8f, 0.8f, 0.91f}, {0.8f, 0.8f, 0.91f}},
    {kSkyTableFog, 15, 4, {0.96f, 0.313043f, 0.10913f}, {0.036087f, 0.076f, 0.1482f}},
    {kSkyTableFog, 17, 4, {0.036087f, 0.076f, 0.1482f}, {0.05f, 0.05f, 0.13955f}},
    {kSkyTableFog, 19, 2, {0.05f, 0.05f, 0.13955f}, {0.05f, 0.05f, 0.11955f}},
    {kSkyTableFog, 20, 8, {0.05f, 0.05f, 0.11955f}, {0.05f, 0.05f, 0.11955f}},
    {kSkyTableCloud, 0, 16, {0.85f, 0.84f, 0.85f}, {1, 1, 1}},
    {kSkyTableCloud, 8, 8, {1, 1, 1}, {1, 1, 1}},
    {kSkyTableCloud, 12, 6, {1, 1, 1}, {0.83f, 0.8f, 0.470001f}},
    {kSkyTableCloud, 15, 4, {0.83f, 0.8f, 0.470001f}, {0.85f, 0.84f, 0.85f}},
    {kSkyTableCloud, 17, 14, {0.85f, 0.84f, 0.85f}, {0.85f, 0.84f, 0.85f}},
    {kSkyTableHaze, 0, 16, {0.85f, 0.83f, 1}, {0.98f, 0.432941f, 0.28f}},
    {kSkyTableHaze, 8, 2, {0.98f, 0.432941f, 0.28f}, {0.97f, 0.77f, 0.9725f}},
    {kSkyTableHaze, 9, 10, {0.97f, 0.77f, 0.9725f}, {0.97f, 0.77f, 0.9725f}},
    {kSkyTableHaze, 14, 4, {0.97f, 0.77f, 0.9725f}, {1, 0.73f, 0.100461f}},
    {kSkyTableHaze, 16, 16, {1, 0.73f, 0.100461f}, {0.85f, 0.83f, 1}},
    {kSkyTableCore, 0, 16, {1, 1, 1}, {1, 1, 1}},
    {kSkyTableCore, 8, 2, {0.97f, 0.94f, 1}, {0.764831f, 0.94294f, 1}},
    {kSkyTableCore, 9, 10, {0.764831f, 0.94294f, 1}, {0.764831f, 0.94294f, 1}},
    {kSkyTableCore, 14, 4, {0.764831f, 0.94294f, 1}, {1, 1, 0.72f}},
    {kSkyTableCore, 16, 16, {1, 1, 0.72f}, {1, 1, 1}},
    {kSkyTableRing, 0, 16, {1, 0.8f, 0.3f}, {0.99f, 0.93f, 0.08f}},
    {kSkyTableRing, 8, 2, {0.99f, 0.93f, 0.08f}, {0.99f, 0.99f, 0.99f}},
    {kSkyTableRing, 9, 10, {0.99f, 0.99f, 0.99f}, {0.99f, 0.99f, 0.99f}},
    {kSkyTableRing, 14, 4, {0.99f, 0.99f, 0.99f}, {1, 1, 0.5f}},
    {kSkyTableRing, 16, 16, {1, 1, 0}, {1, 0.8f, 0.3f}},
    {kSkyTableHorizon, 0, 16, {0.26f, 0, 1}, {0.1f, 0.1f, 0.28f}},
    {kSkyTableHorizon, 8, 8, {1, 0.1f, 0.28f}, {1, 1, 1}},
    {kSkyTableHorizon, 12, 6, {1, 1, 1}, {0.1f, 0.1f, 0}},
    {kSkyTableHorizon, 15, 18, {0.1f, 0.2f, 0}, {0.26f, 0, 1}},
};

void BuildTables(SkyStateRecord& s) {
  for (const KeyRun& r : kRuns)
    SkyKeyFill(&s.tables[r.table], r.count, r.hour, r.start[0], r.start[1], r.start[2], r.end[0], r.end[1], r.end[2]);
  SkyKeyTable& ramp = s.tables[kSkyTableLight];
  for (int k = 0; k < 48; k++) {
    // Climbs by 1/23 a key to 1.0 at key 23, holds it at key 24, falls by 1/16 a key to 0.5 at key
    // 32, then by 1/32 a key to 0.03125 at key 47.
    float v = k < 24 ? k * 0.04347826f : (k < 32 ? 1.0f - (k - 24) * 0.0625f : 0.5f - (k - 32) * 0.03125f);
    ramp.keys[k][0] = ramp.keys[k][1] = ramp.keys[k][2] = v;
  }
  s.tablesBuilt = 1;
}

void SetBody(float out[4], float x, float y) { out[0] = x, out[1] = y, out[2] = 0, out[3] = 1; }

// Pulls the fog toward the sky colour as a low sun leaves the view sideways.
void LowSunFogPull(SkyStateRecord& s) {
  const GXC* c = GXCurrentContext;
  float p[4];
  bool ok = sky::ProjectBody(s.sunPosition, p);
  for (int i = 0; i < 3; i++) {
    if (!ok) {
      // With the sun behind the viewer there is no screen x to measure, so the fog takes the sky
      // colour outright.
      s.fogColour[i] = s.fogBase[i] = s.skyColour[i];
      continue;
    }
    float half = c->viewWidth / 2;
    float off = std::fabs(half - p[0]);
    // The fog keeps its full share while the sun's x is inside the viewport and loses it with
    // distance outside: in a 640 pixel view a sun at x = -320 is 640 from the centre, so k = 320 /
    // 640 and the fog ends halfway to the sky colour.
    float k = off == 0 ? 1.0f : std::fabs(half / off);
    if (!(k <= 1.0f)) k = 1.0f;
    float v = s.skyColour[i] - (s.skyColour[i] - s.fogColour[i]) * k;
    s.fogColour[i] = s.fogBase[i] = v;
  }
}

}  // namespace

void SkyKeyFill(SkyKeyTable* table, int count, int hour, float r0, float g0, float b0, float r1, float g1,
                float b1) {
  const float a[3] = {r0, g0, b0}, b[3] = {r1, g1, b1};
  // A single key would divide by count - 1 = 0 below.
  if (count < 2) return;
  for (int j = 0; j < count; j++) {
    int k = 2 * hour + j;
    if (k < 0 || k >= 48) continue;
    // Both end colours are reached: red from 0 to 0.734831 over 4 keys at hour 6 gives keys 12 to
    // 15 about 0, 0.245, 0.490 and 0.735.
    for (int ch = 0; ch < 3; ch++) table->keys[k][ch] = std::fabs(a[ch] + j * (b[ch] - a[ch]) / (count - 1));
  }
}

void SkyKeySample(float t, int n, const SkyKeyTable* table, float* r, float* g, float* b) {
  // Keys i to i + 3 are read and i can reach n - 3, so 47 is the largest n that stays inside the
  // 48 keys.
  if (n > 47) n = 47;
  float x = (n - 3) * t;
  int i = static_cast<int>(x);
  float f = x - i;
  if (i >= n - 3) i = n - 3;
  if (!(i >= 0)) i = 0, f = 0;  // a time before midnight reads the first segment
  // The curve runs from p1 to p2, while p0 and p3 only shape its slopes. At noon t = 0.5 gives x =
  // 22 and f = 0, so the answer is key 23.
  const float* p0 = table->keys[i];
  const float* p1 = table->keys[i + 1];
  const float* p2 = table->keys[i + 2];
  const float* p3 = table->keys[i + 3];
  float out[3];
  for (int ch = 0; ch < 3; ch++) {
    float v = p1[ch] + 0.5f * f * (p2[ch] - p0[ch]) +
              f * f * (p0[ch] - 2.5f * p1[ch] + 2 * p2[ch] - 0.5f * p3[ch]) +
              f * f * f * (-0.5f * p0[ch] + 1.5f * p1[ch] - 1.5f * p2[ch] + 0.5f * p3[ch]);
    // The cubic can overshoot its keys: a negative value is mirrored to positive and one above 1
    // is cut to 1.
    v = std::fabs(v);
    out[ch] = v > 1.0f ? 1.0f : v;
  }
  *r = out[0], *g = out[1], *b = out[2];
}

void SkyUpdateColours() {
  SkyStateRecord& s = SkyState;
  if (!s.tablesBuilt) BuildTables(s);
  int hour = static_cast<int>(SimClock.dayHours % 24);
  int minutes = static_cast<int>(SimClock.dayMinutes % 60);
  float h = static_cast<float>(hour);
  float T = 60 * h + minutes;
  float t = T * 0.00069444446f;
  s.dayHour = h;
  // The order must match table numbers 0 to 6 of SkyTable, because i picks both the table and the
  // output.
  float* outputs[7] = {s.skyColour, s.fogBase, s.cloudColour, s.hazeColour, s.coreColour, s.ringColour, s.horizon};
  for (int i = 0; i < 7; i++) SkyKeySample(t, 47, &s.tables[i], &outputs[i][0], &outputs[i][1], &outputs[i][2]);
  for (int i = 0; i < 3; i++) s.fogColour[i] = s.fogBase[i];

  float ramp[3];
  SkyKeySample(t, 47, &s.tables[kSkyTableLight], &ramp[0], &ramp[1], &ramp[2]);
  SceneWorldLight.intensity = ramp[0];
  SceneObjectLight2.intensity = ramp[1];
  SceneAmbientLight.intensity = ramp[2];
  const float ambient[4] = {0.4f, 0.4f, 0.42f, 0};
  for (int i = 0; i < 4; i++) SceneWorldLight.ambient[i] = ambient[i];

  const float* body;
  bool day = hour >= 8 && hour < 17;
  if (hour < 8) {
    // x moves in whole-hour steps and y by the minute; y is below 0 from 06:05 on (73864 - 202.4 x
    // 365 = -12).
    SetBody(s.moonPosition, -12480 * h, 73864 - 202.4f * T);
    body = s.moonPosition;
  } else if (day) {
    // Climbs 350 a minute from 1000 at 08:00 to 85000 at 12:00, then sinks at the same rate and is
    // below 0 from 16:03.
    float y = hour < 12 ? 350 * (T - 480) + 1000 : 85000 - 350 * (T - 720);
    SetBody(s.sunPosition, 100000 - 16680 * (h - 8), y);
    body = s.sunPosition;
  } else {
    SetBody(s.moonPosition, 100000 + 12480 * (h - 17), 1000 + 202.4f * (T - 1020));
    body = s.moonPosition;
  }
  // Only the shown body was moved above; the other keeps its last position, so a reader has to
  // check these flags first.
  s.sunShown = day ? 1 : 0;
  s.moonShown = s.starsShown = day ? 0 : 1;

  float len = std::sqrt(body[0] * body[0] + body[1] * body[1] + body[2] * body[2]);
  float* d = SceneWorldLight.direction;
  // The light travels from the body toward the origin, hence the minus signs; a body at the origin
  // itself falls back to straight down.
  d[0] = len > 0 ? -body[0] / len : 0;
  d[1] = len > 0 ? -body[1] / len : -1;
  d[2] = d[3] = 0;
  float* d2 = SceneObjectLight2.direction;
  d2[0] = 0, d2[1] = 1, d2[2] = 0, d2[3] = 0;

  // Comes last because it blends this frame's sky and fog colours by the new sun position. The
  // height limit holds from 08:00 to 08:05 and from 15:55 (85000 - 350 x 235 = 2750) to 16:59.
  if (day && s.sunPosition[1] <= 3000 && GXCurrentContext) LowSunFogPull(s);
}
