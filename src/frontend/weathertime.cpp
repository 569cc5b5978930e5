/*
 * Runs a modal panel that asks for a mission time, or shows the weather form, and reports through
 * a record the caller owns. WeatherTimeDialog builds the controls and parks the replaced handler
 * and the record's address in the panel's user slots 0 and 1. WeatherTimeDialogProc takes them
 * from there when a button is pressed, so both slots must be filled before the modal run.
 */
#include "frontend/weathertime.h"

#include <cstdio>

#include "app/clock.h"
#include "gui/guicontrols.h"

namespace {

void AddRow(GuiWindow* list, const char* text) {
  GuiListItem item{};
  std::snprintf(item.text, sizeof item.text, "%s", text);
  GuiSendMessage(list, kGuiListAdd, reinterpret_cast<GuiParam>(&item), 0);
}

GuiWindow* MakeList(GuiWindow* dialog, GuiRect r, int32_t id) {
  return GuiCreateWindow(dialog, &r, GuiDropDownProc, id, 0, nullptr, 1);
}

void MakeButton(GuiWindow* dialog, GuiRect r, int32_t id, const char* caption, const char* look, uint32_t scan) {
  GuiPushButton* button = GuiCreateBitmapButton(dialog, &r, id, 0x4002, caption, look);
  if (!button) return;
  button->hotKeyScan = scan;
  button->hotKeyModifiers = 0;
}

// Gives 0 both for a list that is not in the dialog and for one with no selection (a negative
// row), so callers can compute with the result directly.
int32_t SelectedRow(GuiWindow* dialog, int32_t id) {
  GuiWindow* list = GuiFindDescendantById(dialog, id);
  if (!list) return 0;
  int32_t row = GuiSendMessage(list, kGuiListGetSelection, 0, 0);
  return row < 0 ? 0 : row;
}

}  // namespace

void WeatherTimeDialog(WeatherTimeResult* result, GuiWindow* parent, int weather) {
  if (!result) return;
  // Cleared before anything can fail: a cancelled dialog and a panel that could not be created
  // both leave accepted at 0, with hour at 900, outside the list's 0 to 23.
  result->accepted = 0;
  result->hour = 900;
  result->spare = 0;
  if (!parent) parent = GuiGetRootWindow();
  GuiWindow* dialog = GuiCreateDialogPanel(360, 240, nullptr, parent, GuiDialogPanelProc, -1, 0);
  if (!dialog) return;
  GuiSetUserSlot(dialog, 0, reinterpret_cast<uintptr_t>(GuiSetHandler(dialog, WeatherTimeDialogProc)));
  GuiSetUserSlot(dialog, 1, reinterpret_cast<uintptr_t>(result));

  GuiRect title{1, 0, 359, 20};
  GuiCreateStudBar(dialog, &title, weather ? "MISSION WEATHER" : "MISSION TIME", -1);
  int32_t top;
  if (weather) {
    GuiRect r{30, 58, 150, 84};
    GuiCreateStudBar(dialog, &r, "Weather", -1);
    top = 98;
  } else {
    GuiRect hourCaption{30, 58, 150, 84}, minuteCaption{30, 108, 150, 134};
    GuiCreateStudBar(dialog, &hourCaption, "Hour", -1);
    GuiCreateStudBar(dialog, &minuteCaption, "Minutes", -1);
    GuiWindow* hours = MakeList(dialog, {210, 58, 330, 84}, kWeatherTimeHourList);
    GuiWindow* minutes = MakeList(dialog, {210, 108, 330, 134}, kWeatherTimeMinuteList);
    char text[8];
    for (int h = 0; h < 24 && hours; ++h) {
      std::snprintf(text, sizeof text, "%d", h);
      AddRow(hours, text);
    }
    for (int m = 0; m < 6 && minutes; ++m) {
      std::snprintf(text, sizeof text, ":%d0", m);
      AddRow(minutes, text);
    }
    if (hours) GuiSendMessage(hours, kGuiListSelect, GuiParam(SimClock.dayHours % 24), 0);
    // Rounds down to the ten-minute row: 47 minutes selects row 4, ":40", and OK then returns 40.
    if (minutes) GuiSendMessage(minutes, kGuiListSelect, GuiParam((SimClock.dayMinutes % 60) / 10), 0);
    top = 148;
  }
  MakeButton(dialog, {60, top, 120, top + 26}, kWeatherTimeOk, "OK", "ButBlk.bmp", 28);
  MakeButton(dialog, {240, top, 300, top + 26}, kWeatherTimeCancel, "CANCEL", "ButRed.bmp", 1);
  GuiMoveWindowBy(dialog, 0, -40, 1);
  GuiRunModal(dialog);
}

int32_t WeatherTimeDialogProc(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message == kGuiCloseQuery) return 1;
  if (message == kGuiCommand && (int32_t(a) == kWeatherTimeOk || int32_t(a) == kWeatherTimeCancel)) {
    auto* result = reinterpret_cast<WeatherTimeResult*>(w->user[1]);
    if (int32_t(a) == kWeatherTimeOk && result) {
      result->hour = SelectedRow(w, kWeatherTimeHourList);
      // Rows stand ten minutes apart, so row 3 (":30") gives 30.
      result->minutes = 10 * SelectedRow(w, kWeatherTimeMinuteList);
      result->accepted = 1;
    }
    GuiCloseDialogPanel(w);
    return 1;
  }
  // Messages not handled above go on to the handler that was replaced when the panel was built.
  auto previous = reinterpret_cast<GuiHandler>(w->user[0]);
  return previous ? previous(w, message, a, b) : 0;
}
