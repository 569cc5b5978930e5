// Data kit: a mission file flown headless through the flight session, its triggers traced.
// The sample world (or an installation the data kit wrote), mission kind 1 (single), the file
// read, the flight entered with the start camera off and the autopilot flying the player's
// aircraft, run at 1/30 s steps until the flight ends or the time is up, then left; the
// trigger trace, the end, the summary page, the reasons and the plane statistics are printed.
#pragma once

#include <functional>
#include <string>

#include "datakit/lib/datakit.h"

namespace datakit {

struct MissionRunOptions {
  fs::path file;         // the mission file
  float seconds = 600;   // simulated seconds at most
  fs::path world;        // an installation the data kit wrote; empty: a temporary one
  std::function<void(const std::string&)> sink;  // where the lines go; empty: standard output
};

struct MissionRunReport {
  bool endsim = false;  // the flight ended by an ENDSIM action (else the time ran out)
  float endTime = 0;
  int outcome = 0;      // MissionResult
  int frames = 0;
};

// False, with the reason, when the world or the display cannot be set up or the file cannot be
// read; a mission that fails its objectives is still a run that worked.
bool RunMission(const MissionRunOptions& options, MissionRunReport* report, std::string* error);
// The same in the session already open (its world stays; the flight's exit tears the session
// down as every flight's does).
bool RunMissionInSession(const MissionRunOptions& options, MissionRunReport* report, std::string* error);

}  // namespace datakit
