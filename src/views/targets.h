// Target selection and viewed-entity cycling: the six category searches, next and previous
// target, the central target, the target of the target views, and the cycling of each view's
// viewed entity through the aircraft, the ground vehicles and the towns.
#pragma once

#include <cstdint>

class Entity;

// cycle 0: keep a valid target; 1: step to the next one (the previous one when backwards).
void TargetSelectEnemyAir(uint8_t cycle, uint8_t backwards);
void TargetSelectFriendlyAir(uint8_t cycle, uint8_t backwards);
void TargetSelectEnemyGround(uint8_t cycle, uint8_t backwards);
void TargetSelectFriendlyGround(uint8_t cycle, uint8_t backwards);
void TargetSelectEnemyStructure(uint8_t cycle, uint8_t backwards);
void TargetSelectFriendlyStructure(uint8_t cycle, uint8_t backwards);
void TargetNextVisible();
void TargetPrevVisible();
// The nearest live aircraft of either side within range, or null.
Entity* TargetFindCentral();
void TargetEnsureForView();
int TargetWithinRange(Entity* entity);  // 1 when less than 16000 from the player's aircraft
// view 0 main, 1 pop-up; slot is ViewedEntity or PopupViewedEntity, changed in place.
void ViewCycleAircraft(int view, Entity** slot);
void ViewCycleGroundVehicle(int view, Entity** slot);
void ViewCycleTown(int view, Entity** slot);
void ViewAfterCycle();
float Vec3Distance(const float a[3], const float b[3]);
