// The sound page (volumes heard at once, voices, engine sound, captions), the gameplay page
// (realism and difficulty) and the controllers page (mouse and joystick button presets).
#include <cstring>

#include "app/config.h"
#include "frontend/options/options.h"
#include "gui/guicontrols.h"
#include "sound/music.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "views/input.h"
#include "views/keys.h"

namespace {

// Builds three options pages and answers their button presses. An Open function creates the
// controls, the sound and gameplay ones from row tables, and sets the switches from ConfigValues;
// the matching Proc takes kGuiCommand messages and hands other messages to the handler kept in the
// page's user[0]. Switch positions count from 1, and a position of 0 means the switch could not be
// read. OK turns positions back into ConfigValues, then saves, reloads and closes, while Cancel
// reloads and closes without saving. The sound page also writes a volume into ConfigValues as soon
// as its knob is turned, so the change can be heard.
constexpr uint32_t kScanEnter = 28, kScanEsc = 1;
// The result is called without a null check, so user[0] has to hold a handler before the page gets
// its first message.
GuiHandler PreviousOf(GuiWindow* w) { return reinterpret_cast<GuiHandler>(w->user[0]); }
GuiWindow* Find(GuiWindow* page, int32_t id) { return GuiFindWindowById(page, id); }

// ---- Sound ----

struct SoundRow {
  int32_t id;
  const char* caption1;
  GuiRect captionRect1;
  // Null when the caption fits on one line; the second caption and captionRect2 are then skipped.
  const char* caption2;
  GuiRect captionRect2;
  // Also decides the kind of control: LabelSound treats "rot5pos.bmp" as a rotary knob and other
  // names as a two-way switch.
  const char* bitmap;
  GuiRect rect;
  // On the two-way rows label1 belongs to position 1 and label2 to position 2, so voiceNatural set
  // shows "GERMAN" and complexEngineSound set shows "COMPLEX".
  const char *label1, *label2;
};
const SoundRow kSoundRows[8] = {
    {401, "museum volume", {70, 50, 250, 70}, nullptr, {}, "rot5pos.bmp", {110, 75, 210, 175}, "OFF", "HIGH"},
    {404, "pilot volume", {70, 215, 250, 235}, nullptr, {}, "rot5pos.bmp", {110, 240, 210, 340}, "OFF", "HIGH"},
    {407, "engine volume", {70, 380, 250, 400}, nullptr, {}, "rot5pos.bmp", {110, 405, 210, 505}, "OFF", "HIGH"},
    {402, "sfx volume", {310, 50, 490, 70}, nullptr, {}, "rot5pos.bmp", {350, 75, 450, 175}, "OFF", "HIGH"},
    {405, "axis pilot", {310, 215, 490, 235}, "language", {310, 235, 490, 255}, "tog2pos.bmp", {355, 280, 445, 340}, "GERMAN", "ENGLISH"},
    {408, "engine", {310, 380, 490, 400}, "sound", {310, 400, 490, 420}, "tog2pos.bmp", {355, 445, 445, 505}, "COMPLEX", "SIMPLE"},
    {403, "in-flight music", {550, 50, 730, 70}, nullptr, {}, "rot5pos.bmp", {590, 75, 690, 175}, "OFF", "HIGH"},
    {406, "pilot", {550, 215, 730, 235}, "captions", {550, 235, 730, 255}, "tog2pos.bmp", {600, 280, 675, 340}, "ON", "OFF"},
};
// A null result tells OptionsSoundProc that the command came from one of the page's buttons and
// not from a switch.
const SoundRow* SoundRowOf(int32_t id) {
  for (const SoundRow& r : kSoundRows)
    if (r.id == id) return &r;
  return nullptr;
}
void LabelSound(GuiWindow* page, const SoundRow& r) {
  GuiWindow* s = Find(page, r.id);
  if (std::strcmp(r.bitmap, "rot5pos.bmp") == 0) OptionsLabelRotary(s, r.label1, r.label2);
  else OptionsLabelTwoWay(s, r.label1, r.label2);
}
// Returns null for the two-way rows 405, 406 and 408, which is how callers tell a volume from a
// plain switch. A new volume row needs a case here and an entry in kVolumeIds, or Mute will pass
// it by.
int32_t* VolumeField(int32_t id) {
  switch (id) {
    case 401: return &ConfigValues.narrationVolume;
    case 402: return &ConfigValues.simEffectVolume;
    case 403: return &ConfigValues.simMusicVolume;
    case 404: return &ConfigValues.simVoiceVolume;
    case 407: return &ConfigValues.simEngineVolume;
    default: return nullptr;
  }
}
constexpr int32_t kVolumeIds[5] = {401, 404, 407, 402, 403};

// ---- Gameplay ----

struct GameRow {
  int32_t id;
  // The column picks the x range from kCaptionX and kSwitchX in OptionsGameplayOpen; top is the y
  // of the caption, with the switch 35 below it.
  int column, top;
  const char* caption;
  int kind;  // 2 two-way, 3 three-way, 5 rotary
  // The third label is read for the three-way kind only and is null elsewhere.
  const char *l1, *l2, *l3;
};
// OptionsGameplayProc reads positions by index into this table, with arrays and loops fixed at 13,
// so a new row means changing those counts and the default list as well.
const GameRow kGameRows[13] = {
    {501, 0, 30, "blackout/redout", 2, "ON", "OFF", nullptr},
    {513, 0, 130, "whiteout", 2, "ON", "OFF", nullptr},
    {502, 0, 230, "shadows", 2, "ON", "OFF", nullptr},
    {503, 0, 330, "lens flare", 2, "ON", "OFF", nullptr},
    {504, 0, 430, "unlimited fuel", 2, "ON", "OFF", nullptr},
    {505, 1, 30, "unlimited ammo", 2, "ON", "OFF", nullptr},
    {506, 1, 130, "resurrection", 2, "ON", "OFF", nullptr},
    {507, 1, 230, "gun accuracy", 3, "EASY", "MODERATE", "HARD"},
    {508, 1, 330, "durability", 3, "NORMAL", "TOUGH", "INVINCIBLE"},
    {509, 2, 30, "flak", 3, "EASY", "MODERATE", "REALISTIC"},
    {510, 2, 130, "mid-air collisions", 2, "ON", "OFF", nullptr},
    {511, 2, 230, "target window", 2, "ON", "OFF", nullptr},
    {512, 2, 330, "flight model", 5, "EASY", "HARD", nullptr},
};
// Returns null for the four rows that hold a level instead of a yes or no: 507, 508, 509 and 512.
// Callers then choose the level field by id.
uint32_t* YesNoField(int32_t id) {
  ConfigValuesRecord& c = ConfigValues;
  switch (id) {
    case 501: return &c.blackOut;
    case 513: return &c.whiteOut;
    case 502: return &c.shadows;
    case 503: return &c.lensFlare;
    case 504: return &c.unlimitedFuel;
    case 505: return &c.unlimitedGuns;
    case 506: return &c.playerRevive;
    case 510: return &c.midAirCollision;
    case 511: return &c.targetWindow;
    default: return nullptr;
  }
}
void LabelGame(GuiWindow* page, const GameRow& r) {
  GuiWindow* s = Find(page, r.id);
  if (r.kind == 2) OptionsLabelTwoWay(s, r.l1, r.l2);
  else if (r.kind == 3) OptionsLabelThreeWay(s, r.l1, r.l2, r.l3);
  else OptionsLabelRotary(s, r.l1, r.l2);
}
// Turns a stored level counted from 0 into a switch position from 1 to top + 1. The unsigned
// compare sends negative values to the top as well: with top 2, level 1 gives 2, level 7 gives 3,
// and level -1 becomes 4294967295 and also gives 3.
int32_t Capped(int32_t value, uint32_t top) { return int32_t(uint32_t(value) > top ? top : uint32_t(value)) + 1; }

// ---- Controllers ----

const char* const kPresets[9] = {"Microsoft SideWinder Precision Pro", "Microsoft SideWinder 3D Pro",
                                 "Microsoft SideWinder Game Pad",      "Microsoft SideWinder Freestyle Pro",
                                 "2 Button, 2 Axis",                   "Logitech Wingman",
                                 "Logitech Wingman Extreme Digital",   "CH F-16 Combat Stick",
                                 "Thrustmaster Flight Control System"};

}  // namespace

