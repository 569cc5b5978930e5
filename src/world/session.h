// The mission session and the entity registry's group walk.
#pragma once

#include <cstdint>

class Entity;

void SessionReset();
void GroupCreateMembers(Entity* group, int flags);
