// The game options on a headless GUI session: positions shown from the settings and read back,
// the label rectangles, the frame's BACK, the pages' hot keys and buttons, the settings without
// a key across reloads, and the file each OK writes.
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/config.h"
#include "frontend/options/options.h"
#include "gui/gui_fixture.h"
#include "platform/files.h"
#include "support/tempdir.h"

namespace {

class OptionsTest : public guitest::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    dir = testsupport::UniqueTempDir("options");
    folder = FilesWindowsPath(dir.string()) + "\\";
    ConfigSetFolder(folder.c_str());
    ConfigLoad();
    root->user[1] = 0;
  }
  void TearDown() override {
    GuiTest::TearDown();
    ConfigSetFolder(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // A page opened from the frame's link; the frame stays under it.
  GuiWindow* Page(int link, int32_t id) {
    EXPECT_EQ(OptionsOpen(root), 1);
    GuiWindow* panel = GuiFindWindowById(root, kOptionsFramePanel);
    GuiSendMessage(panel, kGuiCommand, GuiParam(kOptionsLinkFirst + link), 0);
    GuiRunFrame();
    return GuiFindWindowById(root, id);
  }
  void Command(GuiWindow* page, int32_t id) { GuiSendMessage(page, kGuiCommand, GuiParam(id), 0); }
  int32_t Position(GuiWindow* page, int32_t id) { return OptionsPosition(page, id); }
  // The value of a key as the file holds it ("" when missing).
  std::string FileValue(const std::string& key) {
    std::ifstream in(dir / "kq7.ini");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("." + key + " ", 0) == 0) {
        std::istringstream words(line);
        std::string k, v;
        words >> k >> v;
        return v;
      }
    return "";
  }
  std::filesystem::path dir;
  std::string folder;
};

