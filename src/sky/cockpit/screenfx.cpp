// The blackout, the redout and the sun's glare over the cockpit views.
#include "sky/screenfx.h"

#include <cmath>

#include "app/clock.h"
#include "app/config.h"
#include "gx/gxtex.h"
#include "render/sceneview.h"
#include "sky/sky.h"
#include "sky/sky/skydraw.h"
#include "views/viewstate.h"
#include "world/classes.h"
#include "world/registry.h"

// Turns the player's normal load into a closing black or red tunnel, and the sun's place on screen
// into a white wash over the display. ScreenFxUpdateBlackout keeps the timer, level and active
// flags here from call to call and hands the level to ScreenFxDrawTunnel. ScreenFxSunGlare only
// reads them: while either tunnel is active it draws nothing and clears SunGlareFlag.
ScreenFxStateRecord ScreenFxState = {};
int SunGlareFlag = 0;

namespace {

constexpr float kBlackoutLoad = 6.0f, kBlackoutSeconds = 3.0f;
constexpr float kRedoutLoad = -2.0f, kRedoutSeconds = 1.0f;
constexpr float kGlareRadius = 320.0f;
constexpr uint32_t kTexturedQuad = GX_PRIM_TEXCOORDS | GX_PRIM_PACKED | GX_PRIM_COLOURS_FINAL;
const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};

bool CockpitView() { return ViewMain.mode == 6 || ViewMain.mode == 11; }

// An effect ends well below zero, not at zero. Clearing the level lets the next effect start from
// 0.
void EndOverlay(int* active) {
  if (ScreenFxState.level <= -200.0f) {
    *active = 0;
    ScreenFxState.level = 0;
  }
}

}  // namespace

void ScreenFxReset() {
  ScreenFxState = ScreenFxStateRecord{};
  SunGlareFlag = 0;
}

void ScreenFxUpdateBlackout() {
  const Aircraft* p = PlayerAircraft;
  if (!ConfigValues.blackOut || !p) return;
  ScreenFxStateRecord& st = ScreenFxState;
  float dt = SimClock.scaledStep;
  // A load that is not a number counts as level flight: it would otherwise leave a level
  // that never falls back and a blackout that never ends.
  float n = std::isfinite(p->loads[2]) ? p->loads[2] : 1.0f;
  st.loadRate = std::fabs((n - st.previousLoad) * dt);
  st.previousLoad = n;
  int s = -1, t = -1;
  if (n > kBlackoutLoad) {
    st.timer += dt;
    s = 1;
    if (st.timer >= kBlackoutSeconds) st.timer = 0, st.blackoutActive = 1;
  }
  if (n < kRedoutLoad) {
    t = 1;
    st.timer += dt;
    if (st.timer >= kRedoutSeconds) st.timer = 0, st.redoutActive = 1;
  }
  // Blackout goes first: with both flags set the redout waits, and starts from level 0 once
  // EndOverlay has ended the blackout. The level moves in any view but is drawn only from the
  // cockpit, so changing the view does not stop the effect.
  if (st.blackoutActive) {
    // loadRate is zero under a steady load, so the level then holds; a load going from 6.5 to 7.5
    // in a 0.1 s step adds 90.
    if (s == 1) st.level += 900.0f * st.loadRate;
    else st.level -= 200.0f;
    if (CockpitView()) ScreenFxDrawTunnel(st.level, kScreenFxBlack);
    EndOverlay(&st.blackoutActive);
  } else if (st.redoutActive) {
    st.level += 150.0f * static_cast<float>(t);
    if (CockpitView()) ScreenFxDrawTunnel(st.level, kScreenFxRed);
    EndOverlay(&st.redoutActive);
  }
}

