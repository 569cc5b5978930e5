// The developer tuning menu: a translucent bar across the top of the flight view with the sky
// items, the "Sun" and "CocKpits" columns, and the sky's colour bands held while it is shown.
#include <cstring>

#include "gx/gx.h"
#include "sky/sky.h"
#include "views/devtools/devtools.h"
#include "views/devtools/devtext.h"
#include "views/viewstate.h"

int DevMenuShown = 0;
uint16_t DevMenuItem = 0;
uint16_t DevMenuSubItem = 0;

namespace {

constexpr uint32_t kSelected = 0xFFFF0000u, kPlain = 0xFFFFFF00u;

struct TopItem {
  const char* text;
  int dx;
  int redWhen;  // the item number, -1 never
};
constexpr TopItem kTopItems[6] = {{"Sky", 200, 0},   {"Fog", 270, 1}, {"Horizon", 340, 2},
                                  {"Cloud", 410, 3}, {"Sun", 480, -1}, {"CocKpits", 550, -1}};
// The bar asked for by this frame's menu drawing.
bool BarPending = false;

constexpr const char* kSunColumn[3] = {"Haze", "Core", "Ring"};
constexpr const char* kCockpitColumn[14] = {"P38",    "P47",    "P51",    "ME109",    "ME262",    "SPITFIRE",    "FW190",
                                            "DamP38", "DamP47", "DamP51", "DamME109", "DamME262", "DamSPITFIRE", "DamFW190"};

}  // namespace

void DevMenuDraw(int, int) {
  // The cursor words are the module's own (the caller hands the same words in).
  int item = DevMenuItem, sub = DevMenuSubItem;
  // The bar drawn here, before the world, would be painted over by the sky and the clouds of
  // the world pass: it is drawn over the world in the same frame (DevMenuDrawBar).
  BarPending = true;
  int x0 = ViewMain.viewport[0], y0 = ViewMain.viewport[1];
  for (const TopItem& t : kTopItems)
    DevHudPrint(t.text, x0 + t.dx, y0 + 14, item == t.redWhen ? kSelected : kPlain);
  if (item == 4)
    for (int i = 0; i < 3; i++) DevHudPrint(kSunColumn[i], x0 + 480, y0 + 34 + 20 * i, sub == i ? kSelected : kPlain);
  if (item == 5)
    for (int i = 0; i < 14; i++)
      DevHudPrint(kCockpitColumn[i], x0 + 550, y0 + 34 + 20 * i, sub == i + 3 ? kSelected : kPlain);
}

void DevMenuDrawBar() {
  if (!BarPending) return;
  BarPending = false;
  GXC* c = GXCurrentContext;
  if (!c) return;
  GXPushState();
  GXSetState(GX_RS_BLEND, 2);
  int left = static_cast<int>(c->viewLeft), top = static_cast<int>(c->viewTop);
  GXDrawRect2D(left, top, static_cast<int>(c->viewRight), top + 23, 0x800000FFu);
  GXPopState();
}

void DevMenuSkyUpdate() {
  if (!DevMenuShown) {
    SkyUpdateColours();
    return;
  }
  // The clock's blend would overwrite what the menu set: the bands keep their values; the
  // lights and the sun and moon still follow the clock.
  SkyStateRecord& s = SkyState;
  float* bands[8] = {s.skyColour, s.fogBase, s.fogColour, s.cloudColour, s.hazeColour, s.coreColour, s.ringColour, s.horizon};
  float kept[8][3];
  for (int i = 0; i < 8; i++) std::memcpy(kept[i], bands[i], sizeof kept[i]);
  SkyUpdateColours();
  for (int i = 0; i < 8; i++) std::memcpy(bands[i], kept[i], sizeof kept[i]);
}