TEST(OptionsPositions, ValuesShowAtTheirPositions) {
  struct Case { const char* what; int32_t shown, expected; };
  const Case cases[] = {
      {"detail 9", OptionsDetailPosition(9), 5},          {"detail -1", OptionsDetailPosition(-1), 5},
      {"detail 0", OptionsDetailPosition(0), 1},          {"font size 0", OptionsFontSizePosition(0), 1},
      {"font size 2", OptionsFontSizePosition(2), 3},     {"font size 7", OptionsFontSizePosition(7), 2},
      {"gamma 1.3", OptionsGammaSlider(1.3f), 70},        {"gamma 0.5", OptionsGammaSlider(0.5f), 100},
      {"gamma 2.5", OptionsGammaSlider(2.5f), 0},         {"gamma NaN", OptionsGammaSlider(std::nanf("")), 100},
      {"volume 0", OptionsVolumePosition(0), 1},          {"volume 1", OptionsVolumePosition(1), 2},
      {"volume 50", OptionsVolumePosition(50), 2},        {"volume 51", OptionsVolumePosition(51), 3},
      {"volume 60", OptionsVolumePosition(60), 3},        {"volume 76", OptionsVolumePosition(76), 4},
      {"volume 101", OptionsVolumePosition(101), 5},      {"volume -1", OptionsVolumePosition(-1), 5},
      {"gun accuracy -1", OptionsGunAccuracyPosition(-1), 3}, {"gun accuracy 5", OptionsGunAccuracyPosition(5), 3},
      {"gun accuracy 1", OptionsGunAccuracyPosition(1), 2},
      {"volume for 2", OptionsVolumeForPosition(2), 75},  {"volume for 9", OptionsVolumeForPosition(9), 127},
      {"switch 1 on", OptionsSwitchIsOn(1), 1},           {"switch 3 on", OptionsSwitchIsOn(3), 1},
      {"switch 2 off", OptionsSwitchIsOn(2), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shown, c.expected) << c.what;
  int32_t w = 0, h = 0;
  Options3DSetupReadResolution("1280 X 1024", &w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 1024);
  Options3DSetupReadResolution("junk", &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

TEST_F(OptionsTest, ThreeDPageShowsAndStoresTheSettings) {
  ConfigValues.objectDetail = 9;
  ConfigValues.fontSize = 7;
  ConfigValues.gamma = 1.3f;
  GuiWindow* page = Page(1, kOptionsPage3D);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Position(page, 301), 5);
  EXPECT_EQ(Position(page, 308), 2);
  EXPECT_EQ(Position(page, 333), 70);
  Command(page, kOptionsOk);
  EXPECT_EQ(GuiFindWindowById(root, kOptionsPage3D), nullptr);
  EXPECT_EQ(ConfigValues.objectDetail, 4);
  EXPECT_EQ(ConfigValues.fontSize, 1);
  EXPECT_NEAR(ConfigValues.gamma, 1.3f, 1e-4);
  EXPECT_EQ(FileValue("FontSize"), "1");
  EXPECT_EQ(FileValue("ObjectDetail"), "4");
  // DEFAULT then CANCEL leaves the file's values.
  page = Page(1, kOptionsPage3D);
  Command(page, kOptionsDefault);
  EXPECT_EQ(Position(page, 303), 5);
  EXPECT_EQ(Position(page, 333), 100);
  Command(page, kOptionsCancel);
  EXPECT_EQ(ConfigValues.objectDetail, 4);
  EXPECT_EQ(FileValue("ObjectDetail"), "4");
}

// On the gameplay page every lever's labels stay within its row: the one above below the row's
// caption (which ends 15 pixels above the switch), the one below above the next row's caption
// (5 pixels under the switch), so that "REALISTIC" under the flak lever does not run into
// "mid-air collisions".
TEST_F(OptionsTest, GameplayLeverLabelsClearTheCaptions) {
  GuiWindow* page = Page(3, kOptionsPageGameplay);
  ASSERT_NE(page, nullptr);
  for (int32_t id : {501, 513, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511}) {
    SCOPED_TRACE(id);
    GuiWindow* s = GuiFindWindowById(page, id);
    ASSERT_NE(s, nullptr);
    const bool three = id >= 507 && id <= 509;
    const char* const texts[3] = {"EASY", three ? "MODERATE" : "OFF", "REALISTIC"};
    GuiRect r[3];
    ASSERT_EQ(OptionsLabelRects(s, three ? 3 : 2, texts, r), three ? 3 : 2);
    const int32_t top = s->rect.top - page->rect.top, bottom = s->rect.bottom - page->rect.top;
    EXPECT_GE(r[0].top, top - 15);
    EXPECT_LE(r[three ? 2 : 1].bottom, bottom + 5);
  }
}

TEST_F(OptionsTest, LabelsSitOnTheirCells) {
  datakit::Bmp24 picture{60, 80, std::vector<uint8_t>(60 * 80 * 3, 0x40)};
  AddBitmap("labeltest.bmp", picture, {{"SEL1", {0, 0, 60, 40}}, {"SEL2", {0, 40, 60, 80}},
                                       {"HIT1", {0, 10, 60, 20}}, {"HIT2", {0, 20, 60, 30}}});
  GuiWindow* s = OptionsCreateSwitch(root, {100, 200, 160, 240}, 9, "labeltest.bmp");
  ASSERT_NE(s, nullptr);
  const char* const texts[3] = {"ON", "OFF", nullptr};
  GuiRect r[3];
  ASSERT_EQ(OptionsLabelRects(s, 2, texts, r), 2);
  // The text's half width centred on the right edge of a full-width HIT1, ending at its top:
  // a 40-pixel text gives x from w - 10 to w + 10.
  const int32_t half = GuiGetTextWidth(2, "ON") / 2, h = GuiGetFontHeight(2);
  EXPECT_EQ(r[0].left, 100 + 60 - half / 2);
  EXPECT_EQ(r[0].right, 100 + 60 - half / 2 + half);
  EXPECT_EQ(r[0].top, 200 + 10 - h);
  EXPECT_EQ(r[0].bottom, 200 + 10);
  EXPECT_EQ(r[1].top, 200 + 30);
  // Laying them again replaces them: one pair of labels whatever the clicks.
  uint32_t before = root->childCount;
  for (int i = 0; i < 20; ++i) OptionsLabelTwoWay(s, "ON", "OFF");
  EXPECT_EQ(root->childCount, before + 2);
}

TEST_F(OptionsTest, BackEndsTheSessionOrLeavesTheOpener) {
  // Word 1 = 1: only the options go.
  root->user[1] = 1;
  ASSERT_EQ(OptionsOpen(root), 1);
  guitest::Key(1);  // Esc is BACK's hot key
  GuiRunFrame();
  EXPECT_EQ(GuiFindWindowById(root, kOptionsFramePanel), nullptr);
  EXPECT_EQ(GuiFindWindowById(root, kOptionsHeader), nullptr);
  EXPECT_TRUE(GuiSessionOpen);
  // Word 1 = 0: the opener's session ends.
  root->user[1] = 0;
  ASSERT_EQ(OptionsOpen(root), 1);
  guitest::Key(1);
  GuiRunFrame();
  EXPECT_FALSE(GuiSessionOpen);
  ASSERT_EQ(GuiOpenSession(guitest::Recorder, 0), 1);  // for the tear-down
}

TEST_F(OptionsTest, HotKeysAndClicks) {
  GuiWindow* page = Page(3, kOptionsPageGameplay);
  ASSERT_NE(page, nullptr);
  guitest::Key(1);  // Esc: CANCEL, not BACK
  GuiRunFrame();
  EXPECT_EQ(GuiFindWindowById(root, kOptionsPageGameplay), nullptr);
  EXPECT_NE(GuiFindWindowById(root, kOptionsFramePanel), nullptr);
  guitest::Log().clear();
  guitest::Click(400, 500);
  GuiRunFrame();
  EXPECT_EQ(guitest::Count(root->id, kGuiCommand), 0);
  EXPECT_TRUE(GuiSessionOpen);
  // Enter is OK: the gameplay page stores HARD for an out-of-range accuracy.
  ConfigValues.gunAccuracy = 5;
  GuiWindow* panel = GuiFindWindowById(root, kOptionsFramePanel);
  GuiSendMessage(panel, kGuiCommand, GuiParam(kOptionsLinkFirst + 3), 0);
  page = GuiFindWindowById(root, kOptionsPageGameplay);
  EXPECT_EQ(Position(page, 507), 3);
  guitest::Key(28);
  GuiRunFrame();
  EXPECT_EQ(GuiFindWindowById(root, kOptionsPageGameplay), nullptr);
  EXPECT_EQ(ConfigValues.gunAccuracy, 2);
  // The 3D setup: Enter does nothing in step 1; NEXT then PREVIOUS shows "Auto" again.
  GuiSendMessage(panel, kGuiCommand, GuiParam(kOptionsLinkFirst + 0), 0);
  page = GuiFindWindowById(root, kOptionsPage3DSetup);
  ASSERT_NE(page, nullptr);
  guitest::Key(28);
  GuiRunFrame();
  EXPECT_NE(GuiFindWindowById(root, kOptionsPage3DSetup), nullptr);
  Command(page, kOptionsNext);
  EXPECT_EQ(page->user[1], 2u);
  Command(page, kOptionsPrevious);
  EXPECT_EQ(page->user[1], 1u);
  EXPECT_EQ(Options.colourDepth, 16);
  EXPECT_EQ(Options.screenWidth, 640);
  Command(page, kOptionsNext);  // step 1 read again
  EXPECT_EQ(Options.driverName, "Auto");
  guitest::Key(28);  // enabled in step 2
  GuiRunFrame();
  EXPECT_EQ(GuiFindWindowById(root, kOptionsPage3DSetup), nullptr);
}

TEST_F(OptionsTest, SettingsWithoutAKeySurviveOtherPagesReloads) {
  GuiWindow* page = Page(3, kOptionsPageGameplay);
  ASSERT_NE(page, nullptr);
  OptionsSetSwitch(GuiFindWindowById(page, 508), 3);  // INVINCIBLE
  Command(page, kOptionsOk);
  EXPECT_EQ(ConfigValues.invincible, 1);
  EXPECT_EQ(ConfigValues.durabilityLevel, 2);
  GuiWindow* panel = GuiFindWindowById(root, kOptionsFramePanel);
  GuiSendMessage(panel, kGuiCommand, GuiParam(kOptionsLinkFirst + 1), 0);
  Command(GuiFindWindowById(root, kOptionsPage3D), kOptionsCancel);
  EXPECT_EQ(ConfigValues.invincible, 1);
  EXPECT_EQ(ConfigValues.durabilityLevel, 2);
  GuiSendMessage(panel, kGuiCommand, GuiParam(kOptionsLinkFirst + 1), 0);
  Command(GuiFindWindowById(root, kOptionsPage3D), kOptionsOk);
  EXPECT_EQ(ConfigValues.invincible, 1);
  EXPECT_EQ(ConfigValues.durabilityLevel, 2);
}

TEST_F(OptionsTest, SoundPageVolumesMuteAndOk) {
  ConfigValues.simEffectVolume = 60;
  GuiWindow* page = Page(2, kOptionsPageSound);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Position(page, 402), 3);
  Command(page, kOptionsOk);
  EXPECT_EQ(ConfigValues.simEffectVolume, 75);
  EXPECT_EQ(FileValue("SimEffectVolume"), "75");
  GuiWindow* panel = GuiFindWindowById(root, kOptionsFramePanel);
  GuiSendMessage(panel, kGuiCommand, GuiParam(kOptionsLinkFirst + 2), 0);
  page = GuiFindWindowById(root, kOptionsPageSound);
  OptionsSetSwitch(GuiFindWindowById(page, 406), 2);
  Command(page, kOptionsMute);
  Command(page, kOptionsOk);
  const ConfigValuesRecord& c = ConfigValues;
  EXPECT_EQ(c.narrationVolume, 0);
  EXPECT_EQ(c.simEffectVolume + c.simMusicVolume + c.simVoiceVolume + c.simEngineVolume, 0);
  EXPECT_EQ(c.captions, 1u);
  EXPECT_EQ(c.engineSound, 0u);
  EXPECT_EQ(FileValue("EngineSound"), "No");
}

TEST_F(OptionsTest, ControllersPageShowsTheMappingAndStoresIt) {
  ConfigValues.buttonMapping = 12;
  GuiWindow* page = Page(4, kOptionsPageControllers);
  ASSERT_NE(page, nullptr);
  auto* list = reinterpret_cast<GuiWindow*>(page->user[2]);
  EXPECT_EQ(GuiSendMessage(list, kGuiListGetSelection, 0, 0), 8);
  GuiSendMessage(list, kGuiListSelect, 3, 0);
  OptionsSetSwitch(GuiFindWindowById(page, 601), 2);
  Command(page, kOptionsOk);
  EXPECT_EQ(ConfigValues.buttonMapping, 3);
  EXPECT_EQ(ConfigValues.activeMouse, 0u);
  EXPECT_EQ(FileValue("ButtonMapping"), "3");
}

TEST_F(OptionsTest, MalformedFileShowsWhatTheReaderGives) {
  {
    std::ofstream out(dir / "kq7.ini", std::ios::binary);
    out << "junk\n" << std::string(3, '\0') << "\n" << std::string(5000, 'x') << "\n.FontSize banana\n.Gamma 1e999\n";
  }
  ConfigLoad();
  GuiWindow* page = Page(1, kOptionsPage3D);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Position(page, 308), OptionsFontSizePosition(ConfigValues.fontSize));
  EXPECT_EQ(Position(page, 333), OptionsGammaSlider(ConfigValues.gamma));
  EXPECT_TRUE(std::isfinite(ConfigValues.gamma));
}

}  // namespace
