// Mission services the world core calls: kill tallies, scheduled damage, weapon load-outs
// and the count of open objectives.
#pragma once

#include <cstdint>

class Entity;
struct WeaponBlock;
struct DamageEvent;

extern int MissionObjectivesOpen;  // objectives still open in the current mission

void MissionCountKill(uint32_t subtype, float credit);
// A temporary trigger that posts the damage when the delay has passed.
void TriggerScheduleDamage(float delay, const DamageEvent* damage);
// The entity's new weapon record for a load-out; null for a bad index.
WeaponBlock* WeaponLoadoutBuild(int loadout, uint32_t subtype, Entity* entity);
