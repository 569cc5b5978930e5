// The mission time and weather dialog run modally on the GUI, answered by key presses.
#include "frontend/weathertime.h"

#include "../gui/gui_fixture.h"
#include "app/clock.h"

namespace {

using guitest::GuiTest;

// The rows start at -2 and keep that value when the dialog has no such list, which is what the
// weather form cases expect.
struct Seen {
  int32_t hourRow = -2, minuteRow = -2;
  int passes = 0;
  uint32_t key = 0;
  bool hasLists = false;
};
Seen seen;

// Runs once per pass of the modal loop. The lists are read in the first pass, before the key is
// sent, because the key may close the dialog and take them with it. Later passes only count, and
// past 30 the dialog is destroyed so that an ignored key cannot hang the test.
void AnswerWithKey(GuiWindow* dialog) {
  ++seen.passes;
  if (seen.passes == 1) {
    GuiWindow* hours = GuiFindDescendantById(dialog, kWeatherTimeHourList);
    GuiWindow* minutes = GuiFindDescendantById(dialog, kWeatherTimeMinuteList);
    seen.hasLists = hours || minutes;
    if (hours) seen.hourRow = GuiSendMessage(hours, kGuiListGetSelection, 0, 0);
    if (minutes) seen.minuteRow = GuiSendMessage(minutes, kGuiListGetSelection, 0, 0);
    guitest::Key(seen.key);
  } else if (seen.passes > 30) {
    GuiDestroyWindow(dialog);  // the key did nothing: the test fails below
  }
}

TEST_F(GuiTest, WeatherTimeDialogAnswers) {
  // The minute list has a row for every ten minutes: 37 preselects row 3, and accepting row 3
  // stores 30. The hour row equals the hour.
  struct Case {
    const char* what;
    int weather;
    uint32_t clockHour, clockMinutes, key;
    WeatherTimeResult expected;
    int32_t hourRow, minuteRow;
  } cases[] = {
      {"Esc cancels: the opening values stay", 0, 14, 37, 1, {0, 900, -7, 0}, 14, 3},
      {"Enter accepts the preselected 14:37 as 14:30", 0, 14, 37, 28, {1, 14, 30, 0}, 14, 3},
      {"midnight", 0, 0, 5, 28, {1, 0, 0, 0}, 0, 0},
      {"the weather form stores 0:00", 1, 14, 37, 28, {1, 0, 0, 0}, -2, -2},
      {"the weather form cancelled", 1, 9, 0, 1, {0, 900, -7, 0}, -2, -2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimClock.dayHours = c.clockHour;
    SimClock.dayMinutes = c.clockMinutes;
    seen = Seen{};
    seen.key = c.key;
    GuiModalPassHook = AnswerWithKey;
    // The fill values show which fields the dialog writes. After a cancel hour has become 900
    // while minutes still holds -7, and spare goes from 55 to 0 in every case.
    WeatherTimeResult result{55, 55, -7, 55};
    WeatherTimeDialog(&result, nullptr, c.weather);
    EXPECT_LE(seen.passes, 30);
    EXPECT_EQ(seen.hasLists, !c.weather);
    EXPECT_EQ(seen.hourRow, c.hourRow);
    EXPECT_EQ(seen.minuteRow, c.minuteRow);
    EXPECT_EQ(result.accepted, c.expected.accepted);
    EXPECT_EQ(result.hour, c.expected.hour);
    EXPECT_EQ(result.minutes, c.expected.minutes);
    EXPECT_EQ(result.spare, 0);
  }
}

// The dialog sits 40 pixels above the centre of its parent, its buttons 40 pixels below the
// last row.
TEST_F(GuiTest, WeatherTimeDialogLayout) {
  // Static, so that the lambda can reach them without a capture.
  static GuiRect panel, ok, lastRow;
  GuiModalPassHook = [](GuiWindow* dialog) {
    panel = dialog->rect;
    GuiWindow* b = GuiFindDescendantById(dialog, kWeatherTimeOk);
    GuiWindow* m = GuiFindDescendantById(dialog, kWeatherTimeMinuteList);
    if (b) ok = b->rect;
    if (m) lastRow = m->rect;
    GuiDestroyWindow(dialog);
  };
  WeatherTimeResult result{};
  WeatherTimeDialog(&result, nullptr, 0);
  EXPECT_EQ(panel.Width(), 360);
  EXPECT_EQ(panel.Height(), 240);
  // Screen y grows downwards, so a positive difference means the panel's centre lies above the
  // parent's.
  EXPECT_EQ((root->rect.top + root->rect.bottom) / 2 - (panel.top + panel.bottom) / 2, 40);
  EXPECT_EQ(ok.top - lastRow.top, 40);
  EXPECT_EQ(ok.top - panel.top, 148);
  EXPECT_EQ(result.hour, 900);
}

}  // namespace
