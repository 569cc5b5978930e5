// Points placed relative to an entity, as triggers and the edit mode place them.
#pragma once

class Entity;

// The point `distance` ahead of the entity along its heading turned by `bearing` (radians).
void TriggerOffsetByBearing(float out[3], Entity* entity, float bearing, float distance);
