// Infantry: running soldiers.
#pragma once

// A running soldier of the side at (x, y, z); 0 when the type database has no "HUMANRUN".
int SoldierSpawnRunning(float x, float y, float z, int side);
