// The owner of a weapon record.
#pragma once

class Entity;
struct WeaponBlock;

// The record takes the entity as its owner (nothing for a null record).
void WeaponSetOwner(WeaponBlock* weapons, Entity* owner);
