// NOT YET BUILT: the formation placement of a group's members (the editor's); until it lands
// the members stay where they were made.
#include "frontend/planner.h"

void AggregatePlaceMembers(Entity*) {}
