// The star field: made once per run on the first night frame, twinkling once per simulated
// second, drawn as lit points at infinity; then the moon.
#include <cmath>

#include "app/clock.h"
#include "app/random.h"
#include "gx/gxtex.h"
#include "sky/sky.h"
#include "sky/sky/skydraw.h"

namespace {

// Builds, twinkles and draws the star field held in SkyState, then hands over to the moon.
// SkyDrawStarsAndMoon is the entry: the starsGenerated flag makes the field once, after which
// Twinkle rescales brightness and DrawStars submits the list. A star's packed colour is what gets
// drawn, so PackStar must follow every change of brightness.
void PackStar(StarRecord& star) {
  float b = star.brightness[0];
  star.colour = SkyPackColour(b, b, b, 1.0f);
}

void Twinkle(SkyStateRecord& s) {
  s.twinkleTimer += SimClock.scaledStep;
  if (!(s.twinkleTimer >= 1.0f)) return;
  s.twinkleTimer = 0;
  // Picks a random-length run from the front of the list: with 200 stars, a draw of 16384 gives n
  // = 100. Early entries therefore change more often than late ones.
  int n = static_cast<int>(static_cast<float>(s.starCount) * RandomRuntime() / 32767.0f);
  if (n > s.starCount) n = s.starCount;
  for (int i = 0; i < n; i++) {
    StarRecord& star = s.stars[i];
    float m = RandomRuntime() / 32767.0f;
    for (float& b : star.brightness) b *= m;
    // Lifts dim stars so none fades out: 0.8 scaled by 0.5 gives 0.4, which becomes 0.9.
    if (star.brightness[0] < 0.5f)
      for (float& b : star.brightness) b += 0.5f;
    PackStar(star);
  }
}

void DrawStars(SkyStateRecord& s) {
  float altitude, a[3];
  sky::BodyCamera(&altitude, a);
  GXMatrixMode(0);
  GXPushIdentity();
  GXMatrixMode(1);
  GXPushIdentity();
  GXSetCamera(0, 0, 0, a[0], a[1], a[2]);
  GXPushNullTexture();
  GXSetPipelineState(0, 255u & ~0x20u);
  GXSetState(GX_RS_SNAP, 1);
  sky::FogOff();
  static GXLitVertex v[kSkyStarRoom];
  static uint16_t idx[kSkyStarRoom];
  int n = s.starCount;
  for (int i = 0; i < n; i++) {
    const StarRecord& star = s.stars[i];
    v[i] = GXLitVertex{star.x, star.y, star.z, 1.0f, star.colour, 0, 0, 0};
    idx[i] = static_cast<uint16_t>(i);
  }
  if (n > 0) GXTLR_LitPointList(v, n, idx, n, 1);
  sky::FogRestore();
  GXSetPipelineState(0, 255);
  GXPopMatrix();
  GXMatrixMode(0);
  GXPopMatrix();
  GXPopTexture();
}

}  // namespace

void SkyMakeStars() {
  SkyStateRecord& s = SkyState;
  // Without a context the distance is 0, so no star passes the height test below.
  const float far = GXCurrentContext ? GXCurrentContext->farZ : 0.0f;
  const float p = 0.0174533f * 180, p2 = 0.0174533f * 360;
  s.starCount = 0;
  for (int attempt = 0; attempt < kSkyStarRoom; attempt++) {
    int r1 = RandomRuntime(), r2 = RandomRuntime();
    // The offsets are radians, as the field has always been made.
    float e = r1 * p / 32767 - 80;
    float h = r2 * p2 / 32767 - 180;
    float d[3] = {-std::sin(h) * std::cos(e), std::sin(e), std::cos(h) * std::cos(e)};
    float y = d[1] * far;
    // Drops directions below or near the horizon, so the field usually holds fewer stars than the
    // attempts made.
    if (!(y > 2000)) continue;
    StarRecord& star = s.stars[s.starCount++];
    star.x = d[0] * far, star.y = y, star.z = d[2] * far;
    star.one = 1.0f;
    float b = RandomRuntime() / 32767.0f + 0.5f;
    star.brightness[0] = star.brightness[1] = star.brightness[2] = b;
    PackStar(star);
  }
}

void SkyDrawStarsAndMoon() {
  SkyStateRecord& s = SkyState;
  if (s.starsShown) {
    if (!s.starsGenerated) {
      SkyMakeStars();
      s.starsGenerated = 1;
    }
    Twinkle(s);
    DrawStars(s);
  }
  sky::DrawMoon();
}
