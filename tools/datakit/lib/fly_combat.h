// Data kit: the combat scenes of the sample flight. Built in code and armed with their load-outs
// (or every gun of their kind): "dogfight" (the player's P-51 and a second P-51 escort two B-17s
// against three Bf 109s coming head-on), "armour" (a division of six Shermans against six
// Panzers, each in a column, the heads 800 m apart; the P-51 circling them from an armed
// waypoint and strafing the Panzers) and "strafe" (two P-51s with guns only on an armed
// waypoint over four Opel trucks). The player's P-51 flies on the autopilot. The tracker prints every loss and, at the end, the rounds each aircraft fired.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class Aircraft;
class Entity;

namespace datakit {

// True for the names of the combat scenes.
bool IsCombatScene(const std::string& name);

struct CombatScene {
  Aircraft* player = nullptr;
  std::vector<Entity*> units;  // every aircraft and vehicle placed
};

// Places the scene; false with the reason when something cannot be made.
bool BuildCombatScene(const std::string& name, CombatScene* scene, std::string* error);

// Watches the scene's units: "kill t= victim=ID TYPE side=S by=ID TYPE side=S how=..." once per
// unit lost, "rounds id= type= fired=" per aircraft at the end.
class CombatTracker {
 public:
  CombatTracker(const CombatScene& scene, std::function<void(const std::string&)> sink);
  // Before each frame: where the rounds in flight are.
  void BeforeFrame();
  // After each frame, at simulation time t, with the frame's step.
  void AfterFrame(float t, float step);
  void Finish();

 private:
  struct Unit {
    unsigned id;
    std::string type;
    int side;
    bool aircraft;
    bool lost = false;
    float damage = 0;
    int lastShooter = -1;
    float ammoStart = 0, ammoLeft = 0;
    long roundsSeen = 0;  // rounds of its own seen new in a frame
  };
  struct Round {
    unsigned owner;
    float position[3], velocity[3];
  };
  std::string Name(int id) const;
  std::vector<Unit> units_;
  std::map<unsigned, Round> rounds_;
  std::function<void(const std::string&)> sink_;
};

}  // namespace datakit
