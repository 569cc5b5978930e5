// The mission state, the trigger records and the trigger manager of a session.
#pragma once

#include <cstdint>
#include <cstdio>

#include "missions/missionfile.h"

struct TokenFile;
class Aggregate;
class Entity;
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

// A paratroop drop from one aircraft, made at binding. The aircraft is kept by id: it may be
// destroyed before or during the drop.
struct ParadropRecord {
  uint32_t aircraftId;
  int32_t jumpers;   // still to jump
  float nextJump;    // simulation seconds
  ParadropRecord* next;
};

struct TriggerManager {
  TriggerNode* list;
  int32_t paradropCount;
  ParadropRecord* paradrops;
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

// Binding at flight entry: the squadron tables, objectives, TRIGGERATRIGGER targets, paratroop
// records, held AWAKEOBJ targets, cinemas that start at once, and the owners.
void TriggerBindAll(TriggerManager* manager);
// Evaluates the active triggers once per simulation step, then the paratroops, the camera
// ramps and the objectives.
void TriggerUpdate(TriggerManager* manager);
// 1 when the trigger fired in this call.
int TriggerEvaluate(Trigger* trigger);
// Runs both actions and retires the trigger.
void TriggerFire(Trigger* trigger);
// 1 when a check of an active objective trigger watches the entity.
int TriggerIsObjectiveTarget(TriggerManager* manager, Entity* entity);
// 0 no objectives, 1 running, 2 complete.
int TriggerObjectiveState(const TriggerManager* manager);
// 1 when every objective trigger fired (or was retired without firing); the failure reasons
// of the others are written (missions/results.h).
int TriggerObjectivesMet(TriggerManager* manager);

// The check tests and the action functions of the kinds (none: never holds / does nothing).
TriggerCheckTest TriggerCheckTestFor(int kind);
TriggerActionFunction TriggerActionFunctionFor(int kind);

// The ground vehicle a tank check watches: the division's first vehicle of the tank's type name,
// else its first one.
class GroundVehicle;
GroundVehicle* TriggerCheckTank(const TriggerCheck* check);

// Squadron index x flight index -> flight aggregate id (-1 none); [0] Allied, [1] Axis.
extern int32_t SquadronFlightTable[2][10][4];

// The cinema camera's yaw offset, pitch offset and distance ramps.
struct CameraRampRecord {
  float startTime, endTime, startValue, endValue;
};
extern CameraRampRecord CameraRamp[3];

// The cinema (its running flag is TriggerCinemaFlag). Effect owners are kept by id.
constexpr int kCinemaEffectSlots = 10;
struct CinemaStateRecord {
  int32_t exitAllowed;
  float startTime;
  struct {
    int32_t effect;
    uint32_t ownerId;
  } slots[kCinemaEffectSlots];
  int32_t effectCount;
  int32_t skipCount;
};
extern CinemaStateRecord CinemaState;

// The radio cue of each PLAYSOUND id and the sound effect of each PLAYEFFECT id.
struct RadioCue {
  int32_t kind, speaker, argument;
};
extern const RadioCue RadioCueTable[8];
extern const int32_t TriggerEffectTable[4];

// Starts the cinema of a STARTCINEMA action.
void TriggerCinemaStart(TriggerAction* action);

// A trace of what the triggers do ("trigger NAME fired", "action KEYWORD", "log TEXT",
// "objectives completed"); null in the game, the data kit's mission runner prints it.
using TriggerTraceFn = void (*)(const char* line);
extern TriggerTraceFn TriggerTrace;
void TriggerTraceLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Adds a line to the flight's message log (and to the trace).
void TriggerLogLine(const char* text);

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