// ---- Sound page ----------------------------------------------------------------------------

GuiWindow* OptionsSoundOpen(GuiWindow* parent) {
  GuiWindow* page = OptionsCreatePage(parent, kOptionsPageSound, 3, OptionsSoundProc);
  if (!page) return nullptr;
  OptionsCreateButton(page, {610, 450, 670, 510}, kOptionsCancel, "CANCEL", "ButRed.bmp", kScanEsc);
  OptionsCreateButton(page, {690, 450, 750, 510}, kOptionsOk, "OK", "ButBlk.bmp", kScanEnter);
  OptionsCreateButton(page, {690, 390, 750, 450}, kOptionsDefault, "DEFAULT", "ButGrn.bmp", 0);
  OptionsCreateButton(page, {610, 390, 670, 450}, kOptionsMute, "MUTE", "ButBrn.bmp", 0);
  const ConfigValuesRecord& c = ConfigValues;
  for (const SoundRow& r : kSoundRows) {
    if (!OptionsCreateCaption(page, r.captionRect1, r.caption1, -1, 0)) return nullptr;
    if (r.caption2 && !OptionsCreateCaption(page, r.captionRect2, r.caption2, -1, 0)) return nullptr;
    GuiWindow* s = OptionsCreateSwitch(page, r.rect, r.id, r.bitmap);
    if (!s) return nullptr;
    LabelSound(page, r);
    // Volumes are tested first through VolumeField; the three remaining rows map a set flag to
    // position 1 and a clear one to position 2.
    int32_t position = 1;
    if (int32_t* v = VolumeField(r.id)) position = OptionsVolumePosition(*v);
    else if (r.id == 405) position = c.voiceNatural ? 1 : 2;
    else if (r.id == 408) position = c.complexEngineSound ? 1 : 2;
    else if (r.id == 406) position = c.captions ? 1 : 2;
    if (!OptionsSetSwitch(s, position)) return nullptr;
  }
  return page;
}

