// The sun and moon sprites: layered translucent sprites, or one opaque one-bit sprite on a
// device without graded alpha.
#include <cmath>

#include "sky/sky.h"
#include "sky/sky/skydraw.h"

#include "gx/gxtex.h"

namespace {

// Draws the sun and moon as screen sprites sized from the viewport width. SkyDrawSun and DrawMoon
// each call Project first, which fills the shared SkyState.projectedBody that Sprite then reads,
// so one body must be finished before the next is projected. Both choose between blended layers
// and a single one-bit sprite by asking Translucent.
constexpr int kTranslucentKind = 67, kOneBitKind = 37;

// Sizes as fractions of the viewport width.
float SunUnit(float w) { return 1.2f * 0.0703125f * w; }
float RingUnit(float w) { return 2.2f * 0.034375f * w; }
// At a width of 640 this is 11.64, so the moon disc below is drawn at about 25.6 and its halo at
// about 93.
float MoonUnit(float w) { return 0.6f * 0.0303125f * w; }

uint32_t Alpha(float a) {
  float v = std::nearbyint(a);
  // The negated test also catches NaN, which must not reach the integer cast.
  if (!(v >= 0.0f)) return 0;
  return v > 255.0f ? 255u : static_cast<uint32_t>(v);
}

// Each call needs a matching EndSprites, which restores the fog and the pushed state.
void BeginSprites(int blend) {
  GXPushState();
  GXSetState(GX_RS_BLEND, static_cast<uint32_t>(blend));
  GXSetState(GX_RS_ADDRESS_U, 3);
  GXSetState(GX_RS_ADDRESS_V, 3);
  sky::FogOff();
}

void EndSprites() {
  sky::FogRestore();
  GXPopState();
}

void Sprite(const char* texture, int kind, float s, uint32_t colour, bool front) {
  const float* p = SkyState.projectedBody;
  GXPushTextureByName(texture, kind, 3);
  sky::DrawSprite(p[0], p[1], s, colour, front);
  GXPopTexture();
}

// Projects the body into the projected body; w -1 when it lies behind the viewer.
bool Project(const float position[4]) {
  if (sky::ProjectBody(position, SkyState.projectedBody)) return true;
  SkyState.projectedBody[3] = -1.0f;
  return false;
}

}  // namespace

void SkyDrawSun() {
  SkyStateRecord& s = SkyState;
  GXC* c = GXCurrentContext;
  if (!s.sunShown || !Project(s.sunPosition)) return;
  float w = c->viewWidth, a = SunUnit(w), b = RingUnit(w), vis = s.sunVisibility;
  if (sky::Translucent(c)) {
    bool front = s.sunClear == 0;
    uint32_t alpha = Alpha(255.0f * vis) << 24;
    // The colours are packed with zero alpha so that the rounded alpha can be ORed into the top
    // byte: visibility 0.5 gives 127.5, rounded to 128, or 0x80000000.
    uint32_t haze = SkyPackColour(s.hazeColour[0], s.hazeColour[1], s.hazeColour[2], 0) | alpha;
    uint32_t ring = SkyPackColour(s.ringColour[0], s.ringColour[1], s.ringColour[2], 0) | alpha;
    uint32_t core = SkyPackColour(s.coreColour[0], s.coreColour[1], s.coreColour[2], 0) | alpha;
    BeginSprites(2);
    // Visibility scales the size as well as the alpha, so a partly hidden sun shrinks while it
    // fades.
    Sprite("sun", kTranslucentKind, 2 * a * vis, haze, front);
    Sprite("sunring", kTranslucentKind, b * vis, ring, front);
    Sprite("sun2", kTranslucentKind, a * vis, core, front);
    EndSprites();
  } else {
    BeginSprites(1);
    // One-bit alpha cannot fade, so visibility is ignored here and the size is fixed.
    Sprite("SUN1bit", kOneBitKind, 0.5f * a, 0xFFFFFFFFu, false);
    EndSprites();
  }
}

namespace sky {

void DrawMoon() {
  SkyStateRecord& s = SkyState;
  GXC* c = GXCurrentContext;
  if (!s.moonShown || !Project(s.moonPosition)) return;
  float m = MoonUnit(c->viewWidth), vis = s.sunVisibility;
  if (sky::Translucent(c)) {
    struct {
      const char* texture;
      float size;
      uint32_t colour;
    } const sprites[3] = {
        {"sun", 8 * m, Alpha(0.2f * 255.0f * vis) << 24 | 0x9999FFu},
        {"moon", 2.2f * m, Alpha(255.0f * vis) << 24 | 0xE6E6B2u},
        {"moonf", 2.2f * m, Alpha(255.0f * vis) << 24 | 0x333333u},
    };
    // Array order is draw order: the wide faint halo goes down first and the two disc layers blend
    // over it.
    for (const auto& sp : sprites) {
      BeginSprites(2);
      Sprite(sp.texture, kTranslucentKind, sp.size, sp.colour, false);
      EndSprites();
    }
  } else {
    BeginSprites(1);
    Sprite("moon1bit", kOneBitKind, 1.5f * m, 0xFFE6E6B2u, false);
    EndSprites();
  }
}

}  // namespace sky
