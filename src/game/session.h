// The mission session: the per-mission pools, the registry with the world's fixtures, the
// event queues, the trigger manager and the default settings that a mission starts from.
#pragma once

// Builds a new session; a session that is still live is torn down first.
void SessionReset();
// Drops the session: registry, hit tracking, triggers, radio, then the five pools.
void SessionTeardown();
bool SessionIsLive();
// Mounts the data file patterns of the game; answers what the last mount registered.
int SessionRegisterDataPatterns();
