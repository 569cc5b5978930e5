// NOT YET BUILT: unit groups; until they land a group creates no members.
#include "world/session.h"

void GroupCreateMembers(Entity*, int) {}