int32_t OptionsSoundProc(GuiWindow* page, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiCommand) return PreviousOf(page)(page, message, a, b);
  int32_t id = int32_t(intptr_t(a));
  if (const SoundRow* row = SoundRowOf(id)) {
    // The label follows the new position for two-way rows too, although their config fields are
    // left alone until OK.
    if (id != 402 && id != 404) LabelSound(page, *row);
    int32_t* field = VolumeField(id);
    if (!field) return 0;
    // Positions count from 1 but OptionsVolumeForPosition takes steps from 0, so position 1 is
    // passed as 0 and position 5 as 4.
    int32_t volume = OptionsVolumeForPosition(OptionsPosition(page, id) - 1);
    // An unchanged volume returns here, before any sound is stopped or a sample is started again.
    if (volume == *field) return 0;
    *field = volume;
    // Running effects stop before the new volumes are applied, so the sample below is not mixed
    // with the one from the previous turn. For the effect, voice and engine knobs the music stops
    // too, leaving the sample to be heard alone.
    SfxStopAll();
    if (id == 402 || id == 404 || id == 407) MusicStopAll();
    SoundApplyVolumes();
    static const float kOrigin[3] = {0, 0, 0};
    // Each volume gets a sample of its own kind. SoundApplyVolumes has to run before this, or the
    // sample would start at the old level.
    switch (id) {
      case 401: MusicPlayForScreen(5); break;
      case 402: SfxPlayEffect(75, nullptr, 0); break;
      case 403: MusicOptionsChanged(); break;
      case 404: SfxPlayEffect(1, nullptr, 0); break;
      case 407: SfxPlayEffectAt(89, kOrigin, 1); break;
      default: break;
    }
    return 0;
  }
  switch (id) {
    case kOptionsMute:
      // Position 1 is the lowest step, labelled "OFF". The captions switch goes to position 1 too,
      // which is "ON", so speech can still be read with the sound off.
      for (int32_t v : kVolumeIds) OptionsSetSwitch(Find(page, v), 1);
      OptionsSetSwitch(Find(page, 406), 1);
      ConfigValues.narrationVolume = 0;
      SfxStopAll();
      SoundApplyVolumes();
      MusicPlayForScreen(5);
      return 0;
    case kOptionsDefault: {
      // Pairs of switch id and position. The loop stops at the first switch that cannot be set,
      // but the narration volume and music below are still handled.
      static const int32_t kDefaults[8][2] = {{401, 5}, {404, 5}, {407, 5}, {402, 5}, {403, 5}, {405, 1}, {406, 1}, {408, 1}};
      bool all = true;
      for (const auto& d : kDefaults)
        if (!(all = OptionsSetSwitch(Find(page, d[0]), d[1]) != 0)) break;
      (void)all;
      ConfigValues.narrationVolume = 127;
      SoundApplyVolumes();
      MusicPlayForScreen(5);
      return 0;
    }
    case kOptionsCancel:
      // Knob turns have already changed ConfigValues, so closing the page would not undo them. The
      // reload comes first so that SoundApplyVolumes works from the values it leaves behind.
      OptionsReload();
      SoundStopAll();
      SoundApplyVolumes();
      OptionsClosePage(page);
      return 0;
    case kOptionsOk: {
      SoundStopAll();
      int32_t p[8];
      // This order differs from kSoundRows: p[0] to p[4] are volumes and p[5] to p[7] are two-way
      // switches. The assignments below depend on it.
      static const int32_t kIds[8] = {401, 402, 403, 404, 407, 405, 406, 408};
      for (int i = 0; i < 8; ++i)
        if (!(p[i] = OptionsPosition(page, kIds[i]))) {
          // One unreadable switch gives up the whole OK: the page closes before the assignments
          // and the save, so no partly read set of positions is written.
          OptionsClosePage(page);
          return 0;
        }
      ConfigValuesRecord& c = ConfigValues;
      c.narrationVolume = OptionsVolumeForPosition(p[0] - 1);
      c.simEffectVolume = OptionsVolumeForPosition(p[1] - 1);
      c.simMusicVolume = OptionsVolumeForPosition(p[2] - 1);
      c.simVoiceVolume = OptionsVolumeForPosition(p[3] - 1);
      c.simEngineVolume = OptionsVolumeForPosition(p[4] - 1);
      c.voiceNatural = uint32_t(OptionsSwitchIsOn(p[5]));
      c.captions = uint32_t(OptionsSwitchIsOn(p[6]));
      c.complexEngineSound = uint32_t(OptionsSwitchIsOn(p[7]));
      // Derived from the volume and not from a switch of its own: an engine volume of 0 clears
      // engineSound, and any other value sets it.
      c.engineSound = c.simEngineVolume != 0;
      ConfigSave();
      // Options keeps its own copy of the narration volume, which is brought into line before the
      // reload.
      Options.narrationVolume = c.narrationVolume;
      OptionsReload();
      SoundApplyVolumes();
      OptionsClosePage(page);
      return 0;
    }
    default:
      return 0;
  }
}

