// The mission session and the entity registry's group walk.
#pragma once

#include <cstdint>

struct Entity;

void SessionReset();
// The local groups of the entity registry (null at the end).
Entity* EntityFirstLocalGroup();
Entity* EntityNextLocalGroup();
uint32_t EntityClassWord(const Entity* entity);  // type subtype: 0x6000 unit group, 0x6002 random group
void GroupCreateMembers(Entity* group, int flags);
