// The 3D setup page (driver, colour depth and resolution in two steps) and the 3D options page
// (detail levels, the flight's text size, clouds and gamma).
#include <cstdlib>
#include <cstring>

#include "app/config.h"
#include "frontend/options/options.h"
#include "gui/guicontrols.h"
#include "sky/cockpit.h"
#include "sky/hudtext.h"

namespace {

// Runs two options pages: one for detail levels, text size, clouds and gamma, the other a two-step
// choice of driver, then colour depth and resolution. The first reads its switches and slider into
// ConfigValues on OK and saves them. The second keeps its step number, panel and lists in the
// page's user slots, rebuilds the panel when the step changes, and puts the choices into Options
// without saving them itself. Both page handlers act on kGuiCommand and pass other messages to the
// handler kept in user[0].
constexpr uint32_t kScanEnter = 28, kScanEsc = 1;
GuiHandler PreviousOf(GuiWindow* w) { return reinterpret_cast<GuiHandler>(w->user[0]); }

// ---- 3D options ----

struct Control3D {
  int32_t id;
  const char* bitmap;
  GuiRect rect;
};
// Shares its index with kDetailCaptions, kDetailCaptionRects and the details array in
// Options3DOpen, so the four have to stay in the same order.
const Control3D kDetails[4] = {{301, "rot5pos.bmp", {100, 110, 200, 210}},
                               {302, "rot5pos.bmp", {300, 110, 400, 210}},
                               {303, "rot5pos.bmp", {100, 270, 200, 370}},
                               {304, "rot5pos.bmp", {300, 270, 400, 370}}};
const char* const kDetailCaptions[4] = {"object detail", "terrain detail", "effect detail", "cultural detail"};
const GuiRect kDetailCaptionRects[4] = {{70, 70, 230, 90}, {270, 70, 430, 90}, {70, 230, 230, 250}, {270, 230, 430, 250}};

// Redraws the labels after a switch is turned. The id picks the kind of label, and ids outside the
// listed ones do nothing.
void Label3D(GuiWindow* page, int32_t id) {
  GuiWindow* s = GuiFindWindowById(page, id);
  if (id >= 301 && id <= 304) OptionsLabelRotary(s, "LOW", "HIGH");
  else if (id == 306 || id == 307) OptionsLabelTwoWay(s, "ON", "OFF");
  else if (id == 308) OptionsLabelThreeWay(s, "SMALL", "MEDIUM", "LARGE");
}

// The cast holds because Options3DOpen gives id 333 to a slider; no other control on the page may
// use that id. The result is null when the slider is not found.
GuiSlider* GammaSlider(GuiWindow* page) { return static_cast<GuiSlider*>(GuiFindWindowById(page, 333)); }

// ---- 3D setup ----

const char* const kDrivers[6] = {"Auto", "3DFX Glide", "D3D Primary", "D3D Secondary", "OpenGL", "D3D Safe Mode"};
// Options3DSetupReadStep compares against these exact texts, so changing one here without the
// other leaves the colour depth at 0.
const char* const kDepths[2] = {"16 bit", "32 bit"};
// Options3DSetupReadResolution parses these texts and splits them at a capital X.
const char* const kResolutions[4] = {"640 X 480", "800 X 600", "1024 X 768", "1280 X 1024"};

// The step's lists, found on its panel: driver (step 1) or depth and resolution (step 2).
GuiWindow* StepPanel(GuiWindow* page) { return reinterpret_cast<GuiWindow*>(page->user[2]); }
GuiWindow* SetupPage() {
  return Options.parent ? GuiFindWindowById(Options.parent, kOptionsPage3DSetup) : nullptr;
}

// Fills a list from the texts and selects the first row, so a new list starts with a selection.
// Returns null when the list cannot be created.
GuiWindow* MakeList(GuiWindow* panel, const GuiRect& r, const char* const* items, int count) {
  GuiWindow* list = GuiCreateListBox(panel, &r, 0, 0);
  if (!list) return nullptr;
  for (int i = 0; i < count; ++i) {
    GuiListItem item{};
    std::strncpy(item.text, items[i], sizeof item.text - 1);
    item.data1 = uintptr_t(i);
    GuiSendMessage(list, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
  }
  GuiSendMessage(list, kGuiListSelect, 0, 0);
  return list;
}

// The selected item's text ("" with none); the index in *index (0 with none).
std::string Selected(GuiWindow* list, int32_t* index) {
  *index = 0;
  // The page's slots can hold null or a list whose panel is gone, so both are checked before any
  // message is sent.
  if (!list || !GuiIsWindowAlive(list)) return "";
  int32_t i = GuiSendMessage(list, kGuiListGetSelection, 0, 0);
  // A live list with nothing selected is read as row 0, so the first item's text comes back and
  // not the empty string used for a missing list.
  if (i < 0) i = 0;
  *index = i;
  GuiListItem item{};
  GuiSendMessage(list, kGuiListGetText, GuiParam(intptr_t(i)), reinterpret_cast<GuiParam>(&item));
  item.text[sizeof item.text - 1] = 0;
  return item.text;
}

}  // namespace

// ---- 3D options ----------------------------------------------------------------------------

GuiWindow* Options3DOpen(GuiWindow* parent) {
  GuiWindow* page = OptionsCreatePage(parent, kOptionsPage3D, 2, Options3DProc);
  if (!page) return nullptr;
  OptionsCreateButton(page, {690, 450, 750, 510}, kOptionsOk, "OK", "ButBlk.bmp", kScanEnter);
  OptionsCreateButton(page, {615, 450, 675, 510}, kOptionsCancel, "CANCEL", "ButRed.bmp", kScanEsc);
  OptionsCreateButton(page, {540, 450, 600, 510}, kOptionsDefault, "DEFAULT", "ButGrn.bmp", 0);
  for (int i = 0; i < 4; ++i) {
    if (!OptionsCreateCaption(page, kDetailCaptionRects[i], kDetailCaptions[i], -1, 0)) return nullptr;
    GuiWindow* s = OptionsCreateSwitch(page, kDetails[i].rect, kDetails[i].id, kDetails[i].bitmap);
    if (!s) return nullptr;
    OptionsLabelRotary(s, "LOW", "HIGH");
  }
  if (!OptionsCreateCaption(page, {110, 390, 205, 410}, "font size", -1, 0) ||
      !OptionsCreateCaption(page, {240, 390, 380, 410}, "cloud layer", -1, 0) ||
      !OptionsCreateCaption(page, {400, 390, 540, 410}, "3d clouds", -1, 0))
    return nullptr;
  GuiWindow* font = OptionsCreateSwitch(page, {120, 430, 195, 490}, 308, "tog3pos.bmp");
  if (!font) return nullptr;
  OptionsLabelThreeWay(font, "SMALL", "MEDIUM", "LARGE");
  GuiWindow* layers = OptionsCreateSwitch(page, {275, 430, 350, 490}, 306, "tog2pos.bmp");
  if (!layers) return nullptr;
  OptionsLabelTwoWay(layers, "ON", "OFF");
  GuiWindow* clouds = OptionsCreateSwitch(page, {430, 430, 505, 490}, 307, "tog2pos.bmp");
  if (!clouds) return nullptr;
  OptionsLabelTwoWay(clouds, "ON", "OFF");
  if (!OptionsCreateCaption(page, {490, 70, 730, 90}, "gamma level", -1, 0)) return nullptr;
  GuiRect sr{570, 110, 650, 350};
  GuiSlider* slider = GuiCreateSlider(page, &sr, 333, 0x2, nullptr, "SliderV.bmp", 100);
  if (!slider) return nullptr;
  GuiSetFont(slider, 1);
  GuiRect high{620, 120, 670, 140}, low{620, 320, 670, 340};
  if (GuiWindow* l = GuiCreateTextLabel(page, &high, "HIGH", -1, 0)) GuiSetFont(l, 2);
  if (GuiWindow* l = GuiCreateTextLabel(page, &low, "LOW", -1, 0)) GuiSetFont(l, 2);

  const ConfigValuesRecord& c = ConfigValues;
  // Listed in the order of kDetails: 301 object, 302 terrain, 303 effect, 304 cultural.
  const int32_t details[4] = {c.objectDetail, c.terrainDetail, c.effectDetail, c.culturalDetail};
  for (int i = 0; i < 4; ++i)
    if (!OptionsSetSwitch(GuiFindWindowById(page, kDetails[i].id), OptionsDetailPosition(details[i]))) return nullptr;
  if (!OptionsSetSwitch(font, OptionsFontSizePosition(c.fontSize)) ||
      !OptionsSetSwitch(layers, c.cloudLayers ? 1 : 2) || !OptionsSetSwitch(clouds, c.clouds3D ? 1 : 2))
    return nullptr;
  // The slider's value is written straight into its field, so the redraw has to be asked for
  // separately.
  slider->checked = OptionsGammaSlider(c.gamma);
  GuiInvalidateRect(slider, nullptr);
  return page;
}

int32_t Options3DProc(GuiWindow* page, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiCommand) return PreviousOf(page)(page, message, a, b);
  int32_t id = int32_t(intptr_t(a));
  switch (id) {
    case kOptionsCancel:
      OptionsReload();
      OptionsClosePage(page);
      return 0;
    case kOptionsOk: {
      static const int32_t kIds[7] = {301, 302, 303, 304, 308, 306, 307};
      int32_t p[7];
      bool all = GammaSlider(page) != nullptr;
      // The && stops reading after the first failure and leaves the rest of p unset. That is
      // harmless because the page closes below without using p.
      for (int i = 0; i < 7; ++i) all = all && (p[i] = OptionsPosition(page, kIds[i])) != 0;
      if (!all) {
        OptionsClosePage(page);
        return 0;
      }
      const bool inFlight = GuiSessionInFlight() != 0;
      ConfigValues.objectDetail = p[0] - 1;
      // Called after the new object detail is stored, so a cockpit loaded during a flight does not
      // run with the old value in ConfigValues.
      if (inFlight) CockpitLoad();
      ConfigValues.terrainDetail = p[1] - 1;
      ConfigValues.effectDetail = p[2] - 1;
      ConfigValues.culturalDetail = p[3] - 1;
      ConfigValues.fontSize = p[4] - 1;
      ConfigValues.cloudLayers = uint32_t(OptionsSwitchIsOn(p[5]));
      ConfigValues.clouds3D = uint32_t(OptionsSwitchIsOn(p[6]));
      // The scale runs backwards: slider value 0 gives gamma 2.0, 50 gives 1.5 and 100 gives 1.0.
      ConfigValues.gamma = 2.0f - float(GammaSlider(page)->checked) * 0.01f;
      ConfigSave();
      OptionsReload();
      // A running flight already has its text object, so it is given the new font directly.
      // HudText can be null and is checked first.
      if (inFlight && HudText) HudTextSelectFont(HudText, ConfigValues.fontSize);
      OptionsClosePage(page);
      return 0;
    }
    case kOptionsDefault: {
      // Pairs of switch id and position, one more than the value OK stores: effect detail at
      // position 5 is saved as 4. If a switch cannot be set, the function returns with the gamma
      // slider untouched.
      static const int32_t kDefaults[7][2] = {{301, 3}, {302, 2}, {303, 5}, {304, 1}, {308, 2}, {306, 1}, {307, 2}};
      for (const auto& d : kDefaults)
        if (!OptionsSetSwitch(GuiFindWindowById(page, d[0]), d[1])) return 0;
      if (GuiSlider* s = GammaSlider(page)) {
        // Matches gamma 1.0 in the formula used by OK.
        s->checked = 100;
        GuiInvalidateRect(s, nullptr);
      }
      return 0;
    }
    default:
      // Commands that are not one of the three buttons are taken as switch turns, and Label3D
      // ignores ids it does not know.
      Label3D(page, id);
      return 0;
  }
}

