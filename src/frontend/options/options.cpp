// The options frame, its page links and BACK, and the routines every option page shares:
// page windows and buttons, captions, switch positions and the labels around switches.
#include "frontend/options/options.h"

#include "app/config.h"
#include "gui/guibitmap.h"
#include "gui/guicontrols.h"

OptionsState Options;

namespace {

const char* const kHeaderBitmaps[6] = {"HdrOptions.bmp", "Hdr3DSet.bmp", "Hdr3DOpt.bmp",
                                       "HdrSnd.bmp",     "HdrGame.bmp",  "HdrCntrl.bmp"};
constexpr uint32_t kScanEsc = 1;

GuiHandler PreviousOf(GuiWindow* w) { return reinterpret_cast<GuiHandler>(w->user[0]); }

// The user words of a switch that hold its labels, so that laying them again replaces them.
constexpr int kLabelSlot = 13;

}  // namespace

// ---- Frame ---------------------------------------------------------------------------------

GuiWindow* OptionsCreateHeader(GuiWindow* parent) {
  GuiRect r{0, 0, 800, 40};
  uint8_t index = Options.pageIndex < 6 ? Options.pageIndex : 0;
  return GuiCreateWindow(parent, &r, nullptr, kOptionsHeader, kGuiStyleBarH, kHeaderBitmaps[index], 1);
}

int OptionsOpen(GuiWindow* parent) {
  Options.pageIndex = 0;
  Options.parent = parent;
  Options.frameHeader = OptionsCreateHeader(parent);
  GuiRect r{0, 40, 800, 600};
  GuiWindow* panel = GuiCreateWindow(parent, &r, GuiFramedWindowProc, kOptionsFramePanel, kGuiStyleFrame,
                                     "OptionDialog.bmp", 1);
  if (!panel) {
    // Mended: the frame answered 1 without its panel, leaving a header with no way back; the
    // header goes and the caller hears that nothing opened.
    if (Options.frameHeader) GuiDestroyWindow(Options.frameHeader);
    Options.frameHeader = nullptr;
    return 0;
  }
  panel->user[0] = reinterpret_cast<uintptr_t>(GuiSetHandler(panel, OptionsFrameProc));
  GuiRect back{700, 450, 750, 510};
  if (GuiWindow* b = GuiCreateBitmapButton(panel, &back, kOptionsOk, 0x4002, "BACK", "ButBlk.bmp")) {
    GuiSetFont(b, 2);
    b->hotKeyScan = kScanEsc;
  }
  static const char* const kLinks[5] = {"3D SETUP", "3D OPTIONS", "SOUND", "GAMEPLAY", "CONTROLLERS"};
  static const uint32_t kColours[5] = {0xFFFFFF, 0xC8FFC8, 0x808080, 0, 0};
  for (int k = 0; k < 5; ++k) {
    GuiRect lr{100, 100 + 30 * k, 250, 130 + 30 * k};
    GuiWindow* link = GuiCreateWindow(panel, &lr, GuiWindowProc, kOptionsLinkFirst + k,
                                      kGuiStyleShaped | kGuiStyleHover | kGuiStyleTextLeft, nullptr, 2);
    if (!link) continue;
    GuiSetText(link, kLinks[k]);
    GuiSetColors(link, kColours);
  }
  return 1;
}

int32_t OptionsFrameProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiLeftDown || message == kGuiRightDown) return 0;
  // Mended: the GUI marks a pressed button on the window itself, so the release completed a
  // click on the bare panel and sent the opener a command; the releases are the panel's too.
  if (message == kGuiLeftUp || message == kGuiRightUp) return 0;
  if (message != kGuiCommand) return PreviousOf(w)(w, message, a, b);
  GuiWindow* parent = Options.parent;
  switch (int32_t(intptr_t(a))) {
    case kOptionsOk:  // BACK
      if (parent && parent->user[1]) {
        if (Options.frameHeader) GuiDestroyWindow(Options.frameHeader);
        Options.frameHeader = nullptr;
        GuiDestroyWindow(w);
      } else {
        GuiEndSession();
      }
      break;
    case kOptionsLinkFirst + 0: Options3DSetupOpen(parent); break;
    case kOptionsLinkFirst + 1: Options3DOpen(parent); break;
    case kOptionsLinkFirst + 2: OptionsSoundOpen(parent); break;
    case kOptionsLinkFirst + 3: OptionsGameplayOpen(parent); break;
    case kOptionsLinkFirst + 4: OptionsControllersOpen(parent); break;
    default: break;
  }
  return 0;
}

