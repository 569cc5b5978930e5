// Bridges: geometry of a bridge's three sections.
#pragma once

class Entity;

// Horizontal distances from the point to the centres of the bridge's three sections.
void BridgeSectionGeometry(const float point[3], Entity* bridge, float out[3]);
