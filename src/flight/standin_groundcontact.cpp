// NOT YET BUILT: the ground contact of aircraft; until it lands only its ground frame is here.
#include <cmath>

#include "app/maths.h"
#include "flight/groundframe.h"
#include "world/classes.h"

void CollisionGroundFrame(const Aircraft* a, const float n[3], float back[3], float angles[3], float length) {
  float track = std::atan2(a->velocity[0], a->velocity[2]);
  float s = std::sin(track), c = std::cos(track);
  angles[0] = track;
  angles[1] = -std::atan2(s * n[0] + c * n[2], n[1]);
  angles[2] = -(1.5708f - std::atan2(n[1], s * n[2] - c * n[0]));
  float v[3] = {0, 0, -length};
  MathWorldToLocal(angles, v, back);
}
