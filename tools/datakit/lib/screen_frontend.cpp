// Data kit: the campaign selection screen and the mission time and weather dialog as screens
// of `datakit screen`.
#include "datakit/lib/screen_frontend.h"

#include <cstdio>

#include "app/clock.h"
#include "flight/flight.h"
#include "frontend/campaignselect.h"
#include "frontend/mode.h"
#include "frontend/weathertime.h"
#include "gui/guicontrols.h"
#include "missions/campaignscreen.h"

namespace datakit {

namespace {

struct WeatherOptions {
  int hour = -1, minutes = 0;  // --time; -1: the clock as it is
  int weather = 0;             // --form weather
};
WeatherOptions Options;  // those of the next run: a run takes them and leaves the defaults

struct WeatherRun {
  int weather = 0;
  WeatherTimeResult result{};
  bool open = false;
};
WeatherRun Weather;

constexpr uint32_t kRunDialog = 0x7000;

// The dialog runs modally from a posted message, so that it runs inside the driver's frames
// (the script moves with its passes) and not while the screen is being opened.
int32_t WeatherHost(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kGuiRootCommand + kRunDialog) return GuiWindowProc(w, message, a, b);
  Weather.open = true;
  WeatherTimeDialog(&Weather.result, nullptr, Weather.weather);
  Weather.open = false;
  const WeatherTimeResult& r = Weather.result;
  if (r.hour == 900) std::printf("weather accepted %d hour %d\n", r.accepted, r.hour);
  else std::printf("weather accepted %d hour %d minutes %d\n", r.accepted, r.hour, r.minutes);
  std::fflush(stdout);
  GuiEndSession();
  return 1;
}

}  // namespace

bool CampaignScreenOpen(GuiWindow* root, std::string* error) {
  MissionKind = 2;
  ShellModeKind = 13;  // the campaign's mode screen: its header
  if (CampaignScreenCreate(root)) return true;
  if (error) *error = "the campaign screen could not be built";
  return false;
}

void CampaignScreenDump(std::vector<std::string>* lines) {
  GuiWindow* list = CampaignScreen.list;
  if (!list || !GuiIsWindowAlive(list)) return;
  int32_t rows = GuiSendMessage(list, kGuiListCount, 0, 0);
  int32_t selected = GuiSendMessage(list, kGuiListGetSelection, 0, 0);
  GuiWindow* ok = CampaignScreen.start;
  int enabled = ok && GuiIsWindowAlive(ok) && !(ok->state & kGuiStateDisabled);
  char text[64];
  std::snprintf(text, sizeof text, "rows %d selected %d ok %d", rows, selected, enabled);
  lines->push_back(text);
}

bool WeatherScreenOption(const std::string& name, const std::string& value, std::string* why) {
  if (name == "time") {
    int h = -1, m = -1;
    char tail = 0;
    if (std::sscanf(value.c_str(), "%d:%d%c", &h, &m, &tail) != 2 || h < 0 || h > 23 || m < 0 || m > 59) {
      if (why) *why = "--time takes HH:MM (00:00 .. 23:59), not '" + value + "'";
      return false;
    }
    Options.hour = h;
    Options.minutes = m;
    return true;
  }
  if (name == "form") {
    if (value != "weather" && value != "time") {
      if (why) *why = "--form takes weather or time, not '" + value + "'";
      return false;
    }
    Options.weather = value == "weather";
    return true;
  }
  if (why) *why = "weather has no option --" + name;
  return false;
}

bool WeatherScreenOpen(GuiWindow* root, std::string* error) {
  if (Options.hour >= 0) {
    SimClock.dayHours = uint32_t(Options.hour);
    SimClock.dayMinutes = uint32_t(Options.minutes);
  }
  Weather = WeatherRun{};
  Weather.weather = Options.weather;
  Options = WeatherOptions{};
  GuiRect r{0, 0, 1, 1};
  GuiWindow* host = GuiCreateWindow(root, &r, WeatherHost, -1, 0, nullptr, 1);
  if (!host || !GuiPostMessage(host, kGuiRootCommand + kRunDialog, 0, 0, 0)) {
    if (error) *error = "the weather dialog could not be opened";
    return false;
  }
  return true;
}

void WeatherScreenDump(std::vector<std::string>* lines) {
  const WeatherTimeResult& r = Weather.result;
  char text[96];
  std::snprintf(text, sizeof text, "weather open %d accepted %d hour %d minutes %d", Weather.open ? 1 : 0, r.accepted,
                r.hour, r.minutes);
  lines->push_back(text);
}

}  // namespace datakit
