// The cockpit of the player's aircraft kind, as the flight view uses it.
#pragma once

void CockpitLoad();
// Draws the cockpit of the player's aircraft kind when a cockpit view is shown.
void CockpitRender();
void CockpitDrawTargetArrow();
// The values of the instruments of the three pop-up instrument slots.
void CockpitPopupGaugeValues();
extern int PopupGaugeSlots[3];  // the instrument of each pop-up slot: 0 empty, 1 .. 6
// The pilot's eye position inside the cockpit of the player's aircraft kind.
void CockpitEyePosition(float out[3]);

class Entity;
struct ModelNode;
// The cockpit part animations of the fighter kinds: needles, levers and controls by part id.
void CockpitAnimateP51(Entity* entity, ModelNode* node);
void CockpitAnimateP47(Entity* entity, ModelNode* node);
void CockpitAnimateP38(Entity* entity, ModelNode* node);
void CockpitAnimateMe109(Entity* entity, ModelNode* node);
void CockpitAnimateMe262(Entity* entity, ModelNode* node);
void CockpitAnimateFw190(Entity* entity, ModelNode* node);
void CockpitAnimateSpitfire(Entity* entity, ModelNode* node);
