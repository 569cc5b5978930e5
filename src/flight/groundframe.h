// The ground-aligned frame of an aircraft's direction of travel, as the ground contact gives it.
#pragma once

class Aircraft;

// angles: the track (heading of the world velocity), the slope pitch and the slope roll under
// the ground normal; back: (0, 0, -length) turned from that frame into the world.
void CollisionGroundFrame(const Aircraft* aircraft, const float normal[3], float back[3], float angles[3],
                          float length);
