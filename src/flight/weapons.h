// Weapon records, as the world core uses them.
#pragma once

struct WeaponBlock;

void WeaponRefillGuns(WeaponBlock* weapons);   // every gun's ammunition from the defaults
int WeaponLoadoutIndex(const WeaponBlock* weapons);  // the load-out the record was built from
