// The flight model's drop-tank loading, one store at a time.
#pragma once

#include <cstdint>

class Aircraft;

// Loads a drop tank of that store type on that store slot, when a tank goes there: fills it
// (capacity x fuel load), makes it feed and stops the internal tanks it is used before.
void FlightLoadDropTank(Aircraft* aircraft, int storeSlot, uint32_t storeType);
