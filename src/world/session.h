// The mission session: the per-mission pools, the registry with the world's fixtures, the
// event queues, the trigger manager and the default settings that a mission starts from.
#pragma once

#include <cstdint>

class Entity;
struct EntityType;

// Builds a new session; a session that is still live is torn down first.
void SessionReset();
// Drops the session: registry, hit tracking, triggers, radio, then the five pools.
void SessionTeardown();
bool SessionIsLive();
// Mounts the data file patterns of the game; answers what the last mount registered.
int SessionRegisterDataPatterns();
// The default waypoint: slot 0 of flight 48 of the flight waypoint table.
void WaypointMakeDefault();
// Creates a group's members: a flight's of the type, a division's at random; answers 1.
int GroupCreateMembers(Entity* group, const EntityType* type);
