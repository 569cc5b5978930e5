// The mission state, the trigger records and the trigger manager of a session.
#pragma once

#include <cstdint>
#include <cstdio>

#include "missions/missionfile.h"

struct TokenFile;
class Aggregate;
struct Trigger;
struct TriggerCheck;
struct TriggerAction;

// Trigger flags.
enum : uint32_t { kTriggerActive = 1, kTriggerObjective = 2, kTriggerWaiting = 4, kTriggerTemporary = 16 };
constexpr int kTriggerBlockSize = 128;
constexpr int kTriggerNameSize = 64;

// Check kinds 0..29 and action kinds 0..23.
enum : int32_t {
  kCheckTime, kCheckPlaneReached, kCheckFlightReached, kCheckReachedMinAlt, kCheckReachedMaxAlt,
  kCheckReachedMinSpeed, kCheckReachedMaxSpeed, kCheckPlaneDamaged, kCheckTankDamaged, kCheckObjectDamaged,
  kCheckObjectNotDamaged, kCheckPlaneNotDamaged, kCheckTankNotDamaged, kCheckPlanesRemaining, kCheckPlanesAliveMo,
  kCheckPlanesRemainingInSquad, kCheckPlanesAliveInSquadMo, kCheckDivisionHealthGreater, kCheckDivisionHealthLess,
  kCheckAlliedVehiclesDestroyed, kCheckAxisVehiclesDestroyed, kCheckUnitsDestroyed, kCheckFuelLevel, kCheckRandom,
  kCheckCloseToFlight, kCheckFlightCloseToFlight, kCheckCloseToTarget, kCheckFlightCloseToTarget, kCheckCodeClose,
  kCheckNone,
};
enum : int32_t {
  kActionChangeWaypoint, kActionChangeFlightWaypoint, kActionPlaySound, kActionPlayEffect, kActionDisplayText,
  kActionDisplayScrollingText, kActionDisplayFadingText, kActionDisplayLogo, kActionEndSim, kActionDamageObj,
  kActionChangeCam, kActionRotateCamYaw, kActionRotateCamPitch, kActionMoveCamDist, kActionStartCinema,
  kActionEndCinema, kActionLoadNextMission, kActionChangeSide, kActionParachuteDrop, kActionTriggerATrigger,
  kActionAwakeObj, kActionCodeDamage, kActionDamagePlane, kActionNone,
};
constexpr int kCheckKinds = 30;
constexpr int kActionKinds = 24;

// A parameter block: a zero-terminated string, or an integer or real in its first bytes. The
// squared distances of the distance kinds are 64-bit integers.
union TriggerBlock {
  char text[kTriggerBlockSize];
  int32_t i;
  float f;
  int64_t wide;
  Trigger* trigger;
};

using TriggerCheckTest = int (*)(TriggerBlock* blocks, int32_t target, int32_t second, TriggerCheck* check);
using TriggerActionFunction = void (*)(TriggerBlock* blocks, int32_t target, int32_t second, TriggerAction* action);

struct TriggerCheck {
  uint32_t given[6];
  TriggerBlock p[6];
  int32_t type;
  int32_t target;
  int32_t second;
  Trigger* owner;
  uint32_t result;
  TriggerCheckTest test;
};

struct TriggerAction {
  uint32_t given[5];
  TriggerBlock p[5];
  int32_t type;
  int32_t target;
  int32_t second;
  Trigger* owner;
  TriggerActionFunction function;
};

struct Trigger {
  uint32_t flags;
  char name[kTriggerNameSize];
  float startTime;
  int32_t logic;  // 0 single, 1 OR, 2 AND
  TriggerCheck* checks[2];
  TriggerAction* actions[2];
};

struct TriggerNode {
  Trigger* trigger;
  TriggerNode* next;
};

struct TriggerManager {
  TriggerNode* list;
  int32_t paradropCount;
  void* paradrops;
  int32_t pendingObjectives;
  int32_t objectiveState;
};

extern TriggerManager* MissionTriggers;  // the current session's manager

TriggerManager* TriggerManagerCreate();  // becomes MissionTriggers
void TriggerManagerFree(TriggerManager* manager);
TriggerNode* TriggerManagerAdd(TriggerManager* manager, Trigger* trigger);
void TriggerListFree(TriggerManager* manager);
void TriggerListReverse(TriggerManager* manager);
Trigger* TriggerNew();  // a constructed trigger from "SimHeavyUsage"
void TriggerConstruct(Trigger* trigger);
void TriggerDestruct(Trigger* trigger);
void TriggerCheckConstruct(TriggerCheck* check);
void TriggerCheckSetType(TriggerCheck* check, int kind);
void TriggerActionConstruct(TriggerAction* action);
void TriggerActionSetType(TriggerAction* action, int kind);

// Evaluates the active triggers once per simulation step.
void TriggerUpdate(TriggerManager* manager);
// 0 no objectives, 1 running, 2 complete.
int TriggerObjectiveState(const TriggerManager* manager);
// 1 when no objective trigger is still pending.
int TriggerObjectivesMet(TriggerManager* manager);

// ---- Trigger blocks of mission files ---------------------------------------------------------

TriggerNode* MissionReadTrigger(TokenFile* file);
void MissionReadCheck(TokenFile* file, Trigger* trigger, TriggerCheck* check);
void MissionReadAction(TokenFile* file, TriggerAction* action);
// 1 when written, 0 on a write error.
int MissionWriteTriggers(std::FILE* file);
Aggregate* FlightFindByNames(const char* squad, const char* flight);
int32_t FlightMemberIdByNames(const char* squad, const char* flight, const char* callSign);
Aggregate* DivisionFindByName(const char* name);
int DivisionKnownByName(const char* name);
extern const char* const CheckKeywords[kCheckKinds];
extern const char* const ActionKeywords[kActionKinds];
