// Data kit: the mission planner as a screen of `datakit screen`: opened as the shell's mission
// builder opens it, then loading the mission given with --mission.
#include <cmath>
#include <cstdio>
#include <string>

#include "app/clock.h"
#include "app/res.h"
#include "datakit/lib/screen_frontend.h"
#include "flight/flight.h"
#include "frontend/planner/planner.h"
#include "frontend/planner/plannerscreen.h"
#include "missions/browser.h"
#include "missions/missionfile.h"
#include "missions/triggers.h"
#include "world/classes.h"
#include "world/terrain.h"
#include "world/entity.h"
#include "game/session.h"
#include "world/waypoints.h"

namespace datakit {

namespace {

std::string MissionOption;  // --mission: the next run loads it
std::string MissionToLoad;

constexpr uint32_t kLoadMission = 0x7001;

// The mission is loaded from a posted message, inside the driver's frames, so that a box the
// load shows is answered by the script.
int32_t PlannerHost(GuiWindow* w, uint32_t message, GuiParam a, GuiParam b) {
  if (message != kLoadMission) return PlannerScreenProc(w, message, a, b);
  PlannerLoadMission(w, MissionToLoad.c_str(), 9);
  return 1;
}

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
  // The archives and both missions folders, as the shell's mission screens mount them.
  MissionRegisterFiles();
  SimClock.timeScale = 0;
  GuiSetHandler(root, PlannerHost);
  GuiSendMessage(root, kGuiSessionOpened, 0, 0);
  if (!PlannerLargeMap) {
    if (error) *error = "the planner's map could not be made";
    return false;
  }
  MissionToLoad = MissionOption;
  MissionOption.clear();
  if (!MissionToLoad.empty()) {
    MissionRegisterFiles();  // as the mission browser, which launches the planner with a mission
    GuiPostMessage(root, kLoadMission, 0, 0, 0);
  }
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
  // Each flight as the notebook edits it: height above the ground and speed in metres, heading
  // in radians.
  for (int i = 0; i < PlannerGroupIconCount; ++i) {
    const Entity* g = PlannerGroupIcons[i].object;
    if (!g || g->Subtype() != 0x6000) continue;
    float above = g->position[1] - TerrainHeightAt(g->position, nullptr);
    float speed = std::sqrt(g->velocity[0] * g->velocity[0] + g->velocity[1] * g->velocity[1] +
                            g->velocity[2] * g->velocity[2]);
    char line[160];
    std::snprintf(line, sizeof line, "flight side %d members %d above %.1f speed %.2f heading %.4f x %.1f", g->side,
                  static_cast<const Aggregate*>(g)->count, double(above), double(speed), double(g->attitude[0]),
                  double(g->position[0]));
    lines->push_back(line);
  }
  for (TriggerNode* n = MissionTriggers ? MissionTriggers->list : nullptr; n; n = n->next) {
    const Trigger* t = n->trigger;
    if (!t) continue;
    lines->push_back(std::string("trigger \"") + t->name + "\" logic " + std::to_string(t->logic) + " objective " +
                     std::to_string((t->flags & kTriggerObjective) ? 1 : 0));
  }
}

}  // namespace datakit
