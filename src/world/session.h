// The mission session and the entity registry's group walk.
#pragma once

#include <cstdint>

class Entity;
struct EntityType;

void SessionReset();
// Creates a group's members: a flight's of the type, a division's at random; answers 1.
int GroupCreateMembers(Entity* group, const EntityType* type);
