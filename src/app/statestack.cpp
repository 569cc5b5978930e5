// The game-state stack.
#include "app/statestack.h"

#include "app/app.h"

GameStateStack GameStates;

void NoOp(uint32_t, uint32_t) {}

void StateStackInit(GameStateStack* stack) {
  stack->count = 0;
  stack->capacity = kGameStateCapacity;
}

void StateStackPush(GameStateStack* stack, uint32_t stateId, GameStateHandler handler, uint32_t argument) {
  // A push beyond the capacity would run past the entries: it is a fatal error instead.
  if (stack->count >= stack->capacity || stack->count >= kGameStateCapacity)
    ErrorExit("Game state stack overflow: state %u pushed on %u entries", stateId, stack->count);
  stack->entries[stack->count++] = GameStateEntry{stateId, handler, argument};
}

void StateStackPop(GameStateStack* stack) {
  if (stack->count > 0) --stack->count;
}

void StateStackClear(GameStateStack* stack) { stack->count = 0; }

uint32_t StateStackTop(const GameStateStack* stack) {
  return stack->count ? stack->entries[stack->count - 1].stateId : 0;
}

void StateStackRunTop(GameStateStack* stack) {
  if (stack->count == 0) StateStackPush(stack, kStateExit, NoOp, 0);
  GameStateEntry top = stack->entries[stack->count - 1];  // the handler may change the stack
  if (top.handler) top.handler(top.stateId, top.argument);
}

void StateStackPushExit() { StateStackPush(&GameStates, kStateExit, NoOp, 0); }