// ---- Gameplay page -------------------------------------------------------------------------

GuiWindow* OptionsGameplayOpen(GuiWindow* parent) {
  GuiWindow* page = OptionsCreatePage(parent, kOptionsPageGameplay, 4, OptionsGameplayProc);
  if (!page) return nullptr;
  OptionsCreateButton(page, {450, 470, 510, 530}, kOptionsOk, "OK", "ButBlk.bmp", kScanEnter);
  OptionsCreateButton(page, {370, 470, 430, 530}, kOptionsCancel, "CANCEL", "ButRed.bmp", kScanEsc);
  OptionsCreateButton(page, {290, 470, 350, 530}, kOptionsDefault, "DEFAULT", "ButGrn.bmp", 0);
  static const int kCaptionX[3][2] = {{70, 250}, {310, 490}, {550, 730}};
  static const int kSwitchX[3][2] = {{120, 195}, {360, 435}, {600, 675}};
  const ConfigValuesRecord& c = ConfigValues;
  for (const GameRow& r : kGameRows) {
    const int T = r.top, col = r.column;
    GuiWindow* s = nullptr;
    // The rotary knob needs a 100 by 100 square and two caption lines, so its rectangles are
    // written out here instead of being worked out from column and top.
    if (r.kind == 5) {
      if (!OptionsCreateCaption(page, {550, 330, 730, 350}, "flight model", -1, 0) ||
          !OptionsCreateCaption(page, {550, 350, 730, 370}, "level", -1, 0))
        return nullptr;
      s = OptionsCreateSwitch(page, {590, 370, 690, 470}, r.id, "rot5pos.bmp");
    } else {
      // For gun accuracy, column 1 and top 230, the caption covers (310, 230) to (490, 250) and
      // the switch (360, 265) to (435, 325).
      if (!OptionsCreateCaption(page, {kCaptionX[col][0], T, kCaptionX[col][1], T + 20}, r.caption, -1, 0)) return nullptr;
      s = OptionsCreateSwitch(page, {kSwitchX[col][0], T + 35, kSwitchX[col][1], T + 95}, r.id,
                              r.kind == 2 ? "tog2pos.bmp" : "tog3pos.bmp");
    }
    if (!s) return nullptr;
    LabelGame(page, r);
    int32_t position = 1;
    if (uint32_t* f = YesNoField(r.id)) position = *f ? 1 : 2;
    else if (r.id == 507) position = OptionsGunAccuracyPosition(c.gunAccuracy);
    else if (r.id == 508) position = Capped(c.durabilityLevel, 2);
    else if (r.id == 509) position = Capped(c.flakLevel, 2);
    else if (r.id == 512) position = Capped(c.flightModelLevel, 4);
    if (!OptionsSetSwitch(s, position)) return nullptr;
    // Invincibility has no switch; it is the third position of durability, "INVINCIBLE". Opening
    // the page already brings the flag into line with the durability level, in both ConfigValues
    // and Options.
    if (r.id == 508) {
      ConfigValues.invincible = position == 3 ? 1 : 0;
      Options.invincible = ConfigValues.invincible;
    }
  }
  return page;
}

