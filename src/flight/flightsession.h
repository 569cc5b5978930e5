// Flight-session services that the world data and the session reset use.
#pragma once

void CollisionInitTables();  // scales and sorts the collision tables on its first call only
extern int PlayerReviveCount;
