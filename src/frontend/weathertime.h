// The mission time dialog and its weather form: a small modal dialog the planner opens to set
// the time of day of a mission or to confirm its weather.
#pragma once

#include <cstdint>

#include "gui/gui.h"

// The answer, owned by the caller. On opening: accepted 0, hour 900 (no answer), spare 0; OK
// writes the hour (0..23) and the minutes (0, 10 .. 50) and sets accepted to 1.
struct WeatherTimeResult {
  int32_t accepted;
  int32_t hour;
  int32_t minutes;
  int32_t spare;
};

constexpr int32_t kWeatherTimeHourList = 0x1003;
constexpr int32_t kWeatherTimeMinuteList = 0x1005;
constexpr int32_t kWeatherTimeOk = 0x1001;
constexpr int32_t kWeatherTimeCancel = 0x1002;

// Builds the dialog under the parent (the root window when null) and runs it modally; returns
// when it closes. The weather flag shows the weather form, which has no lists.
void WeatherTimeDialog(WeatherTimeResult* result, GuiWindow* parent, int weather);
int32_t WeatherTimeDialogProc(GuiWindow* window, uint32_t message, GuiParam a, GuiParam b);
