// The AI controllers as the world classes reach them: creation, ownership, the steering
// targets that waypoints and routes write, and division membership.
#pragma once

#include <cstdint>

class Entity;

enum : uint32_t { kAIDivisionMember = 0x80000 };

struct AIController {
  Entity* owner = nullptr;
  uint32_t flags = 0;  // kAIDivisionMember when a division commander holds it
  int32_t state = 0;   // vehicles: 0 dead, 1 idle, 2 follow target, 3 search, 4 advance, 5 combat, 6 group
};

// The aircraft pilot: where the waypoints steer it, and its control outputs.
struct AIPilot : AIController {
  float steerTarget[3] = {};  // x, altitude, z
  float steerSpeed = 0;
  int32_t status = 3;            // 2 dead; 0 no status
  float roll = 0, pitch = 0;     // control outputs on the +-256 scale of the stick words
  float throttle = 128, rudder = 0;  // throttle -256 full .. +256 closed
  float flapTarget = 0;          // degrees
  float bailoutTimer = 999.0f;   // seconds; 0 or below once the crew has left
  int32_t skill = 0;  // 0 none, 1 ACE .. 4 Rookie (mission files)
};

// 1 when the pilot has a status and is not dead.
int AIPilotIsActive(const AIPilot* pilot);
// Status 3 (active), bail-out timer 999 and cleared waypoint counters.
void AIPilotReset(AIPilot* pilot);
// Numbers a division's vehicles into groups; once per division at flight entry.
void DivisionCommanderEnrol(AIController* commander);

// The controller of ground vehicles and soldiers.
struct VehicleAI : AIController {
  float target[3] = {};              // x, altitude, z of the route point steered to
  AIController* commander = nullptr;  // the division commander, or null
  int32_t moving = 0;                 // nonzero while it drives its vehicle
  // Throttle, steering, turret rotate, turret elevate and fire, set by think once per frame.
  int32_t commands[5] = {};
};

// Division commander states.
enum : int32_t { kGenIdle, kGenAdvance, kGenRetreat, kGenSearchEnemy };

// The commander of a division.
struct DivisionCommander : AIController {
  int32_t memberCount = 0;
};
// A commander from "SimNoFree" (state genIDLE).
DivisionCommander* DivisionCommanderCreate();

// Kind 1 a VehicleAI, any other kind an AIPilot (from the session pool "SimNoFree").
AIController* AIControllerCreate(int kind);
// The attach operation: the controller takes the entity.
void AIControllerAttach(AIController* controller, Entity* entity);
void AIControllerSetOwner(AIController* controller, Entity* entity);
// Counts the vehicle, marks its controller as a division member and lists it.
void DivisionCommanderAddMember(AIController* commander, Entity* vehicle);
