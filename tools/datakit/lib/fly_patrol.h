// Data kit: the flights of the sample flight. Every aircraft the fly places belongs to a flight
// with waypoints; the patrol scene puts the AI to work (a player's flight of P-51s under the
// autopilot round a square of waypoints, three B-17s on their own square, a lone P-47 that is
// crippled at t = 20 s), and the tracker prints what every aircraft does.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

class Aircraft;
class Aggregate;

namespace datakit {

struct PatrolScene {
  Aircraft* player = nullptr;
  Aircraft* p47 = nullptr;
  std::vector<Aircraft*> aircraft;  // every aircraft placed, the player first
  bool crippled = false;
};

// Places the patrol scene; false with the reason when an aircraft cannot be made.
bool BuildPatrolScene(PatrolScene* scene, std::string* error);
// Once per frame after the step, at simulation time t: the P-47's left wing takes 80 damage at 20 s.
void PatrolSceneFrame(PatrolScene* scene, float t);

// Prints "track" lines every `period` simulated seconds and the waypoint and parachute events.
class FlyTracker {
 public:
  // `slack`: how early a sample may come (the clock's first frame has no step, so its time
  // runs one step behind the frame count).
  FlyTracker(float period, float slack, std::function<void(const std::string&)> sink)
      : period_(period), slack_(slack), sink_(std::move(sink)) {}
  void Frame(float t);

 private:
  float period_;
  float slack_;
  float next_ = 0;
  std::function<void(const std::string&)> sink_;
  std::map<unsigned, int> waypoint_;
  std::set<unsigned> parachutes_;
};

}  // namespace datakit