// ---- 3D setup ------------------------------------------------------------------------------

GuiWindow* Options3DSetupOpen(GuiWindow* parent) {
  GuiWindow* page = OptionsCreatePage(parent, kOptionsPage3DSetup, 1, Options3DSetupProc);
  if (!page) return nullptr;
  OptionsCreateButton(page, {630, 450, 680, 510}, kOptionsCancel, "CANCEL", "ButRed.bmp", kScanEsc);
  GuiWindow* ok = OptionsCreateButton(page, {700, 450, 750, 510}, kOptionsOk, "OK", "ButBlk.bmp", kScanEnter);
  // OK stays disabled during step 1, when depth and resolution have not been offered yet;
  // Options3DSetupBuildStep enables it for step 2.
  if (ok) GuiSetState(ok, kGuiStateDisabled, 1);
  return Options3DSetupBuildStep(page, 1) ? page : nullptr;
}

// Builds the panel for one step and records it in the page: user[1] is the step, user[2] the
// panel, user[3] the driver or depth list, and user[4] the resolution list, used in step 2 only.
// Returns 0 when the panel, a caption or a list cannot be created.
int Options3DSetupBuildStep(GuiWindow* page, int step) {
  page->user[1] = uintptr_t(step);
  GuiRect pr{200, 150, 600, 450};
  GuiWindow* panel = GuiCreateWindow(page, &pr, GuiFramedWindowProc, 0, 0, "metalPanel.bmp", 1);
  page->user[2] = reinterpret_cast<uintptr_t>(panel);
  // Cleared before anything can fail, so no pointer to a list of the previous step stays behind.
  page->user[3] = page->user[4] = 0;
  if (!panel) return 0;
  // GuiSetHandler returns the handler it replaces, which Options3DSetupPanelProc needs for the
  // messages it passes on.
  panel->user[0] = reinterpret_cast<uintptr_t>(GuiSetHandler(panel, Options3DSetupPanelProc));
  if (step == 1) {
    if (!OptionsCreateCaption(panel, {100, 20, 300, 50}, "driver", -1, 0)) return 0;
    GuiWindow* list = MakeList(panel, {100, 60, 300, 200}, kDrivers, 6);
    if (!list) return 0;
    page->user[3] = reinterpret_cast<uintptr_t>(list);
  } else {
    if (!OptionsCreateCaption(panel, {100, 20, 300, 50}, "color depth", -1, 0)) return 0;
    GuiWindow* depth = MakeList(panel, {100, 60, 300, 130}, kDepths, 2);
    if (!depth) return 0;
    page->user[3] = reinterpret_cast<uintptr_t>(depth);
    if (!OptionsCreateCaption(panel, {100, 150, 300, 170}, "resolution", -1, 0)) return 0;
    GuiWindow* res = MakeList(panel, {100, 180, 300, 280}, kResolutions, 4);
    if (!res) return 0;
    page->user[4] = reinterpret_cast<uintptr_t>(res);
  }
  GuiRect br{630, 370, 680, 430};
  // The button belongs to the page and not to the panel, so destroying the panel does not remove
  // it; the rebuild step destroys it by id.
  OptionsCreateButton(page, br, step == 1 ? kOptionsNext : kOptionsPrevious, step == 1 ? "NEXT" : "PREVIOUS",
                      "ButBrn.bmp", 0);
  if (GuiWindow* ok = GuiFindWindowById(page, kOptionsOk)) GuiSetState(ok, kGuiStateDisabled, step == 1);
  return 1;
}