// Takes no page and looks it up under Options.parent, so it returns 0 when the gameplay page is
// not open. It also returns 0 at the first switch it cannot set, with the earlier ones already
// moved. It writes no config field itself; OK does that from the positions.
int OptionsGameplayDefaults() {
  GuiWindow* page = Options.parent ? GuiFindWindowById(Options.parent, kOptionsPageGameplay) : nullptr;
  static const int32_t kDefaults[13][2] = {{501, 1}, {513, 1}, {502, 1}, {503, 1}, {504, 2}, {505, 2}, {506, 1},
                                           {507, 2}, {508, 2}, {509, 2}, {510, 2}, {511, 2}, {512, 3}};
  for (const auto& d : kDefaults)
    if (!page || !OptionsSetSwitch(Find(page, d[0]), d[1])) return 0;
  return 1;
}

int32_t OptionsGameplayProc(GuiWindow* page, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiCommand) return PreviousOf(page)(page, message, a, b);
  int32_t id = int32_t(intptr_t(a));
  // A command carrying a row's id means that switch was turned, and only its label is refreshed.
  // The config fields wait for OK.
  for (const GameRow& r : kGameRows)
    if (r.id == id) {
      LabelGame(page, r);
      return 0;
    }
  switch (id) {
    case kOptionsDefault: OptionsGameplayDefaults(); return 0;
    case kOptionsCancel:
      OptionsReload();
      OptionsClosePage(page);
      return 0;
    case kOptionsOk: {
      // p[i] belongs to kGameRows[i], so the second loop can pair positions with fields by index.
      // All 13 are read before the first field is written, and a position of 0 closes the page
      // with nothing saved.
      int32_t p[13];
      for (int i = 0; i < 13; ++i)
        if (!(p[i] = OptionsPosition(page, kGameRows[i].id))) {
          OptionsClosePage(page);
          return 0;
        }
      ConfigValuesRecord& c = ConfigValues;
      for (int i = 0; i < 13; ++i) {
        int32_t v = p[i];
        // Yes/no rows store a flag; level rows store the position less one, so "HARD" gun accuracy
        // at position 3 is stored as 2.
        if (uint32_t* f = YesNoField(kGameRows[i].id)) *f = uint32_t(OptionsSwitchIsOn(v));
        else if (kGameRows[i].id == 507) c.gunAccuracy = v - 1;
        else if (kGameRows[i].id == 508) c.durabilityLevel = v - 1;
        else if (kGameRows[i].id == 509) c.flakLevel = v - 1;
        else if (kGameRows[i].id == 512) c.flightModelLevel = v - 1;
      }
      // Kept in step with durabilityLevel: position 3 stores level 2 and sets the flag, while
      // positions 1 and 2 clear it.
      c.invincible = OptionsPosition(page, 508) == 3 ? 1 : 0;
      ConfigSave();
      OptionsKeepKeyless();  // the page's own choice survives its reload
      OptionsReload();
      OptionsClosePage(page);
      return 0;
    }
    default: return 0;
  }
}

