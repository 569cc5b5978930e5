// Data kit: the mission planner as a screen of `datakit screen`: opened as the shell's mission
// builder opens it, then loading the mission given with --mission.
#include <cstdio>
#include <string>

#include "app/clock.h"
#include "app/res.h"
#include "datakit/lib/screen_frontend.h"
#include "flight/flight.h"
#include "frontend/planner/planner.h"
#include "frontend/planner/plannerscreen.h"
#include "missions/missionfile.h"
#include "world/entity.h"
#include "world/session.h"
#include "world/waypoints.h"

namespace datakit {

namespace {

std::string MissionOption;  // --mission: the next run loads it

std::string Number(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(v));
  return text;
}

std::string IconLine(const char* kind, const float p[3]) {
  return std::string("icon ") + kind + " x " + Number(p[0]) + " y " + Number(p[1]) + " z " + Number(p[2]);
}

}  // namespace

bool PlannerScreenOption(const std::string& name, const std::string& value, std::string* why) {
  if (name == "mission" && !value.empty()) {
    MissionOption = value;
    return true;
  }
  if (why) *why = "planner takes --mission NAME, not --" + name;
  return false;
}

bool PlannerScreenOpen(GuiWindow* root, std::string* error) {
  // As the shell's mission builder: its archives, the mission kind and a stopped clock.
  MissionKind = 3;
  ResMount("*.sqs");
  ResMountPattern("*.sqg");
  SessionRegisterDataPatterns();
  SimClock.timeScale = 0;
  GuiSetHandler(root, PlannerScreenProc);
  GuiSendMessage(root, kGuiSessionOpened, 0, 0);
  if (!PlannerLargeMap) {
    if (error) *error = "the planner's map could not be made";
    return false;
  }
  std::string mission = MissionOption;
  MissionOption.clear();
  if (!mission.empty()) PlannerLoadMission(root, mission.c_str(), 9);
  return true;
}

void PlannerScreenDump(std::vector<std::string>* lines) {
  lines->push_back("planner groups " + std::to_string(PlannerGroupIconCount) + " objects " +
                   std::to_string(PlannerObjectIconCount) + " waypoints " + std::to_string(PlannerWayPointIconCount) +
                   " sets " + std::to_string(PlannerWaySetCount) + " loaded " + std::to_string(MissionLoaded));
  for (int i = 0; i < PlannerGroupIconCount; ++i) {
    const Entity* g = PlannerGroupIcons[i].object;
    if (!g) continue;
    uint32_t s = g->Subtype();
    lines->push_back(IconLine(s == 0x6000 ? "flight" : s == 0x6002 ? "division" : "airbase", g->position));
  }
  for (int i = 0; i < PlannerObjectIconCount; ++i)
    if (const Entity* e = PlannerObjectIcons[i].object) lines->push_back(IconLine("object", e->position));
  for (int i = 0; i < PlannerWayPointIconCount; ++i)
    if (const FlightWaypoint* w = PlannerWayPointIcons[i].record) lines->push_back(IconLine("waypoint", w->position));
}

}  // namespace datakit
