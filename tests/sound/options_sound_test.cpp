// The sound page of the game options on the null sink: a volume switch plays its sample only
// when the volume changes.
#include "frontend/options/options.h"
#include "gui/gui.h"
#include "sound/sound_fixture.h"

namespace soundtest {
namespace {

class OptionsSoundTest : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_EQ(started_, 1);
    ASSERT_EQ(GuiOpenSession(GuiWindowProc, 0), 1);
  }
  void TearDown() override {
    GuiCloseSession();
    SoundTest::TearDown();
  }
};

TEST_F(OptionsSoundTest, SfxSwitchPlaysOnlyWhenTheVolumeChanges) {
  ConfigValues.simEffectVolume = 75;
  GuiWindow* page = OptionsSoundOpen(GuiGetRootWindow());
  ASSERT_NE(page, nullptr);
  GuiWindow* sfx = GuiFindWindowById(page, 402);
  ASSERT_EQ(OptionsPosition(page, 402), 3);
  const uint32_t before = SfxStartCounts[75];
  // To its own position: nothing plays.
  OptionsSetSwitch(sfx, 3);
  GuiSendMessage(page, kGuiCommand, 402, reinterpret_cast<GuiParam>(sfx));
  EXPECT_EQ(SfxStartCounts[75], before);
  // Elsewhere: the volume is taken at once and effect 75 plays once, also when the click's
  // completion repeats the command.
  OptionsSetSwitch(sfx, 5);
  GuiSendMessage(page, kGuiCommand, 402, reinterpret_cast<GuiParam>(sfx));
  GuiSendMessage(page, kGuiCommand, 402, reinterpret_cast<GuiParam>(sfx));
  EXPECT_EQ(SfxStartCounts[75], before + 1);
  EXPECT_EQ(ConfigValues.simEffectVolume, 127);
}

}  // namespace
}  // namespace soundtest