// ---- Shared routines -----------------------------------------------------------------------

int OptionsCreateCaption(GuiWindow* parent, const GuiRect& rect, const char* text, int32_t id, uint32_t style) {
  GuiRect r = rect;
  GuiWindow* label = GuiCreateTextLabel(parent, &r, text, id, style | kGuiStyleSingleLine);
  if (!label) return 0;
  GuiSetFont(label, 0);
  return 1;
}

int OptionsSetSwitch(GuiWindow* control, int32_t position) {
  if (!control) return 0;
  static_cast<GuiBitmapControl*>(control)->checked = position;
  GuiInvalidateRect(control, nullptr);
  return 1;
}

int OptionsSwitchIsOn(int32_t position) { return position != 2 ? 1 : 0; }

int OptionsLabelRects(GuiWindow* s, int kind, const char* const texts[3], GuiRect out[3]) {
  if (!s || !s->bitmap) return 0;
  auto cell = [&](const char* name) {
    GuiRect r{};
    if (!GuiFindBitmapRect(s->bitmap, name, &r)) r = GuiRect{};
    return r;
  };
  const int32_t h = GuiGetFontHeight(2);
  auto half = [](const char* t) { return GuiGetTextWidth(2, t) / 2; };
  auto above = [&](const GuiRect& c, const char* t) {
    int32_t x = c.Width() - half(t) / 2;
    return GuiRect{x, c.top - h, x + half(t), c.top};
  };
  auto below = [&](const GuiRect& c, const char* t) {
    int32_t x = c.Width() - half(t) / 2;
    return GuiRect{x, c.bottom, x + half(t), c.bottom + h};
  };
  int n = 0;
  if (kind == 5) {
    GuiRect c1 = cell("HIT1"), c5 = cell("HIT5");
    out[n++] = {c1.left - 25, c1.top, c1.left - 5, c1.bottom};
    out[n++] = {c5.right + 5, c5.top, c5.right + 25, c5.bottom};
  } else if (kind == 2) {
    out[n++] = above(cell("HIT1"), texts[0]);
    out[n++] = below(cell("HIT2"), texts[1]);
  } else {
    GuiRect c2 = cell("HIT2");
    out[n++] = above(cell("HIT1"), texts[0]);
    out[n++] = {c2.right + 20, c2.top, c2.right + 20 + half(texts[1]), c2.bottom};
    out[n++] = below(cell("HIT3"), texts[2]);
  }
  const int32_t dx = s->parent ? s->rect.left - s->parent->rect.left : s->rect.left;
  const int32_t dy = s->parent ? s->rect.top - s->parent->rect.top : s->rect.top;
  for (int i = 0; i < n; ++i) out[i] = {out[i].left + dx, out[i].top + dy, out[i].right + dx, out[i].bottom + dy};
  return n;
}

namespace {

void Label(GuiWindow* s, int kind, const char* t1, const char* t2, const char* t3) {
  const char* const texts[3] = {t1, t2, t3};
  GuiRect rects[3];
  int n = OptionsLabelRects(s, kind, texts, rects);
  for (int i = 0; i < n; ++i) {
    // Mended: every change of the switch laid a new set of labels over the old ones, so that
    // clicking a switch filled the window pool; the old labels go first.
    auto* old = reinterpret_cast<GuiWindow*>(s->user[kLabelSlot + i]);
    if (old && GuiIsWindowAlive(old)) GuiDestroyWindow(old);
    s->user[kLabelSlot + i] = 0;
    GuiWindow* label = GuiCreateTextLabel(s->parent, &rects[i], texts[i], -1, kGuiStyleSingleLine);
    if (!label) continue;
    GuiSetFont(label, 2);
    s->user[kLabelSlot + i] = reinterpret_cast<uintptr_t>(label);
  }
}

}  // namespace

