// Data kit: the front-end screens that `datakit screen` hosts from this side: the campaign
// selection screen, the mission time and weather dialog and the mission planner (rows of the
// screen table).
#pragma once

#include <string>
#include <vector>

#include "gui/gui.h"

namespace datakit {

// `campaign`: the campaign selection screen on the root; `dump` prints
// "rows N selected I ok E" (E 1 while OK is enabled).
bool CampaignScreenOpen(GuiWindow* root, std::string* error);
void CampaignScreenDump(std::vector<std::string>* lines);

// `weather [--time HH:MM] [--form weather]`: the dialog on the root with the mission clock set;
// when it closes it prints "weather accepted A hour H minutes M" (the minutes left out while the
// hour is 900, no answer) and the session ends.
bool WeatherScreenOption(const std::string& name, const std::string& value, std::string* why);
bool WeatherScreenOpen(GuiWindow* root, std::string* error);
void WeatherScreenDump(std::vector<std::string>* lines);

// `planner [--mission NAME]`: the mission planner opened as the shell's mission builder opens
// it, then NAME loaded; `dump` prints "planner groups G objects O waypoints W sets S loaded L"
// and "icon KIND x X y Y z Z" for every icon (flight, division, airbase, object, waypoint).
bool PlannerScreenOption(const std::string& name, const std::string& value, std::string* why);
bool PlannerScreenOpen(GuiWindow* root, std::string* error);
void PlannerScreenDump(std::vector<std::string>* lines);

}  // namespace datakit
