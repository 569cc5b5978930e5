// The cockpit of the player's aircraft kind, as the flight view uses it.
#pragma once

void CockpitLoad();
// Draws the cockpit of the player's aircraft kind when a cockpit view is shown.
void CockpitRender();
void CockpitDrawTargetArrow();
// The values of the instruments of the three pop-up instrument slots.
void CockpitPopupGaugeValues();
extern int CockpitPopupSlots[3];  // instrument index of each pop-up slot
// The pilot's eye position inside the cockpit of the player's aircraft kind.
void CockpitEyePosition(float out[3]);
