// The game-state stack that drives the main loop.
#pragma once

#include <cstdint>

using GameStateHandler = void (*)(uint32_t stateId, uint32_t argument);

struct GameStateEntry {
  uint32_t stateId = 0;
  GameStateHandler handler = nullptr;
  uint32_t argument = 0;
};

constexpr uint32_t kGameStateCapacity = 20;

struct GameStateStack {
  uint32_t count = 0;
  uint32_t capacity = kGameStateCapacity;
  GameStateEntry entries[kGameStateCapacity];  // entry 0 is the bottom
};

enum : uint32_t {
  kStateShell = 1,
  kStateShellEntry = 2,
  kStateFlight = 3,
  kStateFlightEnter = 4,
  kStateFlightLeave = 6,
  kStateExit = 7,
  kStateGuiScreen = 8,
};

extern GameStateStack GameStates;  // the program's one stack

void StateStackInit(GameStateStack* stack);
// A push beyond the capacity is a fatal error.
void StateStackPush(GameStateStack* stack, uint32_t stateId, GameStateHandler handler, uint32_t argument);
void StateStackPop(GameStateStack* stack);  // an empty stack stays empty
void StateStackClear(GameStateStack* stack);
uint32_t StateStackTop(const GameStateStack* stack);  // 0 when empty
// Runs the top entry's handler; on an empty stack first pushes the exit state.
void StateStackRunTop(GameStateStack* stack);
void StateStackPushExit();

// The exit state's handler.
void NoOp(uint32_t stateId, uint32_t argument);
