// NOT YET BUILT: the collision tests of an aircraft after its update; until they land the calls
// are only noted.
#include "flight/collidesteps.h"
#include "world/classes.h"
#include "world/standin_calls.h"

void CollisionGroundContact(Aircraft* a) { StandinCall("CollisionGroundContact %08x", a->id); }
void CollisionStructures(Aircraft* a) { StandinCall("CollisionStructures %08x", a->id); }
void CollisionMidAir(Aircraft* a) { StandinCall("CollisionMidAir %08x", a->id); }