int32_t Options3DSetupPanelProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  // Commands that reach the panel end here and are not passed to the framed window's handler.
  if (message == kGuiCommand) return 0;
  return PreviousOf(w)(w, message, a, b);
}

// Reads "1024 X 768" as 1024 and 768: digits up to the first other character, then the number
// after the X. Without a capital X the height is 0, and text without leading digits gives a width
// of 0.
void Options3DSetupReadResolution(const char* text, int32_t* width, int32_t* height) {
  auto number = [](const char* t) {
    while (*t == ' ') ++t;
    // The loop stops once the value reaches 1000000, so the largest result is 9999999, which fits
    // in 32 bits.
    int64_t v = 0;
    while (*t >= '0' && *t <= '9' && v < 1000000) v = v * 10 + (*t++ - '0');
    return int32_t(v);
  };
  *width = number(text);
  const char* x = std::strchr(text, 'X');
  *height = x ? number(x + 1) : 0;
}

// Copies the lists of the given step into Options. It finds the page through Options.parent and
// returns 0 when it is not open.
int Options3DSetupReadStep(int step) {
  GuiWindow* page = SetupPage();
  if (!page) return 0;
  int32_t index = 0;
  if (step == 1) {
    Options.driverName = Selected(reinterpret_cast<GuiWindow*>(page->user[3]), &index);
    return 1;
  }
  std::string depth = Selected(reinterpret_cast<GuiWindow*>(page->user[3]), &index);
  Options.colourDepth = depth == "16 bit" ? 16 : depth == "32 bit" ? 32 : 0;
  // With no known depth the function leaves early, so the screen size in Options keeps its earlier
  // values.
  if (!Options.colourDepth) return 1;
  std::string res = Selected(reinterpret_cast<GuiWindow*>(page->user[4]), &index);
  Options3DSetupReadResolution(res.c_str(), &Options.screenWidth, &Options.screenHeight);
  return 1;
}

int32_t Options3DSetupProc(GuiWindow* page, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiCommand) return PreviousOf(page)(page, message, a, b);
  auto rebuild = [page](int from, int32_t buttonId) {
    // The selections have to be read before the panel is destroyed, because the lists live on it.
    // The old step's button goes next, and then the other step is built with its lists back at
    // their first rows.
    Options3DSetupReadStep(from);
    if (GuiWindow* panel = StepPanel(page); panel && GuiIsWindowAlive(panel)) GuiDestroyWindow(panel);
    if (GuiWindow* button = GuiFindWindowById(page, buttonId)) GuiDestroyWindow(button);
    Options3DSetupBuildStep(page, from == 1 ? 2 : 1);
  };
  switch (int32_t(intptr_t(a))) {
    case kOptionsCancel:
      OptionsReload();
      OptionsClosePage(page);
      break;
    case kOptionsOk:
      // Only the step on show is read; the driver was already stored when NEXT was pressed.
      Options3DSetupReadStep(int(page->user[1]));
      OptionsClosePage(page);
      break;
    case kOptionsNext: rebuild(1, kOptionsNext); break;
    case kOptionsPrevious: rebuild(2, kOptionsPrevious); break;
    default: break;
  }
  return 0;
}
