// The cockpit of the player's aircraft kind, as the flight view uses it.
#pragma once

void CockpitLoad();
// The pilot's eye position inside the cockpit of the player's aircraft kind.
void CockpitEyePosition(float out[3]);