void OptionsLabelRotary(GuiWindow* s, const char* low, const char* high) { Label(s, 5, low, high, nullptr); }
void OptionsLabelTwoWay(GuiWindow* s, const char* t1, const char* t2) { Label(s, 2, t1, t2, nullptr); }
void OptionsLabelThreeWay(GuiWindow* s, const char* t1, const char* t2, const char* t3) { Label(s, 3, t1, t2, t3); }

// ---- Page conventions ----------------------------------------------------------------------

GuiWindow* OptionsCreatePage(GuiWindow* parent, int32_t id, uint8_t pageIndex, GuiHandler handler) {
  Options.pageIndex = pageIndex;
  Options.pageHeader = OptionsCreateHeader(parent);
  GuiRect r{0, 40, 800, 600};
  GuiWindow* page = GuiCreateWindow(parent, &r, GuiFramedWindowProc, id, kGuiStyleFrame, "OptionDialog.bmp", 1);
  if (!page) return nullptr;
  page->user[0] = reinterpret_cast<uintptr_t>(GuiSetHandler(page, handler));
  OptionsKeepKeyless();
  return page;
}

GuiWindow* OptionsCreateButton(GuiWindow* page, const GuiRect& rect, int32_t id, const char* text, const char* bitmap,
                               uint32_t hotKey) {
  GuiPushButton* b = GuiCreateBitmapButton(page, &rect, id, 0x4002, text, bitmap);
  if (!b) return nullptr;
  GuiSetFont(b, 2);
  b->hotKeyScan = hotKey;
  b->hotKeyModifiers = 0;
  return b;
}

GuiWindow* OptionsCreateSwitch(GuiWindow* page, const GuiRect& rect, int32_t id, const char* bitmap) {
  GuiSwitch* s = GuiCreateSwitch(page, &rect, id, 0x8002, nullptr, bitmap);
  if (!s) return nullptr;
  GuiSetFont(s, 1);
  return s;
}

void OptionsClosePage(GuiWindow* page) {
  if (Options.pageHeader && GuiIsWindowAlive(Options.pageHeader)) GuiDestroyWindow(Options.pageHeader);
  Options.pageHeader = nullptr;
  GuiDestroyWindow(page);
}

void OptionsKeepKeyless() {
  Options.narrationVolume = ConfigValues.narrationVolume;
  Options.durabilityLevel = ConfigValues.durabilityLevel;
  Options.flakLevel = ConfigValues.flakLevel;
  Options.invincible = ConfigValues.invincible;
}

void OptionsReload() {
  ConfigLoad();
  // Mended: a reload set the settings without a key back to their defaults, so that CANCEL or
  // OK on one page undid another page's choice (CANCEL on the 3D page reset invincibility);
  // each page keeps them as they were when it opened, plus what its own OK stored.
  ConfigValues.narrationVolume = Options.narrationVolume;
  ConfigValues.durabilityLevel = Options.durabilityLevel;
  ConfigValues.flakLevel = Options.flakLevel;
  ConfigValues.invincible = Options.invincible;
}

int32_t OptionsPosition(GuiWindow* page, int32_t id) {
  GuiWindow* w = page ? GuiFindWindowById(page, id) : nullptr;
  return w ? static_cast<GuiBitmapControl*>(w)->checked : 0;
}

// ---- Positions -----------------------------------------------------------------------------

int32_t OptionsDetailPosition(int32_t value) { return uint32_t(value) > 4 ? 5 : value + 1; }
int32_t OptionsFontSizePosition(int32_t value) { return value == 0 ? 1 : value == 2 ? 3 : 2; }
int32_t OptionsGammaSlider(float gamma) {
  float g = gamma != gamma ? 1.0f : gamma < 1.0f ? 1.0f : gamma > 2.0f ? 2.0f : gamma;
  return int32_t((2.0f - g) * 100.0f);
}
int32_t OptionsVolumePosition(int32_t volume) {
  uint32_t v = uint32_t(volume);
  return v == 0 ? 1 : v <= 50 ? 2 : v <= 75 ? 3 : v <= 100 ? 4 : 5;
}
int32_t OptionsGunAccuracyPosition(int32_t value) { return value < 0 || value > 2 ? 3 : value + 1; }
int32_t OptionsVolumeForPosition(int32_t index) {
  switch (index) {
    case 0: return 0;
    case 1: return 50;
    case 2: return 75;
    case 3: return 100;
    default: return 127;
  }
}
