// Points placed relative to an entity, as triggers and the edit mode place them.
#pragma once

class Entity;

// The point at `distance` from the entity on the bearing `bearing` (radians from its heading,
// positive towards its right), at the entity's height.
void TriggerOffsetByBearing(float out[3], Entity* entity, float bearing, float distance);
