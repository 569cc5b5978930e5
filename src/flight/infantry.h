// Infantry: single soldiers and groups of up to eight figures, their animation states, draw
// callbacks, motion and scatter, and the spawner of a running soldier.
#pragma once

#include <cstdint>

class Entity;
class GroundVehicle;

// Animation states of a figure.
enum : int32_t {
  kFigureStanding = 0,
  kFigureWalking = 4,
  kFigureRunning = 5,
  kFigureDying = 6,
  kFigureDyingOther = 7,
  kFigureGettingUp = 8,
  kFigureAbsent = 9,
};

// One figure of an infantry group (eight in the group's member block).
struct InfantryMember {
  float position[3];
  int32_t state;
  int32_t counter;  // frame counter
  int32_t limit;    // frame limit
};
constexpr int kInfantryMembers = 8;

// Sound effects of the figures.
enum : int { kSfxHumanDie = 80, kSfxHumanWalk1 = 94, kSfxHumanRun1 = 98 };

// A running soldier of the side at (x, y, z); 0 when the type database has no "HUMANRUN",
// else the soldier's baked model group (1 when its model has none).
int SoldierSpawnRunning(float x, float y, float z, int side);

// The group's figures (null for anything that is not an infantry group).
InfantryMember* InfantryMembers(GroundVehicle* group);

// State changes: repeats, final states (6, 7) and states above 9 change nothing.
void InfantrySetState(GroundVehicle* soldier, int32_t state);
void InfantryGroupSetMemberState(GroundVehicle* group, int32_t state, int member);

// Draw callbacks of the two kinds.
void InfantryDraw(Entity* soldier, int pass);
void InfantryGroupDraw(Entity* group, int pass);
// Steps a figure's frame as its draw does and answers the frame node to draw (-1 for an
// absent figure): the state's starting node advanced by the counter. `tick` is the 0.1 s
// tick; `gotUp` is set when a figure getting up has shown its last frame and runs next.
int InfantryFrameStep(int32_t* state, int32_t* counter, int32_t* limit, int tick, bool single, bool* gotUp);

// Places the first `count` figures (at most eight) running around the group; the rest absent.
void ScatterInfantry(GroundVehicle* group, int count);
// The group's drive routine: drives the group and moves its figures with it.
void InfantryGroupMove(GroundVehicle* group, float dt);
