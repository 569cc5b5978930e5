// The flight records of an aircraft, as the weapons reach them.
#pragma once

class Aircraft;

void FlightDropTankReleased(Aircraft* aircraft, int storeSlot);