// ---- Controllers page ----------------------------------------------------------------------

GuiWindow* OptionsControllersOpen(GuiWindow* parent) {
  GuiWindow* page = OptionsCreatePage(parent, kOptionsPageControllers, 5, OptionsControllersProc);
  if (!page) return nullptr;
  OptionsCreateButton(page, {610, 450, 670, 510}, kOptionsCancel, "CANCEL", "ButRed.bmp", kScanEsc);
  OptionsCreateButton(page, {690, 450, 750, 510}, kOptionsOk, "OK", "ButBlk.bmp", kScanEnter);
  OptionsCreateButton(page, {530, 450, 590, 510}, kOptionsDefault, "DEFAULT", "ButGrn.bmp", 0);
  // The text is chosen once, while the page is being built; a joystick found later does not change
  // an open page.
  if (!OptionsCreateCaption(page, {50, 50, 300, 70}, JoystickPresentMask ? "joystick detected" : "joystick not detected",
                            -1, 0) ||
      !OptionsCreateCaption(page, {50, 100, 300, 120}, "active mouse", -1, 0))
    return nullptr;
  GuiWindow* mouse = OptionsCreateSwitch(page, {135, 140, 215, 200}, 601, "tog2pos.bmp");
  if (!mouse) return nullptr;
  OptionsLabelTwoWay(mouse, "ON", "OFF");
  if (!OptionsSetSwitch(mouse, ConfigValues.activeMouse ? 1 : 2)) return nullptr;
  if (!OptionsCreateCaption(page, {50, 210, 300, 230}, "button mapping", -1, 0)) return nullptr;
  GuiRect lr{50, 230, 300, 410};
  GuiWindow* list = GuiCreateListBox(page, &lr, 0, 0);
  if (!list) return nullptr;
  // The list is reached through this slot and not by an id, so OptionsControllersProc reads
  // user[2] back and checks that the window is alive before using it.
  page->user[2] = reinterpret_cast<uintptr_t>(list);
  for (int i = 0; i < 9; ++i) {
    GuiListItem item{};
    // The item starts out zeroed and one byte less than its size is copied, so a name that is too
    // long is cut but still ends in a zero.
    std::strncpy(item.text, kPresets[i], sizeof item.text - 1);
    item.data1 = uintptr_t(i);
    GuiSendMessage(list, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
  }
  GuiSendMessage(list, kGuiListSelect, 0, 0);
  // The cast makes a negative mapping a huge number, so both -1 and 20 end up at 8, the last of
  // the nine presets.
  uint32_t mapping = uint32_t(ConfigValues.buttonMapping);
  GuiSendMessage(list, kGuiListSelect, GuiParam(mapping > 8 ? 8 : mapping), 0);
  return page;
}

int32_t OptionsControllersProc(GuiWindow* page, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiCommand) return PreviousOf(page)(page, message, a, b);
  auto* list = reinterpret_cast<GuiWindow*>(page->user[2]);
  switch (int32_t(intptr_t(a))) {
    case 601: OptionsLabelTwoWay(Find(page, 601), "ON", "OFF"); return 0;
    case kOptionsDefault:
      OptionsSetSwitch(Find(page, 601), 1);
      if (list && GuiIsWindowAlive(list)) GuiSendMessage(list, kGuiListSelect, 0, 0);
      return 0;
    case kOptionsCancel:
      OptionsReload();
      OptionsClosePage(page);
      return 0;
    case kOptionsOk: {
      // A missing or dead list counts as -1, the same as no selection. The page then closes
      // without changing or saving anything, the mouse switch included.
      int32_t index = list && GuiIsWindowAlive(list) ? GuiSendMessage(list, kGuiListGetSelection, 0, 0) : -1;
      if (index >= 0) {
        ConfigValues.activeMouse = uint32_t(OptionsSwitchIsOn(OptionsPosition(page, 601)));
        ConfigValues.buttonMapping = index;
        // The row index is the preset number, so the order of kPresets has to match what
        // KeyBindingsJoystickPreset expects.
        KeyBindingsJoystickPreset(index);
        ConfigSave();
        OptionsReload();
      }
      OptionsClosePage(page);
      return 0;
    }
    default: return 0;
  }
}