void ScreenFxDrawTunnel(float level, uint32_t colour) {
  GXC* c = GXCurrentContext;
  if (!c) return;
  float x0 = c->viewLeft, y0 = c->viewTop, x1 = c->viewRight, y1 = c->viewBottom;
  int left = static_cast<int>(x0) - 150, top = static_cast<int>(y0) - 150;
  int right = static_cast<int>(x1) + 150, bottom = static_cast<int>(y1) + 150;
  int l = static_cast<int>(level);
  GXPushState();
  GXSetState(GX_RS_BLEND, 2);
  // The top and bottom strips take the full width and the side strips only the gap between them,
  // which keeps the corners from being blended twice. They start 150 pixels outside the view, so
  // at level 150 their inner edges just reach its edges.
  GXDrawRect2D(left, top, right, top + l, colour);
  GXDrawRect2D(left, top + l, left + l, bottom - l, colour);
  GXDrawRect2D(right - l, top + l, right, bottom - l, colour);
  GXDrawRect2D(left, bottom - l, right, bottom, colour);
  GXPopState();
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXSetState(GX_RS_BLEND, 2);
  GXPushTextureByName("blackout", 67, 3);
  float rhw = 1.0f / c->nearZ;
  // The textured quad fills the opening the strips leave, starting one pixel early at the left and
  // top: with the view's left edge at 0 and level 200, the strip ends at 50 and the quad starts at
  // 49.
  float qx0 = x0 - 151 + level, qy0 = y0 - 151 + level, qx1 = x1 + 150 - level, qy1 = y1 + 150 - level;
  GXScreenVertex v[4] = {{qx0, qy0, 0, rhw, colour, 0, 0, 0},
                         {qx1, qy0, 0, rhw, colour, 0, 1, 0},
                         {qx1, qy1, 0, rhw, colour, 0, 1, 1},
                         {qx0, qy1, 0, rhw, colour, 0, 0, 1}};
  uint32_t flags = kTexturedQuad;
  GXDrawTriList2D(&flags, v, 4, kQuad, 6, 1);
  GXPopTexture();
}

void ScreenFxSunGlare() {
  GXC* c = GXCurrentContext;
  const ScreenFxStateRecord& st = ScreenFxState;
  // Every early return clears the flag: a 1 kept from an earlier frame would hide the pop-up
  // window for as long as the glare is not evaluated again.
  if (!c || !c->capMultiBitAlpha || !ConfigValues.whiteOut || !SkyState.sunShown || !PlayerAircraft ||
      st.blackoutActive || st.redoutActive || !CockpitView()) {
    SunGlareFlag = 0;
    return;
  }
  float screen[4];
  if (!sky::ProjectBody(SkyState.sunPosition, screen)) {
    SunGlareFlag = 0;
    return;
  }
  // The centre as the projection maps it (pixels are numbered 0 .. width - 1).
  float cx = c->viewLeft + (c->viewWidth - 1) / 2, cy = c->viewTop + (c->viewHeight - 1) / 2;
  float d = std::hypot(screen[0] - cx, screen[1] - cy);
  SunGlareFlag = 0;
  // The negated test also turns away a distance that is not a number.
  if (!(d <= kGlareRadius)) return;
  SunGlareFlag = 1;
  // Full white at the centre, fading to nothing at the radius: d = 160 gives 127.5, rounded to
  // 128.
  uint32_t alpha = static_cast<uint32_t>(std::lround((1.0f - d / kGlareRadius) * 255.0f));
  uint32_t colour = alpha << 24 | 0xFFFFFFu;
  GXPushState();
  GXSetState(GX_RS_DEPTH_WRITE, 0);
  GXSetState(GX_RS_BLEND, 2);
  GXSetState(GX_RS_ADDRESS_U, 3);
  GXSetState(GX_RS_ADDRESS_V, 3);
  c->SetFog(0, c->gammaRed[0] / 255.0f, c->gammaGreen[0] / 255.0f, c->gammaBlue[0] / 255.0f, 0, 0, 0);
  GXPushNullTexture();
  float rhw = 1.0f / c->nearZ, w = static_cast<float>(c->displayWidth), h = static_cast<float>(c->displayHeight);
  GXScreenVertex v[4] = {{0, 0, 0, rhw, colour, 0, 0, 0},
                         {w, 0, 0, rhw, colour, 0, 1, 0},
                         {w, h, 0, rhw, colour, 0, 1, 1},
                         {0, h, 0, rhw, colour, 0, 0, 1}};
  uint32_t flags = GX_PRIM_PACKED | GX_PRIM_COLOURS_FINAL;
  GXDrawTriList2D(&flags, v, 4, kQuad, 6, 1);
  GXPopTexture();
  // Fog mode 0 was meant for the wash alone; without this call, later drawing would keep it.
  c->SetFog(SceneFog.mode, SceneFog.red, SceneFog.green, SceneFog.blue, 0, 0, SceneFog.density);
  GXPopState();
}
