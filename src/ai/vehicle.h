// The ground vehicle controller's operations beyond its think: the wedge states and slots, the
// engagement point, the wedge operations of the division commander and the queries of the
// vehicle's kind and role.
#pragma once

#include <cstdint>

#include "ai/controllers.h"

class Entity;

// Wedge states.
enum : int32_t { kWedgeLoose = 0, kWedgeScatter = 1, kWedgeForm = 2, kWedgeLine = 3, kWedgeColumn = 4 };

// The place of a wedge member (or of a scattering vehicle) into MyTargetPos.
void VehicleAISlot(VehicleAI* vehicle);
// Throttle and steering towards the slot, then the turret back to rest.
void VehicleAIFollowSlot(VehicleAI* vehicle);
// A point `distance` about (at most, and at least 10) around a vehicle contact, driven to.
void VehicleAIEngagePoint(VehicleAI* vehicle, ContactNode* contact, float distance);
// VehicleAIOnAttacked; `forwarded` 1 for the attack a wedge member passes to its leader.
void VehicleAIOnAttackedFrom(AIController* controller, Entity* attacker, int forwarded);

// Wedge operations.
int VehicleAIRecruit(VehicleAI* leader);  // 1 when a member joined
void VehicleAIFillWedge(VehicleAI* leader);
void VehicleAIRemoveMember(VehicleAI* leader, EntityListNode* node);
void VehicleAIDissolveWedge(VehicleAI* leader);
void VehicleAISetWedgeState(VehicleAI* leader, int32_t memberState);

// Queries.
int VehicleAIInDivision(AIController* controller);
int VehicleAIIsAntiAircraft(AIController* controller);  // PZKB1, flak guns, M16, WHIRLWIND, W40
int VehicleAIIsHunter(AIController* controller);        // the tanks, guns and tank hunters
int VehicleAIIsMobile(AIController* controller);        // may lead, follow and be sent to engage
Entity* VehicleAIGetAttacker(AIController* controller);  // the entity of TargetID, or null
int VehicleAIIsWedgeLeader(AIController* controller);
int VehicleAIIsPursuing(AIController* controller);

// The division commander's steps.
void DivisionCommanderThink(DivisionCommander* commander);
void DivisionCommanderReorganise(DivisionCommander* commander);
void DivisionCommanderEngage(DivisionCommander* commander, float range);
// The wedge to send round the enemy's flank, or null.
EntityListNode* DivisionCommanderPickFlankWedge(DivisionCommander* commander);
